// Files named by a file spec (CFileSp), with the framework's error codes.
// Creation takes a type and a creator code, kept for the interface and not
// used by the file system.
#pragma once

#include "CFileSp.h"
#include "CMemBlock.h"

class CFile : public CBaseObject {
public:
    enum EPermission : long {
        kNoPermission = 0,
        kRead = 1,             // others may read
        kWrite = 2,            // others may write
        kReadWrite = 3,        // others may read
        kReadWriteShared = 4,  // others may read and write
    };
    enum EPosMode : long { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

    CFile();
    explicit CFile(const CFileSp& spec);
    CFile(const CFile&);
    CFile& operator=(const CFile&);
    ~CFile() override;

    const CFileSp& FileSpec() const { return spec; }
    void* FileRef() const { return handle; }
    EPermission Permission() const { return permission; }
    bool IsOpen() const { return open; }

    long Create(unsigned long type, unsigned long creator);
    long Delete();
    long Open(long permission);
    // Reports a failed flush as well as a failed close: data that did not
    // reach the disk must not pass as saved.
    long Close();
    long Flush();

    long GetSize(unsigned long& size);
    long SetSize(unsigned long size);
    long GetFilePos(unsigned long& position);
    long SetFilePos(long mode, long distance);

    // Fewer bytes than asked is no error: count tells how many came.
    long Read(unsigned long& count, void* buffer, bool endIsError = false);
    long Read(unsigned long& count, CMemBlock& block, bool endIsError = false);
    long Read_(unsigned long& count, CMemBlock& block, bool endIsError = false);
    long Write(unsigned long& count, const void* buffer);
    long Write(unsigned long& count, const CMemBlock& block);
    long Write_(unsigned long& count, const CMemBlock& block);

    long Exists();
    long IsLocked(bool& locked);
    long IsOnReadOnlyVolume(bool& readOnly);
    long IsReadOnly(bool& readOnly);
    long FreeSpaceOnVolume(unsigned long& bytes);
    long GetFSize(unsigned long& size);
    long CreateDirectoryA(long* directory = nullptr);
    long DeleteDirectory();
    long ExistsDirectory(bool keep);

    static long Exchange(CFileSp& first, CFileSp& second);
    static long Exchange(CFile& first, CFile& second);
    static long MakeTemporarySpec(CFileSp& spec);
    static long MakeTemporarySpecSimilarTo(const CFileSp& folder, CFileSp& spec);
    static bool IsUniversalRP(const char* path);
    static long ResolveUniversalRP(CMemBlock*& block, const char* path);

    // The folder that holds the file of a spec, ending with the separator.
    static long FolderOf(const CFileSp& file, CFileSp& folder);

protected:
    bool ValidRef() const;

    CFileSp spec;
    void* handle;
    EPermission permission = kReadWrite;
    bool open = false;
};

// A four-character code, first character in the most significant byte.
constexpr unsigned long UlvraFourCC_(const char (&code)[5])
{
    return (static_cast<unsigned long>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<unsigned long>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<unsigned long>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<unsigned long>(static_cast<unsigned char>(code[3]));
}
