/*
 * Checks how the program's main and edit menus open, close and report themselves. Presses reach
 * them by three routes: straight into MainMenuClick, as injected input dispatched through the
 * element layer, and through the service tables that film strips, name tips and sort panels call.
 * MainMenuClick answers 1 for a press it used up, 0 for one left to the room and 9 when the menus
 * are gone. The base fixture makes both menus for each test, so a test may destroy them, but must
 * not use main or edit after that. Building a solid menu and filling a number into a text are
 * tested on their own.
 */
#include "menus/GlobalMenus.h"

#include "arrange/SortRoomPanels.h"
#include "widgets/CPopUpHelp.h"

#include "RightClickMenusSupport.h"

#include "menus/MenuRows.h"

#include <elements/CElement.h>
#include <foundation/CPlatformData.h>
#include <win32/Win32Input.h>
#include <win32/Win32Time.h>
#include <win32/Win32Windows.h>

#include <vector>

namespace orvane::test {
namespace {

class GlobalMenusTest : public RightClickMenus {
protected:
    // MainMenuClick takes its point in the coordinates of the element it is given, so the desktop
    // point is first converted to the root's. The press carries only its message; the remaining
    // platform values are zero.
    char Click(UINT message, const C2iVector& desk)
    {
        CPlatformData data(nullptr, message, 0, 0, 0);
        C2iVector local = MainRoot()->UlvraDesktopToLocal(desk);
        return MainMenuClick(MainRoot(), &local, &data);
    }
    // Read in desktop coordinates, so the result can be compared directly with the point given to
    // Click.
    C2iVector TopLeft(CPopUpMenu* menu) const
    {
        const CiRect r = menu->DesktopRect();
        return C2iVector(r.left, r.top);
    }
};

TEST_F(GlobalMenusTest, ASolidMenuHasARowPerEntryWithSeparatorsWhereEntriesAreEmpty)
{
    // "Main Strings": entries 4, 7, 10, 12 and 14 are empty.
    CPopUpMenu* raw = nullptr;
    ASSERT_EQ(BuildSolidMenu(&raw, PopUpMenuEnv(), MainRoot(), "Main Strings", nullptr, nullptr), 0);
    // Takes ownership before the first assertion that can leave the test, so the menu is deleted
    // on every path from here.
    std::unique_ptr<CPopUpMenu> menu(raw);
    ASSERT_EQ(menu->ItemCount(), 17);
    for (long i = 0; i < menu->ItemCount(); ++i) {
        const std::string name = menu->Item(i)->Name();
        const bool separator = i == 4 || i == 7 || i == 10 || i == 12 || i == 14;
        // First and last row are decided before the separators, because the end containers depend
        // on position alone.
        const char* want = i == 0                        ? "Solid Menu Top Container"
                           : i == menu->ItemCount() - 1 ? "Solid Menu Bottom Container"
                           : separator                  ? "Solid Menu Bevel Container"
                                                        : "Solid Menu Middle Container";
        EXPECT_EQ(name, want) << i;
        // Rows 0 to 15 less the five separators carry a label, which makes 11; the bottom
        // container, row 16, has none.
        EXPECT_EQ(CPopUpMenu::ItemData(menu->Item(i))->label != nullptr, !separator && i < 16) << i;
    }
    EXPECT_TRUE(LabelReads(menu.get(), 0, "New Show", "menuTopText"));
    EXPECT_TRUE(LabelReads(menu.get(), 15, "Quit"));

    // Another style, and failures: the menu is the caller's to delete.
    const struct {
        const char* list;
        const char* top;
        long err;
    } cases[] = {{"Select Strings", "checkedTopText", 0}, {"No Such Strings", nullptr, 9},
                 {"Select Strings", "no such style", 9}};
    for (const auto& c : cases) {
        CPopUpMenu* other = nullptr;
        EXPECT_EQ(BuildSolidMenu(&other, PopUpMenuEnv(), MainRoot(), c.list, c.top, nullptr), c.err) << c.list;
        // A menu comes back even when the build reports 9, so a caller has to delete it after a
        // failure as well.
        ASSERT_NE(other, nullptr) << c.list;
        delete other;
    }
}

TEST_F(GlobalMenusTest, ARightClickTogglesTheMainMenuAtThePointerAndClosesTheEditMenu)
{
    edit->Show(1, 0);
    ASSERT_TRUE(IsEditMenuShowing());
    // Set beforehand so that the right click can be seen to reset it: a menu opened at the pointer
    // did not come from the app name menu.
    main->openedFromAppNameMenu = 1;
    EXPECT_EQ(Click(WM_RBUTTONDOWN, C2iVector(200, 150)), 1);
    EXPECT_TRUE(IsMainMenuShowing());
    EXPECT_FALSE(IsEditMenuShowing());
    EXPECT_EQ(main->openedFromAppNameMenu, 0);
    // The corner lies one pixel right of and below the pointer: (200, 150) gives (201, 151).
    EXPECT_EQ(TopLeft(main), C2iVector(201, 151));
    // Again: only closed; a third time: open at the new place.
    EXPECT_EQ(Click(WM_RBUTTONDOWN, C2iVector(400, 300)), 1);
    EXPECT_FALSE(IsMainMenuShowing());
    EXPECT_EQ(Click(WM_RBUTTONDOWN, C2iVector(400, 300)), 1);
    EXPECT_TRUE(IsMainMenuShowing());
    EXPECT_EQ(TopLeft(main), C2iVector(401, 301));
}

TEST_F(GlobalMenusTest, AnyOtherPressClosesBothMenusAndIsLeftToTheRoom)
{
    // Both menus are shown again on each pass, since the press before has closed them.
    for (UINT message : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONDBLCLK)}) {
        main->Show(1, 0);
        edit->Show(1, 0);
        EXPECT_EQ(Click(message, C2iVector(50, 50)), 0) << message;
        EXPECT_FALSE(IsMainMenuShowing()) << message;
        EXPECT_FALSE(IsEditMenuShowing()) << message;
    }
    // From here only the getters and free functions are used. TearDown calls DestroyMainMenus
    // again, so it has to accept being called with no menus left.
    DestroyMainMenus();
    EXPECT_EQ(GetMainMenu(), nullptr);
    EXPECT_EQ(GetEditMenu(), nullptr);
    EXPECT_EQ(Click(WM_RBUTTONDOWN, C2iVector(50, 50)), 9);
    EXPECT_EQ(Click(WM_LBUTTONDOWN, C2iVector(50, 50)), 9);
    EXPECT_FALSE(IsMainMenuShowing());
    // Nothing to compare: the call only has to return when there are no menus to close.
    CloseMainMenus();
}

