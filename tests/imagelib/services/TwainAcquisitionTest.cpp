/*
 * Checks picture acquisition through TWAIN, first with SANE's test scanner and then with a
 * scripted source manager whose answers the tests choose. The fixtures give each test its own
 * folder for twain_32.so and twain.conf, route dialogs to Script and start with an empty error
 * list. Acquire builds a transfer record, hooks its transfer and deliver procedures, and gathers
 * strips and pictures in the Acquired that gRun points to meanwhile. Pictures are compared with
 * scanimage's output or the fake's computed bytes, failures with the text in
 * CTestOmbrixHost::Errors(). The last tests follow pictures into the application as saved files,
 * posted drops and link popups.
 */
#include "DropCanvas.h"
#include "FakeTwainManager.h"
#include "PictureTestSupport.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixPreferences.h"
#include "links/CImLink.h"
#include "services/CDragNDrop.h"
#include "services/COmbrix_PSHost.h"
#include "services/CTwain.h"

#include "ScriptedDialogs.h"

#include "formats/CImImageFile.h"

#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;
namespace fs = std::filesystem;

// Pixels run row by row from the top, so pixel (x, y) is at y * width + x. A width of 0 stands for
// no picture; both TakePicture and ReadPnm return it that way.
struct Picture {
    long width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The answers a test sets before it acts, together with what Script recorded about the dialogs
// that came up. By default a message box is accepted, while the list and the save dialog are
// cancelled.
struct Dialogs {
    int messageAnswer = IDOK;
    int choice = -1;  // -1 cancels the list
    int messages = 0, lists = 0;
    std::vector<std::string> items;
    std::string popupItem;       // the popup's choice by its text
    std::vector<std::string> popups;
    std::string saveAnswer;      // the save dialog's choice; empty cancels
    std::vector<std::string> saveProposals;  // its folder and name
    std::function<void()> whileSaving;       // what the user does in it
};
// Global because Script is a plain callback and gets no fixture. SetUp replaces it with a fresh
// value, so answers and counts do not carry over between tests.
Dialogs gDialogs;

// Answers a dialog request without showing anything, by its kind. A kind it does not know is
// cancelled, so an unexpected dialog cannot leave a test waiting for a user.
void Script(Win32DialogRequest* r, void*)
{
    if (r->kind == kWin32MessageBox) {
        ++gDialogs.messages;
        r->button = gDialogs.messageAnswer;
    } else if (r->kind == kWin32ChooseItem) {
        ++gDialogs.lists;
        gDialogs.items.assign(r->items, r->items + r->itemCount);
        r->button = gDialogs.choice >= 0 ? IDOK : IDCANCEL;
        r->chosen = gDialogs.choice;
    } else if (r->kind == kWin32PopupMenu) {
        // The menu is kept as text at once, so a test can still check it after the popup is gone.
        gDialogs.popups.push_back(Win32DescribeMenu(r->menu));
        r->button = MenuCommandOf(r->menu, gDialogs.popupItem);
    } else if (r->kind == kWin32SaveFile) {
        gDialogs.saveProposals.push_back((fs::path(r->initialDir ? r->initialDir : "") /
                                          (r->initialName ? r->initialName : ""))
                                             .string());
        // Cancel is the answer unless saveAnswer names a file. The whileSaving hook runs before
        // that answer is given, so it can change state as a user would with the dialog still open.
        r->button = IDCANCEL;
        if (gDialogs.whileSaving)
            gDialogs.whileSaving();
        if (!gDialogs.saveAnswer.empty())
            ScriptedDialogs::Choose(r, gDialogs.saveAnswer);
    } else {
        r->button = IDCANCEL;
    }
}

// What the transfer record saw: the strips handed on and the pictures delivered.
struct Acquired {
    // One rectangle for each call of the transfer procedure, recorded in call order, even where
    // that call is refused.
    std::vector<sImageRect> strips;
    std::vector<Picture> delivered;
    // The record's own transfer procedure, kept by Acquire before it is replaced, so that
    // CountingTransfer can pass the strip on to it.
    ImageTransferProc transfer = nullptr;
};
// The hooked procedures receive just the transfer record, so they find the current run through
// this pointer. It is set for the length of one Acquire and null otherwise.
Acquired* gRun = nullptr;

// Takes the finished image out of the record, copies its size and pixels and deletes it, since the
// taker owns it. With no image in the record the result has width 0.
Picture TakePicture(sPSImageTransfer* t)
{
    Picture p;
    void* image = nullptr;
    t->takeResult(t, &image);
    if (auto* im = static_cast<CImage*>(image)) {
        p.width = long(im->Width());
        p.height = long(im->Height());
        p.pixels = GridPixels(*im);
        delete im;
    }
    return p;
}

// Notes the strip's rectangle before passing it on, so the list also holds a strip that the real
// procedure then rejects.
long CountingTransfer(sPSImageTransfer* t)
{
    gRun->strips.push_back(t->module.rect);
    return gRun->transfer(t);
}

// A picture that failed was deleted by the record: nothing is delivered.
long Deliver(sPSImageTransfer* t)
{
    Picture p = TakePicture(t);
    if (p.width)
        gRun->delivered.push_back(p);
    return 0;
}

// Returns a nonzero result without touching the pixels, which the acquisition must treat as a
// refused strip.
long RefusingTransfer(sPSImageTransfer* t)
{
    gRun->strips.push_back(t->module.rect);
    return 1;
}

// A PNM file as the pixels the host keeps: 0x00RRGGBB, line art 1 as black.
Picture ReadPnm(const std::string& file)
{
    Picture p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    // Reads one header number, first passing over white space and comment lines that begin with #.
    // A number that cannot be read comes back as 0.
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        long v = 0;
        in >> v;
        return v;
    };
    p.width = number();
    p.height = number();
    // Line art (P4) has no maximum value in its header; the other formats do. It is read to move
    // past it, and samples are then taken as one byte each.
    if (magic != "P4")
        number();
    // Exactly one white space byte separates the header from the pixels. Skipping white space in
    // general would swallow pixel bytes that happen to have such a value, 0x20 for example.
    in.get();
    // Bytes in a row: line art is packed and padded to a whole byte, so 79 pixels take (79 + 7) /
    // 8 = 10 bytes, while 79 grey pixels take 79 and 79 colour pixels 237.
    const long perRow = magic == "P4" ? (p.width + 7) / 8 : magic == "P5" ? p.width : 3 * p.width;
    std::vector<unsigned char> row(size_t(std::max(0l, perRow)));
    for (long y = 0; y < p.height; ++y) {
        in.read(reinterpret_cast<char*>(row.data()), perRow);
        for (long x = 0; x < p.width; ++x) {
            // The leftmost pixel is the highest bit. Pixel 10 is in byte 1 and is shifted down by
            // 7 - 2 = 5.
            if (magic == "P4")
                p.pixels.push_back((row[size_t(x / 8)] >> (7 - x % 8)) & 1 ? 0x000000u : 0xFFFFFFu);
            else if (magic == "P5")
                p.pixels.push_back(uint32_t(row[size_t(x)]) * 0x010101u);
            else
                p.pixels.push_back(uint32_t(row[size_t(3 * x)]) << 16 | uint32_t(row[size_t(3 * x + 1)]) << 8 |
                                   row[size_t(3 * x + 2)]);
        }
    }
    // A file that ends early fails the stream, and the partly filled picture is dropped for an
    // empty one, so callers need to test just the width.
    if (!in)
        p = Picture();
    return p;
}

