#include "CImJpegFile.h"

#include "foundation/CMemBlock.h"
#include "foundation/CMemPool.h"
#include "foundation/UlvraErrors.h"

#include <cstring>

namespace {
constexpr long kJpegType = 0x4A504547;  // 'JPEG'
}

CImJpegFile::CImJpegFile(const CFileSp& file, long rowsPerRead, unsigned long memoryLength,
                         const void* memoryAddress)
    : CImFile(file, rowsPerRead)
{
    std::memset(&decompressor, 0, sizeof decompressor);
    std::memset(&scanLimit, 0, sizeof scanLimit);
    fileType = kJpegType;
    if (memoryLength != 0 && memoryAddress != nullptr) {
        this->memoryLength = memoryLength;
        this->memoryAddress = memoryAddress;
        valid = 1;
    } else if (Open(kRead) == 0) {
        valid = 1;
    }
}

CImJpegFile::~CImJpegFile()
{
    if (decompressorAlive) {
        // All rows read: let libjpeg read to the end of the stream. A part
        // read picture is simply dropped; destroying aborts the decoding.
        if (nextScanLine >= height)
            JpegGuarded(errorRecord, [this] { jpeg_finish_decompress(&decompressor); });
        DestroyDecompressor_();
    }
    if (IsOpen())
        Close();
    ReleaseRowBuffer_();
}

void CImJpegFile::ReleaseRowBuffer_()
{
    delete rowBuffer;
    rowBuffer = nullptr;
}

void CImJpegFile::DestroyDecompressor_()
{
    decompressorAlive = 0;
    JpegGuarded(errorRecord, [this] { jpeg_destroy_decompress(&decompressor); });
}

long CImJpegFile::Abandon_()
{
    long fileError = errorRecord.fileError;
    DestroyDecompressor_();
    if (IsOpen())
        Close();
    ReleaseRowBuffer_();
    parsed = 0;
    return fileError ? fileError : kUlvraErrInvalidFormat;
}

long CImJpegFile::ParseFile(long mode)
{
    if (!valid || (!IsOpen() && !HasMemorySource()) || decompressorAlive)
        return kUlvraErrUnexpectedStatus;
    parseMode = static_cast<unsigned char>(mode);

    SetUpJpegErrorRecord(errorRecord, reinterpret_cast<j_common_ptr>(&decompressor));
    decompressorAlive = 1;
    int header = 0;
    int failed = JpegGuarded(errorRecord, [this, &header] {
        jpeg_create_decompress(&decompressor);
        InstallJpegSource(&decompressor, this, memoryLength, memoryAddress, &errorRecord);
        InstallJpegScanLimit(&decompressor, &scanLimit);
        header = jpeg_read_header(&decompressor, FALSE);
    });
    if (failed || header != JPEG_HEADER_OK)
        return Abandon_();

    // Refused before libjpeg allocates anything for the picture.
    if (long err = CheckPictureSize(static_cast<long>(decompressor.image_width),
                                    static_cast<long>(decompressor.image_height))) {
        Abandon_();
        return err;
    }
    if (decompressor.num_components != 1 && decompressor.num_components != 3) {
        Abandon_();
        return kUlvraErrInvalidFormat;
    }

    if (JpegGuarded(errorRecord, [this] { jpeg_start_decompress(&decompressor); }))
        return Abandon_();

    width = nativeWidth = static_cast<long>(decompressor.output_width);
    height = nativeHeight = static_cast<long>(decompressor.output_height);
    components = static_cast<unsigned char>(decompressor.output_components);
    storedBitDepth = 8L * decompressor.num_components;
    switch (decompressor.density_unit) {
    case 1:
        hdpi = decompressor.X_density;
        vdpi = decompressor.Y_density;
        break;
    case 2:
        hdpi = decompressor.X_density * 2.54f;
        vdpi = decompressor.Y_density * 2.54f;
        break;
    default:
        hdpi = vdpi = 72.0f;
        break;
    }

    rowBytes = static_cast<unsigned long>(components) * static_cast<unsigned long>(width);
    rowBuffer = new CMemBlock(rowBytes, CMemPool::Data());
    if (!rowBuffer || !rowBuffer->IsValid()) {
        ReleaseRowBuffer_();
        return kUlvraErrOutOfMemory;
    }
    if (rowsPerRead == 0)
        rowsPerRead = height;
    parsed = 1;
    return 0;
}

long CImJpegFile::DecodeRows_(char* destination, long stride, long count)
{
    JSAMPROW row = reinterpret_cast<JSAMPROW>(rowBuffer->Get());
    const long pixels = width;
    const bool grey = components == 1;
    int failed = JpegGuarded(errorRecord, [&] {
        for (long r = 0; r < count; ++r) {
            jpeg_read_scanlines(&decompressor, &row, 1);
            if (!destination)
                continue;
            unsigned char* d = reinterpret_cast<unsigned char*>(destination + r * stride);
            const unsigned char* s = row;
            // Byte 3 (alpha) of every pixel is the caller's and stays.
            if (grey) {
                for (long i = 0; i < pixels; ++i, d += 4)
                    d[0] = d[1] = d[2] = s[i];
            } else {
                for (long i = 0; i < pixels; ++i, d += 4, s += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            }
        }
    });
    if (failed)
        return Abandon_();
    nextScanLine += count;
    if (nextScanLine >= height)
        done = 1;
    return 0;
}

long CImJpegFile::ReadRows(char* destination, long stride)
{
    if (parseMode == 1)
        return 0;
    if (!parsed || !decompressorAlive)
        return kUlvraErrUnexpectedStatus;
    if (nextScanLine >= height || !destination || stride < width * 4 || rowsPerRead <= 0)
        return kUlvraErrUnexpectedStatus;
    long n = rowsPerRead;
    if (n > height - nextScanLine)
        n = height - nextScanLine;
    return DecodeRows_(destination, stride, n);
}

long CImJpegFile::SkipRows(long count)
{
    if (parseMode == 1 || !valid || !parsed || !decompressorAlive || (!IsOpen() && !HasMemorySource()))
        return 0;
    if (count <= 0 || nextScanLine >= height)
        return 0;
    if (count > height - nextScanLine)
        count = height - nextScanLine;
    return DecodeRows_(nullptr, 0, count);
}

CImFile* NewJpegReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CImJpegFile(file, rowsPerRead);
}

CImFile* NewJpegReaderFromMemory(CMemBlock* block, long rowsPerRead, long)
{
    if (!block)
        return nullptr;
    CFileSp none;
    return new CImJpegFile(none, rowsPerRead, block->Size(), block->Get());
}
