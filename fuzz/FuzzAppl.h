// The application a harness's reader works in: the test application with a
// discard environment of its own and the pointer primitives not logged (a
// fuzzing run would only grow the log).
#pragma once

#include "FuzzReach.h"
#include "FuzzReader.h"
#include "TestAppl.h"

#include <foundation/CSpoolSys.h>

#include <cstddef>
#include <cstdint>

class CFuzzAppl : public orvane::test::TestAppl {
public:
    explicit CFuzzAppl(const CApplParms& parms) : TestAppl(parms)
    {
        logPrimitives = false;
        discardEnv = &discard;
    }
    ~CFuzzAppl() override { discardEnv = nullptr; }

private:
    CDiscardEnv discard;
};

// The same with a spool environment for the images a program reader makes
// (also the objects' one when spObjects); what the reader would tell the
// user is dropped.
class CSpoolFuzzAppl : public CFuzzAppl {
public:
    CSpoolFuzzAppl(const char* name, bool spObjects)
        : CFuzzAppl(CApplParms(name, 16ul << 20, 32ul << 20, 64ul << 20))
    {
        spool = new CSpoolEnv();
        spoolEnv = spool;
        if (spObjects)
            spObjectsEnv = spool;
    }
    void NotifyError(const char*) override {}

private:
    CSpoolEnv* spool;
};

// The application of a harness whose reader makes image links: one spool
// environment, sorted by access, holds both the spooled and the objects'
// memory.
class CLinkFuzzAppl : public CFuzzAppl {
public:
    explicit CLinkFuzzAppl(const char* name) : CFuzzAppl(CApplParms(name, 16ul << 20, 16ul << 20, 64ul << 20))
    {
        spool = new CSpoolEnv(nullptr, nullptr, CDynParms(256, 128), CSpoolSys::kSortByAccess, 1);
        spoolEnv = spObjectsEnv = spool;
    }
    ~CLinkFuzzAppl() override
    {
        spoolEnv = spObjectsEnv = nullptr;
        delete spool;
    }

private:
    CSpoolEnv* spool;
};

// The whole harness of a program reader that takes its picture from a file.
template <typename Reader>
int FuzzProgramReaderOnFile(const uint8_t* data, size_t size, const char* name, bool spObjects)
{
    static CSpoolFuzzAppl* appl = [&] {
        UlvraSysInitialize_(0, 1);
        return new CSpoolFuzzAppl(name, spObjects);
    }();
    CTmpFile bytes;
    if (!appl || !FuzzWriteClosed(bytes, data, size))
        return 0;
    Reader reader(bytes.FileSpec(), 16);
    if (FuzzReadEveryRow(reader))
        FuzzReached();
    return 0;
}
