/*
 * These tests drive CPlatform by sending, posting or injecting Win32 messages and then look at
 * what reached its subscribers. Receiver records each event of interest in gEvents, runs the
 * optional gOnEvent hook, and takes the event if its kind equals gTakeKind; the fixture resets
 * these globals together with windows, input and system state around each test. A probe window
 * that shares the dispatcher's window procedure serves as the target for most messages. Towards
 * the end PassTimes measures how often the run loop turns, and the last tests cover construction
 * that fails.
 */
#include "foundation/CPlatform.h"
#include "foundation/CVector.h"
#include "foundation/CWindowsEnv.h"
#include "foundation/CiRect.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using orvane::test::TestPlatform;

namespace {

// What one receiver saw of one event.
struct Event {
    // The fields are copied while the event is being delivered, because the data object belongs to
    // the sender and may change afterwards. The tag is the identity given at subscription, which
    // shows the order in which several receivers were called.
    long kind;
    long value;
    int tag;
    UINT message;
    unsigned long message0;
    C2iVector pointer;
    // Sampled inside the receiver: the application reports a task switch during delivery and no
    // longer reports it once the activation has been handled.
    bool switching;
};

// A global because receivers are plain functions; the fixture empties it, and tests clear it again
// between phases.
std::vector<Event> gEvents;
// The kind a receiver takes (answers 1 to), -1 for none.
long gTakeKind = -1;
// Run on every event a receiver sees, before it answers.
std::function<void(CPlatformData&, long kind)> gOnEvent;

// Events of the kinds under test; pointer and modality kinds are left out.
bool Recorded(long kind) { return kind <= CAppl::kKindCommand || kind >= CAppl::kKindWindowsMessage; }

// The parameter block carries the kind in Value(), the platform data in Par0() and an extra value
// in Par1(). One function serves several subscriptions, which the identity tells apart.
long Receiver(intptr_t identity, const CCFEntryParms* parms, CCFEntryData*)
{
    long kind = long(parms->Value());
    auto* data = reinterpret_cast<CPlatformData*>(parms->Par0());
    // Kinds that are left out return before the hook, so gOnEvent does not see them either and
    // they are never taken.
    if (!Recorded(kind))
        return 0;
    auto* app = CPlatform::Appl();
    // The record is made before the hook runs, so a hook that changes the data does not alter what
    // was recorded.
    gEvents.push_back({kind, long(parms->Par1()), int(identity), data->Message(), data->Message0(),
                       data->PointerLoc(), app->SwitchingTask()});
    if (gOnEvent)
        gOnEvent(*data, kind);
    return kind == gTakeKind ? 1 : 0;
}

std::vector<long> Kinds()
{
    std::vector<long> kinds;
    for (const Event& e : gEvents)
        kinds.push_back(e.kind);
    return kinds;
}

// A message without a kind of its own is reported as this base plus its number, so a timer message
// is expected as kWin + WM_TIMER.
constexpr long kWin = CAppl::kKindWindowsMessage;

class PlatformTest : public testing::Test {
protected:
    // The desktop size and the work area are process-wide settings of the Win32 layer, so they are
    // cleared too; otherwise a test that set them would change the geometry seen by the next.
    void SetUp() override
    {
        Win32ResetWindows();
        Win32ResetInput();
        Win32SetDesktopSize(0, 0);
        Win32SetWorkArea(nullptr);
        UlvraSysInitialize_(0, 1);
        gEvents.clear();
        gTakeKind = -1;
        gOnEvent = nullptr;
    }
    void TearDown() override
    {
        // A hook may capture locals of the test body, which are gone by now, so it is dropped
        // before shutdown can deliver another event.
        gOnEvent = nullptr;
        UlvraSysTerminate_(0);
        Win32SetWorkArea(nullptr);
        Win32ResetInput();
        Win32ResetWindows();
    }

    // A window of the dispatcher class that stands in for a canvas: it shares
    // the window procedure and carries the application object.
    static HWND MakeProbe(TestPlatform& app, int x = 0, int y = 0, int w = 200, int h = 100)
    {
        // Being visible, the window has a first paint pending; tests that compare exact event
        // lists dispatch it before they subscribe. The application window owns the probe, so
        // Windows destroys the probe along with it.
        HWND probe = CreateWindowExA(0, CPlatform::classname, "probe", WS_POPUP | WS_VISIBLE, x, y, w, h,
                                     app.AppWindow(), nullptr, app.AppInstance(), &app);
        EXPECT_NE(probe, nullptr);
        return probe;
    }

    static void Subscribe(TestPlatform& app, int tag, long priority)
    {
        // A failed assertion leaves just this helper, not the test that called it.
        ASSERT_TRUE(app.SubscribeToRCF(tag, &Receiver, priority));
    }
};

}  // namespace