// Keeps the former value for RestoreEnv. An unset variable is saved as nullopt, which differs from
// one set to an empty string.
void SetEnv(const char* name, const std::string& value, std::optional<std::string>& saved)
{
    // The text must be copied before setenv, because setting the variable may invalidate the
    // pointer getenv returned.
    const char* old = std::getenv(name);
    saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv(name, value.c_str(), 1);
}

// Puts back what SetEnv saved; a variable that was not set before is removed again rather than
// left empty.
void RestoreEnv(const char* name, const std::optional<std::string>& saved)
{
    if (saved)
        setenv(name, saved->c_str(), 1);
    else
        unsetenv(name);
}

// Tests install the manager themselves, so that one of them can run without any. Environment
// variables, the dialog script and the message queue outlive a test, which is why TearDown puts
// each of them back.
class TwainTest : public PictureTest {
protected:
    void SetUp() override
    {
        // The base comes first: the host and its root folder, used below, belong to it.
        PictureTest::SetUp();
        canvas = CreateDropCanvas();
        ASSERT_TRUE(canvas != nullptr);
        windows = host->Root() / "windows";
        fs::create_directories(windows);
        // Both variables must be set before a source is opened. Scan's child process inherits them
        // too, so the scanner behind TWAIN and the one scanimage opens share a SANE configuration.
        SetEnv("XDG_CONFIG_HOME", windows.string(), savedConfig);
        SetEnv("SANE_CONFIG_DIR", InputDir("sane").string(), savedSane);
        gDialogs = Dialogs();
        Win32SetDialogScript(Script, nullptr);
        CTestOmbrixHost::Errors().clear();
    }
    void TearDown() override
    {
        // The script goes first, then the queue is emptied while the canvas still exists, so that
        // no message posted by this test is left for the next one.
        Win32SetDialogScript(nullptr, nullptr);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(canvas);
        RestoreEnv("XDG_CONFIG_HOME", savedConfig);
        RestoreEnv("SANE_CONFIG_DIR", savedSane);
        PictureTest::TearDown();
    }
    // May be called once in a test: copy_file throws when the target already exists.
    void InstallManager(const char* file) { fs::copy_file(file, windows / "twain_32.so"); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next acquisition reads it.
    void Settings(const std::string& text) { std::ofstream(windows / "twain.conf") << text; }
    std::string SettingsText() const
    {
        std::ifstream in(windows / "twain.conf");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Acquires into a load record that delivers to the run; the picture
    // left in the record when nothing was delivered is taken too.
    long Acquire(Acquired& run, ImageTransferProc transfer = CountingTransfer)
    {
        // The order matters: SetUpLoadTransfer installs the record's procedures, so the real
        // transfer is saved and both hooks are put in after it.
        sPSImageTransfer t;
        InitImageTransfer(&t);
        SetHostImageLayout(&t.source);
        SetUpLoadTransfer(&t, 0);
        gRun = &run;
        run.transfer = t.transfer;
        t.transfer = transfer;
        t.deliver = Deliver;
        const long result = TwainAcquireImages(&t, nullptr);
        // A single accepted picture may stay in the record without a call to Deliver. It is taken
        // before dispose and counted with the delivered ones, so tests see one list either way.
        Picture left = TakePicture(&t);
        if (left.width)
            run.delivered.push_back(left);
        t.dispose(&t);
        gRun = nullptr;
        return result;
    }

    // The same options through the SANE tool; empty when it failed. The
    // tool now and then never ends after its last page (stuck in the
    // library's unloading, about one run in a hundred): it is stopped after
    // 20 s and run once more.
    Picture Scan(const std::string& options)
    {
        const std::string file = (host->Root() / "scan.pnm").string();
        const std::string command =
            "timeout -s KILL 20 scanimage -d test:0 --format=pnm " + options + " > '" + file + "' 2>/dev/null";
        int status = std::system(command.c_str());
        // A tool killed by timeout ends with status 128 + 9 = 137. That status alone earns a
        // second run; any other failure goes straight to the empty picture.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL)
            status = std::system(command.c_str());
        if (status != 0)
            return Picture();
        Picture p = ReadPnm(file);
        fs::remove(file);
        return p;
    }

    HWND canvas = nullptr;
    fs::path windows;
    std::optional<std::string> savedConfig, savedSane;
};

// The acquired pixels without their alpha byte, which the transfer leaves 0.
std::vector<uint32_t> Colours(const Picture& p, bool& alphaZero)
{
    std::vector<uint32_t> out;
    // Starts true and turns false for good at the first pixel with a nonzero top byte; an empty
    // picture leaves it true.
    alphaZero = true;
    for (uint32_t v : p.pixels) {
        alphaZero = alphaZero && (v >> 24) == 0;
        out.push_back(v & 0xFFFFFF);
    }
    return out;
}

// Each case gives the same mode, depth, area and resolution to the source, through twain.conf, and
// to scanimage, through its options. The pixels must then agree exactly, whatever the strip size.
TEST_F(TwainTest, PicturesFromTheTestScannerMatchTheSaneTool)
{
    InstallManager(ORVANE_TWAIN_MANAGER);
    struct Case {
        const char* mode;
        int depth;
        const char* buffer;  // the source's preferred strip buffer
        // True when the buffer is small enough that more than four strips are expected, false when
        // four or fewer should do.
        bool manyStrips;
    } cases[] = {
        {"Gray", 8, "65536", false},   // one strip
        {"Gray", 8, "300", true},      // a few lines a strip
        {"Color", 8, "700", true},     // three lines a strip
        {"Color", 8, "65536", false},
        {"Gray", 1, "20", true},       // line art: one line a strip
        {"Gray", 1, "65536", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) + " bits, buffer " + c.buffer);
        Settings(std::string("[test:0]\nmode = ") + c.mode + "\ndepth = " + std::to_string(c.depth) +
                 "\ntest-picture = Color pattern\nresolution = 50\nbr-x = 40\nbr-y = 30\ntwain-buffer = " + c.buffer +
                 "\n");
        const Picture expected = Scan(std::string("--mode ") + c.mode + " --depth " + std::to_string(c.depth) +
                                      " --test-picture 'Color pattern' --resolution 50 -l 0 -t 0 -x 40 -y 30");
        ASSERT_GT(expected.width, 0) << "scanimage ran";
        Acquired run;
        ASSERT_EQ(Acquire(run), 0);
        ASSERT_EQ(run.delivered.size(), 1u);
        const Picture& got = run.delivered[0];
        EXPECT_EQ(got.width, expected.width);
        EXPECT_EQ(got.height, expected.height);
        bool alphaZero = false;
        EXPECT_EQ(Colours(got, alphaZero), expected.pixels);
        EXPECT_TRUE(alphaZero);
        // Whole lines in strips, each at its place, together the picture.
        ASSERT_FALSE(run.strips.empty());
        EXPECT_EQ(run.strips.size() > 4, c.manyStrips) << run.strips.size() << " strips";
        // Each strip must begin at the row where the one before ended, and the last must end at
        // the picture's height. Together this rules out gaps, overlaps and strips out of order.
        long next = 0;
        for (const sImageRect& r : run.strips) {
            EXPECT_EQ(r.top, next);
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.right, expected.width);
            next = r.bottom;
        }
        EXPECT_EQ(next, expected.height);
        EXPECT_TRUE(CTestOmbrixHost::Errors().empty());
    }
    // Counted here, after the six cases and before the refused acquisition below, which could add
    // a message of its own.
    EXPECT_EQ(gDialogs.messages, 6) << "the source asked each time";

