/*
 * Connects the in room to the tables through which the map room, the main menu, the pebbles and
 * the quit reach it, and wraps the save question so that a show built by the panel is counted
 * first.
 */
#include "rooms/ProgramRooms.h"

#include "arrange/PebbleCreation.h"
#include "document/CNanoFilmstrip.h"
#include "document/ShowCommands.h"
#include "menus/CMainMenu.h"
#include "rooms/CRoomData.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/PebblePress.h"
#include "shell/ProgramServices.h"


long AskSaveChangesAtQuit()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // TakeZUBChange stands last in the test, so it is called only for a show that has slides.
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
}