TEST_F(PlatformTest, BuildsTwoParkedDispatcherWindowsAndRemovesThemAgain)
{
    const HMODULE program = GetModuleHandleA(nullptr);
    for (unsigned char withMenu : {0, 1}) {
        // Declared outside the inner block, so the handles can still be checked after the
        // application object has been destroyed.
        HWND appWindow, menuBar;
        {
            TestPlatform app(TestPlatform::DefaultParms("dispatch test", withMenu));
            ASSERT_TRUE(app.IsValid());
            appWindow = app.AppWindow();
            menuBar = app.AppMenuBar();
            ASSERT_TRUE(IsWindow(appWindow));
            ASSERT_TRUE(IsWindow(menuBar));
            EXPECT_EQ(CPlatform::Appl(), &app);
            EXPECT_EQ(CPlatform::AppWindowProc(), &CPlatform::WindowProc);
            EXPECT_STREQ(app.Platform(), "Windows NT");

            char text[64];
            for (HWND w : {appWindow, menuBar}) {
                GetClassNameA(w, text, sizeof text);
                EXPECT_STREQ(text, "ulvra dispatcher [win32]");
                GetWindowTextA(w, text, sizeof text);
                EXPECT_STREQ(text, "dispatch test");
                RECT r;
                GetWindowRect(w, &r);
                EXPECT_EQ(r.left, -5000);
                EXPECT_EQ(r.top, -5000);
                EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&app));
            }
            // A tool window stays off the taskbar, while WS_EX_APPWINDOW puts the visible menu bar
            // window on it, so the pair shows up as a single program.
            EXPECT_EQ(DWORD(GetWindowLongA(appWindow, GWL_EXSTYLE)) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
            EXPECT_EQ(DWORD(GetWindowLongA(menuBar, GWL_STYLE)), 0x90CA0000u);
            EXPECT_EQ(DWORD(GetWindowLongA(menuBar, GWL_EXSTYLE)) & WS_EX_APPWINDOW, WS_EX_APPWINDOW);
            EXPECT_EQ(GetWindow(menuBar, GW_OWNER), appWindow);
            EXPECT_EQ(GetMenu(menuBar) != nullptr, withMenu != 0);
            EXPECT_EQ(FindWindowA(CPlatform::classname, "dispatch test") != nullptr, true);
            // FALSE asks for the window's own copy of the system menu; TRUE would reset it and
            // lose the greyed items checked below.
            HMENU system = GetSystemMenu(menuBar, FALSE);
            for (UINT item : {UINT(SC_MOVE), UINT(SC_SIZE), UINT(SC_MAXIMIZE)})
                EXPECT_EQ(GetMenuState(system, item, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << std::hex << item;

            const unsigned long caption = GetSystemMetrics(SM_CYCAPTION);
            // With a caption of 20 and a menu line of 19 the expected height is 39 with a menu and
            // 20 without one.
            EXPECT_EQ(app.MenuBarHeight(), caption + (withMenu ? GetSystemMetrics(SM_CYMENU) : 0));
            EXPECT_TRUE(app.MenuBarHidden());
            EXPECT_TRUE(app.IsFrontProcess());
            EXPECT_TRUE(app.InterceptAlt());

            // The program's module handle may be in any slot, so the whole table is searched.
            // After destruction no slot may hold it.
            bool registered = false;
            for (int i = 0; i < CWindowsEnv::kResRefSlots; ++i)
                registered |= CWindowsEnv::ResReference(i) == reinterpret_cast<intptr_t>(program);
            EXPECT_TRUE(registered);
        }
        EXPECT_FALSE(IsWindow(appWindow));
        EXPECT_FALSE(IsWindow(menuBar));
        // The class has to be unregistered with the object, since the second round registers the
        // same name again.
        WNDCLASSA wc;
        EXPECT_FALSE(GetClassInfoA(program, CPlatform::classname, &wc));
        for (int i = 0; i < CWindowsEnv::kResRefSlots; ++i)
            EXPECT_NE(CWindowsEnv::ResReference(i), reinterpret_cast<intptr_t>(program));
    }
}

TEST_F(PlatformTest, DispatcherTableRowByRow)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    app.Dispatch();  // the first paints
    Subscribe(app, 1, 0);
    // A message that no receiver takes is offered once more as a command. For the left button with
    // take at -1, Receiver answers 0 to kKindButtonDown and then sees kKindCommand, giving two
    // kinds; with take at kKindButtonDown the second step does not happen.
    const long fallback = CAppl::kKindCommand;
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        long take;  // the kind the receiver takes, -1 none
        std::vector<long> kinds;
        LRESULT result;  // what the sender gets
    } rows[] = {
        {"activate", WM_ACTIVATE, WA_ACTIVE, 0, -1, {}, 0},
        {"paint taken", WM_PAINT, 0, 0, CAppl::kKindUpdate, {CAppl::kKindUpdate}, 0},
        {"paint left", WM_PAINT, 0, 0, -1, {CAppl::kKindUpdate, fallback}, 0},
        {"cursor in client", WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), -1, {}, 1},
        {"cursor on caption", WM_SETCURSOR, 0, MAKELPARAM(HTCAPTION, WM_MOUSEMOVE), -1, {fallback}, 0},
        {"mouse activate", WM_MOUSEACTIVATE, 0, 0, -1, {}, MA_NOACTIVATE},
        {"nc activate left", WM_NCACTIVATE, TRUE, 0, -1, {kWin + long(WM_NCACTIVATE), fallback}, TRUE},
        {"nc activate taken", WM_NCACTIVATE, TRUE, 0, kWin + long(WM_NCACTIVATE), {kWin + long(WM_NCACTIVATE)}, 0},
        {"dialog code", WM_GETDLGCODE, 0, 0, -1, {}, DLGC_WANTALLKEYS},
        {"button down taken", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), CAppl::kKindButtonDown,
         {CAppl::kKindButtonDown}, 0},
        {"button down left", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), -1, {CAppl::kKindButtonDown, fallback}, 0},
        {"right button", WM_RBUTTONDOWN, 0, 0, -1, {kWin + long(WM_RBUTTONDOWN), fallback}, 0},
        {"cut", WM_CUT, 0, 0, -1, {fallback}, 0},
        {"copy", WM_COPY, 0, 0, -1, {fallback}, 0},
        {"paste", WM_PASTE, 0, 0, -1, {fallback}, 0},
        {"clear", WM_CLEAR, 0, 0, -1, {fallback}, 0},
        {"undo", WM_UNDO, 0, 0, -1, {fallback}, 0},
        {"new palette", WM_QUERYNEWPALETTE, 0, 0, -1, {fallback}, 0},
        {"socket", WM_USER + 1, 0, 0, -1, {fallback}, 0},
        {"socket taken as a command", WM_USER + 1, 0, 0, fallback, {fallback}, 0},
        {"user message", WM_USER + 7, 0, 0, -1, {kWin + long(WM_USER + 7), fallback}, 0},
        {"timer taken", WM_TIMER, 1, 0, kWin + long(WM_TIMER), {kWin + long(WM_TIMER)}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gTakeKind = row.take;
        gEvents.clear();
        // Sending exposes the result of the window procedure. The same row is then posted, which
        // takes it through the queue and Dispatch; a posted message has no result, so just the
        // kinds are compared.
        EXPECT_EQ(SendMessageA(probe, row.message, row.wParam, row.lParam), row.result);
        EXPECT_EQ(Kinds(), row.kinds);
        // The command fallback is marked by the value kUnhandledMessage, which tells it from a
        // real command; the other kinds in the table carry 0.
        for (const Event& e : gEvents)
            EXPECT_EQ(e.value, e.kind == fallback ? CPlatform::kUnhandledMessage : 0);

        gEvents.clear();
        ASSERT_TRUE(PostMessageA(probe, row.message, row.wParam, row.lParam));
        app.Dispatch();
        EXPECT_EQ(Kinds(), row.kinds) << "posted";
    }
}

