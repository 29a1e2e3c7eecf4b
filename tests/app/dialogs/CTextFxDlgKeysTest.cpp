// The text fx dialog's keys: selecting, nudging (with the repeat of a held
// arrow key), deleting, cutting, copying and pasting texts through the
// application's undo record, the Enter key and typing, and the style parts
// and animation names the controls change on the selected texts.
#include "TextFxTestSupport.h"

#include "shell/CUndoData.h"

#include <foundation/CReceiverData.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

// A key as the element layer hands it on: the character, the virtual key
// and the modifiers held.
class KeyRecord : public CReceiverData {
public:
    // One flag answers for both Control and Command, so a shortcut works whichever of the two the
    // dialog asks for. The character goes through unsigned char so that a value above 127 does not
    // turn negative.
    KeyRecord(char c, unsigned long vk, bool control = false, bool option = false)
        : control(control)
        , option(option)
    {
        SetMessage0(static_cast<unsigned char>(c));
        SetMessage1(vk);
    }
    bool ControlWasDown() const override { return control; }
    bool CommandWasDown() const override { return control; }
    bool OptionWasDown() const override { return option; }

private:
    bool control;
    bool option;
};

constexpr unsigned long kDelete = 46;
// These are the Win32 virtual key codes, equal to VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN. The held
// key test depends on that: it injects VK_RIGHT and presses kRight.
constexpr unsigned long kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// Hands key records straight to the dialog's key procedure, then looks at the elements, the page,
// the canvas and the undo record to see what the key did.
class TextFxKeysTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        // The canvas hands the keys to the texts until typing starts.
        dialog->elementKeys = 1;
    }
    void TearDown() override
    {
        // The hook goes first, since it points at an object on a test's stack that is gone by now.
        // Resetting the input lets go of keys that a failed assertion left held.
        Win32SetInputHook(nullptr, nullptr);
        Win32ResetInput();
        TextFxTest::TearDown();
    }
    // The key procedure's answer; the key is claimed when hit is the dialog.
    long Press(char c, unsigned long vk = 0, bool control = false, bool option = false, bool* claimed = nullptr)
    {
        KeyRecord key(c, vk, control, option);
        // hit starts null and is compared below with the text layer, the element the key was
        // handed to. The error code is a separate answer: a key that is left alone gives 0 and is
        // not claimed.
        CElement* hit = nullptr;
        const long err = CTextFxDlg::KeyProc(dialog->textLayer, &hit, &key);
        if (claimed)
            *claimed = hit == dialog->textLayer;
        return err;
    }
    CUndoData& Record() { return app->UndoData(); }
    // Three texts side by side, none selected.
    std::vector<CTxElem*> Three()
    {
        // The places are (10, 20), (100, 50) and (190, 80). The order here is the order on the
        // page, which the tests of selecting and pasting rely on. Make can answer null, so the
        // moves are guarded.
        std::vector<CTxElem*> texts = { Make("One"), Make("Two"), Make("Six") };
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i])
                MoveTo(texts[i], 10 + long(i) * 90, 20 + long(i) * 30);
        return texts;
    }
    static unsigned char State(const CTxElem* text) { return ElementOf(text)->State0(); }
    static bool Shown(const CTxElem* text) { return ElementOf(text)->Shown(); }
    static CiRect Place(const CTxElem* text) { return ElementOf(text)->Location(); }
    // Compares addresses and does not read through text. Ask it about living texts: a new text may
    // be made at the address of a freed one and would be taken for it.
    bool OnPage(const CTxElem* text) const
    {
        for (unsigned long i = 0; i < dialog->page->ElementCount(); ++i)
            if (dialog->page->Element(i) == text)
                return true;
        return false;
    }
};

TEST_F(TextFxKeysTest, KeysLeaveTheTextsAloneWhileTheCanvasHasThem)
{
    std::vector<CTxElem*> texts = Three();
    // State 2 marks the element as selected without going through SetTextSelected. It gives a
    // wrongly handled Delete or arrow something to hide or move.
    ElementOf(texts[0])->SetState0(2, 0);
    dialog->elementKeys = 0;
    const CiRect before = Place(texts[0]);
    for (unsigned long vk : { kDelete, kRight }) {
        bool claimed = true;
        EXPECT_EQ(Press(0, vk, false, false, &claimed), 0);
        EXPECT_FALSE(claimed);
    }
    EXPECT_EQ(Press('a', 0, true), 0);
    EXPECT_TRUE(Shown(texts[0]));
    EXPECT_EQ(Place(texts[0]), before);
    EXPECT_EQ(State(texts[1]), 0);
    EXPECT_EQ(Record().undo, nullptr);
}

