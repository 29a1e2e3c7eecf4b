#include "KernelHandles.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Files.h"

#include <mutex>
#include <unordered_set>

namespace {
struct HandleTable {
    std::mutex lock;
    std::unordered_set<KernelObject*> live;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;  // outlives static destructors
    return *table;
}
}

HANDLE RegisterKernelObject(KernelObject* object)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.live.insert(object);
    return object;
}

KernelObject* LookupKernelObject(HANDLE handle)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto* object = static_cast<KernelObject*>(handle);
    if (!t.live.count(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

KernelObject* UnregisterKernelObject(HANDLE handle)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto* object = static_cast<KernelObject*>(handle);
    if (!t.live.erase(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = UnregisterKernelObject(handle);
    if (!object)
        return FALSE;
    bool closed = object->Close();
    delete object;
    return closed ? TRUE : FALSE;
}