namespace {
// The answer is switched between 1 and 0 within one test, to show a message first being taken and
// then passed on.
long gOsAnswer = 0;
std::vector<UINT> gOsSeen;
long OsReceiver(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* data = reinterpret_cast<CPlatformData*>(parms->Par0());
    gOsSeen.push_back(data->Message());
    // The result is set whatever the answer. When the receiver answers 1, SendMessageA returns
    // this 77, which proves that the value travelled back to the sender.
    data->SetResult(77);
    return gOsAnswer;
}
}

TEST_F(PlatformTest, OperatingSystemListSeesEveryMessageFirst)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    Subscribe(app, 1, 0);
    ASSERT_TRUE(app.SubscribeToOCF(9, &OsReceiver, 0));
    gOsSeen.clear();
    gOsAnswer = 1;
    EXPECT_EQ(SendMessageA(probe, WM_LBUTTONDOWN, 0, 0), 77);
    // The list also covers the application window, and the close is taken here before it can have
    // its usual effect of stopping the run.
    EXPECT_EQ(SendMessageA(app.AppWindow(), WM_CLOSE, 0, 0), 77);
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(gOsSeen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_CLOSE}));
    // With the answer at 0 the same click goes on to the ordinary receivers, as a button event and
    // then as a command.
    gOsAnswer = 0;
    SendMessageA(probe, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Kinds(), (std::vector<long>{CAppl::kKindButtonDown, CAppl::kKindCommand}));
    app.RemoveFromOCF(9);
}

TEST_F(PlatformTest, ClosingEitherDispatcherWindowStopsTheRun)
{
    for (bool menuBar : {false, true}) {
        TestPlatform app;
        HWND target = menuBar ? app.AppMenuBar() : app.AppWindow();
        // The close is posted from inside the first pass, so the run is already going when it
        // arrives. A count of 2 shows that it ended with the very next pass.
        app.onProcess = [&] {
            if (app.passes == 1)
                PostMessageA(target, WM_CLOSE, 0, 0);
        };
        app.Run();
        EXPECT_EQ(app.passes, 2u) << (menuBar ? "menu bar" : "application window");
        EXPECT_TRUE(IsWindow(target));  // closing stops the run, it destroys nothing
    }
}

TEST_F(PlatformTest, MenuBarCannotBeDraggedAndKeepsItsSystemMenuGreyed)
{
    TestPlatform app;
    ASSERT_TRUE(app.ShowMenuBar());
    HWND bar = app.AppMenuBar();
    RECT r;
    GetWindowRect(bar, &r);
    const int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
    EXPECT_EQ(r.left, -frameX);
    EXPECT_EQ(r.top, -frameY);
    // With a frame of 3, a border of 1 and a screen of 1024 the width is 3 + 1024 + 2 + 1 = 1030.
    // Starting at -3 the strip ends at 1027, so its side frames lie off the screen.
    EXPECT_EQ(r.right - r.left, frameX + GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXBORDER) + 1);
    EXPECT_EQ(r.bottom - r.top, long(app.MenuBarHeight()) + 2 * GetSystemMetrics(SM_CYBORDER));
    EXPECT_FALSE(app.MenuBarHidden());

    // A point on the caption: the system would let the strip be dragged there.
    LPARAM onCaption = MAKELPARAM(r.left + 100, r.top + frameY + 3);
    // This is the control: the default procedure must call the point a caption, or the HTCLIENT
    // expected next would prove nothing.
    ASSERT_EQ(DefWindowProcA(bar, WM_NCHITTEST, 0, onCaption), HTCAPTION);
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, onCaption), HTCLIENT);
    // A point outside the window is still answered HTNOWHERE, so the override is limited to hits
    // on the strip.
    EXPECT_EQ(SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(r.left - 50, r.top)), HTNOWHERE);

    HMENU system = GetSystemMenu(bar, FALSE);
    // The item is enabled by hand first, so finding it grey afterwards shows that WM_INITMENU
    // greys it again each time the menu is about to open.
    EnableMenuItem(system, SC_MOVE, MF_BYCOMMAND | MF_ENABLED);
    SendMessageA(bar, WM_INITMENU, WPARAM(system), 0);
    EXPECT_EQ(GetMenuState(system, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    ASSERT_TRUE(app.HideMenuBar());
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.left, -5000);
    EXPECT_TRUE(app.MenuBarHidden());
    // The rectangle describes the place of the strip when shown, even while the window is parked
    // away. CiRect takes top, left, bottom, right, so the height comes before the width.
    EXPECT_EQ(app.MenuBarRect(), CiRect(0, 0, long(app.MenuBarHeight()) + 2 * GetSystemMetrics(SM_CYBORDER),
                                        GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_FALSE(app.Minimized());
    // The application counts as minimised when its menu bar window is.
    ShowWindow(bar, SW_MINIMIZE);
    EXPECT_TRUE(app.Minimized());
}

TEST_F(PlatformTest, ConsumedKeyDownSwallowsItsCharacter)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    SetFocus(probe);
    app.Dispatch();  // the first paints
    Subscribe(app, 1, 0);
    std::vector<unsigned long> codes;
    // The receiver takes key events; with keepChar it asks for the character too.
    bool keepChar = false;
    gTakeKind = CAppl::kKindKeyDown;
    gOnEvent = [&](CPlatformData& data, long kind) {
        if (kind != CAppl::kKindKeyDown)
            return;
        // The code tells key from character: for the B key the key-down carries 'B', and the
        // translated character, reported under the same kind, carries 'b' because Shift is up.
        codes.push_back(data.Message0());
        EXPECT_EQ(data.Message1(), data.Message0());
        // The flag is already 1 on entry, so a receiver that takes the key and does nothing more
        // loses the character. Setting it to 0 keeps the character coming.
        EXPECT_EQ(data.RemoveWmChar(), 1);
        if (keepChar)
            data.SetRemoveWmChar(0);
    };
    Win32InjectKey('A', TRUE);
    Win32InjectKey('A', FALSE);
    app.Dispatch();
    EXPECT_EQ(codes, (std::vector<unsigned long>{'A'}));
    // The swallowed character leaves no trace. What follows the taken key-down is the release,
    // which has no kind of its own and which nobody takes, so it ends in the command fallback.
    EXPECT_EQ(Kinds(), (std::vector<long>{CAppl::kKindKeyDown, kWin + long(WM_KEYUP), CAppl::kKindCommand}));

    codes.clear();
    gEvents.clear();
    keepChar = true;
    // The same key sequence with the flag cleared yields two key events, although the first one
    // was taken.
    Win32InjectKey('B', TRUE);
    app.Dispatch();
    EXPECT_EQ(codes, (std::vector<unsigned long>{'B', 'b'}));
    Win32InjectKey('B', FALSE);
    app.Dispatch();

    // A key-down nobody takes leaves its character to the receivers too,
    // and both go on to the command fallback.
    codes.clear();
    gEvents.clear();
    keepChar = false;
    gTakeKind = -1;
    Win32InjectKey('C', TRUE);
    app.Dispatch();
    EXPECT_EQ(codes, (std::vector<unsigned long>{'C', 'c'}));
    EXPECT_EQ(Kinds(), (std::vector<long>{CAppl::kKindKeyDown, CAppl::kKindCommand, CAppl::kKindKeyDown,
                                          CAppl::kKindCommand}));
    Win32InjectKey('C', FALSE);
}

TEST_F(PlatformTest, ControlQStopsTheRunAndItsCharacterIsDropped)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    SetFocus(probe);
    Subscribe(app, 1, 0);
    app.onProcess = [&] {
        if (app.passes == 1) {
            // Control goes down before Q so that the translated message is the control character
            // and not a plain letter.
            Win32InjectKey(VK_CONTROL, TRUE);
            Win32InjectKey('Q', TRUE);
        }
    };
    app.Run();
    EXPECT_EQ(app.passes, 2u);
    // The key-down went to the receivers and then to the default processing;
    // the Control+Q character (0x11) reached nobody.
    std::vector<unsigned long> keyCodes;
    // The probe's first paint was not dispatched beforehand, so other events are mixed in and the
    // key codes have to be picked out by kind.
    for (const Event& e : gEvents)
        if (e.kind == CAppl::kKindKeyDown)
            keyCodes.push_back(e.message0);
    EXPECT_EQ(keyCodes, (std::vector<unsigned long>{VK_CONTROL, 'Q'}));
    for (const Event& e : gEvents)
        EXPECT_NE(e.message, WM_CHAR);
    Win32InjectKey('Q', FALSE);
    Win32InjectKey(VK_CONTROL, FALSE);
}