// A room's button procedure as the rooms have it: the main menu first, then
// the room's own handling of the press, which the test records.
std::vector<UINT> gRoomPresses;

long RoomButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // The point arrives const, while MainMenuClick takes a pointer it could write through, so it
    // gets a copy.
    C2iVector at = point;
    *hit = element;
    // Any nonzero answer ends the press here, the 9 for absent menus as well as the 1 for a used
    // press, so neither is recorded.
    if (MainMenuClick(element, &at, data))
        return 0;
    gRoomPresses.push_back(data ? data->Message() : 0);
    return 0;
}

TEST_F(GlobalMenusTest, ARightClickInARoomTogglesTheMainMenuThroughTheElementLayer)
{
    // A room over the whole canvas, under the menus.
    auto* room = new CElement(MainRoot()->LocalLocation(), 1, 1, 0, "test room");
    ASSERT_EQ(MainRoot()->AddDescendent(room, 0x100000), 0);
    room->SetButtonProc(&RoomButton);
    // The record is global and would otherwise keep presses from an earlier run.
    gRoomPresses.clear();
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(1);
    // Button 1 is the right one and 0 the left. Press and release are each followed by their own
    // dispatch passes, so the press has been handled before the release is injected.
    auto click = [&](int which, int x, int y) {
        Win32StepTestClock(1000);  // apart: no double click
        Win32InjectMouseMove(x, y);
        Win32InjectMouseButton(which, TRUE);
        for (int i = 0; i < 4; ++i)
            app->Dispatch();
        Win32InjectMouseButton(which, FALSE);
        for (int i = 0; i < 4; ++i)
            app->Dispatch();
    };

    // Opened at the pointer; the release leaves it open.
    click(1, 200, 150);
    ASSERT_TRUE(IsMainMenuShowing());
    EXPECT_EQ(TopLeft(main), C2iVector(201, 151));
    // The next right click only closes it, the one after opens it anew.
    click(1, 500, 400);
    EXPECT_FALSE(IsMainMenuShowing());
    click(1, 500, 400);
    ASSERT_TRUE(IsMainMenuShowing());
    EXPECT_EQ(TopLeft(main), C2iVector(501, 401));
    // Three full right clicks left no trace, so neither the presses used by the menu nor the
    // releases were recorded as the room's.
    EXPECT_TRUE(gRoomPresses.empty());
    // A left click closes it and is the room's.
    click(0, 100, 100);
    EXPECT_FALSE(IsMainMenuShowing());
    EXPECT_EQ(gRoomPresses, (std::vector<UINT>{WM_LBUTTONDOWN}));

    // A right double click: the first press opens the menu, the second is
    // another button message, which closes it and is left to the room.
    gRoomPresses.clear();
    click(1, 300, 300);
    ASSERT_TRUE(IsMainMenuShowing());
    // Injected without stepping the clock or moving the pointer, unlike in click, so that it
    // counts as the second half of a double click.
    Win32InjectMouseButton(1, TRUE);
    for (int i = 0; i < 4; ++i)
        app->Dispatch();
    Win32InjectMouseButton(1, FALSE);
    for (int i = 0; i < 4; ++i)
        app->Dispatch();
    EXPECT_FALSE(IsMainMenuShowing());
    EXPECT_EQ(gRoomPresses, (std::vector<UINT>{WM_RBUTTONDBLCLK}));

    MainRoot()->DestroyDescendent(room, 1, 0);
    // This test switched the clock, not the fixture, so it has to switch it back itself.
    Win32UseSystemClock();
}

