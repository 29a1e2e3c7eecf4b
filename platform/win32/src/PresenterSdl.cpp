#include "Presenter.h"

#include "DisplayFit.h"
#include "RowBands.h"

#include "win32/Win32Ime.h"
#include "win32/Win32Input.h"
#include "win32/Win32Shell.h"
#include "win32/Win32Windows.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win32 {

namespace {

int VirtualKey(const SDL_Keysym& key)
{
    // Letters and digits follow the layout; the rest the key's place.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return 'A' + int(key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        return '0' + int(key.sym - SDLK_0);
    SDL_Scancode s = key.scancode;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return VK_F1 + int(s - SDL_SCANCODE_F1);
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return (SDL_GetModState() & KMOD_NUM) ? VK_NUMPAD0 + 1 + int(s - SDL_SCANCODE_KP_1) : 0;
    static const std::pair<SDL_Scancode, int> table[] = {
        {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_KP_ENTER, VK_RETURN}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, VK_BACK}, {SDL_SCANCODE_TAB, VK_TAB}, {SDL_SCANCODE_SPACE, VK_SPACE},
        {SDL_SCANCODE_MINUS, VK_OEM_MINUS}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
        {SDL_SCANCODE_BACKSLASH, VK_OEM_5}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_7}, {SDL_SCANCODE_GRAVE, VK_OEM_3}, {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
        {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
        {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
        {SDL_SCANCODE_PAUSE, VK_PAUSE}, {SDL_SCANCODE_INSERT, VK_INSERT}, {SDL_SCANCODE_HOME, VK_HOME},
        {SDL_SCANCODE_PAGEUP, VK_PRIOR}, {SDL_SCANCODE_DELETE, VK_DELETE}, {SDL_SCANCODE_END, VK_END},
        {SDL_SCANCODE_PAGEDOWN, VK_NEXT}, {SDL_SCANCODE_RIGHT, VK_RIGHT}, {SDL_SCANCODE_LEFT, VK_LEFT},
        {SDL_SCANCODE_DOWN, VK_DOWN}, {SDL_SCANCODE_UP, VK_UP}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
        {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_PLUS, VK_ADD}, {SDL_SCANCODE_KP_0, VK_NUMPAD0},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_APPLICATION, VK_APPS},
        {SDL_SCANCODE_LCTRL, VK_LCONTROL}, {SDL_SCANCODE_RCTRL, VK_RCONTROL}, {SDL_SCANCODE_LSHIFT, VK_LSHIFT},
        {SDL_SCANCODE_RSHIFT, VK_RSHIFT}, {SDL_SCANCODE_LALT, VK_LMENU}, {SDL_SCANCODE_RALT, VK_RMENU},
        {SDL_SCANCODE_LGUI, VK_LWIN}, {SDL_SCANCODE_RGUI, VK_RWIN},
    };
    for (auto& [scan, vk] : table)
        if (scan == s)
            return (s == SDL_SCANCODE_KP_0 || s == SDL_SCANCODE_KP_PERIOD) && !(SDL_GetModState() & KMOD_NUM) ? 0 : vk;
    return 0;
}

// The window that stands for the application on the taskbar.
HWND TaskbarWindow()
{
    HWND fallback = nullptr;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!IsWindowVisible(h))
            continue;
        DWORD ex = DWORD(GetWindowLongA(h, GWL_EXSTYLE));
        if (ex & WS_EX_APPWINDOW)
            return h;
        if (!fallback && !GetWindow(h, GW_OWNER) && !(ex & WS_EX_TOOLWINDOW))
            fallback = h;
    }
    return fallback;
}

// A wait for events ends on this event, which another thread pushes when it
// posts a message or injects input.
std::atomic<uint32_t> gWakeType{0};
std::atomic<bool> gWakePushed{false};

void PushWake()
{
    const uint32_t type = gWakeType.load();
    if (!type || gWakePushed.exchange(true))
        return;
    SDL_Event e{};
    e.type = type;
    if (SDL_PushEvent(&e) != 1)
        gWakePushed = false;
}

