// The text fx dialog's edit canvas: texts made, placed, laid out again,
// drawn, pressed and removed on a 320 x 240 preview of the page; and typing
// them through the text-entry canvas, the insertion point, editing a text
// that is selected, and ending an edit.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"

#include "EditRoomTestSupport.h"
#include "ShowPageTestSupport.h"
#include "TextFxTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstring>
#include <string>

namespace orvane::test {
namespace {

// The dialog is destroyed in the middle of an edit, so both statics are set at that moment and the
// null checks at the end prove they were cleared.
TEST_F(TextFxTest, ADialogMadeHasItsClipboardAndGoneItForgetsItsStatics)
{
    EXPECT_NE(dialog->clipboard, nullptr);
    EXPECT_EQ(dialog->clipboard->Count(), 0u);
    EXPECT_EQ(dialog->insertX, 0);
    EXPECT_EQ(CTextFxDlg::s_defaultTextColour, 0xFFFFFFFFul);
    EXPECT_EQ(CTextFxDlg::s_defaultBackgroundColour, 0xFF000000ul);
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    // Typing comes before the dialog goes, since without an edit under way s_editedText would be
    // null already and the last check would prove nothing.
    Type("a");
    ASSERT_NE(CTextFxDlg::s_editedText, nullptr);
    dialog.reset();
    EXPECT_EQ(CTextFxDlg::s_textFxDlg, nullptr);
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
}

// Follows one text from Make to the page and the layer: the element points back at its text
// through user data 1, carries the dialog's state, press and render procs, and takes its size from
// the layout.
TEST_F(TextFxTest, AMadeTextIsAPageElementWithAnElementOfItsLaidOutSize)
{
    CTxElem* text = Make("Hello", CTextInfo::kLeft, 1, "", "Zoom Out");
    ASSERT_NE(text, nullptr);
    CElement* element = ElementOf(text);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Parent(), dialog->textLayer);
    EXPECT_EQ(element->UserData(1), reinterpret_cast<intptr_t>(text));
    EXPECT_EQ(element->UserData(3), reinterpret_cast<intptr_t>(&CTextFxDlg::TextStateProc));
    EXPECT_EQ(element->ButtonProc(), &CTextFxDlg::TextPressProc);
    EXPECT_EQ(element->RenderProc(), &CTextFxDlg::TextRenderProc);
    EXPECT_TRUE(element->Visible());
    ASSERT_EQ(dialog->page->ElementCount(), 1u);
    EXPECT_EQ(dialog->page->Element(0), text);
    // The names as given, the empty one too.
    EXPECT_STREQ(text->EntryName(), "");
    EXPECT_STREQ(text->ExitSpec().Name(), "Zoom Out");
    EXPECT_TRUE(text->RenewPending());
    // Laid out at the preview's scale (320 / 640): the element has the
    // layout box's size, and draws its ink beyond it.
    const CiRect box = text->Text()->LayoutBox();
    EXPECT_EQ(element->Location().Width(), long(box.right) - box.left);
    EXPECT_EQ(element->Location().Height(), long(box.bottom) - box.top);
    EXPECT_GT(element->Location().Width(), 0);
    // The overhangs are floats while the element holds whole pixels, so the casts cut the fraction
    // off: an overhang of 2.7 is expected as 2.
    float upper[2], lower[2];
    text->Text()->OverhangTopLeft(upper);
    text->Text()->OverhangBottomRight(lower);
    EXPECT_EQ(element->PhysicalDeltaUpper(), C2iVector(int32_t(upper[0]), int32_t(upper[1])));
    EXPECT_EQ(element->PhysicalDeltaLower(), C2iVector(int32_t(lower[0]), int32_t(lower[1])));
    // A second string built by hand at half scale in both directions serves as the measure. Equal
    // boxes show that the dialog laid its text out at that scale and not at full size.
    CAnimString reference(Style(24), Text("Hello"));
    const float half[2] = {0.5f, 0.5f};
    ASSERT_EQ(reference.BuildGlyphs(half, true), 0);
    EXPECT_EQ(reference.LayoutBox(), box);

