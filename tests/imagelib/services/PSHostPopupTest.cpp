// Plug-in popups: the modules of a kind inline, in a submenu or one submenu
// per category, with separators, commands and plain items beside them,
// answered through the scripted dialog driver.
#include "PSHostFixture.h"
#include "ScriptedDialogs.h"

#include "frame/OmbrixPopupMenus.h"
#include "links/CImLink.h"
#include "services/COmbrix_PSHostPopup.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

using namespace orvane::test;

namespace {

struct SCommandCall {
    int form = -1;
    void* argument = nullptr;
    sPopupMenuSpec* spec = nullptr;
    std::string text;
    long item = 0;
};
SCommandCall gCall;

long Form0()
{
    gCall.form = 0;
    return 0;
}
long Form1(void* a)
{
    gCall = {1, a, nullptr, {}, 0};
    return 5;
}
long Form2(void* a, sPopupMenuSpec* s)
{
    gCall = {2, a, s, {}, 0};
    return 0;
}
long Form3(void* a, sPopupMenuSpec* s, const char* t)
{
    gCall = {3, a, s, t, 0};
    return 0;
}
long Form4(void* a, sPopupMenuSpec* s, const char* t, long item)
{
    gCall = {4, a, s, t, item};
    return 0;
}

class PSHostPopup : public PSHostTest {
protected:
    void SetUp() override
    {
        PSHostTest::SetUp();
        CImLink::Initialize();  // the popups' texts
        COmbrix_Options::Set_Option_EnablePSFilterPlugins(1);
        gCall = SCommandCall();
        dialogs.act = [this](Win32DialogRequest* r) {
            if (r->kind != kWin32PopupMenu)
                return;
            described.push_back(Win32DescribeMenu(r->menu));
            inGroup180.push_back(FindPopupMenuByGroup(180, nullptr) == r->menu);
            r->button = MenuCommandOf(r->menu, choose);
        };
    }
    long Choose(sPopupMenuSpec& spec, const std::string& item)
    {
        choose = item;
        name[0] = 0;
        return COmbrix_PSHostPopup::GetPSPluginChoice(&spec, name, sizeof name, kind, subtype);
    }
    // Filters by category, a separator if needed, the rescan command.
    static void FilterSpec(sPopupMenuSpec& spec)
    {
        COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
        SetPopupPlugins(spec.entries[0], kPopupPluginCategories, kPSKindFilter, kPSModeAny);
        SetPopupSeparator(spec.entries[1], true);
        SetPopupCommand(spec.entries[2], nullptr, &Form0);
        SetPopupEnd(spec.entries[3]);
    }

    ScriptedDialogs dialogs;
    std::vector<std::string> described;
    std::vector<bool> inGroup180;
    std::string choose;
    char name[256] = {};
    ePlugintype kind = kPlugintypeNone;
    ePluginsubtype subtype = kPluginsubtypeAny;
};

TEST_F(PSHostPopup, FiltersAreOfferedOneSubmenuPerCategory)
{
    for (const char* module : {"Invert.8bf", "HalfRate.8bf", "TwoPiPLs.8bf", "Underscore.8bf"})
        Install(module);
    sPopupMenuSpec spec;
    FilterSpec(spec);
    ASSERT_EQ(Choose(spec, "Invert"), 0);
    // A filter without a category is under the default one (text 185/3)
    // with its whole name, so that it can be chosen too.
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0], "> Orvane Tests\n  1 Half Rate\n  2 Invert\n> Twins\n  3 Left Twin\n> Other\n  4 Underscore\n"
                            "-\n5 Add Plug-in Folder...\n");
    EXPECT_EQ(std::string(name), Menu("Orvane Tests", "Invert"));
    EXPECT_EQ(kind, kPlugintypeFilter);
    EXPECT_EQ(spec.chosenItem, 2);
    EXPECT_EQ(spec.itemCount, 5);
    EXPECT_EQ(spec.entries[0].firstItem, 1);  // the three category items
    EXPECT_EQ(spec.entries[0].lastItem, 3);
    ASSERT_EQ(Choose(spec, "Underscore"), 0);
    EXPECT_STREQ(name, "Underscore");
    EXPECT_EQ(Choose(spec, ""), kUlvraErrHandled);  // nothing chosen
    EXPECT_STREQ(name, "");
    EXPECT_EQ(kind, kPlugintypeNone);
    // The rescan command's procedure runs, and its result is the choice's.
    EXPECT_EQ(Choose(spec, "Add Plug-in Folder..."), 0);
    EXPECT_EQ(gCall.form, 0);
    EXPECT_EQ(spec.chosenEntry, 3);
    // Every popup was built afresh with group 180.
    EXPECT_EQ(inGroup180, std::vector<bool>(described.size(), true));
}