    // Colour of 1 bit a sample is not a layout the transfer reads: refused
    // with its text, no picture.
    Settings("[test:0]\nmode = Color\ndepth = 1\nresolution = 25\n");
    Acquired refused;
    EXPECT_EQ(Acquire(refused), kUlvraErrHandled);
    EXPECT_TRUE(refused.delivered.empty());
    char text[256] = {};
    // The expected message is read from the program's own string list 127, so the check depends on
    // the entry, here 14, and not on its wording.
    LoadOmbrixString(text, 127, 14, sizeof text, "");
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{text});
}

TEST_F(TwainTest, AFeederDeliversEveryPageAndAcceptFirstKeepsOne)
{
    InstallManager(ORVANE_TWAIN_MANAGER);
    Settings("[test:0]\nsource = Automatic Document Feeder\nmode = Color\ntest-picture = Color pattern\n"
             "resolution = 25\nbr-x = 30\nbr-y = 20\ntwain-buffer = 200\n");
    // One scan serves as the expected picture for the whole feeder, since each page of the test
    // pattern is the same.
    const Picture expected = Scan("--source 'Automatic Document Feeder' --mode Color --test-picture 'Color pattern' "
                                  "--resolution 25 -l 0 -t 0 -x 30 -y 20");
    ASSERT_GT(expected.width, 0);
    Acquired run;
    EXPECT_EQ(Acquire(run), kUlvraErrHandled) << "more than one picture read";
    ASSERT_EQ(run.delivered.size(), 10u) << "the test feeder holds ten pages";
    for (const Picture& page : run.delivered) {
        bool alphaZero = false;
        EXPECT_EQ(Colours(page, alphaZero), expected.pixels);
    }

    // With this option the remaining pages are not read, so the result changes from
    // kUlvraErrHandled to 0 and the one picture is left for the caller.
    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    Acquired first;
    EXPECT_EQ(Acquire(first), 0);
    ASSERT_EQ(first.delivered.size(), 1u) << "taken from the record, not delivered";
    bool alphaZero = false;
    EXPECT_EQ(Colours(first.delivered[0], alphaZero), expected.pixels);
    EXPECT_TRUE(CTestOmbrixHost::Errors().empty());
}

TEST_F(TwainTest, CancellingTheSourceGivesNoPictureAndNoMessage)
{
    InstallManager(ORVANE_TWAIN_MANAGER);
    Settings("[test:0]\nresolution = 25\n");
    // The source asks with a message box before it scans; this answer makes the user cancel there.
    gDialogs.messageAnswer = IDCANCEL;
    {
        // CTwain itself reports the cancel as kUlvraErrCancelled, whereas TwainAcquireImages below
        // turns it into kUlvraErrHandled. The block ends this CTwain before Acquire runs, because
        // a second live one would not be valid.
        sPSImageTransfer t;
        InitImageTransfer(&t);
        SetUpLoadTransfer(&t, 0);
        CTwain twain(&t, nullptr);
        ASSERT_TRUE(twain.IsValid());
        EXPECT_EQ(twain.TWAcquire(), kUlvraErrCancelled);
        EXPECT_EQ(twain.GetNumImagesReadIn(), 0);
        t.dispose(&t);
    }
    Acquired run;
    EXPECT_EQ(Acquire(run), kUlvraErrHandled);
    EXPECT_TRUE(run.delivered.empty());
    EXPECT_TRUE(CTestOmbrixHost::Errors().empty());
}

