#include "imaging/CImChannels.h"

#include "ImTestRaster.h"

#include <gtest/gtest.h>

using orvane::test::Raster;

namespace {

uint32_t ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return CImVector::MakeARGB(a, r, g, b); }

} // namespace

TEST(CImChannels, SingleImageRules)
{
    using Op = void (*)(const CImRowView&);
    struct Case {
        const char* name;
        Op op;
        uint32_t in;
        uint32_t out;
    } cases[] = {
        { "scale 128", [](const CImRowView& v) { CImChannels::ScaleIVs(v, 128); }, ARGB(255, 128, 64, 32),
            ARGB(0, 64, 32, 16) },
        { "scale RGB 128", [](const CImRowView& v) { CImChannels::ScaleIVsRGB(v, 128); }, ARGB(255, 128, 64, 32),
            ARGB(255, 64, 32, 16) },
        { "scale 255", [](const CImRowView& v) { CImChannels::ScaleIVs(v, 255); }, ARGB(9, 255, 1, 100),
            ARGB(0, 254, 0, 99) },
        { "desaturate red", CImChannels::DesaturateIVs, ARGB(128, 255, 0, 0), ARGB(128, 76, 76, 76) },
        { "desaturate green", CImChannels::DesaturateIVs, ARGB(1, 0, 255, 0), ARGB(1, 150, 150, 150) },
        { "desaturate blue", CImChannels::DesaturateIVs, ARGB(2, 0, 0, 255), ARGB(2, 27, 27, 27) },
        { "desaturate white stays white", CImChannels::DesaturateIVs, ARGB(3, 255, 255, 255), ARGB(3, 255, 255, 255) },
        { "negate alpha", CImChannels::NegateIVsA, ARGB(64, 1, 2, 3), ARGB(191, 1, 2, 3) },
        { "negate colour", CImChannels::NegateIVsRGB, ARGB(64, 1, 2, 3), ARGB(64, 254, 253, 252) },
        { "set alpha", [](const CImRowView& v) { CImChannels::SetIVsA(v, 0x7F); }, ARGB(1, 2, 3, 4),
            ARGB(0x7F, 2, 3, 4) },
        { "set red", [](const CImRowView& v) { CImChannels::SetIVsR(v, 9); }, ARGB(1, 2, 3, 4), ARGB(1, 9, 3, 4) },
        { "set green", [](const CImRowView& v) { CImChannels::SetIVsG(v, 9); }, ARGB(1, 2, 3, 4), ARGB(1, 2, 9, 4) },
        { "set blue", [](const CImRowView& v) { CImChannels::SetIVsB(v, 9); }, ARGB(1, 2, 3, 4), ARGB(1, 2, 3, 9) },
        { "set colour", [](const CImRowView& v) { CImChannels::SetIVsRGB(v, 0xAA112233u); }, ARGB(1, 2, 3, 4),
            ARGB(1, 0x11, 0x22, 0x33) },
    };
    for (auto& c : cases) {
        // A padded row: the padding must stay.
        Raster r(3, 2, 1, c.in);
        c.op(r.View());
        for (unsigned long y = 0; y < 2; ++y) {
            for (unsigned long x = 0; x < 3; ++x)
                EXPECT_EQ(r.at(x, y), c.out) << c.name;
            EXPECT_EQ(r.words[y * 4 + 3], c.in) << c.name << ": padding";
        }
    }
}

TEST(CImChannels, SourceRules)
{
    using Op = void (*)(const CImRowView&, const CImRowView&);
    const uint32_t d0 = ARGB(200, 100, 50, 10);
    struct Case {
        const char* name;
        Op op;
        uint32_t src;
        uint32_t dst;
        uint32_t srcAfter;
    } cases[] = {
        { "copy", CImChannels::CopyIVs, ARGB(1, 2, 3, 4), ARGB(1, 2, 3, 4), ARGB(1, 2, 3, 4) },
        { "copy colour", CImChannels::CopyIVsRGB, ARGB(1, 2, 3, 4), ARGB(200, 2, 3, 4), ARGB(1, 2, 3, 4) },
        { "copy alpha", CImChannels::CopyIVsA, ARGB(1, 2, 3, 4), ARGB(1, 100, 50, 10), ARGB(1, 2, 3, 4) },
        { "swap", CImChannels::SwapIVs, ARGB(1, 2, 3, 4), ARGB(1, 2, 3, 4), d0 },
        { "swap colour", CImChannels::SwapIVsRGB, ARGB(1, 2, 3, 4), ARGB(200, 2, 3, 4), ARGB(1, 100, 50, 10) },
        { "scale by blue 255 keeps colour", CImChannels::ScaleIVs, ARGB(9, 9, 9, 255), ARGB(0, 100, 50, 10),
            ARGB(9, 9, 9, 255) },
        { "scale by blue 0", CImChannels::ScaleIVs, ARGB(9, 9, 9, 0), ARGB(0, 0, 0, 0), ARGB(9, 9, 9, 0) },
        { "scale by blue 128", CImChannels::ScaleIVsRGB, ARGB(9, 9, 9, 128), ARGB(200, 50, 25, 5), ARGB(9, 9, 9, 128) },
        { "negated source alpha replaces the pixel", CImChannels::NegateIVsA, ARGB(64, 1, 2, 3), ARGB(191, 1, 2, 3),
            ARGB(64, 1, 2, 3) },
        { "negated source colour", CImChannels::NegateIVsRGB, ARGB(64, 1, 2, 3), ARGB(64, 254, 253, 252),
            ARGB(64, 1, 2, 3) },
        { "desaturated source", CImChannels::DesaturateIVs, ARGB(128, 255, 0, 0), ARGB(128, 76, 76, 76),
            ARGB(128, 255, 0, 0) },
    };
    for (auto& c : cases) {
        Raster d(2, 2, 1, d0);
        Raster s(2, 2, 2, c.src);
        c.op(d.View(), s.View());
        for (unsigned long y = 0; y < 2; ++y)
            for (unsigned long x = 0; x < 2; ++x) {
                EXPECT_EQ(d.at(x, y), c.dst) << c.name;
                EXPECT_EQ(s.at(x, y), c.srcAfter) << c.name;
            }
        EXPECT_EQ(d.words[2], d0) << c.name << ": padding";
    }
}
