/*
 * Repeats a step while an arrow key is held, by polling the key against a timer inside one call.
 * StepShowWhileArrowHeld picks the key and the step that belong to a direction, and does the
 * clean-up once, after the last step.
 */
#include "rooms/ArrowStepping.h"

#include "document/CNanoFilmstrip.h"

#include <foundation/CAppl.h>
#include <foundation/CTimer.h>

#include <win32/Win32Input.h>

#include <algorithm>

namespace {

void StepBack(void*)
{
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->StepCurrent(false, false);
}

void StepOn(void*)
{
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->StepCurrent(true, true);
}

}  // namespace

long RepeatWhileArrowHeld(unsigned long virtualKey, const SArrowRepeat& schedule, void (*step)(void*), void* context)
{
    if (!step)
        return 0;
    step(context);
    long steps = 1;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return steps;
    // Waits out the gap while the key stays down: false once it is up.
    const auto wait = [&](unsigned long ms) {
        CTimer timer;
        timer.RememberMilliSeconds();
        while (timer.DeltaMilliSeconds() < ms)
            if (!appl->IsKeyDown(virtualKey))
                return false;
        // The loop does not run for a gap of 0, so the key is asked once more here.
        return appl->IsKeyDown(virtualKey);
    };
    if (!wait(schedule.firstRepeatMs))
        return steps;
    unsigned long gap = schedule.repeatMs;
    CTimer sinceChange;
    sinceChange.RememberMilliSeconds();
    while (wait(gap)) {
        step(context);
        ++steps;
        // Read once, so both comparisons see the same time.
        const unsigned long since = sinceChange.DeltaMilliSeconds();
        if (since > schedule.speedUpAfterMs || (schedule.speedUpOnTheMark && since == schedule.speedUpAfterMs)) {
            // From 200 with a fastestMs of 60 the gap goes 100, 60, 60: half of 100 is 50, which
            // is held to 60.
            gap = std::max(schedule.fastestMs, gap / 2);
            sinceChange.RememberMilliSeconds();
        }
    }
    return steps;
}

long StepShowWhileArrowHeld(bool forward, const SArrowRepeat& schedule)
{
    const long steps =
        RepeatWhileArrowHeld(forward ? VK_RIGHT : VK_LEFT, schedule, forward ? &StepOn : &StepBack, nullptr);
    // What was typed while the keys were polled is not read afterwards.
    if (CAppl* appl = CAppl::Appl())
        appl->FlushQueue();
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->SyncFilmstrip();
    return steps;
}
