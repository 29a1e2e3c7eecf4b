#include "CMemPool.h"

#include "CWindowsEnv.h"
#include "UlvraSys.h"

#include <win32/Win32.h>

#include <cstring>

CMemPool* CMemPool::objects = nullptr;
CMemPool* CMemPool::spobjects = nullptr;
CMemPool* CMemPool::data = nullptr;
CMemPool* CMemPool::selected = nullptr;

CMemPool::CMemPool(unsigned long budget, RecoveryProc proc, intptr_t userData)
{
    heap = GetProcessHeap();
    if (!heap)
        return;
    size = budget;
    recoveryProc = proc;
    recoveryUserData = userData;
    valid = true;
}

CMemPool::CMemPool(const CMemPool& other) : CBaseObject(other)
{
    Fatality_(__FILE__, __LINE__, "CMemPool: illegal copy constructor");
}

CMemPool& CMemPool::operator=(const CMemPool&)
{
    Fatality_(__FILE__, __LINE__, "CMemPool: illegal operator=()");
}

CMemPool::~CMemPool()
{
    valid = false;
    if (selected == this)
        selected = nullptr;
}

bool CMemPool::Initialize(unsigned long objectsBudget, unsigned long spobjectsBudget, unsigned long dataBudget)
{
    objects = new CMemPool(objectsBudget);
    if (!objects || !objects->IsValid())
        return false;
    spobjects = new CMemPool(spobjectsBudget);
    if (!spobjects || !spobjects->IsValid())
        return false;
    data = new CMemPool(dataBudget);
    return data && data->IsValid();
}

bool CMemPool::Terminate()
{
    delete data;
    data = nullptr;
    delete spobjects;
    spobjects = nullptr;
    // operator delete recognises the Objects pool and hands it back to the
    // system allocator it came from, so the pointer is cleared afterwards.
    delete objects;
    objects = nullptr;
    return true;
}

char* CMemPool::AllocateSys(unsigned long n)
{
    switch (CWindowsEnv::AllocMethod()) {
    case CWindowsEnv::kAllocGlobal:
        return static_cast<char*>(GlobalAlloc(GMEM_ZEROINIT, n));
    case CWindowsEnv::kAllocGlobalLocked: {
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
        return handle ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    }
    case CWindowsEnv::kAllocHeap:
        return static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n));
    }
    return nullptr;
}

void CMemPool::DisposeSys(void* p)
{
    if (!p)
        return;
    switch (CWindowsEnv::AllocMethod()) {
    case CWindowsEnv::kAllocGlobal: GlobalFree(p); break;
    case CWindowsEnv::kAllocGlobalLocked: GlobalFree(GlobalHandle(p)); break;
    case CWindowsEnv::kAllocHeap: HeapFree(GetProcessHeap(), 0, p); break;
    }
}

unsigned long CMemPool::SystemSize_(void* block)
{
    switch (CWindowsEnv::AllocMethod()) {
    case CWindowsEnv::kAllocGlobal: return GlobalSize(block);
    case CWindowsEnv::kAllocGlobalLocked: return GlobalSize(GlobalHandle(block));
    case CWindowsEnv::kAllocHeap: return HeapSize(GetProcessHeap(), 0, block);
    }
    return 0;
}

unsigned long CMemPool::FreeTotalSys()
{
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}

char* CMemPool::PlaceGuards_(char* block)
{
    if ((reinterpret_cast<uintptr_t>(block) & 7) == 4) {
        std::memcpy(block, &kGuard4, 4);
        return block + 4;
    }
    std::memcpy(block, &kGuardFill, 4);
    std::memcpy(block + 4, &kGuard8, 4);
    return block + 8;
}

char* CMemPool::BlockOfData_(char* p)
{
    uint32_t before;
    std::memcpy(&before, p - 4, 4);
    return before == kGuard4 ? p - 4 : p - 8;
}

