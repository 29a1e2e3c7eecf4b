// The keys of the text fx dialog and what they do to the texts of the page:
// selecting, nudging, deleting, cutting, copying and pasting them with the
// application's undo record, and the style changes of the controls.
//
// Deleting and cutting only hide the texts; the undo record keeps the list
// of what it hid, so that undo shows exactly those again, redo hides them
// again, and replacing the record removes them for good.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTeCanvas.h>

#include <foundation/CAppl.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <foundation/CReceiverData.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32Input.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace {


// A held arrow key repeats after 300 ms, each wait three quarters of the
// one before, never shorter than 10 ms.
constexpr double kFirstDelay = 400.0;
constexpr double kDelayFactor = 0.75;
constexpr double kShortestDelay = 10.0;
constexpr float kOptionStep = 5.0f;

// A text the selection commands act on: shown and selected. A hidden text
// keeps its state for the undo but is no longer part of the selection.
bool IsSelectedText(const CElement* element) { return element && element->Shown() && element->State0() != 0; }

// op (the text's value, the value it had before, the dialog's value) on the
// fields of one style part; false for a part that has none.
template <class Op>
bool VisitStylePart(CTextInfo& to, const CTextInfo& from, long part, Op op)
{
    // A new style part needs a case here and a "previous" field in CTextInfo. Both StyleText and
    // UndoStyleText go through this switch, so setting and undoing cannot cover different fields.
    switch (part) {
    case CTextFxDlg::kPartSize: op(to.size, to.previousSize, from.size); return true;
    case CTextFxDlg::kPartColour: op(to.colour, to.previousColour, from.colour); return true;
    case CTextFxDlg::kPartShadow: op(to.shadowOpacity, to.previousShadowOpacity, from.shadowOpacity); return true;
    case CTextFxDlg::kPartAlignment: op(to.alignment, to.previousAlignment, from.alignment); return true;
    case CTextFxDlg::kPartLetterSpacing: op(to.letterSpacing, to.previousLetterSpacing, from.letterSpacing); return true;
    case CTextFxDlg::kPartLineSpacing: op(to.lineSpacing, to.previousLineSpacing, from.lineSpacing); return true;
    case CTextFxDlg::kPartFont:
        // The font is kept as an index and a name. Both change in one part, so an undo brings back
        // a matching pair.
        op(to.fontIndex, to.previousFontIndex, from.fontIndex);
        op(to.faceName, to.previousFaceName, from.faceName);
        return true;
    case CTextFxDlg::kPartBold: op(to.bold, to.previousBold, from.bold); return true;
    case CTextFxDlg::kPartItalic: op(to.italic, to.previousItalic, from.italic); return true;
    case CTextFxDlg::kPartUnderline: op(to.underline, to.previousUnderline, from.underline); return true;
    default: return false;
    }
}

// The record stores the list's address as a plain integer in data[0]. This may be called only for
// records of deleting, cutting or pasting, which put a TextList there; 0 means there is no list.
CTextFxDlg::TextList* ListOf(const CUndoData* record)
{
    return record ? reinterpret_cast<CTextFxDlg::TextList*>(record->data[0]) : nullptr;
}

// Deletes the list but not the texts it names. The slot is cleared, so a second call finds null
// and does nothing.
void FreeList(CUndoData* record)
{
    delete ListOf(record);
    record->data[0] = 0;
}

// The page no longer matches a favourite.
void ForgetFavourite(CFiveFavs* favourites)
{
    if (!favourites)
        return;
    favourites->ClearHighlight();
    favourites->current = -1;
}

// A text of the list that is still on the dialog's page: a list can
// outlive the page it was made on.
bool OnPage(const CLayoutPage* page, const CTxElem* text)
{
    // Only addresses are compared and the text is never read, so a pointer to a text already
    // deleted is simply not found. Callers must ask this before they use a text from a list.
    for (unsigned long i = 0; page && i < page->ElementCount(); ++i)
        if (page->Element(i) == text)
            return true;
    return false;
}

bool ControlOrCommand(const CReceiverData* key) { return key->ControlWasDown() || key->CommandWasDown(); }

} // namespace

// The undo record belongs to the application and is shared with its other rooms. Without an
// application object there is none, and callers then work without undo.
CUndoData* CTextFxDlg::UndoRecord()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? &appl->UndoData() : nullptr;
}

