#include "Presenter.h"

#include "WindowSystem.h"

#include "win32/Win32Input.h"
#include "win32/Win32Presenter.h"
#include "win32/Win32Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

namespace win32 {

namespace {

// A window as it was composed: its frame and its client area on the desktop.
struct Shown {
    HWND window;
    uint64_t serial;
    uint64_t reshapes;
    RECT frame;
    RECT client;
};

struct PresenterState {
    // Taken before the state lock, never inside it; recursive because window
    // procedures run while the backend pumps.
    std::recursive_mutex lock;
    std::unique_ptr<CPresenterBackend> backend;
    Win32PresenterKind kind = kWin32PresenterAuto;
    // Headless although a display was wanted, and why.
    bool displayMissing = false;
    std::string problem;
    std::atomic<std::thread::id> thread{};
    float scale = -1;
    // The desktop as last composed, and the windows it was composed from,
    // bottom first.
    std::vector<uint32_t> desktop;
    int width = 0, height = 0;
    std::vector<Shown> shown;
    bool cursorKnown = false, cursorVisible = false;
    int cursorId = 0;
    bool textInput = false;
};

PresenterState& P()
{
    static auto* p = new PresenterState;
    return *p;
}

// What changed since the last present. Its lock is the innermost of all:
// drawing reports here with the state lock held.
struct Changes {
    std::mutex lock;
    std::vector<RECT> areas;  // drawn, in desktop coordinates
    bool layout = true;  // windows shown, hidden, moved or restacked
    bool cursor = true;
    bool all = true;
};

Changes& C()
{
    static auto* c = new Changes;
    return *c;
}

std::atomic<bool> gPending{true};
thread_local bool tPumping = false;
std::atomic<unsigned long> gPresents{0};
std::atomic<unsigned long long> gComposed{0};
std::atomic<DWORD> gLastPresent{0};
// Drawing flushed in a loop that pumps nothing is shown at most this often.
constexpr DWORD kFlushInterval = 15;
// More separate areas than this are shown as the one that holds them all.
constexpr size_t kMostAreas = 16;

long Area(const RECT& r) { return IsRectEmpty(&r) ? 0 : long(r.right - r.left) * long(r.bottom - r.top); }

// Adds an area to a list of separate ones: overlapping or near areas become
// one, so that a moved element composes once.
void AddArea(std::vector<RECT>& areas, RECT r)
{
    if (IsRectEmpty(&r))
        return;
    for (size_t i = 0; i < areas.size(); ++i) {
        RECT u;
        UnionRect(&u, &areas[i], &r);
        if (Area(u) <= Area(areas[i]) + Area(r) + Area(r) / 4) {
            areas.erase(areas.begin() + long(i));
            AddArea(areas, u);
            return;
        }
    }
    areas.push_back(r);
    if (areas.size() > kMostAreas) {
        RECT all = areas.front();
        for (const RECT& a : areas)
            UnionRect(&all, &all, &a);
        areas.assign(1, all);
    }
}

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

void ForceFullPresent()
{
    std::lock_guard g(C().lock);
    C().all = true;
    gPending = true;
}

// Lock of P() held.
void Open(Win32PresenterKind kind)
{
    auto& p = P();
    p.backend.reset();
    p.thread = std::this_thread::get_id();
    if (p.scale < 0)
        p.scale = DefaultScale();
    bool wanted = kind == kWin32PresenterSdl;
    if (kind == kWin32PresenterAuto) {
        const char* env = std::getenv("ORVANE_PRESENTER");
        if (env && std::strcmp(env, "headless") == 0)
            kind = kWin32PresenterHeadless;
        else if ((env && std::strcmp(env, "sdl") == 0) || HasDisplay())
            kind = kWin32PresenterSdl;
        else
            kind = kWin32PresenterHeadless;
        wanted = kind == kWin32PresenterSdl || !env || std::strcmp(env, "headless") != 0;
    }
    p.problem.clear();
    if (kind == kWin32PresenterSdl)
        p.backend = MakeSdlBackend(p.scale, p.problem);
    else if (wanted)
        p.problem = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (!p.backend) {
        kind = kWin32PresenterHeadless;
        p.backend = MakeHeadlessBackend();
    }
    p.displayMissing = wanted && kind == kWin32PresenterHeadless;
    p.kind = kind;
    p.backend->TextInput(p.textInput);
    p.cursorKnown = false;
    ForceFullPresent();
    {
        std::lock_guard g(C().lock);
        C().layout = C().cursor = true;
    }
}

// The windows to compose, bottom first: visible top-level windows in the
// z-order, each followed by its visible children, the later made on top. A
// window that is all frame (the menu bar strip, whose caption the display
// window's own title bar carries) shows nothing. State lock held.
std::vector<Shown> Snapshot()
{
    std::vector<Shown> out;
    std::vector<HWND> all = AllWindows();
    auto add = [&](Window& w) {
        if (!ShowsNothing(w))
            out.push_back(Shown{Handle(&w), w.serial, w.reshapes, w.rect, ClientRectScreen(w)});
    };
    auto& z = ZOrder();
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        Window* w = Find(*it);
        if (!w || !w->visible || w->iconic)
            continue;
        add(*w);
        std::vector<Window*> parents{w};
        for (size_t i = 0; i < parents.size(); ++i)
            for (HWND h : all)
                if (Window* c = Find(h); c && c->parent == Handle(parents[i]) && (c->style & WS_CHILD) && c->visible) {
                    add(*c);
                    parents.push_back(c);
                }
    }
    return out;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether a window lies as it did, and was not moved or resized meanwhile.
bool Unchanged(const Shown& a, const Shown& b)
{
    return a.reshapes == b.reshapes && Same(a.frame, b.frame) && Same(a.client, b.client);
}

// The areas that changed between two compositions of the windows: where a
// window appeared, went, moved or was resized (also when it is back as it
// was), or changed places in the stacking order.
void AddLayoutChanges(const std::vector<Shown>& before, const std::vector<Shown>& now, std::vector<RECT>& areas)
{
    auto find = [](const std::vector<Shown>& list, uint64_t serial) -> const Shown* {
        for (const Shown& s : list)
            if (s.serial == serial)
                return &s;
        return nullptr;
    };
    std::vector<uint64_t> keptBefore, keptNow;
    for (const Shown& s : before) {
        const Shown* n = find(now, s.serial);
        if (!n || !Unchanged(*n, s))
            AddArea(areas, s.frame);
        else
            keptBefore.push_back(s.serial);
    }
    for (const Shown& s : now) {
        const Shown* b = find(before, s.serial);
        if (!b || !Unchanged(*b, s))
            AddArea(areas, s.frame);
        else
            keptNow.push_back(s.serial);
    }
    // Windows that stayed but were restacked.
    for (size_t i = 0; i < keptNow.size(); ++i)
        if (i >= keptBefore.size() || keptBefore[i] != keptNow[i])
            AddArea(areas, find(now, keptNow[i])->frame);
}

// Draws one window's part of an area of the desktop: its frame in the
// system's face colours (the caption darker), then its framebuffer. State
// lock held.
void DrawWindow(uint32_t* out, int width, const Window& w, const RECT& area)
{
    RECT frame, c = ClientRectScreen(w);
    if (!IntersectRect(&frame, &w.rect, &area))
        return;
    // Only the frame's own pixels: a row through the client area paints its
    // two edges, never a loop over the client's width.
    for (int y = frame.top; y < frame.bottom; ++y) {
        uint32_t* row = out + size_t(y) * size_t(width);
        const uint32_t face = (y < c.top && y >= w.rect.top + 3) ? 0x000080 : 0xC0C0C0;
        if (y < c.top || y >= c.bottom) {
            std::fill(row + frame.left, row + frame.right, face);
            continue;
        }
        const LONG leftEnd = std::clamp<LONG>(c.left, frame.left, frame.right);
        const LONG rightStart = std::clamp<LONG>(c.right, leftEnd, frame.right);
        std::fill(row + frame.left, row + leftEnd, face);
        std::fill(row + rightStart, row + frame.right, face);
    }
    RECT r;
    if (!IntersectRect(&r, &c, &area))
        return;
    r.right = std::min<LONG>(r.right, c.left + w.fb.width);
    r.bottom = std::min<LONG>(r.bottom, c.top + w.fb.height);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* src = w.fb.Data() + size_t(y - c.top) * size_t(w.fb.width) + size_t(r.left - c.left);
        std::memcpy(out + size_t(y) * size_t(width) + size_t(r.left), src, size_t(std::max<LONG>(r.right - r.left, 0)) * 4);
    }
}

// Whether a window's framebuffer alone fills the whole of an area.
bool Covers(const Window& w, const RECT& area)
{
    const RECT c = ClientRectScreen(w);
    const LONG right = std::min<LONG>(c.right, c.left + w.fb.width), bottom = std::min<LONG>(c.bottom, c.top + w.fb.height);
    return c.left <= area.left && c.top <= area.top && right >= area.right && bottom >= area.bottom;
}

// Composes an area of the desktop from the windows listed. State lock held.
// What the topmost window that fills the area hides is not drawn: a frame of
// a full-screen window is then one copy of its framebuffer.
void ComposeArea(uint32_t* out, int width, const RECT& area, const std::vector<Shown>& windows)
{
    size_t first = 0;
    bool covered = false;
    for (size_t i = windows.size(); i-- > 0 && !covered;)
        if (const Window* w = Find(windows[i].window); w && w->serial == windows[i].serial && Covers(*w, area)) {
            first = i;
            covered = true;
        }
    if (!covered)
        for (int y = area.top; y < area.bottom; ++y)
            std::fill_n(out + size_t(y) * size_t(width) + size_t(area.left), size_t(area.right - area.left), 0u);
    for (size_t i = first; i < windows.size(); ++i)
        if (const Window* w = Find(windows[i].window); w && w->serial == windows[i].serial)
            DrawWindow(out, width, *w, area);
}

// The topmost shown window when it alone makes the whole desktop: no frame,
// its client at the desktop's origin, its framebuffer as wide as the desktop
// and as high. State lock held.
const Window* FullScreen(const std::vector<Shown>& windows, int width, int height)
{
    if (windows.empty())
        return nullptr;
    const Window* w = Find(windows.back().window);
    if (!w || w->serial != windows.back().serial)
        return nullptr;
    const RECT c = ClientRectScreen(*w);
    const RECT desk{0, 0, width, height};
    if (!Same(w->rect, c) || c.left != 0 || c.top != 0 || c.right < width || c.bottom < height)
        return nullptr;
    if (w->fb.width != width || w->fb.height < height || (!w->fb.lent && w->fb.pixels.size() < size_t(width) * size_t(height)))
        return nullptr;
    return Covers(*w, desk) ? w : nullptr;
}

// Lock of P() held. Composes and shows what changed since the last time;
// nothing when nothing did.
void Present_(PresenterState& p)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<RECT> areas;
    bool layout, cursor, all;
    {
        std::lock_guard g(C().lock);
        areas.swap(C().areas);
        layout = C().layout;
        cursor = C().cursor;
        all = C().all;
        C().layout = C().cursor = C().all = false;
        gPending = false;
    }
    const RECT desk{0, 0, width, height};
    all = all || width != p.width || height != p.height;
    if (cursor || !p.cursorKnown) {
        const bool visible = CursorShowCount() >= 0;
        const int id = Win32CursorId(CurrentCursor());
        if (!p.cursorKnown || visible != p.cursorVisible || id != p.cursorId)
            p.backend->ShowCursor(visible, id);
        p.cursorKnown = true;
        p.cursorVisible = visible;
        p.cursorId = id;
    }
    {
        Guard g(StateLock());
        if (layout || all) {
            std::vector<Shown> now = Snapshot();
            if (!all)
                AddLayoutChanges(p.shown, now, areas);
            p.shown.swap(now);
        }
        if (all) {
            // Composing the whole desktop draws every pixel of it.
            if (width != p.width || height != p.height)
                p.desktop.assign(size_t(width) * size_t(height), 0);
            p.width = width;
            p.height = height;
            areas.assign(1, desk);
        }
        std::vector<RECT> clipped;
        for (RECT a : areas)
            if (IntersectRect(&a, &a, &desk))
                clipped.push_back(a);
        areas.swap(clipped);
        // The topmost window fills the desktop with its framebuffer laid out
        // as the desktop's (a full-screen playback): the composition would be
        // a copy of that framebuffer, so the display takes it straight from
        // there, under the lock that keeps drawing out of it meanwhile. What
        // it covers is composed again whenever it is not the case.
        if (const Window* top = FullScreen(p.shown, width, height); top && !areas.empty()) {
            // A frame lent to be shown where it lies is handed over whole.
            if (top->fb.lentToShow && p.backend->ShowInPlace(top->fb.lent, width, height)) {
                ++gPresents;
                gLastPresent = timeGetTime();
                return;
            }
            for (const RECT& a : areas)
                gComposed += (unsigned long long)Area(a);
            p.backend->Present(top->fb.Data(), width, height, areas);
            ++gPresents;
            gLastPresent = timeGetTime();
            return;
        }
        for (const RECT& a : areas) {
            ComposeArea(p.desktop.data(), width, a, p.shown);
            gComposed += (unsigned long long)Area(a);
        }
    }
    if (areas.empty())
        return;
    p.backend->Present(p.desktop.data(), width, height, areas);
    ++gPresents;
    gLastPresent = timeGetTime();
}

