/*
 * Builds the right-click menu from text lists, brings its rows up to date and carries out the
 * chosen command. The constructor makes the rows and gives the command rows RowAction, with the
 * menu as owner and the list entry number as value. A show that is not refused runs UpdateRows_
 * first, which rewrites the undo texts and sets what is enabled. A click then goes from RowAction,
 * which hides the menu, to Act_, which calls the document functions or the procedures installed in
 * gServices. Those pointers may be null, so each is tested before its call.
 */
#include "menus/CMainMenu.h"

#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/ShowCommands.h"
#include "playback/CCDController.h"
#include "playback/CSoundMgr.h"
#include "menus/CCDMenu.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "menus/GlobalMenus.h"
#include "menus/MenuRows.h"
#include "shell/OpenDialogState.h"

#include <elements/CIxText.h>

#include <foundation/CAppl.h>
#include <foundation/CCmFunction.h>
#include <foundation/UlvraSys.h>

#include <cstdio>
#include <string>

namespace {

constexpr long kCDMenuPriority = 0x5002000;
constexpr long kSortRoom = 1;
constexpr long kOutRoom = 3;

CMainMenuServices gServices;
// Lives at namespace scope, so it outlasts the ToggleFileNameTips() call that posts it.
CCFEntryParms gRelabelParms;

bool NoRoomDialog() { return OpenDialogState() == kNoDialogOpen; }

// The text of entry k of a list of the environment, copied: empty when the
// list or the entry is missing.
std::string ListText(CResourceEnv* env, const char* list, long k)
{
    CIxText texts(env, list, -1);
    if (!texts.IsValid())
        return {};
    CIxTxHolder hold(&texts);
    const char* text = hold.IsValid() ? texts.Text(k) : nullptr;
    // The returned string is built before hold and texts are destroyed, so no caller is left with
    // a pointer into the list.
    return text ? text : "";
}

bool ShowHasPicture()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show && show->SlideCount() > 0;
}

CUndoData* AppUndo()
{
    CZavideza* app = CZavideza::Appl();
    return app ? &app->UndoData() : nullptr;
}

long RelabelProc(CCFEntryParms&)
{
    // This runs from the queue, possibly after DestroyMainMenus(), so the menu is looked up anew
    // instead of being carried along.
    if (CMainMenu* menu = GetMainMenu())
        menu->RelabelFileNameRow();
    return 0;
}

}  // namespace

CMainMenuServices& MainMenuServices() { return gServices; }

CMainMenu::CMainMenu(CResourceEnv* env, CElement* parent, long priority, unsigned char titleFlag)
    : CPopUpMenu(parent, priority), title(titleFlag ? 1 : 0)
{
    if (!IsValid())
        return;
    // Has to be set before the rows are made: AddListRows and ListText read their lists from it.
    environment = env;
    SetLabelColour(0xFFFFFF);
    SetHighlightLabelColour(0xFFFFFF);
    labelOpacity = 0.6f;
    highlightLabelOpacity = 1.0f;
    fade = 1;
    minWidth = 149;
    subMenuOffsetH = -30;
    subMenuOffsetV = -6;
    rowMargin = 18;
    // AddListRows takes its styles from these templates, so they must be loaded before the first
    // row is added.
    bool built = LoadTextTemplates("menuTopText", "menuMiddleText", "menuTopHotKey", "menuMiddleHotKey") == 0;
    if (built && title)
        built = AddItem("Clear Menu Top Container", nullptr, nullptr, 1) != nullptr;
    // With a title row above, entry 0 is an ordinary middle row; without one it takes the top
    // container. Each entry yields exactly one row, separators included, which is what lets
    // RowIndex() find entry 13 at index 14 under a title.
    if (built)
        built = AddListRows(*this, "Main Strings", "Main Win Hot Keys",
                            {"Clear Menu Top Container", "Clear Menu Middle Container", "Clear Menu Bevel Container",
                             "Clear Menu Bottom Container"},
                            title != 0, true) == 0;
    // The CD row is absent because it opens a sub-menu instead of running an action.
    static constexpr long kActionRows[] = {kNewRow,  kOpenRow, kSaveRow,     kSaveAsRow, kPrintSetupRow,
                                           kPrintRow, kUndoRow, kRedoRow, kFileNameRow, kQuitRow};
    for (long k : kActionRows) {
        if (!built)
            break;
        built = SetItemAction(RowIndex(k), &RowAction, 0) == 0;
        SetItemOwner(RowIndex(k), this);
        // The value is the entry number, not the row index, so Act_ can switch on the enum with or
        // without a title row.
        SetItemValue(RowIndex(k), k);
    }
    if (built) {
        SetItemEnabled(RowIndex(kUndoRow), 0);
        SetItemEnabled(RowIndex(kRedoRow), 0);
    }
    // Reached on success and failure alike. RelabelFileNameRow() below loads and frees a set of
    // its own.
    FreeTextTemplates();
    if (built)
        built = RelabelFileNameRow() == 0;
    // A menu that failed halfway is marked invalid and gets no CD menu; cdMenu stays null, which
    // the destructor accepts.
    if (!built) {
        MarkInvalid();
        return;
    }
    cdMenu = new CCDMenu(env, parent, kCDMenuPriority);
    // A CD menu that could not be built is not attached to the row, but it is still kept and
    // deleted with this menu.
    if (cdMenu->IsValid())
        SetItemSubMenu(cdMenu, RowIndex(kCDRow), "right arrow white", -5);
}

