// The transition dialogs: set-up on the edit room's elements, the speed
// knob's scale, which slides a choice goes into, what a slide shows when
// the dialog comes to it, opening and closing, and the commit with its
// undo and redo.
#include "TransDlgTestSupport.h"

#include "dialogs/CTransFav.h"
#include "dialogs/CUndoTransitionData.h"
#include "widgets/CPopUpMenu.h"
#include "shell/CUndoData.h"

#include <links/CImLink.h>

#include <elements/CCoElement.h>
#include <elements/CIxImage.h>

#include <foundation/CHolder.h>
#include <foundation/CSpoolTable.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Both dialogs are set up by the same base code on different elements, so one loop checks what
// they share and the lines after it what differs.
TEST_F(TransDlgTest, SetupFindsTheElementsAndListsEveryTransition)
{
    // The cast gives both entries the same pointer type, which the braced list needs.
    for (CInTransDlg* d : {in.get(), static_cast<CInTransDlg*>(out.get())}) {
        ASSERT_TRUE(d->dialog && d->done && d->dice && d->turtle && d->hare && d->sliderButton && d->list);
        EXPECT_EQ(d->cellTable->Count(), static_cast<unsigned long>(manager->TransitionCount()));
        EXPECT_EQ(d->list->ListMenu()->ItemCount(), manager->TransitionCount());
        EXPECT_EQ(d->list->rowHeight, 21);
        // The window shows six rows of 21, 126 in all; the remaining rows are reached by
        // scrolling.
        EXPECT_EQ(d->listWindow->Location().Height(), 6 * 21);
        EXPECT_FLOAT_EQ(d->dice->ImOpacity(), 0.3f);
        EXPECT_EQ(d->SelectedName(), nullptr);
    }
    // The in dialog keeps the dialog base's buttons in the base's fields,
    // the out dialog in its own; both hidden.
    ASSERT_TRUE(in->okButton && in->cancelButton);
    // The buttons exist but stay hidden, so a test for a null pointer does not tell whether they
    // can be seen.
    EXPECT_FALSE(in->okButton->Shown());
    EXPECT_FALSE(in->cancelButton->Shown());
    EXPECT_EQ(out->okButton, nullptr);
    ASSERT_TRUE(out->outOkButton && out->outCancelButton);
    EXPECT_FALSE(out->outOkButton->Shown());
    // Only the in dialog centres its lever and shifts its list window.
    EXPECT_EQ(in->scrollButton->Location().top, 126 / 2 - 10 / 2);
    // The in dialog's lever rests at 63 - 5 = 58, the middle of the 126 high bar for a lever 10
    // high; the out dialog's stays at the top.
    EXPECT_EQ(out->scrollButton->Location().top, 0);
    EXPECT_EQ(in->listWindow->Location().left, in->scrollBar->Location().left + 10);
    EXPECT_EQ(out->listWindow->Location().left, out->scrollBar->Location().left);
    // Handlers receive just an element and find their dialog through it. An element outside both
    // dialogs gives null, so the result has to be checked.
    EXPECT_EQ(CInTransDlg::DialogOf(in->sliderButton), in.get());
    EXPECT_EQ(CInTransDlg::DialogOf(out->done), out.get());
    EXPECT_EQ(CInTransDlg::DialogOf(room.Find("central imel")), nullptr);
}

TEST_F(TransDlgTest, SetupStopsAtAMissingElement)
{
    CInTransDlg other;
    // With the name changed, the lookup inside the panel finds nothing, and Setup has to give an
    // error instead of going on with a null element.
    room.Find("in trans dialog|slider button")->SetName("renamed");
    EXPECT_EQ(other.Setup(inPanel.get()), kUlvraErrUnexpectedType);
    // The dialogs go before the room's elements, which hold their lists.
    in.reset();
    out.reset();
    room.Close();
    COutTransDlg lost;
    EXPECT_EQ(lost.Setup(outPanel.get()), kUlvraErrUnexpectedType) << "no edit room";
}

