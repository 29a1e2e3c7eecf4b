// Puts the process's current folder back at the end of a scope: the walks
// of the program go through folders as their current folder.
#pragma once

#include <win32/Win32.h>

class CCurrentFolder {
public:
    CCurrentFolder()
    {
        DWORD n = GetCurrentDirectoryA(sizeof saved, saved);
        if (n == 0 || n >= sizeof saved)
            saved[0] = 0;
    }
    ~CCurrentFolder()
    {
        if (saved[0])
            SetCurrentDirectoryA(saved);
    }
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

private:
    char saved[4096];
};