TEST_F(TextFxKeysTest, SelectAllDeselectAndInvertTellEveryChange)
{
    std::vector<CTxElem*> texts = Three();
    CTxElem* hidden = Make("Gone", CTextInfo::kLeft, 0);
    bool claimed = false;
    ASSERT_EQ(Press('A', 0, true, false, &claimed), 0);
    EXPECT_TRUE(claimed);
    for (CTxElem* t : texts)
        EXPECT_EQ(State(t), 2);
    // A hidden text is not part of the selection.
    EXPECT_EQ(State(hidden), 0);
    // The first newly selected text is the one being edited.
    EXPECT_EQ(Edited(), texts[0]);
    EXPECT_EQ(CanvasText(), "One");

    ASSERT_EQ(Press('d', 0, true), 0);
    for (CTxElem* t : texts)
        EXPECT_EQ(State(t), 0);
    EXPECT_EQ(Edited(), nullptr);

    // The edit follows: deselecting ends it, the text selected last (else
    // the first newly selected one) is edited.
    struct Case {
        std::vector<unsigned char> before, after;
        int edited;
    };
    // The results fit a walk in page order. In the first case text 0 loses the edit and text 1,
    // selected next, takes it. In the second, text 0 is selected while text 1 is still edited;
    // deselecting text 1 ends that edit, and text 2 starts the new one. -1 stands for no edit.
    const Case cases[] = {
        { { 2, 0, 2 }, { 0, 2, 0 }, 1 },
        { { 0, 2, 0 }, { 2, 0, 2 }, 2 },
        { { 2, 2, 2 }, { 0, 0, 0 }, -1 },
        { { 0, 0, 0 }, { 2, 2, 2 }, 0 },
    };
    for (const Case& c : cases) {
        // Deselecting ends the edit the case before may have left open, so this case's own
        // selections decide which text is edited.
        ASSERT_EQ(Press('d', 0, true), 0);
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[i]), c.before[i]), 0);
        ASSERT_EQ(Press('i', 0, true), 0);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(State(texts[i]), c.after[i]) << "text " << i;
        EXPECT_EQ(Edited(), c.edited < 0 ? nullptr : texts[size_t(c.edited)]);
    }
}

TEST_F(TextFxKeysTest, DeleteHidesUndoShowsRedoHidesAndANewActionRemovesForGood)
{
    std::vector<CTxElem*> texts = Three();
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[0]), 2), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[2]), 2), 0);
    // Text 0 was selected first and keeps the edit; selecting text 2 as well does not take it
    // over.
    ASSERT_EQ(Edited(), texts[0]);
    bool claimed = false;
    ASSERT_EQ(Press(0, kDelete, false, false, &claimed), 0);
    EXPECT_TRUE(claimed);
    EXPECT_FALSE(Shown(texts[0]));
    EXPECT_TRUE(Shown(texts[1]));
    EXPECT_FALSE(Shown(texts[2]));
    // The edit ended without taking the canvas into the text.
    EXPECT_EQ(Edited(), nullptr);
    EXPECT_EQ(CanvasText(), "");
    EXPECT_EQ(Record().type, CTextFxDlg::kUndoDelete);
    EXPECT_EQ(Record().label[0], 0);
    EXPECT_TRUE(Record().canUndo);
    EXPECT_FALSE(Record().canRedo);

    // Redo is refused while nothing was undone.
    ASSERT_EQ(Press('y', 0, true), 0);
    EXPECT_FALSE(Shown(texts[0]));
    EXPECT_TRUE(Record().canUndo);

    ASSERT_EQ(Press('z', 0, true), 0);
    EXPECT_TRUE(Shown(texts[0]) && Shown(texts[2]));
    EXPECT_FALSE(Record().canUndo);
    EXPECT_TRUE(Record().canRedo);
    // Redo hides what the delete hid, not what is selected now.
    ASSERT_EQ(Press('d', 0, true), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[1]), 2), 0);
    ASSERT_EQ(Press('Y', 0, true), 0);
    EXPECT_FALSE(Shown(texts[0]));
    EXPECT_TRUE(Shown(texts[1]));
    EXPECT_FALSE(Shown(texts[2]));
    EXPECT_TRUE(Record().canUndo);
    // Deleting hides the texts and leaves them on the page, so that undo has something to show
    // again.
    EXPECT_EQ(dialog->page->ElementCount(), 3u);

    // Any new action replaces the record: the hidden texts go for good.
    ASSERT_EQ(Press(0, kRight), 0);
    // The move replaces the delete's record, and with that record its two hidden texts leave the
    // page and the layer. texts[0] and texts[2] must not be used after this.
    EXPECT_EQ(dialog->page->ElementCount(), 1u);
    EXPECT_TRUE(OnPage(texts[1]));
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 1);
    EXPECT_EQ(Record().type, CTextFxDlg::kUndoMove);
}

