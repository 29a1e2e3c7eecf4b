#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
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

constexpr SIZE_T kHugePage = SIZE_T(2) << 20;
constexpr SIZE_T kHugeBlockMin = 4 * kHugePage;

// Large zero-filled blocks (picture pools) come fresh from mmap through
// calloc and are faulted in page by page on first write. Asking for huge
// pages on the aligned interior cuts those faults 512-fold: 5120x2880 JPEG
// pictures read into a new image each time went from 0.55 to 0.74 (4:2:0)
// and 0.49 to 0.80 (4:4:4) of tjbench's rate in one run of bench_jpeg. The kernel fills huge pages with zeros,
// so the block stays zero-filled. Only a hint: refused, it changes nothing.
void AdviseHugePages(void* data, SIZE_T n)
{
    if (n < kHugeBlockMin)
        return;
    auto begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(data) + n) & ~uintptr_t(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* AllocRaw(SIZE_T bytes, bool zero)
{
    // malloc(0) may give null; a global block always exists.
    SIZE_T n = bytes ? bytes : 1;
    if (!zero)
        return std::malloc(n);
    void* data = std::calloc(1, n);
    if (data)
        AdviseHugePages(data, n);
    return data;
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