// The knob's left edge runs from -2 to 102, so speed is (left + 2) / 104: at 24 that is 26 / 104 =
// 0.25. The other way round, 0.24 * 104 - 2 = 22.96 is cut to 22, so a placed speed can read back
// slightly lower.
TEST_F(TransDlgTest, TheKnobsPlaceIsTheSpeed)
{
    struct Case {
        long left;
        float speed;
    };
    for (const Case c : {Case{-2, 0.0f}, Case{102, 1.0f}, Case{50, 0.5f}, Case{24, 0.25f}}) {
        const CiRect r = in->sliderButton->Location();
        // The rectangle takes top, left, bottom, right; the width is added to the new left edge so
        // that the knob moves without being stretched.
        in->sliderButton->SetLocation(CiRect(r.top, c.left, r.bottom, c.left + r.Width()), 0);
        EXPECT_NEAR(in->KnobSpeed(), c.speed, 1e-6f) << c.left;
    }
    for (const Case c : {Case{-2, 0.0f}, Case{102, 1.0f}, Case{50, 0.5f}, Case{22, 0.24f}}) {  // 22.96 truncated
        in->PlaceKnob(c.speed);
        EXPECT_EQ(in->sliderButton->Location().left, c.left) << c.speed;
        EXPECT_EQ(in->sliderButton->Location().Width(), 8) << "the knob keeps its size";
        EXPECT_EQ(in->sliderButton->Location().top, 0) << "and its height";
    }
    // A press on the track near the turtle end is the slowest speed; the
    // slides keep theirs until a commit.
    Name(3, "Cut", 0.7f);
    // With slide 4 marked, slide 3 is the one an in choice would change, so its speed is the one
    // to watch.
    Mark({4});
    CElement* hit = nullptr;
    EXPECT_EQ(in->OnSpeedTrackPress(in->sliderBase, &hit, C2iVector(3, 5), nullptr), 0);
    EXPECT_EQ(in->sliderButton->Location().left, -2);
    EXPECT_FLOAT_EQ(Slide(3)->speed, 0.7f);
    // A press far beyond the track's end stops at the knob's upper limit.
    EXPECT_EQ(in->OnSpeedTrackPress(in->sliderBase, &hit, C2iVector(200, 5), nullptr), 0);
    EXPECT_EQ(in->sliderButton->Location().left, 102);
}

// A slide stores the transition that leads out of it. The out dialog therefore writes into the
// marked slides and the in dialog into the slide before each: marks 2, 3, 5 change slides 1, 2, 4.
// The first slide has none before it, so an in choice there must change nothing and not step below
// index 0.
TEST_F(TransDlgTest, AChoiceGoesIntoTheSlidesOfTheDialogsKind)
{
    struct Case {
        bool outDialog;
        std::vector<unsigned long> marked;
        std::vector<unsigned long> changed;
    };
    const Case cases[] = {
        {false, {2, 3, 5}, {1, 2, 4}},
        {true, {2, 3, 5}, {2, 3, 5}},
        {false, {0}, {}},  // the first slide has no in transition
        {true, {0}, {0}},
    };
    for (const Case& c : cases) {
        // Every slide used is emptied for each row, so that "Cut" can come from this row's choice
        // alone.
        for (unsigned long i = 0; i < 8; ++i)
            Name(i, "", 0.5f);
        Mark({});
        for (unsigned long i : c.marked)
            Slide(i)->state = CSeqElement::kCurrent;
        CInTransDlg& d = c.outDialog ? *out : *in;
        // Called directly, without the list or a commit, so just the choice of slides is tested
        // and no undo record is involved.
        d.ApplyTransition("Cut", 0.25f);
        std::vector<unsigned long> changed;
        for (unsigned long i = 0; i < 8; ++i) {
            if (NameOf(i) == "Cut") {
                changed.push_back(i);
                EXPECT_FLOAT_EQ(Slide(i)->speed, 0.25f) << i;
            }
        }
        EXPECT_EQ(changed, c.changed) << (c.outDialog ? "out" : "in");
    }
}