    // A last argument of 0 makes the element invisible, yet the text still joins the page and is
    // counted there.
    CTxElem* hidden = Make("Later", CTextInfo::kLeft, 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(ElementOf(hidden)->Visible());
    EXPECT_EQ(dialog->page->ElementCount(), 2u);
}

// A failed making must undo itself in both places, the page and the layer, whether MakeTextElement
// is called directly or reached through typing.
TEST_F(TextFxTest, AMadeTextThatCannotBeMadeLeavesNothing)
{
    // No environment to make the element from.
    CElement* bare = new CElement(CiRect(0, 0, 10, 10));
    dialog->projectorButton = bare;
    // The pointer starts as a value that is not null, so the null found after the call must have
    // been written by the failing method itself.
    CTxElem* made = reinterpret_cast<CTxElem*>(1);
    EXPECT_EQ(dialog->MakeTextElement(&made, dialog->textStyle, Text("x"), "", "", 320, 240, 1), kUlvraErrNotFound);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);

    // Typed meanwhile: nothing on the page and no edit, the error kept in
    // err_; the next typed character tries again.
    dialog->projectorButton = room.Find("projector");
    // The canvas is made while the room's own projector is in place. The bare element comes back
    // only afterwards, so that the failure falls on making the text and not on making the canvas.
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    dialog->projectorButton = bare;
    // Cleared first, so the code read after typing can only come from that typing.
    err_ = 0;
    Type("lost");
    EXPECT_EQ(err_, kUlvraErrNotFound);
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    dialog->projectorButton = room.Find("projector");
    // The same canvas and dialog are used again after the failure, which shows that nothing left
    // over from the first try blocks the second.
    Type("found");
    ASSERT_NE(Edited(), nullptr);
    EXPECT_STREQ(Edited()->Text()->Characters(), "found");
    EXPECT_EQ(dialog->page->ElementCount(), 1u);
    // The bare element was never added to a parent here, so the test deletes it, and does so after
    // the dialog's pointer has been turned back to the room's projector.
    delete bare;
}

// Each alignment names the point that must stay put when a text grows: the left edge, the centre
// or the right edge. The top edge stays in each case.
TEST_F(TextFxTest, AWiderLayoutKeepsTheAlignmentAnchor)
{
    const struct {
        long alignment;
        const char* edge;
    } cases[] = {
        {CTextInfo::kLeft, "left edge"},
        {CTextInfo::kCentre, "centre"},
        {CTextInfo::kRight, "right edge"},
    };
    for (const auto& k : cases) {
        CTxElem* text = Make("ab", k.alignment);
        ASSERT_NE(text, nullptr);
        MoveTo(text, 100, 40);
        const CiRect before = ElementOf(text)->Location();
        SetCharacters(text, "abcdefgh");
        ASSERT_EQ(dialog->RelayoutText(text, 0), 0);
        const CiRect after = ElementOf(text)->Location();
        // The growth must exceed 10 pixels for the anchor checks to mean something. With the wrong
        // edge held, the sum of left and right would be off by more than 10, far beyond the 1.0
        // allowed for the centre.
        ASSERT_GT(after.Width(), before.Width() + 10) << k.edge;
        EXPECT_EQ(after.top, before.top) << k.edge;
        switch (k.alignment) {
        case CTextInfo::kLeft: EXPECT_EQ(after.left, before.left) << k.edge; break;
        case CTextInfo::kRight: EXPECT_EQ(after.right, before.right) << k.edge; break;
        default:
            // Grown by the same on both sides, within the rounding of a pixel.
            EXPECT_NEAR(double(after.left + after.right), double(before.left + before.right), 1.0) << k.edge;
        }
        // The page element's rectangle was the element's place before the
        // new layout; the one before that is kept.
        EXPECT_EQ(text->Rect(), before) << k.edge;
        EXPECT_TRUE(text->RenewPending());
        EXPECT_STREQ(text->Text()->Characters(), "abcdefgh");
        // Each text is taken away before the next case, and the two counts after the loop show
        // that removal left neither a page element nor a layer element behind.
        ASSERT_EQ(dialog->RemoveTextElement(text), 0);
    }
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);
}

// A new layout gives the page element another CAnimString, so comparing the pointers from before
// and after tells which texts were laid out again.
TEST_F(TextFxTest, RelayoutOfTheSelectionTouchesOnlySelectedTexts)
{
    CTxElem* one = Make("one");
    CTxElem* two = Make("two");
    ASSERT_TRUE(one && two);
    CAnimString* oneBefore = one->Text();
    CAnimString* twoBefore = two->Text();
    // With its state proc in place, state 2 would run the dialog's selection handling as well.
    // Without it the element is merely marked as selected, and no edit interferes.
    ElementOf(two)->SetStateProc(nullptr);
    ElementOf(two)->SetState0(2, 0);
    ASSERT_EQ(dialog->RelayoutSelection(0), 0);
    EXPECT_EQ(one->Text(), oneBefore);
    EXPECT_NE(two->Text(), twoBefore);
    // RelayoutAll looks at no selection, so the text that was passed over a moment ago is replaced
    // now.
    ASSERT_EQ(dialog->RelayoutAll(0), 0);
    EXPECT_NE(one->Text(), oneBefore);
}

