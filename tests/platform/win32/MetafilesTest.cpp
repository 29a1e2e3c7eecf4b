/*
 * Tests the playing of enhanced and Windows metafiles by drawing them and looking at the pixels. A
 * builder puts a small metafile together; it is loaded from a file or converted from memory, then
 * Play draws it on a white canvas and deletes the handle, and the test reads single pixels or the
 * box of dark ones. Records take effect in order, so a case's mapping, clipping or objects go in
 * before the shape they act on. Damaged input is covered too, both files that must not load and
 * records that playback must skip.
 */
#include "MetafileFixtures.h"
#include "TestSupport.h"

#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace orvane::test {
namespace {

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF;  // COLORREFs
// A COLORREF keeps red in its low byte, a 32-bit pixel in its high one: what is drawn in kRed
// (0x0000FF) reads back as kRedPx (0xFF0000).
constexpr uint32_t kRedPx = 0xFF0000, kGreenPx = 0x00FF00, kBluePx = 0x0000FF, kWhitePx = 0xFFFFFF;

// A memory DC on a white 32-bit bitmap, read back top-down.
class CCanvas {
public:
    CCanvas(int w, int h) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        // A system colour index plus one stands for its brush in FillRect, so there is no brush to
        // delete.
        FillRect(dc, &all, HBRUSH(uintptr_t(COLOR_WINDOW + 1)));
    }
    ~CCanvas()
    {
        // GDI does not delete a bitmap that is still selected, so the old object goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;
    std::vector<uint32_t> Pixels() const
    {
        BITMAPINFO info{};
        // A negative height asks for the top row first, which lets At index by y * width + x.
        info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint32_t> px(size_t(width) * size_t(height));
        GetDIBits(dc, bitmap, 0, UINT(height), px.data(), &info, DIB_RGB_COLORS);
        for (uint32_t& p : px)
            p &= 0xFFFFFF;
        return px;
    }
    // Reads the whole bitmap back for one pixel; code that looks at many, as DarkBox does, takes
    // Pixels once. x and y must lie on the canvas.
    uint32_t At(int x, int y) const { return Pixels()[size_t(y) * size_t(width) + size_t(x)]; }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    int width, height;
};

// The box of the pixels darker than mid grey: left, top, right, bottom
// (inclusive), or all -1 when there is none.
std::array<int, 4> DarkBox(const CCanvas& c)
{
    std::array<int, 4> box{-1, -1, -1, -1};
    const auto px = c.Pixels();
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint32_t p = px[size_t(y) * size_t(c.width) + size_t(x)];
            // Dark means a channel sum of at most 384: black has 0 and white 765. A pure red, 255,
            // would count as dark as well.
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 128)
                continue;
            // The first dark pixel sets the whole box, since a minimum taken against the initial
            // -1 would stay at -1.
            if (box[0] < 0) {
                box = {x, y, x, y};
                continue;
            }
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

class Metafiles : public ::testing::Test {
protected:
    // Goes through a real file, as GetEnhMetaFileA takes a path. The result is null when loading
    // fails; otherwise the caller has a handle to delete, which Play does.
    HENHMETAFILE Open(const MetaBytes& bytes, const std::string& name = "picture.emf")
    {
        WriteBytes(dir.File(name), bytes);
        return GetEnhMetaFileA(dir.File(name).c_str());
    }
    // The metafile played onto a white canvas of w x h at the rectangle.
    void Play(HENHMETAFILE mf, CCanvas& canvas, RECT rect)
    {
        ASSERT_NE(mf, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(canvas.dc, mf, &rect));
        // The handle is used up here, so each Play needs a metafile opened anew.
        EXPECT_TRUE(DeleteEnhMetaFile(mf));
    }
    TempDir dir;
};

TEST_F(Metafiles, ShapesLandWhereTheFrameMapsThem)
{
    // 100 x 100 recording pixels, a millimetre each; the frame covers them.
    const MetaBytes emf = EmfBuilder()
                              .Brush(1, 0, kRed)
                              .Select(1)
                              .Select(0x80000008)  // null pen
                              .Rectangle(10, 10, 40, 40)
                              .Brush(2, 0, kBlue)
                              .Select(2)
                              .Pen(3, 0, 0, 0)
                              .Select(3)
                              .Ellipse(50, 10, 90, 50)
                              .Brush(4, 0, kGreen)
                              .Select(4)
                              .Poly(3, {{10, 60}, {40, 60}, {25, 90}})
                              .Finish();
    struct Case {
        RECT rect;
        int width, height;
    } cases[] = {
        {{0, 0, 100, 100}, 100, 100},   // one recording pixel a pixel
        {{0, 0, 200, 100}, 200, 100},   // stretched across
        {{20, 10, 120, 110}, 140, 120},  // moved
        {{0, 0, 50, 50}, 60, 60},       // halved
    };
    for (const Case& c : cases) {
        CCanvas canvas(c.width, c.height);
        Play(Open(emf), canvas, c.rect);
        // Recording pixels to canvas pixels: with the rectangle 200 wide sx is 2 and (70, 30) is
        // read at (140, 30); in the moved case (25, 25) is read at (45, 35).
        const double sx = (c.rect.right - c.rect.left) / 100.0, sy = (c.rect.bottom - c.rect.top) / 100.0;
        auto at = [&](double x, double y) {
            return canvas.At(int(c.rect.left + x * sx), int(c.rect.top + y * sy));
        };
        EXPECT_EQ(at(25, 25), kRedPx) << c.width;
        EXPECT_EQ(at(70, 30), kBluePx) << c.width;
        EXPECT_EQ(at(25, 72), kGreenPx) << c.width;
        EXPECT_EQ(at(51, 11), kWhitePx) << c.width;  // outside the ellipse, inside its box
        EXPECT_EQ(at(45, 25), kWhitePx) << c.width;
        EXPECT_EQ(at(95, 95), kWhitePx) << c.width;
        // The ellipse's outline is the black pen.
        bool outline = false;
        // The ellipse's leftmost point is (50, 30). Scaling and rounding may move a thin line, so
        // two pixels to each side are searched.
        for (int d = -2; d <= 2; ++d)
            outline = outline || at(50, 30) == 0 || canvas.At(int(c.rect.left + 50 * sx) + d, int(c.rect.top + 30 * sy)) == 0;
        EXPECT_TRUE(outline) << c.width;
    }
}

TEST_F(Metafiles, MappingModesAndTheWorldTransform)
{
    // Each case's rectangle is worked out to cover about 10 to 40 on the canvas, so one set of
    // points checks them all. In high metric, 1000 hundredths of a millimetre are 10 mm or 10
    // pixels; in the isotropic case the scales are 100 / 10 = 10 and 100 / 20 = 5, the smaller
    // holds, and 2 to 8 becomes 10 to 40. The refused settings leave the scale as it was, a unit a
    // pixel.
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> setUp;
        int32_t l, t, r, b;  // the rectangle, in the case's logical units
    } cases[] = {
        {"text mode, window origin moved", [](EmfBuilder& e) { e.Record(10, {uint32_t(-10), uint32_t(-10)}); },
         0, 0, 30, 30},
        {"high metric, y up", [](EmfBuilder& e) { e.Record(17, {3}); }, 1000, -1000, 4000, -4000},
        {"low english, y up", [](EmfBuilder& e) { e.Record(17, {4}); }, 39, -39, 157, -157},
        {"anisotropic", [](EmfBuilder& e) { e.Record(17, {8}).Record(9, {10, 10}).Record(11, {100, 100}); }, 1, 1, 4, 4},
        {"isotropic keeps the smaller scale",
         [](EmfBuilder& e) { e.Record(17, {7}).Record(9, {10, 20}).Record(11, {100, 100}); }, 2, 2, 8, 8},
        {"world scale",
         [](EmfBuilder& e) { e.Record(35, {FloatBits(2), 0, 0, FloatBits(2), 0, 0}); }, 5, 5, 20, 20},
        {"world scale, then a move after it",
         [](EmfBuilder& e) {
             e.Record(35, {FloatBits(2), 0, 0, FloatBits(2), 0, 0});
             // The move comes after the scale: 3 * 2 + 4 = 10 and 18 * 2 + 4 = 40. The other way
             // round 3 would land at (3 + 4) * 2 = 14, and (12, 12) would be white.
             e.Record(36, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(4), FloatBits(4), 3});
         },
         3, 3, 18, 18},
        {"a transform that cannot be inverted is refused",
         [](EmfBuilder& e) { e.Record(35, {0, 0, 0, 0, 0, 0}); }, 10, 10, 40, 40},
        {"a zero window extent is refused",
         [](EmfBuilder& e) { e.Record(17, {8}).Record(9, {0, 10}); }, 10, 10, 40, 40},
    };
    for (const Case& c : cases) {
        EmfBuilder e;
        c.setUp(e);
        e.Brush(1, 0, kRed).Select(1).Select(0x80000008).Rectangle(c.l, c.t, c.r, c.b);
        CCanvas canvas(100, 100);
        Play(Open(e.Finish()), canvas, RECT{0, 0, 100, 100});
        EXPECT_EQ(canvas.At(25, 25), kRedPx) << c.name;
        // (12, 12) and (5, 5) lie on either side of the near corner at 10, so a small shift or a
        // wrong scale shows.
        EXPECT_EQ(canvas.At(12, 12), kRedPx) << c.name;
        EXPECT_EQ(canvas.At(5, 5), kWhitePx) << c.name;
        EXPECT_EQ(canvas.At(45, 45), kWhitePx) << c.name;
    }
}

