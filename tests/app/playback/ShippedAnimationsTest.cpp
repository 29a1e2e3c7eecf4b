/*
 * Runs the shipped text animations over one small text element and compares whole frames with two
 * reference pages, the bare background and the text at rest. The fixture loads the animations into
 * a manager and draws both references once. Run then makes one animator by name, steps it through
 * a list of progress values and keeps the pixels and the reported rectangles of each frame. The
 * remaining tests drive animators or the element directly, to check samples, rectangles carried
 * from frame to frame, timing, and when an element makes its animators again.
 */
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CTxElem.h"

#include "ShowPageTestSupport.h"
#include "TransitionTestSupport.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr unsigned long kWidth = 200, kHeight = 120;
constexpr uint32_t kBackground = 0xFF202830u;

// The shipped animations over a small text page: "Hi" and "OK" on two
// lines in a text element at (30, 20) of a 200 x 120 page, as the page's
// animation loop drives them.
class ShippedAnimationsTest : public ShowPageTest {
protected:
    void SetUp() override
    {
        ShowPageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The code fragments are set up before the manager loads its plug-ins, and TearDown undoes
        // the two in reverse order.
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        manager = std::make_unique<CAnimMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        // Registered because the element's own Animate call is given no manager.
        SetAnimMgr(manager.get());
        auto* text = new CAnimString(Style(22), Text("Hi\rOK"));
        const float scale[2] = {1.0f, 1.0f};
        ASSERT_EQ(text->BuildGlyphs(scale, true), 0);
        // Four glyphs for H, i, O and K: the carriage return only breaks the line and makes none.
        ASSERT_EQ(text->GlyphCount(), 4u);
        // The rectangle is given as top, left, bottom, right, so the element is 120 wide and 80
        // high with its corner at x 30, y 20.
        element = std::make_unique<CTxElem>("", CiRect(20, 30, 100, 150), text);
        background = Page();
        // The final state: the text drawn at the element's place.
        auto page = NewImage(kWidth, kHeight);
        page->SetIVs(static_cast<unsigned long>(kBackground));
        {
            // The element draws from its own corner, so the origin is shifted to bring that corner
            // to (30, 20) on the page. The block ends the shift before the pixels are read.
            CImStSaver origin(page.get(), C2iVector(-30, -20), 1);
            ASSERT_EQ(element->Draw(page.get()), 0);
        }
        atRest = Pixels(page.get());
        // Without this, a text that drew nothing would make both references equal, and the
        // comparisons of start and end would prove nothing.
        ASSERT_NE(atRest, background);
    }
    void TearDown() override
    {
        // The element goes first, since it may still hold animators that the manager's plug-ins
        // made. The manager is unregistered before it is destroyed, so no pointer to it is left
        // behind.
        element.reset();
        SetAnimMgr(nullptr);
        manager.reset();
        if (app)
            app->ReleaseCodeFragments();
        ShowPageTest::TearDown();
    }
    // The untouched background, made the same way as the pages the animators draw on, so the two
    // can be compared pixel by pixel.
    static std::vector<uint32_t> Page()
    {
        auto page = NewImage(kWidth, kHeight);
        page->SetIVs(static_cast<unsigned long>(kBackground));
        return Pixels(page.get());
    }
    // This member hides the free function of the same name, so the call must be qualified;
    // unqualified it would call itself without end.
    static std::vector<uint32_t> Pixels(CImage* image) { return orvane::test::Pixels(image); }

    // One animated frame: the page after drawing and the rectangles the animator reported for it.
    struct SFrame {
        std::vector<uint32_t> pixels;
        std::vector<CiRect> dirty;
    };
    // Frames at each progress on a fresh page, from one animator.
    std::vector<SFrame> Run(const char* name, bool in, const std::vector<float>& at)
    {
        std::vector<SFrame> out;
        CAnimator* animator = nullptr;
        CAnimSpec spec;
        spec.SetName(name);
        // Entries are made from a name with speed 1 and delay 0, exits from a spec. With these
        // values the animation's own progress follows the page's.
        const long made = in ? manager->CreateInAnimator(animator, element.get(), element->Text(), name, 1, 0, 1.0f,
                                                         0.0f, 0)
                             : manager->CreateOutAnimator(animator, element.get(), element->Text(), spec);
        EXPECT_EQ(made, 0) << name;
        // There is no animator to run or delete. The caller sees too few frames and stops on its
        // size check.
        if (made)
            return out;
        for (float p : at) {
            // A fresh page for each step, so that a frame shows only its own drawing and no rest
            // of the one before.
            auto page = NewImage(kWidth, kHeight);
            page->SetIVs(static_cast<unsigned long>(kBackground));
            CDynTable<CiRect> dirty(CDynParms(4, 4));
            EXPECT_EQ(animator->Animate(page.get(), p, &dirty), 0);
            // The rectangles are copied out because the table ends with this pass of the loop.
            out.push_back({Pixels(page.get()), std::vector<CiRect>(dirty.Items(), dirty.Items() + dirty.Count())});
        }
        CAnimMgr::DeleteAnimator(animator);
        return out;
    }

