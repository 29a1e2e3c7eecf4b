// The program's application object for tests: the real class, with a spool
// environment of its own for the element layer's pictures and the spooled
// tables (a run makes its own before the program builds its canvases), its
// own environment and texts from the data folder beside the test program,
// and a guard that ends a modal loop nobody answers, so that a broken test
// fails instead of hanging.
#pragma once

#include "shell/CZavideza.h"
#include "shell/WinMain.h"

#include <elements/CResourceEnv.h>

#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class TestZavideza : public CZavideza {
public:
    static CPlatformParms Parms() { return OrvanePlatformParms(256ul << 20, GetModuleHandleA(nullptr)); }

    TestZavideza() : CZavideza(Parms())
    {
        objects = std::make_unique<CSpoolEnv>(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        spObjectsEnv = objects.get();
        spoolEnv = objects.get();
    }
    ~TestZavideza() override
    {
        TakeDownRoomSystem();
        ReleaseResEnv();
        spObjectsEnv = nullptr;
        spoolEnv = nullptr;
    }

    // Passes of a nested loop after which it is ended from outside.
    unsigned long nestedLimit = 20000;
    unsigned long nestedPasses = 0;
    bool stopped = false;
    std::vector<UINT> windowsMessages;
    std::unique_ptr<CSpoolEnv> objects;

    // Called from each pass of the main loop of a run.
    std::function<void()> onProcess;

    void Process() override
    {
        if (Nesting() == 0 && onProcess)
            onProcess();
        if (Nesting() > 0 && ++nestedPasses >= nestedLimit) {
            nestedPasses = 0;
            StopNested();
        }
    }
    void Stop() override
    {
        stopped = true;
        CZavideza::Stop();
    }
    long DispatchWindowsMessage(CPlatformData& data) override
    {
        windowsMessages.push_back(data.Message());
        return CZavideza::DispatchWindowsMessage(data);
    }

    using CHostUlvraApp::BringUpRoomSystem;

};

// A clean window system, the application object, and the dialogs answered
// by a script that keeps what message boxes said.
class ZavidezaTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32SelectPresenter(kWin32PresenterHeadless);
        Win32ResetWindows();
        Win32ResetInput();
        Win32SetDesktopSize(640, 480);
        Win32SetDialogScript(&Answer, this);
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<TestZavideza>();
        ASSERT_TRUE(app->IsValid());
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_NE(CResourceEnv::ApplicationEnv(), nullptr) << "keloos/data/Orvane.dat beside the test program";
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        app.reset();
        UlvraSysTerminate_(0);
        Win32SetDialogScript(nullptr, nullptr);
        Win32UseSystemClock();
        Win32ResetWindows();
        Win32ResetInput();
        Win32SetDesktopSize(0, 0);
    }
    static void Answer(Win32DialogRequest* request, void* self)
    {
        if (request->kind == kWin32MessageBox)
            static_cast<ZavidezaTest*>(self)->messages.emplace_back(request->text ? request->text : "");
        request->button = IDOK;
    }
    // The room system as a run brings it up, the splash's wait on the test
    // clock.
    void BringUp()
    {
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
    }

    std::unique_ptr<TestZavideza> app;
    std::vector<std::string> messages;
};

}  // namespace orvane::test
