// The program's application object for tests: the real class, with a spool
// environment of its own for the element layer's pictures and the spooled
// tables (a run makes its own before the program builds its canvases), its
// own environment and texts from the data folder beside the test program,
// and a guard that ends a modal loop nobody answers, so that a broken test
// fails instead of hanging.
#pragma once

#include "shell/CZavideza.h"
#include "shell/WinMain.h"

#include <elements/CElement.h>
#include <elements/CResourceEnv.h>

#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class TestZavideza : public CZavideza {
public:
    static CPlatformParms Parms() { return OrvanePlatformParms(256ul << 20, GetModuleHandleA(nullptr)); }

    explicit TestZavideza(const char* commandLine = nullptr) : CZavideza(Parms(), commandLine)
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

    // Called from each pass of the main loop of a run, and of a nested loop.
    std::function<void()> onProcess;
    std::function<void()> onNested;

    void Process() override
    {
        if (Nesting() == 0 && onProcess)
            onProcess();
        if (Nesting() > 0 && onNested)
            onNested();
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
    // The run's start and end, as CAppl::Run calls them.
    using CZavideza::RunBegin;
    using CZavideza::RunEnd;
};

// What the presenter shows, read back from it as the display has it (the
// headless display keeps the desktop at scale 1).
struct ShownDisplay {
    std::vector<DWORD> pixels;
    int width = 0;
    int height = 0;

    // Once the program has taken its messages, which shows what was drawn.
    static ShownDisplay Read()
    {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        return AsItIs();
    }
    // As it is now, nothing shown for the read.
    static ShownDisplay AsItIs()
    {
        ShownDisplay shown;
        if (!Win32ReadDisplay(nullptr, 0, &shown.width, &shown.height) || shown.width <= 0 || shown.height <= 0)
            return shown;
        shown.pixels.resize(size_t(shown.width) * size_t(shown.height));
        if (!Win32ReadDisplay(shown.pixels.data(), shown.pixels.size(), &shown.width, &shown.height))
            shown.pixels.clear();
        return shown;
    }
    // 0x00RRGGBB; 0xFF000000 outside what was read.
    uint32_t At(const C2iVector& p) const
    {
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height || pixels.empty())
            return 0xFF000000u;
        return pixels[size_t(p.y) * size_t(width) + size_t(p.x)] & 0xFFFFFFu;
    }
    // The pixels of a desktop rectangle within a few levels of a colour in
    // each channel: the full-strength parts of text drawn in it.
    long CountNear(const CiRect& r, uint32_t colour, int within = 24) const
    {
        long n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                uint32_t c = At(C2iVector(x, y));
                if (c > 0xFFFFFFu)
                    continue;
                bool near = true;
                for (int shift : {0, 8, 16})
                    near = near && std::abs(int((c >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= within;
                n += near ? 1 : 0;
            }
        return n;
    }
};

// An element's rectangle on the desktop.
inline CiRect DesktopRect(const CElement* e) { return e->LocalToUlvraDesktop(e->LocalLocation()); }

// A clean window system, the application object (an App), and the dialogs
// answered by a script that keeps what message boxes said.
template <typename App>
class ZavidezaTestOf : public testing::Test {
protected:
    void SetUp() override
    {
        Win32SelectPresenter(kWin32PresenterHeadless);
        Win32ResetWindows();
        Win32ResetInput();
        Win32SetDesktopSize(640, 480);
        Win32SetDialogScript(&Answer, this);
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<App>();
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
            static_cast<ZavidezaTestOf*>(self)->messages.emplace_back(request->text ? request->text : "");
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

    std::unique_ptr<App> app;
    std::vector<std::string> messages;
};

using ZavidezaTest = ZavidezaTestOf<TestZavideza>;

// The user's folders for one run: its settings and scratch files.
class ScopedFolders {
public:
    ScopedFolders()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            const char* was = std::getenv(name);
            saved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
            std::filesystem::create_directories(root.Path() / name);
            setenv(name, (root.Path() / name).c_str(), 1);
        }
    }
    ~ScopedFolders()
    {
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Every file left below the scratch folders.
    std::vector<std::string> Left() const
    {
        std::vector<std::string> left;
        for (const char* name : {"XDG_CACHE_HOME", "TMPDIR"})
            for (auto& entry : std::filesystem::recursive_directory_iterator(root.Path() / name))
                left.push_back(entry.path().string());
        return left;
    }

private:
    TempDir root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};


}  // namespace orvane::test
