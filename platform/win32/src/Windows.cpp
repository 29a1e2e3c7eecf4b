#include "PopupMenus.h"
#include "WindowChannel.h"
#include "WindowSystem.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Gdi.h"
#include "win32/Win32Input.h"
#include "win32/Win32Time.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace win32 {

std::mutex& StateLock()
{
    static auto* lock = new std::mutex;  // outlives static destructors
    return *lock;
}

DWORD Ticks() { return timeGetTime(); }

void Framebuffer::TakeBack()
{
    if (!lent)
        return;
    const size_t n = std::min(pixels.size(), size_t(width) * size_t(height));
    for (size_t i = 0; i < n; ++i)
        pixels[i] = lent[i] & 0xFFFFFFu;
    lent = nullptr;
    lentToShow = false;
}

void Framebuffer::Resize(int w, int h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == width && h == height)
        return;
    TakeBack();
    std::vector<uint32_t> next(size_t(w) * size_t(h), 0);
    int cw = std::min(w, width), ch = std::min(h, height);
    for (int y = 0; y < ch; ++y)
        std::memcpy(&next[size_t(y) * size_t(w)], &pixels[size_t(y) * size_t(width)], size_t(cw) * 4);
    pixels.swap(next);
    width = w;
    height = h;
}

namespace {

struct Menu {
    uint32_t magic = 0x4D454E55;
    std::unordered_map<UINT, UINT> items;  // command -> MF_ state
};

struct State {
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_set<Window*> windows;
    std::vector<Window*> created;  // creation order, for children
    std::vector<HWND> zorder;
    std::unordered_set<Menu*> menus;
    HWND active = nullptr;
    HWND focus = nullptr;
    bool appActive = false;
    int desktopW = 0, desktopH = 0;
    bool workSet = false;
    RECT work{};
    unsigned long systemMenus = 0;
};

State& S()
{
    static auto* s = new State;
    return *s;
}

bool SameName(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

bool IsAtom(LPCSTR name) { return uintptr_t(name) < 0x10000; }

std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    auto& s = S();
    for (size_t i = 0; i < s.classes.size(); ++i) {
        if (IsAtom(name) ? uintptr_t(name) == 0xC000 + i : SameName(s.classes[i]->name, name))
            return s.classes[i];
    }
    return nullptr;
}

void DesktopSize(int& w, int& h)
{
    auto& s = S();
    if (s.desktopW <= 0 || s.desktopH <= 0) {
        s.desktopW = 1024;
        s.desktopH = 768;
        if (const char* env = std::getenv("ORVANE_DESKTOP")) {
            int ew = 0, eh = 0;
            if (std::sscanf(env, "%dx%d", &ew, &eh) == 2 && ew >= 320 && eh >= 200 && ew <= 16384 && eh <= 16384) {
                s.desktopW = ew;
                s.desktopH = eh;
            }
        }
    }
    w = s.desktopW;
    h = s.desktopH;
}

RECT WorkArea()
{
    auto& s = S();
    if (s.workSet)
        return s.work;
    int w, h;
    DesktopSize(w, h);
    return RECT{0, 0, w, h};
}

// The non-client frame of a style, as insets.
RECT Insets(const Window& w)
{
    int frame = 0;
    if (w.style & WS_THICKFRAME)
        frame = 4;
    else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME))
        frame = 3;
    else if (w.style & WS_BORDER)
        frame = 1;
    RECT in{frame, frame, frame, frame};
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        in.top += 19;
    if (w.menu && !(w.style & WS_CHILD))
        in.top += 19;
    return in;
}

void SyncFramebuffer(Window& w)
{
    ++w.reshapes;
    RECT c = ClientRectScreen(w);
    w.fb.Resize(c.right - c.left, c.bottom - c.top);
}

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

void RemoveFromZ(HWND h)
{
    auto& z = S().zorder;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
}

