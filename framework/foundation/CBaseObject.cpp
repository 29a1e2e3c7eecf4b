#include "CBaseObject.h"

#include "CMemPool.h"

#include <atomic>
#include <cstdlib>

namespace {
// The player's pre-render thread makes objects too.
std::atomic<uint32_t> gLiveObjects{0};
}

CBaseObject::CBaseObject() { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }

CBaseObject::CBaseObject(const CBaseObject&) { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }

CBaseObject::~CBaseObject() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }

uint32_t CBaseObject::ObjectCount() { return gLiveObjects.load(std::memory_order_relaxed); }

void* CBaseObject::operator new(size_t size) noexcept
{
    CMemPool* objects = CMemPool::Objects();
    if (!objects)
        return CMemPool::AllocateSys(size);
    CSelector select(objects);
    return std::calloc(1, size ? size : 1);
}

void CBaseObject::operator delete(void* p) noexcept
{
    if (!p)
        return;
    CMemPool* objects = CMemPool::Objects();
    if (objects && p != objects) {
        std::free(p);
        return;
    }
    CMemPool::DisposeSys(p);
}
