#include "CCanvas.h"

#include "CPlatform.h"
#include "CPlatformData.h"
#include "UlvraSys.h"

#include <algorithm>

namespace {
constexpr UINT kZOrderOnly = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;

CPlatform* App() { return CPlatform::Appl(); }

// Products of a size and a fraction are truncated toward zero.
int32_t Part(int32_t length, float fraction) { return int32_t(float(length) * fraction); }
}

// ---------------------------------------------------------------- construction

CCanvas::CCanvas(const CiRect& rect, unsigned char visible, EStyle style, const CImVector* colour, long priority)
{
    Construct_(rect, visible, style, colour, priority, 1, classname);
}

CCanvas::CCanvas() : destination(0), local(0), bkColor(0) {}

CCanvas::CCanvas(const CCanvas& other) : CBaseObject(other)
{
    Fatality_(__FILE__, __LINE__, "CCanvas: illegal copy constructor");
}

CCanvas& CCanvas::operator=(const CCanvas&) { Fatality_(__FILE__, __LINE__, "CCanvas: illegal operator=()"); }

CCanvas::~CCanvas() { Destruct_(); }

void CCanvas::Construct_(const CiRect& rect, unsigned char visible, EStyle style, const CImVector* colour,
                         long priority, unsigned char subscribe, const char* className)
{
    destination = rect;
    local = CiRect(0, 0, rect.Height(), rect.Width());
    window = nullptr;
    dc = nullptr;
    minimized = 0;
    shownAfterRestore = 0;
    valid = 0;
    CPlatform* app = App();
    if (!app)
        return;

    // The application object rides along so that the shared window
    // procedure finds it from the first message on.
    window = CreateWindowExA(WS_EX_TOOLWINDOW, className ? className : classname, "",
                             style | (visible ? WS_VISIBLE : 0), rect.left, rect.top, rect.Width(), rect.Height(),
                             app->AppWindow(), nullptr, app->AppInstance(), app);
    if (!window)
        return;
    dc = GetDC(window);

    if (subscribe) {
        subscribed = app->SubscribeToRCF(reinterpret_cast<intptr_t>(this), &RCFProc, priority) ? 1 : 0;
        valid = subscribed;
    } else {
        valid = 1;
    }
    if (!valid)
        return;

    CImVector chosen(kDefaultColor);
    if (colour)
        chosen = *colour;
    else if (CCanvas* cover = app->UlvraCover(); cover && cover != this)
        chosen = cover->BkColor();
    SetBkColor(chosen);
    if (visible)
        Show(1);
}

void CCanvas::Destruct_()
{
    CPlatform* app = App();
    if (subscribed && app)
        app->RemoveFromRCF(reinterpret_cast<intptr_t>(this));
    subscribed = 0;
    if (window) {
        if (valid)
            ShowWindow(window, SW_HIDE);
        // The class keeps one context per window: it goes with the window.
        if (dc)
            ReleaseDC(window, dc);
        DestroyWindow(window);
        window = nullptr;
        dc = nullptr;
    }
    valid = 0;
}

bool CCanvas::Register()
{
    CPlatform* app = App();
    if (!app)
        return false;
    WNDCLASSA wc{};
    wc.style = CS_BYTEALIGNCLIENT | CS_OWNDC;
    wc.lpfnWndProc = CPlatform::AppWindowProc();
    wc.hInstance = app->AppInstance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = classname;
    return RegisterClassA(&wc) != 0;
}

void CCanvas::Unregister()
{
    if (CPlatform* app = App())
        UnregisterClassA(classname, app->AppInstance());
}

// ---------------------------------------------------------------- event routing

