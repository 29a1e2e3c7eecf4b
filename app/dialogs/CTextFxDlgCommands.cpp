// The commands behind the text fx dialog's controls: alignment, the style
// flags, the font, the in and out animations with their fade toggles, the
// dice, placing the selection at one of nine places, dragging texts, and
// the undo of these.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CFontScanner.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"
#include "widgets/CPopUpMenu.h"
#include "shell/CUndoData.h"

#include <anim/AnimPlugIn.h>
#include <elements/CCoElement.h>
#include <elements/CElDragRecord.h>
#include <elements/CElHider.h>
#include <elements/CElSelector.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The alignment, style and font commands change the shared textStyle, carry one part of it to the
// selected texts, lay those out again and refresh the text being edited. Placing and dragging move
// the elements and bring the texts' rectangles into line with them. Animation commands set names
// and fade options and then play them on the edited text, or on a sample when there is none. Undo
// procedures are static, so they reach the dialog through s_textFxDlg; for a style part they learn
// from the record which part to take back.
void ForgetFavourite(CFiveFavs* favourites)
{
    if (!favourites)
        return;
    favourites->ClearHighlight();
    favourites->current = -1;
}

// A null name shows as an empty text. The element is resized after the text is set, because its
// size follows the new words.
void ShowDisplayName(CTxElement* shown, const char* name)
{
    if (!shown)
        return;
    shown->SetTxLocalString(name ? name : "", 0, 1, 0, 1, 0);
    shown->TxChanged(1, 1, 1);
    shown->ResizeAroundTx(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
}

// A missing toggle counts as off, and any non-zero user data becomes 1, so the result can be
// stored as an option directly.
unsigned char FadeOf(const CImElement* toggle) { return toggle && toggle->UserData(0) ? 1 : 0; }

// The entry's internal name into out (CElem::kNameSize bytes); the empty
// name is the no-animation entry's.
const char* InternalName(const CDisplayName* entry, char* out)
{
    // A null entry, or one without a record, yields an empty view, which the next line turns into
    // the no-animation name.
    const std::string_view name = entry && entry->record ? entry->record->Name() : std::string_view();
    const std::string_view used = name.empty() ? std::string_view(kNoAnimationName) : name;
    // One byte is kept back for the terminating zero, which is written by hand since a string_view
    // need not end in one. Longer names are cut.
    const size_t n = std::min(used.size(), size_t(CElem::kNameSize - 1));
    std::memcpy(out, used.data(), n);
    out[n] = 0;
    return out;
}

// The element's previous rectangle comes from a text whose rectangle
// lagged behind its element (typing places the element only).
void CatchUpRect(CElement* element, CTxElem* text)
{
    const CiRect& r = element->Location();
    if (text->Rect() != r)
        text->MoveRect(r.top, r.left, r.bottom, r.right);
}

}  // namespace

// ---- the style parts -----------------------------------------------------------------------

long CTextFxDlg::ApplyStylePart(long part, unsigned char redraw)
{
    // The value texts come first, so they show the new style even when a later step fails. Styling
    // precedes the layout because the layout must measure the texts in their new style; the first
    // error ends the sequence.
    UpdateValueTexts();
    if (long err = StyleSelection(part))
        return Finish(err);
    if (long err = RelayoutSelection(0))
        return Finish(err);
    if (redraw && textLayer)
        textLayer->Invalidated(1);
    return Finish(RefreshEditedText());
}

// Values outside kLeft to kRight are refused before the undo record, the menu or the style is
// touched.
long CTextFxDlg::SetAlignment(long alignment)
{
    if (!textStyle || alignment < CTextInfo::kLeft || alignment > CTextInfo::kRight)
        return Finish(kUlvraErrInvalidParameter);
    ResetUndoRecord();
    ShowTextFxMenu(0, nullptr);
    textStyle->previousAlignment = textStyle->alignment;
    textStyle->alignment = alignment;
    // The alignment doubles as the menu item's index: 1 checks item 1 and clears items 0 and 2.
    if (s_alignMenu)
        for (long i = 0; i < 3; ++i)
            s_alignMenu->SetItemCheck(i, i == alignment ? 1 : 0);
    // The error is kept rather than returned at once: textStyle has changed already, so the undo
    // action is recorded whether or not the texts followed. The redraw is left to the end of this
    // method for the same reason.
    const long err = ApplyStylePart(kPartAlignment, 0);
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoAlign, &AlignUndoProc, nullptr, kPartAlignment);
    if (textLayer)
        textLayer->Invalidated(1);
    return err;
}

