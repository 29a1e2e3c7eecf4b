/*
 * Implements Win32 file calls on top of POSIX and Linux ones. CreateFileA opens a descriptor,
 * claims its access and sharing with lock bytes, and wraps it in a FileObject behind a handle;
 * later calls on that handle get the object back through FileOf and check the access it was opened
 * for. Calls on names work on paths directly. Failures are reported through the thread's last
 * error, mostly translated from errno. A mutex-guarded fault table lets tests make chosen
 * operations fail, and a per-process temporary folder is made on first use and removed at exit.
 */
#include "KernelHandles.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Files.h"
#include "win32/Win32Kernel.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- test faults -----------------------------------------------------------

struct Fault {
    bool armed = false;
    DWORD error = 0;
    // Calls still let through before the failure. With 2, the first two calls pass and the third
    // fails.
    unsigned skip = 0;
};

// Sizes the table by the List operation, so List has to stay the highest value of the enum:
// Faulted and Win32FailFileOp index with the operation unchecked.
constexpr int kFaultOps = int(Win32FileOp::List) + 1;

// Shared by all threads; every reader and writer holds the lock while it uses the other fields.
struct FaultTable {
    std::mutex lock;
    Fault faults[kFaultOps];
    bool freeSpaceSet = false;
    DWORD freeSpace[4] = {};
};

FaultTable& Faults()
{
    // Deliberately never deleted, so that a file closed by a static object's destructor can still
    // ask Faulted.
    static FaultTable* table = new FaultTable;
    return *table;
}

// True when a test asked this call to fail; the last error is then set.
bool Faulted(Win32FileOp op)
{
    FaultTable& t = Faults();
    std::lock_guard<std::mutex> guard(t.lock);
    Fault& f = t.faults[int(op)];
    if (!f.armed)
        return false;
    if (f.skip) {
        --f.skip;
        return false;
    }
    // A fault fires once. The next call of this operation succeeds again unless a test arms it
    // anew.
    f.armed = false;
    SetLastError(f.error);
    return true;
}

// ---- sharing ---------------------------------------------------------------

// Open file description locks stand for the access and the sharing of each
// handle: one byte for "has read", "has write", "denies read", "denies
// write", far beyond any real data. Such locks belong to the open, not to the
// process, so two handles of one process see each other as two processes do.
// Each open first takes its own bytes and then looks for conflicts: of two
// opens racing, one may fail needlessly, but two that conflict never both
// succeed.
constexpr off_t kLockBase = off_t(INT64_MAX - 16);
enum LockByte { kHasRead = 0, kHasWrite = 1, kDenyRead = 2, kDenyWrite = 3 };

// Takes a shared lock on one marker byte. Any number of handles can hold the same byte, so marking
// alone does not shut out other openers; the conflict shows up later in OthersHold.
bool LockByteShared(int fd, LockByte which, bool& unsupported)
{
    // The zeroed structure matters: open file description locks require l_pid to be 0.
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + which;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    // EBADF counts as unsupported because a read lock needs a readable descriptor, which the
    // write-only fallback in CreateFileA does not have.
    if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP || errno == EBADF)
        unsupported = true;
    return false;
}

// Asks whether a write lock on the byte would be refused, without taking it. Locks of this same
// open never conflict with it, so the answer tells only of others. A failed query counts as nobody
// holding the byte.
bool OthersHold(int fd, LockByte which)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase + which;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

