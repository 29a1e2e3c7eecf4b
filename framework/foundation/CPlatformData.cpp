/*
 * Builds event records around a window message; modifier questions go to the application object,
 * while character and key codes come from the receiver messages, gated by the stored message
 * number.
 */
#include "CPlatformData.h"

#include "CAppl.h"

namespace {
// Records outlive neither the application nor its validity in practice;
// a record asked without one knows no keyboard.
CAppl* Live()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->IsValid() ? appl : nullptr;
}
}

CPlatformData::CPlatformData(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result)
    : window(window), message(message), wParam(wParam), lParam(lParam), result(result)
{
}

// intptr_t gives -1 a pointer's width, so the cast fills the whole handle.
CPlatformData::CPlatformData() : CPlatformData(reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, 0, 0) {}

// Without a valid application the && stops before the second call, and the key counts as up.
bool CPlatformData::ShiftWasDown() const { return Live() && Live()->ShiftDown(); }
bool CPlatformData::OptionWasDown() const { return Live() && Live()->OptionDown(); }
bool CPlatformData::ControlWasDown() const { return Live() && Live()->ControlDown(); }
bool CPlatformData::CommandWasDown() const { return Live() && Live()->CommandDown(); }

// WM_CHAR passes IsKeyEvent but not IsKeyMsg: it yields Message0 here and 0 from KeyCode.
unsigned long CPlatformData::CharCode() const { return IsKeyEvent() ? Message0() : 0; }
unsigned long CPlatformData::KeyCode() const { return IsKeyMsg() ? Message1() : 0; }
