#include "MetafileFixtures.h"
#include "PictureFixtures.h"
#include "PictureTestSupport.h"

#include "formats/CImImageFile.h"
#include "formats/CImWMFFile.h"

#include <imaging/CImage.h>

#include <win32/Win32Metafiles.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

namespace {

using namespace orvane::test;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kMagenta = 0xFF00FF;  // COLORREFs
const uint32_t kWhitePx = Bgra(255, 255, 255, 0), kRedPx = Bgra(0, 0, 255, 0), kBluePx = Bgra(255, 0, 0, 0);

class Drawings : public PictureTest {
protected:
    std::string Write(const MetaBytes& bytes, const std::string& name = "drawing.emf")
    {
        const std::string path = (host->Root() / name).string();
        WriteBytes(path, bytes);
        return path;
    }
    // A drawing whose frame (254 mm, 720 points, unless told) covers the
    // 1000 x 1000 pixels it was recorded on: red above, blue below.
    static MetaBytes Halves(int32_t frame = 25400)
    {
        return EmfBuilder(frame, frame, 1000, frame / 100)
            .Select(0x80000008)
            .Brush(1, 0, kRed)
            .Select(1)
            .Rectangle(0, 0, 1001, 500)
            .Brush(2, 0, kBlue)
            .Select(2)
            .Rectangle(0, 500, 1001, 1001)
            .Finish();
    }
};

TEST_F(Drawings, FramesBecomePointsIn64Bits)
{
    struct Case {
        RECTL frame;
        int64_t width, height;
    } cases[] = {
        {{0, 0, 25400, 25400}, 720, 720},   // 254 mm
        {{0, 0, 2540, 1270}, 72, 36},       // an inch by half of one
        {{100, 100, 135, 118}, 1, 1},       // 35 and 18 units round up to a point
        {{0, 0, 17, 0}, 0, 0},              // 17 units round down
        {{-100, 0, 2440, 2540}, 72, 72},    // measured from the left edge
        {{100, 0, 0, 0}, -2, 0},            // inverted: a negative size, never a large one
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 121747104, 121747104},  // wraps in 32 bits
    };
    for (const Case& c : cases) {
        int64_t w = 0, h = 0;
        CImWMFFile::FrameToPoints(c.frame, w, h);
        EXPECT_EQ(w, c.width) << c.frame.right;
        EXPECT_EQ(h, c.height) << c.frame.right;
    }
}

TEST_F(Drawings, DeliveredSizesFitTheSquareOr640By480)
{
    struct Case {
        long nativeWidth, nativeHeight;
        bool enhanced;
        long rows, fit;
        long width, height;
    } cases[] = {
        {720, 720, true, 32, 0, 480, 480},    // larger than 640 x 480: fitted, aspect kept
        {720, 720, true, 1, 100, 100, 100},   // one row at a time: the fit square
        {720, 720, true, 0, 100, 100, 100},
        {300, 200, true, 32, 0, 300, 200},    // small drawings keep their size
        {1000, 200, true, 32, 0, 640, 128},
        {641, 10, true, 32, 0, 640, 10},
        {640, 480, false, 32, 0, 640, 480},   // a Windows drawing
        {640, 480, false, 1, 100, 100, 75},
        {640, 480, false, 1, 0, 0, 0},        // no fit size: nothing to deliver
        {2000, 1000, false, 32, 0, 2000, 1000},  // only enhanced drawings are fitted unasked
    };
    for (const Case& c : cases) {
        const CiRect out =
            CImWMFFile::DeliveredRect(CiRect(0, 0, c.nativeHeight, c.nativeWidth), c.enhanced, c.rows, c.fit);
        EXPECT_EQ(out.Width(), c.width) << c.nativeWidth << "x" << c.nativeHeight << " " << c.rows << " " << c.fit;
        EXPECT_EQ(out.Height(), c.height) << c.nativeWidth << "x" << c.nativeHeight << " " << c.rows << " " << c.fit;
        EXPECT_EQ(out.top, 0);
        EXPECT_EQ(out.left, 0);
    }
}

