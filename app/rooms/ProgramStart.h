// What the program's start installs before the application runs: the
// procedures of the parts above that the base, the film strips and the
// image-link manager call through their service tables.
#pragma once

// Fills ProgramServices(), FilmstripPlaybackServices() and
// ImLinkMgrServices(); the program's entry calls it before WinMain.
void FillProgramServices();
