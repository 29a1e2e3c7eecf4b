// Where the rooms are installed: what each built room gives the map room
// (RoomServices) and what the parts below the rooms ask of them (the main
// menu's questions and commands, the pebbles' press procedure, the show's
// finder of missing media, the quit's question). The program's start
// calls it before the application runs.
#pragma once

void InstallRoomServices();
// At quit: a show the quick show-setup panel built counts as changed, then
// the save question (24 keeps the program running).
long AskSaveChangesAtQuit();
// The show settings dialog is on screen.
bool SettingsDialogVisible();
