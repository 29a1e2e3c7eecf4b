#include "WindowTestSupport.h"

#include <cstdlib>

namespace orvane::test {
namespace {

using Presenter = WindowTest;

void Fill(HWND w, COLORREF color)
{
    HDC dc = GetDC(w);
    SetBkColor(dc, color);
    RECT r;
    GetClientRect(w, &r);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ReleaseDC(w, dc);
}

TEST_F(Presenter, HeadlessDesktopComposesVisibleWindowsInZOrder)
{
    Win32SetDesktopSize(320, 240);
    HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND front = Make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
    HWND hidden = Make(WS_POPUP, RECT{0, 0, 320, 240});
    Fill(back, RGB(255, 0, 0));
    Fill(front, RGB(0, 255, 0));
    Fill(hidden, RGB(0, 0, 255));
    std::vector<DWORD> desk(320 * 240);
    ASSERT_TRUE(Win32ReadDesktop(desk.data(), desk.size()));
    EXPECT_EQ(desk[10 * 320 + 10], 0xFF0000u);
    EXPECT_EQ(desk[60 * 320 + 60], 0x00FF00u);
    EXPECT_EQ(desk[200 * 320 + 200], 0u);
    ShowWindow(front, SW_MINIMIZE);
    ASSERT_TRUE(Win32ReadDesktop(desk.data(), desk.size()));
    EXPECT_EQ(desk[60 * 320 + 60], 0xFF0000u);
    int w = 0, h = 0;
    ASSERT_TRUE(Win32ReadDisplay(nullptr, 0, &w, &h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

TEST_F(Presenter, GetPixelReadsTheComposedScreenAWindowAndABitmap)
{
    Win32SetDesktopSize(320, 240);
    HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND front = Make(WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 150});
    Fill(back, RGB(255, 0, 0));
    Fill(front, RGB(0x12, 0x34, 0x56));
    HDC screen = GetWindowDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const struct {
        int x, y;
        COLORREF colour;
    } points[] = {
        {10, 10, RGB(255, 0, 0)},          // only the back window
        {60, 60, RGB(0x12, 0x34, 0x56)},   // the front one covers it
        {200, 200, RGB(0, 0, 0)},          // no window: the desktop's black
        {320, 10, CLR_INVALID},            // off the desktop
        {-1, 10, CLR_INVALID},
    };
    for (const auto& p : points)
        EXPECT_EQ(GetPixel(screen, p.x, p.y), p.colour) << p.x << "," << p.y;

    // A window's DC answers in its client's coordinates.
    HDC dc = GetDC(front);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(GetPixel(dc, 100, 0), CLR_INVALID);
    ReleaseDC(front, dc);

    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT r{1, 1, 2, 2};
    SetBkColor(memory, RGB(1, 2, 3));
    ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    EXPECT_EQ(GetPixel(memory, 1, 1), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(memory, 4, 1), CLR_INVALID);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST_F(Presenter, FlushedDrawingIsShownWithoutAPumpAtMostOnceAnInterval)
{
    Win32SetDesktopSize(320, 240);
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    Win32PresentNow();
    Win32SetTestClock(1000);
    // As in a busy wait: drawing and flushing, with no message taken.
    Fill(w, RGB(255, 0, 0));
    unsigned long before = Win32PresentCount();
    GdiFlush();
    EXPECT_EQ(Win32PresentCount(), before + 1);
    Fill(w, RGB(0, 255, 0));
    GdiFlush();
    EXPECT_EQ(Win32PresentCount(), before + 1);  // too soon: waits for the interval
    Win32StepTestClock(15);
    GdiFlush();
    EXPECT_EQ(Win32PresentCount(), before + 2);
    Win32UseSystemClock();
}

TEST_F(Presenter, WindowShownThroughSdlOffscreenDriverPresentsItsFramebuffer)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Win32SetDesktopSize(320, 240);
    Win32SetDisplayScale(2);
    ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
    EXPECT_EQ(Win32ActivePresenter(), kWin32PresenterSdl);
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{40, 20, 140, 120});
    Fill(w, RGB(0x20, 0x80, 0xF0));
    int width = 0, height = 0;
    ASSERT_TRUE(Win32ReadDisplay(nullptr, 0, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    std::vector<DWORD> shown(size_t(width) * size_t(height));
    ASSERT_TRUE(Win32ReadDisplay(shown.data(), shown.size(), &width, &height));
    // The window at twice its logical place; the desktop around it black.
    EXPECT_EQ(shown[size_t(2 * 70) * 640 + 2 * 90], 0x2080F0u);
    EXPECT_EQ(shown[size_t(2 * 10) * 640 + 2 * 10], 0u);
    Win32SetDisplayScale(0);
    Win32SelectPresenter(kWin32PresenterHeadless);
    unsetenv("SDL_VIDEODRIVER");
}

TEST_F(Presenter, ThePlaybackScreenIsScaledSmoothlyWithItsAspect)
{
    // A 640 x 480 show screen on a display two and a half times as large:
    // a sharp edge between black and white comes out as a ramp (filtered,
    // not repeated pixels), the picture 1600 x 1200.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Win32SetDesktopSize(640, 480);
    Win32SetDisplayScale(2.5f);
    ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
    HWND black = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 480});
    HWND white = Make(WS_POPUP | WS_VISIBLE, RECT{320, 0, 640, 480});
    Fill(black, RGB(0, 0, 0));
    Fill(white, RGB(255, 255, 255));
    int width = 0, height = 0;
    ASSERT_TRUE(Win32ReadDisplay(nullptr, 0, &width, &height));
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 1200);
    std::vector<DWORD> shown(size_t(width) * size_t(height));
    ASSERT_TRUE(Win32ReadDisplay(shown.data(), shown.size(), &width, &height));
    const DWORD* row = &shown[size_t(600) * size_t(width)];
    EXPECT_EQ(row[700], 0u);
    EXPECT_EQ(row[900], 0xFFFFFFu);
    int greys = 0;
    for (int x = 780; x < 820; ++x)
        greys += row[x] != 0 && row[x] != 0xFFFFFFu;
    EXPECT_GE(greys, 1) << "the edge is not filtered";
    Win32SetDisplayScale(0);
    Win32SelectPresenter(kWin32PresenterHeadless);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace orvane::test
