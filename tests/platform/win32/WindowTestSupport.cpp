#include "WindowTestSupport.h"

namespace orvane::test {

WindowTest* WindowTest::current = nullptr;

void WindowTest::SetUp()
{
    Win32SelectPresenter(kWin32PresenterHeadless);
    Win32ResetWindows();
    Win32ResetInput();
    Win32SetDesktopSize(0, 0);
    Win32SetWorkArea(nullptr);
    current = this;
    for (auto [name, style] : {std::pair{"recorder", 0u}, {"recorder owndc", CS_OWNDC | CS_DBLCLKS}}) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = name;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        RegisterClassA(&wc);
    }
}

void WindowTest::TearDown()
{
    Win32ResetWindows();
    Win32ResetInput();
    UnregisterClassA("recorder", nullptr);
    UnregisterClassA("recorder owndc", nullptr);
    current = nullptr;
}

HWND WindowTest::Make(DWORD style, RECT r, HWND owner, DWORD exStyle, bool ownDC)
{
    return CreateWindowExA(exStyle, ownDC ? "recorder owndc" : "recorder", "test", style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
}

std::vector<Received> WindowTest::Got(UINT message) const
{
    std::vector<Received> out;
    for (auto& r : received)
        if (message == 0 || r.message == message)
            out.push_back(r);
    return out;
}

void WindowTest::Pump()
{
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

LRESULT WindowTest::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!current)
        return DefWindowProcA(window, message, wParam, lParam);
    current->received.push_back({window, message, wParam, lParam});
    auto it = current->answers.find(message);
    if (it != current->answers.end())
        return it->second(window, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace orvane::test
