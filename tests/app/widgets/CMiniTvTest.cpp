// The out room's slide preview on the "mini tv" template (a screen of
// 240 by 180), over a new show's slide sequence, on the test clock.
#include "../document/DocumentTestSupport.h"
#include "PlaybackTestSupport.h"

#include "widgets/CMiniTv.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <win32/Win32Time.h>
#include <win32/Win32Windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

// Builds a slide preview from the "mini tv" template over a show of generated bitmaps, then
// presses, drags and keys it through its elements' own callbacks. Input for a press comes from
// inside the call: the input hook runs a test's step, which moves the pointer or releases the
// button while the callback is still looping. Each test puts its slides in the show and calls
// Setup on the shared tv, in either order, and then compares index, label and pictures. The
// fixture owns the elements it makes, while the show can be destroyed and replaced during a test,
// after which the show pointer has to be renewed.
class MiniTv : public ShowTest {
protected:
    void SetUp() override
    {
        ShowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // The template is made from the application's resources, so this has to come before Make.
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        tvElement = Make("mini tv");
        ASSERT_NE(tvElement, nullptr);
        Win32SetDesktopSize(1024, 768);
        Win32SetTestClock(5000);
        Win32SetInputHook(&Hook, this);
    }
    void TearDown() override
    {
        // The hook goes first because it holds a pointer to this fixture. The button is then let
        // up, so that a test that ended early leaves none held down for the next one.
        Win32SetInputHook(nullptr, nullptr);
        Win32InjectMouseButton(0, FALSE);
        Win32UseSystemClock();
        Win32SetDesktopSize(0, 0);
        // As a member, held would otherwise be emptied only after the base teardown, when the
        // fixture itself is destroyed.
        held.clear();
        ShowTest::TearDown();
    }
    static void Hook(void* self)
    {
        auto* t = static_cast<MiniTv*>(self);
        // Calling an empty std::function throws, and the hook stays installed between presses,
        // when no step is set.
        if (t->step)
            t->step();
    }
    // Gives a borrowed pointer, or null when the template cannot be made. The element itself
    // belongs to held and lives until TearDown.
    CElement* Make(const char* name)
    {
        CElement* made = nullptr;
        if (CElement::CreateFromRes(made, nullptr, name))
            return nullptr;
        held.emplace_back(made);
        return made;
    }
    // n picture slides at the start of the show, each its own file; their
    // thumbnails from it, or copies of the one given.
    void Slides(unsigned long n, int width = 64, int height = 48, const std::string& prefix = "slide",
                CImage* thumbnail = nullptr)
    {
        // Slide i is coloured (40, 10 * i, 200), so slides differ in their green. An assertion
        // that fails in here ends only this helper, not the test that called it.
        CSequence& s = *show->Sequence();
        for (unsigned long i = 0; i < n; ++i) {
            const auto path = dir.Path() / (prefix + std::to_string(i) + ".bmp");
            WritePicture(path, width, height, 40, uint8_t(10 * i), 200);
            CImLink* link = LinkTo(path);
            ASSERT_NE(link, nullptr);
            s[i]->SetPicture(link, thumbnail);
            ASSERT_NE(s[i]->Thumbnail(), nullptr);
        }
    }
    std::string Label() const { return tv.Label()->Text(); }
    // An element without an image counts as 0 by 0, so a missing picture fails the comparison
    // instead of crashing.
    static C2iVector Size(CImElement* element)
    {
        CImage* image = element->Image();
        return image ? C2iVector(int32_t(image->Width()), int32_t(image->Height())) : C2iVector(0, 0);
    }
    // Calls the element's button callback directly, at (5, 5) within it. A drag or a hold runs its
    // whole course inside this one call, so a test that has put the button down must first set a
    // step that lets it up.
    long Press(CElement* element)
    {
        CElement* hit = nullptr;
        const long err = element->ButtonProc()(element, &hit, C2iVector(5, 5), nullptr);
        EXPECT_EQ(hit, element) << "the press is taken";
        return err;
    }
    // True when the preview took the key, which the callback tells by setting hit. The code is
    // given both as the message's parameter and through SetMessage0.
    bool Key(unsigned long code)
    {
        CPlatformData data(nullptr, WM_KEYDOWN, code, 0, 0);
        data.SetMessage0(code);
        CElement* hit = nullptr;
        EXPECT_EQ(tv.Preview()->KeyProc()(tv.Preview(), &hit, &data), 0);
        return hit == tv.Preview();
    }

