// A test with the image library's format registry built over an
// application whose discard environment the format fronts make images in.
#pragma once

#include "OmbrixTestHost.h"
#include "TestAppl.h"

#include "formats/COmbrix_InternalRW.h"

#include "foundation/CMemPool.h"
#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

class DiscardAppl : public TestAppl {
public:
    explicit DiscardAppl(const char* name) : TestAppl(CApplParms(name, 16ul << 20, 16ul << 20, 64ul << 20))
    {
        env = new CDiscardEnv();
        discardEnv = env;
    }
    ~DiscardAppl() override
    {
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};

class FormatRegistryTest : public ::testing::Test {
protected:
    explicit FormatRegistryTest(const char* name) : name(name) {}
    void SetUp() override
    {
        // The application brings its own pools.
        if (CMemPool::Data())
            CMemPool::Terminate();
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<DiscardAppl>(name);
        host = std::make_unique<CTestOmbrixHost>();
        host->InstallDataFile();
        COmbrix_InternalRW::BuildFormatRegistry("", "", false);
    }
    void TearDown() override
    {
        host.reset();
        appl.reset();
        UlvraSysTerminate_(0);
    }

    const char* name;
    std::unique_ptr<DiscardAppl> appl;
    std::unique_ptr<CTestOmbrixHost> host;
};

}  // namespace orvane::test
