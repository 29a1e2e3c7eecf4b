#include "CPlatform.h"

#include "CCanvas.h"
#include "CVector.h"
#include "CWindowsEnv.h"
#include "CiRect.h"
#include "UlvraSys.h"

#include <algorithm>

char CPlatform::enlodir_[CPlatform::kLocationRoom] = {};
char CPlatform::enlovol_[CPlatform::kLocationRoom] = {};

namespace {
// The key rule's memory: the character message that follows a consumed
// key-down carries the key-down's lParam.
unsigned char gSwallowChar = 0;
LPARAM gSwallowLParam = 0;

constexpr int kParked = -5000;
constexpr DWORD kMenuBarStyle = WS_POPUPWINDOW | WS_VISIBLE | WS_DLGFRAME | WS_MINIMIZEBOX;
static_assert(kMenuBarStyle == 0x90CA0000);
}

// ---------------------------------------------------------------- construction

CPlatform::CPlatform(const CPlatformParms& parms) : CAppl(parms)
{
    enlodir_[0] = 0;
    enlovol_[0] = 0;
    // Without its pools and lists the object can dispatch nothing: it stays
    // invalid and builds no window.
    if (!IsValid())
        return;
    if (!CWindowsEnv::AddResReference(reinterpret_cast<intptr_t>(parms.Instance())))
        Fatality_(__FILE__, __LINE__, "Failed to register the resource instance.");
    registered = 1;
    if (!Initialize(parms))
        Fatality_(__FILE__, __LINE__, "Platform-specific application initialization failed.");
}

CPlatform::CPlatform(const CPlatform& other) : CAppl(other) {}

CPlatform& CPlatform::operator=(const CPlatform& other)
{
    CAppl::operator=(other);
    return *this;
}

CPlatform::~CPlatform()
{
    Terminate();
    if (registered)
        CWindowsEnv::RemoveResReference(reinterpret_cast<intptr_t>(instance));
}

bool CPlatform::Initialize(const CApplParms& base)
{
    const auto& parms = static_cast<const CPlatformParms&>(base);
    reset_p();
    instance = parms.Instance();
    owner = parms.Owner();
    appWindow = nullptr;
    menuBar = nullptr;
    waitingClick = 0;
    switchingTask = 0;
    cursorHidden = 0;
    cursorBusy = 0;
    frontProcess = 1;
    interceptAlt = 1;

    menu = parms.InstallMenu() ? CreateMenu() : nullptr;
    menuBarHidden = 1;
    menuBarHeight = static_cast<unsigned long>(GetSystemMetrics(SM_CYCAPTION));
    if (menu)
        menuBarHeight += static_cast<unsigned long>(GetSystemMetrics(SM_CYMENU));

    WNDCLASSA wc{};
    wc.style = CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = instance;
    wc.hIcon = parms.IconId() ? LoadIconA(instance, MAKEINTRESOURCE(parms.IconId())) : nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = classname;
    auto fail = [this] {
        // A window that was made goes first: a class with windows stays.
        if (menuBar)
            DestroyWindow(menuBar);
        if (appWindow)
            DestroyWindow(appWindow);
        menuBar = appWindow = nullptr;
        UnregisterClassA(classname, instance);
        if (menu)
            DestroyMenu(menu);
        menu = nullptr;
        return false;
    };
    if (!RegisterClassA(&wc)) {
        if (menu)
            DestroyMenu(menu);
        menu = nullptr;
        return false;
    }

    // The window procedure records the application window during its
    // WM_NCCREATE, before this call returns.
    HWND made = CreateWindowExA(WS_EX_TOOLWINDOW, classname, Name(), WS_POPUP | WS_VISIBLE, kParked, kParked,
                                kParked, kParked, owner, nullptr, instance, this);
    if (!made)
        return fail();
    appWindow = made;
    SetWindowTextA(appWindow, Name());

    menuBar = CreateWindowExA(WS_EX_APPWINDOW, classname, Name(), kMenuBarStyle, kParked, kParked, kParked, kParked,
                              appWindow, menu, instance, this);
    if (!menuBar)
        return fail();
    SetWindowTextA(menuBar, Name());
    GreySystemMenu_();
    if (!CCanvas::Register())
        return fail();
    return true;
}

