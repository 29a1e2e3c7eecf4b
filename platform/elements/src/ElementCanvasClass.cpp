#include "ElementCanvasClass.h"

#include <foundation/CPlatform.h>

#include <win32/Win32.h>

namespace {
constexpr const char* kClassName = "ulvra element canvas";
}  // namespace

const char* ElementCanvasClass()
{
    // Registered once for the process: the window procedure is the
    // platform's shared one, which finds the application in each window.
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, kClassName, &wc))
        return kClassName;
    CPlatform* app = CPlatform::Appl();
    wc.style = CS_BYTEALIGNCLIENT | CS_OWNDC | CS_DBLCLKS;
    wc.lpfnWndProc = CPlatform::AppWindowProc();
    wc.hInstance = app ? app->AppInstance() : nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    return kClassName;
}
