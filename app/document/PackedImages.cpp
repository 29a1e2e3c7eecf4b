#include "document/PackedImages.h"

#include "document/ProgramImages.h"

#include <foundation/CMemBlock.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const CDynParms kImageTableParms(0, 32, 1.0f);

CMemPool* BlockPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

// The fewest bytes a stream of that many pixels can have: each of the four
// planes needs a two-byte run for every 127 values.
uint64_t ShortestStream(uint64_t pixels) { return 8 * ((pixels + 126) / 127); }

template <class T>
void DeleteTable_(CDynTable<T*>*& images)
{
    if (!images)
        return;
    for (unsigned long i = 0; i < images->Count(); ++i)
        delete (*images)[i];
    delete images;
    images = nullptr;
}

template <class T>
T* NewImage_(unsigned long width, unsigned long height);

template <>
CImage* NewImage_<CImage>(unsigned long width, unsigned long height)
{
    return NewProgramImage(width, height);
}

template <>
CRefImage* NewImage_<CRefImage>(unsigned long width, unsigned long height)
{
    return CRefImage::New(width, height);
}

template <class T>
long Unpack_(CDynTable<T*>*& images, const CMemBlock& block, bool append)
{
    if (!append || !images) {
        DeleteTable_(images);
        images = new CDynTable<T*>(kImageTableParms);
        if (!images || !images->IsValid()) {
            DeleteTable_(images);
            return kUlvraErrOutOfMemory;
        }
    }
    const uint64_t size = block.Size();
    if (size < 4)
        return kUlvraErrInvalidFormat;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.Get());
    const uint64_t n = UlvraGetBE32_(bytes);
    if (n == 0)
        return kUlvraNoError;
    uint64_t offset = kPackedHeaderSize + kPackedEntrySize * n;
    if (offset > size)
        return kUlvraErrGeneric;
    for (uint64_t k = 0; k < n; ++k) {
        const unsigned char* entry = bytes + 4 + kPackedEntrySize * k;
        const uint64_t width = UlvraGetBE32_(entry), height = UlvraGetBE32_(entry + 4);
        const uint64_t length = UlvraGetBE32_(entry + 8);
        if (width == 0 || height == 0 || width > kPackedMaxSide || height > kPackedMaxSide ||
            width * height > kPackedMaxPixels || length > size - offset || length < ShortestStream(width * height))
            return kUlvraErrInvalidFormat;
        std::unique_ptr<T> image(NewImage_<T>(static_cast<unsigned long>(width), static_cast<unsigned long>(height)));
        if (!image)
            return kUlvraErrOutOfMemory;
        if (long err = CImage::ARLEExpand(image.get(), bytes + offset, static_cast<unsigned long>(length)))
            return err;
        T* made = image.get();
        if (!images->AddItems(&made, 1))
            return kUlvraErrOutOfMemory;
        image.release();
        offset += length;
    }
    return kUlvraNoError;
}

}  // namespace

long PackImages(CMemBlock& block, const CDynTable<CImage*>* images)
{
    if (!images || images->Count() == 0)
        return kUlvraNoError;
    const unsigned long n = images->Count();
    uint64_t largest = 0;
    for (unsigned long k = 0; k < n; ++k) {
        CImage* image = (*images)[k];
        if (!image || !image->IsValid())
            return kUlvraErrInvalidParameter;
        const uint64_t pixels = uint64_t(image->Width()) * image->Height();
        largest = pixels > largest ? pixels : largest;
    }
    const uint64_t table = kPackedHeaderSize + kPackedEntrySize * uint64_t(n);
    if (table > 0xFFFFFFFFull || largest > kPackedMaxPixels)
        return kUlvraErrInvalidParameter;
    if (block.Size() < table && !block.Resize(static_cast<unsigned long>(table), true))
        return kUlvraErrOutOfMemory;
    // Zeroed table: the spare word stays 0.
    std::memset(block.Get(), 0, static_cast<size_t>(table));
    UlvraPutBE32_(reinterpret_cast<unsigned char*>(block.Get()), uint32_t(n));
    CMemBlock buffer(CImage::ARLEMaxBytes(static_cast<unsigned long>(largest)), BlockPool());
    if (!buffer.IsValid())
        return kUlvraErrOutOfMemory;
    uint64_t offset = table;
    for (unsigned long k = 0; k < n; ++k) {
        CImage* image = (*images)[k];
        unsigned long length = 0;
        if (long err = CImage::ARLECompress(image, reinterpret_cast<unsigned char*>(buffer.Get()), length))
            return err;
        const uint64_t needed = offset + length;
        if (needed > 0xFFFFFFFFull)
            return kUlvraErrInvalidSize;
        if (block.Size() < needed) {
            const uint64_t grown = uint64_t(block.Size()) * 3 / 2;
            const uint64_t size = grown > needed && grown <= 0xFFFFFFFFull ? grown : needed;
            if (!block.Resize(static_cast<unsigned long>(size), true))
                return kUlvraErrOutOfMemory;
        }
        std::memcpy(block.Get() + offset, buffer.Get(), length);
        unsigned char* entry = reinterpret_cast<unsigned char*>(block.Get()) + 4 + kPackedEntrySize * k;
        UlvraPutBE32_(entry, uint32_t(image->Width()));
        UlvraPutBE32_(entry + 4, uint32_t(image->Height()));
        UlvraPutBE32_(entry + 8, uint32_t(length));
        offset = needed;
    }
    // Only the packed bytes go to the file: a longer block would store its
    // slack with them.
    if (block.Size() > offset && !block.Resize(static_cast<unsigned long>(offset), true))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

long UnpackImages(CDynTable<CImage*>*& images, const CMemBlock& block, bool append)
{
    return Unpack_(images, block, append);
}

long UnpackRefImages(CDynTable<CRefImage*>*& images, const CMemBlock& block, bool append)
{
    return Unpack_(images, block, append);
}

void DeleteImageTable(CDynTable<CImage*>*& images) { DeleteTable_(images); }

void DeleteImageTable(CDynTable<CRefImage*>*& images) { DeleteTable_(images); }
