/*
 * Lets the user choose the transition between slides and its speed, for two dialogs that share
 * this code: an SKind names the elements each one uses, and comparing its address with kInKind
 * tells them apart. Setup finds the elements, attaches the procedures and builds the cells, then
 * the list that reads them. Open shows the edited slide's transition and takes over the preview;
 * Close gives it back. Commit saves the old transitions for undo before it changes the slides,
 * while a favourite dot stores or applies a choice directly.
 */
#include "dialogs/CInTransDlg.h"

#include "dialogs/CFiveFavs.h"
#include "dialogs/COutTransDlg.h"
#include "dialogs/CTransFav.h"
#include "dialogs/CUndoTransitionData.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CImTransMgr.h"
#include "playback/CTabCell.h"
#include "playback/CUITrans.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/EditDialogState.h"
#include "widgets/EditRoomPreviews.h"
#include "shell/ElementHelpers.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

CInTransDlg* CInTransDlg::s_inTransDlg = nullptr;

// Tested by address, not by content, so a copy of it would not be taken for the in dialog.
const CInTransDlg::SKind CInTransDlg::kInKind = {
    "in trans dialog", "in scroll", "intrans text", "prev trans panel", "prev imel", kEditDialogInTransition, true};
const CInTransDlg::SKind CInTransDlg::kOutKind = {
    "out trans dialog", "out scroll", "outtrans text", "next trans panel", "next imel", kEditDialogOutTransition,
    false};

namespace {

constexpr long kListWindowPriority = 0x5000;
constexpr long kListShift = 10;
constexpr const char* kFrameNames[4] = {"trans left", "trans top", "trans right", "trans bottom"};

CSpoolEnv* SpoolEnv()
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->SpoolEnv() : nullptr;
}

// The table holds bare pointers: the entries have to be deleted before the table, as DeleteCells
// and ClearUndoTable do.
template <class T> CSpoolDynTable<T>* NewTable(unsigned long step)
{
    return new CSpoolDynTable<T>(CSdtCreation<T>(SpoolEnv(), CDynParms(0, step, 1.0f)), CSdtParms<T>());
}

CSequence* Slides()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->Sequence() : nullptr;
}

long EmptyPointerProc(CElement*, const C2iVector&) { return 0; }

// Finds its dialog through the static pointer, so a press after the dialog is gone returns 0 and
// does nothing.
long InFavouriteDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CInTransDlg* dialog = CInTransDlg::s_inTransDlg;
    return dialog ? dialog->OnFavouriteDot(element, hit, point, data) : 0;
}

long OutFavouriteDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CInTransDlg* dialog = COutTransDlg::s_outTransDlg;
    return dialog ? dialog->OnFavouriteDot(element, hit, point, data) : 0;
}

long DialogPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    return 0;
}

// DialogOf looks up the owner from the pressed element, so this one procedure serves both dialogs,
// as do the two below it.
long ScrollButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CInTransDlg* dialog = CInTransDlg::DialogOf(element);
    return dialog ? dialog->OnScrollButtonPress(element, hit, point, data) : 0;
}

long SpeedTrackProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CInTransDlg* dialog = CInTransDlg::DialogOf(element);
    return dialog ? dialog->OnSpeedTrackPress(element, hit, point, data) : 0;
}

long SpeedSliderProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CInTransDlg* dialog = CInTransDlg::DialogOf(element);
    return dialog ? dialog->OnSpeedSliderPress(element, hit, point, data) : 0;
}

// Sets the index in the CIxImage as well when the dot has one, because LookOf reads the look from
// there first.
void ShowLook(CImElement* dot, long look)
{
    dot->SetImage(look, 0, 1, 1, 1);
    if (CIxImage* its = dot->IxImage())
        its->SetIndex(look);
}

long LookOf(const CImElement* dot)
{
    const CIxImage* its = dot->IxImage();
    return its ? its->Index() : dot->ImageIndex();
}

}  // namespace

