#include "elements/CIxText.h"

#include "elements/CResourceEnv.h"

#include <foundation/CSubscriber.h>
#include <foundation/UlvraErrors.h>

#include <cstdint>
#include <cstring>

namespace {

void QuietErrorP(CHolder*, unsigned long) {}

}  // namespace

CIxText::CIxText(CResourceEnv* env, long list, long index) : env(env), index(index)
{
    Make_(CResRef(CResourceEnv::kTextListResType, list, 0));
}

CIxText::CIxText(CResourceEnv* env, const char* listName, long index) : env(env), index(index)
{
    if (!listName) {
        error = kUlvraErrInvalidParameter;
        return;
    }
    Make_(CResRef(CResourceEnv::kTextListResType, listName, 0));
}

void CIxText::Make_(const CResRef& reference)
{
    if (!env) {
        error = kUlvraErrInvalidParameter;
        return;
    }
    if (!env->IsValid()) {
        error = env->Result() ? env->Result() : long(kUlvraErrFailedCreation);
        return;
    }
    // The count is known from the file without holding the storage.
    const CResourceSet& set = env->Resources();
    const CResTextList* list = reference.ByName() ? set.TextList(std::string_view(reference.Name()))
                                                  : set.TextList(reference.Identity());
    if (!list) {
        error = kUlvraErrNotFound;
        return;
    }
    entries = list->Entries();
    storage = new CSubscriber(CSuCreation(env, 0, 0));
    if (!storage) {
        error = kUlvraErrOutOfMemory;
        return;
    }
    if (!storage->IsValid()) {
        error = kUlvraErrFailedCreation;
        return;
    }
    if (!storage->Subscribe(CSuParms(1, reference))) {
        error = storage->SmResult() ? storage->SmResult() : long(kUlvraErrFailedCreation);
        return;
    }
}

CIxText::~CIxText() { delete storage; }

bool CIxText::IsValid() const { return error == 0 && storage && storage->IsValid(); }

const char* CIxText::Text(long entry) const
{
    if (!storage || !storage->IsHeld() || entry < 0 || entry >= entries)
        return nullptr;
    // The stored form is ours, but it came back through a file: every
    // offset is checked against the block before it is used.
    const auto* block = reinterpret_cast<const unsigned char*>(storage->Get());
    const uint64_t size = storage->Size();
    uint32_t count = 0, at = 0;
    if (!block || size < 4)
        return nullptr;
    std::memcpy(&count, block, 4);
    if (uint64_t(entry) >= count || 4 + 4 * uint64_t(count) > size)
        return nullptr;
    std::memcpy(&at, block + 4 + 4 * uint64_t(entry), 4);
    if (at >= size || !std::memchr(block + at, 0, size_t(size - at)))
        return nullptr;
    return reinterpret_cast<const char*>(block + at);
}

CIxTxHolder::CIxTxHolder(CIxText* list, unsigned char quiet)
    : CHolder(list ? list->Storage() : nullptr, 0, 0, quiet ? &QuietErrorP : nullptr, 1), list(list)
{
    if (list && IsHeld())
        ++list->uses;
}

long CIxTxHolder::Error() const
{
    if (IsHeld())
        return kUlvraNoError;
    if (!list)
        return kUlvraErrInvalidParameter;
    if (!list->Storage())
        return list->Error() ? list->Error() : long(kUlvraErrFailedCreation);
    return list->Storage()->SmResult() ? list->Storage()->SmResult() : long(kUlvraErrGeneric);
}

CIxString::CIxString(const char* defaultText, long entry, const char* listName, CResourceEnv* env)
    : text(defaultText ? defaultText : "")
{
    if (!env)
        env = CResourceEnv::ApplicationEnv();
    if (!env || !listName)
        return;
    CIxText list(env, listName, entry);
    if (!list.IsValid())
        return;
    CIxTxHolder hold(&list);
    if (!hold.IsHeld())
        return;
    if (const char* found = list.Text(entry)) {
        text = found;
        this->found = true;
    }
}
