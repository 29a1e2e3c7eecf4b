#include "DialogDriver.h"
#include "Printing.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace win32 {

namespace {

constexpr DWORD kGroup = BS_GROUPBOX;
// The print dialog without a caller's template: the standard controls.
const Win32DialogItem kItems[] = {
    {"BUTTON", WORD(kPdPrinterGroup), "Printer", kGroup | WS_VISIBLE, 5, 5, 278, 82},
    {"STATIC", WORD(kPdNameLabel), "&Name:", SS_LEFT | WS_VISIBLE, 12, 18, 36, 8},
    {"COMBOBOX", WORD(kPdPrinterList), "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 52, 16, 152, 80},
    {"BUTTON", WORD(kPdProperties), "&Properties", BS_PUSHBUTTON | WS_DISABLED | WS_VISIBLE, 212, 15, 60, 14},
    {"STATIC", WORD(kPdStatusLabel), "Status:", SS_LEFT | WS_VISIBLE, 12, 35, 36, 10},
    {"STATIC", WORD(kPdStatus), "", SS_LEFT | WS_VISIBLE, 52, 35, 224, 10},
    {"STATIC", WORD(kPdTypeLabel), "Type:", SS_LEFT | WS_VISIBLE, 12, 46, 36, 10},
    {"STATIC", WORD(kPdType), "", SS_LEFT | WS_VISIBLE, 52, 46, 224, 10},
    {"STATIC", WORD(kPdWhereLabel), "Where:", SS_LEFT | WS_VISIBLE, 12, 57, 36, 10},
    {"STATIC", WORD(kPdWhere), "", SS_LEFT | WS_VISIBLE, 52, 57, 224, 10},
    {"STATIC", WORD(kPdCommentLabel), "Comment:", SS_LEFT | WS_VISIBLE, 12, 68, 36, 10},
    {"STATIC", WORD(kPdComment), "", SS_LEFT | WS_VISIBLE, 52, 68, 152, 10},
    {"BUTTON", WORD(kPdPrintToFile), "Print to fi&le", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 212, 68, 64, 12},
    {"BUTTON", WORD(kPdCopiesGroup), "Copies", kGroup | WS_GROUP | WS_VISIBLE, 160, 92, 123, 68},
    {"STATIC", WORD(kPdCopiesLabel), "Number of &copies:", SS_LEFT | WS_VISIBLE, 168, 108, 68, 8},
    {"EDIT", WORD(kPdCopies), "1", ES_LEFT | WS_TABSTOP | WS_VISIBLE, 240, 106, 32, 12},
    {"STATIC", WORD(kPdCopiesIcon), "", SS_LEFT | WS_VISIBLE, 168, 126, 32, 20},
    {"BUTTON", WORD(IDOK), "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, 180, 166, 48, 14},
    {"BUTTON", WORD(IDCANCEL), "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 235, 166, 48, 14},
};
const Win32DialogTemplate kStandardTemplate = {"Print", DS_MODALFRAME | DS_SETFONT, 0, 0, 288, 186,
                                       "MS Sans Serif", 8, kItems, UINT(sizeof kItems / sizeof kItems[0])};

struct SPrintDialog {
    PRINTDLGA* pd = nullptr;
    std::vector<SPrinter> printers;
    long chosen = -1;
    long copies = 1;
    bool toFile = false;
};
thread_local SPrintDialog* tPrint = nullptr;

// The printer a DEVNAMES block names, when its offsets and texts lie
// inside the block.
std::string DeviceOf(HGLOBAL names)
{
    SIZE_T size = names ? GlobalSize(names) : 0;
    if (size < sizeof(DEVNAMES))
        return {};
    const char* block = static_cast<const char*>(GlobalLock(names));
    if (!block)
        return {};
    DEVNAMES d;
    std::memcpy(&d, block, sizeof d);
    std::string device;
    if (d.wDeviceOffset >= sizeof(DEVNAMES) && d.wDeviceOffset < size) {
        size_t n = strnlen(block + d.wDeviceOffset, size - d.wDeviceOffset);
        if (d.wDeviceOffset + n < size)
            device.assign(block + d.wDeviceOffset, n);
    }
    GlobalUnlock(names);
    return device;
}

void ShowPrinter(HWND dialog, const SPrintDialog& state)
{
    LRESULT i = SendDlgItemMessageA(dialog, kPdPrinterList, CB_GETCURSEL, 0, 0);
    if (i < 0 || size_t(i) >= state.printers.size())
        return;
    const SPrinter& p = state.printers[size_t(i)];
    SetDlgItemTextA(dialog, kPdStatus, (p.isDefault ? "Default printer; " + p.status : p.status).c_str());
    SetDlgItemTextA(dialog, kPdType, p.type.c_str());
    SetDlgItemTextA(dialog, kPdWhere, p.where.c_str());
    SetDlgItemTextA(dialog, kPdComment, p.comment.c_str());
}

void FillDialog(HWND dialog, SPrintDialog& state)
{
    PRINTDLGA* pd = state.pd;
    std::string preset = DeviceOf(pd->hDevNames);
    LRESULT selected = 0;
    for (size_t i = 0; i < state.printers.size(); ++i) {
        SendDlgItemMessageA(dialog, kPdPrinterList, CB_ADDSTRING, 0, LPARAM(state.printers[i].name.c_str()));
        if (!preset.empty() && state.printers[i].name == preset)
            selected = LRESULT(i);
    }
    SendDlgItemMessageA(dialog, kPdPrinterList, CB_SETCURSEL, WPARAM(selected), 0);
    ShowPrinter(dialog, state);
    SetDlgItemTextA(dialog, kPdCopies, std::to_string(std::max<int>(pd->nCopies, 1)).c_str());
    if (HWND toFile = GetDlgItem(dialog, kPdPrintToFile)) {
        CheckDlgButton(dialog, kPdPrintToFile, (pd->Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
        if (pd->Flags & (PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE))
            EnableWindow(toFile, FALSE);
        if (pd->Flags & PD_HIDEPRINTTOFILE)
            ShowWindow(toFile, SW_HIDE);
    }
}

void ReadDialog(HWND dialog, SPrintDialog& state)
{
    state.chosen = long(SendDlgItemMessageA(dialog, kPdPrinterList, CB_GETCURSEL, 0, 0));
    char text[32] = "";
    GetDlgItemTextA(dialog, kPdCopies, text, sizeof text);
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    state.copies = end == text || n < 1 ? 1 : std::min(n, 9999L);
    HWND toFile = GetDlgItem(dialog, kPdPrintToFile);
    state.toFile = toFile && IsWindowEnabled(toFile) && IsDlgButtonChecked(dialog, kPdPrintToFile) == BST_CHECKED;
}

INT_PTR PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SPrintDialog* state = tPrint;
    if (!state)
        return 0;
    PRINTDLGA* pd = state->pd;
    LPPRINTHOOKPROC hook = (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr;
    switch (message) {
    case WM_INITDIALOG:
        FillDialog(dialog, *state);
        if (hook)
            hook(dialog, message, wParam, reinterpret_cast<LPARAM>(pd));
        return TRUE;
    case WM_COMMAND:
        if (hook && hook(dialog, message, wParam, lParam))
            return TRUE;
        switch (LOWORD(wParam)) {
        case kPdPrinterList:
            if (HIWORD(wParam) == CBN_SELCHANGE)
                ShowPrinter(dialog, *state);
            return TRUE;
        case IDOK:
            ReadDialog(dialog, *state);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return hook ? INT_PTR(hook(dialog, message, wParam, lParam)) : 0;
    }
}

HGLOBAL NewDevNames(const SPrinter& p, bool toFile)
{
    const std::string driver = "winspool", output = toFile ? "FILE:" : p.name;
    SIZE_T size = sizeof(DEVNAMES) + driver.size() + 1 + p.name.size() + 1 + output.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, size);
    char* at = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!at) {
        GlobalFree(block);
        return nullptr;
    }
    DEVNAMES d{};
    d.wDriverOffset = WORD(sizeof(DEVNAMES));
    d.wDeviceOffset = WORD(d.wDriverOffset + driver.size() + 1);
    d.wOutputOffset = WORD(d.wDeviceOffset + p.name.size() + 1);
    d.wDefault = p.isDefault ? DN_DEFAULTPRN : 0;
    std::memcpy(at, &d, sizeof d);
    std::memcpy(at + d.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(at + d.wDeviceOffset, p.name.c_str(), p.name.size() + 1);
    std::memcpy(at + d.wOutputOffset, output.c_str(), output.size() + 1);
    GlobalUnlock(block);
    return block;
}

HGLOBAL NewDevMode(const SPrinter& p, long copies, bool toFile)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* m = block ? static_cast<DEVMODEA*>(GlobalLock(block)) : nullptr;
    if (!m) {
        GlobalFree(block);
        return nullptr;
    }
    std::strncpy(m->dmDeviceName, p.name.c_str(), CCHDEVICENAME - 1);
    m->dmSize = WORD(sizeof(DEVMODEA));
    m->dmFields = DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_COLLATE;
    m->dmOrientation = DMORIENT_PORTRAIT;
    m->dmCopies = SHORT(copies);
    m->dmPrintQuality = SHORT(p.dpiX);
    m->dmYResolution = SHORT(p.dpiY);
    m->dmColor = DMCOLOR_COLOR;
    m->dmToFile = toFile ? 1 : 0;
    GlobalUnlock(block);
    return block;
}

}  // namespace

const Win32DialogTemplate& Win32StandardPrintTemplate()
{
    return kStandardTemplate;
}

}  // namespace win32

using namespace win32;

const Win32DialogTemplate& Win32StandardPrintTemplate()
{
    return kStandardTemplate;
}

BOOL PrintDlgA(PRINTDLGA* pd)
{
    SetCommonDialogError(0);
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (tPrint) {  // one print dialog at a time, as the hooks expect
        SetCommonDialogError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    const bool own = (pd->Flags & PD_ENABLEPRINTTEMPLATE) != 0;
    SDialogLayout layout;
    if (own && !FindDialogLayout(pd->hInstance, pd->lpPrintTemplateName, layout)) {
        SetCommonDialogError(CDERR_FINDRESFAILURE);
        return FALSE;
    }
    SPrintDialog state;
    state.pd = pd;
    state.printers = ListPrinters();
    tPrint = &state;
    INT_PTR answer = own ? DialogBoxParamA(pd->hInstance, pd->lpPrintTemplateName, pd->hwndOwner, PrintDialogProc, 0)
                         : DialogBoxIndirectParamA(nullptr, &kStandardTemplate, pd->hwndOwner, PrintDialogProc, 0);
    tPrint = nullptr;
    if (answer == -1) {
        SetCommonDialogError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    if (answer != IDOK)
        return FALSE;
    if (state.chosen < 0 || size_t(state.chosen) >= state.printers.size()) {
        SetCommonDialogError(PDERR_PRINTERNOTFOUND);
        return FALSE;
    }
    const SPrinter& p = state.printers[size_t(state.chosen)];
    HGLOBAL names = NewDevNames(p, state.toFile);
    HGLOBAL mode = NewDevMode(p, state.copies, state.toFile);
    if (!names || !mode) {
        GlobalFree(names);
        GlobalFree(mode);
        SetCommonDialogError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    if (pd->hDevNames)
        GlobalFree(pd->hDevNames);
    if (pd->hDevMode)
        GlobalFree(pd->hDevMode);
    pd->hDevNames = names;
    pd->hDevMode = mode;
    pd->nCopies = WORD(state.copies);
    pd->Flags &= ~(PD_PRINTTOFILE | PD_COLLATE);
    if (state.toFile)
        pd->Flags |= PD_PRINTTOFILE;
    pd->hDC = nullptr;
    if (pd->Flags & PD_RETURNDC) {
        auto* m = static_cast<DEVMODEA*>(GlobalLock(mode));
        pd->hDC = CreateDCA("winspool", p.name.c_str(), state.toFile ? "FILE:" : nullptr, m);
        GlobalUnlock(mode);
    }
    return TRUE;
}
