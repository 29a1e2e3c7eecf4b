// The program's entry on Linux: the arguments become the command line that
// the program hands to drag and drop, and a stop signal closes the program
// the way closing its window does.
#include "shell/WinMain.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine = CommandLineOf(argc, argv);
    SetConsoleCtrlHandler(&StopOnConsoleSignal, TRUE);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
