#include "Presenter.h"

#include "WindowSystem.h"

#include "win32/Win32Input.h"
#include "win32/Win32Presenter.h"
#include "win32/Win32Time.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace win32 {

namespace {

struct PresenterState {
    // Taken before the state lock, never inside it; recursive because window
    // procedures run while the backend pumps.
    std::recursive_mutex lock;
    std::unique_ptr<CPresenterBackend> backend;
    Win32PresenterKind kind = kWin32PresenterAuto;
    std::atomic<std::thread::id> thread{};
    float scale = -1;
    std::vector<uint32_t> desktop;
    int width = 0, height = 0;
    bool textInput = false;
};

PresenterState& P()
{
    static auto* p = new PresenterState;
    return *p;
}

std::atomic<bool> gChanged{true};
thread_local bool tPumping = false;
std::atomic<unsigned long> gPresents{0};
std::atomic<DWORD> gLastPresent{0};
// Drawing flushed in a loop that pumps nothing is shown at most this often.
constexpr DWORD kFlushInterval = 15;

float DefaultScale()
{
    if (const char* env = std::getenv("ORVANE_SCALE")) {
        float v = std::strtof(env, nullptr);
        if (v > 0.1f && v <= 16.0f)
            return v;
    }
    return 0;
}

bool HasDisplay()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Lock of P() held.
void Open(Win32PresenterKind kind)
{
    auto& p = P();
    p.backend.reset();
    p.thread = std::this_thread::get_id();
    if (p.scale < 0)
        p.scale = DefaultScale();
    if (kind == kWin32PresenterAuto) {
        const char* env = std::getenv("ORVANE_PRESENTER");
        if (env && std::strcmp(env, "headless") == 0)
            kind = kWin32PresenterHeadless;
        else if ((env && std::strcmp(env, "sdl") == 0) || HasDisplay())
            kind = kWin32PresenterSdl;
        else
            kind = kWin32PresenterHeadless;
    }
    if (kind == kWin32PresenterSdl)
        p.backend = MakeSdlBackend(p.scale);
    if (!p.backend) {
        kind = kWin32PresenterHeadless;
        p.backend = MakeHeadlessBackend();
    }
    p.kind = kind;
    p.backend->TextInput(p.textInput);
    gChanged = true;
}

void Compose(std::vector<uint32_t>& out, int& width, int& height)
{
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
    out.assign(size_t(width) * size_t(height), 0);
    RECT desk{0, 0, width, height};
    Guard g(StateLock());
    auto blit = [&](const Window& w) {
        RECT frame;
        if (IntersectRect(&frame, &w.rect, &desk)) {
            RECT c = ClientRectScreen(w);
            // The frame, in the system's face colours; the caption darker.
            for (int y = frame.top; y < frame.bottom; ++y)
                for (int x = frame.left; x < frame.right; ++x)
                    out[size_t(y) * size_t(width) + size_t(x)] = (y < c.top && y >= w.rect.top + 3) ? 0x000080 : 0xC0C0C0;
        }
        RECT c = ClientRectScreen(w), r;
        if (!IntersectRect(&r, &c, &desk))
            return;
        for (int y = r.top; y < r.bottom; ++y) {
            const uint32_t* src = &w.fb.pixels[size_t(y - c.top) * size_t(w.fb.width) + size_t(r.left - c.left)];
            std::memcpy(&out[size_t(y) * size_t(width) + size_t(r.left)], src, size_t(r.right - r.left) * 4);
        }
    };
    std::vector<HWND> all = AllWindows();
    auto& z = ZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        Window* w = Find(*it);
        if (!w || !w->visible || w->iconic)
            continue;
        blit(*w);
        // Children over their parent, the later ones on top.
        std::vector<Window*> parents{w};
        for (size_t i = 0; i < parents.size(); ++i)
            for (HWND h : all)
                if (Window* c = Find(h); c && c->parent == Handle(parents[i]) && (c->style & WS_CHILD) && c->visible) {
                    blit(*c);
                    parents.push_back(c);
                }
    }
}

}  // namespace

