// Error messages and the standard file and folder dialogs of the Win32
// application object. Each runs inside an OS modality: the receivers see
// the raised levels while the system's modal loop keeps dispatching.
#include "CFileSp.h"
#include "CModality.h"
#include "CPlatform.h"
#include "UlvraSys.h"

#include <cstring>

namespace {

constexpr DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr DWORD kSaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
static_assert(kOpenFlags == 0x1824 && kSaveFlags == 0x826);

void CentreOnScreen(HWND window, bool keepZOrder)
{
    RECT r{};
    GetWindowRect(window, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    if (keepZOrder)
        MoveWindow(window, x, y, width, height, TRUE);
    else
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
}

// The old-style dialogs give the hook the dialog window itself.
UINT_PTR FileDialogHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return 0;
    CentreOnScreen(dialog, false);
    return 1;
}

int BrowseProc(HWND browser, UINT message, LPARAM, LPARAM)
{
    if (message != BFFM_INITIALIZED)
        return 0;
    CentreOnScreen(browser, true);
    char current[CFileSp::kPathRoom] = {};
    if (GetCurrentDirectoryA(sizeof current, current))
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(current));
    return 0;
}

// The open and save dialogs share their set-up.
struct FileDialog {
    char name[CFileSp::kPathRoom] = {};
    OPENFILENAMEA ofn{};

    FileDialog(HWND owner, const char* filter, const char* title, const char* initialName, DWORD flags)
    {
        if (initialName)
            std::strncpy(name, initialName, sizeof name - 1);
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = name;
        ofn.nMaxFile = sizeof name;
        ofn.lpstrTitle = title ? title : "";
        ofn.Flags = flags;
        ofn.lpfnHook = &FileDialogHook;
    }

    // Not chosen: a common-dialog error, or the user's cancel.
    static long Failure()
    {
        DWORD error = CommDlgExtendedError();
        return error ? UlvraWinE_(long(error)) : kUlvraErrCancelled;
    }
};

// COM and the shell's items of the folder browser, released in every case.
struct ShellSession {
    IMalloc* malloc = nullptr;
    LPITEMIDLIST root = nullptr;
    LPITEMIDLIST chosen = nullptr;
    ShellSession() { CoInitialize(nullptr); }
    ~ShellSession()
    {
        if (malloc) {
            if (chosen)
                malloc->Free(chosen);
            if (root)
                malloc->Free(root);
            malloc->Release();
        }
        CoUninitialize();
    }
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;
};

}  // namespace

void CPlatform::NotifyError(const char* text)
{
    COsModality modality;
    MessageBoxA(nullptr, text, Name(), MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

long CPlatform::GetFile(CFileSp& spec, const char* filter, const char* title, const char* initialName)
{
    COsModality modality;
    FileDialog dialog(menuBar, filter, title, initialName, kOpenFlags);
    if (!GetOpenFileNameA(&dialog.ofn))
        return FileDialog::Failure();
    // A path the spec cannot hold is an error, not a choice.
    return spec.Set(dialog.name);
}

long CPlatform::PutFile(CFileSp& spec, unsigned char& exists, const char* filter, const char* title,
                        const char* initialName)
{
    exists = 0;
    COsModality modality;
    FileDialog dialog(menuBar, filter, title, initialName, kSaveFlags);
    if (!GetSaveFileNameA(&dialog.ofn))
        return FileDialog::Failure();
    // A file that another program holds open does not count as there.
    HANDLE file = CreateFileA(dialog.name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        exists = 1;
        CloseHandle(file);
    }
    return spec.Set(dialog.name);
}

long CPlatform::GetDirectory(CFileSp& spec, const char* title)
{
    COsModality modality;
    ShellSession shell;
    if (SHGetMalloc(&shell.malloc) != S_OK || !shell.malloc)
        return kUlvraErrUnexpectedStatus;
    if (SHGetSpecialFolderLocation(menuBar, CSIDL_DRIVES, &shell.root) != S_OK || !shell.root)
        return kUlvraErrUnexpectedStatus;

    char display[CFileSp::kPathRoom] = {};
    BROWSEINFOA info{};
    info.hwndOwner = menuBar;
    info.pidlRoot = shell.root;
    info.pszDisplayName = display;
    info.lpszTitle = title ? title : "";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &BrowseProc;
    shell.chosen = SHBrowseForFolderA(&info);
    if (!shell.chosen)
        return kUlvraErrCancelled;

    char path[CFileSp::kPathRoom] = {};
    if (!SHGetPathFromIDListA(shell.chosen, path))
        return kUlvraErrInvalidParameter;
    size_t length = std::strlen(path);
    if (length >= CFileSp::kPathRoom - 1)
        return kUlvraErrTooManyEntries;
    // A folder ends with the separator; the root already has it.
    if (length && path[length - 1] != dir_[0]) {
        path[length] = dir_[0];
        path[length + 1] = 0;
    }
    return spec.Set(path);
}