TEST_F(TextFxTest, AnAttachedTextLiesWhereItsCallerPutsIt)
{
    CTxElem* text = Make("placed");
    ASSERT_NE(text, nullptr);
    const CiRect size = ElementOf(text)->Location();
    // As a page read from its file: the element of the text made again.
    CElement* old = ElementOf(text);
    // The old element is destroyed first and the text's pointer to it cleared next, so that the
    // text holds no dangling pointer when the new element is attached.
    dialog->textLayer->DestroyDescendent(old, 1, 0);
    text->SetEditorElement(nullptr);
    // CiRect takes top, left, bottom, right, while AttachTextElement takes x before y. For a text
    // 50 wide and 20 high this is CiRect(30, 70, 50, 120), matching the call with 70, 30.
    text->SetRect(CiRect(30, 70, 30 + size.Height(), 70 + size.Width()));
    ASSERT_EQ(dialog->AttachTextElement(text, 70, 30), 0);
    CElement* element = ElementOf(text);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->UserData(1), reinterpret_cast<intptr_t>(text));
    // The caller adds the new element to the layer itself; the position given when attaching must
    // survive that step.
    ASSERT_EQ(dialog->textLayer->AddDescendent(element, 0x2001), 0);
    EXPECT_EQ(element->Location(), text->Rect());
}

// One text is rendered in three ways, plain, selected and with a picked colour, and the same two
// pixels are compared each time: one the glyphs leave black and one they cover.
TEST_F(TextFxTest, ASelectedTextIsDrawnWithABandOfItsColourOrInThePickedColour)
{
    // Large letters have strokes thick enough for some pixel to be covered almost wholly, which
    // the check of the inked pixel against the text colour depends on.
    dialog->textStyle->size = 60;
    CTxElem* text = Make("Wm");
    ASSERT_NE(text, nullptr);
    CElement* element = ElementOf(text);
    const std::vector<uint32_t> plain = Rendered(element, 1);
    // A pixel the glyphs leave alone, and the one they cover most.
    size_t bare = plain.size(), inked = 0;
    // The search keeps the first black pixel as bare, where plain.size() means none found yet. The
    // inked pixel is the one with the greatest low byte, since 0xC0 in that byte is the strongest
    // part of the text colour.
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == kBlack && bare == plain.size())
            bare = i;
        if ((plain[i] & 0xFF) > (plain[inked] & 0xFF))
            inked = i;
    }
    ASSERT_LT(bare, plain.size());
    ASSERT_NEAR(double(plain[inked] & 0xFF), double(kTextColour & 0xFF), 4.0) << std::hex << plain[inked];

    // The state proc is taken off so that state 2 changes the drawing alone and begins no edit.
    element->SetStateProc(nullptr);
    element->SetState0(2, 0);
    const std::vector<uint32_t> selected = Rendered(element, 1);
    // 64 of 256 of the text's colour over black.
    const uint32_t band = selected[bare];
    // A quarter of each channel is expected: 0x30 is 48 and gives 12, 0x60 is 96 and gives 24,
    // 0xC0 is 192 and gives 48. The 2.0 leaves room for rounding.
    EXPECT_NEAR(double((band >> 16) & 0xFF), 0x30 * 64 / 256.0, 2.0);
    EXPECT_NEAR(double((band >> 8) & 0xFF), 0x60 * 64 / 256.0, 2.0);
    EXPECT_NEAR(double(band & 0xFF), 0xC0 * 64 / 256.0, 2.0);

    CImVector picked(0xFF00FF00u);
    // The dialog holds only a pointer to this local colour, so it must be set back to null before
    // the local goes. While it is set, the band disappears and the glyphs turn to the picked
    // green.
    dialog->pickedColour = &picked;
    const std::vector<uint32_t> picking = Rendered(element, 1);
    EXPECT_EQ(picking[bare], kBlack);
    EXPECT_NEAR(double((picking[inked] >> 8) & 0xFF), 255.0, 4.0) << std::hex << picking[inked];
    EXPECT_LT((picking[inked] >> 16) & 0xFF, 5u) << std::hex << picking[inked];
    EXPECT_LT(picking[inked] & 0xFF, 5u) << std::hex << picking[inked];
    dialog->pickedColour = nullptr;

    // Other phases draw nothing; neither does a dialog without a page.
    for (long phase : {0L, 2L})
        EXPECT_EQ(Rendered(element, phase), std::vector<uint32_t>(plain.size(), kBlack)) << phase;
    // The page is held in a local during the one drawing without it and then put back, so that the
    // dialog has its page again.
    CLayoutPage* page = dialog->page;
    dialog->page = nullptr;
    EXPECT_EQ(Rendered(element, 1), std::vector<uint32_t>(plain.size(), kBlack));
    dialog->page = page;
}

