// The program's entry on Linux: the parts' services installed, the
// arguments become the command line that the program hands to drag and
// drop (paths with blanks in quotes), and a stop signal closes the program
// the way closing its window does.
#include "rooms/ProgramStart.h"
#include "shell/WinMain.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!commandLine.empty())
            commandLine += ' ';
        if (argument.find_first_of(" \t") != std::string::npos)
            commandLine += '"' + argument + '"';
        else
            commandLine += argument;
    }
    FillProgramServices();
    SetConsoleCtrlHandler(&StopOnConsoleSignal, TRUE);
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
