#include "WindowTestSupport.h"

#include "DisplayReadBack.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace orvane::test {
namespace {

using Presenter = WindowTest;

void Fill(HWND w, COLORREF color, const RECT* part = nullptr)
{
    HDC dc = GetDC(w);
    SetBkColor(dc, color);
    RECT r;
    GetClientRect(w, &r);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, part ? part : &r, nullptr, 0, nullptr);
    ReleaseDC(w, dc);
}

// The display as it is, nothing shown for the read.
std::vector<DWORD> Displayed() { return orvane::test::ReadWholeDisplay(); }

std::vector<DWORD> Composed()
{
    std::vector<DWORD> desk(size_t(GetSystemMetrics(SM_CXSCREEN)) * size_t(GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_TRUE(Win32ReadDesktop(desk.data(), desk.size()));
    return desk;
}

// An environment variable set or unset for a test, as it was afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            before = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (before)
            setenv(name, before->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};

// SDL's offscreen driver for a test; afterwards the display is headless at
// its own scale again and the driver variable as it was, however the test ended.
class SdlOffscreenDisplay {
public:
    SdlOffscreenDisplay() = default;
    // The display of the kind given, at 1:1 on a desktop of the size given.
    static bool Select(Win32PresenterKind kind, int width, int height)
    {
        Win32SetDesktopSize(width, height);
        Win32SetDisplayScale(1);
        return Win32SelectPresenter(kind);
    }
    ~SdlOffscreenDisplay()
    {
        Win32SetDisplayScale(0);
        Win32SelectPresenter(kWin32PresenterHeadless);
    }

private:
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
};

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
    Pump();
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
    const SdlOffscreenDisplay sdl;
    Win32SetDesktopSize(320, 240);
    Win32SetDisplayScale(2);
    ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
    EXPECT_EQ(Win32ActivePresenter(), kWin32PresenterSdl);
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{40, 20, 140, 120});
    Fill(w, RGB(0x20, 0x80, 0xF0));
    Pump();
    int width = 0, height = 0;
    ASSERT_TRUE(Win32ReadDisplay(nullptr, 0, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    std::vector<DWORD> shown(size_t(width) * size_t(height));
    ASSERT_TRUE(Win32ReadDisplay(shown.data(), shown.size(), &width, &height));
    // The window at twice its logical place; the desktop around it black.
    EXPECT_EQ(shown[size_t(2 * 70) * 640 + 2 * 90], 0x2080F0u);
    EXPECT_EQ(shown[size_t(2 * 10) * 640 + 2 * 10], 0u);
}

TEST_F(Presenter, ADisplayThatCannotBeOpenedIsNoDisplayEvenWhereSdlFallsBackToOffscreen)
{
    const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv display("DISPLAY", ":65000");
    EXPECT_FALSE(Win32SelectPresenter(kWin32PresenterSdl));
    EXPECT_EQ(Win32ActivePresenter(), kWin32PresenterHeadless);
    Win32SelectPresenter(kWin32PresenterHeadless);
}

TEST_F(Presenter, ThePlaybackScreenIsScaledSmoothlyWithItsAspect)
{
    // A 640 x 480 show screen on a display two and a half times as large:
    // a sharp edge between black and white comes out as a ramp (filtered,
    // not repeated pixels), the picture 1600 x 1200.
    const SdlOffscreenDisplay sdl;
    Win32SetDesktopSize(640, 480);
    Win32SetDisplayScale(2.5f);
    ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
    HWND black = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 480});
    HWND white = Make(WS_POPUP | WS_VISIBLE, RECT{320, 0, 640, 480});
    Fill(black, RGB(0, 0, 0));
    Fill(white, RGB(255, 255, 255));
    Pump();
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
}