TEST_F(Metafiles, PiesRunCounterclockwiseOnTheTargetUnlessTurned)
{
    // From the east point of the circle to its north point.
    struct Case {
        const char* name;
        bool highMetric, clockwise;
        // The quarter from east to north holds (70, 30); the other way round the pie takes the
        // other three, with (30, 70) among them. The direction is that seen on the target, so
        // turning the y axis changes neither result.
        bool upperRight, lowerLeft;
    } cases[] = {
        {"counterclockwise", false, false, true, false},
        {"clockwise", false, true, false, true},
        {"counterclockwise with y up", true, false, true, false},
        {"clockwise with y up", true, true, false, true},
    };
    for (const Case& c : cases) {
        EmfBuilder e;
        // In high metric a pixel is 100 units and y grows upwards, so 100 down the canvas is
        // written as -1 * 100 * 100 = -10000.
        const int32_t k = c.highMetric ? 100 : 1, s = c.highMetric ? -1 : 1;
        if (c.highMetric)
            e.Record(17, {3});
        if (c.clockwise)
            e.Record(57, {2});
        e.Brush(1, 0, kRed).Select(1).Select(0x80000008);
        e.Record(47, {0, 0, uint32_t(100 * k), uint32_t(s * 100 * k), uint32_t(100 * k), uint32_t(s * 50 * k),
                      uint32_t(50 * k), 0});
        CCanvas canvas(100, 100);
        Play(Open(e.Finish()), canvas, RECT{0, 0, 100, 100});
        EXPECT_EQ(canvas.At(70, 30) == kRedPx, c.upperRight) << c.name;
        EXPECT_EQ(canvas.At(30, 70) == kRedPx, c.lowerLeft) << c.name;
    }
}