TEST_F(TwainTest, AMissingSourceManagerIsTold)
{
    char text[256] = {};
    LoadOmbrixString(text, 127, 4, sizeof text, "");
    // An empty text would let the comparisons below pass without a real message, so it is ruled
    // out first.
    ASSERT_TRUE(text[0]);
    Acquired run;
    EXPECT_EQ(Acquire(run), kUlvraErrHandled);
    // Filled beforehand so that the check for an empty name shows the failing query cleared it.
    char name[64] = "x";
    EXPECT_EQ(QueryDefaultTwainSourceName(name), kUlvraErrHandled);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CImLink::SelectTwainSource(), kUlvraErrHandled);
    // One message for each of the three calls above: the acquisition, the name query and the
    // source selection.
    EXPECT_EQ(CTestOmbrixHost::Errors(), (std::vector<std::string>{text, text, text}));
    // A file of that name that is no library is no source manager either.
    std::ofstream(windows / "twain_32.so") << "not a library";
    CTestOmbrixHost::Errors().clear();
    EXPECT_EQ(Acquire(run), kUlvraErrHandled);
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{text});
}

TEST_F(TwainTest, OneTwainObjectAtATime)
{
    // Both objects live until the end of the test. The first holds the single place, so the second
    // is invalid, is not counted in constructed and does not replace the object Twain() returns.
    CTwain first(nullptr, nullptr);
    CTwain second(nullptr, nullptr);
    EXPECT_TRUE(first.IsValid());
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(CTwain::Twain(), &first);
    EXPECT_EQ(CTwain::constructed, 1);
}

TEST_F(TwainTest, TheDefaultSourceIsTheConfiguredOneOrTheFirstAndTheUserChoosesIt)
{
    InstallManager(ORVANE_TWAIN_MANAGER);
    char name[64] = {};
    EXPECT_EQ(QueryDefaultTwainSourceName(name), 0);
    EXPECT_STREQ(name, "test:0");
    // The default stands before the first section. The comment line and the section for test:1 are
    // there to be found unharmed after the choice is written back.
    Settings("# chosen before\ndefault = test:1\n[test:1]\nmode = Color\n");
    EXPECT_EQ(QueryDefaultTwainSourceName(name), 0);
    EXPECT_STREQ(name, "test:1");

    gDialogs.choice = -1;
    // A cancelled list is not an error: the call still returns 0 and leaves the settings as they
    // were.
    EXPECT_EQ(CImLink::SelectTwainSource(), 0);
    EXPECT_EQ(gDialogs.lists, 1);
    ASSERT_EQ(gDialogs.items.size(), 2u);
    EXPECT_NE(gDialogs.items[0].find("test:0"), std::string::npos);
    EXPECT_EQ(QueryDefaultTwainSourceName(name), 0);
    EXPECT_STREQ(name, "test:1") << "a cancelled choice keeps the default";

    // An index into the offered list, whose first item is test:0.
    gDialogs.choice = 0;
    EXPECT_EQ(CImLink::SelectTwainSource(), 0);
    EXPECT_EQ(QueryDefaultTwainSourceName(name), 0);
    EXPECT_STREQ(name, "test:0");
    const std::string text = SettingsText();
    EXPECT_NE(text.find("default = test:0"), std::string::npos);
    EXPECT_NE(text.find("[test:1]\nmode = Color"), std::string::npos) << "the rest of the file is kept";
    // The old line would show up as "default = test:1" directly followed by the next section's
    // bracket. Not finding that proves the default was replaced and not written a second time.
    EXPECT_EQ(text.find("test:1\n["), std::string::npos);
    EXPECT_TRUE(CTestOmbrixHost::Errors().empty());
}

// ---- faults of sources, through the scripted one ----

class TwainFakeTest : public TwainTest {
protected:
    // The base must have made the folder before the manager is copied into it, and the manager
    // must be loaded before its script can be reached.
    void SetUp() override
    {
        TwainTest::SetUp();
        InstallManager(ORVANE_FAKE_TWAIN_MANAGER);
        // The test holds the library itself. The program's own load of the same file then gets the
        // same module, so what is written to the script here is what the source reads.
        module = LoadLibraryA((windows / "twain_32.so").c_str());
        ASSERT_TRUE(module != nullptr);
        auto proc = reinterpret_cast<FakeTwainScriptProc>(
            reinterpret_cast<void*>(GetProcAddress(module, kFakeTwainScriptExport)));
        ASSERT_TRUE(proc != nullptr);
        // The script lives inside the loaded module, so the pointer is good until FreeLibrary. It
        // is reset to its defaults and then described as a picture of 20 by 9 pixels.
        script = proc();
        *script = SFakeTwainScript();
        Rgb(20, 9);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before or at the load; the base is torn down in either case.
        if (module)
            FreeLibrary(module);
        TwainTest::TearDown();
    }
    // Describes an RGB picture to the source. BitsPerPixel stays 24 whatever bitsPerSample is, so
    // a test of deeper samples must set it as well.
    void Rgb(long width, long height, int bitsPerSample = 8)
    {
        TW_IMAGEINFO& i = script->info;
        i = TW_IMAGEINFO{};
        i.XResolution = {150, 0};
        i.YResolution = {-1, 0};
        i.ImageWidth = width;
        i.ImageLength = height;
        i.SamplesPerPixel = 3;
        i.BitsPerSample[0] = i.BitsPerSample[1] = i.BitsPerSample[2] = TW_INT16(bitsPerSample);
        i.BitsPerPixel = 24;
        i.PixelType = TWPT_RGB;
        // Minimum, maximum and preferred buffer size in bytes. At 20 pixels a row takes 60 bytes,
        // so the preferred 4096 hold 68 whole rows.
        script->setup = {1, TWON_DONTCARE32, 4096};
    }
    // Replaces the scripted strips from the start; the list must fit the script's array. A strip's
    // fields are its rows, compression, bytes per row, return code and condition code, and those
    // left out keep their defaults.
    void Strips(std::initializer_list<SFakeTwainStrip> strips)
    {
        script->stripCount = 0;
        for (const SFakeTwainStrip& s : strips)
            script->strips[script->stripCount++] = s;
    }
    std::string ErrorText(long entry)
    {
        char text[256] = {};
        LoadOmbrixString(text, 127, entry, sizeof text, "");
        return text;
    }

