/*
 * Keeps pictures, data blocks and a reserved range of fixed entries as numbered entries of one
 * CCmFile. Fixed entries are raw bytes addressed by entry number; pictures and data are addressed
 * by an index counted from 1, where index 1 is entry kFixedEntries, and begin with a header
 * holding a link and a kind. Writers take or reuse an entry, allocate it to size and then write;
 * readers check the header before they touch the payload. A header may link to a second entry,
 * which is freed along with the first. Changes that set the modified flag make the destructor
 * rebuild the file after closing it.
 */
#include "document/CImArchive.h"

#include "document/ArchiveJpeg.h"
#include "shell/AppString.h"

#include <foundation/CAppl.h>
#include <foundation/CCmFile.h>
#include <foundation/CMemBlock.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

namespace {

constexpr long kEmptyFixedEntryText = 16;

// Falls back to the object pool when there is no data pool, so the buffers below do not depend on
// the data pool having been set up.
CMemPool* BlockPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

// Data may be stored under kinds 3, 4 and 5 only: 2 or 6 makes AddData and ReadData return
// kUlvraErrUnexpectedType before the file is touched.
bool DataKind(long kind) { return kind >= 3 && kind <= 5; }

// The link goes big-endian into bytes 0 to 3 and the kind into bytes 4 to 7, the places ReadHeader
// takes them from; the rest of the header stays zero. kHeaderSize must therefore be at least 8.
// Both callers pass link 0, so an entry written through them has no linked entry.
void PutHeader(unsigned char* header, unsigned long link, long kind)
{
    std::memset(header, 0, CImArchive::kHeaderSize);
    UlvraPutBE32_(header, uint32_t(link));
    UlvraPutBE32_(header + 4, uint32_t(kind));
}

// The user hears of a fixed entry that holds nothing: the page cannot be
// read whole.
void TellEmptyEntry()
{
    CAppl* appl = CAppl::Appl();
    const char* text = AppString(kEmptyFixedEntryText);
    // Without an application or a text the notice is skipped; ReadFixedEntry returns its error
    // either way.
    if (appl && text && *text)
        appl->NotifyError(text);
}

}  // namespace

CImArchive::CImArchive(const CFileSp& archiveSpec, bool create, unsigned long creator, unsigned long type)
    : spec(archiveSpec)
{
    file = new CCmFile(spec);
    pending = new CDynTable<long>(CDynParms(0, 32, 1.0f));
    // Without its table the archive gives up here, before the file is opened or created.
    if (!file || !pending || !pending->IsValid())
        return;
    const long err = OpenOrCreate_(create, creator, type);
    valid = err == kUlvraNoError;
}

// Opens an existing file in the caller's mode and never creates one, so the fixed entries are not
// set up here.
CImArchive::CImArchive(const CFileSp& archiveSpec, long mode) : spec(archiveSpec)
{
    file = new CCmFile(spec);
    pending = new CDynTable<long>(CDynParms(0, 32, 1.0f));
    if (!file || !pending || !pending->IsValid())
        return;
    valid = file->Open(mode) == kUlvraNoError;
}

long CImArchive::OpenOrCreate_(bool create, unsigned long creator, unsigned long type)
{
    long err = file->Open(CFile::kReadWrite);
    if (err == kUlvraErrPermission)
        return err;
    if (err != kUlvraErrFileNotFound)
        return kUlvraNoError;
    if (!create)
        return err;
    // The two codes are replaced as a pair: a caller who gives only one of them gets both
    // defaults.
    if (!creator || !type) {
        creator = UlvraFourCC_("ORVN");
        type = UlvraFourCC_("Kshw");
    }
    if ((err = file->Create(CDynParms(4, 4, 1.0f), type, creator)))
        return err;
    if ((err = file->Open(CFile::kReadWrite)))
        return err;
    // Marks the fixed entries of a new file as used, so that the search for a free entry in
    // TakeFreeEntry_ does not hand one of them out to a picture or data block.
    for (unsigned long n = 0; n < kFixedEntries; ++n)
        if (!file->EntryIsUsed(n) && (err = file->UseEntry(n)))
            return err;
    return kUlvraNoError;
}

