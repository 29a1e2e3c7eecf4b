/*
 * Keeps the current show file open, reads and rewrites it whole, and puts copies of linked media
 * in a folder beside it. Rewriting and plain copying go to a new temporary file in the target's
 * folder, which takes the target's name only once it is written and closed, so a failure on the
 * way leaves the old contents. Picture copies find a free name, copy the file or encode it as
 * JPEG, and hand the new link to the link manager. One global pointer holds the current file;
 * opening another closes it first.
 */
#include "document/CSavedFile.h"

#include "document/ArchiveJpeg.h"
#include "document/CImLinkMgr.h"
#include "document/FileSpecHelpers.h"
#include "document/ShowFile.h"
#include "shell/AppString.h"

#include <links/CImLink.h>
#include <links/COmbrix_SaveImage.h>
#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Owned here: the two open functions replace it and CloseSavedFile deletes it, so a pointer from
// GetSavedFile doesn't outlive the next open or close.
CSavedFile* gSavedFile = nullptr;

constexpr unsigned long kCopyBuffer = 0x10000;

unsigned long CodeOf(const char* text, const char* fallback)
{
    const char* code = text ? text : fallback;
    unsigned long value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(code[i] ? code[i] : ' ');
    return value;
}

// Where the name part of a path starts: after its last separator of
// either system, or also after a colon when colons count.
size_t NameStart(const std::string& path, bool colons)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' || path[i] == '/' || (colons && path[i] == ':'))
            start = i + 1;
    return start;
}

std::string NameOf(const CFileSp& spec, bool colons)
{
    const std::string path = spec.Path();
    return path.substr(NameStart(path, colons));
}

// The decimal text of n + 1 for the digits of n, whatever their number.
std::string Increment(std::string digits)
{
    // Working on text avoids overflow on long digit runs. Leading zeros go first, so "007" gives
    // "8"; a run of zeros counts as "0" and gives "1".
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        // A 9 turns to 0 and carries to the left: "199" gives "200", while "99" runs out of digits
        // and gets a new leading 1, "100".
        digits[i] = '0';
    }
    return "1" + digits;
}

