/*
 * Fills the service tables with the addresses of higher-level procedures, so that lower parts can
 * call them without including their headers. FillProgramServices is the single entry, and it also
 * runs the installers of the sort, out, in and edit rooms. Two small wrappers add the user
 * interface durations to the transition calls, because the film strips' table has no place for
 * them.
 */
#include "rooms/ProgramStart.h"

#include "document/CFilmstrip.h"
#include "document/CImLinkMgr.h"
#include "document/ShowCommands.h"
#include "playback/CExTeCanvas.h"
#include "playback/CUITrans.h"
#include "playback/PlayShow.h"
#include "playback/CLayoutPage.h"
#include "playback/PreRenderThread.h"
#include "playback/ProgramReaders.h"
#include "rooms/DroppedFiles.h"
#include "rooms/EditRoom.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/ProgramRooms.h"
#include "shell/ProgramServices.h"
#include "rooms/OutRoom.h"
#include "rooms/SortRoom.h"

namespace {

long ShowWithUITransition(CElement* element, const char* transition)
{
    // The duration is read at each call rather than kept from installation.
    return ShowElementWithTransition(element, transition, UITransitionDurations().show);
}

long HideWithUITransition(CElement* element, const char* transition)
{
    return HideElementWithTransition(element, transition, UITransitionDurations().hide);
}

}  // namespace

void FillProgramServices()
{
    InstallSortRoom();
    InstallOutRoomServices();
    // A reference, so the assignments below land in the shared table itself.
    CProgramServices& program = ProgramServices();
    program.buildRoomSystem = &BuildRoomSystem;
    program.takeDownRoomSystem = &TakeDownRoomSystem;
    program.startImageLinks = &InitializeImLinkMgr;
    program.endImageLinks = &TerminateImLinkMgr;
    program.droppedFile = &OnDroppedFile;
    program.resetDroppedGroup = &ResetDroppedGroup;
    program.setUITransitionsOn = &SetUITransitionsOn;
    program.yieldPlayerBaton = &YieldPlayerMutex;
    program.deferPromptOfPreRender = &DeferPromptOfPreRender;
    program.makeTextEditorCanvas = &MakeTextEditorCanvas;
    program.deleteTextEditorCanvas = &DeleteTextEditorCanvas;
    program.mapRoomShows = &MapRoomShows;

    CFilmstripPlaybackServices& strips = FilmstripPlaybackServices();
    strips.playCurrentShow = &PlayCurrentShow;
    strips.showWithTransition = &ShowWithUITransition;
    strips.hideWithTransition = &HideWithUITransition;
    strips.writeBlankPage = &WriteBlankShowPage;

    ImLinkMgrServices().registerProgramReaders = &RegisterProgramReaders;
    // Writes askSaveChanges into the same ProgramServices table, which is why that entry is not
    // set above.
    InstallRoomServices();
    InstallEditRoom();
}