// Drops whatever action is recorded, which lets its purge procedure remove texts that are still
// hidden. Actions call this first, before they hide, paste or move anything themselves.
void CTextFxDlg::ResetUndoRecord()
{
    CUndoData* record = UndoRecord();
    if (!record)
        return;
    DropUndoAction(*record, CUndoData::kRoomSwitch);
    record->canUndo = 0;
    record->canRedo = 0;
}

// Every undo procedure of the dialog flips the flags once.
void CTextFxDlg::SwapUndoFlags(CUndoData* record)
{
    if (record->canUndo) {
        record->canUndo = 0;
        record->canRedo = 1;
    } else if (record->canRedo) {
        record->canRedo = 0;
        record->canUndo = 1;
    }
}

// ---- the key procedure --------------------------------------------------------------------

long CTextFxDlg::KeyProc(CElement* element, CElement** hit, CReceiverData* key)
{
    if (!s_textFxDlg)
        return kUlvraNoError;
    return s_textFxDlg->OnKey(element, hit, key);
}

// The tests run from special to general: deleting and arrows first, then shortcuts, then Shift and
// Return, and plain characters last. Nothing is handled while elementKeys is 0, which is the state
// Return leaves behind when it goes back to typing.
long CTextFxDlg::OnKey(CElement* element, CElement** hit, CReceiverData* key)
{
    if (!elementKeys || !key)
        return kUlvraNoError;
    const unsigned long virtualKey = key->Message1();
    const char c = static_cast<char>(key->Message0());
    auto claim = [&]() {
        if (hit)
            *hit = element;
    };
    if (virtualKey == VK_DELETE || virtualKey == VK_BACK) {
        claim();
        return Finish(DeleteSelection());
    }
    // The four arrow keys have consecutive codes from VK_LEFT to VK_DOWN, so a range test covers
    // them.
    if (virtualKey >= VK_LEFT && virtualKey <= VK_DOWN) {
        claim();
        return Finish(NudgeByKey(virtualKey));
    }
    if (ControlOrCommand(key)) {
        if (c == 'a' || c == 'A' || c == 'd' || c == 'D') {
            claim();
            return Finish(SelectEveryText(c == 'a' || c == 'A' ? 2 : 0));
        }
        if (c == 'i' || c == 'I') {
            claim();
            return Finish(InvertSelection());
        }
    }
    if (key->CommandWasDown()) {
        switch (c) {
        case 'x':
        case 'X':
            claim();
            return Finish(CutSelection());
        case 'c':
        case 'C':
            claim();
            return Finish(CopySelection());
        case 'v':
        case 'V':
            claim();
            return Finish(PasteClipboard());
        case 'z':
        case 'Z':
            claim();
            // The same procedure undoes and, called again, redoes.
            if (CUndoData* record = UndoRecord(); record && record->undo)
                record->undo(record);
            return kUlvraNoError;
        case 'y':
        case 'Y':
            claim();
            if (CUndoData* record = UndoRecord())
                RedoAction(*record);
            return kUlvraNoError;
        default:
            break;
        }
    }
    if (virtualKey == VK_SHIFT) {
        claim();
        return kUlvraNoError;
    }
    if (virtualKey == VK_RETURN) {
        claim();
        if (CIntlSupport::Language() == kIntlKanji)
            CIntlSupport::ResolveIme();
        // The edit is ended before the texts are deselected, and typing resumes only after
        // elementKeys is cleared. All steps run even when one fails, and the first error is the
        // one returned.
        long err = EndTextEdit();
        if (long e = SelectEveryText(0); !err)
            err = e;
        elementKeys = 0;
        if (long e = ResumeTyping(); !err)
            err = e;
        return Finish(err);
    }
    claim();
    // A shortcut not handled above is claimed but types nothing, so Control with a letter cannot
    // end up as text.
    if (ControlOrCommand(key) || key->OptionWasDown())
        return kUlvraNoError;
    // Keys without a character (function keys, Escape, Tab) type nothing:
    // they would empty the edited text.
    if (static_cast<unsigned char>(c) < 32 || c == 127)
        return kUlvraNoError;
    return Finish(StartTyping(c));
}

// ---- selecting ----------------------------------------------------------------------------

