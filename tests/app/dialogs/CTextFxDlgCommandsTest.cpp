// The style commands of the text fx dialog on a laid-out page: each one as
// a row of a table, the selected text changed and the other not, with the
// undo and redo of those that record one; the nine places of the selection
// and their undo; dragging texts; the fade toggles; the dice.
#include "dialogs/CTextFxDlg.h"

#include "widgets/CPopUpMenu.h"
#include "shell/CUndoData.h"

#include "TextFxTestSupport.h"

#include <elements/CElDragRecord.h>

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// What a text looks like on the page: its place and its pixels.
struct Look {
    CiRect at;
    std::vector<uint32_t> pixels;
    bool operator==(const Look& o) const { return at == o.at && pixels == o.pixels; }
};

// Gives the tests two texts on a laid-out page: chosen is selected but not being edited, other is
// not selected. A test runs a command and compares the two.
class TextFxCommandsTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would go on with a dialog that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        dialog->elementKeys = 1;
        // Two lines, so that alignment and line spacing show.
        chosen = Make("Alpha\rbe", CTextInfo::kLeft);
        other = Make("Other", CTextInfo::kLeft);
        ASSERT_TRUE(chosen && other);
        MoveTo(chosen, 20, 20);
        MoveTo(other, 20, 150);
        // The typed texts' rectangles follow their elements.
        for (CTxElem* t : {chosen, other}) {
            const CiRect r = ElementOf(t)->Location();
            t->MoveRect(r.top, r.left, r.bottom, r.right);
        }
        // Selecting the text starts its edit as well. Ending the edit at once leaves the text
        // selected, which is the state the commands work on.
        ASSERT_EQ(dialog->SetTextSelected(ElementOf(chosen), 1), 0);
        ASSERT_EQ(dialog->EndTextEdit(), 0);
    }
    void TearDown() override
    {
        // The undo record can still refer to this page's texts, so it is dropped before the base
        // TearDown runs. It may be null here, while Undo() dereferences it unchecked.
        if (CUndoData* record = CTextFxDlg::UndoRecord())
            DropUndoAction(*record, 0);
        TextFxTest::TearDown();
    }
    Look LookOf(CTxElem* text) { return {ElementOf(text)->Location(), Rendered(ElementOf(text), 1)}; }
    static CUndoData& Undo() { return *CTextFxDlg::UndoRecord(); }

    CTxElem* chosen = nullptr;
    CTxElem* other = nullptr;
};

TEST_F(TextFxCommandsTest, EachStyleCommandChangesTheSelectionAndUndoesWhenItRecordsAnUndo)
{
    LOGFONTA serif{};
    // FindFace answers a negative number for a missing face, so a second name is tried. The index
    // is looked up once and reused for the rebuilt fixtures, which have to number the faces alike.
    const long serifIndex = fonts->FindFace("DejaVu Serif") >= 0 ? fonts->FindFace("DejaVu Serif")
                                                                  : fonts->FindFace("Liberation Serif");
    ASSERT_GE(serifIndex, 0) << "a second face is installed";
    ASSERT_TRUE(fonts->Font(serifIndex, serif));
    // The lambdas capture by reference, so dialog and serif are read when a command runs, after
    // the loop has replaced the fixture. The two spacing commands take hundredths: 250 gives 2.5
    // and 300 gives 3.0.
    struct Row {
        const char* name;
        std::function<long()> command;
        // This has to be false for the starting style, because it is expected to fail after an
        // undo and to hold again after a redo.
        std::function<bool(const CTextInfo&)> changed;  // of the text's style and of the dialog's
        long undoType;  // -1: the command records none
    } rows[] = {
        {"size", [&] { return dialog->SetFontSize(60); }, [](const CTextInfo& s) { return s.size == 60; }, -1},
        {"letter spacing", [&] { return dialog->SetLetterSpacing(250); },
            [](const CTextInfo& s) { return s.letterSpacing == 2.5f; }, -1},
        {"line spacing", [&] { return dialog->SetLineSpacing(300); },
            [](const CTextInfo& s) { return s.lineSpacing == 3.0f; }, -1},
        {"shadow", [&] { return dialog->SetShadow(0); }, [](const CTextInfo& s) { return s.shadowOpacity == 0.0f; },
            -1},
        {"bold", [&] { return dialog->ToggleBold(); }, [](const CTextInfo& s) { return s.bold == 1; }, -1},
        {"italic", [&] { return dialog->ToggleItalic(); }, [](const CTextInfo& s) { return s.italic == 1; }, -1},
        {"underline", [&] { return dialog->ToggleUnderline(); }, [](const CTextInfo& s) { return s.underline == 1; },
            -1},
        {"alignment", [&] { return dialog->AlignRight(); },
            [](const CTextInfo& s) { return s.alignment == CTextInfo::kRight; }, CTextFxDlg::kUndoAlign},
        {"font", [&] { return dialog->SelectFont(serifIndex); },
            [&](const CTextInfo& s) { return s.fontIndex == serifIndex && std::string(s.faceName) == serif.lfFaceName; },
            CTextFxDlg::kUndoFont},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh page for the row, so that neither the style nor the undo record of the row
        // before reaches it. The last page is left for the framework's own TearDown.
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const Look before = LookOf(chosen);
        const Look otherBefore = LookOf(other);
        ASSERT_EQ(row.command(), 0);
        EXPECT_TRUE(row.changed(*chosen->Text()->Style()));
        // The style of the next new text has it too.
        EXPECT_TRUE(row.changed(*dialog->textStyle));
        const Look after = LookOf(chosen);
        EXPECT_FALSE(after == before);
        EXPECT_TRUE(LookOf(other) == otherBefore) << "a text that is not selected stays";
        if (row.undoType < 0) {
            EXPECT_FALSE(Undo().canUndo);
            continue;
        }
        EXPECT_EQ(Undo().type, row.undoType);
        ASSERT_TRUE(Undo().canUndo);
        UndoAction(Undo());
        EXPECT_TRUE(LookOf(chosen) == before);
        EXPECT_FALSE(row.changed(*chosen->Text()->Style()));
        EXPECT_TRUE(Undo().canRedo);
        RedoAction(Undo());
        EXPECT_TRUE(LookOf(chosen) == after);
        EXPECT_TRUE(row.changed(*chosen->Text()->Style()));
    }
}

