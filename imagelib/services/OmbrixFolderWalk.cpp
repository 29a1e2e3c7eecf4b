#include "services/OmbrixFolderWalk.h"

#include "services/COmbrix_Utilities_File.h"
#include "services/OmbrixDialogSupport.h"

#include "formats/COmbrix_InternalRW.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixHost.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kCancelPollEntries = 32;
// Deeper than any picture folder: a chain of links into itself ends here.
constexpr int kMaxDepth = 32;
// A shortcut to a shortcut to ... : a few steps are real, more are a loop.
constexpr int kMaxShortcutSteps = 8;

// The walk state of the library's life.
unsigned long gEntries = 0;
unsigned char gCancelled = 0;
char gBrowsePreset[kFSSpecPathRoom] = {};

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != dir_[0])
        path += dir_[0];
    return path;
}

long Failure() { return UlvraWinError_(long(GetLastError())); }

// The folder's entries but "." and ".."; an error when the folder cannot
// be read (an empty folder is no error).
long ListFolder(const std::string& folder, std::vector<WIN32_FIND_DATAA>& entries)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : Failure();
    do {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            entries.push_back(data);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return 0;
}

// What names a folder in the set of those walked: its target when it is
// reached through a link, so that a link back finds it walked already.
std::string FolderKey(const std::string& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        char target[MAX_PATH] = {};
        if (ResolveShortcutPath(nullptr, path.c_str(), target, 1) == 0 && target[0])
            return WithSeparator(target);
    }
    return WithSeparator(path);
}

struct SWalk {
    OmbrixFileFilter filter = nullptr;
    OmbrixFolderWalkProc proc = nullptr;
    void* data = nullptr;
    bool recurse = false;
    std::set<std::string> walked;
};

long WalkOne(SWalk& walk, const std::string& folder, int depth);

// One entry; a shortcut is judged again as its target.
long Judge(SWalk& walk, const std::string& folder, const std::string& path, DWORD attributes, int depth, int steps)
{
    // Any folder, whatever else its attributes say (read-only, hidden, a
    // link).
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!walk.recurse || depth + 1 > kMaxDepth)
            return 0;
        std::string key = FolderKey(path, attributes);
        if (!walk.walked.insert(key).second)
            return 0;
        long result = WalkOne(walk, WithSeparator(path), depth + 1);
        // Back in this folder for its other entries.
        if (!SetCurrentDirectoryA(folder.c_str()) && !result)
            result = Failure();
        return result;
    }
    if (IsShortcutName(path.c_str())) {
        if (steps >= kMaxShortcutSteps)
            return 0;
        char target[MAX_PATH] = {};
        if (ResolveShortcutPath(FindCanvasWindow(), path.c_str(), target, 1) != 0 || !target[0])
            return 0;  // a broken shortcut
        DWORD targetAttributes = GetFileAttributesA(target);
        if (targetAttributes == INVALID_FILE_ATTRIBUTES)
            return 0;
        // A shortcut to a folder is named by its target in the set.
        if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
            targetAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        return Judge(walk, folder, target, targetAttributes, depth, steps + 1);
    }
    if (walk.filter && !walk.filter(path.c_str(), walk.data))
        return 0;
    FSSpec spec{};
    if (SetFSSpecPath(path.c_str(), spec) != 0)
        return 0;  // a path too long for a spec
    return walk.proc(&spec, walk.data);
}

long WalkOne(SWalk& walk, const std::string& folder, int depth)
{
    // A folder that cannot be entered is an error, never a walk of the
    // folder that was current before.
    if (!SetCurrentDirectoryA(folder.c_str()))
        return Failure();
    std::vector<WIN32_FIND_DATAA> entries;
    if (long err = ListFolder(folder, entries))
        return err;
    for (const WIN32_FIND_DATAA& entry : entries) {
        if (gEntries++ % kCancelPollEntries == 0 && OmbrixHost().userCancelDown()) {
            gCancelled = 1;
            return kUlvraErrCancelled;
        }
        if (long result = Judge(walk, folder, folder + entry.cFileName, entry.dwFileAttributes, depth, 0))
            return result;
    }
    return 0;
}