// Waits.
std::mutex gWakeLock;
std::condition_variable gWakeCv;
uint64_t gWakes = 0;
std::atomic<int> gWaiters{0};
std::atomic<void (*)()> gWakeHook{nullptr};

}  // namespace

// What the composition puts at one point: the windows in the same order,
// the last one that covers it wins; its frame in the face colours, its
// client from its framebuffer.
bool ComposedPixel(int x, int y, uint32_t& rgb)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    rgb = 0;
    const POINT at{x, y};
    Guard g(StateLock());
    for (const Shown& s : Snapshot()) {
        const Window* w = Find(s.window);
        if (!w || !PtInRect(&w->rect, at))
            continue;
        const RECT c = ClientRectScreen(*w);
        if (!PtInRect(&c, at)) {
            rgb = (y < c.top && y >= w->rect.top + 3) ? 0x000080u : 0xC0C0C0u;
            continue;
        }
        const int fx = x - int(c.left), fy = y - int(c.top);
        if (fx < w->fb.width && fy < w->fb.height)
            rgb = w->fb.Data()[size_t(fy) * size_t(w->fb.width) + size_t(fx)] & 0xFFFFFFu;
    }
    return true;
}

void RequestFullPresent() { ForceFullPresent(); }

void ScreenChanged()
{
    std::lock_guard g(C().lock);
    C().layout = true;
    gPending = true;
}

