// Rewriting the entries of one kind of a Show Page archive (a page's text
// entries) so that a write that fails part way leaves the old page
// readable. The entries of the kind are listed when the rewrite starts and
// stay in the file while the new ones are written; Commit frees them. A
// rewrite that ends without Commit frees instead the entries of the kind
// made since it started, so that the archive holds the old entries of the
// kind and only those.
//
//   CEntryRewrite rewrite(archive, CImArchive::kKindData);
//   if (long err = rewrite.Error()) return err;
//   ... write the new entries and the fixed entries that name them ...
//   return rewrite.Commit();
#pragma once

#include <foundation/CDynTable.h>

class CImArchive;

class CEntryRewrite {
public:
    CEntryRewrite(CImArchive& archive, long kind);
    CEntryRewrite(const CEntryRewrite&) = delete;
    CEntryRewrite& operator=(const CEntryRewrite&) = delete;
    ~CEntryRewrite();

    // Listing the old entries: 0, 9 without memory, or the archive's error.
    // A rewrite that could not list them frees nothing, ever.
    long Error() const { return err; }
    // Frees the old entries and marks the archive modified: the first
    // error, after trying all. Later calls do nothing.
    long Commit();
    const CDynTable<long>& OldEntries() const { return old; }

private:
    void Discard_();

    CImArchive& archive;
    long kind;
    CDynTable<long> old;
    long err = 0;
    bool ended = false;
};
