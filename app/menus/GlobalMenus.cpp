/*
 * Owns the two shared right-click menus and the resource environment they read, and routes clicks
 * and requests from other modules to them. The environment is opened first, then CreateMainMenus()
 * makes the menus and installs hooks through which the film strips, name tips and sort room panels
 * reach them. Teardown goes the other way: hooks out, menus deleted, environment closed.
 * MainMenuClick() and OpenEditMenuAt() hide one menu before showing the other, so the two do not
 * stand open together.
 */
#include "menus/GlobalMenus.h"

#include "document/CFilmstrip.h"
#include "arrange/SortRoomPanels.h"
#include "menus/CEditMenu.h"
#include "menus/CMainMenu.h"
#include "widgets/CPopUpHelp.h"
#include "shell/DataResourceEnv.h"
#include "menus/MenuRows.h"

#include <elements/CCoElement.h>
#include <elements/CElement.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CVector.h>
#include <win32/Win32Windows.h>

#include <memory>

namespace {

constexpr long kMenuPriority = 0x5002000;
constexpr long kSolidMenuPriority = 0x2000;

CMainMenu* gMainMenu = nullptr;
CEditMenu* gEditMenu = nullptr;
CResourceEnv* gPopUpEnv = nullptr;

bool Showing(const CPopUpMenu* menu)
{
    // Accepts null, so callers can ask before the menus exist; a true answer also proves the
    // pointer usable.
    return menu && menu->Container() && menu->Container()->Shown() && menu->IsOpen();
}

void CloseMenus() { CloseMainMenus(); }
// Without a main menu there is no switch to turn the tips off, so they count as wanted.
bool TipsWanted() { return !gMainMenu || gMainMenu->FileNameTipsOn(); }
// The showing test comes first because it covers a null menu, and because the flag keeps its value
// after the menu has closed.
bool OpenedFromButton() { return IsMainMenuShowing() && gMainMenu->openedFromAppNameMenu != 0; }

// What the film strips, the name tips and the sort room's panels ask of
// the main menu, installed while it exists.
void InstallMenuServices(bool on)
{
    CFilmstripServices& strips = FilmstripServices();
    CNameTipServices& tips = NameTipServices();
    CSortRoomPanelServices& panels = SortRoomPanelServices();
    if (on) {
        strips.closeMainMenus = &CloseMenus;
        strips.openEditMenu = &OpenEditMenuAt;
        tips.tipsWanted = &TipsWanted;
        tips.mainMenuShowing = &IsMainMenuShowing;
        panels.mainMenuVisible = &IsMainMenuShowing;
        panels.mainMenuFromButton = &OpenedFromButton;
        return;
    }
    // A hook is cleared only if it still points here, so one that another module has installed
    // since then survives.
    if (strips.closeMainMenus == &CloseMenus)
        strips.closeMainMenus = nullptr;
    if (strips.openEditMenu == &OpenEditMenuAt)
        strips.openEditMenu = nullptr;
    if (tips.tipsWanted == &TipsWanted)
        tips.tipsWanted = nullptr;
    if (tips.mainMenuShowing == &IsMainMenuShowing)
        tips.mainMenuShowing = nullptr;
    if (panels.mainMenuVisible == &IsMainMenuShowing)
        panels.mainMenuVisible = nullptr;
    if (panels.mainMenuFromButton == &OpenedFromButton)
        panels.mainMenuFromButton = nullptr;
}

}  // namespace

CResourceEnv* PopUpMenuEnv() { return gPopUpEnv; }

long OpenPopUpMenuEnv()
{
    // A second call is harmless: the open environment is kept and 0 returned.
    if (gPopUpEnv)
        return 0;
    CResourceEnv* env = nullptr;
    const long err = LoadDataResourceEnv(kDataFolder, "popupmenu.dat", &env);
    if (err) {
        delete env;
        return err;
    }
    gPopUpEnv = env;
    return 0;
}

void ClosePopUpMenuEnv()
{
    // The menus hold this pointer, and the main menu reads its texts through it at each show, so
    // they have to be destroyed before this call.
    delete gPopUpEnv;
    gPopUpEnv = nullptr;
}