// ---- life ------------------------------------------------------------------------------------------

CInTransDlg::CInTransDlg() : CInTransDlg(kInKind) {}

CInTransDlg::CInTransDlg(const SKind& kindOf) : kind(kindOf)
{
    undoTable = NewTable<CUndoTransitionData*>(10);
    chosenName = nullptr;
    chosenSpeed = 0.0f;
    valid = 1;
}

CInTransDlg::~CInTransDlg()
{
    // The application's record must not keep a dialog that is gone.
    if (CZavideza* appl = CZavideza::Appl()) {
        CUndoData& record = appl->UndoData();
        // Only a record made by this dialog is dropped: data[0] is compared with the address that
        // Commit hands to RecordUndoAction.
        if (record.release == &FreeTransitionUndoProc && record.data[0] == reinterpret_cast<intptr_t>(this))
            DropUndoAction(record, CUndoData::kNothing);
    }
    ClearUndoTable();
    delete undoTable;
    undoTable = nullptr;
    // The list goes before the cells, as it holds a pointer to their table.
    delete list;
    list = nullptr;
    DeleteCells();
    if (s_inTransDlg == this)
        s_inTransDlg = nullptr;
    valid = 0;
}

void CInTransDlg::DeleteCells()
{
    if (!cellTable)
        return;
    {
        CHolder hold(cellTable);
        if (hold.IsHeld())
            for (unsigned long i = 0; i < cellTable->Count(); ++i)
                delete (*cellTable)[i];
    }
    delete cellTable;
    cellTable = nullptr;
    chosenName = nullptr;
}

// Gives the dialog whose element is the given one or one of its ancestors, else null. The test of
// dialog->dialog leaves out a dialog that has not been set up.
CInTransDlg* CInTransDlg::DialogOf(const CElement* element)
{
    if (!element)
        return nullptr;
    for (CInTransDlg* dialog : {s_inTransDlg, static_cast<CInTransDlg*>(COutTransDlg::s_outTransDlg)})
        if (dialog && dialog->dialog && (element == dialog->dialog || element->IsDescendentOf(dialog->dialog)))
            return dialog;
    return nullptr;
}

// ---- setup -----------------------------------------------------------------------------------------

long CInTransDlg::Setup(CFiveFavs* panel)
{
    s_inTransDlg = this;
    return SetupAs(panel, &okButton, &cancelButton);
}

