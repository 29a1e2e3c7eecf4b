/*
 * Builds a popup menu from the entries of a spec, shows it at the cursor and turns the chosen item
 * into a plug-in name and kind, a command call or an item number. The setters fill the entries;
 * BuildMenu walks them in order, numbers the main menu's items from 1 and writes back into each
 * entry the range of items it produced, and EntryHolding later uses those ranges to get from an
 * item to its entry. Plug-in entries read the sorted records while the plug-in table is locked,
 * and note each item's full module name in a list shared by the whole file. Both choice functions
 * make sure the table exists before building, and destroy the menus and notes again before they
 * return.
 */
#include "services/COmbrix_PSHostPopup.h"

#include "services/OmbrixPSPluginTable.h"

#include "frame/OmbrixPopupMenus.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The search for a free main menu group starts here unless the spec names its own start, and gives
// up past kLastMainGroup.
constexpr long kFirstMainGroup = 180;
constexpr long kLastMainGroup = 229;
constexpr long kFirstSubmenuGroup = 192;
constexpr long kTextRoom = 256;

// The module behind each item of a built menu: a choice gives the module's
// own menu name, whatever the item shows.
struct SPluginItem {
    // Item numbers start at 1 in each menu, so a number identifies an item only together with its
    // menu handle.
    HMENU menu;
    long item;
    std::string menuName;
};
std::vector<SPluginItem> gPluginItems;

// Menus and notes must go together: the notes are keyed by menu handle, and Windows may give a
// destroyed handle's value to a later menu, which would then match an old note.
void DestroyBuiltMenus()
{
    ClearPopupMenus();
    gPluginItems.clear();
}

// parameter[0] holds either the marker kPopupRescanText, for which the text comes from the
// settings, or a pointer to the entry's text; a null pointer gives an empty item.
const char* EntryText(const sPopupMenuEntry& e)
{
    if (e.parameter[0] == kPopupRescanText)
        return OmbrixSettings().pluginPopup;
    const char* text = reinterpret_cast<const char*>(e.parameter[0]);
    return text ? text : "";
}

void NotePluginItem(HMENU menu, long item, const char* menuName)
{
    try {
        gPluginItems.push_back(SPluginItem{menu, item, menuName});
    } catch (...) {
        // Without the note the item's own text is taken.
    }
}

// The pointer leads into the shared list, so it is good only until the next note is added or the
// menus are destroyed.
const SPluginItem* FindPluginItem(HMENU menu, long item)
{
    for (const SPluginItem& p : gPluginItems)
        if (p.menu == menu && p.item == item)
            return &p;
    return nullptr;
}

// The kind's sorted records, the table held while the entry is built.
class CMenuListLock {
public:
    CMenuListLock(uint32_t kind, uint32_t mode)
    {
        // The table is locked only when the kind has records, and the destructor unlocks only what
        // was locked here, so locks and unlocks stay paired.
        GetPSPluginMenuList(kind, mode, count, indices);
        locked = count > 0 && LockPSPluginTable(&header) == 0;
    }
    ~CMenuListLock()
    {
        if (locked)
            UnlockPSPluginTable();
    }
    // A copy would unlock the table a second time.
    CMenuListLock(const CMenuListLock&) = delete;
    CMenuListLock& operator=(const CMenuListLock&) = delete;

    // Gives 0 when the lock failed, so the building loops add nothing instead of reading an
    // unlocked table.
    long Count() const { return locked ? count : 0; }
    // The record at place i, or null when it is past the table or off.
    const sPSPluginRecord* Record(long i) const
    {
        if (!locked || i < 0 || i >= count || indices[i] >= header->count)
            return nullptr;
        const sPSPluginRecord& r = header->records[indices[i]];
        return r.enabled ? &r : nullptr;
    }

private:
    long count = 0;
    const uint16_t* indices = nullptr;
    sPSPluginTableHeader* header = nullptr;
    bool locked = false;
};

// Stops at the size of the field when no terminating zero is found in it.
std::string MenuName(const sPSPluginRecord& r) { return std::string(r.menuName, strnlen(r.menuName, sizeof r.menuName)); }

