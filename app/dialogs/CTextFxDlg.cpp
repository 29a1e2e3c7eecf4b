/*
 * Creates, lays out, draws and removes the texts of the edited page. A text has two halves, a
 * CTxElem kept by the page and a screen element in the text layer, and InstallTextProcs links them
 * both ways so that TextOf and ElementOf can cross over. A change of style or scale goes through
 * RelayoutText, which builds new glyphs, and then PlaceTextElement, which fits the screen element
 * to them. The element procedures are static and reach the dialog through s_textFxDlg, doing
 * nothing while it is null. Presses and selection changes coming in that way start, resume or end
 * typing.
 */
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CDirectoryPalette.h"
#include "dialogs/CFiveFavs.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"
#include "shell/ElementHelpers.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <memory>

// The dialog the static element procedures work for; the destructor clears it only when it names
// the dialog being destroyed.
CTextFxDlg* CTextFxDlg::s_textFxDlg = nullptr;
// The element whose losing the selection ends the edit; it must be cleared before that element is
// destroyed.
CElement* CTextFxDlg::s_editedText = nullptr;
unsigned char CTextFxDlg::s_textTyped = 0;
// Together with the tick count below it lets OnTextPress recognise a second press on the same
// element.
CElement* CTextFxDlg::s_lastPressElement = nullptr;
unsigned long CTextFxDlg::s_lastPressTicks = 0;
unsigned long CTextFxDlg::s_defaultTextColour = 0xFFFFFFFFul;
unsigned long CTextFxDlg::s_defaultBackgroundColour = 0xFF000000ul;
char CTextFxDlg::s_dbcsFontName[CTextFxDlg::kFontNameSize] = {};
long CTextFxDlg::s_openMenu = 0;

namespace {

// The resource from which NewTextElement builds the screen element of a text.
constexpr const char* kAnimateElement = "animate element";


}  // namespace

// A constructor cannot return an error, so valid stays 0 when the clipboard table could not be
// made, and clipboard is then null.
CTextFxDlg::CTextFxDlg()
{
    insertX = 0;
    insertY = 0;
    tempPageSpec.Set("");
    valid = 0;
    textCanvas = nullptr;
    textStyle = nullptr;
    page = nullptr;
    s_dbcsFontName[0] = 0;
    clipboard = new CDynTable<CTxElem*>(CDynParms(0, 8, 1.0f), CMemPool::Objects());
    if (clipboard && clipboard->IsValid()) {
        valid = 1;
        return;
    }
    delete clipboard;
    clipboard = nullptr;
}

CTextFxDlg::~CTextFxDlg()
{
    ForgetUndoRecord();
    // The menus, the menu environment and the palette are shared statics, so a dialog that is not
    // the registered one leaves them alone.
    if (s_textFxDlg == this) {
        ReleaseMenus();
        delete s_editMenuEnv;
        s_editMenuEnv = nullptr;
        delete s_directoryPalette;
        s_directoryPalette = nullptr;
    }
    DropTextCanvas();
    delete textStyle;
    textStyle = nullptr;
    delete page;
    page = nullptr;
    delete savedPreview;
    savedPreview = nullptr;
    // The table holds bare pointers, so its texts are deleted one by one before the table goes.
    if (clipboard)
        for (unsigned long i = 0; i < clipboard->Count(); ++i)
            delete (*clipboard)[i];
    delete clipboard;
    clipboard = nullptr;
    if (s_textFxDlg == this) {
        // The edit and the last press belong to this dialog's canvas.
        s_textFxDlg = nullptr;
        s_editedText = nullptr;
        s_lastPressElement = nullptr;
    }
    valid = 0;
}

// Passes the result on and remembers a failure in err_. A success does not clear an earlier error,
// so err_ holds the last failure and not the last result.
long CTextFxDlg::Finish(long result) const
{
    if (result != kUlvraNoError)
        err_ = result;
    return result;
}

// Gives the page's size relative to the reference layout, across in scale[0] and down in scale[1].
// A page half as wide as the reference gives 0.5, where whole-number division would give 0.
// Without a page both are 1.
void CTextFxDlg::PageScale(float scale[2]) const
{
    scale[0] = page ? float(page->Width()) / float(CLayoutPage::kReferenceWidth) : 1.0f;
    scale[1] = page ? float(page->Height()) / float(CLayoutPage::kReferenceHeight) : 1.0f;
}

