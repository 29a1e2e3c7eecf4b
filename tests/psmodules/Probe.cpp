// A filter that tries the host's suites from its parameters selector, the
// way a module calls them, and answers with the number of the first check
// that failed (0 when all held). It reports progress 1000 times in small
// steps, and ends with -128 when the host reports a cancel.
#include "support/PIModuleSupport.h"

#include <cstring>

namespace {

int16_t TryBuffers(const PIBufferProcs* b)
{
    if (!b || b->version != PI_BUFFER_PROCS_VERSION || b->count != PI_BUFFER_PROCS_COUNT)
        return 1;
    PIBufferID id = nullptr;
    if (b->allocate(1000, &id) != 0 || !id)
        return 2;
    auto* p = static_cast<uint8_t*>(b->lock(id, 1));
    if (!p || p[0] != 0 || p[999] != 0)
        return 3;
    std::memset(p, 0x5A, 1000);
    b->unlock(id);
    int dummy = 0;
    if (b->lock(&dummy, 0) != nullptr)  // never handed out
        return 4;
    b->free(&dummy);  // ignored
    b->free(id);
    if (b->lock(id, 0) != nullptr)  // freed
        return 5;
    if (b->allocate(10, nullptr) != -1)
        return 6;
    if (b->space() != 6000000)
        return 7;
    return 0;
}

int16_t TryHandles(const PIHandleProcs* h)
{
    if (!h || h->version != PI_HANDLE_PROCS_VERSION || h->count != PI_HANDLE_PROCS_COUNT)
        return 11;
    PIHandle handle = h->newHandle(10);
    if (!handle || h->getSize(handle) < 10)
        return 12;
    if (h->setSize(handle, 100) != 0 || h->getSize(handle) < 100)
        return 13;
    auto* p = static_cast<uint8_t*>(h->lock(handle, 0));
    if (!p)
        return 14;
    p[99] = 1;
    h->unlock(handle);
    if (h->setSize(nullptr, 10) != -1 || h->getSize(nullptr) != 0 || h->lock(nullptr, 0) != nullptr)
        return 15;
    h->unlock(nullptr);
    h->recoverSpace(100);
    h->disposeHandle(handle);
    h->disposeHandle(nullptr);
    return 0;
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t*, int16_t* result)
{
    auto* f = static_cast<PIFilterRecord*>(parameters);
    *result = PI_NO_ERROR;
    if (selector != PI_FILTER_PARAMETERS)
        return;
    if (int16_t failed = TryBuffers(f->bufferProcs)) {
        *result = failed;
        return;
    }
    if (int16_t failed = TryHandles(f->handleProcs)) {
        *result = failed;
        return;
    }
    if (f->progressProc)
        for (int32_t i = 1; i <= 1000; ++i)
            f->progressProc(i, 1000);
    if (f->abortProc && f->abortProc())
        *result = PI_USER_CANCELED;
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Probe", "Orvane Tests")
                  .Resource());
}
