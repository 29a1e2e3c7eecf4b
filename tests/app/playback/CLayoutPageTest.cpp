/*
 * Tests CLayoutPage by writing page archives to a temporary folder and reading them back, then by
 * drawing and playing the pages they hold. WritePage builds a 640 x 480 page of text elements and
 * returns its file, which a test opens through ReadArchive, LoadFromFile or SetSource followed by
 * Prepare. The fixture installs an animation manager before a test makes its first element and
 * removes it before the application goes down. The test clock, the mouse button and the input hook
 * are process-wide, so a test that changes them has to put them back.
 */
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CPlayer.h"
#include "playback/CShow.h"
#include "playback/PreRenderThread.h"
#include "playback/CTxElem.h"

#include "document/CImArchive.h"

#include "ShowPageTestSupport.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>

#include <win32/Win32.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The four bytes all differ, so a wrong byte order or swapped channels would show in a comparison.
constexpr uint32_t kColour = 0xFF102030u;

class LayoutPageTest : public ShowPageTest {
protected:
    // The order counts: code fragments first, then the manager with its plug-ins, and only a
    // manager that loaded them is made the current one.
    void SetUp() override
    {
        ShowPageTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the code below could use an app that was never made.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        manager = std::make_unique<CAnimMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        SetAnimMgr(manager.get());
    }
    // Runs after a failed SetUp too, which is why app is tested before it is used.
    void TearDown() override
    {
        // A test that stops at an ASSERT while the test clock is running would otherwise leave
        // that clock to the next test.
        Win32UseSystemClock();
        // The current manager is a bare pointer to the object owned here, so it is cleared before
        // the object is destroyed.
        SetAnimMgr(nullptr);
        manager.reset();
        if (app)
            app->ReleaseCodeFragments();
        ShowPageTest::TearDown();
    }
    // Returns a bare pointer to a new element holding a new string. The tests hand it to
    // AddElement and don't delete it themselves.
    CTxElem* TextElement(const std::string& s, const CiRect& rect, const char* entry = "No Animation")
    {
        auto* text = new CAnimString(Style(20), Text(s));
        const float one[2] = {1.0f, 1.0f};
        EXPECT_EQ(text->BuildGlyphs(one, true), 0);
        return new CTxElem(entry, rect, text);
    }
    // A page file holding the texts, in this order, as a 640 x 480 page.
    CFileSp WritePage(const std::vector<std::string>& texts, const char* entry = "No Animation",
                      const std::string& name = "page.shp")
    {
        // The archive on this file is a local, so it is destroyed on return, before the caller
        // opens the file again.
        CFileSp spec(dir.File(name).c_str());
        CImArchive archive(spec, true);
        EXPECT_TRUE(archive.IsValid());
        CLayoutPage page(CImVector(kColour), 640, 480);
        long top = 10;
        for (const std::string& t : texts) {
            // CiRect takes top, left, bottom, right. The first text lies at (10, 20, 50, 300) and
            // the next one starts at 70, leaving a gap of 20 between texts that are 40 high.
            EXPECT_EQ(page.AddElement(TextElement(t, CiRect(top, 20, top + 40, 300), entry)), 0);
            top += 60;
        }
        EXPECT_EQ(page.WriteArchive(archive), 0);
        return spec;
    }
    // The cast is unchecked, so this is only for pages whose elements are all CTxElem, as those of
    // WritePage are.
    static std::vector<std::string> Texts(const CLayoutPage& page)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < page.ElementCount(); ++i)
            out.emplace_back(static_cast<CTxElem*>(page.Element(i))->Text()->Characters());
        return out;
    }
    std::unique_ptr<CAnimMgr> manager;
};

