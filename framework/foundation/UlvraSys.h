// Switching the framework on and off, developer reports, the fatal stop and
// the error-code helpers.
#pragma once

#include "UlvraErrors.h"

extern "C" {
long UlvraSysInitialize_(long reserved, long dontNotify);
long UlvraSysTerminate_(long reserved);
}

unsigned char UlvraIsReady_();

// The most recent error code some operations record, and the switch that
// silences the Notify reports.
extern long err_;
extern unsigned char gUlvraDontNotify_;

extern const char* const newline_;
extern const char* const newline2_;
extern const char* const dir_;
extern const char* const dirup_;
extern const char* const dircurrent_;
extern const char* const errors_;
extern const char* const strings_;
extern const char* const fragments_;

// Developer reports: composed into one bounded buffer, written to the
// debugger output with CR LF, then a debugger break.
void NotifyN_(const char* where, unsigned long line, long value);
void NotifyU_(const char* where, unsigned long line, unsigned long value);
void NotifyH_(const char* where, unsigned long line, unsigned long value);
void NotifyF_(const char* where, unsigned long line, double value);
void Notify_(const char* where, unsigned long line);
void NotifyR_(const char* where, unsigned long line, const char* text);
void NotifyOS_(const char* where, unsigned long line);
void Assert_(const char* where, unsigned long line);
void AssertR_(const char* where, unsigned long line, const char* text);
void AssertOS_(const char* where, unsigned long line);
void Verify_(const char* where, unsigned long line);
void VerifyR_(const char* where, unsigned long line, const char* text);
void VerifyOS_(const char* where, unsigned long line);
void ReportDebugText_();

// The size of the one report buffer, terminator included.
inline constexpr unsigned long kUlvraReportBufferSize = 260;
// The text last composed in the report buffer (for tests and the log).
const char* UlvraReportBuffer_();

// Ends the program after an unrecoverable error. Shows the fixed message
// through the application, when one exists, and exits with a failure code.
[[noreturn]] void Fatality_(const char* where, unsigned long line, const char* reason);
inline constexpr const char* kUlvraFatalityMessage =
    "The program will be terminated now because of an unrecoverable error.";
inline constexpr int kUlvraFatalityExitCode = 3;

// The application object installs this while it exists, so that the fatal
// stop can show its message through it.
using UlvraFatalityNotifier = void (*)(const char* message);
void UlvraSetFatalityNotifier_(UlvraFatalityNotifier notifier);

void UlvraBeep_();
unsigned char UlvraReportError_(long code);
long UlvraError_(long code);
long UlvraWinError_(long win32);
long UlvraWinError_();
long UlvraWinE_(long win32);
long UlvraWinE_();

// The user message for an error code, or null for the quiet codes.
const char* UlvraErrorMessage_(long code);

struct HINSTANCE__;
// This library's own module, kept from load to unload.
HINSTANCE__* UlvraModule_();