TEST_F(TextFxKeysTest, AnUndoneDeleteStaysAndAClosedDialogKeepsItsTexts)
{
    std::vector<CTxElem*> texts = Three();
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[1]), 2), 0);
    // 8 is the virtual key code of Backspace, which deletes as the Delete key does.
    ASSERT_EQ(Press(0, 8), 0);
    ASSERT_EQ(Press('z', 0, true), 0);
    ASSERT_EQ(Press('d', 0, true), 0);
    // Nothing is selected, so the arrow moves no text but still replaces the record. The undone
    // delete has its text on show again, so dropping the record removes nothing and three stay.
    ASSERT_EQ(Press(0, kDown), 0);
    EXPECT_EQ(dialog->page->ElementCount(), 3u);
    EXPECT_TRUE(Shown(texts[1]));

    // Another room replaces the record while the dialog is closed: only the
    // deleted text goes, not every text the closed dialog no longer shows.
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[0]), 2), 0);
    ASSERT_EQ(Press(0, kDelete), 0);
    dialog->textLayer->Parent()->Hide(0);
    // Recording any other action drops the delete's record, and text 0 goes with it: three texts
    // become two.
    RecordUndoAction(Record(), "", 3, nullptr, nullptr);
    dialog->textLayer->Parent()->Show(0);
    // The deleted text is freed: the page is checked by what stays on it.
    EXPECT_EQ(dialog->page->ElementCount(), 2u);
    EXPECT_TRUE(OnPage(texts[1]) && OnPage(texts[2]));
}

TEST_F(TextFxKeysTest, CopyAndPasteTwiceLandExactlyOnTheOriginals)
{
    std::vector<CTxElem*> texts = Three();
    ElementOf(texts[0])->SetState0(2, 0);
    ElementOf(texts[2])->SetState0(2, 0);
    // One text gets an entry name and the other an exit name, so that losing either in the copy or
    // in the paste shows.
    texts[0]->SetEntryName("Zoom In");
    texts[2]->ExitSpec().SetName("Fly Out");
    ASSERT_EQ(Press('c', 0, true), 0);
    ASSERT_EQ(dialog->clipboard->Count(), 2u);
    // Copies carry no element and no animators.
    EXPECT_EQ((*dialog->clipboard)[0]->EditorElement(), nullptr);
    EXPECT_EQ((*dialog->clipboard)[0]->EntryAnimator(), nullptr);
    EXPECT_EQ((*dialog->clipboard)[0]->Rect(), Place(texts[0]));
    // The copy has a text object of its own, so it can live on when the original is changed or
    // removed.
    EXPECT_NE((*dialog->clipboard)[0]->Text(), texts[0]->Text());

    // The clipboard keeps its copies after a paste, so the second paste adds two more: 3 + 2 = 5,
    // then 3 + 4 = 7.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(Press('v', 0, true), 0);
        ASSERT_EQ(dialog->page->ElementCount(), 3u + 2u * unsigned(round));
        EXPECT_EQ(Record().type, CTextFxDlg::kUndoPaste);
        EXPECT_TRUE(Record().canUndo);
    }
    for (unsigned long i = 3; i < 7; ++i) {
        auto* pasted = dynamic_cast<CTxElem*>(dialog->page->Element(i));
        ASSERT_NE(pasted, nullptr);
        // Pasted texts go to the end of the page in the order they were copied: 3 and 5 come from
        // text 0, 4 and 6 from text 2.
        const CTxElem* from = (i % 2 == 1) ? texts[0] : texts[2];
        CElement* element = ElementOf(pasted);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->Parent(), dialog->textLayer);
        EXPECT_TRUE(element->Shown());
        EXPECT_EQ(element->Location(), Place(from)) << i;
        EXPECT_STREQ(pasted->Text()->Characters(), from->Text()->Characters());
        EXPECT_STREQ(pasted->EntryName(), from->EntryName());
        EXPECT_STREQ(pasted->ExitSpec().Name(), from->ExitSpec().Name());
        EXPECT_TRUE(pasted->RenewPending());
    }
    // Undo takes the last paste off the canvas, redo brings it back.
    CTxElem* last = dynamic_cast<CTxElem*>(dialog->page->Element(6));
    ASSERT_EQ(Press('z', 0, true), 0);
    EXPECT_FALSE(Shown(last));
    EXPECT_TRUE(Shown(texts[2]));
    ASSERT_EQ(Press('y', 0, true), 0);
    EXPECT_TRUE(Shown(last));
    // Undone and replaced, it is gone for good.
    ASSERT_EQ(Press('z', 0, true), 0);
    ASSERT_EQ(Press('d', 0, true), 0);
    // With nothing selected the arrow still replaces the paste's record. The two texts of the
    // second paste are hidden at that moment and go, 7 - 2 = 5, and last must not be used any
    // more.
    ASSERT_EQ(Press(0, kUp), 0);
    EXPECT_EQ(dialog->page->ElementCount(), 5u);
    // The clipboard outlives what it was copied from.
    EXPECT_EQ(dialog->clipboard->Count(), 2u);
}

