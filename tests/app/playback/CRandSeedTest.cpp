/*
 * Checks the seeded generator against fixed numbers: the values a seed yields, the offsets it
 * keeps, and the fraction and random deviate built on its steps. Stepping changes the generator,
 * so the tests reseed one or run a second in step with it to compare sequences.
 */
#include "playback/CRandSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane::test {
namespace {

std::vector<uint32_t> Steps(CRandSeed& seed, int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(uint32_t(seed.Next()));
    return out;
}

TEST(CRandSeed, ASeedGivesItsSequence)
{
    // Worked out from the table by hand, step by step.
    const struct {
        unsigned long seed;
        std::vector<uint32_t> values;
    } cases[] = {
        {0, {0x16BE8AA9, 0xBA39C860, 0xB1DFD560, 0x6BBD62DF, 0x900F3784, 0xDE0646CE}},
        {61, {0x12E61CEE, 0x0F0AFC36, 0xBA7C8A79, 0xCD353FFA, 0x278ABD46, 0xF0F54A16}},
        {12345, {0xA04D0406, 0x3098DC7D, 0xA3886C37, 0xECD344D5, 0x9B8992EA, 0xBF407EB9}},
        {0xFFFFFFFFul, {0x6C19B47A, 0x7295D588, 0x38340EC2, 0x6831CA7F, 0x541A8A9B, 0xC80CC730}},
    };
    for (const auto& c : cases) {
        CRandSeed seed;
        seed.SetSeed(c.seed);
        EXPECT_EQ(Steps(seed, 6), c.values) << c.seed;
        // The same seed repeats it.
        seed.SetSeed(c.seed);
        EXPECT_EQ(Steps(seed, 6), c.values) << c.seed;
    }
}

TEST(CRandSeed, TheOffsetsComeFromTheSeedInFourRings)
{
    // The starting offsets are the seed modulo 47, 53, 59 and 61, times 4, one per byte from the
    // top. Seed 61 leaves 14, 8, 2 and 0; the largest, 60 * 4 = 240, still fits its byte.
    const struct {
        unsigned long seed;
        uint32_t a, b, c, d;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {61, 4 * 14, 4 * 8, 4 * 2, 0},
        {46, 4 * 46, 4 * 46, 4 * 46, 4 * 46},
        {3599, 4 * 27, 4 * 48, 4 * 0, 4 * 0},  // 59 x 61
    };
    for (const auto& c : cases) {
        CRandSeed seed;
        seed.SetSeed(c.seed);
        EXPECT_EQ(seed.Value(), int32_t(c.seed));
        EXPECT_EQ(seed.Offsets(), c.a << 24 | c.b << 16 | c.c << 8 | c.d) << c.seed;
    }
    // Seed 0, one step: words 46, 50, 53 and 54 were read.
    CRandSeed seed;
    seed.SetSeed(0);
    seed.Next();
    // From 0 this is 1, 3, 6 and 7 words back, wrapping round rings of 47, 53, 59 and 61.
    EXPECT_EQ(seed.Offsets(), 46u * 4 << 24 | 50u * 4 << 16 | 53u * 4 << 8 | 54u * 4);
}

TEST(CRandSeed, ANewGeneratorStartsAtZeroAndTwoAlikeStayAlike)
{
    CRandSeed a, b;
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.Value(), 0);
    EXPECT_EQ(a.Offsets(), 0u);
    EXPECT_EQ(Steps(a, 1000), Steps(b, 1000));
    EXPECT_TRUE(ProgramRandSeed().IsValid());
}

TEST(CRandSeed, TheFractionIsTheLowBitsOfTheValue)
{
    CRandSeed seed, twin;
    for (int i = 0; i < 2000; ++i) {
        const float f = seed.NextFraction();
        const uint32_t v = uint32_t(twin.Next());
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        // Exact equality holds because 23 bits fit a float without rounding. 0x16BE8AA9 keeps
        // 0x3E8AA9, so 4098729 / 8388608 is about 0.4886.
        EXPECT_EQ(f, float(v & 0x7FFFFF) / float(1 << 23)) << i;
    }
}

TEST(RandomDeviate, IsTheMeanPlusOrMinusTheSpreadTimesADeviate)
{
    // Seed 0's first steps: the fraction, and the sign from the top bit.
    const struct {
        double deviate;
        bool plus;
    } expected[] = {{0.8189115, false}, {0.7748779, true}, {1.1752041, true},
                    {0.8081576, false}, {0.3557575, true}, {0.2242295, true}};
    CRandSeed seed;
    for (const auto& e : expected) {
        // One generator serves all six calls, so their order matters. The first value, 0x16BE8AA9,
        // has its top bit clear, which means minus: 10 - 2 * 0.8189115 = 8.362177.
        const float r = RandomDeviate(10.0f, 2.0f, seed);
        EXPECT_NEAR(r, 10.0 + (e.plus ? 2.0 : -2.0) * e.deviate, 2e-4);
    }
    CRandSeed any;
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(RandomDeviate(3.5f, 0.0f, any), 3.5f);
        const float r = RandomDeviate(0.0f, 1.0f, any);
        ASSERT_LE(std::fabs(r), 4.0f);
        ASSERT_FALSE(std::isnan(r));
    }
}

}  // namespace
}  // namespace orvane::test