// Inserts a top-level window: topmost ones stay above the others.
void InsertZ(HWND h, HWND after)
{
    auto& z = S().zorder;
    RemoveFromZ(h);
    Window* w = Find(h);
    bool topmost = w && (w->exStyle & WS_EX_TOPMOST);
    auto isTopmost = [](HWND x) {
        Window* o = Find(x);
        return o && (o->exStyle & WS_EX_TOPMOST);
    };
    auto firstNormal = std::find_if(z.begin(), z.end(), [&](HWND x) { return !isTopmost(x); });
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        z.insert(topmost ? z.begin() : firstNormal, h);
        return;
    }
    if (after == HWND_BOTTOM) {
        z.insert(topmost ? firstNormal : z.end(), h);
        return;
    }
    auto it = std::find(z.begin(), z.end(), after);
    if (it == z.end()) {
        z.insert(topmost ? z.begin() : firstNormal, h);
        return;
    }
    auto pos = it + 1;
    // Keep the bands apart.
    if (topmost && pos > firstNormal)
        pos = firstNormal;
    if (!topmost && pos < firstNormal)
        pos = firstNormal;
    z.insert(pos, h);
}

void OffsetDescendants(Window* parent, int dx, int dy)
{
    for (Window* c : S().created) {
        if (c->parent == Handle(parent) && (c->style & WS_CHILD)) {
            OffsetRect(&c->rect, dx, dy);
            ++c->reshapes;
            OffsetDescendants(c, dx, dy);
        }
    }
}

HWND NextToActivate(HWND except)
{
    auto tid = std::this_thread::get_id();
    for (HWND h : S().zorder) {
        Window* w = Find(h);
        if (h != except && w && w->visible && !w->iconic && !w->destroying && w->thread == tid)
            return h;
    }
    return nullptr;
}

Menu* FindMenu(HMENU m)
{
    auto* menu = reinterpret_cast<Menu*>(m);
    return S().menus.count(menu) ? menu : nullptr;
}

HMENU NewMenu()
{
    auto* m = new Menu;
    S().menus.insert(m);
    return reinterpret_cast<HMENU>(m);
}

void Activate(HWND h);
void Deactivate(HWND h)
{
    HWND next = nullptr;
    {
        Guard g(StateLock());
        if (S().active != h)
            return;
        next = NextToActivate(h);
        if (!next) {
            S().active = nullptr;
            if (S().focus == h)
                S().focus = nullptr;
        }
    }
    if (next)
        Activate(next);
    else
        CallProc(h, WM_ACTIVATE, WA_INACTIVE, 0);
}

