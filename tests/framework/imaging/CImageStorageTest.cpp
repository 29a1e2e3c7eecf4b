/*
 * Moves image pixels and state out of memory and back, comparing what lands in the spool file with
 * what returns to the image. An image is filled, pushed out by a purge, a storage message or a
 * compressor call, and then its pixels are read again through a hold, which brings purged data
 * back. Entry and PutEntry go past the image to the spool file itself, to look at stored bytes or
 * to plant chosen ones before a read. Purged pixels keep the machine's byte order, while the
 * preserved record and raw compressor entries are big-endian.
 */
#include "imaging/CImage.h"

#include "../foundation/SpoolTestSupport.h"
#include "ImageTestSupport.h"
#include "foundation/CCmFile.h"
#include "foundation/UlvraByteOrder.h"
#include "foundation/UlvraErrors.h"
#include "imaging/CImArle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace orvane::test;
using Bytes = std::vector<unsigned char>;

namespace {

// Opens the compressor entries to the tests, as a derived image's storage
// procedure would use them.
class CompressorImage : public CImage {
public:
    using CImage::CImage;
    using CImage::CompressorRead_;
    using CImage::CompressorWrite_;
    using CImage::FlipFormat;
};

// Reads a whole entry straight from the spool file. An entry of size zero gives an empty vector
// without a read, and a failed read is reported but still returns the buffer.
Bytes Entry(CSpoolMem& image, unsigned long entry)
{
    CCmFile* file = image.SpoolF();
    Bytes b(file->EntrySize(entry));
    if (!b.empty()) {
        EXPECT_EQ(file->ReadEntry(entry, b.data()), 0);
    }
    return b;
}

// Plants bytes as the image's data entry, allocating the entry at its full size before writing it.
// A failed ASSERT leaves only this helper, so the calling test goes on.
void PutEntry(CSpoolMem& image, const Bytes& b)
{
    CCmFile* file = image.SpoolF();
    const unsigned long entry = image.SpoolFRef().DataR();
    ASSERT_EQ(file->AllocateEntry(entry, b.size()), 0);
    ASSERT_EQ(file->WriteEntry(entry, b.data()), 0);
}

// Unsigned products wrap at 32 bits, so the value is defined for each position and can be computed
// again when the pixels come back.
uint32_t Noise(unsigned long x, unsigned long y) { return (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u); }

} // namespace

TEST_F(ImageTest, PurgedImagesComeBackFromRawMachineOrderEntries)
{
    auto image = Spooled(5, 3);
    ASSERT_TRUE(image->IsValid());
    Fill(*image, Noise);
    const std::vector<uint32_t> before = Pixels(*image);
    ASSERT_TRUE(image->Purge());
    EXPECT_FALSE(image->IsAllocated());

    // 5 x 3 pixels of 4 bytes make 60 bytes, with no header. The first word is copied out
    // unswapped, which ties the entry to the machine's order.
    const Bytes raw = Entry(*image, image->SpoolFRef().DataR());
    ASSERT_EQ(raw.size(), 60u);
    uint32_t first = 0;
    std::memcpy(&first, raw.data(), 4);
    EXPECT_EQ(first, Noise(0, 0));
    EXPECT_EQ(Pixels(*image), before);
}

TEST_F(ImageTest, PreservedStateIsTheBigEndianRecordAndRestoresTheGeometry)
{
    auto image = Spooled(7, 3);
    image->SetLogicalOrigin(C2iVector(-2, 9));
    image->SetActiveArea(CiRect(1, 1, 2, 5));
    ASSERT_TRUE(image->Preserve());
    const Bytes rec = Entry(*image, image->SpoolFRef().PersR());
    // The record has an 8-byte tag, then big-endian words: 4 bytes per pixel, width 7, row bytes 7
    // * 4 = 28, height 3, and the origin. The word at 44 is the active area's right edge, 5. The
    // last 32 of the 80 bytes stay zero.
    ASSERT_EQ(rec.size(), 80u);
    EXPECT_EQ(std::memcmp(rec.data(), "imgeiv32", 8), 0);
    EXPECT_EQ(UlvraGetBE32_(&rec[8]), 4u);
    EXPECT_EQ(UlvraGetBE32_(&rec[12]), 7u);
    EXPECT_EQ(UlvraGetBE32_(&rec[16]), 28u);
    EXPECT_EQ(UlvraGetBE32_(&rec[20]), 3u);
    EXPECT_EQ(int32_t(UlvraGetBE32_(&rec[24])), -2);
    EXPECT_EQ(UlvraGetBE32_(&rec[28]), 9u);
    EXPECT_EQ(UlvraGetBE32_(&rec[44]), 5u);
    EXPECT_EQ(Bytes(rec.begin() + 48, rec.end()), Bytes(32, 0));

    auto other = Spooled(2, 2);
    CMemBlock state(80, CMemPool::Objects());
    std::memcpy(state.Get(), rec.data(), 80);
    ASSERT_TRUE(CImage::StorageP(other.get(), kSpRestoreFrom, &state));
    EXPECT_EQ(other->UnitsPerRow(), 7ul);
    EXPECT_EQ(other->TotalRows(), 3ul);
    EXPECT_EQ(other->BytesPerRow(), 28ul);
    EXPECT_EQ(other->LogicalOrigin(), C2iVector(-2, 9));
    // The recorded area (1, 1, 2, 5) is not taken over: a restore activates the whole image,
    // though the origin does come from the record.
    EXPECT_EQ(other->ActiveArea(), other->TotalArea());
}