// The pixels of the preview's image come first, then the size of its element when it has no image
// yet, and the page's scale when there is no preview. Glyphs are built at this scale, so it has to
// match the surface they are drawn on.
void CTextFxDlg::PreviewScale(float scale[2]) const
{
    if (previewImage && previewImage->Image()) {
        scale[0] = float(previewImage->Image()->Width()) / float(CLayoutPage::kReferenceWidth);
        scale[1] = float(previewImage->Image()->Height()) / float(CLayoutPage::kReferenceHeight);
    } else if (previewImage) {
        scale[0] = float(previewImage->Location().Width()) / float(CLayoutPage::kReferenceWidth);
        scale[1] = float(previewImage->Location().Height()) / float(CLayoutPage::kReferenceHeight);
    } else {
        PageScale(scale);
    }
}

// On success the caller owns the element until it is added to a parent; on failure out stays null.
long CTextFxDlg::NewTextElement(CCoElement** out, unsigned char visible)
{
    *out = nullptr;
    if (!projectorButton)
        return kUlvraErrUnexpectedType;
    CResourceEnv* env = nullptr;
    // The projector button serves only as the source of the resource environment, so it must have
    // been set up before a text can be made.
    if (long err = projectorButton->LastSetupResEnv(env))
        return err;
    CCoElement* element = nullptr;
    if (long err = CCoElement::CreateFromRes(element, env, kAnimateElement))
        return err;
    if (!visible)
        element->Hide(0);
    // The text's place is its offset and its size the two pixel terms: the
    // positioner sets all four sides from them.
    CPositioner placing = element->Positioner() ? *element->Positioner() : CPositioner();
    placing.SetAnchor(C2Vector(0, 0));
    placing.SetAlign(C2Vector(0, 0));
    placing.SetReference(C2Vector(0, 0));
    placing.SetSize(C2Vector(0, 0));
    placing.SetOffset(C2Vector(0, 0));
    for (int i = 0; i < 4; ++i)
        placing.SetFlag(i, 1);
    // The settings were made on a copy, because the element may come without a positioner; from
    // here on it has one for later placing to change.
    element->SetPositioner(placing);
    *out = element;
    return kUlvraNoError;
}

// Ties the two halves together: user data 1 leads from the element to the text, the editor element
// leads back. Either link without the other would make TextOf and ElementOf disagree.
void CTextFxDlg::InstallTextProcs(CCoElement* element, CTxElem* text)
{
    element->SetButtonProc(&TextPressProc);
    element->SetRenderProc(&TextRenderProc);
    element->SetUserData(3, reinterpret_cast<intptr_t>(&TextStateProc));
    // The element layer tells every change of the selection state too.
    element->SetStateProc(&TextStateProc);
    element->SetUserData(1, reinterpret_cast<intptr_t>(text));
    text->SetEditorElement(element);
}

// Works in steps that can be taken back: glyphs, screen element, CTxElem, page entry. A failure
// undoes the steps before it, so neither the layer nor the page keeps half a text. width and
// height are the size of the target surface and not of the text.
long CTextFxDlg::MakeTextElement(CTxElem** out, CTextInfo* style, const CMemBlock& text, const char* inName,
                                 const char* outName, long width, long height, unsigned char show)
{
    if (!out || !style || !page || !textLayer)
        return Finish(kUlvraErrInvalidParameter);
    *out = nullptr;
    // Held by the smart pointer until the CTxElem exists, so each early return frees it.
    std::unique_ptr<CAnimString> laid(new CAnimString(*style, text));
    if (!laid || !laid->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    const float scale[2] = {float(width) / float(CLayoutPage::kReferenceWidth),
                            float(height) / float(CLayoutPage::kReferenceHeight)};
    if (long err = laid->BuildGlyphs(scale, true))
        return Finish(err);

    CCoElement* element = nullptr;
    if (long err = NewTextElement(&element, show))
        return Finish(err);
    CAppl* appl = CAppl::Appl();
    const CExSysCreation creation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, kTextChildStep, 1.0f));
    // Until this call succeeds the element is ours to delete; afterwards it belongs to the layer
    // and has to be destroyed through it.
    if (long err = textLayer->AddDescendent(element, kTextPriority, 0, nullptr, creation)) {
        delete element;
        return Finish(err);
    }
    if (CPositioner* placing = element->Positioner())
        placing->SetOffset(C2Vector(0, 0));

    auto* made = new CTxElem(inName, element->Location(), laid.get());
    if (!made) {
        textLayer->DestroyDescendent(element, 1, 0);
        return Finish(kUlvraErrOutOfMemory);
    }
    // From here the CTxElem has the layout, and the smart pointer must let go or it would be freed
    // twice.
    laid.release();
    if (long err = page->AddElement(made)) {
        textLayer->DestroyDescendent(element, 1, 0);
        delete made;
        return Finish(err);
    }
    // Linked only after the page has accepted the text, so no element can point at a text deleted
    // on the failure path above.
    InstallTextProcs(element, made);
    // The names as given: an empty one stays empty.
    made->SetEntryName(inName ? inName : "");
    made->ExitSpec().SetName(outName ? outName : "");
    made->RenewAnimators();
    // The element still has its size from creation; this call gives it the size of the laid-out
    // text.
    PlaceTextElement(made->Text(), made, 1, 0);
    if (show)
        element->Show(0);
    *out = made;
    return kUlvraNoError;
}

