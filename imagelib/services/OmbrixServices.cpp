#include "OmbrixServices.h"

#include "formats/OmbrixFileLayer.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstdio>
#include <cstring>

long OmbrixServiceUnavailable(EOmbrixServiceCaller caller)
{
    return caller == EOmbrixServiceCaller::kSilentOnly ? long(kUlvraErrCancelled) : long(kUlvraErrHandled);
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

void GetCursorScreenPos(int& x, int& y)
{
    POINT p{0, 0};
    GetCursorPos(&p);
    x = p.x;
    y = p.y;
}

long MakeNumberedFileSpec(const char* name, long, const char* extension, long counter, const FSSpec& folder,
                          FSSpec& out)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s %.3ld%s", name ? name : "", counter + 1, extension ? extension : "");
    out = folder;
    SetFSSpecFileName(text, out);
    return MakeFSSpecNameUnique(out);
}

long BrowseForFolder(FSSpec&, unsigned char, unsigned char) { return OmbrixServiceUnavailable(); }

bool FindPSFormatPluginForRead(unsigned long, const char*, char*, unsigned long, unsigned long*, unsigned char)
{
    return false;  // no file-format plug-in is registered
}

unsigned long FindPSFormatPluginForWrite(unsigned long, const char*, char*, unsigned long) { return 0; }

long ActivateAllPSFormatReaderMenuitems(unsigned char) { return 1; }  // no plug-in table

long ActivateAllPSFormatWriterMenuitems(unsigned char) { return 1; }

long QueryDefaultTwainSourceName(char* name)
{
    if (name)
        name[0] = 0;
    return OmbrixServiceUnavailable();
}

HMENU FindPopupMenuByGroup(long, long* index)
{
    if (index)
        *index = -1;
    return nullptr;
}

void TerminatePSHost() {}
