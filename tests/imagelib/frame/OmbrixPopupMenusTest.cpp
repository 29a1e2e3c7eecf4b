// The image library's popup menus, answered by a dialog script.
#include "ScriptedDialogs.h"

#include "frame/OmbrixPopupMenus.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using orvane::test::MenuCommandOf;

struct Chooser {
    int choose = 0;
    std::string text;  // chosen by its text when set
    POINT point{};
    UINT style = 0;
    std::string described;
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<Chooser*>(self);
        s->point = r->point;
        s->style = r->style;
        s->described = Win32DescribeMenu(r->menu);
        r->button = s->text.empty() ? s->choose : MenuCommandOf(r->menu, s->text);
    }
};

class OmbrixPopups : public testing::Test {
protected:
    void SetUp() override
    {
        // The pointer a test sets stays where it was set: a display window
        // would report the real one.
        Win32SelectPresenter(kWin32PresenterHeadless);
        Win32SetDialogScript(&Chooser::Answer, &chooser);
    }
    void TearDown() override
    {
        ClearPopupMenus();
        Win32SetDialogScript(nullptr, nullptr);
    }
    Chooser chooser;
};

TEST_F(OmbrixPopups, ItemsGetCommandsOfTheirOwnAndTheirTexts)
{
    HMENU menu = CreatePopupMenu();
    HMENU plugins = CreatePopupMenu();
    AppendMenuItem(plugins, 4, 1, "Filter");
    AppendMenuItem(menu, 3, 1, "Load...");
    AppendMenuSeparator(menu, 0);
    AppendSubmenuOrDisabledItem(menu, 3, 2, "Plug-ins", plugins);
    AppendSubmenuOrDisabledItem(menu, 3, 3, "Acquire", nullptr);
    EXPECT_EQ(Win32DescribeMenu(menu), "2 Load...\n-\n> Plug-ins\n  1 Filter\n3 Acquire (greyed)\n");
    char text[16];
    EXPECT_FALSE(GetMenuItemText(menu, 1, text, sizeof text));
    EXPECT_STREQ(text, "Load...");
    EXPECT_FALSE(GetMenuItemText(menu, 3, text, sizeof text));
    EXPECT_STREQ(text, "Plug-ins");
    EXPECT_TRUE(GetMenuItemText(menu, 2, text, sizeof text));  // a separator has no text
    EXPECT_TRUE(GetMenuItemText(menu, 9, text, sizeof text));
    EXPECT_TRUE(GetMenuItemText(menu, 0, text, sizeof text));

    DisableMenuItem(menu, 0);
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_GRAYED);

    DestroyMenuHandle(menu);
    EXPECT_EQ(menu, nullptr);
    DestroyMenuHandle(menu);
}

TEST_F(OmbrixPopups, AChoiceIsMappedBackToItsGroupAndItemPastAByte)
{
    // Group 1 item 257 and group 2 item 1 would share 0x0201 as a group
    // byte and an item byte; a group of 300 has no byte at all.
    HMENU menu = CreatePopupMenu();
    ASSERT_EQ(CachePopupMainMenu(menu, 1, this), 0);
    for (long item = 1; item <= 300; ++item)
        AppendMenuItem(menu, 1, item, ("first " + std::to_string(item)).c_str());
    HMENU second = CreatePopupMenu();
    AppendMenuItem(second, 2, 1, "second 1");
    ASSERT_EQ(CachePopupSubmenu(second, 2, menu, 301), 0);
    AppendSubmenuOrDisabledItem(menu, 1, 301, "Second", second);
    HMENU wide = CreatePopupMenu();
    for (long item = 1; item <= 3; ++item)
        AppendMenuItem(wide, 300, item, ("wide " + std::to_string(item)).c_str());
    ASSERT_EQ(CachePopupSubmenu(wide, 300, menu, 302), 0);
    AppendSubmenuOrDisabledItem(menu, 1, 302, "Wide", wide);

    struct Case {
        const char* text;
        long item;
        HMENU chosen;
    } const cases[] = {
        {"first 257", 257, menu},
        {"first 1", 1, menu},
        {"second 1", 1, second},
        {"wide 3", 3, wide},
    };
    for (const Case& c : cases) {
        chooser.text = c.text;
        long item = -1;
        HMENU chosen = nullptr;
        EXPECT_EQ(TrackPopupMenuAtCursor(menu, item, chosen), 0) << c.text;
        EXPECT_EQ(item, c.item) << c.text;
        EXPECT_EQ(chosen, c.chosen) << c.text;
    }
    long index = -1;
    EXPECT_EQ(FindPopupMenuByGroup(300, &index), wide);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(FindPopupMainMenuForSpec(this), menu);
    EXPECT_EQ(CachedPopupMenu(wide)->parentItem, 302);
    ClearPopupMenus();
    EXPECT_EQ(FindPopupMenuByGroup(1, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(OmbrixPopups, TrackedAtTheMouseWithoutACachedMenuGivesTheSilentCode)
{
    ASSERT_TRUE(SetCursorPos(100, 50));
    HMENU menu = CreatePopupMenu();
    AppendMenuItem(menu, 3, 1, "Load...");
    AppendSubmenuOrDisabledItem(menu, 3, 2, "Acquire", nullptr);
    struct Case {
        int choose;
        long item;
    } const cases[] = {
        {0, 0},     // closed without a choice
        {1, 1},     // the item is known, but no cached menu holds it
        {2, 0},     // greyed: nothing was chosen
        {999, 0},   // no item has that command
    };
    for (const Case& c : cases) {
        chooser.choose = c.choose;
        long item = -1;
        HMENU chosen = menu;
        EXPECT_EQ(TrackPopupMenuAtCursor(menu, item, chosen), 26) << c.choose;
        EXPECT_EQ(item, c.item) << c.choose;
        EXPECT_EQ(chosen, nullptr);
    }
    EXPECT_EQ(chooser.point.x, 92);
    EXPECT_EQ(chooser.point.y, 42);
    EXPECT_EQ(chooser.style, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN);
    DestroyMenuHandle(menu);
}

TEST_F(OmbrixPopups, TheCacheHoldsAtMostItsMenus)
{
    for (long i = 0; i < kMaxCachedMainMenus; ++i)
        ASSERT_EQ(CachePopupMainMenu(CreatePopupMenu(), 180 + i, nullptr), 0);
    HMENU extra = CreatePopupMenu();
    EXPECT_EQ(CachePopupMainMenu(extra, 999, nullptr), 19);
    DestroyMenu(extra);
    HMENU parent = FindPopupMenuByGroup(180, nullptr);
    for (long i = 0; i < kMaxCachedSubmenus; ++i) {
        HMENU sub = CreatePopupMenu();
        ASSERT_EQ(CachePopupSubmenu(sub, 192 + i, parent, i + 1), 0);
        AppendSubmenuOrDisabledItem(parent, 180, i + 1, "sub", sub);
    }
    HMENU over = CreatePopupMenu();
    EXPECT_EQ(CachePopupSubmenu(over, 500, parent, 999), 19);
    DestroyMenu(over);
    EXPECT_TRUE(PopupMenuGroupInUse(211));
    EXPECT_FALSE(PopupMenuGroupInUse(212 + kMaxCachedSubmenus + 200));
}

}  // namespace
