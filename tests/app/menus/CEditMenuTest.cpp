/*
 * Drives the edit menu against a small slide show and checks what the show holds afterwards. A
 * typical test lays out picture slides, selects some, chooses a row and then reads slide fields
 * and row states. Show(1, 0) opens the menu and refreshes checks, labels and enabled rows, so
 * these are read after it, and Show(0, 1) closes it. Posted pastes and the delete row take effect
 * only when RunQueue runs. What was copied stays in the menu from one case to the next, so the
 * order of cases within a test matters.
 */
#include "menus/CEditMenu.h"

#include "RightClickMenusSupport.h"

#include "document/CSoundFxData.h"
#include "shell/AppString.h"

#include <foundation/CMatrix.h>
#include <foundation/CPlatformData.h>
#include <win32/Win32Windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// A link to a file that is not there, named as the test wants.
class NamedLink : public CImLink {
public:
    // The extension in the path is what makes a slide count as a movie (.avi) or a text page
    // (.shp) in the tests below.
    explicit NamedLink(const std::string& path) { SetFileSpec(CFileSp(path.c_str())); }
};

// Compares the four cells exactly, with no tolerance. That suits the flip and rotate test, where
// the expected matrix comes from the CSeqElement method that the row should apply.
bool SameOrientation(const C22Matrix& a, const C22Matrix& b)
{
    return a.m00 == b.m00 && a.m01 == b.m01 && a.m10 == b.m10 && a.m11 == b.m11;
}

class EditMenuTest : public RightClickMenus {
protected:
    void TearDown() override
    {
        // The drag test's step refers to locals of its loop, so it must be gone before the base
        // class tears down.
        step = nullptr;
        RightClickMenus::TearDown();
    }
    // Called while input is being polled. The drag test uses it to move the pointer and release
    // the button from inside a call that has not returned yet.
    void OnInput() override
    {
        if (step)
            step();
    }
    CPopUpMenu* Timing() const { return edit->TimingMenu(); }
    long ButtonLeft() const { return edit->SliderButton()->Location().left; }
    // How far the button's left edge can move. The drag test expects 60 seconds at the far end
    // with 2 pixels a second, which fits a travel of 120 pixels.
    long Travel() const { return edit->Slider()->Location().Width() - edit->SliderButton()->Location().Width(); }
    // Opens and closes the menu, as the film strip's button and a move away do.
    void Reopen()
    {
        edit->Show(1, 0);
        edit->Show(0, 1);
    }
    // The expected text of the delay row. The unit comes from the program's own strings, so the
    // tests hold no wording of their own.
    std::string Seconds(long n)
    {
        return std::to_string(n) + " " + AppString(122);
    }
    // Empty except during a drag; OnInput then does nothing.
    std::function<void()> step;
};

TEST_F(EditMenuTest, ThePasteRowNamesWhatWasCopiedAndIsOnlyOnWithASelection)
{
    // The first case needs a menu that has copied nothing yet, so it has to stay first. The last
    // two copy the same thing and differ only in the selection, which shows that the selection
    // alone turns the row off.
    const struct {
        std::function<void(CEditMenu*)> copy;
        std::vector<unsigned long> selected;
        const char* text;
        bool enabled;
    } cases[] = {
        {nullptr, {1}, "Paste", false},
        {[](CEditMenu* m) { m->CopySelectedSlide(); }, {1}, "Paste Slide", true},
        {[](CEditMenu* m) { Choose(m->CopyMenu(), 1); }, {1}, "Paste Sound", true},
        {[](CEditMenu* m) { Choose(m->CopyMenu(), 2); }, {1}, "Paste Transition", true},
        {[](CEditMenu* m) { Choose(m->CopyMenu(), 2); }, {}, "Paste Transition", false},
    };
    Pictures(3);
    for (const auto& c : cases) {
        // Copying takes the one selected slide, so slide 0 is selected for the copy and the case's
        // own selection is set only afterwards.
        Select({0});
        if (c.copy)
            c.copy(edit);
        Select(c.selected);
        edit->Show(1, 0);
        EXPECT_TRUE(LabelReads(edit, CEditMenu::kPasteRow, c.text)) << c.text;
        EXPECT_EQ(Enabled(edit, CEditMenu::kPasteRow), c.enabled) << c.text;
        edit->Show(0, 1);
    }
}

