// The dialog driver's backends: the test script, the desktop's dialog tool,
// and the headless answer.
#pragma once

#include "win32/Win32Dialogs.h"

#include <memory>

namespace win32 {

class CDialogBackend {
public:
    virtual ~CDialogBackend() = default;
    // Answers the request in place; false when the dialog could not be shown.
    virtual bool Run(Win32DialogRequest& request) = 0;
};

// Null when neither zenity nor kdialog can be run on a display.
std::unique_ptr<CDialogBackend> MakeInteractiveDialogs();

// Takes and dispatches the thread's waiting messages: a dialog's modal loop.
void PumpModal();

// Runs the request through the test's script when one is set; false when
// none is, so that the caller shows the dialog its own way.
bool RunScriptedDialog(Win32DialogRequest& request);

}  // namespace win32