TEST_F(Presenter, OnlyWhatChangedIsComposedAndShown)
{
    Win32SetDesktopSize(320, 240);
    HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 240});
    Fill(back, RGB(0, 0, 255));
    Win32PresentNow();
    Pump();
    unsigned long presents = Win32PresentCount();
    unsigned long long composed = Win32ComposedPixels();

    // Nothing on screen changes: the pointer's count and shape, a move of
    // the pointer, a window put where it already is.
    ShowCursor(FALSE);
    ShowCursor(TRUE);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    Win32InjectMouseMove(10, 10);
    SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    EXPECT_EQ(Win32PresentCount(), presents);
    EXPECT_EQ(Win32ComposedPixels(), composed);

    // A drawn area: that area alone.
    const RECT part{50, 60, 60, 70};
    Fill(back, RGB(255, 0, 0), &part);
    Pump();
    EXPECT_EQ(Win32PresentCount(), presents + 1);
    EXPECT_EQ(Win32ComposedPixels() - composed, 100u);
    std::vector<DWORD> shown = Displayed();
    ASSERT_EQ(shown.size(), 320u * 240u);
    EXPECT_EQ(shown[65 * 320 + 55], 0xFF0000u);
    EXPECT_EQ(shown[5 * 320 + 5], 0x0000FFu);

    // A window moved: where it was and where it is; hidden: where it was.
    HWND front = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 20});
    Fill(front, RGB(0, 255, 0));
    Pump();
    composed = Win32ComposedPixels();
    SetWindowPos(front, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    Pump();
    EXPECT_EQ(Win32ComposedPixels() - composed, 800u);
    shown = Displayed();
    EXPECT_EQ(shown[160 * 320 + 210], 0x00FF00u);
    EXPECT_EQ(shown[10 * 320 + 10], 0x0000FFu);
    composed = Win32ComposedPixels();
    ShowWindow(front, SW_HIDE);
    Pump();
    EXPECT_EQ(Win32ComposedPixels() - composed, 400u);
    EXPECT_EQ(Displayed()[160 * 320 + 210], 0x0000FFu);
}

TEST_F(Presenter, WhatIsShownPieceByPieceIsWhatAWholeComposeGives)
{
    // Windows drawn, moved, restacked, hidden, minimised, given children
    // and destroyed, shown after each step from what changed alone.
    Win32SetDesktopSize(200, 150);
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{20, 20, 90, 80});
    HWND c = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{60, 40, 150, 120});
    Fill(a, RGB(10, 20, 30));
    Fill(b, RGB(200, 0, 0));
    Fill(c, RGB(0, 200, 0));
    HWND child = nullptr;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"drawn", [&] { RECT r{5, 5, 30, 12}; Fill(c, RGB(255, 255, 0), &r); }},
        {"moved", [&] { MoveWindow(b, 100, 70, 70, 60, FALSE); }},
        {"raised", [&] { SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"lowered", [&] { SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"resized", [&] { MoveWindow(c, 40, 30, 60, 50, FALSE); }},
        {"child", [&] {
             child = Make(WS_CHILD | WS_VISIBLE, RECT{5, 5, 25, 25}, c);
             Fill(child, RGB(0, 0, 255));
         }},
        {"minimised", [&] { ShowWindow(c, SW_MINIMIZE); }},
        {"restored", [&] { ShowWindow(c, SW_RESTORE); }},
        {"destroyed", [&] { DestroyWindow(c); }},
        {"made again", [&] {
             c = Make(WS_POPUP | WS_VISIBLE, RECT{40, 30, 100, 80});
             Fill(c, RGB(90, 90, 90));
         }},
        // The desktop's size on top, shown from its own pixels, and what
        // changes under and over it later.
        {"full screen on top", [&] { SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"drawn full screen", [&] { RECT r{50, 10, 190, 140}; Fill(a, RGB(1, 2, 3), &r); }},
        {"covered again", [&] { SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"drawn under", [&] { RECT r{30, 20, 120, 90}; Fill(a, RGB(250, 100, 5), &r); }},
        {"uncovered", [&] { ShowWindow(c, SW_HIDE); }},
        {"drawn full screen again", [&] { RECT r{0, 0, 200, 150}; Fill(a, RGB(7, 70, 170), &r); }},
        {"shown over it", [&] { ShowWindow(c, SW_SHOWNA); }},
    };
    Pump();
    for (const auto& [what, step] : steps) {
        step();
        Pump();
        EXPECT_EQ(Displayed(), Composed()) << what;
    }
}

// Pseudo-random pixels drawn into a part of a window, so that any pixel of
// the display that misses a change differs.
void Noise(HWND window, RECT r, uint32_t seed)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (uint32_t& b : bits) {
        seed = seed * 1664525u + 1013904223u;
        b = seed >> 8;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    StretchDIBits(dc, r.left, r.top, w, h, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

TEST_F(Presenter, OnTheDisplaysWindowAChangeShowsAsAWholeShowingWould)
{
    // Scaled up, down and not at all: the window pixels worked out again for
    // a change are all those it reaches, smoothing included.
    const SdlOffscreenDisplay sdl;
    for (float scale : {1.0f, 2.5f, 1.3f, 0.75f}) {
        Win32SetDesktopSize(320, 240);
        Win32SetDisplayScale(scale);
        ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
        HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 240});
        Noise(w, RECT{0, 0, 320, 240}, 1);
        Win32PresentNow();
        unsigned seed = 2;
        for (RECT r : {RECT{0, 0, 7, 5}, RECT{313, 235, 320, 240}, RECT{100, 50, 101, 51}, RECT{40, 200, 90, 203},
                       RECT{159, 0, 161, 240}}) {
            Noise(w, r, ++seed);
            Pump();
            const std::vector<DWORD> shown = Displayed();
            Win32PresentNow();
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown, Displayed()) << scale << " at " << r.left << "," << r.top;
        }
        DestroyWindow(w);
    }
}

// How many pixels of two pictures of the same size differ (all when the
// sizes differ).
size_t Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST_F(Presenter, ALargeAreaDrawnInBandsIsWhatDrawingItPieceByPieceGives)
{
    // A desktop the size of a laptop's shown whole is worked out in bands of
    // rows on the display's threads; drawn in small pieces it is worked out
    // one piece at a time. Scaled or not, the two come out the same.
    const SdlOffscreenDisplay sdl;
    for (float scale : {1.0f, 1.5f, 0.75f}) {
        SCOPED_TRACE(scale);
        Win32SetDesktopSize(1024, 768);
        Win32SetDisplayScale(scale);
        ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
        HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 1024, 768});
        Fill(w, RGB(0, 0, 0));
        Win32PresentNow();
        unsigned seed = 1;
        for (int y = 0; y < 768; y += 128)
            for (int x = 0; x < 1024; x += 128) {
                Noise(w, RECT{x, y, x + 128, y + 128}, ++seed);
                Pump();
            }
        const std::vector<DWORD> pieces = Displayed();
        Win32PresentNow();
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(Differing(pieces, Displayed()), 0u);
        DestroyWindow(w);
    }
}