void ScreenDrawn(const RECT& area)
{
    if (IsRectEmpty(&area))
        return;
    std::lock_guard g(C().lock);
    AddArea(C().areas, area);
    gPending = true;
}

void CursorChanged()
{
    std::lock_guard g(C().lock);
    C().cursor = true;
    gPending = true;
}

void PresentFlushed()
{
    // Drawing shows at once on Windows, also in the busy waits that pump
    // nothing (a splash, a button's flash); here it shows when flushed.
    std::thread::id owner = P().thread.load();
    if (tPumping || owner != std::this_thread::get_id() || !gPending.load())
        return;
    if (timeGetTime() - gLastPresent.load() < kFlushInterval)
        return;
    std::lock_guard g(P().lock);
    auto& p = P();
    if (p.backend && gPending.load())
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
            if (gPending.load())
                Present_(p);
        }
    }
    tPumping = false;
    RunInputHook();
}

uint64_t WakeTicket()
{
    std::lock_guard g(gWakeLock);
    return gWakes;
}

void WakeWaiter()
{
    {
        std::lock_guard g(gWakeLock);
        ++gWakes;
    }
    gWakeCv.notify_all();
    if (gWaiters.load() > 0)
        if (auto hook = gWakeHook.load())
            hook();
}

void WaitForWake(uint64_t ticket, DWORD milliseconds)
{
    std::unique_lock l(gWakeLock);
    gWakeCv.wait_for(l, std::chrono::milliseconds(milliseconds), [&] { return gWakes != ticket; });
}