TEST_F(ImageTest, DamagedPreservedStateChangesNothing)
{
    // Each case overwrites one big-endian word of an otherwise good 7 x 3 record. The tag case
    // differs from the real one only in a capital first letter, 8 row bytes are fewer than the 28
    // needed, and 0x7FFFFFFF rows of 28 bytes exceed 32 bits.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        long code;
    } cases[] = {
        { "wrong tag", 0, 0x496D6765, kUlvraErrInvalidFormat },
        { "two bytes per unit", 8, 2, kUlvraErrInvalidParameter },
        { "width 0", 12, 0, kUlvraErrInvalidParameter },
        { "rows shorter than the width", 16, 8, kUlvraErrInvalidParameter },
        { "height x row bytes beyond 32 bits", 20, 0x7FFFFFFF, kUlvraErrInvalidParameter },
    };
    for (auto& c : cases) {
        auto source = Spooled(7, 3);
        CMemBlock state(80, CMemPool::Objects());
        ASSERT_TRUE(CImage::StorageP(source.get(), kSpPreserveTo, &state));
        UlvraPutBE32_(reinterpret_cast<unsigned char*>(state.Get()) + c.at, c.value);
        // A new image for each case keeps the error code from carrying over. Its size and origin
        // differ from the record's, so even a partial restore would show.
        auto image = Spooled(2, 2);
        image->SetLogicalOrigin(C2iVector(1, 1));
        EXPECT_FALSE(CImage::StorageP(image.get(), kSpRestoreFrom, &state)) << c.name;
        EXPECT_EQ(image->SmResult(), c.code) << c.name;
        EXPECT_EQ(image->UnitsPerRow(), 2ul) << c.name;
        EXPECT_EQ(image->LogicalOrigin(), C2iVector(1, 1)) << c.name;
    }
}

TEST_F(ImageTest, StorageMessages)
{
    auto image = Spooled(1, 1);
    unsigned long size = 0;
    // The size reported here must match the record that a preserve writes, since callers provide a
    // block of that many bytes.
    EXPECT_EQ(CImage::StorageP(image.get(), kSpPersistency, &size), 1);
    EXPECT_EQ(size, 80ul);
    EXPECT_EQ(CImage::StorageP(image.get(), kSpWritePre, image.get()), 0);
    EXPECT_EQ(CImage::StorageP(image.get(), kSpReadPre, image.get()), 1);
}

