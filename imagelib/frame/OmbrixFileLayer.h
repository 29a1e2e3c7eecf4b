// The image library's file layer, in the calling style of the Macintosh file
// system: a file is named by an FSSpec, an open file is a handle the caller
// keeps, and results are the framework's codes (-36 input/output failure,
// -43 not found, 1 generic failure). It resolves names relative to the
// application folder, follows shortcuts to folders and stores file specs in
// a form that survives moving the installation.
//
// Paths are native. A text that starts with a backslash is relative to the
// application folder: that is how stored records mark such paths, and a
// native absolute path never starts with one. Inside such a text both '\'
// and '/' separate folders.
#pragma once

#include <foundation/CFileSp.h>

#include <win32/Win32Types.h>

#include <cstdint>

inline constexpr char kAppRelativeMark = '\\';
inline constexpr unsigned long kFSSpecPathRoom = 260;  // 259 characters and the terminator
inline constexpr uint32_t kStoredFSSpecMarker = 0x12345678;
inline constexpr unsigned long kStoredFSSpecSize = 536;

// A file or folder spec as kept in the library's preferences.
struct sStoredFSSpec {
    uint32_t marker = 0;
    char path[kFSSpecPathRoom] = {};  // app-relative (leading backslash) when under the application folder
    unsigned char valid = 0;
    FSSpec spec{};
};

// The stored image: 536 bytes, little-endian.
void StoredFSSpecToBytes(const sStoredFSSpec& record, unsigned char* bytes536);
// Texts that lack their terminator in the stored bytes are cut to fit.
void StoredFSSpecFromBytes(const unsigned char* bytes536, sStoredFSSpec& record);

// ---- names and paths --------------------------------------------------------

void ClearFSSpec(FSSpec& spec);
long SetFSSpecFileName(const char* name, FSSpec& spec);
void GetFSSpecFileName(const FSSpec& spec, char* buffer, unsigned long size);
bool GetFSSpecExtension(const FSSpec& spec, char* buffer5);
bool FSSpecHasExtension(const FSSpec& spec, const char* extension);
long GetFSSpecPath(const FSSpec& spec, char* buffer260);
long GetFSSpecFolderPath(const FSSpec& spec, char* buffer260);
long GetFSSpecFolderOrSelf(const FSSpec& spec, char* buffer260);
long GetFSSpecParentFolder(const FSSpec& spec, FSSpec& out);
long GetFSSpecFolderName(const FSSpec& spec, char* buffer, unsigned long size);
long SplitPathFolderAndName(const char* path, char* folder, unsigned long folderSize, char* name,
                            unsigned long nameSize);
long AppendPathComponent(const char* name, char* buffer, unsigned long size);
long BuildDisplayPath(const char* path, char* buffer, unsigned long size);
long MakeSiblingFSSpec(const char* name, const FSSpec& spec, FSSpec& out);
long MakeSiblingFSSpecAndTest(const char* name, const FSSpec& spec, FSSpec& out);
long MakeFSSpecNameUnique(FSSpec& spec);
// "name NNN.ext" in the folder, NNN the counter + 1, raised while a file of
// that name exists.
long MakeNumberedFileSpec(const char* name, const void* unused, const char* extension, long counter,
                          const FSSpec& folder, FSSpec& out);
// The target of a shortcut (a ".lnk" file or a symbolic link) into a buffer
// of 260 characters; 0, or 1 on any failure. The owner window and the UNC
// preference have no meaning here.
long ResolveShortcutPath(HWND owner, const char* path, char* target260, unsigned char preferUnc);
bool ReplaceFSSpecExtension(FSSpec& spec, const char* extension);

// ---- the application folder ---------------------------------------------------