// The current folder for the length of a walk.
class CCurrentFolderKeeper {
public:
    CCurrentFolderKeeper()
    {
        DWORD n = GetCurrentDirectoryA(sizeof saved, saved);
        if (n == 0 || n >= sizeof saved)
            saved[0] = 0;
    }
    ~CCurrentFolderKeeper()
    {
        if (saved[0])
            SetCurrentDirectoryA(saved);
    }
    CCurrentFolderKeeper(const CCurrentFolderKeeper&) = delete;
    CCurrentFolderKeeper& operator=(const CCurrentFolderKeeper&) = delete;

private:
    char saved[4096];
};

// ---- the folder chooser ----------------------------------------------------------------

int BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM)
{
    if (message != BFFM_INITIALIZED)
        return 0;
    CentreWindowOnScreen(browser);
    char start[kFSSpecPathRoom] = {};
    if (gBrowsePreset[0]) {
        CopyTextBounded(gBrowsePreset, start, sizeof start);
    } else {
        CFileSp app;
        if (OmbrixHost().resolveApplRelative("", app) == 0)
            CopyTextBounded(app.Path(), start, sizeof start);
    }
    // The root keeps its separator.
    if (std::strlen(start) > 1)
        StripTrailingBackslash(start);
    if (!start[0])
        return 0;
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start));
    return 0;
}

// COM and what the shell allocated for one browse, released in every case.
struct SShellItems {
    IMalloc* malloc = nullptr;
    char* display = nullptr;
    LPITEMIDLIST root = nullptr;
    LPITEMIDLIST chosen = nullptr;
    SShellItems() { CoInitialize(nullptr); }
    ~SShellItems()
    {
        if (malloc) {
            if (chosen)
                malloc->Free(chosen);
            if (root)
                malloc->Free(root);
            if (display)
                malloc->Free(display);
            malloc->Release();
        }
        CoUninitialize();
    }
    SShellItems(const SShellItems&) = delete;
    SShellItems& operator=(const SShellItems&) = delete;
};

}  // namespace

long WalkFolderFiles(const FSSpec* folder, OmbrixFileFilter filter, OmbrixFolderWalkProc proc, void* data,
                     unsigned char recurse)
{
    // A cancel holds for every walk until the plug-in scan starts afresh:
    // nothing is handed on meanwhile.
    if (gCancelled)
        return kUlvraErrCancelled;
    if (!folder || !proc)
        return kUlvraErrInvalidParameter;
    char path[kFSSpecPathRoom];
    if (GetFSSpecPath(*folder, path) != 0 || !path[0])
        return kUlvraErrInvalidPath;
    SWalk walk;
    walk.filter = filter;
    walk.proc = proc;
    walk.data = data;
    walk.recurse = recurse != 0 || OmbrixOptions().folderwalkSubfolders != 0;
    std::string start = WithSeparator(path);
    walk.walked.insert(FolderKey(start, GetFileAttributesA(start.c_str())));
    CCurrentFolderKeeper keeper;
    long result = WalkOne(walk, start, 0);
    return gCancelled ? long(kUlvraErrCancelled) : result;
}

void ClearFolderWalkCancelled() { gCancelled = 0; }

bool FolderWalkCancelled() { return gCancelled != 0; }

void ResetFolderWalkState()
{
    gEntries = 0;
    gCancelled = 0;
    gBrowsePreset[0] = 0;
}

// ---- CFolderWalk ---------------------------------------------------------------------------

CFolderWalk::CFolderWalk()
{
    files = new CDynTable<CFileSp*>(CDynParms(32, 32, 1.0f));
    valid = files && files->IsValid() ? 1 : 0;
}

CFolderWalk::CFolderWalk(const CFolderWalk& other) : CBaseObject()
{
    files = new CDynTable<CFileSp*>(CDynParms(32, 32, 1.0f));
    valid = files && files->IsValid() ? 1 : 0;
    CopyFrom(other);
}

