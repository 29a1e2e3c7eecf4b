/*
 * Builds a popup menu with a submenu and checks its texts, states, ownership and tracking. No user
 * is needed: the fixture registers MenuScript::Answer as the dialog script, TrackPopupMenu hands
 * it a request, and it notes what it was shown and writes the chosen command back. What that
 * choice is worth is left to TrackPopupMenu, which is what the tracking test checks.
 */
#include "WindowTestSupport.h"

#include <cstring>
#include <string>

namespace orvane::test {
namespace {

// Chooses a command from the popup menu it is shown, and notes what it saw.
struct MenuScript {
    // The command Answer will give; 0 closes the menu without a choice.
    int choose = 0;
    int asked = 0;
    std::string described;
    POINT point{};
    HWND owner = nullptr;
    UINT style = 0;
    // Static, as the script is a plain function pointer; self is the address registered with it.
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<MenuScript*>(self);
        ++s->asked;
        EXPECT_EQ(r->kind, kWin32PopupMenu);
        s->described = Win32DescribeMenu(r->menu);
        s->point = r->point;
        s->owner = r->owner;
        s->style = r->style;
        // The answer goes back in the request itself. It is not checked here, so a test can choose
        // a greyed or unknown item.
        r->button = s->choose;
    }
};

class PopupMenus : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The script is registered by address, so TearDown must unregister it before the fixture
        // goes.
        Win32SetDialogScript(&MenuScript::Answer, &script);
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 0x0201, "Inner"));
        ASSERT_TRUE(AppendMenuA(sub, MF_STRING | MF_GRAYED, 0x0202, "Inner greyed"));
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 0x0101, "Open..."));
        ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
        // With MF_POPUP the id parameter carries the submenu's handle. From here on menu owns sub,
        // and destroying menu is enough.
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More"));
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED | MF_DISABLED, 0x0103, "Unavailable"));
    }
    void TearDown() override
    {
        // Null when a test has already destroyed the menu itself.
        if (menu)
            DestroyMenu(menu);
        Win32SetDialogScript(nullptr, nullptr);
        WindowTest::TearDown();
    }
    MenuScript script;
    HMENU menu = nullptr;
    HMENU sub = nullptr;
};

TEST_F(PopupMenus, ItemsTextsAndStates)
{
    // Ids are described in decimal, 0x0101 as 257 and 0x0201 as 513, and a submenu's items are
    // indented under it.
    EXPECT_EQ(Win32DescribeMenu(menu), "257 Open...\n-\n> More\n  513 Inner\n  514 Inner greyed (greyed)\n"
                                       "259 Unavailable (greyed)\n");
    // Only the menu's own items count, not the two in the submenu.
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    char text[8];
    struct Case {
        UINT item;
        UINT flags;
        int size;
        const char* text;
        int length;
    } cases[] = {
        {0, MF_BYPOSITION, 8, "Open...", 7},
        {0, MF_BYPOSITION, 5, "Open", 4},  // cut and terminated
        {1, MF_BYPOSITION, 8, "", 0},      // a separator
        {2, MF_BYPOSITION, 8, "More", 4},
        {4, MF_BYPOSITION, 8, "", 0},      // past the end
        {0x0201, MF_BYCOMMAND, 8, "Inner", 5},  // found in the submenu
        {0x0999, MF_BYCOMMAND, 8, "", 0},
    };
    for (const Case& c : cases) {
        // Filled with x so that a missing terminator, or a buffer left untouched for an item that
        // is not there, fails the comparison.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(GetMenuStringA(menu, c.item, text, c.size, c.flags), c.length) << c.item;
        EXPECT_STREQ(text, c.text) << c.item;
    }
    // With no buffer the call gives the length the text needs, without its terminator.
    EXPECT_EQ(GetMenuStringA(menu, 0, nullptr, 0, MF_BYPOSITION), 7);

    // EnableMenuItem returns the state before the change: here enabled, then below both bits that
    // 0x0103 was made with, and -1 where there is no such item.
    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(menu, 0x0101, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 0x0103, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYPOSITION | MF_GRAYED), -1);

    // A submenu belongs to one menu, and a menu is no submenu of itself.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self"));
    // The address of a local buffer stands for a handle that was never a menu.
    EXPECT_FALSE(AppendMenuA(reinterpret_cast<HMENU>(&text), MF_STRING, 1, "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST_F(PopupMenus, DestroyingAMenuDestroysItsSubmenus)
{
    EXPECT_TRUE(DestroyMenu(menu));
    // Keeps TearDown from destroying it a second time.
    menu = nullptr;
    EXPECT_EQ(GetMenuItemCount(sub), -1);
    EXPECT_FALSE(DestroyMenu(sub));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    // Window menus still work beside popup menus.
    HMENU bar = CreateMenu();
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(PopupMenus, TrackingGivesWhatCanBeChosen)
{
    HWND owner = Make();
    struct Case {
        int choose;
        UINT result;
    } cases[] = {
        {0x0101, 0x0101},
        {0x0201, 0x0201},  // from the submenu
        {0x0202, 0},       // greyed
        {0x0103, 0},       // greyed and disabled
        {0x0777, 0},       // not in the menu
        {0, 0},            // closed without a choice
    };
    for (const Case& c : cases) {
        script.choose = c.choose;
        EXPECT_EQ(UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 30, 40, 0, owner, nullptr)), c.result)
            << c.choose;
    }
    // The script was asked in all six cases, so the zeros come from choices turned down and not
    // from a menu that never opened.
    EXPECT_EQ(script.asked, 6);
    EXPECT_EQ(script.point.x, 30);
    EXPECT_EQ(script.point.y, 40);
    EXPECT_EQ(script.owner, owner);
    EXPECT_EQ(script.style, TPM_RETURNCMD | TPM_NONOTIFY);

    // Without TPM_RETURNCMD the choice reaches the owner as a command.
    Forget();
    script.choose = 0x0101;
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    Pump();
    ASSERT_EQ(Got(WM_COMMAND).size(), 1u);
    // The whole wParam is compared, so its high word must be 0, as for a command from a menu.
    EXPECT_EQ(Got(WM_COMMAND)[0].wParam, WPARAM(0x0101));

    EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(&script), TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
}

TEST_F(PopupMenus, WithoutAScriptOrADisplayTheMenuClosesWithNoChoice)
{
    Win32SetDialogScript(nullptr, nullptr);
    // On a real display the menu could open and wait for someone to choose.
    ASSERT_NE(Win32ActivePresenter(), kWin32PresenterSdl);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace orvane::test