TEST_F(Metafiles, TextIsDrawnWithTheSelectedFontWhereItsAlignmentPutsIt)
{
    // x and y are the point that the alignment refers to, and escapement is in tenths of a degree:
    // 900 makes the run climb from (40, 90) with the letter tops to the left, so its box is left
    // of 40 and above 90.
    struct Case {
        const char* name;
        uint32_t align;
        int32_t x, y, escapement;
        int left, top, right, bottom;  // the box the glyphs must lie in
        bool tall;                     // taller than wide
    } cases[] = {
        {"top left", 0, 10, 20, 0, 10, 20, 70, 45, false},
        {"baseline", 24, 10, 40, 0, 10, 18, 70, 40, false},
        {"right", 2, 90, 20, 0, 30, 20, 90, 45, false},
        {"centre", 6, 50, 20, 0, 20, 20, 80, 45, false},
        {"turned a quarter counterclockwise", 24, 40, 90, 900, 18, 40, 40, 90, true},
    };
    for (const Case& c : cases) {
        const MetaBytes emf = EmfBuilder()
                                  .Font(1, -20, "DejaVu Sans", c.escapement)
                                  .Select(1)
                                  .Record(18, {TRANSPARENT})
                                  .Record(22, {c.align})
                                  .Text(c.x, c.y, "HHH")
                                  .Finish();
        CCanvas canvas(100, 100);
        Play(Open(emf), canvas, RECT{0, 0, 100, 100});
        const auto box = DarkBox(canvas);
        ASSERT_GE(box[0], 0) << c.name;
        EXPECT_GE(box[0], c.left) << c.name;
        EXPECT_GE(box[1], c.top) << c.name;
        EXPECT_LE(box[2], c.right) << c.name;
        EXPECT_LE(box[3], c.bottom) << c.name;
        const int w = box[2] - box[0], h = box[3] - box[1];
        EXPECT_EQ(h > w, c.tall) << c.name;
        EXPECT_GE(std::max(w, h), 25) << c.name;  // three letters of 20 pixels
    }
    // An opaque background fills the text's cell.
    const MetaBytes opaque = EmfBuilder().Font(1, -20, "DejaVu Sans").Select(1).Record(25, {kYellow}).Text(10, 20, "H").Finish();
    CCanvas canvas(100, 100);
    Play(Open(opaque), canvas, RECT{0, 0, 100, 100});
    // (11, 21) is just inside the cell's top left corner, above the letter itself, so the
    // background shows there. Opaque is the mode a DC starts with, so no record sets it.
    EXPECT_EQ(canvas.At(11, 21), 0xFFFF00u);
}

