#include "frame/COmbrixFileReplacement.h"

#include "frame/OmbrixFileLayer.h"

#include <foundation/CFile.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32.h>

namespace {

// The file a save replaces: the target, or the file a link there names.
// exists tells whether there is a file to replace.
long RealTarget(const FSSpec& target, CFileSp& real, bool& exists)
{
    HANDLE file = CreateFileA(target.path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file that is there but will not open (its permissions) is still
        // replaced with them checked, never renamed over.
        exists = GetFileAttributesA(target.path) != INVALID_FILE_ATTRIBUTES;
        return real.Set(target.path);
    }
    char path[MAX_PATH];
    DWORD length = GetFinalPathNameByHandleA(file, path, sizeof path, 0);
    CloseHandle(file);
    if (length == 0)
        return UlvraWinE_();
    if (length >= sizeof path)
        return kUlvraErrInvalidPath;
    exists = true;
    return real.Set(path);
}

bool WroteSomething(const CFileSp& file)
{
    long size = 0;
    return GetFSSpecFileSize(file.FileSpec(), size) == 0 && size > 0;
}

}  // namespace

long COmbrixFileReplacement::Begin(const FSSpec& wanted)
{
    Abandon();
    exists = false;
    if (long err = RealTarget(wanted, target, exists))
        return err;
    CFileSp folder;
    if (long err = CFile::FolderOf(target, folder))
        return err;
    if (long err = CFile::MakeTemporarySpecSimilarTo(folder, fresh))
        return err;
    begun = true;
    return 0;
}

long COmbrixFileReplacement::Commit()
{
    if (!begun)
        return kUlvraErrUnexpectedStatus;
    long err = kUlvraErrIO;
    if (WroteSomething(fresh)) {
        BOOL replaced = exists ? ReplaceFileA(target.Path(), fresh.Path(), nullptr, 0, nullptr, nullptr)
                               : MoveFileExA(fresh.Path(), target.Path(), MOVEFILE_REPLACE_EXISTING);
        err = replaced ? long(kUlvraNoError) : UlvraWinE_();
    }
    if (err == kUlvraNoError)
        begun = false;
    else
        Abandon();
    return err;
}

void COmbrixFileReplacement::Abandon()
{
    if (begun)
        DeleteFileA(fresh.Path());
    begun = false;
}