TEST_F(ImageTest, ArleThroughTheImage)
{
    auto image = Plain(9, 7);
    Fill(*image, Noise);
    const std::vector<uint32_t> before = Pixels(*image);
    // The stream's length is known only after compression, so the buffer is sized for the worst
    // case of 9 * 7 = 63 pixels.
    Bytes out(CImage::ARLEMaxBytes(63));
    unsigned long length = 0;
    ASSERT_EQ(CImage::ARLECompress(image.get(), out.data(), length), kUlvraNoError);
    EXPECT_EQ(Pixels(*image), before);
    EXPECT_FALSE(image->IsHeld());

    auto back = Plain(9, 7);
    ASSERT_TRUE(back->Hold());
    EXPECT_EQ(CImage::ARLEExpand(back.get(), out.data(), length), kUlvraNoError);
    // One byte less is refused, so the expansion needs the stream up to its last byte.
    EXPECT_EQ(CImage::ARLEExpand(back.get(), out.data(), length - 1), kUlvraErrInvalidFormat);
    back->Release(1, 0);

    // Without the caller's hold the expansion holds for itself and keeps
    // the pixels through a purge.
    auto unheld = Spooled(9, 7);
    ASSERT_EQ(CImage::ARLEExpand(unheld.get(), out.data(), length), kUlvraNoError);
    EXPECT_FALSE(unheld->IsHeld());
    ASSERT_TRUE(unheld->Purge());
    EXPECT_EQ(Pixels(*unheld), before);

    CImage padded(CImCreation(Env(), 2, 2));
    // Two pixels take 8 bytes but each row has 12, so the rows are not packed. Both compression
    // and expansion refuse such an image.
    ASSERT_TRUE(padded.Resize(2, 2, 12, 0, 0));
    // A value other than zero shows that a refused compression resets the length.
    length = 99;
    EXPECT_EQ(CImage::ARLECompress(&padded, out.data(), length), kUlvraErrInvalidFormat);
    EXPECT_EQ(length, 0ul);
    ASSERT_TRUE(padded.Hold());
    EXPECT_EQ(CImage::ARLEExpand(&padded, out.data(), 8), kUlvraErrInvalidFormat);
    padded.Release(0, 0);
}

TEST_F(ImageTest, CompressorEntriesRoundTripAndFallBackToRaw)
{
    // Noise compresses to more than the raw length and is still written
    // compressed; the header says so.
    CompressorImage image(CImCreation(Env(), 16, 4), CImParms());
    Fill(image, Noise);
    const std::vector<uint32_t> before = Pixels(image);
    ASSERT_TRUE(image.Hold());
    ASSERT_TRUE(image.CompressorWrite_());
    image.Release(0, 0);
    const Bytes entry = Entry(image, image.SpoolFRef().DataR());
    // The raw pixels are 16 * 4 * 4 = 256 bytes and the header is 64, so a larger entry means that
    // the stream alone outgrew the raw data. The header is the tag followed by 60 zero bytes.
    ASSERT_GT(entry.size(), 64u + 256u);
    EXPECT_EQ(std::memcmp(entry.data(), "arle", 4), 0);
    EXPECT_EQ(Bytes(entry.begin() + 4, entry.begin() + 64), Bytes(60, 0));

    CompressorImage back(CImCreation(Env(), 16, 4), CImParms());
    PutEntry(back, entry);
    ASSERT_TRUE(back.Hold());
    ASSERT_TRUE(back.CompressorRead_(entry.size()));
    back.Release(1, 0);
    EXPECT_EQ(Pixels(back), before);

    // A single row whose stream is exactly 64 bytes shorter than the raw
    // pixels would read back as raw: it is written raw, big-endian.
    for (unsigned long w = 20; w < 200; ++w) {
        std::vector<uint32_t> px(w);
        for (unsigned long k = 0; k <= w; ++k) {
            for (unsigned long x = 0; x < w; ++x)
                px[x] = x < k ? Noise(x, 3) : 0xFF000000u;
            // Compress gets a copy, so that px remains the reference for the later comparisons.
            std::vector<uint32_t> copy = px;
            CImRowView v(reinterpret_cast<CImVector*>(copy.data()), w * 4, w, 1);
            Bytes s(CImArle::MaxBytes(w));
            if (64 + CImArle::Compress(v.first, w, v, s.data()) != w * 4)
                continue;
            CompressorImage raw(CImCreation(Env(), w, 1), CImParms());
            Fill(raw, [&](unsigned long x, unsigned long) { return px[x]; });
            ASSERT_TRUE(raw.Hold());
            ASSERT_TRUE(raw.CompressorWrite_());
            raw.Release(0, 0);
            EXPECT_EQ(Pixels(raw), px) << "the pixels are back in the machine's order";
            const Bytes stored = Entry(raw, raw.SpoolFRef().DataR());
            ASSERT_EQ(stored.size(), w * 4);
            EXPECT_EQ(UlvraGetBE32_(stored.data()), px[0]);
            return;
        }
    }
    // Reached when no width and k gave the wanted length. Without it the test would pass with the
    // raw fallback never tried.
    FAIL() << "no image with a stream of the raw length minus 64";
}