// Text lands at the size its mapping gives it, however large: the canvas
// is put inside the first H's stem, above its bar (DejaVu Sans: the stem
// runs from 0.098 to 0.196 em, the bar below 0.43 em).
TEST_F(Metafiles, TextOfAnySizeLandsAtThatSize)
{
    struct Case {
        int32_t em;
        bool whole;  // the stem covers the whole canvas
    } cases[] = {
        {200, false},     // hinted coverage
        {3000, true},     // an outline
        {20000, true},
        {500000, true},
    };
    for (const Case& c : cases) {
        // 0.147 em is the middle of the stem and 0.6 em a height above the bar, so the subtraction
        // and addition bring that spot to (50, 50). At 200 the stem is 19.6 pixels wide, from
        // about 40 to 60; at 3000 it is 294 wide and covers the canvas.
        const MetaBytes emf = EmfBuilder()
                                  .Font(1, -c.em, "DejaVu Sans")
                                  .Select(1)
                                  .Record(18, {TRANSPARENT})
                                  .Record(22, {24})  // TA_BASELINE
                                  .Text(int32_t(std::lround(50 - 0.147 * c.em)), int32_t(std::lround(50 + 0.6 * c.em)),
                                        "HHH")
                                  .Finish();
        CCanvas canvas(100, 100);
        Play(Open(emf), canvas, RECT{0, 0, 100, 100});
        const auto px = canvas.Pixels();
        EXPECT_EQ(canvas.At(50, 50), 0u) << c.em;
        if (c.whole) {
            EXPECT_EQ(std::count(px.begin(), px.end(), 0u), 100 * 100) << c.em;
        } else {
            EXPECT_EQ(canvas.At(20, 50), kWhitePx) << c.em << ": before the stem";
            EXPECT_EQ(canvas.At(80, 50), kWhitePx) << c.em << ": between the stems";
        }
        Win32MetafileTextStats stats{};
        Win32LastMetafileTextStats(&stats);
        // A glyph off the canvas counts as laid out but neither as drawn nor as left out, which is
        // why 3, 0 and 1 go together.
        EXPECT_EQ(stats.glyphsLaidOut, 3u) << c.em;
        EXPECT_EQ(stats.glyphsLeftOut, 0u) << c.em;
        // Only what meets the canvas is drawn, never more than the canvas.
        EXPECT_EQ(stats.glyphsDrawn, 1u) << c.em;
        EXPECT_LE(stats.largestGlyph, std::max<uint64_t>(104 * 104, uint64_t(c.em) * uint64_t(c.em) / 2)) << c.em;
    }
}

