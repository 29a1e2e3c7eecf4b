// The program's reader of movies: the bytes as an AVI file, parsed as the
// image library parses a picture (frame 0 made opaque), then every row read.
#include "TestAppl.h"

#include "document/CShowMovieGrabber.h"

#include "FuzzReach.h"
#include "FuzzReader.h"

#include <foundation/CSpoolSys.h>

#include <cstdint>

namespace {

// The spool environments the frame lives in; what the frame grabber would
// tell the user is dropped.
class CFuzzAppl : public orvane::test::TestAppl {
public:
    CFuzzAppl() : TestAppl(CApplParms("moviereader fuzz", 16ul << 20, 32ul << 20, 64ul << 20))
    {
        spool = new CSpoolEnv();
        discard = new CDiscardEnv();
        spoolEnv = spool;
        spObjectsEnv = spool;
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
    CShowMovieGrabber reader(bytes.FileSpec(), 16);
    if (FuzzReadEveryRow(reader))
        FuzzReached();
    return 0;
}