// The target when it is there, for its real place and its attributes; null
// for a new target.
class CTargetModel {
public:
    explicit CTargetModel(const CFileSp& target)
        : handle(CreateFileA(target.Path(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    CTargetModel(const CTargetModel&) = delete;
    CTargetModel& operator=(const CTargetModel&) = delete;
    ~CTargetModel()
    {
        if (Handle())
            CloseHandle(handle);
    }
    // Turns CreateFileA's failure value into null, which works both as a plain test and as
    // CreateFileA's value for no template file.
    HANDLE Handle() const { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

private:
    HANDLE handle;
};

// A new, empty file that takes target's place once it is whole. It lies
// beside the file a link names, not beside the link, so that the rename
// stays on one volume; and it has the target's mode from the start, so that
// a private show is never readable by others, not even a copy a crash left.
long MakeSibling(const CFileSp& target, CFileSp& sibling)
{
    const CTargetModel model(target);
    // A target that is there but cannot be looked at cannot lend its mode:
    // the save stops rather than expose it.
    if (!model.Handle()) {
        // Saved at once, because the attribute query that follows can overwrite the thread's last
        // error.
        const DWORD refused = GetLastError();
        if (GetFileAttributesA(target.Path()) != INVALID_FILE_ATTRIBUTES)
            return UlvraWinE_(long(refused));
    }
    CFileSp real = target;
    if (model.Handle()) {
        char path[CFileSp::kPathRoom] = {};
        // When the buffer is too small the call returns the room it needs rather than 0, so a
        // length at or past the room also counts as an error.
        const DWORD length = GetFinalPathNameByHandleA(model.Handle(), path, sizeof path, 0);
        if (length == 0 || length >= sizeof path)
            return UlvraWinE_();
        if (long err = real.Set(path))
            return err;
    }
    CFileSp folder;
    if (long err = CFile::FolderOf(real, folder))
        return err;
    if (long err = CFile::MakeTemporarySpecSimilarTo(folder, sibling))
        return err;
    // CREATE_NEW fails if the name has been taken in the meantime, so no other file is
    // overwritten. The handle is closed again because the callers open the file by its name.
    HANDLE made = CreateFileA(sibling.Path(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, model.Handle());
    if (made == INVALID_HANDLE_VALUE)
        return UlvraWinE_();
    CloseHandle(made);
    return 0;
}

// The finished sibling takes target's place in one rename; an old file
// lends it its mode.
long PutInPlace(const CFileSp& sibling, const CFileSp& target)
{
    // ReplaceFileA needs an existing target, while MoveFileExA serves a new one. Without
    // MOVEFILE_COPY_ALLOWED the move can't cross volumes, so the sibling has to lie on the
    // target's volume. Callers close the sibling first.
    const bool exists = GetFileAttributesA(target.Path()) != INVALID_FILE_ATTRIBUTES;
    const BOOL done = exists ? ReplaceFileA(target.Path(), sibling.Path(), nullptr, 0, nullptr, nullptr)
                             : MoveFileExA(sibling.Path(), target.Path(), MOVEFILE_REPLACE_EXISTING);
    return done ? long(kUlvraNoError) : UlvraWinE_();
}

CMemPool* DataPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

// Takes over link in every case: when adding fails or there is no manager it is deleted here, so
// the caller must not touch it again. out is set on success alone.
long AddToLinkTable(CImLink*& out, CImLink* link)
{
    CImLinkMgr* manager = GetImLinkMgr();
    long err = manager ? manager->AddLink(link) : long(kUlvraErrOutOfMemory);
    if (err) {
        delete link;
        return err;
    }
    out = link;
    return 0;
}

}  // namespace

// ---- opening ------------------------------------------------------------------

CSavedFile::CSavedFile(const CFileSp& fileSpec, bool create, const char* creator, const char* type)
    : CFile(fileSpec), toDelete(CDynParms(0, 32, 1.0f), CMemPool::Objects())
{
    // A lock or a read-only volume ends the constructor before any open is tried. A query that
    // itself fails doesn't; then Open decides.
    bool locked = false, readOnly = false;
    if (IsLocked(locked) == 0 && locked)
        return;
    if (IsOnReadOnlyVolume(readOnly) == 0 && readOnly)
        return;
    long err = Open(kReadWrite);
    // Only a missing file is created; other open errors leave the object unusable, so a file that
    // is there but refused is not replaced.
    if (err == kUlvraErrFileNotFound && create) {
        err = Create(CodeOf(type, "Kshw"), CodeOf(creator, "ORVN"));
        if (!err)
            err = Open(kReadWrite);
    }
    usable = err == 0;
}

CSavedFile::CSavedFile(const CFileSp& fileSpec, long permission)
    : CFile(fileSpec), toDelete(CDynParms(0, 32, 1.0f), CMemPool::Objects())
{
    if (permission != kReadWrite) {
        Open(permission);
        usable = 1;
        return;
    }
    bool locked = false, readOnly = false;
    if (IsLocked(locked) == 0 && locked)
        return;
    if (IsOnReadOnlyVolume(readOnly) == 0 && readOnly)
        return;
    usable = Open(kReadWrite) == 0 || Open(kRead) == 0;
}

CSavedFile::~CSavedFile()
{
    if (usable)
        Close();
    usable = 0;
}

// ---- reading and writing whole ---------------------------------------------------

long CSavedFile::ReadAll(CMemBlock& out)
{
    if (long err = SetFilePos(kFromStart, 0))
        return err;
    unsigned long size = 0;
    if (long err = GetSize(size))
        return err;
    if (!out.Resize(size, false) || !out.IsValid())
        return kUlvraErrOutOfMemory;
    if (size == 0)
        return 0;
    unsigned long count = size;
    if (long err = Read(count, out))
        return err;
    return count == size ? long(kUlvraNoError) : long(kUlvraErrEOF);
}

// The open file isn't touched until the sibling has been written and closed. An empty block skips
// the write and leaves an empty file.
long CSavedFile::Rewrite(const CMemBlock& data, const char* creator, const char* type)
{
    CFileSp sibling;
    if (long err = MakeSibling(spec, sibling))
        return err;
    // The file has no type or creator codes to take.
    (void)creator;
    (void)type;
    CFile fresh(sibling);
    long err = fresh.Open(kReadWrite);
    if (!err) {
        unsigned long count = data.Size();
        err = count ? fresh.Write(count, data) : 0;
        if (!err && count != data.Size())
            err = kUlvraErrDiskFull;
        // A flush that fails is a save that failed.
        long closed = fresh.Close();
        if (!err)
            err = closed;
    }
    if (!err) {
        // The object's own handle is released so that the name can be taken over, and the file is
        // opened again even when the swap failed, so that work can go on with the old contents.
        // usable follows this reopening, not the save's result.
        Close();
        err = PutInPlace(sibling, spec);
        long reopened = Open(kReadWrite);
        if (!err)
            err = reopened;
        usable = reopened == 0;
    }
    // After a successful swap the sibling's name is gone, so following a failed reopening this
    // finds nothing to delete.
    if (err)
        DeleteFileA(sibling.Path());
    return err;
}

// ---- the list of copies to delete ---------------------------------------------------

long CSavedFile::ListForDeletion(const CFileSp& copy)
{
    return toDelete.AddItems(&copy, 1) ? 0L : long(kUlvraErrOutOfMemory);
}

long CSavedFile::UnlistForDeletion(const CFileSp& copy)
{
    // Runs from the end so that a removal doesn't shift entries still to be looked at; duplicates
    // of the path all go. The comparison is exact, case included.
    for (unsigned long i = toDelete.Count(); i-- > 0;)
        if (std::strcmp(toDelete[i].Path(), copy.Path()) == 0)
            toDelete.RemoveItems(i, 1);
    return 0;
}

long CSavedFile::DeleteMediaCopies()
{
    for (unsigned long i = 0; i < toDelete.Count(); ++i)
        DeleteFileA(toDelete[i].Path());
    toDelete.RemoveAll();
    return 0;
}

// ---- the media folder --------------------------------------------------------------

std::string CSavedFile::MediaFolderPath() const
{
    std::string path = spec.Path();
    const size_t name = NameStart(path, false);
    // The dot must lie in the name part: "v1.2/show" keeps its folder's dot and gives
    // "v1.2/showMedia", while "show.ext" loses its ending and gives "showMedia".
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot >= name)
        path.resize(dot);
    return path + "Media";
}

std::string CSavedFile::NextCopyName(const std::string& name)
{
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    // A leading number counts up and a name without one gets a 1: "photo.jpg" gives "1photo.jpg",
    // then "2photo.jpg"; "9a.jpg" gives "10a.jpg".
    std::string next = digits ? Increment(name.substr(0, digits)) + name.substr(digits) : "1" + name.substr(0, 26);
    if (next.size() > kCopyNameLength)
        next.resize(kCopyNameLength);
    return next;
}

std::string CSavedFile::JpegCopyName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".jpg";
}

// Finds a free name but doesn't create the file, so the caller has to write it before asking for
// another.
long CSavedFile::MakeMediaFileSpec(CFileSp& out, const CFileSp& source, bool jpeg)
{
    CFileSp folder;
    const std::string folderPath = MediaFolderPath();
    if (folderPath.size() > CFileSp::kMaxSetPath)
        return kUlvraErrTooManyEntries;
    if (long err = folder.Set(folderPath.c_str()))
        return err;
    {
        // A folder that cannot be made shows as names that cannot be
        // taken.
        CFile made(folder);
        made.CreateDirectoryA();
    }
    bool appended = false;
    if (long err = folder.ResolveDirectory(appended))
        return err;
    if (!appended)
        return kUlvraErrFileNotFound;
    out = folder;
    std::string name = NameOf(source, false);
    for (long tries = 0; tries < kNameTries; ++tries) {
        // Each try counts up from the last name tried. The JPEG ending is swapped in for the path
        // alone, not for name: "a.png" tests "1a.jpg", then "2a.jpg".
        name = NextCopyName(name);
        const std::string path = std::string(folder.Path()) + (jpeg ? JpegCopyName(name) : name);
        if (path.size() > CFileSp::kMaxSetPath)
            return kUlvraErrTooManyEntries;
        CFileSp candidate;
        if (long err = candidate.Set(path.c_str()))
            return err;
        CFile file(candidate);
        // Only a clear not-found answer makes a name free; any other result moves on to the next
        // number.
        if (file.Exists() == kUlvraErrFileNotFound) {
            out = candidate;
            return 0;
        }
    }
    return kUlvraErrDiskFull;
}

// A file still at its own path wins; otherwise the media folder is searched for the same name.
// When neither is there, out is the source path with a not-found error, but the early error
// returns leave out unchanged.
long CSavedFile::MapToMediaFolder(CFileSp& out, const CFileSp& source)
{
    if (FileExists(source)) {
        out = source;
        return 0;
    }
    CFileSp folder;
    const std::string folderPath = MediaFolderPath();
    if (folderPath.size() > CFileSp::kMaxSetPath)
        return kUlvraErrTooManyEntries;
    if (long err = folder.Set(folderPath.c_str()))
        return err;
    bool appended = false;
    if (long err = folder.ResolveDirectory(appended))
        return err;
    const std::string name = NameOf(source, true);
    if (appended && !name.empty()) {
        const std::string path = std::string(folder.Path()) + name;
        CFileSp candidate;
        if (path.size() <= CFileSp::kMaxSetPath && candidate.Set(path.c_str()) == 0 && FileExists(candidate)) {
            out = candidate;
            return 0;
        }
    }
    out = source;
    return kUlvraErrFileNotFound;
}

long CSavedFile::CopyMediaFile(CFileSp& out, const CFileSp& source)
{
    if (long err = MakeMediaFileSpec(out, source, false))
        return err;
    return CopyFileData(out, source);
}

long CSavedFile::CopyPicture(CImLink*& out, CImLink* link)
{
    out = nullptr;
    if (!link)
        return kUlvraErrInvalidParameter;
    CFileSp copy;
    if (long err = CopyMediaFile(copy, link->FileSpec()))
        return err;
    CImLink* made = nullptr;
    if (long err = CImLink::Acquire(made, copy)) {
        delete made;
        return err;
    }
    return AddToLinkTable(out, made);
}

bool CSavedFile::JpegCopySize(long w, long h, long& targetWidth, long& targetHeight)
{
    if (w <= 0 || h <= 0)
        return false;
    const double ratio = double(w) / double(h);
    // Fits the picture to 480 rows first, then to 640 columns if that is too wide: 2000 by 1000
    // would be 960 by 480 and becomes 640 by 320, while 1000 by 2000 stays at 240 by 480.
    double tw = std::trunc(480.0 * ratio), th = 480.0;
    if (tw >= 641.0) {
        tw = 640.0;
        th = std::trunc(640.0 / ratio);
    }
    // Small pictures aren't enlarged: 300 by 200 would fit as 640 by 426 and keeps its own size.
    if (double(w) < tw && double(h) < th) {
        tw = double(w);
        th = double(h);
    }
    // A picture a few pixels high and very wide still keeps a row.
    targetWidth = tw < 1.0 ? 1 : long(tw);
    // For 5000 by 4 the height comes to 0.512, is truncated to 0 and raised to 1 here.
    targetHeight = th < 1.0 ? 1 : long(th);
    return true;
}

long CSavedFile::CopyPictureAsJpeg(CImLink*& out, CImLink* link)
{
    out = nullptr;
    if (!link)
        return kUlvraErrInvalidParameter;
    CFileSp copy;
    if (long err = MakeMediaFileSpec(copy, link->FileSpec(), true))
        return err;
    CImage* loaded = nullptr;
    if (long err = LoadLinkImage(loaded, link)) {
        delete loaded;
        return err;
    }
    std::unique_ptr<CImage> picture(loaded);
    long width = 0, height = 0;
    if (!picture || !JpegCopySize(long(picture->Width()), long(picture->Height()), width, height))
        return kUlvraErrInvalidFormat;
    std::unique_ptr<CImage> fitted(NewScratchImage(static_cast<unsigned long>(width),
                                                   static_cast<unsigned long>(height)));
    if (!fitted)
        return kUlvraErrOutOfMemory;
    const CImVector black(0u);
    if (long err = ResampleToFit(fitted.get(), picture.get(), 1, &black, CImage::kBilinear))
        return err;
    fitted->ResetActiveArea();
    // Frees the full-size picture before the JPEG is encoded, so that both aren't held at once.
    picture.reset();

    FSSpec target = copy.FileSpec();
    if (long err = SaveProgramJpeg(fitted.get(), target))
        return err;
    fitted.reset();
    CImLink* made = nullptr;
    if (long err = CImLink::Acquire(made, copy)) {
        delete made;
        return err;
    }
    return AddToLinkTable(out, made);
}

// ---- the current show file ------------------------------------------------------------

CSavedFile* GetSavedFile() { return gSavedFile; }

// 0 means the object exists, not that the file opened; that result is in its usable flag. The old
// file is closed first, so opening the same path again doesn't meet its own open handle.
long OpenSavedFile(const CFileSp& spec, const char* creator, const char* type)
{
    CloseSavedFile();
    gSavedFile = new CSavedFile(spec, true, creator, type);
    return gSavedFile ? 0L : long(kUlvraErrOutOfMemory);
}

long OpenSavedFileReadOnly(const CFileSp& spec)
{
    CloseSavedFile();
    gSavedFile = new CSavedFile(spec, CFile::kRead);
    return gSavedFile ? 0L : long(kUlvraErrOutOfMemory);
}

void CloseSavedFile()
{
    delete gSavedFile;
    gSavedFile = nullptr;
}

// ---- copying files ----------------------------------------------------------------------

long CopyFileData(const CFileSp& dest, const CFileSp& source)
{
    if (!FileExists(source)) {
        if (CAppl* appl = CAppl::Appl()) {
            const char* before = AppString(132);
            std::string text = before ? before : "";
            text += " ";
            text += source.Path();
            text += " ";
            const char* after = AppString(133);
            text += after ? after : "";
            CountShowFileMessage();
            appl->NotifyError(text.c_str());
        }
        return kUlvraErrFileNotFound;
    }
    CFileSp sibling;
    if (long err = MakeSibling(dest, sibling))
        return err;
    CFile from(source);
    CFile to(sibling);
    long err = to.Open(CFile::kReadWrite);
    if (!err)
        err = from.Open(CFile::kRead);
    CMemBlock buffer(kCopyBuffer, DataPool());
    if (!err && !buffer.IsValid())
        err = kUlvraErrOutOfMemory;
    unsigned long size = 0;
    if (!err)
        err = from.GetSize(size);
    // Each round copies at most 65536 bytes: 150000 go as 65536, 65536 and 18928.
    for (unsigned long done = 0; !err && done < size;) {
        unsigned long count = size - done < kCopyBuffer ? size - done : kCopyBuffer;
        if ((err = from.Read(count, buffer)) != 0)
            break;
        if (count == 0) {
            err = kUlvraErrEOF;  // the source became shorter
            break;
        }
        const unsigned long got = count;
        if ((err = to.Write(count, buffer.Get())) != 0)
            break;
        if (count != got) {
            err = kUlvraErrDiskFull;
            break;
        }
        done += got;
    }
    // The source is closed before the swap, since dest may be the same file. An error on closing
    // the copy counts as a failed copy, unless an earlier error is already being returned.
    from.Close();
    const long closed = to.Close();
    if (!err)
        err = closed;
    if (!err)
        err = PutInPlace(sibling, dest);
    if (err)
        DeleteFileA(sibling.Path());
    return err;
}

long WriteFileWhole(const CFileSp& dest, const void* data, unsigned long size, unsigned long type,
                    unsigned long creator)
{
    // Null data is accepted for size 0 alone, which writes an empty file.
    if (size && !data)
        return kUlvraErrInvalidParameter;
    CFileSp sibling;
    if (long err = MakeSibling(dest, sibling))
        return err;
    (void)type;
    (void)creator;
    CFile to(sibling);
    long err = to.Open(CFile::kReadWrite);
    if (!err && size) {
        unsigned long count = size;
        err = to.Write(count, data);
        if (!err && count != size)
            err = kUlvraErrDiskFull;
    }
    const long closed = to.Close();
    if (!err)
        err = closed;
    if (!err)
        err = PutInPlace(sibling, dest);
    if (err)
        DeleteFileA(sibling.Path());
    return err;
}