    std::vector<std::unique_ptr<CElement>> held;
    CElement* tvElement = nullptr;
    CMiniTv tv;
    std::function<void()> step;
};

// Setup tells its failures apart: 9 for no element, 6 for one with no environment or no children,
// 14 for a missing part and 1 for no show document.
TEST_F(MiniTv, SetupFindsEveryPartOrSaysWhatIsMissing)
{
    EXPECT_EQ(CMiniTv().Setup(nullptr), 9);
    CElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(CMiniTv().Setup(&bare), 6) << "no environment behind it";
    EXPECT_EQ(CMiniTv().Setup(Make("pebble name")), 6) << "no children";
    for (const char* path : {"mtv|slideBackground", "_strings", "mtv|slideBackground|slideImage",
                             "mtv|slideBackground|slideImageFast", "mtv|slidePreview", "mtv|slidePreview|leftArrow",
                             "mtv|slidePreview|rightArrow", "mtv|slidePreview|frame"}) {
        SCOPED_TRACE(path);
        // Removing a part spoils the template, so each path gets a new copy with just that one
        // part gone.
        CElement* partial = Make("mini tv");
        CElement* gone = partial->FindByPathName(path);
        ASSERT_NE(gone, nullptr);
        ASSERT_EQ(gone->Parent()->DestroyDescendent(gone, 1, 0), 0);
        EXPECT_EQ(CMiniTv().Setup(partial), 14);
    }

    ASSERT_EQ(tv.Setup(tvElement), 0);
    // Setup fills in the label by itself, before any slide has been shown.
    EXPECT_EQ(Label(), "No pictures in the show");
    for (CElement* element : {tv.Preview(), static_cast<CElement*>(tv.LeftArrow()),
                              static_cast<CElement*>(tv.RightArrow())}) {
        // The callbacks are plain functions that are handed only the element, so its user data
        // carries the way back to the CMiniTv.
        EXPECT_EQ(element->UserData(0), reinterpret_cast<intptr_t>(&tv)) << element->Name();
        EXPECT_NE(element->ButtonProc(), nullptr) << element->Name();
    }
    EXPECT_EQ(tv.Preview()->ButtonProc(), &MiniTvPreviewButtonProc);
    EXPECT_EQ(tv.Preview()->KeyProc(), &MiniTvKeyProc);
    EXPECT_EQ(tv.LeftArrow()->ButtonProc(), &MiniTvLeftProc);
    EXPECT_EQ(tv.RightArrow()->ButtonProc(), &MiniTvRightProc);

    Slides(2);
    CMiniTv second;
    // With pictures already in the show, Setup alone brings the label to the first slide.
    ASSERT_EQ(second.Setup(Make("mini tv")), 0);
    EXPECT_EQ(second.Label()->Text(), "Slide 1");

    DestroyNanoFilmstrip();
    EXPECT_EQ(CMiniTv().Setup(Make("mini tv")), 1) << "no show document";
    ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
    // The old pointer refers to the destroyed document, so the fixture takes the new one.
    show = GetNanoFilmstrip();
}

