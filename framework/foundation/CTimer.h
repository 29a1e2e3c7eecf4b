// The framework's clock and stopwatch on the system millisecond counter:
// seconds, ticks of 1/60 second, milliseconds and microseconds, each as a
// wrapping 32-bit value, with one start mark per unit.
#pragma once

#include "CBaseObject.h"

#include <cstdint>

class CTimer : public CBaseObject {
public:
    CTimer() = default;
    CTimer(const CTimer&) = default;
    CTimer& operator=(const CTimer&) = default;
    ~CTimer() override = default;

    static unsigned long Seconds();
    static unsigned long Ticks();
    static unsigned long MilliSeconds();
    static unsigned long MicroSeconds();
    static float SecondsF();

    // The units as they follow from one reading m of the millisecond counter.
    static unsigned long SecondsOf(uint32_t m) { return m / 1000u; }
    static unsigned long TicksOf(uint32_t m) { return uint32_t(m * 3u) / 50u; }
    static unsigned long MicroSecondsOf(uint32_t m) { return uint32_t(m * 1000u); }

    void RememberSeconds();
    void RememberTicks();
    void RememberMilliSeconds();
    void RememberMicroSeconds();
    void RememberSecondsF() { RememberMicroSeconds(); }

    unsigned long DeltaSeconds() const;
    unsigned long DeltaTicks() const;
    unsigned long DeltaMilliSeconds() const;
    unsigned long DeltaMicroSeconds() const;
    float DeltaSecondsF() const;

    // Waits that process no messages. What was drawn before the wait is
    // shown, and the thread sleeps through all but the last moments of a
    // wait on the system clock; on a test clock they are busy waits, as
    // its time moves only when it is read.
    void DelaySeconds(unsigned long n);
    void DelayTicks(unsigned long n);
    void DelayMilliSeconds(unsigned long n);
    void DelayMicroSeconds(unsigned long n);

    unsigned long SavedSeconds() const { return savedSeconds; }
    void SetSavedSeconds(unsigned long v)
    {
        savedSeconds = v;
        secondsFromCounter = false;
    }
    unsigned long SavedTicks() const { return savedTicks; }
    void SetSavedTicks(unsigned long v)
    {
        savedTicks = v;
        ticksFromCounter = false;
    }
    unsigned long SavedMilliSeconds() const { return savedMilliSeconds; }
    void SetSavedMilliSeconds(unsigned long v) { savedMilliSeconds = v; }
    unsigned long SavedMicroSeconds() const { return savedMicroSeconds; }
    void SetSavedMicroSeconds(unsigned long v) { savedMicroSeconds = v; }

private:
    unsigned long savedSeconds = 0;
    unsigned long savedTicks = 0;
    unsigned long savedMilliSeconds = 0;
    unsigned long savedMicroSeconds = 0;
    // The seconds and tick values jump back to 0 when the millisecond counter
    // (49.7 days) or the product m * 3 (16.6 days) wraps, so a plain
    // difference of the two would be garbage across such a wrap. A mark taken
    // from the counter keeps that reading, and the delta is measured on the
    // counter instead.
    uint32_t secondsCounter = 0;
    uint32_t ticksCounter = 0;
    bool secondsFromCounter = false;
    bool ticksFromCounter = false;
};