// False with ERROR_SHARING_VIOLATION when the open conflicts with another.
bool TakeSharing(int fd, DWORD access, DWORD share)
{
    // Example: a first handle opened with GENERIC_READ and FILE_SHARE_READ holds kHasRead and
    // kDenyWrite. A second open with GENERIC_WRITE marks kHasWrite, then finds kDenyWrite held and
    // fails. Its marks vanish when the caller closes the descriptor, so nothing is unlocked here.
    bool wantRead = access & GENERIC_READ;
    bool wantWrite = access & GENERIC_WRITE;
    bool denyRead = !(share & FILE_SHARE_READ);
    bool denyWrite = !(share & FILE_SHARE_WRITE);
    bool unsupported = false;
    struct Want {
        bool on;
        LockByte byte;
    };
    for (Want w : {Want{wantRead, kHasRead}, Want{wantWrite, kHasWrite}, Want{denyRead, kDenyRead},
                   Want{denyWrite, kDenyWrite}}) {
        if (w.on && !LockByteShared(fd, w.byte, unsupported)) {
            // A file system without such locks cannot enforce sharing.
            if (unsupported)
                return true;
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    if ((wantRead && OthersHold(fd, kDenyRead)) || (wantWrite && OthersHold(fd, kDenyWrite)) ||
        (denyRead && OthersHold(fd, kHasRead)) || (denyWrite && OthersHold(fd, kHasWrite))) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

// ---- file objects ----------------------------------------------------------

class FileObject : public KernelObject {
public:
    FileObject(int fd, DWORD access) : fd(fd), access(access) {}
    ~FileObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Close() override
    {
        // The member is cleared first, so that the destructor does not close the number a second
        // time, when it might already belong to another file.
        int f = fd;
        fd = -1;
        // An injected failure still closes the descriptor; only the reported result changes, so
        // tests do not leak files.
        if (Faulted(Win32FileOp::Close)) {
            ::close(f);
            return false;
        }
        // On Linux the descriptor is already released when close reports EINTR, so this counts as
        // success and must not be retried.
        if (::close(f) != 0 && errno != EINTR) {
            SetLastErrorFromErrno();
            return false;
        }
        return true;
    }
    int fd;
    DWORD access;
};

FileObject* FileOf(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || !handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A handle to some other kind of kernel object fails the cast and is refused just as an
    // unknown handle is.
    auto* object = dynamic_cast<FileObject*>(LookupKernelObject(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// A file without write permission for anyone is a read-only file.
bool IsReadOnlyMode(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// The file takes the model's mode, and its owner where the caller may give
// it. The owner first: changing it clears the set-id bits that the mode then
// gives back. Another user's file stays the caller's when the caller may not
// give it away.
bool TakeAttributes(int fd, const struct stat& model)
{
    struct stat mine;
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode))
        return false;
    // When giving both owner and group is refused, the group alone is tried. Its result is dropped
    // on purpose: only the fstat, the file type and the mode change decide success.
    if ((mine.st_uid != model.st_uid || mine.st_gid != model.st_gid) && ::fchown(fd, model.st_uid, model.st_gid) != 0)
        (void)!::fchown(fd, uid_t(-1), model.st_gid);
    return ::fchmod(fd, model.st_mode & 07777) == 0;
}

// Must directly follow the failed system call, because it reads errno.
BOOL Fail() { return SetLastErrorFromErrno(), FALSE; }

void FromTimespec(const struct timespec& ts, FILETIME* out)
{
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr int64_t kEpochDelta = 11644473600LL;
    // FILETIME counts units of 100 ns. For tv_sec 0 and tv_nsec 250 this gives 116444736000000000
    // + 2; the remaining 50 ns are lost.
    uint64_t ticks = uint64_t(ts.tv_sec + kEpochDelta) * 10000000ULL + uint64_t(ts.tv_nsec / 100);
    out->dwLowDateTime = DWORD(ticks);
    out->dwHighDateTime = DWORD(ticks >> 32);
}

struct timespec ToTimespec(const FILETIME* in)
{
    constexpr int64_t kEpochDelta = 11644473600LL;
    uint64_t ticks = (uint64_t(in->dwHighDateTime) << 32) | in->dwLowDateTime;
    struct timespec ts;
    // Dividing before the epoch is subtracted keeps tv_nsec non-negative for times before 1970 as
    // well. A time one tick before the epoch becomes tv_sec -1 and tv_nsec 999999900.
    ts.tv_sec = time_t(int64_t(ticks / 10000000ULL) - kEpochDelta);
    ts.tv_nsec = long(ticks % 10000000ULL) * 100;
    return ts;
}

// Returns the length without the terminator on success, but the size needed with it when the
// buffer is too small. For "/tmp/", size 6 returns 5, while size 5 returns 6 and leaves the buffer
// alone. Size 0 never touches the buffer, so it may then be null.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    if (text.size() + 1 > size)
        return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

// ---- the private temporary folder -----------------------------------------

// Never destroyed: static objects may still name files in the folder while
// they are destroyed, and the folder goes after them.
std::string& TempFolderName()
{
    static auto* name = new std::string;
    return *name;
}
// The process that made the folder, 0 before that. RemoveTempFolder compares it with the current
// process to recognise a forked child.
pid_t gTempFolderOwner = 0;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    // Zero keeps the walk going even when an entry could not be removed, so one stubborn file does
    // not save the rest.
    return 0;
}

// The folder is private to the process that made it, so everything still in
// it at the end goes with it: scratch files of objects that were never
// destroyed, files of a child that died. A forked child knows the folder's
// name but leaves the folder to its parent.
void RemoveTempFolder()
{
    // The walk is depth first, so a folder is emptied before its own turn comes, and it does not
    // follow links, so nothing they point to outside is removed. Clearing the name afterwards
    // turns a second call into a no-op.
    std::string& folder = TempFolderName();
    if (folder.empty() || gTempFolderOwner != ::getpid())
        return;
    ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    folder.clear();
}

// Runs at the very end of the process, after the static objects of every
// library that uses this one are gone.
__attribute__((destructor)) void RemoveTempFolderAtExit() { RemoveTempFolder(); }

bool IsFolder(const char* path)
{
    // Accepts null because the callers pass the result of getenv directly.
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const std::string& TempFolder()
{
    static std::once_flag once;
    // The environment is looked at once per process. If mkdtemp fails, the callback still returns
    // normally, so there is no second attempt and the name stays empty, which GetTempPathA reports
    // as an error.
    std::call_once(once, [] {
        std::string base;
        if (IsFolder(std::getenv("TMPDIR")))
            base = std::getenv("TMPDIR");
        else if (IsFolder(std::getenv("XDG_CACHE_HOME")))
            base = std::getenv("XDG_CACHE_HOME");
        else
            base = "/tmp";
        // "/var/tmp//" becomes "/var/tmp", while a lone "/" is kept.
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        std::string pattern = base + "/ulvra-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy of
        // the pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        // mkdtemp makes the folder with mode 0700: nobody else can plant a
        // file or a link in it.
        if (!::mkdtemp(name.data()))
            return;
        gTempFolderOwner = ::getpid();
        TempFolderName() = std::string(name.data()) + "/";
    });
    return TempFolderName();
}

}  // namespace

// Asking has an effect: it counts down a pending skip or uses up the fault, so call it once per
// attempted operation.
bool Win32FileOpFaulted(Win32FileOp op) { return Faulted(op); }

// ---- handles on files --------------------------------------------------------

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD,
                   HANDLE templateFile)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (Faulted(Win32FileOp::Create))
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    bool wantWrite = access & GENERIC_WRITE;
    // Write handles are opened for reading as well, so that they can take
    // their sharing locks; reads stay refused when not asked for.
    flags |= wantWrite ? O_RDWR : O_RDONLY;
    bool truncate = false;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    // O_TRUNC is not passed here; the truncate flag defers the emptying until the open has been
    // accepted.
    case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!wantWrite) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        truncate = true;
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }

    struct stat before;
    // This one look decides several later steps: the early refusals, whether the template applies,
    // and the last error reported on success.
    bool existed = ::stat(name, &before) == 0;
    if (existed && disposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // The read-only test is made explicitly because a privileged user, or the file's mode alone,
    // would not make open refuse in the same way.
    if (existed && (S_ISDIR(before.st_mode) || (wantWrite && IsReadOnlyMode(before)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    // A file made after a model is private until it has the model's
    // attributes: nobody else can open it in between.
    struct stat model;
    bool modelled = false;
    // The template matters only for a file that is not there yet; an existing file keeps its own
    // attributes.
    if (templateFile && templateFile != INVALID_HANDLE_VALUE && !existed) {
        FileObject* source = FileOf(templateFile);
        if (!source || ::fstat(source->fd, &model) != 0 || !S_ISREG(model.st_mode)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return INVALID_HANDLE_VALUE;
        }
        modelled = true;
    }
    int fd = ::open(name, flags, modelled ? 0600 : 0666);
    // The retry swaps the access mode to write-only. LockByteShared then gets EBADF and
    // TakeSharing lets the open pass without enforcing sharing.
    if (fd < 0 && wantWrite && errno == EACCES && disposition != CREATE_NEW) {
        // A file we may write but not read: no sharing locks for it.
        fd = ::open(name, (flags & ~O_RDWR) | O_WRONLY, 0666);
    }
    if (fd < 0) {
        DWORD code = SetLastErrorFromErrno();
        if (code == ERROR_FILE_EXISTS && disposition != CREATE_NEW)
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // Checked again on the descriptor, since the name may lead to something else by now than it
    // did at the earlier stat.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!TakeSharing(fd, access, share)) {
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    if (modelled && !TakeAttributes(fd, model)) {
        SetLastErrorFromErrno();
        ::close(fd);
        // Only CREATE_NEW, through O_EXCL, proves that this call made the file. With other
        // dispositions another process may have created it in between, so it is left in place.
        if (disposition == CREATE_NEW)
            ::unlink(name);
        return INVALID_HANDLE_VALUE;
    }
    // Truncation waits until the sharing test passed, so that a refused open
    // cannot destroy a file another handle holds.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        SetLastErrorFromErrno();
        ::close(fd);
        return INVALID_HANDLE_VALUE;
    }
    auto* object = new FileObject(fd, access);
    // The last error carries information on success too: OPEN_ALWAYS on an existing file returns a
    // valid handle together with ERROR_ALREADY_EXISTS.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
    return RegisterKernelObject(object);
}

namespace {
// The file behind a handle when it was opened for the access a transfer
// needs; the transfer's count starts at 0 either way.
FileObject* FileForTransfer(HANDLE handle, DWORD access, Win32FileOp op, DWORD* count)
{
    if (count)
        *count = 0;
    FileObject* file = FileOf(handle);
    if (!file)
        return nullptr;
    // The descriptor of a GENERIC_WRITE handle can usually read as well, so this test, not the
    // kernel, refuses reads that were not asked for. An armed fault is consumed only after the
    // handle and its access have passed.
    if (!(file->access & access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return Faulted(op) ? nullptr : file;
}
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, DWORD* read, void*)
{
    FileObject* file = FileForTransfer(handle, GENERIC_READ, Win32FileOp::Read, read);
    if (!file)
        return FALSE;
    auto* p = static_cast<char*>(buffer);
    DWORD done = 0;
    // Short reads are continued, so a count below toRead on success means end of file. With 30
    // bytes left and toRead 100, the first read gives 30, the second 0, and the caller gets TRUE
    // with a count of 30.
    while (done < toRead) {
        ssize_t n = ::read(file->fd, p + done, toRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes moved before the error are still reported, as the file position has already
            // advanced past them.
            if (read)
                *read = done;
            return Fail();
        }
        if (n == 0)
            break;
        done += DWORD(n);
    }
    if (read)
        *read = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, DWORD* written, void*)
{
    FileObject* file = FileForTransfer(handle, GENERIC_WRITE, Win32FileOp::Write, written);
    if (!file)
        return FALSE;
    auto* p = static_cast<const char*>(buffer);
    DWORD done = 0;
    // Partial writes are continued from where they stopped: if 40 of 100 bytes are accepted, the
    // next call offers the remaining 60. On an error, the count tells how many were written before
    // it.
    while (done < toWrite) {
        ssize_t n = ::write(file->fd, p + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            return Fail();
        }
        done += DWORD(n);
    }
    if (written)
        *written = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high part, the low part is taken as unsigned: high 0 and distance -1 mean 4294967295
    // forward. Without one, distance is signed and -1 means one byte back.
    int64_t move = distanceHigh ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                                : int64_t(distance);
    int64_t from;
    switch (method) {
    case FILE_BEGIN: from = 0; break;
    case FILE_CURRENT: from = ::lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        // The size comes from fstat instead of a seek to the end, so the position has not moved if
        // a later check refuses the request.
        from = ::fstat(file->fd, &st) == 0 ? int64_t(st.st_size) : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    if (from < 0) {
        SetLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // Tests the sum without overflowing. From position 10, a move of -11 is refused; a positive
    // move is compared with the room left below INT64_MAX before anything is added.
    if ((move < 0 && from + move < 0) || (move > 0 && from > INT64_MAX - move)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t at = ::lseek(file->fd, off_t(from + move), SEEK_SET);
    if (at < 0) {
        SetLastErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(at) >> 32);
    // A valid position can have a low half equal to INVALID_SET_FILE_POINTER, for example
    // 4294967295. Callers tell it from a failure by the last error, so it has to be reset here.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(at));
}

BOOL SetEndOfFile(HANDLE handle)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (Faulted(Win32FileOp::SetEnd))
        return FALSE;
    // The current position becomes the file's length. For a 10-byte file, position 4 cuts it to 4
    // bytes, and position 20 extends it with zero bytes to 20.
    off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(file->fd, at) != 0)
        return Fail();
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(file->fd, &st) != 0) {
        SetLastErrorFromErrno();
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh)
        *sizeHigh = DWORD(uint64_t(st.st_size) >> 32);
    // As in SetFilePointer, the low half alone can look like the error value, and only a cleared
    // last error shows that the call succeeded.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(st.st_size));
}

BOOL FlushFileBuffers(HANDLE handle)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (Faulted(Win32FileOp::Flush))
        return FALSE;
    // Devices and pipes have nothing to synchronise.
    if (::fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS)
        return Fail();
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return FALSE;
    if (Faulted(Win32FileOp::FileTime))
        return FALSE;
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return Fail();
    if (creation)
        FromTimespec(st.st_ctim, creation);
    if (lastAccess)
        FromTimespec(st.st_atim, lastAccess);
    if (lastWrite)
        FromTimespec(st.st_mtim, lastWrite);
    return TRUE;
}

// The creation time passed in is ignored, as futimens sets only access and modification time.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    FileObject* file = FileOf(handle);
    if (!file)
        return FALSE;
    if (!(file->access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (Faulted(Win32FileOp::FileTime))
        return FALSE;
    struct timespec times[2];
    // UTIME_OMIT keeps the stored time where the caller passes null; tv_sec is then not looked at
    // and can stay unset.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess)
        times[0] = ToTimespec(lastAccess);
    if (lastWrite)
        times[1] = ToTimespec(lastWrite);
    if (::futimens(file->fd, times) != 0)
        return Fail();
    return TRUE;
}

// ---- names ---------------------------------------------------------------------

BOOL DeleteFileA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (Faulted(Win32FileOp::Delete))
        return FALSE;
    struct stat st;
    // lstat judges the name itself, not what it points to. A link to a folder or to a read-only
    // file can therefore be deleted, and its target stays.
    if (::lstat(name, &st) != 0)
        return Fail();
    // unlink asks only for permission on the containing folder, so the file's own read-only state
    // has to be tested here.
    if (S_ISDIR(st.st_mode) || IsReadOnlyMode(st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(name) != 0)
        return Fail();
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (!from || !to || !*from || !*to) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (Faulted(Win32FileOp::Move))
        return FALSE;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        // rename(2) replaces the target atomically: the name never goes
        // missing in between.
        if (::rename(from, to) != 0)
            return Fail();
        return TRUE;
    }
    // The kernel checks the target and renames in one step. EEXIST is handled apart because the
    // shared table would turn it into ERROR_FILE_EXISTS.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return Fail();
    // A file system without the no-replace form.
    struct stat st;
    // lstat also finds a dangling link, which thus counts as an existing target.
    if (::lstat(to, &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(from, to) != 0)
        return Fail();
    return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

// Puts the replacement in the place of an existing file while keeping that file's mode and, where
// permitted, its owner. Until the final rename the replaced file is untouched, so each earlier
// failure leaves its contents intact.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD, void*, void*)
{
    if (!replaced || !replacement || !*replaced || !*replacement) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (backup) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Faulted(Win32FileOp::Move))
        return FALSE;
    char real[PATH_MAX];
    struct stat st;
    // Resolving links first means that a link given as the name survives and its target is
    // replaced; renaming onto the link would replace the link itself.
    if (!::realpath(replaced, real) || ::stat(real, &st) != 0)
        return Fail();
    // A rename needs only the folder's permission: the file's own are
    // checked here, so that a save cannot pass over them.
    if (!S_ISREG(st.st_mode) || IsReadOnlyMode(st) || ::faccessat(AT_FDCWD, real, W_OK, AT_EACCESS) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A replacement that is itself a link is refused, so the attributes cannot land on a file
    // elsewhere.
    int fd = ::open(replacement, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Fail();
    // Done before the rename, so that the final name never shows the new contents with the wrong
    // mode.
    if (!TakeAttributes(fd, st)) {
        SetLastErrorFromErrno();
        ::close(fd);
        return FALSE;
    }
    ::close(fd);
    if (::rename(replacement, real) != 0)
        return Fail();
    return TRUE;
}

BOOL CreateHardLinkA(LPCSTR newName, LPCSTR existing, SECURITY_ATTRIBUTES*)
{
    if (!newName || !existing) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (Faulted(Win32FileOp::Link))
        return FALSE;
    if (::link(existing, newName) != 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        return Fail();
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES*)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::mkdir(name, 0777) != 0) {
        // These two differ from the shared table, which would report ERROR_FILE_EXISTS and
        // ERROR_FILE_NOT_FOUND. ENOENT here concerns the path leading to the new folder.
        if (errno == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else if (errno == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::rmdir(name) != 0) {
        // The shared table would give ERROR_PATH_NOT_FOUND for a name that is not a folder.
        if (errno == ENOTDIR)
            SetLastError(ERROR_DIRECTORY);
        else
            SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    struct stat st;
    // stat follows links, unlike the check in DeleteFileA, so a link reports its target's
    // attributes and a dangling one fails.
    if (!name || ::stat(name, &st) != 0) {
        if (!name)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            SetLastErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return IsReadOnlyMode(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL GetDiskFreeSpaceA(LPCSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters)
{
    {
        FaultTable& t = Faults();
        std::lock_guard<std::mutex> guard(t.lock);
        // Numbers set by a test win before the path is even looked at.
        if (t.freeSpaceSet) {
            if (sectorsPerCluster)
                *sectorsPerCluster = t.freeSpace[0];
            if (bytesPerSector)
                *bytesPerSector = t.freeSpace[1];
            if (freeClusters)
                *freeClusters = t.freeSpace[2];
            if (totalClusters)
                *totalClusters = t.freeSpace[3];
            return TRUE;
        }
    }
    // The nearest folder that exists stands for the volume, as a drive root
    // would.
    std::string at = path && *path ? path : ".";
    struct statvfs vfs;
    // Climbs one component per failure. If only /data exists, "/data/new/x" is tried, then
    // "/data/new", then "/data". A relative "new" ends at ".", and a path directly under the root
    // ends at "/".
    while (::statvfs(at.c_str(), &vfs) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Fail();
        while (at.size() > 1 && at.back() == '/')
            at.pop_back();
        size_t slash = at.rfind('/');
        if (slash == std::string::npos)
            at.assign(1, '.');
        else
            at.resize(slash == 0 ? 1 : slash);
    }
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A 4096-byte block becomes 8 sectors of 512 bytes. A block smaller than 512, say 256, becomes
    // one sector of that size, and a reported 0 becomes 1 so that the divisions below stay
    // defined.
    DWORD sector = unit >= 512 ? 512 : DWORD(unit ? unit : 1);
    uint64_t perCluster = unit / sector ? unit / sector : 1;
    if (perCluster > 0xFFFFFFFFu)
        perCluster = 0xFFFFFFFFu;
    // Counts too large for a DWORD are held at its maximum instead of wrapping to a small number.
    auto cap = [](uint64_t v) { return DWORD(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    if (sectorsPerCluster)
        *sectorsPerCluster = DWORD(perCluster);
    if (bytesPerSector)
        *bytesPerSector = sector;
    if (freeClusters)
        *freeClusters = cap(uint64_t(vfs.f_bavail) * unit / (perCluster * sector));
    if (totalClusters)
        *totalClusters = cap(uint64_t(vfs.f_blocks) * unit / (perCluster * sector));
    return TRUE;
}

void Win32QuickExit(int code)
{
    // _exit runs no destructors, so RemoveTempFolderAtExit would not be reached and the folder has
    // to go here.
    RemoveTempFolder();
    ::_exit(code);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    const std::string& folder = TempFolder();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    return CopyOut(folder, size, buffer);
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer)
{
    if (!folder || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // Uses at most three characters of the prefix.
    if (prefix)
        base.append(prefix, strnlen(prefix, 3));
    // Always adds 8 characters: 0x1A2B gives "1A2B.TMP". The length test below counts on that, and
    // once it passes CopyOut cannot run short, provided the caller's buffer holds MAX_PATH bytes.
    auto nameOf = [&](UINT value) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFFu);
        return base + digits + ".TMP";
    };
    if (base.size() + 8 + 1 > MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // With a number given, the name is only composed and no file is made. 0x12345 yields
    // "2345.TMP" and returns 0x2345.
    if (unique) {
        CopyOut(nameOf(unique), MAX_PATH, buffer);
        return unique & 0xFFFFu;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    for (int tries = 0; tries < 0x10000; ++tries) {
        // Setting the lowest bit keeps the value from being 0, which callers would read as
        // failure.
        UINT value = (random() & 0xFFFFu) | 1;
        std::string name = nameOf(value);
        // O_EXCL makes creation itself the test for a free name, so two processes cannot get the
        // same one. The empty file stays behind to reserve it.
        int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            CopyOut(name, MAX_PATH, buffer);
            return value;
        }
        // Only a taken name is worth another try; a missing or unwritable folder would fail the
        // same way each time.
        if (errno != EEXIST) {
            SetLastErrorFromErrno();
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    if (filePart)
        *filePart = nullptr;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string path = name;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return SetLastErrorFromErrno(), 0;
        path = std::string(cwd) + "/" + path;
    }
    bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    // The path is resolved as text only: "/a/./b//../c" becomes "/a/c", and ".." at the root is
    // dropped. No component has to exist, and ".." after a link removes the link's name rather
    // than following it.
    while (at <= path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(at, next - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = next + 1;
    }
    std::string full;
    for (const std::string& part : parts) {
        full += '/';
        full += part;
    }
    // Covers the root, where no parts remain, and keeps a final slash that the caller wrote.
    if (full.empty() || trailing)
        full += '/';
    DWORD length = CopyOut(full, size, buffer);
    // CopyOut returns exactly this length only when it copied, so filePart is never pointed into
    // an unfilled buffer. It stays null for a name ending in a slash.
    if (length == full.size() && filePart && full.back() != '/')
        *filePart = buffer + full.rfind('/') + 1;
    return length;
}

DWORD GetFinalPathNameByHandleA(HANDLE handle, LPSTR buffer, DWORD size, DWORD flags)
{
    if (flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FileObject* file = FileOf(handle);
    if (!file)
        return 0;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file->fd);
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for the zero written below.
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return SetLastErrorFromErrno(), 0;
    path[n] = 0;
    // A null buffer is accepted only with size 0, which asks for the space needed.
    if (!buffer && size)
        return SetLastError(ERROR_INVALID_PARAMETER), 0;
    return CopyOut(path, size, buffer);
}

void Win32FailFileOp(Win32FileOp op, DWORD error, unsigned skip)
{
    FaultTable& t = Faults();
    std::lock_guard<std::mutex> guard(t.lock);
    // Arming an operation again replaces its earlier fault, including any skips left.
    t.faults[int(op)] = Fault{true, error, skip};
}

void Win32ClearFileFaults()
{
    FaultTable& t = Faults();
    std::lock_guard<std::mutex> guard(t.lock);
    for (Fault& f : t.faults)
        f = Fault{};
    // Clearing the flag is enough: the stored numbers are not read while it is false.
    t.freeSpaceSet = false;
}

void Win32SetFreeSpaceForTest(BOOL on, DWORD sectorsPerCluster, DWORD bytesPerSector, DWORD freeClusters,
                              DWORD totalClusters)
{
    FaultTable& t = Faults();
    std::lock_guard<std::mutex> guard(t.lock);
    t.freeSpaceSet = on;
    t.freeSpace[0] = sectorsPerCluster;
    t.freeSpace[1] = bytesPerSector;
    t.freeSpace[2] = freeClusters;
    t.freeSpace[3] = totalClusters;
}