TEST_F(MiniTv, ASlideFillsTheScreensWidthOrHeightKeepingItsShape)
{
    // The scale is the smaller of 240 / w and 180 / h. For 100 by 400 that is min(2.4, 0.45),
    // giving 45 by 180. For 2000 by 1 it is 0.12, so the height of 0.12 is raised to 1.
    const struct {
        int w, h;
        C2iVector size;
    } cases[] = {
        {400, 300, C2iVector(240, 180)},
        {100, 400, C2iVector(45, 180)},
        {1000, 100, C2iVector(240, 24)},
        {41, 360, C2iVector(21, 180)},  // 20.5 rounds away from zero
        {2000, 1, C2iVector(240, 1)},   // never thinner than a pixel
    };
    ASSERT_EQ(tv.Setup(tvElement), 0);
    // A thumbnail of its own: the thinnest picture has none.
    std::unique_ptr<CImage> thumbnail(new CImage(CImCreation(CAppl::Appl()->SpoolEnv(), 40, 30)));
    ASSERT_TRUE(thumbnail->IsValid());
    // Opaque black, unlike the picture's (40, 0, 200), so the pixel check below also shows that
    // the large view is made from the file and not from the thumbnail.
    thumbnail->SetIVs(0xFF000000ul);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The size is part of the name, so each case has a file of its own. The picture replaces
        // the one slide 0 had from the case before.
        Slides(1, c.w, c.h, "fit" + std::to_string(c.w) + "x" + std::to_string(c.h) + "-", thumbnail.get());
        ASSERT_EQ(tv.ShowSlide(0), 0);
        EXPECT_EQ(Size(tv.SlideImage()), c.size);
        EXPECT_EQ(tv.SlideImage()->Location().Width(), c.size.x);
        EXPECT_EQ(tv.SlideImage()->Location().Height(), c.size.y);
        // The quick view and the full one share a corner, so the slide does not jump when one
        // takes over from the other.
        EXPECT_EQ(tv.SlideImage()->Location().TopLeft(), tv.FastImage()->Location().TopLeft());
        // The picture's colour, opaque.
        EXPECT_EQ(PixelAt(tv.SlideImage()->Image(), c.size.x / 2, c.size.y / 2), 0xFF2800C8u);
        EXPECT_TRUE(tv.IsShown());
        EXPECT_EQ(Label(), "Slide 1");
    }
}

// With five slides, index 31 is held to 4. A failed load must leave picture, index and label as
// they were, all three still describing the same slide.
TEST_F(MiniTv, TheIndexIsHeldToTheLastPictureAndAnUnreadableOneKeepsThePreview)
{
    Slides(5);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    ASSERT_EQ(tv.ShowSlide(4), 0);
    EXPECT_EQ(Label(), "Slide 5");
    EXPECT_EQ(tv.CurrentIndex(), 4);
    ASSERT_EQ(tv.ShowSlide(31), 0);
    EXPECT_EQ(tv.CurrentIndex(), 4);
    EXPECT_EQ(Label(), "Slide 5");

    ASSERT_EQ(tv.ShowSlide(1), 0);
    const std::vector<uint32_t> before = Pixels(tv.SlideImage()->Image());
    // Slide 3 keeps its link and its thumbnail, but the full picture is read from the file when
    // the slide is shown, so showing it now fails.
    std::filesystem::remove(dir.Path() / "slide3.bmp");
    EXPECT_EQ(tv.ShowSlide(3), 9);
    EXPECT_EQ(Pixels(tv.SlideImage()->Image()), before);
    EXPECT_EQ(tv.CurrentIndex(), 1);
    EXPECT_EQ(Label(), "Slide 2");
}

TEST_F(MiniTv, WithoutPicturesTheScreenShowsTheBackgroundAndNothingMoves)
{
    Slides(2);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    ASSERT_EQ(tv.ShowSlide(1), 0);
    for (unsigned long i = 0; i < 2; ++i)
        show->Sequence()->Item(i)->ClearPicture();
    // A show without pictures is no error: the call succeeds and the index stays at 1, as the
    // presses below confirm.
    ASSERT_EQ(tv.ShowSlide(1), 0);
    EXPECT_FALSE(tv.IsShown());
    EXPECT_EQ(Label(), "No pictures in the show");
    const std::vector<uint32_t> backdrop = Pixels(tv.Background()->Image());
    for (CImElement* view : {tv.SlideImage(), tv.FastImage()}) {
        EXPECT_EQ(Size(view), Size(tv.Background())) << view->Name();
        EXPECT_EQ(Pixels(view->Image()), backdrop) << view->Name();
    }

    Win32InjectMouseButton(0, TRUE);
    // Lets the button up at the first look at the input, so that a callback that waits for the
    // release would still end.
    step = [] { Win32InjectMouseButton(0, FALSE); };
    for (CElement* pressed : {tv.Preview(), static_cast<CElement*>(tv.LeftArrow()),
                              static_cast<CElement*>(tv.RightArrow())}) {
        EXPECT_EQ(Press(pressed), 0);
        EXPECT_EQ(tv.CurrentIndex(), 1) << pressed->Name();
    }
    // An arrow turns transparent during a real step, so full opacity afterwards fits a press that
    // did nothing.
    EXPECT_FLOAT_EQ(tv.RightArrow()->ImOpacity(), 1.0f);
    for (unsigned long code : {CMiniTv::kLeftKey, CMiniTv::kRightKey})
        EXPECT_FALSE(Key(code)) << "not taken without pictures";
    EXPECT_FALSE(tv.IsShown());
}