struct SBuild {
    HMENU menu = nullptr;
    long group = 0;
    long next = 1;                 // the next item number of the main menu
    long afterSeparator = -1;      // the item number that follows the last separator
    long nextSubmenuGroup = kFirstSubmenuGroup;
};

// A new submenu hanging from item k of the main menu, cached; null when no
// more can be made.
HMENU NewSubmenu(SBuild& b, long& group)
{
    HMENU sub = CreatePopupMenu();
    if (!sub)
        return nullptr;
    group = b.nextSubmenuGroup;
    // The submenu is cached under the number the parent item is about to get, so the caller must
    // append that item as b.next before anything else takes the number. If caching fails, the menu
    // is still owned here and is destroyed.
    if (CachePopupSubmenu(sub, group, b.menu, b.next) != 0) {
        DestroyMenu(sub);
        return nullptr;
    }
    // Advanced only on success, so a failed submenu uses up no group number.
    ++b.nextSubmenuGroup;
    return sub;
}

// All records of one kind and mode go into one submenu, which takes a single item of the main
// menu. Records that are off are passed over without leaving a gap in the numbers: of three
// records with the second one off, the others become items 1 and 2.
void BuildSubmenuEntry(SBuild& b, sPopupMenuEntry& e)
{
    const char* title = reinterpret_cast<const char*>(e.parameter[2]);
    CMenuListLock list(uint32_t(e.parameter[0]), uint32_t(e.parameter[1]));
    HMENU sub = CreatePopupMenu();
    if (!sub)
        return;
    const long group = b.nextSubmenuGroup;
    long n = 1;
    for (long i = 0; i < list.Count(); ++i)
        if (const sPSPluginRecord* r = list.Record(i)) {
            AppendMenuItem(sub, group, n, r->menuName);
            NotePluginItem(sub, n, r->menuName);
            ++n;
        }
    if (n > 1 && CachePopupSubmenu(sub, group, b.menu, b.next) != 0) {
        DestroyMenuHandle(sub);
        return;
    }
    // A submenu without items is shown as its title, greyed.
    if (n == 1)
        DestroyMenuHandle(sub);
    else
        ++b.nextSubmenuGroup;
    AppendSubmenuOrDisabledItem(b.menu, b.group, b.next, title ? title : "", sub);
    // The range is a single item, the one the submenu hangs from; GetPSPluginChoice finds the
    // entry through it when something in the submenu is chosen.
    e.firstItem = e.lastItem = int32_t(b.next++);
}

// Puts the records straight into the main menu, so the entry covers a run of items. With b.next at
// 4 and three enabled records, firstItem becomes 4, lastItem 6 and b.next 7. With no records the
// range stays at -1 and matches no item.
void BuildListEntry(SBuild& b, sPopupMenuEntry& e)
{
    CMenuListLock list(uint32_t(e.parameter[0]), uint32_t(e.parameter[1]));
    for (long i = 0; i < list.Count(); ++i)
        if (const sPSPluginRecord* r = list.Record(i)) {
            AppendMenuItem(b.menu, b.group, b.next, r->menuName);
            NotePluginItem(b.menu, b.next, r->menuName);
            if (e.firstItem < 0)
                e.firstItem = int32_t(b.next);
            e.lastItem = int32_t(b.next++);
        }
}

