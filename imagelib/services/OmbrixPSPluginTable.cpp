#include "services/OmbrixPSPluginTable.h"

#include "services/COmbrix_PSHost.h"
#include "services/COmbrix_PSHostPopup.h"
#include "services/OmbrixPSPluginCache.h"
#include "services/OmbrixPSPluginLoader.h"
#include "services/OmbrixPSPluginSuites.h"

#include "formats/OmbrixRowExpanders.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSpoolBlocks.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CSubscriber.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>

namespace {

struct SMenuList {
    uint32_t kind;
    bool read;  // the format read list
    long capacity;
    uint16_t* indices;
    long count;
};

uint16_t gAcquire[256], gExport[128], gFilter[512], gFormatRead[128], gFormatOther[128];
SMenuList gLists[] = {
    {kPSKindAcquire, false, 256, gAcquire, 0},  {kPSKindExport, false, 128, gExport, 0},
    {kPSKindFilter, false, 512, gFilter, 0},    {kPSKindFormat, true, 128, gFormatRead, 0},
    {kPSKindFormat, false, 128, gFormatOther, 0},
};

struct STable {
    HGLOBAL scan = nullptr;  // movable, kept locked while it exists
    sPSPluginRecord* scanRecords = nullptr;
    long scanCount = 0;
    long scanCapacity = 0;
    CSubscriber* committed = nullptr;
    long count = 0;
    bool ready = false;
    long locks = 0;
    sPSPluginTableHeader header;
    bool rescan = false;
    bool overflowTold = false;  // once a process
};
STable gTable;

SMenuList* ListFor(uint32_t kind, uint32_t mode)
{
    for (SMenuList& list : gLists)
        if (list.kind == kind && (kind != kPSKindFormat || list.read == (mode == kPSModeRead)))
            return &list;
    return nullptr;
}

bool Matches(const sPSPluginRecord& r, uint32_t kind, uint32_t mode)
{
    return r.enabled && r.kind == kind && PSPluginMatchesMode(r, mode);
}

short CompareIndices(const void* a, const void* b)
{
    uint16_t x, y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    const sPSPluginRecord* records = gTable.header.records;
    return CompareTextIgnoringCase(records[x].menuName, records[y].menuName);
}

// The module file's name with its extension.
void FileNameOf(const sPSPluginRecord& r, char* name, unsigned long size)
{
    GetFSSpecFileName(r.fileSpec, name, size);
}

}  // namespace

long LockPSPluginTable(sPSPluginTableHeader** header)
{
    if (gTable.count <= 0 || !gTable.committed) {
        static sPSPluginTableHeader empty;
        empty = sPSPluginTableHeader{};
        if (header)
            *header = &empty;
        return 1;
    }
    if (gTable.locks == 0) {
        void* records = HoldSpoolMemory(gTable.committed);
        if (!records) {
            static sPSPluginTableHeader empty;
            empty = sPSPluginTableHeader{};
            if (header)
                *header = &empty;
            return 1;
        }
        gTable.header.count = gTable.count;
        gTable.header.records = static_cast<sPSPluginRecord*>(records);
    }
    ++gTable.locks;
    if (header)
        *header = &gTable.header;
    return 0;
}

void UnlockPSPluginTable()
{
    if (gTable.locks <= 0)
        return;
    if (--gTable.locks > 0)
        return;
    // The run-time fields change while the table is held: they are kept.
    ReleaseSpoolMemory(gTable.committed, 1);
    gTable.header = sPSPluginTableHeader{};
    if (gTable.rescan) {
        gTable.rescan = false;
        COmbrix_PSHost::RegisterPluginsInFolder(0);
    }
}

long EnsurePSPluginTable()
{
    if (gTable.ready)
        return 0;
    if (LoadPSPluginCache() != 0)
        COmbrix_PSHost::RegisterPluginsInFolder(0);
    return 0;
}

bool PSPluginTableReady() { return gTable.ready; }

bool FindNextPSPlugin(uint32_t kind, uint32_t mode, long& index, sPSPluginTableHeader* header,
                      sPSPluginRecord*& record)
{
    record = nullptr;
    const long count = header ? header->count : 0;
    if (index < 0)
        index = 0;
    for (; index < count; ++index) {
        if (Matches(header->records[index], kind, mode)) {
            record = &header->records[index];
            return true;
        }
    }
    index = count;
    return false;
}

long FindPSPluginByName(const char* text, uint32_t kind, uint32_t mode, sPSPluginTableHeader*& header,
                        sPSPluginRecord*& record)
{
    record = nullptr;
    if (LockPSPluginTable(&header) != 0)
        return 1;
    if (text && *text) {
        for (int pass = 0; pass < 2; ++pass) {
            for (long i = 0; i < header->count; ++i) {
                sPSPluginRecord& r = header->records[i];
                if (!Matches(r, kind, mode))
                    continue;
                char name[kFSSpecPathRoom];
                if (pass == 0)
                    CopyTextBounded(r.menuName, name, sizeof r.menuName);
                else
                    FileNameOf(r, name, sizeof name);
                if (CompareTextIgnoringCase(name, text) == 0) {
                    record = &r;
                    return 0;
                }
            }
        }
    }
    UnlockPSPluginTable();
    return 1;
}