// A drawing's text is bounded in characters laid out and in pixels of ink,
// whatever its records ask: what lies past the bounds is left out.
TEST_F(Metafiles, ADrawingsTextStopsAtItsBounds)
{
    // Characters laid out stop at 65536 for the whole drawing: one record of 70000 loses 4464, and
    // 100 records of 1000, each far below the bound, lose 34464 together.
    const uint64_t room = 1u << 16;
    struct Case {
        const char* name;
        int canvas;
        std::function<void(EmfBuilder&)> records;
        uint64_t laidOut, leftOut;  // leftOut ~0: some, by the ink bound
    } cases[] = {
        {"one record of 70000 characters", 100,
         [](EmfBuilder& e) { e.Font(1, -2, "DejaVu Sans").Select(1).Text(0, 50, std::string(70000, 'x')); }, room,
         70000 - room},
        {"100 records of 1000 characters", 100,
         [](EmfBuilder& e) {
             e.Font(1, -2, "DejaVu Sans").Select(1);
             for (int k = 0; k < 100; ++k)
                 e.Text(0, k, std::string(1000, 'x'));
         },
         room, 100000 - room},
        {"600 glyphs larger than the canvas on one point", 400,
         [](EmfBuilder& e) {
             e.Font(1, -20000, "DejaVu Sans").Select(1).Record(22, {24});
             // Advances of zero put all 600 letters on one point, where each covers the canvas, so
             // the ink runs out long before the characters do.
             e.Text(-2740, 12200, std::string(600, 'H'), 0x100, std::vector<int32_t>(600, 0));
         },
         600, ~uint64_t(0)},
    };
    for (const Case& c : cases) {
        EmfBuilder e(10000, 10000, 100, 100);
        c.records(e);
        CCanvas canvas(c.canvas, c.canvas);
        Play(Open(e.Finish()), canvas, RECT{0, 0, c.canvas, c.canvas});
        Win32MetafileTextStats stats{};
        Win32LastMetafileTextStats(&stats);
        EXPECT_EQ(stats.glyphsLaidOut, c.laidOut) << c.name;
        if (c.leftOut != ~uint64_t(0)) {
            EXPECT_EQ(stats.glyphsLeftOut, c.leftOut) << c.name;
        } else {
            EXPECT_GT(stats.glyphsLeftOut, 0u) << c.name;
            EXPECT_EQ(stats.glyphsDrawn + stats.glyphsLeftOut, 600u) << c.name;
            EXPECT_EQ(canvas.At(c.canvas / 2, c.canvas / 2), 0u) << c.name << ": the glyphs drawn show";
        }
        const uint64_t area = uint64_t(c.canvas) * uint64_t(c.canvas);
        // The ink bound grows with the canvas but has a floor: 64 * 160000 = 10240000 at 400
        // pixels square, while at 100 square 640000 is below 1 << 22 = 4194304 and the floor
        // holds. The glyph that crosses it may go over, hence largestGlyph.
        EXPECT_LE(stats.inkPixels, std::max<uint64_t>(64 * area, 1u << 22) + stats.largestGlyph) << c.name;
    }
}

// Underlined text keeps its bar, one for the whole run.
TEST_F(Metafiles, UnderlinedTextHasItsBar)
{
    EmfBuilder e;
    e.Font(1, -20, "DejaVu Sans").Select(1).Record(18, {TRANSPARENT}).Record(22, {24});
    MetaBytes bytes = e.Text(10, 40, "i i i").Finish();
    CCanvas plain(100, 100);
    Play(Open(bytes), plain, RECT{0, 0, 100, 100});
    // The same with lfUnderline set (byte 1 of the bytes after the weight).
    const size_t fontRecord = 108;
    // Makes sure the font's record does start right after the 108 byte header before a byte in it
    // is changed.
    ASSERT_EQ(bytes[fontRecord], 82);
    // 8 bytes of type and size, 4 of object index and five 4 byte fields up to the weight; the
    // next byte is italic and the one after it underline.
    bytes[fontRecord + 8 + 4 + 20 + 1] = 1;
    CCanvas underlined(100, 100);
    Play(Open(bytes), underlined, RECT{0, 0, 100, 100});
    const auto a = DarkBox(plain), b = DarkBox(underlined);
    ASSERT_GE(a[0], 0);
    EXPECT_GT(b[3], a[3]) << "the bar lies below the glyphs";
    int dark = 0;
    for (int x = a[0]; x <= a[2]; ++x)
        dark += underlined.At(x, b[3]) == 0u;
    // The box is inclusive, so it has a[2] - a[0] + 1 columns and one may be missing at an end.
    EXPECT_GE(dark, a[2] - a[0]) << "the bar runs the whole text";
}

