#include "formats/CImPhotoShopFile.h"

#include "formats/CRLCompression.h"
#include "formats/OmbrixDataBlock.h"
#include "formats/OmbrixRowExpanders.h"

#include "foundation/CMemBlock.h"
#include "foundation/UlvraByteOrder.h"
#include "foundation/UlvraErrors.h"

#include <cstring>

namespace {

constexpr uint16_t kResolutionResource = 1005;
constexpr uint64_t kColourTableBytes = 768;

// Index 0 white, 1 black: a set bit is a black pixel.
const unsigned char kBitmapPalette[8] = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};

}  // namespace

CImPhotoShopFile::CImPhotoShopFile(const CFileSp& file, long rowsPerRead) : CImFile(file, rowsPerRead)
{
    if (Open(kRead) == 0) {
        fileType = kPhotoShopType;
        valid = 1;
    }
}

CImPhotoShopFile::~CImPhotoShopFile()
{
    delete colourTable;
    delete rowCounts;
    delete rowOffsets;
    delete packed;
    for (CMemBlock* plane : planes)
        delete plane;
    if (IsOpen())
        Close();
}

uint64_t CImPhotoShopFile::RowBytes() const
{
    const uint64_t w = static_cast<uint64_t>(width);
    return colourMode == kModeBitmap ? (w + 7) / 8 : w * static_cast<uint64_t>(sampleBytes);
}

long CImPhotoShopFile::PlanesUsed() const
{
    if (colourMode == kModeBitmap)
        return 1;
    if (colourMode == kModeRGB)
        return channels;
    return channels < 2 ? channels : 2;
}

// Resources are walked in 64 bits, each step past its own head, so a size
// near 4 GB can neither wrap the position back nor stop the walk from
// moving on. Names are Pascal strings padded to even, as is every
// resource's data.
long CImPhotoShopFile::WalkResources(uint64_t start, uint64_t length)
{
    const uint64_t end = start + length;
    uint64_t at = start;
    while (at + 12 <= end) {
        unsigned char head[12];
        unsigned long got = 0;
        if (long err = SetFilePosAndRead(static_cast<unsigned long>(at), reinterpret_cast<char*>(head), 12, got))
            return err;
        const uint64_t nameBytes = (static_cast<uint64_t>(head[6]) + 2) & ~uint64_t(1);
        const uint64_t sizeAt = at + 6 + nameBytes;
        if (sizeAt + 4 > end)
            break;
        uint32_t size = UlvraGetBE32_(head + 8);
        if (head[6] != 0) {
            unsigned char field[4];
            if (long err = SetFilePosAndRead(static_cast<unsigned long>(sizeAt), reinterpret_cast<char*>(field), 4,
                                             got))
                return err;
            size = UlvraGetBE32_(field);
        }
        const uint64_t dataAt = sizeAt + 4;
        if (std::memcmp(head, "8BIM", 4) == 0 && UlvraGetBE16_(head + 4) == kResolutionResource && size >= 16 &&
            dataAt + 16 <= end) {
            unsigned char info[16];
            if (long err = SetFilePosAndRead(static_cast<unsigned long>(dataAt), reinterpret_cast<char*>(info), 16,
                                             got))
                return err;
            hdpi = static_cast<float>(static_cast<int32_t>(UlvraGetBE32_(info))) / 65536.0f;
            vdpi = static_cast<float>(static_cast<int32_t>(UlvraGetBE32_(info + 8))) / 65536.0f;
            return 0;
        }
        at = dataAt + size + (size & 1u);
    }
    return 0;
}

