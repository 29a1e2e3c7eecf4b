#include "CTimer.h"

#include <win32/Win32.h>

#include <algorithm>

namespace {
uint32_t Counter() { return timeGetTime(); }

// Whole units of `per` milliseconds begun between the reading `from` and
// `to`, on a counter that does not wrap: the same count a plain difference of
// unit values gives, but right across wraps.
unsigned long UnitsBetween(uint32_t from, uint32_t to, uint64_t numerator, uint64_t denominator)
{
    uint64_t start = from;
    uint64_t end = start + uint32_t(to - from);
    return uint32_t(end * numerator / denominator - start * numerator / denominator);
}

// One turn of a delay that has at least `left` milliseconds to go: drawing
// done before it shows (a splash, a button's flash; the presenter shows
// flushed drawing at most once in a short interval), then a sleep of at
// most that, in slices. No sleep on a test clock.
void Pause(uint64_t left)
{
    GdiFlush();
    if (left > 0 && !Win32TestClockActive())
        Sleep(DWORD(left < 10 ? left : 10));
}
}

unsigned long CTimer::Seconds() { return SecondsOf(Counter()); }
unsigned long CTimer::Ticks() { return TicksOf(Counter()); }
unsigned long CTimer::MilliSeconds() { return Counter(); }
unsigned long CTimer::MicroSeconds() { return MicroSecondsOf(Counter()); }
float CTimer::SecondsF() { return float(double(MicroSeconds()) * 1e-6); }

void CTimer::RememberSeconds()
{
    secondsCounter = Counter();
    savedSeconds = SecondsOf(secondsCounter);
    secondsFromCounter = true;
}

void CTimer::RememberTicks()
{
    ticksCounter = Counter();
    savedTicks = TicksOf(ticksCounter);
    ticksFromCounter = true;
}

void CTimer::RememberMilliSeconds() { savedMilliSeconds = Counter(); }
void CTimer::RememberMicroSeconds() { savedMicroSeconds = MicroSecondsOf(Counter()); }

unsigned long CTimer::DeltaSeconds() const
{
    uint32_t m = Counter();
    if (secondsFromCounter)
        return UnitsBetween(secondsCounter, m, 1, 1000);
    return uint32_t(SecondsOf(m) - savedSeconds);
}

unsigned long CTimer::DeltaTicks() const
{
    uint32_t m = Counter();
    if (ticksFromCounter)
        return UnitsBetween(ticksCounter, m, 3, 50);
    return uint32_t(TicksOf(m) - savedTicks);
}

unsigned long CTimer::DeltaMilliSeconds() const { return uint32_t(Counter() - savedMilliSeconds); }
unsigned long CTimer::DeltaMicroSeconds() const { return uint32_t(MicroSecondsOf(Counter()) - savedMicroSeconds); }
float CTimer::DeltaSecondsF() const { return float(double(DeltaMicroSeconds()) * 1e-6); }

// Each wait sleeps for what surely remains (the last unit may be nearly
// over) but at least a millisecond a turn, and spins for the final
// millisecond of a millisecond or microsecond wait.
void CTimer::DelaySeconds(unsigned long n)
{
    RememberSeconds();
    for (unsigned long d; (d = DeltaSeconds()) < n;)
        Pause(std::max<uint64_t>(uint64_t(n - d - 1) * 1000u, 1));
}

void CTimer::DelayTicks(unsigned long n)
{
    RememberTicks();
    for (unsigned long d; (d = DeltaTicks()) < n;)
        Pause(std::max<uint64_t>(uint64_t(n - d - 1) * 16u, 1));
}

void CTimer::DelayMilliSeconds(unsigned long n)
{
    RememberMilliSeconds();
    for (unsigned long d; (d = DeltaMilliSeconds()) < n;)
        Pause(n - d - 1);
}

void CTimer::DelayMicroSeconds(unsigned long n)
{
    RememberMicroSeconds();
    for (unsigned long d; (d = DeltaMicroSeconds()) < n;)
        Pause((n - d) / 1000u > 0 ? (n - d) / 1000u - 1 : 0);
}
