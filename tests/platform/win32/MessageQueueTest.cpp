/*
 * Tests the Win32 message queue as a program meets it: filtered peeks, status flags, paint
 * requests, key translation, quit order, posts from another thread and the wait for messages. A
 * test makes windows through the shared fixture, posts messages or injects keys, and then either
 * takes messages from the queue itself or lets Pump run it and looks through what Got returns.
 * Pump and Forget come before a step whose result leftovers from a new window or a held key would
 * spoil. The wait tests also switch settings outside the fixture, which are put back for the tests
 * that follow.
 */
#include "WindowTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orvane::test {
namespace {

long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Waits that sleep, as in the program, for the test's length.
struct SleepingWaits {
    // The initialiser runs before the constructor's body, so this holds the setting from before it
    // was turned on.
    BOOL before = Win32WaitsSleep();
    SleepingWaits() { Win32SetWaitsSleep(TRUE); }
    // Restores it on any way out of the test, a failed ASSERT or a later Win32SetWaitsSleep(FALSE)
    // included.
    ~SleepingWaits() { Win32SetWaitsSleep(before); }
};

using MessageQueue = WindowTest;

TEST_F(MessageQueue, PeekFiltersByWindowAndRange)
{
    // Neither window is visible, so no WM_PAINT joins the queue. One would stay after removal, and
    // the draining loop below would not end.
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_POPUP);
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_KEYDOWN, 3, 0);
    PostMessageA(nullptr, WM_USER + 3, 4, 0);  // a thread message
    // wParam numbers the messages in posting order, and the earliest match must win: the last
    // range fits both 2 and 4 and gives 2. Window -1 picks thread messages only, and a range of 0
    // to 0 means no range at all.
    struct Case {
        HWND window;
        UINT first, last;
        WPARAM expected;  // 0 = nothing
    } cases[] = {
        {nullptr, 0, 0, 1},
        {b, 0, 0, 2},
        {a, WM_KEYFIRST, WM_KEYLAST, 3},
        {reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, 4},
        {b, WM_KEYFIRST, WM_KEYLAST, 0},
        {nullptr, WM_USER + 2, WM_USER + 3, 2},
    };
    for (auto& c : cases) {
        MSG msg{};
        BOOL got = PeekMessageA(&msg, c.window, c.first, c.last, PM_NOREMOVE);
        EXPECT_EQ(got != FALSE, c.expected != 0) << c.first;
        if (got) {
            EXPECT_EQ(msg.wParam, c.expected) << c.first;
        }
    }
    // Removal takes exactly the matching one and keeps the order of the rest.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    std::vector<WPARAM> rest;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        rest.push_back(msg.wParam);
    EXPECT_EQ(rest, (std::vector<WPARAM>{1, 2, 4}));
}

TEST_F(MessageQueue, QueueStatusReportsWhatWaitsAndWhatIsNew)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 20});
    Pump();  // the first paint
    // Reading the status also clears the new flags, so this call is made for that effect and the
    // next one starts from zero.
    GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    PostMessageA(w, WM_KEYDOWN, 'A', 0);
    PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
    PostMessageA(w, WM_USER, 0, 0);
    // The high word tells which kinds wait, the low word which came since the last call.
    DWORD status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(HIWORD(status), QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE);
    EXPECT_EQ(LOWORD(status), QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE);
    status = GetQueueStatus(QS_ALLINPUT);  // still waiting, no longer new
    EXPECT_EQ(HIWORD(status), QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE);
    EXPECT_EQ(LOWORD(status), 0u);
    // Only the flags asked about are answered.
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_MOUSEBUTTON)), QS_MOUSEBUTTON);
    // No message is posted for this: the paint flag comes from the window's update region.
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT);
}