TEST_F(Metafiles, DibRecordsKeepTheirRowsAndCombineByRasterOperation)
{
    // Top row red, green; bottom row blue, white.
    const std::vector<uint32_t> quads = {kRedPx, kGreenPx, kBluePx, kWhitePx};
    struct Case {
        const char* name;
        bool topDown;
        uint32_t rop;
        bool greenFirst;
        // Top left, top right, bottom left, bottom right. With green underneath, AND leaves green
        // only where the source has it, so red and blue turn black; OR adds it, so red becomes
        // yellow (0xFFFF00).
        uint32_t expected[4];
    } cases[] = {
        {"bottom-up copy", false, SRCCOPY, false, {kRedPx, kGreenPx, kBluePx, kWhitePx}},
        {"top-down copy", true, SRCCOPY, false, {kRedPx, kGreenPx, kBluePx, kWhitePx}},
        {"and with green", false, 0x008800C6, true, {0, kGreenPx, 0, kGreenPx}},
        {"or with green", false, 0x00EE0086, true, {0xFFFF00, kGreenPx, 0x00FFFF, kWhitePx}},
        {"inverted source", false, 0x00330008, false, {0x00FFFF, 0xFF00FF, 0xFFFF00, 0}},
    };
    for (const Case& c : cases) {
        EmfBuilder e;
        // Without a pen GDI draws a rectangle one pixel short at the right and bottom, so 101 is
        // what covers the canvas.
        if (c.greenFirst)
            e.Brush(1, 0, kGreen).Select(1).Select(0x80000008).Rectangle(0, 0, 101, 101);
        e.StretchDib(0, 0, 100, 100, MakeDib24(2, 2, quads, c.topDown), c.rop);
        CCanvas canvas(100, 100);
        Play(Open(e.Finish()), canvas, RECT{0, 0, 100, 100});
        EXPECT_EQ(canvas.At(25, 25), c.expected[0]) << c.name;
        EXPECT_EQ(canvas.At(75, 25), c.expected[1]) << c.name;
        EXPECT_EQ(canvas.At(25, 75), c.expected[2]) << c.name;
        EXPECT_EQ(canvas.At(75, 75), c.expected[3]) << c.name;
    }
}

TEST_F(Metafiles, ClippingKeepsDrawingInside)
{
    struct Case {
        const char* name;
        std::function<void(EmfBuilder&)> clip;
        std::vector<std::pair<int, int>> red, white;
    } cases[] = {
        {"intersect", [](EmfBuilder& e) { e.Record(30, {0, 0, 50, 100}); }, {{25, 50}}, {{75, 50}}},
        {"exclude", [](EmfBuilder& e) { e.Record(29, {40, 40, 60, 60}); }, {{25, 50}, {75, 50}}, {{50, 50}}},
        {"saved and restored",
         [](EmfBuilder& e) { e.Record(33, {}).Record(30, {0, 0, 10, 10}).Record(34, {uint32_t(-1)}); },
         {{50, 50}, {90, 90}},
         {}},
        {"a region in device units",
         [](EmfBuilder& e) { e.Record(75, {48, 5, 32, 1, 1, 16, 60, 60, 80, 80, 60, 60, 80, 80}); },
         {{70, 70}},
         {{50, 50}}},
        {"the region reset", [](EmfBuilder& e) { e.Record(30, {0, 0, 10, 10}).Record(75, {0, 5}); }, {{50, 50}}, {}},
        {"a path",
         [](EmfBuilder& e) { e.Record(59, {}).Ellipse(0, 0, 100, 100).Record(60, {}).Record(67, {5}); },
         {{50, 50}},
         {{3, 3}, {96, 96}}},
    };
    for (const Case& c : cases) {
        EmfBuilder e;
        c.clip(e);
        // The shape covers the whole canvas, so a white point can only come from the clipping.
        e.Brush(1, 0, kRed).Select(1).Select(0x80000008).Rectangle(0, 0, 101, 101);
        CCanvas canvas(100, 100);
        Play(Open(e.Finish()), canvas, RECT{0, 0, 100, 100});
        for (auto [x, y] : c.red)
            EXPECT_EQ(canvas.At(x, y), kRedPx) << c.name << " " << x << "," << y;
        for (auto [x, y] : c.white)
            EXPECT_EQ(canvas.At(x, y), kWhitePx) << c.name << " " << x << "," << y;
    }
}