TEST_F(TextFxCommandsTest, SizesAreHeldAtFourHundred)
{
    ASSERT_EQ(dialog->SetFontSize(1000), 0);
    EXPECT_EQ(dialog->textStyle->size, 400);
    EXPECT_EQ(chosen->Text()->Style()->size, 400);
    // Scaling the selection leaves the style of new text alone.
    const struct {
        long size;
        float percent;
        long expected;
    } scales[] = {{80, 400.0f, 320}, {150, 400.0f, 400}, {33, 50.0f, 16}, {10, 25.0f, 2}};
    // The result is size times percent over 100, without its fraction and held at 400: 33 at 50
    // gives 16.5 and so 16, 10 at 25 gives 2.5 and so 2, and 150 at 400 would be 600 and stops at
    // 400.
    for (const auto& c : scales) {
        chosen->Text()->Style()->size = c.size;
        dialog->textStyle->size = 24;
        ASSERT_EQ(dialog->ScaleSelectionFontSize(c.percent), 0);
        EXPECT_EQ(chosen->Text()->Style()->size, c.expected) << c.size << " at " << c.percent;
        EXPECT_EQ(chosen->Text()->Style()->previousSize, c.size);
        EXPECT_EQ(dialog->textStyle->size, 24);
    }
}

TEST_F(TextFxCommandsTest, TheNinePlacesOfARectangle)
{
    // A 100 x 40 rectangle in a 401 x 301 area.
    const CiRect r(10, 20, 50, 120);
    // The places count row by row: k % 3 is the column, k / 3 the row. Right is 401 - 100 = 301,
    // bottom 301 - 40 = 261, the middle 200 - 50 = 150 across and 150 - 20 = 130 down. 9 and -1
    // lie outside and fall back to the top left.
    const struct {
        long k, left, top;
    } places[] = {
        {0, 0, 0}, {1, 150, 0}, {2, 301, 0}, {3, 0, 130}, {4, 150, 130}, {5, 301, 130},
        {6, 0, 261}, {7, 150, 261}, {8, 301, 261}, {9, 0, 0}, {-1, 0, 0},
    };
    // The rectangle's size counts, not its own place. For the 7 x 7 square below, 10 / 2 - 7 / 2
    // is 5 - 3 = 2, where (10 - 7) / 2 would give 1.
    for (const auto& p : places) {
        const CiRect placed = CTextFxDlg::PlaceRect(r, p.k, 401, 301);
        EXPECT_EQ(placed, CiRect(p.top, p.left, p.top + 40, p.left + 100)) << p.k;
    }
    // Odd sizes halve toward zero before the middle is taken.
    EXPECT_EQ(CTextFxDlg::PlaceRect(CiRect(0, 0, 7, 7), 4, 10, 10), CiRect(2, 2, 9, 9));
}

