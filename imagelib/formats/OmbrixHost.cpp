#include "OmbrixHost.h"

#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

namespace {

long NoFolder(const char*, CFileSp&) { return kUlvraErrInvalidParameter; }

bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

void DebugError(const char* text)
{
    OutputDebugStringA(text ? text : "");
    OutputDebugStringA("\r\n");
}

void NoPointer(bool) {}
void NoRepaint() {}
HWND NoWindow() { return nullptr; }

constexpr SOmbrixHost kDefaults{NoFolder, EscapeDown, DebugError, NoPointer, NoRepaint, NoWindow};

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
}