// Pins the file format byte by byte before reading the page through the class, so that a change
// made to the writer and the reader together is still noticed.
TEST_F(LayoutPageTest, TheHeaderAndTheIndexStreamAndElementsComeBackInReverse)
{
    const CFileSp spec = WritePage({"A", "B", "C"});
    CImArchive archive(spec, long(CFile::kRead));
    ASSERT_TRUE(archive.IsValid());
    CMemBlock header(0, CMemPool::Objects());
    ASSERT_EQ(archive.ReadFixedEntry(header, 0), 0);
    // The header is entry 0: width, height, colour and a zero as big-endian 32-bit words, then 64
    // zero bytes, 16 + 64 = 80.
    ASSERT_EQ(header.Size(), 80u);
    const auto* h = reinterpret_cast<const unsigned char*>(header.Get());
    EXPECT_EQ(UlvraGetBE32_(h), 640u);
    EXPECT_EQ(UlvraGetBE32_(h + 4), 480u);
    EXPECT_EQ(UlvraGetBE32_(h + 8), kColour);
    EXPECT_EQ(UlvraGetBE32_(h + 12), 0u);
    for (unsigned i = 16; i < 80; ++i)
        ASSERT_EQ(h[i], 0) << i;
    // Entry 1 lists the archive indexes of the elements. With three of them the count sits at
    // offset 3 * 4 = 12, behind the indexes and not before them.
    CMemBlock stream(0, CMemPool::Objects());
    ASSERT_EQ(archive.ReadFixedEntry(stream, 1), 0);
    ASSERT_EQ(stream.Size(), 16u);  // three indexes, then the count
    const auto* s = reinterpret_cast<const unsigned char*>(stream.Get());
    EXPECT_EQ(UlvraGetBE32_(s + 12), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        CMemBlock entry(0, CMemPool::Objects());
        // The stored number is used directly as the index of the element's own entry. These
        // one-letter texts take 372 bytes each.
        EXPECT_EQ(archive.ReadData(entry, long(UlvraGetBE32_(s + 4 * i)), 5), 0);
        EXPECT_EQ(entry.Size(), 372u);
    }

    CLayoutPage page(CImVector(0u), 640, 480);
    const float one[2] = {1.0f, 1.0f};
    ASSERT_EQ(page.ReadArchive(archive, true, false, one), 0);
    // The indexes are stored like a stack with the count on top, so taking them from the end gives
    // C first and A last.
    EXPECT_EQ(Texts(page), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(page.BackgroundColour().Get(), kColour);
    EXPECT_TRUE(page.IsPrepared());
    // An index just past the last element gives null.
    EXPECT_EQ(page.Element(3), nullptr);
    // Prepared: a second read adds nothing.
    ASSERT_EQ(page.ReadArchive(archive, true, false, one), 0);
    EXPECT_EQ(page.ElementCount(), 3u);
}

// The count comes from the file, so it has a limit: 1000 is accepted and 1001 gives 2. Within the
// limit, an index that leads to no entry isn't an error; the page just ends up without that
// element.
TEST_F(LayoutPageTest, ACountAboveAThousandIsRefusedAndUnreadableElementsAreLeftOut)
{
    const struct {
        uint32_t count;
        long result;
    } cases[] = {{1000, 0}, {1001, 2}, {0xFFFFFFFFu, 2}, {0, 0}};
    for (const auto& c : cases) {
        // A folder for each case keeps one case's archive from being opened by the next.
        TempDir own;
        CImArchive archive(CFileSp(own.File("p.shp").c_str()), true);
        ASSERT_TRUE(archive.IsValid());
        CLayoutPage writer(CImVector(kColour), 640, 480);
        // Writing an empty page first supplies the header, so the read gets as far as entry 1,
        // which is replaced below.
        ASSERT_EQ(writer.WriteArchive(archive), 0);
        // Indexes of entries that do not exist, then the count.
        CStack stack;
        // At most 1000 indexes are pushed whatever the count says. For 0xFFFFFFFF this avoids four
        // billion pushes, and the count then claims far more than the entry holds.
        for (uint32_t i = 0; i < std::min<uint32_t>(c.count, 1000); ++i) {
            unsigned char word[4];
            UlvraPutBE32_(word, 500 + i);
            ASSERT_EQ(stack.Push(word, 4), 0);
        }
        unsigned char count[4];
        UlvraPutBE32_(count, c.count);
        ASSERT_EQ(stack.Push(count, 4), 0);
        ASSERT_EQ(archive.WriteFixedEntryFromStack(stack, 1), 0);
        CLayoutPage page(CImVector(0u), 640, 480);
        const float one[2] = {1.0f, 1.0f};
        EXPECT_EQ(page.ReadArchive(archive, true, false, one), c.result) << c.count;
        EXPECT_EQ(page.ElementCount(), 0u);
    }
}

// The file's page is 640 x 480 and this one 320 x 240, so lengths are halved: (10, 20, 50, 300)
// becomes (5, 10, 25, 150). The size given to the constructor stays; the file's size does not
// replace it.
TEST_F(LayoutPageTest, ASmallerPageReadsItsElementsScaled)
{
    const CFileSp spec = WritePage({"Hello"});
    CLayoutPage page(CImVector(0u), 320, 240);
    ASSERT_EQ(page.LoadFromFile(spec, CFile::kRead, "Dissolve", 0.25f, true, false), 0);
    EXPECT_EQ(page.Width(), 320);
    EXPECT_EQ(page.Height(), 240);
    ASSERT_EQ(page.ElementCount(), 1u);
    EXPECT_EQ(page.Element(0)->Rect(), CiRect(5, 10, 25, 150));
    EXPECT_STREQ(page.TransitionName(), "Dissolve");
    EXPECT_EQ(page.speed, 0.25f);
    EXPECT_TRUE(page.ArchiveKnown());
}

// The failure is reported twice over, as the result 1 and as exactly one message, and the page
// remembers no archive.
TEST_F(LayoutPageTest, AFileThatDoesNotOpenIsToldAndGivesOne)
{
    CLayoutPage page(CImVector(0u), 640, 480);
    EXPECT_EQ(page.LoadFromFile(CFileSp(dir.File("none.shp").c_str()), CFile::kRead, "", 0.5f, true, false), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The text page could not be opened.");
    EXPECT_FALSE(page.ArchiveKnown());
}

// A picture of another size is no error: the page is still written and merely has no picture
// index.
TEST_F(LayoutPageTest, ThePendingPictureIsStoredOnlyAtThePageSize)
{
    // The height follows as w * 3 / 4, so the pictures are 640 x 480, which matches the page, and
    // 320 x 240, which doesn't.
    for (unsigned long w : {640ul, 320ul}) {
        TempDir own;
        CFileSp spec(own.File("p.shp").c_str());
        CImArchive archive(spec, true);
        ASSERT_TRUE(archive.IsValid());
        CLayoutPage page(CImVector(kColour), 640, 480);
        auto picture = Picture(w, w * 3 / 4, [](unsigned long x, unsigned long y) {
            return 0xFF000000u | uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF);
        });
        EXPECT_EQ(page.SetPictureToStore(picture.get()), 0);
        // Null is refused with 1 and does not drop the picture set before, which is still stored
        // below when its size fits.
        EXPECT_EQ(page.SetPictureToStore(nullptr), 1);
        ASSERT_EQ(page.WriteArchive(archive), 0);
        // Compares two truths: an index of at least 1 has to go with the width 640 and with no
        // other.
        EXPECT_EQ(page.PictureIndex() >= 1, w == 640) << w;
        if (w != 640)
            continue;
        // Starts at 1 x 1, so a width of 640 afterwards can only come from the stored picture.
        CImage probe(CImCreation(ProgramImageSystem(), 1, 1));
        ASSERT_EQ(archive.ReadPicture(&probe, page.PictureIndex()), 0);
        EXPECT_EQ(probe.Width(), 640u);
    }
}

// Compares whole pictures: an entry at 0 must equal the bare background, and at 1 the page drawn
// at rest.
TEST_F(LayoutPageTest, DrawingAndRenderingAtTheStartOfAnEntry)
{
    const CFileSp spec = WritePage({"Hi"}, "FadeIn");
    CLayoutPage page(CImVector(0u), 640, 480);
    // Only notes where the page comes from. The elements are read by Prepare, so the animation
    // counts are 0 until then.
    page.SetSource(spec, CFile::kRead, "", 0.5f, false, true);
    EXPECT_EQ(page.InAnimationCount(), 0);  // nothing read yet
    ASSERT_EQ(page.Prepare(), 0);
    EXPECT_EQ(page.InAnimationCount(), 1);
    EXPECT_EQ(page.OutAnimationCount(), 0);
    auto plain = Picture(640, 480, [](unsigned long, unsigned long) { return kColour; });
    auto drawn = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    ASSERT_EQ(page.DrawAllElements(drawn.get()), 0);
    EXPECT_NE(Pixels(drawn.get()), Pixels(plain.get()));
    // The target starts as transparent black, so it can equal the plain picture only if RenderAt
    // paints the background itself.
    auto start = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    ASSERT_EQ(page.RenderAt(start.get(), 0.0f, true), 0);
    EXPECT_EQ(Pixels(start.get()), Pixels(plain.get())) << "a fade shows nothing at 0";
    auto end = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    ASSERT_EQ(page.RenderAt(end.get(), 1.0f, true), 0);
    EXPECT_EQ(Pixels(end.get()), Pixels(drawn.get()));
    // Release undoes Prepare: the elements go and the page no longer counts as prepared.
    ASSERT_EQ(page.Release(), 0);
    EXPECT_EQ(page.ElementCount(), 0u);
    EXPECT_FALSE(page.IsPrepared());
}

// The test clock moves only when it is read, so the five seconds pass without real waiting and
// don't depend on the machine's speed.
TEST_F(LayoutPageTest, ThePagesAnimationLastsFiveSecondsOnTheClock)
{
    const CFileSp spec = WritePage({"Hi", "There"}, "FadeIn");
    CLayoutPage page(CImVector(0u), 640, 480);
    page.SetSource(spec, CFile::kRead, "", 0.5f, false, true);
    ASSERT_EQ(page.Prepare(), 0);
    auto screen = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    auto drawn = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    ASSERT_EQ(page.DrawAllElements(drawn.get()), 0);

    // Set after the drawing above, so that only Play and the read behind it move the clock on from
    // 10000.
    Win32SetTestClock(10000);
    Win32SetTestClockAutoStep(50);
    ASSERT_EQ(page.Play(screen.get(), nullptr, nullptr, true), 0);
    // Has to be read before the system clock returns. This read is itself one step of 50 ms.
    const DWORD after = timeGetTime();
    Win32UseSystemClock();
    EXPECT_EQ(page.Progress(), 1.0f);
    EXPECT_EQ(Pixels(screen.get()), Pixels(drawn.get())) << "the last frame is the page at rest";
    // Five seconds of 50 ms reads: a hundred frames or so, not one.
    EXPECT_GE(after - 10000, 5000u);
    // Leaves 1000 ms, or 20 reads of 50 ms, for reads beyond the animation itself.
    EXPECT_LT(after - 10000, 6000u);

    // Nothing animated, not even an exit: back at once.
    CLayoutPage still(CImVector(0u), 640, 480);
    // The file gets a name of its own because page.shp is the source of the page above.
    still.SetSource(WritePage({"Still"}, "No Animation", "still.shp"), CFile::kRead, "", 0.5f, false, true);
    ASSERT_EQ(still.Prepare(), 0);
    Win32SetTestClock(10000);
    Win32SetTestClockAutoStep(50);
    EXPECT_EQ(still.Play(screen.get(), nullptr, nullptr, false), 0);
    // Only one step has passed, so Play read the clock once at most; an animation would have taken
    // about a hundred reads.
    EXPECT_EQ(timeGetTime(), 10050u);
    Win32UseSystemClock();
    EXPECT_EQ(still.Progress(), 0.0f);
}

// Presses the left button as the hook's script says: held at the start
// for some queries, then pressed again once the clock reaches a time.
struct SMouseScript {
    // The number of the hook call at which the held button is let go. With 0 it is never let go,
    // and then the second press never comes either, because it waits for the release.
    int heldQueries = 0;
    // Clock time of the second press; 0 means no second press.
    DWORD pressAt = 0;
    int queries = 0;
    // Each is set once its event has been injected, so that neither event is sent twice. The test
    // also reads them to see that both happened.
    bool released = false, pressed = false;
    // Static because the hook is a plain function; the script comes in through the context
    // pointer.
    static void Hook(void* context)
    {
        auto* s = static_cast<SMouseScript*>(context);
        if (++s->queries == s->heldQueries && !s->released) {
            s->released = true;
            Win32InjectMouseButton(0, FALSE);
        }
        // The order of the conditions matters: reading the test clock also advances it, so it is
        // read only between the release and the second press.
        if (s->released && !s->pressed && s->pressAt && timeGetTime() >= s->pressAt) {
            s->pressed = true;
            Win32InjectMouseButton(0, TRUE);
        }
    }
};

// The button is already down when Play starts. That press must not end the animation, or the click
// that opened a page would also skip it; a new press after the release must.
TEST_F(LayoutPageTest, APressEndsTheAnimationAndOneHeldAtTheStartIsWaitedOut)
{
    const CFileSp spec = WritePage({"Hi"}, "FadeIn");
    CLayoutPage page(CImVector(0u), 640, 480);
    page.SetSource(spec, CFile::kRead, "", 0.5f, false, true);
    ASSERT_EQ(page.Prepare(), 0);
    auto screen = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
    SMouseScript script;
    script.heldQueries = 20;
    script.pressAt = 12000;
    Win32InjectMouseButton(0, TRUE);
    Win32SetTestClock(10000);
    // Steps of 10 ms are fine enough for the press at 12000 to fall well inside the five seconds.
    Win32SetTestClockAutoStep(10);
    Win32SetInputHook(&SMouseScript::Hook, &script);
    ASSERT_EQ(page.Play(screen.get(), nullptr, nullptr, true), 0);
    // The hook holds a pointer to the local script, so it is removed before the script goes out of
    // scope.
    Win32SetInputHook(nullptr, nullptr);
    Win32UseSystemClock();
    // Lets go of the second press, so that the next test doesn't start with a button held down.
    Win32InjectMouseButton(0, FALSE);
    EXPECT_TRUE(script.released);
    EXPECT_TRUE(script.pressed);
    // The second press came two seconds after the start: two fifths of the
    // way, the wait for the first one's release included.
    EXPECT_GT(page.Progress(), 0.2f);
    // The bounds 0.2 and 0.6 stand for one and three seconds of five, a second on either side of
    // the press at two.
    EXPECT_LT(page.Progress(), 0.6f);
}

// The pre-render thread must not put up a message itself. It leaves the text in DeferredPrompts,
// and ReportDeferredPrompts shows it on the calling thread.
TEST_F(LayoutPageTest, APageThatCannotBeOpenedOnTheDrawingThreadIsToldOnTheUIThread)
{
    auto show = std::make_unique<CShow>();
    ASSERT_TRUE(show->IsValid());
    // Handed to the show below and not deleted here. Its 8 x 6 size is also that of the ring
    // images.
    auto* page = new CLayoutPage(CImVector(0u), 8, 6);
    page->SetSource(CFileSp(dir.File("gone.shp").c_str()), CFile::kRead, "", 0.5f, false, true);
    ASSERT_EQ(show->AppendPage(page), 0);
    auto player = std::make_unique<CPlayer>(show.get(), nullptr, 0, 0, false, false);
    // The playback state lives outside the test, so the stop values of an earlier run are cleared
    // before the thread starts.
    GetPlaybackState().stopFlag = 0;
    GetPlaybackState().stopCode = 0;
    ASSERT_EQ(MakeRingImages(8, 6), 0);
    GetPlaybackState().EmptyRing(0);
    ASSERT_EQ(StartPreRenderThread(player.get()), 0);
    // The thread takes part once it has joined; then it draws the page.
    for (int i = 0; i < 2000 && DeferredPrompts().empty(); ++i) {
        // Gives the thread its turn at the player. The loop ends with the first prompt or after
        // 2000 rounds of at least about a millisecond, so a thread that never reports fails the
        // test and doesn't hang it.
        YieldPlayerMutex();
        Sleep(1);
    }
    // Nothing was put up on the thread: the text waits for this one.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(DeferredPrompts().empty());
    // The thread works with the ring images, the player and the show, so it is stopped before any
    // of them is freed.
    StopPreRenderThread();
    ReportDeferredPrompts();
    FreeRingImages();
    // The player was given a pointer to the show, so it goes first.
    player.reset();
    show.reset();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The text page could not be opened.");
}

// Toggling flips the state in both directions, while HideAllElements only hides and leaves hidden
// elements as they are.
TEST_F(LayoutPageTest, ElementsAreAddedDeletedAndHidden)
{
    CLayoutPage page(CImVector(0u), 640, 480);
    CTxElem* a = TextElement("a", CiRect(0, 0, 10, 10));
    CTxElem* b = TextElement("b", CiRect(0, 0, 10, 10));
    ASSERT_EQ(page.AddElement(a), 0);
    ASSERT_EQ(page.AddElement(b), 0);
    EXPECT_EQ(page.ToggleElementsHidden(), 0);
    EXPECT_TRUE(a->Hidden());
    EXPECT_EQ(page.HideAllElements(), 0);
    EXPECT_TRUE(b->Hidden());
    EXPECT_EQ(page.ToggleElementsHidden(), 0);
    EXPECT_FALSE(a->Hidden());
    // An element that was never added is ignored with result 0. It lives on the stack, so a page
    // that tried to delete it would corrupt memory.
    CTxElem stranger;
    EXPECT_EQ(page.DeleteElement(&stranger), 0);
    EXPECT_EQ(page.ElementCount(), 2u);
    // The element a is destroyed or out of reach from here on and must not be used; b moves down
    // to index 0.
    EXPECT_EQ(page.DeleteElement(a), 0);
    EXPECT_EQ(page.Element(0), b);
    EXPECT_EQ(page.Element(1), nullptr);
}

// Only dots in the last path component count: the folder a.b keeps its name, and a name without a
// dot gets the extension appended.
TEST(ShpExtension, ReplacesTheNamesExtensionFromItsFirstDot)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"/tmp/page3.tmp", "/tmp/page3.shp"},
        {"/tmp/page.3.tmp", "/tmp/page.shp"},
        {"/tmp/page", "/tmp/page.shp"},
        {"/tmp/a.b/page", "/tmp/a.b/page.shp"},
    };
    for (const auto& c : cases) {
        CFileSp spec(c.from);
        SetShpExtension(spec);
        EXPECT_STREQ(spec.Path(), c.to) << c.from;
    }
}

}  // namespace
}  // namespace orvane::test