CMainMenu::~CMainMenu()
{
    delete cdMenu;
    cdMenu = nullptr;
}

void CMainMenu::WriteRow_(long k, const char* extra, bool hotKey)
{
    // When the templates cannot be loaded, the row keeps the labels it had.
    if (LoadTextTemplates(nullptr, "menuMiddleText", nullptr, "menuMiddleHotKey") != 0) {
        FreeTextTemplates();
        return;
    }
    std::string text = ListText(environment, "Main Strings", k);
    // If the entry read "Undo" and extra were "Move", the label would become "Undo Move".
    if (extra) {
        text += ' ';
        text += extra;
    }
    const std::string key = hotKey ? ListText(environment, "Main Win Hot Keys", k) : std::string();
    primaryStyle = MiddleText();
    secondaryStyle = hotKey ? MiddleHotKey() : nullptr;
    SetItemLabels(RowIndex(k), text.c_str(), hotKey ? key.c_str() : nullptr, 1);
    FreeTextTemplates();
}

long CMainMenu::RelabelFileNameRow()
{
    // Entry 0 is the text while the tips are on, entry 1 while they are off.
    const std::string text = ListText(environment, "Filename Strings", fileNameTips ? 0 : 1);
    if (LoadTextTemplates(nullptr, "menuMiddleText", nullptr, nullptr) != 0) {
        FreeTextTemplates();
        return 9;
    }
    primaryStyle = MiddleText();
    secondaryStyle = nullptr;
    // The error goes back to the constructor, where any non-zero result makes the whole menu
    // invalid.
    const long err = SetItemLabels(RowIndex(kFileNameRow), text.c_str(), nullptr, 1);
    FreeTextTemplates();
    return err;
}

void CMainMenu::ToggleFileNameTips()
{
    // The flag changes at once, so FileNameTipsOn() already gives the new answer while the row's
    // text still waits in the queue.
    fileNameTips = fileNameTips ? 0 : 1;
    // The row is drawn again once the menu has closed.
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&RelabelProc, gRelabelParms);
}

void CMainMenu::UpdateUndoRows_()
{
    CUndoData* undo = AppUndo();
    // Without undo data or an undo procedure, both rows end up disabled and show their plain
    // texts.
    const bool procedure = undo && undo->undo;
    const std::string kind = undo ? ListText(environment, "Undo Strings", undo->type) : std::string();
    const bool canUndo = procedure && undo->canUndo;
    const bool canRedo = procedure && undo->canRedo;
    // Written on every update, even when nothing can be undone, so that the name of an earlier
    // action does not stay in the label.
    WriteRow_(kUndoRow, canUndo && !kind.empty() ? kind.c_str() : nullptr, true);
    WriteRow_(kRedoRow, canRedo && !kind.empty() ? kind.c_str() : nullptr, true);
    SetItemEnabled(RowIndex(kUndoRow), canUndo ? 1 : 0);
    SetItemEnabled(RowIndex(kRedoRow), canRedo ? 1 : 0);
}

void CMainMenu::UpdateCDRow_()
{
    const long row = RowIndex(kCDRow);
    CCDController* cd = CCDMenu::Controller();
    if (!cd) {
        SetItemEnabled(row, 0);
        return;
    }
    if (!cd->IsAvailable()) {
        // A disc may have been put in since: the list is built anew.
        if (cdMenu)
            cdMenu->ForgetTrackCount();
        cd->Open();
        // Availability is asked again after Open(), and that answer alone decides whether the row
        // is disabled here.
        if (!cd->IsAvailable()) {
            SetItemEnabled(row, 0);
            return;
        }
    }
    // A disc without audio tracks offers nothing to the sub-menu, so it is closed again and the
    // row disabled.
    if (!cd->HasAudioTracks()) {
        cd->Close();
        SetItemEnabled(row, 0);
        return;
    }
    SetItemEnabled(row, 1);
    if (cdMenu)
        cdMenu->UpdateTrackList();
}

