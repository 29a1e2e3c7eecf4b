#include "frame/OmbrixPopupMenus.h"

#include "frame/OmbrixFrame.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <vector>

namespace {

// Menu commands travel in 16 bits; 0 is "nothing chosen".
constexpr UINT kLastCommand = 0xFFFF;

struct SCommand {
    UINT id;
    HMENU menu;
    long group;
    long item;
};

struct SPopupCache {
    std::vector<SCommand> commands;
    UINT nextCommand = 1;
    std::vector<sCachedPopupMenu> mains;
    std::vector<sCachedPopupMenu> submenus;
};
SPopupCache gCache;

// A new command for the item, or 0 when none is left (the item is then
// shown greyed and cannot be chosen).
UINT NewCommand(HMENU menu, long group, long item)
{
    if (gCache.nextCommand > kLastCommand)
        return 0;
    try {
        gCache.commands.push_back(SCommand{gCache.nextCommand, menu, group, item});
    } catch (...) {
        return 0;
    }
    return gCache.nextCommand++;
}

const SCommand* FindCommand(UINT id)
{
    for (const SCommand& c : gCache.commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

void ForgetCommandsOf(HMENU menu)
{
    auto& c = gCache.commands;
    c.erase(std::remove_if(c.begin(), c.end(), [menu](const SCommand& s) { return s.menu == menu; }), c.end());
}

}  // namespace

void AppendMenuItem(HMENU menu, long group, long item, const char* text)
{
    if (UINT id = NewCommand(menu, group, item))
        AppendMenuA(menu, MF_STRING, id, text);
    else
        AppendMenuA(menu, MF_STRING | MF_GRAYED | MF_DISABLED, 0, text);
}

void AppendSubmenuOrDisabledItem(HMENU menu, long group, long item, const char* text, HMENU submenu)
{
    if (submenu) {
        AppendMenuA(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text);
        return;
    }
    AppendMenuA(menu, MF_STRING | MF_GRAYED | MF_DISABLED, NewCommand(menu, group, item), text);
}

void AppendMenuSeparator(HMENU menu, long id) { AppendMenuA(menu, MF_SEPARATOR, UINT_PTR(id), nullptr); }

bool GetMenuItemText(HMENU menu, long position, char* buffer, long size)
{
    if (position < 1 || !buffer || size <= 0)
        return true;
    return GetMenuStringA(menu, UINT(position - 1), buffer, int(size), MF_BYPOSITION) == 0;
}

void DisableMenuItem(HMENU menu, long position)
{
    if (position >= 0)
        EnableMenuItem(menu, UINT(position), MF_BYPOSITION | MF_GRAYED);
}

void DestroyMenuHandle(HMENU& menu)
{
    if (menu) {
        ForgetCommandsOf(menu);
        DestroyMenu(menu);
    }
    menu = nullptr;
}

long CachePopupMainMenu(HMENU menu, long group, const void* spec)
{
    if (!menu || long(gCache.mains.size()) >= kMaxCachedMainMenus)
        return kUlvraErrTooManyEntries;
    sCachedPopupMenu entry;
    entry.menu = menu;
    entry.group = group;
    entry.spec = spec;
    gCache.mains.push_back(entry);
    return 0;
}

long CachePopupSubmenu(HMENU menu, long group, HMENU parent, long parentItem)
{
    if (!menu || long(gCache.submenus.size()) >= kMaxCachedSubmenus)
        return kUlvraErrTooManyEntries;
    sCachedPopupMenu entry;
    entry.menu = menu;
    entry.group = group;
    entry.parent = parent;
    entry.parentItem = parentItem;
    gCache.submenus.push_back(entry);
    return 0;
}

HMENU FindPopupMenuByGroup(long group, long* index)
{
    if (index)
        *index = -1;
    long n = 0;
    for (const auto* list : {&gCache.mains, &gCache.submenus})
        for (const sCachedPopupMenu& entry : *list) {
            if (entry.group == group) {
                if (index)
                    *index = n;
                return entry.menu;
            }
            ++n;
        }
    return nullptr;
}

HMENU FindPopupMainMenuForSpec(const void* spec)
{
    for (const sCachedPopupMenu& entry : gCache.mains)
        if (entry.spec == spec)
            return entry.menu;
    return nullptr;
}

const sCachedPopupMenu* CachedPopupMenu(HMENU menu)
{
    for (const auto* list : {&gCache.mains, &gCache.submenus})
        for (const sCachedPopupMenu& entry : *list)
            if (entry.menu == menu)
                return &entry;
    return nullptr;
}

bool PopupMenuGroupInUse(long group) { return FindPopupMenuByGroup(group, nullptr) != nullptr; }

void ClearPopupMenus()
{
    // A cached submenu was appended to its parent, which owns it.
    for (const sCachedPopupMenu& main : gCache.mains)
        DestroyMenu(main.menu);
    gCache = SPopupCache();
}

void GetCursorScreenPos(int& x, int& y)
{
    POINT p{0, 0};
    GetCursorPos(&p);
    x = p.x;
    y = p.y;
}

long TrackPopupMenuAtCursor(HMENU menu, long& item, HMENU& chosen)
{
    item = 0;
    chosen = nullptr;
    int x = 0, y = 0;
    GetCursorScreenPos(x, y);
    UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, x - 8, y - 8, 0,
                                  FindCanvasWindow(), nullptr));
    const SCommand* command = id ? FindCommand(id) : nullptr;
    if (!command)
        return kUlvraErrHandled;
    item = command->item;
    if (!CachedPopupMenu(command->menu))
        return kUlvraErrHandled;
    chosen = command->menu;
    return item > 0 ? kUlvraNoError : long(kUlvraErrHandled);
}
