#include "DialogDriver.h"

#include "win32/Win32CodePages.h"
#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"
#include "win32/Win32Resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace win32 {

namespace {

// ---- templates ----------------------------------------------------------------------

struct TemplateKey {
    HMODULE module;
    uint32_t id;
    std::string name;  // upper case when not a number
    bool operator<(const TemplateKey& o) const
    {
        if (module != o.module)
            return module < o.module;
        if (id != o.id)
            return id < o.id;
        return name < o.name;
    }
};

std::string Upper(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        out += char(std::toupper(static_cast<unsigned char>(*p)));
    return out;
}

bool MakeKey(HMODULE module, LPCSTR name, TemplateKey& key)
{
    key.module = module ? module : GetModuleHandleA(nullptr);
    if (!name)
        return false;
    if (IS_INTRESOURCE(name)) {
        key.id = uint32_t(uintptr_t(name));
        return true;
    }
    if (name[0] == '#') {
        char* end = nullptr;
        unsigned long v = std::strtoul(name + 1, &end, 10);
        if (end == name + 1 || *end || v > 0xFFFF)
            return false;
        key.id = uint32_t(v);
        return true;
    }
    if (!*name)
        return false;
    key.id = 0;
    key.name = Upper(name);
    return true;
}

struct Templates {
    std::mutex lock;
    std::map<TemplateKey, SDialogLayout> all;
};

Templates& T()
{
    static auto* t = new Templates;
    return *t;
}

// ---- dialog windows and their state ----------------------------------------------------

struct DialogState {
    EDialogKind kind = EDialogKind::kPlain;
    DLGPROC proc = nullptr;
    LPOFNHOOKPROC hook = nullptr;
    OPENFILENAMEA* ofn = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    std::string selection;
    std::string defaultExtension;
    HWND hookChild = nullptr;
    std::vector<SControl> controls;
    std::vector<int> hidden;
};

struct Dialogs {
    std::mutex lock;
    std::map<HWND, DialogState> all;
};

Dialogs& D()
{
    static auto* d = new Dialogs;
    return *d;
}

// Dialog units of "MS Sans Serif" 8 on a 96-dpi screen: 6 by 13 pixels a
// character, four units across it and eight down.
int UnitsToX(int units) { return units * 6 / 4; }
int UnitsToY(int units) { return units * 13 / 8; }

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    EDialogKind kind;
    DLGPROC proc;
    LPOFNHOOKPROC hook;
    {
        std::lock_guard g(D().lock);
        auto it = D().all.find(window);
        if (it == D().all.end())
            return DefWindowProcA(window, message, wParam, lParam);
        kind = it->second.kind;
        proc = it->second.proc;
        hook = it->second.hook;
        if (kind == EDialogKind::kBrowse && message == BFFM_SETSELECTIONA) {
            if (wParam && lParam)
                it->second.selection = reinterpret_cast<const char*>(lParam);
            return TRUE;
        }
        if (kind == EDialogKind::kFile && message == CDM_SETDEFEXT) {
            it->second.defaultExtension = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        }
        if (kind == EDialogKind::kFile && message == CDM_HIDECONTROL) {
            std::vector<int>& hidden = it->second.hidden;
            const int id = int(wParam);
            if (std::find(hidden.begin(), hidden.end(), id) == hidden.end())
                hidden.push_back(id);
            return TRUE;
        }
    }
    INT_PTR handled = 0;
    if (proc)
        handled = proc(window, message, wParam, lParam);
    else if (hook)
        handled = INT_PTR(hook(window, message, wParam, lParam));
    if (handled) {
        // A handled notification answers with what the procedure put in its
        // result word; other messages with the procedure's own value.
        if (message == WM_NOTIFY)
            return GetWindowLongA(window, DWL_MSGRESULT);
        return handled;
    }
    if (proc && message == WM_CLOSE) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    if (proc || hook)
        return message == WM_INITDIALOG ? 0 : DefWindowProcA(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- controls ---------------------------------------------------------------------------

struct ListData {
    std::vector<std::string> items;
    std::vector<bool> selected;
    LRESULT current = -1;
};

struct Controls {
    std::mutex lock;
    std::map<HWND, ListData> lists;
    std::map<HWND, LRESULT> limits;
    std::map<HWND, WPARAM> checks;
};

Controls& C()
{
    static auto* c = new Controls;
    return *c;
}

void NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(int(GetWindowLongA(control, GWL_ID)), code), LPARAM(control));
}