CImArchive::~CImArchive()
{
    if (file) {
        // The state is noted before Close because the rebuild below needs it: only a file that
        // this archive had open, and whose modified flag is set, is rebuilt, and that happens once
        // it is closed.
        const bool wasOpen = file->IsOpen();
        if (wasOpen)
            file->Close();
        if (modified && wasOpen)
            file->Rebuild(nullptr, kRebuildChunk);
    }
    delete file;
    file = nullptr;
    delete pending;
    pending = nullptr;
    valid = 0;
}

// ---- fixed entries -----------------------------------------------------------

long CImArchive::WriteFixedEntry(const CMemBlock& block, unsigned long n)
{
    if (n >= kFixedEntries)
        return kUlvraErrGeneric;
    if (!file->EntryIsUsed(n))
        if (long err = file->UseEntry(n))
            return err;
    if (long err = file->AllocateEntry(n, block.Size()))
        return err;
    // An empty block leaves the entry in use with size 0 and reports success, but ReadFixedEntry
    // will later refuse that entry with kUlvraErrIO.
    return block.Size() ? file->WriteEntry(n, block) : kUlvraNoError;
}

long CImArchive::WriteFixedEntryFromStack(CStack& stack, unsigned long n)
{
    // The range is checked before the pop, so a bad entry number leaves the stack as it was. Once
    // the pop has succeeded, a failed write does not put the bytes back.
    if (n >= kFixedEntries)
        return kUlvraErrGeneric;
    CMemBlock block(stack.Size(), BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = stack.Pop(block.Get(), block.Size()))
        return err;
    return WriteFixedEntry(block, n);
}

long CImArchive::ReadFixedEntry(CMemBlock& block, unsigned long n)
{
    if (n >= kFixedEntries)
        return kUlvraErrGeneric;
    const unsigned long size = file->EntrySize(n);
    // A fixed entry has no header to tell "empty" from "missing", so size 0 counts as a failure
    // and the user is told.
    if (size == 0) {
        TellEmptyEntry();
        return kUlvraErrIO;
    }
    if (!block.Resize(size, false))
        return kUlvraErrOutOfMemory;
    return file->ReadEntry(n, block);
}

