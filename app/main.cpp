// The program's entry on Linux: the parts' services installed, the
// arguments become the command line that the program hands to drag and
// drop, and a stop signal closes the program the way closing its window
// does. Without a display it says so and ends.
#include "rooms/ProgramStart.h"
#include "shell/WinMain.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // Without a display the program would run where nobody sees it.
    if (const char* missing = Win32MissingDisplay()) {
        std::fprintf(stderr,
                     "orvane: no display to show the program on: %s. Run it in a graphical session (X11 or "
                     "Wayland, with DISPLAY or WAYLAND_DISPLAY set).\n",
                     missing);
        return 1;
    }
    std::string commandLine = CommandLineOf(argc, argv);
    FillProgramServices();
    SetConsoleCtrlHandler(&StopOnConsoleSignal, TRUE);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