// The show counts as modified when a choice reached a slide and there are pictures. In the first
// row slide 1 is changed but all slides are blank, and the flag stays clear; in the last, pictures
// exist but no slide comes before the first.
TEST_F(TransDlgTest, AChoiceMarksAShowWithPicturesChanged)
{
    CImLink link;
    struct Case {
        bool outDialog;
        unsigned long pictures;  // slides 0 .. pictures - 1 hold one
        std::vector<unsigned long> marked;
        bool modified;
    };
    const Case cases[] = {
        {true, 0, {1}, false},   // blank slides only
        {true, 1, {0}, true},    // the one picture's transition is kept
        {false, 1, {1}, true},   // the blank slide after it: the picture's again
        {true, 2, {1}, true},
        {false, 2, {0}, false},  // nothing before the first slide: nothing changed
    };
    for (const Case& c : cases) {
        for (unsigned long i = 0; i < 3; ++i)
            Slide(i)->SetPicture(i < c.pictures ? &link : nullptr, nullptr);
        // Cleared for each row, since a choice can set the flag and an earlier row's result would
        // otherwise remain.
        GetNanoFilmstrip()->modified = false;
        Mark({});
        for (unsigned long i : c.marked)
            Slide(i)->state = CSeqElement::kCurrent;
        (c.outDialog ? static_cast<CInTransDlg&>(*out) : *in).ApplyTransition("Cut", 0.5f);
        EXPECT_EQ(GetNanoFilmstrip()->modified, c.modified) << c.pictures << (c.outDialog ? " out" : " in");
    }
    // The link is local to this test, so the slides give up their pointers to it before it goes.
    for (unsigned long i = 0; i < 3; ++i)
        Slide(i)->SetPicture(nullptr, nullptr);
}

// Shows the reading side of the same rule: the in dialog displays the transition of the slide
// before the current one, the out dialog that of the current slide. An empty name selects the
// default transition's row, whereas an unknown name selects none.
TEST_F(TransDlgTest, TheDialogShowsTheEditedSlidesTransition)
{
    struct Case {
        bool outDialog;
        long current;
        const char* stored;
        float speed;
        const char* selected;  // "" for no row
    };
    const Case cases[] = {
        {false, 0, "Cut", 0.2f, ""},  // no slide before the first
        {false, 3, "Cut", 0.75f, "Cut"},  // slide 2's transition
        {true, 3, "Cut", 0.75f, "Cut"},   // slide 3's own
        {true, 3, "", 0.5f, "Dissolve"},  // empty: the manager's default
        {true, 3, "No Such Transition", 0.5f, ""},
    };
    for (const Case& c : cases) {
        SetCurrent(c.current);
        // For the in dialog on the first slide this stays at 0, so "Cut" is stored in that very
        // slide; the dialog must not show it, because it is not an in transition.
        const unsigned long edited = c.outDialog ? c.current : (c.current > 0 ? c.current - 1 : 0);
        Name(edited, c.stored, c.speed);
        CInTransDlg& d = c.outDialog ? *out : *in;
        // Some other row is selected first, so that an expected empty selection proves the old one
        // was cleared.
        d.list->SelectIndex(2);
        d.ShowSlideTransition();
        EXPECT_EQ(Selected(d), c.selected) << c.stored;
        if (*c.selected) {
            // The knob stands on whole pixels, each worth 1/104 or about 0.0096, so a tolerance of
            // 0.01 covers the truncation.
            EXPECT_NEAR(d.KnobSpeed(), c.speed, 0.01f) << c.stored;
        }
    }
}