DWORD ButtonType(HWND window) { return DWORD(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK; }

// An automatic radio button's click clears the others of its group.
void ClearRadioGroup(HWND button)
{
    std::vector<SControl> controls = DialogControls(GetParent(button));
    auto at = std::find_if(controls.begin(), controls.end(), [&](const SControl& c) { return c.window == button; });
    if (at == controls.end())
        return;
    auto first = at;
    while (first != controls.begin() && !(first->style & WS_GROUP))
        --first;
    for (auto c = first; c != controls.end(); ++c) {
        if (c != first && (c->style & WS_GROUP))
            break;
        if (c->window != button && c->className == "BUTTON" && (c->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(c->window, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_CLICK:
    case WM_LBUTTONUP: {
        if (!IsWindowEnabled(window) || ButtonType(window) == BS_GROUPBOX)
            return 0;
        DWORD type = ButtonType(window);
        if (type == BS_AUTOCHECKBOX)
            SendMessageA(window, BM_SETCHECK, SendMessageA(window, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
        if (type == BS_AUTORADIOBUTTON) {
            ClearRadioGroup(window);
            SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
        }
        NotifyParent(window, BN_CLICKED);
        return 0;
    }
    case BM_SETCHECK: {
        std::lock_guard g(C().lock);
        C().checks[window] = wParam;
        return 0;
    }
    case BM_GETCHECK: {
        std::lock_guard g(C().lock);
        auto it = C().checks.find(window);
        return it == C().checks.end() ? LRESULT(BST_UNCHECKED) : LRESULT(it->second);
    }
    case WM_NCDESTROY: {
        std::lock_guard g(C().lock);
        C().checks.erase(window);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_LIMITTEXT: {
        std::lock_guard g(C().lock);
        C().limits[window] = wParam ? LRESULT(wParam) : 30000;
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard g(C().lock);
        C().limits.erase(window);
        return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CopyItem(const std::vector<std::string>& items, WPARAM index, LPARAM buffer, LRESULT error)
{
    if (index >= items.size())
        return error;
    if (buffer)
        std::memcpy(reinterpret_cast<char*>(buffer), items[index].c_str(), items[index].size() + 1);
    return LRESULT(items[index].size());
}

// Combo and list boxes share their item lists.
LRESULT ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool combo)
{
    const LRESULT error = combo ? CB_ERR : LB_ERR;
    std::unique_lock g(C().lock);
    ListData& d = C().lists[window];
    switch (message) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
        if ((message == CB_ADDSTRING) != combo)
            break;
        d.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        d.selected.push_back(false);
        return LRESULT(d.items.size() - 1);
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        if ((message == CB_RESETCONTENT) != combo)
            break;
        d = ListData();
        return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        if ((message == CB_GETCOUNT) != combo)
            break;
        return LRESULT(d.items.size());
    case CB_SETCURSEL:
    case LB_SETCURSEL:
        if ((message == CB_SETCURSEL) != combo)
            break;
        if (wParam >= d.items.size()) {
            d.current = -1;
            return error;
        }
        d.current = LRESULT(wParam);
        return d.current;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        if ((message == CB_GETCURSEL) != combo)
            break;
        return d.current < 0 ? error : d.current;
    case CB_GETLBTEXT:
    case LB_GETTEXT:
        if ((message == CB_GETLBTEXT) != combo)
            break;
        return CopyItem(d.items, wParam, lParam, error);
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        if ((message == CB_GETLBTEXTLEN) != combo)
            break;
        return CopyItem(d.items, wParam, 0, error);
    case LB_SETSEL:
        if (combo)
            break;
        // An index of -1 stands for every item.
        if (intptr_t(lParam) == -1) {
            std::fill(d.selected.begin(), d.selected.end(), wParam != 0);
            return 0;
        }
        if (size_t(lParam) >= d.items.size())
            return error;
        d.selected[size_t(lParam)] = wParam != 0;
        return 0;
    case LB_GETSEL:
        if (combo)
            break;
        return wParam < d.items.size() ? (d.selected[wParam] ? 1 : 0) : error;
    case WM_NCDESTROY:
        C().lists.erase(window);
        return 0;
    default: break;
    }
    g.unlock();
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT ComboProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp, true); }
LRESULT ListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ListProc(w, m, wp, lp, false); }

void RegisterClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto add = [](const char* name, WNDPROC proc, int extra) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = proc;
            wc.lpszClassName = name;
            wc.cbWndExtra = extra;
            RegisterClassA(&wc);
        };
        add("#32770", DialogWindowProc, DLGWINDOWEXTRA);
        add("BUTTON", ButtonProc, 0);
        add("EDIT", EditProc, 0);
        add("STATIC", DefWindowProcA, 0);
        add("COMBOBOX", ComboProc, 0);
        add("LISTBOX", ListBoxProc, 0);
    });
}

}  // namespace

SDialogLayout LayoutOf(const Win32DialogTemplate& dialog)
{
    SDialogLayout layout;
    layout.caption = dialog.caption ? dialog.caption : "";
    layout.style = dialog.style;
    layout.cx = dialog.cx;
    layout.cy = dialog.cy;
    for (UINT i = 0; dialog.items && i < dialog.count; ++i) {
        const Win32DialogItem& item = dialog.items[i];
        SDialogItem out;
        out.className = Upper(item.className ? item.className : "STATIC");
        out.id = item.id;
        out.text = item.text ? item.text : "";
        out.style = item.style;
        out.x = item.x;
        out.y = item.y;
        out.cx = item.cx;
        out.cy = item.cy;
        layout.items.push_back(out);
    }
    return layout;
}

bool FindDialogLayout(HMODULE module, LPCSTR name, SDialogLayout& out)
{
    TemplateKey key;
    if (!MakeKey(module, name, key))
        return false;
    std::lock_guard g(T().lock);
    auto it = T().all.find(key);
    if (it == T().all.end())
        return false;
    out = it->second;
    return true;
}

CDialogWindow::CDialogWindow(const SDialogSetup& setup) : owner(setup.parent ? nullptr : setup.owner)
{
    RegisterClasses();
    int width = setup.width, height = setup.height;
    std::string title = setup.title ? setup.title : "";
    if (setup.layout) {
        width = UnitsToX(setup.layout->cx);
        height = UnitsToY(setup.layout->cy);
        if (!setup.title)
            title = setup.layout->caption;
    }
    DWORD style = setup.parent ? (WS_CHILD | DS_CONTROL) : (WS_POPUP | WS_CAPTION | WS_SYSMENU);
    window = CreateWindowExA(setup.parent ? 0 : WS_EX_DLGMODALFRAME, "#32770", title.c_str(), style, 0, 0, width,
                             height, setup.parent ? setup.parent : setup.owner, nullptr, nullptr, nullptr);
    if (!window)
        return;
    {
        std::lock_guard g(D().lock);
        DialogState& s = D().all[window];
        s.kind = setup.kind;
        s.proc = setup.proc;
        s.hook = setup.hook;
        s.ofn = setup.ofn;
        if (setup.ofn && setup.ofn->lpstrDefExt)
            s.defaultExtension = setup.ofn->lpstrDefExt;
    }
    if (setup.proc)
        SetWindowLongA(window, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(setup.proc));
    if (setup.layout) {
        for (const SDialogItem& item : setup.layout->items) {
            HWND control = CreateWindowExA(0, item.className.c_str(), item.text.c_str(), WS_CHILD | item.style,
                                           UnitsToX(item.x), UnitsToY(item.y), UnitsToX(item.cx), UnitsToY(item.cy),
                                           window, reinterpret_cast<HMENU>(intptr_t(item.id)), nullptr, nullptr);
            if (!control)
                continue;
            if (item.style & WS_DISABLED)
                EnableWindow(control, FALSE);
            std::lock_guard g(D().lock);
            D().all[window].controls.push_back(SControl{control, item.className, item.id, item.style});
        }
    }
    if (setup.parent) {
        std::lock_guard g(D().lock);
        auto it = D().all.find(setup.parent);
        if (it != D().all.end())
            it->second.hookChild = window;
    }
    ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
}

CDialogWindow::~CDialogWindow()
{
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (!window)
        return;
    DestroyWindow(window);
    std::lock_guard g(D().lock);
    D().all.erase(window);
}

bool DialogEnded(HWND dialog, INT_PTR* result)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    if (it == D().all.end() || !it->second.ended)
        return false;
    if (result)
        *result = it->second.result;
    return true;
}