// Finds the elements, puts the list window in place and attaches the procedures. The caller says
// where the ok and cancel buttons are stored, so another kind of dialog can use fields of its own.
// The first element not found ends the setup, with those found before it already stored.
long CInTransDlg::SetupAs(CFiveFavs* panel, CElement** ok, CElement** cancel)
{
    favPanel = panel;
    if (long err = FindAnimateRoom(&animateRoom))
        return err;
    // Climbs the parents until one is named map room; without one mapRoom ends up null, which is
    // not treated as an error.
    for (mapRoom = animateRoom->Parent(); mapRoom && std::strcmp(mapRoom->Name(), "map room") != 0;)
        mapRoom = mapRoom->Parent();
    if (long err = FindElementByPath(animateRoom, kind.dialogName, &dialog))
        return err;
    dialog->ConstructDescendents(1, 1);
    if (long err = FindElementOfType(dialog, "done", done))
        return err;
    if (long err = FindElementByPath(dialog, "dialog base|ok button", ok))
        return err;
    if (long err = FindElementByPath(dialog, "dialog base|cancel button", cancel))
        return err;
    if (long err = FindElementByPath(dialog, kind.scrollName, &scrollBar))
        return err;
    if (long err = FindElementByPath(scrollBar, "scroll button", &scrollButton))
        return err;
    if (long err = FindElementOfType(dialog, "turtle", turtle))
        return err;
    if (long err = FindElementOfType(dialog, "hare", hare))
        return err;
    if (long err = FindElementByPath(dialog, "slider base", &sliderBase))
        return err;
    if (long err = FindElementByPath(sliderBase, "slider button", &sliderButton))
        return err;

    CiRect window = scrollBar->Location();
    // The in dialog centres the button on the bar, so a bar 200 high and a button 20 high give top
    // 90, and moves the list window right by kListShift with its width unchanged.
    if (kind.shiftList) {
        const CiRect b = scrollButton->Location();
        const long top = long(float(scrollBar->Location().Height()) * 0.5f - float(b.Height()) * 0.5f);
        scrollButton->SetLocation(CiRect(top, b.left, top + b.Height(), b.right), 0);
        window.left += kListShift;
        window.right += kListShift;
    }
    listWindow = new CCoElement(window, 1, 1, 0);
    // Until it is added the window belongs to this code, so a failure must delete it here;
    // afterwards the destructor leaves it alone.
    if (long err = dialog->AddDescendent(listWindow, kListWindowPriority)) {
        delete listWindow;
        listWindow = nullptr;
        return err;
    }
    (*ok)->Hide(1);
    (*cancel)->Hide(1);
    if (long err = FindElementOfType(dialog, "dice", dice))
        return err;

    done->SetButtonProc(&TransitionDoneProc);
    done->SetUserData(0, reinterpret_cast<intptr_t>(this));
    dice->SetButtonProc(&TransitionDiceProc);
    dice->SetPointerProc(&DiceHoverProc);
    dice->SetUserData(0, reinterpret_cast<intptr_t>(this));
    dice->SetImOpacity(kDiceOpacity, 0);
    dialog->SetUserData(0, reinterpret_cast<intptr_t>(this));
    dialog->SetButtonProc(&DialogPressProc);
    dialog->SetKeyProc(&TransitionKeyProc);
    scrollButton->SetButtonProc(&ScrollButtonProc);
    sliderBase->SetButtonProc(&SpeedTrackProc);
    sliderButton->SetButtonProc(&SpeedSliderProc);

    if (long err = BuildTransitionCells())
        return err;
    return BuildTransitionList(kind.rowText);
}

// Makes one cell for each transition, in the manager's order; without a manager the table stays
// empty and the result is 0. The old table is deleted, so BuildTransitionList must run before an
// existing list is used again.
long CInTransDlg::BuildTransitionCells()
{
    DeleteCells();
    cellTable = NewTable<CTabCell*>(8);
    if (!cellTable->IsValid())
        return kUlvraErrOutOfMemory;
    CImTransMgr* manager = GetTransMgr();
    if (!manager)
        return 0;
    CHolder hold(cellTable);
    if (!hold.IsHeld())
        return kUlvraErrOutOfMemory;
    for (long i = 0; i < manager->TransitionCount(); ++i) {
        auto* cell = new CTabCell(manager->TransitionName(i), 0);
        if (!cellTable->Append(&cell, 1)) {
            delete cell;
            return kUlvraErrOutOfMemory;
        }
    }
    return 0;
}

// Replaces the list with one over the current cells. The table and the display names are set
// before BuildItems makes the rows, which are given TransitionRowProc and this dialog.
long CInTransDlg::BuildTransitionList(const char* rowTextName)
{
    delete list;
    list = new CTabScrollMenu(listWindow, 0, dialog->DescendencyRes(), "scroll element", 0);
    if (!list->IsValid())
        return kUlvraErrOutOfMemory;
    list->rowHeight = kRowHeight;
    if (list->ListMenu())
        list->ListMenu()->maxRowHeight = kRowHeight;
    list->cells = cellTable;
    if (long err = list->LoadDisplayNames("anTranString.dat"))
        return err;
    if (long err = list->BuildItems(rowTextName, &TransitionRowProc, this, 0))
        return err;
    list->SetVisibleRows(kVisibleRows);
    if (kind.shiftList)
        list->MoveBy(2, 0);
    list->SetKeepOpen(1);
    list->Show(1, 0);
    return 0;
}

// ---- the speed knob -------------------------------------------------------------------------------