long CTextFxDlg::SetTextSelected(CElement* element, unsigned char selected)
{
    // Changes a text's state with its state procedure taken off, then calls the procedure kept in
    // UserData(3) itself with the old state. Leaving the first one on during SetState0 could
    // announce the same change twice.
    if (!element)
        return kUlvraErrInvalidParameter;
    const long old = element->State0();
    // The change is told once, here, with the state before it.
    const CElStateProc told = element->StateProc();
    element->SetStateProc(nullptr);
    element->SetState0(selected ? 2 : 0, 1);
    element->SetStateProc(told);
    // A text without a procedure in this slot still changes its state; nobody is told.
    if (auto proc = reinterpret_cast<CElStateProc>(element->UserData(3)))
        return proc(element, old);
    return kUlvraNoError;
}

long CTextFxDlg::SelectEveryText(unsigned char selected)
{
    // One failing text does not stop the others; the first error is kept and returned at the end.
    // Hidden texts are passed over, so they keep the state they had when hidden.
    long first = kUlvraNoError;
    for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i) {
        CElement* element = textLayer->Descendent(i);
        if (!TextOf(element) || !element->Shown())
            continue;
        if (long err = SetTextSelected(element, selected); err && !first)
            first = err;
    }
    return first;
}

long CTextFxDlg::InvertSelection()
{
    if (!textLayer)
        return kUlvraNoError;
    // The last unselected text is held back and selected after the others. With A selected and B
    // and C not, the first loop turns A off and B on, and C follows as the final one.
    CElement* lastUnselected = nullptr;
    for (long i = 0; i < textLayer->DescendentCount(); ++i) {
        CElement* element = textLayer->Descendent(i);
        if (TextOf(element) && element->Shown() && element->State0() == 0)
            lastUnselected = element;
    }
    long first = kUlvraNoError;
    // Deselecting first ends any edit, so that the text selected last
    // becomes the edited one.
    for (long i = 0; i < textLayer->DescendentCount(); ++i) {
        CElement* element = textLayer->Descendent(i);
        if (element == lastUnselected || !TextOf(element) || !element->Shown())
            continue;
        if (long err = SetTextSelected(element, element->State0() == 0 ? 2 : 0); err && !first)
            first = err;
    }
    if (lastUnselected)
        if (long err = SetTextSelected(lastUnselected, 2); err && !first)
            first = err;
    return first;
}

long CTextFxDlg::ForEachSelectedText(const std::function<long(CElement*, CTxElem*)>& visit)
{
    // Selection is tested as the walk reaches each text, not beforehand. A visitor may hide the
    // text it is given, but must not remove elements from the layer, because the index would then
    // skip one. The first error a visitor returns ends the walk.
    for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i) {
        CElement* element = textLayer->Descendent(i);
        CTxElem* text = TextOf(element);
        if (!text || !IsSelectedText(element))
            continue;
        if (long err = visit(element, text))
            return err;
    }
    return kUlvraNoError;
}

// ---- deleting, cutting and their undo -----------------------------------------------------

long CTextFxDlg::HideSelection(TextList* hidden)
{
    // Hides every selected text and notes each in the list, if one is given. Hide errors are
    // collected here and the visitor returns 0, so one failure does not leave the rest of the
    // selection visible.
    long first = kUlvraNoError;
    ForEachSelectedText([&](CElement* element, CTxElem* text) -> long {
        // s_editedText is cleared before the canvas is emptied. In the other order the empty
        // canvas could be taken over as the text's new words, and undo would bring back a blank
        // text.
        if (element == s_editedText) {
            // The edit ends without taking the canvas's text.
            s_editedText = nullptr;
            if (textCanvas) {
                textCanvas->TeSet("");
                textCanvas->TeRefresh();
            }
        }
        if (long err = element->Hide(1); err && !first)
            first = err;
        if (hidden)
            hidden->push_back(text);
        return 0;
    });
    return first;
}

long CTextFxDlg::DeleteSelection()
{
    // The former record goes first, so its hidden texts are removed before new ones are hidden.
    ResetUndoRecord();
    auto hidden = std::make_unique<TextList>();
    const long err = HideSelection(hidden.get());
    // The list passes to the record, which frees it through DeletePurgeProc. Without a record the
    // unique_ptr keeps it and frees it on return; the hidden texts then stay on the page.
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(
            *record, "", kUndoDelete, &DeleteUndoProc, &DeletePurgeProc, reinterpret_cast<intptr_t>(hidden.release()));
    return err;
}

