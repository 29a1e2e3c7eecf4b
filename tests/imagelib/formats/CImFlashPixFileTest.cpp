#include "FormatRegistryFixture.h"
#include "OmbrixTestHost.h"
#include "PictureFixtures.h"
#include "TestAppl.h"

#include "formats/CExFlashPixFile.h"
#include "formats/CExImageFile.h"
#include "formats/CImFlashPixFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "formats/OmbrixFlashPixEntry.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using namespace orvane::test;
using RW = COmbrix_InternalRW;

constexpr long kFpix = 0x46506978;  // 'FPix'

class FlashPixFile : public FormatRegistryTest {
protected:
    FlashPixFile() : FormatRegistryTest("flashpix") {}
    // A picture of the pattern, its alpha all 0x40.
    std::unique_ptr<CImage> Picture(long w, long h)
    {
        std::unique_ptr<CImage> image(NewOmbrixDiscardImage(w, h));
        CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
        for (long y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow());
            for (long x = 0; x < w; ++x)
                row[x] = Pixel(x, y);
        }
        return image;
    }
    static uint32_t Pixel(long x, long y) { return Bgra(uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y), 0x40); }
    // The picture written through the writer front as FlashPix.
    long Save(const std::string& path, CImage* image, long option, unsigned char alpha = 0)
    {
        CExImageFile front(CFileSp(path.c_str()), kFpix, option);
        if (!front.IsValid())
            return -1;
        if (long err = front.Begin(image, alpha, 72, 72))
            return err;
        return front.WriteRows();
    }
    TempDir dir;
};

std::vector<uint32_t> Pixels(CImage& image)
{
    std::vector<uint32_t> out;
    CImNavigator nav(&image, nullptr, 0, 0, nullptr);
    for (unsigned long y = 0; nav.IsValid() && y < nav.TotalY(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow());
        out.insert(out.end(), row, row + nav.TotalX());
    }
    return out;
}

// Through both fronts: uncompressed pictures come back with every colour,
// opaque (the file keeps no alpha), at sizes on and off the tile grid.
TEST_F(FlashPixFile, PicturesGoThroughTheFrontsAndComeBackOpaque)
{
    for (auto [w, h] : {std::pair<long, long>{64, 64}, {70, 46}, {1, 1}, {130, 129}, {300, 33}}) {
        const std::string path = dir.File("p" + std::to_string(w) + "x" + std::to_string(h) + ".fpx");
        auto image = Picture(w, h);
        ASSERT_EQ(Save(path, image.get(), 0), 0) << w << "x" << h;
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0);
        EXPECT_EQ(file.FileType(), kFpix);
        EXPECT_EQ(file.Width(), w);
        EXPECT_EQ(file.Height(), h);
        EXPECT_FLOAT_EQ(file.StoredBitdepth(), 24.0f);
        CImage* read = nullptr;
        ASSERT_EQ(file.ReadImage(read), 0);
        std::unique_ptr<CImage> owned(read);
        std::vector<uint32_t> want = Pixels(*image);
        for (auto& p : want)
            p |= 0xFF000000u;
        EXPECT_EQ(Pixels(*read), want) << w << "x" << h;
    }
}

// Option 2 writes JPEG tiles, options 0, 1 and 3 uncompressed ones; the
// setting can be changed before Begin. The alpha flag still gives three
// components.
TEST_F(FlashPixFile, TheOptionChoosesTheCompression)
{
    auto image = Picture(80, 70);
    struct Case {
        long option;
        long set;  // -1: not changed
        long compression;
    } cases[] = {{0, -1, 0}, {1, -1, 0}, {2, -1, 2}, {3, -1, 0}, {0, 2, 2}, {2, 0, 0}};
    for (const auto& c : cases) {
        const std::string path = dir.File("o" + std::to_string(&c - cases) + ".fpx");
        {
            CExFlashPixFile writer(CFileSp(path.c_str()), c.option);
            ASSERT_TRUE(writer.IsValid());
            if (c.set >= 0)
                writer.SetCompression(c.set);
            EXPECT_EQ(writer.Compression(), c.compression);
            ASSERT_EQ(writer.Begin(80, 70, 1, 72, 72), 0);
            EXPECT_EQ(writer.AlphaFlag(), 0);
            CImNavigator nav(image.get(), nullptr, 0, 0, nullptr);
            for (long y = 0; y < 70; ++y)
                ASSERT_EQ(writer.WriteRow(nav.B_() + y * nav.BytesPerRow()), 0);
            ASSERT_EQ(writer.Finish(), 0);
        }
        FpxStartLibrary();
        int32_t w = 0, h = 0, n = 0, tile = 0;
        SFpxColourSpace space{};
        FpxImageHandle handle = nullptr;
        ASSERT_EQ(FpxOpenImage(path.c_str(), 0, &w, &h, &n, &tile, &space, &handle), 0);
        SFpxReadInfo info{};
        ASSERT_EQ(FpxPrepareReading(handle, &info), 0);
        EXPECT_EQ(info.jpegTiles, c.compression == 2 ? 4 : 0) << c.option << " " << c.set;
        EXPECT_EQ(space.componentCount, 3);
        FpxCloseImage(handle);
        FpxStopLibrary();
    }
}

