// Plug-in modules (and commands placed beside them) offered in a popup menu
// at the mouse. A caller describes the menu in an sPopupMenuSpec: a head and
// up to 32 entries, each a separator, a command with a procedure, a plain
// item, or the modules of one kind (inline, in one submenu, or one submenu
// per category). The menu is built from the description and the plug-in
// table, tracked, and destroyed again before the choice is reported.
#pragma once

#include "services/OmbrixPSPluginRecord.h"

#include <foundation/CBaseObject.h>

#include <cstdint>

inline constexpr int kPopupSpecEntries = 32;
// Parameter 1 of a text entry that asks for text 185/4 (the rescan command).
inline constexpr intptr_t kPopupRescanText = -1;

enum ePopupEntryType : int32_t {
    kPopupSeparator = 1,
    kPopupSeparatorIfNeeded = 2,  // left out first or right after another separator
    kPopupCommand = 3,            // 1 text, 2 procedure, 3 argument, 4 form of the call
    kPopupPluginSubmenu = 4,      // 1 kind, 2 mode word, 3 the submenu's title
    kPopupPluginList = 5,         // 1 kind, 2 mode word
    kPopupPluginCategories = 6,   // 1 kind, 2 mode word
    kPopupItem = 7,               // 1 text
    kPopupEnd = 8,
};

// The kind and the mode word of a chosen module.
enum ePlugintype : uint32_t {
    kPlugintypeNone = 0,
    kPlugintypeAcquire = kPSKindAcquire,
    kPlugintypeExport = kPSKindExport,
    kPlugintypeFilter = kPSKindFilter,
    kPlugintypeFormat = kPSKindFormat,
};
enum ePluginsubtype : uint32_t {
    kPluginsubtypeAny = kPSModeAny,
    kPluginsubtypeRead = kPSModeRead,
    kPluginsubtypeSave = kPSModeSave,
};

struct sPopupMenuEntry {
    int32_t type = kPopupEnd;
    intptr_t parameter[4] = {};  // texts, procedures and arguments are pointers
    int32_t firstItem = -1;      // set while building; -1 when the entry made no item
    int32_t lastItem = -1;
};

struct sPopupMenuSpec {
    int32_t group = 0;        // 0 lets the host choose
    int32_t chosenItem = 0;   // set by tracking
    int32_t chosenEntry = 0;  // 1-based, set when a main-menu item was chosen
    int32_t itemCount = 0;    // set when the menu is built
    sPopupMenuEntry entries[kPopupSpecEntries];
};

// The forms in which a command's procedure is called.
using PopupCommand0 = long (*)();
using PopupCommand1 = long (*)(void* argument);
using PopupCommand2 = long (*)(void* argument, sPopupMenuSpec* spec);
using PopupCommand3 = long (*)(void* argument, sPopupMenuSpec* spec, const char* text);
using PopupCommand4 = long (*)(void* argument, sPopupMenuSpec* spec, const char* text, long item);

// Filling entries (text null: text 185/4).
void SetPopupSeparator(sPopupMenuEntry& entry, bool onlyIfNeeded);
void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand0 procedure);
void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand1 procedure, void* argument);
void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand2 procedure, void* argument);
void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand3 procedure, void* argument);
void SetPopupCommand(sPopupMenuEntry& entry, const char* text, PopupCommand4 procedure, void* argument);
void SetPopupPlugins(sPopupMenuEntry& entry, ePopupEntryType type, uint32_t kind, uint32_t mode,
                     const char* title = nullptr);
void SetPopupItem(sPopupMenuEntry& entry, const char* text);
void SetPopupEnd(sPopupMenuEntry& entry);

class COmbrix_PSHostPopup : public CBaseObject {
public:
    COmbrix_PSHostPopup() = default;
    COmbrix_PSHostPopup(const COmbrix_PSHostPopup&) : CBaseObject() {}
    COmbrix_PSHostPopup& operator=(const COmbrix_PSHostPopup&) { return *this; }
    ~COmbrix_PSHostPopup() override = default;

    // Clears the head and ends the entries at the first.
    static void Construct_PopupMenuSpec(sPopupMenuSpec* spec);
    // Builds and tracks the menu. A module chosen: 0 with its menu name,
    // kind and mode word. A command: its procedure's result (27 without
    // one, 1 for an unknown form). A plain item: 0. 26 when nothing was
    // chosen or the menu could not be built.
    static long GetPSPluginChoice(sPopupMenuSpec* spec, char* name, long size, ePlugintype& kind,
                                  ePluginsubtype& subtype);
    // Builds and tracks the menu; the chosen item's number only.
    static long GetPopupChoice_MenuItemNumber(sPopupMenuSpec* spec, long& item);
};

// Destroys the menus built for a choice (a rescan clears them with the
// plug-in table's menu lists).
void ClearPSHostPopupMenus();
