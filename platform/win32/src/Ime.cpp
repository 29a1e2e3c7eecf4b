#include "Presenter.h"
#include "WindowSystem.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Ime.h"
#include "win32/Win32Input.h"

namespace win32 {
namespace {

struct InputContext {
    uint32_t magic = 0x494D4343;
    bool open = false;
    std::string composition;
};

struct ImeState {
    HWND window = nullptr;
    InputContext context;
};

thread_local ImeState tIme;

InputContext* Context(HIMC h)
{
    auto* c = reinterpret_cast<InputContext*>(h);
    return c == &tIme.context ? c : nullptr;
}

LRESULT ImeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(w, message, wParam, lParam);
}

}  // namespace
}  // namespace win32

using namespace win32;

HWND ImmGetDefaultIMEWnd(HWND window)
{
    if (!IsWindow(window))
        return nullptr;
    if (tIme.window && IsWindow(tIme.window))
        return tIme.window;
    WNDCLASSA wc{};
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, "IME", &existing)) {
        wc.lpfnWndProc = ImeProc;
        wc.lpszClassName = "IME";
        RegisterClassA(&wc);
    }
    tIme.window = CreateWindowExA(0, "IME", "Default IME", WS_POPUP | WS_DISABLED, 0, 0, 1, 1, nullptr, nullptr,
                                  nullptr, nullptr);
    return tIme.window;
}

HIMC ImmGetContext(HWND window)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HIMC>(&tIme.context);
}

BOOL ImmReleaseContext(HWND, HIMC context) { return Context(context) ? TRUE : FALSE; }

BOOL ImmSetOpenStatus(HIMC context, BOOL open)
{
    InputContext* c = Context(context);
    if (!c)
        return FALSE;
    c->open = open != FALSE;
    if (!c->open)
        c->composition.clear();
    PresenterTextInput(c->open);
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC context)
{
    InputContext* c = Context(context);
    return c && c->open ? TRUE : FALSE;
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD)
{
    InputContext* c = Context(context);
    if (!c || action != NI_COMPOSITIONSTR)
        return FALSE;
    switch (index) {
    case CPS_COMPLETE: {
        std::string text;
        text.swap(c->composition);
        if (!text.empty())
            Win32InjectText(text.c_str());
        return TRUE;
    }
    case CPS_CANCEL:
    case CPS_REVERT:
        c->composition.clear();
        return TRUE;
    case CPS_CONVERT:
        return TRUE;
    default:
        return FALSE;
    }
}

void Win32InjectComposition(const char* utf8)
{
    if (tIme.context.open)
        tIme.context.composition = utf8 ? utf8 : "";
}