TEST_F(Drawings, EnhancedDrawingsAreRenderedAtTheFittedSizeTopRowsFirst)
{
    const std::string path = Write(Halves());
    CImWMFFile reader(CFileSp(path.c_str()), 32);
    ASSERT_EQ(reader.ParseFile(1), 0);
    EXPECT_EQ(reader.GetNativeWidth(), 720);
    EXPECT_EQ(reader.GetNativeHeight(), 720);
    EXPECT_EQ(reader.Width(), 480);
    EXPECT_EQ(reader.Height(), 480);
    EXPECT_FLOAT_EQ(reader.GetHDPI(), 72);
    EXPECT_FLOAT_EQ(reader.GetOriginalImageBitdepth(), 24);
    EXPECT_EQ(reader.FileType(), CImWMFFile::kDrawingType);
    std::vector<char> row(480 * 4 * 32);
    EXPECT_EQ(reader.ReadRows(row.data(), 480 * 4), kUlvraErrUnexpectedStatus);  // information only

    ReadOutcome out = ReadWholePicture(NewDrawingFileReader, path, 32);
    ASSERT_EQ(out.parse, 0);
    ASSERT_EQ(out.read, 0);
    ASSERT_EQ(out.pixels.size(), 480u * 480u);
    // The picture spans 482 pixels: rows 0 to 239 red, 242 on blue.
    for (long y : {0L, 100L, 238L})
        EXPECT_EQ(out.pixels[size_t(y * 480 + 10)], kRedPx) << y;
    for (long y : {243L, 400L, 479L})
        EXPECT_EQ(out.pixels[size_t(y * 480 + 470)], kBluePx) << y;

    // One row at a time with a fit size of 100.
    ReadOutcome small = ReadWholePicture(
        [](const CFileSp& f, long rows, long) { return NewDrawingFileReader(f, rows, 100); }, path, 1);
    ASSERT_EQ(small.parse, 0);
    EXPECT_EQ(small.width, 100);
    EXPECT_EQ(small.height, 100);
    EXPECT_EQ(small.pixels[size_t(20 * 100 + 50)], kRedPx);
    EXPECT_EQ(small.pixels[size_t(80 * 100 + 50)], kBluePx);
}

TEST_F(Drawings, WindowsDrawingsFillTheirNativeRectangle)
{
    const MetaBytes wmf = WmfBuilder(true, {0, 0, 1000, 1000}).Brush(0, kRed).Select(0).Rectangle(0, 0, 500, 1000).Finish();
    // Windows drawings come in files named as enhanced ones.
    const std::string path = Write(wmf, "windows.emf");
    ReadOutcome out = ReadWholePicture(NewDrawingFileReader, path, 32);
    ASSERT_EQ(out.parse, 0);
    EXPECT_EQ(out.width, 640);
    EXPECT_EQ(out.height, 480);
    EXPECT_EQ(out.pixels[size_t(240 * 640 + 100)], kRedPx);
    EXPECT_EQ(out.pixels[size_t(240 * 640 + 500)], kWhitePx);
    ReadOutcome fitted = ReadWholePicture(
        [](const CFileSp& f, long rows, long) { return NewDrawingFileReader(f, rows, 100); }, path, 1);
    ASSERT_EQ(fitted.parse, 0);
    EXPECT_EQ(fitted.width, 100);
    EXPECT_EQ(fitted.height, 75);
}

TEST_F(Drawings, WhereNothingIsPaintedTheWindowColourShows)
{
    ReadOutcome out = ReadWholePicture(NewDrawingFileReader, Write(EmfBuilder(3528, 3528).Finish()), 7);
    ASSERT_EQ(out.parse, 0);
    EXPECT_EQ(out.width, 100);  // 35.28 mm
    for (uint32_t p : out.pixels)
        ASSERT_EQ(p, kWhitePx);
}