TEST_F(MiniTv, TheArrowsAreShownOnlyWhileThereAreSlidesToStepThrough)
{
    // Checks that both arrows are in the same state, then gives that state for the pair.
    auto arrows = [&] {
        EXPECT_EQ(tv.LeftArrow()->Shown(), tv.RightArrow()->Shown());
        return tv.LeftArrow()->Shown();
    };
    // An empty show from the start.
    ASSERT_EQ(tv.Setup(tvElement), 0);
    EXPECT_FALSE(arrows());
    ASSERT_EQ(tv.ShowSlide(0), 0);
    EXPECT_FALSE(arrows());
    // Pictures come, and go again.
    Slides(2);
    ASSERT_EQ(tv.ShowSlide(1), 0);
    EXPECT_TRUE(arrows());
    for (unsigned long i = 0; i < 2; ++i)
        show->Sequence()->Item(i)->ClearPicture();
    ASSERT_EQ(tv.ShowSlide(1), 0);
    EXPECT_FALSE(arrows());
    // Set up on a show with a picture, which goes before anything is shown.
    Slides(1);
    // Setup is called again on the same object and element, and must work the arrows out afresh
    // from the show as it is now.
    ASSERT_EQ(tv.Setup(tvElement), 0);
    EXPECT_TRUE(arrows());
    show->Sequence()->Item(0)->ClearPicture();
    ASSERT_EQ(tv.ShowSlide(0), 0);
    EXPECT_FALSE(arrows());
}