TEST_F(Presenter, AWindowPutBackAsItWasBeforeTheNextPresentShowsWhatHappenedMeanwhile)
{
    // Between two presents a window is resized or moved, perhaps drawn on
    // there, and put back where and as large as it was: the pixels a
    // smaller size cut off, and the drawing done elsewhere, show all the
    // same, headless and through SDL's offscreen display.
    const RECT home{20, 20, 90, 80};
    const struct Case {
        const char* what;
        RECT there;
        bool drawnThere;
    } cases[] = {
        {"narrower", {20, 20, 50, 80}, false},
        {"shorter", {20, 20, 90, 40}, false},
        {"smaller and moved", {120, 90, 130, 100}, false},
        {"moved and drawn on", {110, 60, 180, 120}, true},
        {"larger and drawn on", {10, 10, 160, 140}, true},
        {"smaller and drawn on", {20, 20, 40, 40}, true},
    };
    const SdlOffscreenDisplay sdl;
    for (Win32PresenterKind kind : {kWin32PresenterHeadless, kWin32PresenterSdl}) {
        SCOPED_TRACE(kind == kWin32PresenterSdl ? "sdl" : "headless");
        ASSERT_TRUE(sdl.Select(kind, 200, 150));
        HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150});
        Fill(back, RGB(10, 20, 30));
        uint32_t seed = 7;
        for (const Case& c : cases) {
            HWND w = Make(WS_POPUP | WS_VISIBLE, home);
            Noise(w, RECT{0, 0, home.right - home.left, home.bottom - home.top}, ++seed);
            Win32PresentNow();
            ASSERT_EQ(Differing(Displayed(), Composed()), 0u) << c.what;
            MoveWindow(w, c.there.left, c.there.top, c.there.right - c.there.left, c.there.bottom - c.there.top,
                       FALSE);
            if (c.drawnThere)
                Noise(w, RECT{0, 0, c.there.right - c.there.left, c.there.bottom - c.there.top}, ++seed);
            MoveWindow(w, home.left, home.top, home.right - home.left, home.bottom - home.top, FALSE);
            Pump();
            EXPECT_EQ(Differing(Displayed(), Composed()), 0u) << c.what;
            DestroyWindow(w);
        }
        DestroyWindow(back);
    }
}