TEST_F(ImageTest, CompressorReadsTheRawLengthAsRawAndRefusesDamagedEntries)
{
    CompressorImage image(CImCreation(Env(), 2, 2), CImParms());
    // Raw length, starting with "arle": raw big-endian pixels all the same.
    Bytes raw = { 'a', 'r', 'l', 'e', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    PutEntry(image, raw);
    ASSERT_TRUE(image.Hold());
    // The length decides before the tag: 2 * 2 * 4 = 16 bytes are taken as pixels, so the letters
    // "arle" become the first pixel, 0x61726C65.
    ASSERT_TRUE(image.CompressorRead_(16));
    image.Release(1, 0);
    EXPECT_EQ(Pixels(image)[0], 0x61726C65u);
    EXPECT_EQ(Pixels(image)[3], 0x090A0B0Cu);

    Bytes good(64, 0);
    std::memcpy(good.data(), "arle", 4);
    const Bytes stream = { 0x04, 0xFF, 0x04, 0xFF, 0x04, 0x00, 0x04, 0x00 };
    // The good entry is 64 + 8 = 72 bytes. The damaged ones have 40, 72, 71 and 64, none of them
    // the raw length of 16, so they all reach the checks for compressed data.
    good.insert(good.end(), stream.begin(), stream.end());
    struct Case {
        const char* name;
        Bytes entry;
        long code;
    } cases[] = {
        { "good", good, kUlvraNoError },
        { "shorter than the header", Bytes(good.begin(), good.begin() + 40), kUlvraErrInvalidFormat },
        { "no arle tag",
            [&] {
                Bytes b = good;
                b[0] = 'A';
                return b;
            }(),
            kUlvraErrInvalidFormat },
        { "stream cut short", Bytes(good.begin(), good.end() - 1), kUlvraErrInvalidFormat },
        { "header only", Bytes(good.begin(), good.begin() + 64), kUlvraErrInvalidFormat },
    };
    for (auto& c : cases) {
        CompressorImage target(CImCreation(Env(), 2, 2), CImParms());
        PutEntry(target, c.entry);
        ASSERT_TRUE(target.Hold());
        EXPECT_EQ(target.CompressorRead_(c.entry.size()), c.code == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(target.SmResult(), c.code) << c.name;
        target.Release(0, 0);
    }
}

TEST_F(ImageTest, FlipFormatReversesEveryPixelWordOfTheWholeImage)
{
    CompressorImage image(CImCreation(Env(), 3, 2));
    Fill(image, [](unsigned long x, unsigned long y) { return 0x01020304u + uint32_t(x + 8 * y); });
    image.SetActiveArea(CiRect(0, 0, 1, 1));
    ASSERT_TRUE(image.FlipFormat());
    // Index 5 is pixel (2, 1), filled with 0x01020304 + 2 + 8 = 0x0102030E. It lies outside the
    // active area of one pixel and is reversed all the same. A second flip undoes the first.
    EXPECT_EQ(Pixels(image)[5], 0x0E030201u);
    ASSERT_TRUE(image.FlipFormat());
    EXPECT_EQ(Pixels(image)[5], 0x0102030Eu);
}

TEST_F(ImageTest, MemoryPressurePurgesUnheldImagesAndTheyReadBack)
{
    // Room for about two of the three images: holding one purges another
    // through the pool's recovery list and the image storage procedure.
    SmallPool small(200ul << 10);
    CSpoolEnv env(nullptr, &small.pool, CDynParms(8, 8), CSpoolSys::kSortByAccess, 0);
    ASSERT_TRUE(env.IsValid());
    small.Add(env);
    // Declared after the environment and the pool, so the images are destroyed before both of
    // them.
    std::vector<std::unique_ptr<CImage>> images;
    for (uint32_t i = 0; i < 3; ++i) {
        images.push_back(std::make_unique<CImage>(CImCreation(&env, 160, 150), CImParms()));
        ASSERT_TRUE(images.back()->IsValid());
        Fill(*images.back(), [i](unsigned long x, unsigned long y) { return Noise(x + i, y); });
    }
    // Image 0 was used longest ago and nobody holds it, so it is the one that gave way.
    EXPECT_FALSE(images[0]->IsAllocated());
    for (uint32_t i = 0; i < 3; ++i) {
        const std::vector<uint32_t> px = Pixels(*images[i]);
        ASSERT_EQ(px.size(), 24000u);
        // 97 shares no factor with the row width of 160, so the 248 samples move through all
        // columns instead of repeating a few.
        for (unsigned long k = 0; k < px.size(); k += 97)
            ASSERT_EQ(px[k], Noise(k % 160 + i, k / 160)) << i;
    }
}
