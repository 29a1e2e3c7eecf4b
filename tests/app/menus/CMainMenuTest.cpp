/*
 * Opens the main menu, presses its rows and checks which are enabled, how they read and what they
 * set off. Room changes, printing and the settings dialog are replaced by service hooks that
 * record into gHooks or answer from it. Undo goes through the application's own record, with
 * CountingUndo as its action. Tests name rows by their place in the list, and Row turns that into
 * the menu's index. Dialog, room and show state are set before Show(1, 0), which brings the rows
 * up to date.
 */
#include "menus/CMainMenu.h"

#include "RightClickMenusSupport.h"

#include "menus/CCDMenu.h"
#include "shell/CUndoData.h"

#include <foundation/CPlatformData.h>
#include <win32/Win32Windows.h>

#include <vector>

namespace orvane::test {
namespace {

// The first three members record what the menu asked for; the two flags are answers that a test
// sets in advance. Print and print setup share the previews count.
struct Hooks {
    std::vector<long> rooms;
    int outRoomSlide = 0;
    int previews = 0;
    bool settingsVisible = false;
    bool setupPanelChanged = false;
};
// Global because the service lambdas capture nothing.
Hooks gHooks;

int gUndoCalls = 0;
void CountingUndo(CUndoData* record)
{
    ++gUndoCalls;
    // A new record can be undone but not redone. Swapping the two flags lets the one function
    // serve both directions: after an undo only redo is on, after a redo only undo.
    std::swap(record->canUndo, record->canRedo);
}

class MainMenuTest : public RightClickMenus {
protected:
    void SetUp() override
    {
        RightClickMenus::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before going on.
        if (HasFatalFailure())
            return;
        // The globals outlast a test, so each one starts them afresh.
        gHooks = Hooks();
        gUndoCalls = 0;
        CMainMenuServices& s = MainMenuServices();
        s.switchToRoom = [](long room) -> long { return gHooks.rooms.push_back(room), 0; };
        s.showCurrentSlideInOutRoom = [] { ++gHooks.outRoomSlide; };
        s.printSetUp = [] { ++gHooks.previews; };
        s.print = [] { ++gHooks.previews; };
        s.settingsDialogVisible = [] { return gHooks.settingsVisible; };
        // Reading the change also clears it, so it is reported once.
        s.takeSetupPanelChange = [] {
            const bool was = gHooks.setupPanelChanged;
            gHooks.setupPanelChanged = false;
            return was;
        };
    }
    void TearDown() override
    {
        // The record lives in the application object, so it is dropped before the base class takes
        // its own setup down.
        DropUndoAction(Undo(), CUndoData::kNothing);
        RightClickMenus::TearDown();
    }
    // The title row stands first in the menu, so list row 4 is menu row 5.
    long Row(long k) const { return main->RowIndex(k); }
    CUndoData& Undo() { return CZavideza::Appl()->UndoData(); }
    // A press on the row as the element layer delivers it.
    void Click(long k)
    {
        CElement* row = main->Item(Row(k));
        CElement* hit = nullptr;
        CPlatformData data(nullptr, WM_LBUTTONDOWN, 0, 0, 0);
        ItemButton(row, &hit, C2iVector(5, 5), &data);
    }
};

TEST_F(MainMenuTest, TheTitleRowComesFirstAndEveryEntryKeepsItsPlace)
{
    // Row k of the list is menu row k + 1; separators stay in their places.
    ASSERT_EQ(main->ItemCount(), 1 + 16 + 1);
    // The title row and the separators are recognised by having no label.
    EXPECT_EQ(CPopUpMenu::ItemData(main->Item(0))->label, nullptr);
    for (long k : {4L, 7L, 10L, 12L, 14L})
        EXPECT_EQ(CPopUpMenu::ItemData(main->Item(Row(k)))->label, nullptr) << k;
    EXPECT_TRUE(LabelReads(main, Row(CMainMenu::kNewRow), "New Show"));
    EXPECT_TRUE(LabelReads(main, Row(CMainMenu::kQuitRow), "Quit"));
    // Shows that LabelReads compares the whole text and not just its beginning.
    EXPECT_FALSE(LabelReads(main, Row(CMainMenu::kQuitRow), "Quit Show"));
    EXPECT_EQ(CPopUpMenu::ItemData(main->Item(Row(CMainMenu::kCDRow)))->subMenu, static_cast<CPopUpMenu*>(main->CDMenu()));
    EXPECT_GE(main->Container()->Location().Width(), 149);
}

TEST_F(MainMenuTest, RowsAreEnabledByTheShowTheDialogsAndTheRoom)
{
    using M = CMainMenu;
    // Rows in neither list are not checked by that case. With a text dialog open, saving stays
    // possible while new, open and quit do not.
    const struct {
        long dialog;
        unsigned long pictures;
        long room;
        std::vector<long> on, off;
    } cases[] = {
        {kNoDialogOpen, 0, 0, {M::kNewRow, M::kOpenRow, M::kQuitRow, M::kPrintSetupRow, M::kFileNameRow},
         {M::kSaveRow, M::kSaveAsRow}},
        {kNoDialogOpen, 2, 1, {M::kSaveRow, M::kSaveAsRow, M::kFileNameRow}, {}},
        {kTextFxDialogOpen, 2, 2, {M::kSaveRow, M::kPrintSetupRow}, {M::kNewRow, M::kOpenRow, M::kQuitRow,
                                                                      M::kFileNameRow}},
        {kSoundFxDialogOpen, 0, 3, {}, {M::kNewRow, M::kSaveRow, M::kFileNameRow}},
    };
    for (const auto& c : cases) {
        // Pictures from the case before would keep the save rows on, so every slide is emptied
        // before the case lays out its own.
        for (unsigned long i = 0; i < Seq().Count(); ++i)
            Slide(i)->ClearPicture();
        Pictures(c.pictures);
        SetOpenDialogState(c.dialog);
        SetCurrentRoomIndex(c.room);
        main->Show(1, 0);
        for (long k : c.on)
            EXPECT_TRUE(Enabled(main, Row(k))) << c.dialog << " row " << k;
        for (long k : c.off)
            EXPECT_FALSE(Enabled(main, Row(k))) << c.dialog << " row " << k;
        // Without a big film strip there is nothing to print.
        EXPECT_FALSE(Enabled(main, Row(M::kPrintRow)));
        main->Show(0, 1);
    }
}

TEST_F(MainMenuTest, ADisabledRowOnlyClosesTheMenu)
{
    // No picture: save asks for no file; a dialog open: new keeps the show.
    main->Show(1, 0);
    // The press is delivered although the row is disabled, so the row's handler has to turn it
    // down by itself.
    Click(CMainMenu::kSaveAsRow);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(Shown(main));

    Pictures(1);
    // Unsaved changes give new, open and quit something to ask about, so an empty dialog list
    // shows that none of them got that far.
    show->modified = true;
    // The program's stop drops the undo record: it stays while quit is refused.
    RecordUndoAction(Undo(), "", 12, &CountingUndo, nullptr);
    SetOpenDialogState(kSoundFxDialogOpen);
    main->Show(1, 0);
    Click(CMainMenu::kNewRow);
    Click(CMainMenu::kOpenRow);
    Click(CMainMenu::kQuitRow);
    EXPECT_FALSE(Shown(main));
    EXPECT_FALSE(Slide(0)->IsBlank());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Undo().type, 12);
}

TEST_F(MainMenuTest, TheFileNameRowSwitchesTheTipsAndIsRelabelledAfterTheMenuCloses)
{
    const long row = Row(CMainMenu::kFileNameRow);
    EXPECT_TRUE(main->FileNameTipsOn());
    EXPECT_TRUE(LabelReads(main, row, "Hide File Names"));
    const struct {
        bool tips;
        const char* text;
    } steps[] = {{false, "Show File Names"}, {true, "Hide File Names"}};
    for (const auto& s : steps) {
        main->Show(1, 0);
        Click(CMainMenu::kFileNameRow);
        EXPECT_FALSE(Shown(main));
        EXPECT_EQ(main->FileNameTipsOn(), s.tips);
        // The tips switch at once, but the new label waits in the queue, so it can be read only
        // after this.
        RunQueue();
        EXPECT_TRUE(LabelReads(main, row, s.text)) << s.text;
    }
}

TEST_F(MainMenuTest, UndoAndRedoNameTheActionKeptForUndo)
{
    const long undoRow = Row(CMainMenu::kUndoRow), redoRow = Row(CMainMenu::kRedoRow);
    main->Show(1, 0);
    EXPECT_TRUE(LabelReads(main, undoRow, "Undo"));
    EXPECT_FALSE(Enabled(main, undoRow));
    EXPECT_FALSE(Enabled(main, redoRow));
    main->Show(0, 1);

    // Type 12 is the action that the labels call "Reorder".
    RecordUndoAction(Undo(), "", 12, &CountingUndo, nullptr);
    main->Show(1, 0);
    EXPECT_TRUE(LabelReads(main, undoRow, "Undo Reorder"));
    EXPECT_TRUE(LabelReads(main, redoRow, "Redo"));
    EXPECT_TRUE(Enabled(main, undoRow));
    EXPECT_FALSE(Enabled(main, redoRow));
    Click(CMainMenu::kUndoRow);
    EXPECT_EQ(gUndoCalls, 1);

    main->Show(1, 0);
    // The action's name moves from the undo row to the redo row along with the enabled state.
    EXPECT_TRUE(LabelReads(main, undoRow, "Undo"));
    EXPECT_TRUE(LabelReads(main, redoRow, "Redo Reorder"));
    EXPECT_FALSE(Enabled(main, undoRow));
    EXPECT_TRUE(Enabled(main, redoRow));
    Click(CMainMenu::kRedoRow);
    EXPECT_EQ(gUndoCalls, 2);
    // The second swap has put the flags back, so the action can be undone again.
    EXPECT_TRUE(Undo().canUndo);
}

TEST_F(MainMenuTest, NewAndOpenGoToTheRoomsTheyBelongTo)
{
    Pictures(2);
    // Starting away from room 0 makes the switch to it a real change.
    SetCurrentRoomIndex(3);
    Choose(main, Row(CMainMenu::kNewRow));
    EXPECT_TRUE(Slide(0)->IsBlank());
    EXPECT_EQ(gHooks.rooms, std::vector<long>{0});

    // An open that is cancelled stays in its room.
    gHooks.rooms.clear();
    SetCurrentRoomIndex(0);
    Choose(main, Row(CMainMenu::kOpenRow));
    // The file dialog did come up once; with no file chosen, neither a room change nor a slide
    // update may follow.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(gHooks.rooms.empty());
    EXPECT_EQ(gHooks.outRoomSlide, 0);
}

TEST_F(MainMenuTest, PrintingAsksForTheOutRoomsPreviewOnlyWithoutARoomDialog)
{
    Choose(main, Row(CMainMenu::kPrintSetupRow));
    EXPECT_EQ(gHooks.previews, 1);
    SetOpenDialogState(kTransitionInDialogOpen);
    Choose(main, Row(CMainMenu::kPrintSetupRow));
    // The count is not reset, so still 1 means that the second choice asked for nothing.
    EXPECT_EQ(gHooks.previews, 1);
}

TEST_F(MainMenuTest, QuitMarksAShowTheSetupPanelChangedSoThatThePromptOffersToSave)
{
    // The second case shows that quitting alone does not mark the show as modified.
    const struct {
        bool changed;
        bool modified;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        gHooks.setupPanelChanged = c.changed;
        show->modified = false;
        RecordUndoAction(Undo(), "", 12, &CountingUndo, nullptr);
        Choose(main, Row(CMainMenu::kQuitRow));
        EXPECT_EQ(show->modified, c.modified) << c.changed;
        // Quit has taken the change, so it is not reported a second time.
        EXPECT_FALSE(gHooks.setupPanelChanged);
        // The program's stop ran: it drops the undo record.
        EXPECT_EQ(Undo().type, CUndoData::kNothing) << c.changed;
    }
}

TEST_F(MainMenuTest, WhileTheSettingsDialogIsUpInTheOutRoomTheMenuDoesNotOpen)
{
    gHooks.settingsVisible = true;
    // The settings dialog blocks opening only in this room; the end of the test leaves the dialog
    // up and changes just the room.
    SetCurrentRoomIndex(3);
    main->Show(1, 0);
    EXPECT_FALSE(Shown(main));
    // Up before the dialog came: it still goes down.
    gHooks.settingsVisible = false;
    main->Show(1, 0);
    ASSERT_TRUE(Shown(main));
    gHooks.settingsVisible = true;
    main->Show(0, 1);
    EXPECT_FALSE(Shown(main));
    // Elsewhere the dialog does not matter.
    SetCurrentRoomIndex(0);
    main->Show(1, 0);
    EXPECT_TRUE(Shown(main));
}

}  // namespace
}  // namespace orvane::test
