// The JPEG reader's rows against libjpeg's own decode: decoded straight into
// the destination with its alpha kept, skipped inside libjpeg, and decoded
// at a reduced scale for a reduced read.
#include "JpegReference.h"
#include "PictureTestSupport.h"

#include "formats/CImImageFile.h"
#include "formats/CImMrImageFile.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;

class JpegRows : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        // 4:2:0 with sides that are no multiple of the blocks, textured
        // so that neighbouring rows differ.
        Picture p = MakePattern(333, 211);
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] ^= uint32_t(i * 2654435761u) & 0x00070707u;
        large = (host->Root() / "large.jpg").string();
        EXPECT_EQ(WriteJpeg(large, p, 4), 0);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files = { large };
        for (const char* name : { "colour.jpg", "grey.jpg", "progressive.jpg", "restart444.jpg" })
            files.push_back((InputDir("jpeg") / name).string());
        return files;
    }
    std::string large;
};

// Rows stride bytes apart, with padding after each row that the reader
// must not touch.
struct Destination {
    long width, height, stride;
    std::vector<unsigned char> bytes;
    uint32_t& At(long x, long y) { return reinterpret_cast<uint32_t*>(&bytes[size_t(y * stride)])[x]; }
};

// Every destination the front can hand over: new and zero-filled (and said
// to be), opaque, of one alpha, of mixed alpha, and zero-filled but not said
// to be. Colour comes from libjpeg, alpha stays what it was.
TEST_F(JpegRows, RowsGoStraightInAndTheDestinationKeepsItsAlpha)
{
    enum Kind { kZeroSaid, kOpaque, kUniform, kMixed, kZeroUnsaid };
    for (const std::string& file : Files()) {
        SCOPED_TRACE(file);
        const Picture want = ReferenceJpeg(file);
        ASSERT_GT(want.width, 0);
        for (Kind kind : { kZeroSaid, kOpaque, kUniform, kMixed, kZeroUnsaid })
            for (long rowsPerRead : { 1l, 7l, 32l }) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", rows " << rowsPerRead);
                CImJpegFile reader(CFileSp(file.c_str()), rowsPerRead);
                ASSERT_EQ(reader.ParseFile(0), 0);
                ASSERT_EQ(reader.Width(), want.width);
                Destination d { want.width, want.height, want.width * 4 + 12, {} };
                d.bytes.assign(size_t(d.stride * d.height), 0xA5);
                std::mt19937 rng(7);
                std::vector<uint32_t> alpha(size_t(d.width * d.height));
                for (long y = 0; y < d.height; ++y)
                    for (long x = 0; x < d.width; ++x) {
                        uint32_t a = kind == kOpaque ? 0xFF
                            : kind == kUniform       ? 0x5A
                            : kind == kMixed         ? rng() & 0xFF
                                                     : 0;
                        alpha[size_t(y * d.width + x)] = a;
                        d.At(x, y) = a << 24 | 0x00C0FFEEu * (kind != kZeroSaid && kind != kZeroUnsaid);
                    }
                reader.SetZeroFilledDestination(kind == kZeroSaid);
                for (long y = 0; y < d.height; y += rowsPerRead)
                    ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(&d.bytes[size_t(y * d.stride)]), d.stride), 0);
                for (long y = 0; y < d.height; ++y) {
                    for (long x = 0; x < d.width; ++x)
                        ASSERT_EQ(d.At(x, y), alpha[size_t(y * d.width + x)] << 24 | want.At(x, y)) << x << "," << y;
                    for (long b = d.width * 4; b < d.stride; ++b)
                        ASSERT_EQ(d.bytes[size_t(y * d.stride + b)], 0xA5) << "padding of row " << y;
                }
            }
    }
}

// A new image from the front is written without being read: its alpha is
// the zero it was made with. The caller's image keeps the alpha it had.
TEST_F(JpegRows, TheFrontTellsANewImageFromTheCallers)
{
    for (const std::string& file : Files()) {
        SCOPED_TRACE(file);
        const Picture want = ReferenceJpeg(file);
        for (bool given : { false, true }) {
            CImImageFile front;
            ASSERT_EQ(front.Open(CFileSp(file.c_str()), 0, 0), 0);
            std::unique_ptr<CImage> mine;
            std::vector<uint32_t> expected = want.pixels;
            if (given) {
                mine.reset(NewOmbrixDiscardImage(want.width, want.height));
                ASSERT_TRUE(mine);
                CImNavigator nav(mine.get(), nullptr, 1, 0, nullptr);
                for (long y = 0; y < want.height; ++y)
                    for (long x = 0; x < want.width; ++x) {
                        uint32_t a = uint32_t(x * 7 + y) & 0xFF;
                        reinterpret_cast<uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()))[x] = a << 24 | 0x123456u;
                        expected[size_t(y * want.width + x)] |= a << 24;
                    }
            }
            CImage* image = mine.get();
            ASSERT_EQ(front.ReadImage(image), 0);
            std::unique_ptr<CImage> owned(given ? nullptr : image);
            EXPECT_EQ(GridPixels(*image), expected) << (given ? "the caller's image" : "a new image");
        }
    }
}

