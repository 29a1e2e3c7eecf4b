// The rooms' arrow repeat where the two schedules part: a step that ends
// exactly a second after the repeat began speeds the edit room up, and the
// sort room only one that ends later.
#include "rooms/EditRoom.h"
#include "rooms/SortRoom.h"

#include "ZavidezaTestSupport.h"

#include <foundation/CTimer.h>

#include <win32/Win32Input.h>
#include <win32/Win32Time.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct Hold {
    std::vector<unsigned long> at;
    // Added to the clock inside the first repeat's step.
    unsigned long advance = 0;
};

void RecordStep(void* self)
{
    auto* hold = static_cast<Hold*>(self);
    hold->at.push_back(CTimer::MilliSeconds());
    if (hold->at.size() == 2)
        Win32StepTestClock(hold->advance);
    if (hold->at.size() == 3)
        Win32InjectKey(VK_RIGHT, FALSE);
}

TEST_F(ZavidezaTest, EachRoomsArrowRepeatSpeedsUpOnItsOwnSideOfTheSecond)
{
    // Time passes by a millisecond at each look at the key, and otherwise
    // only when the steps move it.
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(0);
    Win32SetInputHook([](void*) { Win32StepTestClock(1); }, nullptr);
    struct Case {
        const char* room;
        const SArrowRepeat& schedule;
        long fromTheMark;
        unsigned long nextGap;
    } cases[] = {
        {"edit", kEditRoomArrowRepeat, -1, 100}, {"edit", kEditRoomArrowRepeat, 0, 50},
        {"edit", kEditRoomArrowRepeat, 1, 50},   {"sort", kSortRoomArrowRepeat, -1, 100},
        {"sort", kSortRoomArrowRepeat, 0, 100},  {"sort", kSortRoomArrowRepeat, 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.room) + " " + std::to_string(c.fromTheMark));
        // The first repeat's step comes one gap and the gap's last look at
        // the key after the repeat began; its own time brings the second
        // that far from the mark.
        Hold hold;
        hold.advance = c.schedule.speedUpAfterMs - (c.schedule.repeatMs + 1) + c.fromTheMark;
        Win32InjectKey(VK_RIGHT, TRUE);
        EXPECT_EQ(RepeatWhileArrowHeld(VK_RIGHT, c.schedule, &RecordStep, &hold), 3);
        Win32InjectKey(VK_RIGHT, FALSE);
        ASSERT_EQ(hold.at.size(), 3u);
        EXPECT_EQ(hold.at[1] - hold.at[0], c.schedule.firstRepeatMs + 1 + c.schedule.repeatMs + 1);
        EXPECT_EQ(hold.at[2] - hold.at[1] - hold.advance, c.nextGap + 1);
    }
}

}  // namespace
}  // namespace orvane::test