// Gives an existing text a new screen element at x, y without laying it out again. The element is
// not returned: the caller finds it through ElementOf and has to add it to the text layer.
long CTextFxDlg::AttachTextElement(CTxElem* text, long x, long y)
{
    if (!text)
        return Finish(kUlvraErrInvalidParameter);
    CCoElement* element = nullptr;
    if (long err = NewTextElement(&element, 1))
        return Finish(err);
    const CiRect& r = text->Rect();
    if (CPositioner* placing = element->Positioner()) {
        placing->SetOffset(C2Vector(float(x), float(y)));
        // The size comes from the text's stored rectangle, since no new layout box is computed
        // here.
        placing->SetPixels(C2Vector(float(r.Width()), float(r.Height())));
    }
    // Placed for good once the caller adds it to the text layer.
    element->SetLocation(element->Location().TopLeft(), 1);
    InstallTextProcs(element, text);
    if (previewImage)
        previewImage->Invalidated(0);
    return kUlvraNoError;
}

// Fits the screen element to the layout box of its text. With keepAnchor the point named by the
// alignment stays in place while the width changes; without it the offset is left alone.
long CTextFxDlg::PlaceTextElement(CAnimString* text, CTxElem* element, unsigned char keepAnchor,
                                  unsigned char redraw)
{
    CElement* shown = ElementOf(element);
    if (!text || !shown)
        return Finish(kUlvraErrInvalidParameter);
    const CiRect& box = text->LayoutBox();
    float upper[2], lower[2];
    text->OverhangTopLeft(upper);
    text->OverhangBottomRight(lower);
    const long width = long(box.right) - box.left;
    const long height = long(box.bottom) - box.top;
    // Measured before the new size is set, while the element still has its old width.
    const long growth = width - shown->Location().Width();
    if (CPositioner* placing = shown->Positioner()) {
        placing->SetPixels(C2Vector(float(width), float(height)));
        placing->SetSize(C2Vector(0, 0));
        if (keepAnchor) {
            // A text without a style counts as left-aligned.
            const long alignment = text->Style() ? text->Style()->alignment : CTextInfo::kLeft;
            const float anchor = CTextInfo::AlignmentAnchor(alignment);
            C2Vector offset = placing->Offset();
            // With an anchor of 0.5, a text growing from 100 to 120 pixels moves left by 0.5 * 20
            // = 10, so its middle stays put. An anchor of 0 keeps the left edge, and a shrinking
            // text moves the other way.
            offset.x -= anchor * float(growth);
            placing->SetOffset(offset);
        }
    }
    // Glyphs can reach past the layout box, so the overhang on each side is handed to the element
    // separately from its size. The casts drop any fraction.
    shown->SetPhysicalDelta(C2iVector(int32_t(upper[0]), int32_t(upper[1])),
                            C2iVector(int32_t(lower[0]), int32_t(lower[1])));
    // The corner is the present one; the call is made so that the changed positioner takes effect.
    shown->SetLocation(shown->Location().TopLeft(), redraw);
    return kUlvraNoError;
}

