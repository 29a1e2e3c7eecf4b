/*
 * Puts recorded slide transitions back or applies the dialog's choice again, both through Turn.
 * The undo record carries the dialog's address, and the dialog owns the table and the chosen
 * values, so the dialog must outlive the record. After each turn the same record is registered
 * again with the opposite procedure.
 */
#include "dialogs/CUndoTransitionData.h"

#include "dialogs/CInTransDlg.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "widgets/CTabScrollMenu.h"

#include <foundation/CHolder.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

CUndoTransitionData::CUndoTransitionData(CSeqElement* of) : slide(of)
{
    if (!of)
        return;
    // A longer name is cut at the record's room.
    const char* from = of->TransitionName();
    // At most 63 characters are counted, so the terminator at name[n] stays inside the field.
    const size_t n = strnlen(from, sizeof name - 1);
    std::memcpy(name, from, n);
    name[n] = 0;
    speed = of->speed;
}

namespace {

CInTransDlg* DialogOfRecord(CUndoData* record)
{
    return record ? reinterpret_cast<CInTransDlg*>(record->data[0]) : nullptr;
}

// Undo (redo false) puts the recorded transitions back, redo the dialog's
// choice; then the record offers the other direction without freeing the
// table it still needs.
long Turn(CUndoData* record, bool redo)
{
    CInTransDlg* dialog = DialogOfRecord(record);
    if (!dialog || !dialog->undoTable)
        return kUlvraErrOutOfMemory;
    // Held before any slide is touched, so a failure changes nothing.
    CHolder hold(dialog->undoTable);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < dialog->undoTable->Count(); ++i) {
        const CUndoTransitionData* r = (*dialog->undoTable)[i];
        if (!r || !r->slide)
            continue;
        // Undo gives each slide its own recorded values; redo gives them all the dialog's one
        // choice.
        r->slide->SetTransitionName(redo ? dialog->chosenName : r->name);
        r->slide->speed = redo ? dialog->chosenSpeed : r->speed;
    }
    dialog->ShowSlideTransition();
    record->release = nullptr;
    RecordUndoAction(*record, "", CUndoTransitionData::kUndoType, redo ? &UndoTransitionsProc : &RedoTransitionsProc,
        &FreeTransitionUndoProc, reinterpret_cast<intptr_t>(dialog));
    // Set after RecordUndoAction, so these values stand: an undo leaves only redo on offer.
    record->canUndo = redo ? 1 : 0;
    record->canRedo = redo ? 0 : 1;
    // Previews only in a visible dialog with a name selected.
    if (dialog->dialog && dialog->dialog->Visible() && dialog->SelectedName())
        dialog->PreviewTransition(dialog->SelectedName(), dialog->KnobSpeed());
    return 0;
}

}  // namespace

long UndoTransitions(CUndoData* record) { return Turn(record, false); }

long RedoTransitions(CUndoData* record) { return Turn(record, true); }

long FreeTransitionUndo(CUndoData* record)
{
    if (CInTransDlg* dialog = DialogOfRecord(record))
        dialog->ClearUndoTable();
    return 0;
}

void UndoTransitionsProc(CUndoData* record) { UndoTransitions(record); }

void RedoTransitionsProc(CUndoData* record) { RedoTransitions(record); }

void FreeTransitionUndoProc(CUndoData* record) { FreeTransitionUndo(record); }
