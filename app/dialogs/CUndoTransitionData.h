// The undo of a transition dialog's last change: one record per slide it
// changed, with the slide's transition before the change, kept in the
// dialog's undo table. The application's undo record (type 2) names the
// dialog in its first data word; its procedure alternates undo and redo.
#pragma once

#include <foundation/CBaseObject.h>

class CSeqElement;
class CUndoData;

class CUndoTransitionData : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr long kUndoType = 2;

    // The slide's present transition and speed.
    explicit CUndoTransitionData(CSeqElement* slide);
    CUndoTransitionData(const CUndoTransitionData&) = default;
    CUndoTransitionData& operator=(const CUndoTransitionData&) = default;
    ~CUndoTransitionData() override = default;

    char name[kNameSize] = {};
    float speed = 0.0f;
    // Borrowed from the show.
    CSeqElement* slide = nullptr;
};

// The slides get their recorded transitions back (undo) or the dialog's
// last choice again (redo); the record then offers the other direction. 9,
// with nothing changed, when the dialog's table cannot be held; else 0.
long UndoTransitions(CUndoData* record);
long RedoTransitions(CUndoData* record);
// The dialog's records deleted: another action takes the record over. 0.
long FreeTransitionUndo(CUndoData* record);
// The same as the record's procedures.
void UndoTransitionsProc(CUndoData* record);
void RedoTransitionsProc(CUndoData* record);
void FreeTransitionUndoProc(CUndoData* record);
