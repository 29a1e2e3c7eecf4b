// The program's reader of text pages: the bytes as a Show Page file, parsed
// as the image library parses a picture (the page read and drawn at
// 640 x 480), then every row read.
#include "TestAppl.h"

#include "document/CShowPageReader.h"

#include "FuzzReach.h"
#include "FuzzReader.h"

#include <foundation/CSpoolSys.h>

#include <cstdint>

namespace {

// The spool environments the page's images live in; what the page would
// tell the user is dropped.
class CFuzzAppl : public orvane::test::TestAppl {
public:
    CFuzzAppl() : TestAppl(CApplParms("pagereader fuzz", 16ul << 20, 32ul << 20, 64ul << 20))
    {
        spool = new CSpoolEnv();
        discard = new CDiscardEnv();
        spoolEnv = spool;
        discardEnv = discard;
    }
    void NotifyError(const char*) override {}

private:
    CSpoolEnv* spool;
    CDiscardEnv* discard;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CFuzzAppl;
    }();
    CTmpFile bytes;
    if (!appl || !FuzzWriteClosed(bytes, data, size))
        return 0;
    CShowPageReader reader(bytes.FileSpec(), 16);
    if (FuzzReadEveryRow(reader))
        FuzzReached();
    return 0;
}