long CTextFxDlg::CutSelection()
{
    auto hidden = std::make_unique<TextList>();
    // The plain pointer outlasts the release below: the list belongs either to the record or still
    // to this function, and is filled only at the end by HideSelection.
    TextList* list = hidden.get();
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(
            *record, "", kUndoCut, &CutUndoProc, &CutPurgeProc, reinterpret_cast<intptr_t>(hidden.release()));
    // Nothing is hidden unless the copy to the clipboard has succeeded.
    if (long err = CopySelection())
        return err;
    return HideSelection(list);
}

long CTextFxDlg::UndoHide(CUndoData* record)
{
    // Serves both directions, chosen by the record's flags: canUndo shows the listed texts and
    // canRedo hides them. The flags are swapped only after the texts are done, because the
    // branches read them.
    if (!record)
        return kUlvraErrInvalidParameter;
    long first = kUlvraNoError;
    if (const TextList* list = ListOf(record)) {
        if (record->canUndo) {
            for (CTxElem* text : *list)
                if (OnPage(page, text) && ElementOf(text))
                    if (long err = ElementOf(text)->Show(1); err && !first)
                        first = err;
        } else if (record->canRedo) {
            // Redo hides again what the action hid, whatever is selected now.
            for (CTxElem* text : *list) {
                CElement* element = OnPage(page, text) ? ElementOf(text) : nullptr;
                if (!element)
                    continue;
                if (element == s_editedText) {
                    s_editedText = nullptr;
                    if (textCanvas) {
                        textCanvas->TeSet("");
                        textCanvas->TeRefresh();
                    }
                }
                if (long err = element->Hide(1); err && !first)
                    first = err;
            }
        }
    }
    SwapUndoFlags(record);
    return Finish(first);
}

long CTextFxDlg::PurgeHiddenTexts(const TextList* only)
{
    // Deletes hidden texts for good. With a list, only hidden texts on it go; with null, every
    // hidden text does. A deletion that was undone has its texts shown again, so purging its
    // record removes nothing.
    if (!page)
        return kUlvraNoError;
    for (unsigned long i = 0; i < page->ElementCount();) {
        auto* text = dynamic_cast<CTxElem*>(page->Element(i));
        CElement* element = ElementOf(text);
        // Only the element's own flag counts: a closed dialog hides them all.
        const bool listed = !only || std::find(only->begin(), only->end(), text) != only->end();
        if (!text || !element || element->Shown() || !listed) {
            ++i;
            continue;
        }
        if (element == s_editedText && textCanvas) {
            textCanvas->TeSet("");
            textCanvas->TeRefresh();
        }
        // The walk goes on at the same index.
        RemoveTextElement(text);
    }
    return kUlvraNoError;
}

// With no dialog open there are no elements to show or hide, but the flags are still swapped so
// that the application's undo and redo keep alternating.
void CTextFxDlg::DeleteUndoProc(CUndoData* record)
{
    if (s_textFxDlg)
        s_textFxDlg->UndoHide(record);
    else if (record)
        SwapUndoFlags(record);
}

void CTextFxDlg::CutUndoProc(CUndoData* record) { DeleteUndoProc(record); }

// Runs when the record is replaced or dropped. The list is freed after the purge that reads it,
// and it is freed even when no dialog is open.
void CTextFxDlg::DeletePurgeProc(CUndoData* record)
{
    if (!record)
        return;
    if (s_textFxDlg)
        s_textFxDlg->PurgeHiddenTexts(ListOf(record));
    FreeList(record);
}

void CTextFxDlg::CutPurgeProc(CUndoData* record) { DeletePurgeProc(record); }

// ---- copying and pasting ------------------------------------------------------------------