TEST_F(TextFxCommandsTest, ThePositionMenuMovesTheSelectionAndUndoMovesItBack)
{
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(other), 1), 0);
    const CiRect a = ElementOf(chosen)->Location();
    const CiRect b = ElementOf(other)->Location();
    const CiRect both = CiRect::Union(a, b);
    // Bottom right: the union's corner on the preview's.
    ASSERT_EQ(dialog->MoveSelectionTo(8), 0);
    // The selection moves as one block: the preview is 320 x 240, and both texts get the same dx
    // and dy, so they keep their distance from one another.
    const long dx = 320 - both.right;
    const long dy = 240 - both.bottom;
    EXPECT_EQ(ElementOf(chosen)->Location(), CiRect(a.top + dy, a.left + dx, a.bottom + dy, a.right + dx));
    EXPECT_EQ(ElementOf(other)->Location(), CiRect(b.top + dy, b.left + dx, b.bottom + dy, b.right + dx));
    EXPECT_EQ(chosen->Rect(), ElementOf(chosen)->Location());
    EXPECT_EQ(Undo().type, CTextFxDlg::kUndoPlace);
    UndoAction(Undo());
    EXPECT_EQ(ElementOf(chosen)->Location(), a);
    EXPECT_EQ(ElementOf(other)->Location(), b);
    RedoAction(Undo());
    EXPECT_EQ(ElementOf(chosen)->Location().TopLeft(), C2iVector(a.left + dx, a.top + dy));
    // Nothing selected: nothing moves.
    dialog->SelectEveryText(0);
    const CiRect still = ElementOf(chosen)->Location();
    ASSERT_EQ(dialog->MoveSelectionTo(0), 0);
    EXPECT_EQ(ElementOf(chosen)->Location(), still);
}

TEST_F(TextFxCommandsTest, DraggedTextsAreTakenByTheLayerAndTheDragIsUndone)
{
    dialog->textLayer->SetCustomProc(&CTextFxDlg::TextLayerDropProc);
    CElement* root = app->MainCanvas()->Root();
    const CiRect home = ElementOf(chosen)->Location();
    // The drop point is in root coordinates and decides who takes the drag, not where the text
    // lands: that is home plus the (30, 12) of MoveBy.
    const C2iVector onLayer = dialog->textLayer->LocalToRoot(C2iVector(100, 100));

    CElDragRecord drag(CTextFxDlg::kTextDrag, ElementOf(chosen), dialog->textLayer);
    drag.AddItem(ElementOf(chosen), dialog->textLayer);
    drag.Start(root);
    // The undo record and the old place are made when the drag starts, since after a move the
    // element can no longer tell where it was.
    EXPECT_EQ(Undo().type, CTextFxDlg::kUndoDrag);
    EXPECT_EQ(chosen->PreviousRect(), home);
    drag.MoveBy(C2iVector(30, 12));
    EXPECT_EQ(drag.Drop(root, onLayer), dialog->textLayer);
    const CiRect moved(home.top + 12, home.left + 30, home.bottom + 12, home.right + 30);
    EXPECT_EQ(ElementOf(chosen)->Location(), moved);
    EXPECT_EQ(chosen->Rect(), moved);
    EXPECT_EQ(chosen->PreviousRect(), home);
    UndoAction(Undo());
    EXPECT_EQ(ElementOf(chosen)->Location(), home);
    RedoAction(Undo());
    EXPECT_EQ(ElementOf(chosen)->Location(), moved);

    // Dropped off the page: it goes back where it was.
    CElDragRecord away(CTextFxDlg::kTextDrag, ElementOf(chosen), dialog->textLayer);
    away.AddItem(ElementOf(chosen), dialog->textLayer);
    away.Start(root);
    away.MoveBy(C2iVector(400, 0));
    // No element takes the drop, so the answer is null. The text returns to where this drag began,
    // which is moved and not home.
    EXPECT_EQ(away.Drop(root, C2iVector(1, 1)), nullptr);
    EXPECT_EQ(ElementOf(chosen)->Location(), moved);
    // A hidden layer takes no drags.
    dialog->textLayer->Hide(0);
    CElement* hit = nullptr;
    CElDragRecord hidden(CTextFxDlg::kTextDrag, ElementOf(chosen), dialog->textLayer);
    hidden.AddItem(ElementOf(chosen), dialog->textLayer);
    // The layer is asked directly, without a drag under way. Its refusal is no error: the answer
    // is 0 and hit stays null.
    EXPECT_EQ(dialog->OnTextLayerDrop(dialog->textLayer, &hit, C2iVector(5, 5), &hidden), 0);
    EXPECT_EQ(hit, nullptr);
}

