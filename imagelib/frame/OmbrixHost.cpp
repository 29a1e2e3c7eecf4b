#include "frame/OmbrixHost.h"

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

namespace {

// The application object answers while there is one.
long ApplFolder(const char* name, CFileSp& spec)
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->ResolveApplRelative(name, spec) : long(kUlvraErrInvalidParameter);
}

bool ApplCancelDown()
{
    if (CAppl* appl = CAppl::Appl())
        return appl->UserCancelDown();
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void ApplError(const char* text)
{
    if (CAppl* appl = CAppl::Appl()) {
        appl->NotifyError(text ? text : "");
        return;
    }
    OutputDebugStringA(text ? text : "");
    OutputDebugStringA("\r\n");
}

void ApplPointer(bool busy)
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return;
    if (busy)
        appl->SetPointerBusy();
    else
        appl->SetPointerReady();
}
void NoRepaint() {}
HWND NoWindow() { return nullptr; }
unsigned long NoSetting(unsigned long) { return 0; }

constexpr SOmbrixHost kDefaults{ApplFolder, ApplCancelDown, ApplError, ApplPointer, NoRepaint, NoWindow, NoSetting};

SOmbrixHost gHost = kDefaults;

template <typename F>
void Take(F& slot, F given, F fallback)
{
    slot = given ? given : fallback;
}

}  // namespace

const SOmbrixHost& OmbrixHost() { return gHost; }

void SetOmbrixHost(const SOmbrixHost* host)
{
    if (!host) {
        gHost = kDefaults;
        return;
    }
    Take(gHost.resolveApplRelative, host->resolveApplRelative, kDefaults.resolveApplRelative);
    Take(gHost.userCancelDown, host->userCancelDown, kDefaults.userCancelDown);
    Take(gHost.notifyError, host->notifyError, kDefaults.notifyError);
    Take(gHost.setPointerBusy, host->setPointerBusy, kDefaults.setPointerBusy);
    Take(gHost.repaintHostCanvas, host->repaintHostCanvas, kDefaults.repaintHostCanvas);
    Take(gHost.hostCanvasWindow, host->hostCanvasWindow, kDefaults.hostCanvasWindow);
    Take(gHost.exchangeHostCanvasSetting, host->exchangeHostCanvasSetting, kDefaults.exchangeHostCanvasSetting);
}
