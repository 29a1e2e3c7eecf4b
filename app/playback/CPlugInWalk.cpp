/*
 * Collects the shared libraries of a folder tree and passes each one to a caller's load function.
 * LoadLibraries makes a temporary walk, Walk starts the recursion in WalkFolder, and each file
 * wanted becomes a CFileSp owned by the walk's table. The file pointer given to load therefore
 * lives no longer than the LoadLibraries call. The set of walked folders is shared by all levels
 * of one walk. Walking changes the current folder of the whole process until Walk returns.
 */
#include "playback/CPlugInWalk.h"

#include "shell/CCurrentFolder.h"

#include <elements/CFragment.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSuffix = ".so";
constexpr const char* kSuffixUpper = ".SO";
// A chain of links into itself ends here, well below any real folder tree.
constexpr int kMaxDepth = 16;

// Without an application object nothing can cancel, and the walk runs to its end.
bool UserCancels()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->UserCancelDown();
}

std::string WithSeparator(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// What names a folder among those walked: its target when a link leads to
// it, so that a link back into the walk finds it walked already.
std::string FolderKey(const std::string& path, DWORD attributes)
{
    // A link /p/sub/back that leads to /p gets the key "/p/", which is in the set from the start,
    // so it is not entered again. A link that cannot be resolved keeps its own path as key and is
    // tried like a plain folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        char target[MAX_PATH] = {};
        if (Win32ResolveShellLink(path.c_str(), target, sizeof target) && target[0])
            return WithSeparator(target);
    }
    return WithSeparator(path);
}

// The first error of a path is the one kept; a later failure of the same path adds no entry and
// prints nothing.
void ReportLeftOut(const CFileSp& file, long error, const char* kind, std::vector<SPlugInLeftOut>& leftOut)
{
    for (const SPlugInLeftOut& l : leftOut)
        if (l.path == file.Path())
            return;
    leftOut.push_back({file.Path(), error});
    // The extra 96 characters hold the fixed words, the kind and the number; snprintf cuts off
    // whatever does not fit.
    char text[CFileSp::kPathRoom + 96];
    std::snprintf(text, sizeof text, "Orvane: the %s library %s is left out (error %ld)\n", kind, file.Path(), error);
    OutputDebugStringA(text);
}

}  // namespace

CPlugInWalk::CPlugInWalk()
{
    found = new CDynTable<CFileSp*>(CDynParms(32, 32, 1.0f));
    valid = found && found->IsValid() ? 1 : 0;
}

// The table holds bare pointers, so the files are deleted one by one before the table itself.
CPlugInWalk::~CPlugInWalk()
{
    if (found)
        for (unsigned long i = 0; i < found->Count(); ++i)
            delete (*found)[i];
    delete found;
}

bool CPlugInWalk::IsLibraryName(const char* name)
{
    if (!name)
        return false;
    const char* dot = std::strchr(name, '.');
    const size_t suffix = std::strlen(kSuffix);
    if (!dot || std::strlen(dot) < suffix)
        return false;
    // The length test above keeps this pointer inside the name. In "fade.1.so" the part from the
    // first '.' is ".1.so", five characters, and the last three match; "a.x" has only two from its
    // '.' and is refused before this line.
    const char* end = name + std::strlen(name) - suffix;
    return std::strcmp(end, kSuffix) == 0 || std::strcmp(end, kSuffixUpper) == 0;
}

long CPlugInWalk::Walk(const CFileSp& folder)
{
    if (!IsValid())
        return kUlvraErrOutOfMemory;
    CCurrentFolder keep;
    const std::string start = WithSeparator(folder.Path());
    // The set is emptied so that a second walk on this object enters the same folders again; the
    // found files are kept and added to.
    walked.clear();
    walked.insert(FolderKey(start, GetFileAttributesA(start.c_str())));
    long result = WalkFolder(start, 0);
    walked.clear();
    return result;
}

// The folder must end in '/', because the search pattern and the entry paths are made by plain
// joining.
long CPlugInWalk::WalkFolder(const std::string& folder, int depth)
{
    // Asked once on entering each folder. A cancel is no error, so the calling level goes on to
    // its next entry and the files found so far stay.
    if (UserCancels())
        return kUlvraNoError;
    if (!SetCurrentDirectoryA(folder.c_str()))
        return kUlvraNoError;
    // The listing is read to its end and closed before any sub-folder is entered, so a deep tree
    // does not keep one search handle open per level.
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return kUlvraNoError;
    bool leading = true;
    do {
        // "." and ".." are skipped while they come first.
        if (leading && (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0))
            continue;
        leading = false;
        entries.push_back(data);
    } while (FindNextFileA(find, &data));
    FindClose(find);

    for (const WIN32_FIND_DATAA& entry : entries) {
        const std::string path = folder + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The start folder has depth 0, so folders down to depth 16 are walked and depth 17 is
            // not. The depth is tested first, so a folder refused for it is not marked as walked.
            if (depth + 1 > kMaxDepth || !walked.insert(FolderKey(path, entry.dwFileAttributes)).second)
                continue;
            if (long err = WalkFolder(WithSeparator(path), depth + 1))
                return err;
            continue;
        }
        if (!Wants(entry.cFileName))
            continue;
        auto* spec = new CFileSp(path.c_str());
        if (!spec)
            return kUlvraErrOutOfMemory;
        // A path too long to be held cannot be loaded either.
        if (spec->Result()) {
            delete spec;
            continue;
        }
        // Until the table accepts the pointer the file belongs to this function; afterwards the
        // destructor deletes it.
        if (!found->AddItems(&spec, 1)) {
            delete spec;
            return kUlvraErrOutOfMemory;
        }
    }
    return kUlvraNoError;
}

long CPlugInWalk::LoadLibraries(const CFileSp& folder, const char* kind, bool needTable,
                                std::vector<SPlugInLeftOut>& leftOut, const LoadProc& load)
{
    std::unique_ptr<CPlugInWalk> walk(new CPlugInWalk);
    if (!walk || !walk->IsValid())
        return kUlvraErrOutOfMemory;
    // A walk short of memory only finds fewer files.
    walk->Walk(folder);
    if (needTable && (!walk->FoundFiles() || !walk->FoundFiles()->IsValid()))
        return kUlvraErrFileNotFound;
    for (unsigned long i = 0; i < walk->FoundCount(); ++i) {
        const CFileSp* file = walk->Found(i);
        std::string base = file->Path();
        // "/p/wipe.1.so" becomes "wipe.1.so" and then "wipe.1". With no '/' rfind gives npos, and
        // npos + 1 is 0, so nothing is erased; with no '.' the min keeps the position within the
        // string.
        base.erase(0, base.rfind('/') + 1);
        base.erase(std::min(base.size(), base.rfind('.')));
        // One library that cannot serve must not keep the program from
        // starting with the others.
        if (long err = load(base.c_str(), file))
            ReportLeftOut(*file, err, kind, leftOut);
    }
    return kUlvraNoError;
}

long CPlugInWalk::OpenLibrary(const CFileSp& file, std::unique_ptr<CFragment>& out)
{
    std::unique_ptr<CFragment> fragment(new CFragment(file.Path(), ""));
    if (!fragment)
        return kUlvraErrOutOfMemory;
    // A fragment that is not valid but reports no error still gives a nonzero result, so 0 always
    // comes with a library in out. On failure out is left as it was.
    if (!fragment->IsValid())
        return fragment->Error() ? fragment->Error() : long(kUlvraErrFailedCreation);
    out = std::move(fragment);
    return kUlvraNoError;
}
