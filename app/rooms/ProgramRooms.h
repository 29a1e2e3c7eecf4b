// Where the in room is installed: its procedures for the map room
// (RoomServices) and what the parts below the rooms ask of it (the main
// menu's room switch and the set-up panel's change, the pebbles' press
// procedure, the quit's question). The out room's installer answers the
// main menu's printing and settings questions. The program's start calls
// it before the application runs.
#pragma once

void InstallRoomServices();
// At quit: a show the quick show-setup panel built counts as changed, then
// the save question (24 keeps the program running).
long AskSaveChangesAtQuit();
