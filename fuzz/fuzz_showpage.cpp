// Show Pages: the bytes as a file, read as a show reads a page (page header,
// element list, every text with its stored glyphs drawn, the background
// picture), then opened for writing: a rewrite of the text entries that
// fails (its new entry taken away again), then every text entry and the
// picture freed, which walks the entries' links.
#include "ShowPageWalk.h"
#include "document/CEntryRewrite.h"
#include "FuzzAppl.h"

#include "FuzzReach.h"
#include "FuzzReader.h"

#include <foundation/CSpoolSys.h>

#include <cstdint>

namespace {

// The spool environments the page's images live in; errors the archive
// would show the user are dropped.
class CShowPageFuzzAppl : public CFuzzAppl {
public:
    CShowPageFuzzAppl() : CFuzzAppl(CApplParms("showpage fuzz", 16ul << 20, 32ul << 20, 64ul << 20))
    {
        spool = new CSpoolEnv();
        spoolEnv = spool;
    }
    void NotifyError(const char*) override {}

private:
    CSpoolEnv* spool;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CShowPageFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CShowPageFuzzAppl;
    }();
    CTmpFile bytes;
    if (!appl || !FuzzWriteClosed(bytes, data, size))
        return 0;
    orvane::test::SShowPageRead read;
    if (orvane::test::ReadShowPage(bytes.FileSpec(), read) == 0 && read.texts > 0)
        FuzzReached();
    CImArchive writable(bytes.FileSpec(), CFile::kReadWrite);
    if (!writable.IsValid())
        return 0;
    {
        CEntryRewrite rewrite(writable, CImArchive::kKindData);
        CMemBlock entry(8, CMemPool::Objects());
        long index = 0;
        if (!rewrite.Error() && entry.IsValid()) {
            entry.Zero();
            writable.AddData(entry, index, CImArchive::kKindData);
        }
    }
    writable.FreeAllOfKind(CImArchive::kKindData);
    for (long index = 1; index < 64; ++index)
        writable.FreeEntry(index, true);
    return 0;
}