TEST_F(MiniTv, ADragStepsOneSlideForEveryFifteenPixels)
{
    Slides(6);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    // Travel is added up over the whole drag and divided by 15: moves of 7 and 8 make one step,
    // and -30 from slide 4 makes two steps back to 2. A travel of 200 would be 13 steps, which is
    // held to the last slide, 5.
    const struct {
        const char* what;
        long start;
        std::vector<int> moves;  // pointer travel, one move each
        long end;
    } cases[] = {
        {"14 pixels", 0, {14}, 0},
        {"15 pixels", 0, {15}, 1},
        {"45 pixels in one move", 0, {45}, 3},
        {"small moves add up", 2, {7, 8}, 3},
        {"left from the first slide", 0, {-40}, 0},
        {"left", 4, {-30}, 2},
        {"past the last slide", 3, {200}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(tv.ShowSlide(static_cast<unsigned long>(c.start)), 0);
        int x = 300;
        Win32InjectMouseMove(x, 100);
        Win32InjectMouseButton(0, TRUE);
        // The first look at the input is the press's own place; then one
        // move per look, and the release a few looks after the last.
        size_t looks = 0;
        bool fastShown = false;
        // With one move, the pointer travels at look 2 and the button goes up at look 7. The looks
        // between give the drag time to act on the last move before it ends.
        step = [&] {
            ++looks;
            // Gathered over all looks, because the quick view is already hidden again when the
            // press returns.
            fastShown = fastShown || tv.FastImage()->Shown();
            if (looks >= 2 && looks - 2 < c.moves.size()) {
                x += c.moves[looks - 2];
                Win32InjectMouseMove(x, 100);
            } else if (looks >= c.moves.size() + 6) {
                Win32InjectMouseButton(0, FALSE);
            }
        };
        EXPECT_EQ(Press(tv.Preview()), 0);
        // The step refers to this pass's local variables, so it must not outlive them.
        step = nullptr;
        EXPECT_TRUE(fastShown) << "the quick view while dragging";
        EXPECT_FALSE(tv.FastImage()->Shown());
        EXPECT_EQ(tv.CurrentIndex(), c.end);
        EXPECT_EQ(Label(), "Slide " + std::to_string(c.end + 1)) << "the slide reached is shown in full";
    }
}

// The drag has to count the slides of the show that exists now, not of the one Setup saw. 45
// pixels are three steps, from 0 to 3, which the old show with its two slides could not have
// reached.
TEST_F(MiniTv, ADragAfterTheShowWasReplacedRunsThroughTheNewShow)
{
    Slides(2);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    ASSERT_EQ(tv.ShowSlide(0), 0);
    DestroyNanoFilmstrip();
    ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
    show = GetNanoFilmstrip();
    Slides(4, 64, 48, "next");
    int x = 300;
    Win32InjectMouseMove(x, 100);
    Win32InjectMouseButton(0, TRUE);
    size_t looks = 0;
    step = [&] {
        if (++looks == 2)
            Win32InjectMouseMove(x + 45, 100);
        else if (looks > 8)
            Win32InjectMouseButton(0, FALSE);
    };
    EXPECT_EQ(Press(tv.Preview()), 0);
    step = nullptr;
    EXPECT_EQ(tv.CurrentIndex(), 3);
    // Three quarters of the new slide's thumbnail.
    CImage* thumbnail = show->Sequence()->Item(3)->Thumbnail();
    ASSERT_NE(thumbnail, nullptr);
    // The drag leaves its last quick picture in the hidden view, so its size tells which show's
    // thumbnail it was made from.
    EXPECT_EQ(Size(tv.FastImage()),
              C2iVector(int32_t(thumbnail->Width() * 3 / 4), int32_t(thumbnail->Height() * 3 / 4)));
}

TEST_F(MiniTv, ArrowsStepEveryHalfSecondWhileHeldAndOnceForAClick)
{
    Slides(6);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    // The clock must move on by itself, since both the half-second repeat and the release in the
    // step below wait for time to pass.
    Win32SetTestClockAutoStep(1);
    // Holding for 1250 ms gives three steps: 1 + 3 = 4 going forward and 4 - 3 = 1 going back. At
    // either end of the show the index stays where it is.
    const struct {
        const char* what;
        bool forward;
        long start;
        DWORD hold;  // milliseconds the button stays down; 0 a click
        long end;
    } cases[] = {
        {"a click forward", true, 2, 0, 3},
        {"a click back", false, 2, 0, 1},
        {"back from the first slide", false, 0, 0, 0},
        // Steps at 0, 500 and 1000 ms.
        {"held forward", true, 1, 1250, 4},
        {"held on the last slide", true, 5, 1250, 5},
        {"held back", false, 4, 1250, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(tv.ShowSlide(static_cast<unsigned long>(c.start)), 0);
        CImElement* arrow = c.forward ? tv.RightArrow() : tv.LeftArrow();
        const DWORD from = timeGetTime();
        // For a click the button is already up when the callback starts, and it must still make
        // its one step.
        Win32InjectMouseButton(0, c.hold > 0);
        float opacityWhileHeld = 1.0f;
        step = [&] {
            // Keeps the lowest opacity seen, as the arrow is opaque again once the press has
            // returned.
            opacityWhileHeld = std::min(opacityWhileHeld, arrow->ImOpacity());
            if (timeGetTime() - from >= c.hold)
                Win32InjectMouseButton(0, FALSE);
        };
        EXPECT_EQ(Press(arrow), 0);
        step = nullptr;
        EXPECT_EQ(tv.CurrentIndex(), c.end);
        EXPECT_EQ(Label(), "Slide " + std::to_string(c.end + 1));
        // The arrow vanishes while pressed even when there is no slide left to step to.
        EXPECT_FLOAT_EQ(opacityWhileHeld, 0.0f);
        EXPECT_FLOAT_EQ(arrow->ImOpacity(), 1.0f);
    }
}

TEST_F(MiniTv, TheArrowKeysStepWithinTheSlides)
{
    Slides(3);
    ASSERT_EQ(tv.Setup(tvElement), 0);
    // The rows build on one another, each starting from the index the last one left. An arrow key
    // at either end is still taken although nothing moves; the code 38 is passed on.
    const struct {
        unsigned long key;
        bool taken;
        long index;
    } keys[] = {
        {CMiniTv::kLeftKey, true, 0}, {CMiniTv::kRightKey, true, 1}, {CMiniTv::kRightKey, true, 2},
        {CMiniTv::kRightKey, true, 2}, {38, false, 2},                {CMiniTv::kLeftKey, true, 1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(Key(k.key), k.taken);
        EXPECT_EQ(tv.CurrentIndex(), k.index);
    }
    EXPECT_EQ(Label(), "Slide 2");
}

}  // namespace
}  // namespace orvane::test
