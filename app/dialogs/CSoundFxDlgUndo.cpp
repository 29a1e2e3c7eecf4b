// The sound dialog's favourite dots and the undo of its last change: the
// application's one record names the dialog, the dialog's table holds each
// edited slide's setting from before the change, and the setting of the
// change itself is the dialog's currentSetting.
#include "dialogs/CSoundFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "dialogs/SoundFavourites.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/UlvraErrors.h>

namespace {

// The record carries the dialog as a plain number, put there by RecordUndoAction's last argument,
// so the dialog must still exist whenever one of the record's procedures runs.
CSoundFxDlg* DialogOf(const CUndoData* record)
{
    return record ? reinterpret_cast<CSoundFxDlg*>(record->data[0]) : nullptr;
}


// The right and bottom edges lie outside: with left 10 and right 20, x = 19 is inside and x = 20
// is not.
bool Inside(const CiRect& r, const C2iVector& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Sets both the shown image and the index of the image set, since OnFavouriteDot reads the index
// back to tell an empty dot from a stored one.
void SetDotLook(CImElement* dot, long look)
{
    dot->SetImage(look, 0, 1, 1, 1);
    if (CIxImage* images = dot->IxImage())
        images->SetIndex(look);
}

// Undo (redo false) or redo: the kept or the committed settings written
// back, the record turned round.
long RunSoundUndo(CUndoData* record, bool redo)
{
    // Without a dialog or its table nothing is written and the record keeps its direction.
    CSoundFxDlg* dlg = DialogOf(record);
    if (!dlg || !dlg->undoTable)
        return kUlvraErrOutOfMemory;
    CHolder hold(dlg->undoTable);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < dlg->undoTable->Count(); ++i) {
        CUndoSoundData* kept = (*dlg->undoTable)[i];
        // Undo gives each slide its own earlier setting, while redo gives all of them the one
        // currentSetting. A slide that has left the show since is passed over.
        if (kept && SlideInShow(kept->slide))
            kept->slide->SetSoundFx(redo ? dlg->currentSetting : kept->setting);
    }
    // The controls are reloaded after the slides are written, because PreviewControls below plays
    // what the controls hold.
    dlg->LoadFromCurrentSlide();
    // The kept settings serve the other direction: nothing is freed.
    record->release = nullptr;
    // After an undo the record holds RedoSoundProc with canUndo 0 and canRedo 1; after a redo it
    // holds UndoSoundProc with 1 and 0. The same table serves both ways.
    RecordUndoAction(*record, "", CSoundFxDlg::kUndoType, redo ? &UndoSoundProc : &RedoSoundProc,
                     &FreeSoundUndoProc, reinterpret_cast<intptr_t>(dlg));
    record->canUndo = redo ? 1 : 0;
    record->canRedo = redo ? 0 : 1;
    dlg->PreviewControls();
    return kUlvraNoError;
}

}  // namespace

CUndoData* CSoundFxDlg::AppUndoRecord()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? &appl->UndoData() : nullptr;
}

// Frees the kept settings but keeps the table itself for the next change, so a second call finds
// nothing to do.
long CSoundFxDlg::DeleteUndoRecords()
{
    if (!undoTable)
        return kUlvraNoError;
    CHolder hold(undoTable);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < undoTable->Count(); ++i)
        delete (*undoTable)[i];
    undoTable->RemoveAll();
    return kUlvraNoError;
}

// Only appends, so old records must be dropped first, and it must run before the slides are
// written or it would keep the new settings.
long CSoundFxDlg::RecordUndo()
{
    if (!undoTable)
        return kUlvraErrOutOfMemory;
    CHolder hold(undoTable);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    for (CSeqElement* slide : EditedSlides()) {
        CSoundFxData before;
        slide->GetSoundFx(before);
        auto* kept = new CUndoSoundData(before, slide);
        // The table owns the record once it is appended; if that fails, it is freed here.
        if (!undoTable->Append(&kept, 1))
            delete kept;
    }
    return kUlvraNoError;
}

// The new settings are recorded last: FreeSoundUndo empties this same table, so a release of the
// previous record while the new one is made cannot take them away.
void CSoundFxDlg::StartUndoableChange()
{
    DeleteUndoRecords();
    if (CUndoData* record = AppUndoRecord())
        RecordUndoAction(*record, "", kUndoType, &UndoSoundProc, &FreeSoundUndoProc, reinterpret_cast<intptr_t>(this));
    RecordUndo();
}

long UndoSound(CUndoData* record) { return RunSoundUndo(record, false); }

long RedoSound(CUndoData* record) { return RunSoundUndo(record, true); }

// Any failure to empty the table is reported as out of memory; a record without a dialog counts as
// freed.
long FreeSoundUndo(CUndoData* record)
{
    if (CSoundFxDlg* dlg = DialogOf(record))
        return dlg->DeleteUndoRecords() ? kUlvraErrOutOfMemory : kUlvraNoError;
    return kUlvraNoError;
}

void UndoSoundProc(CUndoData* record) { UndoSound(record); }
void RedoSoundProc(CUndoData* record) { RedoSound(record); }
void FreeSoundUndoProc(CUndoData* record) { FreeSoundUndo(record); }

// ---- favourites -------------------------------------------------------------------

long CSoundFxDlg::StoreFavourite(long n)
{
    CSoundFxData* favourite = GetSoundFav(n);
    if (!favourite)
        return kUlvraErrInvalidParameter;
    if (favPanel)
        favPanel->Highlight(n);
    // Written straight into the stored favourite, so its three levels survive the overwrite.
    BuildSetting(*favourite);
    PreviewControls();
    return kUlvraNoError;
}

// With the option key a dot is emptied. Otherwise an empty dot stores the controls, a stored one
// loads them, and the dot already current only applies them again.
long CSoundFxDlg::OnFavouriteDot(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (hit)
        *hit = element;
    auto* dot = dynamic_cast<CImElement*>(element);
    if (!dot || !favPanel || !Inside(dot->LocalLocation(), point))
        return kUlvraNoError;
    const long c = long(dot->UserData(0));
    CAppl* appl = CAppl::Appl();
    if (appl && appl->OptionDown()) {
        // Only the look changes, not the stored setting; the empty image is what makes the next
        // press store. Dropping current to -1 lets that press count as a new dot.
        SetDotLook(dot, CFiveFavs::kEmptyImage);
        if (c == favPanel->current)
            favPanel->current = -1;
        return kUlvraNoError;
    }
    if (c != favPanel->current) {
        // The dot lit before goes back to its stored look first, so that one dot at a time is
        // highlighted.
        if (CImElement* lit = favPanel->Dot(favPanel->current))
            SetDotLook(lit, CFiveFavs::kStoredImage);
        const long look = dot->IxImage() ? dot->IxImage()->Index() : dot->ImageIndex();
        if (look == CFiveFavs::kEmptyImage) {
            StoreFavourite(c);
        } else if (CSoundFxData* favourite = GetSoundFav(c)) {
            favPanel->Highlight(c);
            ShowSetting(*favourite);
            PreviewControls();
        }
        SetDotLook(dot, CFiveFavs::kHighlightedImage);
        favPanel->current = c;
    }
    // Reached for the current dot too, so pressing it again writes the controls into the edited
    // slides.
    ApplySetting();
    return kUlvraNoError;
}