// Builds a complete new layout from the old style and characters before swapping it in, so a
// failure leaves the text as it was. Needed whenever the style or the preview's scale has changed.
long CTextFxDlg::RelayoutText(CTxElem* element, unsigned char redraw)
{
    CPointerBusy busy;
    CAnimString* old = element ? element->Text() : nullptr;
    if (!old || !old->Style() || !old->Text())
        return Finish(kUlvraErrInvalidParameter);
    std::unique_ptr<CAnimString> fresh(new CAnimString(*old->Style(), *old->Text()));
    if (!fresh || !fresh->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    float scale[2];
    PreviewScale(scale);
    if (long err = fresh->BuildGlyphs(scale, true))
        return Finish(err);
    CAnimString* laid = fresh.release();
    element->SetText(laid);
    element->RenewAnimators();
    // A text without a screen element still gets its new layout; only the placing is skipped.
    if (CElement* shown = ElementOf(element)) {
        const CiRect& r = shown->Location();
        // Takes its sides in the order top, left, bottom, right.
        element->MoveRect(r.top, r.left, r.bottom, r.right);
        PlaceTextElement(laid, element, 1, redraw);
    }
    if (redraw && previewImage)
        previewImage->Invalidated(1);
    return kUlvraNoError;
}

// Stops at the first failure, with the texts before it already laid out anew. Children of the
// layer that carry no text are passed over.
long CTextFxDlg::RelayoutAll(unsigned char redraw)
{
    for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i)
        if (CTxElem* text = TextOf(textLayer->Descendent(i)))
            if (long err = RelayoutText(text, redraw))
                return err;
    return kUlvraNoError;
}

long CTextFxDlg::RelayoutSelection(unsigned char redraw)
{
    for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i) {
        CElement* shown = textLayer->Descendent(i);
        // State 0 means not selected; any other state counts as selected.
        if (shown->State0() == 0)
            continue;
        if (CTxElem* text = TextOf(shown))
            if (long err = RelayoutText(text, redraw))
                return err;
    }
    return kUlvraNoError;
}

// Takes the halves apart in a fixed order: the shared pointers, the screen element, the link to
// it, and last the text. After success the caller's pointer must not be used again when there is a
// page.
long CTextFxDlg::RemoveTextElement(CTxElem* element)
{
    if (!element)
        return Finish(kUlvraErrInvalidParameter);
    if (CElement* shown = ElementOf(element)) {
        // Nothing may keep pointing at an element that is gone.
        if (s_editedText == shown)
            s_editedText = nullptr;
        if (s_lastPressElement == shown)
            s_lastPressElement = nullptr;
        // An element in a parent has to be destroyed through it, or the parent would keep a dead
        // child; one never added is deleted directly.
        if (CElement* parent = shown->Parent())
            parent->DestroyDescendent(shown, 1, 1);
        else
            delete shown;
    }
    // Cleared before the page deletes the text, so the text never holds a pointer to the destroyed
    // element.
    element->SetEditorElement(nullptr);
    if (page)
        page->DeleteElement(element);
    return kUlvraNoError;
}

long CTextFxDlg::ShowPanelFrame(unsigned char show)
{
    CElement* room = nullptr;
    if (long err = FindAnimateRoom(&room))
        return Finish(err);
    CElement* panel = nullptr;
    if (long err = FindElementByPath(room, "central panel", &panel))
        return Finish(err);
    CElement* pieces[4] = {};
    const char* names[4] = {"left", "top", "right", "bottom"};
    // All four pieces are looked up before any is changed, so a missing one leaves the frame
    // wholly as it was.
    for (int i = 0; i < 4; ++i)
        if (long err = FindElementByPath(panel, names[i], &pieces[i]))
            return Finish(err);
    for (CElement* frame : pieces) {
        if (show)
            frame->Show(0);
        else
            frame->Hide(0);
    }
    return kUlvraNoError;
}

long CTextFxDlg::TextRenderProc(CElement* element, long phase, CImage* image)
{
    // Other phases are passed over, so the text is drawn once in a render pass and not again for
    // each phase.
    if (phase != CElement::kPhaseOver || !s_textFxDlg)
        return kUlvraNoError;
    return s_textFxDlg->DrawText(element, image);
}

