#include "CFile.h"

#include "CDeleter.h"
#include "UlvraErrors.h"
#include "UlvraSys.h"

#include <win32/Win32.h>

#include <climits>
#include <cstring>

namespace {

// One counter for the process; every name tried takes the next value down.
unsigned long gTempCounter = 0xFFFFFFFFUL;

// Every possible name of a folder tried once is enough: a folder full of
// them must end the search instead of looping for ever.
constexpr unsigned long kMaxTempTries = 0x10000;

// Reads and writes go in pieces that a 32-bit count holds.
constexpr unsigned long kIoPiece = 1UL << 30;

struct PermissionMode {
    DWORD access;
    DWORD share;
};

PermissionMode ModeOf(long permission)
{
    switch (permission) {
    case CFile::kRead: return {GENERIC_READ, FILE_SHARE_READ};
    case CFile::kWrite: return {GENERIC_WRITE, FILE_SHARE_WRITE};
    case CFile::kReadWrite: return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ};
    case CFile::kReadWriteShared: return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    }
    return {0, 0};
}

// Creates the file new and exclusively, and closes it: a name that exists,
// a link among them, gives 17.
long CreateNew(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return UlvraWinE_();
    CloseHandle(h);
    return 0;
}

// Step 2 and 3 of temporary naming: a free name in the folder.
long MakeInFolder(const char* folder, CFileSp& spec)
{
    for (unsigned long tries = 0; tries < kMaxTempTries; ++tries) {
        unsigned long value = gTempCounter--;
        // 0 asks the name function to choose and create a name itself.
        if ((value & 0xFFFFFFFFUL) == 0)
            value = gTempCounter--;
        char name[MAX_PATH];
        if (GetTempFileNameA(folder, "ulv", UINT(value), name) == 0)
            return UlvraWinE_();
        if (long err = spec.Set(name))
            return err;
        long err = CreateNew(spec.Path());
        if (err == kUlvraErrInUse)
            continue;
        if (err)
            return err;
        if (!DeleteFileA(spec.Path()))
            return UlvraWinE_();
        return 0;
    }
    return kUlvraErrInUse;
}

long SwapLastWriteTimes(const char* a, const char* b)
{
    HANDLE ha = CreateFileA(a, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ha == INVALID_HANDLE_VALUE)
        return UlvraWinE_();
    HANDLE hb = CreateFileA(b, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hb == INVALID_HANDLE_VALUE) {
        long err = UlvraWinE_();
        CloseHandle(ha);
        return err;
    }
    FILETIME ta, tb;
    long err = 0;
    if (!GetFileTime(ha, nullptr, nullptr, &ta) || !GetFileTime(hb, nullptr, nullptr, &tb) ||
        !SetFileTime(ha, nullptr, nullptr, &tb) || !SetFileTime(hb, nullptr, nullptr, &ta))
        err = UlvraWinE_();
    CloseHandle(ha);
    CloseHandle(hb);
    return err;
}

}  // namespace

CFile::CFile() : spec(), handle(INVALID_HANDLE_VALUE) {}

CFile::CFile(const CFileSp& fileSpec) : spec(fileSpec), handle(INVALID_HANDLE_VALUE) {}

CFile::CFile(const CFile& other) : CBaseObject(other), handle(INVALID_HANDLE_VALUE)
{
    Fatality_(__FILE__, __LINE__, "CFile: illegal copy constructor");
}

CFile& CFile::operator=(const CFile&) { Fatality_(__FILE__, __LINE__, "CFile: illegal operator=()"); }

CFile::~CFile()
{
    if (open)
        Close();
}

bool CFile::ValidRef() const { return !(open && handle == INVALID_HANDLE_VALUE); }

long CFile::Create(unsigned long, unsigned long) { return CreateNew(spec.Path()); }

long CFile::Delete()
{
    if (!DeleteFileA(spec.Path()))
        return UlvraWinE_();
    return 0;
}

