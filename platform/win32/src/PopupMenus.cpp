/*
 * Keeps the popup menus as a set of live objects whose addresses serve as handles, and answers the
 * menu functions from it. A handle is looked up in the set before it is used, and one lock guards
 * both the set and the menus in it. The public functions take that lock, while the helpers in the
 * unnamed namespace expect it held; it is not recursive, so code that holds it must not call a
 * function that takes it. TrackPopupMenu therefore holds it only before and after the menu is
 * shown, and looks the choice up afresh.
 */
#include "PopupMenus.h"

#include "DialogDriver.h"

#include "win32/Win32Errors.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace win32 {
namespace {

struct PopupMenu {
    std::vector<PopupItem> items;
    bool owned = false;  // a submenu of another menu
};

struct Menus {
    std::mutex lock;
    std::unordered_set<PopupMenu*> all;
};

// Never deleted, so menu calls made while static objects are destroyed still find the lock and the
// set.
Menus& M()
{
    static auto* m = new Menus;
    return *m;
}

// Compares the address only and does not read through it, so a null, foreign or destroyed handle
// just gives nullptr.
PopupMenu* Find(HMENU handle)
{
    auto* menu = reinterpret_cast<PopupMenu*>(handle);
    return M().all.count(menu) ? menu : nullptr;
}

// The item by position, or by command in the menu and its submenus.
PopupItem* Item(PopupMenu* menu, UINT item, UINT flags, int depth = 0)
{
    if (!menu || depth > 32)
        return nullptr;
    // A position counts the entries of this menu alone, separators and titles included; submenus
    // are not entered.
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    // The first match in depth-first order wins when a command occurs twice. Titles and separators
    // never match, as they carry no command.
    for (PopupItem& i : menu->items) {
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item)
            return &i;
        if (i.flags & MF_POPUP)
            if (PopupItem* inner = Item(Find(i.submenu), item, flags, depth + 1))
                return inner;
    }
    return nullptr;
}

void Destroy(PopupMenu* menu, int depth = 0)
{
    if (!menu || depth > 32)
        return;
    // Taken out before the submenus are walked: should one of them lead back here, Find no longer
    // knows this menu and it is not deleted twice.
    M().all.erase(menu);
    for (PopupItem& i : menu->items)
        if (i.flags & MF_POPUP)
            Destroy(Find(i.submenu), depth + 1);
    delete menu;
}

void Describe(PopupMenu* menu, const std::string& indent, std::string& out, int depth = 0)
{
    if (!menu || depth > 32)
        return;
    for (const PopupItem& i : menu->items) {
        if (i.flags & MF_SEPARATOR) {
            out += indent + "-\n";
        } else if (i.flags & MF_POPUP) {
            out += indent + "> " + i.text + "\n";
            Describe(Find(i.submenu), indent + "  ", out, depth + 1);
        } else {
            out += indent + std::to_string(i.id) + " " + i.text;
            if (i.flags & (MF_GRAYED | MF_DISABLED))
                out += " (greyed)";
            out += "\n";
        }
    }
}

}  // namespace

BOOL DestroyPopupMenu_(HMENU handle)
{
    std::lock_guard g(M().lock);
    PopupMenu* menu = Find(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Destroy(menu);
    return TRUE;
}

// Returns the previous grey and disabled bits, so 0 means the item was enabled, and -1 that there
// is no such item.
BOOL EnablePopupMenuItem_(HMENU handle, UINT item, UINT flags)
{
    std::lock_guard g(M().lock);
    PopupItem* i = Item(Find(handle), item, flags);
    if (!i)
        return -1;
    UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags without either enable the item; MF_POPUP and
    // MF_SEPARATOR survive.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return BOOL(old);
}

UINT PopupMenuState_(HMENU handle, UINT item, UINT flags)
{
    std::lock_guard g(M().lock);
    PopupItem* i = Item(Find(handle), item, flags);
    return i ? i->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR) : UINT(-1);
}