// A press is remembered with its element and its tick. The next press resumes typing only if it
// falls on the same element and no more than 20 ticks later.
TEST_F(TextFxTest, ASecondPressWithinTwentyTicksResumesTyping)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    CTxElem* first = Make("first");
    CTxElem* second = Make("second");
    ASSERT_TRUE(first && second);
    // Ticks are milliseconds x 3 / 50: 1000 ms is tick 60.
    const struct {
        const char* what;
        CTxElem* again;
        DWORD at;
        bool resumes;
    } cases[] = {
        {"same text, 20 ticks later", first, 1334, true},
        {"same text, 21 ticks later", first, 1350, false},
        {"another text, at once", second, 1000, false},
    };
    for (const auto& k : cases) {
        // Suspending the canvas and forgetting the last press start each case afresh; otherwise a
        // press from the case before could pass for the first of a pair.
        dialog->textCanvas->TeSuspend(0, 0, 0);
        CTextFxDlg::s_lastPressElement = nullptr;
        Win32SetTestClock(1000);
        CElement* hit = nullptr;
        EXPECT_EQ(CTextFxDlg::TextPressProc(ElementOf(first), &hit, C2iVector(1, 1), nullptr), 0);
        EXPECT_EQ(hit, nullptr) << k.what;
        EXPECT_EQ(CTextFxDlg::s_lastPressElement, ElementOf(first));
        Win32SetTestClock(k.at);
        EXPECT_EQ(CTextFxDlg::TextPressProc(ElementOf(k.again), &hit, C2iVector(1, 1), nullptr), 0);
        // The hit pointer is filled only by a press that resumes typing. Otherwise it stays null
        // and the keys remain with the elements.
        EXPECT_EQ(hit, k.resumes ? ElementOf(k.again) : nullptr) << k.what;
        EXPECT_EQ(dialog->textCanvas->TeActive(), k.resumes) << k.what;
        EXPECT_EQ(dialog->elementKeys, k.resumes ? 0 : 1) << k.what;
        // A press that resumes uses up the remembered one, so a third press starts counting anew.
        // A press that does not resume becomes the first of a possible next pair.
        EXPECT_EQ(CTextFxDlg::s_lastPressElement, k.resumes ? nullptr : ElementOf(k.again)) << k.what;
        if (k.resumes) {
            // Typing goes on at the end of the text, not at its beginning.
            EXPECT_EQ(dialog->textCanvas->SelectionStart(), dialog->textCanvas->TeLength());
        }
    }
}

TEST_F(TextFxTest, RemovingATextTakesItsElementAndForgetsItsEdit)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Type("gone");
    CTxElem* text = Edited();
    ASSERT_NE(text, nullptr);
    // Set by hand, as typing presses nothing. Both statics then point at the element about to be
    // destroyed, and both must be cleared with it.
    CTextFxDlg::s_lastPressElement = ElementOf(text);
    ASSERT_EQ(dialog->RemoveTextElement(text), 0);
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    EXPECT_EQ(CTextFxDlg::s_lastPressElement, nullptr);
    // Typing goes on as a new text.
    Type("new");
    // One text on the page shows that a new one was made after the removal, rather than the lost
    // edit being picked up again.
    EXPECT_EQ(dialog->page->ElementCount(), 1u);
}

TEST_F(TextFxTest, ThePanelFrameShowsAndHidesItsFourPieces)
{
    const char* pieces[] = {"central panel|left", "central panel|top", "central panel|right", "central panel|bottom"};
    ASSERT_EQ(dialog->ShowPanelFrame(0), 0);
    for (const char* p : pieces)
        EXPECT_FALSE(room.Find(p)->Shown()) << p;
    ASSERT_EQ(dialog->ShowPanelFrame(1), 0);
    for (const char* p : pieces)
        EXPECT_TRUE(room.Find(p)->Shown()) << p;
    CElement* top = room.Find("central panel|top");
    // With one of the four pieces missing the call fails, and the left piece, whole and present,
    // must still be shown: a failed call does not leave the frame half hidden.
    top->Parent()->DestroyDescendent(top, 1, 0);
    EXPECT_EQ(dialog->ShowPanelFrame(0), kUlvraErrUnexpectedType);
    EXPECT_TRUE(room.Find("central panel|left")->Shown());
}