TEST_F(EditMenuTest, CopyingNeedsExactlyOneSelectedSlide)
{
    Pictures(3);
    Select({0, 2});
    edit->Show(1, 0);
    EXPECT_FALSE(Enabled(edit, CEditMenu::kCopyRow));
    edit->Show(0, 1);
    // Called directly, past the disabled row: the method has to refuse two selected slides by
    // itself and leave no mode or source behind.
    edit->CopySelectedSlide();
    EXPECT_EQ(edit->PasteMode(), CEditMenu::kNothingCopied);
    EXPECT_EQ(edit->PasteSource(), nullptr);

    Select({2});
    edit->Show(1, 0);
    EXPECT_TRUE(Enabled(edit, CEditMenu::kCopyRow));
    edit->Show(0, 1);
    edit->CopySelectedSlide();
    EXPECT_EQ(edit->PasteMode(), CEditMenu::kPasteWholeSlide);
    EXPECT_EQ(edit->PasteSource(), Slide(2));

    // A sound cannot be copied from a movie.
    NamedLink movie((dir.Path() / "clip.avi").string());
    Slide(1)->SetPicture(&movie, nullptr);
    Select({1});
    edit->Show(1, 0);
    EXPECT_FALSE(Enabled(edit->CopyMenu(), 1));
    EXPECT_TRUE(Enabled(edit->CopyMenu(), 2));
    edit->Show(0, 1);
    // The link is a local of this test, so the slide gives it up before it goes out of scope.
    Slide(1)->ClearPicture();
}

TEST_F(EditMenuTest, PastingATransitionOrASoundChangesOnlyThatInEverySelectedSlide)
{
    Pictures(5);
    Slide(0)->SetTransitionName("Wipe Left");
    Slide(0)->speed = 0.25f;
    // Slide 0 gets both a transition and a sound, so each paste below can show that it leaves the
    // other one behind.
    Slide(0)->SoundFx().flags |= CSoundFxData::kHasSound | CSoundFxData::kCDTrack;
    Slide(0)->SoundFx().cdTrack = 3;
    Select({0});
    Choose(edit->CopyMenu(), 2);
    Select({1, 3, 4});
    edit->PostPaste();
    // Posting changes nothing yet; the paste happens in RunQueue.
    EXPECT_STREQ(Slide(1)->TransitionName(), "");
    RunQueue();
    for (unsigned long i : {1ul, 3ul, 4ul}) {
        EXPECT_STREQ(Slide(i)->TransitionName(), "Wipe Left") << i;
        EXPECT_EQ(Slide(i)->speed, 0.25f) << i;
        // Still no CD track and still the old picture: only the transition and its speed came
        // over.
        EXPECT_EQ(Slide(i)->SoundFx().cdTrack, 0) << i;
        EXPECT_EQ(Slide(i)->ImLink(), link) << i;
    }
    EXPECT_STREQ(Slide(2)->TransitionName(), "");
    EXPECT_TRUE(show->modified);

    Select({0});
    Choose(edit->CopyMenu(), 1);
    Select({2});
    edit->PostPaste();
    RunQueue();
    EXPECT_EQ(Slide(2)->SoundFx().cdTrack, 3);
    EXPECT_STREQ(Slide(2)->TransitionName(), "");
    // Slide 1 took the transition earlier but is not selected now, so the sound must pass it by.
    EXPECT_EQ(Slide(1)->SoundFx().cdTrack, 0);
}

TEST_F(EditMenuTest, PastingAWholeSlideInsertsACopyAtTheCurrentSlide)
{
    Pictures(2);
    Select({1});
    edit->CopySelectedSlide();
    const unsigned long before = show->SlideCount();
    edit->PostPaste();
    RunQueue();
    EXPECT_EQ(show->SlideCount(), before + 1);
}

TEST_F(EditMenuTest, ASourceThatLeftTheShowIsForgottenRatherThanPastedFrom)
{
    Pictures(3);
    Select({2});
    edit->CopySelectedSlide();
    // The strip's delete key takes it out; only the undo copy holds it now.
    show->DeleteSelectedSlides();
    Select({0});
    const unsigned long before = show->SlideCount();
    // Paste is called directly instead of posted, so that its result can be read. It finds the
    // source gone from the show, returns 0 and clears both source and mode.
    EXPECT_EQ(edit->Paste(), 0);
    EXPECT_EQ(show->SlideCount(), before);
    EXPECT_EQ(edit->PasteSource(), nullptr);
    EXPECT_EQ(edit->PasteMode(), CEditMenu::kNothingCopied);
}

