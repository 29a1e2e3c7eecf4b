// The Photoshop reader: the merged image of bitmap, greyscale, indexed and
// RGB files of 8 bits per channel (1 in bitmap mode; greyscale and RGB also
// 16, of which each sample's high byte is taken), raw or PackBits, with an
// alpha channel where the file has one, into rows of 32-bit pixels.
#pragma once

#include "formats/CImFile.h"

#include <cstdint>

class CMemBlock;

class CImPhotoShopFile : public CImFile {
public:
    static constexpr long kPhotoShopType = 0x38425053;  // '8BPS'
    static constexpr unsigned long kHeaderBytes = 26;
    static constexpr long kMaxChannels = 32;
    enum : long { kModeBitmap = 0, kModeGrey = 1, kModeIndexed = 2, kModeRGB = 3 };

    CImPhotoShopFile(const CFileSp& file, long rowsPerRead);
    ~CImPhotoShopFile() override;

    long ParseFile(long mode) override;
    long SkipRows(long count) override;
    long ReadRows(char* destination, long stride) override;

    // One PackBits row of this picture's row length from count bytes. 15 in
    // information-only mode, for null pointers, a zero count or a packet
    // that needs bytes past the count.
    long DecodePackBitsRow(const unsigned char* source, unsigned char* row, unsigned short count);

    long ColourMode() const { return colourMode; }
    long FileChannels() const { return fileChannels; }
    long Compression() const { return compression; }
    long SampleBytes() const { return sampleBytes; }
    uint64_t ImageDataStart() const { return dataStart; }

private:
    long WalkResources(uint64_t start, uint64_t length);
    long PrepareRows();
    long ReadPlanes(long first, long count);
    long ReadPackedRow(long channel, long row, unsigned char* out);
    void AssembleRow(long i, unsigned char* destination) const;
    uint64_t RowBytes() const;
    long PlanesUsed() const;

    long colourMode = kModeRGB;
    long sampleBytes = 1;  // 2 for 16 bits a channel
    long fileChannels = 0;
    long channels = 0;  // at most 4: the ones read
    long compression = 0;
    uint64_t colourDataLength = 0;
    uint64_t dataStart = 0;
    long bandRows = 0;
    CMemBlock* colourTable = nullptr;  // owned: 256 red, 256 green, 256 blue
    CMemBlock* rowCounts = nullptr;    // owned: uint16_t per row of each channel read
    CMemBlock* rowOffsets = nullptr;   // owned: uint64_t per row of each channel read
    CMemBlock* packed = nullptr;       // owned: one compressed row
    CMemBlock* planes[4] = {};         // owned: a band of rows of each channel used
};

// The registry's factory for this format.
CImFile* NewPhotoShopReader(const CFileSp& file, long rowsPerRead, long mode);