TEST_F(Presenter, LentPixelsAreWhatTheWindowShowsAndWhatDrawingOnItChanges)
{
    // Headless and through SDL's offscreen display at 1:1: the display shows
    // the lent pixels where they were told drawn and nowhere else, without
    // their top byte; GDI draws into them; taking them back, or a resize,
    // leaves the window its own pixels holding the same picture.
    const SdlOffscreenDisplay sdl;
    for (Win32PresenterKind kind : {kWin32PresenterHeadless, kWin32PresenterSdl}) {
        SCOPED_TRACE(kind == kWin32PresenterSdl ? "sdl" : "headless");
        ASSERT_TRUE(sdl.Select(kind, 64, 40));
        HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 64, 40});
        Fill(w, RGB(0, 0, 200));
        Win32PresentNow();
        std::vector<DWORD> lent(64 * 40);
        for (size_t i = 0; i < lent.size(); ++i)
            lent[i] = 0xA5000000u | DWORD(i * 2654435761u >> 8);
        HDC dc = GetDC(w);
        std::vector<DWORD> small(10 * 10);
        EXPECT_FALSE(Win32LendPixels(dc, small.data(), 10, 10));
        ASSERT_TRUE(Win32LendPixels(dc, lent.data(), 64, 40));
        EXPECT_EQ(Win32LentPixels(dc), lent.data());
        // Nothing is shown before it is told drawn.
        Pump();
        EXPECT_EQ(Displayed()[0], 0x0000C8u);
        const RECT part{8, 4, 30, 20};
        Win32LentPixelsDrawn(dc, &part);
        Pump();
        std::vector<DWORD> shown = Displayed();
        ASSERT_EQ(shown.size(), lent.size());
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                const POINT at{x, y};
                const DWORD want = PtInRect(&part, at) ? lent[size_t(y) * 64 + size_t(x)] & 0xFFFFFFu : 0x0000C8u;
                ASSERT_EQ(shown[size_t(y) * 64 + size_t(x)], want) << x << "," << y;
            }
        // Drawing on the window draws into the lent pixels.
        const RECT corner{0, 0, 4, 4};
        Fill(w, RGB(9, 8, 7), &corner);
        EXPECT_EQ(lent[0] & 0xFFFFFFu, 0x090807u);
        Pump();
        EXPECT_EQ(Displayed()[0], 0x090807u);
        EXPECT_EQ(Displayed()[5], 0x0000C8u);
        Win32TakeBackPixels(dc);
        EXPECT_EQ(Win32LentPixels(dc), nullptr);
        int fw = 0, fh = 0;
        const DWORD* own = Win32WindowPixels(w, &fw, &fh);
        ASSERT_TRUE(own);
        for (size_t i = 0; i < lent.size(); ++i)
            ASSERT_EQ(own[i], lent[i] & 0xFFFFFFu) << i;
        const std::vector<DWORD> before = lent;
        Fill(w, RGB(1, 1, 1));
        EXPECT_EQ(lent, before);
        // A resize gives the window its own pixels back, with the picture.
        ASSERT_TRUE(Win32LendPixels(dc, lent.data(), 64, 40));
        MoveWindow(w, 0, 0, 60, 40, FALSE);
        EXPECT_EQ(Win32LentPixels(dc), nullptr);
        own = Win32WindowPixels(w, &fw, &fh);
        ASSERT_TRUE(own);
        EXPECT_EQ(own[size_t(5) * 60 + 7], lent[size_t(5) * 64 + 7] & 0xFFFFFFu);
        ReleaseDC(w, dc);
        DestroyWindow(w);
    }
}

