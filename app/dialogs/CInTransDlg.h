// The in-transition dialog of the edit room, and the base of the
// out-transition dialog: a list of the installed transitions, a speed knob
// between a turtle and a hare, a dice and "done". Every choice is written
// into the slides at once, with undo; there is no OK or Cancel. The room
// makes one of each, sets it up once and opens, dismisses and refreshes it.
//
// A slide holds the transition that leaves it. The out dialog edits the
// marked slides (state 2: the selection and the current slide); the in
// dialog edits the slide before each marked slide, so the first slide has
// no in transition.
//
// A dialog goes before the room's elements: its list lives in them.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

#include <elements/CElement.h>

template <class T> class CSpoolDynTable;
class CCoElement;
class CFiveFavs;
class CImElement;
class CPlatformData;
class CReceiverData;
class CSeqElement;
class CTabCell;
class CTabScrollMenu;
class CUndoTransitionData;

class CInTransDlg : public CBaseObject {
public:
    // The knob's left edge runs from -2 (speed 0, the turtle) to 102 (1).
    static constexpr long kKnobLeft = -2;
    static constexpr long kKnobRight = 102;
    static constexpr float kSpeedPerPixel = 0.009615385f;
    static constexpr long kRowHeight = 21;
    static constexpr long kVisibleRows = 6;
    static constexpr float kDiceHoverOpacity = 0.6f;
    static constexpr float kDiceOpacity = 0.3f;

    // The elements, texts and numbers by which the two dialogs differ.
    struct SKind {
        const char* dialogName;
        const char* scrollName;
        const char* rowText;
        const char* panelName;
        const char* previewName;
        long state;
        // The in dialog centres its scroll button and moves its list window
        // and its rows a little to the right.
        bool shiftList;
    };
    static const SKind kInKind;
    static const SKind kOutKind;

    CInTransDlg();
    CInTransDlg(const CInTransDlg&) = delete;
    CInTransDlg& operator=(const CInTransDlg&) = delete;
    ~CInTransDlg() override;

    // Finds the dialog's elements under the edit room, installs the
    // procedures and builds the list: 0; 6 without an element system; 14
    // for a missing element (or the lookup's own error); 9 when the cells
    // or the list cannot be made.
    long Setup(CFiveFavs* panel);

    // ---- the operations the out dialog changes ----------------------------------
    virtual void ClearFavouriteHighlight();
    // Plays the transition in the dialog's preview panel under a busy
    // pointer; nothing for a null name. The lookup's error.
    virtual long PreviewTransition(const char* name, float speed);
    // The slide whose transition the dialog shows: the one before the
    // current slide (null for the first).
    virtual CSeqElement* EditedSlide() const;
    // Notes the present transitions of the slides the next ApplyTransition
    // changes.
    virtual void RecordUndo();
    virtual void ApplyTransition(const char* name, float speed);
    virtual long Close();
    virtual long Open();
    virtual void Dismiss();
    virtual void StoreFavourite(long n);
    virtual long OnFavouriteDot(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    virtual void ShowSlideTransition();

    // ---- the pieces ------------------------------------------------------------------
    long BuildTransitionCells();
    long BuildTransitionList(const char* rowTextName);
    // The speed the knob shows, 0..1.
    float KnobSpeed() const;
    void PlaceKnob(float speed);
    // The list's choice and the knob's speed become the dialog's choice and
    // go into the slides, with a new undo record; nothing without a row.
    void Commit();
    // Deletes every undo record of the dialog.
    void ClearUndoTable();
    // The key procedure's work: non-zero when the key is taken.
    long HandleKey(CReceiverData* key);
    long OnScrollButtonPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    long OnSpeedTrackPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    long OnSpeedSliderPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    long OnRowPress(CImElement* row);
    long OnDice();
    long OnPreviewPress();
    // The list's selected name, null when none.
    const char* SelectedName() const;

    // The dialog of an element of its tree (the dialog element or below),
    // through the two instance pointers; null for any other element.
    static CInTransDlg* DialogOf(const CElement* element);

    unsigned char valid = 0;
    CElement* dialog = nullptr;
    CElement* okButton = nullptr;
    CElement* cancelButton = nullptr;
    CElement* mapRoom = nullptr;
    CElement* animateRoom = nullptr;
    CCoElement* listWindow = nullptr;
    CElement* scrollBar = nullptr;
    CElement* scrollButton = nullptr;
    CImElement* turtle = nullptr;
    CImElement* hare = nullptr;
    CElement* sliderBase = nullptr;
    CElement* sliderButton = nullptr;
    CImElement* done = nullptr;
    CImElement* dice = nullptr;
    CSpoolDynTable<CTabCell*>* cellTable = nullptr;
    CTabScrollMenu* list = nullptr;
    CFiveFavs* favPanel = nullptr;
    CSpoolDynTable<CUndoTransitionData*>* undoTable = nullptr;
    // Points into a cell of cellTable.
    const char* chosenName = nullptr;
    float chosenSpeed = 0.0f;

    // The dialogs the element procedures reach.
    static CInTransDlg* s_inTransDlg;

protected:
    explicit CInTransDlg(const SKind& kind);
    // Setup with the names of the kind; the out dialog keeps its buttons in
    // fields of its own.
    long SetupAs(CFiveFavs* panel, CElement** ok, CElement** cancel);
    // Finds the preview panel and its four frame pieces.
    long FindPanel(CElement** panel, CElement* frames[4]) const;
    // The slides i with state 2 (or, for undo, at the current index too):
    // for the in dialog the slide before each, for the out dialog the slide.
    template <class Visit> void ForEachEditedSlide(bool withCurrent, Visit visit) const;
    const SKind& kind;
    // The preview image's procedures while the dialog is closed.
    CElButtonProc savedPreviewPress = nullptr;
    CElPointerProc savedPreviewPointer = nullptr;

private:
    void DeleteCells();
    void ScrollWhileKeyDown(long dy, unsigned long virtualKey);
    void StepSlide(bool forward);
    void PreviewSelection();
};

// Procedures of the dialogs' elements.
long TransitionKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long TransitionDoneProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long TransitionDiceProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long DiceHoverProc(CElement* element, const C2iVector& point);
long TransitionRowProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long InPreviewPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long OutPreviewPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
