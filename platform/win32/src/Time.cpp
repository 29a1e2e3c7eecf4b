#include "win32/Win32Time.h"

#include <atomic>
#include <ctime>

namespace {
// The pre-render thread reads the clock too.
std::atomic<bool> gTestClock{false};
std::atomic<DWORD> gTestNow{0};
std::atomic<DWORD> gAutoStep{0};

DWORD SystemMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Unsigned arithmetic: the counter wraps at 32 bits, as it does on Windows
    // after 49.7 days.
    uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return DWORD(ms);
}

DWORD Now()
{
    if (!gTestClock.load(std::memory_order_acquire))
        return SystemMilliseconds();
    DWORD step = gAutoStep.load(std::memory_order_relaxed);
    // fetch_add wraps modulo 2^32 like the real counter.
    return gTestNow.fetch_add(step, std::memory_order_acq_rel) + step;
}
}

DWORD timeGetTime() { return Now(); }

DWORD GetTickCount() { return Now(); }

void Win32SetTestClock(DWORD milliseconds)
{
    gTestNow.store(milliseconds, std::memory_order_relaxed);
    gTestClock.store(true, std::memory_order_release);
}

void Win32StepTestClock(DWORD milliseconds) { gTestNow.fetch_add(milliseconds, std::memory_order_acq_rel); }

void Win32SetTestClockAutoStep(DWORD millisecondsPerRead)
{
    gAutoStep.store(millisecondsPerRead, std::memory_order_relaxed);
}

void Win32UseSystemClock()
{
    gTestClock.store(false, std::memory_order_release);
    gAutoStep.store(0, std::memory_order_relaxed);
}

BOOL Win32TestClockActive() { return gTestClock.load(std::memory_order_acquire) ? TRUE : FALSE; }
