#include "shell/WinMain.h"

#include "shell/CZavideza.h"

#include <foundation/CWindowsEnv.h>
#include <foundation/UlvraSys.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
// A stop asked for before the program's window could take it.
std::atomic<bool> gStopAsked{false};

void CloseProgram(CPlatform& app)
{
    if (app.AppMenuBar())
        PostMessageA(app.AppMenuBar(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

constexpr unsigned long kObjectsExtra = 0x200000;
constexpr unsigned long kSpObjects = 0x80000;
constexpr unsigned long kDataFloor = 0x1000000;
}  // namespace

CPlatformParms OrvanePlatformParms(unsigned long physicalMemory, HINSTANCE instance)
{
    const unsigned long objects = physicalMemory / 32 + kObjectsExtra;
    // Whole bytes, never below zero, whatever the machine reports.
    const unsigned long rest = physicalMemory > objects + kSpObjects ? physicalMemory - objects - kSpObjects : 0;
    const unsigned long data = std::max(rest / 2, kDataFloor);
    return CPlatformParms(CZavideza::kTitle, objects, kSpObjects, data, instance, nullptr, CZavideza::kIconId, 0);
}

bool EnoughPhysicalMemory(unsigned long physicalMemory) { return physicalMemory >= kMinimumPhysicalMemory; }

std::string CommandLineOf(int argc, const char* const* argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        if (argument.empty())
            continue;
        if (argument[0] != '/') {
            std::error_code failed;
            const std::filesystem::path whole = std::filesystem::absolute(argument, failed);
            if (!failed)
                argument = whole.lexically_normal().string();
        }
        if (!commandLine.empty())
            commandLine += ' ';
        if (argument.find_first_of(" \t") != std::string::npos)
            commandLine += '"' + argument + '"';
        else
            commandLine += argument;
    }
    return commandLine;
}

bool DisplayForTheProgram()
{
    // A headless run is one asked for; any other shows the program on a
    // display, or nowhere while its loop runs on.
    const char* presenter = std::getenv("ORVANE_PRESENTER");
    if (presenter && std::strcmp(presenter, "headless") == 0)
        return true;
    return Win32ActivePresenter() != kWin32PresenterHeadless;
}

bool BringRunningInstanceForward()
{
    HWND running = FindWindowA(CPlatform::classname, CZavideza::kTitle);
    if (!running)
        return false;
    SendMessageA(running, WM_USER, 0, 0);
    ShowWindow(running, SW_SHOWMAXIMIZED);
    SetForegroundWindow(running);
    return true;
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    UlvraSysInitialize_(0, 0);
    gStopAsked = false;
    if (BringRunningInstanceForward()) {
        UlvraSysTerminate_(0);
        return 0;
    }
    if (!DisplayForTheProgram()) {
        std::fputs("Orvane needs a display: none could be opened (DISPLAY or WAYLAND_DISPLAY names the X or Wayland "
                   "display to use; ORVANE_PRESENTER=headless runs it without one, unseen).\n",
                   stderr);
        UlvraSysTerminate_(0);
        return 1;
    }
    const unsigned long physical = CWindowsEnv::PhysicalMemory();
    if (!EnoughPhysicalMemory(physical))
        Fatality_(__FILE__, __LINE__, "Not enough physical memory to run this application.");
    auto* app = new CZavideza(OrvanePlatformParms(physical, instance), commandLine);
    // A signal while the object was being made closes it as soon as it runs.
    if (app && gStopAsked.exchange(false))
        CloseProgram(*app);
    if (app)
        app->Run();
    delete app;
    UlvraSysTerminate_(0);
    return 0;
}

BOOL StopOnConsoleSignal(DWORD)
{
    // Also while the application object is still being made (its classes
    // are not all there yet): a stop then must not kill it half built and
    // leave its scratch files behind.
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return FALSE;
    gStopAsked = true;
    if (auto* app = dynamic_cast<CPlatform*>(appl))
        CloseProgram(*app);
    return TRUE;
}