long CTextFxDlg::ToggleStyleFlag(long part)
{
    if (!textStyle)
        return Finish(kUlvraErrInvalidParameter);
    // The switch picks the flag, the field for its old value and the menu item together, so the
    // toggling below is written once. An unknown part returns before either pointer is used.
    unsigned char* flag = nullptr;
    unsigned char* previous = nullptr;
    long item = 0;
    switch (part) {
    case kPartBold:
        flag = &textStyle->bold;
        previous = &textStyle->previousBold;
        item = 0;
        break;
    case kPartItalic:
        flag = &textStyle->italic;
        previous = &textStyle->previousItalic;
        item = 1;
        break;
    case kPartUnderline:
        flag = &textStyle->underline;
        previous = &textStyle->previousUnderline;
        item = 2;
        break;
    default:
        return Finish(kUlvraErrInvalidParameter);
    }
    *previous = *flag;
    *flag = *flag ? 0 : 1;
    if (s_styleMenu)
        s_styleMenu->SetItemCheck(item, *flag);
    // The flags are shared by the whole selection: each selected text gets the dialog's new value,
    // not the opposite of its own.
    return ApplyStylePart(part, 1);
}

long CTextFxDlg::ToggleBold() { return ToggleStyleFlag(kPartBold); }
long CTextFxDlg::ToggleItalic() { return ToggleStyleFlag(kPartItalic); }
long CTextFxDlg::ToggleUnderline() { return ToggleStyleFlag(kPartUnderline); }

long CTextFxDlg::SelectFont(long n)
{
    ResetUndoRecord();
    CFontScanner* fonts = GetFontScanner();
    LOGFONTA font{};
    // The font is looked up before textStyle is changed, so an index the scanner does not know
    // leaves the style as it was.
    if (!textStyle || !fonts || !fonts->Font(n, font))
        return Finish(kUlvraErrUnexpectedType);
    textStyle->previousFontIndex = textStyle->fontIndex;
    textStyle->fontIndex = n;
    std::memcpy(textStyle->previousFaceName, textStyle->faceName, sizeof textStyle->faceName);
    // The old name is saved above before it is cleared. Clearing the whole field keeps the tail of
    // a longer name from surviving: "Arial" copied over "Courier New" would otherwise read
    // "Arialer New".
    std::memset(textStyle->faceName, 0, sizeof textStyle->faceName);
    std::memcpy(textStyle->faceName, font.lfFaceName, std::min<size_t>(std::strlen(font.lfFaceName), kFontNameSize));
    ShowTextFxMenu(0, nullptr);
    UpdateValueTexts();
    // A failure here skips only the layout. The undo action, the redraw and the refresh still
    // follow, as the style already names the new font.
    long err = StyleSelection(kPartFont);
    if (!err)
        err = RelayoutSelection(0);
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoFont, &FontUndoProc, nullptr, kPartFont);
    if (textLayer)
        textLayer->Invalidated(1);
    // The refresh runs in any case, but its error is reported only when nothing failed earlier.
    if (long refreshed = RefreshEditedText(); !err)
        err = refreshed;
    return Finish(err);
}

// Serves undo and redo alike. The flags are swapped before any step that can fail, so the record
// changes direction even if the texts cannot be restyled.
long CTextFxDlg::UndoStylePart(CUndoData* record)
{
    if (!record)
        return kUlvraErrInvalidParameter;
    SwapUndoFlags(record);
    // The part passed when the action was recorded, such as kPartFont, tells which part of the
    // style to take back.
    const long part = long(record->data[0]);
    long err = UndoStyleSelection(part);
    if (!err)
        err = RelayoutSelection(0);
    if (previewImage)
        previewImage->Invalidated(1);
    if (long refreshed = RefreshEditedText(); !err)
        err = refreshed;
    UpdateValueTexts();
    return Finish(err);
}

