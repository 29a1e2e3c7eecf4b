// Typing texts onto the page. Every use the dialog makes of its text-entry
// canvas is in this file, so that the canvas can change under it in one
// place.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <memory>
#include <string>

namespace {

// The text-entry canvas holds the characters while a text is edited, and the text on the page
// follows it. A change only sets s_textTyped; the next heartbeat sees that and calls
// UpdateTypedText, which makes a text element if none is being edited and then replaces its
// characters. BeginTextEdit loads an existing text into the canvas, and EndTextEdit writes the
// characters back and works out where the next text goes. s_editedText ties these together: while
// it is null, typing starts a new text.
constexpr const char* kTextEditor = "text editor";
// Where the canvas lies under the preview's top-left corner, and its size.
constexpr long kCanvasLeft = 5;
constexpr long kCanvasTop = 216;
// Taken off the preview's width: a preview 320 wide gets a canvas 312 wide.
constexpr long kCanvasNarrower = 8;
constexpr long kCanvasHeight = 32;

// The internal name of the animation a current-value text shows, or the
// empty name.
const char* AnimationNameShown(const CTxElement* shown, std::string& keep)
{
    // The result points into keep, so the caller's string must outlive its use and stay unchanged.
    // Entry and exit names therefore need a string each.
    keep.clear();
    CAnimMgr* manager = GetAnimMgr();
    if (!shown || !manager)
        return "";
    keep = shown->Text();
    const SAnimRec* record = manager->RecordByDisplayName(keep.c_str());
    // The string served as the key for the lookup and is now replaced by the internal name. A
    // display name the manager does not know gives the empty name.
    keep = record ? std::string(record->Name()) : std::string();
    return keep.c_str();
}

void ShowAnimationName(CTxElement* shown, const char* internalName)
{
    if (!shown)
        return;
    if (CAnimMgr* manager = GetAnimMgr()) {
        const long index = manager->IndexOfName(internalName);
        // An unknown name leaves the text that was shown before.
        if (index >= 0)
            if (const char* name = manager->DisplayName(index))
                shown->SetTxLocalString(name, 0, 1, 0, 1, 0);
    }
    shown->TxChanged(1, 1, 0);
    shown->ResizeAroundTx(1, 0, 0, C2iVector(0, 0), C2iVector(0, 0));
}

void ShowFade(CImElement* toggle, unsigned char on)
{
    if (!toggle)
        return;
    toggle->SetImage(on, 0, 1, 1, 1);
    toggle->SetUserData(0, on);
}

unsigned char FadeShown(const CImElement* toggle) { return toggle && toggle->UserData(0) ? 1 : 0; }

}  // namespace

// The block is resized to the characters plus a terminating zero, so 5 characters take 6 bytes.
// Errors go back without Finish, which the callers in this file apply.
long CTextFxDlg::CopyCanvasText(CMemBlock& block) const
{
    if (!textCanvas)
        return kUlvraErrInvalidParameter;
    if (!block.Resize(static_cast<unsigned long>(textCanvas->TeLength()) + 1, false))
        return kUlvraErrOutOfMemory;
    return textCanvas->TeTextCopy(block.Get(), long(block.Size()));
}

void CTextFxDlg::DropTextCanvas()
{
    // The canvas is ended before it is deleted, and the pointer is cleared because other methods
    // test it to learn whether there is a canvas.
    if (textCanvas)
        textCanvas->TeEnd();
    delete textCanvas;
    textCanvas = nullptr;
    // What was typed went with the canvas; the next canvas starts untyped.
    s_textTyped = 0;
}

long CTextFxDlg::ResumeTyping()
{
    if (!textCanvas)
        return kUlvraNoError;
    textCanvas->TeSetSelection(kAfterEnd, kAfterEnd);
    return textCanvas->TeResume();
}

// The state procedure is taken off during the change and put back afterwards, so selecting the
// element from code does not set off what a user's selection would.
void CTextFxDlg::SetStateQuietly(CElement* element, unsigned char state)
{
    const CElStateProc told = element->StateProc();
    element->SetStateProc(nullptr);
    element->SetState0(state, 0);
    element->SetStateProc(told);
}

