#include "OmbrixServices.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>

long OmbrixServiceUnavailable(bool callerTellsCancel)
{
    return callerTellsCancel ? long(kUlvraErrCancelled) : long(kUlvraErrHandled);
}

long ResolveShortcutPath(HWND, const char* path, char* target260, unsigned char)
{
    if (!path || !target260)
        return 1;
    char target[MAX_PATH];
    if (!Win32ResolveShellLink(path, target, sizeof target) || !*target)
        return 1;
    std::memcpy(target260, target, std::strlen(target) + 1);
    return 0;
}
