/*
 * Plays a three-slide show through PlayCurrentShow on a scripted clock with scripted input, then
 * checks the result code and what the playback leaves behind. The fixture shortens the pages and
 * removes the program's own cover, and each test calls MakeElements when it needs something to
 * play on. Play installs a step that OnInput runs while the playback polls, so a test can look at
 * the live player and inject keys in the middle of a run. The key table test goes round the
 * playback loop and hands messages straight to players of its own.
 */
#include "playback/PlayShow.h"

#include "../document/ShowOnCanvasSupport.h"
#include "PlayElementsSupport.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CPlayer.h"
#include "playback/CShow.h"
#include "playback/PreRenderThread.h"
#include "playback/CPlaybackShortcuts.h"
#include "shell/CurrentRoom.h"

#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CRoomElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Input.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace orvane::test {
namespace {

class PlayShow : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked about here before the show is touched.
        if (HasFatalFailure())
            return;
        // The program's own cover goes: the tests play on covers of their
        // own, and at first on none.
        while (CElement* cover = CElSystem::Get().FindByName("blackout")) {
            // This also keeps the loop finite: a cover without a parent could not be removed here,
            // and the search would find it again for ever.
            ASSERT_NE(cover->Parent(), nullptr);
            cover->Parent()->DestroyDescendent(cover, 1, 0);
        }
        // Slide i's picture is red at the level 60 + 80 i.
        for (unsigned long i = 0; i < 3; ++i) {
            const auto path = dir.Path() / ("p" + std::to_string(i) + ".bmp");
            // The levels are 60, 140 and 220. A fourth picture would come to 300, which does not
            // fit the eight-bit red value and would wrap to 44.
            WritePicture(path, 40, 30, uint8_t(60 + 80 * i), 0, 0);
            CImLink* link = nullptr;
            CFileSp spec = SpecOf(path);
            ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
            // Short pages: the clock moves by the reads of a drawing screen.
            (*show->Sequence())[i]->SetPicture(link, nullptr);
            (*show->Sequence())[i]->duration = 0.05f;
        }
        // Timed advance, since most runs inject no key to turn a page.
        show->clickToAdvance = 0;
        show->delay = 1.0f;
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        SetCurrentRoomIndex(kInRoomIndex);
        // The key table test registers a panel that lives on its own stack. That panel is gone by
        // now, so the registration must not outlast the test.
        SetPlaybackShortcuts(nullptr);
        DestroyNanoFilmstrip();
        app->TakeDownRoomSystem();
        elements.Close();
        ShowOnCanvas::TearDown();
        Win32UseSystemClock();
    }
    void OnInput() override
    {
        // Empty outside Play, so polls before or after a run do nothing.
        if (step)
            step();
    }
    // Kept out of SetUp because one test first calls PlayCurrentShow with no cover at all. Call it
    // before Play, whose step reads the cover, the map and the room without checking them for
    // null.
    void MakeElements()
    {
        blackout = elements.Make(MainRoot(), "blackout");
        map = elements.Make<CRoomElement>(MainRoot(), "map room");
        ASSERT_NE(blackout, nullptr);
        ASSERT_NE(map, nullptr);
        CCFEntryParms leave, enter;
        ASSERT_EQ(map->EnterByName("sort room", leave, enter), 0);
        // The room to watch is whichever child the entry made current.
        room = map->CurrentChild();
        ASSERT_NE(room, nullptr);
    }
    // During playback the cover's user data 0 holds the player. It is 0 again afterwards, which
    // gives null here, so callers test the result before using it.
    CPlayer* Player() const { return reinterpret_cast<CPlayer*>(blackout->UserData(0)); }
    // Right once the show ended on its last page, paused.
    bool LiftAtTheEnd()
    {
        // Does nothing until the player is paused on the last page, so a test can call it on each
        // poll. The return value tells the one call that sent the key from the earlier ones.
        if (!Player() || !Player()->paused || !GetPlaybackState().atEnd)
            return false;
        Win32InjectKey(VK_RIGHT, TRUE);
        Win32InjectKey(VK_RIGHT, FALSE);
        return true;
    }
    // Plays on the test clock; what the hook saw on the first poll of the
    // playback is kept.
    long Play(bool loop, bool wait, std::function<void()> during = nullptr)
    {
        // Cleared for each run, as some tests call Play several times on the same fixture.
        seenPlayer = false;
        pollsPlaying = 0;
        step = [this, during] {
            // Polls before the cover is up or before a player is attached are not counted.
            if (!blackout->Visible() || !Player())
                return;
            if (!seenPlayer) {
                seenPlayer = true;
                // Read once, at the first poll that has a player, because the playback shows these
                // elements again before it returns.
                roomHidden = !room->Shown() && !map->FindByPathName("pebbles")->Shown() &&
                             !map->FindByPathName("floater")->Shown();
            }
            // The cover's showing flushes the input queue: keys come later.
            if (during && ++pollsPlaying > 100)
                during();
        };
        // Set before the playback starts, so that it never mixes system time with test time. With
        // the auto-step the clock moves on as it is read, and a run does not wait for real
        // seconds.
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(1);
        const long result = PlayCurrentShow(loop, wait);
        Win32UseSystemClock();
        // The step holds the test's callback, which refers to locals of the test. It is dropped so
        // that no later poll can reach them.
        step = nullptr;
        return result;
    }

    PlayElements elements;
    CElement* blackout = nullptr;
    CRoomElement* map = nullptr;
    CElement* room = nullptr;
    std::function<void()> step;
    bool seenPlayer = false;
    unsigned long pollsPlaying = 0;
    bool roomHidden = false;
};

