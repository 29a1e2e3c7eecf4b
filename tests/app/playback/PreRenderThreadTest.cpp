// The pre-render thread and its hand-off: the baton passes a turn, the
// thread draws exactly one page a turn into a free ring slot, wraps past
// the last page, stops the playback on a page it cannot draw, and ends on
// the stop hand-shake; prompts it would show wait for the UI thread.
#include "playback/CPlaybackBaton.h"
#include "playback/CPlayer.h"
#include "playback/PreRenderThread.h"

#include "PlaybackTestSupport.h"

#include <foundation/UlvraErrors.h>

#include <atomic>
#include <thread>

namespace orvane::test {
namespace {

TEST(CPlaybackBaton, YieldHandsTheTurnOverAndBack)
{
    CPlaybackBaton baton;
    // Nobody to hand to: the UI side goes on at once.
    baton.Yield(CPlaybackBaton::kUI);
    EXPECT_EQ(baton.Turn(), CPlaybackBaton::kUI);
    EXPECT_EQ(baton.HandOvers(), 0u);

    std::atomic<int> turns{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> overlap{false};
    std::thread other([&] {
        baton.Join();
        for (int i = 0; i < 100; ++i) {
            if (inside.exchange(true))
                overlap = true;
            ++turns;
            inside = false;
            baton.Yield(CPlaybackBaton::kPreRender);
        }
        baton.Leave();
    });
    while (!baton.PreRenderJoined())
        std::this_thread::yield();
    int yields = 0;
    while (baton.PreRenderJoined() || turns < 100) {
        if (inside.exchange(true))
            overlap = true;
        inside = false;
        const int before = turns;
        baton.Yield(CPlaybackBaton::kUI);
        ++yields;
        // Each yield of the UI side gives the other side exactly one turn.
        EXPECT_LE(turns - before, 1);
        if (yields > 1000)
            break;
    }
    other.join();
    EXPECT_EQ(turns, 100);
    EXPECT_FALSE(overlap) << "both sides ran at once";
    EXPECT_LE(yields, 101);
    EXPECT_EQ(baton.Turn(), CPlaybackBaton::kUI);
    // Gone: yielding returns at once again.
    baton.Yield(CPlaybackBaton::kUI);
}

class PreRenderThreadTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        show = std::make_unique<CShow>();
        ASSERT_TRUE(show->IsValid());
        player = std::make_unique<CPlayer>(show.get(), nullptr, 0, 0, false, false);
        GetPlaybackState().stopFlag = 0;
        GetPlaybackState().stopCode = 0;
    }
    void TearDown() override
    {
        StopPreRenderThread();
        FreeRingImages();
        player.reset();
        show.reset();
        ZavidezaTest::TearDown();
    }
    CColourPage* AddPages(long n)
    {
        CColourPage* last = nullptr;
        for (long i = 0; i < n; ++i) {
            last = new CColourPage(long(show->PageCount()), &drawings, std::this_thread::get_id());
            EXPECT_EQ(show->AppendPage(last), 0);
        }
        return last;
    }
    CColourPage* PageAt(long i) { return static_cast<CColourPage*>(show->Page(i)); }
    void Start(long firstPage)
    {
        ASSERT_EQ(MakeRingImages(8, 6), 0);
        GetPlaybackState().EmptyRing(firstPage);
        ASSERT_EQ(StartPreRenderThread(player.get()), 0);
        // The thread takes part once it has joined: until then a yield
        // returns at once.
        while (drawings.empty())
            YieldPlayerMutex();
    }
    // The UI thread's take of page i: yield until a slot holds it, then
    // free the slot.
    long Take(long page, unsigned long* yields = nullptr)
    {
        CPlaybackState& state = GetPlaybackState();
        for (unsigned long n = 0; n < 1000; ++n) {
            const long slot = state.SlotOf(page);
            if (slot >= 0) {
                EXPECT_EQ(PixelAt(state.ring[slot].image, 3, 3), PageColour(page)) << "page " << page;
                state.ring[slot].page = SRingSlot::kFree;
                if (yields)
                    *yields += n;
                return slot;
            }
            YieldPlayerMutex();
        }
        ADD_FAILURE() << "page " << page << " never came";
        return -1;
    }
    std::vector<long> Drawn() const
    {
        std::vector<long> out;
        for (const CColourPage::SDrawing& d : drawings)
            out.push_back(d.page);
        return out;
    }

