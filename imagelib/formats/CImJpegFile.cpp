#include "formats/CImJpegFile.h"

#include "formats/OmbrixSampledRows.h"
#include "frame/OmbrixUtilities.h"

#include "foundation/CMemBlock.h"
#include "foundation/CMemPool.h"
#include "foundation/UlvraErrors.h"
#include "imaging/CImSimd.h"
#include "imaging/CImWideKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Rows go from libjpeg-turbo straight into the picture as blue, green, red
// and an opaque fourth byte; the reduced read skips rows inside libjpeg.
#ifndef JCS_EXTENSIONS
#error "the JPEG reader needs libjpeg-turbo (blue-first output, row skipping)"
#endif

namespace {

constexpr long kJpegType = 0x4A504547;  // 'JPEG'

// Rows scanned for their alpha, decoded and mended as one band: small
// enough to stay in the core's cache between the three passes.
constexpr long kBandRows = 4;

// What the alpha of a band of destination rows needs once libjpeg wrote an
// opaque fourth byte over it.
enum class EAlpha { kOpaque, kUniform, kMixed };

struct SAlphaScan {
    EAlpha kind;
    uint32_t value;  // the uniform alpha, in place (bits 24-31)
};

SAlphaScan ScanAlpha(const char* first, long stride, long rows, long pixels)
{
    // The scan is most of what a kept picture costs beyond libjpeg's own
    // work, so it takes the widest vectors there are.
    const CImWideKernels* wide = CImSimd::Kernels();
    uint32_t all = 0xFFFFFFFFu, any = 0;
    for (long r = 0; r < rows; ++r) {
        const auto* row = reinterpret_cast<const uint32_t*>(first + r * stride);
        const long done = wide ? long(wide->andOr(row, size_t(pixels), &all, &any)) : 0;
        for (long i = done; i < pixels; ++i) {
            all &= row[i];
            any |= row[i];
        }
    }
    all &= 0xFF000000u;
    any &= 0xFF000000u;
    if (all == 0xFF000000u)
        return {EAlpha::kOpaque, all};
    if (all == any)
        return {EAlpha::kUniform, all};
    return {EAlpha::kMixed, 0};
}

void SetAlpha(char* row, long pixels, uint32_t alpha)
{
    auto* p = reinterpret_cast<uint32_t*>(row);
    const CImWideKernels* wide = CImSimd::Kernels();
    // A full step towards the colour on the alpha byte alone is the colour's alpha.
    const long done = wide ? long(wide->lerpColour(p, size_t(pixels), alpha, 256, 0xFF000000u, 0x00FFFFFFu)) : 0;
    for (long i = done; i < pixels; ++i)
        p[i] = (p[i] & 0x00FFFFFFu) | alpha;
}

void SaveAlpha(const char* row, long pixels, unsigned char* alpha)
{
    const auto* p = reinterpret_cast<const uint32_t*>(row);
    for (long i = 0; i < pixels; ++i)
        alpha[i] = static_cast<unsigned char>(p[i] >> 24);
}

void RestoreAlpha(char* row, long pixels, const unsigned char* alpha)
{
    auto* p = reinterpret_cast<uint32_t*>(row);
    for (long i = 0; i < pixels; ++i)
        p[i] = (p[i] & 0x00FFFFFFu) | uint32_t(alpha[i]) << 24;
}

}  // namespace

// The rows libjpeg decodes at the reader's scale, for the sampled reduction;
// every libjpeg call guarded, an error abandoning the decoder.
class CJpegScaledRows : public CSampledRowSource {
public:
    explicit CJpegScaledRows(CImJpegFile& reader) : reader(reader) {}
    long Skip(long count) override { return reader.SkipDecodedRows_(count); }
    long Next(const unsigned char*& row, long& consumed) override
    {
        char* buffer = reader.rowBuffer->Get();
        row = reinterpret_cast<const unsigned char*>(buffer);
        consumed = 1;
        // The reduced image keeps the alpha of zero-filled rows.
        return reader.DecodeRows_(buffer, long(reader.rowBytes), 1, true);
    }

private:
    CImJpegFile& reader;
};