TEST_F(PlatformTest, AltAloneIsKeptFromTheSystemMenuUnlessAllowed)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    SetFocus(probe);
    // The counter runs on across activations, so it is compared with its value at the start
    // instead of with zero.
    const unsigned long before = Win32SystemMenuActivations();
    // Alt pressed and released with nothing in between is the gesture that makes Windows open the
    // system menu.
    Win32InjectKey(VK_MENU, TRUE);
    Win32InjectKey(VK_MENU, FALSE);
    app.Dispatch();
    EXPECT_EQ(Win32SystemMenuActivations(), before);

    // The same two keys now raise the counter by one, which shows that the first half was held
    // back by the setting and not by a lack of input.
    app.SetInterceptAlt(0);
    Win32InjectKey(VK_MENU, TRUE);
    Win32InjectKey(VK_MENU, FALSE);
    app.Dispatch();
    EXPECT_EQ(Win32SystemMenuActivations(), before + 1);
}

TEST_F(PlatformTest, DuringAnOsModalityKeysAndClicksBecomeCommands)
{
    TestPlatform app;
    HWND probe = MakeProbe(app);
    Subscribe(app, 1, 0);
    // While the modality lasts, a key and a click each yield a single command event, with no key
    // or button kind before it.
    app.BeginOsModality();
    SendMessageA(probe, WM_KEYDOWN, 'A', 1);
    SendMessageA(probe, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Kinds(), (std::vector<long>{CAppl::kKindCommand, CAppl::kKindCommand}));
    app.EndOsModality();
    gEvents.clear();
    // Once the modality has ended, the same message yields its own kind first and the command
    // second.
    SendMessageA(probe, WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(Kinds(), (std::vector<long>{CAppl::kKindKeyDown, CAppl::kKindCommand}));
}

TEST_F(PlatformTest, ButtonDownCarriesTheClickInScreenCoordinates)
{
    TestPlatform app;
    HWND probe = MakeProbe(app, 200, 150);
    Subscribe(app, 1, 0);
    gTakeKind = CAppl::kKindButtonDown;
    RECT client;
    GetClientRect(probe, &client);
    POINT origin{0, 0};
    ClientToScreen(probe, &origin);
    // A popup without a frame has its client area at the window's corner, so the client point (10,
    // 20) lies at (210, 170) on the screen.
    ASSERT_EQ(origin.x, 200);

    Win32InjectMouseMove(origin.x + 10, origin.y + 20);
    Win32InjectMouseButton(0, TRUE);
    // The pointer moves away before the message is dispatched: the event
    // carries the click point, not the pointer's place now.
    Win32InjectMouseMove(5, 5);
    app.Dispatch();
    Win32InjectMouseButton(0, FALSE);
    app.Dispatch();
    // Mouse moves and the button release are recorded as well, so the click is searched for by its
    // kind instead of by position.
    auto click = std::find_if(gEvents.begin(), gEvents.end(),
                              [](const Event& e) { return e.kind == CAppl::kKindButtonDown; });
    ASSERT_NE(click, gEvents.end());
    // Here the event holds (210, 170) while the live query answers (5, 5). A receiver that needs
    // the click point must use the event.
    EXPECT_EQ(click->pointer, C2iVector(origin.x + 10, origin.y + 20));
    EXPECT_EQ(app.PointerLoc(), C2iVector(5, 5));
}

TEST_F(PlatformTest, AClickWhileWaitingEndsTheWaitAndIsNoButtonEvent)
{
    TestPlatform app;
    HWND probe = MakeProbe(app, 0, 0);
    Subscribe(app, 1, 0);
    // Static, because the lambda has to convert to a plain function pointer and so cannot capture
    // a local.
    static unsigned long pulses;
    pulses = 0;
    auto clicker = [](intptr_t, const CCFEntryParms*, CCFEntryData*) -> long {
        // A second click later keeps a broken wait from hanging the test.
        if (++pulses == 3 || pulses == 1000) {
            Win32InjectMouseMove(10, 10);
            Win32InjectMouseButton(0, TRUE);
            Win32InjectMouseButton(0, FALSE);
        }
        return 0;
    };
    ASSERT_TRUE(app.SubscribeToHCF(5, clicker));
    app.WaitClick(1, 1, 0);
    // The press is injected during the third pulse. A count still at 3 means that the wait ended
    // on that click without another pulse.
    EXPECT_EQ(pulses, 3u);
    for (const Event& e : gEvents)
        EXPECT_NE(e.kind, CAppl::kKindButtonDown);
    app.RemoveFromHCF(5);
    // The release, and whatever else the wait left behind, is thrown away so that it is not
    // counted in the second half.
    app.FlushQueue();

    // Afterwards clicks are button events again.
    gEvents.clear();
    (void)probe;
    // With no wait running, the same press is delivered as a button event, so the earlier silence
    // was due to the wait.
    Win32InjectMouseButton(0, TRUE);
    app.Dispatch();
    Win32InjectMouseButton(0, FALSE);
    auto kinds = Kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), CAppl::kKindButtonDown), kinds.end());
}

