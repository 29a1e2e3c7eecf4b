#include "WindowTestSupport.h"

namespace orvane::test {
namespace {

using Windows = WindowTest;

TEST_F(Windows, CreationParameterReachesNcCreateBeforeTheCallReturns)
{
    // The framework stores its object from WM_NCCREATE and finds it again in
    // every later message: the pointer must survive the pointer-wide slot.
    static int object;
    void* seen = nullptr;
    answers[WM_NCCREATE] = [&](HWND w, WPARAM, LPARAM l) -> LRESULT {
        seen = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        SetWindowLongA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(seen));
        return TRUE;
    };
    LONG_PTR during = 0;
    answers[WM_CREATE] = [&](HWND w, WPARAM, LPARAM) -> LRESULT {
        during = GetWindowLongA(w, GWL_USERDATA);
        return 0;
    };
    HWND w = CreateWindowExA(0, "recorder", "title", WS_POPUP, 1, 2, 3, 4, nullptr, nullptr, nullptr, &object);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seen, &object);
    EXPECT_EQ(during, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    std::vector<UINT> order;
    for (auto& r : Got())
        order.push_back(r.message);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ((std::vector<UINT>(order.begin(), order.begin() + 4)),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
}

TEST_F(Windows, CreationFailsWhenNcCreateOrCreateRefuse)
{
    for (UINT refusing : {WM_NCCREATE, WM_CREATE}) {
        answers.clear();
        answers[refusing] = [&](HWND, WPARAM, LPARAM) -> LRESULT { return refusing == WM_NCCREATE ? 0 : -1; };
        EXPECT_EQ(Make(), nullptr) << refusing;
    }
    answers.clear();
    EXPECT_EQ(CreateWindowExA(0, "no such class", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(Windows, NegativeSizesGiveAnEmptyWindowWhereAsked)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{-5000, -5000, -10000, -10000});
    ASSERT_NE(w, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, -5000);
    EXPECT_EQ(r.top, -5000);
    EXPECT_EQ(r.right, -5000);
    EXPECT_EQ(r.bottom, -5000);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(MoveWindow(w, 10, 20, -5000, -5000, TRUE));
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    int width = -1, height = -1;
    Win32WindowPixels(w, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(Windows, ClassesRegisterOnceAndStayWhileTheyHaveWindows)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "RECORDER";  // names ignore case
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND w = Make();
    EXPECT_FALSE(UnregisterClassA("recorder", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("recorder", nullptr));
    EXPECT_FALSE(UnregisterClassA("recorder", nullptr));
    EXPECT_NE(RegisterClassA(&wc), 0);
}

TEST_F(Windows, LongSlotsAndTheirErrors)
{
    HWND w = Make(WS_POPUP);
    LONG_PTR wide = LONG_PTR(0x123456789ABCDEF0ll);
    EXPECT_EQ(SetWindowLongA(w, GWL_USERDATA, wide), 0);
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), wide);
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&WindowTest::Proc));
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & LONG_PTR(WS_VISIBLE), 0);
    ShowWindow(w, SW_SHOWNA);
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & LONG_PTR(WS_VISIBLE), LONG_PTR(WS_VISIBLE));
    // No extra bytes were asked for.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(w, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLongA(reinterpret_cast<HWND>(intptr_t(0x1234)), GWL_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, TitlesAndFindWindow)
{
    HWND a = CreateWindowExA(0, "recorder", "first", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "recorder owndc", "second", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindWindowA("RECORDER", nullptr), a);
    EXPECT_EQ(FindWindowA(nullptr, "second"), b);
    EXPECT_EQ(FindWindowA("recorder", "second"), nullptr);
    EXPECT_TRUE(SetWindowTextA(a, "renamed"));
    char text[4];
    EXPECT_EQ(GetWindowTextA(a, text, sizeof text), 3);  // cut to the buffer
    EXPECT_STREQ(text, "ren");
    EXPECT_EQ(GetWindowTextLengthA(a), 7);
    EXPECT_EQ(FindWindowA(nullptr, "renamed"), a);
    DestroyWindow(a);
    EXPECT_EQ(FindWindowA("recorder", nullptr), nullptr);
}