long CImPhotoShopFile::ParseFile(long mode)
{
    if (!valid || !IsOpen())
        return kUlvraErrUnexpectedStatus;
    parseMode = static_cast<unsigned char>(mode);
    parsed = 0;
    hdpi = vdpi = 0;
    unsigned char header[kHeaderBytes];
    unsigned long got = 0;
    if (SetFilePosAndRead(0, reinterpret_cast<char*>(header), kHeaderBytes, got) != 0)
        return kUlvraErrIO;
    if (std::memcmp(header, "8BPS", 4) != 0)
        return kUlvraErrInvalidFormat;
    // Version 2 (the large document format) widens fields this reader
    // takes at 32 bits.
    if (UlvraGetBE16_(header + 4) != 1)
        return kUlvraErrInvalidFormat;
    const long fileChannelCount = UlvraGetBE16_(header + 12);
    const uint32_t h = UlvraGetBE32_(header + 14);
    const uint32_t w = UlvraGetBE32_(header + 18);
    const long depth = UlvraGetBE16_(header + 22);
    const long colour = UlvraGetBE16_(header + 24);
    if (fileChannelCount < 1 || fileChannelCount > kMaxChannels)
        return kUlvraErrInvalidFormat;
    if (colour > kModeRGB)
        return kUlvraErrInvalidFormat;
    // Samples are bits in bitmap mode, bytes or big-endian 16-bit values in
    // greyscale and RGB (of which the high byte is delivered), bytes in
    // indexed mode (a colour table has 256 entries). Any other depth would
    // come out as a wrong picture.
    const bool depthRead = colour == kModeBitmap ? depth == 1
                           : colour == kModeIndexed ? depth == 8
                                                    : depth == 8 || depth == 16;
    if (!depthRead)
        return kUlvraErrInvalidFormat;
    if (w > static_cast<uint32_t>(kMaxSide) || h > static_cast<uint32_t>(kMaxSide))
        return kUlvraErrInvalidFormat;
    if (long err = CheckPictureSize(static_cast<long>(w), static_cast<long>(h)))
        return err;
    width = nativeWidth = static_cast<long>(w);
    height = nativeHeight = static_cast<long>(h);
    colourMode = colour;
    sampleBytes = depth == 16 ? 2 : 1;
    fileChannels = fileChannelCount;
    channels = fileChannelCount > 4 ? 4 : fileChannelCount;
    storedBitDepth = 8 * channels;

    unsigned char field[4];
    uint64_t at = kHeaderBytes;
    if (long err = SetFilePosAndRead(static_cast<unsigned long>(at), reinterpret_cast<char*>(field), 4, got))
        return err;
    colourDataLength = UlvraGetBE32_(field);
    at += 4 + colourDataLength;
    if (long err = SetFilePosAndRead(static_cast<unsigned long>(at), reinterpret_cast<char*>(field), 4, got))
        return err;
    const uint64_t resources = UlvraGetBE32_(field);
    at += 4;
    if (long err = WalkResources(at, resources))
        return err;
    at += resources;
    if (long err = SetFilePosAndRead(static_cast<unsigned long>(at), reinterpret_cast<char*>(field), 4, got))
        return err;
    at += 4 + static_cast<uint64_t>(UlvraGetBE32_(field));
    if (long err = SetFilePosAndRead(static_cast<unsigned long>(at), reinterpret_cast<char*>(field), 2, got))
        return err;
    compression = UlvraGetBE16_(field);
    if (compression > 1)
        return kUlvraErrInvalidFormat;
    dataStart = at + 2;

    if (parseMode == 1) {
        parsed = 1;
        return 0;
    }
    if (long err = PrepareRows())
        return err;
    parsed = 1;
    return 0;
}