TEST_F(MessageQueue, PaintWaitsUntilValidatedAndErasesWhenAsked)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30});
    Pump();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Painting gets the box around both: left 5 and bottom 10 from a, top 2 and right 25 from b.
    RECT a{5, 5, 10, 10}, b{20, 2, 25, 8};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    // Removing it does not validate: it stays until painted.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    Forget();
    // Answering 0 says the background was not erased, which BeginPaint passes on in fErase.
    answers[WM_ERASEBKGND] = [](HWND, WPARAM, LPARAM) -> LRESULT { return 0; };
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_EQ(Got(WM_ERASEBKGND).size(), 1u);
    EXPECT_TRUE(ps.fErase);  // the erase was not done
    EXPECT_EQ(ps.rcPaint.left, 5);
    EXPECT_EQ(ps.rcPaint.top, 2);
    EXPECT_EQ(ps.rcPaint.right, 25);
    EXPECT_EQ(ps.rcPaint.bottom, 10);
    EndPaint(w, &ps);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Validating what was invalidated leaves nothing; a hidden window is not painted.
    InvalidateRect(w, &a, FALSE);
    ValidateRect(w, &a);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    InvalidateRect(w, nullptr, FALSE);
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    RECT outside{100, 100, 120, 120};
    ShowWindow(w, SW_SHOWNA);
    // Showing the window again may have invalidated it, so that is cleared first; the last check
    // is then about the outside rectangle alone, which misses the 40 x 30 client area.
    ValidateRect(w, nullptr);
    InvalidateRect(w, &outside, TRUE);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(MessageQueue, TranslateMakesCharactersWithTheKeysLParam)
{
    HWND w = Make();
    SetFocus(w);
    // Held keys change the character or its kind: Ctrl+Q gives 'Q' - 0x40 = 0x11, Alt turns it
    // into WM_SYSCHAR, and Ctrl with Alt gives none. The signs for '1' and VK_OEM_2 are those of a
    // US layout.
    struct Case {
        std::vector<int> held;
        int vk;
        UINT message;  // WM_CHAR, WM_SYSCHAR, or 0 for none
        WPARAM ch;
    } cases[] = {
        {{}, 'Q', WM_CHAR, 'q'},
        {{VK_SHIFT}, 'Q', WM_CHAR, 'Q'},
        {{VK_CONTROL}, 'Q', WM_CHAR, 0x11},
        {{VK_MENU}, 'Q', WM_SYSCHAR, 'q'},
        {{VK_SHIFT}, '1', WM_CHAR, '!'},
        {{}, VK_OEM_2, WM_CHAR, '/'},
        {{}, VK_RETURN, WM_CHAR, '\r'},
        {{}, VK_ESCAPE, WM_CHAR, 0x1B},
        {{}, VK_LEFT, 0, 0},
        {{VK_CONTROL, VK_MENU}, 'Q', 0, 0},
    };
    for (auto& c : cases) {
        for (int k : c.held)
            Win32InjectKey(k, TRUE);
        // Deliver and forget the presses of the held keys, so that Got holds just the tested key
        // and the releases.
        Pump();
        Forget();
        Win32InjectKey(c.vk, TRUE);
        Win32InjectKey(c.vk, FALSE);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            Win32InjectKey(*it, FALSE);
        Pump();
        std::vector<Received> chars;
        Received down{};
        for (auto& r : Got()) {
            if (r.message == WM_CHAR || r.message == WM_SYSCHAR)
                chars.push_back(r);
            if ((r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN) && r.wParam == WPARAM(c.vk))
                down = r;
        }
        if (!c.message) {
            EXPECT_TRUE(chars.empty()) << c.vk;
            continue;
        }
        ASSERT_EQ(chars.size(), 1u) << c.vk;
        EXPECT_EQ(chars[0].message, c.message) << c.vk;
        EXPECT_EQ(chars[0].wParam, c.ch) << c.vk;
        // The key-up has other flags in its lParam, so a match shows that the character came from
        // the key-down.
        EXPECT_EQ(chars[0].lParam, down.lParam) << c.vk;
    }
}

TEST_F(MessageQueue, QuitComesAfterPostedMessages)
{
    HWND w = Make(WS_POPUP);
    // Quit is only noted here; WM_QUIT is produced once no posted message is left, so the later
    // WM_USER still comes first.
    PostQuitMessage(7);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MessageQueue, SendCallsTheProcedureAndPostFromAnotherThreadQueuesForTheOwner)
{
    HWND w = Make(WS_POPUP);
    answers[WM_USER] = [](HWND, WPARAM wp, LPARAM lp) -> LRESULT { return LRESULT(wp) + lp; };
    EXPECT_EQ(SendMessageA(w, WM_USER, 40, 2), 42);
    std::thread other([w] { PostMessageA(w, WM_USER + 5, 9, 0); });
    other.join();
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, w, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(intptr_t(0x40)), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The wait for messages: at once for one that waits, for its time when none
// comes, and no sleep where a test drives the time or the input.
TEST_F(MessageQueue, MsgWaitEndsForAWaitingMessageOrAfterItsTime)
{
    using Clock = std::chrono::steady_clock;
    SleepingWaits sleeping;
    HWND w = Make(WS_POPUP);
    PostMessageA(w, WM_USER, 0, 0);
    auto start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE), WAIT_OBJECT_0);
    EXPECT_LT(MsSince(start), 5000);
    // Only the kinds asked for end it.
    start = Clock::now();
    // The posted WM_USER is still in the queue but is no key, so the full 60 ms pass. The check
    // allows 55 for timer rounding.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60, QS_KEY), WAIT_TIMEOUT);
    EXPECT_GE(MsSince(start), 55);
    Pump();
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_LT(MsSince(start), 5000);

    Win32SetTestClock(1000);
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_LT(MsSince(start), 5000) << "slept on a test clock";
    // Each switch is undone before the next is tried, so that every check rests on one cause.
    Win32UseSystemClock();
    Win32SetInputHook([](void*) {}, nullptr);
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_LT(MsSince(start), 5000) << "slept with a test's input hook set";
    Win32SetInputHook(nullptr, nullptr);
    // Nor where the test program asks for it (loops of tests count passes).
    Win32SetWaitsSleep(FALSE);
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_LT(MsSince(start), 5000) << "slept where waits should not sleep";

    HANDLE some = reinterpret_cast<HANDLE>(intptr_t(1));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &some, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MessageQueue, AMessageFromAnotherThreadEndsTheWaitAtOnce)
{
    // Headless and on the display's offscreen driver alike.
    SleepingWaits sleeping;
    for (bool sdl : {false, true}) {
        if (sdl) {
            // Set before the presenter is selected, so that SDL finds the driver's name when its
            // video starts.
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ASSERT_TRUE(Win32SelectPresenter(kWin32PresenterSdl));
        }
        HWND w = Make(WS_POPUP);
        Pump();
        // The delay lets the main thread get into its wait first; 50 ms is also well under the 400
        // allowed.
        std::thread other([w] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            PostMessageA(w, WM_USER + 1, 0, 0);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_POSTMESSAGE), WAIT_OBJECT_0) << sdl;
        // Well before the wait's first slice (half a second) would have ended.
        EXPECT_LT(MsSince(start), 400) << sdl;
        other.join();
        Pump();
        if (sdl) {
            Win32SelectPresenter(kWin32PresenterHeadless);
            unsetenv("SDL_VIDEODRIVER");
        }
    }
}

}  // namespace
}  // namespace orvane::test