TEST_F(EditMenuTest, SelectAllAndInvertWorkUpToTheLastPictureSlide)
{
    Pictures(5);
    int deselected = 0;
    // The lambda below captures nothing, so it reaches the local count through this static
    // pointer, which is set again on each run.
    static int* counter = nullptr;
    counter = &deselected;
    FilmstripServices().deselectPebbles = []() -> long { return ++*counter, 0; };
    // Five pictures are followed by two blank slides, which stay unselected. Inverting {0, 1, 3}
    // would leave 2 and 4, but the current slide 0 is selected as well, giving "x.x.x..".
    const struct {
        std::vector<unsigned long> before;
        long current;
        long row;
        const char* after;
    } cases[] = {
        {{}, 0, 0, "xxxxx.."},
        {{1, 3}, 0, 0, "xxxxx.."},
        {{1, 3}, 0, 1, "x.x.x.."},   // the current slide ends selected
        {{0, 1, 3}, 0, 1, "x.x.x.."},
        {{}, 2, 1, "xxxxx.."},
    };
    for (const auto& c : cases) {
        show->MoveIndicator(c.current);
        Select({});
        // The marks are written straight to the slides once the indicator has moved; the assertion
        // below confirms that the current slide is still the one the case wants.
        for (unsigned long i : c.before)
            Slide(i)->state = CSeqElement::kCurrent;
        ASSERT_EQ(show->CurrentIndex(), c.current);
        Choose(edit->SelectMenu(), c.row);
        EXPECT_EQ(Selection(7), c.after) << c.row << " from " << c.before.size();
    }
    // Two of the five cases use row 0, so this is one call for each select all and none for an
    // invert.
    EXPECT_EQ(deselected, 2);
}

TEST_F(EditMenuTest, DeletingIsQueuedAndWithARoomDialogOpenOnlyBeeps)
{
    Pictures(4);
    Select({1, 2});
    // With two slides selected this must leave nothing copied; the copy of slide 1 below is the
    // one that counts.
    edit->CopySelectedSlide();  // two selected: nothing copied
    Select({1});
    edit->CopySelectedSlide();
    Select({1, 2});
    SetOpenDialogState(kTextFxDialogOpen);
    Choose(edit->SelectMenu(), 2);
    RunQueue();
    EXPECT_EQ(show->SlideCount(), 4u);
    // The refused delete leaves the copied slide in the show, so it can still be pasted.
    EXPECT_EQ(edit->PasteMode(), CEditMenu::kPasteWholeSlide);

    SetOpenDialogState(kNoDialogOpen);
    Choose(edit->SelectMenu(), 2);
    EXPECT_EQ(show->SlideCount(), 4u);
    RunQueue();
    EXPECT_EQ(show->SlideCount(), 2u);
    // Slide 1, the copied one, was among the two deleted, so the copy is forgotten with it.
    EXPECT_EQ(edit->PasteMode(), CEditMenu::kNothingCopied);
    EXPECT_EQ(show->CurrentIndex(), 0);
}

TEST_F(EditMenuTest, FlipAndRotateTurnOnlyStillPicturesAmongTheSelection)
{
    NamedLink movie((dir.Path() / "clip.avi").string());
    NamedLink page((dir.Path() / "page.shp").string());
    Pictures(5);
    Slide(1)->SetPicture(&movie, nullptr);
    Slide(2)->SetPicture(&page, nullptr);
    const struct {
        CPopUpMenu* menu;
        long row;
        void (CSeqElement::*same)();
    } cases[] = {
        {edit->FlipMenu(), 0, &CSeqElement::FlipHorizontal},
        {edit->FlipMenu(), 1, &CSeqElement::FlipVertical},
        {edit->RotateMenu(), 0, &CSeqElement::Rotate90},
        {edit->RotateMenu(), 1, &CSeqElement::Rotate270},
    };
    for (const auto& c : cases) {
        // Back to the identity matrix for each case; otherwise a turn would add to the one before
        // and no longer match a fresh element turned once.
        for (unsigned long i = 0; i < 5; ++i)
            Slide(i)->orientation = C22Matrix(1.0f);
        Select({0, 1, 2, 4});
        Choose(c.menu, c.row);
        CSeqElement turned;
        (turned.*c.same)();
        EXPECT_TRUE(SameOrientation(Slide(0)->Orientation(), turned.Orientation())) << c.row;
        EXPECT_TRUE(SameOrientation(Slide(4)->Orientation(), turned.Orientation())) << c.row;
        for (unsigned long i : {1ul, 2ul, 3ul})  // a movie, a text page, one not selected
            EXPECT_TRUE(SameOrientation(Slide(i)->Orientation(), C22Matrix(1.0f))) << c.row << " slide " << i;
    }
    // Only a movie and a text page selected: nothing to turn.
    Select({1, 2});
    edit->Show(1, 0);
    EXPECT_FALSE(Enabled(edit, CEditMenu::kFlipRow));
    EXPECT_FALSE(Enabled(edit, CEditMenu::kRotateRow));
    edit->Show(0, 1);
    for (unsigned long i : {1ul, 2ul})
        Slide(i)->ClearPicture();
}