SDL_SystemCursor SdlCursor(int id)
{
    switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

class CSdlBackend final : public CPresenterBackend {
public:
    ~CSdlBackend() override
    {
        SetWakeHook(nullptr);
        for (SDL_Cursor*& c : cursors)
            if (c)
                SDL_FreeCursor(c);
        if (window)
            SDL_HideWindow(window);
        // The video subsystem and the display window stay for the life of the
        // process: destroying them unloads libraries SDL opened, whose
        // allocations would then be lost.
    }

    bool Open(float requestedScale, std::string& problem)
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            problem = SDL_GetError();
            return false;
        }
        // SDL falls back on a display of its own in memory when the one named
        // cannot be opened: nobody would see the program there.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* named = std::getenv("SDL_VIDEODRIVER");
        const bool offscreen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (offscreen && !(named && std::strcmp(named, driver) == 0)) {
            const char* display = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            problem = std::string("the display ") + (display && *display ? display : wayland ? wayland : "") +
                      " cannot be opened";
            return false;
        }
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        float scale = requestedScale;
        if (scale <= 0) {
            // Fit the desktop to the usable part of the display.
            SDL_Rect usable{0, 0, w, h};
            if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
                usable = SDL_Rect{0, 0, w, h};
            scale = std::min(float(usable.w) / float(w), float(usable.h) / float(h));
            if (scale <= 0)
                scale = 1;
        }
        // The window's own pixels, changed where the desktop changed: on X11
        // shared memory, of which only the changed rectangles are sent; in
        // memory offscreen. No renderer: a GL one would upload the whole
        // window as a texture for any change and draw it, on threads of its
        // own when the GL is in software.
        if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0))
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        static SDL_Window* display = nullptr;
        if (!display)
            display = SDL_CreateWindow("Orvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       int(float(w) * scale), int(float(h) * scale), SDL_WINDOW_RESIZABLE);
        window = display;
        if (!window) {
            problem = SDL_GetError();
            return false;
        }
        SDL_SetWindowSize(window, int(float(w) * scale), int(float(h) * scale));
        SDL_ShowWindow(window);
        if (!Surface()) {
            problem = SDL_GetError();
            return false;
        }
        if (!gWakeType.load()) {
            const uint32_t type = SDL_RegisterEvents(1);
            if (type != uint32_t(-1))
                gWakeType = type;
        }
        SetWakeHook(&PushWake);
        return true;
    }

    void Present(const uint32_t* desktop, int w, int h, const std::vector<RECT>& areas) override
    {
        // Worked out straight from the desktop into the window's pixels: the
        // display keeps no copy of its own, and one that lost what it showed
        // asks the presenter for all of it again.
        SDL_Surface* surface = Surface();
        if (!surface)
            return;
        if (w != desktopW || h != desktopH || fit.WindowWidth() != surface->w || fit.WindowHeight() != surface->h) {
            desktopW = w;
            desktopH = h;
            fit = CDisplayFit(w, h, surface->w, surface->h);
            DrawArea(surface, desktop, RECT{0, 0, surface->w, surface->h});
            SDL_UpdateWindowSurface(window);
            return;
        }
        std::vector<SDL_Rect> rects;
        for (const RECT& a : areas) {
            RECT r = fit.WindowAreaOf(a);
            if (IsRectEmpty(&r))
                continue;
            DrawArea(surface, desktop, r);
            rects.push_back(SDL_Rect{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)});
        }
        if (!rects.empty())
            SDL_UpdateWindowSurfaceRects(window, rects.data(), int(rects.size()));
    }

    void Pump() override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Handle(e);
    }

    void Wait(DWORD milliseconds, uint64_t ticket) override
    {
        // A wake that came before this wait began is not waited for.
        if (WakeTicket() != ticket)
            return;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(std::min<DWORD>(milliseconds, 0x7FFFFFFF))))
            Handle(e);
        Pump();
    }

    void Handle(SDL_Event& e)
    {
        if (e.type == gWakeType.load() && e.type != 0) {
            gWakePushed = false;
            return;
        }
        switch (e.type) {
        case SDL_QUIT:
            if (HWND h = TaskbarWindow())
                PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT:
            Window(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (int vk = VirtualKey(e.key.keysym))
                Win32InjectKey(vk, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: {
            // ASCII comes from the key-downs through TranslateMessage.
            bool ascii = true;
            for (const char* p = e.text.text; *p; ++p)
                ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
            if (!ascii || textInput) {
                Win32InjectComposition("");
                Win32InjectText(e.text.text);
            }
            break;
        }
        case SDL_TEXTEDITING:
            Win32InjectComposition(e.edit.text);
            break;
        case SDL_MOUSEMOTION: {
            const POINT p = fit.DesktopPointOf(e.motion.x, e.motion.y);
            Win32InjectMouseMove(p.x, p.y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            const POINT p = fit.DesktopPointOf(e.button.x, e.button.y);
            Win32InjectMouseMove(p.x, p.y);
            if (button >= 0)
                Win32InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL:
            Win32InjectMouseWheel(e.wheel.y * 120);
            break;
        // Files and texts of one drop come between its begin and its end;
        // a lone file is a drop of its own.
        case SDL_DROPBEGIN:
            dropping = true;
            dropped.clear();
            break;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            if (e.drop.file) {
                dropped += e.drop.file;
                dropped += "\n";
                SDL_free(e.drop.file);
            }
            if (!dropping)
                EndDrop();
            break;
        case SDL_DROPCOMPLETE:
            EndDrop();
            break;
        default:
            break;
        }
    }

    bool ReadBack(std::vector<uint32_t>& pixels, int& w, int& h) override
    {
        SDL_Surface* surface = Surface();
        if (!surface || !desktopW || surface->w <= 0 || surface->h <= 0)
            return false;
        w = surface->w;
        h = surface->h;
        pixels.assign(size_t(w) * size_t(h), 0);
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return false;
        const int failed = SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                                             SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4);
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (failed)
            return false;
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        return true;
    }

    void ShowCursor(bool visible, int id) override
    {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        SDL_SystemCursor shape = SdlCursor(id);
        if (!cursors[shape])
            cursors[shape] = SDL_CreateSystemCursor(shape);
        if (cursors[shape])
            SDL_SetCursor(cursors[shape]);
    }

    void Raise() override
    {
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
        // Without a window manager nobody else hands the keyboard back (a
        // closed dialog leaves it to the root window).
        SDL_SetWindowInputFocus(window);
    }

    void TextInput(bool on) override
    {
        textInput = on;
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

private:
    // The window's pixels, fetched again once the window changed its size.
    SDL_Surface* Surface() { return window ? SDL_GetWindowSurface(window) : nullptr; }

    // Works out a window area from the desktop into the window's pixels.
    void DrawArea(SDL_Surface* surface, const uint32_t* desktop, const RECT& r)
    {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return;
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        const uint32_t format = surface->format->format;
        const int width = int(r.right - r.left), height = int(r.bottom - r.top);
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            const size_t pitch = size_t(surface->pitch) / 4;
            uint32_t* at = reinterpret_cast<uint32_t*>(pixels + size_t(r.top) * size_t(surface->pitch)) + r.left;
            // Each window row is worked out from the desktop alone: a large
            // area is drawn in bands of rows on the display's threads.
            const auto band = [&](int first, int last) {
                fit.Draw(desktop, RECT{r.left, r.top + first, r.right, r.top + last}, at + size_t(first) * pitch, pitch);
                if (format == SDL_PIXELFORMAT_ARGB8888)
                    for (int y = first; y < last; ++y)
                        for (int x = 0; x < width; ++x)
                            at[size_t(y) * pitch + size_t(x)] |= 0xFF000000u;
            };
            if (int64_t(width) * height < kBandedPixels) {
                band(0, height);
            } else {
                if (!bands)
                    bands = std::make_unique<CRowBands>(
                        std::clamp(std::thread::hardware_concurrency(), 1u, kMostBands) - 1);
                bands->Run(height, band);
            }
        } else {
            // Other layouts: worked out as 0x00RRGGBB, then converted.
            std::vector<uint32_t> rows(size_t(width) * size_t(height));
            fit.Draw(desktop, r, rows.data(), size_t(width));
            uint8_t* at = pixels + size_t(r.top) * size_t(surface->pitch) +
                          size_t(r.left) * size_t(surface->format->BytesPerPixel);
            SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, rows.data(), width * 4, format, at,
                              surface->pitch);
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
    }

    void Window(const SDL_WindowEvent& e)
    {
        switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Win32InjectAppActivation(TRUE); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Win32InjectAppActivation(FALSE); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (HWND h = TaskbarWindow())
                ShowWindow(h, SW_MINIMIZE);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
                if (IsIconic(h))
                    ShowWindow(h, SW_RESTORE);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            RequestFullPresent();
            break;
        default: break;
        }
    }

    // Areas from this many window pixels on are drawn in bands, on at most
    // this many threads in all: more do not move memory any faster.
    static constexpr int64_t kBandedPixels = 1 << 18;
    static constexpr unsigned kMostBands = 8;

    SDL_Window* window = nullptr;
    // The desktop's size as last shown, and where it lies in the window.
    int desktopW = 0, desktopH = 0;
    CDisplayFit fit;
    // Made for the first large area.
    std::unique_ptr<CRowBands> bands;
    SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    bool textInput = false;
    bool dropping = false;
    std::string dropped;  // a text/uri-list: file names and addresses, a line each

    void EndDrop()
    {
        dropping = false;
        if (!dropped.empty())
            Win32DropUriList(dropped.c_str());
        dropped.clear();
    }
};

}  // namespace

std::unique_ptr<CPresenterBackend> MakeSdlBackend(float scale, std::string& problem)
{
    auto backend = std::make_unique<CSdlBackend>();
    if (!backend->Open(scale, problem))
        return nullptr;
    return backend;
}

}  // namespace win32