long GetApplicationFolderText(char* buffer, unsigned long size);
long GetApplicationFolderPath(const char*& text, unsigned long& length);
// Forgets the kept folder, so that the next need resolves it again.
void ResetApplicationFolder();
long SetFSSpecPath(const char* path, FSSpec& spec);
long GetAppRelativePathText(const char* path, char* buffer260);
long MakeFolderFSSpec(const char* path, FSSpec& spec);
long MakeFSSpecFromPath(const char* path, FSSpec& spec);
long ResolveAppRelativeFolder(const char* name, FSSpec& spec);
long GetPictureFolderFSSpec(FSSpec& spec);
long MakeAppFolderFSSpec(const char* name, FSSpec& spec);
long MakeAppSubfolderFSSpec(const char* inner, const char* outer, FSSpec& spec);
long ResolveFolderFSSpec(const char* path, FSSpec& spec);
long GetFSSpecRelativeFolderText(const FSSpec& spec, char* buffer260);
bool IsSameFolder(const FSSpec& a, const FSSpec& b);
long LocateFSSpecFile(const FSSpec& spec);
bool CheckFSSpecDrive(const FSSpec& spec);

// ---- files ------------------------------------------------------------------------

long CreateFSSpecFile(const FSSpec& spec, HANDLE& file, unsigned long type, unsigned long creator,
                      unsigned char flag);
long OpenFSSpecFile(const FSSpec& spec, HANDLE& file, unsigned char write);
long CloseFSSpecFile(const FSSpec& spec, HANDLE& file);
// count: in the bytes wanted, out the bytes read.
long ReadFSSpecFile(const FSSpec& spec, HANDLE& file, void* buffer, long& count);
long WriteFSSpecFile(const FSSpec& spec, HANDLE& file, const void* buffer, long& count);
long SetFSSpecFilePos(const FSSpec& spec, HANDLE& file, long position);
long SetFSSpecFileEnd(const FSSpec& spec, HANDLE& file, long position);
long GetFSSpecFileSize(const FSSpec& spec, long& size);
long GetOpenFSSpecFileSize(const FSSpec& spec, HANDLE& file, unsigned long& size);
long GetFSSpecTypeAndCreator(const FSSpec& spec, unsigned long& type, unsigned long& creator);
long GetFSSpecCreationDosTime(const FSSpec& spec, unsigned long& dosTime);
long GetFSSpecModDosTime(const FSSpec& spec, unsigned long& dosTime);
long SetFSSpecModDosTime(const FSSpec& spec, unsigned long dosTime);
bool FSSpecFileExists(const FSSpec& spec);
// What tells one version of a file from another: its size and its file
// times, as fine as the file system keeps them. A missing file is a version
// too (exists false).
struct sFSSpecVersion {
    bool exists = false;
    uint64_t size = 0;
    uint64_t created = 0;
    uint64_t written = 0;
    bool operator==(const sFSSpecVersion&) const = default;
};
sFSSpecVersion GetFSSpecVersion(const FSSpec& spec);
bool IsFSSpecFolder(const FSSpec& spec);
long CreateFSSpecFolder(const FSSpec& spec);
long DeleteFSSpecFile(const FSSpec& spec);
long GetFolderEntryFSSpec(const FSSpec& spec, int& index, FSSpec& out);
long LoadLibraryFromPath(const char* path, HMODULE& module);
long LoadFSSpecLibrary(const FSSpec& spec, HMODULE& module);
// Reads from offset (a negative one counts from the end) at most limit
// bytes; length tells how many were read.
long ReadFSSpecFileBytes(const FSSpec& spec, void* buffer, long offset, long limit, long& length);
// Writes count bytes at position; -1 appends and gives back where. With cut,
// the file ends after them.
long WriteFSSpecFileBytes(const FSSpec& spec, unsigned long type, unsigned long creator, const void* buffer,
                          long& position, long count, unsigned char cut);

// ---- stored specs -----------------------------------------------------------------

long RestoreFolderRecord(sStoredFSSpec& record);
long RestoreFileRecord(sStoredFSSpec& record);
long StoreFolderRecord(sStoredFSSpec& record);
long StoreFileRecord(sStoredFSSpec& record);