// One submenu per category. A name without a category goes under the
// filters' default category (text 185/3) with its whole name, so that it
// can be chosen; a category met again (such names sort among the others)
// takes its submenu again.
void BuildCategoryEntry(SBuild& b, sPopupMenuEntry& e)
{
    struct SCategory {
        std::string title;
        HMENU menu;
        long group;
        long items;
    };
    std::vector<SCategory> categories;
    SCategory* current = nullptr;
    CMenuListLock list(uint32_t(e.parameter[0]), uint32_t(e.parameter[1]));
    // Room for a category per record: current keeps pointing at its entry.
    categories.reserve(size_t(list.Count()));
    for (long i = 0; i < list.Count(); ++i) {
        const sPSPluginRecord* r = list.Record(i);
        if (!r)
            continue;
        const std::string full = MenuName(*r);
        // Only the first separator divides the name; later ones stay in the item's text.
        const size_t cut = full.find(kPSCategorySeparator);
        std::string category = cut == std::string::npos ? std::string(OmbrixSettings().unnamedPluginName)
                                                        : full.substr(0, cut);
        const std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
        // Records of one category usually follow each other, so the current submenu is tried first
        // and the list is searched only when the category changes.
        if (!current || CompareTextIgnoringCase(current->title.c_str(), category.c_str()) != 0) {
            current = nullptr;
            for (SCategory& c : categories)
                if (CompareTextIgnoringCase(c.title.c_str(), category.c_str()) == 0)
                    current = &c;
            if (!current) {
                long group = 0;
                HMENU sub = NewSubmenu(b, group);
                if (!sub)
                    continue;
                AppendSubmenuOrDisabledItem(b.menu, b.group, b.next, category.c_str(), sub);
                if (e.firstItem < 0)
                    e.firstItem = int32_t(b.next);
                // Only this entry adds to the main menu while the loop runs, so its category items
                // are consecutive and one range covers them all.
                e.lastItem = int32_t(b.next++);
                categories.push_back(SCategory{category, sub, group, 0});
                current = &categories.back();
            }
        }
        ++current->items;
        AppendMenuItem(current->menu, current->group, current->items, name.c_str());
        // The note keeps the whole name, category included, while the item shows only the part
        // after the separator.
        NotePluginItem(current->menu, current->items, r->menuName);
    }
}

// The spec's menu, built now or earlier: 0, or 26 when it cannot be.
long BuildMenu(sPopupMenuSpec* spec, HMENU& menu)
{
    // A menu already cached for this spec is used again as it is, with the ranges its entries got
    // when it was built.
    menu = FindPopupMainMenuForSpec(spec);
    if (menu)
        return 0;
    long group = spec->group == 0 ? kFirstMainGroup : spec->group;
    // Takes the first free group from the start value on: with 180 and 181 in use, a spec with
    // group 0 gets 182.
    while (group <= kLastMainGroup && PopupMenuGroupInUse(group))
        ++group;
    if (group > kLastMainGroup)
        return kUlvraErrHandled;
    SBuild b;
    b.menu = CreatePopupMenu();
    b.group = group;
    if (!b.menu)
        return kUlvraErrHandled;
    // Cached before any entry is built, because the submenus are cached with this menu as their
    // parent. Until that succeeds the menu must be destroyed here.
    if (CachePopupMainMenu(b.menu, group, spec) != 0) {
        DestroyMenu(b.menu);
        return kUlvraErrHandled;
    }
    for (int i = 0; i < kPopupSpecEntries; ++i) {
        sPopupMenuEntry& e = spec->entries[i];
        // An entry that adds nothing keeps -1, which EntryHolding passes over.
        e.firstItem = e.lastItem = -1;
        if (e.type == kPopupEnd) {
            // The end entry gets the number just past the last item.
            e.firstItem = e.lastItem = int32_t(b.next);
            break;
        }
        switch (e.type) {
        case kPopupSeparatorIfNeeded:
            // Left out at the top of the menu and directly after another separator. After a
            // separator at item 3, b.next and afterSeparator are both 4, so a second one is
            // skipped; once an item takes 4, b.next is 5 and a separator is added again.
            if (b.next == 1 || b.next == b.afterSeparator)
                break;
            [[fallthrough]];
        case kPopupSeparator:
            AppendMenuSeparator(b.menu, 0);
            e.firstItem = e.lastItem = int32_t(b.next++);
            b.afterSeparator = b.next;
            break;
        case kPopupCommand:
        case kPopupItem:
            AppendMenuItem(b.menu, b.group, b.next, EntryText(e));
            e.firstItem = e.lastItem = int32_t(b.next++);
            break;
        case kPopupPluginSubmenu:
            BuildSubmenuEntry(b, e);
            break;
        case kPopupPluginList:
            BuildListEntry(b, e);
            break;
        case kPopupPluginCategories:
            BuildCategoryEntry(b, e);
            break;
        default:
            break;
        }
    }
    spec->itemCount = int32_t(b.next - 1);
    menu = b.menu;
    return 0;
}

long EntryHolding(const sPopupMenuSpec* spec, long item)
{
    for (int i = 0; i < kPopupSpecEntries; ++i) {
        const sPopupMenuEntry& e = spec->entries[i];
        if (e.type == kPopupEnd)
            break;
        // The test for a positive firstItem keeps out entries without items, and a parent item of
        // -1 matches nothing.
        if (e.firstItem > 0 && item >= e.firstItem && item <= e.lastItem)
            return i;
    }
    return -1;
}