// Finish completes the file, so that the front's result is the file's; a
// writer short of rows finishes with 15 and leaves no file; empty pictures
// are refused before a file is made.
TEST_F(FlashPixFile, FinishingCompletesTheFileAndAnUnfinishedOneLeavesNone)
{
    auto image = Picture(10, 5);
    const std::string whole = dir.File("whole.fpx");
    {
        CExFlashPixFile writer(CFileSp(whole.c_str()), 0);
        ASSERT_EQ(writer.Begin(10, 5, 0, 72, 72), 0);
        CImNavigator nav(image.get(), nullptr, 0, 0, nullptr);
        for (long y = 0; y < 5; ++y)
            ASSERT_EQ(writer.WriteRow(nav.B_() + y * nav.BytesPerRow()), 0);
        EXPECT_EQ(writer.WriteRow(nav.B_()), kUlvraErrUnexpectedStatus) << "a row too many";
        ASSERT_EQ(writer.Finish(), 0);
        CImFlashPixFile reader(CFileSp(whole.c_str()), 5);
        EXPECT_TRUE(reader.IsValid()) << "whole before the writer is gone";
    }
    const std::string partial = dir.File("partial.fpx");
    {
        CExFlashPixFile writer(CFileSp(partial.c_str()), 2);
        ASSERT_EQ(writer.Begin(10, 5, 0, 72, 72), 0);
        CImNavigator nav(image.get(), nullptr, 0, 0, nullptr);
        ASSERT_EQ(writer.WriteRow(nav.B_()), 0);
        EXPECT_EQ(writer.Finish(), kUlvraErrUnexpectedStatus);
    }
    EXPECT_FALSE(std::filesystem::exists(partial));
    for (auto [w, h] : {std::pair<long, long>{10, 0}, {0, 10}}) {
        const std::string path = dir.File("empty.fpx");
        CExFlashPixFile writer(CFileSp(path.c_str()), 0);
        EXPECT_EQ(writer.Begin(w, h, 0, 72, 72), kUlvraErrUnexpectedStatus);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // An existing file is never replaced: the front gets -36.
    WriteBytes(dir.File("taken.fpx"), {9});
    CExFlashPixFile writer(CFileSp(dir.File("taken.fpx").c_str()), 0);
    EXPECT_EQ(writer.Begin(10, 5, 0, 72, 72), kUlvraErrIO);
    EXPECT_EQ(ReadBytes(dir.File("taken.fpx")), (std::vector<unsigned char>{9}));
}

// 25 rows read 10 at a time: rows 0-9, 10-19 and 20-24, the next scan line
// ending at 30. With a stride of exactly 4 x width the rows go straight into
// the destination; with any other they pass through the row buffer, and of
// the last, shorter band only its 5 rows are copied: the destination ends
// with them.
TEST_F(FlashPixFile, BandsOfRowsReadStraightOrThroughTheRowBuffer)
{
    const long w = 21, h = 25;
    const std::string path = dir.File("bands.fpx");
    auto image = Picture(w, h);
    ASSERT_EQ(Save(path, image.get(), 0), 0);
    for (long stride : {w * 4, w * 4 + 12}) {
        CImFlashPixFile reader(CFileSp(path.c_str()), 10);
        ASSERT_TRUE(reader.IsValid());
        ASSERT_EQ(reader.ParseFile(0), 0);
        for (long first = 0; first < h; first += 10) {
            const long rows = std::min(10L, h - first);
            // Exactly the bytes the rows take, then a guard.
            std::vector<unsigned char> dest(size_t((rows - 1) * stride + w * 4 + 16), 0xAB);
            ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(dest.data()), stride), 0);
            EXPECT_EQ(reader.NextScanLine(), first + 10);
            for (long r = 0; r < rows; ++r)
                for (long x = 0; x < w; ++x) {
                    uint32_t p = 0;
                    std::memcpy(&p, &dest[size_t(r * stride + x * 4)], 4);
                    ASSERT_EQ(p, Pixel(x, first + r) | 0xFF000000u) << "stride " << stride << " row " << first + r;
                }
            for (size_t i = size_t((rows - 1) * stride + w * 4); i < dest.size(); ++i)
                ASSERT_EQ(dest[i], 0xAB) << "past the last row, stride " << stride;
        }
        EXPECT_EQ(reader.NextScanLine(), 30);
        EXPECT_TRUE(reader.IsDone());
        std::vector<char> more(size_t(w * 4));
        EXPECT_EQ(reader.ReadRows(more.data(), w * 4), kUlvraErrUnexpectedStatus) << "nothing left";
    }
}