TEST_F(Drawings, TheCurrentFolderIsKept)
{
    const std::string path = Write(Halves());
    std::filesystem::path before = std::filesystem::current_path();
    for (const std::string& name : {path, std::string("drawing.emf")}) {
        std::filesystem::current_path(host->Root());
        std::filesystem::current_path(before);
        if (name == "drawing.emf")
            std::filesystem::current_path(host->Root());
        const std::filesystem::path at = std::filesystem::current_path();
        CImWMFFile reader(CFileSp(name.c_str()), 32);
        EXPECT_EQ(reader.ParseFile(1), 0) << name;
        EXPECT_EQ(std::filesystem::current_path(), at) << name;
        std::filesystem::current_path(before);
    }
}

TEST_F(Drawings, RowsLandStrideApartAndScaledReadsStayInTheirBuffer)
{
    const std::string path = Write(Halves(3528));  // 100 x 100 points
    CImWMFFile reader(CFileSp(path.c_str()), 10);
    ASSERT_EQ(reader.ParseFile(0), 0);
    ASSERT_EQ(reader.Width(), 100);
    EXPECT_EQ(reader.SkipRows(45), 0);
    const long stride = 100 * 4 + 64;
    std::vector<uint32_t> rows(size_t(stride / 4) * 10, 0xEEEEEEEEu);
    ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), stride), 0);
    EXPECT_EQ(reader.NextScanLine(), 55);
    EXPECT_EQ(rows[0], kRedPx);                           // row 45
    EXPECT_EQ(rows[size_t(9 * stride / 4 + 99)], kBluePx);  // row 54, a whole stride on
    EXPECT_EQ(rows[size_t(stride / 4 - 1)], 0xEEEEEEEEu);   // the gap after a row is left alone
    EXPECT_EQ(reader.ReadRows(nullptr, stride), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), 399), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(reader.SkipRows(1000), 0);
    EXPECT_EQ(reader.NextScanLine(), 100);
    EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), stride), kUlvraErrUnexpectedStatus);

    // Asked for more than it has, the reader writes only what it has.
    std::vector<uint32_t> whole(size_t(200) * 120, 0xEEEEEEEEu);
    EXPECT_EQ(reader.ReadInScaledImage(reinterpret_cast<char*>(whole.data()), 200 * 4, 200, 120), 0);
    EXPECT_EQ(whole[0], kRedPx);
    EXPECT_EQ(whole[size_t(99 * 200 + 99)], kBluePx);
    EXPECT_EQ(whole[size_t(99 * 200 + 100)], 0xEEEEEEEEu);
    EXPECT_EQ(whole[size_t(100 * 200)], 0xEEEEEEEEu);
    EXPECT_EQ(reader.ReadInScaledImage(nullptr, 400, 100, 100), kUlvraErrOutOfMemory);
}

TEST_F(Drawings, ReadThroughTheFrontsAndReducedByTheTileReader)
{
    const std::string path = Write(Halves());
    CImImageFile file;
    ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0);
    EXPECT_EQ(file.FileType(), CImWMFFile::kDrawingType);
    CImage* image = nullptr;
    ASSERT_EQ(file.ReadImage(image), 0);
    ASSERT_NE(image, nullptr);
    std::unique_ptr<CImage> owned(image);
    EXPECT_EQ(image->Width(), 480u);
    const std::vector<uint32_t> px = GridPixels(*image);
    EXPECT_EQ(px[size_t(10 * 480 + 10)] & 0xFFFFFF, kRedPx);
    EXPECT_EQ(px[size_t(470 * 480 + 10)] & 0xFFFFFF, kBluePx);
}