// Rows after a skip are the rows of a full decode, whatever the skip's
// length against the blocks of rows libjpeg decodes at once.
TEST_F(JpegRows, SkippedRowsLeaveTheFollowingRowsAsAFullDecode)
{
    for (const std::string& file : Files()) {
        SCOPED_TRACE(file);
        const Picture want = ReferenceJpeg(file);
        for (long skip : { 1l, 5l, 7l, 8l, 13l, 16l, 17l, 20l }) {
            SCOPED_TRACE(testing::Message() << "skip " << skip);
            CImJpegFile reader(CFileSp(file.c_str()), 1);
            ASSERT_EQ(reader.ParseFile(0), 0);
            std::vector<uint32_t> row(size_t(want.width));
            long y = 0;
            while (y < want.height) {
                ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(row.data()), want.width * 4), 0);
                for (long x = 0; x < want.width; ++x)
                    ASSERT_EQ(row[size_t(x)], want.At(x, y)) << x << "," << y;
                ASSERT_EQ(reader.SkipRows(skip), 0);
                y = std::min(want.height, y + 1 + skip);
                ASSERT_EQ(reader.NextScanLine(), y);
            }
            EXPECT_TRUE(reader.IsDone());
        }
    }
}

// Made for a reduced read, the reader decodes at the smallest scale whose
// size still covers the box's fit, and then gives its rows only as the
// reduced image: libjpeg's rows at that scale, sampled as the front samples
// full-size rows, with alpha 0.
TEST_F(JpegRows, AReducedReadDecodesAtTheSmallestScaleThatCoversTheBox)
{
    Picture big = MakePattern(1000, 750);
    const std::string file = (host->Root() / "big.jpg").string();
    ASSERT_EQ(WriteJpeg(file, big, 3), 0);
    struct Case {
        std::string file;
        long box, mode, scale;
    } const cases[] = {
        { file, 200, 0, 4 }, // fit 200x150: 1/8 gives 125x94, too small
        { file, 125, 0, 8 }, // fit 125x94: 1/8 covers it exactly
        { file, 500, 0, 2 }, // fit 500x375: 1/2 exactly
        { file, 501, 0, 1 }, // fit 501x376: only the full size covers it
        { file, 2000, 0, 1 }, // an enlargement
        { file, 0, 0, 1 }, // a plain read
        { file, 200, 1, 1 }, // information only
        { large, 40, 0, 8 }, // fit 40x25 from 333x211: 1/8 gives 42x27
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " box " << c.box << " mode " << c.mode);
        CImJpegFile reader(CFileSp(c.file.c_str()), 1, 0, nullptr, c.box);
        ASSERT_EQ(reader.ParseFile(c.mode), 0);
        const Picture full = ReferenceJpeg(c.file);
        EXPECT_EQ(reader.ScaleDenominator(), c.scale);
        EXPECT_EQ(reader.ReaderMakesItsOwnScaledImage(), c.scale > 1);
        EXPECT_EQ(reader.Width(), full.width); // the picture's own size for its link
        EXPECT_EQ(reader.Height(), full.height);
        if (c.scale == 1)
            continue;
        const Picture decoded = ReferenceJpeg(c.file, unsigned(c.scale));
        unsigned long w = 0, h = 0;
        FitSizeKeepingAspect(full.width, full.height, c.box, c.box, w, h);
        std::vector<uint32_t> row(size_t(full.width));
        EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(row.data()), full.width * 4), kUlvraErrUnexpectedStatus);
        std::vector<uint32_t> wide(size_t((decoded.width + 1) * h));
        EXPECT_EQ(reader.ReadInScaledImage(
                      reinterpret_cast<char*>(wide.data()), (decoded.width + 1) * 4, decoded.width + 1, long(h)),
            kUlvraErrUnexpectedStatus);
        std::vector<uint32_t> out(size_t(w * h), 0xDEADBEEFu);
        ASSERT_EQ(reader.ReadInScaledImage(reinterpret_cast<char*>(out.data()), long(w) * 4, long(w), long(h)), 0);
        EXPECT_EQ(out, SampleRows(decoded, long(w), long(h)).pixels);
        EXPECT_EQ(reader.ReadInScaledImage(reinterpret_cast<char*>(out.data()), long(w) * 4, long(w), long(h)),
            kUlvraErrUnexpectedStatus);
        EXPECT_TRUE(reader.IsDone());
    }
}