char* CMemPool::Alloc_(unsigned long n)
{
    if (n == 0)
        return EmptyBlock();
    // In full width, so that a huge request cannot wrap past the budget test.
    unsigned __int128 wanted = (unsigned __int128)used + n + kHeaderBytes;
    if (wanted > size)
        return nullptr;
    char* block = AllocateSys(n + kHeaderBytes);
    if (!block)
        return nullptr;
    used += SystemSize_(block);
    return PlaceGuards_(block);
}

void CMemPool::Free_(char* p)
{
    if (!p || p == EmptyBlock())
        return;
    char* block = BlockOfData_(p);
    std::memset(block, 0, size_t(p - block));
    unsigned long systemSize = SystemSize_(block);
    DisposeSys(block);
    used = systemSize > used ? 0 : used - systemSize;
}

char* CMemPool::Allocate(unsigned long n)
{
    if (char* p = Alloc_(n))
        return p;
    for (;;) {
        unsigned long needed = n;
        CallRecvProc(needed);
        if (char* p = Alloc_(n))
            return p;
        if (needed > 0)
            return nullptr;
    }
}

bool CMemPool::MakeMinimumFree(unsigned long n)
{
    // Over budget, the overrun has to go as well before n bytes fit.
    unsigned __int128 wanted = (unsigned __int128)used + n;
    if (wanted <= size)
        return true;
    return Recover(static_cast<unsigned long>(wanted - size));
}

bool CMemPool::MakeMinimumFreeContiguous(unsigned long n)
{
    unsigned __int128 wanted = (unsigned __int128)used + n;
    if (wanted <= size)
        return true;
    return RecoverContiguous(n);
}

bool CMemPool::Recover(unsigned long n)
{
    unsigned long needed = n;
    CallRecvProc(needed);
    return needed == 0;
}

bool CMemPool::RecoverContiguous(unsigned long n)
{
    char* p = Allocate(n);
    if (!p)
        return false;
    Dispose(p);
    return true;
}

void CMemPool::CallRecvProc(unsigned long& needed)
{
    if (!recoveryProc || recovering)
        return;
    recovering = true;
    recoveryProc(needed, nullptr, recoveryUserData);
    recovering = false;
}

CMemPool* CMemPool::Select()
{
    CMemPool* previous = selected;
    selected = this;
    return previous;
}

void CMemPool::Deselect(CMemPool* previous) { selected = previous; }

void CMemPool::SetMemory_(char* p, unsigned char value, unsigned long n)
{
    if (n < 16) {
        for (unsigned long i = 0; i < n; ++i)
            p[i] = char(value);
        return;
    }
    while (reinterpret_cast<uintptr_t>(p) & 3) {
        *p++ = char(value);
        --n;
    }
    uint32_t word = value * 0x01010101u;
    unsigned long words = n / 4;
    Set32b_(reinterpret_cast<uint32_t*>(p), word, words * 4);
    p += words * 4;
    for (unsigned long i = 0; i < (n & 3); ++i)
        p[i] = char(value);
}

void CMemPool::Set32b_(uint32_t* p, uint32_t value, unsigned long n)
{
    // Word stores through memcpy: callers may hand in a block whose prologue
    // leaves the data off a 4-byte boundary.
    auto* bytes = reinterpret_cast<unsigned char*>(p);
    unsigned long words = n / 4;
    unsigned long groups = words / 4;
    for (unsigned long g = 0; g < groups; ++g, bytes += 16) {
        std::memcpy(bytes, &value, 4);
        std::memcpy(bytes + 4, &value, 4);
        std::memcpy(bytes + 8, &value, 4);
        std::memcpy(bytes + 12, &value, 4);
    }
    for (unsigned long i = 0; i < (words & 3); ++i)
        std::memcpy(bytes + 4 * i, &value, 4);
}

void CMemPool::MemCopy(void* destination, const void* source, unsigned long n)
{
    if (n)
        std::memmove(destination, source, n);
}

int CMemPool::MemCompare(const void* a, const void* b, unsigned long n)
{
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (unsigned long i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}