bool CPlatform::Terminate()
{
    if (!appWindow)
        return true;
    if (menuBar)
        DestroyWindow(menuBar);
    DestroyWindow(appWindow);
    menuBar = appWindow = nullptr;
    CCanvas::Unregister();
    UnregisterClassA(classname, instance);
    if (menu)
        DestroyMenu(menu);
    menu = nullptr;
    return true;
}

void CPlatform::GreySystemMenu_()
{
    if (HMENU system = GetSystemMenu(menuBar, FALSE)) {
        for (UINT item : {UINT(SC_MOVE), UINT(SC_SIZE), UINT(SC_MAXIMIZE)})
            EnableMenuItem(system, item, MF_BYCOMMAND | MF_GRAYED);
    }
}

const char* CPlatform::Platform() { return CWindowsEnv::OSDescription(); }

// ---------------------------------------------------------------- the window procedure and the dispatcher

LRESULT CPlatform::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* app = reinterpret_cast<CPlatform*>(GetWindowLongA(window, GWL_USERDATA));
    if (app) {
        CPlatformData data(window, message, wParam, lParam, 0);
        if (app->Dispatcher(data))
            return data.Result();
        return DefWindowProcA(data.Window(), data.Message(), data.WParam(), data.LParam());
    }
    if (message == WM_NCCREATE && lParam) {
        app = static_cast<CPlatform*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(app));
        if (app && !app->AppWindow())
            app->SetAppWindow(window);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

unsigned char CPlatform::Dispatcher(CPlatformData& data)
{
    if (SendOS(data))
        return 1;
    if (data.Window() == appWindow && AppDispatcher(data))
        return 1;
    if (data.Window() == menuBar && MenuBarDispatcher(data))
        return 1;

    switch (data.Message()) {
    case WM_ACTIVATE: return 1;
    case WM_PAINT:
        if (DispatchUpdate(data))
            return 1;
        break;
    case WM_ACTIVATEAPP:
        if (DispatchSuspendResume(data))
            return 1;
        break;
    case WM_SETCURSOR:
        // The framework sets the pointer itself.
        if (LOWORD(uintptr_t(data.LParam())) == HTCLIENT) {
            data.SetResult(1);
            return 1;
        }
        break;
    case WM_MOUSEACTIVATE:
        if (HandleMouseActivate(&data))
            return 1;
        break;
    case WM_NCACTIVATE:
        if (DispatchWindowsMessage(data))
            return 1;
        data.SetResult(1);
        break;
    case WM_GETDLGCODE:
        if (HandleGetDlgCode(&data))
            return 1;
        break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
        if (DispatchKey_(data))
            return 1;
        break;
    case WM_LBUTTONDOWN:
        if (DispatchButtonDown(data))
            return 1;
        break;
    case WM_CUT:
        if (HandleCut(&data))
            return 1;
        break;
    case WM_COPY:
        if (HandleCopy(&data))
            return 1;
        break;
    case WM_PASTE:
        if (HandlePaste(&data))
            return 1;
        break;
    case WM_CLEAR:
        if (HandleClear(&data))
            return 1;
        break;
    case WM_UNDO:
        if (HandleUndo(&data))
            return 1;
        break;
    case WM_QUERYNEWPALETTE:
        if (CWindowsEnv::OSScreenDepth() == 8 && CWindowsEnv::OSDrawDibHandle()) {
            HDC dc = GetDC(data.Window());
            if (dc) {
                UINT changed = DrawDibRealize(CWindowsEnv::OSDrawDibHandle(), dc, FALSE);
                if (changed != UINT(GDI_ERROR) && changed > 0)
                    InvalidateRect(data.Window(), nullptr, TRUE);
                ReleaseDC(data.Window(), dc);
            }
        }
        break;
    case WM_USER + 1:
        if (HandleWinSock(&data))
            return 1;
        break;
    default:
        if (DispatchWindowsMessage(data))
            return 1;
        break;
    }
    return Send(kKindCommand, data, kUnhandledMessage) != 0;
}

