// The receiver record of the Win32 platform: the Windows message the event
// was made from and the result its window procedure returns.
#pragma once

#include "CReceiverData.h"

#include <win32/Win32.h>

class CPlatformData : public CReceiverData {
public:
    // Stamps and zero messages, then the message's fields.
    CPlatformData(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);
    // A record not made from a message: its window is the invalid handle -1,
    // so no canvas takes it for one of its own.
    CPlatformData();
    CPlatformData(const CPlatformData&) = default;
    CPlatformData& operator=(const CPlatformData&) = default;
    ~CPlatformData() override = default;

    // The keyboard as it is when asked, not as it was at the event.
    bool ShiftWasDown() const override;
    bool OptionWasDown() const override;
    bool ControlWasDown() const override;
    bool CommandWasDown() const override;
    // Message0 for key and character messages, 0 for any other.
    unsigned long CharCode() const override;
    // Message1 for key-down messages; character messages have no key code.
    unsigned long KeyCode() const override;

    HWND Window() const { return window; }
    void SetWindow(HWND w) { window = w; }
    UINT Message() const { return message; }
    void SetMessage(UINT m) { message = m; }
    WPARAM WParam() const { return wParam; }
    void SetWParam(WPARAM w) { wParam = w; }
    LPARAM LParam() const { return lParam; }
    void SetLParam(LPARAM l) { lParam = l; }
    LRESULT Result() const { return result; }
    void SetResult(LRESULT r) { result = r; }

    bool IsKeyMsg() const { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }
    bool IsCharMsg() const { return message == WM_CHAR || message == WM_SYSCHAR; }
    bool IsKeyEvent() const { return IsKeyMsg() || IsCharMsg(); }
    // While set after a receiver took a key-down, the dispatcher drops the
    // character message that follows it.
    unsigned char RemoveWmChar() const { return static_cast<unsigned char>(Message2() & 0xFF); }
    void SetRemoveWmChar(unsigned char on) { SetMessage2(on); }

private:
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};