TEST_F(TextFxCommandsTest, TheFadeTogglesFlipAndTheEditedTextTakesThem)
{
    // SetUp ended the edit but left the text selected, so it is deselected and selected again to
    // become the edited text.
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(chosen), 0), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(chosen), 1), 0);
    ASSERT_EQ(CTextFxDlg::s_editedText, ElementOf(chosen));
    const struct {
        unsigned char in;
        unsigned char expected;
    } presses[] = {{1, 1}, {1, 0}, {0, 1}, {1, 1}};
    // The toggles keep their state from row to row, so the order counts: in goes on, then off, out
    // goes on, and in goes on again. The last row would end at 0 if the out press had flipped in
    // as well.
    for (const auto& p : presses) {
        ASSERT_EQ(dialog->ToggleFade(p.in), 0);
        CImElement* toggle = p.in ? dialog->fxInFade : dialog->fxOutFade;
        EXPECT_EQ(toggle->UserData(0), p.expected);
        EXPECT_EQ(toggle->ImageIndex(), long(p.expected));
        EXPECT_EQ(p.in ? chosen->entryOptionA : chosen->ExitSpec().optionA, p.expected);
    }
    EXPECT_TRUE(chosen->RenewPending());
}

class TextFxDiceTest : public TextFxAnimationsTest {
protected:
    void SetUp() override
    {
        TextFxAnimationsTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(40);
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    }
    void TearDown() override
    {
        // The hook points at a Later on the test's stack. A failed ASSERT leaves the test before
        // the hook is taken off there, so it is taken off here too.
        Win32SetInputHook(nullptr, nullptr);
        TextFxAnimationsTest::TearDown();
    }
    // A key comes after the program has looked at its input this often.
    struct Later {
        int polls;
    };
    static void Hook(void* self)
    {
        auto* later = static_cast<Later*>(self);
        // The count is tested before it drops, so with 200 the key goes down on the 201st call.
        // Afterwards the count is below zero and the key is not injected again.
        if (later->polls-- == 0)
            Win32InjectKey('K', TRUE);
    }
};

TEST_F(TextFxDiceTest, TheDiceShowRandomPairsUntilTheUserActsAndLeaveNoSample)
{
    Later later{200};
    Win32SetInputHook(&Hook, &later);
    ASSERT_EQ(dialog->Dice(), 0);
    Win32SetInputHook(nullptr, nullptr);
    // The key is still down from the hook. Left so, it could end the next run of the dice at once.
    Win32InjectKey('K', FALSE);
    EXPECT_EQ(dialog->page->ElementCount(), 0u) << "the sample goes";
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);
    // The names shown are those of a pair the dice chose.
    EXPECT_NE(manager->RecordByDisplayName(dialog->currentFxIn->Text().c_str()), nullptr);
    EXPECT_NE(manager->RecordByDisplayName(dialog->currentFxOut->Text().c_str()), nullptr);

    // While a text is typed the dice give it their last pair.
    dialog->elementKeys = 1;
    Type("Dice");
    CTxElem* edited = Edited();
    ASSERT_NE(edited, nullptr);
    Later again{200};
    Win32SetInputHook(&Hook, &again);
    ASSERT_EQ(dialog->Dice(), 0);
    Win32SetInputHook(nullptr, nullptr);
    Win32InjectKey('K', FALSE);
    EXPECT_EQ(dialog->page->ElementCount(), 1u);
    EXPECT_TRUE(CTextFxDlg::ElementOf(edited)->Shown());
    // The text stores the animation's name while the control shows its display name, so the two
    // are compared through the index in the manager.
    const long in = manager->IndexOfName(edited->EntryName());
    ASSERT_GE(in, 0);
    EXPECT_EQ(dialog->currentFxIn->Text(), manager->DisplayName(in));
}

}  // namespace
}  // namespace orvane::test
