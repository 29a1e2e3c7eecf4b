// The display backend behind the presenter: one SDL2 form, one headless.
#pragma once

#include "win32/Win32Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32 {

class CPresenterBackend {
public:
    virtual ~CPresenterBackend() = default;
    // Shows a composed desktop of width x height pixels (0x00RRGGBB) of
    // which only the areas changed since the last call (all of it when the
    // size changed).
    virtual void Present(const uint32_t* desktop, int width, int height, const std::vector<RECT>& areas) = 0;
    // Shows a frame of the desktop's size where it lies, with no copy, and
    // holds it until it shows something else or lets it go: false for a
    // display that copies what it shows (Present then shows it).
    virtual bool ShowInPlace(const uint32_t*, int, int) { return false; }
    virtual bool Holds(const uint32_t*) const { return false; }
    // Keeps a copy of what it shows from the pixels, if it holds them, and
    // lets them go.
    virtual void LetGo(const uint32_t*) {}
    // Turns waiting display events into input.
    virtual void Pump() = 0;
    // Waits at most milliseconds for a display event or a wake that came
    // after the ticket (WakeTicket), and turns what arrived into input.
    virtual void Wait(DWORD milliseconds, uint64_t ticket) = 0;
    // The pixels last shown, at display size.
    virtual bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    virtual void ShowCursor(bool visible, int cursorId) = 0;
    virtual void TextInput(bool on) = 0;
    // Brings the display to the front of the desktop, restored when it was
    // minimised, with the keyboard focus.
    virtual void Raise() {}
};

std::unique_ptr<CPresenterBackend> MakeHeadlessBackend();
// Null when SDL cannot open a display; why goes to problem.
std::unique_ptr<CPresenterBackend> MakeSdlBackend(float scale, std::string& problem);

// The display lost what it showed (exposed, resized): the whole desktop is
// shown at the next present.
void RequestFullPresent();

// The presenter's text input follows the input method's open status.
void PresenterTextInput(bool on);
// The display comes to the front (a program of the user's asked for it).
void PresenterRaise();
// The composed desktop's pixel (0x00RRGGBB) at a point: false off the
// desktop. No lock held.
bool ComposedPixel(int x, int y, uint32_t& rgb);

// Waiting for input, shared by the backends. A waiter takes a ticket before
// it looks at its queue; a wake (another thread posted a message or injected
// input, WakeWaiter) after the ticket ends the wait.
uint64_t WakeTicket();
// Blocks until a wake after the ticket, or the time is up.
void WaitForWake(uint64_t ticket, DWORD milliseconds);
// Called on every wake while a wait runs (the SDL backend wakes its event wait).
void SetWakeHook(void (*hook)());

}  // namespace win32
