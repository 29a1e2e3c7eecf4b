// The application object of the benchmarks that read and write pictures:
// the test application with large pools and a discard environment for the
// pictures.
#pragma once

#include "TestAppl.h"

#include "foundation/CSpoolSys.h"

class BenchAppl : public orvane::test::TestAppl {
public:
    BenchAppl()
        : TestAppl(CApplParms("bench", 64ul << 20, 64ul << 20, 1ul << 30))
    {
        env = new CDiscardEnv();
        discardEnv = env;
    }
    ~BenchAppl() override
    {
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};