TEST_F(PlayShow, TheShowPlaysToItsEndAndEverythingComesBack)
{
    // Nothing to play on.
    EXPECT_EQ(PlayCurrentShow(false, false), kUlvraErrUnexpectedType);
    MakeElements();
    // The last page stays, paused, until a key lifts the pause.
    bool lifted = false;
    // The short circuit stops calling LiftAtTheEnd after its first success, so the Right key is
    // injected only once.
    EXPECT_EQ(Play(false, false, [&] { lifted = lifted || LiftAtTheEnd(); }), 0);
    EXPECT_TRUE(lifted);
    EXPECT_TRUE(seenPlayer);
    EXPECT_TRUE(roomHidden);
    // Put back: the cover hidden, the room, pebbles and floater shown, and
    // no player left on the cover's procedures.
    EXPECT_FALSE(blackout->Shown());
    EXPECT_TRUE(room->Shown());
    EXPECT_TRUE(map->FindByPathName("pebbles")->Shown());
    EXPECT_TRUE(map->FindByPathName("floater")->Shown());
    // Player() reads this same value, so 0 also means that no player can be reached through the
    // cover any more.
    EXPECT_EQ(blackout->UserData(0), 0);
    EXPECT_EQ(blackout->KeyProc(), nullptr);
    // The player's screen element stays under the cover after the show. Its image and its place
    // must both have the play size, or the picture would not fit the element it is drawn in.
    auto* screen = dynamic_cast<CImElement*>(blackout->FindByPathName("player imel"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Image(), nullptr);
    EXPECT_EQ(screen->Image()->Width(), 640u);
    EXPECT_EQ(screen->Image()->Height(), 480u);
    EXPECT_EQ(screen->Location().Width(), 640);
    EXPECT_EQ(screen->Location().Height(), 480);
    long size[2] = {};
    PlayScreenSize(size);
    EXPECT_EQ(size[0], 640);
    EXPECT_EQ(size[1], 480);
}

TEST_F(PlayShow, EscapeQAndQStopWithTwentyFour)
{
    // The runs below loop, so the show does not end by itself and only the injected key brings
    // Play back.
    MakeElements();
    const struct {
        int key;           // a key pressed, or
        const char* text;  // typed
    } cases[] = {{VK_ESCAPE, nullptr}, {0, "q"}, {0, "Q"}};
    // All three runs use the same elements, which also shows that a stopped playback leaves them
    // fit for another one.
    for (const auto& c : cases) {
        // The callback runs on every later poll too; this flag limits it to one key a run.
        bool sent = false;
        EXPECT_EQ(Play(true, false,
                       [&] {
                           if (sent)
                               return;
                           sent = true;
                           // Escape goes in as a key press and q as typed text, because the player
                           // treats key-downs and characters differently.
                           if (c.key) {
                               Win32InjectKey(c.key, TRUE);
                               Win32InjectKey(c.key, FALSE);
                           } else {
                               Win32InjectText(c.text);
                           }
                       }),
                  kUlvraErrCancelled)
            << (c.text ? c.text : "Escape");
        EXPECT_FALSE(blackout->Shown());
    }
}

TEST_F(PlayShow, PlaybackStartsAtTheCurrentSlidesPageOutsideTheInRoom)
{
    MakeElements();
    const struct {
        long room;
        long current;
        long page;
    } cases[] = {
        {kInRoomIndex, 2, 0},  // the in room always starts at the first page
        {3, 2, 2},             // two pictures before slide 2
        {3, 1, 1},
        {3, 10, 0},            // past the last picture
    };
    // Long pages: the first one is still waiting when it is looked at, and
    // the player's next page is then the one after it.
    for (unsigned long i = 0; i < 3; ++i)
        (*show->Sequence())[i]->duration = 30.0f;
    for (const auto& c : cases) {
        // The room and the indicator are read when playback starts, so both are set before Play.
        SetCurrentRoomIndex(c.room);
        show->MoveIndicator(c.current);
        // Makes sure that the indicator really took the value, above all 10, which lies past the
        // three pictures; otherwise that case would test nothing.
        ASSERT_EQ(show->CurrentIndex(), c.current);
        // -1 means not looked at yet and doubles as the once-only flag in the callback.
        long next = -1;
        EXPECT_EQ(Play(true, false,
                       [&] {
                           if (next >= 0)
                               return;
                           next = Player()->current;
                           Win32InjectKey(VK_ESCAPE, TRUE);
                           Win32InjectKey(VK_ESCAPE, FALSE);
                       }),
                  kUlvraErrCancelled);
        // A start at page 2 gives (2 + 1) % 3 = 0, the wrap to the first page; a start at page 1
        // gives 2, and a start at page 0 gives 1.
        EXPECT_EQ(next, (c.page + 1) % 3) << c.room << " " << c.current;
    }
}

TEST_F(PlayShow, WithTheWaitForAKeyTheLastPictureStaysUntilAKeyComes)
{
    MakeElements();
    unsigned long polls = 0;
    bool lifted = false;
    bool upWhenKeyed = false;
    EXPECT_EQ(Play(false, true,
                   [&] {
                       // Two stages: first the pause on the last page is lifted, then polls are
                       // counted from the next one on. If the playback ended after the lift, the
                       // count would stop short of 20000 and the checks below would fail.
                       if (!lifted) {
                           lifted = LiftAtTheEnd();
                           return;
                       }
                       // Long after the last page's delay.
                       if (++polls == 20000) {
                           // Read before the key goes in, since the key is what takes the cover
                           // down. The test for exactly 20000 sends it once, though polls may go
                           // on after that.
                           upWhenKeyed = blackout->Visible();
                           Win32InjectKey(VK_RETURN, TRUE);
                           Win32InjectKey(VK_RETURN, FALSE);
                       }
                   }),
              0);
    EXPECT_GE(polls, 20000u);
    EXPECT_TRUE(upWhenKeyed);
    EXPECT_FALSE(blackout->Shown());
}

// The key table on a player of its own: key-downs and characters apart.
class PlaybackKeys : public PlayShow {};

TEST_F(PlaybackKeys, KeyDownsAndCharactersEachHaveTheirOwnTable)
{
    // Declared before the players that use it, and registered below because HandleKey is given no
    // panel.
    CPlaybackShortcuts panel;
    CElement* panelElement = elements.Make(MainRoot(), "playback shortcuts");
    ASSERT_EQ(panel.Setup(panelElement), 0);
    SetPlaybackShortcuts(&panel);
    CShow pages;
    enum : int { kDown = 1, kChar = 2 };
    // Several rows come in pairs that share one number: VK_UP and '&' are both 0x26, and VK_HOME
    // and '$' are both 0x24. Only the message kind tells them apart, so a single table for both
    // would take a typed '&' for the Up key.
    const struct {
        const char* what;
        int kind;
        WPARAM value;
        bool command, click;
        // What HandleKey must return. A key can be unused and still be expected to leave the click
        // mode as it was.
        bool used;
        float adjustment;
        // The player's fields after one key. Home sets home in both modes but adds an advance only
        // by click. Command Space switches the mode: by click it ends at 0 with an advance, timed
        // it ends at 1 without one.
        int advance, back, paused, home, end, clickAfter;
        bool stops, panelUp;
    } cases[] = {
        {"Up", kDown, VK_UP, false, false, true, -1, 0, 0, 0, 0, 0, 0, false, false},
        {"'&' typed", kChar, '&', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Down", kDown, VK_DOWN, false, false, true, 1, 0, 0, 0, 0, 0, 0, false, false},
        {"'(' typed", kChar, '(', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Right", kDown, VK_RIGHT, false, false, true, 0, 1, 0, 0, 0, 0, 0, false, false},
        {"''' typed", kChar, '\'', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Left", kDown, VK_LEFT, false, false, true, 0, 0, 1, 0, 0, 0, 0, false, false},
        {"'%' typed", kChar, '%', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Home timed", kDown, VK_HOME, false, false, true, 0, 0, 0, 0, 1, 0, 0, false, false},
        {"Home by click", kDown, VK_HOME, false, true, true, 0, 1, 0, 0, 1, 0, 1, false, false},
        {"'$' typed", kChar, '$', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"End by click", kDown, VK_END, false, true, true, 0, 1, 0, 0, 0, 1, 1, false, false},
        {"'#' typed", kChar, '#', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Space timed", kDown, VK_SPACE, false, false, true, 0, 0, 0, 1, 0, 0, 0, false, false},
        {"Space by click", kDown, VK_SPACE, false, true, false, 0, 0, 0, 0, 0, 0, 1, false, false},
        {"Command Space by click", kDown, VK_SPACE, true, true, true, 0, 1, 0, 0, 0, 0, 0, false, false},
        {"Command Space timed", kDown, VK_SPACE, true, false, true, 0, 0, 0, 0, 0, 0, 1, false, false},
        {"' ' typed", kChar, ' ', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Escape", kDown, VK_ESCAPE, false, false, true, 0, 1, 0, 0, 0, 0, 0, true, false},
        {"Escape's character", kChar, 27, false, false, true, 0, 1, 0, 0, 0, 0, 0, true, false},
        {"'q' typed", kChar, 'q', false, false, true, 0, 1, 0, 0, 0, 0, 0, true, false},
        {"'Q' typed", kChar, 'Q', false, false, true, 0, 1, 0, 0, 0, 0, 0, true, false},
        {"F2, whose code is 'q'", kDown, 0x71, false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"'1' typed, no CD", kChar, '1', false, false, true, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"the key 1", kDown, '1', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"'0' typed", kChar, '0', false, false, true, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"'+' typed", kChar, '+', false, false, true, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"'_' typed", kChar, '_', false, false, true, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"'x' typed", kChar, 'x', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
        {"Command H timed", kDown, 'H', true, false, true, 0, 0, 0, 1, 0, 0, 0, false, true},
        {"Command H by click", kDown, 'H', true, true, true, 0, 0, 0, 0, 0, 0, 1, false, true},
        {"H alone", kDown, 'H', false, false, false, 0, 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each row, so its fields start from their initial values and nothing
        // adds up across rows.
        CPlayer player(&pages, nullptr, 0, 0, false, c.click);
        CPlaybackState& state = GetPlaybackState();
        // The playback state is shared by all rows; without this the stop from an Escape row would
        // show up in the next one.
        state.stopFlag = 0;
        state.stopCode = 0;
        // A Command H row brings the panel up, and the rows after it expect it down.
        panelElement->Hide(0);
        // The command key is read from the keyboard state, not from the message, so it is held
        // only around the call. Left down, it would turn the plain H row into Command H.
        if (c.command)
            Win32InjectKey(VK_CONTROL, TRUE);
        CPlatformData data(nullptr, c.kind == kDown ? WM_KEYDOWN : WM_CHAR, c.value, 0, 0);
        // The value is stored in both message fields as well as passed to the constructor, so the
        // handler finds the same code in each place.
        data.SetMessage0(c.value);
        data.SetMessage1(c.value);
        EXPECT_EQ(player.HandleKey(&data), c.used);
        if (c.command)
            Win32InjectKey(VK_CONTROL, FALSE);
        EXPECT_FLOAT_EQ(player.adjustment, c.adjustment);
        EXPECT_EQ(player.advance, c.advance);
        EXPECT_EQ(player.back, c.back);
        EXPECT_EQ(player.paused, c.paused);
        EXPECT_EQ(player.home, c.home);
        EXPECT_EQ(player.end, c.end);
        EXPECT_EQ(player.clickMode, c.clickAfter);
        EXPECT_EQ(state.stopFlag != 0, c.stops);
        // The stop code has a meaning only together with the stop flag.
        if (c.stops) {
            EXPECT_EQ(state.stopCode, kUlvraErrCancelled);
        }
        EXPECT_EQ(panelElement->Visible(), c.panelUp);
    }
    // The state outlives this test, so it is left without a stop for whatever plays next.
    GetPlaybackState().stopFlag = 0;
    GetPlaybackState().stopCode = 0;
}

}  // namespace
}  // namespace orvane::test