TEST_F(PSHostPopup, WithoutFiltersTheSeparatorIsLeftOut)
{
    Install("Acquire.8ba");
    sPopupMenuSpec spec;
    FilterSpec(spec);
    EXPECT_EQ(Choose(spec, ""), kUlvraErrHandled);
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0], "1 Add Plug-in Folder...\n");
    EXPECT_EQ(spec.entries[0].firstItem, -1);
    EXPECT_EQ(spec.entries[1].firstItem, -1);
    EXPECT_EQ(spec.entries[2].firstItem, 1);
}

TEST_F(PSHostPopup, CustomEntriesBesideTheModules)
{
    Install("Acquire.8ba");
    Install("TwoPiPLs.8bf");
    int argument = 0;
    sPopupMenuSpec spec;
    COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
    SetPopupPlugins(spec.entries[0], kPopupPluginSubmenu, kPSKindAcquire, kPSModeAny, "Cameras");
    SetPopupPlugins(spec.entries[1], kPopupPluginSubmenu, kPSKindExport, kPSModeAny, "Exports");  // none
    SetPopupSeparator(spec.entries[2], true);
    SetPopupSeparator(spec.entries[3], true);  // right after another: left out
    SetPopupCommand(spec.entries[4], "One", &Form1, &argument);
    SetPopupCommand(spec.entries[5], "Two", &Form2, &argument);
    SetPopupCommand(spec.entries[6], "Three", &Form3, &argument);
    SetPopupCommand(spec.entries[7], "Four", &Form4, &argument);
    SetPopupItem(spec.entries[8], "Plain");
    spec.entries[9].type = kPopupCommand;  // no procedure
    spec.entries[9].parameter[0] = reinterpret_cast<intptr_t>("Nothing");
    spec.entries[10].type = kPopupCommand;  // a form that is none
    spec.entries[10].parameter[0] = reinterpret_cast<intptr_t>("Odd");
    spec.entries[10].parameter[1] = reinterpret_cast<intptr_t>(&Form0);
    spec.entries[10].parameter[3] = 9;
    SetPopupEnd(spec.entries[11]);

    ASSERT_EQ(Choose(spec, "Right Twin"), 0);
    EXPECT_EQ(described.back(), "> Cameras\n  1 Right Twin\n  2 Test Camera\n3 Exports (greyed)\n-\n4 One\n5 Two\n"
                                "6 Three\n7 Four\n8 Plain\n9 Nothing\n10 Odd\n");
    EXPECT_STREQ(name, "Right Twin");
    EXPECT_EQ(kind, kPlugintypeAcquire);
    EXPECT_EQ(spec.entries[3].firstItem, -1);
    struct Case {
        const char* item;
        long result;
        int form;
        long entry;
    } const cases[] = {
        {"One", 5, 1, 5},     {"Two", 0, 2, 6},      {"Three", 0, 3, 7}, {"Four", 0, 4, 8},
        {"Plain", 0, -1, 9},  {"Nothing", 27, -1, 10}, {"Odd", 1, -1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        gCall = SCommandCall();
        EXPECT_EQ(Choose(spec, c.item), c.result);
        EXPECT_EQ(gCall.form, c.form);
        EXPECT_EQ(spec.chosenEntry, c.entry);
        EXPECT_EQ(kind, kPlugintypeNone);
        if (c.form >= 1) {
            EXPECT_EQ(gCall.argument, &argument);
        }
        if (c.form >= 2) {
            EXPECT_EQ(gCall.spec, &spec);
        }
        if (c.form >= 3) {
            EXPECT_EQ(gCall.text, c.item);
        }
    }
    EXPECT_EQ(gCall.item, 0);  // the last call was no command
    gCall = SCommandCall();
    Choose(spec, "Four");
    EXPECT_EQ(gCall.item, 7);

    long item = 0;
    choose = "Test Camera";
    EXPECT_EQ(COmbrix_PSHostPopup::GetPopupChoice_MenuItemNumber(&spec, item), 0);
    EXPECT_EQ(item, 2);  // its number in the submenu
    choose = "";
    EXPECT_EQ(COmbrix_PSHostPopup::GetPopupChoice_MenuItemNumber(&spec, item), kUlvraErrHandled);
    EXPECT_EQ(item, 0);
}

}  // namespace