long RunCommand(const sPopupMenuEntry& e, sPopupMenuSpec* spec, const char* text, long item)
{
    const intptr_t procedure = e.parameter[1];
    void* argument = reinterpret_cast<void*>(e.parameter[2]);
    if (!procedure)
        return kUlvraErrNotImplemented;
    // parameter[3] tells which signature the stored pointer has. It must match the type the
    // procedure was stored with, since the cast back is not checked; the SetPopupCommand overloads
    // set both together.
    switch (e.parameter[3]) {
    case 0:
        return reinterpret_cast<PopupCommand0>(procedure)();
    case 1:
        return reinterpret_cast<PopupCommand1>(procedure)(argument);
    case 2:
        return reinterpret_cast<PopupCommand2>(procedure)(argument, spec);
    case 3:
        return reinterpret_cast<PopupCommand3>(procedure)(argument, spec, text);
    case 4:
        return reinterpret_cast<PopupCommand4>(procedure)(argument, spec, text, item);
    default:
        return kUlvraErrGeneric;
    }
}

// Stores the text and argument as pointers without copying, so they must outlive the use of the
// spec. A null text selects the text from the settings.
template <typename Procedure>
void SetCommand(sPopupMenuEntry& entry, const char* text, Procedure procedure, void* argument, intptr_t form)
{
    entry = sPopupMenuEntry();
    entry.type = kPopupCommand;
    entry.parameter[0] = text ? reinterpret_cast<intptr_t>(text) : kPopupRescanText;
    entry.parameter[1] = reinterpret_cast<intptr_t>(procedure);
    entry.parameter[2] = reinterpret_cast<intptr_t>(argument);
    entry.parameter[3] = form;
}

}  // namespace

void SetPopupSeparator(sPopupMenuEntry& entry, bool onlyIfNeeded)
{
    entry = sPopupMenuEntry();
    entry.type = onlyIfNeeded ? kPopupSeparatorIfNeeded : kPopupSeparator;
}

void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand0 procedure)
{
    SetCommand(entry, text, procedure, nullptr, 0);
}

void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand1 procedure, void* argument)
{
    SetCommand(entry, text, procedure, argument, 1);
}

void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand2 procedure, void* argument)
{
    SetCommand(entry, text, procedure, argument, 2);
}

void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand3 procedure, void* argument)
{
    SetCommand(entry, text, procedure, argument, 3);
}

void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand4 procedure, void* argument)
{
    SetCommand(entry, text, procedure, argument, 4);
}

// kind and mode choose the list of records. title is kept as a pointer and is read only for
// kPopupPluginSubmenu.
void SetPopupPlugins(sPopupMenuEntry& entry, ePopupEntryType type, uint32_t kind, uint32_t mode, const char* title)
{
    entry = sPopupMenuEntry();
    entry.type = type;
    entry.parameter[0] = intptr_t(kind);
    entry.parameter[1] = intptr_t(mode);
    entry.parameter[2] = reinterpret_cast<intptr_t>(title);
}

void SetPopupItem(sPopupMenuEntry& entry, const char* text)
{
    entry = sPopupMenuEntry();
    entry.type = kPopupItem;
    entry.parameter[0] = text ? reinterpret_cast<intptr_t>(text) : kPopupRescanText;
}

// Relies on a default entry being the end marker.
void SetPopupEnd(sPopupMenuEntry& entry) { entry = sPopupMenuEntry(); }

// Only the first entry is set, since the loops over the entries stop at the end marker. After
// filling entries the caller must put a new end marker behind the last one, unless the spec is
// full.
void COmbrix_PSHostPopup::Construct_PopupMenuSpec(sPopupMenuSpec* spec)
{
    if (!spec)
        return;
    spec->group = spec->chosenItem = spec->chosenEntry = spec->itemCount = 0;
    SetPopupEnd(spec->entries[0]);
}

