// The two right-click menus every room shares (the main menu and the film
// strip's edit menu), the solid-look menus built from one text list, and
// the popupmenu.dat environment they are made from.
//
// Entry points for the rooms, widgets and dialogs:
//   CloseMainMenus()      both menus hidden at once (forced);
//   IsMainMenuShowing()   whether the main menu is up (the tips and the
//                         rooms leave the screen alone while it is);
//   MainMenuClick(...)    first thing in a room's button procedure.
// Code that uses the menus tests GetMainMenu() / GetEditMenu(): either may
// be null (not made yet, or its allocation failed).
#pragma once

class C2iVector;
class CEditMenu;
class CElement;
class CMainMenu;
class CPlatformData;
class CPopUpMenu;
class CResourceEnv;

// The environment of keloos/data/popupmenu.dat, null while it is not open.
CResourceEnv* PopUpMenuEnv();
// Opens it (0, or the error of LoadDataResourceEnv, with nothing kept).
long OpenPopUpMenuEnv();
void ClosePopUpMenuEnv();

// A solid-look menu from the list: the first entry on a top row, every
// further entry on a middle row (an empty one as a separator), a bottom row
// last; the styles are the templates named, or "menuTopText" and
// "menuMiddleText" for null. 0, or 9 at the first failure, with a menu that
// was made left in *out for the caller to delete.
long BuildSolidMenu(CPopUpMenu** out, CResourceEnv* env, CElement* parent, const char* listName,
                    const char* topTemplate, const char* middleTemplate);

// The two global menus under parent, from PopUpMenuEnv(); the edit menu
// only when the main menu was made. Always 0.
long CreateMainMenus(CElement* parent);
// The edit menu, then the main menu, deleted; both pointers null. 0.
long DestroyMainMenus();
CMainMenu* GetMainMenu();
CEditMenu* GetEditMenu();

// A room's button procedure asks this first; non-zero: the click was taken
// (9 without a main menu, 1 for a right press that toggled it). Any other
// press hides both menus and gives 0, so the room still handles it.
char MainMenuClick(CElement* element, C2iVector* point, CPlatformData* data);

void CloseMainMenus();
bool IsMainMenuShowing();
bool IsEditMenuShowing();
// The film strip's menu button: the main menu hidden, then, unless the edit
// menu is up already, the edit menu shown with its left edge at x and its
// bottom at bottom (desktop). 0.
long OpenEditMenuAt(long x, long bottom);