TEST_F(EditMenuTest, WithARoomDialogOpenTheMenuDoesNotOpen)
{
    Pictures(1);
    SetOpenDialogState(kSoundFxDialogOpen);
    edit->Show(1, 0);
    EXPECT_FALSE(Shown(edit));
    SetOpenDialogState(kNoDialogOpen);
    edit->Show(1, 0);
    ASSERT_TRUE(Shown(edit));
    // Open before the dialog: it still goes down.
    SetOpenDialogState(kSoundFxDialogOpen);
    // Only opening is refused. If closing were refused too, the menu would stay up for as long as
    // the dialog does.
    edit->Show(0, 1);
    EXPECT_FALSE(Shown(edit));
}

// ---- the timing sub-menu ----

TEST_F(EditMenuTest, AFixedDelayBecomesEverySlidesAndIsCheckedWhenTheMenuOpensAgain)
{
    Pictures(2);
    const struct {
        long row;
        float seconds;
    } cases[] = {{CEditMenu::kNoDelayRow, 0}, {CEditMenu::kTwoSecondsRow, 2}, {CEditMenu::kFiveSecondsRow, 5},
                 {CEditMenu::kTenSecondsRow, 10}};
    for (const auto& c : cases) {
        // Set to waiting for a click first, so that the choice is seen to switch it off.
        show->clickToAdvance = 1;
        Choose(Timing(), c.row);
        EXPECT_EQ(show->delay, c.seconds);
        EXPECT_EQ(show->clickToAdvance, 0);
        for (unsigned long i = 0; i < Seq().Count(); ++i)  // blank slides too
            ASSERT_EQ(Slide(i)->duration, c.seconds) << i;
        edit->Show(1, 0);
        // Among these rows only the chosen one may be checked.
        for (long r : {2L, 3L, 4L, 5L, 6L, 8L})
            EXPECT_EQ(Checked(Timing(), r), r == c.row) << c.row << " row " << r;
        // Seconds times pixels a second, cut to whole pixels: at a scale of 2, five seconds put
        // the button at 10.
        EXPECT_EQ(ButtonLeft(), long(c.seconds * edit->SliderScale()));
        EXPECT_TRUE(LabelReads(Timing(), CEditMenu::kDelayRow, Seconds(long(c.seconds)), "checkedMiddleText"));
        edit->Show(0, 1);
    }
}

TEST_F(EditMenuTest, WaitForClickKeepsTheDelayAndLoopTogglesOnItsOwn)
{
    Pictures(2);
    Choose(Timing(), CEditMenu::kFiveSecondsRow);
    // A duration unlike the show's delay: it would be overwritten if the click row wrote the delay
    // into the slides as the fixed delays do.
    Slide(1)->duration = 7.0f;
    Choose(Timing(), CEditMenu::kClickRow);
    EXPECT_EQ(show->clickToAdvance, 1);
    EXPECT_EQ(show->delay, 5.0f);
    EXPECT_EQ(Slide(1)->duration, 7.0f);
    edit->Show(1, 0);
    EXPECT_TRUE(Checked(Timing(), CEditMenu::kClickRow));
    EXPECT_FALSE(Checked(Timing(), CEditMenu::kFiveSecondsRow));
    EXPECT_FALSE(Checked(Timing(), CEditMenu::kLoopRow));
    edit->Show(0, 1);

    // Loop starts off, so three choices turn it on, off and on again, while waiting for a click
    // stays as it was.
    for (unsigned char loop : {1, 0, 1}) {
        Choose(Timing(), CEditMenu::kLoopRow);
        EXPECT_EQ(show->loop, loop);
        EXPECT_EQ(show->clickToAdvance, 1);
        edit->Show(1, 0);
        EXPECT_EQ(Checked(Timing(), CEditMenu::kLoopRow), loop != 0);
        EXPECT_TRUE(Checked(Timing(), CEditMenu::kClickRow));
        edit->Show(0, 1);
    }
}

