#include "formats/OmbrixPresentationEntry.h"

#include "formats/CImPWPTFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"

#include "foundation/UlvraErrors.h"

#include <outsidein/SccViewer.h>
#include <win32/Win32.h>

long SlideViewerFolderText(char* buffer260)
{
    if (!buffer260)
        return kUlvraErrInvalidParameter;
    buffer260[0] = 0;
    for (const char* relative : {"\\KELOOS\\PLUGINS\\Outside In Plugins", "\\keloos\\plugins\\Outside In Plugins"}) {
        if (long err = GetAppRelativePathText(relative, buffer260))
            return err;
        FSSpec folder{};
        if (SetFSSpecPath(buffer260, folder) == 0 && IsFSSpecFolder(folder))
            return 0;
    }
    buffer260[0] = 0;
    return kUlvraErrGeneric;
}

bool SlideViewerPresent()
{
    char folder[kFSSpecPathRoom] = {};
    if (SlideViewerFolderText(folder) != 0)
        return false;
    HMODULE viewer = LoadOutsideInViewer(folder);
    if (!viewer)
        return false;
    auto available = reinterpret_cast<SccVwViewerAvailableProc>(
        reinterpret_cast<void (*)()>(GetProcAddress(viewer, kSccViewerAvailableExport)));
    const bool present = available && available() != 0;
    FreeLibrary(viewer);
    return present;
}

void FillPresentationReaderEntry(sFormatEntry& entry)
{
    // '.PPT', made canonical by the registry
    FillFormatEntryHead(entry, CImPWPTFile::kPresentationType, 0x2E505054, 128);
    entry.readerPresent = 1;
    entry.readerFactory = NewPresentationReader;
}
