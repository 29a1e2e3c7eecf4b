// The player's loop on the test clock: the start page's delay for every
// page, pause, steps, home, end and back (the last page of a looping show
// included), loops, Up and Down with the lower limit of minus the delay,
// click mode, and the transitions: "Cut" at once, "Dissolve" (also for an
// empty name) over its duration, one that cannot be made played as a cut
// and told once. The pages are colour pages; when a page comes on screen is
// read from when its sound starts.
#include "playback/CPlayer.h"
#include "playback/PreRenderThread.h"

#include "PlaybackTestSupport.h"

#include <foundation/CAppl.h>
#include <foundation/CReceiverData.h>
#include <foundation/UlvraErrors.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr unsigned long kWidth = 32;
constexpr unsigned long kHeight = 24;
// A wait ends within a few clock reads of its time.
constexpr long kSlack = 40;

// A key sent at an offset after the n-th page start (1 = the first page).
struct SKey {
    size_t afterStart;
    long offset;
    unsigned long key;  // in both values of the event
};

class CPlayerTest : public TransitionTest {
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        if (HasFatalFailure())
            return;
        manager = std::make_unique<CImTransMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        SetPlaybackSound(&sound);
        screen = NewImage(kWidth, kHeight);
        ASSERT_TRUE(screen);
        gTest = this;
        ASSERT_TRUE(app->SubscribeToHCF(kHook, &Beat));
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(1);
    }
    void TearDown() override
    {
        if (app)
            app->RemoveFromHCF(kHook);
        gTest = nullptr;
        SetPlaybackSound(nullptr);
        player.reset();
        show.reset();
        screen.reset();
        manager.reset();
        TransitionTest::TearDown();
    }

    // Pages 0 .. n - 1 with the durations and transition names given (the
    // last entries repeat).
    void MakeShow(long n, std::vector<float> durations, std::vector<std::string> names)
    {
        show = std::make_unique<CShow>();
        for (long i = 0; i < n; ++i) {
            auto* page = new CColourPage(i, nullptr, std::this_thread::get_id());
            page->duration = durations[std::min<size_t>(size_t(i), durations.size() - 1)];
            page->SetTransitionName(names[std::min<size_t>(size_t(i), names.size() - 1)].c_str());
            ASSERT_EQ(show->AppendPage(page), 0);
        }
    }
    long Play(bool loop, bool click, std::vector<SKey> script, long start = 0, CImTransMgr* transitions = nullptr)
    {
        keys = std::move(script);
        started = timeGetTime();
        player = std::make_unique<CPlayer>(show.get(), nullptr, 0, 0, loop, click);
        const long result = player->Play(transitions ? transitions : manager.get(), screen.get(), nullptr, start);
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(PreRenderRunning());
        return GetPlaybackState().stopCode;
    }
    std::vector<long> Pages() const
    {
        std::vector<long> out;
        for (const CLoggingSound::SStart& s : sound.starts)
            out.push_back(s.page);
        return out;
    }
    // The time between the starts of pages n and n + 1 of the log.
    long Interval(size_t n) const { return long(sound.starts[n + 1].time - sound.starts[n].time); }

    static long Beat(intptr_t, const CCFEntryParms*, CCFEntryData*)
    {
        CPlayerTest* t = gTest;
        if (!t || !t->player)
            return 0;
        const DWORD now = timeGetTime();
        for (SKey& k : t->keys) {
            if (k.afterStart == 0 || t->sound.starts.size() < k.afterStart)
                continue;
            if (long(now - t->sound.starts[k.afterStart - 1].time) < k.offset)
                continue;
            CReceiverData data;
            data.SetMessage0(k.key);
            data.SetMessage1(k.key);
            t->player->HandleKey(&data);
            k.afterStart = 0;
        }
        // A broken loop ends instead of running on.
        if (long(now - t->started) > 120000) {
            CReceiverData data;
            data.SetMessage0('q');
            t->player->HandleKey(&data);
        }
        return 0;
    }

    static constexpr intptr_t kHook = 29;
    static inline CPlayerTest* gTest = nullptr;
    std::unique_ptr<CImTransMgr> manager;
    CLoggingSound sound;
    std::unique_ptr<CImage> screen;
    std::unique_ptr<CShow> show;
    std::unique_ptr<CPlayer> player;
    std::vector<SKey> keys;
    DWORD started = 0;
};

float DissolveSeconds(CImTransMgr& manager, float speed)
{
    auto a = NewImage(kWidth, kHeight), b = NewImage(kWidth, kHeight), c = NewImage(kWidth, kHeight);
    CBaseTransition* t = nullptr;
    if (manager.CreateTransition(t, a.get(), b.get(), c.get(), "Dissolve") != 0 || !t)
        return -1;
    const float seconds = CImTransMgr::TransitionDuration(t->baseDuration, speed);
    CImTransMgr::DeleteTransition(t);
    return seconds;
}

