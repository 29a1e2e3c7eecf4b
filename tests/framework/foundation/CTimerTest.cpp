#include "foundation/CTimer.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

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

}  // namespace