unsigned char CPlatform::DispatchKey_(CPlatformData& data)
{
    const UINT message = data.Message();
    if (gSwallowChar && data.LParam() == gSwallowLParam && data.IsCharMsg()) {
        data.SetResult(0);
        return 1;
    }
    gSwallowChar = 0;
    gSwallowLParam = 0;
    data.SetRemoveWmChar(1);
    if (DispatchKeyDown(data)) {
        if (data.RemoveWmChar() && data.IsKeyMsg()) {
            gSwallowChar = 1;
            gSwallowLParam = data.LParam();
        }
        data.SetResult(0);
        return 1;
    }
    // Alt alone would open the system menu.
    if (interceptAlt && message == WM_SYSKEYDOWN && data.WParam() == WPARAM(VK_MENU)) {
        data.SetResult(0);
        return 1;
    }
    data.SetResult(1);
    return 0;
}

unsigned char CPlatform::AppDispatcher(CPlatformData& data)
{
    switch (data.Message()) {
    case WM_DESTROY: return 1;
    case WM_CLOSE: return HandleClose(&data) != 0;
    case WM_QUIT: return HandleQuit(&data) != 0;
    default: return 0;
    }
}

unsigned char CPlatform::MenuBarDispatcher(CPlatformData& data)
{
    switch (data.Message()) {
    case WM_CLOSE: return HandleClose(&data) != 0;
    case WM_QUIT: return HandleQuit(&data) != 0;
    case WM_DESTROY: return 1;
    case WM_NCHITTEST: {
        // The strip cannot be dragged by its caption.
        LRESULT hit = DefWindowProcA(data.Window(), data.Message(), data.WParam(), data.LParam());
        data.SetResult(hit == HTCAPTION ? HTCLIENT : hit);
        return 1;
    }
    case WM_INITMENU: GreySystemMenu_(); return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------- handlers

long CPlatform::HandleClose(CPlatformData* data) { return HandleQuit(data); }

long CPlatform::HandleQuit(CPlatformData*)
{
    Stop();
    return 1;
}

long CPlatform::HandleMouseActivate(CPlatformData* data)
{
    // A framework window is never activated by a click.
    if (frontProcess) {
        data->SetResult(MA_NOACTIVATE);
        return 1;
    }
    SetForegroundWindow(menuBar);
    data->SetResult(MA_NOACTIVATEANDEAT);
    return 1;
}

long CPlatform::HandleWinSock(CPlatformData*) { return 0; }

long CPlatform::HandleGetDlgCode(CPlatformData* data)
{
    data->SetResult(DLGC_WANTALLKEYS);
    return 1;
}

long CPlatform::HandleCut(CPlatformData*) { return 0; }
long CPlatform::HandleCopy(CPlatformData*) { return 0; }
long CPlatform::HandlePaste(CPlatformData*) { return 0; }
long CPlatform::HandleClear(CPlatformData*) { return 0; }
long CPlatform::HandleUndo(CPlatformData*) { return 0; }
long CPlatform::HandleCommand(CPlatformData*) { return 0; }
long CPlatform::HandleMenuSelect(CPlatformData*) { return 0; }

// ---------------------------------------------------------------- event dispatchers

long CPlatform::DispatchButtonDown(CPlatformData& data)
{
    if (OsModality())
        return 0;
    if (waitingClick) {
        // The click ends the wait and goes no further.
        waitingClick = 0;
        return 0;
    }
    auto lp = uintptr_t(data.LParam());
    POINT click{LONG(LOWORD(lp)), LONG(HIWORD(lp))};
    ClientToScreen(data.Window(), &click);
    data.SetPointerLoc(C2iVector(click));
    return Send(kKindButtonDown, data, 0);
}

long CPlatform::DispatchKeyDown(CPlatformData& data)
{
    if (OsModality())
        return 0;
    data.SetMessage0(static_cast<unsigned long>(data.WParam()));
    data.SetMessage1(static_cast<unsigned long>(data.WParam()));
    long r = Send(kKindKeyDown, data, 0);
    if (!r)
        r = DefaultKeyProcessing(data);
    return r;
}

long CPlatform::DispatchUpdate(CPlatformData& data) { return Send(kKindUpdate, data, 0); }

long CPlatform::DispatchSuspendResume(CPlatformData& data)
{
    const unsigned char active = data.WParam() != 0;
    if (active == frontProcess)
        return 1;
    switchingTask = 1;
    frontProcess = 1;
    if (active)
        SendBackwards(kKindResume, data, 0);
    else
        Send(kKindSuspend, data, 0);
    frontProcess = active;
    switchingTask = 0;
    return 1;
}

long CPlatform::DispatchWindowsMessage(CPlatformData& data)
{
    return Send(kKindWindowsMessage + long(data.Message()), data, 0);
}

// ---------------------------------------------------------------- the pump and the pointer

void CPlatform::Dispatch()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++dispatched;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        PointerHeart(1);
    }
}

