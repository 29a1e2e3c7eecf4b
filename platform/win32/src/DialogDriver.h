// The dialog driver's backends (the test script, the desktop's dialog tool,
// the headless answer) and the dialog windows they work on.
#pragma once

#include "win32/Win32Dialogs.h"

#include <memory>
#include <string>
#include <vector>

namespace win32 {

class CDialogBackend {
public:
    virtual ~CDialogBackend() = default;
    // Answers the request in place; false when the dialog could not be shown.
    virtual bool Run(Win32DialogRequest& request) = 0;
};

// Null when neither zenity nor kdialog can be run on a display.
std::unique_ptr<CDialogBackend> MakeInteractiveDialogs();
// A display is there, but neither zenity nor kdialog.
bool DialogProgramMissing();
// The backend for the next dialog: the script when one is set, else the
// dialog tool, else the headless answers.
std::unique_ptr<CDialogBackend> DialogBackend();

// Takes and dispatches the thread's waiting messages: a dialog's modal loop.
void PumpModal();

// Runs the request through the test's script when one is set; false when
// none is, so that the caller shows the dialog its own way.
bool RunScriptedDialog(Win32DialogRequest& request);

// What CommDlgExtendedError answers next, for the common dialogs of other files.
void SetCommonDialogError(DWORD error);

// ---- dialog windows (DialogBoxes.cpp) ----

struct SDialogItem {
    std::string className;  // upper case
    int id = 0;
    std::string text;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};
struct SDialogLayout {
    std::string caption;
    DWORD style = 0;
    int cx = 0, cy = 0;  // dialog units
    std::vector<SDialogItem> items;
};
SDialogLayout LayoutOf(const Win32DialogTemplate& dialog);
bool FindDialogLayout(HMODULE module, LPCSTR name, SDialogLayout& out);

enum class EDialogKind { kPlain, kBox, kFile, kFileHook, kBrowse };

struct SDialogSetup {
    EDialogKind kind = EDialogKind::kPlain;
    HWND owner = nullptr;   // disabled while the dialog is up (not for a child)
    HWND parent = nullptr;  // set for a child dialog
    const char* title = nullptr;
    int width = 0, height = 0;  // pixels; a layout's own size wins
    const SDialogLayout* layout = nullptr;
    DLGPROC proc = nullptr;
    LPOFNHOOKPROC hook = nullptr;
    OPENFILENAMEA* ofn = nullptr;
};

// A dialog window for as long as it lives: made with its controls and its
// state, destroyed (after the owner is enabled again) at the end.
class CDialogWindow {
public:
    explicit CDialogWindow(const SDialogSetup& setup);
    ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;
    HWND Window() const { return window; }

private:
    HWND window = nullptr;
    HWND owner = nullptr;
    bool ownerWasEnabled = false;
};

// Whether EndDialog was called, and with what.
bool DialogEnded(HWND dialog, INT_PTR* result);
// The folder a browse callback selected; a file dialog's default extension.
std::string DialogSelection(HWND dialog);
std::string DialogDefaultExtension(HWND dialog);
// A file dialog's hook child.
HWND DialogHookChild(HWND dialog);
// The ids of the file dialog's own controls that its hook hid.
std::vector<int> DialogHiddenControls(HWND dialog);

struct SControl {
    HWND window = nullptr;
    std::string className;
    int id = 0;
    DWORD style = 0;
};
// The controls of a dialog window in template order.
std::vector<SControl> DialogControls(HWND dialog);

// Text between the ANSI code page of the window system and the UTF-8 of
// the desktop's tools.
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);

}  // namespace win32