TEST_F(Presenter, AFrameLentToBeShownIsHeldWhereItLiesUntilTheDisplayLetsItGo)
{
    // The headless display shows a frame handed to it where it lies and
    // holds it: the frame drawn next goes into another one. SDL copies what
    // it shows into its window, so it never holds. Whatever the display,
    // what it shows is the frame last presented, and a frame let go stays
    // shown as it was.
    const SdlOffscreenDisplay sdl;
    auto frame = [](uint32_t seed) {
        std::vector<DWORD> f(64 * 40);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = 0x5A000000u | DWORD((i + seed * 7919u) * 2654435761u >> 8);
        return f;
    };
    auto rgb = [](std::vector<DWORD> f) {
        for (DWORD& p : f)
            p &= 0xFFFFFFu;
        return f;
    };
    const RECT all{0, 0, 64, 40}, part{8, 4, 30, 20};
    for (Win32PresenterKind kind : {kWin32PresenterHeadless, kWin32PresenterSdl}) {
        const bool holds = kind == kWin32PresenterHeadless;
        SCOPED_TRACE(holds ? "headless" : "sdl");
        ASSERT_TRUE(sdl.Select(kind, 64, 40));
        HWND w = Make(WS_POPUP | WS_VISIBLE, all);
        Fill(w, RGB(0, 0, 200));
        Win32PresentNow();
        HDC dc = GetDC(w);
        std::vector<DWORD> a = frame(1), b = frame(2);
        ASSERT_TRUE(Win32LendFrame(dc, a.data(), 64, 40));
        Win32LentPixelsDrawn(dc, &all);
        Pump();
        EXPECT_EQ(Win32DisplayHolds(a.data()) != 0, holds);
        EXPECT_EQ(Displayed(), rgb(a));
        // The next frame, told drawn only in part, is shown whole where it
        // lies: the rest of it is the frame before, as its drawer keeps it.
        std::copy(a.begin(), a.end(), b.begin());
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                b[size_t(y) * 64 + size_t(x)] ^= 0x00FFFFFFu;
        ASSERT_TRUE(Win32LendFrame(dc, b.data(), 64, 40));
        Win32LentPixelsDrawn(dc, &part);
        Pump();
        EXPECT_FALSE(Win32DisplayHolds(a.data()));
        EXPECT_EQ(Win32DisplayHolds(b.data()) != 0, holds);
        EXPECT_EQ(Displayed(), rgb(b));
        // Let go, it stays shown as it was, whatever happens to the pixels.
        const std::vector<DWORD> shownB = rgb(b);
        Win32DisplayLetGo(b.data());
        EXPECT_FALSE(Win32DisplayHolds(b.data()));
        std::fill(b.begin(), b.end(), 0xFF010203u);
        EXPECT_EQ(Displayed(), shownB);
        // Held again, then a window over part of it: the display composes
        // again, and what the new window leaves is the held frame.
        b = frame(3);
        ASSERT_TRUE(Win32LendFrame(dc, b.data(), 64, 40));
        Win32LentPixelsDrawn(dc, &all);
        Pump();
        EXPECT_EQ(Win32DisplayHolds(b.data()) != 0, holds);
        HWND over = Make(WS_POPUP | WS_VISIBLE, RECT{20, 10, 40, 30});
        Fill(over, RGB(250, 10, 10));
        Pump();
        EXPECT_FALSE(Win32DisplayHolds(b.data()));
        EXPECT_EQ(Displayed(), Composed());
        EXPECT_EQ(Displayed()[0], b[0] & 0xFFFFFFu);
        DestroyWindow(over);
        // Pixels lent only for the window are never held.
        ASSERT_TRUE(Win32LendPixels(dc, a.data(), 64, 40));
        Win32LentPixelsDrawn(dc, &all);
        Pump();
        EXPECT_FALSE(Win32DisplayHolds(a.data()));
        EXPECT_EQ(Displayed(), rgb(a));
        Win32TakeBackPixels(dc);
        ReleaseDC(w, dc);
        DestroyWindow(w);
    }
}

TEST_F(Presenter, AWindowThatIsAllFrameShowsNothingAndTakesNoPointer)
{
    // The menu bar strip: a caption with no client area under it, its
    // frame pushed off the desktop.
    Win32SetDesktopSize(320, 240);
    HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 320, 240});
    Fill(back, RGB(0, 0, 255));
    HWND strip = Make(WS_POPUP | WS_VISIBLE | WS_BORDER | WS_DLGFRAME | WS_SYSMENU | WS_MINIMIZEBOX,
                      RECT{-3, -3, 324, 18});
    SetWindowPos(strip, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    std::vector<DWORD> shown = Displayed();
    ASSERT_EQ(shown.size(), 320u * 240u);
    for (int y : {0, 8, 16})
        EXPECT_EQ(shown[size_t(y) * 320 + 100], 0x0000FFu) << y;
    EXPECT_EQ(WindowFromPoint(POINT{100, 8}), back);

    // A bordered window with something in it keeps its border.
    HWND framed = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{100, 100, 140, 140});
    Fill(framed, RGB(255, 0, 0));
    Pump();
    shown = Displayed();
    EXPECT_EQ(shown[100 * 320 + 120], 0xC0C0C0u);
    EXPECT_EQ(shown[120 * 320 + 120], 0xFF0000u);
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), framed);
    DestroyWindow(strip);
}

TEST_F(Presenter, WithoutADisplayTheProgramCanBeToldWhy)
{
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
    {
        ScopedEnv presenter("ORVANE_PRESENTER", nullptr);
        ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterAuto));
        EXPECT_EQ(Win32ActivePresenter(), kWin32PresenterHeadless);
        const char* missing = Win32MissingDisplay();
        ASSERT_NE(missing, nullptr);
        EXPECT_NE(std::string(missing).find("DISPLAY"), std::string::npos) << missing;
    }
    {
        // Asked for: no display is missed.
        ScopedEnv presenter("ORVANE_PRESENTER", "headless");
        ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterAuto));
        EXPECT_EQ(Win32MissingDisplay(), nullptr);
    }
    Win32SelectPresenter(kWin32PresenterHeadless);
    EXPECT_EQ(Win32MissingDisplay(), nullptr);
}

}  // namespace
}  // namespace orvane::test