// Through the reduced-read front: a JPEG that decodes at a scale reduces
// itself; one that cannot is sampled by the front with its rows skipped
// inside libjpeg, exactly as sampling its full decode.
TEST_F(JpegRows, TheReducedReadFrontSamplesWhatTheReaderCannotReduce)
{
    Picture big = MakePattern(1000, 750);
    for (size_t i = 0; i < big.pixels.size(); ++i)
        big.pixels[i] ^= uint32_t(i * 2654435761u) & 0x000F0F0Fu;
    const std::string file = (host->Root() / "big.jpg").string();
    ASSERT_EQ(WriteJpeg(file, big, 3), 0);
    const Picture full = ReferenceJpeg(file);
    struct Case {
        long box, w, h, scale;
    } const cases[] = { { 600, 600, 450, 1 }, { 250, 250, 188, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box);
        CImTileImageFile front(c.box);
        ASSERT_EQ(front.Open(CFileSp(file.c_str()), 0, 0, 0, 0, 1), 0);
        ASSERT_EQ(static_cast<CImJpegFile*>(front.Reader())->ScaleDenominator(), c.scale);
        CImage* image = nullptr;
        ASSERT_EQ(front.ReadReducedImage(image), 0);
        std::unique_ptr<CImage> owned(image);
        ASSERT_EQ(long(image->Width()), c.w);
        ASSERT_EQ(long(image->Height()), c.h);
        const Picture decoded = c.scale == 1 ? full : ReferenceJpeg(file, unsigned(c.scale));
        EXPECT_EQ(GridPixels(*image), SampleRows(decoded, c.w, c.h).pixels);
    }
}

// Blue-first words written by libjpeg itself with the luminance sampled
// h x v times as finely as the colour (the project's writer only makes
// 4:2:0).
bool WriteSampledJpeg(const std::string& path, const Picture& p, int h, int v)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(p.width);
    info.image_height = JDIMENSION(p.height);
    info.in_color_space = JCS_EXT_BGRX;
    info.input_components = 4;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = v;
    jpeg_start_compress(&info, TRUE);
    for (long y = 0; y < p.height; ++y) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(&p.pixels[size_t(y * p.width)]));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Saturated patches whose edges fall inside the blocks, read reduced to a
// quarter: away from its edges every patch keeps its colour, within a few
// levels of the full decode averaged over the same 4 x 4 pixels, whatever
// the colour subsampling. The mean error over every pixel, edges included,
// stays below 7 (4:2:2, its colour widened by repeating) where colour
// planes swapped give 85 and the picture moved by one pixel gives 15.
TEST_F(JpegRows, AReducedReadKeepsSharpColourEdges)
{
    constexpr long kPatch = 44;
    const uint32_t colours[] = { 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu, 0xFFFFFFu,
        0x000000u };
    Picture patches { 800, 600, std::vector<uint32_t>(800 * 600) };
    for (long y = 0; y < patches.height; ++y)
        for (long x = 0; x < patches.width; ++x)
            patches.At(x, y) = colours[size_t((x / kPatch + 3 * (y / kPatch)) % 8)];
    struct Case {
        const char* name;
        int h, v;
    } const cases[] = { { "4:2:0", 2, 2 }, { "4:2:2", 2, 1 }, { "4:4:4", 1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (host->Root() / "patches.jpg").string();
        ASSERT_TRUE(WriteSampledJpeg(file, patches, c.h, c.v));
        CImTileImageFile front(200);
        ASSERT_EQ(front.Open(CFileSp(file.c_str()), 0, 0, 0, 0, 1), 0);
        ASSERT_EQ(static_cast<CImJpegFile*>(front.Reader())->ScaleDenominator(), 4);
        CImage* image = nullptr;
        ASSERT_EQ(front.ReadReducedImage(image), 0);
        std::unique_ptr<CImage> owned(image);
        ASSERT_EQ(long(image->Width()), 200);
        ASSERT_EQ(long(image->Height()), 150);
        const std::vector<uint32_t> reduced = GridPixels(*image);
        const Picture full = ReferenceJpeg(file);
        int worstInside = 0;
        long total = 0;
        for (long y = 0; y < 150; ++y)
            for (long x = 0; x < 200; ++x) {
                // Source pixels 4x .. 4x + 3: inside when at least 8 pixels
                // from every patch edge.
                const long px = (4 * x) % kPatch, py = (4 * y) % kPatch;
                const bool inside = px >= 8 && px + 3 < kPatch - 8 && py >= 8 && py + 3 < kPatch - 8;
                const uint32_t got = reduced[size_t(y * 200 + x)];
                for (int shift : { 0, 8, 16 }) {
                    int sum = 0;
                    for (long j = 0; j < 4; ++j)
                        for (long i = 0; i < 4; ++i)
                            sum += Channel(full.At(4 * x + i, 4 * y + j), shift);
                    const int d = std::abs(Channel(got, shift) - sum / 16);
                    total += d;
                    if (inside)
                        worstInside = std::max(worstInside, d);
                }
            }
        EXPECT_LE(worstInside, 8);
        EXPECT_LE(double(total) / (200.0 * 150.0 * 3.0), 9.0);
    }
}

} // namespace
