// The application a harness's reader works in: the test application with a
// discard environment of its own and the pointer primitives not logged (a
// fuzzing run would only grow the log).
#pragma once

#include "TestAppl.h"

#include <foundation/CSpoolSys.h>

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
