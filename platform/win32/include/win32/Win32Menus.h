// Popup menus: items with texts, separators and submenus, greyed or not,
// tracked at a point of the screen. Tracking goes through the dialog driver:
// a test's script chooses (Win32SetDialogScript, kind kWin32PopupMenu), a
// person picks from a popup window of the window system, and without a
// display the menu closes with no choice.
#pragma once

#include "Win32Geometry.h"
#include "Win32Windows.h"

#include <string>

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
// MF_POPUP: item is the submenu's handle, which the menu then owns.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
// The item's text, cut to size - 1 characters and terminated; its length
// (what it would be with a null buffer), 0 for a separator, a submenu
// without text or an item that is not there. By command, submenus are
// searched too.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
int GetMenuItemCount(HMENU menu);
// With TPM_RETURNCMD the chosen command, 0 when the menu closed without a
// choice; otherwise TRUE and the command posted to the owner as WM_COMMAND.
// Greyed or disabled items, separators and submenu titles cannot be chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// For scripts: one line per item, submenus indented by two blanks under their
// title: "<id> <text>", " (greyed)" after an item that cannot be chosen, "-"
// for a separator, "> <text>" for a submenu's title.
std::string Win32DescribeMenu(HMENU menu);