TEST_F(Windows, DefaultHitTest)
{
    // A captioned window 100 x 80 at (10, 10): a 3-pixel frame and a 19-pixel caption.
    HWND w = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{10, 10, 110, 90});
    HWND plain = Make(WS_POPUP | WS_VISIBLE, RECT{200, 200, 250, 250});
    struct Case {
        HWND window;
        int x, y;
        LRESULT expected;
    } cases[] = {
        {w, 50, 60, HTCLIENT}, {w, 50, 20, HTCAPTION}, {w, 11, 60, HTBORDER},
        {w, 5, 5, HTNOWHERE},  {w, 109, 89, HTBORDER}, {plain, 200, 200, HTCLIENT},
        {plain, 250, 250, HTNOWHERE},
    };
    for (auto& c : cases)
        EXPECT_EQ(DefWindowProcA(c.window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.expected) << c.x << "," << c.y;
    POINT p{0, 0};
    ClientToScreen(w, &p);
    EXPECT_EQ(p.x, 13);
    EXPECT_EQ(p.y, 32);
    ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(Windows, ZOrderKeepsTopmostWindowsAbove)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    HWND t = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, WS_EX_TOPMOST);
    auto order = [] {
        std::vector<HWND> z;
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            z.push_back(h);
        return z;
    };
    EXPECT_EQ(order(), (std::vector<HWND>{t, b, a}));
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{t, a, b}));
    // Behind a given window; and HWND_TOP cannot lift a plain window over a topmost one.
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{t, b, a}));
    SetWindowPos(t, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order().front(), t);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, t}));
    POINT inside{10, 10};
    EXPECT_EQ(WindowFromPoint(inside), a);
}

TEST_F(Windows, MinimiseAndRestoreSendTheirSizes)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 64, 48});
    Forget();
    EXPECT_TRUE(ShowWindow(w, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(w));
    auto sizes = Got(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    Forget();
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    sizes = Got(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(64, 48));
    Forget();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_FALSE(Got(WM_SIZE).empty());
    EXPECT_EQ(Got(WM_SIZE).back().wParam, SIZE_MAXIMIZED);
    ShowWindow(w, SW_SHOWNORMAL);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right, 64);
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));  // the previous visibility
}

TEST_F(Windows, DestroyTakesOwnedWindowsFirstAndDropsTheirMessages)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE);
    HWND owned = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    PostMessageA(owned, WM_USER, 1, 2);
    PostMessageA(owner, WM_USER, 3, 4);
    Forget();
    EXPECT_TRUE(DestroyWindow(owner));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : Got())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.push_back({r.window, r.message});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(owned));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(DestroyWindow(owner));
}

TEST_F(Windows, ActivationAndTheApplicationsForeground)
{
    HWND a = Make(WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetForegroundWindow(), a);
    HWND b = Make(WS_POPUP);
    Forget();
    Win32InjectAppActivation(FALSE);
    Win32InjectAppActivation(FALSE);  // no change: nothing sent
    auto apps = Got(WM_ACTIVATEAPP);
    ASSERT_EQ(apps.size(), 2u);  // one per top-level window
    EXPECT_EQ(apps[0].wParam, WPARAM(FALSE));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    Forget();
    SetForegroundWindow(b);
    apps = Got(WM_ACTIVATEAPP);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].wParam, WPARAM(TRUE));
    EXPECT_EQ(GetActiveWindow(), b);
    ASSERT_FALSE(Got(WM_ACTIVATE).empty());
}

TEST_F(Windows, MetricsFollowTheLogicalDesktop)
{
    Win32SetDesktopSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 800);
    EXPECT_EQ(work.bottom, 600);
    RECT small{0, 0, 600, 400};
    Win32SetWorkArea(&small);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 600);
    EXPECT_EQ(work.bottom, 400);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
}

TEST_F(Windows, SystemMenuItemsGreyAndReport)
{
    HWND w = Make(WS_POPUPWINDOW | WS_VISIBLE);
    HMENU sys = GetSystemMenu(w, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(EnableMenuItem(sys, UINT(SC_MOVE), MF_BYCOMMAND | MF_GRAYED), BOOL(MF_ENABLED));
    EXPECT_EQ(GetMenuState(sys, UINT(SC_MOVE), MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(sys, 0x1234, MF_GRAYED), -1);
    HMENU bar = CreateMenu();
    EXPECT_EQ(EnableMenuItem(bar, UINT(SC_MOVE), MF_GRAYED), -1);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(DestroyMenu(bar));
}

}  // namespace
}  // namespace orvane::test