TEST_F(Drawings, DamagedFilesAreRefusedOrDrawnWithoutTheirBadRecords)
{
    // What parsing gives; drawings that parse must also render whole.
    const std::map<std::string, long> expected = {
        {"emf_byte_count_past_end.emf", kUlvraErrGeneric},
        {"emf_dib_bits_past_record.emf", 0},
        {"emf_dib_palette_past_header.emf", 0},
        {"emf_frame_at_int32_limits.emf", 0},
        {"emf_frame_inverted.emf", kUlvraErrInvalidFormat},
        {"emf_header_cut_short.emf", kUlvraErrGeneric},
        {"emf_header_larger_than_file.emf", kUlvraErrGeneric},
        {"emf_object_index_past_table.emf", 0},
        {"emf_polygon_count_wraps_32_bits.emf", 0},
        {"emf_polypolygon_counts_exceed_points.emf", 0},
        {"emf_record_past_end.emf", kUlvraErrGeneric},
        {"emf_record_size_not_multiple_of_4.emf", kUlvraErrGeneric},
        {"emf_record_size_zero.emf", kUlvraErrGeneric},
        {"emf_region_count_past_record.emf", 0},
        {"emf_signature_missing.emf", kUlvraErrGeneric},
        {"emf_text_count_past_record.emf", 0},
        {"emf_text_reference_millimetres_huge.emf", 0},
        {"not_a_drawing.emf", kUlvraErrGeneric},
        {"wmf_dib_header_past_record.wmf", 0},
        {"wmf_font_face_at_record_end.wmf", 0},
        {"wmf_header_size_not_9_words.wmf", kUlvraErrGeneric},
        {"wmf_junk_after_last_record.wmf", kUlvraErrGeneric},
        {"wmf_object_index_past_table.wmf", 0},
        {"wmf_placeable_box_empty.wmf", 0},
        {"wmf_placeable_cut_short.wmf", kUlvraErrGeneric},
        {"wmf_polygon_count_past_record.wmf", 0},
        {"wmf_polypolygon_counts_past_record.wmf", 0},
        {"wmf_record_past_end.wmf", kUlvraErrGeneric},
        {"wmf_record_size_zero.wmf", kUlvraErrGeneric},
        {"wmf_text_600_chars_on_one_point.wmf", 0},
        {"wmf_text_font_100_in_1x1_window.wmf", 0},
        {"wmf_text_length_past_record.wmf", 0},
        {"wmf_text_turned_font_100_in_1x1_window.wmf", 0},
        {"wmf_text_viewport_scaled_up_600_chars.wmf", 0},
        {"wmf_unknown_version.wmf", kUlvraErrGeneric},
        {"wmf_window_extent_zero.wmf", 0},
    };
    size_t seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(InputDir("wmf") / "malformed")) {
        const std::string name = file.path().filename().string();
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "no expectation for " << name;
        ++seen;
        ReadOutcome out = ReadWholePicture(NewDrawingFileReader, file.path().string(), 32);
        EXPECT_EQ(out.parse, it->second) << name;
        if (out.parse == 0) {
            EXPECT_EQ(out.read, 0) << name;
            EXPECT_EQ(long(out.pixels.size()), out.width * out.height) << name;
        }
    }
    EXPECT_EQ(seen, expected.size());
}

// One row at a time, fitted into a square of Fit pixels.
template <long Fit>
CImFile* FittedDrawingReader(const CFileSp& file, long rows, long)
{
    return NewDrawingFileReader(file, rows, Fit);
}