long CFile::Open(long newPermission)
{
    // Opening again would lose the first handle.
    if (open)
        Close();
    PermissionMode mode = ModeOf(newPermission);
    HANDLE h = CreateFileA(spec.Path(), mode.access, mode.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return UlvraWinE_();
    handle = h;
    permission = EPermission(newPermission);
    open = true;
    return 0;
}

long CFile::Close()
{
    if (!open)
        return 0;
    long flushed = Flush();
    long closed = CloseHandle(handle) ? 0 : UlvraWinE_();
    handle = INVALID_HANDLE_VALUE;
    open = false;
    return flushed ? flushed : closed;
}

long CFile::Flush()
{
    if (open && permission == kRead)
        return 0;
    if (!FlushFileBuffers(handle))
        return UlvraWinE_();
    return 0;
}

long CFile::GetSize(unsigned long& size)
{
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return UlvraWinE_();
    size = (static_cast<unsigned long>(high) << 32) | low;
    return 0;
}

long CFile::SetSize(unsigned long size)
{
    if (long err = SetFilePos(kFromStart, long(size)))
        return err;
    if (!SetEndOfFile(handle))
        return UlvraWinE_();
    return 0;
}

long CFile::GetFilePos(unsigned long& position)
{
    LONG high = 0;
    DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return UlvraWinE_();
    position = (static_cast<unsigned long>(static_cast<uint32_t>(high)) << 32) | low;
    return 0;
}

long CFile::SetFilePos(long mode, long distance)
{
    LONG high = LONG(distance >> 32);
    DWORD low = SetFilePointer(handle, LONG(distance & 0xFFFFFFFFL), &high, DWORD(mode));
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return UlvraWinE_();
    return 0;
}

long CFile::Read(unsigned long& count, void* buffer, bool endIsError)
{
    unsigned long wanted = count;
    count = 0;
    auto* p = static_cast<char*>(buffer);
    while (count < wanted) {
        DWORD piece = DWORD(wanted - count < kIoPiece ? wanted - count : kIoPiece);
        DWORD got = 0;
        if (!ReadFile(handle, p + count, piece, &got, nullptr)) {
            count += got;
            long err = UlvraWinE_();
            if (err == kUlvraErrEOF && !endIsError)
                return 0;
            return err;
        }
        count += got;
        if (got < piece)
            break;
    }
    return 0;
}

long CFile::Read(unsigned long& count, CMemBlock& block, bool endIsError)
{
    // More than the block holds would overrun it.
    if (count > block.Size())
        return kUlvraErrBufferSize;
    return Read(count, block.Get(), endIsError);
}

long CFile::Read_(unsigned long& count, CMemBlock& block, bool endIsError)
{
    if (count > block.Size_())
        return kUlvraErrBufferSize;
    return Read(count, block.Get_(), endIsError);
}

long CFile::Write(unsigned long& count, const void* buffer)
{
    unsigned long wanted = count;
    count = 0;
    auto* p = static_cast<const char*>(buffer);
    while (count < wanted) {
        DWORD piece = DWORD(wanted - count < kIoPiece ? wanted - count : kIoPiece);
        DWORD put = 0;
        if (!WriteFile(handle, p + count, piece, &put, nullptr)) {
            count += put;
            return UlvraWinE_();
        }
        count += put;
    }
    return 0;
}

long CFile::Write(unsigned long& count, const CMemBlock& block)
{
    if (count > block.Size())
        return kUlvraErrBufferSize;
    return Write(count, block.Get());
}

long CFile::Write_(unsigned long& count, const CMemBlock& block)
{
    if (count > block.Size_())
        return kUlvraErrBufferSize;
    return Write(count, block.Get_());
}

long CFile::Exists()
{
    long err = Open(kRead);
    if (err)
        return err;
    Close();
    return 0;
}

long CFile::IsLocked(bool& locked)
{
    DWORD attributes = GetFileAttributesA(spec.Path());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return UlvraWinE_();
    locked = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return 0;
}

long CFile::IsOnReadOnlyVolume(bool& readOnly)
{
    readOnly = false;
    CFileSp folder;
    if (long err = FolderOf(spec, folder))
        return err;
    CFileSp probe;
    long err = MakeTemporarySpecSimilarTo(folder, probe);
    if (err == kUlvraErrPermission) {
        readOnly = true;
        return 0;
    }
    return err;
}

long CFile::IsReadOnly(bool& readOnly)
{
    readOnly = false;
    if (open && permission == kRead) {
        readOnly = true;
        return 0;
    }
    bool locked = false;
    if (long err = IsLocked(locked))
        return err;
    if (locked) {
        readOnly = true;
        return 0;
    }
    if (!open)
        return IsOnReadOnlyVolume(readOnly);
    return 0;
}

long CFile::FreeSpaceOnVolume(unsigned long& bytes)
{
    CFileSp folder;
    if (long err = FolderOf(spec, folder))
        return err;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(folder.Path(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return UlvraWinE_();
    // In full width: a 32-bit product wraps above 4 GB and reads as a full
    // disk.
    unsigned __int128 product = (unsigned __int128)sectorsPerCluster * bytesPerSector * freeClusters;
    bytes = product > ULONG_MAX ? ULONG_MAX : static_cast<unsigned long>(product);
    return 0;
}

long CFile::GetFSize(unsigned long& size)
{
    if (open)
        return GetSize(size);
    EPermission kept = permission;
    if (long err = Open(kRead))
        return err;
    long err = GetSize(size);
    Close();
    permission = kept;
    return err;
}

long CFile::CreateDirectoryA(long*)
{
    if (!::CreateDirectoryA(spec.Path(), nullptr))
        return UlvraWinE_();
    return 0;
}

long CFile::DeleteDirectory()
{
    if (!RemoveDirectoryA(spec.Path()))
        return UlvraWinE_();
    return 0;
}

long CFile::ExistsDirectory(bool keep)
{
    long err = CreateDirectoryA();
    if (err == kUlvraErrDuplicated)
        return 0;
    if (err)
        return err;
    if (!keep)
        DeleteDirectory();
    return kUlvraErrFileNotFound;
}

long CFile::FolderOf(const CFileSp& file, CFileSp& folder)
{
    const char* path = file.Path();
    const char* last = std::strrchr(path, dir_[0]);
    if (!last)
        return kUlvraErrInvalidPath;
    char text[CFileSp::kPathRoom] = {};
    std::memcpy(text, path, size_t(last - path) + 1);
    return folder.Set(text);
}

long CFile::MakeTemporarySpec(CFileSp& spec)
{
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH)
        return UlvraWinE_();
    return MakeInFolder(folder, spec);
}

long CFile::MakeTemporarySpecSimilarTo(const CFileSp& folderSpec, CFileSp& spec)
{
    CFileSp copy(folderSpec);
    bool appended = false;
    if (long err = copy.ResolveDirectory(appended))
        return err;
    // The drive and directory parts: everything up to the last separator.
    char folder[CFileSp::kPathRoom] = {};
    const char* path = copy.Path();
    const char* last = std::strrchr(path, dir_[0]);
    if (last)
        std::memcpy(folder, path, size_t(last - path) + 1);
    return MakeInFolder(folder, spec);
}

long CFile::Exchange(CFile& first, CFile& second)
{
    CFileSp a(first.FileSpec());
    CFileSp b(second.FileSpec());
    return Exchange(a, b);
}

long CFile::Exchange(CFileSp& first, CFileSp& second)
{
    CFileSp folder;
    if (long err = FolderOf(first, folder))
        return err;
    CFileSp temp;
    if (long err = MakeTemporarySpecSimilarTo(folder, temp))
        return err;
    const char* a = first.Path();
    const char* b = second.Path();
    const char* t = temp.Path();

    // The first file keeps its name until the second takes it over, in one
    // atomic rename: a failing step never leaves it under the temporary
    // name alone. A second name for the first file comes from a hard link,
    // or, where links are not possible, from a move whose failure is undone.
    bool linked = CreateHardLinkA(t, a, nullptr);
    if (!linked && !MoveFileA(a, t))
        return UlvraWinE_();
    if (!MoveFileExA(b, a, MOVEFILE_REPLACE_EXISTING)) {
        long err = UlvraWinE_();
        if (linked)
            DeleteFileA(t);
        else
            MoveFileA(t, a);
        return err;
    }
    if (!MoveFileExA(t, b, MOVEFILE_REPLACE_EXISTING)) {
        long err = UlvraWinE_();
        // Put both back: the second under its name, the first under its own.
        if (MoveFileExA(a, b, MOVEFILE_REPLACE_EXISTING))
            MoveFileExA(t, a, MOVEFILE_REPLACE_EXISTING);
        return err;
    }
    return SwapLastWriteTimes(a, b);
}

bool CFile::IsUniversalRP(const char* path) { return path && path[0] == '|'; }

long CFile::ResolveUniversalRP(CMemBlock*& block, const char* path)
{
    block = nullptr;
    if (!IsUniversalRP(path))
        return kUlvraErrInvalidParameter;
    unsigned long length = std::strlen(path);
    CMemBlock* made = new CMemBlock(length, CMemPool::Objects());
    CDeleter<CMemBlock*> guard(&made);
    if (!made || !made->IsValid())
        return kUlvraErrOutOfMemory;
    char* out = made->Get();
    for (unsigned long i = 1; i < length; ++i)
        out[i - 1] = path[i] == '|' ? dir_[0] : path[i];
    out[length - 1] = 0;
    guard.Disarm();
    block = made;
    return 0;
}