long GetPSPluginMenuList(uint32_t kind, uint32_t mode, long& count, const uint16_t*& indices)
{
    count = 0;
    indices = nullptr;
    SMenuList* list = ListFor(kind, mode);
    if (!list)
        return 1;
    indices = list->indices;
    if (list->count > 0) {
        count = list->count;
        return 0;
    }
    sPSPluginTableHeader* header = nullptr;
    if (LockPSPluginTable(&header) != 0)
        return 1;
    long result = 0;
    long n = 0;
    for (long i = 0; i < header->count; ++i) {
        if (!Matches(header->records[i], kind, mode))
            continue;
        if (n == list->capacity) {
            result = kUlvraErrOutOfMemory;
            if (!gTable.overflowTold) {
                gTable.overflowTold = true;
                NotifyOmbrixStringError(185, 1, nullptr);
            }
            break;
        }
        list->indices[n++] = uint16_t(i);
    }
    HeapSortRecords(list->indices, n, sizeof(uint16_t), CompareIndices);
    list->count = n;
    count = n;
    UnlockPSPluginTable();
    return result;
}

void ClearPSPluginTriedFlags(sPSPluginTableHeader* header)
{
    if (!header)
        return;
    for (long i = 0; i < header->count; ++i)
        if (header->records[i].enabled)
            header->records[i].tried = 0;
}

void ClearPSPluginMenuLists()
{
    for (SMenuList& list : gLists)
        list.count = 0;
}

void SetPSPluginRescanRequest() { gTable.rescan = true; }

bool PSPluginRescanRequested() { return gTable.rescan; }

bool PSPluginTableLocked() { return gTable.locks > 0; }

void ForgetPSPluginTableProcessState() { gTable.overflowTold = false; }

void DropPSPluginTable()
{
    ClearPSPluginMenuLists();
    FreePSPluginScanBuffer();
    DeleteHeldObject(gTable.committed);
    gTable.count = 0;
    gTable.ready = false;
}

long ReservePSPluginScanRecords(long count)
{
    if (count < 0 || count > kPSPluginMaxRecords)
        return 1;
    if (count <= gTable.scanCapacity)
        return 0;
    long capacity = gTable.scanCapacity;
    while (capacity < count)
        capacity += kPSPluginScanGrowth;
    const unsigned long bytes = static_cast<unsigned long>(capacity) * sizeof(sPSPluginRecord);
    if (!gTable.scan) {
        if (AllocMovableMemory(bytes, gTable.scan) != 0)
            return 1;
    } else {
        GlobalUnlock(gTable.scan);
        gTable.scanRecords = nullptr;
        if (ReallocMovableMemory(bytes, gTable.scan) != 0) {
            void* kept = nullptr;
            LockMovableMemory(gTable.scan, kept);
            gTable.scanRecords = static_cast<sPSPluginRecord*>(kept);
            return 1;
        }
    }
    void* records = nullptr;
    if (LockMovableMemory(gTable.scan, records) != 0) {
        FreeMovableMemory(gTable.scan);
        gTable.scanRecords = nullptr;
        gTable.scanCount = gTable.scanCapacity = 0;
        return 1;
    }
    gTable.scanRecords = static_cast<sPSPluginRecord*>(records);
    gTable.scanCapacity = capacity;
    return 0;
}

sPSPluginRecord* PSPluginScanRecords() { return gTable.scanRecords; }

long PSPluginScanCount() { return gTable.scanCount; }

void SetPSPluginScanCount(long count)
{
    gTable.scanCount = count < 0 ? 0 : count > gTable.scanCapacity ? gTable.scanCapacity : count;
}

void FreePSPluginScanBuffer()
{
    if (gTable.scan) {
        GlobalUnlock(gTable.scan);
        FreeMovableMemory(gTable.scan);
    }
    gTable.scan = nullptr;
    gTable.scanRecords = nullptr;
    gTable.scanCount = gTable.scanCapacity = 0;
}

long CommitPSPluginScanBuffer()
{
    DeleteHeldObject(gTable.committed);
    gTable.count = 0;
    const long count = gTable.scanCount;
    if (count > 0) {
        CSubscriber* block = nullptr;
        if (NewSpoolMemoryFromBuffer(gTable.scanRecords, long(count * long(sizeof(sPSPluginRecord))), block) != 0) {
            FreePSPluginScanBuffer();
            gTable.ready = false;
            return kUlvraErrOutOfMemory;
        }
        gTable.committed = block;
        gTable.count = count;
    }
    FreePSPluginScanBuffer();
    gTable.ready = true;
    return 0;
}

long SetPSPluginTableRecords(const sPSPluginRecord* records, long count)
{
    if (gTable.locks > 0)
        return kUlvraErrInUse;
    DropPSPluginTable();
    if (count < 0 || (count > 0 && !records) || ReservePSPluginScanRecords(count) != 0)
        return kUlvraErrOutOfMemory;
    if (count > 0)
        std::memcpy(gTable.scanRecords, records, size_t(count) * sizeof(sPSPluginRecord));
    gTable.scanCount = count;
    return CommitPSPluginScanBuffer();
}

void TerminatePSHost()
{
    ClearPSPluginMenuLists();
    ClearPSHostPopupMenus();
    FreePSPluginScanBuffer();
    gTable.locks = 0;
    gTable.header = sPSPluginTableHeader{};
    gTable.rescan = false;
    DeleteHeldObject(gTable.committed);
    gTable.count = 0;
    gTable.ready = false;
    ReleasePSPluginRunState();
}
