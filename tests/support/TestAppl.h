// An application object for tests: the platform's part answered from plain
// fields that tests set, with every step of the run, every pointer primitive
// and every error message written to a log. Only for test programs that link
// the framework.
#pragma once

#include "foundation/CAppl.h"
#include "foundation/CFileSp.h"
#include "foundation/CPlatformData.h"
#include "foundation/CVector.h"
#include "foundation/CiRect.h"
#include "foundation/UlvraSys.h"

#include <win32/Win32.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {

class TestAppl : public CAppl {
public:
    static CApplParms DefaultParms(const char* name = "orvane test")
    {
        return CApplParms(name, 8ul << 20, 8ul << 20, 8ul << 20);
    }

    explicit TestAppl(const CApplParms& parms = DefaultParms()) : CAppl(parms) {}
    ~TestAppl() override = default;

    // What happened, in order: run steps by name, "reset_p" and the other
    // primitives, "Process".
    std::vector<std::string> log;
    std::vector<std::string> errors;
    // Called from the run step of that name (after logging it), for example
    // to stop the run there.
    std::function<void(const std::string& step)> onStep;
    // Called from each Process; the loop stops after stopAfter passes of
    // the main run when no hook stops it first (0: never).
    std::function<void()> onProcess;
    unsigned long stopAfter = 1;
    unsigned long passes = 0;
    bool logPrimitives = true;

    // The platform's state as tests set it.
    bool front = true;
    std::set<unsigned long> keysDown;
    bool control = false;
    bool shift = false;
    C2iVector pointer;
    CiRect menuBar{0, 0, 20, 640};
    std::string persFolder;
    bool cursorHidden = false;
    bool cursorBusy = false;

    using CAppl::DefaultKeyProcessing;
    using CAppl::heart_;
    using CAppl::RunningLoop;

    // A file name in persFolder (which must end with the separator).
    long ResolvePersRelative(const char* name, CFileSp& spec) override
    {
        if (persFolder.empty())
            return kUlvraErrInvalidPath;
        return spec.Set((persFolder + name).c_str());
    }
    long ResolveApplRelative(const char* name, CFileSp& spec) override { return ResolvePersRelative(name, spec); }

    void NotifyError(const char* text) override
    {
        errors.push_back(text);
        // Death tests read what the child showed from its error output.
        OutputDebugStringA("NotifyError: ");
        OutputDebugStringA(text);
        OutputDebugStringA("\n");
    }

protected:
    void Step(const char* name)
    {
        log.push_back(name);
        if (onStep)
            onStep(name);
    }
    void StartingExtras() override { Step("StartingExtras"); }
    void BeginEnvironmentsLoc() override { Step("BeginEnvironmentsLoc"); }
    void CreateEnvironments(const CFileSp*, const CFileSp*, const CFileSp*) override { Step("CreateEnvironments"); }
    void CreateCover() override { Step("CreateCover"); }
    void RunBegin() override { Step("RunBegin"); }
    void RunEnd() override { Step("RunEnd"); }
    void FinishingExtras() override { Step("FinishingExtras"); }
    void DestroyCover() override { Step("DestroyCover"); }
    void DestroyEnvironments() override { Step("DestroyEnvironments"); }
    void EndEnvironmentsLoc() override
    {
        Step("EndEnvironmentsLoc");
        CAppl::EndEnvironmentsLoc();
    }

    void Process() override
    {
        ++passes;
        log.push_back("Process");
        if (onProcess)
            onProcess();
        if (stopAfter && passes >= stopAfter && Nesting() == 0)
            Stop();
    }
    void Dispatch() override {}

    bool Initialize(const CApplParms&) override { return true; }
    bool Terminate() override { return true; }

    void Primitive(const char* name)
    {
        if (logPrimitives)
            log.push_back(name);
    }
    void reset_p() override { show_p(); }
    void show_p() override
    {
        Primitive("show_p");
        cursorHidden = false;
    }
    void hide_p() override
    {
        Primitive("hide_p");
        cursorHidden = true;
    }
    void setready_p() override
    {
        Primitive("setready_p");
        cursorBusy = false;
    }
    void setbusy_p() override
    {
        Primitive("setbusy_p");
        cursorBusy = true;
    }
    long heart_p() override
    {
        CPlatformData data;
        long r = Send(kKindPointer, data, 0);
        return r ? r : long(data.Message0());
    }

public:
    long EnvLocSet_(const CFileSp&) override { return kUlvraErrNotImplemented; }
    long EnvLocRestore_() override { return kUlvraNoError; }
    char* EnvLocVolume_(const CFileSp*) override { return volume; }
    char* EnvLocDirectory_(const CFileSp*) override { return directory; }

    const char* Platform() override { return "Test"; }
    bool IsFrontProcess() override { return front; }
    void WaitClick(unsigned char, unsigned char, unsigned char) override {}
    bool ButtonDown() override { return IsKeyDown(1); }
    bool ButtonStillDown() override { return ButtonDown(); }
    C2iVector PointerLoc() override { return pointer; }

    bool IsKeyDown(unsigned long key) override { return keysDown.count(key) != 0; }
    bool ShiftDown() override { return shift; }
    bool ControlDown() override { return control; }
    bool OptionDown() override { return false; }
    bool CommandDown() override { return control; }
    bool CapsLockDown() override { return false; }
    bool SpaceDown() override { return false; }
    bool EscapeDown() override { return false; }
    bool RightArrowDown() override { return false; }
    bool LeftArrowDown() override { return false; }
    bool UpArrowDown() override { return false; }
    bool DownArrowDown() override { return false; }
    bool UserCancelDown() override { return false; }

    bool ProcessingPending() override { return false; }
    bool ButtonDownsInQueue() override { return false; }
    bool KeyDownsInQueue() override { return false; }
    bool InterruptionInQueue() override { return false; }
    bool UpdatesInQueue() override { return false; }
    void FlushQueue() override {}
    CiRect UlvraDesktop() override { return CiRect(0, 0, 480, 640); }
    CiRect MenuBarRect() override { return menuBar; }

    long GetDirectory(CFileSp&, const char*) override { return kUlvraErrCancelled; }
    long GetFile(CFileSp&, const char*, const char*, const char*) override { return kUlvraErrCancelled; }
    long PutFile(CFileSp&, unsigned char& exists, const char*, const char*, const char*) override
    {
        exists = 0;
        return kUlvraErrCancelled;
    }

private:
    char volume[4] = "";
    char directory[4] = "";
};

}  // namespace orvane::test
