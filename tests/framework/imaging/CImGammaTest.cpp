/*
 * Checks the gamma table that ComputeTable fills and Apply uses on a raster's colour channels. The
 * table is tested against fixed values and degenerate exponents; the last test computes one and
 * applies it to pixels whose alpha and padding must survive.
 */
#include "imaging/CImGamma.h"

#include "ImTestRaster.h"

#include <gtest/gtest.h>

TEST(CImGamma, TableMatchesTheKnownVectors)
{
    struct Case {
        float gamma;
        int in;
        int out;
    } cases[] = {
        { 2.2f, 0, 0 },
        { 2.2f, 1, 21 },
        { 2.2f, 64, 136 },
        { 2.2f, 128, 186 },
        { 2.2f, 192, 224 },
        { 2.2f, 255, 255 },
        { 0.5f, 64, 16 },
        { 0.5f, 128, 64 },
        { 0.5f, 255, 255 },
        { 1.0f, 77, 77 },
    };
    unsigned char table[256];
    for (auto& c : cases) {
        // Entries follow 255 * (in / 255) ^ (1 / gamma): for gamma 0.5, 64 gives 255 * 0.251 ^ 2 =
        // 16.
        CImGamma::ComputeTable(c.gamma, table);
        EXPECT_EQ(table[c.in], c.out) << c.gamma << " at " << c.in;
    }
}

TEST(CImGamma, DegenerateGammasClampToTheChannelRange)
{
    unsigned char table[256];
    // 1 / 0 is infinite: every base below 1 vanishes, and the running base
    // reaches exactly 1.0 at the last entry.
    CImGamma::ComputeTable(0.0f, table);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(table[i], 0) << i;
    EXPECT_EQ(table[255], 255);
    // A negative exponent overshoots everywhere.
    CImGamma::ComputeTable(-1.0f, table);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], 255) << i;
    CImGamma::ComputeTable(1.0f, table);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i) << i;
}

TEST(CImGamma, ApplyKeepsAlpha)
{
    unsigned char table[256];
    CImGamma::ComputeTable(2.2f, table);
    orvane::test::Raster r(2, 1, 1, 0xAA404040u);
    r.at(1, 0) = 0x01FF8001u;
    CImGamma::Apply(table, r.View());
    // The multiplication copies one table value into the three colour bytes.
    EXPECT_EQ(r.at(0, 0), 0xAA000000u | (uint32_t(table[0x40]) * 0x010101u));
    EXPECT_EQ(r.at(1, 0), CImVector::MakeARGB(0x01, 255, 186, 21));
    // Word 2 is the row's padding pixel.
    EXPECT_EQ(r.words[2], 0xAA404040u);
}
