// Photoshop files of 16 bits a channel: every sample's high byte, raw and
// PackBits, in every mode that has 16-bit samples; ImageMagick's files
// read as ImageMagick reads them at 8 bits.
#include "OmbrixTestPools.h"
#include "PsdFixtures.h"

#include "formats/CImPhotoShopFile.h"

#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace orvane::test;

class PhotoShop16Bit : public ::testing::Test {
protected:
    void SetUp() override { EnsureOmbrixPools(); }
    std::string Write(const Bytes& bytes, const std::string& name = "picture.psd")
    {
        std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    TempDir dir;
};

// A channel's high byte at (x, y), runs on the left half so that PackBits
// rows hold both packet kinds; the low byte differs from it by a mask, so a
// reader that took the low byte, or both as two samples, is caught.
uint8_t High(int channel, int x, int y, int w)
{
    return x < w / 2 ? uint8_t(40 * channel + y) : uint8_t(x * 13 + y * 7 + channel * 31);
}
uint8_t Low(uint8_t high) { return uint8_t(high ^ 0x55); }

TEST_F(PhotoShop16Bit, EveryModeDeliversEachSamplesHighByteRawAndPackBits)
{
    struct Case {
        const char* name;
        uint16_t mode;
        uint16_t channels;
    } const cases[] = {
        {"grey", 1, 1}, {"grey with alpha", 1, 2}, {"RGB", 3, 3}, {"RGB with alpha", 3, 4}, {"RGB, 5 channels", 3, 5},
    };
    const int w = 11, h = 6;
    for (const auto& c : cases)
        for (uint16_t compression : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (compression ? ", PackBits" : ", raw"));
            PsdSpec s;
            s.mode = c.mode;
            s.channels = c.channels;
            s.depth = 16;
            s.width = w;
            s.height = h;
            s.compression = compression;
            s.resources = PsdResolution(200u << 16, 100u << 16);
            for (int k = 0; k < c.channels; ++k)
                for (int y = 0; y < h; ++y) {
                    Bytes row;
                    for (int x = 0; x < w; ++x)
                        row.insert(row.end(), {High(k, x, y, w), Low(High(k, x, y, w))});
                    s.rows.push_back(row);
                }
            std::vector<uint32_t> expected;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t v = High(0, x, y, w);
                    if (c.mode == 1)
                        expected.push_back(Bgra(v, v, v, c.channels > 1 ? High(1, x, y, w) : 0));
                    else
                        expected.push_back(
                            Bgra(High(2, x, y, w), High(1, x, y, w), v, c.channels > 3 ? High(3, x, y, w) : 0));
                }
            const std::string path = Write(BuildPsd(s));
            CImPhotoShopFile reader(CFileSp(path.c_str()), 0);
            ASSERT_EQ(reader.ParseFile(1), 0);
            EXPECT_EQ(reader.SampleBytes(), 2);
            EXPECT_EQ(reader.Width(), w);
            EXPECT_FLOAT_EQ(reader.GetHDPI(), 200.0f);
            // The depth delivered: 8 bits a channel read.
            EXPECT_FLOAT_EQ(reader.GetOriginalImageBitdepth(), 8.0f * std::min<int>(c.channels, 4));
            for (long rows : {1L, 4L, 0L}) {
                ReadOutcome out = ReadWholePicture(NewPhotoShopReader, path, rows);
                ASSERT_EQ(out.parse, 0) << rows;
                EXPECT_EQ(out.read, 0) << rows;
                EXPECT_EQ(out.pixels, expected) << rows;
            }
        }
}

TEST_F(PhotoShop16Bit, DepthsWithoutAHighByteToTakeAreRefused)
{
    struct Case {
        const char* name;
        uint16_t mode, channels, depth;
        long parse;
    } const cases[] = {
        {"indexed of 16 bits: a colour table has 256 entries", 2, 1, 16, kUlvraErrInvalidFormat},
        {"bitmap of 16 bits", 0, 1, 16, kUlvraErrInvalidFormat},
        {"greyscale of 32 bits (floats)", 1, 1, 32, kUlvraErrInvalidFormat},
        {"RGB of 32 bits (floats)", 3, 3, 32, kUlvraErrInvalidFormat},
        {"RGB of 4 bits", 3, 3, 4, kUlvraErrInvalidFormat},
        {"RGB of 16 bits", 3, 3, 16, 0},
    };
    for (const auto& c : cases) {
        PsdSpec s;
        s.mode = c.mode;
        s.channels = c.channels;
        s.depth = c.depth;
        s.width = 2;
        s.height = 2;
        if (c.mode == 2)
            s.colourData = Bytes(768, 9);
        for (int k = 0; k < c.channels * 2; ++k)
            s.rows.push_back(Bytes(size_t(2 * std::max(c.depth / 8, 1)), 0x42));
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, Write(BuildPsd(s)));
        EXPECT_EQ(out.parse, c.parse) << c.name;
        if (c.parse == 0) {
            EXPECT_EQ(out.read, 0) << c.name;
            EXPECT_EQ(out.pixels, std::vector<uint32_t>(4, Bgra(0x42, 0x42, 0x42, 0))) << c.name;
        }
    }
    // A 16-bit file whose rows end early fails at its rows, not past them.
    PsdSpec s;
    s.depth = 16;
    s.width = 5;
    s.height = 3;
    s.rows.assign(8, Bytes(10, 1));  // 8 of the 9 rows of 10 bytes
    ReadOutcome out = ReadWholePicture(NewPhotoShopReader, Write(BuildPsd(s)), 3);
    EXPECT_EQ(out.parse, 0);
    EXPECT_EQ(out.read, kUlvraErrIO);
}