// The other tests use the fixture's projector. Here it is made from the program's own resources,
// so the typed text's element has to be built from the real templates.
TEST_F(TextFxTest, TheProgramsOwnTemplatesServeTheEditCanvas)
{
    // A projector set up from the program's environment, as the edit room's.
    CCoElement* projector = nullptr;
    ASSERT_EQ(CCoElement::CreateFromRes(projector, CResourceEnv::ApplicationEnv(), "animate element"), 0);
    ASSERT_EQ(room.Find("text fx dialog")->AddDescendent(projector, 1), 0);
    dialog->projectorButton = projector;
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Type("Shipped");
    CTxElem* text = Edited();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(ElementOf(text)->Location().Width(), 0);
    // The text's element must come from the same environment as the projector, which is where the
    // dialog takes it from.
    CResourceEnv* env = nullptr;
    ASSERT_EQ(ElementOf(text)->LastSetupResEnv(env), 0);
    EXPECT_EQ(env, CResourceEnv::ApplicationEnv());
}

// ---- text entry ------------------------------------------------------------------

TEST_F(TextFxTest, TheTextEntryCanvasLiesUnderThePreviewAndReportsWhoHasTheKeys)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    CTeCanvas* canvas = dialog->textCanvas;
    ASSERT_NE(canvas, nullptr);
    // Both places are turned into desktop coordinates before they are compared, so the check does
    // not depend on which parents the two elements have.
    const C2iVector preview = dialog->previewImage->LocalToUlvraDesktop(C2iVector(0, 0));
    const CiRect at = canvas->LocalToUlvraDesktop(canvas->Local());
    EXPECT_EQ(at.TopLeft(), C2iVector(preview.x + 5, preview.y + 216));
    EXPECT_EQ(at.Width(), 320 - 8);
    EXPECT_EQ(at.Height(), 32);
    EXPECT_EQ(canvas->TeLength(), 0);
    EXPECT_FALSE(CTextFxDlg::s_textTyped);
    // The elementKeys flag is the reverse of the canvas having the keys: 0 while typing goes to
    // the canvas, 1 once it is suspended. The third step shows that it can change back.
    const struct {
        const char* what;
        bool resume;
        unsigned char keys;
    } steps[] = {{"resumed", true, 0}, {"suspended", false, 1}, {"resumed again", true, 0}};
    for (const auto& s : steps) {
        if (s.resume)
            canvas->TeResume();
        else
            canvas->TeSuspend(0, 13, 0);
        EXPECT_EQ(dialog->elementKeys, s.keys) << s.what;
    }
    // Setting the characters from code raises the typed flag just as a key would, so a test that
    // wants to see the flag raised by something else must clear it after TeSet.
    canvas->TeSet("x");
    EXPECT_TRUE(CTextFxDlg::s_textTyped);
}

// StartTyping gets the key as a capital and lowers it, unless shift is down or the language is
// kIntlKanji. A digit has no case and passes through as it is.
TEST_F(TextFxTest, TheFirstKeyStartsTheTextLowerCasedUnlessShiftOrTheDoubleByteLanguage)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    const struct {
        char key;
        bool shift;
        EIntlConstants language;
        const char* text;
    } cases[] = {
        {'H', false, kIntlEuropean, "h"},
        {'H', true, kIntlEuropean, "H"},
        {'H', false, kIntlKanji, "H"},
        {'7', false, kIntlEuropean, "7"},
    };
    for (const auto& k : cases) {
        dialog->textCanvas->TeSuspend(0, 0, 0);
        // The old characters must be gone after StartTyping, so the canvas begins with some. TeSet
        // raises the typed flag, hence the clearing that follows it.
        dialog->textCanvas->TeSet("old");
        CTextFxDlg::s_textTyped = 0;
        CIntlSupport::SetLanguage(k.language);
        Win32InjectKey(VK_SHIFT, k.shift ? TRUE : FALSE);
        // Checks the injected key before the dialog is asked, so a fault in the test's own set-up
        // is not taken for wrong lower-casing.
        ASSERT_EQ(app->ShiftDown(), k.shift) << "the test's shift key";
        ASSERT_EQ(dialog->StartTyping(k.key), 0);
        EXPECT_EQ(CanvasText(), k.text);
        EXPECT_EQ(dialog->textCanvas->SelectionStart(), 1);
        EXPECT_TRUE(dialog->textCanvas->TeActive());
        EXPECT_EQ(dialog->elementKeys, 0);
        EXPECT_TRUE(CTextFxDlg::s_textTyped);
    }
    // The injected key is released so that it does not stay down after the test. The last case has
    // already set the language back to kIntlEuropean.
    Win32InjectKey(VK_SHIFT, FALSE);
}