TEST_F(PlatformTest, SuspendAndResumeGoToTheReceiversInOppositeOrders)
{
    TestPlatform app;
    MakeProbe(app);
    // The priorities are 10, 20 and 5 for the tags 1, 2 and 3. Suspend runs from low to high,
    // giving 3, 1, 2, and resume from high to low, giving 2, 1, 3.
    Subscribe(app, 1, 10);
    Subscribe(app, 2, 20);
    Subscribe(app, 3, 5);

    // Already in front: nothing is sent.
    SendMessageA(app.AppWindow(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(gEvents.empty());

    // Shift stays down across the switch. The false answers below therefore come from being in the
    // background, and ShiftDown is true again after the return although no new key was pressed.
    Win32InjectKey(VK_SHIFT, TRUE);
    Win32InjectAppActivation(FALSE);
    ASSERT_EQ(Kinds(), (std::vector<long>{CAppl::kKindSuspend, CAppl::kKindSuspend, CAppl::kKindSuspend}));
    EXPECT_EQ(gEvents[0].tag, 3);
    EXPECT_EQ(gEvents[1].tag, 1);
    EXPECT_EQ(gEvents[2].tag, 2);
    for (const Event& e : gEvents)
        EXPECT_TRUE(e.switching);
    EXPECT_FALSE(app.SwitchingTask());
    EXPECT_FALSE(app.IsFrontProcess());

    // In the background the key, button and queue queries answer false.
    Win32InjectMouseButton(0, TRUE);
    EXPECT_FALSE(app.ShiftDown());
    EXPECT_FALSE(app.ButtonDown());
    EXPECT_FALSE(app.EitherButtonDown());
    // Real input is put in the queue, so the false answers of the queue queries are not due to an
    // empty queue; ProcessingPending still reports that messages wait.
    PostMessageA(app.AppWindow(), WM_LBUTTONDOWN, 0, 0);
    PostMessageA(app.AppWindow(), WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(app.ButtonDownsInQueue());
    EXPECT_FALSE(app.KeyDownsInQueue());
    EXPECT_FALSE(app.InterruptionInQueue());
    EXPECT_TRUE(app.ProcessingPending());
    // The posted click and key are removed, or they would be dispatched as events later.
    app.FlushQueue();
    Win32InjectMouseButton(0, FALSE);

    gEvents.clear();
    Win32InjectAppActivation(TRUE);
    ASSERT_EQ(Kinds(), (std::vector<long>{CAppl::kKindResume, CAppl::kKindResume, CAppl::kKindResume}));
    EXPECT_EQ(gEvents[0].tag, 2);
    EXPECT_EQ(gEvents[1].tag, 1);
    EXPECT_EQ(gEvents[2].tag, 3);
    EXPECT_TRUE(app.IsFrontProcess());
    EXPECT_TRUE(app.ShiftDown());
    Win32InjectKey(VK_SHIFT, FALSE);

    // A click on a framework window in the background brings the
    // application to the front and is eaten; the window is not activated.
    Win32InjectAppActivation(FALSE);
    ASSERT_FALSE(app.IsFrontProcess());
    // With the application in front, the same message is answered MA_NOACTIVATE. From the
    // background the click is also eaten, so it does not act on what lies under it.
    EXPECT_EQ(SendMessageA(app.AppWindow(), WM_MOUSEACTIVATE, WPARAM(app.AppWindow()), 0), MA_NOACTIVATEANDEAT);
    EXPECT_TRUE(app.IsFrontProcess());
    // The window brought forward is the menu bar, although the message named the application
    // window.
    EXPECT_EQ(GetForegroundWindow(), app.AppMenuBar());
}

TEST_F(PlatformTest, KeyQueriesAnswerTheKeyboardNow)
{
    TestPlatform app;
    // Two keys appear twice: Control answers both ControlDown and CommandDown, and Escape answers
    // both EscapeDown and UserCancelDown.
    const struct {
        int vk;
        bool (CPlatform::*query)();
    } keys[] = {
        {VK_SHIFT, &CPlatform::ShiftDown},       {VK_CONTROL, &CPlatform::ControlDown},
        {VK_CONTROL, &CPlatform::CommandDown},   {VK_MENU, &CPlatform::OptionDown},
        {VK_SPACE, &CPlatform::SpaceDown},       {VK_ESCAPE, &CPlatform::EscapeDown},
        {VK_ESCAPE, &CPlatform::UserCancelDown}, {VK_RIGHT, &CPlatform::RightArrowDown},
        {VK_LEFT, &CPlatform::LeftArrowDown},    {VK_UP, &CPlatform::UpArrowDown},
        {VK_DOWN, &CPlatform::DownArrowDown},
    };
    for (const auto& k : keys) {
        EXPECT_FALSE((app.*k.query)()) << k.vk;
        // Nothing is dispatched between the injection and the query, so the answer has to come
        // from the state of the keyboard and not from messages already handled.
        Win32InjectKey(k.vk, TRUE);
        EXPECT_TRUE((app.*k.query)()) << k.vk;
        Win32InjectKey(k.vk, FALSE);
        EXPECT_FALSE((app.*k.query)()) << k.vk;
    }
    // Caps Lock answers its toggle, not the key.
    Win32InjectKey(VK_CAPITAL, TRUE);
    Win32InjectKey(VK_CAPITAL, FALSE);
    // The key is up again here and the answer is still true; the second press and release switch
    // it back.
    EXPECT_TRUE(app.CapsLockDown());
    Win32InjectKey(VK_CAPITAL, TRUE);
    Win32InjectKey(VK_CAPITAL, FALSE);
    EXPECT_FALSE(app.CapsLockDown());
    // The injected keys were never dispatched and still wait, so they are flushed before the
    // application goes away.
    app.FlushQueue();
}

TEST_F(PlatformTest, QueueProbesKeepInterruptionsAndDropTheRest)
{
    TestPlatform app;
    HWND w = MakeProbe(app);
    // PM_NOREMOVE just looks, so the check does not itself change what the next probe finds.
    auto pending = [](UINT first, UINT last) {
        MSG m;
        return PeekMessageA(&m, nullptr, first, last, PM_NOREMOVE) != 0;
    };

    PostMessageA(w, WM_KEYUP, 'A', 0);
    PostMessageA(w, WM_CHAR, 'a', 0);
    // Neither the release nor the character counts as a key-down, and both are gone afterwards: a
    // query that answers false has emptied the queue of key messages.
    EXPECT_FALSE(app.KeyDownsInQueue());
    EXPECT_FALSE(pending(WM_KEYFIRST, WM_KEYLAST));
    PostMessageA(w, WM_KEYUP, 'A', 0);
    PostMessageA(w, WM_KEYDOWN, 'B', 0);
    // Once a key-down is found, the release queued ahead of it stays as well, so nothing is lost
    // for the dispatch that follows.
    EXPECT_TRUE(app.KeyDownsInQueue());
    EXPECT_TRUE(pending(WM_KEYUP, WM_KEYUP));
    app.FlushQueue();

    PostMessageA(w, WM_MOUSEMOVE, 0, 0);
    PostMessageA(w, WM_LBUTTONUP, 0, 0);
    // This query answers true for a move and a button release with no press among them.
    // InterruptionInQueue does not count either message and removes both, so the same query is
    // false afterwards.
    EXPECT_TRUE(app.ButtonDownsInQueue());
    EXPECT_FALSE(app.InterruptionInQueue());
    EXPECT_FALSE(pending(WM_MOUSEFIRST, WM_MOUSELAST));
    EXPECT_FALSE(app.ButtonDownsInQueue());
    // A press of any of the three buttons is an interruption, and the move queued in front of it
    // survives the probe.
    for (UINT down : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
        PostMessageA(w, WM_MOUSEMOVE, 0, 0);
        PostMessageA(w, down, 0, 0);
        EXPECT_TRUE(app.InterruptionInQueue()) << std::hex << down;
        EXPECT_TRUE(pending(WM_MOUSEMOVE, WM_MOUSEMOVE));
        app.FlushQueue();
    }
    PostMessageA(w, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(app.InterruptionInQueue());

    // Flushing takes input only.
    PostMessageA(w, WM_MOUSEMOVE, 0, 0);
    // A user message is no input, so it outlives the flush and keeps ProcessingPending true until
    // it is dispatched.
    PostMessageA(w, WM_USER + 3, 0, 0);
    app.FlushQueue();
    EXPECT_FALSE(pending(WM_KEYFIRST, WM_MOUSELAST));
    EXPECT_TRUE(app.ProcessingPending());
    app.Dispatch();
    EXPECT_FALSE(app.ProcessingPending());

    EXPECT_FALSE(app.UpdatesInQueue());
    // Invalidating posts nothing; Windows produces the paint for as long as the window has an
    // update region.
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(app.UpdatesInQueue());
    app.Dispatch();  // nobody paints: the default validates
    EXPECT_FALSE(app.UpdatesInQueue());
}

TEST_F(PlatformTest, ButtonQueriesFollowTheSwappedPrimaryAndTheQueue)
{
    TestPlatform app;
    HWND w = MakeProbe(app);
    EXPECT_FALSE(app.ButtonDown());
    Win32InjectMouseMove(10, 10);
    Win32InjectMouseButton(0, TRUE);
    // Held and still held differ while the press waits in the queue: ButtonDown is true at once,
    // ButtonStillDown just after Dispatch has removed the message.
    EXPECT_TRUE(app.ButtonDown());
    EXPECT_FALSE(app.ButtonStillDown());  // its button-down message waits
    app.Dispatch();
    EXPECT_TRUE(app.ButtonStillDown());
    Win32InjectMouseButton(0, FALSE);
    EXPECT_FALSE(app.ButtonDown());
    app.FlushQueue();
    (void)w;
}

TEST_F(PlatformTest, EitherButtonSeesTheLeftAndTheRightButtonHeld)
{
    // The program's drag and repeat loops poll either button.
    TestPlatform app;
    HWND w = MakeProbe(app);
    Win32InjectMouseMove(10, 10);
    // Button 0 counts for both queries and button 1 for EitherButtonDown alone. Button 2 counts
    // for neither, so its expected values stay false even after the dispatch.
    const struct {
        int which;
        bool either;
        bool primary;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        Win32InjectMouseButton(c.which, TRUE);
        EXPECT_EQ(app.EitherButtonDown(), c.either) << c.which;
        EXPECT_EQ(app.ButtonDown(), c.primary) << c.which;
        EXPECT_FALSE(app.EitherButtonStillDown()) << c.which;  // its press waits in the queue
        app.Dispatch();
        EXPECT_EQ(app.EitherButtonStillDown(), c.either) << c.which;
        Win32InjectMouseButton(c.which, FALSE);
        app.Dispatch();
        EXPECT_FALSE(app.EitherButtonDown()) << c.which;
    }
    (void)w;
}

TEST_F(PlatformTest, DesktopIsAtLeastTheLayoutSize)
{
    TestPlatform app;
    // The work area is given as left, top, right, bottom and the desktop as top, left, bottom,
    // right. The first area is 600 by 400 and grows to 640 by 480 from its upper left corner,
    // giving bottom 20 + 480 = 500 and right 10 + 640 = 650. The second is large enough and stays;
    // in the third just the height grows, from 470 to 480.
    const struct {
        RECT area;
        CiRect desktop;
    } cases[] = {
        {{10, 20, 610, 420}, CiRect(20, 10, 500, 650)},
        {{0, 0, 1024, 740}, CiRect(0, 0, 740, 1024)},
        {{0, 30, 800, 500}, CiRect(30, 0, 510, 800)},
    };
    for (const auto& c : cases) {
        Win32SetWorkArea(&c.area);
        EXPECT_EQ(app.UlvraDesktop(), c.desktop);
    }
}

TEST_F(PlatformTest, PointerPrimitivesSetTheDisplayCounterExactly)
{
    TestPlatform app;
    for (int start : {-3, 0, 2}) {
        // ShowCursor changes the counter by one and returns the new value, so these two loops
        // bring it to exactly the start value. From 0 towards -3 the first call gives 1 and ends
        // its loop, then the second loop counts 0, -1, -2, -3 and stops.
        while (ShowCursor(TRUE) < start) {
        }
        while (ShowCursor(FALSE) > start) {
        }
        app.HidePointer();
        EXPECT_EQ(ShowCursor(TRUE), 0) << "hidden from " << start;  // -1 before
        // Reading the counter changes it, so this call undoes the reading and ShowPointer starts
        // from the hidden state of -1.
        ShowCursor(FALSE);
        app.ShowPointer();
        EXPECT_EQ(ShowCursor(FALSE), -1) << "shown from " << start;  // 0 before
        ShowCursor(TRUE);
    }
    app.SetPointerBusy();
    EXPECT_EQ(Win32CursorId(GetCursor()), 32514);
    app.SetPointerReady();
    EXPECT_EQ(Win32CursorId(GetCursor()), 32512);
}

TEST_F(PlatformTest, TheMenuBarStripHidesNothingUnderItAndTakesNoClick)
{
    // No menu and its caption carried by the display window's title bar:
    // nothing of the strip is drawn, and a click there reaches what is seen.
    TestPlatform app;
    HWND probe = MakeProbe(app, 0, 0, GetSystemMetrics(SM_CXSCREEN), 100);
    HDC dc = GetDC(probe);
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    RECT all{0, 0, GetSystemMetrics(SM_CXSCREEN), 100};
    // The colour is painted straight into the probe before the strip is shown, so a strip that
    // drew anything would cover it. The probe is 100 high, and the strip must not reach below
    // that.
    FillRect(dc, &all, green);
    DeleteObject(green);
    ReleaseDC(probe, dc);
    ASSERT_TRUE(app.ShowMenuBar());
    const CiRect strip = app.MenuBarRect();
    std::vector<DWORD> desk(size_t(GetSystemMetrics(SM_CXSCREEN)) * size_t(GetSystemMetrics(SM_CYSCREEN)));
    ASSERT_TRUE(Win32ReadDesktop(desk.data(), desk.size()));
    // One column is sampled on every fourth row. On a screen 1024 wide, row 4 is read at index 4 *
    // 1024 + 100 = 4196.
    for (long y = strip.top; y < strip.bottom; y += 4)
        EXPECT_EQ(desk[size_t(y) * size_t(GetSystemMetrics(SM_CXSCREEN)) + 100], 0x008000u) << y;
    // The same must hold for hit testing: the point lies halfway down the strip, yet the window
    // found there is the probe.
    EXPECT_EQ(WindowFromPoint(POINT{100, LONG(strip.bottom / 2)}), probe);
}

namespace {

// The steady clock does not jump when the system time is set, and it runs on while Win32 is on a
// test clock.
long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// The moments (ms from the start) of the passes of a run that lasts `ms`,
// each pass doing `each` first.
std::vector<long long> PassTimes(TestPlatform& app, long long ms, const std::function<void()>& each = nullptr)
{
    // The moment is taken after the extra work of the pass. The run stops at the first moment that
    // reaches the limit, so the last entry is at or beyond it.
    std::vector<long long> at;
    const auto start = std::chrono::steady_clock::now();
    app.stopAfter = 0;
    app.onProcess = [&] {
        if (each)
            each();
        at.push_back(MsSince(start));
        if (at.back() >= ms)
            app.Stop();
    };
    app.Run();
    // The hook refers to locals of this function, so it has to be removed before they go out of
    // scope.
    app.onProcess = nullptr;
    return at;
}

// The end of the span is excluded, so a pass at exactly 700 ms does not count in the span from 200
// to 700.
long Between(const std::vector<long long>& at, long long from, long long to)
{
    return long(std::count_if(at.begin(), at.end(), [&](long long t) { return t >= from && t < to; }));
}

// The function does nothing on purpose: having an entry in the queue is what counts as work for
// the loop.
long QueuedNothing(CCFEntryParms&) { return 0; }

// Waits that sleep, as in the program, for the test's length.
struct SleepingWaits {
    // The initialiser runs before the constructor body, so this holds the earlier setting, which
    // the destructor puts back.
    BOOL before = Win32WaitsSleep();
    SleepingWaits() { Win32SetWaitsSleep(TRUE); }
    ~SleepingWaits() { Win32SetWaitsSleep(before); }
};
// At file scope, so that it is alive in whichever pass a posted entry is run.
CCFEntryParms gQueuedParms;

}  // namespace

TEST_F(PlatformTest, AStillLoopWaitsForInputAndBeatsOnSlowly)
{
    SleepingWaits sleeping;
    // A pass a tick at most for a second after the last work, then ten a
    // second: the heartbeat goes on, the processor rests. A loop that does
    // not wait makes thousands of passes in each half second.
    TestPlatform app;
    const std::vector<long long> at = PassTimes(app, 1700);
    // In 500 ms, 40 passes mean at least 12.5 ms for each on average. The span begins at 200 so
    // that start-up is not measured.
    EXPECT_LE(Between(at, 200, 700), 40);
    EXPECT_GE(Between(at, 200, 700), 5);
    // Ten passes a second give about 5 in this span, and the bounds of 2 and 9 leave room for a
    // busy machine. The span begins 150 ms after the change of pace is due.
    EXPECT_LE(Between(at, 1150, 1650), 9);
    EXPECT_GE(Between(at, 1150, 1650), 2);
}

TEST_F(PlatformTest, DrawingEveryPassKeepsTheLoopAtATick)
{
    SleepingWaits sleeping;
    // A fade or any other movement on screen: a pass each tick, however
    // long ago the last input was.
    TestPlatform app;
    HWND probe = MakeProbe(app, 0, 0, 40, 40);
    int turn = 0;
    const std::vector<long long> at = PassTimes(app, 1700, [&] {
        HDC dc = GetDC(probe);
        // The colour alternates between red on odd turns and blue on even ones, so each pass
        // really changes the screen.
        HBRUSH brush = CreateSolidBrush(++turn % 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        RECT r{0, 0, 40, 40};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(probe, dc);
    });
    // The lower bound of 12 lies above the 9 allowed to an idle loop in the same span, so a loop
    // that had slowed down would fail here.
    EXPECT_GE(Between(at, 1150, 1650), 12);
    EXPECT_LE(Between(at, 1150, 1650), 40);
}

TEST_F(PlatformTest, ALoopWithWorkOrOnATestClockDoesNotWait)
{
    SleepingWaits sleeping;
    // 300 passes that each waited a tick would take five seconds.
    const std::vector<std::pair<const char*, std::function<void(TestPlatform&, HWND)>>> cases = {
        {"a message each pass", [](TestPlatform&, HWND probe) { PostMessageA(probe, WM_NULL, 0, 0); }},
        {"queued work each pass", [](TestPlatform& app, HWND) { app.PostToASQ(&QueuedNothing, gQueuedParms); }},
        {"a test clock", [](TestPlatform&, HWND) {}},
    };
    for (const auto& [what, each] : cases) {
        const bool testClock = std::string(what) == "a test clock";
        // The clock is set before the application is built, so the object never sees the system
        // time in this case. The case adds no work of its own, which leaves the clock as the one
        // reason not to wait.
        if (testClock)
            Win32SetTestClock(1000);
        TestPlatform app;
        HWND probe = MakeProbe(app);
        app.stopAfter = 300;
        app.onProcess = [&] { each(app, probe); };
        const auto start = std::chrono::steady_clock::now();
        app.Run();
        // 2500 ms for 300 passes allows about 8 ms each, half of what a loop waiting one tick per
        // pass would need.
        EXPECT_LT(MsSince(start), 2500) << what;
        EXPECT_EQ(app.passes, 300u) << what;
        // The clock is put back in each round, so that neither the next case nor the next test
        // inherits a stopped one.
        Win32UseSystemClock();
    }
}

namespace {
// Answers a dialog without recording anything. It does not touch the application object, which is
// still being constructed when these failures are reported.
void SilentDialogs(Win32DialogRequest* r, void*) { r->button = IDOK; }
}

using PlatformDeathTest = PlatformTest;

TEST_F(PlatformDeathTest, ConstructionEndsTheProgramWhenThePlatformCannotStart)
{
    // A forked child would inherit locks that other tests' threads hold.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child process starts the test program afresh and runs the test up to the
    // exit check, so the fixture's SetUp happens there as well. The changes made inside the blocks
    // stay in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The module handle is registered beforehand, so the constructor's own attempt to register the
    // same handle is refused and ends the process.
    EXPECT_EXIT(
        {
            Win32SetDialogScript(&SilentDialogs, nullptr);
            CWindowsEnv::AddResReference(reinterpret_cast<intptr_t>(GetModuleHandleA(nullptr)));
            TestPlatform app;
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode), "Failed to register the resource instance.");
    // Here the resource step succeeds and a later one fails: the window class name is already in
    // use in this module.
    EXPECT_EXIT(
        {
            Win32SetDialogScript(&SilentDialogs, nullptr);
            WNDCLASSA wc{};
            wc.lpfnWndProc = &DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = CPlatform::classname;
            RegisterClassA(&wc);
            TestPlatform app;
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode), "Platform-specific application initialization failed.");
    // The flag is global to the test program, so the earlier style is put back for other death
    // tests.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(PlatformTest, AnObjectWithoutItsPoolsBuildsNoWindow)
{
    CWindowsEnv::EAllocMethod method = CWindowsEnv::AllocMethod();
    {
        // The method is invalid just while the constructor runs. It is put back directly after,
        // before the checks, so that nothing else allocates under it.
        CWindowsEnv::SetAllocMethod(static_cast<CWindowsEnv::EAllocMethod>(0));
        TestPlatform broken;
        CWindowsEnv::SetAllocMethod(method);
        // Unlike the failures above this one does not end the process: the object exists, reports
        // itself invalid and has no window.
        EXPECT_FALSE(broken.IsValid());
        EXPECT_EQ(broken.AppWindow(), nullptr);
        EXPECT_EQ(FindWindowA(CPlatform::classname, nullptr), nullptr);
    }
    // The failed object is gone by now. A second one that starts normally shows that the failure
    // left nothing behind to block it.
    TestPlatform next;
    EXPECT_TRUE(next.IsValid());
    EXPECT_NE(next.AppWindow(), nullptr);
}
