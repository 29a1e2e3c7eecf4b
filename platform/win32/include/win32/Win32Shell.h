// Shell services: the display name of a file and the targets of shortcuts.
#pragma once

#include "Win32Files.h"
#include "Win32Types.h"

inline constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;

struct SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};
// With SHGFI_DISPLAYNAME the display name is the file's real name: this
// shell hides no extension. Nonzero on success; 0 when the path names
// nothing.
DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags);

// Resolves a shortcut into the path of its target. A symbolic link is
// followed to the end of its chain; a shell-link file (".lnk", the published
// binary format) gives its local base path with the common path suffix
// appended. Anything else, a damaged link, or a target that does not fit
// the buffer fails with FALSE (ERROR_BAD_PATHNAME or ERROR_INSUFFICIENT_BUFFER).
BOOL Win32ResolveShellLink(LPCSTR path, LPSTR target, DWORD size);
// The shell-link part on its own: the target held in a file's bytes.
BOOL Win32ParseShellLink(const void* bytes, SIZE_T count, LPSTR target, DWORD size);