long CTextFxDlg::CopyTextElem(CTxElem** out, CTxElem* text)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    CAnimString* laid = text ? text->Text() : nullptr;
    if (!laid || !laid->Style() || !laid->Text())
        return kUlvraErrInvalidParameter;
    // If the source is on the canvas, its rectangle is brought up to date first, so the copy
    // starts from where the user sees the text. Clipboard texts without an element keep the
    // rectangle they have.
    if (CElement* element = ElementOf(text)) {
        const CiRect& r = element->Location();
        text->MoveRect(r.top, r.left, r.bottom, r.right);
    }
    std::unique_ptr<CAnimString> words(new CAnimString(*laid->Style(), *laid->Text()));
    if (!words || !words->IsValid())
        return kUlvraErrOutOfMemory;
    std::unique_ptr<CTxElem> copy(new CTxElem(*text));
    if (!copy || !copy->IsValid())
        return kUlvraErrOutOfMemory;
    // The new words replace those the copy constructor left. The animators are renewed last, after
    // the names of the entry and exit animations have been set.
    copy->SetText(words.release());
    copy->SetEntryName(text->EntryName());
    copy->ExitSpec().SetName(text->ExitSpec().Name());
    copy->RenewAnimators();
    *out = copy.release();
    return kUlvraNoError;
}

long CTextFxDlg::CopySelection()
{
    if (!clipboard)
        return kUlvraNoError;
    // The clipboard owns its texts, so the old ones are deleted before the pointers are removed.
    // Copying with nothing selected therefore leaves the clipboard empty.
    for (unsigned long i = 0; i < clipboard->Count(); ++i)
        delete (*clipboard)[i];
    clipboard->RemoveAll();
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        CTxElem* copy = nullptr;
        // A copy that cannot be made is left out.
        if (CopyTextElem(&copy, text) || !copy)
            return 0;
        // A copy the clipboard could not take has no other owner and is deleted at once.
        if (!clipboard->AddItems(&copy, 1))
            delete copy;
        return 0;
    });
}

long CTextFxDlg::PasteClipboard()
{
    ResetUndoRecord();
    if (!clipboard || !page || !textLayer)
        return kUlvraNoError;
    auto pasted = std::make_unique<TextList>();
    CAppl* appl = CAppl::Appl();
    long err = kUlvraNoError;
    // Each clipboard text is copied again rather than handed over, so the same clipboard can be
    // pasted many times.
    for (unsigned long i = 0; i < clipboard->Count() && !err; ++i) {
        CTxElem* made = nullptr;
        if ((err = CopyTextElem(&made, (*clipboard)[i])) != kUlvraNoError)
            break;
        std::unique_ptr<CTxElem> copy(made);
        const CiRect at = copy->Rect();
        if ((err = AttachTextElement(copy.get(), at.left, at.top)) != kUlvraNoError)
            break;
        CElement* element = ElementOf(copy.get());
        // Ownership moves in steps. Until the page accepts the text, the unique_ptr owns it and
        // the new element must be deleted by hand.
        if ((err = page->AddElement(copy.get())) != kUlvraNoError) {
            delete element;
            break;
        }
        CTxElem* text = copy.release();
        const CExSysCreation creation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, kTextChildStep, 1.0f));
        if ((err = textLayer->AddDescendent(element, kTextPriority, 0, nullptr, creation)) != kUlvraNoError) {
            // Now the page owns the text. The text's pointer to its element is cleared before the
            // page deletes it, so the element is deleted just once, by the line below.
            text->SetEditorElement(nullptr);
            page->DeleteElement(text);
            delete element;
            break;
        }
        element->SetLocation(element->Location().TopLeft(), 1);
        element->Show(1);
        pasted->push_back(text);
    }
    // The layout, the redraw and the undo record follow even after a failure. If the third of four
    // texts fails, the first two stay on the page and can still be undone.
    const long laid = RelayoutAll(0);
    if (previewImage)
        previewImage->Invalidated(0);
    RefreshEditedText();
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(
            *record, "", kUndoPaste, &PasteUndoProc, &PastePurgeProc, reinterpret_cast<intptr_t>(pasted.release()));
    return Finish(err ? err : laid);
}

// Undoing a paste hides the pasted texts, redoing it shows them again; the
// record's release removes them for good when they are hidden then.
void CTextFxDlg::PasteUndoProc(CUndoData* record)
{
    if (!record)
        return;
    CTextFxDlg* dialog = s_textFxDlg;
    if (const TextList* list = ListOf(record); list && dialog) {
        for (CTxElem* text : *list) {
            CElement* element = OnPage(dialog->page, text) ? ElementOf(text) : nullptr;
            if (!element)
                continue;
            if (!record->canUndo) {
                element->Show(1);
                continue;
            }
            if (element == s_editedText) {
                s_editedText = nullptr;
                if (dialog->textCanvas) {
                    dialog->textCanvas->TeSet("");
                    dialog->textCanvas->TeRefresh();
                }
            }
            element->Hide(1);
        }
    }
    SwapUndoFlags(record);
}

