// The popup menus' side of the menu functions that window menus share.
#pragma once

#include "win32/Win32Menus.h"

#include <string>
#include <vector>

namespace win32 {

// For handles that are not window menus: as DestroyMenu, EnableMenuItem and
// GetMenuState; ERROR_INVALID_MENU_HANDLE / -1 for a handle that is no menu.
BOOL DestroyPopupMenu_(HMENU menu);
BOOL EnablePopupMenuItem_(HMENU menu, UINT item, UINT flags);
UINT PopupMenuState_(HMENU menu, UINT item, UINT flags);

struct PopupItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
    HMENU submenu = nullptr;
};
// A copy of the menu's items; false for a handle that is no popup menu.
bool PopupItems_(HMENU menu, std::vector<PopupItem>& items);

// Shows the menu in a popup window and runs its modal loop: the command
// chosen, 0 for none; false when there is no display to show it on.
bool TrackInteractively_(HMENU menu, int x, int y, HWND owner, UINT_PTR& chosen);

}  // namespace win32
