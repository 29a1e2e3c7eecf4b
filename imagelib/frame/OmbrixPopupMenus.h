// Popup menus of the image library, opened at the mouse. An item is named
// by its menu's group and its number; each item gets a command identifier
// of its own, which tracking maps back to them, so that groups and numbers
// past 255 never stand for another item. The menus built for one choice are
// kept in a cache, found by group, until it is cleared.
#pragma once

#include <win32/Win32Types.h>

inline constexpr long kMaxCachedMainMenus = 32;
inline constexpr long kMaxCachedSubmenus = 128;

void AppendMenuItem(HMENU menu, long group, long item, const char* text);
// The submenu under the text, or without one the text greyed and disabled.
void AppendSubmenuOrDisabledItem(HMENU menu, long group, long item, const char* text, HMENU submenu);
void AppendMenuSeparator(HMENU menu, long id);
// The text of the item at a position counted from 1; true when reading it
// failed.
bool GetMenuItemText(HMENU menu, long position, char* buffer, long size);
// Greys the item at a position counted from 0.
void DisableMenuItem(HMENU menu, long position);
// Destroys the menu (its submenus with it) and forgets its identifiers.
void DestroyMenuHandle(HMENU& menu);

// One menu of the cache: a main menu with the description it was built
// from, or a submenu with the menu and the item number it hangs from.
struct sCachedPopupMenu {
    HMENU menu = nullptr;
    long group = 0;
    const void* spec = nullptr;  // main menus
    HMENU parent = nullptr;      // submenus
    long parentItem = 0;
};
// 0, or 19 when the cache holds as many menus of the kind as it may. A
// submenu is cached once it hangs from its parent, which then owns it.
long CachePopupMainMenu(HMENU menu, long group, const void* spec);
long CachePopupSubmenu(HMENU menu, long group, HMENU parent, long parentItem);
// The cached menu of the group, with its index; null (index -1) when none.
HMENU FindPopupMenuByGroup(long group, long* index);
// The main menu built from the description, or null.
HMENU FindPopupMainMenuForSpec(const void* spec);
const sCachedPopupMenu* CachedPopupMenu(HMENU menu);
bool PopupMenuGroupInUse(long group);
// Destroys every cached menu and forgets every identifier.
void ClearPopupMenus();

// The mouse in screen coordinates.
void GetCursorScreenPos(int& x, int& y);
// Tracks the menu 8 pixels up and left of the mouse, owned by the canvas
// window: 0 with the chosen item's number and the cached menu that holds
// it; 26 when nothing was chosen or no cached menu holds the item.
long TrackPopupMenuAtCursor(HMENU menu, long& item, HMENU& chosen);