TEST_F(CPlayerTest, EveryPageWaitsTheDelayOfTheStartPage)
{
    MakeShow(4, {2.0f, 5.0f, 7.0f}, {"Cut"});
    // The paused end waits until a key lifts the pause.
    const long code = Play(false, false, {{4, 4000, CPlayer::kKeySpace}});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2, 3}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Interval(i), 2000, kSlack) << i;
    // The screen holds the last page.
    EXPECT_EQ(PixelAt(screen.get(), 5, 5), PageColour(3));
}

TEST_F(CPlayerTest, StartingOnALaterPageWaitsThatPagesDelay)
{
    MakeShow(4, {9.0f, 9.0f, 1.0f, 9.0f}, {"Cut"});
    Play(false, false, {{2, 3000, CPlayer::kKeySpace}}, 2);
    ASSERT_EQ(Pages(), (std::vector<long>{2, 3}));
    EXPECT_NEAR(Interval(0), 1000, kSlack);
}

TEST_F(CPlayerTest, DelayKeys)
{
    const struct {
        const char* what;
        std::vector<SKey> keys;
        std::vector<long> intervals;
    } cases[] = {
        // Up five times in a 2 s delay: -2 at the next wait, no pause then.
        {"up five times",
         {{1, 100, CPlayer::kKeyUp}, {1, 110, CPlayer::kKeyUp}, {1, 120, CPlayer::kKeyUp},
          {1, 130, CPlayer::kKeyUp}, {1, 140, CPlayer::kKeyUp}},
         {2000, 0, 0}},
        // Down adds a second to every following page.
        {"down once", {{1, 100, CPlayer::kKeyDown}}, {2000, 3000, 3000}},
        {"down then up", {{1, 100, CPlayer::kKeyDown}, {2, 100, CPlayer::kKeyUp}}, {2000, 3000, 2000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sound.starts.clear();
        MakeShow(4, {2.0f}, {"Cut"});
        std::vector<SKey> script = c.keys;
        script.push_back({4, 4000, 'q'});
        Play(false, false, script);
        ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2, 3}));
        for (size_t i = 0; i < c.intervals.size(); ++i)
            EXPECT_NEAR(Interval(i), c.intervals[i], kSlack) << i;
    }
}

TEST_F(CPlayerTest, PauseHoldsTheDelayWhileTheStopwatchRunsOn)
{
    MakeShow(3, {2.0f}, {"Cut"});
    // Paused at 0.5 s, lifted at 5 s: the page moves on at once.
    Play(false, false, {{1, 500, CPlayer::kKeySpace}, {1, 5000, CPlayer::kKeySpace}, {3, 4000, 'q'}});
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2}));
    EXPECT_NEAR(Interval(0), 5000, kSlack);
    EXPECT_NEAR(Interval(1), 2000, kSlack);
}

TEST_F(CPlayerTest, StepsAndJumps)
{
    const struct {
        const char* what;
        bool loop;
        long pages;
        std::vector<SKey> keys;
        std::vector<long> shown;
        long code;
    } cases[] = {
        // Left during the delay of page 3 goes back to 2 when the delay ends.
        {"back", false, 6, {{4, 500, CPlayer::kKeyLeft}, {5, 100, 'q'}}, {0, 1, 2, 3, 2}, 24},
        // Right has no effect on a running delay in timed mode.
        {"right", false, 3, {{1, 100, CPlayer::kKeyRight}, {2, 100, 'q'}}, {0, 1}, 24},
        {"home", false, 5, {{3, 500, CPlayer::kKeyHome}, {4, 100, 'q'}}, {0, 1, 2, 0}, 24},
        {"end", false, 6, {{2, 500, CPlayer::kKeyEnd}, {3, 100, 'q'}}, {0, 1, 5}, 24},
        // The last page of a show without loop: back goes to the page before.
        {"back at the last page", false, 4, {{4, 500, CPlayer::kKeyLeft}, {5, 100, 'q'}}, {0, 1, 2, 3, 2}, 24},
        // The same in a looping show: the page before, not the first page.
        {"back at the last page, looping", true, 4, {{4, 500, CPlayer::kKeyLeft}, {5, 100, 'q'}},
         {0, 1, 2, 3, 2}, 24},
        {"loop", true, 3, {{7, 100, 'q'}}, {0, 1, 2, 0, 1, 2, 0}, 24},
        {"escape", false, 3, {{2, 100, CPlayer::kKeyEscape}}, {0, 1}, 24},
        // Home at the paused end plays again from page 0.
        {"home at the end", false, 3, {{3, 5000, CPlayer::kKeyHome}, {5, 100, 'q'}}, {0, 1, 2, 0, 1}, 24},
        // Any other key that lifts the pause ends the playback.
        {"space at the end", false, 3, {{3, 2500, CPlayer::kKeySpace}}, {0, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sound.starts.clear();
        MakeShow(c.pages, {2.0f}, {"Cut"});
        EXPECT_EQ(Play(c.loop, false, c.keys), c.code);
        EXPECT_EQ(Pages(), c.shown);
    }
}

TEST_F(CPlayerTest, HomeAtTheEndStartsAgainWithoutWaiting)
{
    MakeShow(3, {2.0f}, {"Cut"});
    // Paused past its delay: the key moves on at once.
    Play(false, false, {{3, 5000, CPlayer::kKeyHome}, {5, 100, 'q'}});
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2, 0, 1}));
    // Page 0 follows the key without a delay of its own, page 1 after the
    // delay.
    EXPECT_NEAR(Interval(2), 5000, kSlack);
    EXPECT_NEAR(Interval(3), 2000, kSlack);
}

