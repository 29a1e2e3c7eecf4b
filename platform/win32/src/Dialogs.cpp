/*
 * Shows the Win32 message box, open and save, colour and folder dialogs, and an item chooser, by
 * turning a call into a Win32DialogRequest and letting a backend answer it. An entry point makes
 * the dialog window, fills the request, runs the backend that DialogBackend picks at that moment,
 * then checks the answer and copies it into the caller's structure. A script therefore has to be
 * set before the dialog it should answer. The script, the table of open file dialogs and the last
 * folder used are shared by the whole process, while the common dialog error belongs to the thread
 * that ran the dialog.
 */
#include "DialogDriver.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Files.h"
#include "win32/Win32Windows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace win32 {

// PeekMessageA does not wait, so this returns as soon as the queue is empty. The limit of 1000
// keeps a window that posts a new message for each one it handles from holding the loop forever.
void PumpModal()
{
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

namespace {

// The file and colour dialogs set this to 0 on entry, so FALSE with 0 means a cancel or a path
// turned down by the must-exist flags, and any other value means a failure.
thread_local DWORD tDialogError = 0;

// The script and its context are a pair: both are read and written under the lock, so that a
// script is not run with the context of another.
struct ScriptState {
    std::mutex lock;
    Win32DialogScript script = nullptr;
    void* context = nullptr;
};

ScriptState& Script()
{
    // Allocated once and not freed, so it can still be used by code that runs while static objects
    // are destroyed at exit.
    static auto* s = new ScriptState;
    return *s;
}

// Holds its own copy of the script and context, so the script runs with the lock released. It may
// thus open another dialog or set a new script, which would deadlock on the non-recursive mutex
// otherwise.
class CScriptedDialogs final : public CDialogBackend {
public:
    CScriptedDialogs(Win32DialogScript s, void* c) : script(s), context(c) {}
    bool Run(Win32DialogRequest& r) override
    {
        // The modal loop runs around the answer, as it would while a user reads.
        PumpModal();
        script(&r, context);
        PumpModal();
        // The result does not tell how the script answered; a cancel or an error is read from the
        // request's button and error fields.
        return true;
    }

private:
    Win32DialogScript script;
    void* context;
};

// No display and no script: what a user who presses Enter at once would get.
class CHeadlessDialogs final : public CDialogBackend {
public:
    bool Run(Win32DialogRequest& r) override
    {
        // Only a message box has a default button to press. The other dialogs end as cancelled,
        // which their callers turn into FALSE, -1 or null.
        if (r.kind != kWin32MessageBox) {
            r.button = IDCANCEL;
            return true;
        }
        std::fprintf(stderr, "%s: %s\n", r.title ? r.title : "", r.text ? r.text : "");
        // Indexed by the button set, MB_OK (0) to MB_RETRYCANCEL (5), with one table for each
        // default button position. MB_YESNO with MB_DEFBUTTON2 is 0x104: set 4, default 1, so
        // second[4] gives IDNO. A set with fewer buttons repeats its last one in the later tables.
        static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
        static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
        static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
        // The tables have six entries, so a higher button set is read as 5 to stay inside them.
        UINT buttons = std::min<UINT>(r.style & 0xF, 5);
        UINT def = (r.style >> 8) & 0xF;
        r.button = def == 1 ? second[buttons] : def == 2 ? third[buttons] : first[buttons];
        return true;
    }
};
// A display but no dialog program: a file dialog cannot be shown and fails
// (CDERR_DIALOGFAILURE), so that the caller can say why; the rest answers
// as headless.
class CNoProgramDialogs final : public CDialogBackend {
public:
    bool Run(Win32DialogRequest& r) override
    {
        if (r.kind == kWin32OpenFile || r.kind == kWin32SaveFile)
            return false;
        return CHeadlessDialogs().Run(r);
    }
};

// Only the exact value "none" counts. The environment is read on each call, so a change takes
// effect with the next dialog.
bool DialogsTurnedOff()
{
    const char* env = std::getenv("ORVANE_DIALOGS");
    return env && std::strcmp(env, "none") == 0;
}

bool ScriptSet()
{
    auto& s = Script();
    std::lock_guard g(s.lock);
    return s.script != nullptr;
}
}  // namespace

std::unique_ptr<CDialogBackend> DialogBackend()
{
    {
        auto& s = Script();
        std::lock_guard g(s.lock);
        if (s.script)
            return std::make_unique<CScriptedDialogs>(s.script, s.context);
    }
    // When dialogs are turned off the missing-program case is skipped too, so a file dialog then
    // ends as a plain cancel and not with CDERR_DIALOGFAILURE. A script set above wins over this
    // switch.
    if (!DialogsTurnedOff()) {
        if (auto interactive = MakeInteractiveDialogs())
            return interactive;
        if (DialogProgramMissing())
            return std::make_unique<CNoProgramDialogs>();
    }
    return std::make_unique<CHeadlessDialogs>();
}

namespace {

// A modal dialog window of the driver with no template of its own.
SDialogSetup Plain(EDialogKind kind, HWND owner, const char* title, int width, int height)
{
    SDialogSetup setup;
    setup.kind = kind;
    setup.owner = owner;
    // Only the pointer is kept, so the title has to outlive the setup.
    setup.title = title ? title : "";
    setup.width = width;
    setup.height = height;
    return setup;
}

Win32DialogRequest NewRequest(Win32DialogKind kind, HWND owner, HWND dialog)
{
    Win32DialogRequest r{};
    r.kind = kind;
    r.owner = owner;
    r.dialog = dialog;
    // A backend that leaves the button alone thus counts as a cancel.
    r.button = IDCANCEL;
    return r;
}

bool IsDirectory(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // read counts as none.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives ".", so the result is never empty
// and can be passed to IsDirectory.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// The folder of the last file or folder a dialog gave.
std::string gLastFolder;

// Where a dialog given no folder starts: where the last one ended, else in
// the user's documents (the home). Not the current folder: the framework
// moves there to find the program's own files, which is no place for a
// user's.
std::string StartFolder()
{
    // The folder may have been removed since the last dialog, so it is checked again before use.
    if (!gLastFolder.empty() && IsDirectory(gLastFolder))
        return gLastFolder;
    char home[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, home) == S_OK && IsDirectory(home))
        return home;
    return CurrentFolder();
}

// The dot has to be in the last part of the path and not its first character: "/a/x.txt" has an
// extension, "/a.b/c" and "/a/.rc" have none. In a path without a slash any dot counts.
bool HasExtension(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    // The check has to come first: with no dot, rfind gives npos, npos + 1 wraps to 0, and the
    // whole path would be returned as the extension.
    return HasExtension(path) ? path.substr(path.rfind('.') + 1) : std::string();
}

bool SameTextNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The open and save dialogs on the screen, for the messages that reach
// them meanwhile.
struct FileDialogs {
    std::mutex lock;
    // The records belong to the callers of the dialogs; the map only points to them.
    std::map<HWND, OPENFILENAMEA*> open;
};

FileDialogs& Files()
{
    static auto* f = new FileDialogs;
    return *f;
}

// Registers a file dialog for as long as the object lives. FileDialog returns from many places,
// and the destructor makes sure that none of them leaves a pointer to the caller's record in the
// map.
class CFileDialogEntry {
public:
    CFileDialogEntry(HWND w, OPENFILENAMEA* ofn) : window(w)
    {
        std::lock_guard g(Files().lock);
        Files().open[window] = ofn;
    }
    ~CFileDialogEntry()
    {
        std::lock_guard g(Files().lock);
        Files().open.erase(window);
    }
    CFileDialogEntry(const CFileDialogEntry&) = delete;
    CFileDialogEntry& operator=(const CFileDialogEntry&) = delete;

private:
    HWND window;
};

// The lock covers the look-up only, so the pointer may be used just as long as the dialog is still
// up.
OPENFILENAMEA* FileDialogRecord(HWND dialog)
{
    std::lock_guard g(Files().lock);
    auto it = Files().open.find(dialog);
    return it == Files().open.end() ? nullptr : it->second;
}

// Sends an explorer-style notification to the hook dialog; its answer.
LRESULT Notify(HWND dialog, HWND child, OPENFILENAMEA* ofn, UINT code)
{
    // Without a hook child the answer is 0, which FileDialog reads as consent to CDN_FILEOK.
    if (!child)
        return 0;
    // Cleared first, or a hook that ignores this notification would seem to repeat its answer to
    // an earlier one.
    SetWindowLongA(child, DWL_MSGRESULT, 0);
    OFNOTIFYA note{};
    note.hdr.hwndFrom = dialog;
    note.hdr.idFrom = 0;
    note.hdr.code = code;
    note.lpOFN = ofn;
    note.pszFile = ofn->lpstrFile;
    SendMessageA(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    // A dialog procedure's return value only says whether it handled the message; the answer
    // itself is in DWL_MSGRESULT.
    return GetWindowLongA(child, DWL_MSGRESULT);
}

// Names the hook refuses are asked for again, a few times at most: a user
// gives up long before.
constexpr unsigned kMaxFileRounds = 8;

// Checks the record, makes the windows, then asks the backend in rounds until the hook accepts a
// name. The caller's record is filled before CDN_FILEOK goes out, because the hook judges the name
// by what it finds there.
BOOL FileDialog(OPENFILENAMEA* ofn, bool save)
{
    tDialogError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        tDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        tDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    const bool explorer = (ofn->Flags & OFN_EXPLORER) != 0;
    const bool hooked = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook;
    const bool templated = explorer && (ofn->Flags & OFN_ENABLETEMPLATE);
    SDialogLayout layout;
    if (templated && !FindDialogLayout(ofn->hInstance, ofn->lpTemplateName, layout)) {
        tDialogError = CDERR_FINDRESFAILURE;
        return FALSE;
    }
    // The length is bounded by nMaxFile in case the buffer has no terminator. The copy is needed
    // because a refused round has already overwritten lpstrFile, and the next one offers the
    // initial name again.
    std::string initialName(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : StartFolder();
    SDialogSetup setup = Plain(EDialogKind::kFile, ofn->hwndOwner, ofn->lpstrTitle, 420, 320);
    setup.ofn = ofn;
    // The order of these locals matters: they are destroyed in reverse, so the hook child goes
    // first, then the table entry, then the dialog window itself.
    CDialogWindow dialog(setup);
    CFileDialogEntry entry(dialog.Window(), ofn);
    std::unique_ptr<CDialogWindow> child;
    if (explorer && (hooked || templated)) {
        SDialogSetup inner;
        inner.kind = EDialogKind::kFileHook;
        inner.parent = dialog.Window();
        inner.layout = templated ? &layout : nullptr;
        inner.hook = hooked ? ofn->lpfnHook : nullptr;
        inner.title = "";
        child = std::make_unique<CDialogWindow>(inner);
        // Both messages go out before the first request is built, so controls the hook hides in
        // reply are already in that request's list.
        SendMessageA(child->Window(), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
        Notify(dialog.Window(), child->Window(), ofn, CDN_INITDONE);
    } else if (hooked) {
        // An old-style hook has no child window, so it is called directly with the dialog's own
        // window.
        ofn->lpfnHook(dialog.Window(), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    }
    HWND childWindow = child ? child->Window() : nullptr;
    for (unsigned round = 0; round < kMaxFileRounds; ++round) {
        Win32DialogRequest r = NewRequest(save ? kWin32SaveFile : kWin32OpenFile, ofn->hwndOwner, dialog.Window());
        r.title = ofn->lpstrTitle;
        r.style = ofn->Flags;
        r.filter = ofn->lpstrFilter;
        // Zero stands for no choice of type, so a backend that leaves it alone causes no type
        // change below.
        r.filterIndex = 0;
        r.initialDir = initialDir.c_str();
        r.initialName = initialName.c_str();
        r.child = childWindow;
        r.round = round;
        // Asked for again in each round, since the hook may hide controls in between. The vector
        // has to live until Run returns because the request points into it.
        const std::vector<int> hidden = DialogHiddenControls(dialog.Window());
        r.hiddenControls = hidden.empty() ? nullptr : hidden.data();
        r.hiddenCount = int(hidden.size());
        if (!DialogBackend()->Run(r)) {
            tDialogError = CDERR_DIALOGFAILURE;
            return FALSE;
        }
        if (r.error) {
            tDialogError = r.error;
            return FALSE;
        }
        // Sent before the default extension is read, so that an extension the hook sets in reply
        // to CDN_TYPECHANGE applies to this path. A type already recorded in nFilterIndex is not
        // announced twice.
        if (r.filterIndex && r.filterIndex != ofn->nFilterIndex)
            Win32ChooseFileDialogType(dialog.Window(), r.filterIndex);
        // Ends the text even if the backend filled the whole array.
        r.path[sizeof r.path - 1] = 0;
        std::string path = r.path;
        if (r.button != IDOK || path.empty())
            return FALSE;
        // A bare name is placed in the starting folder: "a.txt" with "/home/u" becomes
        // "/home/u/a.txt". From here on the path contains a slash, which the offsets below rely
        // on.
        if (path[0] != '/')
            path = initialDir + "/" + path;
        std::string defaultExtension = DialogDefaultExtension(dialog.Window());
        // Done before the existence checks so that they test the final name: with "txt" as
        // default, "notes" becomes "notes.txt" and "notes.md" stays.
        if (!HasExtension(path) && !defaultExtension.empty())
            path += "." + defaultExtension;
        // What the dialog itself would refuse to return.
        if ((ofn->Flags & OFN_PATHMUSTEXIST) && !IsDirectory(FolderOf(path)))
            return FALSE;
        // For opening only. Like the folder check above, it leaves the error at 0, so the caller
        // sees the same as after a cancel.
        if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path))
            return FALSE;
        if (path.size() + 1 > ofn->nMaxFile) {
            tDialogError = FNERR_BUFFERTOOSMALL;
            if (ofn->nMaxFile >= 2) {
                // The first two bytes of the buffer tell the caller the size needed, terminator
                // included: a path of 300 characters gives 301. memcpy is used because a char
                // buffer need not be aligned for a WORD.
                WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
                std::memcpy(ofn->lpstrFile, &need, 2);
            }
            return FALSE;
        }
        std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
        size_t slash = path.rfind('/');
        size_t dot = path.rfind('.');
        // For "/tmp/a.txt" the slash is at 4 and the dot at 6, so the offsets are 5 and 7. For
        // "/tmp/a" the extension offset is 6, the position of the terminator.
        ofn->nFileOffset = WORD(slash + 1);
        ofn->nFileExtension = WORD(dot != std::string::npos && dot > slash ? dot + 1 : path.size());
        if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
            std::string title = path.substr(slash + 1);
            // A title that is too long is cut to leave room for the terminator; unlike the full
            // path it does not make the dialog fail.
            size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
            std::memcpy(ofn->lpstrFileTitle, title.data(), n);
            ofn->lpstrFileTitle[n] = 0;
        }
        // Compares with the caller's lpstrDefExt, not with the dialog's current default. A path
        // without an extension matches a null default, as both are empty.
        if (SameTextNoCase(ExtensionOf(path), ofn->lpstrDefExt ? ofn->lpstrDefExt : ""))
            ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
        else
            ofn->Flags |= OFN_EXTENSIONDIFFERENT;
        // Any answer but 0 refuses the name and starts the next round; when the rounds run out the
        // dialog ends with FALSE.
        if (Notify(dialog.Window(), childWindow, ofn, CDN_FILEOK) != 0)
            continue;
        gLastFolder = FolderOf(path);
        return TRUE;
    }
    return FALSE;
}

// Shell item lists: a path behind a mark, freed with the shell allocator.
struct ItemList {
    uint32_t magic = 0x4944494C;
    char path[4096];
};

// One static object serves all callers, so the reference count is fixed and Release frees nothing.
class CShellMalloc final : public IMalloc {
public:
    HRESULT QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Zero bytes are raised to one so that null means only that memory ran out. In Realloc this
    // also keeps a size of 0 from freeing the block.
    void* Alloc(SIZE_T bytes) override { return std::malloc(bytes ? bytes : 1); }
    void* Realloc(void* block, SIZE_T bytes) override { return std::realloc(block, bytes ? bytes : 1); }
    void Free(void* block) override { std::free(block); }
    // Here and in DidAlloc, -1 means that the answer is not known, since malloc keeps no portable
    // record of it.
    SIZE_T GetSize(void*) override { return SIZE_T(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};
CShellMalloc gShellMalloc;

// Returns null when the path with its terminator does not fit in 4096 bytes or memory runs out.
// The caller owns the item and frees it through the shell allocator or CoTaskMemFree.
LPITEMIDLIST NewItem(const std::string& path)
{
    if (path.size() >= sizeof(ItemList::path))
        return nullptr;
    auto* item = static_cast<ItemList*>(gShellMalloc.Alloc(sizeof(ItemList)));
    if (!item)
        return nullptr;
    // Set by hand because the block comes from Alloc and no constructor runs; SHGetPathFromIDListA
    // rejects an item without it.
    item->magic = 0x4944494C;
    std::memcpy(item->path, path.c_str(), path.size() + 1);
    return reinterpret_cast<LPITEMIDLIST>(item);
}

}  // namespace

bool RunScriptedDialog(Win32DialogRequest& request)
{
    Win32DialogScript script = nullptr;
    void* context = nullptr;
    {
        auto& s = Script();
        std::lock_guard g(s.lock);
        script = s.script;
        context = s.context;
    }
    if (!script)
        return false;
    return CScriptedDialogs(script, context).Run(request);
}

}  // namespace win32

using namespace win32;

// With a script set or dialogs turned off no program is needed, so none is reported missing.
BOOL Win32DialogProgramMissing() { return !ScriptSet() && !DialogsTurnedOff() && DialogProgramMissing(); }

// A null script removes the current one, and later dialogs go to the other backends.
void Win32SetDialogScript(Win32DialogScript script, void* context)
{
    auto& s = Script();
    std::lock_guard g(s.lock);
    s.script = script;
    s.context = context;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    CDialogWindow dialog(Plain(EDialogKind::kPlain, owner, caption, 300, 120));
    Win32DialogRequest r = NewRequest(kWin32MessageBox, owner, dialog.Window());
    r.title = caption ? caption : "Error";
    r.text = text ? text : "";
    r.style = type;
    // Replaces the IDCANCEL from NewRequest, so that a backend which sets no button yields 0,
    // MessageBoxA's value for failure.
    r.button = 0;
    if (!DialogBackend()->Run(r)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return r.button;
}

int Win32ChooseItem(HWND owner, LPCSTR title, LPCSTR text, const char* const* items, int count, int initial)
{
    if (!items || count <= 0)
        return -1;
    CDialogWindow dialog(Plain(EDialogKind::kPlain, owner, title, 320, 240));
    Win32DialogRequest r = NewRequest(kWin32ChooseItem, owner, dialog.Window());
    r.title = title ? title : "";
    r.text = text ? text : "";
    r.items = items;
    r.itemCount = count;
    // A starting index outside the list falls back to the first item, while a chosen index outside
    // it is returned as -1, the same as a cancel.
    r.chosen = initial >= 0 && initial < count ? initial : 0;
    if (!DialogBackend()->Run(r) || r.error || r.button != IDOK)
        return -1;
    return r.chosen >= 0 && r.chosen < count ? r.chosen : -1;
}

BOOL Win32ChooseFileDialogType(HWND dialog, DWORD filterIndex)
{
    // The hook's own window names the dialog as well.
    if (!FileDialogRecord(dialog)) {
        HWND parent = GetParent(dialog);
        // A parent alone is not enough: the window must be that dialog's hook child, or any child
        // window would pass for the dialog.
        if (parent && DialogHookChild(parent) == dialog)
            dialog = parent;
    }
    OPENFILENAMEA* ofn = FileDialogRecord(dialog);
    if (!ofn)
        return FALSE;
    // Stored before the notification so that the hook finds the new type in the record.
    ofn->nFilterIndex = filterIndex;
    Notify(dialog, DialogHookChild(dialog), ofn, CDN_TYPECHANGE);
    return TRUE;
}

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return FileDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return FileDialog(ofn, true); }
DWORD CommDlgExtendedError() { return tDialogError; }

void win32::SetCommonDialogError(DWORD error) { tDialogError = error; }

BOOL ChooseColorA(CHOOSECOLORA* choose)
{
    tDialogError = 0;
    if (!choose || choose->lStructSize != sizeof(CHOOSECOLORA)) {
        tDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    CDialogWindow dialog(Plain(EDialogKind::kPlain, choose->hwndOwner, "Color", 320, 300));
    Win32DialogRequest r = NewRequest(kWin32Colour, choose->hwndOwner, dialog.Window());
    r.style = choose->Flags;
    // Only the low 24 bits hold the colour. Without CC_RGBINIT the dialog starts from black, and
    // rgbResult is changed only on OK.
    r.colour = (choose->Flags & CC_RGBINIT) ? choose->rgbResult & 0xFFFFFF : 0;
    if (!DialogBackend()->Run(r)) {
        tDialogError = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    if (r.error) {
        tDialogError = r.error;
        return FALSE;
    }
    if (r.button != IDOK)
        return FALSE;
    choose->rgbResult = r.colour & 0xFFFFFF;
    return TRUE;
}

HRESULT CoInitialize(LPVOID) { return S_OK; }
void CoUninitialize() {}

HRESULT SHGetMalloc(IMalloc** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = &gShellMalloc;
    return S_OK;
}

// Answers for two folders only: the drives, given as the root "/", and the desktop. Other folders
// fail with the output set to null.
HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (folder == CSIDL_DRIVES) {
        *out = NewItem("/");
        return *out ? S_OK : E_FAIL;
    }
    char path[MAX_PATH] = {};
    if (folder != CSIDL_DESKTOP || SHGetFolderPathA(nullptr, folder, nullptr, 0, path) != S_OK)
        return E_FAIL;
    *out = NewItem(path);
    return *out ? S_OK : E_FAIL;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path)
{
    auto* list = reinterpret_cast<const ItemList*>(item);
    if (!list || !path || list->magic != 0x4944494C)
        return FALSE;
    // The caller's buffer holds MAX_PATH (260) characters.
    size_t n = strnlen(list->path, sizeof list->path);
    // 260 includes the terminator, so 259 characters is the longest path that fits. An item can
    // hold up to 4095, so longer ones do occur and give an empty string and FALSE.
    if (n >= 260) {
        path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, list->path, n + 1);
    return TRUE;
}

// Uses the same allocator as NewItem, so an item list may be freed this way or through
// SHGetMalloc.
void CoTaskMemFree(LPVOID block) { gShellMalloc.Free(block); }

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info)
{
    if (!info)
        return nullptr;
    CDialogWindow dialog(Plain(EDialogKind::kBrowse, info->hwndOwner, info->lpszTitle, 320, 400));
    // Called before the selection is read below, because the callback chooses its starting folder
    // in reply to BFFM_INITIALIZED.
    if (info->lpfn)
        info->lpfn(dialog.Window(), BFFM_INITIALIZED, 0, info->lParam);
    Win32DialogRequest r = NewRequest(kWin32Folder, info->hwndOwner, dialog.Window());
    r.title = info->lpszTitle;
    r.style = info->ulFlags;
    std::string selection = DialogSelection(dialog.Window());
    // This string and the selection have to outlive Run, as the request holds only pointers to
    // their text.
    std::string start = selection.empty() ? StartFolder() : selection;
    r.selection = selection.empty() ? nullptr : selection.c_str();
    r.initialDir = start.c_str();
    if (!DialogBackend()->Run(r) || r.error || r.button != IDOK)
        return nullptr;
    r.path[sizeof r.path - 1] = 0;
    std::string path = r.path;
    if (path.empty() || ((info->ulFlags & BIF_RETURNONLYFSDIRS) && !IsDirectory(path)))
        return nullptr;
    if (info->pszDisplayName) {
        size_t slash = path.find_last_of('/');
        // "/home/u" gives "u"; the root is kept as "/", since the text after its slash would be
        // empty.
        std::string name = slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
        size_t n = std::min<size_t>(name.size(), 259);
        std::memcpy(info->pszDisplayName, name.data(), n);
        info->pszDisplayName[n] = 0;
    }
    gLastFolder = path;
    return NewItem(path);
}