std::string DialogSelection(HWND dialog)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    return it == D().all.end() ? std::string() : it->second.selection;
}

std::string DialogDefaultExtension(HWND dialog)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    return it == D().all.end() ? std::string() : it->second.defaultExtension;
}

HWND DialogHookChild(HWND dialog)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    return it == D().all.end() ? nullptr : it->second.hookChild;
}

std::vector<int> DialogHiddenControls(HWND dialog)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    return it == D().all.end() ? std::vector<int>() : it->second.hidden;
}

std::vector<SControl> DialogControls(HWND dialog)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    return it == D().all.end() ? std::vector<SControl>() : it->second.controls;
}

namespace {

std::string Convert(UINT from, UINT to, const std::string& text)
{
    if (text.empty())
        return text;
    int units = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
    if (units <= 0)
        return text;
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    MultiByteToWideChar(from, 0, text.data(), int(text.size()), wide.data(), units);
    int bytes = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return text;
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(to, 0, wide.data(), units, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace

std::string AnsiToUtf8(const std::string& text) { return Convert(CP_ACP, CP_UTF8, text); }
std::string Utf8ToAnsi(const std::string& text) { return Convert(CP_UTF8, CP_ACP, text); }

}  // namespace win32

using namespace win32;

BOOL Win32AddDialogTemplate(HMODULE module, LPCSTR name, const Win32DialogTemplate* dialog)
{
    TemplateKey key;
    if (!dialog || !MakeKey(module, name, key)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SDialogLayout layout = LayoutOf(*dialog);
    std::lock_guard g(T().lock);
    T().all[key] = std::move(layout);
    return TRUE;
}

void Win32RemoveDialogTemplates(HMODULE module)
{
    if (!module)
        module = GetModuleHandleA(nullptr);
    std::lock_guard g(T().lock);
    for (auto it = T().all.begin(); it != T().all.end();)
        it = it->first.module == module ? T().all.erase(it) : std::next(it);
}

namespace {

INT_PTR RunDialogBox(const SDialogLayout& layout, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    SDialogSetup setup;
    setup.kind = EDialogKind::kBox;
    setup.owner = owner;
    setup.layout = &layout;
    setup.proc = proc;
    CDialogWindow dialog(setup);
    HWND window = dialog.Window();
    if (!window)
        return -1;
    std::vector<SControl> controls = DialogControls(window);
    HWND focus = controls.empty() ? nullptr : controls.front().window;
    SendMessageA(window, WM_INITDIALOG, WPARAM(focus), param);
    INT_PTR result = -1;
    if (DialogEnded(window, &result))
        return result;
    Win32DialogRequest r{};
    r.kind = kWin32DialogBox;
    r.owner = owner;
    r.dialog = window;
    r.title = layout.caption.c_str();
    r.style = layout.style;
    r.button = IDCANCEL;
    if (!DialogBackend()->Run(r) && !DialogEnded(window, nullptr)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // Still open: the button the answer names, then the Cancel a closed
    // window stands for.
    for (int button : {r.button, IDCANCEL}) {
        if (DialogEnded(window, &result))
            return result;
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(window, button)));
    }
    if (DialogEnded(window, &result))
        return result;
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    SDialogLayout layout;
    if (!FindDialogLayout(instance, templateName, layout)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return RunDialogBox(layout, owner, proc, param);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const Win32DialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    if (!dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunDialogBox(LayoutOf(*dialog), owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    std::lock_guard g(D().lock);
    auto it = D().all.find(dialog);
    if (it == D().all.end() || it->second.kind != EDialogKind::kBox) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    it->second.ended = true;
    it->second.result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    for (const SControl& c : DialogControls(dialog))
        if (c.id == id)
            return c.window;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int GetDlgCtrlID(HWND control) { return int(GetWindowLongA(control, GWL_ID)); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    return UINT(GetWindowTextA(control, buffer, size));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? UINT(SendMessageA(control, BM_GETCHECK, 0, 0)) : BST_UNCHECKED;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        if (id != check)
            CheckDlgButton(dialog, id, BST_UNCHECKED);
    return CheckDlgButton(dialog, check, BST_CHECKED);
}