TEST_F(TextFxKeysTest, CutHidesKeepsCopiesAndPastesBackInPlace)
{
    std::vector<CTxElem*> texts = Three();
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[1]), 2), 0);
    ASSERT_EQ(Press('x', 0, true), 0);
    EXPECT_FALSE(Shown(texts[1]));
    EXPECT_EQ(Record().type, CTextFxDlg::kUndoCut);
    ASSERT_EQ(dialog->clipboard->Count(), 1u);
    // Copying while the cut text is hidden copies nothing.
    ASSERT_EQ(Press('c', 0, true), 0);
    // A copy replaces what the clipboard held even when it finds no text to take, so the copy made
    // by the cut is lost here.
    EXPECT_EQ(dialog->clipboard->Count(), 0u);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[1]), 0), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(texts[0]), 2), 0);
    // This cut replaces the first one's record, so text 1 goes for good. The page then holds text
    // 0, hidden, and text 2, and the clipboard a copy of text 0.
    ASSERT_EQ(Press('x', 0, true), 0);
    // The paste replaces the cut's record: the cut text goes, its copy comes.
    ASSERT_EQ(Press('v', 0, true), 0);
    // The copy may be made where the cut text lay in memory, so the page is
    // checked by what stays on it, not by the cut text's old address.
    ASSERT_EQ(dialog->page->ElementCount(), 2u);
    EXPECT_EQ(dialog->page->Element(0), texts[2]);
    auto* back = dynamic_cast<CTxElem*>(dialog->page->Element(1));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Text()->Characters(), "One");
    EXPECT_EQ(Place(back).TopLeft(), C2iVector(10, 20));
}

TEST_F(TextFxKeysTest, ArrowKeysMoveTheSelectionTwoStepsAndUndoMovesItBack)
{
    struct Case {
        unsigned long vk;
        bool option;
        C2iVector moved;
    };
    const Case cases[] = {
        { kLeft, false, { -2, 0 } },
        { kUp, false, { 0, -2 } },
        { kRight, false, { 2, 0 } },
        { kDown, false, { 0, 2 } },
        { kLeft, true, { -10, 0 } },
        { kDown, true, { 0, 10 } },
    };
    std::vector<CTxElem*> texts = Three();
    ElementOf(texts[0])->SetState0(2, 0);
    ElementOf(texts[2])->SetState0(2, 0);
    for (const Case& c : cases) {
        const C2iVector start0 = Place(texts[0]).TopLeft(), start1 = Place(texts[1]).TopLeft();
        const C2iVector start2 = Place(texts[2]).TopLeft();
        // Option is given both in the key record and as a held key. It is let go right after the
        // press, or the undo and redo below would run with it down.
        if (c.option)
            Win32InjectKey(VK_MENU, TRUE);
        // The arrow itself is not injected as held, so the press does not repeat. From (10, 20),
        // Left leads to (8, 20), and Left with Option to (0, 20).
        ASSERT_EQ(Press(0, c.vk, false, c.option), 0);
        Win32InjectKey(VK_MENU, FALSE);
        EXPECT_EQ(Place(texts[0]).TopLeft(), start0 + c.moved) << c.vk << " " << c.option;
        EXPECT_EQ(Place(texts[2]).TopLeft(), start2 + c.moved);
        EXPECT_EQ(Place(texts[1]).TopLeft(), start1);
        // The page's rectangle follows the element.
        EXPECT_EQ(texts[0]->Rect(), Place(texts[0]));
        EXPECT_EQ(Record().type, CTextFxDlg::kUndoMove);
        ASSERT_EQ(Press('z', 0, true), 0);
        EXPECT_EQ(Place(texts[0]).TopLeft(), start0);
        EXPECT_EQ(Place(texts[2]).TopLeft(), start2);
        // Undo, redo and undo again: the last one puts the texts back, so the next case starts
        // from the same places.
        ASSERT_EQ(Press('y', 0, true), 0);
        EXPECT_EQ(Place(texts[0]).TopLeft(), start0 + c.moved);
        ASSERT_EQ(Press('z', 0, true), 0);
        EXPECT_EQ(Place(texts[0]).TopLeft(), start0);
    }
}