long CCanvas::RCFProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* canvas = reinterpret_cast<CCanvas*>(identity);
    auto* data = reinterpret_cast<CPlatformData*>(parms->Par0());
    if (!canvas || !data)
        return 0;
    const long kind = long(parms->Value());

    // Events for every canvas.
    switch (kind) {
    case CAppl::kKindKeyDown: return canvas->HandleKeyDown(data);
    case CAppl::kKindSuspend: return canvas->HandleSuspend(data);
    case CAppl::kKindResume: return canvas->HandleResume(data);
    case CAppl::kKindCommand: return canvas->HandleCommand(data);
    case CAppl::kKindPointer: return canvas->HandlePointer(data);
    case CAppl::kKindModality: return canvas->HandleModality(data);
    case CAppl::kKindOsModality: return canvas->HandleOsModality(data);
    case CAppl::kKindGlobalRepaint: return canvas->HandleGlobalRepaint(data);
    case CAppl::kKindWindowsMessage + WM_SIZE: return canvas->HandleSize(data);
    default: break;
    }

    // Events of the canvas's own window.
    if (data->Window() != canvas->window)
        return 0;
    switch (kind) {
    case CAppl::kKindButtonDown: return canvas->HandleButtonDown(data);
    case CAppl::kKindUpdate: return canvas->HandleUpdate(data);
    case CAppl::kKindWindowsMessage + WM_CREATE: return canvas->HandleCreate(data);
    case CAppl::kKindWindowsMessage + WM_DESTROY: return canvas->HandleDestroy(data);
    case CAppl::kKindWindowsMessage + WM_MOVE: return canvas->HandleMove(data);
    case CAppl::kKindWindowsMessage + WM_CLOSE: return canvas->HandleClose(data);
    case CAppl::kKindWindowsMessage + WM_QUIT: return canvas->HandleQuit(data);
    case CAppl::kKindWindowsMessage + WM_ERASEBKGND: return canvas->HandleEraseBkgnd(data);
    case CAppl::kKindWindowsMessage + WM_GETMINMAXINFO: return canvas->HandleGetMinMaxInfo(data);
    case CAppl::kKindWindowsMessage + WM_NCPAINT: return canvas->HandleNCPaint(data);
    case CAppl::kKindWindowsMessage + WM_NCACTIVATE: return canvas->HandleNCActivate(data);
    case CAppl::kKindWindowsMessage + WM_COMMAND: return canvas->HandleWinCommand(data);
    case CAppl::kKindWindowsMessage + WM_SYSCOMMAND: return canvas->HandleSysCommand(data);
    case CAppl::kKindWindowsMessage + WM_MENUSELECT: return canvas->HandleMenuSelect(data);
    case CAppl::kKindWindowsMessage + WM_MOUSEMOVE: return canvas->HandleMouseMove(data);
    default: return 0;
    }
}

// ---------------------------------------------------------------- default handlers

long CCanvas::HandleButtonDown(CPlatformData*) { return 0; }
long CCanvas::HandleKeyDown(CPlatformData*) { return 0; }
long CCanvas::HandleSuspend(CPlatformData*) { return 0; }
long CCanvas::HandleResume(CPlatformData*) { return 0; }
long CCanvas::HandleCommand(CPlatformData*) { return 0; }
long CCanvas::HandlePointer(CPlatformData*) { return 0; }
long CCanvas::HandleModality(CPlatformData*) { return 0; }
long CCanvas::HandleOsModality(CPlatformData*) { return 0; }
long CCanvas::HandleNCPaint(CPlatformData*) { return 0; }
long CCanvas::HandleNCActivate(CPlatformData*) { return 0; }
long CCanvas::HandleCreate(CPlatformData*) { return 0; }
// A canvas window is never closed or quit by the system.
long CCanvas::HandleDestroy(CPlatformData*) { return 1; }
long CCanvas::HandleMove(CPlatformData*) { return 0; }
long CCanvas::HandleClose(CPlatformData*) { return 1; }
long CCanvas::HandleQuit(CPlatformData*) { return 1; }
long CCanvas::HandleGetMinMaxInfo(CPlatformData*) { return 0; }
long CCanvas::HandleWinCommand(CPlatformData*) { return 0; }
long CCanvas::HandleSysCommand(CPlatformData*) { return 0; }
long CCanvas::HandleMenuSelect(CPlatformData*) { return 0; }
long CCanvas::HandleMouseMove(CPlatformData*) { return 0; }

long CCanvas::HandleUpdate(CPlatformData*)
{
    HDC kept = dc;
    PAINTSTRUCT paint{};
    HDC painting = BeginPaint(window, &paint);
    if (painting)
        dc = painting;
    const CiRect area(paint.rcPaint.top, paint.rcPaint.left, paint.rcPaint.bottom, paint.rcPaint.right);
    Repaint(&area);
    EndPaint(window, &paint);
    dc = kept;
    return 1;
}