void CMainMenu::UpdateRows_()
{
    UpdateUndoRows_();
    const bool free = NoRoomDialog();
    // Saving depends on the slides of the nano film strip, while printing below depends on those
    // of the CFilmstrip.
    const bool pictures = ShowHasPicture();
    CFilmstrip* big = GetFilmstrip();
    const long room = CurrentRoomIndex();
    SetItemEnabled(RowIndex(kNewRow), free);
    SetItemEnabled(RowIndex(kOpenRow), free);
    SetItemEnabled(RowIndex(kSaveRow), pictures);
    SetItemEnabled(RowIndex(kSaveAsRow), pictures);
    SetItemEnabled(RowIndex(kPrintSetupRow), 1);
    SetItemEnabled(RowIndex(kPrintRow), big && big->SlideCount() > 0);
    // The tips switch can be chosen in the in room and the sort room alone.
    SetItemEnabled(RowIndex(kFileNameRow), room == kInRoomIndex || room == kSortRoom);
    SetItemEnabled(RowIndex(kQuitRow), free);
    UpdateCDRow_();
}

void CMainMenu::Show(unsigned char show, unsigned char force)
{
    // Only a show is refused: a refused hide would come back from the
    // menu's tracking on every heartbeat, each time with a beep.
    if (show && CurrentRoomIndex() == kOutRoom && gServices.settingsDialogVisible &&
        gServices.settingsDialogVisible()) {
        UlvraBeep_();
        return;
    }
    // The rows are settled before the base class shows them; a hide skips this work, including the
    // opening of the CD.
    if (show)
        UpdateRows_();
    CPopUpMenu::Show(show, force);
}

long CMainMenu::RowAction(CElement* row)
{
    CMenuItemData* data = ItemData(row);
    auto* menu = data ? static_cast<CMainMenu*>(data->owner) : nullptr;
    if (!menu)
        return 0;
    // Read before the menu is hidden. A click on a disabled row still closes the menu but runs no
    // command.
    const bool enabled = data->enabled != 0;
    // Hidden by force before the command runs, so that a dialog or a room change does not happen
    // under an open menu. The row's data is read once more afterwards and has to survive the hide.
    menu->Show(0, 1);
    if (enabled)
        menu->Act_(data->value);
    return 0;
}

void CMainMenu::Act_(long k)
{
    // Taken before the command runs, so the choices below rest on the room in which the row was
    // clicked.
    const long room = CurrentRoomIndex();
    switch (k) {
    case kNewRow:
        if (!NoRoomDialog())
            return;
        // The room changes only after NewShow() gives 0, and only from the out room; elsewhere the
        // user stays put.
        if (NewShow(true) == 0 && room == kOutRoom && gServices.switchToRoom)
            gServices.switchToRoom(kInRoomIndex);
        return;
    case kOpenRow:
        if (!NoRoomDialog())
            return;
        // A non-zero result leaves the room and the preview as they are. On 0 the in room gives
        // way to the sort room, the out room refreshes its preview, and other rooms stay
        // unchanged.
        if (OpenShow(nullptr, GetNanoFilmstrip()) != 0)
            return;
        if (room == kInRoomIndex && gServices.switchToRoom)
            gServices.switchToRoom(kSortRoom);
        else if (room == kOutRoom && gServices.showCurrentSlideInOutRoom)
            gServices.showCurrentSlideInOutRoom();
        return;
    case kSaveRow:
    case kSaveAsRow:
        if (ShowHasPicture())
            SaveShow(k == kSaveAsRow);
        return;
    case kPrintSetupRow:
    case kPrintRow: {
        // UpdateRows_ enables the set-up row even while a dialog is open, so this test is what
        // holds the command back then.
        if (!NoRoomDialog())
            return;
        if (auto act = k == kPrintSetupRow ? gServices.printSetUp : gServices.print)
            act();
        return;
    }
    case kUndoRow:
    case kRedoRow:
        if (CUndoData* undo = AppUndo()) {
            if (k == kUndoRow)
                UndoAction(*undo);
            else
                RedoAction(*undo);
        }
        return;
    case kFileNameRow:
        ToggleFileNameTips();
        return;
    case kQuitRow: {
        // Taking the panel's change clears its mark, so this test comes first: a refused quit must
        // leave the mark in place.
        if (!NoRoomDialog())
            return;
        // The quit prompt offers to save a show that only the set-up panel changed.
        if (gServices.takeSetupPanelChange && gServices.takeSetupPanelChange())
            if (CNanoFilmstrip* show = GetNanoFilmstrip())
                show->modified = true;
        if (CAppl* appl = CAppl::Appl())
            appl->Stop();
        return;
    }
    default:
        return;
    }
}