void SetWakeHook(void (*hook)()) { gWakeHook = hook; }

void WaitForInput(uint64_t ticket, DWORD milliseconds)
{
    std::thread::id owner = P().thread.load();
    if (tPumping || (owner != std::thread::id() && owner != std::this_thread::get_id())) {
        WaitForWake(ticket, milliseconds);
        return;
    }
    tPumping = true;
    {
        std::lock_guard g(P().lock);
        auto& p = P();
        if (!p.backend)
            Open(p.kind);
        // Counted before the ticket is looked at again, so that a wake
        // after it also reaches the backend's own wait.
        ++gWaiters;
        p.backend->Wait(milliseconds, ticket);
        --gWaiters;
    }
    tPumping = false;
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

const char* Win32MissingDisplay()
{
    std::lock_guard g(P().lock);
    if (!P().backend)
        Open(P().kind);
    return P().displayMissing ? P().problem.c_str() : nullptr;
}

void Win32SetDisplayScale(float scale)
{
    std::lock_guard g(P().lock);
    P().scale = scale > 0 ? scale : 0;
}

unsigned long Win32PresentCount() { return gPresents.load(); }

unsigned long long Win32ComposedPixels() { return gComposed.load(); }

void Win32PresentNow()
{
    ForceFullPresent();
    PumpEvents();
}

BOOL Win32DisplayHolds(const DWORD* pixels)
{
    std::lock_guard g(P().lock);
    return pixels && P().backend && P().backend->Holds(pixels) ? TRUE : FALSE;
}

void Win32DisplayLetGo(const DWORD* pixels)
{
    std::lock_guard g(P().lock);
    if (pixels && P().backend)
        P().backend->LetGo(pixels);
}

BOOL Win32ReadDisplay(DWORD* pixels, size_t capacity, int* width, int* height)
{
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
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (!pixels || capacity < size_t(w) * size_t(h))
        return FALSE;
    std::vector<uint32_t> desk(size_t(w) * size_t(h));
    {
        Guard g(StateLock());
        ComposeArea(desk.data(), w, RECT{0, 0, w, h}, Snapshot());
    }
    for (size_t i = 0; i < desk.size(); ++i)
        pixels[i] = desk[i] & 0xFFFFFFu;
    return TRUE;
}