long CCanvas::HandleEraseBkgnd(CPlatformData* data)
{
    // With the erase option on during the run, the canvases' own painting
    // covers everything: erasing first would only flicker.
    CPlatform* app = App();
    if (!(app && app->UseEraseOpt())) {
        if (HDC target = reinterpret_cast<HDC>(data->WParam()))
            Fill_(target, local);
    }
    data->SetResult(1);
    return 1;
}

long CCanvas::HandleGlobalRepaint(CPlatformData* data)
{
    const auto* desktop = reinterpret_cast<const CiRect*>(data->Message0());
    if (!desktop)
        return 0;
    const CiRect mine = UlvraDesktopToLocal(*desktop);
    const CiRect area(std::max(mine.top, local.top), std::max(mine.left, local.left),
                      std::min(mine.bottom, local.bottom), std::min(mine.right, local.right));
    if (area.NotEmpty())
        Repaint(&area);
    // Every canvas repaints its own part.
    return 0;
}

long CCanvas::HandleSize(CPlatformData* data)
{
    CPlatform* app = App();
    if (!app || (data->Window() != app->AppWindow() && data->Window() != app->AppMenuBar()))
        return 0;
    const WPARAM how = data->WParam();
    if (how == SIZE_MINIMIZED && !minimized) {
        shownAfterRestore = Visible() ? 1 : 0;
        if (shownAfterRestore)
            ShowWindow(window, SW_HIDE);
        minimized = 1;
    } else if ((how == SIZE_RESTORED || how == SIZE_MAXIMIZED) && minimized) {
        minimized = 0;
        if (shownAfterRestore)
            Show(0);
        shownAfterRestore = 0;
    }
    // Every canvas hears of it.
    return 0;
}

// ---------------------------------------------------------------- state and drawing

bool CCanvas::Visible() { return window && IsWindowVisible(window); }

bool CCanvas::WasVisible() { return minimized ? shownAfterRestore != 0 : Visible(); }

bool CCanvas::SetBkColor(const CImVector& colour)
{
    bkColor = colour;
    Invalidate(nullptr);
    return true;
}

bool CCanvas::Repaint(const CiRect*) { return true; }

CiRect CCanvas::Clipped_(const CiRect* rect) const
{
    if (!rect)
        return local;
    return CiRect(std::max(rect->top, local.top), std::max(rect->left, local.left),
                  std::min(rect->bottom, local.bottom), std::min(rect->right, local.right));
}

void CCanvas::Fill_(HDC target, const CiRect& rect) const
{
    const RECT area = rect;
    const COLORREF before = ::SetBkColor(target, bkColor.To());
    ExtTextOutA(target, 0, 0, ETO_OPAQUE, &area, "", 0, nullptr);
    ::SetBkColor(target, before);
}

bool CCanvas::Erase(const CiRect* rect)
{
    const CiRect area = Clipped_(rect);
    if (area.Empty() || !dc)
        return true;
    Fill_(dc, area);
    return true;
}

bool CCanvas::Invalidate(const CiRect* rect)
{
    const CiRect area = Clipped_(rect);
    if (area.Empty() || !window)
        return true;
    const RECT r = area;
    InvalidateRect(window, &r, FALSE);
    return true;
}

bool CCanvas::Validate(const CiRect* rect)
{
    const CiRect area = Clipped_(rect);
    if (area.Empty() || !window)
        return true;
    const RECT r = area;
    ValidateRect(window, &r);
    return true;
}

// ---------------------------------------------------------------- place and visibility

bool CCanvas::ToFront()
{
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kZOrderOnly);
    // The menu bar stays above every canvas.
    if (CPlatform* app = App(); app && app->AppMenuBar())
        SetWindowPos(app->AppMenuBar(), HWND_TOP, 0, 0, 0, 0, kZOrderOnly);
    return true;
}

bool CCanvas::ToBack()
{
    if (CPlatform* app = App())
        SetWindowPos(window, app->AppWindow(), 0, 0, 0, 0, kZOrderOnly);
    return true;
}

bool CCanvas::MoveTo(const C2iVector& topLeft)
{
    const int32_t width = destination.Width();
    const int32_t height = destination.Height();
    destination = CiRect(topLeft.y, topLeft.x, topLeft.y + height, topLeft.x + width);
    MoveWindow(window, destination.left, destination.top, width, height, FALSE);
    return true;
}