// What Compose puts at one point: the windows in the same order, the last
// one that covers it wins.
bool ComposedPixel(int x, int y, uint32_t& rgb)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    rgb = 0;
    const POINT at{x, y};
    Guard g(StateLock());
    auto pixelOf = [&](const Window& w) {
        RECT c = ClientRectScreen(w);
        if (PtInRect(&c, at)) {
            const size_t i = size_t(y - c.top) * size_t(w.fb.width) + size_t(x - c.left);
            if (x - c.left < w.fb.width && y - c.top < w.fb.height && i < w.fb.pixels.size())
                rgb = w.fb.pixels[i] & 0xFFFFFFu;
        } else if (PtInRect(&w.rect, at)) {
            rgb = (y < c.top && y >= w.rect.top + 3) ? 0x000080u : 0xC0C0C0u;
        }
    };
    std::vector<HWND> all = AllWindows();
    auto& z = ZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        Window* w = Find(*it);
        if (!w || !w->visible || w->iconic)
            continue;
        pixelOf(*w);
        std::vector<Window*> parents{w};
        for (size_t i = 0; i < parents.size(); ++i)
            for (HWND h : all)
                if (Window* c = Find(h); c && c->parent == Handle(parents[i]) && (c->style & WS_CHILD) && c->visible) {
                    pixelOf(*c);
                    parents.push_back(c);
                }
    }
    return true;
}

namespace {

// Lock of P() held.
void Present_(PresenterState& p)
{
    Compose(p.desktop, p.width, p.height);
    p.backend->ShowCursor(CursorShowCount() >= 0, Win32CursorId(CurrentCursor()));
    p.backend->Present(p.desktop.data(), p.width, p.height);
    ++gPresents;
    gLastPresent = timeGetTime();
}

}  // namespace

void ScreenChanged() { gChanged = true; }

void PresentFlushed()
{
    // Drawing shows at once on Windows, also in the busy waits that pump
    // nothing (a splash, a button's flash); here it shows when flushed.
    std::thread::id owner = P().thread.load();
    if (tPumping || owner != std::this_thread::get_id() || !gChanged.load())
        return;
    if (timeGetTime() - gLastPresent.load() < kFlushInterval)
        return;
    std::lock_guard g(P().lock);
    auto& p = P();
    if (p.backend && gChanged.exchange(false))
        Present_(p);
}

void PumpEvents()
{
    // Console signals are answered on a thread that pumps, never inside the
    // signal or on another thread.
    DeliverConsoleSignals();
    if (tPumping)
        return;
    // The display belongs to the thread that opened it; others only read state.
    std::thread::id owner = P().thread.load();
    if (owner != std::thread::id() && owner != std::this_thread::get_id())
        return;
    tPumping = true;
    {
        std::lock_guard g(P().lock);
        auto& p = P();
        if (!p.backend)
            Open(p.kind);
        if (p.thread.load() == std::this_thread::get_id()) {
            p.backend->Pump();
            if (gChanged.exchange(false))
                Present_(p);
        }
    }
    tPumping = false;
    RunInputHook();
}

void PresenterRaise()
{
    std::lock_guard g(P().lock);
    if (P().backend)
        P().backend->Raise();
}

void PresenterTextInput(bool on)
{
    std::lock_guard g(P().lock);
    P().textInput = on;
    if (P().backend)
        P().backend->TextInput(on);
}

}  // namespace win32

using namespace win32;

BOOL Win32SelectPresenter(Win32PresenterKind kind)
{
    std::lock_guard g(P().lock);
    Open(kind);
    return kind == kWin32PresenterAuto || P().kind == kind ? TRUE : FALSE;
}

Win32PresenterKind Win32ActivePresenter()
{
    std::lock_guard g(P().lock);
    if (!P().backend)
        Open(P().kind);
    return P().kind;
}

void Win32SetDisplayScale(float scale)
{
    std::lock_guard g(P().lock);
    P().scale = scale > 0 ? scale : 0;
}

unsigned long Win32PresentCount() { return gPresents.load(); }

void Win32PresentNow()
{
    ScreenChanged();
    PumpEvents();
}

BOOL Win32ReadDisplay(DWORD* pixels, size_t capacity, int* width, int* height)
{
    Win32PresentNow();
    std::lock_guard g(P().lock);
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    if (!P().backend || !P().backend->ReadBack(shown, w, h))
        return FALSE;
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (!pixels)
        return TRUE;
    if (capacity < shown.size())
        return FALSE;
    std::memcpy(pixels, shown.data(), shown.size() * 4);
    return TRUE;
}

BOOL Win32ReadDesktop(DWORD* pixels, size_t capacity)
{
    std::vector<uint32_t> desk;
    int w, h;
    Compose(desk, w, h);
    if (!pixels || capacity < desk.size())
        return FALSE;
    std::memcpy(pixels, desk.data(), desk.size() * 4);
    return TRUE;
}
