// A window of the class the library posts dropped files to. The drop
// messages a message loop dispatches to it are kept, in order, for the test
// to take (and free) their blocks.
#pragma once

#include <win32/Win32.h>

#include <vector>

namespace orvane::test {

inline std::vector<LPARAM>& DispatchedDrops()
{
    static std::vector<LPARAM> drops;
    return drops;
}

inline LRESULT DropCanvasProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DROPFILES) {
        DispatchedDrops().push_back(lp);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// A new canvas (null when the window layer refused it), no drops kept yet;
// the caller destroys it.
inline HWND CreateDropCanvas()
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, "CCanvas", &wc)) {
        wc.lpfnWndProc = DropCanvasProc;
        wc.lpszClassName = "CCanvas";
        RegisterClassA(&wc);
    }
    HWND canvas = CreateWindowExA(0, "CCanvas", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Another test may have made the class with a procedure of its own.
    if (canvas)
        SetWindowLongPtrA(canvas, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&DropCanvasProc));
    DispatchedDrops().clear();
    return canvas;
}

}  // namespace orvane::test
