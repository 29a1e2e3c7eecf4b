// What the Win32 application object is built with, beyond the name and the
// pool budgets: the program's module, the owner of its dispatcher window,
// the icon of the dispatcher windows' class and whether the menu bar gets a
// menu.
#pragma once

#include "CApplParms.h"

#include <win32/Win32.h>

class CPlatformParms : public CApplParms {
public:
    CPlatformParms(const char* name, unsigned long objects, unsigned long spobjects, unsigned long data,
                   HINSTANCE instance, HWND owner, long iconId, unsigned char installMenu)
        : CApplParms(name, objects, spobjects, data), instance(instance), owner(owner), iconId(iconId),
          installMenu(installMenu)
    {
    }
    CPlatformParms(const CPlatformParms&) = default;
    CPlatformParms& operator=(const CPlatformParms&) = default;
    ~CPlatformParms() override = default;

    HINSTANCE Instance() const { return instance; }
    void SetInstance(HINSTANCE value) { instance = value; }
    HWND Owner() const { return owner; }
    void SetOwner(HWND value) { owner = value; }
    // 0: the class has no icon.
    long IconId() const { return iconId; }
    void SetIconId(long value) { iconId = value; }
    unsigned char InstallMenu() const { return installMenu; }
    void SetInstallMenu(unsigned char value) { installMenu = value; }

private:
    HINSTANCE instance;
    HWND owner;
    long iconId;
    unsigned char installMenu;
};
