/*
 * Gives each thread a message queue and builds the Win32 posting, peeking, waiting and painting
 * calls on it. Posting appends a message to the owning thread's queue under StateLock and then
 * wakes a waiter; PeekMessageA pumps events and takes the first match from posted messages, then
 * input, then the quit flag, then windows that need painting. WM_PAINT is not queued here: it is
 * derived from the dirty flag that InvalidateRect sets and validation clears. The blocking calls
 * loop over pumping, checking under the lock and sleeping with the lock released.
 */
#include "WindowChannel.h"
#include "WindowSystem.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Input.h"
#include "win32/Win32Kernel.h"
#include "win32/Win32Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace win32 {

namespace {

// Allocated once and not freed, so threads still running during static destruction find it intact.
// References to its elements survive a rehash, so a ThreadQueue& stays good while other threads
// add theirs.
std::unordered_map<std::thread::id, ThreadQueue>& Queues()
{
    static auto* queues = new std::unordered_map<std::thread::id, ThreadQueue>;
    return *queues;
}

// Both are set when PeekMessageA returns a posted or input message, even without PM_REMOVE;
// WM_QUIT and WM_PAINT leave them as they were.
thread_local DWORD tMessageTime = 0;
thread_local DWORD tMessagePos = 0;

bool InRange(UINT message, UINT first, UINT last)
{
    // Zero for both bounds means no filter; otherwise both ends are inclusive.
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool ForWindow(const MSG& m, HWND filter)
{
    if (!filter)
        return true;
    // A filter of -1 selects only messages posted to the thread itself, those without a window.
    if (filter == reinterpret_cast<HWND>(intptr_t(-1)))
        return m.hwnd == nullptr;
    return m.hwnd == filter;
}

// What is waiting now, whether or not it was seen before, unlike q.changed, which collects
// arrivals. It reads the queues and the window list, so the caller holds StateLock.
UINT CurrentStatus(const ThreadQueue& q, std::thread::id tid)
{
    UINT bits = 0;
    for (const MSG& m : q.posted)
        bits |= StatusBitFor(m.message);
    for (const MSG& m : q.input)
        bits |= StatusBitFor(m.message);
    if (q.quit)
        bits |= QS_POSTMESSAGE;
    for (HWND h : AllWindows()) {
        Window* w = Find(h);
        if (w && w->thread == tid && w->dirty && w->visible && !w->iconic) {
            bits |= QS_PAINT;
            break;
        }
    }
    return bits;
}

// The first window of the thread that waits for painting, in the filter.
HWND PaintCandidate(std::thread::id tid, HWND filter)
{
    // The first match in list order wins, and keeps winning until it is validated, hidden or
    // minimised; only then does a later window get its turn.
    for (HWND h : AllWindows()) {
        Window* w = Find(h);
        if (!w || w->thread != tid || !w->dirty || !w->visible || w->iconic || w->destroying)
            continue;
        if (filter && filter != h)
            continue;
        return h;
    }
    return nullptr;
}

}  // namespace

// Creates an empty queue on a thread's first use, so threads need no registration; FindQueue below
// leaves the map alone and gives null instead.
ThreadQueue& QueueOf(std::thread::id thread) { return Queues()[thread]; }

ThreadQueue* FindQueue(std::thread::id thread)
{
    auto it = Queues().find(thread);
    return it == Queues().end() ? nullptr : &it->second;
}

UINT StatusBitFor(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    if (message == WM_TIMER)
        return QS_TIMER;
    if (message == WM_PAINT)
        return QS_PAINT;
    // Everything else counts as a posted message, WM_QUIT included.
    return QS_POSTMESSAGE;
}

void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT pos;
    GetCursorPos(&pos);
    {
        Guard g(StateLock());
        Window* w = Find(window);
        // Input for a window that has gone is dropped silently, as there is no caller waiting for
        // an error.
        if (!w)
            return;
        ThreadQueue& q = QueueOf(w->thread);
        q.input.push_back(MSG{window, message, wParam, lParam, Ticks(), pos});
        q.changed |= StatusBitFor(message);
    }
    // Woken after the lock's scope has ended, so the waiting thread does not run straight into a
    // held lock.
    WakeWaiter();
}

}  // namespace win32