// ImageMagick writes 16-bit files from a 16-bit source whose low bytes lie
// a little above their high bytes (by 1 to 37), so that its own 8-bit
// conversion, rounded or cut, is the high byte: both must be what the reader
// gives, and a reader that took the low byte would differ.
TEST_F(PhotoShop16Bit, PeerFilesOf16BitsReadAsThePeersEightBitConversion)
{
    ORVANE_NEED_TOOL("convert", "imagemagick");
    const int w = 13, h = 5;
    auto high = [](int i, int k) { return uint8_t(i * 7 + k * 50 + (i < 20 ? 200 : 0)); };
    auto low = [](uint8_t v) { return uint8_t(std::min(255, v + 37)); };
    struct Form {
        const char* source;  // ImageMagick's name of the raw source
        int channels;
        const char* options;
        long mode;
        long compression;
    } const forms[] = {
        {"rgb", 3, "-compress none", 3, 0},
        {"rgb", 3, "-compress RLE", 3, 1},
        {"gray", 1, "-compress none", 1, 0},
        {"gray", 1, "-compress RLE", 1, 1},
        {"rgba", 4, "-compress none", 3, 0},
        {"rgba", 4, "-compress RLE", 3, 1},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(std::string(f.source) + " " + f.options);
        Bytes source;
        for (int i = 0; i < w * h; ++i)
            for (int k = 0; k < f.channels; ++k)
                source.insert(source.end(), {high(i, k), low(high(i, k))});
        const std::string raw = Write(source, "source.raw");
        const std::string theirs = dir.File("theirs.psd");
        std::filesystem::remove(theirs);
        int status = 0;
        RunTool("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 16 -endian MSB '" +
                    f.source + ":" + raw + "' " + f.options + " -depth 16 '" + theirs + "'",
                status);
        ASSERT_EQ(status, 0);
        CImPhotoShopFile reader(CFileSp(theirs.c_str()), 0);
        ASSERT_EQ(reader.ParseFile(1), 0);
        ASSERT_EQ(reader.SampleBytes(), 2) << "the peer wrote 16 bits";
        EXPECT_EQ(reader.ColourMode(), f.mode);
        EXPECT_EQ(reader.Compression(), f.compression);
        EXPECT_EQ(reader.FileChannels(), f.channels);
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, theirs);
        ASSERT_EQ(out.parse, 0);
        ASSERT_EQ(out.read, 0);
        ASSERT_EQ(out.pixels.size(), size_t(w * h));
        // The peer's 8-bit conversion of its own file.
        const std::string eight = RunTool("convert '" + theirs + "[0]' -depth 8 rgba:-", status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(eight.size(), size_t(w * h * 4));
        for (int i = 0; i < w * h; ++i) {
            const uint32_t p = out.pixels[size_t(i)];
            const uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
            const int grey = f.channels == 1 ? 1 : 0;
            EXPECT_EQ(r, high(i, 0)) << "pixel " << i;
            EXPECT_EQ(g, high(i, grey ? 0 : 1)) << "pixel " << i;
            EXPECT_EQ(b, high(i, grey ? 0 : 2)) << "pixel " << i;
            if (f.channels == 4) {
                EXPECT_EQ(uint8_t(p >> 24), high(i, 3)) << "pixel " << i;
                continue;  // the peer blends colours beside transparency on reading
            }
            EXPECT_EQ(r, uint8_t(eight[size_t(4 * i)])) << "pixel " << i;
            EXPECT_EQ(g, uint8_t(eight[size_t(4 * i + 1)])) << "pixel " << i;
            EXPECT_EQ(b, uint8_t(eight[size_t(4 * i + 2)])) << "pixel " << i;
        }
    }
}

}  // namespace