// If the paste was undone, its texts are hidden and go now. If it stands, they are shown and stay
// on the page; only the list is freed.
void CTextFxDlg::PastePurgeProc(CUndoData* record)
{
    if (!record)
        return;
    if (s_textFxDlg)
        s_textFxDlg->PurgeHiddenTexts(ListOf(record));
    FreeList(record);
}

void CTextFxDlg::ForgetUndoRecord()
{
    CUndoData* record = UndoRecord();
    if (!record)
        return;
    // Only a record made by this dialog is dropped; one from another room stays usable. A new undo
    // procedure of the dialog must be added to this list, or its record would outlive the dialog.
    const CUndoProc mine[] = {&MoveUndoProc, &DeleteUndoProc, &CutUndoProc, &PasteUndoProc, &TemplateUndoProc,
        &ColourUndoProc, &FontUndoProc, &AlignUndoProc, &ApplyUndoProc};
    if (std::find(std::begin(mine), std::end(mine), record->undo) == std::end(mine))
        return;
    // Its free procedure still reaches this dialog and its page.
    CTextFxDlg* open = s_textFxDlg;
    // The purge procedures find their dialog through s_textFxDlg, so it points here while the
    // record is dropped and is put back afterwards.
    s_textFxDlg = this;
    ResetUndoRecord();
    s_textFxDlg = open;
}

// ---- nudging ------------------------------------------------------------------------------

long CTextFxDlg::NudgeText(CTxElem* text, unsigned long virtualKey, unsigned char firstStep)
{
    // Moves one text by a single step, 1 normally or 5 with the option key down. A text without an
    // element or a positioner cannot be moved and gives an error, which ends the walk in
    // NudgeSelection.
    CElement* element = ElementOf(text);
    CPositioner* placing = element ? element->Positioner() : nullptr;
    if (!placing)
        return kUlvraErrInvalidParameter;
    if (firstStep) {
        // Where the text was, for the undo of the whole move.
        const CiRect& r = element->Location();
        // This must come before the offset changes. NudgeByKey stores the final place when the key
        // is released, and this starting place then becomes the previous rectangle that UndoMove
        // returns to.
        text->MoveRect(r.top, r.left, r.bottom, r.right);
    }
    CAppl* appl = CAppl::Appl();
    const float step = appl && appl->OptionDown() ? kOptionStep : 1.0f;
    C2Vector offset = placing->Offset();
    switch (virtualKey) {
    case VK_LEFT:
        offset.x -= step;
        break;
    case VK_UP:
        offset.y -= step;
        break;
    case VK_RIGHT:
        offset.x += step;
        break;
    case VK_DOWN:
        offset.y += step;
        break;
    default:
        return kUlvraErrInvalidParameter;
    }
    placing->SetOffset(offset);
    element->SetLocation(element->Location().TopLeft(), 1);
    ForgetFavourite(favourites);
    return kUlvraNoError;
}

long CTextFxDlg::NudgeSelection(unsigned long virtualKey, unsigned char firstStep)
{
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        if (long err = NudgeText(text, virtualKey, firstStep))
            return err;
        return 0;
    });
}

long CTextFxDlg::NudgeByKey(unsigned long virtualKey)
{
    // The whole move, from key press to release, makes one undo step. It has no purge procedure
    // because nothing is hidden.
    ResetUndoRecord();
    long err = NudgeSelection(virtualKey, 1);
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoMove, &MoveUndoProc, nullptr);
    CAppl* appl = CAppl::Appl();
    CTimer timer;
    double delay = kFirstDelay;
    do {
        // After an error nothing moves any more, but the loop still waits for the key to be
        // released.
        if (!err)
            err = NudgeSelection(virtualKey, 0);
        // Successive waits are 300, 225 and 168 ms, the fraction being cut off. The thirteenth
        // would be about 9.5 ms and is held at 10.
        delay = std::max(delay * kDelayFactor, kShortestDelay);
        timer.DelayMilliSeconds(static_cast<unsigned long>(delay));
    } while (appl && appl->IsKeyDown(virtualKey));
    // The page's rectangles follow the move; the one before it is kept.
    ForEachSelectedText([](CElement* element, CTxElem* text) -> long {
        const CiRect& r = element->Location();
        text->MoveRect(r.top, r.left, r.bottom, r.right);
        return 0;
    });
    return err;
}