// An open dialog borrows its panel: it hides the panel's frame, routes the dots to itself and
// takes over presses on the preview. Close has to undo each of these, or the panel would go on
// calling a closed dialog.
TEST_F(TransDlgTest, OpeningTakesThePanelOverAndClosingGivesItBack)
{
    CImElement* preview = dynamic_cast<CImElement*>(room.Find("prev trans panel|prev imel"));
    ASSERT_NE(preview, nullptr);
    // A recognisable procedure is put in first, so that Close can be seen to restore the former
    // one and not just clear it.
    preview->SetButtonProc(&FiveFavsDotProc);
    ASSERT_EQ(in->Open(), 0);
    EXPECT_EQ(EditDialogState, kEditDialogInTransition);
    EXPECT_TRUE(in->dialog->Shown());
    EXPECT_FALSE(room.Find("prev trans panel|trans left")->Shown());
    EXPECT_FALSE(room.Find("prev trans panel|trans bottom")->Shown());
    // The other panel keeps its frame, since the in dialog covers its own panel alone.
    EXPECT_TRUE(room.Find("next trans panel|trans left")->Shown());
    EXPECT_NE(inPanel->dialogProc, nullptr);
    EXPECT_EQ(outPanel->dialogProc, nullptr);
    EXPECT_EQ(preview->ButtonProc(), &InPreviewPressProc);
    ASSERT_EQ(in->Close(), 0);
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_FALSE(in->dialog->Shown());
    EXPECT_TRUE(room.Find("prev trans panel|trans left")->Shown());
    EXPECT_EQ(inPanel->dialogProc, nullptr);
    EXPECT_EQ(preview->ButtonProc(), &FiveFavsDotProc);
    EXPECT_EQ(preview->PointerProc(), nullptr);

    ASSERT_EQ(out->Open(), 0);
    EXPECT_EQ(EditDialogState, kEditDialogOutTransition);
    EXPECT_FALSE(room.Find("next trans panel|trans top")->Shown());
    EXPECT_EQ(room.Find("next trans panel|next imel")->ButtonProc(), &OutPreviewPressProc);
    // Dismiss closes and leaves no dot highlighted.
    outPanel->Highlight(1);
    out->Dismiss();
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_EQ(outPanel->Dot(1)->ImageIndex(), CFiveFavs::kStoredImage);
}

// Adds access to the application's one undo record, which the dialogs share with other actions,
// and a release function that counts its calls.
class TransUndoTest : public TransDlgTest {
protected:
    CUndoData& Record() { return app->UndoData(); }
    static long Other(CUndoData*) { return 0; }
    static void OtherFree(CUndoData*) { ++freed; }
    // Static because the release function is a plain function pointer with no fixture to reach; it
    // keeps its value between tests, so each test that reads it sets it to 0 first.
    static inline int freed = 0;
    unsigned long UndoCount(const CInTransDlg& d) const { return d.undoTable->Count(); }
};