long CImArchive::ReadFixedEntryToStack(CStack& stack, unsigned long n)
{
    CMemBlock block(0, BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    // Nothing is pushed unless the entry was read without error.
    if (long err = ReadFixedEntry(block, n))
        return err;
    return stack.Push(block.Get(), block.Size());
}

// ---- headers -------------------------------------------------------------------

long CImArchive::ReadHeader(long index, unsigned long& link, long& kind)
{
    // Both results are cleared first, so a failed call leaves link 0 and kind 0 whatever the
    // caller had put in them.
    link = 0;
    kind = 0;
    if (index < 1)
        return kUlvraErrGeneric;
    const unsigned long entry = EntryOf(index);
    if (!file->EntryIsUsed(entry))
        return kUlvraErrNotFound;
    // This check is what lets ReadPicture and ReadData subtract kHeaderSize from the entry size:
    // with a shorter entry the unsigned difference would wrap to a huge length.
    if (file->EntrySize(entry) < kHeaderSize)
        return kUlvraErrDamaged;
    unsigned char header[kHeaderSize];
    if (long err = file->ReadEntryPartial(entry, header, 0, kHeaderSize))
        return err;
    link = UlvraGetBE32_(header);
    // The step through int32_t keeps the sign where long is 64 bits wide: stored bytes FF FF FF FF
    // read as -1, not 4294967295.
    kind = static_cast<long>(static_cast<int32_t>(UlvraGetBE32_(header + 4)));
    return kUlvraNoError;
}

// The link is a raw entry number, not an index, and 0 means none. The entry is turned back into an
// index only because ReadHeader expects one. FreeEntry and ReplacePicture stop on the error before
// they have freed anything.
long CImArchive::LinkedEntry_(unsigned long entry, unsigned long& linked)
{
    linked = 0;
    unsigned long link = 0;
    long kind = 0;
    // A header that cannot be read names no linked entry.
    if (ReadHeader(static_cast<long>(entry - (kFixedEntries - 1)), link, kind))
        return kUlvraNoError;
    // Freeing a fixed entry with a picture would take the page's header or
    // element list with it.
    if (link != 0 && (link < kFixedEntries || link == entry))
        return kUlvraErrDamaged;
    linked = link;
    return kUlvraNoError;
}

// On success the entry is marked used but has no contents yet, so a caller whose write then fails
// must free it again, as AddPicture and AddData do.
long CImArchive::TakeFreeEntry_(unsigned long& entry)
{
    if (long err = file->UseFreeEntry(entry))
        return err;
    if (entry < kFixedEntries) {
        // A fixed entry that was free: give it back as it was.
        file->FreeEntry(entry);
        return kUlvraErrGeneric;
    }
    return kUlvraNoError;
}

// ---- pictures ------------------------------------------------------------------

long CImArchive::WritePicture_(unsigned long entry, const CMemBlock& jpeg)
{
    // The sum is made in 64 bits because unsigned long may have only 32: a JPEG of 0xFFFFFFFF
    // bytes plus the header would wrap to a small number there and pass the test.
    const uint64_t total = uint64_t(jpeg.Size()) + kHeaderSize;
    if (total > 0xFFFFFFFFull)
        return kUlvraErrInvalidSize;
    CMemBlock block(static_cast<unsigned long>(total), BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    auto* bytes = reinterpret_cast<unsigned char*>(block.Get());
    PutHeader(bytes, 0, kKindPicture);
    std::memcpy(bytes + kHeaderSize, jpeg.Get(), jpeg.Size());
    if (long err = file->AllocateEntry(entry, block.Size()))
        return err;
    return file->WriteEntry(entry, block);
}

long CImArchive::AddPicture(CImage* image, long& index)
{
    CMemBlock jpeg(0, BlockPool());
    if (!jpeg.IsValid())
        return kUlvraErrOutOfMemory;
    // Encoding comes before an entry is taken, so a picture that cannot be encoded leaves nothing
    // to undo in the file.
    if (long err = EncodeJpeg(image, jpeg))
        return err;
    unsigned long entry = 0;
    if (long err = TakeFreeEntry_(entry))
        return err;
    if (long err = WritePicture_(entry, jpeg)) {
        file->FreeEntry(entry);
        return err;
    }
    // Undoes the entry numbering: entry kFixedEntries becomes index 1 and the one after it index
    // 2. The caller's index is set only on success.
    index = static_cast<long>(entry - (kFixedEntries - 1));
    return kUlvraNoError;
}

long CImArchive::ReplacePicture(CImage* image, long index, bool markModified)
{
    if (index < 1)
        return kUlvraErrGeneric;
    CMemBlock jpeg(0, BlockPool());
    if (!jpeg.IsValid())
        return kUlvraErrOutOfMemory;
    // Encoded first, so that a failure here leaves the old picture and its linked entry untouched.
    if (long err = EncodeJpeg(image, jpeg))
        return err;
    const unsigned long entry = EntryOf(index);
    if (file->EntryIsUsed(entry)) {
        unsigned long linked = 0;
        if (long err = LinkedEntry_(entry, linked))
            return err;
        // The linked entry has to go now: WritePicture_ writes a header with link 0, after which
        // nothing would lead to it. A link to an entry already free is passed over, whereas
        // FreeEntry treats it as an error.
        if (linked && file->EntryIsUsed(linked))
            if (long err = file->FreeEntry(linked))
                return err;
    } else if (long err = file->UseEntry(entry)) {
        return err;
    }
    if (long err = WritePicture_(entry, jpeg))
        return err;
    if (markModified)
        modified = 1;
    return kUlvraNoError;
}

long CImArchive::ReadPicture(CImage* image, long index)
{
    if (index < 1)
        return kUlvraErrGeneric;
    unsigned long link = 0;
    long kind = 0;
    long err = ReadHeader(index, link, kind);
    // A missing entry and one too short for a header are both reported as "not a picture"; other
    // read errors pass through unchanged.
    if (err == kUlvraErrNotFound || err == kUlvraErrDamaged)
        return kUlvraErrUnexpectedType;
    if (err)
        return err;
    if (link != 0 || kind != kKindPicture)
        return kUlvraErrUnexpectedType;
    const unsigned long entry = EntryOf(index);
    CMemBlock block(file->EntrySize(entry), BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    if ((err = file->ReadEntry(entry, block)))
        return err;
    return DecodeJpeg(reinterpret_cast<const unsigned char*>(block.Get()) + kHeaderSize, block.Size() - kHeaderSize,
                      image, 255);
}

// Copies the raw bytes, header included, to the same index in this archive, so the kind is kept
// and a picture is not encoded again.
long CImArchive::CopyEntryFrom(CImArchive& source, long index)
{
    if (index < 1)
        return kUlvraErrGeneric;
    const unsigned long entry = EntryOf(index);
    if (!source.file->EntryIsUsed(entry))
        return kUlvraErrInvalidFormat;
    // Tested after the source check, so copying an archive onto itself still fails for an entry
    // that is not there.
    if (&source == this)
        return kUlvraNoError;
    CMemBlock buffer(kCopyChunk, BlockPool());
    if (!buffer.IsValid())
        return kUlvraErrOutOfMemory;
    const unsigned long size = source.file->EntrySize(entry);
    if (!file->EntryIsUsed(entry))
        if (long err = file->UseEntry(entry))
            return err;
    if (long err = file->AllocateEntry(entry, size))
        return err;
    for (unsigned long at = 0; at < size; at += kCopyChunk) {
        // The last piece is cut to what is left: an entry of two chunks and 5 bytes is copied as
        // chunk, chunk, 5. An empty entry skips the loop.
        const unsigned long n = size - at < kCopyChunk ? size - at : kCopyChunk;
        if (long err = source.file->ReadEntryPartial(entry, buffer.Get(), at, n))
            return err;
        if (long err = file->WriteEntryPartial(entry, buffer.Get(), at, n))
            return err;
    }
    return kUlvraNoError;
}

// ---- data ------------------------------------------------------------------------

long CImArchive::AddData(const CMemBlock& block, long& index, long kind)
{
    if (!DataKind(kind))
        return kUlvraErrUnexpectedType;
    const uint64_t total = uint64_t(block.Size()) + kHeaderSize;
    if (total > 0xFFFFFFFFull)
        return kUlvraErrInvalidSize;
    unsigned long entry = 0;
    if (long err = TakeFreeEntry_(entry))
        return err;
    unsigned char header[kHeaderSize];
    PutHeader(header, 0, kind);
    // Header and payload are written separately, which spares a second buffer the size of the
    // block. The first error skips the remaining steps and leads to the clean-up below.
    long err = file->AllocateEntry(entry, static_cast<unsigned long>(total));
    if (!err)
        err = file->WriteEntryPartial(entry, header, 0, kHeaderSize);
    if (!err && block.Size())
        err = file->WriteEntryPartial(entry, block.Get(), kHeaderSize, block.Size());
    if (err) {
        file->FreeEntry(entry);
        return err;
    }
    index = static_cast<long>(entry - (kFixedEntries - 1));
    return kUlvraNoError;
}

long CImArchive::AddDataFromStack(CStack& stack, long& index)
{
    CMemBlock block(stack.Size(), BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    // The stack gives up its bytes before they are stored, so they are not on it any more if
    // AddData fails.
    if (long err = stack.Pop(block.Get(), block.Size()))
        return err;
    return AddData(block, index, kKindData);
}

long CImArchive::ReadData(CMemBlock& block, long index, long kind)
{
    if (!DataKind(kind))
        return kUlvraErrUnexpectedType;
    if (index < 1)
        return kUlvraErrGeneric;
    unsigned long link = 0;
    long stored = kind;
    long err = ReadHeader(index, link, stored);
    if (err == kUlvraErrNotFound || err == kUlvraErrDamaged)
        return err;
    if (!err && stored != kind)
        return kUlvraErrUnexpectedType;
    const unsigned long entry = EntryOf(index);
    const unsigned long payload = file->EntrySize(entry) - kHeaderSize;
    if (!block.Resize(payload, false))
        return kUlvraErrOutOfMemory;
    // An entry with only a header is valid empty data, as AddData writes for an empty block; the
    // caller gets a block of size 0 and no error.
    if (payload == 0)
        return kUlvraNoError;
    return file->ReadEntryPartial(entry, block.Get(), kHeaderSize, payload);
}

long CImArchive::ReadDataToStack(CStack& stack, long index, long kind)
{
    CMemBlock block(0, BlockPool());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = ReadData(block, index, kind))
        return err;
    return stack.Push(block.Get(), block.Size());
}

// ---- freeing -------------------------------------------------------------------

long CImArchive::FreeEntry(long index, bool markModified)
{
    if (index < 1)
        return kUlvraErrGeneric;
    // Set before the entry is looked up, so the flag stays set even when the call then fails.
    if (markModified)
        modified = 1;
    const unsigned long entry = EntryOf(index);
    if (!file->EntryIsUsed(entry))
        return kUlvraErrGeneric;
    // The link is read and its entry freed first, because it is recorded only in the header of the
    // entry about to go. If the linked entry is not in use or cannot be freed, the main entry
    // stays.
    unsigned long linked = 0;
    if (long err = LinkedEntry_(entry, linked))
        return err;
    if (linked) {
        if (!file->EntryIsUsed(linked))
            return kUlvraErrGeneric;
        if (long err = file->FreeEntry(linked))
            return err;
    }
    return file->FreeEntry(entry);
}

// Only notes the entries in the pending table and frees nothing itself. The table holds raw entry
// numbers, not indexes: index 1 is noted as kFixedEntries, followed by its linked entry if there
// is one. A link that LinkedEntry_ rejects is left out, and the entry itself is still noted.
long CImArchive::DeferFree(long index)
{
    if (index < 1)
        return kUlvraErrGeneric;
    const unsigned long entry = EntryOf(index);
    unsigned long linked = 0;
    if (LinkedEntry_(entry, linked))
        linked = 0;
    const long numbers[2] = {static_cast<long>(entry), static_cast<long>(linked)};
    if (!pending->AddItems(numbers, 1) || (linked && !pending->AddItems(numbers + 1, 1)))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

long CImArchive::CollectEntriesOfKind(long kind, CDynTable<long>& indexes)
{
    if (!file->IsOpen())
        return kUlvraErrUnexpectedStatus;
    const unsigned long count = file->DirData().capacity;
    // Starts past the fixed entries, which have no header, and runs over the directory's whole
    // capacity, so unused entries have to be skipped.
    for (unsigned long entry = kFixedEntries; entry < count; ++entry) {
        if (!file->EntryIsUsed(entry))
            continue;
        const long index = static_cast<long>(entry - (kFixedEntries - 1));
        unsigned long link = 0;
        long stored = 0;
        // An entry whose header cannot be read is passed over rather than ending the search.
        if (ReadHeader(index, link, stored) || stored != kind)
            continue;
        // Matches are appended, so whatever the caller's table already held stays in front of
        // them.
        if (!indexes.AddItems(&index, 1))
            return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

long CImArchive::FreeEntries(const CDynTable<long>& indexes, bool markModified)
{
    if (markModified)
        modified = 1;
    long first = kUlvraNoError;
    for (unsigned long i = 0; i < indexes.Count(); ++i) {
        const long index = indexes[i];
        // A linked entry freed with an earlier one is gone already.
        if (index < 1 || !file->EntryIsUsed(EntryOf(index)))
            continue;
        // Passes false because the flag was already dealt with above. An error does not stop the
        // loop: if the second and fourth entries fail, the others are still freed and the second's
        // error is returned.
        const long err = FreeEntry(index, false);
        if (err && !first)
            first = err;
    }
    return first;
}

long CImArchive::FreeAllOfKind(long kind)
{
    CDynTable<long> indexes(CDynParms(0, 32, 1.0f));
    // The indexes are collected in full before anything is freed, so the search does not run over
    // entries that are disappearing. If collecting fails, nothing is freed.
    long err = indexes.IsValid() ? CollectEntriesOfKind(kind, indexes) : long(kUlvraErrOutOfMemory);
    if (!err)
        err = FreeEntries(indexes, false);
    // Set even after an error, since some entries may have been freed before it; the destructor
    // then rebuilds the file.
    modified = 1;
    return err;
}