CFolderWalk& CFolderWalk::operator=(const CFolderWalk& other)
{
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CFolderWalk::~CFolderWalk()
{
    Clear();
    delete files;
}

void CFolderWalk::Clear()
{
    if (!files)
        return;
    for (unsigned long i = 0; i < files->Count(); ++i)
        delete (*files)[i];
    files->RemoveAll();
}

void CFolderWalk::CopyFrom(const CFolderWalk& other)
{
    recurse = other.recurse;
    if (!files || !valid)
        return;
    for (unsigned long i = 0; i < other.FileSpecCount(); ++i) {
        CFileSp* copy = new CFileSp(*other.FileSpec(i));
        if (!copy || !files->AddItems(&copy, 1)) {
            delete copy;
            valid = 0;
            return;
        }
    }
}

long CFolderWalk::Walk(const char* folderName, CFileSp* folder, unsigned char recurseOn)
{
    if (!valid)
        return kUlvraErrOutOfMemory;
    CFileSp resolved;
    if (folder) {
        resolved = *folder;
    } else if (long err = OmbrixHost().resolveApplRelative(folderName ? folderName : "", resolved)) {
        return err;
    }
    recurse = recurseOn;
    std::string start = WithSeparator(resolved.Path());
    walked.clear();
    walked.insert(FolderKey(start, GetFileAttributesA(start.c_str())));
    CCurrentFolderKeeper keeper;
    long result = RWalk(start.c_str(), 0);
    walked.clear();
    return result;
}

long CFolderWalk::RWalk(const char* folderPath, int depth)
{
    if (OmbrixHost().userCancelDown())
        return 0;
    std::string folder = WithSeparator(folderPath ? folderPath : "");
    if (!SetCurrentDirectoryA(folder.c_str()))
        return Failure();
    std::vector<WIN32_FIND_DATAA> entries;
    if (long err = ListFolder(folder, entries))
        return err;
    for (const WIN32_FIND_DATAA& entry : entries) {
        std::string path = folder + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!recurse || depth + 1 > kMaxDepth || !walked.insert(FolderKey(path, entry.dwFileAttributes)).second)
                continue;
            if (long result = RWalk(path.c_str(), depth + 1))
                return result;
            if (!SetCurrentDirectoryA(folder.c_str()))
                return Failure();
            continue;
        }
        if (!COmbrix_InternalRW::IsKnownImageFileName(entry.cFileName))
            continue;
        CFileSp* spec = new CFileSp(path.c_str());
        if (!spec)
            return kUlvraErrOutOfMemory;
        if (spec->Result() || !files->AddItems(&spec, 1)) {
            long err = spec->Result() ? spec->Result() : long(kUlvraErrOutOfMemory);
            delete spec;
            return err;
        }
    }
    return 0;
}

// ---- the folder chooser --------------------------------------------------------------

long BrowseForFolder(FSSpec* folder, unsigned char usePreset)
{
    if (!folder)
        return kUlvraErrInvalidParameter;
    COmbrixDialogModality modality;
    gBrowsePreset[0] = 0;
    if (usePreset)
        GetFSSpecPath(*folder, gBrowsePreset);
    SShellItems shell;
    if (SHGetMalloc(&shell.malloc) != S_OK || !shell.malloc)
        return kUlvraErrOutOfMemory;
    shell.display = static_cast<char*>(shell.malloc->Alloc(MAX_PATH));
    if (!shell.display)
        return kUlvraErrOutOfMemory;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &shell.root) != S_OK || !shell.root)
        return kUlvraErrOutOfMemory;
    char title[256] = {};
    LoadOmbrixString(title, 150, 2, sizeof title, "");
    BROWSEINFOA info{};
    info.hwndOwner = FindCanvasWindow();
    info.pidlRoot = shell.root;
    info.pszDisplayName = shell.display;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &BrowseCallback;
    shell.chosen = SHBrowseForFolderA(&info);
    if (!shell.chosen)
        return kUlvraErrCancelled;
    char chosen[MAX_PATH] = {};
    if (!SHGetPathFromIDListA(shell.chosen, chosen))
        return kUlvraErrCancelled;
    std::string path = WithSeparator(chosen);
    FSSpec out{};
    if (SetFSSpecPath(path.c_str(), out) != 0)
        return kUlvraErrCancelled;
    *folder = out;
    return 0;
}
