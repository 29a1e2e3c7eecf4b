/*
 * Checks in-place mirrors and half turns, transposition into a separate buffer and the packing of
 * a sub-area. The images hold a number per position, so a result pixel tells where it came from,
 * and marked padding shows writes past a row.
 */
#include "imaging/CImGeometry.h"

#include "ImTestRaster.h"

#include <gtest/gtest.h>

#include <string>

using orvane::test::Raster;

namespace {

// Pixel (x, y) holds y * 100 + x, unique for widths up to 100.
Raster Numbered(unsigned long w, unsigned long h, unsigned long pad)
{
    return Raster(w, h, pad, 0xEEEEEEEEu).Fill([](unsigned long x, unsigned long y) { return uint32_t(y * 100 + x); });
}

} // namespace

TEST(CImGeometry, MirrorsAndHalfTurnMatchTheirDefinitions)
{
    struct Size {
        unsigned long w, h;
    } sizes[] = { { 1, 1 }, { 3, 2 }, { 2, 3 }, { 4, 4 }, { 5, 3 }, { 1, 6 }, { 7, 1 } };
    using Op = void (*)(const CImRowView&);
    struct Kind {
        const char* name;
        Op op;
        bool mirrorX, mirrorY;
    } kinds[] = {
        { "FlipH", CImGeometry::FlipH, true, false },
        { "FlipV", CImGeometry::FlipV, false, true },
        { "Rotate180", CImGeometry::Rotate180, true, true },
    };
    for (auto& k : kinds)
        for (auto s : sizes) {
            const Raster before = Numbered(s.w, s.h, 2);
            Raster r = before;
            k.op(r.View());
            const std::string what = std::string(k.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
            for (unsigned long y = 0; y < s.h; ++y) {
                // A 3-wide FlipH takes x = 0 from the old x = 2; before keeps the old pixels,
                // since the operation overwrites its input.
                for (unsigned long x = 0; x < s.w; ++x)
                    ASSERT_EQ(r.at(x, y), before.at(k.mirrorX ? s.w - 1 - x : x, k.mirrorY ? s.h - 1 - y : y)) << what;
                ASSERT_EQ(r.words[y * r.stride + s.w], 0xEEEEEEEEu) << what << ": padding";
            }
        }
}

TEST(CImGeometry, TransposeWritesPackedRowsOfTheOldHeight)
{
    for (auto [w, h] : { std::pair { 3ul, 2ul }, { 1ul, 1ul }, { 40ul, 33ul }, { 1ul, 70ul } }) {
        Raster s = Numbered(w, h, 1);
        // Source columns become rows of h pixels without padding, w of them.
        std::vector<uint32_t> out(w * h);
        CImGeometry::Transpose(s.View(), out.data());
        for (unsigned long y = 0; y < w; ++y)
            for (unsigned long x = 0; x < h; ++x)
                ASSERT_EQ(out[y * h + x], s.at(y, x)) << w << "x" << h;
    }
}

TEST(CImGeometry, PackRowsMovesAnAreaToTheStartOfItsMemory)
{
    Raster r = Numbered(10, 10, 0);
    const CImRowView whole = r.View();
    const CImRowView area(whole.Row(2) + 3, whole.bytesPerRow, 5, 3);
    CImGeometry::PackRows(reinterpret_cast<char*>(whole.first), area);
    // The 5 x 3 area starts at column 3, row 2: word 7 is its row 1, column 2, so 3 * 100 + 5 =
    // 305.
    for (unsigned long k = 0; k < 15; ++k)
        EXPECT_EQ(r.words[k], (2 + k / 5) * 100 + 3 + k % 5) << k;
}
