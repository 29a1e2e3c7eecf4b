#include "frame/OmbrixFileLayer.h"

#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>
#include <string>

namespace {

std::string PathOf(const FSSpec& spec) { return std::string(spec.path, strnlen(spec.path, kFSSpecPathRoom)); }

std::string FolderOf(const std::string& path)
{
    size_t at = path.find_last_of('/');
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

HANDLE OpenNoAccess(const FSSpec& spec)
{
    return CreateFileA(PathOf(spec).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenReadWrite(const FSSpec& spec, DWORD disposition)
{
    return CreateFileA(PathOf(spec).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Closes a handle of this file when the scope ends.
class CHandleCloser {
public:
    explicit CHandleCloser(HANDLE h) : handle(h) {}
    ~CHandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    CHandleCloser(const CHandleCloser&) = delete;
    CHandleCloser& operator=(const CHandleCloser&) = delete;
    HANDLE Get() const { return handle; }

private:
    HANDLE handle;
};

long FileDosTime(const FSSpec& spec, bool creation, unsigned long& dosTime)
{
    dosTime = 0;
    CHandleCloser file(OpenNoAccess(spec));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return kUlvraErrIO;
    FILETIME created, written;
    if (!GetFileTime(file.Get(), &created, nullptr, &written))
        return kUlvraErrIO;
    WORD date = 0, time = 0;
    if (!FileTimeToDosDateTime(creation ? &created : &written, &date, &time))
        return kUlvraErrIO;
    dosTime = (static_cast<unsigned long>(date) << 16) | time;
    return 0;
}

bool MakeFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (CreateDirectoryA(folder.c_str(), nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && GetFileAttributesA(folder.c_str()) == FILE_ATTRIBUTE_DIRECTORY;
}

}  // namespace

long CreateFSSpecFile(const FSSpec& spec, HANDLE& file, unsigned long, unsigned long, unsigned char)
{
    file = OpenReadWrite(spec, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) {
        MakeFolder(FolderOf(PathOf(spec)));
        file = OpenReadWrite(spec, OPEN_ALWAYS);
    }
    return file == INVALID_HANDLE_VALUE ? long(kUlvraErrIO) : 0;
}

long OpenFSSpecFile(const FSSpec& spec, HANDLE& file, unsigned char write)
{
    if (write)
        file = OpenReadWrite(spec, OPEN_EXISTING);
    else
        file = CreateFileA(PathOf(spec).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? long(kUlvraErrIO) : 0;
}

long CloseFSSpecFile(const FSSpec&, HANDLE& file)
{
    if (file && file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    return 0;
}

long ReadFSSpecFile(const FSSpec&, HANDLE& file, void* buffer, long& count)
{
    if (count < 0) {
        count = 0;
        return kUlvraErrIO;
    }
    DWORD read = 0;
    BOOL ok = ReadFile(file, buffer, DWORD(count), &read, nullptr);
    count = long(read);
    return ok ? 0 : long(kUlvraErrIO);
}

long WriteFSSpecFile(const FSSpec&, HANDLE& file, const void* buffer, long& count)
{
    if (count < 0) {
        count = 0;
        return kUlvraErrIO;
    }
    DWORD wanted = DWORD(count);
    DWORD written = 0;
    BOOL ok = WriteFile(file, buffer, wanted, &written, nullptr);
    count = long(written);
    return ok && written == wanted ? 0 : long(kUlvraErrIO);
}

long SetFSSpecFilePos(const FSSpec&, HANDLE& file, long position)
{
    if (position < 0 || position > 0x7FFFFFFFL)
        return kUlvraErrIO;
    return SetFilePointer(file, LONG(position), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ? long(kUlvraErrIO) : 0;
}

long SetFSSpecFileEnd(const FSSpec& spec, HANDLE& file, long position)
{
    if (SetFSSpecFilePos(spec, file, position) != 0 || !SetEndOfFile(file))
        return 1;
    return 0;
}

long GetFSSpecFileSize(const FSSpec& spec, long& size)
{
    size = 0;
    CHandleCloser file(OpenNoAccess(spec));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error ? long(error) : long(kUlvraErrGeneric);
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file.Get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
        DWORD error = GetLastError();
        return error ? long(error) : long(kUlvraErrGeneric);
    }
    if (high != 0 || low > 0x7FFFFFFFu)
        return long(ERROR_NOT_SUPPORTED);
    size = long(low);
    return 0;
}

long GetOpenFSSpecFileSize(const FSSpec&, HANDLE& file, unsigned long& size)
{
    size = 0;
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD low = GetFileSize(file, &high);
    if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0)
        return kUlvraErrIO;
    size = low;
    return 0;
}

long GetFSSpecTypeAndCreator(const FSSpec&, unsigned long& type, unsigned long& creator)
{
    type = 0;
    creator = 0;
    return 1;
}

long GetFSSpecCreationDosTime(const FSSpec& spec, unsigned long& dosTime) { return FileDosTime(spec, true, dosTime); }

long GetFSSpecModDosTime(const FSSpec& spec, unsigned long& dosTime) { return FileDosTime(spec, false, dosTime); }

long SetFSSpecModDosTime(const FSSpec& spec, unsigned long dosTime)
{
    FILETIME written;
    if (!DosDateTimeToFileTime(WORD(dosTime >> 16), WORD(dosTime), &written))
        return kUlvraErrIO;
    CHandleCloser file(OpenReadWrite(spec, OPEN_ALWAYS));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return kUlvraErrIO;
    return SetFileTime(file.Get(), nullptr, nullptr, &written) ? 0 : long(kUlvraErrIO);
}

bool FSSpecFileExists(const FSSpec& spec)
{
    if (!spec.path[0])
        return false;
    CHandleCloser file(OpenNoAccess(spec));
    return file.Get() != INVALID_HANDLE_VALUE;
}

sFSSpecVersion GetFSSpecVersion(const FSSpec& spec)
{
    sFSSpecVersion version;
    if (!spec.path[0])
        return version;
    CHandleCloser file(OpenNoAccess(spec));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return version;
    version.exists = true;
    FILETIME created{}, written{};
    if (GetFileTime(file.Get(), &created, nullptr, &written)) {
        version.created = uint64_t(created.dwHighDateTime) << 32 | created.dwLowDateTime;
        version.written = uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    }
    DWORD high = 0;
    SetLastError(ERROR_SUCCESS);
    DWORD low = GetFileSize(file.Get(), &high);
    if (low != INVALID_FILE_SIZE || GetLastError() == ERROR_SUCCESS)
        version.size = uint64_t(high) << 32 | low;
    return version;
}

bool IsFSSpecFolder(const FSSpec& spec) { return GetFileAttributesA(PathOf(spec).c_str()) == FILE_ATTRIBUTE_DIRECTORY; }

long CreateFSSpecFolder(const FSSpec& spec) { return MakeFolder(FolderOf(PathOf(spec))) ? 0 : 1; }

long DeleteFSSpecFile(const FSSpec& spec) { return DeleteFileA(PathOf(spec).c_str()) ? 0 : long(kUlvraErrIO); }

long GetFolderEntryFSSpec(const FSSpec& spec, int& index, FSSpec& out)
{
    std::string folder = FolderOf(PathOf(spec));
    std::memset(out.path, 0, sizeof out.path);
    std::memcpy(out.path, folder.data(), std::min<size_t>(folder.size(), kFSSpecPathRoom - 1));
    if (folder.empty() || !SetCurrentDirectoryA(folder.c_str()))
        return kUlvraErrFileNotFound;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*.*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return kUlvraErrFileNotFound;
    bool found = true;
    for (int step = 0; step <= index && found; ++step)
        found = FindNextFileA(find, &data) != FALSE;
    FindClose(find);
    if (!found || index < 0)
        return kUlvraErrFileNotFound;
    ++index;
    AppendTextBounded(data.cFileName, out.path, kFSSpecPathRoom);
    return 0;
}

// The module is loaded by its full path: the process's current folder is
// shared with every thread and caller, and loading a module leaves it alone.
long LoadLibraryFromPath(const char* path, HMODULE& module)
{
    module = nullptr;
    char full[kFSSpecPathRoom];
    if (long error = GetAppRelativePathText(path, full))
        return error;
    module = LoadLibraryA(full);
    if (!module) {
        DWORD error = GetLastError();
        return error ? long(error) : long(kUlvraErrGeneric);
    }
    return 0;
}

long LoadFSSpecLibrary(const FSSpec& spec, HMODULE& module) { return LoadLibraryFromPath(PathOf(spec).c_str(), module); }

long ReadFSSpecFileBytes(const FSSpec& spec, void* buffer, long offset, long limit, long& length)
{
    length = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (long error = OpenFSSpecFile(spec, handle, 0))
        return error;
    CHandleCloser file(handle);
    unsigned long size = 0;
    if (long error = GetOpenFSSpecFileSize(spec, handle, size))
        return error;
    if (limit < 0)
        return kUlvraErrIO;
    // The request is the limit, or one byte more than a smaller file holds;
    // what comes back is what was read.
    long request = static_cast<unsigned long>(limit) <= size ? limit : long(size) + 1;
    if (offset != 0) {
        long at = offset < 0 ? long(size) + offset : offset;
        if (long error = SetFSSpecFilePos(spec, handle, at))
            return error;
    }
    long count = request;
    long error = ReadFSSpecFile(spec, handle, buffer, count);
    length = count;
    return error;
}

long WriteFSSpecFileBytes(const FSSpec& spec, unsigned long type, unsigned long creator, const void* buffer,
                          long& position, long count, unsigned char cut)
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (OpenFSSpecFile(spec, handle, 1) != 0) {
        if (long error = CreateFSSpecFile(spec, handle, type, creator, 0))
            return error;
    }
    CHandleCloser file(handle);
    if (position == -1) {
        unsigned long size = 0;
        if (long error = GetOpenFSSpecFileSize(spec, handle, size))
            return error;
        position = long(size);
    }
    if (long error = SetFSSpecFilePos(spec, handle, position))
        return error;
    long written = count;
    if (long error = WriteFSSpecFile(spec, handle, buffer, written))
        return error;
    if (cut)
        return SetFSSpecFileEnd(spec, handle, position + count);
    return 0;
}