// UndoStylePart swaps the record's flags itself, so they are swapped here only when the dialog is
// gone. Swapping in both places would cancel out.
void CTextFxDlg::ColourUndoProc(CUndoData* record)
{
    if (s_textFxDlg)
        s_textFxDlg->UndoStylePart(record);
    else if (record)
        SwapUndoFlags(record);
}

// Font and alignment need no code of their own, because the part travels in the record.
void CTextFxDlg::FontUndoProc(CUndoData* record) { ColourUndoProc(record); }
void CTextFxDlg::AlignUndoProc(CUndoData* record) { ColourUndoProc(record); }

// ---- animations -----------------------------------------------------------------------------

long CTextFxDlg::ChooseAnimation(long n, unsigned char in)
{
    ResetUndoRecord();
    ShowTextFxMenu(0, nullptr);
    CAnimMgr* animations = GetAnimMgr();
    // A negative or unknown index ends the command quietly, after the menu has been closed but
    // before any text is changed.
    const CDisplayName* entry = animations && n >= 0 ? animations->DisplayEntry(n) : nullptr;
    if (!entry)
        return kUlvraNoError;
    char name[CElem::kNameSize] = {};
    InternalName(entry, name);
    if (long err = SetSelectionAnimation(name, in))
        return Finish(err);
    // The value text shows the display name, while the elements get the internal one.
    // AnimationNameShown in the entry code turns the shown name back when a new text is typed.
    ShowDisplayName(in ? currentFxIn : currentFxOut, entry->name);
    // Only the side just chosen is played: for an entry animation the two flags are 1 and 0, for
    // an exit animation 0 and 1.
    if (s_editedText)
        return PreviewTextAnimation(s_editedText, in ? 1 : 0, in ? 0 : 1, 1);
    CElement* sample = nullptr;
    return ShowAnimationSample(&sample, name, in, 1);
}

long CTextFxDlg::ToggleFade(unsigned char in)
{
    CImElement* toggle = in ? fxInFade : fxOutFade;
    if (!toggle)
        return Finish(kUlvraErrInvalidParameter);
    // The toggle's user data is the stored state, and the same 0 or 1 selects its image, so the
    // two must be set together.
    const unsigned char on = FadeOf(toggle) ? 0 : 1;
    toggle->SetUserData(0, on);
    toggle->SetImage(on, 0, 1, 1, 1);
    // Only the edited text takes the change at once. Texts typed later and the dice read the
    // toggle when they need it.
    if (CTxElem* edited = TextOf(s_editedText)) {
        if (in) {
            edited->entryOptionA = on;
            edited->RenewAnimators();
        } else {
            edited->ExitSpec().optionA = on;
        }
    }
    return kUlvraNoError;
}

long CTextFxDlg::Dice()
{
    ResetUndoRecord();
    if (s_editedText)
        return DiceEditedText();
    CAppl* appl = CAppl::Appl();
    CAnimMgr* animations = GetAnimMgr();
    if (!appl || !animations || !page)
        return Finish(kUlvraErrInvalidParameter);
    // Input already waiting, such as what started the dice, would otherwise end the loop after its
    // first round.
    appl->FlushQueue();
    long err = kUlvraNoError;
    // The test stands at the end, so one pair is played even if input arrives at once. Running out
    // of animations leaves the loop without an error.
    do {
        const CDisplayName* in = animations->RandomInAnimation();
        const CDisplayName* out = animations->RandomOutAnimation();
        if (!in || !out)
            break;
        char inName[CElem::kNameSize] = {};
        char outName[CElem::kNameSize] = {};
        InternalName(in, inName);
        InternalName(out, outName);
        CElement* shown = nullptr;
        if ((err = ShowAnimationSample(&shown, inName, 1, 0)) != kUlvraNoError || !shown)
            break;
        CTxElem* sample = TextOf(shown);
        shown->Hide(0);
        // Names and fade options are all in place before the animators are renewed, so that the
        // new ones are built from this round's values.
        sample->SetEntryName(inName);
        sample->ExitSpec().SetName(outName);
        sample->entryOptionA = FadeOf(fxInFade);
        sample->ExitSpec().optionA = FadeOf(fxOutFade);
        sample->RenewAnimators();
        ShowDisplayName(currentFxIn, in->name);
        ShowDisplayName(currentFxOut, out->name);
        // ShowAnimationSample has been asked for the entry already, so only the exit is played
        // here.
        err = PreviewTextAnimation(shown, 0, 1, 0);
        // Nothing keeps the sample: the names stay only in the value texts.
        RemoveTextElement(sample);
        // The error is looked at only after the sample is removed, so a failed preview leaves no
        // sample on the page.
        if (err)
            break;
    } while (!appl->InterruptionInQueue() && appl->CanActivate(0));
    if (previewImage)
        previewImage->Invalidated(1);
    return Finish(err);
}