bool CCanvas::Resize(const C2iVector& size, unsigned char repaint)
{
    destination.right = destination.left + size.x;
    destination.bottom = destination.top + size.y;
    local = CiRect(0, 0, size.y, size.x);
    MoveWindow(window, destination.left, destination.top, size.x, size.y, repaint ? TRUE : FALSE);
    return true;
}

bool CCanvas::Show(unsigned char toFront)
{
    if (toFront)
        ToFront();
    // While minimized only the wish is kept; the restore shows it.
    if (minimized) {
        shownAfterRestore = 1;
        return true;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    return true;
}

bool CCanvas::Hide()
{
    if (minimized) {
        shownAfterRestore = 0;
        return true;
    }
    ShowWindow(window, SW_HIDE);
    return true;
}

bool CCanvas::SetLocation(const CiRect& rect, unsigned long flags, const CiRect* reference, const C2Vector& position,
                          const C2Vector& size)
{
    CPlatform* app = App();
    const CiRect r = reference ? *reference : (app ? app->UlvraDesktop() : CiRect(0));
    const int32_t W = r.Width();
    const int32_t H = r.Height();
    const CiRect c = destination;
    int32_t t = rect.top, l = rect.left, b = rect.bottom, rt = rect.right;

    if (flags & kWidthFromReference)
        rt = l + Part(W, size.x);
    if (flags & kHeightFromReference)
        b = t + Part(H, size.y);
    if (flags & kMoveHorizontally) {
        const int32_t w = rt - l;
        l = r.left + Part(W, position.x);
        if (flags & kAnchorHorizontally)
            l -= Part(w, position.x);
        rt = l + w;
    }
    if (flags & kMoveVertically) {
        const int32_t h = b - t;
        t = r.top + Part(H, position.y);
        if (flags & kAnchorVertically)
            t -= Part(h, position.y);
        b = t + h;
    }
    if (flags & kAlignTop) {
        const int32_t h = b - t;
        t = r.top;
        b = t + h;
    }
    if (flags & kAlignLeft) {
        const int32_t w = rt - l;
        l = r.left;
        rt = l + w;
    }
    if (flags & kAlignBottom) {
        const int32_t h = b - t;
        b = r.bottom;
        t = b - h;
    }
    if (flags & kAlignRight) {
        const int32_t w = rt - l;
        rt = r.right;
        l = rt - w;
    }
    if (flags & kCentreHorizontally) {
        const int32_t w = rt - l;
        l = r.left + W / 2 - w / 2;
        rt = l + w;
    }
    if (flags & kCentreVertically) {
        const int32_t h = b - t;
        t = r.top + H / 2 - h / 2;
        b = t + h;
    }
    if (flags & kAtAThird) {
        const int32_t h = b - t;
        t = r.top + Part(H, 0.33333334f) - h / 3;
        b = t + h;
    }
    if (flags & kAnchorOnPlaceHorizontally) {
        const int32_t w = rt - l;
        l = c.left + Part(c.Width(), position.x) - Part(w, position.x);
        rt = l + w;
    }
    if (flags & kAnchorOnPlaceVertically) {
        const int32_t h = b - t;
        t = c.top + Part(c.Height(), position.y) - Part(h, position.y);
        b = t + h;
    }

    if (rt - l != c.Width() || b - t != c.Height())
        Resize(C2iVector(rt - l, b - t), 1);
    if (l != c.left || t != c.top)
        MoveTo(C2iVector(l, t));
    return true;
}

// ---------------------------------------------------------------- coordinates

C2iVector CCanvas::UlvraDesktopToLocal(const C2iVector& point)
{
    POINT p = point;
    ScreenToClient(window, &p);
    return C2iVector(p);
}

C2iVector CCanvas::LocalToUlvraDesktop(const C2iVector& point)
{
    POINT p = point;
    ClientToScreen(window, &p);
    return C2iVector(p);
}

CiRect CCanvas::UlvraDesktopToLocal(const CiRect& rect)
{
    return CiRect(UlvraDesktopToLocal(C2iVector(rect.left, rect.top)),
                  UlvraDesktopToLocal(C2iVector(rect.right, rect.bottom)));
}

CiRect CCanvas::LocalToUlvraDesktop(const CiRect& rect)
{
    return CiRect(LocalToUlvraDesktop(C2iVector(rect.left, rect.top)),
                  LocalToUlvraDesktop(C2iVector(rect.right, rect.bottom)));
}
