#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <unordered_map>
#include <unordered_set>

// A fixed global block is its own handle: its data follows a 16-byte header
// that keeps its size, so that freeing it and asking its size take no lock
// and no lookup (the memory pools do both for every block). A moveable block
// has a separate handle record, so that GlobalLock and GlobalHandle mean what
// callers expect; its handle is the record's address with the low bit set,
// which no fixed block's data address has, and only moveable handles take
// the table's lock.
namespace {
struct FixedHeader {
    SIZE_T size;
    uint64_t mark;
};
static_assert(sizeof(FixedHeader) == 16, "fixed data stays 16-aligned");
// A live fixed block; the low byte is its size class when it came from the
// small-block cache below (0: a block of its own size).
constexpr uint64_t kFixedMark = 0x4F52564746495800ull;
constexpr uintptr_t kMoveableTag = 1;

// Small fixed blocks, header included, in classes of 16 bytes. A thread keeps
// those it frees for its next requests of the same class, as glibc's
// per-thread cache does for malloc (its calloc bypasses that cache). The
// memory pools take and give back a global block for every small table and
// list: bm_mempool measured 8 to 64 byte pool blocks at 0.55 of calloc's rate
// through malloc here, and at 1.0 through the cache. Off under
// AddressSanitizer, which must see every block freed.
constexpr size_t kSmallClassBytes = 16;
constexpr size_t kSmallClasses = 16;  // up to 256 bytes
// A class keeps up to 32 KB of freed blocks (2048 of the smallest, 128 of
// the largest; 512 KB a thread at most): a table of a thousand small blocks
// rebuilt (1024 live blocks of 8 to 64 bytes, three classes of 256 each) is
// then served from the cache again. With 128 a class that pattern went
// through malloc and free for half its blocks, at 0.76 of calloc's rate.
constexpr size_t kSmallClassKeep = 32u << 10;
constexpr uint16_t SmallDepth(size_t k) { return uint16_t(kSmallClassKeep / (k * kSmallClassBytes)); }
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSmallCache = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSmallCache = false;
#else
constexpr bool kSmallCache = true;
#endif
#else
constexpr bool kSmallCache = true;
#endif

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

bool IsMoveableHandle(HGLOBAL mem) { return (reinterpret_cast<uintptr_t>(mem) & kMoveableTag) != 0; }

HGLOBAL HandleOf(MoveableBlock* block) { return reinterpret_cast<HGLOBAL>(reinterpret_cast<uintptr_t>(block) | kMoveableTag); }

// The record of a moveable handle, or null; the caller holds the lock.
MoveableBlock* FindHandle(MoveableTable& t, HGLOBAL mem)
{
    if (!IsMoveableHandle(mem))
        return nullptr;
    auto* block = reinterpret_cast<MoveableBlock*>(reinterpret_cast<uintptr_t>(mem) & ~kMoveableTag);
    return t.handles.count(block) ? block : nullptr;
}

// The header of a live fixed block, or null.
FixedHeader* FixedOf(HGLOBAL mem)
{
    if (!mem || IsMoveableHandle(mem))
        return nullptr;
    auto* header = reinterpret_cast<FixedHeader*>(static_cast<char*>(mem) - sizeof(FixedHeader));
    return (header->mark & ~uint64_t(0xFF)) == kFixedMark ? header : nullptr;
}

// The freed small blocks of one thread, listed through their size field.
// Plain data, so that reaching it is one load of the thread pointer.
struct SmallCache {
    FixedHeader* head[kSmallClasses + 1];
    uint16_t count[kSmallClasses + 1];
    bool registered;
};
thread_local SmallCache tSmall __attribute__((tls_model("initial-exec")));

pthread_key_t gSmallKey;
pthread_once_t gSmallOnce = PTHREAD_ONCE_INIT;

void ReleaseSmall(void* cache)
{
    auto* c = static_cast<SmallCache*>(cache);
    for (size_t k = 1; k <= kSmallClasses; ++k)
        while (FixedHeader* h = c->head[k]) {
            c->head[k] = reinterpret_cast<FixedHeader*>(h->size);
            std::free(h);
        }
    *c = SmallCache{};
}

// Keeps a freed small block for its thread; false when the class is full.
bool KeepSmall(FixedHeader* header, size_t k)
{
    SmallCache& c = tSmall;
    if (c.count[k] >= SmallDepth(k))
        return false;
    if (!c.registered) {
        // The thread's cache goes back to the system when the thread ends.
        pthread_once(&gSmallOnce, [] { pthread_key_create(&gSmallKey, ReleaseSmall); });
        if (pthread_setspecific(gSmallKey, &c) != 0)
            return false;
        c.registered = true;
    }
    header->size = reinterpret_cast<SIZE_T>(c.head[k]);
    c.head[k] = header;
    ++c.count[k];
    return true;
}

FixedHeader* TakeSmall(size_t k)
{
    SmallCache& c = tSmall;
    FixedHeader* h = c.head[k];
    if (!h)
        return static_cast<FixedHeader*>(std::malloc(k * kSmallClassBytes));
    c.head[k] = reinterpret_cast<FixedHeader*>(h->size);
    --c.count[k];
    return h;
}

constexpr SIZE_T kHugePage = SIZE_T(2) << 20;
constexpr SIZE_T kSmallBlock = 1024;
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

// Zeroes a small block with 16-byte stores, the last one overlapping. The
// optimiser is kept from turning the loop into a string store, whose start-up
// costs more than the whole clearing at these sizes.
inline void ZeroSmall(void* p, SIZE_T n)
{
    auto* b = static_cast<unsigned char*>(p);
    if (n < 16) {
        for (SIZE_T i = 0; i < n; ++i)
            b[i] = 0;
        return;
    }
    const unsigned char zero[16] = {};
    for (SIZE_T i = 0; i + 16 <= n; i += 16) {
        std::memcpy(b + i, zero, 16);
        asm("" : "+r"(i));
    }
    std::memcpy(b + n - 16, zero, 16);
}

inline void* AllocRaw(SIZE_T bytes, bool zero)
{
    // malloc(0) may give null; a global block always exists.
    SIZE_T n = bytes ? bytes : 1;
    if (!zero)
        return std::malloc(n);
    // glibc's calloc bypasses its per-thread cache; for small blocks malloc
    // and a clear are the faster way to a zero-filled block (bm_mempool: 8 to
    // 64 byte pool blocks at 0.55 of calloc's rate through calloc here).
    if (n <= kSmallBlock) {
        void* small = std::malloc(n);
        // Hidden from the optimiser, which would fold the pair back into calloc.
        asm volatile("" : "+r"(small));
        if (small)
            ZeroSmall(small, n);
        return small;
    }
    void* data = std::calloc(1, n);
    if (data)
        AdviseHugePages(data, n);
    return data;
}

int gHeapMarker;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    const bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (!(flags & GMEM_MOVEABLE)) {
        if (bytes > SIZE_T(-1) - sizeof(FixedHeader)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        const SIZE_T total = sizeof(FixedHeader) + bytes;
        const size_t k = (total + kSmallClassBytes - 1) / kSmallClassBytes;
        FixedHeader* header;
        if (kSmallCache && k <= kSmallClasses) {
            header = TakeSmall(k);
            if (header && zero)
                ZeroSmall(header + 1, bytes);
        } else {
            header = static_cast<FixedHeader*>(AllocRaw(total, zero));
        }
        if (!header) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        header->size = bytes;
        header->mark = kFixedMark | (kSmallCache && k <= kSmallClasses ? k : 0);
        return header + 1;
    }
    void* data = AllocRaw(bytes, zero);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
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
    return HandleOf(block);
}

// Fails with the handle back, as Windows does, for what is no live block.
HGLOBAL GlobalFree(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    if (FixedHeader* header = FixedOf(mem)) {
        const size_t k = size_t(header->mark & 0xFF);
        header->mark = 0;
        if (k == 0 || !KeepSmall(header, k))
            std::free(header);
        return nullptr;
    }
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    MoveableBlock* block = FindHandle(t, mem);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    t.byData.erase(block->data);
    t.handles.erase(block);
    std::free(block->data);
    delete block;
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags)
{
    if (!mem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool zero = (flags & GMEM_ZEROINIT) != 0;
    if (FixedHeader* header = FixedOf(mem)) {
        const SIZE_T oldSize = header->size;
        // A fixed block keeps its address unless the caller lets it move.
        if (!(flags & GMEM_MOVEABLE)) {
            if (bytes > oldSize) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            header->size = bytes;
            return mem;
        }
        if (bytes > SIZE_T(-1) - sizeof(FixedHeader)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto* moved = static_cast<FixedHeader*>(std::realloc(header, sizeof(FixedHeader) + bytes));
        if (!moved) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (zero && bytes > oldSize)
            std::memset(reinterpret_cast<char*>(moved + 1) + oldSize, 0, bytes - oldSize);
        moved->size = bytes;
        // Of its own size now, so no longer fit for its old class.
        moved->mark = kFixedMark;
        return moved + 1;
    }
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    MoveableBlock* block = FindHandle(t, mem);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* old = block->data;
    const SIZE_T oldSize = block->size;
    void* data = std::realloc(old, bytes ? bytes : 1);
    if (!data) {
        // The old block stays as it was.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (zero && bytes > oldSize)
        std::memset(static_cast<char*>(data) + oldSize, 0, bytes - oldSize);
    t.byData.erase(old);
    block->data = data;
    block->size = bytes;
    t.byData.emplace(data, block);
    return HandleOf(block);
}

// The size asked for; 0 for what is no live block.
SIZE_T GlobalSize(HGLOBAL mem)
{
    if (!mem)
        return 0;
    if (FixedHeader* header = FixedOf(mem))
        return header->size;
    auto& t = Moveables();
    std::lock_guard guard(t.lock);
    MoveableBlock* block = FindHandle(t, mem);
    return block ? block->size : 0;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    if (!IsMoveableHandle(mem))
        return mem;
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
    if (!IsMoveableHandle(mem)) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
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
    return it != t.byData.end() ? HandleOf(it->second) : const_cast<void*>(pointer);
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