    HMODULE module = nullptr;
    SFakeTwainScript* script = nullptr;
};

// The fake's RGB picture as the host keeps it.
uint32_t FakeRgb(long x, long y)
{
    // A pixel's red, green and blue are three bytes in a row: pixel (1, 1) comes from bytes 3, 4
    // and 5 of row 1. The top byte stays 0.
    return uint32_t(FakeTwainByte(y, 3 * x)) << 16 | uint32_t(FakeTwainByte(y, 3 * x + 1)) << 8 |
           FakeTwainByte(y, 3 * x + 2);
}

TEST_F(TwainFakeTest, StripsLandAtTheirOffsets)
{
    // The uneven heights add up to 9 rows and put the strips at rows 0, 2, 5 and 6, so a strip
    // placed by a fixed height would land wrongly.
    Strips({{2}, {3}, {1}, {3}});
    Acquired run;
    ASSERT_EQ(Acquire(run), 0);
    ASSERT_EQ(run.delivered.size(), 1u);
    const Picture& p = run.delivered[0];
    ASSERT_EQ(p.width, 20);
    ASSERT_EQ(p.height, 9);
    for (long y = 0; y < 9; ++y)
        for (long x = 0; x < 20; ++x)
            ASSERT_EQ(p.pixels[size_t(y * 20 + x)], FakeRgb(x, y)) << x << "," << y;
    EXPECT_EQ(script->lengths[0], 4096u);
    // The count asked of the source: -1 takes as many pictures as it has, against 1 when just the
    // first is accepted.
    EXPECT_EQ(script->xferCount, -1);
}

TEST_F(TwainFakeTest, StripFaultsStopThePictureWithTheirText)
{
    // The limits follow from 20 by 9 pixels at 60 bytes a row and a buffer of 4096. 5000 rows
    // exceed the 68 that fit, 2 rows of 4000 bytes need 8000, 59 bytes fall one short of a row,
    // and 4 + 6 rows pass the ninth.
    struct Case {
        const char* fault;
        std::vector<SFakeTwainStrip> strips;
        long error;
    } cases[] = {
        {"a compressed last strip", {{4}, {5, 1}}, 14},
        {"a compressed first strip", {{4, 1}, {5}}, 14},
        {"more rows than the buffer holds", {{4}, {5000}}, 25},
        {"rows longer than the buffer", {{2, TWCP_NONE, 4000}}, 25},
        {"rows shorter than the picture's", {{9, TWCP_NONE, 59}}, 25},
        {"rows past the picture's end", {{4}, {6}}, 25},
        {"a failed strip, bad value", {{4}, {0, TWCP_NONE, 0, TWRC_FAILURE, TWCC_BADVALUE}}, 27},
        {"a failed strip, sequence", {{4}, {0, TWCP_NONE, 0, TWRC_FAILURE, TWCC_SEQERROR}}, 29},
        {"a failed strip, operation", {{4}, {0, TWCP_NONE, 0, TWRC_FAILURE, TWCC_OPERATIONERROR}}, 28},
        {"a failed strip, other", {{4}, {0, TWCP_NONE, 0, TWRC_FAILURE, TWCC_BUMMER}}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Filled by hand because the strips are in a vector here and Strips takes an initializer
        // list.
        script->stripCount = 0;
        for (const SFakeTwainStrip& s : c.strips)
            script->strips[script->stripCount++] = s;
        // Cleared for each case, so the comparison below also shows that a fault is reported
        // exactly once.
        CTestOmbrixHost::Errors().clear();
        Acquired run;
        EXPECT_EQ(Acquire(run), kUlvraErrHandled);
        EXPECT_TRUE(run.delivered.empty()) << "no half picture";
        EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{ErrorText(c.error)});
    }
}

TEST_F(TwainFakeTest, ARefusedStripStillFetchesTheRest)
{
    Strips({{3}, {3}, {3}});
    Acquired run;
    EXPECT_EQ(Acquire(run, RefusingTransfer), kUlvraErrHandled);
    EXPECT_EQ(run.strips.size(), 1u) << "handed on once";
    // The source is still asked for all its strips after the refusal, although the later ones are
    // no longer handed on.
    EXPECT_EQ(script->stripCalls, 3);
    EXPECT_TRUE(run.delivered.empty());
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{ErrorText(24)});
}

TEST_F(TwainFakeTest, SourceDescriptionsTheTransferTakesOrRefuses)
{
    // An RGB source that says 24 bits a sample is read as 8.
    Rgb(4, 2, 24);
    Strips({{2}});
    Acquired wrongBits;
    EXPECT_EQ(Acquire(wrongBits), 0);
    ASSERT_EQ(wrongBits.delivered.size(), 1u);
    // At a width of 4, index 5 is the second pixel of the second row, (1, 1). It comes out wrong
    // if the samples are read at any other width.
    EXPECT_EQ(wrongBits.delivered[0].pixels[5], FakeRgb(1, 1));

    // Sixteen bits a sample is a layout the transfer does not handle.
    Rgb(4, 2, 16);
    // Three samples of 16 bits make 48 bits a pixel, so this description agrees with itself and is
    // refused for its depth.
    script->info.BitsPerPixel = 48;
    CTestOmbrixHost::Errors().clear();
    Acquired deep;
    EXPECT_EQ(Acquire(deep), kUlvraErrHandled);
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{ErrorText(14)});

    // No usable description.
    Rgb(0, 2);
    CTestOmbrixHost::Errors().clear();
    Acquired empty;
    EXPECT_EQ(Acquire(empty), kUlvraErrHandled);
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{ErrorText(20)});
}