float CInTransDlg::KnobSpeed() const
{
    if (!sliderButton)
        return 0.0f;
    // Reads the speed from the knob's left edge; the 2 undoes the offset PlaceKnob subtracts.
    return float(sliderButton->Location().left + 2) * kSpeedPerPixel;
}

// Moves the knob to the pixel for a speed: 0 gives left -2, 0.5 gives 50, and 0.3 gives 29.2,
// truncated to 29. Since the fraction is lost, the speed KnobSpeed reads back can differ a little
// from the one given.
void CInTransDlg::PlaceKnob(float speed)
{
    if (!sliderButton)
        return;
    const CiRect r = sliderButton->Location();
    const long left = long(speed * 104.0f - 2.0f);
    sliderButton->SetLocation(CiRect(r.top, left, r.bottom, left + r.Width()), 1);
}

const char* CInTransDlg::SelectedName() const { return list ? list->SelectedName() : nullptr; }

// ---- the slides -----------------------------------------------------------------------------------

template <class Visit> void CInTransDlg::ForEachEditedSlide(bool withCurrent, Visit visit) const
{
    // The in dialog changes the slide before each marked one, the out dialog the marked one
    // itself: with index 3 marked they visit 2 and 3. For the in dialog the loop starts at 1, as
    // the first slide has none before it. withCurrent adds the current slide even when it is not
    // marked.
    CSequence* slides = Slides();
    if (!slides)
        return;
    const long current = withCurrent && GetNanoFilmstrip() ? GetNanoFilmstrip()->CurrentIndex() : -1;
    const bool before = &kind == &kInKind;
    for (unsigned long i = before ? 1 : 0; i < slides->Count(); ++i) {
        CSeqElement* slide = (*slides)[i];
        const bool marked = slide && slide->state == CSeqElement::kCurrent;
        if (!marked && long(i) != current)
            continue;
        if (CSeqElement* edited = before ? (*slides)[i - 1] : slide)
            visit(edited);
    }
}

CSeqElement* CInTransDlg::EditedSlide() const
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->PreviousSlide() : nullptr;
}

// Changes the slides of marked places only. RecordUndo counts the current slide as well, so the
// slides it visits include those changed here.
void CInTransDlg::ApplyTransition(const char* name, float speed)
{
    bool changed = false;
    ForEachEditedSlide(false, [&](CSeqElement* slide) {
        slide->SetTransitionName(name);
        slide->speed = speed;
        changed = true;
    });
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CFilmstrip* big = GetFilmstrip();
    // Without the big strip the small one answers: they share the slides.
    CFilmstrip* strip = big ? big : show;
    // A show of one picture counts too: its transition would otherwise be
    // lost without a word when the show is closed.
    if (changed && show && strip && strip->LastSlideIndex() >= 0)
        show->modified = true;
}

// Selects the row of the edited slide's transition and sets the knob. Without a valid slide the
// selection is cleared and the knob stays where it is.
void CInTransDlg::ShowSlideTransition()
{
    if (!list)
        return;
    CSeqElement* slide = EditedSlide();
    if (!slide || !slide->IsValid()) {
        list->SelectIndex(-1);
        return;
    }
    const char* name = slide->TransitionName();
    // A slide with an empty name is shown with the manager's default, with its fallback when the
    // manager does not know the default, or with Dissolve when there is no manager.
    if (!name[0]) {
        CImTransMgr* manager = GetTransMgr();
        name = manager ? manager->DefaultName() : "Dissolve";
        if (manager && manager->IndexOfTransition(name) == -1)
            name = manager->FallbackName();
    }
    // A name no row has must not leave the last slide's row selected.
    list->SelectIndex(-1);
    list->SelectByName(name);
    if (scrollBar)
        scrollBar->Invalidated(1);
    PlaceKnob(slide->speed);
}

// ---- committing and undo --------------------------------------------------------------------------