TEST_F(Metafiles, WindowsMetafilesFillTheRectangleWithTheirWindow)
{
    // The window's 1000 units fill the rectangle's 100 pixels, so 100 to 500 becomes 10 to 50, red
    // at 30 and white at 70. With the window moved, (600 - 500) / 10 is 10 again; stretched to 200
    // wide, x runs from 20 to 100.
    struct Case {
        const char* name;
        MetaBytes bytes;
        int width, height;
        std::pair<int, int> red, white;
    } cases[] = {
        {"placeable box", WmfBuilder().Brush(0, kRed).Select(0).Rectangle(100, 100, 500, 500).Finish(), 100, 100,
         {30, 30}, {70, 70}},
        {"placeable box and its window", WmfBuilder().Window(0, 0, 1000, 1000).Brush(0, kRed).Select(0).Rectangle(100, 100, 500, 500).Finish(),
         100, 100, {30, 30}, {70, 70}},
        {"window record alone", WmfBuilder(false).Window(0, 0, 1000, 1000).Brush(0, kRed).Select(0).Rectangle(100, 100, 500, 500).Finish(),
         100, 100, {30, 30}, {70, 70}},
        {"window moved", WmfBuilder(false).Window(500, 500, 1000, 1000).Brush(0, kRed).Select(0).Rectangle(600, 600, 1000, 1000).Finish(),
         100, 100, {30, 30}, {70, 70}},
        {"no window: a unit a pixel", WmfBuilder(false).Brush(0, kRed).Select(0).Rectangle(10, 10, 50, 50).Finish(), 100, 100,
         {30, 30}, {70, 70}},
        {"stretched wide", WmfBuilder().Brush(0, kRed).Select(0).Rectangle(100, 100, 500, 500).Finish(), 200, 100,
         {60, 30}, {140, 30}},
        {"a stock-less object table still selects in order",
         WmfBuilder(true, {0, 0, 1000, 1000}, 1000, 2).Brush(0, kBlue).Brush(0, kRed).Select(1).Rectangle(100, 100, 500, 500).Finish(),
         100, 100, {30, 30}, {70, 70}},
    };
    for (const Case& c : cases) {
        HENHMETAFILE mf = SetWinMetaFileBits(UINT(c.bytes.size()), c.bytes.data(), nullptr, nullptr);
        CCanvas canvas(c.width, c.height);
        Play(mf, canvas, RECT{0, 0, c.width, c.height});
        EXPECT_EQ(canvas.At(c.red.first, c.red.second), kRedPx) << c.name;
        EXPECT_EQ(canvas.At(c.white.first, c.white.second), kWhitePx) << c.name;
    }
}

TEST_F(Metafiles, HeadersGiveTheFrame)
{
    HENHMETAFILE emf = Open(EmfBuilder(25400, 12700).Finish());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER h{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.rclFrame.right, 25400);
    EXPECT_EQ(h.rclFrame.bottom, 12700);
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.nHandles, 16);
    EXPECT_EQ(h.szlDevice.cx, 100);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), 0u);
    // A converted Windows metafile's frame is its placeable box at its
    // units per inch.
    const MetaBytes wmf = WmfBuilder(true, {0, 0, 1000, 500}, 1000).Finish();
    HENHMETAFILE converted = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, nullptr);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(GetEnhMetaFileHeader(converted, sizeof h, &h), sizeof h);
    // 1000 units at 1000 an inch are one inch, 2540 hundredths of a millimetre; 500 are half of
    // that.
    EXPECT_EQ(h.rclFrame.right, 2540);
    EXPECT_EQ(h.rclFrame.bottom, 1270);
    EXPECT_TRUE(DeleteEnhMetaFile(converted));
}

