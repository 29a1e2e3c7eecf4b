// How an image's pixels leave memory: raw into its scratch entry with the
// geometry record beside it, as an ARLE stream, or as a compressor entry.
#include "CImArle.h"
#include "CImStateRecord.h"
#include "CImage.h"

#include "foundation/CCmFile.h"
#include "foundation/UlvraErrors.h"

#include <cstring>

namespace {

constexpr unsigned long kCompressorHeader = 64;
constexpr unsigned char kArleTag[4] = { 'a', 'r', 'l', 'e' };

} // namespace

unsigned char CImage::StorageP(CSpoolMem* object, EStorageMsg message, void* argument)
{
    CImage* image = static_cast<CImage*>(object);
    switch (message) {
    case kSpRead:
        return image->SpRead();
    case kSpWrite:
        return image->SpWrite();
    case kSpReadPost:
    case kSpWritePre:
    case kSpWritePost:
        return 0;
    case kSpRestoreFrom:
        return image->SpRestore_(static_cast<CMemBlock*>(argument));
    case kSpPreserveTo:
        return image->SpPreserve_(static_cast<CMemBlock*>(argument));
    case kSpPersistency:
        return image->SpPersistency_(static_cast<unsigned long*>(argument));
    default:
        return CSpoolMem::StorageP(object, message, argument);
    }
}

unsigned char CImage::SpRead()
{
    SetSmResult(0);
    CCmFile* file = SpoolF();
    const unsigned long entry = SpoolFRef().DataR();
    const unsigned long stored = file->EntrySize(entry);
    if (stored == 0)
        return 1;
    // An entry longer than the image, after a resize without loading, gives
    // back only the part that fits.
    const long err
        = stored > Size_() ? file->ReadEntryPartial_(entry, *this, 0, Size_()) : file->ReadEntry_(entry, *this);
    SetSmResult(err);
    return err == 0;
}

unsigned char CImage::SpWrite()
{
    SetSmResult(0);
    CCmFile* file = SpoolF();
    const unsigned long entry = SpoolFRef().DataR();
    long err = file->AllocateEntry(entry, Size_());
    if (!err)
        err = file->WriteEntry_(entry, *this);
    SetSmResult(err);
    return err == 0;
}

unsigned char CImage::SpPreserve_(CMemBlock* state)
{
    if (!state || state->Size() < CImStateRecord::kSize) {
        SetSmResult(kUlvraErrBufferSize);
        return 0;
    }
    CImStateRecord r;
    r.bytesPerUnit = BytesPerUnit();
    r.width = UnitsPerRow();
    r.bytesPerRow = BytesPerRow();
    r.height = TotalRows();
    r.origin = LogicalOrigin();
    r.active = ActiveArea();
    r.Write(reinterpret_cast<unsigned char*>(state->Get()));
    return 1;
}

unsigned char CImage::SpRestore_(CMemBlock* state)
{
    CImStateRecord r;
    const long err
        = state ? r.Read(reinterpret_cast<const unsigned char*>(state->Get()), state->Size()) : kUlvraErrInvalidFormat;
    if (err) {
        SetSmResult(err);
        return 0;
    }
    SetLogicalOrigin(r.origin);
    // With no load an absent image only records its size; the pixels come at
    // the next hold.
    return CSpoolGrid::Resize(4, r.width, r.height, r.bytesPerRow, 0, 1);
}

unsigned char CImage::SpPersistency_(unsigned long* size)
{
    if (size)
        *size = CImStateRecord::kSize;
    return 1;
}

long CImage::ARLECompress(CImage* image, unsigned char* out, unsigned long& length)
{
    CImNavigator nav(image, nullptr, 0, 0, nullptr);
    if (!nav.IsValid())
        return kUlvraErrOutOfMemory;
    length = 0;
    if (image->BytesPerRow() != image->UnitsPerRow() * 4)
        return kUlvraErrInvalidFormat;
    length = CImArle::Compress(
        reinterpret_cast<CImVector*>(image->Get()), image->UnitsPerRow() * image->TotalRows(), nav.View(), out);
    return kUlvraNoError;
}

