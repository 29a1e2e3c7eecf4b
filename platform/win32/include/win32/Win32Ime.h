// The input method (IMM) on the display's text input: a thread has one
// input context and one IME window; opening the context turns the display's
// text input on. A composition the input method holds is finished or
// dropped through ImmNotifyIME.
#pragma once

#include "Win32Types.h"

struct HIMC__;
using HIMC = HIMC__*;

HWND ImmGetDefaultIMEWnd(HWND window);
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetOpenStatus(HIMC context);

inline constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
inline constexpr DWORD CPS_COMPLETE = 0x0001;
inline constexpr DWORD CPS_CONVERT = 0x0002;
inline constexpr DWORD CPS_REVERT = 0x0003;
inline constexpr DWORD CPS_CANCEL = 0x0004;
// CPS_COMPLETE delivers the composition as characters to the focus window;
// CPS_CANCEL drops it; CPS_CONVERT leaves it to the input method.
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);

// Input entry point: the composition the display's input method shows now
// (UTF-8; empty when it has none).
void Win32InjectComposition(const char* utf8);
