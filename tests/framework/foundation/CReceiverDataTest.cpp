/*
 * Checks the records in which messages reach their receivers: what a record takes over when it is
 * built, which codes it reports for each kind of message, and what it looks up only when asked.
 * Each test creates a TestAppl before its records, since pulse, pointer position and modifier
 * state come from that application. The fixture starts the system and freezes the clock, so the
 * expected time stamps are exact.
 */
#include "foundation/CPlatformData.h"

#include "TestAppl.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

using orvane::test::TestAppl;

namespace {
class ReceiverDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        UlvraSysInitialize_(0, 1);
        // With the clock frozen, 50000 ms * 60 / 1000 gives exactly 3000 ticks.
        Win32SetTestClock(50000);
    }
    void TearDown() override
    {
        // Undone in reverse order, so that later tests in this process see the real clock again.
        Win32UseSystemClock();
        UlvraSysTerminate_(0);
    }
};

// A key message as the dispatcher hands it on: both first slots hold wParam.
CPlatformData KeyRecord(UINT message, WPARAM wParam)
{
    CPlatformData data(reinterpret_cast<HWND>(intptr_t(0x10)), message, wParam, 0x100001, 0);
    data.SetMessage0(wParam);
    data.SetMessage1(wParam);
    return data;
}
}

TEST_F(ReceiverDataTest, ARecordIsStampedWithTickPulseAndPointer)
{
    TestAppl app;
    app.pointer = C2iVector(12, 34);
    app.Heartbeat(0, 0, 0);
    app.Heartbeat(0, 0, 0);
    CReceiverData data;
    EXPECT_EQ(data.Time(), 3000u);  // 50 000 ms in ticks of 1/60 s
    EXPECT_EQ(data.Pulse(), 2u);
    EXPECT_EQ(data.PointerLoc().x, 12);
    EXPECT_EQ(data.PointerLoc().y, 34);
    EXPECT_EQ(data.Message0(), 0u);
    EXPECT_EQ(data.Message4(), nullptr);
    EXPECT_FALSE(data.CommandWasDown());
    EXPECT_EQ(data.CharCode(), 0u);

    CPlatformData plain;
    // A record built without arguments carries -1 as its window, not null, so a null check does
    // not detect it.
    EXPECT_EQ(plain.Window(), reinterpret_cast<HWND>(intptr_t(-1)));
    EXPECT_EQ(plain.Message(), 0u);
    EXPECT_EQ(plain.Pulse(), 2u);
}

TEST_F(ReceiverDataTest, KeyAndCharacterCodesDependOnTheMessage)
{
    TestAppl app;
    // WM_PAINT gets the same wParam as the first row but reports 0 for both codes: the message
    // decides whether wParam is a code at all.
    const struct {
        UINT message;
        WPARAM wParam;
        unsigned long charCode;
        unsigned long keyCode;
        bool key;
        bool character;
    } cases[] = {
        {WM_KEYDOWN, 0x51, 0x51, 0x51, true, false},  // Q
        {WM_SYSKEYDOWN, 0x12, 0x12, 0x12, true, false},
        {WM_CHAR, 0x11, 0x11, 0, false, true},  // Control+Q
        {WM_SYSCHAR, 'a', 'a', 0, false, true},
        {WM_PAINT, 0x51, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        CPlatformData data = KeyRecord(c.message, c.wParam);
        EXPECT_EQ(data.CharCode(), c.charCode) << c.message;
        EXPECT_EQ(data.KeyCode(), c.keyCode) << c.message;
        EXPECT_EQ(data.IsKeyMsg(), c.key) << c.message;
        EXPECT_EQ(data.IsCharMsg(), c.character) << c.message;
        EXPECT_EQ(data.IsKeyEvent(), c.key || c.character) << c.message;
    }
}

TEST_F(ReceiverDataTest, ModifierQuestionsAnswerForNowAndCopiesKeepEverything)
{
    TestAppl app;
    CPlatformData data = KeyRecord(WM_KEYDOWN, 'Q');
    data.SetRemoveWmChar(1);
    data.SetResult(7);
    EXPECT_FALSE(data.ControlWasDown());
    app.control = true;
    EXPECT_TRUE(data.ControlWasDown());  // asked later, answers about now
    // The command question follows the Control key here.
    EXPECT_TRUE(data.CommandWasDown());

    CPlatformData copy(data);
    EXPECT_EQ(copy.Window(), data.Window());
    EXPECT_EQ(copy.LParam(), 0x100001);
    EXPECT_EQ(copy.Result(), 7);
    EXPECT_EQ(copy.RemoveWmChar(), 1);
    EXPECT_EQ(copy.Time(), data.Time());

    // With Control held the application's default stops the run on Q.
    EXPECT_EQ(app.DefaultKeyProcessing(copy), kUlvraErrHandled);
    // The same key press arrives again as character 0x11; the default must leave that one alone,
    // or one press would count twice.
    CPlatformData character = KeyRecord(WM_CHAR, 0x11);
    EXPECT_EQ(app.DefaultKeyProcessing(character), 0);
}