long CImPhotoShopFile::PrepareRows()
{
    if (rowsPerRead == 0)
        rowsPerRead = height;
    bandRows = rowsPerRead < height ? rowsPerRead : height;
    const uint64_t rowBytes = RowBytes();
    for (long k = 0; k < 4; ++k) {
        delete planes[k];
        planes[k] = nullptr;
        if (k < PlanesUsed() && !(planes[k] = NewOmbrixDataBlock(rowBytes * static_cast<uint64_t>(bandRows))))
            return kUlvraErrOutOfMemory;
    }
    if (colourMode == kModeIndexed && colourDataLength == kColourTableBytes) {
        delete colourTable;
        if (!(colourTable = NewOmbrixDataBlock(kColourTableBytes)))
            return kUlvraErrOutOfMemory;
        unsigned long got = 0;
        if (SetFilePosAndRead(kHeaderBytes + 4, colourTable->Get(), kColourTableBytes, got) != 0)
            return kUlvraErrIO;
    }
    if (compression == 0)
        return 0;

    // One byte count per row of every channel; rows are found by the sums,
    // so any band can be read without decoding the rows before it.
    const uint64_t entries = static_cast<uint64_t>(height) * static_cast<uint64_t>(channels);
    delete rowCounts;
    delete rowOffsets;
    delete packed;
    rowCounts = NewOmbrixDataBlock(entries * 2);
    rowOffsets = NewOmbrixDataBlock(entries * 8);
    // The bytes a row can use: past 2 x its length every row is full, so a
    // larger count is never read beyond that.
    packed = NewOmbrixDataBlock(2 * rowBytes);
    if (!rowCounts || !rowOffsets || !packed)
        return kUlvraErrOutOfMemory;
    unsigned long got = 0;
    if (SetFilePosAndRead(static_cast<unsigned long>(dataStart), rowCounts->Get(),
                          static_cast<unsigned long>(entries * 2), got) != 0)
        return kUlvraErrIO;
    uint16_t* counts = reinterpret_cast<uint16_t*>(rowCounts->Get());
    uint64_t* offsets = reinterpret_cast<uint64_t*>(rowOffsets->Get());
    uint64_t at = dataStart + static_cast<uint64_t>(height) * static_cast<uint64_t>(fileChannels) * 2;
    for (uint64_t i = 0; i < entries; ++i) {
        counts[i] = UlvraGetBE16_(reinterpret_cast<const unsigned char*>(counts + i));
        offsets[i] = at;
        at += counts[i];
    }
    return 0;
}

long CImPhotoShopFile::DecodePackBitsRow(const unsigned char* source, unsigned char* row, unsigned short count)
{
    if (parseMode == 1 || !source || !row || count == 0)
        return kUlvraErrUnexpectedStatus;
    return DecodePackBits(source, count, row, static_cast<size_t>(RowBytes()));
}

long CImPhotoShopFile::ReadPackedRow(long channel, long row, unsigned char* out)
{
    if (!rowCounts || !rowOffsets || !packed)
        return kUlvraErrUnexpectedStatus;
    const size_t index = static_cast<size_t>(channel) * static_cast<size_t>(height) + static_cast<size_t>(row);
    const uint16_t count = reinterpret_cast<const uint16_t*>(rowCounts->Get())[index];
    const uint64_t offset = reinterpret_cast<const uint64_t*>(rowOffsets->Get())[index];
    if (count == 0)
        return kUlvraErrUnexpectedStatus;
    const unsigned long want = count < packed->Size() ? count : packed->Size();
    unsigned long got = 0;
    if (long err = SetFilePosIfNecessaryAndRead(static_cast<unsigned long>(offset), packed->Get(), want, got))
        return err;
    return DecodePackBitsRow(reinterpret_cast<const unsigned char*>(packed->Get()), out,
                             static_cast<unsigned short>(want));
}

long CImPhotoShopFile::ReadPlanes(long first, long count)
{
    const uint64_t rowBytes = RowBytes();
    for (long k = 0; k < PlanesUsed(); ++k) {
        unsigned char* plane = reinterpret_cast<unsigned char*>(planes[k]->Get());
        if (compression == 0) {
            const uint64_t offset =
                dataStart + (static_cast<uint64_t>(first) + static_cast<uint64_t>(k) * static_cast<uint64_t>(height)) *
                                rowBytes;
            unsigned long got = 0;
            if (SetFilePosIfNecessaryAndRead(static_cast<unsigned long>(offset), reinterpret_cast<char*>(plane),
                                             static_cast<unsigned long>(rowBytes * static_cast<uint64_t>(count)),
                                             got) != 0)
                return kUlvraErrIO;
            continue;
        }
        for (long i = 0; i < count; ++i)
            if (long err = ReadPackedRow(k, first + i, plane + static_cast<uint64_t>(i) * rowBytes))
                return err;
    }
    return 0;
}