void CInTransDlg::Commit()
{
    // Read before anything is cleared, so that with no row selected the earlier undo stays as it
    // is.
    chosenName = SelectedName();
    chosenSpeed = KnobSpeed();
    if (!chosenName)
        return;
    ClearUndoTable();
    if (CZavideza* appl = CZavideza::Appl()) {
        CUndoData& record = appl->UndoData();
        RecordUndoAction(record, "", CUndoTransitionData::kUndoType, &UndoTransitionsProc, &FreeTransitionUndoProc,
            reinterpret_cast<intptr_t>(this));
        record.canUndo = 1;
        record.canRedo = 0;
        // The old transitions are saved once the new undo action is in place and before
        // ApplyTransition overwrites them; any later, the new values would be saved.
        RecordUndo();
    }
    ApplyTransition(chosenName, chosenSpeed);
}

// Makes a record for every slide the action may touch. The table keeps the records until
// ClearUndoTable deletes them; one that cannot be appended is deleted at once.
void CInTransDlg::RecordUndo()
{
    if (!undoTable)
        return;
    CHolder hold(undoTable);
    if (!hold.IsHeld())
        return;
    ForEachEditedSlide(true, [&](CSeqElement* slide) {
        auto* record = new CUndoTransitionData(slide);
        if (!undoTable->Append(&record, 1))
            delete record;
    });
}

void CInTransDlg::ClearUndoTable()
{
    if (!undoTable)
        return;
    CHolder hold(undoTable);
    if (!hold.IsHeld())
        return;
    for (unsigned long i = 0; i < undoTable->Count(); ++i)
        delete (*undoTable)[i];
    // The deleted pointers must leave the table, or the next call would delete them again.
    undoTable->RemoveAll();
}

// ---- opening, closing, previews -------------------------------------------------------------------

long CInTransDlg::FindPanel(CElement** panel, CElement* frames[4]) const
{
    if (long err = FindElementByPath(animateRoom, kind.panelName, panel))
        return err;
    for (int i = 0; i < 4; ++i)
        if (long err = FindElementByPath(*panel, kFrameNames[i], &frames[i]))
            return err;
    return 0;
}

// Hides the four frames, routes the favourite dots to this dialog and puts its own procedures on
// the preview. Close undoes these steps and has to come before the next Open, which would
// otherwise save the dialog's own procedures as the ones to restore.
long CInTransDlg::Open()
{
    EditDialogState = kind.state;
    CElement* panel = nullptr;
    CElement* frames[4] = {};
    if (long err = FindPanel(&panel, frames))
        return err;
    for (CElement* frame : frames)
        frame->Hide(0);
    if (favPanel)
        favPanel->dialogProc = &kind == &kInKind ? &InFavouriteDotProc : &OutFavouriteDotProc;
    CElement* preview = nullptr;
    if (long err = FindElementByPath(panel, kind.previewName, &preview))
        return err;
    savedPreviewPress = preview->ButtonProc();
    savedPreviewPointer = preview->PointerProc();
    preview->SetButtonProc(&kind == &kInKind ? &InPreviewPressProc : &OutPreviewPressProc);
    preview->SetPointerProc(&EmptyPointerProc);
    // List and knob are set before the dialog is shown, so it appears with the edited slide's
    // values.
    ShowSlideTransition();
    return ShowElementWithTransition(dialog, "Dissolve", UITransitionDurations().show);
}

long CInTransDlg::Close()
{
    CElement* panel = nullptr;
    CElement* frames[4] = {};
    if (long err = FindPanel(&panel, frames))
        return err;
    for (CElement* frame : frames)
        frame->Show(0);
    CElement* preview = nullptr;
    if (long err = FindElementByPath(panel, kind.previewName, &preview))
        return err;
    preview->SetButtonProc(savedPreviewPress);
    preview->SetPointerProc(savedPreviewPointer);
    if (favPanel)
        favPanel->dialogProc = nullptr;
    const long err = HideElementWithTransition(dialog, "Dissolve", UITransitionDurations().hide);
    EditDialogState = kEditDialogNone;
    return err;
}

