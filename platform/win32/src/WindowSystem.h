// Inner state of the window system, shared by the sources of the layer.
// One lock guards it; it is never held while a window procedure, a hook or
// a backend callback runs.
#pragma once

#include "win32/Win32Windows.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace win32 {

std::mutex& StateLock();
using Guard = std::lock_guard<std::mutex>;

// The layer's clock, in milliseconds.
DWORD Ticks();

struct WindowClass {
    std::string name;  // as registered; lookups ignore case
    WNDCLASSA info{};
    std::vector<LONG_PTR> extra;
};

struct DeviceContext;

// 32-bit pixels 0x00RRGGBB, rows top-down, width pixels apart. The pixels
// may be lent by their drawer (a full-window playback frame), so that what
// it draws is on the window without a copy; their top byte is then the
// lender's and ignored. A resize takes the window's own pixels back.
struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t* lent = nullptr;
    // The display may hold the lent pixels where they lie (Win32LendFrame).
    bool lentToShow = false;
    uint32_t* Data() { return lent ? lent : pixels.data(); }
    const uint32_t* Data() const { return lent ? lent : pixels.data(); }
    bool Empty() const { return !lent && pixels.empty(); }
    // The own pixels again, holding what the lent ones show.
    void TakeBack();
    void Resize(int w, int h);
};

struct Window {
    uint32_t magic = 0x57494E44;
    // Unique for the life of the process: a handle may come back for a new
    // window once its old window is gone.
    uint64_t serial = 0;
    // Counts the changes of where its frame or client lies and how large
    // they are: the presenter compares it, so that a change undone before
    // it looks again (shrunk and grown back, moved off and back) still
    // shows what happened to the pixels meanwhile.
    uint64_t reshapes = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // parent of a child, owner of a top-level window
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::vector<LONG_PTR> extra;
    RECT rect{};  // window rectangle in screen coordinates
    bool visible = false;
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    bool destroying = false;
    RECT restore{};  // the rectangle before a maximise
    // Update region: the bounding rectangle of what was invalidated.
    bool dirty = false;
    RECT update{};
    bool erase = false;
    std::thread::id thread;
    Framebuffer fb;
    DeviceContext* ownDC = nullptr;
    HMENU systemMenu = nullptr;
};

Window* Find(HWND h);  // caller holds the lock; null when not a window
inline HWND Handle(Window* w) { return reinterpret_cast<HWND>(w); }

// Window geometry, lock held.
RECT ClientRectScreen(const Window& w);

// The first top-level window of this process with the class and title (either
// null: any), top of the z-order first; no lock held.
HWND FindLocalWindow(LPCSTR className, LPCSTR title);

// Top-level windows, top of the z-order first.
std::vector<HWND>& ZOrder();
// Every live window.
std::vector<HWND> AllWindows();

struct ThreadQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int quitCode = 0;
    UINT changed = 0;  // QS_ bits added since the last status query
    DWORD lastTime = 0;
    POINT lastPos{};
};

// The queue of a thread, made on first use; lock held.
ThreadQueue& QueueOf(std::thread::id thread);
ThreadQueue* FindQueue(std::thread::id thread);
UINT StatusBitFor(UINT message);

// Puts an input message into the queue of the window's thread.
void PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paint bookkeeping used by BeginPaint; lock held.
void ValidateAll(Window& w);

// Calls a window's procedure without the lock.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Input state that DefWindowProcA and the queue use.
bool KeyDown(int vk);
// The character a key-down makes with the keyboard state now, 0 for none.
int CharForKey(UINT vk);
// The character of an injected key-down, fixed with the keyboard state of
// its moment (later events may already have changed it); -1 when the
// message was not injected.
int CharOfKeyMessage(HWND window, WPARAM vk, LPARAM lParam);
void ArmSystemMenu(bool armed);
bool SystemMenuArmed();
void CountSystemMenu();
HCURSOR CurrentCursor();
int CursorShowCount();
void ApplyClassCursor(HWND window);

// Drops the DCs of a window being destroyed; lock held.
void ReleaseWindowDCs(Window& w);

// The application's foreground state, and a change of it (sends WM_ACTIVATEAPP).
bool AppActive();
void SetAppActive(bool active);

// A window that is all frame, with no client area: nothing of it is shown
// and it takes no pointer (the menu bar strip, whose caption the display
// window's own title bar carries). Lock held.
inline bool ShowsNothing(const Window& w)
{
    RECT c = ClientRectScreen(w);
    return c.right <= c.left || c.bottom <= c.top;
}

// The presenter is told that windows were shown, hidden, moved or restacked;
// it compares them with what it showed (no lock needed).
void ScreenChanged();
// The presenter is told that an area of the desktop was drawn on (any lock
// may be held).
void ScreenDrawn(const RECT& desktopArea);
// The pointer's shape or visibility may have changed (no lock needed).
void CursorChanged();
// What was drawn and flushed is shown now on the display's thread, at most
// once in a short interval (no lock held).
void PresentFlushed();
// Pump the display backend's events into the queues (no lock held).
void PumpEvents();
// Runs the console control handlers for the signals that arrived since.
void DeliverConsoleSignals();
// Calls the test's input hook, when one is set.
void RunInputHook();
bool InputHookSet();

// Waiting for input (MsgWaitForMultipleObjects). A waiter takes a ticket
// before it looks at its queue, then waits; a wake from another thread
// after the ticket (a posted message, injected input) ends the wait at once.
uint64_t WakeTicket();
void WakeWaiter();
// Waits at most milliseconds for display events (which become input) or a
// wake after the ticket (no lock held).
void WaitForInput(uint64_t ticket, DWORD milliseconds);

}  // namespace win32
