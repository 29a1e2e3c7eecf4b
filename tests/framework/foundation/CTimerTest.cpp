#include "foundation/CTimer.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

struct CTimerTest : ::testing::Test {
    ~CTimerTest() override { Win32UseSystemClock(); }
};

TEST_F(CTimerTest, UnitsFollowTheMillisecondCounter)
{
    struct Case {
        uint32_t m;
        unsigned long seconds, ticks, micro;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1000, 1, 60, 1000000},
        {1019, 1, 61, 1019000},
        {0x55555555u, 1431655, 85899345, 0x55555555u * 1000u},  // last value before m * 3 wraps
        {0x55555556u, 1431655, 0, 0x55555556u * 1000u},         // the tick value starts again
        {4294967u, 4294, 257698, 4294967000u},
        {4294968u, 4294, 257698, 704},  // microseconds wrapped past 2^32
        {0xFFFFFFFFu, 4294967, 85899345, 0xFFFFFC18u},
    };
    for (const Case& c : cases) {
        Win32SetTestClock(c.m);
        EXPECT_EQ(CTimer::Seconds(), c.seconds) << c.m;
        EXPECT_EQ(CTimer::Ticks(), c.ticks) << c.m;
        EXPECT_EQ(CTimer::MilliSeconds(), c.m) << c.m;
        EXPECT_EQ(CTimer::MicroSeconds(), c.micro) << c.m;
        EXPECT_FLOAT_EQ(CTimer::SecondsF(), float(double(c.micro) * 1e-6)) << c.m;
    }
    Win32SetTestClock(4294968u);
    EXPECT_LT(CTimer::SecondsF(), 0.001f) << "float seconds restart near 0 when microseconds wrap";
}

TEST_F(CTimerTest, DeltasHoldAcrossEveryWrap)
{
    struct Case {
        const char* what;
        uint32_t start, elapsed;
        unsigned long seconds, ticks, milli, micro;
    };
    const Case cases[] = {
        {"one second", 0, 1000, 1, 60, 1000, 1000000},
        {"twenty ms", 1000, 20, 0, 1, 20, 20000},
        {"tick product wraps", 0x55555550u, 1000, 1, 60, 1000, 1000000},
        {"millisecond counter wraps", 0xFFFFFE0Cu, 1000, 1, 60, 1000, 1000000},
        {"microseconds wrap", 4294967u, 1, 0, 0, 1, 1000},
        {"nothing elapsed at a wrap", 0xFFFFFFFFu, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Win32SetTestClock(c.start);
        CTimer t;
        t.RememberSeconds();
        t.RememberTicks();
        t.RememberMilliSeconds();
        t.RememberMicroSeconds();
        Win32StepTestClock(c.elapsed);
        CTimer copy(t);
        for (const CTimer* timer : {&t, &copy}) {
            EXPECT_EQ(timer->DeltaSeconds(), c.seconds) << c.what;
            EXPECT_EQ(timer->DeltaTicks(), c.ticks) << c.what;
            EXPECT_EQ(timer->DeltaMilliSeconds(), c.milli) << c.what;
            EXPECT_EQ(timer->DeltaMicroSeconds(), c.micro) << c.what;
            EXPECT_FLOAT_EQ(timer->DeltaSecondsF(), float(double(c.micro) * 1e-6)) << c.what;
        }
    }
}

TEST_F(CTimerTest, MarksSetByHandDifferAsUnitValues)
{
    Win32SetTestClock(10000);
    CTimer t;
    t.RememberTicks();
    EXPECT_EQ(t.SavedTicks(), 600u);
    t.SetSavedTicks(590);
    t.SetSavedSeconds(4);
    t.SetSavedMilliSeconds(9990);
    t.SetSavedMicroSeconds(9000000);
    EXPECT_EQ(t.DeltaTicks(), 10u);
    EXPECT_EQ(t.DeltaSeconds(), 6u);
    EXPECT_EQ(t.DeltaMilliSeconds(), 10u);
    EXPECT_EQ(t.DeltaMicroSeconds(), 1000000u);
    CTimer other;
    other = t;
    EXPECT_EQ(other.SavedTicks(), 590u);
    EXPECT_EQ(other.SavedMicroSeconds(), 9000000u);
}

TEST_F(CTimerTest, DelaysWaitForTheClock)
{
    Win32SetTestClock(500);
    CTimer t;
    t.DelayTicks(0);  // the clock stands still: only a zero delay can return
    EXPECT_EQ(t.SavedTicks(), 30u);

    Win32SetTestClockAutoStep(1);
    t.DelayMilliSeconds(20);
    EXPECT_EQ(t.SavedMilliSeconds(), 501u);
    EXPECT_GE(CTimer::MilliSeconds(), 521u);

    Win32SetTestClock(0xFFFFFF00u);
    Win32SetTestClockAutoStep(7);
    t.DelayTicks(60);
    EXPECT_GE(uint32_t(CTimer::MilliSeconds() - 0xFFFFFF00u), 1000u) << "waited a full second across the wrap";
    t.DelaySeconds(1);
    t.DelayMicroSeconds(5000);
    EXPECT_GE(t.DeltaMicroSeconds(), 5000u);
}

LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD ShownAt(int x, int y)
{
    int w = 0, h = 0;
    if (!Win32ReadDisplay(nullptr, 0, &w, &h) || x >= w || y >= h)
        return 0xFF000000u;
    std::vector<DWORD> shown(size_t(w) * size_t(h));
    Win32ReadDisplay(shown.data(), shown.size(), &w, &h);
    return shown[size_t(y) * size_t(w) + size_t(x)];
}

void Paint(HWND window, COLORREF colour)
{
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, 64, 48};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

TEST_F(CTimerTest, ADelayOnTheSystemClockSleepsAndShowsWhatWasDrawnBeforeIt)
{
    using Clock = std::chrono::steady_clock;
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto start = Clock::now();
    CTimer t;
    t.DelayMilliSeconds(200);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuMs = double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    EXPECT_GE(spent, 199);  // the counter counts whole milliseconds
    EXPECT_LT(cpuMs, 100.0) << "a busy wait";

    // A splash drawn twice in quick succession: the second flush comes too
    // soon after the first showing to show; the delay shows it.
    Win32ResetWindows();
    Win32SetDesktopSize(64, 48);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Plain;
    wc.lpszClassName = "timer splash";
    RegisterClassA(&wc);
    HWND splash = CreateWindowExA(0, "timer splash", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr,
                                  nullptr, nullptr);
    Win32PresentNow();
    Win32SetTestClock(1000);
    Paint(splash, RGB(255, 0, 0));
    GdiFlush();
    ASSERT_EQ(ShownAt(10, 10), 0xFF0000u);
    Paint(splash, RGB(0, 255, 0));
    GdiFlush();
    ASSERT_EQ(ShownAt(10, 10), 0xFF0000u) << "shown at once: nothing left for the delay to show";
    Win32UseSystemClock();
    t.DelayMilliSeconds(30);
    EXPECT_EQ(ShownAt(10, 10), 0x00FF00u);
    DestroyWindow(splash);
    UnregisterClassA("timer splash", nullptr);
    Win32SetDesktopSize(0, 0);
}

}  // namespace
