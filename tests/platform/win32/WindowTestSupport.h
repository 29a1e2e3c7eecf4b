// A clean window system per test, and a window class whose procedure
// records what it is sent and answers what a test tells it to.
#pragma once

#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace orvane::test {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class (CS_OWNDC | CS_DBLCLKS when asked).
    HWND Make(DWORD style = WS_POPUP | WS_VISIBLE, RECT r = {0, 0, 100, 80}, HWND owner = nullptr,
              DWORD exStyle = 0, bool ownDC = false);
    // The messages received, in order, with the given number (0 = all).
    std::vector<Received> Got(UINT message = 0) const;
    void Forget() { received.clear(); }
    // Takes and dispatches everything waiting.
    void Pump();

    // Answers for a message instead of DefWindowProcA.
    std::map<UINT, std::function<LRESULT(HWND, WPARAM, LPARAM)>> answers;
    std::vector<Received> received;

    static WindowTest* current;
    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace orvane::test