TEST_F(TwainFakeTest, WithoutBufferSizesTheBufferHoldsUpTo128Lines)
{
    Rgb(1000, 300);
    // With no size given at all, the buffer is planned for 128 rows of 3 * 1000 bytes, 384000 in
    // all. The 300 rows then arrive as 128, 128 and 44.
    script->setup = {TWON_DONTCARE32, TWON_DONTCARE32, TWON_DONTCARE32};
    Strips({{128}, {128}, {44}});
    Acquired run;
    ASSERT_EQ(Acquire(run), 0);
    EXPECT_EQ(script->lengths[0], 128u * 3u * 1000u);
    ASSERT_EQ(run.delivered.size(), 1u);
    // The last pixel of the last row, which is right only if the short third strip was placed at
    // row 256.
    EXPECT_EQ(run.delivered[0].pixels[size_t(299 * 1000 + 999)], FakeRgb(999, 299));
    // The preferred size, else the minimum, rounded up to even.
    script->setup = {301, TWON_DONTCARE32, TWON_DONTCARE32};
    // Just the size of the buffer matters here: the minimum of 301 becomes 302. The strip brings
    // no rows, so the result of the acquisition is not checked.
    Strips({{0}});
    script->stripCalls = 0;
    Acquired odd;
    Acquire(odd);
    EXPECT_EQ(script->lengths[0], 302u);
}

TEST_F(TwainFakeTest, LineArtFollowsThePixelFlavourAndPalettesAreLookedUp)
{
    // A reference into the script, so the changes below apply to the next acquisition without
    // setting it again.
    TW_IMAGEINFO& i = script->info;
    i.SamplesPerPixel = 1;
    i.BitsPerSample[0] = 1;
    i.BitsPerPixel = 1;
    i.PixelType = TWPT_BW;
    i.ImageWidth = 16;
    i.ImageLength = 1;
    Strips({{1}});
    for (TW_UINT16 flavor : {TWPF_CHOCOLATE, TWPF_VANILLA}) {
        script->flavor = flavor;
        Acquired run;
        ASSERT_EQ(Acquire(run), 0);
        ASSERT_EQ(run.delivered.size(), 1u);
        for (long x = 0; x < 16; ++x) {
            const bool set = (FakeTwainByte(0, x / 8) >> (7 - x % 8)) & 1;
            // With the chocolate flavour a set bit is white, with vanilla a clear bit is. The same
            // source bytes must therefore give opposite pictures.
            const uint32_t white = flavor == TWPF_CHOCOLATE ? set : !set;
            EXPECT_EQ(run.delivered[0].pixels[size_t(x)], white ? 0x00FFFFFFu : 0u) << x;
        }
    }

    // The same single row of 16 pixels, now one byte each, which is used as an index into the
    // palette.
    i.BitsPerSample[0] = 8;
    i.BitsPerPixel = 8;
    i.PixelType = TWPT_PALETTE;
    script->palette.NumColors = 256;
    script->palette.PaletteType = TWPA_RGB;
    // Each channel gets a different function of the index, so swapped channels show. Index 16
    // gives red 255 - 16 = 239, green 8 and blue 0x10 ^ 0x55 = 0x45, together 0xEF0845.
    for (int c = 0; c < 256; ++c)
        script->palette.Colors[c] = {TW_UINT8(c), TW_UINT8(255 - c), TW_UINT8(c / 2), TW_UINT8(c ^ 0x55)};
    Acquired indexed;
    ASSERT_EQ(Acquire(indexed), 0);
    ASSERT_EQ(indexed.delivered.size(), 1u);
    for (long x = 0; x < 16; ++x) {
        const unsigned v = FakeTwainByte(0, x);
        EXPECT_EQ(indexed.delivered[0].pixels[size_t(x)], (255 - v) << 16 | (v / 2) << 8 | (v ^ 0x55)) << x;
    }
    // Any type but TWPA_RGB would give the channels another meaning; this one is refused with a
    // text of its own and not shown in wrong colours.
    script->palette.PaletteType = 2;
    CTestOmbrixHost::Errors().clear();
    Acquired badPalette;
    EXPECT_EQ(Acquire(badPalette), kUlvraErrHandled);
    EXPECT_EQ(CTestOmbrixHost::Errors(), std::vector<std::string>{ErrorText(22)});
}

TEST_F(TwainFakeTest, AcceptFirstAsksForOneAndResetsTheRest)
{
    script->images = 3;
    // One strip covers the whole picture, and the source goes through it again for each of its
    // three pictures.
    Strips({{9}});
    Acquired all;
    EXPECT_EQ(Acquire(all), kUlvraErrHandled);
    EXPECT_EQ(all.delivered.size(), 3u);
    EXPECT_EQ(script->resets, 0);

    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    Acquired first;
    EXPECT_EQ(Acquire(first), 0);
    EXPECT_EQ(script->xferCount, 1);
    EXPECT_EQ(first.delivered.size(), 1u);
    EXPECT_EQ(script->resets, 1) << "the pending pictures are reset";

    // Always saving delivers the first one too.
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    // Acquire puts delivered pictures and one left in the record in the same list, so a count of
    // one also shows that the picture was not handed over twice.
    Acquired saved;
    EXPECT_EQ(Acquire(saved), 0);
    EXPECT_EQ(saved.delivered.size(), 1u);
}

