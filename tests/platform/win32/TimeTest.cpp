#include "win32/Win32.h"

#include <gtest/gtest.h>

namespace {

struct TestClock : ::testing::Test {
    ~TestClock() override { Win32UseSystemClock(); }
};

TEST_F(TestClock, SetAndStepDriveBothCounters)
{
    Win32SetTestClock(1000);
    EXPECT_TRUE(Win32TestClockActive());
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u) << "a set clock stands still";
    Win32StepTestClock(250);
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_EQ(GetTickCount(), 1250u);
}

TEST_F(TestClock, WrapsAt32Bits)
{
    Win32SetTestClock(0xFFFFFFF0u);
    Win32StepTestClock(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST_F(TestClock, AutoStepMovesEveryRead)
{
    Win32SetTestClock(0xFFFFFFFEu);
    Win32SetTestClockAutoStep(1);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 0u);
    EXPECT_EQ(timeGetTime(), 1u);
}

TEST_F(TestClock, SystemClockComesBackAndRuns)
{
    Win32SetTestClock(5);
    Win32SetTestClockAutoStep(7);
    Win32UseSystemClock();
    EXPECT_FALSE(Win32TestClockActive());
    DWORD before = timeGetTime();
    Sleep(5);
    DWORD after = GetTickCount();
    EXPECT_GE(DWORD(after - before), 5u) << "the system clock advances across a sleep";
    Win32SetTestClock(100);
    EXPECT_EQ(timeGetTime(), 100u) << "the auto step was switched off with the system clock";
}

}  // namespace