void CInTransDlg::Dismiss()
{
    Close();
    ClearFavouriteHighlight();
}

void CInTransDlg::ClearFavouriteHighlight()
{
    if (favPanel)
        favPanel->ClearHighlight();
}

// Plays one transition in the panel's preview picture, with the pointer set busy meanwhile. A null
// name does nothing and gives 0.
long CInTransDlg::PreviewTransition(const char* name, float speed)
{
    if (!name)
        return 0;
    CAppl* appl = CAppl::Appl();
    // If the pointer was busy before, it is left busy at the end, so a caller's own busy spell is
    // not cut short.
    const bool wasBusy = appl && appl->PointerBusy();
    if (appl && !wasBusy)
        appl->SetPointerBusy();
    if (appl)
        appl->PointerHeart(0);
    long err = 0;
    CImElement* preview = nullptr;
    if (animateRoom)
        err = FindElementOfType(animateRoom, (std::string(kind.panelName) + "|" + kind.previewName).c_str(), preview);
    else
        err = kUlvraErrInvalidParameter;
    if (!err)
        err = PlayTransitionPreview(preview, name, speed);
    if (appl)
        appl->PointerHeart(0);
    if (appl && !wasBusy)
        appl->SetPointerReady();
    return err;
}

void CInTransDlg::PreviewSelection()
{
    if (dialog && dialog->Visible() && SelectedName())
        PreviewTransition(SelectedName(), KnobSpeed());
}

long CInTransDlg::OnPreviewPress()
{
    PreviewSelection();
    return 0;
}

// ---- favourites -----------------------------------------------------------------------------------

void CInTransDlg::StoreFavourite(long n)
{
    // The dot is highlighted even when no row is selected; the favourite itself then keeps its old
    // content.
    if (favPanel)
        favPanel->Highlight(n);
    const char* name = SelectedName();
    if (!name)
        return;
    CTransFav& fav = GetInTransFav(n);
    fav.SetName(name);
    fav.speed = KnobSpeed();
    PreviewTransition(fav.name, fav.speed);
}

// Handles a press on a favourite dot. With Option down the dot takes the empty look; otherwise an
// empty dot stores the selected transition, a filled one selects its favourite and applies it to
// the slides, and the current one only plays its preview.
long CInTransDlg::OnFavouriteDot(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (hit)
        *hit = element;
    auto* dot = dynamic_cast<CImElement*>(element);
    if (!dot || !favPanel)
        return 0;
    const CiRect r = dot->LocalLocation();
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return 0;
    const long c = long(dot->UserData(0));
    if (c < 0 || c >= CTransFav::kCount)
        return 0;
    CAppl* appl = CAppl::Appl();
    if (appl && appl->OptionDown()) {
        // Only the look changes: name and speed stay stored, and the empty look makes the next
        // press store a new choice.
        ShowLook(dot, CFiveFavs::kEmptyImage);
        if (favPanel->current == c)
            favPanel->current = -1;
        return 0;
    }
    if (c != favPanel->current) {
        if (CImElement* old = favPanel->Dot(favPanel->current))
            ShowLook(old, CFiveFavs::kStoredImage);
        if (LookOf(dot) == CFiveFavs::kEmptyImage) {
            ShowLook(dot, CFiveFavs::kHighlightedImage);
            favPanel->current = c;
            StoreFavourite(c);
        } else {
            ShowLook(dot, CFiveFavs::kHighlightedImage);
            favPanel->current = c;
            const CTransFav& fav = GetInTransFav(c);
            if (list) {
                // Cleared first, so a favourite whose name has no row leaves no row selected.
                list->SelectIndex(-1);
                list->SelectByName(fav.name);
            }
            if (scrollBar)
                scrollBar->Invalidated(1);
            PlaceKnob(fav.speed);
            ApplyTransition(fav.name, fav.speed);
        }
    }
    const CTransFav& fav = GetInTransFav(c);
    PreviewTransition(fav.name, fav.speed);
    return 0;
}