// The name and kind are cleared first, so after an error or a command the kind is still
// kPlugintypeNone, which tells a command's result from a module choice. A failed build and a
// failed or cancelled popup give the same code.
long COmbrix_PSHostPopup::GetPSPluginChoice(sPopupMenuSpec* spec, char* name, long size, ePlugintype& kind,
                                            ePluginsubtype& subtype)
{
    if (name && size > 0)
        name[0] = 0;
    kind = kPlugintypeNone;
    subtype = kPluginsubtypeAny;
    if (!spec)
        return kUlvraErrHandled;
    spec->chosenItem = spec->chosenEntry = 0;
    EnsurePSPluginTable();
    HMENU menu = nullptr;
    long item = 0;
    HMENU chosen = nullptr;
    if (BuildMenu(spec, menu) != 0 || TrackPopupMenuAtCursor(menu, item, chosen) != 0) {
        DestroyBuiltMenus();
        return kUlvraErrHandled;
    }
    spec->chosenItem = int32_t(item);
    char text[kTextRoom] = {};
    // The name is copied into the local buffer now, because destroying the menus also clears the
    // notes.
    const SPluginItem* plugin = FindPluginItem(chosen, item);
    if (plugin)
        CopyTextBounded(plugin->menuName.c_str(), text, sizeof text);
    else
        GetMenuItemText(chosen, item, text, sizeof text);

    if (chosen == menu) {
        const long at = EntryHolding(spec, item);
        // The menus are gone before a command runs, so a command may open a popup of its own. The
        // entry itself belongs to the caller's spec and stays valid.
        DestroyBuiltMenus();
        if (at < 0)
            return kUlvraErrHandled;
        // Counted from 1, so that 0 can mean that no entry was chosen.
        spec->chosenEntry = int32_t(at + 1);
        const sPopupMenuEntry& e = spec->entries[at];
        switch (e.type) {
        case kPopupCommand:
            if (name && size > 0)
                CopyTextBounded(text, name, static_cast<unsigned long>(size));
            return RunCommand(e, spec, text, item);
        case kPopupPluginSubmenu:
        case kPopupPluginList:
            if (name && size > 0)
                CopyTextBounded(text, name, static_cast<unsigned long>(size));
            kind = ePlugintype(uint32_t(e.parameter[0]));
            subtype = ePluginsubtype(uint32_t(e.parameter[1]));
            return 0;
        default:
            return 0;
        }
    }

    // A submenu: the entry that holds the item it hangs from.
    const sCachedPopupMenu* sub = CachedPopupMenu(chosen);
    const long parentItem = sub ? sub->parentItem : -1;
    const long at = EntryHolding(spec, parentItem);
    std::string chosenName = text;
    // Without a note, a filter's full name is put together again from the title of the parent
    // item, the separator and the item's own text. This reads the main menu and so must come
    // before the menus are destroyed.
    if (!plugin && at >= 0 && uint32_t(spec->entries[at].parameter[0]) == kPSKindFilter) {
        char category[kTextRoom] = {};
        GetMenuItemText(menu, parentItem, category, sizeof category);
        chosenName = std::string(category) + kPSCategorySeparator + text;
    }
    DestroyBuiltMenus();
    if (at < 0)
        return kUlvraErrHandled;
    kind = ePlugintype(uint32_t(spec->entries[at].parameter[0]));
    subtype = ePluginsubtype(uint32_t(spec->entries[at].parameter[1]));
    if (chosenName.empty())
        return kUlvraErrGeneric;
    if (name && size > 0)
        CopyTextBounded(chosenName.c_str(), name, static_cast<unsigned long>(size));
    return 0;
}

// Gives only the number of the chosen item: no command is run and no module name is looked up. The
// result of the tracking is passed on unchanged.
long COmbrix_PSHostPopup::GetPopupChoice_MenuItemNumber(sPopupMenuSpec* spec, long& item)
{
    item = 0;
    if (!spec)
        return kUlvraErrHandled;
    spec->chosenItem = spec->chosenEntry = 0;
    EnsurePSPluginTable();
    HMENU menu = nullptr;
    HMENU chosen = nullptr;
    long result = BuildMenu(spec, menu);
    if (result == 0)
        result = TrackPopupMenuAtCursor(menu, item, chosen);
    spec->chosenItem = int32_t(item);
    DestroyBuiltMenus();
    return result;
}

void ClearPSHostPopupMenus() { DestroyBuiltMenus(); }
