// The program's entry: one instance per user, the framework's memory pools
// sized from the machine's physical memory, and the application object's
// run.
#pragma once

#include <foundation/CPlatformParms.h>

#include <win32/Win32.h>

#include <string>

// Below this much physical memory the program does not start.
inline constexpr unsigned long kMinimumPhysicalMemory = 0x800000;

// The framework's parameters for a machine of that much memory: Objects
// physical / 32 + 2 MB, SpObjects 512 KB, Data (physical - Objects - 512 KB)
// / 2 but at least 16 MB.
CPlatformParms OrvanePlatformParms(unsigned long physicalMemory, HINSTANCE instance);
bool EnoughPhysicalMemory(unsigned long physicalMemory);

// A running instance (its dispatcher window, of this user), brought to the
// front: true when there was one.
bool BringRunningInstanceForward();

// The command line of the program's arguments: paths with blanks in quotes,
// and relative ones made whole against the current folder, which start-up
// changes before the files are opened.
std::string CommandLineOf(int argc, const char* const* argv);

// Whether the program can be seen: a display opened, or a headless run asked
// for (ORVANE_PRESENTER=headless).
bool DisplayForTheProgram();

// Runs the program; 0, or 1 (told on stderr) when there is no display to
// show it on. A second instance only brings the first one forward; what its
// command line names is not opened.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// The console's stop request (Ctrl+C, a termination signal) closes the
// program as its window's close box would; before the application object
// exists it is left to the default course.
BOOL StopOnConsoleSignal(DWORD controlType);
