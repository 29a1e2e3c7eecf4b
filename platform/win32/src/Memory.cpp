#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

// A fixed global block is its own handle. A moveable block has a separate
// handle record, so that GlobalLock and GlobalHandle mean what callers expect.
namespace {
struct MoveableBlock {
    void* data;
    SIZE_T size;
    unsigned locks;
};

struct MoveableTable {
    std::mutex lock;
    std::unordered_set<MoveableBlock*> handles;
    std::unordered_map<void*, MoveableBlock*> byData;
};

MoveableTable& Moveables()
{
    static MoveableTable* table = new MoveableTable;  // outlives static destructors
    return *table;
}

MoveableBlock* FindHandle(MoveableTable& t, HGLOBAL mem)
{
    auto* block = static_cast<MoveableBlock*>(mem);
    return t.handles.count(block) ? block : nullptr;
}

void* AllocRaw(SIZE_T bytes, bool zero)
{
    // malloc(0) may give null; a global block always exists.
    SIZE_T n = bytes ? bytes : 1;
    return zero ? std::calloc(1, n) : std::malloc(n);
}

int gHeapMarker;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    void* data = AllocRaw(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!(flags & GMEM_MOVEABLE))
        return data;
    auto* block = new (std::nothrow) MoveableBlock{data, bytes, 0};
    if (!block) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    t.handles.insert(block);
    t.byData.emplace(data, block);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    auto& t = Moveables();
    {
        std::lock_guard guard(t.lock);
        if (MoveableBlock* block = FindHandle(t, mem)) {
            t.byData.erase(block->data);
            t.handles.erase(block);
            std::free(block->data);
            delete block;
            return nullptr;
        }
    }
    std::free(mem);
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    if (!mem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool zero = (flags & GMEM_ZEROINIT) != 0;
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    MoveableBlock* block = FindHandle(t, mem);
    void* old = block ? block->data : mem;
    SIZE_T oldSize = malloc_usable_size(old);
    // A fixed block keeps its address unless the caller lets it move.
    if (!block && !(flags & GMEM_MOVEABLE) && bytes > oldSize) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!block && !(flags & GMEM_MOVEABLE))
        return mem;
    void* data = std::realloc(old, bytes ? bytes : 1);
    if (!data) {
        // The old block stays as it was.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SIZE_T newSize = malloc_usable_size(data);
    if (zero && newSize > oldSize)
        std::memset(static_cast<char*>(data) + oldSize, 0, newSize - oldSize);
    if (!block)
        return data;
    t.byData.erase(old);
    block->data = data;
    block->size = bytes;
    t.byData.emplace(data, block);
    return block;
}

SIZE_T GlobalSize(HGLOBAL mem)
{
    if (!mem)
        return 0;
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    if (MoveableBlock* block = FindHandle(t, mem))
        return malloc_usable_size(block->data);
    return malloc_usable_size(mem);
}

LPVOID GlobalLock(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    if (MoveableBlock* block = FindHandle(t, mem)) {
        ++block->locks;
        return block->data;
    }
    return mem;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    MoveableBlock* block = FindHandle(t, mem);
    if (!block || block->locks == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    --block->locks;
    return block->locks != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalHandle(LPCVOID pointer)
{
    if (!pointer)
        return nullptr;
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    auto it = t.byData.find(const_cast<void*>(pointer));
    return it != t.byData.end() ? it->second : const_cast<void*>(pointer);
}

HANDLE GetProcessHeap() { return &gHeapMarker; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* p = AllocRaw(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

BOOL HeapFree(HANDLE, DWORD, LPVOID mem)
{
    std::free(mem);
    return TRUE;
}

SIZE_T HeapSize(HANDLE, DWORD, LPCVOID mem)
{
    if (!mem)
        return SIZE_T(-1);
    return malloc_usable_size(const_cast<void*>(mem));
}

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status)
        return;
    std::memset(status, 0, sizeof *status);
    status->dwLength = sizeof *status;
    FILE* info = std::fopen("/proc/meminfo", "re");
    if (!info)
        return;
    char key[64];
    unsigned long long kb = 0;
    unsigned long long total = 0, avail = 0, swapTotal = 0, swapFree = 0;
    while (std::fscanf(info, "%63s %llu kB\n", key, &kb) == 2) {
        if (!std::strcmp(key, "MemTotal:")) total = kb;
        else if (!std::strcmp(key, "MemAvailable:")) avail = kb;
        else if (!std::strcmp(key, "SwapTotal:")) swapTotal = kb;
        else if (!std::strcmp(key, "SwapFree:")) swapFree = kb;
    }
    std::fclose(info);
    status->dwTotalPhys = SIZE_T(total * 1024);
    status->dwAvailPhys = SIZE_T(avail * 1024);
    status->dwTotalPageFile = SIZE_T((total + swapTotal) * 1024);
    status->dwAvailPageFile = SIZE_T((avail + swapFree) * 1024);
    status->dwTotalVirtual = SIZE_T(1) << 47;
    status->dwAvailVirtual = status->dwTotalVirtual;
    if (total)
        status->dwMemoryLoad = DWORD(100 - (avail * 100) / total);
}
