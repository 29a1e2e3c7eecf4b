// Part of every test program: what the process sets for itself before its
// first test, so that a test gives the same result with and without a
// display, run through ctest or as a whole program.
#include <cstdlib>

namespace {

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

}  // namespace

// The display's message bus library keeps blocks for the life of the
// process once the display window has been opened. SANE's test device reads
// pictures in a thread of its own, which can still hold its buffer when a
// scan ends and the device is let go: a leak found in its own code only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libsane-test.so\n"; }