long CTextFxDlg::DiceEditedText()
{
    CAppl* appl = CAppl::Appl();
    CAnimMgr* animations = GetAnimMgr();
    CElement* shown = s_editedText;
    CTxElem* edited = TextOf(shown);
    if (!appl || !animations || !edited)
        return Finish(kUlvraErrInvalidParameter);
    // Declared outside the loop, it lasts through every round until the method returns.
    CElHider hidden(shown);
    appl->FlushQueue();
    long err = kUlvraNoError;
    do {
        const CDisplayName* in = animations->RandomInAnimation();
        const CDisplayName* out = animations->RandomOutAnimation();
        if (!in || !out)
            break;
        char inName[CElem::kNameSize] = {};
        char outName[CElem::kNameSize] = {};
        // Unlike the sample's, these names stay on the text: the pair playing when the user
        // interrupts is the one it keeps.
        edited->SetEntryName(InternalName(in, inName));
        edited->ExitSpec().SetName(InternalName(out, outName));
        edited->entryOptionA = FadeOf(fxInFade);
        edited->ExitSpec().optionA = FadeOf(fxOutFade);
        edited->RenewAnimators();
        ShowDisplayName(currentFxIn, in->name);
        ShowDisplayName(currentFxOut, out->name);
        if ((err = PreviewTextAnimation(shown, 1, 1, 1)) != kUlvraNoError)
            break;
    } while (!appl->InterruptionInQueue() && appl->CanActivate(0));
    return Finish(err);
}

// ---- placing and dragging -------------------------------------------------------------------

void CTextFxDlg::PreviewPageSize(long& width, long& height) const
{
    width = 0;
    height = 0;
    // The picture's own size goes before the element's rectangle, and without a preview both
    // results stay 0.
    if (CImage* image = previewImage ? previewImage->Image() : nullptr) {
        width = long(image->Width());
        height = long(image->Height());
    } else if (previewImage) {
        width = previewImage->Location().Width();
        height = previewImage->Location().Height();
    }
}

// The places run row by row from 0 at the top left to 8 at the bottom right. A 100 by 50 rectangle
// on a 640 by 480 page goes to left 270, top 215 for 4, and to left 540, top 430 for 8. Any other
// number acts as 0.
CiRect CTextFxDlg::PlaceRect(const CiRect& r, long k, long width, long height)
{
    const long w = long(r.right) - r.left;
    const long h = long(r.bottom) - r.top;
    // Single precision and truncation, as the nine places were always worked out.
    const long cx = long(float(width) * 0.5f - float(w / 2));
    // Half the height is cut to a whole number first, then the result: height 481 and h 51 give
    // 240.5 - 25 = 215.5, so 215.
    const long cy = long(float(height) * 0.5f - float(h / 2));
    long left = 0;
    long top = 0;
    switch (k) {
    case 1: left = cx; break;
    case 2: left = width - w; break;
    case 3: top = cy; break;
    case 4: left = cx; top = cy; break;
    case 5: left = width - w; top = cy; break;
    case 6: top = height - h; break;
    case 7: left = cx; top = height - h; break;
    case 8: left = width - w; top = height - h; break;
    default: break;
    }
    return CiRect(top, left, top + h, left + w);
}

CiRect CTextFxDlg::PlaceRect(const CiRect& r, long k) const
{
    long width = 0, height = 0;
    PreviewPageSize(width, height);
    return PlaceRect(r, k, width, height);
}

