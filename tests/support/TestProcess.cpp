// Part of every test program: what the process sets for itself before its
// first test, so that a test gives the same result with and without a
// display, run through ctest or as a whole program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// What the process sets for itself below; a developer's own value wins.
constexpr const char* kKept[] = {"ORVANE_PRESENTER", "ORVANE_DIALOGS", "ORVANE_PRINTERS", "SDL_AUDIODRIVER",
                                 "ORVANE_IDLE"};

// Tests inject their own input and read framebuffers back: a window on the
// developer's display would take the real pointer and keyboard instead, and
// a dialog tool would wait for a person. A test that wants the display
// window selects it itself; a developer can still ask for it by setting
// these variables.
[[maybe_unused]] const bool gHeadless = [] {
    setenv("ORVANE_PRESENTER", "headless", 0);
    setenv("ORVANE_DIALOGS", "none", 0);
    // A print never reaches a real printer: only the PDF printer and the
    // tests' own are listed.
    setenv("ORVANE_PRINTERS", "none", 0);
    // Sounds play on SDL's silent driver, which keeps time like a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A loop that has nothing to do waits for input; tests end their loops
    // after a number of passes, and the tests of the waits turn them on.
    setenv("ORVANE_IDLE", "spin", 0);
    return true;
}();

std::optional<std::string> Value(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A test that leaves one of these changed would make the tests after it
// open a real dialog tool or window on the display (seen: a print dialog
// that waited for a person in a whole run). Each is put back after every
// test, and the program fails naming the test that changed it.
std::string gChanged;

class CKeptSettings final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        for (size_t i = 0; i < std::size(kKept); ++i)
            before[i] = Value(kKept[i]);
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        for (size_t i = 0; i < std::size(kKept); ++i) {
            if (Value(kKept[i]) == before[i])
                continue;
            gChanged += std::string(test.test_suite_name()) + "." + test.name() + " left " + kKept[i] + " changed\n";
            if (before[i])
                setenv(kKept[i], before[i]->c_str(), 1);
            else
                unsetenv(kKept[i]);
        }
    }

private:
    std::optional<std::string> before[std::size(kKept)];
};

class CKeptSettingsReport final : public testing::Environment {
public:
    void TearDown() override
    {
        if (!gChanged.empty())
            ADD_FAILURE() << gChanged;
    }
};

[[maybe_unused]] const bool gKept = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CKeptSettings);
    testing::AddGlobalTestEnvironment(new CKeptSettingsReport);
    return true;
}();

}  // namespace

// The display's message bus library keeps blocks for the life of the
// process once the display window has been opened. SANE's test device reads
// pictures in a thread of its own, which can still hold its buffer when a
// scan ends and the device is let go: a leak found in its own code only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libsane-test.so\n"; }