    std::unique_ptr<CAnimMgr> manager;
    std::unique_ptr<CTxElem> element;
    std::vector<uint32_t> background, atRest;
};

// True if at least one rectangle holds the point; rectangles may overlap. The point takes x before
// y, while the rectangles are built with top before left.
bool Covered(const std::vector<CiRect>& rects, long x, long y)
{
    for (const CiRect& r : rects)
        if (r.InOpenR(C2iVector(int32_t(x), int32_t(y))))
            return true;
    return false;
}

// Every pixel that differs from the background lies in a reported rectangle.
std::string Uncovered(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& background,
                      const std::vector<CiRect>& rects)
{
    // Goes row by row and returns the first uncovered pixel as text, so a failed comparison prints
    // where it lies. The pixel at (30, 20) has the index 20 * 200 + 30 = 4030.
    for (unsigned long y = 0; y < kHeight; ++y)
        for (unsigned long x = 0; x < kWidth; ++x)
            if (pixels[y * kWidth + x] != background[y * kWidth + x] && !Covered(rects, long(x), long(y)))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

// The expected middle frame of one animation, stored as a hash of all its pixels.
struct SGolden {
    const char* name;
    bool in;
    uint64_t half;  // the frame at progress 0.5
};

// An entry and its exit can share a hash because the middle is the same from both ends: an exit at
// progress p looks like its entry at 1 - p, and 1 - 0.5 is 0.5. A change to one motion therefore
// changes both rows.
const SGolden kGolden[] = {
    {"FadeIn", true, 0xc1450fb4712f2fdaull},
    {"FadeOut", false, 0xc1450fb4712f2fdaull},  // an exit plays its entry backwards
    {"ZoomIn", true, 0x19d49031068052cbull},
    {"ZoomOut", false, 0x19d49031068052cbull},
    {"FlyInLeft", true, 0xafc22cd04690648bull},
    {"FlyInRight", true, 0x87160c741fd93d2bull},
    {"FlyInTop", true, 0x9de4f52ce98dbdb7ull},
    {"FlyInBottom", true, 0xdc8c567410ffa0b7ull},
    {"FlyOutLeft", false, 0xafc22cd04690648bull},
    {"FlyOutRight", false, 0x87160c741fd93d2bull},
    {"FlyOutTop", false, 0x9de4f52ce98dbdb7ull},
    {"FlyOutBottom", false, 0xdc8c567410ffa0b7ull},
    {"LettersIn", true, 0x28ed18c5d6dcee9full},
    {"LettersOut", false, 0x28ed18c5d6dcee9full},
    {"TypewriterIn", true, 0xa784189f0520dbccull},
    {"TypewriterOut", false, 0xa784189f0520dbccull},
    {"WaveIn", true, 0xb1ff9a245c190b53ull},
    {"WaveOut", false, 0xb1ff9a245c190b53ull},
};

TEST_F(ShippedAnimationsTest, EachAnimationGoesFromNothingToTheTextAtRestOrBack)
{
    // With this variable set, the test prints rows in the form of the table above instead of
    // comparing the hashes. All other checks still run.
    const bool print = std::getenv("ORVANE_PRINT_GOLDEN") != nullptr;
    for (const SGolden& g : kGolden) {
        SCOPED_TRACE(g.name);
        const long index = manager->IndexOfName(g.name);
        // A negative index means that the name is not known; it must not reach DisplayEntry.
        ASSERT_GE(index, 0);
        const SAnimRec* record = manager->DisplayEntry(index)->record;
        EXPECT_EQ(record->ForEntry(), g.in);
        EXPECT_EQ(record->ForExit(), !g.in);
        const std::vector<SFrame> frames = Run(g.name, g.in, {0.0f, 0.5f, 1.0f});
        ASSERT_EQ(frames.size(), 3u);
        // An entry goes from the background to the text and an exit the other way, so the two
        // references change places.
        const std::vector<uint32_t>& start = g.in ? background : atRest;
        const std::vector<uint32_t>& end = g.in ? atRest : background;
        // Compared inside EXPECT_TRUE so that a failure prints the short note and not two lists of
        // 24000 pixels.
        EXPECT_TRUE(frames[0].pixels == start) << "at 0";
        EXPECT_TRUE(frames[2].pixels == end) << "at 1";
        EXPECT_FALSE(frames[1].pixels == start) << "nothing moved at 0.5";
        EXPECT_FALSE(frames[1].pixels == end) << "already at the end at 0.5";
        // The frames at 0 and 1 are held to this as well: where the text is at rest it still
        // differs from the background and has to be reported.
        for (const SFrame& f : frames)
            EXPECT_EQ(Uncovered(f.pixels, background, f.dirty), "") << "changed outside the dirty rectangles";
        const uint64_t h = HashPixels(frames[1].pixels);
        if (print)
            std::printf("    {\"%s\", %s, 0x%016" PRIx64 "ull},\n", g.name, g.in ? "true" : "false", h);
        else
            EXPECT_EQ(h, g.half) << std::hex << h;
    }
}

TEST_F(ShippedAnimationsTest, AnAnimatorWithoutATextCarriesItsSampleAndDrawsNothing)
{
    // The text fx dialog asks an animation for its sample through an
    // animator made for no element and no text.
    for (const SGolden& g : kGolden) {
        SCOPED_TRACE(g.name);
        CAnimator* animator = nullptr;
        // Exits are made through the entry call here too: with no element and no text the
        // direction does not matter to the sample.
        ASSERT_EQ(manager->CreateInAnimator(animator, nullptr, nullptr, g.name, 1, 0, 1.0f, 0.0f, 0), 0);
        ASSERT_NE(animator, nullptr);
        // Each animation uses its own name as its sample text. The font size and the spacings
        // differ freely and need only be above zero.
        EXPECT_STREQ(animator->sampleText, g.name);
        EXPECT_EQ(animator->samplePosition.x, 0.5f);
        EXPECT_EQ(animator->samplePosition.y, 0.5f);
        EXPECT_GT(animator->sampleFontSize, 0.0f);
        EXPECT_GT(animator->sampleLetterSpacing, 0.0f);
        EXPECT_GT(animator->sampleLineSpacing, 0.0f);
        auto page = NewImage(kWidth, kHeight);
        page->SetIVs(static_cast<unsigned long>(kBackground));
        CDynTable<CiRect> dirty(CDynParms(4, 4));
        // Animating without a text must succeed and leave the page as it was.
        EXPECT_EQ(animator->Animate(page.get(), 0.5f, &dirty), 0);
        EXPECT_TRUE(Pixels(page.get()) == background);
        CAnimMgr::DeleteAnimator(animator);
    }
}

TEST_F(ShippedAnimationsTest, EveryFrameReportsWhatTheFrameBeforeCovered)
{
    // The host restores the reported rectangles before the next frame and
    // shows them after it: a frame must name what the last one drew.
    CAnimator* animator = nullptr;
    ASSERT_EQ(manager->CreateInAnimator(animator, element.get(), element->Text(), "FlyInLeft", 1, 0, 1.0f, 0.0f, 0), 0);
    auto page = NewImage(kWidth, kHeight);
    // Empty for the first frame, which has no frame before it to report.
    std::vector<CiRect> before;
    for (float p : {0.2f, 0.4f, 0.6f, 1.0f}) {
        // The whole page is wiped here, where a host would restore only the reported rectangles.
        page->SetIVs(static_cast<unsigned long>(kBackground));
        CDynTable<CiRect> dirty(CDynParms(4, 4));
        ASSERT_EQ(animator->Animate(page.get(), p, &dirty), 0);
        const std::vector<CiRect> now(dirty.Items(), dirty.Items() + dirty.Count());
        // The earlier rectangle must come back exactly; a larger one that merely contains it would
        // not pass.
        for (const CiRect& r : before)
            EXPECT_TRUE(std::find(now.begin(), now.end(), r) != now.end()) << p;
        // The text flies in from beyond the left edge, so the rectangles have to be cut to the
        // page, here top 0, left 0, bottom 120, right 200.
        for (const CiRect& r : now)
            EXPECT_TRUE(CiRect(0, 0, long(kHeight), long(kWidth)).Encloses(r)) << "off the page at " << p;
        // The last rectangle is this frame's.
        before.assign(now.end() - 1, now.end());
    }
    CAnimMgr::DeleteAnimator(animator);
}

TEST_F(ShippedAnimationsTest, NoAnimationShowsTheTextAtRestThroughout)
{
    // The one name that works in both directions, and progress changes nothing in either.
    for (bool in : {true, false}) {
        const std::vector<SFrame> frames = Run("No Animation", in, {0.0f, 0.5f, 1.0f});
        ASSERT_EQ(frames.size(), 3u);
        for (const SFrame& f : frames) {
            EXPECT_TRUE(f.pixels == atRest) << in;
            EXPECT_EQ(Uncovered(f.pixels, background, f.dirty), "");
        }
    }
}

TEST_F(ShippedAnimationsTest, SpeedAndDelayShiftTheAnimationsOwnProgress)
{
    // A delay of 2.5 s of the five-second page starts it halfway; speed 2
    // ends it at 0.75 of the page.
    CAnimator* animator = nullptr;
    // After the delay 2.5 s of the page are left, and speed 2 halves them to 1.25 s. The entry is
    // thus complete at 3.75 s, which is 0.75 of five seconds.
    ASSERT_EQ(manager->CreateInAnimator(animator, element.get(), element->Text(), "FadeIn", 1, 0, 2.0f, 2.5f, 0), 0);
    auto page = NewImage(kWidth, kHeight);
    const struct {
        float at;
        bool blank, whole;
    } cases[] = {{0.25f, true, false}, {0.5f, true, false}, {0.6f, false, false}, {0.75f, false, true},
                 {0.9f, false, true}};
    // Neither blank nor whole, as at 0.6, means that the fade is under way. At 0.5 the delay has
    // just run out and nothing shows yet.
    for (const auto& c : cases) {
        page->SetIVs(static_cast<unsigned long>(kBackground));
        CDynTable<CiRect> dirty(CDynParms(4, 4));
        ASSERT_EQ(animator->Animate(page.get(), c.at, &dirty), 0);
        EXPECT_EQ(Pixels(page.get()) == background, c.blank) << c.at;
        EXPECT_EQ(Pixels(page.get()) == atRest, c.whole) << c.at;
    }
    CAnimMgr::DeleteAnimator(animator);
}

TEST_F(ShippedAnimationsTest, TheElementMakesItsAnimatorsOnceAndAnewAfterARead)
{
    element->SetEntryName("FadeIn");
    element->ExitSpec().SetName("FadeOut");
    auto page = NewImage(kWidth, kHeight);
    CDynTable<CiRect> dirty(CDynParms(4, 4));
    // The last argument picks the entry when true and the exit when false. The first call with
    // each makes that animator, and later calls use it again.
    ASSERT_EQ(element->Animate(page.get(), 0.5f, &dirty, true), 0);
    CAnimator* first = element->EntryAnimator();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(element->Animate(page.get(), 0.6f, &dirty, true), 0);
    EXPECT_EQ(element->EntryAnimator(), first);
    ASSERT_EQ(element->Animate(page.get(), 0.6f, &dirty, false), 0);
    EXPECT_NE(element->ExitAnimator(), nullptr);

    // A copy makes its own; deleting it leaves the source's alone.
    {
        // The copy starts with neither the text nor the animators of its source, yet it can be
        // animated and makes an entry animator of its own.
        CTxElem copy(*element);
        EXPECT_EQ(copy.EntryAnimator(), nullptr);
        EXPECT_EQ(copy.Text(), nullptr);
        EXPECT_EQ(copy.Animate(page.get(), 0.5f, &dirty, true), 0);
        EXPECT_NE(copy.EntryAnimator(), nullptr);
        EXPECT_NE(copy.EntryAnimator(), first);
    }
    EXPECT_EQ(element->EntryAnimator(), first);
    // Run once more after the copy is gone, because an equal pointer alone would not show that the
    // animator behind it still works.
    ASSERT_EQ(element->Animate(page.get(), 0.7f, &dirty, true), 0);

    // The next Animate carries out the renewal and clears the pending mark. The new pointer is not
    // compared with the first one, since a new animator may get the address of a deleted one.
    element->RenewAnimators();
    ASSERT_EQ(element->Animate(page.get(), 0.5f, &dirty, true), 0);
    EXPECT_FALSE(element->RenewPending());
    EXPECT_NE(element->EntryAnimator(), nullptr);

    element->SetEntryName("Nope");
    // Without a renewal the element would keep using the animator it has, and the unknown name
    // would go unnoticed. Renewed, the failed creation comes out of Animate as 6.
    element->RenewAnimators();
    EXPECT_EQ(element->Animate(page.get(), 0.5f, &dirty, true), 6);
}

}  // namespace
}  // namespace orvane::test
