// The real program's start fills every service slot that the parts below
// the rooms read: each slot is named when it stays empty. The list grows
// as the rooms are built; a room adds the slots it fills. Slots a room
// fills on its first entry are checked after the room is entered.
#include "InRoomTestSupport.h"

#include "arrange/SortRoomPanels.h"
#include "document/CFilmstrip.h"
#include "widgets/CPopUpHelp.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

using Slots = std::vector<std::pair<std::string, bool>>;

// Checks the service slots against a running program in stages: after its start, after entering
// the sort room, after entering the edit room, and once it has ended. ExpectFilled takes pairs of
// a name and a bool and reports each false one without stopping. The bools are worked out when a
// list is written, not when it is read, so each list has to stand after the step that fills its
// slots.
void ExpectFilled(const Slots& slots)
{
    for (const auto& [name, filled] : slots)
        EXPECT_TRUE(filled) << name << " is empty";
}

TEST_F(InRoomTest, TheRunningProgramFillsEveryServiceSlotItsPartsRead)
{
    // The checks inside the lambda need the program up, and those after the call need it ended. A
    // failed ASSERT returns from the lambda alone, so the closing checks still run.
    RunProgram([&] {
        const CMainMenuServices& menu = MainMenuServices();
        // Held by reference because the same table is read again after each room switch; a copy
        // taken here would still show the slots as they were at the start.
        const CFilmstripServices& strips = FilmstripServices();
        const CNameTipServices& tips = NameTipServices();
        const CSortRoomPanelServices& panels = SortRoomPanelServices();
        // The rooms share one type but not one set of required slots: in and out are checked for
        // six, sort for those six and roomDataMade, edit for five.
        const CRoomProcs& in = RoomServices().rooms[kRoomIn];
        const CRoomProcs& edit = RoomServices().rooms[kRoomEdit];
        const CRoomProcs& sort = RoomServices().rooms[kRoomSort];
        const CRoomProcs& out = RoomServices().rooms[kRoomOut];
        const CRoomDataServices& data = RoomDataServices();
        // Nearly all entries ask only for a non-null pointer. The media finder is compared with
        // ShowMediaFinder() instead, so a different finder counts as empty even though one is set.
        ExpectFilled({
            {"MainMenuServices().switchToRoom", menu.switchToRoom != nullptr},
            {"MainMenuServices().printSetUp", menu.printSetUp != nullptr},
            {"MainMenuServices().print", menu.print != nullptr},
            {"MainMenuServices().settingsDialogVisible", menu.settingsDialogVisible != nullptr},
            {"MainMenuServices().takeSetupPanelChange", menu.takeSetupPanelChange != nullptr},
            {"FilmstripServices().closeMainMenus", strips.closeMainMenus != nullptr},
            {"FilmstripServices().openEditMenu", strips.openEditMenu != nullptr},
            {"FilmstripServices().deselectPebbles", strips.deselectPebbles != nullptr},
            {"FilmstripServices().addSelectedToShow", strips.addSelectedToShow != nullptr},
            {"NameTipServices().tipsWanted", tips.tipsWanted != nullptr},
            {"NameTipServices().mainMenuShowing", tips.mainMenuShowing != nullptr},
            {"SortRoomPanelServices().mainMenuVisible", panels.mainMenuVisible != nullptr},
            {"SortRoomPanelServices().mainMenuFromButton", panels.mainMenuFromButton != nullptr},
            {"the missing-media finder (SetMissingMediaFinder)", GetMissingMediaFinder() == ShowMediaFinder()},
            {"the pebble press procedure (SetPebblePressHandler)", PebblePressHandler() != nullptr},
            {"RoomServices() in room enter", in.enter != nullptr},
            {"RoomServices() in room leave", in.leave != nullptr},
            {"RoomServices() in room build", in.build != nullptr},
            {"RoomServices() in room takeDown", in.takeDown != nullptr},
            {"RoomServices() in room saveState", in.saveState != nullptr},
            {"RoomServices() in room loadState", in.loadState != nullptr},
            // The edit room is built on its first entry: no build slot.
            {"RoomServices() edit room enter", edit.enter != nullptr},
            {"RoomServices() edit room leave", edit.leave != nullptr},
            {"RoomServices() edit room takeDown", edit.takeDown != nullptr},
            {"RoomServices() edit room saveState", edit.saveState != nullptr},
            {"RoomServices() edit room loadState", edit.loadState != nullptr},
            {"RoomServices() sort room enter", sort.enter != nullptr},
            {"RoomServices() sort room leave", sort.leave != nullptr},
            {"RoomServices() sort room build", sort.build != nullptr},
            {"RoomServices() sort room takeDown", sort.takeDown != nullptr},
            {"RoomServices() sort room saveState", sort.saveState != nullptr},
            {"RoomServices() sort room loadState", sort.loadState != nullptr},
            {"RoomServices() sort room roomDataMade", sort.roomDataMade != nullptr},
            {"PebbleRoomServices().resetSortChoice", PebbleRoomServices().resetSortChoice != nullptr},
            {"MainMenuServices().showCurrentSlideInOutRoom", menu.showCurrentSlideInOutRoom != nullptr},
            {"RoomDataServices().makeSettingsDialog", data.makeSettingsDialog != nullptr},
            {"RoomDataServices().deleteSettingsDialog", data.deleteSettingsDialog != nullptr},
            {"RoomServices() out room enter", out.enter != nullptr},
            {"RoomServices() out room leave", out.leave != nullptr},
            {"RoomServices() out room build", out.build != nullptr},
            {"RoomServices() out room takeDown", out.takeDown != nullptr},
            {"RoomServices() out room saveState", out.saveState != nullptr},
            {"RoomServices() out room loadState", out.loadState != nullptr},
        });
        // The objects the slots stand for are made, where the rooms make them.
        ExpectFilled({
            {"the main menu (CreateMainMenus)", GetMainMenu() != nullptr},
            {"the film strip edit menu (CreateMainMenus)", GetEditMenu() != nullptr},
            {"the pebble scatter (the in room's build)", GetPebbleScatter() != nullptr},
            {"the in room's name tip", GetRoomNameTip(kRoomIn) != nullptr},
            {"the in room's information panel", GetInfoPanel() != nullptr},
            {"the in room's button strip (GetInRoomButtons)", GetInRoomButtons() != nullptr},
            {"the link table", GetImLinkTable() != nullptr},
        });
        // Two slots are filled only when their room is first entered, by
        // the switch a room label or a room key asks for.
        ASSERT_EQ(SwitchToRoom(kRoomSort), 0);
        // The queue is run before the room index is read, so that work the switch has posted is
        // done by then.
        RunQueue();
        // An ASSERT, since the slot check below says nothing about entering the sort room if the
        // program is in another one.
        ASSERT_EQ(CurrentRoomIndex(), kRoomSort);
        // Checked before the edit room is entered, so a filled slot here cannot be the edit room's
        // doing.
        ExpectFilled({{"FilmstripServices().hidePebbleSizer", strips.hidePebbleSizer != nullptr}});
        ASSERT_EQ(SwitchToRoom(kRoomEdit), 0);
        // This switch starts from the sort room, so leaving that room is also behind us when the
        // slots are read.
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomEdit);
        // hidePebbleSizer is asked for a second time because it must also be set in the edit room,
        // after the sort room was left. refreshEditRoomPreviews is checked here for the first
        // time.
        ExpectFilled({
            {"FilmstripServices().hidePebbleSizer", strips.hidePebbleSizer != nullptr},
            {"FilmstripServices().refreshEditRoomPreviews", strips.refreshEditRoomPreviews != nullptr},
        });
    });
    // The program's end empties what the rooms filled for their own time.
    EXPECT_EQ(FilmstripServices().hidePebbleSizer, nullptr);
    // The same slot was seen filled in the edit room, so null here means that it was emptied, not
    // that it was never set.
    EXPECT_EQ(FilmstripServices().refreshEditRoomPreviews, nullptr);
    // The menu existed while the program ran; its accessor must now give null and not a pointer to
    // an object of the ended run.
    EXPECT_EQ(GetMainMenu(), nullptr);
    // Asked for anew through the accessor, as the references taken above were local to the lambda.
    EXPECT_EQ(NameTipServices().tipsWanted, nullptr);
    EXPECT_EQ(GetImLinkTable(), nullptr);
}

}  // namespace
}  // namespace orvane::test
