#include "elements/CProgress.h"

#include <foundation/CCmFunction.h>
#include <foundation/CDynTable.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>


namespace {
CProgress* gLevels[CProgress::kMaxLevels];
long gDepth = 0;
bool gThread = false;
CCmFunction* gListeners = nullptr;
}  // namespace

CProgress::CProgress(unsigned long total, const char* title, unsigned char) : total(total)
{
    if (gDepth >= kMaxLevels) {
        result = kUlvraErrInvalidNesting;
        return;
    }
    try {
        this->title = title ? title : "";
    } catch (const std::bad_alloc&) {
        result = kUlvraErrOutOfMemory;
        return;
    }
    level = gDepth;
    gLevels[gDepth++] = this;
    Tell(kListenStarted);
}

CProgress::~CProgress()
{
    if (level < 0)
        return;
    Tell(kListenEnded);
    // Levels end innermost first; one that ends early takes the deeper
    // ones' places with it.
    for (long i = level; i + 1 < gDepth; ++i) {
        gLevels[i] = gLevels[i + 1];
        gLevels[i]->level = i;
    }
    --gDepth;
    gLevels[gDepth] = nullptr;
}

void CProgress::Advance(const char* text, unsigned long steps)
{
    if (level < 0)
        return;
    const char* next = text ? text : "";
    if (label != next) {
        try {
            label = next;
        } catch (const std::bad_alloc&) {
            label.clear();
        }
        Tell(kListenNewText);
    }
    position = steps > total - position ? total : position + steps;
    if (Tell(kListenAdvanced) == kUlvraErrCancelled && cancelAllowed)
        cancelled = true;
}

long CProgress::Tell(long what)
{
    if (!gThread)
        return kUlvraNoError;
    CCmFunction* listeners = ThreadListenersCF();
    return listeners ? listeners->Execute(CCFEntryParms(0, what, reinterpret_cast<intptr_t>(this), 0, 0, 0))
                     : kUlvraNoError;
}

long CProgress::SubscribeToTLCF(intptr_t identity, long (*procedure)(intptr_t, const CCFEntryParms*, CCFEntryData*))
{
    CCmFunction* listeners = ThreadListenersCF();
    if (!listeners || !listeners->AddMember(CCFEntry(identity, procedure)))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

long CProgress::RemoveFromTLCF(intptr_t identity)
{
    CCmFunction* listeners = ThreadListenersCF();
    if (!listeners)
        return kUlvraErrOutOfMemory;
    CCFEntry entry(identity);
    listeners->RemoveMember(&entry);
    return kUlvraNoError;
}

void CProgress::StartThread() { gThread = true; }
void CProgress::StopThread() { gThread = false; }
bool CProgress::ThreadActive() { return gThread; }
long CProgress::ActiveLevel() { return gDepth - 1; }
CProgress* CProgress::Get(long level) { return level >= 0 && level < gDepth ? gLevels[level] : nullptr; }

long CProgress::InitializeDefaultThread(unsigned long, const CDynParms& growth)
{
    if (!MakeListeners_(growth))
        return kUlvraErrOutOfMemory;
    StartThread();
    return kUlvraNoError;
}

void CProgress::TerminateDefaultThread() { StopThread(); }

CCmFunction* CProgress::ThreadListenersCF() { return MakeListeners_(CDynParms(4, 4)); }

CCmFunction* CProgress::MakeListeners_(const CDynParms& growth)
{
    if (!gListeners) {
        // A pool of its own: the list outlives the application's pools,
        // which come and go with the application object.
        static CMemPool* pool = new CMemPool(1ul << 20);
        gListeners = pool ? new CCmFunction(growth, pool) : nullptr;
        if (gListeners && !gListeners->IsValid()) {
            delete gListeners;
            gListeners = nullptr;
        }
    }
    return gListeners;
}