// While the arrow key is down the steps come after 300 ms, 225 ms, 168 ms
// and so on, never less than 10 ms apart.
struct HeldKey {
    CElement* element = nullptr;
    float lastX = 0;
    unsigned long steps = 0;
    unsigned long releaseAfter = 0;
    std::vector<DWORD> times;

    static void Hook(void* self)
    {
        auto* held = static_cast<HeldKey*>(self);
        // A step shows as a changed horizontal offset. Calls between two steps find the same x and
        // return, so times gets one entry for a step, and a vertical move would go unseen.
        const float x = held->element->Positioner()->Offset().x;
        if (x == held->lastX)
            return;
        held->lastX = x;
        held->times.push_back(timeGetTime());
        // The repeat runs while the key is down, so letting go of it here is what ends the press.
        if (++held->steps >= held->releaseAfter)
            Win32InjectKey(VK_RIGHT, FALSE);
    }
};

TEST_F(TextFxKeysTest, AHeldArrowKeyRepeatsFasterDownToTenMilliseconds)
{
    CTxElem* text = Make("Held");
    MoveTo(text, 40, 40);
    ElementOf(text)->SetState0(2, 0);
    HeldKey held;
    held.element = ElementOf(text);
    held.lastX = held.element->Positioner()->Offset().x;
    // 18 steps give 17 gaps, enough for the 15 that are compared below.
    held.releaseAfter = 18;
    Win32SetTestClock(5000);
    Win32SetTestClockAutoStep(1);
    // The key has to be down and the hook in place before Press, which comes back when the repeat
    // has ended. The clock steps by 1 so that waits as short as 10 can be told apart.
    Win32InjectKey(VK_RIGHT, TRUE);
    Win32SetInputHook(&HeldKey::Hook, &held);
    ASSERT_EQ(Press(0, kRight), 0);
    Win32SetInputHook(nullptr, nullptr);
    Win32UseSystemClock();
    // Each step is seen at the first key query after it.
    ASSERT_GE(held.times.size(), 16u);
    // Each wait is three quarters of the one before, and the fraction is carried on: 126.56,
    // 94.92, 71.19 show as 126, 94, 71, whereas three quarters of a plain 94 would give 70. After
    // 12.67 comes 9.5, which the lower limit raises to 10.
    const unsigned long waits[] = { 300, 225, 168, 126, 94, 71, 53, 40, 30, 22, 16, 12, 10, 10, 10 };
    for (size_t i = 0; i < std::size(waits); ++i) {
        // The clock also moves between the end of a wait and the query that sees the step, so a
        // gap may exceed its wait by up to 8.
        const DWORD gap = held.times[i + 1] - held.times[i];
        EXPECT_GE(gap, waits[i]) << i;
        EXPECT_LE(gap, waits[i] + 8) << i;
    }
    // A step is one pixel here, so 18 steps from 40 would end at 58.
    EXPECT_EQ(Place(text).left, 40 + long(held.steps));
}

