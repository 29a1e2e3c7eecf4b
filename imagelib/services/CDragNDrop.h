// Every list of files that reaches the application from outside: the paths
// of its command line, the files dropped onto its window, and the pictures
// the library's own acquisitions hand over as drops. Each entry becomes a
// file spec and goes to the application's callbacks: one before the list,
// one per file, one after it.
#pragma once

#include "frame/OmbrixDroppedFiles.h"

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CPlatformData.h>

#include <win32/Win32Types.h>

using DropListProc = long (*)(unsigned long data);
// A non-zero result stops the list.
using DropFileProc = long (*)(const CFileSp* file, unsigned char isFolder, long index, unsigned long data);

class CDragNDrop : public CBaseObject {
public:
    CDragNDrop();
    // Registers the window for desktop drops.
    CDragNDrop(char* commandLine, HWND window, DropListProc before, DropFileProc perFile, DropListProc after);
    CDragNDrop(const CDragNDrop& other);
    CDragNDrop& operator=(const CDragNDrop& other);
    ~CDragNDrop() override;

    unsigned char IsValid() const { return valid; }
    void Set_AcceptDroppedFileCapability_For_Windows(HWND window);

    // The names of a text of paths (null: the command line). Names are
    // separated by any run of white space; a name in double quotes may hold
    // blanks; a quote never is part of a name. A whole text that names an
    // existing file is that one name. Names the file spec cannot hold are
    // refused, never cut into pieces. The last per-file result, 0 when every
    // file was taken.
    long HandleDroppedFiles_From_StringOfPathnames(char* text, unsigned long data);
    // The files of a WM_DROPFILES: the drop in wParam (the caller finishes
    // it), or, with wParam 0, a block that the library posted itself in
    // lParam, which is freed here once read. Any other lParam is refused
    // with 16 and no callback runs.
    long HandleDroppedFiles_From_WindowsMessage(CPlatformData& message, unsigned long data);

    long PreProcessDroppedFiles(unsigned long data);
    long PostProcessDroppedFiles(unsigned long data);
    long ProcessDroppedFile(const CFileSp* file, unsigned char isFolder, long index, unsigned long data);

    long Get_NumberOfItemsBeingDropped() const { return valid ? items : 0; }
    long Get_currentDroppedFileIndexB1() const { return valid ? index : 0; }
    const CFileSp* Get_currentDroppedFileSp() const { return valid ? &current : nullptr; }
    unsigned char Get_currentDroppedFileIsFolder() const { return valid ? currentIsFolder : 0; }
    void Set_NumberOfItemsBeingDropped(long n) { items = n; }
    void Set_currentDroppedFileIndexB1(long n) { index = n; }
    void Inc_currentDroppedFileIndexB1() { ++index; }
    void Set_currentDroppedFileSp(const FSSpec& spec) { current = CFileSp(spec); }
    void Set_currentDroppedFileIsFolder(unsigned char folder) { currentIsFolder = folder; }
    void SetCommandLine(char* text) { commandLine = text; }

private:
    // Sets the current entry from a name; false when the spec refuses it.
    bool TakeName(const char* name);

    unsigned char valid = 0;
    char* commandLine = nullptr;
    HWND window = nullptr;
    DropListProc before = nullptr;
    DropFileProc perFile = nullptr;
    DropListProc after = nullptr;
    long items = 0;
    long index = 0;
    CFileSp current;
    unsigned char currentIsFolder = 0;
};