// Typing fills the canvas and the heartbeat carries it to the page: the first time as a new text
// at the insertion point, after that into the same text.
TEST_F(TextFxTest, TypingMakesASelectedTextAtTheInsertionPoint)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    const struct {
        long alignment;
        unsigned char inFade, outFade;
    } cases[] = {
        {CTextInfo::kLeft, 1, 0},
        {CTextInfo::kCentre, 0, 1},
        {CTextInfo::kRight, 1, 1},
    };
    for (const auto& k : cases) {
        dialog->textStyle->alignment = k.alignment;
        // Set anew for each case, because ending the edit of the case before has moved the
        // insertion point.
        dialog->insertX = 160;
        dialog->insertY = 20;
        dialog->fxInFade->SetUserData(0, k.inFade);
        dialog->fxOutFade->SetUserData(0, k.outFade);
        // Nothing typed: the heartbeat makes nothing.
        dialog->textCanvas->TeSet("");
        // An empty canvas must not leave an empty text on the page.
        Heartbeat();
        // The texts of earlier cases stay on the page, so each case counts from here and expects
        // exactly one more.
        const unsigned long before = dialog->page->ElementCount();
        EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);

        Type("Typed");
        CTxElem* text = Edited();
        ASSERT_NE(text, nullptr) << k.alignment;
        EXPECT_EQ(dialog->page->ElementCount(), before + 1);
        CElement* element = ElementOf(text);
        // A text made by typing is selected at once, in state 1, and has the offscreen that
        // editing uses.
        EXPECT_EQ(element->State0(), 1);
        EXPECT_EQ(text->entryOptionA, k.inFade);
        EXPECT_EQ(text->ExitSpec().optionA, k.outFade);
        EXPECT_NE(text->Text()->Offscreen(), nullptr);
        EXPECT_STREQ(text->Text()->Characters(), "Typed");

        // More typed: the same text grows about its anchor.
        Type("typed more");
        EXPECT_EQ(Edited(), text);
        EXPECT_EQ(dialog->page->ElementCount(), before + 1);
        EXPECT_STREQ(text->Text()->Characters(), "typed more");
        const CiRect r = element->Location();
        // A left-aligned text is judged by Location, the others by PhLocation. With a width of 90
        // and the anchor at 160, a right-aligned text would start at 70 and a centred one at 115.
        const long w = element->PhLocation().Width();
        EXPECT_EQ(r.top, 20);
        switch (k.alignment) {
        case CTextInfo::kLeft: EXPECT_EQ(r.left, 160); break;
        case CTextInfo::kRight: EXPECT_NEAR(double(element->PhLocation().right), 160.0, 1.0); break;
        default: EXPECT_NEAR(double(element->PhLocation().left + w / 2), 160.0, 2.0);
        }
        EXPECT_EQ(r.Width(), long(text->Text()->LayoutBox().right) - text->Text()->LayoutBox().left);
        // Ending the edit lets the next case start a text of its own instead of going on with this
        // one.
        ASSERT_EQ(dialog->EndTextEdit(), 0);
    }
}

TEST_F(TextFxTest, AFinishedTextMovesTheInsertionPointBelowItself)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    // Highlighted once, ahead of the loop: the first finished text must clear the favourite, and
    // the later ones must leave it cleared.
    favourites->Highlight(2);
    const struct {
        long alignment;
        long startY;
        bool clamped;
    } cases[] = {
        {CTextInfo::kLeft, 10, false},
        {CTextInfo::kCentre, 60, false},
        {CTextInfo::kRight, 100, false},
        {CTextInfo::kLeft, 225, true},  // near the bottom of the 240-pixel preview
    };
    for (const auto& k : cases) {
        dialog->textStyle->alignment = k.alignment;
        dialog->insertX = 150;
        dialog->insertY = k.startY;
        Type("Line");
        CTxElem* text = Edited();
        ASSERT_NE(text, nullptr);
        CElement* element = ElementOf(text);
        ASSERT_EQ(dialog->EndTextEdit(), 0);
        EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
        EXPECT_EQ(CanvasText(), "");
        const CiRect r = element->PhLocation();
        // The next text starts from the same anchor as this one. A centred text lying from 120 to
        // 180 gives 120 + 30, so x stays at 150.
        switch (k.alignment) {
        case CTextInfo::kLeft: EXPECT_EQ(dialog->insertX, r.left); break;
        case CTextInfo::kCentre: EXPECT_EQ(dialog->insertX, r.left + (r.right - r.left) / 2); break;
        default: EXPECT_EQ(dialog->insertX, r.right);
        }
        // The next text normally starts at the bottom of this one. Where that would run off the
        // preview, y is held back by one text height: a text 30 high started at 225 ends at 255,
        // so y becomes 210.
        EXPECT_EQ(dialog->insertY, k.clamped ? 240 - element->Location().Height() : r.bottom);
        // The page no longer matches a favourite.
        EXPECT_EQ(favourites->current, -1);
        EXPECT_EQ(favourites->Dot(2)->ImageIndex(), CFiveFavs::kStoredImage);
    }
    EXPECT_EQ(dialog->page->ElementCount(), 4u);
}