long CTextFxDlg::MakeTextCanvas()
{
    if (!projectorButton || !previewImage)
        return Finish(kUlvraErrUnexpectedType);
    CResourceEnv* env = nullptr;
    if (long err = projectorButton->LastSetupResEnv(env))
        return Finish(err);
    // The new canvas is held apart until every step has succeeded. If one fails it is deleted on
    // return, and the canvas in use stays.
    std::unique_ptr<CTeCanvas> canvas(new CTeCanvas);
    if (!canvas)
        return Finish(kUlvraErrOutOfMemory);
    if (long err = canvas->TeBegin(env, 0, kTextEditor, nullptr))
        return Finish(err);
    if (!canvas->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    // The canvas is placed in desktop coordinates, so the preview's corner is converted first.
    const C2iVector at = previewImage->LocalToUlvraDesktop(C2iVector(0, 0));
    canvas->MoveTo(C2iVector(at.x + kCanvasLeft, at.y + kCanvasTop));
    canvas->Resize(C2iVector(previewImage->Location().Width() - kCanvasNarrower, kCanvasHeight), 1);
    // Emptied before the change procedure is set, so that this is not taken for typing.
    canvas->TeSet("");
    canvas->SetChangeProc(&TextCanvasChangeProc, reinterpret_cast<intptr_t>(this));
    canvas->SetNotifyProc(&TextCanvasNotifyProc, reinterpret_cast<intptr_t>(this));
    // The old canvas goes only now, and s_textTyped is cleared with it.
    DropTextCanvas();
    textCanvas = canvas.release();
    return kUlvraNoError;
}

// Keys belong to either the canvas or the elements: elementKeys is 0 while the canvas is resumed
// and 1 while it is suspended.
long CTextFxDlg::TextCanvasNotifyProc(const CTeNotice& notice)
{
    if (!s_textFxDlg)
        return kUlvraNoError;
    if (notice.code == CTeCanvas::kResumed)
        s_textFxDlg->elementKeys = 0;
    else if (notice.code == CTeCanvas::kSuspended)
        s_textFxDlg->elementKeys = 1;
    return kUlvraNoError;
}

// Only a flag is set here, so several keys struck between two heartbeats cost one update of the
// page.
long CTextFxDlg::TextCanvasChangeProc(const CTeNotice& notice)
{
    if (notice.code == CTeCanvas::kTextChanged)
        s_textTyped = 1;
    return kUlvraNoError;
}

long CTextFxDlg::TypingHeartbeatProc(CElement*, const C2iVector&)
{
    if (!s_textTyped || !s_textFxDlg)
        return kUlvraNoError;
    s_textFxDlg->UpdateTypedText();
    // Cleared whatever the update returned, so a failing update is not repeated at each heartbeat
    // but waits for the next change.
    s_textTyped = 0;
    return kUlvraNoError;
}

long CTextFxDlg::StartTyping(char key)
{
    if (!textCanvas)
        return Finish(kUlvraErrInvalidParameter);
    CAppl* appl = CAppl::Appl();
    // Unsigned, so that characters above 127 do not turn negative. Without Shift a capital becomes
    // small, 'A' (65) giving 'a' (97).
    unsigned char c = static_cast<unsigned char>(key);
    // The double-byte language types its characters as they come.
    if (!(appl && appl->ShiftDown()) && CIntlSupport::Language() != kIntlKanji && c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    const char text[2] = {static_cast<char>(c), 0};
    textCanvas->TeSet(text);
    // The caret goes behind the first character, so that the next key follows it instead of
    // preceding it.
    textCanvas->TeSetSelection(kAfterEnd, kAfterEnd);
    elementKeys = 0;
    textCanvas->TeResume();
    // Set by hand, so that the first character reaches the page without relying on a change notice
    // from the canvas.
    s_textTyped = 1;
    return kUlvraNoError;
}

long CTextFxDlg::UpdateTypedText()
{
    if (!textCanvas || !page)
        return kUlvraNoError;
    CMemBlock block(1, CMemPool::Data());
    if (!block.IsValid())
        return Finish(kUlvraErrOutOfMemory);
    if (!s_editedText) {
        // An empty canvas makes no element; the first character does.
        if (textCanvas->TeLength() == 0)
            return kUlvraNoError;
        if (long err = CopyCanvasText(block))
            return Finish(err);
        std::string inKeep, outKeep;
        const char* inName = AnimationNameShown(currentFxIn, inKeep);
        const char* outName = AnimationNameShown(currentFxOut, outKeep);
        CTxElem* made = nullptr;
        if (long err = MakeTextElement(&made, textStyle, block, inName, outName, page->Width(), page->Height(), 1))
            return Finish(err);
        // The option has to be set before the animators are renewed for the entry fade to take
        // part.
        made->entryOptionA = FadeShown(fxInFade);
        made->RenewAnimators();
        made->ExitSpec().optionA = FadeShown(fxOutFade);
        auto* shown = static_cast<CElement*>(made->EditorElement());
        // Selected as a new text, not taken into the canvas: it comes from there.
        SetStateQuietly(shown, 1);
        // insertX is the text's left edge, centre or right edge, depending on its alignment. With
        // insertX 200 and a width of 80, a centred text starts at 160 and a right-aligned one at
        // 120.
        const long width = shown->PhLocation().Width();
        long offset = 0;
        if (made->Text()->Style()->alignment == CTextInfo::kCentre)
            offset = width / 2;
        else if (made->Text()->Style()->alignment == CTextInfo::kRight)
            offset = width;
        if (CPositioner* placing = shown->Positioner())
            placing->SetOffset(C2Vector(float(insertX - offset), float(insertY)));
        shown->SetLocation(shown->Location().TopLeft(), 1);
        float scale[2];
        PageScale(scale);
        if (long err = made->Text()->PrepareOffscreen(scale, *made->Text()->Text())) {
            // A text that cannot be typed into is not left on the page.
            RemoveTextElement(made);
            return Finish(err);
        }
        // Set only once the offscreen is ready, so a failure above leaves no half-made text being
        // edited.
        s_editedText = shown;
    }

    CTxElem* edited = TextOf(s_editedText);
    if (!edited || !edited->Text())
        return Finish(kUlvraErrInvalidParameter);
    // New and existing texts both pass here, so the block is filled again for a new one.
    if (long err = CopyCanvasText(block))
        return Finish(err);
    float scale[2];
    PreviewScale(scale);
    if (long err = edited->Text()->ReplaceText(scale, block, false))
        return Finish(err);
    // The old rectangle must be taken before the text is placed again. Redrawing the union of both
    // also clears what a shrinking text leaves behind.
    const CiRect before = s_editedText->PhLocation();
    PlaceTextElement(edited->Text(), edited, 1, 0);
    const CiRect changed = CiRect::Union(before, s_editedText->PhLocation());
    CElement* layer = s_editedText->Parent();
    // The rectangle is in the layer's coordinates and has to be translated for the preview.
    if (previewImage && layer)
        previewImage->Invalidated(layer->Translate(changed, previewImage), 0);
    else if (layer)
        layer->Invalidated(changed, 0);
    return kUlvraNoError;
}

long CTextFxDlg::EndTextEdit()
{
    if (!s_editedText)
        return kUlvraNoError;
    CElement* shown = s_editedText;
    CTxElem* edited = TextOf(shown);
    if (!edited || !edited->Text() || !edited->Text()->Text() || !textCanvas)
        return Finish(kUlvraErrInvalidParameter);
    CAnimString* text = edited->Text();
    // Until now typing went to the string's display through a separate block; here the text's own
    // block gets the final characters.
    if (long err = CopyCanvasText(*text->Text()))
        return Finish(err);
    // With an offscreen the characters are replaced as during typing; without one the text is laid
    // out anew.
    if (text->Offscreen()) {
        CMemBlock block(1, CMemPool::Data());
        if (!block.IsValid())
            return Finish(kUlvraErrOutOfMemory);
        if (long err = CopyCanvasText(block))
            return Finish(err);
        float scale[2];
        PreviewScale(scale);
        if (long err = text->ReplaceText(scale, block, false))
            return Finish(err);
        // What was typed since the last heartbeat changes the text's size too.
        PlaceTextElement(text, edited, 1, 0);
        if (previewImage)
            previewImage->Invalidated(0);
    } else if (long err = RelayoutText(edited, 1)) {
        return Finish(err);
    }
    // Fetched again, because the layout may have given the element another string.
    text = edited->Text();

    // A text without glyphs is removed in the other branch, so an emptied text does not stay on
    // the page.
    if (text->GlyphCount() > 0) {
        textCanvas->TeSet("");
        textCanvas->TeRefresh();
        const CiRect r = shown->PhLocation();
        switch (text->Style()->alignment) {
        // The anchor matches the one UpdateTypedText subtracts from: a text from 100 to 180 gives
        // 140 centred, 180 right-aligned and 100 otherwise.
        case CTextInfo::kCentre: insertX = r.left + (long(r.right) - r.left) / 2; break;
        case CTextInfo::kRight: insertX = r.right; break;
        default: insertX = r.left; break;
        }
        // The next text starts directly under this one.
        insertY = r.bottom;
        long previewHeight = 0;
        if (previewImage)
            previewHeight = previewImage->Image() ? long(previewImage->Image()->Height())
                                                  : long(previewImage->Location().Height());
        // A next text of the same height still fits on the preview.
        const long lowest = previewHeight - shown->Location().Height();
        // On a preview 240 high, a text 30 high that ends at 235 would push the next one over the
        // edge, so insertY becomes 210.
        if (previewImage && insertY > lowest)
            insertY = lowest;
    } else {
        RemoveTextElement(edited);
    }
    // Reached only on success; after an earlier error the text is still being edited.
    s_editedText = nullptr;
    // The page no longer matches a favourite.
    if (favourites) {
        favourites->ClearHighlight();
        favourites->current = -1;
    }
    return kUlvraNoError;
}

long CTextFxDlg::BeginTextEdit(CElement* element)
{
    // A text already being edited is left alone, so the caller has to end that edit before
    // starting another.
    if (s_editedText)
        return kUlvraNoError;
    CTxElem* edited = TextOf(element);
    if (!edited || !edited->Text() || !edited->Text()->Text() || !textCanvas)
        return Finish(kUlvraErrInvalidParameter);
    edited->sampleText = 0;
    CAnimString* text = edited->Text();
    textCanvas->TeSet(text->Characters() ? text->Characters() : "");
    // The canvas holds the text now, but nothing was typed: the heartbeat
    // below must not take it for a new text.
    s_textTyped = 0;
    // Copied back so that the text's block holds exactly what the canvas holds before the
    // offscreen is made from it.
    if (long err = CopyCanvasText(*text->Text()))
        return Finish(err);
    textCanvas->TeRefresh();
    textCanvas->TeSetSelection(kAfterEnd, kAfterEnd);
    if (CAppl* appl = CAppl::Appl())
        appl->Heartbeat(1, 1, 0);
    float scale[2];
    PageScale(scale);
    if (long err = text->PrepareOffscreen(scale, *text->Text()))
        return Finish(err);
    s_editedText = element;
    // The dialog works on a copy of the text's style, so later style commands start from it. The
    // old style is deleted only once the copy is valid.
    if (auto* style = new CTextInfo(*text->Style())) {
        if (style->IsValid()) {
            delete textStyle;
            textStyle = style;
        } else {
            delete style;
        }
    }
    // The controls take over the text's animations and fades, so they describe the text now being
    // edited.
    ShowAnimationName(currentFxIn, edited->EntryName());
    ShowAnimationName(currentFxOut, edited->ExitSpec().Name());
    ShowFade(fxInFade, edited->entryOptionA ? 1 : 0);
    ShowFade(fxOutFade, edited->ExitSpec().optionA ? 1 : 0);
    return kUlvraNoError;
}

long CTextFxDlg::RefreshEditedText()
{
    CTxElem* edited = TextOf(s_editedText);
    // Commands call this after a layout. A text that still has its offscreen needs nothing, and
    // having no edited text is no error.
    if (!edited || !edited->Text() || edited->Text()->Offscreen())
        return kUlvraNoError;
    CAnimString* text = edited->Text();
    if (!text->Text())
        return Finish(kUlvraErrInvalidParameter);
    if (long err = CopyCanvasText(*text->Text()))
        return Finish(err);
    float scale[2];
    PageScale(scale);
    return Finish(text->PrepareOffscreen(scale, *text->Text()));
}
