// The archive under a Show Page file: a composite file whose entries 0 to
// 63 are fixed entries of raw bytes and whose later entries are pictures and
// data, each addressed by its index (entry number - 63) and opened by a
// 16-byte big-endian header:
//
//   0   link: the number of another entry freed with this one; 0 for none
//   4   kind: 1 a JPEG picture; 3, 4 or 5 data
//   8   8 zero bytes
//   16  the payload: a whole JPEG file, or the data
//
// Every header is checked where it is read: a link that names no later
// entry (a fixed entry, the entry itself) is damage and frees nothing, a
// kind must be the one asked for, an entry too short for its header holds
// no payload. An archive object lives for one read or write of a page; when
// something marked it modified, closing it compacts the file (the composite
// file's Rebuild writes a copy and exchanges it for the old file).
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>

class CCmFile;
class CImage;
class CMemBlock;
class CStack;

class CImArchive : public CBaseObject {
public:
    static constexpr unsigned long kFixedEntries = 64;
    static constexpr unsigned long kHeaderSize = 16;
    static constexpr long kKindPicture = 1;
    static constexpr long kKindData = 5;
    static constexpr unsigned long kCopyChunk = 65536;
    static constexpr unsigned long kRebuildChunk = 0x40000;

    // Opens the file read/write. A missing file is made when `create` is
    // set (with creator and type, both 'ORVN' and 'Kshw' when either is 0)
    // and its fixed entries reserved; a permission error, or a missing file
    // that is not made, leaves the archive invalid. Any other error of the
    // open leaves it valid: its operations then give the composite file's
    // errors.
    CImArchive(const CFileSp& spec, bool create, unsigned long creator = 0, unsigned long type = 0);
    // Opens with that permission; valid only when the open succeeds.
    CImArchive(const CFileSp& spec, long mode);
    CImArchive(const CImArchive&) = delete;
    CImArchive& operator=(const CImArchive&) = delete;
    ~CImArchive() override;

    bool IsValid() const { return valid != 0; }
    bool IsModified() const { return modified != 0; }
    void SetModified() { modified = 1; }
    const CFileSp& FileSpec() const { return spec; }
    CCmFile* CmFile() const { return file; }
    // The entry numbers that DeferFree kept.
    const CDynTable<long>* Pending() const { return pending; }

    // Fixed entries: n from 0 to 63, else 1. A read of an entry that holds
    // nothing tells the user (text 16) and gives -36.
    long WriteFixedEntry(const CMemBlock& block, unsigned long n);
    long WriteFixedEntryFromStack(CStack& stack, unsigned long n);
    long ReadFixedEntry(CMemBlock& block, unsigned long n);
    // The bytes read are pushed onto the stack; a read that fails pushes
    // nothing. The read's error, else the push's.
    long ReadFixedEntryToStack(CStack& stack, unsigned long n);

    // Pictures, stored as JPEG. The encoding comes first: a picture that
    // cannot be encoded takes no entry and changes nothing.
    long AddPicture(CImage* image, long& index);
    long ReplacePicture(CImage* image, long index, bool markModified);
    // Into the image with alpha 255; 14 for an entry that is no picture.
    long ReadPicture(CImage* image, long index);
    // Entry index + 63 of the source into the same entry here, 64 KB at a
    // time.
    long CopyEntryFrom(CImArchive& source, long index);

    // Data of kind 3 to 5 (else 14). A data entry whose writing fails is
    // freed again: no half-written entry stays.
    long AddData(const CMemBlock& block, long& index, long kind);
    long AddDataFromStack(CStack& stack, long& index);
    // The payload into the block: 14 for another kind, 6 for an entry not in
    // use, 8 for one shorter than its header.
    long ReadData(CMemBlock& block, long index, long kind);
    long ReadDataToStack(CStack& stack, long index, long kind);

    // Frees the entry and the entry its link names (both must be in use,
    // else 1); 8 for a link that names a fixed entry or the entry itself.
    long FreeEntry(long index, bool markModified);
    // Remembers the entry and its linked entry and leaves both in the file.
    long DeferFree(long index);
    // Frees every entry of the kind and marks the archive modified; the
    // first error, after trying all.
    long FreeAllOfKind(long kind);

    // The indexes of the entries of a kind, appended to the table, so that a
    // writer can free the old entries only once the new ones are written.
    long CollectEntriesOfKind(long kind, CDynTable<long>& indexes);
    // Frees each listed entry that is still in use; the first error, after
    // trying all.
    long FreeEntries(const CDynTable<long>& indexes, bool markModified);

    // The header of a picture or data entry: 0, 1 for an index below 1, 6
    // for an entry not in use, 8 for one shorter than the header, or the
    // read's error.
    long ReadHeader(long index, unsigned long& link, long& kind);

private:
    unsigned long EntryOf(long index) const { return static_cast<unsigned long>(index) + (kFixedEntries - 1); }
    long OpenOrCreate_(bool create, unsigned long creator, unsigned long type);
    long TakeFreeEntry_(unsigned long& entry);
    long WritePicture_(unsigned long entry, const CMemBlock& jpeg);
    long LinkedEntry_(unsigned long entry, unsigned long& linked);

    unsigned char valid = 0;
    unsigned char modified = 0;
    CFileSp spec;
    CCmFile* file = nullptr;
    CDynTable<long>* pending = nullptr;
};