long CTextFxDlg::DrawText(CElement* element, CImage* image)
{
    if (!page || !page->IsValid() || !element || !image)
        return kUlvraNoError;
    CTxElem* text = TextOf(element);
    if (!text || !text->IsValid() || !text->Text() || !text->Text()->IsValid())
        return kUlvraNoError;
    const bool selected = element->State0() != 0;
    long err = kUlvraNoError;
    // While a colour is being picked, a selected text is drawn in that colour without its style
    // being changed. The highlight is left out then, as it would tint the colour being judged.
    if (pickedColour && selected)
        err = text->Text()->DrawRecoloured(image, pickedColour->Get());
    else
        err = text->Text()->DrawGlyphs(image);
    if (!err && selected && !pickedColour)
        err = HighlightText(element, image);
    return Finish(err);
}

long CTextFxDlg::HighlightText(CElement* element, CImage* image)
{
    CTxElem* text = TextOf(element);
    if (!text || !text->Text() || !text->Text()->Style() || !image)
        return kUlvraNoError;
    // The image's logical origin lies on the element's top-left corner.
    const CiRect area = CiRect::Intersection(image->LogicalActiveArea(), element->LocalLocation());
    if (area.Empty())
        return kUlvraNoError;
    // Limits the blend to the visible part of the element and restores the image's active area on
    // leaving the function.
    CImAcSaver clip(image, area);
    // The tint is the text's own colour, blended at a fixed weight over the glyphs already drawn.
    if (!image->BlendIVs(kHighlightWeight, CImVector(uint32_t(text->Text()->Style()->colour))))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

long CTextFxDlg::TextPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (!s_textFxDlg)
        return kUlvraNoError;
    return s_textFxDlg->OnTextPress(element, hit);
}

// The first press is only remembered and left to the element layer; a second one on the same
// element soon enough resumes typing.
long CTextFxDlg::OnTextPress(CElement* element, CElement** hit)
{
    CElement* room = nullptr;
    if (long err = FindAnimateRoom(&room))
        return Finish(err);
    // Turns milliseconds into sixtieths of a second: 1000 * 3 / 50 = 60. The product is formed in
    // 64 bits because a 32-bit one would overflow once the clock passes 1431655765 ms.
    const unsigned long ticks = static_cast<unsigned long>(uint64_t(timeGetTime()) * 3 / 50);
    // The difference is unsigned: should the clock wrap between two presses, it becomes very large
    // and the press counts as a first one.
    if (element != s_lastPressElement || ticks - s_lastPressTicks > kDoublePressTicks) {
        // The element layer goes on with the press (selecting, dragging).
        s_lastPressElement = element;
        s_lastPressTicks = ticks;
        return kUlvraNoError;
    }
    // Forgotten at once, so a third quick press starts a new pair instead of resuming again.
    s_lastPressElement = nullptr;
    if (hit)
        *hit = element;
    return Finish(ResumeTyping());
}

// Leaving state 1 or 2 for 0 ends the edit, but only for the edited element; going from 0 to 1 or
// 2 begins one. A change between 1 and 2 keeps the edit as it is.
long CTextFxDlg::TextStateProc(CElement* element, long oldState)
{
    CTextFxDlg* dialog = s_textFxDlg;
    if (!dialog || !element)
        return kUlvraNoError;
    const long now = element->State0();
    if (now == oldState)
        return kUlvraNoError;
    const bool wasSelected = oldState == 1 || oldState == 2;
    const bool isSelected = now == 1 || now == 2;
    if (wasSelected && now == 0 && element == s_editedText)
        return dialog->EndTextEdit();
    if (oldState == 0 && isSelected)
        return dialog->BeginTextEdit(element);
    return kUlvraNoError;
}

// Valid only for elements whose user data 1 was set by InstallTextProcs or is 0; a 0 there gives
// null, which callers take as no text.
CTxElem* CTextFxDlg::TextOf(const CElement* element)
{
    return element ? reinterpret_cast<CTxElem*>(element->UserData(1)) : nullptr;
}

// Null for a text that has no screen element, so callers must test the result.
CElement* CTextFxDlg::ElementOf(const CTxElem* text)
{
    return text ? static_cast<CElement*>(text->EditorElement()) : nullptr;
}
