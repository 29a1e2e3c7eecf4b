// Kernel file services: handles on files, folders, attributes, times, free
// space, temporary names and full paths. Paths are native; the temporary
// folder is private to the process.
#pragma once

#include "Win32Types.h"

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

struct SECURITY_ATTRIBUTES;

// 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Sharing is enforced between every two handles on a file, in one process
// or in two: an open fails with ERROR_SHARING_VIOLATION when its access is
// not shared by a handle already open, or when it does not share the access
// of one. A file without write permission for anyone stands for a read-only
// file: opening it for writing and deleting it are refused. A file that the
// call creates after a template file (any handle on a regular file) has the
// template's mode, and its owner where the caller may give it, before it is
// returned; until then it is private to the caller. An existing file ignores
// the template.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
// Closes any kernel handle of the layer.
BOOL CloseHandle(HANDLE handle);
// A short read at the end of the file is no error: *read tells how much.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

BOOL DeleteFileA(LPCSTR name);
// Fails when the target exists, unless MoveFileExA is told to replace it;
// a replacement is atomic.
BOOL MoveFileA(LPCSTR from, LPCSTR to);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
// Puts the replacement in the place of the replaced file in one atomic step,
// with the replaced file's attributes: its mode, and its owner where the
// caller may give it. A link is followed: the file it names is replaced and
// the link stays, so the replacement must lie on that file's volume. A
// read-only file, or one the caller may not write, is refused with
// ERROR_ACCESS_DENIED, a missing one with ERROR_FILE_NOT_FOUND; either way
// both files stay as they were. No backup is made: backup must be null.
BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags, void* exclude, void* reserved);
BOOL CreateHardLinkA(LPCSTR newName, LPCSTR existing, SECURITY_ATTRIBUTES* security);
BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryA(LPCSTR name);
DWORD GetFileAttributesA(LPCSTR name);

// The volume that holds the path (a folder or a file in it). Counts that do
// not fit 32 bits are capped.
BOOL GetDiskFreeSpaceA(LPCSTR path, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);

// The process's private temporary folder (made once, mode 0700, under
// $TMPDIR or $XDG_CACHE_HOME), with a trailing separator.
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// With unique nonzero: forms folder + prefix (at most 3 characters) + four
// upper-case hexadecimal digits of unique + ".TMP" and creates nothing.
// With 0: finds an unused name and creates the file exclusively.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);
// The absolute, lexically normalised form of a path; the length without the
// terminator, or the size needed with it when the buffer is too small.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// The absolute path of the file behind a handle, every link resolved; the
// length and sizes as GetFullPathNameA gives them. Flags must be 0.
DWORD GetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size, DWORD flags);
// Names here have no short form: an existing path is its own short path.
// The length copied, the size needed when the buffer is too small, or 0
// (ERROR_FILE_NOT_FOUND) when nothing of that name exists.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);

// Test hooks. A fault makes the next call of an operation, after `skip`
// successful ones, fail with the given error. The free-space figures, when
// set, are reported for every volume.
// ChangeDir is SetCurrentDirectoryA, List is FindFirstFileA: a folder that
// cannot be entered or read, also for a test run as root.
enum class Win32FileOp { Create, Read, Write, Flush, SetEnd, Close, Delete, Move, Link, FileTime, ChangeDir, List };
void Win32FailFileOp(Win32FileOp op, DWORD error, unsigned skip = 0);
void Win32ClearFileFaults();
void Win32SetFreeSpaceForTest(BOOL on, DWORD sectorsPerCluster = 0, DWORD bytesPerSector = 0,
                              DWORD freeClusters = 0, DWORD totalClusters = 0);

// The current folder of the process.
BOOL SetCurrentDirectoryA(LPCSTR path);
// The length without the terminator, or the size needed with it when the
// buffer is too small; 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// Folder listings. The pattern is a folder and a name with the wildcards
// '*' and '?', matched ignoring ASCII case; "*.*" also matches names without
// a dot. The listing is taken whole at FindFirstFileA and comes back sorted
// by name, with "." and ".." first, so that every machine sees one order.
// A folder that is a symbolic link is listed with FILE_ATTRIBUTE_DIRECTORY
// and FILE_ATTRIBUTE_REPARSE_POINT, as a junction is.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches, or
// ERROR_PATH_NOT_FOUND when the folder cannot be listed.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Calendar times, UTC.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// MS-DOS (FAT) dates and times: the date holds day (bits 0-4), month (5-8)
// and years since 1980 (9-15); the time holds seconds / 2 (0-4), minutes
// (5-10) and hours (11-15). Times outside 1980 to 2107 are refused with
// ERROR_INVALID_PARAMETER. File times are taken as they are, without a
// change of time zone.
BOOL FileTimeToDosDateTime(const FILETIME* fileTime, WORD* fatDate, WORD* fatTime);
BOOL DosDateTimeToFileTime(WORD fatDate, WORD fatTime, FILETIME* fileTime);