TEST_F(FlashPixFile, SkippingAndInformationOnlyParsing)
{
    const std::string path = dir.File("skip.fpx");
    auto image = Picture(9, 25);
    ASSERT_EQ(Save(path, image.get(), 0), 0);
    CImFlashPixFile info(CFileSp(path.c_str()), 10);
    ASSERT_EQ(info.ParseFile(1), 0);
    EXPECT_EQ(info.SkipRows(3), kUlvraErrUnexpectedStatus);
    std::vector<char> rows(9 * 4 * 10, 0x11);
    EXPECT_EQ(info.ReadRows(rows.data(), 36), 0);
    EXPECT_EQ(rows[0], 0x11) << "information only: nothing read";

    CImFlashPixFile reader(CFileSp(path.c_str()), 0);
    EXPECT_EQ(reader.SkipRows(3), kUlvraErrUnexpectedStatus) << "not parsed";
    ASSERT_EQ(reader.ParseFile(0), 0);
    EXPECT_EQ(reader.NumRows(), 25) << "0 rows per read: the whole picture";
    EXPECT_EQ(reader.SkipRows(0), 0);
    EXPECT_EQ(reader.SkipRows(20), 0);
    EXPECT_EQ(reader.NextScanLine(), 20);
    EXPECT_EQ(reader.SkipRows(20), 0);
    EXPECT_EQ(reader.NextScanLine(), 25) << "cut at the height";
}

// The reader makes reduced pictures itself: the whole picture into any
// size, each pixel the average of those under it.
TEST_F(FlashPixFile, TheReaderMakesReducedPicturesItself)
{
    const std::string path = dir.File("reduce.fpx");
    auto image = Picture(128, 64);
    ASSERT_EQ(Save(path, image.get(), 0), 0);
    CImFlashPixFile reader(CFileSp(path.c_str()), 32);
    ASSERT_TRUE(reader.ReaderMakesItsOwnScaledImage());
    ASSERT_EQ(reader.ParseFile(0), 0);
    EXPECT_EQ(reader.ReadInScaledImage(nullptr, 64, 16, 8), kUlvraErrOutOfMemory);
    std::vector<uint32_t> out(16 * 8);
    ASSERT_EQ(reader.ReadInScaledImage(reinterpret_cast<char*>(out.data()), 64, 16, 8), 0);
    for (long oy = 0; oy < 8; ++oy)
        for (long ox = 0; ox < 16; ++ox)
            for (int b = 0; b < 3; ++b) {
                unsigned sum = 0;
                for (long y = oy * 8; y < oy * 8 + 8; ++y)
                    for (long x = ox * 8; x < ox * 8 + 8; ++x)
                        sum += (Pixel(x, y) >> (8 * b)) & 0xFF;
                ASSERT_EQ((out[size_t(oy * 16 + ox)] >> (8 * b)) & 0xFF, (sum + 32) / 64) << ox << "," << oy;
            }
}

// The registry's row: 'FPix' and 'FPX ', .fpx, two named options.
TEST_F(FlashPixFile, TheRegistryRowMakesTheReaderAndTheWriter)
{
    const long index = RW::FindReaderIndexByType(kFpix, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(RW::FindReaderIndexByType(0x46505820, 0), index);
    EXPECT_TRUE(RW::HasWriterForType(kFpix));
    char text[256];
    EXPECT_TRUE(FlashPixOptionName(1, text));
    EXPECT_TRUE(FlashPixOptionName(2, text));
    EXPECT_FALSE(FlashPixOptionName(3, text));
    EXPECT_EQ(text[0], 0);
    const std::string path = dir.File("Picture.FPX");
    auto image = Picture(5, 5);
    ASSERT_EQ(Save(path, image.get(), 2), 0);
    EXPECT_EQ(RW::TypeCodeFromExtension(CFileSp(path.c_str())), kFpix);
}

std::filesystem::path Corpus() { return InputDir("fpx").parent_path().parent_path().parent_path() / "fuzz/corpus/fpx"; }

// The harness's good seeds decode through the reader, band by band.
TEST_F(FlashPixFile, TheFuzzSeedsDecode)
{
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Corpus())) {
        if (entry.path().extension() != ".fpx")
            continue;
        ++seeds;
        CImFlashPixFile reader(CFileSp(entry.path().c_str()), 16);
        ASSERT_TRUE(reader.IsValid()) << entry.path();
        ASSERT_EQ(reader.ParseFile(0), 0) << entry.path();
        std::vector<char> rows(size_t(reader.Width()) * 4 * 16);
        while (reader.NextScanLine() < reader.Height())
            ASSERT_EQ(reader.ReadRows(rows.data(), reader.Width() * 4), 0) << entry.path();
    }
    EXPECT_GE(seeds, 8u);
}

// Damaged files through the reader front: a clear error, no picture.
TEST_F(FlashPixFile, DamagedFilesGiveAnErrorThroughTheFront)
{
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(InputDir("fpx") / "malformed")) {
        ++files;
        CImImageFile file;
        long result = file.Open(CFileSp(entry.path().c_str()), 0, 0);
        CImage* read = nullptr;
        if (result == 0)
            result = file.ReadImage(read);
        delete read;
        EXPECT_TRUE(result == kUlvraErrOutOfMemory || result == kUlvraErrIO) << entry.path() << ": " << result;
        EXPECT_EQ(read, nullptr);
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