    std::unique_ptr<CShow> show;
    std::unique_ptr<CPlayer> player;
    std::vector<CColourPage::SDrawing> drawings;
};

TEST_F(PreRenderThreadTest, OnePagePerYieldUntilTheRingIsFull)
{
    AddPages(5);
    Start(1);
    // The first drawing is page 1, then one page each yield.
    EXPECT_EQ(Drawn(), (std::vector<long>{1}));
    YieldPlayerMutex();
    EXPECT_EQ(Drawn(), (std::vector<long>{1, 2}));
    // The ring is full: the thread only passes the baton back.
    for (int i = 0; i < 5; ++i)
        YieldPlayerMutex();
    EXPECT_EQ(Drawn(), (std::vector<long>{1, 2}));
    CPlaybackState& state = GetPlaybackState();
    EXPECT_EQ(state.nextPage, 3);
    EXPECT_EQ(state.SlotOf(1), 0);
    EXPECT_EQ(state.SlotOf(2), 1);
    // A freed slot is drawn again at the next yield, with the next page.
    state.ring[0].page = SRingSlot::kFree;
    YieldPlayerMutex();
    EXPECT_EQ(Drawn(), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(state.SlotOf(3), 0);
    for (const CColourPage::SDrawing& d : drawings)
        EXPECT_TRUE(d.otherThread);
}

TEST_F(PreRenderThreadTest, TheThreadWrapsToTheFirstPage)
{
    // Loop or not, past the last page the thread goes on with page 0.
    AddPages(2);
    Start(0);
    Take(0);
    Take(1);
    Take(0);
    Take(1);
    const std::vector<long> drawn = Drawn();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(std::vector<long>(drawn.begin(), drawn.begin() + 4), (std::vector<long>{0, 1, 0, 1}));
}

TEST_F(PreRenderThreadTest, AJumpRestartsTheThreadAtTheTarget)
{
    AddPages(6);
    Start(0);
    Take(0);
    // Back to page 4: both slots freed, the thread sent there.
    GetPlaybackState().EmptyRing(4);
    Take(4);
    Take(5);
    Take(0);
}

TEST_F(PreRenderThreadTest, ManyPagesPassWithoutStarvingEitherSide)
{
    AddPages(7);
    Start(0);
    unsigned long yields = 0;
    for (long i = 0; i < 140; ++i)
        ASSERT_GE(Take(i % 7, &yields), 0);
    // Page i + 1 is in the ring already when page i is taken (or one turn
    // away): about one yield a page.
    EXPECT_LE(yields, 2u * 140u);
    EXPECT_EQ(GetPlaybackState().stopFlag, 0);
}

TEST_F(PreRenderThreadTest, APageThatCannotBeDrawnStopsThePlaybackWithItsCode)
{
    AddPages(3);
    PageAt(1)->failure = kUlvraErrFileNotFound;
    Start(0);
    CPlaybackState& state = GetPlaybackState();
    for (int i = 0; i < 10 && !state.stopFlag; ++i)
        YieldPlayerMutex();
    EXPECT_EQ(state.stopFlag, 1);
    EXPECT_EQ(state.stopCode, kUlvraErrFileNotFound);
    StopPreRenderThread();
    EXPECT_FALSE(PreRenderRunning());
}

TEST_F(PreRenderThreadTest, TheStopHandShakeEndsTheThreadAndClearsTheRequest)
{
    AddPages(3);
    Start(0);
    YieldPlayerMutex();
    StopPreRenderThread();
    EXPECT_FALSE(PreRenderRunning());
    EXPECT_FALSE(GetPlaybackState().stopRequest);
    const size_t drawn = drawings.size();
    // Nothing runs any more: a yield comes straight back.
    YieldPlayerMutex();
    EXPECT_EQ(drawings.size(), drawn);
}

TEST_F(PreRenderThreadTest, AStopRequestWhileAPageIsDrawnLeavesItOutOfTheRing)
{
    AddPages(4);
    // Page 1 is being drawn when the stop request comes.
    PageAt(1)->whileDrawing = [] { GetPlaybackState().stopRequest = true; };
    Start(0);
    CPlaybackState& state = GetPlaybackState();
    for (int i = 0; i < 10 && PreRenderRunning() && state.stopRequest == false; ++i)
        YieldPlayerMutex();
    StopPreRenderThread();
    EXPECT_EQ(state.SlotOf(0), 0);
    EXPECT_EQ(state.SlotOf(1), -1);
    EXPECT_EQ(state.nextPage, 1);
    EXPECT_FALSE(state.stopRequest);
}

TEST_F(PreRenderThreadTest, PromptsOfTheThreadAreToldOnTheUIThread)
{
    AddPages(2);
    PageAt(0)->whileDrawing = [] { CAppl::Appl()->NotifyError("picture gone"); };
    PageAt(1)->whileDrawing = [] { CAppl::Appl()->NotifyError("picture gone"); };
    Start(0);
    YieldPlayerMutex();
    // No box was put up on the thread (it would wait for input that nobody
    // dispatches): the texts are kept.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(DeferredPrompts().size(), 2u);
    StopPreRenderThread();
    ReportDeferredPrompts();
    // Told once, on this thread.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("picture gone"), std::string::npos);
    EXPECT_TRUE(DeferredPrompts().empty());
}

}  // namespace
}  // namespace orvane::test