bool PopupItems_(HMENU handle, std::vector<PopupItem>& items)
{
    std::lock_guard g(M().lock);
    PopupMenu* menu = Find(handle);
    if (!menu)
        return false;
    // Copied so that the caller can use the items after the lock is released, whatever happens to
    // the menu.
    items = menu->items;
    return true;
}

}  // namespace win32

using namespace win32;

HMENU CreatePopupMenu()
{
    std::lock_guard g(M().lock);
    auto* menu = new PopupMenu;
    M().all.insert(menu);
    return reinterpret_cast<HMENU>(menu);
}

// MF_POPUP decides what item means: the handle of a submenu, or else a command. On failure the
// menu is left unchanged.
BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR item, LPCSTR text)
{
    std::lock_guard g(M().lock);
    PopupMenu* menu = Find(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    PopupItem added;
    added.flags = flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        PopupMenu* submenu = Find(reinterpret_cast<HMENU>(item));
        // A menu holds each submenu once and never itself: destroying it
        // destroys them.
        if (!submenu || submenu == menu || submenu->owned) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        submenu->owned = true;
        added.submenu = reinterpret_cast<HMENU>(item);
    } else if (!(flags & MF_SEPARATOR)) {
        added.id = item;
    }
    if (text && !(flags & MF_SEPARATOR))
        added.text = text;
    menu->items.push_back(std::move(added));
    return TRUE;
}

// Copies at most size - 1 characters and a terminator: "Open" into 3 bytes gives "Op" and returns
// 2. A null buffer asks for the full length.
int GetMenuStringA(HMENU handle, UINT item, LPSTR buffer, int size, UINT flags)
{
    std::lock_guard g(M().lock);
    PopupItem* i = Item(Find(handle), item, flags);
    if (!i || (i->flags & MF_SEPARATOR)) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    if (!buffer)
        return int(i->text.size());
    if (size <= 0)
        return 0;
    size_t n = std::min(i->text.size(), size_t(size - 1));
    std::memcpy(buffer, i->text.data(), n);
    buffer[n] = 0;
    return int(n);
}

int GetMenuItemCount(HMENU handle)
{
    std::lock_guard g(M().lock);
    PopupMenu* menu = Find(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return int(menu->items.size());
}

std::string Win32DescribeMenu(HMENU handle)
{
    std::lock_guard g(M().lock);
    std::string out;
    Describe(Find(handle), "", out);
    return out;
}

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    {
        // Released before the menu is shown, since TrackInteractively_ reads the items through
        // PopupItems_, which takes the same lock.
        std::lock_guard g(M().lock);
        if (!Find(handle)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
    }
    Win32DialogRequest request{};
    request.kind = kWin32PopupMenu;
    request.owner = owner;
    request.style = flags;
    request.menu = handle;
    request.point = POINT{x, y};
    request.button = 0;
    UINT_PTR chosen = 0;
    // A scripted answer comes first and no window is opened then; a button of 0 or less counts as
    // no choice.
    if (RunScriptedDialog(request))
        chosen = UINT_PTR(request.button > 0 ? request.button : 0);
    else if (!TrackInteractively_(handle, x, y, owner, chosen))
        chosen = 0;  // no display: closed without a choice
    // Only what a user could have clicked counts.
    if (chosen) {
        // Window procedures ran meanwhile and may have destroyed the menu or greyed the item, so
        // both are looked up again. Scripted answers pass the same test: a command that is not in
        // the menu becomes 0.
        std::lock_guard g(M().lock);
        PopupItem* i = Find(handle) ? Item(Find(handle), UINT(chosen), MF_BYCOMMAND) : nullptr;
        if (!i || (i->flags & (MF_GRAYED | MF_DISABLED)))
            chosen = 0;
    }
    // With TPM_RETURNCMD the command is the result and nothing is posted; otherwise the owner gets
    // it as WM_COMMAND, and TRUE does not tell whether anything was chosen.
    if (flags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen && owner)
        PostMessageA(owner, WM_COMMAND, WPARAM(chosen), 0);
    return TRUE;
}
