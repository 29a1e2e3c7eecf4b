// The transition dialogs' input: keys (undo and redo, letters, paging, the
// arrows, Enter and Escape), presses on a row, the knob and the dice, and
// the favourite dots while a dialog is open.
#include "TransDlgTestSupport.h"

#include "KeptAsFound.h"

#include "dialogs/CTransFav.h"
#include "widgets/CPopUpMenu.h"
#include "shell/CUndoData.h"

#include <elements/CCoElement.h>
#include <elements/CIxImage.h>

#include <foundation/CReceiverData.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace orvane::test {
namespace {

class KeyRecord : public CReceiverData {
public:
    KeyRecord(unsigned long c, unsigned long vk, bool control) : control(control)
    {
        SetMessage0(c);
        SetMessage1(vk);
    }
    bool ControlWasDown() const override { return control; }
    bool CommandWasDown() const override { return control; }

private:
    bool control;
};

class TransInputTest : public TransDlgTest {
protected:
    void SetUp() override
    {
        TransDlgTest::SetUp();
        if (HasFatalFailure())
            return;
        for (long n = 0; n < CTransFav::kCount; ++n) {
            GetInTransFav(n).SetName("Dissolve");
            GetInTransFav(n).speed = 0.5f;
        }
    }
    void TearDown() override
    {
        Win32ResetInput();
        if (app)
            app->FlushQueue();
        for (long n = 0; n < CTransFav::kCount; ++n) {
            GetInTransFav(n).SetName("Dissolve");
            GetInTransFav(n).speed = 0.5f;
        }
        TransDlgTest::TearDown();
    }
    // The key procedure's answer: whether the dialog took the key.
    bool Key(CInTransDlg& d, unsigned long c, unsigned long vk, bool control = false)
    {
        KeyRecord key(c, vk, control);
        CElement* hit = nullptr;
        EXPECT_EQ(TransitionKeyProc(d.dialog, &hit, &key), 0);
        return hit == d.dialog;
    }
    CUndoData& Record() { return app->UndoData(); }
    long ListTop(const CInTransDlg& d) const { return d.list->ListMenu()->Container()->Location().top; }
    // A press inside dot n of the panel, as the panel hands it to the dialog.
    long PressDot(CFiveFavs& panel, long n)
    {
        CElement* hit = nullptr;
        return FiveFavsDotProc(panel.Dot(n), &hit, C2iVector(2, 2), nullptr);
    }
    static long Look(CImElement* dot) { return dot->IxImage()->Index(); }
    // The mouse button held at the element's point; each poll of the input
    // runs the script with its poll number until it returns false, then
    // the button goes up.
    void Drag(CElement* element, const C2iVector& at, std::function<bool(int)> step)
    {
        const C2iVector p = element->LocalToUlvraDesktop(at);
        Win32InjectMouseMove(int(p.x), int(p.y));
        Win32InjectMouseButton(0, TRUE);
        script = std::move(step);
        polls = 0;
        Win32SetInputHook(&Poll, this);
        CElement* hit = nullptr;
        EXPECT_EQ(element->ButtonProc()(element, &hit, at, nullptr), 0);
        Win32SetInputHook(nullptr, nullptr);
        Win32InjectMouseButton(0, FALSE);
        EXPECT_EQ(hit, element);
    }
    static void Poll(void* self)
    {
        auto* test = static_cast<TransInputTest*>(self);
        if (test->script && !test->script(++test->polls)) {
            test->script = nullptr;
            Win32InjectMouseButton(0, FALSE);
        }
    }
    static void MoveBy(const C2iVector& from, long dx, long dy)
    {
        Win32InjectMouseMove(int(from.x + dx), int(from.y + dy));
    }
    std::function<bool(int)> script;
    int polls = 0;
    // The strips' table comes back as the test found it, whatever it wired.
    KeptAsFound<CFilmstripServices> keptStrips{FilmstripServices()};
    static void SetLook(CImElement* dot, long look)
    {
        dot->SetImage(look, 0, 1, 1, 0);
        dot->IxImage()->SetIndex(look);
    }
};

TEST_F(TransInputTest, ControlZAndYTurnTheRecordOnlyWhenItAllows)
{
    SetCurrent(2);
    Mark({2});
    // Nothing to undo: the key is taken all the same.
    DropUndoAction(Record(), CUndoData::kNothing);
    EXPECT_TRUE(Key(*out, 'z', 'Z', true));
    out->list->SelectByName("Cut");
    out->Commit();
    ASSERT_EQ(NameOf(2), "Cut");
    EXPECT_TRUE(Key(*out, 'y', 'Y', true)) << "nothing to redo yet";
    EXPECT_EQ(NameOf(2), "Cut");
    EXPECT_TRUE(Key(*out, 'Z', 'Z', true));
    EXPECT_EQ(NameOf(2), "");
    EXPECT_TRUE(Key(*out, 'Z', 'Z', true)) << "undone once only";
    EXPECT_EQ(NameOf(2), "");
    EXPECT_TRUE(Key(*out, 'Y', 'Y', true));
    EXPECT_EQ(NameOf(2), "Cut");
    // Any other key with Control is taken and does nothing.
    EXPECT_TRUE(Key(*out, 'q' - 'a' + 1, 'Q', true));
}

TEST_F(TransInputTest, LettersPickByDisplayNameExceptInTheDoubleByteLanguage)
{
    SetCurrent(2);
    Mark({2});
    EXPECT_TRUE(Key(*out, 'c', 'C'));
    EXPECT_EQ(Selected(*out), "Cut");
    EXPECT_EQ(NameOf(2), "Cut") << "a letter commits";
    CIntlSupport::SetLanguage(kIntlKanji);
    out->list->SelectIndex(-1);
    EXPECT_FALSE(Key(*out, 'd', 'D')) << "the letter goes on to the key codes, which do not take it";
    EXPECT_EQ(out->SelectedName(), nullptr);
}

TEST_F(TransInputTest, PagingScrollsSixRowsAndTheArrowsMoveTheSelection)
{
    const long rows = out->list->ListMenu()->ItemCount();
    ASSERT_GT(rows, 6);
    const long lowest = out->listWindow->Location().Height() - rows * 21;
    const long top = ListTop(*out);
    EXPECT_TRUE(Key(*out, 34, 34));
    EXPECT_EQ(ListTop(*out), std::max(top - 126, lowest));
    EXPECT_TRUE(Key(*out, 33, 33));
    EXPECT_EQ(ListTop(*out), top);

    SetCurrent(3);
    Mark({3});
    out->list->SelectIndex(0);
    EXPECT_TRUE(Key(*out, 38, 38));
    EXPECT_EQ(out->list->SelectedIndex(), 0) << "not above the first row";
    EXPECT_TRUE(Key(*out, 40, 40));
    EXPECT_EQ(out->list->SelectedIndex(), 1);
    EXPECT_EQ(NameOf(3), Selected(*out)) << "each move commits";
    // Without a selection the arrows scroll by a row.
    out->list->SelectIndex(-1);
    const long before = ListTop(*out);
    EXPECT_TRUE(Key(*out, 40, 40));
    EXPECT_EQ(ListTop(*out), before - 21);
}

TEST_F(TransInputTest, EnterCommitsAndClosesEscapeOnlyCloses)
{
    SetCurrent(4);
    Mark({4});
    ASSERT_EQ(in->Open(), 0);
    in->list->SelectByName("Cut");
    EXPECT_TRUE(Key(*in, 27, 27));
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_EQ(NameOf(3), "");
    ASSERT_EQ(in->Open(), 0);
    in->list->SelectByName("Cut");
    EXPECT_TRUE(Key(*in, 13, 13));
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_EQ(NameOf(3), "Cut");
    EXPECT_FALSE(Key(*in, 0, 0x70)) << "F1 is not the dialog's";
}

TEST_F(TransInputTest, PressesOnARowTheKnobAndTheDice)
{
    SetCurrent(5);
    Mark({5});
    outPanel->Highlight(3);
    CElement* row = out->list->ListMenu()->Item(1);
    ASSERT_NE(row, nullptr);
    CElement* hit = nullptr;
    EXPECT_EQ(TransitionRowProc(row, &hit, C2iVector(5, 5), nullptr), 0);
    EXPECT_EQ(hit, row);
    EXPECT_EQ(out->list->SelectedIndex(), 1);
    EXPECT_EQ(NameOf(5), Selected(*out));
    EXPECT_EQ(outPanel->Dot(3)->ImageIndex(), CFiveFavs::kStoredImage) << "a choice clears the highlight";

    // Control and a press on the knob: the middle speed, committed.
    out->PlaceKnob(0.0f);
    Win32InjectKey(VK_CONTROL, TRUE);
    hit = nullptr;
    ASSERT_NE(out->sliderButton->ButtonProc(), nullptr);
    EXPECT_EQ(out->sliderButton->ButtonProc()(out->sliderButton, &hit, C2iVector(1, 1), nullptr), 0);
    Win32InjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(out->sliderButton->Location().left, 50);
    EXPECT_NEAR(Slide(5)->speed, 0.5f, 1e-6f);

    // The dice picks until input waits, then commits its last pick.
    Name(5, "", 0.5f);
    out->list->SelectIndex(-1);
    Win32InjectKey(VK_SPACE, TRUE);
    EXPECT_EQ(TransitionDiceProc(out->dice, &hit, C2iVector(1, 1), nullptr), 0);
    Win32InjectKey(VK_SPACE, FALSE);
    ASSERT_NE(out->SelectedName(), nullptr);
    EXPECT_EQ(NameOf(5), Selected(*out));
}

TEST_F(TransInputTest, TheKnobFollowsThePointerWithinItsTrack)
{
    SetCurrent(2);
    Mark({2});
    out->list->SelectByName("Cut");
    struct Case {
        long dx;
        long left;
        float turtle, hare;
    };
    const Case cases[] = {
        {400, 102, 0.3f, 0.7f},   // past the hare end
        {-30, 72, 0.415f, 0.585f},
        {-130, -2, 0.7f, 0.3f},   // past the turtle end
    };
    for (const Case& c : cases) {
        const CiRect r = out->sliderButton->Location();
        const C2iVector start = out->sliderButton->LocalToUlvraDesktop(C2iVector(2, 2));
        bool moved = false;
        Drag(out->sliderButton, C2iVector(2, 2), [&](int poll) {
            // Moved once the knob has taken the press (the pointer hides then).
            if (!moved && app->PointerHidden()) {
                MoveBy(start, c.dx, 7);
                moved = true;
            }
            return poll < 40;
        });
        EXPECT_EQ(out->sliderButton->Location().left, c.left) << c.dx;
        EXPECT_EQ(out->sliderButton->Location().top, r.top) << "only x moves";
        EXPECT_NEAR(out->turtle->ImOpacity(), c.turtle, 0.01f) << c.dx;
        EXPECT_NEAR(out->hare->ImOpacity(), c.hare, 0.01f) << c.dx;
        EXPECT_NEAR(Slide(2)->speed, out->KnobSpeed(), 1e-6f) << "released: committed";
    }
}

TEST_F(TransInputTest, TheScrollLeverScrollsWhileHeldAndSpringsBack)
{
    const long rows = in->list->ListMenu()->ItemCount();
    ASSERT_GT(rows, 6);
    const CiRect rest = in->scrollButton->Location();
    const long top = ListTop(*in);
    const C2iVector start = in->scrollButton->LocalToUlvraDesktop(C2iVector(5, 5));
    long highest = 0;
    bool moved = false;
    // Pushed up: the rows move towards the list's end, a quarter of the
    // lever's travel each step.
    Drag(in->scrollButton, C2iVector(5, 5), [&](int poll) {
        if (!moved && app->PointerHidden()) {
            MoveBy(start, 0, -150);
            moved = true;
        }
        if (moved)
            highest = std::min<long>(highest, in->scrollButton->Location().top - rest.top);
        return poll < 40;
    });
    // Held at the bar's half height less its own.
    EXPECT_EQ(highest, -(126 / 2 - 10 / 2));
    EXPECT_EQ(in->scrollButton->Location(), rest);
    EXPECT_LT(ListTop(*in), top);
    EXPECT_FALSE(app->PointerHidden()) << "the pointer is back";
    EXPECT_EQ((ListTop(*in) - top) % 21, 0) << "snapped to a row";
}

TEST_F(TransInputTest, TheArrowsStepToTheNeighbouringSlide)
{
    static int refreshes = 0;
    refreshes = 0;
    FilmstripServices().refreshEditRoomPreviews = [](bool) -> long {
        ++refreshes;
        return 0;
    };
    SetCurrent(3);
    Name(2, "Cut", 0.25f);
    out->list->SelectIndex(-1);
    EXPECT_TRUE(Key(*out, 37, 37));
    EXPECT_EQ(GetNanoFilmstrip()->CurrentIndex(), 2);
    EXPECT_EQ(Selected(*out), "Cut") << "the dialog shows the new slide";
    EXPECT_EQ(refreshes, 1);
}

TEST_F(TransInputTest, TheDiceLightsWhileThePointerIsOverIt)
{
    EXPECT_EQ(DiceHoverProc(in->dice, C2iVector(5, 5)), 0);
    EXPECT_FLOAT_EQ(in->dice->ImOpacity(), 0.6f);
    EXPECT_EQ(DiceHoverProc(in->dice, C2iVector(25, 5)), 0);
    EXPECT_FLOAT_EQ(in->dice->ImOpacity(), 0.3f);
}

TEST_F(TransInputTest, FavouriteDotsStoreRecallAndClear)
{
    SetCurrent(4);
    Mark({4});
    ASSERT_EQ(out->Open(), 0);
    for (long n = 0; n < 5; ++n)
        SetLook(outPanel->Dot(n), CFiveFavs::kEmptyImage);
    GetInTransFav(0).SetName("Cut");
    GetInTransFav(0).speed = 0.1f;

    // An empty dot with no row selected: highlighted, nothing stored.
    out->list->SelectIndex(-1);
    EXPECT_EQ(PressDot(*outPanel, 0), 0);
    EXPECT_EQ(outPanel->current, 0);
    EXPECT_EQ(Look(outPanel->Dot(0)), CFiveFavs::kHighlightedImage);
    EXPECT_STREQ(GetInTransFav(0).name, "Cut");
    EXPECT_FLOAT_EQ(GetInTransFav(0).speed, 0.1f);

    // Option clears the look only.
    Win32InjectKey(VK_MENU, TRUE);
    EXPECT_EQ(PressDot(*outPanel, 0), 0);
    Win32InjectKey(VK_MENU, FALSE);
    EXPECT_EQ(Look(outPanel->Dot(0)), CFiveFavs::kEmptyImage);
    EXPECT_EQ(outPanel->current, -1);
    EXPECT_STREQ(GetInTransFav(0).name, "Cut");

    // A plain press on it now stores the present choice; the set is the
    // in dialog's too.
    out->list->SelectByName("Dissolve");
    out->PlaceKnob(1.0f);
    EXPECT_EQ(PressDot(*outPanel, 0), 0);
    EXPECT_STREQ(GetInTransFav(0).name, "Dissolve");
    EXPECT_NEAR(GetInTransFav(0).speed, 1.0f, 1e-6f);

    // A commit, then the recall of a stored dot: the slides take the
    // favourite, the undo record stays the commit's.
    out->list->SelectByName("Cut");
    out->Commit();
    ASSERT_EQ(NameOf(4), "Cut");
    GetInTransFav(2).SetName("Dissolve");
    GetInTransFav(2).speed = 0.25f;
    SetLook(outPanel->Dot(2), CFiveFavs::kStoredImage);
    EXPECT_EQ(PressDot(*outPanel, 2), 0);
    EXPECT_EQ(outPanel->current, 2);
    EXPECT_EQ(Look(outPanel->Dot(0)), CFiveFavs::kStoredImage) << "the old highlight is a stored dot again";
    EXPECT_EQ(NameOf(4), "Dissolve");
    EXPECT_NEAR(Slide(4)->speed, 0.25f, 1e-6f);
    EXPECT_EQ(Selected(*out), "Dissolve");
    EXPECT_STREQ(out->chosenName, "Cut");
    EXPECT_TRUE(Key(*out, 'z', 'Z', true));
    EXPECT_EQ(NameOf(4), "") << "undo goes back to before the commit, not the recall";

    // A press outside the dot's rectangle does nothing but is taken.
    CElement* hit = nullptr;
    EXPECT_EQ(FiveFavsDotProc(outPanel->Dot(1), &hit, C2iVector(10, 2), nullptr), 0);
    EXPECT_EQ(hit, outPanel->Dot(1));
    EXPECT_EQ(outPanel->current, 2);
    ASSERT_EQ(out->Close(), 0);
}

}  // namespace
}  // namespace orvane::test