TEST_F(TextFxKeysTest, EnterEndsTheEditDeselectsAndTypingGoesOnInTheCanvas)
{
    std::vector<CTxElem*> texts = Three();
    ASSERT_EQ(Press('a', 0, true), 0);
    ASSERT_EQ(Edited(), texts[0]);
    // The canvas now differs from the text, which shows that Enter takes the canvas into the
    // edited text before the edit ends. Delete ends the edit without doing so.
    dialog->textCanvas->TeSet("Uno");
    bool claimed = false;
    ASSERT_EQ(Press('\r', 13, false, false, &claimed), 0);
    EXPECT_TRUE(claimed);
    EXPECT_EQ(Edited(), nullptr);
    EXPECT_STREQ(texts[0]->Text()->Characters(), "Uno");
    for (CTxElem* t : texts)
        EXPECT_EQ(State(t), 0);
    // The keys belong to the canvas from here on, so a following character is typed and does not
    // act on the texts.
    EXPECT_EQ(dialog->elementKeys, 0);
}

TEST_F(TextFxKeysTest, OnlyACharacterWithoutModifiersStartsTyping)
{
    struct Case {
        char c;
        unsigned long vk;
        bool control, option;
        const char* canvas;
    };
    // An empty canvas string means that the key starts no typing. 16 is Shift and 0x70 is F1,
    // which bring no character; Escape brings 27 and still types nothing. The 'Q' of the first
    // record arrives in the canvas as a small letter.
    const Case cases[] = {
        { 'Q', 'Q', false, false, "q" },
        { '7', '7', false, false, "7" },
        { 'q', 'Q', false, true, "" },
        { 'q', 'Q', true, false, "" },
        { 0, 16, false, false, "" },
        { 0, 0x70, false, false, "" },
        { 27, 27, false, false, "" },
    };
    for (const Case& c : cases) {
        // A case that types changes the canvas and elementKeys, and s_textTyped is static and
        // outlives the press, so these three are set back before the next key.
        dialog->textCanvas->TeSet("");
        dialog->elementKeys = 1;
        CTextFxDlg::s_textTyped = 0;
        bool claimed = false;
        ASSERT_EQ(Press(c.c, c.vk, c.control, c.option, &claimed), 0);
        EXPECT_TRUE(claimed) << c.vk;
        EXPECT_EQ(CanvasText(), c.canvas) << c.vk;
        EXPECT_EQ(dialog->elementKeys, c.canvas[0] ? 0 : 1) << c.vk;
    }
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
}