// Processor time used by the calling thread alone. Time asleep adds nothing, which is how a
// waiting loop is told from a turning one.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST_F(TwainFakeTest, WhileTheSourceIsUpTheLoopSleepsOnTheQueue)
{
    // The source's start comes from another thread after a while; until then
    // the loop must sleep, not turn.
    script->startFromTest = true;
    Strips({{9}});
    // Set by the watcher and read by the starter, so the 300 ms below are counted from about when
    // the loop begins and not from the thread's own start.
    std::atomic<bool> enabled{false};
    std::thread starter([&] {
        // Waits at most 400 * 5 ms = 2 s, so the starter goes on even if the source is never
        // enabled.
        for (int i = 0; i < 400 && !enabled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PostMessageA(script->parent, WM_USER, script->startWParam, script->startLParam);
    });
    sPSImageTransfer t;
    InitImageTransfer(&t);
    SetUpLoadTransfer(&t, 0);
    t.deliver = [](sPSImageTransfer*) { return 0L; };
    CTwain twain(&t, nullptr);
    // The enabling posts nothing: the thread is told when the loop begins.
    script->parent = nullptr;
    // Sees the source enabled when the script gets its parent window. After 400 * 2 ms = 0.8 s it
    // raises the flag anyway, so neither thread can wait for ever.
    std::thread watcher([&] {
        for (int i = 0; i < 400 && !script->parent; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        enabled = true;
    });
    // Taken in this thread, the one that runs TWAcquire, so the polling of the two helper threads
    // does not count.
    const double before = ThreadSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    EXPECT_EQ(twain.TWAcquire(), 0);
    const double cpu = ThreadSeconds() - before;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    // Both threads use locals of this test by reference and must have ended before those go.
    watcher.join();
    starter.join();
    EXPECT_EQ(twain.GetNumImagesReadIn(), 1);
    // A little less than the starter's 300 ms, to leave room for timing. It proves the loop did
    // wait, without which the low processor time would mean nothing.
    EXPECT_GE(wall, 0.25);
    EXPECT_LT(cpu, wall / 2) << "cpu " << cpu << " s in " << wall << " s";
    t.dispose(&t);
}

TEST_F(TwainFakeTest, ASourceClosedBeforeAnyPictureIsACancel)
{
    // The source comes up and is closed by its user with no picture made, which must give the same
    // result as a cancel at the start.
    script->closeBeforeImage = true;
    sPSImageTransfer t;
    InitImageTransfer(&t);
    SetUpLoadTransfer(&t, 0);
    CTwain twain(&t, nullptr);
    EXPECT_EQ(twain.TWAcquire(), kUlvraErrCancelled);
    t.dispose(&t);
}

// ---- pictures handed to the application ----

// The 280-byte DROPFILES block of a posted drop, and the path it names.
struct SPostedDrop {
    std::vector<unsigned char> bytes;
    std::string path;
};

// Those the canvas was handed and those still waiting, in the order posted.
std::vector<SPostedDrop> TakePostedDrops(HWND canvas)
{
    std::vector<LPARAM> posted;
    // The swap empties the shared list, so a drop is taken once. Those already dispatched were
    // posted earlier, so the waiting ones are added behind them.
    posted.swap(DispatchedDrops());
    MSG msg{};
    while (PeekMessageA(&msg, canvas, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, 0u);
        posted.push_back(msg.lParam);
    }
    std::vector<SPostedDrop> drops;
    for (LPARAM lParam : posted) {
        // The message carries the block's handle in lParam, and whoever takes the message owns the
        // block. Its bytes are copied here so that it can be freed below.
        auto block = reinterpret_cast<HGLOBAL>(lParam);
        SPostedDrop drop;
        drop.bytes.resize(GlobalSize(block));
        if (const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block))) {
            std::memcpy(drop.bytes.data(), bytes, drop.bytes.size());
            GlobalUnlock(block);
        }
        // The header takes the first 20 bytes and the path follows, ended by its zero. A block too
        // short for a path leaves it empty.
        if (drop.bytes.size() > 20)
            drop.path = reinterpret_cast<const char*>(drop.bytes.data() + 20);
        EXPECT_TRUE(TakePostedDropBlock(block));
        GlobalFree(block);
        drops.push_back(drop);
    }
    return drops;
}

// Puts a number together from the lowest byte up: 14 00 00 00 in hex gives 20. The four bytes must
// exist, which the check for 280 bytes ensures before the calls.
uint32_t LE32At(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Loads through the host's own entry with kLoadTwain, as the application does. The image and its
// size go back to the caller; the name, resolution, depth and type are dropped.
long LoadFromTwain(void*& image, long& width, long& height)
{
    char name[64] = {};
    long depth = 0, type = 0;
    float h = 0, v = 0;
    return COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, image, 0, width, height, h, v, depth,
                                                          type, nullptr, kLoadTwain, 1, 0);
}