// Text scaled up far past the picture, or long, is drawn at the size it
// lands at, one glyph at a time and only where it meets the picture: no
// glyph takes more pixels than the picture (or than a glyph of the largest
// size drawn as coverage), and a drawing's text stops at its bounds.
TEST_F(Drawings, ScaledUpAndLongTextStaysWithinTheDrawingsBounds)
{
    struct Case {
        const char* name;
        bool stem;  // the picture lies inside an H's stem: all of it is text
    } const cases[] = {
        {"wmf_text_font_100_in_1x1_window.wmf", true},
        {"wmf_text_turned_font_100_in_1x1_window.wmf", true},
        {"wmf_text_viewport_scaled_up_600_chars.wmf", true},
        {"wmf_text_600_chars_on_one_point.wmf", true},
        {"emf_text_reference_millimetres_huge.emf", true},
    };
    const std::pair<long, ReaderMaker> fits[] = {{48, FittedDrawingReader<48>}, {640, FittedDrawingReader<640>}};
    for (const Case& c : cases)
        for (auto [fit, make] : fits) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(fit));
            const std::string path = (InputDir("wmf") / "malformed" / c.name).string();
            ReadOutcome out = ReadWholePicture(make, path, 1);
            ASSERT_EQ(out.parse, 0);
            ASSERT_EQ(out.read, 0);
            ASSERT_EQ(long(out.pixels.size()), out.width * out.height);
            EXPECT_EQ(std::max(out.width, out.height), fit);
            Win32MetafileTextStats stats{};
            Win32LastMetafileTextStats(&stats);
            // A glyph's ink lies within the box of the picture (and a pixel
            // round it) as glyph space sees it, turned any way.
            const uint64_t picture = uint64_t(out.width + 4) * uint64_t(out.height + 4);
            const uint64_t turned = uint64_t(out.width + out.height + 8) * uint64_t(out.width + out.height + 8) / 2;
            EXPECT_GT(stats.glyphsLaidOut, 0u);
            EXPECT_LE(stats.glyphsLaidOut, 1u << 16);
            EXPECT_GT(stats.glyphsDrawn, 0u);
            EXPECT_LE(stats.largestGlyph, std::max<uint64_t>(turned, 1u << 18));
            EXPECT_LE(stats.inkPixels, std::max<uint64_t>(64 * picture, 1u << 22) + stats.largestGlyph);
            if (c.stem) {
                EXPECT_EQ(std::count(out.pixels.begin(), out.pixels.end(), Bgra(0, 0, 0, 0)),
                          long(out.pixels.size()));
            }
        }
}

TEST_F(Drawings, WindowsDrawingsAgreeWithImageMagick)
{
    ORVANE_NEED_TOOL("convert", "imagemagick");
    const MetaBytes wmf = WmfBuilder(true, {0, 0, 2000, 1500}, 1000)
                              .Window(0, 0, 2000, 1500)
                              .Pen(5, 0, 0)
                              .Brush(0, kRed)
                              .Select(0)
                              .Select(1)
                              .Rectangle(100, 100, 900, 700)
                              .Brush(0, kBlue)
                              .Select(2)
                              .Ellipse(1000, 100, 1900, 700)
                              .Brush(0, kGreen)
                              .Select(3)
                              .Record(0x0324, {3, 100, 800, 900, 800, 500, 1400})
                              .Record(0x0416, {1500, 2000, 800, 1000})
                              .Brush(0, kMagenta)
                              .Select(4)
                              .Rectangle(0, 0, 2000, 1500)
                              .Finish();
    const std::string path = Write(wmf, "peer.emf");
    const std::string copy = (host->Root() / "peer.wmf").string();
    WriteBytes(copy, wmf);
    ReadOutcome ours = ReadWholePicture(NewDrawingFileReader, path, 32);
    ASSERT_EQ(ours.parse, 0);
    ASSERT_EQ(ours.width, 640);
    int status = 0;
    const std::string ppm = RunTool("convert '" + copy + "' -resize '640x480!' -depth 8 ppm:-", status);
    ASSERT_EQ(status, 0);
    // P6 header: three numbers, then one white-space byte before the pixels.
    size_t at = 0;
    for (int fields = 0; fields < 4; ++fields) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
    }
    ++at;
    ASSERT_EQ(ppm.size() - at, size_t(640 * 480 * 3));
    auto theirs = [&](int x, int y) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(ppm.data()) + at + size_t(y * 640 + x) * 3;
        return Bgra(p[2], p[1], p[0], 0);
    };
    // Inside each shape, and on the background.
    const std::pair<int, int> points[] = {{160, 130}, {460, 130}, {160, 320}, {500, 400}, {600, 20}, {20, 460}};
    for (auto [x, y] : points) {
        const uint32_t a = ours.pixels[size_t(y * 640 + x)], b = theirs(x, y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((a >> shift) & 0xFF), int((b >> shift) & 0xFF), 24) << x << "," << y;
    }
}

}  // namespace