// The heartbeat is not the only way from canvas to page. Ending the edit must itself take over
// what is still waiting, and lay it out again.
TEST_F(TextFxTest, AnEditEndedBeforeTheHeartbeatTakesTheLastCharactersWithTheirSize)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Type("ab");
    CTxElem* text = Edited();
    ASSERT_NE(text, nullptr);
    const long before = ElementOf(text)->Location().Width();
    // Typed, but no heartbeat took it yet.
    dialog->textCanvas->TeSet("abcdefgh");
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    EXPECT_STREQ(text->Text()->Characters(), "abcdefgh");
    const CiRect box = text->Text()->LayoutBox();
    // A greater width alone could belong to some layout in between; the comparison with the layout
    // box shows that it is the width of the final characters.
    EXPECT_GT(ElementOf(text)->Location().Width(), before);
    EXPECT_EQ(ElementOf(text)->Location().Width(), long(box.right) - box.left);
}

TEST_F(TextFxTest, AnEditEndedEmptyTakesTheTextOffThePage)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Type("x");
    ASSERT_EQ(dialog->page->ElementCount(), 1u);
    dialog->textCanvas->TeSet("");
    Heartbeat();
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    EXPECT_EQ(dialog->page->ElementCount(), 0u);
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    // With no edit under way, ending one again does nothing and reports no error.
    EXPECT_EQ(dialog->EndTextEdit(), 0);
}

// Selecting runs through the state proc, which begins the edit on its own. The test changes states
// and then looks at the canvas, the style and the fade controls.
TEST_F(TextFxTest, SelectingATextTakesItIntoTheCanvasAndTypingReplacesIt)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    // The dialog's heartbeat runs while the edit begins: the text taken into
    // the canvas must not come back as a second text.
    dialog->dialogElement = room.Find("text fx dialog");
    dialog->dialogElement->SetHeartbeatProc(&CTextFxDlg::TypingHeartbeatProc);
    CTxElem* first = Make("First", CTextInfo::kRight, 1, "", "");
    CTxElem* second = Make("Second");
    ASSERT_TRUE(first && second);
    // These values differ from what the edit should leave: the sample flag must be cleared, the
    // two fades are set opposite to each other so a swap would show, and the dialog's alignment
    // starts at another one.
    first->sampleText = 1;
    first->entryOptionA = 1;
    first->ExitSpec().optionA = 0;
    dialog->textStyle->alignment = CTextInfo::kLeft;
    dialog->currentFxIn->SetTxLocalString("shown before", 0, 1, 1, 1, 0);

    ElementOf(first)->SetState0(2, 0);
    ASSERT_EQ(CTextFxDlg::s_editedText, ElementOf(first));
    EXPECT_EQ(CanvasText(), "First");
    // The insertion point comes after the last of the five characters.
    EXPECT_EQ(dialog->textCanvas->SelectionStart(), 5);
    EXPECT_EQ(dialog->page->ElementCount(), 2u);
    EXPECT_EQ(first->sampleText, 0);
    EXPECT_NE(first->Text()->Offscreen(), nullptr);
    // The dialog's style and its controls follow the text.
    EXPECT_EQ(dialog->textStyle->alignment, CTextInfo::kRight);
    EXPECT_EQ(dialog->fxInFade->UserData(0), 1);
    EXPECT_EQ(dialog->fxInFade->ImageIndex(), 1);
    EXPECT_EQ(dialog->fxOutFade->UserData(0), 0);
    EXPECT_EQ(dialog->fxOutFade->ImageIndex(), 0);

    // A second text selected meanwhile does not take the canvas.
    ElementOf(second)->SetState0(2, 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, ElementOf(first));
    EXPECT_EQ(CanvasText(), "First");

    // A key typed replaces the edited text by that character.
    ASSERT_EQ(dialog->StartTyping('Q'), 0);
    // StartTyping changes the canvas alone; the heartbeat then takes the character into the text.
    // The capital arrives as q because shift is up.
    Heartbeat();
    EXPECT_STREQ(first->Text()->Characters(), "q");
    EXPECT_EQ(dialog->page->ElementCount(), 2u);

    // Deselected, the edit ends; selected again, it begins again.
    ElementOf(first)->SetState0(0, 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    EXPECT_EQ(CanvasText(), "");
    // This text is still in state 2 from the attempt that was refused, so it is deselected first
    // to make the next change a fresh selection. State 1 begins an edit just as state 2 does.
    ElementOf(second)->SetState0(0, 0);
    ElementOf(second)->SetState0(1, 0);
    EXPECT_EQ(CTextFxDlg::s_editedText, ElementOf(second));
    EXPECT_EQ(CanvasText(), "Second");
}