// Undo and redo are the same exchange of two rectangles. After a move from left 10 to left 14 the
// previous one is 10: undo sets the offset to 10 and makes 14 the previous, and the next call goes
// back to 14.
long CTextFxDlg::UndoMove(CUndoData* record)
{
    if (record)
        SwapUndoFlags(record);
    for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i) {
        CElement* element = textLayer->Descendent(i);
        CTxElem* text = TextOf(element);
        if (!text || !IsSelectedText(element) || !element->Positioner())
            continue;
        // The rectangle is copied, not referenced, because MoveRect below replaces the previous
        // one while its values are still in use.
        const CiRect back = text->PreviousRect();
        element->Positioner()->SetOffset(C2Vector(float(back.left), float(back.top)));
        element->SetLocation(element->Location().TopLeft(), 1);
        // The rectangle moved from becomes the previous one: redo goes back.
        text->MoveRect(back.top, back.left, back.bottom, back.right);
    }
    return kUlvraNoError;
}

void CTextFxDlg::MoveUndoProc(CUndoData* record)
{
    if (s_textFxDlg)
        s_textFxDlg->UndoMove(record);
    else if (record)
        SwapUndoFlags(record);
}

// ---- animation names and style parts ------------------------------------------------------

long CTextFxDlg::SetSelectionAnimation(const char* name, unsigned char in)
{
    // Sets the entry animation when "in" is nonzero and the exit animation otherwise. A null name
    // counts as an empty one. The animators are renewed after the name, as they are built for it.
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        if (in)
            text->SetEntryName(name ? name : "");
        else
            text->ExitSpec().SetName(name ? name : "");
        text->RenewAnimators();
        ForgetFavourite(favourites);
        return 0;
    });
}

long CTextFxDlg::StyleText(CTxElem* text, long part)
{
    // Copies one part of the dialog's style into a text and keeps the old value beside it. With
    // size 12 in the text and 18 in the dialog, the previous size becomes 12 and the size 18. Only
    // this one step back is kept for each part.
    CTextInfo* to = text && text->Text() ? text->Text()->Style() : nullptr;
    const CTextInfo* from = textStyle;
    if (!to || !from)
        return kUlvraErrInvalidParameter;
    const bool known = VisitStylePart(*to, *from, part, [](auto& value, auto& previous, const auto& fresh) {
        // Arrays such as the face name cannot be assigned, so their bytes are copied, and the last
        // one is set to 0 to keep the string ended. The old value is saved before it is
        // overwritten.
        if constexpr (std::is_array_v<std::remove_reference_t<decltype(value)>>) {
            std::memcpy(previous, value, sizeof value);
            std::memcpy(value, fresh, sizeof value);
            value[sizeof value - 1] = 0;
        } else {
            previous = value;
            value = fresh;
        }
    });
    return known ? kUlvraNoError : kUlvraErrInvalidParameter;
}

// Swaps the value with the previous one, so a second call redoes the change: 18 and 12 become 12
// and 18, then 18 and 12 again. The style stands in for the dialog's values too, which the swap
// does not use.
long CTextFxDlg::UndoStyleText(CTxElem* text, long part)
{
    CTextInfo* style = text && text->Text() ? text->Text()->Style() : nullptr;
    if (!style)
        return kUlvraErrInvalidParameter;
    const bool known =
        VisitStylePart(*style, *style, part, [](auto& value, auto& previous, const auto&) { std::swap(value, previous); });
    return known ? kUlvraNoError : kUlvraErrInvalidParameter;
}

// Stops at the first text that fails; texts already reached keep their new style. The favourite's
// highlight goes only once a text has really changed.
long CTextFxDlg::StyleSelection(long part)
{
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        if (long err = StyleText(text, part))
            return Finish(err);
        ForgetFavourite(favourites);
        return 0;
    });
}

long CTextFxDlg::UndoStyleSelection(long part)
{
    // Run twice on the same selection, this gives back the styles it started from, so it can serve
    // as undo and redo. An unknown part fails at the first text without changing it.
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        if (long err = UndoStyleText(text, part))
            return Finish(err);
        return 0;
    });
}