long CImage::ARLEExpand(CImage* image, const unsigned char* stream, unsigned long length)
{
    if (image->BytesPerRow() != image->UnitsPerRow() * 4)
        return kUlvraErrInvalidFormat;
    // Held, and marked changed, before decoding: a caller who forgot the
    // hold gets the pixels kept rather than a write through a null block.
    CImNavigator nav(image, nullptr, 1, 0, nullptr);
    if (!nav.IsValid())
        return kUlvraErrOutOfMemory;
    const long err = CImArle::ExpandPlanes(
        reinterpret_cast<CImVector*>(image->Get()), image->UnitsPerRow() * image->TotalRows(), stream, length);
    if (err)
        return err;
    CImArle::Recorrelate(nav.View());
    return kUlvraNoError;
}

unsigned char CImage::CompressorWrite_()
{
    SetSmResult(0);
    const unsigned long most = ARLEMaxBytes(UnitsPerRow() * TotalRows());
    CMemBlock block(most + kCompressorHeader, CMemPool::Data());
    if (!block.IsValid()) {
        SetSmResult(kUlvraErrOutOfMemory);
        return 0;
    }
    unsigned char* bytes = reinterpret_cast<unsigned char*>(block.Get());
    std::memcpy(bytes, kArleTag, sizeof kArleTag);
    unsigned long length = 0;
    if (const long code = ARLECompress(this, bytes + kCompressorHeader, length)) {
        SetSmResult(code);
        return 0;
    }
    CCmFile* file = SpoolF();
    const unsigned long entry = SpoolFRef().DataR();
    long err = 0;
    if (kCompressorHeader + length == Size_()) {
        // A reader takes an entry of the raw length for raw pixels, so this
        // one stream length goes out raw.
        err = file->AllocateEntry(entry, Size_());
        if (!err) {
            if (!FlipFormat())
                err = SmResult() ? SmResult() : kUlvraErrOutOfMemory;
            else {
                err = file->WriteEntry_(entry, *this);
                FlipFormat();
            }
        }
    } else {
        err = file->AllocateEntry(entry, kCompressorHeader + length);
        if (!err)
            err = file->WriteEntry_(entry, block);
    }
    SetSmResult(err);
    return err == 0;
}

unsigned char CImage::CompressorRead_(unsigned long entryLength)
{
    SetSmResult(0);
    CCmFile* file = SpoolF();
    const unsigned long entry = SpoolFRef().DataR();
    if (entryLength == Size_()) {
        const long err = file->ReadEntry_(entry, *this);
        SetSmResult(err);
        if (err)
            return 0;
        return FlipFormat();
    }
    if (entryLength < kCompressorHeader) {
        SetSmResult(kUlvraErrInvalidFormat);
        return 0;
    }
    CMemBlock block(entryLength, CMemPool::Data());
    if (!block.IsValid()) {
        SetSmResult(kUlvraErrOutOfMemory);
        return 0;
    }
    long err = file->ReadEntry(entry, block);
    if (!err) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(block.Get());
        // The entry's length bounds the stream: a damaged one stops at its end.
        err = std::memcmp(bytes, kArleTag, sizeof kArleTag) == 0
            ? ARLEExpand(this, bytes + kCompressorHeader, entryLength - kCompressorHeader)
            : kUlvraErrInvalidFormat;
    }
    SetSmResult(err);
    return err == 0;
}

unsigned char CImage::FlipFormat()
{
    if (UnitsPerRow() == 0 || TotalRows() == 0)
        return 1;
    const CiRect whole = TotalArea();
    CImNavigator nav(this, &whole, 0, 0, nullptr);
    if (!nav.IsValid())
        return 0;
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y) {
        uint32_t* row = v.Words(y);
        for (unsigned long x = 0; x < v.width; ++x)
            row[x] = __builtin_bswap32(row[x]);
    }
    return 1;
}