CImJpegFile::CImJpegFile(const CFileSp& file, long rowsPerRead, unsigned long memoryLength,
                         const void* memoryAddress, long boxSize)
    : CImFile(file, rowsPerRead), boxSize(boxSize > 0 ? boxSize : 0)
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
        if (decompressor.output_scanline >= decompressor.output_height)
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
    delete alphaBuffer;
    alphaBuffer = nullptr;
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

unsigned char CImJpegFile::ChooseScale_() const
{
    const unsigned long w = decompressor.image_width, h = decompressor.image_height;
    unsigned long fitW = 0, fitH = 0;
    FitSizeKeepingAspect(w, h, static_cast<unsigned long>(boxSize), static_cast<unsigned long>(boxSize), fitW, fitH);
    fitW = std::max(1ul, fitW);
    fitH = std::max(1ul, fitH);
    // libjpeg's scaled size: each side divided, rounded up.
    for (unsigned char d : {8, 4, 2})
        if ((w + d - 1) / d >= fitW && (h + d - 1) / d >= fitH)
            return d;
    return 1;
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

    // Grey and colour alike come as whole words with an opaque fourth byte,
    // which lets rows be decoded straight into the picture.
    decompressor.out_color_space = JCS_EXT_BGRA;
    scaleDenominator = boxSize > 0 && mode != 1 ? ChooseScale_() : 1;
    decompressor.scale_num = 1;
    decompressor.scale_denom = scaleDenominator;
    // A reduced read lets libjpeg widen subsampled colour by repeating it
    // (merged with the colour conversion) rather than interpolating: no
    // visible change once the picture is shrunk to its box; 2 to 5% faster
    // on 4:2:2 pictures at 1/4 and 1/2. 4:2:0 at these scales widens its
    // colour in the inverse transform and comes out the same either way.
    decompressor.do_fancy_upsampling = scaleDenominator > 1 ? FALSE : TRUE;
    if (JpegGuarded(errorRecord, [this] { jpeg_start_decompress(&decompressor); }))
        return Abandon_();

    // The picture's own size, whatever the scale it is decoded at.
    width = nativeWidth = static_cast<long>(decompressor.image_width);
    height = nativeHeight = static_cast<long>(decompressor.image_height);
    decodedWidth = static_cast<long>(decompressor.output_width);
    decodedHeight = static_cast<long>(decompressor.output_height);
    components = static_cast<unsigned char>(decompressor.num_components);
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

    rowBytes = 4ul * static_cast<unsigned long>(decodedWidth);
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

long CImJpegFile::DecodeRows_(char* destination, long stride, long count, bool zeroFilled)
{
    const long pixels = decodedWidth;
    unsigned char* alpha = nullptr;
    // libjpeg writes the rows in place, its fourth byte opaque; the alpha
    // the rows had is then put back. Rows that are new and zero-filled are
    // never read before they are written (reading first maps every page to
    // the shared zero page, then copies it); of the others a band at a time
    // is read first, while it stays in the cache. On 5120x2880 4:2:0,
    // against merging libjpeg's rows in from a buffer: into a new image 0.72
    // to 0.92 of TurboJPEG's rate, into a kept one 0.89 to 0.92, whose
    // reading first is then all that is left between the two.
    for (long r = 0; r < count;) {
        const long band = zeroFilled ? count - r : std::min(kBandRows, count - r);
        char* first = destination + r * stride;
        SAlphaScan scan = zeroFilled ? SAlphaScan{EAlpha::kUniform, 0} : ScanAlpha(first, stride, band, pixels);
        if (scan.kind == EAlpha::kMixed) {
            if (!alphaBuffer) {
                alphaBuffer = new CMemBlock(static_cast<unsigned long>(kBandRows * pixels), CMemPool::Data());
                if (!alphaBuffer || !alphaBuffer->IsValid()) {
                    delete alphaBuffer;
                    alphaBuffer = nullptr;
                    return kUlvraErrOutOfMemory;
                }
            }
            alpha = reinterpret_cast<unsigned char*>(alphaBuffer->Get());
            for (long i = 0; i < band; ++i)
                SaveAlpha(first + i * stride, pixels, alpha + i * pixels);
        }
        int failed = JpegGuarded(errorRecord, [&] {
            JSAMPROW rows[kBandRows];
            for (long done = 0; done < band;) {
                const long want = std::min(kBandRows, band - done);
                for (long i = 0; i < want; ++i)
                    rows[i] = reinterpret_cast<JSAMPROW>(first + (done + i) * stride);
                long got = long(jpeg_read_scanlines(&decompressor, rows, JDIMENSION(want)));
                // Our source never suspends; a stream that gives nothing
                // more still counts its rows, as a truncated file does.
                if (got <= 0)
                    got = want;
                for (long i = done; i < done + got; ++i) {
                    char* row = first + i * stride;
                    if (scan.kind == EAlpha::kUniform)
                        SetAlpha(row, pixels, scan.value);
                    else if (scan.kind == EAlpha::kMixed)
                        RestoreAlpha(row, pixels, alpha + i * pixels);
                }
                done += got;
            }
        });
        if (failed)
            return Abandon_();
        r += band;
    }
    nextScanLine += count;
    if (nextScanLine >= height)
        done = 1;
    return 0;
}

long CImJpegFile::SkipDecodedRows_(long count)
{
    // libjpeg passes over whole blocks of rows without their inverse
    // transform and colour conversion.
    int failed = JpegGuarded(errorRecord, [&] {
        for (long left = count; left > 0;) {
            long skipped = long(jpeg_skip_scanlines(&decompressor, JDIMENSION(left)));
            if (skipped <= 0)
                break;
            left -= skipped;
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
    if (!parsed || !decompressorAlive || scaleDenominator > 1)
        return kUlvraErrUnexpectedStatus;
    if (nextScanLine >= height || !destination || stride < width * 4 || rowsPerRead <= 0)
        return kUlvraErrUnexpectedStatus;
    long n = rowsPerRead;
    if (n > height - nextScanLine)
        n = height - nextScanLine;
    return DecodeRows_(destination, stride, n, zeroFilledDestination != 0);
}

long CImJpegFile::SkipRows(long count)
{
    if (parseMode == 1 || !valid || !parsed || !decompressorAlive || (!IsOpen() && !HasMemorySource()))
        return 0;
    if (scaleDenominator > 1 || count <= 0 || nextScanLine >= height)
        return 0;
    if (count > height - nextScanLine)
        count = height - nextScanLine;
    return SkipDecodedRows_(count);
}

long CImJpegFile::ReadInScaledImage(char* destination, long stride, long w, long h)
{
    if (parseMode == 1 || !parsed || !decompressorAlive || nextScanLine != 0)
        return kUlvraErrUnexpectedStatus;
    if (!destination || w < 1 || h < 1 || w > decodedWidth || h > decodedHeight || stride < w * 4)
        return kUlvraErrUnexpectedStatus;
    CJpegScaledRows rows(*this);
    long result = ReadSampledRows(rows, decodedWidth, decodedHeight, destination, stride, w, h, FileSpec().FileSpec());
    if (result == 0) {
        // The rows below the last sampled one are not needed.
        nextScanLine = height;
        done = 1;
    }
    return result;
}

CImFile* NewJpegReader(const CFileSp& file, long rowsPerRead, long mode)
{
    return new CImJpegFile(file, rowsPerRead, 0, nullptr, mode);
}

CImFile* NewJpegReaderFromMemory(CMemBlock* block, long rowsPerRead, long mode)
{
    if (!block)
        return nullptr;
    CFileSp none;
    return new CImJpegFile(none, rowsPerRead, block->Size(), block->Get(), mode);
}