TEST_F(EditMenuTest, ADelayPastTheSliderPutsTheButtonAtItsEndButShowsTheRealSeconds)
{
    // At 2 pixels a second, 75 seconds would need 150 pixels, more than the button can travel. The
    // position is held at the end while the label keeps the true value.
    show->delay = 75.0f;
    Reopen();
    EXPECT_EQ(ButtonLeft(), Travel());
    EXPECT_TRUE(LabelReads(Timing(), CEditMenu::kDelayRow, Seconds(75), "checkedMiddleText"));
    // A damaged show's delay keeps the button on the slider.
    show->delay = -3.0f;
    Reopen();
    EXPECT_EQ(ButtonLeft(), 0);
}

TEST_F(EditMenuTest, DraggingTheSliderButtonSetsTheDelayWhereItIsReleased)
{
    Pictures(2);
    // The button is held by its middle, so a pointer at 20 + half puts its left edge at 20, which
    // is 10 seconds.
    const long half = edit->SliderButton()->Location().Width() / 2;
    const struct {
        long pointerX;  // in the slider
        long seconds;
    } cases[] = {
        {-40, 0},               // past the left end
        {20 + half, 10},        // 20 pixels in: 10 s at 2 pixels a second
        {1000, 60},             // past the right end
        {Travel() / 2 + half, 30},
    };
    // The seconds in the table hold only for this scale.
    ASSERT_EQ(edit->SliderScale(), 2.0f);
    for (const auto& c : cases) {
        // Five seconds is none of the expected results, so a drag that did nothing would fail.
        show->delay = 5.0f;
        show->clickToAdvance = 1;
        edit->Show(1, 0);
        // The pointer came through the timing row: its sub-menu is open.
        Timing()->Show(1, 0);
        CElement* row = Timing()->Item(CEditMenu::kSliderRow);
        // The injected pointer works in desktop coordinates, so the point in the slider is
        // converted first.
        const C2iVector to = edit->Slider()->LocalToUlvraDesktop(C2iVector(int32_t(c.pointerX), 4));
        int polls = 0;
        // The button has to be down before the handler is called, because the drag lasts until it
        // is released.
        Win32InjectMouseButton(0, TRUE);
        step = [&] {
            // The move comes at the third poll and the release at the eighth, which leaves polls
            // in between for the button to follow the pointer.
            if (++polls == 3)
                Win32InjectMouseMove(int(to.x), int(to.y));
            if (polls == 8)
                Win32InjectMouseButton(0, FALSE);
        };
        CElement* hit = nullptr;
        CPlatformData data(nullptr, WM_LBUTTONDOWN, 0, 0, 0);
        // Returns only once the drag is over; the polls inside it run step.
        CEditMenu::SliderRowButton(row, &hit, C2iVector(5, 5), &data);
        step = nullptr;
        EXPECT_EQ(show->delay, float(c.seconds)) << c.pointerX;
        EXPECT_EQ(show->clickToAdvance, 0);
        EXPECT_EQ(Slide(1)->duration, float(c.seconds));
        // The drag to 10 seconds equals a fixed delay, yet the delay row gets the check: the last
        // choice decides, not the value.
        EXPECT_EQ(edit->LastDelayChoice(), CEditMenu::kDelayRow);
        EXPECT_FALSE(Shown(edit));
        edit->Show(1, 0);
        EXPECT_TRUE(Checked(Timing(), CEditMenu::kDelayRow));
        EXPECT_TRUE(LabelReads(Timing(), CEditMenu::kDelayRow, Seconds(c.seconds), "checkedMiddleText"));
        edit->Show(0, 1);
    }
}

}  // namespace
}  // namespace orvane::test