TEST_F(GlobalMenusTest, TheFilmStripsReachTheMenusThroughTheirServices)
{
    CFilmstripServices& services = FilmstripServices();
    ASSERT_NE(services.openEditMenu, nullptr);
    ASSERT_NE(services.closeMainMenus, nullptr);
    main->Show(1, 0);
    EXPECT_EQ(services.openEditMenu(300, 500), 0);
    EXPECT_FALSE(IsMainMenuShowing());
    ASSERT_TRUE(IsEditMenuShowing());
    const CiRect r = edit->DesktopRect();
    // The point given is the menu's bottom left corner, so the menu extends upwards from (300,
    // 500).
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.bottom, 500);
    // Already up: it stays where it is.
    EXPECT_EQ(services.openEditMenu(100, 400), 0);
    EXPECT_EQ(edit->DesktopRect().left, 300);
    services.closeMainMenus();
    EXPECT_FALSE(IsEditMenuShowing());
    DestroyMainMenus();
    // The entries must be cleared along with the menus, or the film strips would go on calling
    // into menus that no longer exist.
    EXPECT_EQ(services.openEditMenu, nullptr);
    EXPECT_EQ(services.closeMainMenus, nullptr);
}

TEST_F(GlobalMenusTest, TheNameTipsAndTheSortPanelsFollowTheMainMenu)
{
    CNameTipServices& tips = NameTipServices();
    CSortRoomPanelServices& panels = SortRoomPanelServices();
    ASSERT_TRUE(tips.tipsWanted && tips.mainMenuShowing && panels.mainMenuVisible && panels.mainMenuFromButton);
    // Compared with the menu's own setting instead of a fixed value, so the starting state doesn't
    // matter; the second toggle below restores it.
    EXPECT_EQ(tips.tipsWanted(), main->FileNameTipsOn());
    main->ToggleFileNameTips();
    EXPECT_EQ(tips.tipsWanted(), main->FileNameTipsOn());
    main->ToggleFileNameTips();
    EXPECT_FALSE(tips.mainMenuShowing());
    main->Show(1, 0);
    EXPECT_TRUE(tips.mainMenuShowing());
    EXPECT_TRUE(panels.mainMenuVisible());
    EXPECT_FALSE(panels.mainMenuFromButton());
    main->openedFromAppNameMenu = 1;
    EXPECT_TRUE(panels.mainMenuFromButton());
    CloseMainMenus();
    // The flag was 1 just before closing. The answer must be false for a closed menu, whether the
    // flag is reset or visibility is asked first.
    EXPECT_FALSE(panels.mainMenuFromButton()) << "a closed menu was opened from nothing";
    DestroyMainMenus();
    EXPECT_EQ(tips.tipsWanted, nullptr);
    EXPECT_EQ(tips.mainMenuShowing, nullptr);
    EXPECT_EQ(panels.mainMenuVisible, nullptr);
    EXPECT_EQ(panels.mainMenuFromButton, nullptr);
}

TEST(FormatNumberText, OnlyTheFirstNumberIsFilledInAndOtherConversionsStayText)
{
    // A null or empty format yields the bare number, a format without %d drops it, and %% becomes
    // a single percent sign.
    const struct {
        const char* format;
        long n;
        const char* text;
    } cases[] = {
        {"Track %d", 7, "Track 7"},
        {"%d%%", 40, "40%"},
        {"%d of %d", 3, "3 of %d"},  // no second argument to read
        {"%s and %n", 1, "%s and %n"},
        {"", 12, "12"},
        {nullptr, 5, "5"},
        {"Track", 2, "Track"},
    };
    for (const auto& c : cases) {
        char out[32];
        FormatNumberText(out, sizeof out, c.format, c.n);
        EXPECT_STREQ(out, c.text) << (c.format ? c.format : "null");
    }
    // Five bytes hold four characters and the terminator, so "Track 12" is cut to "Trac".
    char small[5];
    FormatNumberText(small, sizeof small, "Track %d", 12);
    EXPECT_STREQ(small, "Trac");
}

}  // namespace
}  // namespace orvane::test
