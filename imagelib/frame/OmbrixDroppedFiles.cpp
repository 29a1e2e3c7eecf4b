#include "frame/OmbrixDroppedFiles.h"

#include "frame/OmbrixFrame.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr SIZE_T kDropBlockBytes = 280;
constexpr DWORD kFileListOffset = 20;
constexpr size_t kPathRoom = kDropBlockBytes - kFileListOffset;

sGroupOfFilesDrop gGroup;

// The blocks posted and not yet taken by the receiver: a WM_DROPFILES that
// names any other block, or one taken already, is refused.
std::mutex gPostedLock;
std::set<HGLOBAL>& Posted()
{
    static std::set<HGLOBAL> blocks;
    return blocks;
}

void PutLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

long PostDropFilesToCanvas(const FSSpec& file)
{
    HWND canvas = FindCanvasWindow();
    if (!canvas || !file.path[0])
        return kUlvraErrGeneric;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDropBlockBytes);
    if (!block)
        return kUlvraErrOutOfMemory;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return kUlvraErrOutOfMemory;
    }
    // The record field by field: list offset, drop point, non-client flag,
    // wide flag; the list is one name and the closing empty one.
    PutLE32(bytes, kFileListOffset);
    PutLE32(bytes + 4, 1);
    PutLE32(bytes + 8, 1);
    const size_t n = strnlen(file.path, kPathRoom - 2);
    std::memcpy(bytes + kFileListOffset, file.path, n);
    GlobalUnlock(block);
    {
        std::lock_guard<std::mutex> guard(gPostedLock);
        Posted().insert(block);
    }
    if (!PostMessageA(canvas, WM_DROPFILES, 0, reinterpret_cast<LPARAM>(block))) {
        TakePostedDropBlock(block);
        GlobalFree(block);
        return kUlvraErrOutOfMemory;
    }
    return 0;
}

bool TakePostedDropBlock(HGLOBAL block)
{
    std::lock_guard<std::mutex> guard(gPostedLock);
    return block && Posted().erase(block) == 1;
}

void SetLastDroppedGroupInfo(long index, long count, unsigned char flag, unsigned char complete)
{
    gGroup.groupUnderWay = 1;
    gGroup.reserved = 0;
    if (index >= 0)
        gGroup.index = index;
    if (count >= 0)
        gGroup.count = count;
    gGroup.flag = flag;
    gGroup.complete = complete;
    if (complete) {
        gGroup.flag = 1;
        gGroup.count = gGroup.index + 1;
        gGroup.total += gGroup.index + 1;
    }
}

sGroupOfFilesDrop* GetInfoForLastDroppedGroupOfFiles() { return &gGroup; }

const sGroupOfFilesDrop& LastDroppedGroupInfo() { return gGroup; }

void ResetLastDroppedGroupInfo() { gGroup = sGroupOfFilesDrop(); }
