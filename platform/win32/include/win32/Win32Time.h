// System time counters. timeGetTime and GetTickCount read one millisecond
// clock (milliseconds since the machine started, wrapping at 32 bits), so
// that every delay, fade and double-click window measures the same time.
#pragma once

#include "Win32Types.h"

DWORD timeGetTime();
DWORD GetTickCount();

// Test hook: a clock that tests set and step instead of waiting. While it is
// on, both counters read its value; each read first adds the auto step, so
// that code polling the clock in a loop sees time pass. Off by default.
void Win32SetTestClock(DWORD milliseconds);
void Win32StepTestClock(DWORD milliseconds);
void Win32SetTestClockAutoStep(DWORD millisecondsPerRead);
void Win32UseSystemClock();
BOOL Win32TestClockActive();

struct SYSTEMTIME;
// The current calendar time, UTC.
void GetSystemTime(SYSTEMTIME* time);
// Test hook: a fixed calendar time that GetSystemTime reports instead of the
// real one; null restores the real clock.
void Win32SetTestSystemTime(const SYSTEMTIME* time);