void CImPhotoShopFile::AssembleRow(long i, unsigned char* d) const
{
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(RowBytes());
    // A 16-bit sample is big-endian: its high byte comes first.
    const size_t step = static_cast<size_t>(sampleBytes);
    const unsigned char* p0 = reinterpret_cast<const unsigned char*>(planes[0]->Get()) + at;
    if (colourMode == kModeBitmap) {
        // Indices first, at the start of the row, then widened in place.
        Expand1BitToIndices(width, p0, d);
        ExpandIndicesThroughPalette(width, kBitmapPalette, d, d);
        return;
    }
    const long alphaPlane = colourMode == kModeRGB ? 3 : 1;
    const unsigned char* alpha =
        alphaPlane < PlanesUsed() ? reinterpret_cast<const unsigned char*>(planes[alphaPlane]->Get()) + at : nullptr;
    if (colourMode == kModeRGB) {
        const unsigned char* p1 = reinterpret_cast<const unsigned char*>(planes[1]->Get()) + at;
        const unsigned char* p2 = reinterpret_cast<const unsigned char*>(planes[2]->Get()) + at;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x, d += 4) {
            d[0] = p2[x * step];
            d[1] = p1[x * step];
            d[2] = p0[x * step];
            d[3] = alpha ? alpha[x * step] : 0;
        }
        return;
    }
    const unsigned char* table =
        colourMode == kModeIndexed ? reinterpret_cast<const unsigned char*>(colourTable->Get()) : nullptr;
    for (size_t x = 0; x < static_cast<size_t>(width); ++x, d += 4) {
        const unsigned v = p0[x * step];
        d[0] = table ? table[512 + v] : static_cast<unsigned char>(v);
        d[1] = table ? table[256 + v] : static_cast<unsigned char>(v);
        d[2] = table ? table[v] : static_cast<unsigned char>(v);
        d[3] = alpha ? alpha[x * step] : 0;
    }
}

long CImPhotoShopFile::ReadRows(char* destination, long stride)
{
    if (parseMode == 1 || !valid || !parsed || !IsOpen())
        return kUlvraErrUnexpectedStatus;
    if (nextScanLine >= height || !destination || stride < width * 4)
        return kUlvraErrUnexpectedStatus;
    long n = height - nextScanLine;
    if (rowsPerRead < n)
        n = rowsPerRead;
    if (n <= 0 || n > bandRows)
        return kUlvraErrUnexpectedStatus;
    if (colourMode == kModeBitmap && fileChannels != 1)
        return kUlvraErrInvalidFormat;
    if (colourMode == kModeRGB && channels < 3)
        return kUlvraErrInvalidFormat;
    if (colourMode == kModeIndexed && (colourDataLength != kColourTableBytes || !colourTable))
        return kUlvraErrInvalidFormat;

    const long first = nextScanLine;
    if (colourMode == kModeBitmap && compression == 1) {
        // A damaged row of a bitmap leaves its destination row as it was.
        unsigned char* plane = reinterpret_cast<unsigned char*>(planes[0]->Get());
        for (long i = 0; i < n; ++i)
            if (ReadPackedRow(0, first + i, plane + static_cast<size_t>(i) * static_cast<size_t>(RowBytes())) == 0)
                AssembleRow(i, reinterpret_cast<unsigned char*>(destination) + static_cast<ptrdiff_t>(i) * stride);
    } else {
        if (long err = ReadPlanes(first, n))
            return err;
        for (long i = 0; i < n; ++i)
            AssembleRow(i, reinterpret_cast<unsigned char*>(destination) + static_cast<ptrdiff_t>(i) * stride);
    }
    nextScanLine += n;
    if (nextScanLine >= height)
        done = 1;
    return 0;
}

long CImPhotoShopFile::SkipRows(long count) { return SkipRowsCommon(count); }

CImFile* NewPhotoShopReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CImPhotoShopFile(file, rowsPerRead);
}
