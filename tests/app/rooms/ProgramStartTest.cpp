// The test program installs the parts' services before any test runs, as
// the program's entry does before WinMain; the start leaves no slot of the
// tables it fills empty.
#include "document/CFilmstrip.h"
#include "document/CImLinkMgr.h"
#include "rooms/ProgramStart.h"
#include "shell/ProgramServices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Fills the service tables while the test binary's globals are initialised, then checks slot by
// slot that no function pointer in them is null. The initialiser calls FillProgramServices for its
// effect; the comma operator drops the result and yields true. The test fills the tables again,
// turns their slots into pairs of name and filled, and reports each empty one by name.
const bool gServicesFilled = (FillProgramServices(), true);

TEST(ProgramStart, FillsEverySlotOfItsTables)
{
    // A global flag is zero, so false, until its initialiser has run; true means the early fill
    // has returned.
    ASSERT_TRUE(gServicesFilled);
    // The slots are read after this second fill, so filling twice must also leave them set.
    FillProgramServices();
    const CProgramServices& program = ProgramServices();
    const CFilmstripPlaybackServices& strips = FilmstripPlaybackServices();
    // Each bool is worked out as the list is built, so the list has to come after the fill.
    const std::vector<std::pair<const char*, bool>> slots = {
        {"ProgramServices().buildRoomSystem", program.buildRoomSystem != nullptr},
        {"ProgramServices().takeDownRoomSystem", program.takeDownRoomSystem != nullptr},
        {"ProgramServices().startImageLinks", program.startImageLinks != nullptr},
        {"ProgramServices().endImageLinks", program.endImageLinks != nullptr},
        {"ProgramServices().droppedFile", program.droppedFile != nullptr},
        {"ProgramServices().resetDroppedGroup", program.resetDroppedGroup != nullptr},
        {"ProgramServices().askSaveChanges", program.askSaveChanges != nullptr},
        {"ProgramServices().closeEditDialog", program.closeEditDialog != nullptr},
        {"ProgramServices().setUITransitionsOn", program.setUITransitionsOn != nullptr},
        {"ProgramServices().yieldPlayerBaton", program.yieldPlayerBaton != nullptr},
        {"ProgramServices().deferPromptOfPreRender", program.deferPromptOfPreRender != nullptr},
        {"ProgramServices().makeTextEditorCanvas", program.makeTextEditorCanvas != nullptr},
        {"ProgramServices().deleteTextEditorCanvas", program.deleteTextEditorCanvas != nullptr},
        {"ProgramServices().mapRoomShows", program.mapRoomShows != nullptr},
        {"FilmstripPlaybackServices().playCurrentShow", strips.playCurrentShow != nullptr},
        {"FilmstripPlaybackServices().showWithTransition", strips.showWithTransition != nullptr},
        {"FilmstripPlaybackServices().hideWithTransition", strips.hideWithTransition != nullptr},
        {"FilmstripPlaybackServices().writeBlankPage", strips.writeBlankPage != nullptr},
        {"ImLinkMgrServices().registerProgramReaders", ImLinkMgrServices().registerProgramReaders != nullptr},
    };
    // A slot added to a table and forgotten here would not be caught: the
    // tables' sizes tell.
    EXPECT_EQ(sizeof(CProgramServices), 14 * sizeof(void (*)()));
    // With pointers of 8 bytes the four slots take 32; a fifth would make it 40 and fail here
    // until the list is extended.
    EXPECT_EQ(sizeof(CFilmstripPlaybackServices), 4 * sizeof(void (*)()));
    EXPECT_EQ(sizeof(CImLinkMgrServices), 1 * sizeof(void (*)()));
    // EXPECT lets the loop go on, so one run names all the empty slots.
    for (const auto& [name, filled] : slots)
        EXPECT_TRUE(filled) << name << " is empty";
}

}  // namespace
