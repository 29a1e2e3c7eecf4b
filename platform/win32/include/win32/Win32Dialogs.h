// Message boxes, the open and save dialogs, and the folder browser. All go
// through one dialog driver: a script of the test's own when one is set, the
// desktop's dialog tool (zenity or kdialog) when there is one and a display,
// and otherwise a headless answer (a message box's default button, a file
// dialog cancelled; on a display without a dialog tool a file dialog fails
// instead, see Win32DialogProgramMissing). While a dialog is up the thread's other windows keep
// receiving their messages, and hook procedures get theirs.
#pragma once

#include "Win32DialogBoxes.h"
#include "Win32Geometry.h"

// Message boxes.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONERROR = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Open and save dialogs.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
// Without lpstrInitialDir a dialog starts in the folder where the last file
// or folder dialog ended, else in the user's home (never in the process's
// current folder, which the framework keeps at the program's own); the
// folder browser likewise without a selection.
// A path that does not fit the caller's buffer fails with
// FNERR_BUFFERTOOSMALL, the size needed in the buffer's first two bytes.
// Without OFN_EXPLORER the hook is given the dialog window and
// WM_INITDIALOG only. With it the hook is the procedure of a child dialog
// (made from the caller's template with OFN_ENABLETEMPLATE, lpTemplateName
// of hInstance; empty otherwise): WM_INITDIALOG with the record, then
// WM_NOTIFY with an OFNOTIFYA for CDN_INITDONE, CDN_TYPECHANGE when another
// filter is chosen and CDN_FILEOK for the chosen name, which the hook
// refuses with a non-zero DWL_MSGRESULT (the user is asked again), and
// WM_DESTROY as the dialog closes. CDM_SETDEFEXT to the dialog (the hook's
// parent) changes the extension added to a name that has none;
// CDM_HIDECONTROL hides one of the dialog's own controls by its id (edt1,
// the name field, and the type list cmb1 with their labels stc3 and stc2):
// a save dialog without its name field chooses a folder, and answers with
// the name the field held in that folder.
// OFN_EXTENSIONDIFFERENT comes back set when the name's extension is not
// the caller's lpstrDefExt.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN;
    LPSTR pszFile;
};
inline constexpr UINT CDN_FIRST = 0u - 601u;
inline constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
inline constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
inline constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
inline constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
inline constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
inline constexpr UINT CDM_FIRST = 0x0400 + 100;
inline constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;
inline constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 6;
// The explorer dialog's own controls.
inline constexpr int stc2 = 0x0441;  // the type list's label
inline constexpr int stc3 = 0x0442;  // the name field's label
inline constexpr int cmb1 = 0x0470;  // the type list
inline constexpr int edt1 = 0x0480;  // the name field
// The placeholder of the standard controls in a caller's template.
inline constexpr WORD stc32 = 0x045F;
// The colour chooser. lpCustColors points to the 16 custom colours, kept by
// the caller between calls; rgbResult is the start (with CC_RGBINIT) and
// the choice.
struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
// FALSE on cancel (CommDlgExtendedError 0) or when no chooser can be shown.
BOOL ChooseColorA(CHOOSECOLORA* choose);

// The folder browser, with the shell's item lists and allocator.
using HRESULT = LONG;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
struct IMalloc {
    virtual HRESULT QueryInterface(const void* iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void* Alloc(SIZE_T bytes) = 0;
    virtual void* Realloc(void* block, SIZE_T bytes) = 0;
    virtual void Free(void* block) = 0;
    virtual SIZE_T GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT SHGetMalloc(IMalloc** out);
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DRIVES = 0x0011;
// CSIDL_DRIVES is the root of the file system; CSIDL_DESKTOP the folder
// SHGetFolderPathA gives.
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* out);
// CSIDL_PERSONAL, the user's documents, is the home folder: $HOME when it is
// an absolute path, else the account's. CSIDL_DESKTOP is the user's desktop,
// always a folder that is there: XDG_DESKTOP_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when the variable is not an
// absolute path), else ~/Desktop, else the home, else the root. path holds
// MAX_PATH characters; the folder has no trailing separator (but for the
// root). E_FAIL for any other folder, or a home that cannot be told or does
// not fit (path then empty).
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);
void CoTaskMemFree(LPVOID block);

using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_SETSELECTIONA = 0x0400 + 102;
// The chosen folder, to be freed with the shell allocator; null on cancel.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);

// A choice of one item from a list (a scanner among the connected ones):
// the index chosen, or -1 when the user cancels or the list is empty.
// `initial` is the item proposed first.
int Win32ChooseItem(HWND owner, LPCSTR title, LPCSTR text, const char* const* items, int count, int initial);

// The dialog driver's script, for tests. The request tells what is asked;
// the script answers in place. `dialog` is the dialog window that hooks saw
// (it stays until the script returns).
enum Win32DialogKind {
    kWin32MessageBox = 1,
    kWin32OpenFile = 2,
    kWin32SaveFile = 3,
    kWin32Folder = 4,
    kWin32PopupMenu = 5,  // menu and point set; the answer is the chosen command in button, 0 for none
    kWin32ChooseItem = 6,  // items set; the answer is IDOK with the index in chosen, or IDCANCEL
    // A dialog box made from a template: the script works its controls
    // (SetDlgItemTextA, SendDlgItemMessageA, BM_CLICK on a button) until
    // the dialog's procedure ends it. One still open afterwards is sent the
    // command of button (IDCANCEL unless the script sets another).
    kWin32DialogBox = 7,
    kWin32Colour = 8,     // colour holds the start; the answer is IDOK with the chosen colour there
};
struct Win32DialogRequest {
    Win32DialogKind kind;
    HWND owner;
    HWND dialog;
    const char* title;
    const char* text;  // a message box's text
    UINT style;        // MB_ or OFN_ flags
    const char* filter;
    const char* initialDir;
    const char* initialName;
    const char* selection;  // the folder a browse callback pre-selected
    // The answer: a message box's button, or IDOK / IDCANCEL with the path.
    int button;
    char path[4096];
    DWORD filterIndex;  // 0 keeps the caller's
    DWORD error;        // a common-dialog error to fail with instead
    HMENU menu;         // a popup menu: what is shown (Win32DescribeMenu tells its items)
    POINT point;        // and where, in screen coordinates
    const char* const* items;  // a list choice: the items, their count
    int itemCount;
    int chosen;                // the item proposed, and the answer
    HWND child;         // a file dialog's hook dialog, with the caller's template controls
    unsigned round;     // how often this file dialog asked before: names the hook refused
    COLORREF colour;    // a colour chooser's start and answer
    // A file dialog's own controls its hook hid (CDM_HIDECONTROL), by id.
    const int* hiddenControls;
    int hiddenCount;
};
using Win32DialogScript = void (*)(Win32DialogRequest* request, void* context);
// TRUE when dialogs are wanted on a display (no script set, ORVANE_DIALOGS
// is not "none") but neither zenity nor kdialog is installed: the open and
// save dialogs then fail with CDERR_DIALOGFAILURE, and message boxes reach
// only stderr.
BOOL Win32DialogProgramMissing();
// A script selects the scripted backend; null returns to the default one.
void Win32SetDialogScript(Win32DialogScript script, void* context);
// What a user does by choosing another entry of a file dialog's type list
// (1-based): the record's nFilterIndex changes and the hook hears
// CDN_TYPECHANGE. FALSE for a window that is no file dialog.
BOOL Win32ChooseFileDialogType(HWND dialog, DWORD filterIndex);