// The table holds the slides' former transitions. Undo exchanges them with the present ones, so
// the same table serves redo afterwards, and one of canUndo and canRedo is set at a time.
TEST_F(TransUndoTest, ACommitRecordsTheOldTransitionsAndUndoRedoAlternate)
{
    SetCurrent(4);
    Mark({4});
    Name(3, "Cut", 0.2f);
    // Another action occupies the record first, so that the commit has to release its data before
    // taking over.
    RecordUndoAction(Record(), "other", 7, nullptr, &OtherFree);
    // Reset after recording, so that what the recording itself may have released is not counted.
    freed = 0;
    in->list->SelectByName("Dissolve");
    in->PlaceKnob(0.75f);
    in->Commit();
    EXPECT_EQ(freed, 1) << "the previous action let go of its data";
    EXPECT_EQ(NameOf(3), "Dissolve");
    EXPECT_NEAR(Slide(3)->speed, 0.75f, 0.01f);
    EXPECT_EQ(Record().type, 2);
    EXPECT_STREQ(Record().label, "");
    // The record keeps the dialog's bare address to find its way back, so it must not outlast the
    // dialog.
    EXPECT_EQ(Record().data[0], reinterpret_cast<intptr_t>(in.get()));
    EXPECT_EQ(Record().canUndo, 1);
    EXPECT_EQ(Record().canRedo, 0);
    ASSERT_EQ(UndoCount(*in), 1u);
    {
        // The table is held while it is indexed, and the braces end the hold before undo works on
        // the same table.
        CHolder hold(in->undoTable);
        EXPECT_EQ((*in->undoTable)[0]->slide, Slide(3));
    }

    UndoAction(Record());
    EXPECT_EQ(NameOf(3), "Cut");
    EXPECT_FLOAT_EQ(Slide(3)->speed, 0.2f);
    EXPECT_EQ(Selected(*in), "Cut") << "the dialog shows the slide again";
    EXPECT_EQ(Record().canUndo, 0);
    EXPECT_EQ(Record().canRedo, 1);
    EXPECT_EQ(UndoCount(*in), 1u) << "turning the record keeps its table";

    RedoAction(Record());
    EXPECT_EQ(NameOf(3), "Dissolve");
    EXPECT_NEAR(Slide(3)->speed, 0.75f, 0.01f);
    EXPECT_EQ(Record().canUndo, 1);
    EXPECT_EQ(Record().canRedo, 0);

    // Another action takes the record: the dialog's records go.
    RecordUndoAction(Record(), "other", 7, nullptr, nullptr);
    // Giving up the record empties the table, so the dialog keeps no slide pointers that nothing
    // can use any more.
    EXPECT_EQ(UndoCount(*in), 0u);
}

// Without a selected row the commit must stop before it touches the slides or the record. The
// other action still owns the record, type 7 and unreleased, and can still be undone.
TEST_F(TransUndoTest, ACommitWithoutARowChangesNothing)
{
    SetCurrent(4);
    Mark({4});
    Name(3, "Cut", 0.2f);
    RecordUndoAction(Record(), "other", 7, nullptr, &OtherFree);
    freed = 0;
    in->list->SelectIndex(-1);
    in->Commit();
    EXPECT_EQ(NameOf(3), "Cut");
    EXPECT_EQ(Record().type, 7);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(in->chosenName, nullptr);
}

// The recorded slides are the marked ones and the current one, in slide order, even when the
// current slide is not marked. Recording more than was changed does no harm: undo gives slide 0
// back what it already has.
TEST_F(TransUndoTest, TheOutDialogRecordsTheMarkedAndTheCurrentSlides)
{
    SetCurrent(0);
    Mark({2, 5});
    out->list->SelectByName("Cut");
    out->Commit();
    std::vector<CSeqElement*> recorded;
    {
        // The hold covers the whole loop, because every pass indexes the table; the slide pointers
        // are copied out and compared after it ends.
        CHolder hold(out->undoTable);
        for (unsigned long i = 0; i < out->undoTable->Count(); ++i)
            recorded.push_back((*out->undoTable)[i]->slide);
    }
    EXPECT_EQ(recorded, (std::vector<CSeqElement*>{Slide(0), Slide(2), Slide(5)}));
    // Slide 0 is recorded but, not marked, keeps its transition.
    EXPECT_EQ(NameOf(0), "");
    EXPECT_EQ(NameOf(5), "Cut");
}

// The record points at the dialog and at its undo procedure. Destroying the dialog must clear both
// procedures, or a later undo would run on a dialog that no longer exists.
TEST_F(TransUndoTest, ADialogThatGoesTakesItsUndoRecordWithIt)
{
    SetCurrent(2);
    Mark({2});
    out->list->SelectByName("Cut");
    out->Commit();
    ASSERT_EQ(Record().undo, &UndoTransitionsProc);
    out.reset();
    EXPECT_EQ(Record().undo, nullptr);
    EXPECT_EQ(Record().release, nullptr);
    // With the record cleared this has to pass without effect; reaching the destroyed dialog would
    // show up here.
    UndoAction(Record());
}

}  // namespace
}  // namespace orvane::test
