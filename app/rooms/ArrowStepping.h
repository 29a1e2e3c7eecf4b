// Left and Right in the rooms that step the show's current slide (the sort
// room and the edit room): one step at once, more while the key is held, on
// a repeat schedule each room gives.
#pragma once

// A held arrow's repeat: the first repeat waits firstRepeatMs, the repeats
// start repeatMs apart, and the gap halves (in whole milliseconds, rounded
// down, never below fastestMs) at each step that ends speedUpAfterMs after
// the repeat began or last sped up: exactly then when speedUpOnTheMark,
// else only later.
struct SArrowRepeat {
    unsigned long firstRepeatMs;
    unsigned long repeatMs;
    unsigned long speedUpAfterMs;
    unsigned long fastestMs;
    bool speedUpOnTheMark;
};

// Steps at once, then, while the key stays down, on the schedule (a release
// during a gap skips its step). Busy waits: nothing is dispatched meanwhile.
// The number of steps made.
long RepeatWhileArrowHeld(unsigned long virtualKey, const SArrowRepeat& schedule, void (*step)(void* context),
                          void* context);

// The show's current slide stepped while Left (back) or Right (forward, one
// place past the last picture slide allowed) is held; then the input queue
// emptied and the big strip brought to the slide it ended on. The steps.
long StepShowWhileArrowHeld(bool forward, const SArrowRepeat& schedule);
