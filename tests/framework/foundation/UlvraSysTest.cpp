/*
 * Checks the error helpers, the mapping from Win32 and errno codes to the framework's own, the
 * report functions, and the start and stop of the library. Reports go to the debug output, where
 * DebugCapture collects them, and they depend on two globals, err_ and gUlvraDontNotify_. Tests
 * that set these directly hold an ErrSaver, so later tests are not affected. The function that
 * ends the process runs as a death test.
 */
#include "foundation/UlvraSys.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "TestSupport.h"

using orvane::test::DebugCapture;

namespace {

// Copies both globals when constructed and writes them back in the destructor, so they are
// restored even when a test returns early from a failed ASSERT.
struct ErrSaver {
    long saved = err_;
    unsigned char dont = gUlvraDontNotify_;
    ~ErrSaver()
    {
        err_ = saved;
        gUlvraDontNotify_ = dont;
    }
};

TEST(UlvraSys, ErrorHelpers)
{
    // UlvraError_ and UlvraWinE_ turn 0 into the generic code 1, so a caller that already knows of
    // a failure cannot report success. UlvraWinError_ keeps 0 as 0.
    EXPECT_EQ(UlvraError_(0), 1);
    EXPECT_EQ(UlvraError_(-43), -43);
    EXPECT_EQ(UlvraError_(9), 9);
    EXPECT_EQ(UlvraWinE_(0), 1);
    EXPECT_EQ(UlvraWinError_(0), 0);
    for (long quiet : {0L, 24L, 25L, 26L})
        EXPECT_FALSE(UlvraReportError_(quiet)) << quiet;
    for (long loud : {1L, 2L, 23L, 27L, 100L, -34L, 1234L})
        EXPECT_TRUE(UlvraReportError_(loud)) << loud;
}

TEST(UlvraSys, Win32ErrorMapping)
{
    // Several Win32 codes share one framework code, so the mapping cannot be reversed. A code
    // without an entry of its own, such as 0x7FFF, becomes 1.
    struct Case {
        long win32;
        long code;
    } cases[] = {
        {0, 0},      {2, -43},    {3, -43},    {4, 19},     {5, -54},    {19, -54},  {32, -54},
        {33, -54},   {110, -54},  {6, 10},     {7, 10},     {9, 10},     {12, 10},   {13, 10},
        {8, 9},      {14, 9},     {15, -120},  {123, -120}, {161, -120}, {206, -120}, {267, -120},
        {29, -36},   {30, -36},   {1117, -36}, {1127, -36}, {38, -39},   {39, -34},  {112, -34},
        {80, 17},    {87, 16},    {170, 18},   {183, 7},    {1, 1},      {1223, 1},  {0x7FFF, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UlvraWinError_(c.win32), c.code) << "win32 " << c.win32;
}

TEST(UlvraSys, LastErrorMapping)
{
    SetLastError(ERROR_DISK_FULL);
    // Without an argument the function reads the thread's last error; ERROR_DISK_FULL is 112,
    // which the mapping turns into -34.
    EXPECT_EQ(UlvraWinError_(), -34);
    SetLastError(0);
    EXPECT_EQ(UlvraWinError_(), 0);
    EXPECT_EQ(UlvraWinE_(), 1) << "a failed call never reads as success";
}

TEST(UlvraSys, ErrnoReachesFrameworkCodes)
{
    struct Case {
        int err;
        long code;
    } cases[] = {
        {ENOENT, -43}, {ENOTDIR, -43}, {EACCES, -54}, {EROFS, -54},    {ENOSPC, -34},
        {ENOMEM, 9},   {EEXIST, 17},   {EINVAL, 16},  {ENAMETOOLONG, -120}, {EIO, -36},
        {EMFILE, 19},  {EBUSY, 18},
    };
    // Goes through two steps: errno to a Win32 code, then that to the framework code. ENOSPC ends
    // as -34.
    for (const Case& c : cases)
        EXPECT_EQ(UlvraWinError_(long(Win32ErrorFromErrno(c.err))), c.code) << "errno " << c.err;
}

TEST(UlvraSys, Messages)
{
    struct Case {
        long code;
        const char* text;
    } cases[] = {
        {1, "An unexpected error has occurred (generic failure)."},
        {4, "An unexpected error has occurred (invalid tagcode)."},
        {9, "An unexpected error has occurred (out of memory)."},
        {27, "This feature has not yet been implemented."},
        {28, "A file error has occurred (damaged composite file)."},
        {100, "A file error has occurred (composite file expected)."},
        {110, "Unable to link ulvra code fragments (no default system)."},
        {120, "There was not enough memory to fully update the canvas."},
        {121, "An unexpected error occurred while updating the canvas."},
        {-34, "A disk error has occurred (disk full)."},
        {-36, "A file error has occurred (damaged media)."},
        {-39, "A file error has occurred (unexpected end-of-file)."},
        {-43, "A file error has occurred (file not found)."},
        {-54, "An unexpected error has occurred (permission error)."},
        {-120, "A disk error has occurred (invalid path or directory)."},
        {1234, "An unexpected error has occurred."},
        {30, "An unexpected error has occurred."},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(UlvraErrorMessage_(c.code), c.text) << c.code;
    // Quiet codes have no text at all, so a caller must check for null before using it.
    for (long quiet : {0L, 24L, 25L, 26L})
        EXPECT_EQ(UlvraErrorMessage_(quiet), nullptr);
}

TEST(UlvraSys, ReportFormats)
{
    ErrSaver saver;
    gUlvraDontNotify_ = 0;
    // The three OS reports print err_, and -43 is not a quiet code, so they do speak.
    err_ = -43;
    struct Case {
        void (*report)();
        const char* text;
    } cases[] = {
        {[] { NotifyN_("a.cpp", 12, -5); }, "-- NotifyN: [a.cpp]-[12] - [-5]\r\n"},
        {[] { NotifyU_("a.cpp", 12, 4000000000UL); }, "-- NotifyU: [a.cpp]-[12] - [4000000000]\r\n"},
        {[] { NotifyH_("a.cpp", 12, 0xBEEF); }, "-- NotifyH: [a.cpp]-[12] - [$BEEF]\r\n"},
        {[] { NotifyF_("a.cpp", 12, 1.5); }, "-- NotifyF: [a.cpp]-[12] - [1.500000]\r\n"},
        {[] { Notify_("a.cpp", 12); }, "-- Notify: [a.cpp]-[12]\r\n"},
        {[] { NotifyR_("a.cpp", 12, "why"); }, "-- NotifyR: [a.cpp]-[12] - [why]\r\n"},
        {[] { NotifyOS_("a.cpp", 12); }, "-- NotifyOS: [a.cpp]-[12] - Code: [-43]\r\n"},
        {[] { Assert_("a.cpp", 12); }, "== Assert: [a.cpp]-[12]\r\n"},
        {[] { AssertR_("a.cpp", 12, "why"); }, "== AssertR: [a.cpp]-[12] - [why]\r\n"},
        {[] { AssertOS_("a.cpp", 12); }, "== AssertOS: [a.cpp]-[12] - Code: [-43]\r\n"},
        {[] { Verify_("a.cpp", 12); }, "== Verify: [a.cpp]-[12]\r\n"},
        {[] { VerifyR_("a.cpp", 12, "why"); }, "== VerifyR: [a.cpp]-[12] - [why]\r\n"},
        {[] { VerifyOS_("a.cpp", 12); }, "== VerifyOS: [a.cpp]-[12] - Code: [-43]\r\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps the text of one report out of the next comparison.
        DebugCapture capture;
        unsigned long breaks = Win32DebugBreakCount();
        c.report();
        EXPECT_EQ(capture.Text(), c.text);
        // Each report also breaks into the debugger once, the Notify ones included.
        EXPECT_EQ(Win32DebugBreakCount(), breaks + 1) << c.text;
    }
}

TEST(UlvraSys, QuietErrorsAndDontNotify)
{
    ErrSaver saver;
    DebugCapture capture;
    gUlvraDontNotify_ = 0;
    for (long quiet : {24L, 25L, 26L}) {
        err_ = quiet;
        NotifyOS_("q", 1);
        AssertOS_("q", 1);
        VerifyOS_("q", 1);
    }
    EXPECT_EQ(capture.Text(), "");

    // 0x101 is cut to 1, which silences the Notify reports but leaves Assert speaking.
    UlvraSysInitialize_(0, 0x101);  // only the low byte counts
    EXPECT_EQ(gUlvraDontNotify_, 1);
    Notify_("n", 2);
    NotifyN_("n", 2, 1);
    EXPECT_EQ(capture.Text(), "");
    Assert_("n", 3);
    EXPECT_EQ(capture.Text(), "== Assert: [n]-[3]\r\n");
    UlvraSysInitialize_(0, 0);
}

TEST(UlvraSys, ReportBufferIsBounded)
{
    ErrSaver saver;
    gUlvraDontNotify_ = 0;
    DebugCapture capture;
    std::string longText(1000, 'x');
    NotifyR_("where", 1, longText.c_str());
    // One byte of the buffer goes to the closing zero, and the cut text still ends in a line
    // break, so the next report starts on its own line.
    EXPECT_EQ(capture.Text().size(), kUlvraReportBufferSize - 1);
    EXPECT_EQ(capture.Text().substr(capture.Text().size() - 2), "\r\n");
}

TEST(UlvraSys, SwitchOnAndOff)
{
    UlvraSysTerminate_(0);
    EXPECT_FALSE(UlvraIsReady_());
    EXPECT_EQ(UlvraSysInitialize_(0, 0), 0);
    EXPECT_TRUE(UlvraIsReady_());
    // Every floating-point exception is masked: a division by zero is quiet.
    volatile double zero = 0.0;
    // volatile keeps the compiler from working out the division beforehand, so it really runs
    // under the current floating-point settings.
    volatile double r = 1.0 / zero;
    EXPECT_TRUE(std::isinf(r));
    // A zero mask changes nothing and returns the current control word; each bit set in _MCW_EM
    // means one exception is masked.
    EXPECT_EQ(_controlfp(0, 0) & _MCW_EM, _MCW_EM);
    EXPECT_EQ(UlvraSysTerminate_(0), 0);
    EXPECT_FALSE(UlvraIsReady_());
}

TEST(UlvraSys, DebugBreakWithoutDebuggerKeepsRunning)
{
    if (IsDebuggerPresent())
        GTEST_SKIP() << "running under a debugger";
    DebugBreak();
    SUCCEED();
}

void ShowAndRemember(const char* message) { OutputDebugStringA(message); }

TEST(UlvraSysDeathTest, FatalityEndsWithFailureCode)
{
    // A death test runs its statement in a child process, so the exit and the notifier set below
    // do not touch this one. The last argument is matched against the child's stderr.
    EXPECT_EXIT(Fatality_("f.cpp", 9, "test"), testing::ExitedWithCode(kUlvraFatalityExitCode), "");
    EXPECT_EXIT(
        {
            UlvraSetFatalityNotifier_(&ShowAndRemember);
            Fatality_("f.cpp", 9, "test");
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode),
        "The program will be terminated now because of an unrecoverable error.");
}

TEST(UlvraSys, SharedStrings)
{
    EXPECT_STREQ(newline_, "\r\n");
    EXPECT_STREQ(newline2_, "\r\n\r\n");
    EXPECT_STREQ(errors_, "errors_");
    EXPECT_STREQ(strings_, "strings_");
    EXPECT_STREQ(fragments_, "fragments_");
    EXPECT_STREQ(dir_, "/");
}

TEST(UlvraSys, LibraryModuleIsRegistered)
{
    ASSERT_NE(UlvraModule_(), nullptr);
}

}  // namespace