TEST_F(TextFxKeysTest, StylePartsChangeOnlySelectedTextsAndUndoSwapsThemBack)
{
    using Get = std::function<std::string(const CTextInfo&)>;
    using Set = std::function<void(CTextInfo&)>;
    // set writes a new value into the dialog's style, now reads the part from a style, and before
    // reads the previous value kept beside it. They compare as strings so that one table can hold
    // numbers and face names.
    struct Case {
        long part;
        Set set;
        Get now, before;
    };
    auto str = [](auto v) { return std::to_string(v); };
    const Case cases[] = {
        { CTextFxDlg::kPartSize, [](CTextInfo& s) { s.size = 48; }, [&](const CTextInfo& s) { return str(s.size); },
            [&](const CTextInfo& s) { return str(s.previousSize); } },
        { CTextFxDlg::kPartColour, [](CTextInfo& s) { s.colour = 0xFF00FF00ul; },
            [&](const CTextInfo& s) { return str(s.colour); },
            [&](const CTextInfo& s) { return str(s.previousColour); } },
        { CTextFxDlg::kPartShadow, [](CTextInfo& s) { s.shadowOpacity = 0.25f; },
            [&](const CTextInfo& s) { return str(s.shadowOpacity); },
            [&](const CTextInfo& s) { return str(s.previousShadowOpacity); } },
        { CTextFxDlg::kPartAlignment, [](CTextInfo& s) { s.alignment = CTextInfo::kRight; },
            [&](const CTextInfo& s) { return str(s.alignment); },
            [&](const CTextInfo& s) { return str(s.previousAlignment); } },
        { CTextFxDlg::kPartLetterSpacing, [](CTextInfo& s) { s.letterSpacing = 1.5f; },
            [&](const CTextInfo& s) { return str(s.letterSpacing); },
            [&](const CTextInfo& s) { return str(s.previousLetterSpacing); } },
        { CTextFxDlg::kPartLineSpacing, [](CTextInfo& s) { s.lineSpacing = 2.0f; },
            [&](const CTextInfo& s) { return str(s.lineSpacing); },
            [&](const CTextInfo& s) { return str(s.previousLineSpacing); } },
        { CTextFxDlg::kPartFont,
            [](CTextInfo& s) {
                // A font is an index and a face name. The getters join the two, so a change or an
                // undo that misses one of them fails.
                s.fontIndex = 7;
                std::strcpy(s.faceName, "Liberation Serif");
            },
            [&](const CTextInfo& s) { return str(s.fontIndex) + s.faceName; },
            [&](const CTextInfo& s) { return str(s.previousFontIndex) + s.previousFaceName; } },
        { CTextFxDlg::kPartBold, [](CTextInfo& s) { s.bold = 1; }, [&](const CTextInfo& s) { return str(s.bold); },
            [&](const CTextInfo& s) { return str(s.previousBold); } },
        { CTextFxDlg::kPartItalic, [](CTextInfo& s) { s.italic = 1; },
            [&](const CTextInfo& s) { return str(s.italic); },
            [&](const CTextInfo& s) { return str(s.previousItalic); } },
        { CTextFxDlg::kPartUnderline, [](CTextInfo& s) { s.underline = 1; },
            [&](const CTextInfo& s) { return str(s.underline); },
            [&](const CTextInfo& s) { return str(s.previousUnderline); } },
    };
    std::vector<CTxElem*> texts = Three();
    ElementOf(texts[1])->SetState0(2, 0);
    CTextInfo& chosen = *texts[1]->Text()->Style();
    const CTextInfo& other = *texts[0]->Text()->Style();
    // The cases share the texts and the dialog's style without a reset, which works because a case
    // sets and compares its own part alone.
    for (const Case& c : cases) {
        const std::string original = c.now(chosen);
        const std::string untouched = c.now(other);
        c.set(*dialog->textStyle);
        ASSERT_EQ(dialog->StyleSelection(c.part), 0) << c.part;
        EXPECT_EQ(c.now(chosen), c.now(*dialog->textStyle)) << c.part;
        EXPECT_NE(c.now(chosen), original) << c.part;
        EXPECT_EQ(c.before(chosen), original) << c.part;
        EXPECT_EQ(c.now(other), untouched) << c.part;
        // Undo swaps the value with the previous one, so a second call acts as the redo. For the
        // size: 48 with the old size kept, then the old size with 48 kept, then 48 again.
        ASSERT_EQ(dialog->UndoStyleSelection(c.part), 0);
        EXPECT_EQ(c.now(chosen), original) << c.part;
        ASSERT_EQ(dialog->UndoStyleSelection(c.part), 0);
        EXPECT_EQ(c.now(chosen), c.now(*dialog->textStyle)) << c.part;
    }
    EXPECT_NE(dialog->StyleSelection(7), 0);

    // Nothing selected: the page stays, the style keeps the value for the
    // next new text.
    ElementOf(texts[1])->SetState0(0, 0);
    // The second swap in the loop left the size at 48, and it has to stay there while the dialog's
    // style goes to 60.
    const long size = chosen.size;
    dialog->textStyle->size = 60;
    ASSERT_EQ(dialog->StyleSelection(CTextFxDlg::kPartSize), 0);
    EXPECT_EQ(chosen.size, size);
    EXPECT_EQ(dialog->textStyle->size, 60);
}

TEST_F(TextFxKeysTest, AnimationNamesGoToTheSelectedTextsAndForgetTheFavourite)
{
    std::vector<CTxElem*> texts = Three();
    ElementOf(texts[0])->SetState0(2, 0);
    // State 1 counts as selected just as 2 does, so both texts are expected to take the names.
    ElementOf(texts[2])->SetState0(1, 0);
    favourites->current = 2;
    // The second argument picks the side: 1 sets the entry name and 0 the exit name.
    ASSERT_EQ(dialog->SetSelectionAnimation("Spin In", 1), 0);
    ASSERT_EQ(dialog->SetSelectionAnimation("No Animation", 0), 0);
    for (size_t i : { size_t(0), size_t(2) }) {
        EXPECT_STREQ(texts[i]->EntryName(), "Spin In");
        EXPECT_STREQ(texts[i]->ExitSpec().Name(), "No Animation");
        EXPECT_TRUE(texts[i]->RenewPending());
    }
    EXPECT_STRNE(texts[1]->EntryName(), "Spin In");
    // -1 stands for no favourite in use; it was 2 before the names changed.
    EXPECT_EQ(favourites->current, -1);
}

} // namespace
} // namespace orvane::test
