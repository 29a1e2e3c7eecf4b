#include "rooms/ProgramRooms.h"

#include "arrange/PebbleCreation.h"
#include "dialogs/CPrintPreview.h"
#include "document/CNanoFilmstrip.h"
#include "document/ShowCommands.h"
#include "menus/CMainMenu.h"
#include "rooms/CRoomData.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/PebblePress.h"
#include "shell/ProgramServices.h"

#include <elements/CElement.h>

namespace {

void PrintSetUp()
{
    if (CPrintPreview* preview = GetPrintPreview(); preview && preview->IsValid())
        preview->PrintSetup();
}

void PrintAll()
{
    if (CPrintPreview* preview = GetPrintPreview(); preview && preview->IsValid())
        preview->Print(-1, 0);
}

}  // namespace

bool SettingsDialogVisible()
{
    CElement* map = GetMapRoom();
    CElement* beside = map ? map->Parent() : nullptr;
    CElement* dialog = beside ? beside->FindByPathName("settings2") : nullptr;
    return dialog && dialog->Visible();
}

long AskSaveChangesAtQuit()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (show && show->SlideCount() > 0 && TakeZUBChange())
        show->modified = true;
    return AskSaveChanges();
}

void InstallRoomServices()
{
    CRoomProcs& in = RoomServices().rooms[kRoomIn];
    in.enter = &InRoomEnter;
    in.leave = &InRoomLeave;
    in.build = &BuildInRoom;
    in.takeDown = &TakeDownInRoom;
    in.saveState = &SaveInRoomState;
    in.loadState = &LoadInRoomState;

    ProgramServices().askSaveChanges = &AskSaveChangesAtQuit;
    SetPebblePressHandler(&OnPebblePress);

    CMainMenuServices& menu = MainMenuServices();
    menu.switchToRoom = &SwitchToRoom;
    menu.takeSetupPanelChange = &TakeZUBChange;
    menu.settingsDialogVisible = &SettingsDialogVisible;
    menu.printSetUp = &PrintSetUp;
    menu.print = &PrintAll;
}
