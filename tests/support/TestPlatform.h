// The Win32 application object for tests: the real dispatcher windows,
// dispatcher and queries, with the scratch-location and path operations
// answered from plain fields, and a run that ends after a set number of
// passes. Only for test programs that link the framework.
#pragma once

#include "foundation/CFileSp.h"
#include "foundation/CPlatform.h"
#include "foundation/UlvraSys.h"

#include <win32/Win32.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

class TestPlatform : public CPlatform {
public:
    static CPlatformParms DefaultParms(const char* name = "orvane test", unsigned char installMenu = 0)
    {
        return CPlatformParms(name, 8ul << 20, 8ul << 20, 8ul << 20, GetModuleHandleA(nullptr), nullptr, 0,
                              installMenu);
    }

    explicit TestPlatform(const CPlatformParms& parms = DefaultParms()) : CPlatform(parms) {}
    ~TestPlatform() override = default;

    // Called from each Process; the main run stops after stopAfter passes
    // when nothing stops it first (0: never).
    std::function<void()> onProcess;
    unsigned long stopAfter = 8;
    unsigned long passes = 0;

    using CPlatform::DefaultKeyProcessing;
    using CPlatform::heart_;

    void Process() override
    {
        ++passes;
        if (onProcess)
            onProcess();
        if (stopAfter && passes >= stopAfter && Nesting() == 0)
            Stop();
    }

    long EnvLocSet_(const CFileSp&) override { return kUlvraErrNotImplemented; }
    long EnvLocRestore_() override { return kUlvraNoError; }
    char* EnvLocVolume_(const CFileSp*) override { return enlovol_; }
    char* EnvLocDirectory_(const CFileSp*) override { return enlodir_; }
    long ResolvePersRelative(const char*, CFileSp&) override { return kUlvraErrInvalidPath; }
    long ResolveApplRelative(const char*, CFileSp&) override { return kUlvraErrInvalidPath; }
};

}  // namespace orvane::test