long CTextFxDlg::MoveSelectionTo(long location)
{
    ResetUndoRecord();
    ShowTextFxMenu(0, nullptr);
    bool any = false;
    CiRect all;
    ForEachSelectedText([&](CElement* element, CTxElem*) -> long {
        // The selection moves as one block, so its common rectangle is what gets placed. The first
        // location is taken as it is, since there is nothing yet to unite it with.
        all = any ? CiRect::Union(all, element->Location()) : element->Location();
        any = true;
        return 0;
    });
    if (!any)
        return kUlvraNoError;
    const CiRect to = PlaceRect(all, location);
    // One shift serves all texts and keeps their distances: if the block starts at left 100 and
    // goes to place 0, each text moves by -100.
    const long dx = long(to.left) - all.left;
    const long dy = long(to.top) - all.top;
    ForEachSelectedText([&](CElement* element, CTxElem* text) -> long {
        // This must come before the element moves, so that the place it leaves can become the
        // previous rectangle.
        CatchUpRect(element, text);
        // The positioner's offset shifts along with the element; otherwise the next placing would
        // start from the old offset.
        if (CPositioner* placing = element->Positioner()) {
            C2Vector offset = placing->Offset();
            placing->SetOffset(C2Vector(offset.x + float(dx), offset.y + float(dy)));
        }
        const C2iVector at = element->Location().TopLeft();
        element->SetLocation(C2iVector(at.x + dx, at.y + dy), 0);
        return 0;
    });
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoPlace, &MoveUndoProc, nullptr);
    // The layout takes the new places as the rectangles, the old as previous.
    long err = RelayoutSelection(0);
    if (textLayer)
        textLayer->Invalidated(1);
    if (long refreshed = RefreshEditedText(); !err)
        err = refreshed;
    return Finish(err);
}

long CTextFxDlg::TextLayerDropProc(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms)
{
    if (!s_textFxDlg)
        return kUlvraNoError;
    return s_textFxDlg->OnTextLayerDrop(element, hit, point, parms);
}

long CTextFxDlg::OnTextLayerDrop(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms)
{
    // Entry parameters of another kind, and drags without items, are passed over without an error.
    auto* drag = dynamic_cast<CElDragRecord*>(parms);
    if (!element || element != textLayer || !element->Visible() || !drag || drag->ItemCount() == 0)
        return kUlvraNoError;
    if (drag->Phase() == CElDragRecord::kPhaseStart) {
        // The undo action and the starting rectangles are taken here, while the elements still
        // stand at their old places.
        if (CUndoData* record = UndoRecord())
            RecordUndoAction(*record, "", kUndoDrag, &MoveUndoProc, nullptr);
        for (long i = 0; i < drag->ItemCount(); ++i) {
            CElement* dragged = drag->Item(i)->element;
            CTxElem* text = dynamic_cast<CCoElement*>(dragged) ? TextOf(dragged) : nullptr;
            if (!text || dragged->Parent() != textLayer)
                break;
            CatchUpRect(dragged, text);
            text->SetPreviousRect(dragged->Location());
        }
        return kUlvraNoError;
    }
    if (drag->Phase() != CElDragRecord::kPhaseDrop)
        return kUlvraNoError;
    // The elements have moved by now and the texts' rectangles follow. This comes before the test
    // of the point, so it also happens when the drop lies outside the layer.
    for (long i = 0; i < textLayer->DescendentCount(); ++i) {
        CElement* shown = textLayer->Descendent(i);
        if (CTxElem* text = TextOf(shown)) {
            const CiRect& r = shown->Location();
            text->MoveRect(r.top, r.left, r.bottom, r.right);
        }
    }
    if (!textLayer->LocalLocation().InOpenR(point))
        return kUlvraNoError;
    // Items bound for another container are left unaccepted.
    for (CElDragItem& item : drag->Items())
        if (item.container == textLayer)
            item.accepted = 1;
    ForgetFavourite(favourites);
    if (hit)
        *hit = element;
    return kUlvraNoError;
}

long CTextFxDlg::TextLayerPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (!s_textFxDlg || element != s_textFxDlg->textLayer)
        return kUlvraNoError;
    return CElSelector::Press(element, point, kTextDrag, hit);
}