TEST_F(Metafiles, DamagedMetafilesAreRefused)
{
    const MetaBytes emf = EmfBuilder().Brush(1, 0, kRed).Finish();  // the header, one record, the end
    const MetaBytes wmf = WmfBuilder().Brush(0, kRed).Finish();      // 22 + 18 + 14 + 6 bytes
    // Both helpers change a copy, so emf and wmf stay whole for the next case.
    auto with = [](MetaBytes b, size_t at, std::initializer_list<uint8_t> v) {
        for (uint8_t x : v)
            b[at++] = x;
        return b;
    };
    auto cut = [](MetaBytes b, size_t n) {
        b.resize(n);
        return b;
    };
    // The header is 108 bytes, so the brush record starts at 108 and its size field at 112.
    // Numbers are little-endian: {0, 0, 1, 0} is 65536, past the end of the file, and {0, 4} makes
    // the header 1024 bytes.
    struct Case {
        const char* name;
        MetaBytes bytes;
    } emfCases[] = {
        {"header cut short", cut(emf, 60)},
        {"no signature", with(emf, 40, {'X'})},
        {"byte count past the end", with(emf, 48, {0xFF, 0xFF, 0, 0})},
        {"record size not a multiple of four", with(emf, 112, {26})},
        {"record size zero", with(emf, 112, {0})},
        {"record past the end", with(emf, 112, {0, 0, 1, 0})},
        {"header larger than the file", with(emf, 4, {0, 4})},
        {"not a metafile", MetaBytes(200, 0x41)},
    };
    for (const Case& c : emfCases) {
        // Cleared first, so that an error left by the case before can't pass for this one's.
        SetLastError(0);
        EXPECT_EQ(Open(c.bytes), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
    }
    SetLastError(0);
    EXPECT_EQ(GetEnhMetaFileA(dir.File("missing.emf").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Byte 22 starts the metafile's own header, after the placeable one, and byte 40 the first
    // record, whose size comes first. Cutting at 54 = 22 + 18 + 14 drops just the 6 byte end
    // record.
    Case wmfCases[] = {
        {"placeable header cut short", cut(wmf, 20)},
        {"header size not nine words", with(wmf, 24, {8})},
        {"unknown version", with(wmf, 26, {0x00, 0x02})},
        {"record size zero", with(wmf, 40, {0, 0, 0, 0})},
        {"record past the end", with(wmf, 40, {0xFF, 0xFF, 0, 0})},
        {"end record missing, junk after", with(cut(wmf, 54), 0, {}) },
        {"an enhanced metafile", emf},
    };
    // Index 5 is the case with the end record missing, so a case added before it moves this index.
    // Read as a record size, the junk gives 0x04030201, far past the end.
    wmfCases[5].bytes.insert(wmfCases[5].bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    for (const Case& c : wmfCases) {
        SetLastError(0);
        EXPECT_EQ(SetWinMetaFileBits(UINT(c.bytes.size()), c.bytes.data(), nullptr, nullptr), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
    }
}

TEST_F(Metafiles, RecordsWithBadInsidesAreSkippedAndPlaybackGoesOn)
{
    MetaBytes dibBeyond;
    // 72 bytes in all, so an offset of 0xFFFFFF00 lies far outside the record.
    for (uint32_t v : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 2u, 80u, 40u, 0xFFFFFF00u, 12u, 0u, 0xCC0020u, 50u, 50u})
        AppendLE(dibBeyond, v, 4);
    // The record sizes are right here, unlike in the refused files, so the metafile loads and each
    // bad record is judged when played. The good rectangle at the end shows that playback got that
    // far and that objects can still be made and selected.
    const MetaBytes emf = EmfBuilder()
                              // 2^29 points would wrap a 32-bit byte count to 0.
                              .Record(3, {0, 0, 0, 0, 0x20000000u, 1, 1})
                              .Record(37, {9999})                // no such object
                              .Record(38, {500, 0, 5, 0, kBlue})  // an index past the table
                              .Record(37, {500})
                              .Record(38, {0, 0, 5, 0, kBlue})   // the metafile's own index
                              .Raw(81, dibBeyond)                // its pixels past the record
                              .Record(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 60, 0x100, 0})  // characters past the record
                              .Record(7, {0, 0, 0, 0, 2, 4, 3, 3, 0, 0, 1, 1})  // counts adding to more than the points
                              .Brush(1, 0, kRed)
                              .Select(1)
                              .Select(0x80000008)
                              .Rectangle(10, 10, 40, 40)
                              .Finish();
    CCanvas canvas(100, 100);
    Play(Open(emf), canvas, RECT{0, 0, 100, 100});
    EXPECT_EQ(canvas.At(25, 25), kRedPx);
    EXPECT_EQ(canvas.At(60, 60), kWhitePx);
}

}  // namespace
}  // namespace orvane::test