long BuildSolidMenu(CPopUpMenu** out, CResourceEnv* env, CElement* parent, const char* listName,
                    const char* topTemplate, const char* middleTemplate)
{
    auto* menu = new CPopUpMenu(parent, kSolidMenuPriority);
    *out = menu;
    if (!menu->IsValid())
        return 9;
    menu->environment = env;
    // The templates live only as long as this function; the menu borrows them as styles while the
    // rows are added.
    std::unique_ptr<CTxElement> top(CreateTextElementFromRes(topTemplate ? topTemplate : "menuTopText", env));
    std::unique_ptr<CTxElement> middle(
        CreateTextElementFromRes(middleTemplate ? middleTemplate : "menuMiddleText", env));
    if (!top || !middle)
        return 9;
    menu->labelOpacity = 0.3f;
    menu->highlightLabelOpacity = 0.6f;
    menu->SetLabelColour(0);
    menu->SetHighlightLabelColour(0xFFFFFF);
    menu->rowMargin = 18;
    CIxText list(env, listName, -1);
    if (!list.IsValid())
        return 9;
    CIxTxHolder hold(&list);
    if (!hold.IsValid())
        return 9;
    menu->secondaryStyle = nullptr;
    menu->primaryStyle = top.get();
    // The top row is made even if entry 0 is missing, with an empty label.
    long err = menu->AddItem("Solid Menu Top Container", list.Text(0) ? list.Text(0) : "", nullptr, 1) ? 0 : 9;
    menu->primaryStyle = middle.get();
    // Entry i becomes row i. A list of "A", "" and "B" gives a top row, a bevel and a middle row,
    // followed by the bottom row.
    for (long i = 1; !err && i < list.entries_(); ++i) {
        const char* text = list.Text(i);
        const bool separator = !text || !*text;
        if (!menu->AddItem(separator ? "Solid Menu Bevel Container" : "Solid Menu Middle Container",
                           separator ? nullptr : text, nullptr, 1))
            err = 9;
    }
    if (!err && !menu->AddItem("Solid Menu Bottom Container", nullptr, nullptr, 1))
        err = 9;
    // Reset before the templates are deleted on return, or the menu would keep a dangling style
    // pointer.
    menu->primaryStyle = nullptr;
    return err;
}

long CreateMainMenus(CElement* parent)
{
    // Reads whatever is open at this moment, so OpenPopUpMenuEnv() belongs before this call.
    CResourceEnv* env = PopUpMenuEnv();
    gMainMenu = new CMainMenu(env, parent, kMenuPriority, 1);
    if (gMainMenu)
        gEditMenu = new CEditMenu(env, parent, kMenuPriority);
    InstallMenuServices(true);
    return 0;
}

long DestroyMainMenus()
{
    // The hooks go first, so that no other module can call into a menu that is being deleted.
    InstallMenuServices(false);
    delete gEditMenu;
    gEditMenu = nullptr;
    delete gMainMenu;
    gMainMenu = nullptr;
    return 0;
}

CMainMenu* GetMainMenu() { return gMainMenu; }
CEditMenu* GetEditMenu() { return gEditMenu; }

bool IsMainMenuShowing() { return Showing(gMainMenu); }
bool IsEditMenuShowing() { return Showing(gEditMenu); }

void CloseMainMenus()
{
    if (IsMainMenuShowing())
        gMainMenu->Show(0, 1);
    if (IsEditMenuShowing())
        gEditMenu->Show(0, 1);
}

char MainMenuClick(CElement* element, C2iVector* point, CPlatformData* data)
{
    // Non-zero tells the room that the click was taken, although nothing was shown.
    if (!gMainMenu)
        return 9;
    if (data && data->Message() == WM_RBUTTONDOWN) {
        if (IsMainMenuShowing()) {
            gMainMenu->Show(0, 1);
            return 1;
        }
        // The button procedures give the point in the element's coordinates.
        C2iVector at = point ? *point : C2iVector(0, 0);
        // Without an element or a point there is nothing to convert, and a missing point places
        // the menu at (0, 0).
        if (element && point)
            at = element->LocalToUlvraDesktop(at);
        gMainMenu->PlaceAt(at.x, at.y, 1, 1);
        // The menu may last have been opened from the application-name menu; a right press must
        // not inherit that mark.
        gMainMenu->openedFromAppNameMenu = 0;
        if (IsEditMenuShowing())
            gEditMenu->Show(0, 1);
        // CMainMenu::Show() may refuse with a beep; the click still counts as taken.
        gMainMenu->Show(1, 0);
        return 1;
    }
    CloseMainMenus();
    return 0;
}

long OpenEditMenuAt(long x, long bottom)
{
    // The main menu is hidden even when the edit menu is already up and nothing else happens.
    if (IsMainMenuShowing())
        gMainMenu->Show(0, 1);
    if (!gEditMenu || IsEditMenuShowing())
        return 0;
    CiRect at;
    gEditMenu->GetLocation(at);
    // The menu is placed by its top left corner, so its height is taken from the bottom. With x
    // 50, bottom 400 and a height of 120 it goes to (49, 279).
    gEditMenu->PlaceAt(x - 1, bottom - at.Height() - 1, 1, 0);
    gEditMenu->Show(1, 0);
    return 0;
}
