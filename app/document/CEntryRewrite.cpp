/*
 * Compares the entry list taken at the start with one taken later to decide what to free: Commit
 * frees the old entries, the destructor's Discard_ those made since.
 */
#include "document/CEntryRewrite.h"

#include "document/CImArchive.h"

#include <foundation/UlvraErrors.h>

#include <algorithm>

namespace {

const CDynParms kIndexParms(0, 32, 1.0f);

}  // namespace

CEntryRewrite::CEntryRewrite(CImArchive& target, long entryKind) : archive(target), kind(entryKind), old(kIndexParms)
{
    err = old.IsValid() ? archive.CollectEntriesOfKind(kind, old) : long(kUlvraErrOutOfMemory);
    ended = err != kUlvraNoError;
}

CEntryRewrite::~CEntryRewrite()
{
    if (!ended)
        Discard_();
}

long CEntryRewrite::Commit()
{
    if (ended)
        return err;
    // Set before the freeing, so that the destructor does not discard the new entries when this
    // fails.
    ended = true;
    return archive.FreeEntries(old, true);
}

void CEntryRewrite::Discard_()
{
    ended = true;
    CDynTable<long> now(kIndexParms);
    if (!now.IsValid() || archive.CollectEntriesOfKind(kind, now))
        return;
    CDynTable<long> made(kIndexParms);
    if (!made.IsValid())
        return;
    // Both lists come in entry order.
    const long* begin = old.Count() ? old.Items() : nullptr;
    const long* end = begin ? begin + old.Count() : nullptr;
    // Old 2, 5 and now 2, 3, 5, 7 give made 3, 7.
    for (unsigned long i = 0; i < now.Count(); ++i)
        if (!std::binary_search(begin, end, now[i]) && !made.AddItems(&now[i], 1))
            return;
    archive.FreeEntries(made, true);
}