// ---------------------------------------------------------------- the loop's waits

namespace {
// A tick of the framework's clock (1/60 s), the longest wait while something
// moves; the wait once all has been still for kStillAfter.
constexpr DWORD kTickWait = 16;
constexpr DWORD kStillWait = 100;
constexpr DWORD kStillAfter = 1000;
}  // namespace

void CPlatform::RunningLoop()
{
    const DWORD passStart = timeGetTime();
    const unsigned long dispatchedBefore = dispatched;
    const bool queued = AsySysQ().Count() > 0;
    CAppl::RunningLoop();
    if (!LoopGoesOn_())
        return;
    WaitForWork_(passStart, queued || dispatched != dispatchedBefore || AsySysQ().Count() > 0);
}

void CPlatform::WaitForWork_(DWORD passStart, bool worked)
{
    DWORD now = timeGetTime();
    // A loop just begun counts as busy: what it starts shows in its first
    // passes.
    if (!workSeen) {
        workSeen = true;
        lastWork = passStart;
    }
    if (worked) {
        // Input comes in bursts: the next pass follows at once.
        lastWork = now;
        return;
    }
    // What the pass drew after the pump is shown first; a pass that showed
    // something is part of a movement (a fade, a timed step).
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    const unsigned long presents = Win32PresentCount();
    if (presents != presentsSeen)
        lastWork = now;
    presentsSeen = presents;
    DWORD wait = kStillWait;
    if (now - lastWork < kStillAfter) {
        // One pass a tick: the time the pass took counts.
        const DWORD spent = now - passStart;
        wait = spent < kTickWait ? kTickWait - spent : 0;
    }
    if (wait)
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
}

void CPlatform::show_p()
{
    // The display counter at exactly 0, whatever others did to it.
    int count = ShowCursor(TRUE);
    while (count < 0)
        count = ShowCursor(TRUE);
    while (count > 0)
        count = ShowCursor(FALSE);
    cursorHidden = 0;
}

void CPlatform::hide_p()
{
    int count = ShowCursor(FALSE);
    while (count < -1)
        count = ShowCursor(TRUE);
    while (count > -1)
        count = ShowCursor(FALSE);
    cursorHidden = 1;
}

void CPlatform::reset_p() { show_p(); }

void CPlatform::setready_p()
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    cursorBusy = 0;
}

void CPlatform::setbusy_p()
{
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    cursorBusy = 1;
}

long CPlatform::heart_p()
{
    CPlatformData data;
    long r = Send(kKindPointer, data, 0);
    return r ? r : long(data.Message0());
}

// ---------------------------------------------------------------- mouse and keys

bool CPlatform::IsKeyDown(unsigned long virtualKey)
{
    if (!frontProcess)
        return false;
    if (virtualKey == VK_CAPITAL)
        return (GetKeyState(VK_CAPITAL) & 1) != 0;
    return (GetAsyncKeyState(int(virtualKey)) & 0x8000) != 0;
}

