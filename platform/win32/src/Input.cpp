#include "WindowSystem.h"

#include "win32/Win32Input.h"
#include "win32/Win32Resources.h"

#include <array>
#include <deque>
#include <cstdlib>
#include <cstring>

namespace win32 {

namespace {

struct CursorObject {
    uint32_t magic = 0x43555253;
    int id = 0;  // IDC_ number of a system cursor
};

constexpr int kSystemCursorIds[] = {32512, 32513, 32514, 32515, 32646, 32648, 32649, 32650};

CursorObject* SystemCursors()
{
    static auto* cursors = [] {
        auto* c = new CursorObject[std::size(kSystemCursorIds)];
        for (size_t i = 0; i < std::size(kSystemCursorIds); ++i)
            c[i].id = kSystemCursorIds[i];
        return c;
    }();
    return cursors;
}

HCURSOR SystemCursor(int id)
{
    for (size_t i = 0; i < std::size(kSystemCursorIds); ++i)
        if (kSystemCursorIds[i] == id)
            return reinterpret_cast<HCURSOR>(&SystemCursors()[i]);
    return nullptr;
}

struct InputState {
    std::array<bool, 256> down{};
    std::array<bool, 256> toggled{};
    std::array<bool, 256> pressedSinceQuery{};
    POINT cursor{};
    HWND capture = nullptr;
    int showCount = 0;
    HCURSOR current = nullptr;
    bool menuArmed = false;
    // Double clicks.
    HWND lastWindow = nullptr;
    UINT lastButton = 0;
    DWORD lastTime = 0;
    POINT lastPoint{};
    bool lastWasDouble = false;
    struct Pending {
        HWND window;
        WPARAM vk;
        LPARAM lParam;
        int ch;
    };
    std::deque<Pending> pending;
};

InputState& I()
{
    static auto* s = new InputState;
    return *s;
}

// Scan codes (set 1) of the keys a program sees most; others carry 0.
UINT ScanCode(int vk)
{
    static const std::pair<int, UINT> table[] = {
        {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
        {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
        {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
        {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
        {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21},
        {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27}, {VK_OEM_7, 0x28},
        {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E},
        {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34},
        {VK_OEM_2, 0x35}, {VK_MENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_HOME, 0x47},
        {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D}, {VK_END, 0x4F}, {VK_DOWN, 0x50},
        {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    };
    if (vk >= VK_F1 && vk <= VK_F1 + 9)
        return UINT(0x3B + vk - VK_F1);
    for (auto& [key, scan] : table)
        if (key == vk)
            return scan;
    return 0;
}

bool Extended(int vk)
{
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_RMENU:
    case VK_DIVIDE: case VK_LWIN: case VK_RWIN: case VK_APPS:
        return true;
    default:
        return false;
    }
}

// Sided modifier keys report the generic code in messages.
int GenericKey(int vk)
{
    switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

HWND KeyTarget()
{
    HWND focus = GetFocus();
    return focus ? focus : GetActiveWindow();
}

WPARAM MouseKeyFlags()
{
    auto& s = I();
    WPARAM f = 0;
    if (s.down[VK_LBUTTON]) f |= MK_LBUTTON;
    if (s.down[VK_RBUTTON]) f |= MK_RBUTTON;
    if (s.down[VK_MBUTTON]) f |= MK_MBUTTON;
    if (s.down[VK_SHIFT]) f |= MK_SHIFT;
    if (s.down[VK_CONTROL]) f |= MK_CONTROL;
    return f;
}

HWND TopLevelOf(HWND h)
{
    while (h && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
        h = GetParent(h);
    return h;
}

}  // namespace

bool KeyDown(int vk)
{
    Guard g(StateLock());
    return vk >= 0 && vk < 256 && I().down[size_t(vk)];
}

void ArmSystemMenu(bool armed)
{
    Guard g(StateLock());
    I().menuArmed = armed;
}

bool SystemMenuArmed()
{
    Guard g(StateLock());
    return I().menuArmed;
}

HCURSOR CurrentCursor()
{
    Guard g(StateLock());
    return I().current;
}

int CharOfKeyMessage(HWND window, WPARAM vk, LPARAM lParam)
{
    Guard g(StateLock());
    auto& p = I().pending;
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it->window == window && it->vk == vk && it->lParam == lParam) {
            int ch = it->ch;
            p.erase(p.begin(), it + 1);
            return ch;
        }
    }
    return -1;
}

int CursorShowCount()
{
    Guard g(StateLock());
    return I().showCount;
}

void ApplyClassCursor(HWND window)
{
    WNDCLASSA wc{};
    char name[256];
    if (!GetClassNameA(window, name, sizeof name) || !GetClassInfoA(nullptr, name, &wc))
        return;
    if (wc.hCursor)
        SetCursor(wc.hCursor);
}

int CharForKey(UINT vk)
{
    bool shift, ctrl, alt, caps;
    {
        Guard g(StateLock());
        auto& s = I();
        shift = s.down[VK_SHIFT];
        ctrl = s.down[VK_CONTROL];
        alt = s.down[VK_MENU];
        caps = s.toggled[VK_CAPITAL];
    }
    if (ctrl && alt)
        return 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return int(vk - 0x40);
        return (shift != caps) ? int(vk) : int(vk + 0x20);
    }
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 0x0A : 0x0D;
    case VK_BACK: return ctrl ? 0x7F : 0x08;
    case VK_TAB: return ctrl ? 0 : 0x09;
    case VK_ESCAPE: return 0x1B;
    default: break;
    }
    if (ctrl) {
        switch (vk) {
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : int(vk);
    if (vk >= UINT(VK_NUMPAD0) && vk <= UINT(VK_NUMPAD9))
        return int('0' + vk - VK_NUMPAD0);
    static const struct {
        UINT vk;
        char plain, shifted;
    } oem[] = {
        {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
        {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'}, {VK_MULTIPLY, '*', '*'},
        {VK_ADD, '+', '+'}, {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'}, {VK_DIVIDE, '/', '/'},
    };
    for (auto& k : oem)
        if (k.vk == vk)
            return shift ? k.shifted : k.plain;
    return 0;
}

}  // namespace win32

using namespace win32;

SHORT GetAsyncKeyState(int vk)
{
    PumpEvents();
    Guard g(StateLock());
    if (vk < 0 || vk >= 256)
        return 0;
    auto& s = I();
    SHORT r = s.down[size_t(vk)] ? SHORT(0x8000) : SHORT(0);
    if (s.pressedSinceQuery[size_t(vk)])
        r = SHORT(r | 1);
    s.pressedSinceQuery[size_t(vk)] = false;
    return r;
}

SHORT GetKeyState(int vk)
{
    PumpEvents();
    Guard g(StateLock());
    if (vk < 0 || vk >= 256)
        return 0;
    auto& s = I();
    SHORT r = s.down[size_t(vk)] ? SHORT(0xFF80) : SHORT(0);
    if (s.toggled[size_t(vk)])
        r = SHORT(r | 1);
    return r;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    PumpEvents();
    Guard g(StateLock());
    *point = I().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    Win32InjectMouseMove(x, y);
    return TRUE;
}

HWND SetCapture(HWND window)
{
    Guard g(StateLock());
    HWND old = I().capture;
    I().capture = Find(window) ? window : nullptr;
    return old;
}

BOOL ReleaseCapture()
{
    Guard g(StateLock());
    I().capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    Guard g(StateLock());
    if (I().capture && !Find(I().capture))
        I().capture = nullptr;
    return I().capture;
}

UINT GetDoubleClickTime() { return 500; }

int ShowCursor(BOOL show)
{
    int count;
    {
        Guard g(StateLock());
        count = I().showCount += show ? 1 : -1;
    }
    CursorChanged();
    return count;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old;
    {
        Guard g(StateLock());
        old = I().current;
        I().current = cursor;
    }
    if (old != cursor)
        CursorChanged();
    return old;
}

HCURSOR GetCursor()
{
    Guard g(StateLock());
    return I().current;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (!instance) {
        if (uintptr_t(name) >= 0x10000)
            return nullptr;
        return SystemCursor(int(uintptr_t(name)));
    }
    // A cursor resource of the module: shown with the arrow's shape.
    HRSRC res = FindResourceA(instance, name, RT_GROUP_CURSOR);
    if (!res)
        res = FindResourceA(instance, name, RT_CURSOR);
    if (!res)
        return nullptr;
    static CursorObject moduleCursor{0x43555253, 32512};
    return reinterpret_cast<HCURSOR>(&moduleCursor);
}

BOOL DestroyCursor(HCURSOR) { return TRUE; }

int Win32CursorId(HCURSOR cursor)
{
    if (!cursor)
        return 0;
    for (size_t i = 0; i < std::size(kSystemCursorIds); ++i)
        if (reinterpret_cast<HCURSOR>(&SystemCursors()[i]) == cursor)
            return kSystemCursorIds[i];
    return 0;
}

void Win32InjectKey(int vk, BOOL down)
{
    if (vk <= 0 || vk >= 256)
        return;
    int generic = GenericKey(vk);
    bool wasDown, alt, ctrl;
    {
        Guard g(StateLock());
        auto& s = I();
        wasDown = s.down[size_t(generic)];
        for (int k : {vk, generic}) {
            if (down && !s.down[size_t(k)]) {
                s.toggled[size_t(k)] = !s.toggled[size_t(k)];
                s.pressedSinceQuery[size_t(k)] = true;
            }
            s.down[size_t(k)] = down != FALSE;
        }
        if (down && generic != VK_MENU)
            s.menuArmed = false;
        alt = s.down[VK_MENU] || (generic == VK_MENU && !down);
        ctrl = s.down[VK_CONTROL];
    }
    HWND target = KeyTarget();
    if (!target)
        return;
    bool system = (alt && !ctrl) || generic == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = LPARAM(1u | (ScanCode(generic) << 16) | (Extended(vk) ? 1u << 24 : 0u) |
                           (alt && !ctrl ? 1u << 29 : 0u) | ((down ? wasDown : true) ? 1u << 30 : 0u) |
                           (down ? 0u : 1u << 31));
    if (down) {
        int ch = CharForKey(UINT(generic));
        Guard g(StateLock());
        auto& p = I().pending;
        if (p.size() >= 256)
            p.pop_front();
        p.push_back({target, WPARAM(generic), lParam, ch});
    }
    PostInput(target, message, WPARAM(generic), lParam);
}

namespace {
// 0x80-0x9F of the Windows set hold these; the rest of Latin-1 is itself.
const uint16_t kAnsiHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

int Win32AnsiFromUnicode(uint32_t cp)
{
    if (cp == 0)
        return 0;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kAnsiHigh[i] && kAnsiHigh[i] == cp)
            return 0x80 + i;
    return 0;
}

uint32_t Win32UnicodeFromAnsi(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    return kAnsiHigh[byte - 0x80];
}

void Win32InjectText(const char* utf8)
{
    HWND target = KeyTarget();
    if (!utf8 || !target)
        return;
    auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp;
        int n;
        if (*p < 0x80) { cp = *p; n = 1; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; n = 4; }
        else { ++p; continue; }
        int i = 1;
        for (; i < n && (p[i] & 0xC0) == 0x80; ++i)
            cp = (cp << 6) | (p[i] & 0x3F);
        p += i;
        if (i < n)
            continue;
        int ch = Win32AnsiFromUnicode(cp);
        if (ch > 0)
            PostInput(target, WM_CHAR, WPARAM(ch), 1);
    }
}

void Win32InjectMouseMove(int x, int y)
{
    HWND target;
    {
        Guard g(StateLock());
        I().cursor = POINT{x, y};
        target = I().capture && Find(I().capture) ? I().capture : nullptr;
    }
    bool captured = target != nullptr;
    if (!target)
        target = WindowFromPoint(POINT{x, y});
    if (!target)
        return;
    LRESULT hit = captured ? HTCLIENT : SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    if (!captured)
        SendMessageA(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(hit), WM_MOUSEMOVE));
    if (hit == HTCLIENT) {
        POINT p{x, y};
        ScreenToClient(target, &p);
        PostInput(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(p.x, p.y));
    } else {
        PostInput(target, WM_NCMOUSEMOVE, WPARAM(hit), MAKELPARAM(x, y));
    }
}

void Win32InjectMouseButton(int button, BOOL down)
{
    static constexpr int kVk[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kNcDown[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
    if (button < 0 || button > 2)
        return;
    POINT at;
    HWND target;
    {
        Guard g(StateLock());
        auto& s = I();
        int vk = kVk[button];
        if (down && !s.down[size_t(vk)])
            s.pressedSinceQuery[size_t(vk)] = true;
        s.down[size_t(vk)] = down != FALSE;
        at = s.cursor;
        target = s.capture && Find(s.capture) ? s.capture : nullptr;
    }
    bool captured = target != nullptr;
    if (!target)
        target = WindowFromPoint(at);
    if (!target)
        return;
    UINT message = down ? kDown[button] : kDown[button] + 1;
    LRESULT hit = captured ? HTCLIENT : SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    if (down && !captured) {
        HWND top = TopLevelOf(target);
        if (top && top != GetActiveWindow()) {
            LRESULT r = SendMessageA(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(int(hit), message));
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
                SetActiveWindow(top);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    if (!captured)
        SendMessageA(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(hit), message));
    if (hit != HTCLIENT) {
        PostInput(target, down ? kNcDown[button] : kNcDown[button] + 1, WPARAM(hit), MAKELPARAM(at.x, at.y));
        return;
    }
    POINT p = at;
    ScreenToClient(target, &p);
    if (down) {
        WNDCLASSA wc{};
        char name[256];
        bool dbl = GetClassNameA(target, name, sizeof name) && GetClassInfoA(nullptr, name, &wc) &&
                   (wc.style & CS_DBLCLKS);
        Guard g(StateLock());
        auto& s = I();
        DWORD now = Ticks();
        bool isDouble = dbl && !s.lastWasDouble && s.lastWindow == target && s.lastButton == message &&
                        now - s.lastTime <= 500 && std::abs(at.x - s.lastPoint.x) <= 2 &&
                        std::abs(at.y - s.lastPoint.y) <= 2;
        s.lastWindow = target;
        s.lastButton = message;
        s.lastTime = now;
        s.lastPoint = at;
        s.lastWasDouble = isDouble;
        if (isDouble)
            message = kDown[button] + 2;
    }
    PostInput(target, message, MouseKeyFlags(), MAKELPARAM(p.x, p.y));
}

void Win32InjectMouseWheel(int delta)
{
    HWND target = KeyTarget();
    POINT at;
    {
        Guard g(StateLock());
        at = I().cursor;
    }
    if (target)
        PostInput(target, WM_MOUSEWHEEL, WPARAM(MouseKeyFlags() | (WPARAM(WORD(SHORT(delta))) << 16)),
                  MAKELPARAM(at.x, at.y));
}

void Win32InjectAppActivation(BOOL active)
{
    if (active) {
        HWND target = GetActiveWindow();
        if (!target) {
            for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
                if (IsWindowVisible(h)) {
                    target = h;
                    break;
                }
        }
        if (target) {
            SetForegroundWindow(target);
            return;
        }
    }
    SetAppActive(active != FALSE);
}

void Win32ResetInput()
{
    {
        Guard g(StateLock());
        I() = InputState{};
    }
    CursorChanged();
}

namespace {
struct InputHook {
    Win32InputHook hook = nullptr;
    void* context = nullptr;
};
std::mutex& HookLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
InputHook& Hook()
{
    static auto* hook = new InputHook;
    return *hook;
}
thread_local bool tInHook = false;
}  // namespace

void Win32SetInputHook(Win32InputHook hook, void* context)
{
    {
        std::lock_guard g(HookLock());
        Hook() = InputHook{hook, context};
    }
    // A wait for input ends: the hook gives it from now on.
    WakeWaiter();
}

namespace win32 {
bool InputHookSet()
{
    std::lock_guard g(HookLock());
    return Hook().hook != nullptr;
}

void RunInputHook()
{
    // The hook injects input, which reads the pointer, which pumps again.
    if (tInHook)
        return;
    InputHook hook;
    {
        std::lock_guard g(HookLock());
        hook = Hook();
    }
    if (!hook.hook)
        return;
    tInHook = true;
    hook.hook(hook.context);
    tInHook = false;
}
}  // namespace win32