using namespace win32;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsRemote(window))
        return RemotePost(window, message, wParam, lParam);
    POINT pos{};
    GetCursorPos(&pos);
    {
        Guard g(StateLock());
        // Without a window the message goes to the calling thread's own queue; with one, to the
        // thread that owns the window.
        std::thread::id thread = std::this_thread::get_id();
        if (window) {
            Window* w = Find(window);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return FALSE;
            }
            thread = w->thread;
        }
        ThreadQueue& q = QueueOf(thread);
        // Input messages posted by the program still count as input for the
        // queue's status, as they do on Windows.
        q.posted.push_back(MSG{window, message, wParam, lParam, Ticks(), pos});
        q.changed |= StatusBitFor(message);
    }
    WakeWaiter();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    {
        Guard g(StateLock());
        ThreadQueue& q = QueueOf(std::this_thread::get_id());
        // A flag rather than a queued message, so messages already waiting come out first. A
        // second call before it is taken replaces the exit code and still yields one WM_QUIT.
        q.quit = true;
        q.quitCode = exitCode;
        q.changed |= QS_POSTMESSAGE;
    }
    WakeWaiter();
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsRemote(window))
        return RemoteSend(window, message, wParam, lParam);
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Goes past the queues, and without StateLock held here, since a window procedure may call
    // back into functions that take it.
    return CallProc(window, message, wParam, lParam);
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FALSE;
    // What other programs send is answered while the thread takes its messages.
    ChannelService();
    // Pumped before the scan, so input queued by it can be found in this same call.
    PumpEvents();
    Guard g(StateLock());
    auto tid = std::this_thread::get_id();
    ThreadQueue& q = QueueOf(tid);
    // Cleared even when nothing matches the filter: GetQueueStatus then reports as new only what
    // arrives after this peek.
    q.changed = 0;
    // Posted messages go ahead of input whatever their times: one posted at tick 200 is returned
    // before input from tick 100.
    for (auto* d : {&q.posted, &q.input}) {
        for (auto it = d->begin(); it != d->end(); ++it) {
            if (!ForWindow(*it, window) || !InRange(it->message, first, last))
                continue;
            *msg = *it;
            if (remove & PM_REMOVE)
                d->erase(it);
            tMessageTime = msg->time;
            tMessagePos = DWORD(MAKELONG(WORD(msg->pt.x), WORD(msg->pt.y)));
            return TRUE;
        }
    }
    // Reached only when neither queue had a match. A filter for one window, or a range without
    // WM_QUIT, leaves the flag pending for a later call.
    if (q.quit && (!window || window == reinterpret_cast<HWND>(intptr_t(-1))) && InRange(WM_QUIT, first, last)) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(q.quitCode), 0, Ticks(), q.lastPos};
        if (remove & PM_REMOVE)
            q.quit = false;
        return TRUE;
    }
    if (InRange(WM_PAINT, first, last)) {
        // WM_PAINT stays until the window is validated.
        if (HWND h = PaintCandidate(tid, window)) {
            *msg = MSG{h, WM_PAINT, 0, 0, Ticks(), q.lastPos};
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WaitMessage()
{
    for (;;) {
        ChannelService();
        PumpEvents();
        {
            Guard g(StateLock());
            auto tid = std::this_thread::get_id();
            ThreadQueue& q = QueueOf(tid);
            // Looks at everything pending, with no filter. The guard's scope ends before the sleep
            // below, so other threads can post meanwhile.
            if (!q.posted.empty() || !q.input.empty() || q.quit || PaintCandidate(tid, nullptr))
                return TRUE;
        }
        Sleep(5);
    }
}

namespace {
// -1 until the environment was read.
std::atomic<int> gWaitsSleep{-1};

bool WaitsSleep()
{
    int on = gWaitsSleep.load();
    if (on < 0) {
        const char* idle = std::getenv("ORVANE_IDLE");
        // Only the value "spin" turns sleeping off; an unset variable or another value leaves it
        // on.
        on = idle && std::strcmp(idle, "spin") == 0 ? 0 : 1;
        gWaitsSleep = on;
    }
    return on != 0;
}
}  // namespace

BOOL Win32WaitsSleep() { return WaitsSleep() ? TRUE : FALSE; }

void Win32SetWaitsSleep(BOOL on)
{
    gWaitsSleep = on ? 1 : 0;
    // Lets a thread already asleep in MsgWaitForMultipleObjects come round its loop and see the
    // new setting.
    WakeWaiter();
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD wakeMask)
{
    // Only the wait for messages: the layer hands out no waitable handles.
    if (count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Waits are cut into slices, so that what other programs send through
    // the window channel is answered during a long one.
    constexpr DWORD kSlice = 500;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Taken before the queues are checked, so a wake that comes between the check and the wait
        // can be told from earlier ones.
        const uint64_t ticket = WakeTicket();
        ChannelService();
        PumpEvents();
        {
            Guard g(StateLock());
            auto tid = std::this_thread::get_id();
            if (CurrentStatus(QueueOf(tid), tid) & wakeMask)
                return WAIT_OBJECT_0;
        }
        // A test clock moves only when the test moves it, and a test's input
        // hook gives its input when the queue is pumped: a real sleep would
        // only make the test wait.
        if (Win32TestClockActive() || InputHookSet() || !WaitsSleep())
            return WAIT_TIMEOUT;
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        DWORD slice = kSlice;
        // With 1200 ms the slices are 500, 500 and about 200, less whatever the checks took. With
        // 0 the queues are checked once before the timeout.
        if (milliseconds != INFINITE) {
            if (spent.count() >= milliseconds)
                return WAIT_TIMEOUT;
            slice = std::min<DWORD>(slice, milliseconds - DWORD(spent.count()));
        }
        WaitForInput(ticket, slice);
    }
}

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Nonzero, so a loop that tests only for FALSE does not end on it.
        return -1;
    }
    while (!PeekMessageA(msg, window, first, last, PM_REMOVE))
        WaitMessage();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    PumpEvents();
    Guard g(StateLock());
    auto tid = std::this_thread::get_id();
    ThreadQueue& q = QueueOf(tid);
    UINT current = CurrentStatus(q, tid) & flags;
    UINT added = q.changed & flags;
    // Only the bits asked about are cleared. For a waiting key message, a first call with QS_KEY
    // has it in both words; a second has it only in the high word, as still present but no longer
    // new.
    q.changed &= ~flags;
    return DWORD(MAKELONG(WORD(added), WORD(current)));
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    int ch = CharOfKeyMessage(msg->hwnd, msg->wParam, msg->lParam);
    // A negative result means the message gave no answer and the plain key mapping decides; zero
    // means the key has no character, so nothing is posted.
    if (ch < 0)
        ch = CharForKey(UINT(msg->wParam));
    if (ch == 0)
        return TRUE;
    Guard g(StateLock());
    ThreadQueue& q = QueueOf(std::this_thread::get_id());
    // Read by the next PeekMessageA, with the key-down's lParam.
    q.posted.push_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, WPARAM(ch), msg->lParam,
                            msg->time, msg->pt});
    q.changed |= QS_POSTMESSAGE;
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    // A timer message carrying a callback in lParam calls it directly, and the window procedure
    // does not see the message.
    if (msg->message == WM_TIMER && msg->lParam) {
        using TimerProc = void (*)(HWND, UINT, UINT_PTR, DWORD);
        reinterpret_cast<TimerProc>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Ticks());
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessageTime() { return tMessageTime; }
DWORD GetMessagePos() { return tMessagePos; }

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    Guard g(StateLock());
    std::vector<HWND> targets;
    if (window) {
        if (!Find(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        targets.push_back(window);
    } else {
        // A null window means all windows, each invalidated whole: rect is ignored in that case.
        targets = AllWindows();
    }
    for (HWND h : targets) {
        Window* w = Find(h);
        RECT client{0, 0, w->fb.width, w->fb.height};
        RECT r = client;
        if (rect && window && !IntersectRect(&r, rect, &client))
            continue;
        if (IsRectEmpty(&r))
            continue;
        // The union is a bounding rectangle: (0,0,10,10) joined with (90,90,100,100) becomes
        // (0,0,100,100).
        if (w->dirty)
            UnionRect(&w->update, &w->update, &r);
        else
            w->update = r;
        w->dirty = true;
        // Once asked for, erasing stays due until validation, even if later calls pass FALSE.
        if (erase)
            w->erase = true;
    }
    return TRUE;
}

namespace win32 {
// Changes the window's state without locking, so the caller holds StateLock.
void ValidateAll(Window& w)
{
    w.dirty = false;
    w.erase = false;
    w.update = RECT{};
}
}  // namespace win32

BOOL ValidateRect(HWND window, const RECT* rect)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->dirty)
        return TRUE;
    if (!rect) {
        ValidateAll(*w);
        return TRUE;
    }
    // The update region is kept as one rectangle: a validation takes off
    // what it covers along a whole side, and no more.
    RECT& u = w->update;
    // For an update of (0,0,100,100), validating (0,0,100,40) leaves (0,40,100,100). A middle
    // strip such as (0,40,100,60), or a corner, leaves it whole, since the remainder would not be
    // one rectangle.
    bool coversX = rect->left <= u.left && rect->right >= u.right;
    bool coversY = rect->top <= u.top && rect->bottom >= u.bottom;
    if (coversX && coversY) {
        ValidateAll(*w);
    } else if (coversX) {
        if (rect->top <= u.top && rect->bottom > u.top)
            u.top = rect->bottom;
        else if (rect->bottom >= u.bottom && rect->top < u.bottom)
            u.bottom = rect->top;
    } else if (coversY) {
        if (rect->left <= u.left && rect->right > u.left)
            u.left = rect->right;
        else if (rect->right >= u.right && rect->left < u.right)
            u.right = rect->left;
    }
    if (IsRectEmpty(&u))
        ValidateAll(*w);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (!w)
        return FALSE;
    // Only reports the region; the window stays dirty until it is validated.
    if (rect)
        *rect = w->dirty ? w->update : RECT{};
    return w->dirty ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    // Decided under the lock but acted on after its release, as the paint procedure may well
    // validate the window, which takes the lock again.
    bool paint;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        if (!w)
            return FALSE;
        paint = w->dirty && w->visible && !w->iconic;
    }
    if (paint)
        CallProc(window, WM_PAINT, 0, 0);
    return TRUE;
}