TEST_F(TwainFakeTest, EveryPictureIsSavedInTheImportFolderAndPostedAsADroppedFile)
{
    const fs::path imports = host->App() / "imports";
    WriteBytes(imports / "Picture 002.jpg", {1});  // a number in use is passed over
    Strips({{9}});
    script->images = 3;
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    void* image = nullptr;
    long width = 0, height = 0;
    // Three pictures read: 26, and none is the caller's.
    EXPECT_EQ(LoadFromTwain(image, width, height), kUlvraErrHandled);
    EXPECT_EQ(image, nullptr);
    // Numbers go up from 001 and skip the file already there, so the three pictures take 001, 003
    // and 004.
    const std::vector<std::string> names = {"Picture 001.jpg", "Picture 003.jpg", "Picture 004.jpg"};
    std::vector<SPostedDrop> drops = TakePostedDrops(canvas);
    ASSERT_EQ(drops.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const fs::path file = imports / names[i];
        const SPostedDrop& d = drops[i];
        EXPECT_EQ(d.path, file.string());
        ASSERT_EQ(d.bytes.size(), 280u);
        EXPECT_EQ(LE32At(d.bytes, 0), 20u);  // the file list's offset
        EXPECT_EQ(LE32At(d.bytes, 4), 1u);   // the drop point
        EXPECT_EQ(LE32At(d.bytes, 8), 1u);
        EXPECT_EQ(LE32At(d.bytes, 12), 0u);  // client area
        EXPECT_EQ(LE32At(d.bytes, 16), 0u);  // ANSI names
        // The path, its zero and the zero that ends the list; zeros after.
        for (size_t at = 20 + d.path.size(); at < d.bytes.size(); ++at)
            ASSERT_EQ(d.bytes[at], 0) << at;
        // Each is a JPEG of the source's picture.
        CImImageFile read;
        ASSERT_EQ(read.Open(CFileSp(file.c_str()), 0, 1, 0, 0, 32), 0);
        EXPECT_EQ(read.Width(), 20);
        EXPECT_EQ(read.Height(), 9);
    }

    // The program's drag and drop takes such a drop as a dropped file.
    struct SSeen {
        std::vector<std::string> files;
        // Called once for each dropped file. The last argument is the number given to the handler,
        // here the address of seen, and 0 lets the handling go on.
        static long PerFile(const CFileSp* file, unsigned char, long, unsigned long data)
        {
            reinterpret_cast<SSeen*>(data)->files.emplace_back(file->Path());
            return 0;
        }
    } seen;
    CDragNDrop drop(nullptr, canvas, nullptr, &SSeen::PerFile, nullptr);
    ASSERT_EQ(PostDropFilesToCanvas(SpecOf((imports / names[0]).string())), 0);
    MSG msg{};
    // The message is taken from the queue by hand, so the canvas does not dispatch it and its
    // block goes to the drag and drop handler below.
    ASSERT_TRUE(PeekMessageA(&msg, canvas, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    CPlatformData data(msg.hwnd, msg.message, msg.wParam, msg.lParam, 0);
    EXPECT_EQ(drop.HandleDroppedFiles_From_WindowsMessage(data, reinterpret_cast<unsigned long>(&seen)), 0);
    EXPECT_EQ(seen.files, std::vector<std::string>{(imports / names[0]).string()});
}

TEST_F(TwainFakeTest, WithControlHeldTheSaveDialogNamesTheDeliveredPictureFirst)
{
    Strips({{9}});
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    // A held control key brings up the save dialog, where the picture would otherwise get the next
    // free name in the import folder.
    appl->control = true;
    const fs::path chosen = host->Root() / "chosen" / "Mine.jpg";
    fs::create_directories(chosen.parent_path());
    gDialogs.saveAnswer = chosen.string();
    // The key is let go in the dialog: held, it would pass over the
    // built-in writers when the picture is saved.
    gDialogs.whileSaving = [this] { appl->control = false; };
    void* image = nullptr;
    long width = 0, height = 0;
    EXPECT_EQ(LoadFromTwain(image, width, height), 0);
    // Proposed: the source's name and the next number, in the import folder.
    ASSERT_EQ(gDialogs.saveProposals.size(), 1u);
    EXPECT_EQ(gDialogs.saveProposals[0], (host->App() / "imports" / "Fake source 001").string());
    std::vector<SPostedDrop> drops = TakePostedDrops(canvas);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].path, chosen.string());
    EXPECT_TRUE(fs::exists(chosen));
    // The folder chosen is where the next pictures go.
    const sStoredFSSpec& folder = OmbrixPrefs().records[kPrefsImportFolder];
    // The stored folder ends with a separator. Joining an empty name adds one to the expected
    // path, without which the two would differ.
    EXPECT_EQ(fs::path(folder.spec.path), chosen.parent_path() / "");
}

TEST_F(TwainFakeTest, TwainLinksAreNamedForTheSourceAndLoadThroughTheirPopup)
{
    CSpoolDynTable<CImLink*>* table = nullptr;
    ASSERT_EQ(CImLink::Acquire(table, kAcquireTwain, 0, nullptr), 0);
    ASSERT_NE(table, nullptr);
    CImLink* twain = nullptr;
    {
        CHolder holder(table);
        ASSERT_EQ(table->Count(), 1u);
        // The pointer is used after the holder's block ends. The link stays alive because the
        // table keeps its entry until the end of the test.
        twain = (*table)[0];
    }
    EXPECT_EQ(twain->AcquireType(), kAcquireTwain);
    EXPECT_STREQ(twain->ImageName(), "Fake source");

    // Accepting the first picture alone keeps it for the link.
    Strips({{9}});
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(0);
    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    // The popup's item, and what LoadImage then returns. A result of 0 does not promise an image:
    // choosing a source or cancelling the settings succeeds without one.
    struct Case {
        const char* item;
        long result;
        bool image;
    } const cases[] = {
        {"Acquire...", 0, true},
        {"Select Source...", 0, false},    // the source is chosen, nothing loaded
        {"Import Settings...", 0, false},  // its save dialog cancelled
        {"", kUlvraErrHandled, false},     // nothing chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        gDialogs.popupItem = c.item;
        CImage* image = nullptr;
        EXPECT_EQ(twain->LoadImage(image), c.result);
        EXPECT_EQ(image != nullptr, c.image);
        if (image) {
            EXPECT_EQ(image->Width(), 20u);
            EXPECT_EQ(twain->ImageSize(), C2iVector(20, 9));
            EXPECT_EQ(twain->TypeCode(), long(kTwainTypeCode));
        }
        // The image belongs to the caller. For the items that load nothing the pointer is null,
        // and deleting that does nothing.
        delete image;
    }
    ASSERT_FALSE(gDialogs.popups.empty());
    EXPECT_EQ(gDialogs.popups[0], "1 Select Source...\n2 Acquire...\n-\n3 Import Settings...\n");
    // The one accepted picture went straight to the link, so with saving turned off nothing may be
    // posted to the canvas as well.
    EXPECT_TRUE(TakePostedDrops(canvas).empty());
    {
        CHolder holder(table);
        // The table holds plain pointers, so the link is deleted here, before the table itself.
        delete (*table)[0];
    }
    delete table;
}

}  // namespace
