// The program's entry on Linux: the parts' services installed, the
// arguments become the command line that the program hands to drag and
// drop, and a stop signal closes the program the way closing its window
// does.
#include "rooms/ProgramStart.h"
#include "shell/WinMain.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine = CommandLineOf(argc, argv);
    FillProgramServices();
    SetConsoleCtrlHandler(&StopOnConsoleSignal, TRUE);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