bool CPlatform::ButtonDown()
{
    return IsKeyDown(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON);
}

bool CPlatform::ButtonStillDown() { return ButtonDown() && !ButtonDownsInQueue(); }

C2iVector CPlatform::PointerLoc()
{
    POINT p{};
    GetCursorPos(&p);
    return C2iVector(p);
}

void CPlatform::WaitClick(unsigned char heartbeat, unsigned char dispatch, unsigned char flush)
{
    if (heartbeat && dispatch) {
        waitingClick = 1;
        while (waitingClick)
            Heartbeat(dispatch, 1, 0);
    } else {
        while (!ButtonDown()) {
            if (heartbeat)
                Heartbeat(dispatch, 1, 0);
        }
        while (ButtonDown()) {
            if (heartbeat)
                Heartbeat(dispatch, 1, 0);
        }
    }
    if (flush) {
        MSG msg;
        PeekMessageA(&msg, appWindow, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE);
    }
}

// ---------------------------------------------------------------- queue probes

namespace {
bool Waiting(UINT flags) { return (HIWORD(GetQueueStatus(flags)) & flags) != 0; }

bool Peek(UINT message)
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, message, message, PM_NOREMOVE | PM_NOYIELD) != 0;
}
}

void CPlatform::RemoveMessages_(UINT first, UINT last)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, first, last, PM_REMOVE | PM_NOYIELD)) {
    }
}

bool CPlatform::ProcessingPending()
{
    return Waiting(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY);
}

bool CPlatform::ButtonDownsInQueue() { return frontProcess && Waiting(QS_MOUSEBUTTON); }

bool CPlatform::KeyDownsInQueue()
{
    if (!frontProcess || !Waiting(QS_KEY))
        return false;
    if (Peek(WM_KEYDOWN))
        return true;
    // Releases and characters without their key-down interrupt nothing.
    RemoveMessages_(WM_KEYDOWN, WM_KEYLAST);
    return false;
}

bool CPlatform::InterruptionInQueue()
{
    if (!frontProcess)
        return false;
    if (Waiting(QS_MOUSEBUTTON)) {
        if (Peek(WM_LBUTTONDOWN) || Peek(WM_MBUTTONDOWN) || Peek(WM_RBUTTONDOWN))
            return true;
        RemoveMessages_(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
    }
    return KeyDownsInQueue();
}

bool CPlatform::UpdatesInQueue() { return frontProcess && Waiting(QS_PAINT); }

void CPlatform::FlushQueue()
{
    RemoveMessages_(WM_MOUSEMOVE, WM_MBUTTONDBLCLK);
    RemoveMessages_(WM_KEYDOWN, WM_KEYLAST);
}

// ---------------------------------------------------------------- screen and menu bar

CiRect CPlatform::UlvraDesktop()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // Laid out for 640x480 at least.
    return CiRect(area.top, area.left, std::max<long>(area.bottom, long(area.top) + 480),
                  std::max<long>(area.right, long(area.left) + 640));
}

CiRect CPlatform::MenuBarRect()
{
    return CiRect(0, 0, long(menuBarHeight) + 2 * GetSystemMetrics(SM_CYBORDER), GetSystemMetrics(SM_CXSCREEN));
}

bool CPlatform::HideMenuBar()
{
    if (!menuBarHidden) {
        menuBarHidden = 1;
        MoveWindow(menuBar, kParked, kParked, kParked, kParked, TRUE);
    }
    return true;
}

bool CPlatform::ShowMenuBar()
{
    if (menuBarHidden) {
        menuBarHidden = 0;
        const int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
        const int width = frameX + GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXBORDER) + 1;
        const int height = int(menuBarHeight) + 2 * GetSystemMetrics(SM_CYBORDER);
        SetWindowPos(menuBar, HWND_TOP, -frameX, -frameY, width, height, 0);
    }
    return true;
}

bool CPlatform::Minimized() { return IsIconic(menuBar) != 0; }