TEST_F(CPlayerTest, ClickModeWaitsForAdvanceAndEndsPastTheLastPage)
{
    MakeShow(3, {2.0f}, {"Cut"});
    const long code = Play(false, true,
                           {{1, 7000, CPlayer::kKeyRight}, {2, 300, CPlayer::kKeyRight},
                            {3, 100, CPlayer::kKeyRight}});
    EXPECT_EQ(code, 0);
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2}));
    EXPECT_NEAR(Interval(0), 7000, kSlack);
    EXPECT_NEAR(Interval(1), 300, kSlack);
}

TEST_F(CPlayerTest, CommandSpaceLeavesClickMode)
{
    MakeShow(3, {2.0f}, {"Cut"});
    Win32InjectKey(VK_CONTROL, TRUE);
    const long code = Play(false, true, {{1, 1000, CPlayer::kKeySpace}, {3, 2500, 'q'}});
    Win32InjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(code, 24);
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2}));
    // Timed from then on: page 1 comes at the key, page 2 a delay later.
    EXPECT_NEAR(Interval(0), 1000, kSlack);
    EXPECT_NEAR(Interval(1), 2000, kSlack);
}

TEST_F(CPlayerTest, TransitionsTakeTheirDuration)
{
    const float dissolve = DissolveSeconds(*manager, 0.5f);
    ASSERT_GT(dissolve, 0.0f);
    const long d = std::lround(dissolve * 1000.0f);
    const struct {
        const char* name;
        long interval;
    } cases[] = {
        {"Cut", 2000},
        {"Dissolve", 2000 + d},
        // An empty name plays "Dissolve".
        {"", 2000 + d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound.starts.clear();
        MakeShow(3, {2.0f}, {c.name});
        Play(false, false, {{3, 3000, 'q'}});
        ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2}));
        EXPECT_NEAR(Interval(0), c.interval, kSlack);
        EXPECT_NEAR(Interval(1), c.interval, kSlack);
        EXPECT_EQ(PixelAt(screen.get(), 1, 1), PageColour(2));
        EXPECT_TRUE(player->FailedTransitions().empty());
    }
}

TEST_F(CPlayerTest, ATransitionThatCannotBeMadeIsACutToldOnce)
{
    // A manager without plug-ins makes nothing.
    CImTransMgr empty;
    MakeShow(4, {2.0f}, {"Dissolve"});
    const long code = Play(false, false, {{4, 2500, 'q'}}, 0, &empty);
    // The show went on to its end instead of stopping at the first change.
    EXPECT_EQ(code, 24);
    ASSERT_EQ(Pages(), (std::vector<long>{0, 1, 2, 3}));
    EXPECT_NEAR(Interval(0), 2000, kSlack);
    EXPECT_EQ(PixelAt(screen.get(), 1, 1), PageColour(3));
    ASSERT_EQ(player->FailedTransitions(), (std::vector<std::string>{"Dissolve"}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Dissolve"), std::string::npos);
}

TEST_F(CPlayerTest, OnePageWithoutLoopPlaysThatPageOnly)
{
    MakeShow(1, {2.0f}, {"Cut"});
    const long code = Play(false, false, {});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Pages(), (std::vector<long>{0}));
    EXPECT_EQ(PixelAt(screen.get(), 0, 0), PageColour(0));
}

TEST_F(CPlayerTest, AStartPagePastTheEndPlaysNothing)
{
    MakeShow(2, {2.0f}, {"Cut"});
    EXPECT_EQ(Play(false, false, {}, 2), 0);
    EXPECT_TRUE(Pages().empty());
    show = std::make_unique<CShow>();
    EXPECT_EQ(Play(false, false, {}, 0), 0);
    EXPECT_TRUE(Pages().empty());
}

TEST_F(CPlayerTest, APageThatCannotBeDrawnEndsThePlaybackWithItsCode)
{
    MakeShow(4, {2.0f}, {"Cut"});
    static_cast<CColourPage*>(show->Page(2))->failure = kUlvraErrFileNotFound;
    const long code = Play(false, false, {});
    EXPECT_EQ(code, kUlvraErrFileNotFound);
    // Page 2 is drawn ahead while page 0 is on screen: the playback ends
    // there, at the end of its delay.
    EXPECT_EQ(Pages(), (std::vector<long>{0}));
}

TEST_F(CPlayerTest, TheSoundFadesWhenThePlaybackStartsAndEnds)
{
    MakeShow(2, {2.0f}, {"Cut"});
    sound.cdLoop = true;
    Play(false, false, {{2, 100, 'q'}});
    EXPECT_FALSE(sound.cdLoop);
    ASSERT_GE(sound.fades.size(), 2u);
    EXPECT_EQ(sound.fades.front(), 1.0f);
    EXPECT_EQ(sound.fades.back(), 1.0f);
}

}  // namespace
}  // namespace orvane::test
