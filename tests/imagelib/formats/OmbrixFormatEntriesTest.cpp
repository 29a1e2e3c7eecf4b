#include "FormatRegistryFixture.h"
#include "OmbrixTestHost.h"
#include "PictureFixtures.h"
#include "TestAppl.h"

#include "formats/CExFile.h"
#include "formats/CExImageFile.h"
#include "formats/CImFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"

#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace orvane::test;
using RW = COmbrix_InternalRW;

constexpr long kBmp = 0x424D5020;
constexpr long kTiff = 0x54494646;
constexpr long kTarga = 0x54504943;

class BuiltInFormats : public FormatRegistryTest {
protected:
    BuiltInFormats() : FormatRegistryTest("formats") {}
    TempDir dir;
};

// The BMP, TIFF and Targa rows of the registry make their readers from the
// file's extension, and writers where the format has one.
TEST_F(BuiltInFormats, RegistryMakesReadersAndWritersByExtension)
{

    BmpSpec bmp;
    bmp.rowsTopDown = {Bytes{1, 2, 3}};
    TiffSpec tiff;
    tiff.pixels = {1, 2, 3};
    TgaSpec tga;
    tga.pixels = {1, 2, 3};
    struct Case {
        const char* name;
        Bytes bytes;
        long type;
        bool writer;
    } cases[] = {
        {"a.BMP", BuildBmp(bmp), kBmp, true},
        {"a.tif", BuildTiff(tiff), kTiff, true},
        {"a.Tga", BuildTga(tga), kTarga, false},
    };
    for (const auto& c : cases) {
        std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        CFileSp spec(path.c_str());
        const long type = RW::TypeCodeFromExtension(spec);
        EXPECT_EQ(type, c.type) << c.name;
        CImFile* reader = nullptr;
        ASSERT_EQ(RW::CreateReader(spec, type, nullptr, 4, 0, reader), 0) << c.name;
        EXPECT_EQ(reader->FileType(), c.type) << c.name;
        EXPECT_EQ(reader->ParseFile(0), 0) << c.name;
        EXPECT_EQ(reader->Width(), 1) << c.name;
        delete reader;

        CFileSp target(dir.File(std::string("out_") + c.name).c_str());
        CExFile* writer = RW::CreateWriterForType(target, type, 0);
        EXPECT_EQ(writer != nullptr, c.writer) << c.name;
        delete writer;
    }
    EXPECT_TRUE(RW::HasWriterForType(kTiff));
    EXPECT_FALSE(RW::HasWriterForType(kTarga));
}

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

// Whole pictures through the writer and reader fronts: the rows arrive in
// order (the BMP writer keeps them bottom-up), bands of 32 rows come back in
// place, and what the format keeps of each pixel is kept.
TEST_F(BuiltInFormats, PicturesGoThroughTheFrontsBothWays)
{
    const long w = 37, h = 70;
    std::unique_ptr<CImage> image(NewOmbrixDiscardImage(w, h));
    ASSERT_TRUE(image);
    std::vector<uint32_t> pattern;
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            pattern.push_back(Bgra(uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(0x40 + y)));
    {
        CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
        ASSERT_TRUE(nav.IsValid());
        for (long y = 0; y < h; ++y)
            std::memcpy(nav.B_() + y * nav.BytesPerRow(), &pattern[size_t(y * w)], size_t(w) * 4);
    }
    struct Case {
        const char* name;
        long type;
        unsigned char alpha;
        uint32_t keep;
        float dpi;
    } cases[] = {
        {"out.bmp", kBmp, 1, 0x00FFFFFF, 5906 * 0.025400052f},
        {"out.tif", kTiff, 0, 0x00FFFFFF, 150},
        {"alpha.tif", kTiff, 1, 0xFFFFFFFF, 150},
    };
    for (const auto& c : cases) {
        std::string path = dir.File(c.name);
        {
            CExImageFile front(CFileSp(path.c_str()), c.type, 0);
            ASSERT_TRUE(front.IsValid()) << c.name;
            ASSERT_EQ(front.Begin(image.get(), c.alpha, 150, 150), 0) << c.name;
            ASSERT_EQ(front.WriteRows(), 0) << c.name;
        }
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0) << c.name;
        EXPECT_EQ(file.FileType(), c.type);
        EXPECT_FLOAT_EQ(file.HDPI(), c.dpi) << c.name;
        CImage* read = nullptr;
        ASSERT_EQ(file.ReadImage(read), 0) << c.name;
        std::unique_ptr<CImage> owned(read);
        std::vector<uint32_t> want = pattern;
        for (auto& p : want)
            p &= c.keep;
        EXPECT_EQ(Pixels(*read), want) << c.name;
    }

    // Targa has no writer: the same picture as a bottom-up 32-bit file.
    TgaSpec tga;
    tga.width = int16_t(w);
    tga.height = int16_t(h);
    tga.depth = 32;
    for (long y = h; y-- > 0;)
        for (long x = 0; x < w; ++x)
            for (int b = 0; b < 4; ++b)
                tga.pixels.push_back(uint8_t(pattern[size_t(y * w + x)] >> (8 * b)));
    std::string path = dir.File("in.tga");
    WriteBytes(path, BuildTga(tga));
    CImImageFile file;
    ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0);
    CImage* read = nullptr;
    ASSERT_EQ(file.ReadImage(read), 0);
    std::unique_ptr<CImage> owned(read);
    EXPECT_EQ(Pixels(*read), pattern);
}

}  // namespace