// A new layout replaces the string and the offscreen goes with it. RefreshEditedText makes it
// again, and EndTextEdit must cope when that has not been done.
TEST_F(TextFxTest, ATextLaidOutAnewGetsItsEditingOffscreenBack)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Type("Styled");
    CTxElem* text = Edited();
    ASSERT_NE(text, nullptr);
    text->Text()->Style()->size = 40;
    ASSERT_EQ(dialog->RelayoutText(text, 1), 0);
    EXPECT_EQ(text->Text()->Offscreen(), nullptr);
    ASSERT_EQ(dialog->RefreshEditedText(), 0);
    EXPECT_NE(text->Text()->Offscreen(), nullptr);
    // Typing goes on in the new style.
    const long height = ElementOf(text)->Location().Height();
    Type("Styled on");
    EXPECT_STREQ(text->Text()->Characters(), "Styled on");
    // An unchanged height shows that further typing kept the size of 40 and did not fall back to
    // the style the text was started with.
    EXPECT_EQ(ElementOf(text)->Location().Height(), height);
    // Ended without its offscreen, the text is laid out once more.
    ASSERT_EQ(dialog->RelayoutText(text, 0), 0);
    // Two things are outstanding when the edit ends here: characters no heartbeat has taken, and
    // an offscreen that the last layout did away with.
    dialog->textCanvas->TeSet("Styled end");
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    EXPECT_STREQ(text->Text()->Characters(), "Styled end");
    EXPECT_EQ(ElementOf(text)->Location().Width(),
              long(text->Text()->LayoutBox().right) - text->Text()->LayoutBox().left);
}

// The controls show display names while texts store internal ones, so names are translated in both
// directions: on making a text and on selecting it.
TEST_F(TextFxAnimationsTest, ANewTextTakesTheShownAnimationsAndAnEditedOneShowsItsOwn)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    Show(dialog->currentFxIn, manager->DisplayName(1));
    // A shown name that matches no animation gives the new text an empty exit name, not the shown
    // words.
    Show(dialog->currentFxOut, "not an animation's name");
    Type("Animated");
    CTxElem* text = Edited();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->EntryName()), Internal(1));
    EXPECT_STREQ(text->ExitSpec().Name(), "");
    ASSERT_EQ(dialog->EndTextEdit(), 0);

    // Entry and exit get different animations, so the two controls cannot be mistaken for each
    // other when the text is selected.
    CTxElem* other = Make("Other", CTextInfo::kLeft, 1, Internal(2).c_str(), Internal(1).c_str());
    ASSERT_NE(other, nullptr);
    Show(dialog->currentFxIn, "before");
    Show(dialog->currentFxOut, "before");
    ElementOf(other)->SetState0(2, 0);
    ASSERT_EQ(CTextFxDlg::s_editedText, ElementOf(other));
    EXPECT_EQ(dialog->currentFxIn->Text(), manager->DisplayName(2));
    EXPECT_EQ(dialog->currentFxOut->Text(), manager->DisplayName(1));
    // A name the manager does not know leaves the shown text.
    ElementOf(other)->SetState0(0, 0);
    // The name is changed while the text is deselected, so selecting it again makes the dialog
    // look the name up anew. The control then keeps what it showed last.
    other->SetEntryName("no such animation");
    ElementOf(other)->SetState0(2, 0);
    EXPECT_EQ(dialog->currentFxIn->Text(), manager->DisplayName(2));
}

}  // namespace
}  // namespace orvane::test
