// The presenter: shows the visible top-level windows of the logical desktop
// on the display, scaled with its aspect kept, and turns the display's
// events into input. SDL2 when there is a display (or SDL_VIDEODRIVER names
// one, "offscreen" included), headless otherwise.
#pragma once

#include "Win32Geometry.h"

enum Win32PresenterKind {
    kWin32PresenterAuto = 0,
    kWin32PresenterHeadless = 1,
    kWin32PresenterSdl = 2,
};

// Chooses the backend (ORVANE_PRESENTER=headless|sdl chooses it at start-up
// otherwise). FALSE when the SDL backend cannot start; headless is then used.
BOOL Win32SelectPresenter(Win32PresenterKind kind);
Win32PresenterKind Win32ActivePresenter();
// Why no display could be shown when one was wanted (no display named, or
// SDL could not open the one named), so that the presenter fell back to
// headless; null when a display is shown or headless was asked for
// (ORVANE_PRESENTER=headless, Win32SelectPresenter).
const char* Win32MissingDisplay();
// The scale from the logical desktop to display pixels; 0 fits the desktop to
// the display (ORVANE_SCALE may set it).
void Win32SetDisplayScale(float scale);
// Composes the whole desktop and shows it now. Otherwise what changed (the
// areas drawn on, the windows shown, hidden, moved or restacked) is composed
// and shown whenever the queue is pumped, and when GdiFlush follows drawing,
// at most once every 15 ms then; nothing is when nothing changed.
void Win32PresentNow();
// How often the display was shown: a run loop that sees it grow knows that
// something on screen is moving.
unsigned long Win32PresentCount();
// Test hook: how many desktop pixels were composed for the display so far.
unsigned long long Win32ComposedPixels();
// What the display shows now (nothing is composed or shown for the read),
// 0x00RRGGBB rows top-down: with pixels null only the size. FALSE when
// capacity (in pixels) is too small, or nothing was shown yet.
BOOL Win32ReadDisplay(DWORD* pixels, size_t capacity, int* width, int* height);
// The composed logical desktop, SM_CXSCREEN x SM_CYSCREEN pixels.
BOOL Win32ReadDesktop(DWORD* pixels, size_t capacity);