void Activate(HWND h)
{
    HWND old;
    bool wasActive;
    {
        Guard g(StateLock());
        Window* w = Find(h);
        if (!w || w->destroying || (w->style & WS_CHILD))
            return;
        wasActive = S().appActive;
        old = S().active;
        if (old == h && wasActive)
            return;
        S().active = h;
        S().focus = h;
    }
    if (!wasActive)
        SetAppActive(true);
    if (old == h)
        return;
    if (old && IsWindow(old)) {
        CallProc(old, WM_NCACTIVATE, FALSE, 0);
        CallProc(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(h));
        CallProc(old, WM_KILLFOCUS, WPARAM(h), 0);
    }
    CallProc(h, WM_NCACTIVATE, TRUE, 0);
    CallProc(h, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
    CallProc(h, WM_SETFOCUS, WPARAM(old), 0);
}

void SendSize(HWND h)
{
    WPARAM kind;
    int cw, ch;
    {
        Guard g(StateLock());
        Window* w = Find(h);
        if (!w)
            return;
        kind = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
        RECT c = ClientRectScreen(*w);
        cw = w->iconic ? 0 : c.right - c.left;
        ch = w->iconic ? 0 : c.bottom - c.top;
    }
    CallProc(h, WM_SIZE, kind, MAKELPARAM(cw, ch));
}

void SendMove(HWND h)
{
    POINT p{};
    {
        Guard g(StateLock());
        Window* w = Find(h);
        if (!w)
            return;
        RECT c = ClientRectScreen(*w);
        p = {c.left, c.top};
        if (w->style & WS_CHILD) {
            if (Window* parent = Find(w->parent)) {
                RECT pc = ClientRectScreen(*parent);
                p.x -= pc.left;
                p.y -= pc.top;
            }
        }
    }
    CallProc(h, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
}

}  // namespace

Window* Find(HWND h)
{
    auto* w = reinterpret_cast<Window*>(h);
    return S().windows.count(w) ? w : nullptr;
}

RECT ClientRectScreen(const Window& w)
{
    RECT in = Insets(w);
    RECT c{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

std::vector<HWND>& ZOrder() { return S().zorder; }

std::vector<HWND> AllWindows()
{
    std::vector<HWND> all;
    for (Window* w : S().created)
        all.push_back(Handle(w));
    return all;
}

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

bool AppActive()
{
    Guard g(StateLock());
    return S().appActive;
}

void SetAppActive(bool active)
{
    std::vector<HWND> tops;
    {
        Guard g(StateLock());
        if (S().appActive == active)
            return;
        S().appActive = active;
        auto tid = std::this_thread::get_id();
        for (HWND h : S().zorder)
            if (Window* w = Find(h); w && w->thread == tid)
                tops.push_back(h);
    }
    for (HWND h : tops)
        CallProc(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

void CountSystemMenu()
{
    Guard g(StateLock());
    ++S().systemMenus;
}

}  // namespace win32

using namespace win32;

unsigned long Win32SystemMenuActivations()
{
    Guard g(StateLock());
    return S().systemMenus;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || IsAtom(wc->lpszClassName) || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(StateLock());
    auto& s = S();
    if (FindClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    for (size_t i = 0; i < s.classes.size(); ++i) {
        if (!s.classes[i]->name.empty())
            continue;
        // A slot freed by UnregisterClassA is reused, so atoms stay few.
        auto c = std::make_shared<WindowClass>();
        c->name = wc->lpszClassName;
        c->info = *wc;
        c->info.lpszClassName = nullptr;
        c->info.lpszMenuName = nullptr;
        s.classes[i] = c;
        return ATOM(0xC000 + i);
    }
    if (s.classes.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->info = *wc;
    c->info.lpszClassName = nullptr;
    c->info.lpszMenuName = nullptr;
    s.classes.push_back(c);
    return ATOM(0xC000 + s.classes.size() - 1);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    Guard g(StateLock());
    auto c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (Window* w : S().windows) {
        if (w->cls == c) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    for (auto& slot : S().classes)
        if (slot == c)
            slot = std::make_shared<WindowClass>();
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc)
{
    Guard g(StateLock());
    auto c = FindClass(className);
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = c->info;
    wc->lpszClassName = className;
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    Window* w = nullptr;
    {
        Guard g(StateLock());
        auto c = FindClass(className);
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* p = parent ? Find(parent) : nullptr;
        if (parent && !p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && !p) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        static uint64_t serials = 0;
        w = new Window;
        w->serial = ++serials;
        w->cls = c;
        w->proc = c->info.lpfnWndProc;
        w->title = title ? title : "";
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->exStyle = exStyle;
        w->instance = instance;
        w->thread = std::this_thread::get_id();
        if (style & WS_CHILD) {
            w->parent = parent;
            w->id = LONG_PTR(menu);
        } else {
            // The owner is always a top-level window.
            while (p && (p->style & WS_CHILD))
                p = Find(p->parent);
            w->parent = p ? Handle(p) : nullptr;
            w->menu = menu;
        }
        w->extra.assign(size_t(std::max(c->info.cbWndExtra, 0) + 3) / 4, 0);
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            int dw, dh;
            DesktopSize(dw, dh);
            width = dw * 3 / 4;
            height = dh * 3 / 4;
        }
        RECT origin{0, 0, 0, 0};
        if (style & WS_CHILD)
            origin = ClientRectScreen(*p);
        w->rect = RECT{origin.left + x, origin.top + y, origin.left + x + std::max(width, 0),
                       origin.top + y + std::max(height, 0)};
        w->restore = w->rect;
        S().windows.insert(w);
        S().created.push_back(w);
        if (!(style & WS_CHILD))
            InsertZ(Handle(w), HWND_TOP);
        SyncFramebuffer(*w);
    }
    HWND h = Handle(w);
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), title, className, exStyle};
    if (!CallProc(h, WM_NCCREATE, 0, LPARAM(&cs))) {
        DestroyWindow(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (CallProc(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(h))
        return nullptr;
    SendSize(h);
    SendMove(h);
    ChannelUpdate(h);
    if (style & WS_MINIMIZE)
        ShowWindow(h, SW_MINIMIZE);
    if (style & WS_MAXIMIZE)
        ShowWindow(h, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(h) ? h : nullptr;
}

BOOL IsWindow(HWND window)
{
    {
        Guard g(StateLock());
        if (Find(window))
            return TRUE;
    }
    return IsRemote(window) ? RemoteIsWindow(window) : FALSE;
}

BOOL DestroyWindow(HWND window)
{
    std::vector<HWND> owned, children;
    bool wasVisible;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->destroying)
            return TRUE;
        w->destroying = true;
    }
    ChannelForget(window);
    {
        Guard g(StateLock());
        Window* w = Find(window);
        wasVisible = w->visible;
        w->visible = false;
        for (Window* o : S().created) {
            if (o->parent == window && !o->destroying)
                ((o->style & WS_CHILD) ? children : owned).push_back(Handle(o));
        }
    }
    if (wasVisible)
        ScreenChanged();
    for (HWND o : owned)
        DestroyWindow(o);
    Deactivate(window);
    CallProc(window, WM_DESTROY, 0, 0);
    for (HWND c : children)
        DestroyWindow(c);
    CallProc(window, WM_NCDESTROY, 0, 0);
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w)
        return TRUE;
    auto& s = S();
    if (s.active == window)
        s.active = nullptr;
    if (s.focus == window)
        s.focus = nullptr;
    ReleaseWindowDCs(*w);
    RemoveFromZ(window);
    s.windows.erase(w);
    s.created.erase(std::remove(s.created.begin(), s.created.end(), w), s.created.end());
    if (ThreadQueue* q = FindQueue(w->thread)) {
        auto drop = [&](std::deque<MSG>& d) {
            d.erase(std::remove_if(d.begin(), d.end(), [&](const MSG& m) { return m.hwnd == window; }), d.end());
        };
        drop(q->posted);
        drop(q->input);
    }
    if (Menu* m = FindMenu(w->systemMenu)) {
        s.menus.erase(m);
        delete m;
    }
    delete w;
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

namespace {

LRESULT HitTest(HWND window, LPARAM lParam)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w)
        return HTNOWHERE;
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&w->rect, p))
        return HTNOWHERE;
    RECT c = ClientRectScreen(*w);
    if (PtInRect(&c, p))
        return HTCLIENT;
    RECT in = Insets(*w);
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        int frame = in.left;
        int captionTop = w->rect.top + frame;
        if (p.y >= captionTop && p.y < captionTop + 19 && p.x >= w->rect.left + frame && p.x < w->rect.right - frame)
            return HTCAPTION;
    }
    if (w->menu && p.y >= c.top - 19 && p.y < c.top && p.x >= c.left && p.x < c.right)
        return HTMENU;
    return HTBORDER;
}

}  // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST:
        return HitTest(window, lParam);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush;
        {
            Guard g(StateLock());
            Window* w = Find(window);
            brush = w ? w->cls->info.hbrBackground : nullptr;
        }
        if (!brush)
            return 0;
        RECT c;
        GetClientRect(window, &c);
        FillRect(reinterpret_cast<HDC>(wParam), &c, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(window, &ps))
            EndPaint(window, &ps);
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(uintptr_t(lParam)) == HTCLIENT) {
            ApplyClassCursor(window);
            return TRUE;
        }
        return FALSE;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SYSKEYDOWN:
        ArmSystemMenu(wParam == VK_MENU || wParam == VK_F10);
        if (wParam == VK_F4)
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        if ((wParam == VK_MENU || wParam == VK_F10) && SystemMenuArmed()) {
            ArmSystemMenu(false);
            CountSystemMenu();
            CallProc(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if (wParam == ' ') {
            CountSystemMenu();
            CallProc(window, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: CallProc(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SETTEXT: {
        {
            Guard g(StateLock());
            Window* w = Find(window);
            if (!w)
                return FALSE;
            w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
        }
        ChannelUpdate(window);
        return TRUE;
    }
    case WM_GETTEXT: {
        Guard g(StateLock());
        Window* w = Find(window);
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!w || !buffer || wParam == 0)
            return 0;
        size_t n = std::min(w->title.size(), size_t(wParam) - 1);
        std::memcpy(buffer, w->title.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        Guard g(StateLock());
        Window* w = Find(window);
        return w ? LRESULT(w->title.size()) : 0;
    }
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongA(HWND window, int index)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWL_ID: return w->id;
    case GWL_STYLE:
        return LONG_PTR(w->style | (w->visible ? WS_VISIBLE : 0) | (w->iconic ? WS_MINIMIZE : 0) |
                        (w->zoomed ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    default: break;
    }
    if (index < 0 || index % 4 != 0 || size_t(index / 4) >= w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return w->extra[size_t(index / 4)];
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old;
    switch (index) {
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->parent);
        w->parent = reinterpret_cast<HWND>(value);
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWL_STYLE:
        old = LONG_PTR(w->style | (w->visible ? WS_VISIBLE : 0));
        w->style = DWORD(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        w->visible = (DWORD(value) & WS_VISIBLE) != 0;
        SyncFramebuffer(*w);
        return old;
    case GWL_EXSTYLE:
        old = LONG_PTR(w->exStyle);
        w->exStyle = DWORD(value);
        return old;
    default: break;
    }
    if (index < 0 || index % 4 != 0 || size_t(index / 4) >= w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    old = w->extra[size_t(index / 4)];
    w->extra[size_t(index / 4)] = value;
    return old;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return CallProc(window, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (IsRemote(window))
        return RemoteText(window, buffer, size);
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(CallProc(window, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLengthA(HWND window) { return int(CallProc(window, WM_GETTEXTLENGTH, 0, 0)); }

int GetClassNameA(HWND window, LPSTR buffer, int size)
{
    if (IsRemote(window))
        return RemoteClassName(window, buffer, size);
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w || !buffer || size <= 0)
        return 0;
    size_t n = std::min(w->cls->name.size(), size_t(size) - 1);
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return int(n);
}

HWND FindWindowA(LPCSTR className, LPCSTR title)
{
    if (HWND local = FindLocalWindow(className, title))
        return local;
    // Another program of the user's, found by class and title together.
    return RemoteFind(className, title);
}

namespace win32 {
HWND FindLocalWindow(LPCSTR className, LPCSTR title)
{
    Guard g(StateLock());
    for (HWND h : S().zorder) {
        Window* w = Find(h);
        if (!w || w->destroying)
            continue;
        if (className) {
            if (IsAtom(className)) {
                if (FindClass(className) != w->cls)
                    continue;
            } else if (!SameName(w->cls->name, className)) {
                continue;
            }
        }
        if (title && w->title != title)
            continue;
        return h;
    }
    return nullptr;
}
}  // namespace win32

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || IsAtom(name) || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static auto* registered = new std::unordered_map<std::string, UINT>;
    static auto* taken = new std::unordered_set<UINT>;
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    Guard g(StateLock());
    if (auto it = registered->find(key); it != registered->end())
        return it->second;
    // From the name, so that every program that registers it gets the same
    // number and messages of that number mean the same across the channel.
    uint32_t h = 2166136261u;
    for (unsigned char c : key)
        h = (h ^ c) * 16777619u;
    for (UINT i = 0; i < 0x4000; ++i) {
        UINT number = 0xC000 + (h + i) % 0x4000;
        if (taken->insert(number).second) {
            (*registered)[key] = number;
            return number;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

HWND GetWindow(HWND window, UINT relation)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w)
        return nullptr;
    auto& z = S().zorder;
    auto it = std::find(z.begin(), z.end(), window);
    switch (relation) {
    case GW_OWNER: return (w->style & WS_CHILD) ? nullptr : w->parent;
    case GW_HWNDFIRST: return z.empty() ? nullptr : z.front();
    case GW_HWNDLAST: return z.empty() ? nullptr : z.back();
    case GW_HWNDNEXT: return (it == z.end() || it + 1 == z.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == z.end() || it == z.begin()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetParent(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    return w ? w->parent : nullptr;
}

HWND GetTopWindow(HWND parent)
{
    Guard g(StateLock());
    if (!parent)
        return S().zorder.empty() ? nullptr : S().zorder.front();
    for (auto it = S().created.rbegin(); it != S().created.rend(); ++it)
        if ((*it)->parent == parent && ((*it)->style & WS_CHILD))
            return Handle(*it);
    return nullptr;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    bool moved = false, sized = false, activate = false, show = false, hide = false;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            RECT origin{0, 0, 0, 0};
            if (w->style & WS_CHILD)
                if (Window* p = Find(w->parent))
                    origin = ClientRectScreen(*p);
            OffsetRect(&r, origin.left + x - r.left, origin.top + y - r.top);
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(width, 0);
            r.bottom = r.top + std::max(height, 0);
        }
        moved = r.left != w->rect.left || r.top != w->rect.top;
        sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        int dx = r.left - w->rect.left, dy = r.top - w->rect.top;
        w->rect = r;
        if (moved) {
            ++w->reshapes;
            OffsetDescendants(w, dx, dy);
        }
        if (sized)
            SyncFramebuffer(*w);
        if (!(flags & SWP_NOZORDER) && IsTopLevel(*w)) {
            if (insertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (insertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            if (insertAfter != window)
                InsertZ(window, insertAfter);
        }
        show = (flags & SWP_SHOWWINDOW) && !w->visible;
        hide = (flags & SWP_HIDEWINDOW) && w->visible;
        activate = !(flags & SWP_NOACTIVATE) && IsTopLevel(*w) && (w->visible || show);
        if (sized && !(flags & SWP_NOREDRAW) && w->visible) {
            w->dirty = true;
            w->erase = true;
            w->update = RECT{0, 0, w->fb.width, w->fb.height};
        }
    }
    if (show)
        ShowWindow(window, SW_SHOWNA);
    if (hide)
        ShowWindow(window, SW_HIDE);
    if (moved)
        SendMove(window);
    if (sized)
        SendSize(window);
    if (activate)
        Activate(window);
    ScreenChanged();
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL GetWindowRect(HWND window, RECT* rect)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT c = ClientRectScreen(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    PumpEvents();
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w || !point)
        return FALSE;
    RECT c = ClientRectScreen(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    PumpEvents();
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w || !point)
        return FALSE;
    RECT c = ClientRectScreen(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    Guard g(StateLock());
    for (HWND h : S().zorder) {
        Window* w = Find(h);
        if (!w || !w->visible || w->iconic || !PtInRect(&w->rect, point) || ShowsNothing(*w))
            continue;
        // The deepest visible child under the point, the last made on top.
        Window* hit = w;
        for (bool descended = true; descended;) {
            descended = false;
            for (auto it = S().created.rbegin(); it != S().created.rend(); ++it) {
                Window* c = *it;
                if (c->parent == Handle(hit) && (c->style & WS_CHILD) && c->visible && PtInRect(&c->rect, point)) {
                    hit = c;
                    descended = true;
                    break;
                }
            }
        }
        return Handle(hit);
    }
    return nullptr;
}

BOOL ShowWindow(HWND window, int command)
{
    if (IsRemote(window))
        return RemoteShow(window, command);
    bool wasVisible, becameVisible = false, becameHidden = false, sizeChanged = false, activate = false;
    bool deactivate = false;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = w->visible;
        bool top = IsTopLevel(*w);
        switch (command) {
        case SW_HIDE:
            becameHidden = w->visible;
            w->visible = false;
            deactivate = true;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            becameVisible = !w->visible;
            w->visible = true;
            sizeChanged = !w->iconic;
            w->iconic = true;
            deactivate = command == SW_MINIMIZE;
            activate = command == SW_SHOWMINIMIZED && top;
            break;
        case SW_SHOWMAXIMIZED:
            becameVisible = !w->visible;
            w->visible = true;
            if (!w->zoomed || w->iconic) {
                if (!w->zoomed)
                    w->restore = w->rect;
                w->zoomed = true;
                w->iconic = false;
                RECT work = WorkArea();
                int dx = work.left - w->rect.left, dy = work.top - w->rect.top;
                w->rect = work;
                OffsetDescendants(w, dx, dy);
                SyncFramebuffer(*w);
                sizeChanged = true;
            }
            activate = top;
            break;
        default:  // the showing commands
            becameVisible = !w->visible;
            w->visible = true;
            if (w->iconic || ((command == SW_SHOWNORMAL || command == SW_RESTORE) && w->zoomed)) {
                bool unzoom = w->zoomed && (command == SW_SHOWNORMAL || (command == SW_RESTORE && !w->iconic));
                w->iconic = false;
                if (unzoom) {
                    w->zoomed = false;
                    int dx = w->restore.left - w->rect.left, dy = w->restore.top - w->rect.top;
                    w->rect = w->restore;
                    OffsetDescendants(w, dx, dy);
                    SyncFramebuffer(*w);
                }
                sizeChanged = true;
            }
            activate = top && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
            break;
        }
        if ((becameVisible || sizeChanged) && w->visible && !w->iconic) {
            w->dirty = true;
            w->erase = true;
            w->update = RECT{0, 0, w->fb.width, w->fb.height};
        }
    }
    if (becameVisible)
        CallProc(window, WM_SHOWWINDOW, TRUE, 0);
    if (becameHidden)
        CallProc(window, WM_SHOWWINDOW, FALSE, 0);
    if (sizeChanged)
        SendSize(window);
    if (deactivate)
        Deactivate(window);
    if (activate)
        Activate(window);
    ScreenChanged();
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    // A window is visible when it and all its parents are.
    while (w && w->visible) {
        if (!(w->style & WS_CHILD))
            return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    return w && w->iconic ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    return w && w->zoomed ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    bool was;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w)
            return FALSE;
        was = !w->enabled;
        w->enabled = enable != FALSE;
        if (was == !w->enabled)
            return was;
    }
    CallProc(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND window)
{
    if (IsRemote(window))
        return RemoteForeground(window);
    if (!IsWindow(window))
        return FALSE;
    Activate(window);
    Guard g(StateLock());
    if (Window* w = Find(window); w && IsTopLevel(*w))
        InsertZ(window, HWND_TOP);
    return TRUE;
}

HWND GetForegroundWindow()
{
    Guard g(StateLock());
    return S().appActive ? S().active : nullptr;
}

HWND SetActiveWindow(HWND window)
{
    HWND old;
    {
        Guard g(StateLock());
        old = S().active;
    }
    Activate(window);
    return old;
}

HWND GetActiveWindow()
{
    Guard g(StateLock());
    return S().active;
}

HWND SetFocus(HWND window)
{
    HWND old;
    {
        Guard g(StateLock());
        old = S().focus;
        if (window && !Find(window))
            return nullptr;
        S().focus = window;
    }
    if (old == window)
        return old;
    if (old)
        CallProc(old, WM_KILLFOCUS, WPARAM(window), 0);
    if (window)
        CallProc(window, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus()
{
    Guard g(StateLock());
    return S().focus;
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out || !a || !b)
        return FALSE;
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT p)
{
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    Guard g(StateLock());
    int w, h;
    DesktopSize(w, h);
    RECT work = WorkArea();
    switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return work.right - work.left;
    case SM_CYFULLSCREEN: return work.bottom - work.top - 19;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMAXIMIZED: return work.right - work.left + 8;
    case SM_CYMAXIMIZED: return work.bottom - work.top + 8;
    default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pvParam, UINT)
{
    if (action != SPI_GETWORKAREA || !pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Guard g(StateLock());
    *static_cast<RECT*>(pvParam) = WorkArea();
    return TRUE;
}

void Win32SetDesktopSize(int width, int height)
{
    {
        Guard g(StateLock());
        S().desktopW = width > 0 && height > 0 ? width : 0;
        S().desktopH = width > 0 && height > 0 ? height : 0;
    }
    ScreenChanged();
}

void Win32SetWorkArea(const RECT* area)
{
    Guard g(StateLock());
    S().workSet = area != nullptr;
    if (area)
        S().work = *area;
}

void Win32ResetWindows()
{
    for (;;) {
        HWND victim = nullptr;
        {
            Guard g(StateLock());
            auto tid = std::this_thread::get_id();
            for (Window* w : S().created)
                if (w->thread == tid && !w->destroying && !(w->style & WS_CHILD)) {
                    victim = Handle(w);
                    break;
                }
        }
        if (!victim)
            break;
        DestroyWindow(victim);
    }
    Guard g(StateLock());
    if (ThreadQueue* q = FindQueue(std::this_thread::get_id()))
        *q = ThreadQueue{};
    S().appActive = false;
    S().active = nullptr;
    S().focus = nullptr;
}

HMENU CreateMenu()
{
    Guard g(StateLock());
    return NewMenu();
}

BOOL DestroyMenu(HMENU menu)
{
    Guard g(StateLock());
    Menu* m = FindMenu(menu);
    if (!m)
        return win32::DestroyPopupMenu_(menu);
    for (Window* w : S().windows) {
        if (w->menu == menu)
            w->menu = nullptr;
        if (w->systemMenu == menu)
            w->systemMenu = nullptr;
    }
    S().menus.erase(m);
    delete m;
    return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w)
        return nullptr;
    if (!w->systemMenu || revert) {
        if (Menu* old = FindMenu(w->systemMenu)) {
            S().menus.erase(old);
            delete old;
        }
        w->systemMenu = NewMenu();
        Menu* m = FindMenu(w->systemMenu);
        for (WPARAM item : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
            m->items[UINT(item)] = MF_ENABLED;
    }
    return revert ? nullptr : w->systemMenu;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Guard g(StateLock());
    Menu* m = FindMenu(menu);
    if (!m)
        return win32::EnablePopupMenuItem_(menu, item, flags);
    auto it = m->items.find(item);
    if (it == m->items.end())
        return -1;
    UINT old = it->second;
    it->second = flags & (MF_GRAYED | MF_DISABLED);
    return BOOL(old);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Guard g(StateLock());
    Menu* m = FindMenu(menu);
    if (!m)
        return win32::PopupMenuState_(menu, item, flags);
    auto it = m->items.find(item);
    return it == m->items.end() ? UINT(-1) : it->second;
}

HMENU GetMenu(HWND window)
{
    Guard g(StateLock());
    Window* w = Find(window);
    return w ? w->menu : nullptr;
}
