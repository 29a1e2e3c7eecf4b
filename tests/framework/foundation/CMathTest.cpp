/*
 * Checks integer, floating-point and random-number helpers against slower but plainer references:
 * ordinary division, the standard library, sorting, or a step repeated by hand. Small tables pin
 * the edge values, then sweeps over dense, strided or random inputs look for disagreement and stop
 * at the first one. Some expected values are deliberately not the usual rounding, such as -2 for
 * -3 divided by 3, and they are part of the contract. The random inputs use fixed seeds, so a
 * failure repeats. The cached square root and the random seeds carry state from call to call, so
 * the order of calls matters there.
 */
#include "foundation/CMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// Reaches the helpers that the class keeps to itself.
struct MathInside : CMath {
    using CMath::left1_;
};

// Values around the edges of 32-bit arithmetic and the small cases.
std::vector<uint32_t> UnsignedSamples()
{
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 2000; ++i)
        v.push_back(i);
    // Each power of two is taken with its neighbours. For the smallest powers p - d wraps, which
    // is defined for unsigned values: 1 - 3 is 0xFFFFFFFE, so the top of the range gets in as
    // well.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t p = 1u << bit;
        for (uint32_t d : {0u, 1u, 2u, 3u})
            v.insert(v.end(), {p + d, p - d});
    }
    // The counter needs 64 bits; a 32-bit one would wrap and never pass the limit. The odd stride
    // makes the low bits vary from sample to sample.
    for (uint64_t x = 0; x <= 0xFFFFFFFFull; x += 65521)
        v.push_back(uint32_t(x));
    // The stride ends at 4294967071, short of the largest value.
    v.push_back(0xFFFFFFFFu);
    return v;
}

// Plain division cuts toward zero, so negative x is divided by size and rounded away from zero: -7
// by 3 is -((7 + 2) / 3) = -3. The divisor must be positive, and 64 bits leave room to negate
// INT32_MIN.
int64_t FloorDiv(int64_t x, int64_t d) { return x >= 0 ? x / d : -((-x + d - 1) / d); }
// Rounding up is rounding down mirrored: for -4 by 5 it is -FloorDiv(4, 5) = 0.
int64_t CeilDiv(int64_t x, int64_t d) { return -FloorDiv(-x, d); }

TEST(CMath, LeadingZerosAndBitLength)
{
    const struct {
        uint32_t x, zeros;
    } cases[] = {{0, 32}, {1, 31}, {2, 30}, {3, 30}, {4, 29}, {0xFFFF, 16}, {0x10000, 15}, {0x80000000u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CMath::cntlzw_(c.x), c.zeros) << c.x;
    // The two results add up to 32 for any input: 4 has 29 leading zeros and a bit length of 3.
    // Zero is covered too, with 32 and 0.
    for (uint32_t x : UnsignedSamples()) {
        ASSERT_EQ(CMath::cntlzw_(x), uint32_t(std::countl_zero(x))) << x;
        ASSERT_EQ(MathInside::left1_(x), uint32_t(std::bit_width(x))) << x;
    }
    EXPECT_EQ(MathInside::left1_(4), 3u);
    EXPECT_EQ(MathInside::left1_(0), 0u);
}

TEST(CMath, HighWordProducts)
{
    // The high word of a signed product is the product divided by 2^32 and rounded down. -3 *
    // 0x55555556 is -(2^32 + 2), so its high word is -2, the same value div3_ has to give for -3.
    const struct {
        int32_t a, b, high;
    } signedCases[] = {{1, 1, 0}, {-1, 1, -1}, {0x40000000, 4, 1}, {INT32_MIN, INT32_MIN, 0x40000000}, {-3, 0x55555556, -2}};
    for (const auto& c : signedCases)
        EXPECT_EQ(CMath::mulhw_(c.a, c.b), c.high) << c.a << " * " << c.b;
    // The square is 2^64 - 2^33 + 1, whose upper half is 0xFFFFFFFE. Read as signed, the factors
    // would be -1 and the high word 0.
    EXPECT_EQ(CMath::mulhwu_(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(CMath::mulhwu_(0x80000000u, 2), 1u);
}

TEST(CMath, DivisionByThree)
{
    for (uint32_t x : UnsignedSamples())
        ASSERT_EQ(CMath::div3_(x), x / 3) << x;

    // Signed: rounded down, but negative multiples of 3 come out one lower.
    std::vector<int64_t> values;
    for (int64_t x = -3000; x <= 3000; ++x)
        values.push_back(x);
    // The 64-bit counter can step past INT32_MAX and end the loop without overflow.
    for (int64_t x = INT32_MIN; x <= INT32_MAX; x += 104729)
        values.push_back(x);
    values.insert(values.end(), {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1});
    for (int64_t x : values) {
        // For -4 the floor -2 stands, but for -3 the floor -1 is lowered to -2. A correctly
        // rounded division would fail here.
        const int64_t want = FloorDiv(x, 3) - (x < 0 && x % 3 == 0 ? 1 : 0);
        ASSERT_EQ(CMath::div3_(int32_t(x)), want) << x;
    }
    EXPECT_EQ(CMath::div3_(-3L), -2);
    EXPECT_EQ(CMath::div3_(-1L), -1);
    EXPECT_EQ(CMath::div3_(6L), 2);
}

TEST(CMath, DivisionByFiveAndNineInTheirRange)
{
    // Exact below 2^24: unsigned rounds down, signed rounds up.
    for (int64_t x = 0; x < (1 << 24); x += 3) {
        ASSERT_EQ(CMath::div5_(uint32_t(x)), uint32_t(x / 5)) << x;
        ASSERT_EQ(CMath::div9_(uint32_t(x)), uint32_t(x / 9)) << x;
    }
    // A stride of 7 shares no factor with 5 or 9, so each remainder turns up. The start is one
    // above -2^24 to keep the size of x below the limit on both sides.
    for (int64_t x = -(1 << 24) + 1; x < (1 << 24); x += 7) {
        ASSERT_EQ(CMath::div5_(int32_t(x)), CeilDiv(x, 5)) << x;
        ASSERT_EQ(CMath::div9_(int32_t(x)), CeilDiv(x, 9)) << x;
    }
    for (int64_t x = -200; x <= 200; ++x) {
        ASSERT_EQ(CMath::div5_(int32_t(x)), CeilDiv(x, 5)) << x;
        ASSERT_EQ(CMath::div9_(int32_t(x)), CeilDiv(x, 9)) << x;
    }
    // 0.8 goes up to 1, -0.8 up to 0 and 10 / 9 up to 2, while the unsigned 24 / 5 goes down to 4.
    EXPECT_EQ(CMath::div5_(4L), 1);
    EXPECT_EQ(CMath::div5_(-4L), 0);
    EXPECT_EQ(CMath::div9_(10L), 2);
    EXPECT_EQ(CMath::div5_(24UL), 4u);
}

uint32_t RefIsqrt(uint32_t x)
{
    // The floating-point root is only a first guess, and the loops settle it on the largest r with
    // r * r <= x. r is 64 bits wide because (r + 1) squared reaches 2^32 at r = 65535; in 32 bits
    // that would wrap to 0 and the second loop would run on.
    uint64_t r = uint64_t(std::sqrt(double(x)));
    while (r * r > x)
        --r;
    while ((r + 1) * (r + 1) <= x)
        ++r;
    return uint32_t(r);
}

TEST(CMath, IntegerSquareRoot)
{
    const struct {
        // 0xFFFE0001 is 65535 squared, so everything from there up has the root 65535.
        uint32_t x, root;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {0xFFFE0001u, 65535}, {0xFFFFFFFFu, 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(CMath::isqrt_(c.x, 0), c.root) << c.x;
    for (uint32_t x : UnsignedSamples())
        ASSERT_EQ(CMath::isqrt_(x, 0), RefIsqrt(x)) << x;
    // The root changes exactly at a square, so the square and the value just below it must give k
    // and k - 1.
    for (uint64_t k = 1; k <= 65535; k += 97) {
        const uint32_t sq = uint32_t(k * k);
        ASSERT_EQ(CMath::isqrt_(sq, 0), k);
        ASSERT_EQ(CMath::isqrt_(sq - 1, 0), k - 1);
    }
}

TEST(CMath, CachedSquareRootAnswersLikeTheUncachedOne)
{
    // Walks up and down, jumps, and the top of the range where the cached
    // squares pass 32 bits.
    std::vector<uint32_t> walk;
    for (uint32_t x = 0; x < 70000; ++x)
        walk.push_back(x);
    // The counter is signed because an unsigned one could never fall below 0 to end the loop.
    for (int64_t x = 70000; x >= 0; x -= 3)
        walk.push_back(uint32_t(x));
    // Short steps back and forth across the first squares 1, 4 and 9 make the cached root move
    // both ways by small amounts.
    for (uint32_t x : {0u, 1u, 0u, 2u, 1u, 0u, 3u, 4u, 8u, 9u, 3u})
        walk.push_back(x);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i)
        walk.push_back(rng());
    for (uint32_t x = 0xFFFFFFFFu; x > 0xFFF00000u; x -= 61)
        walk.push_back(x);
    // 64 bits again, as the last step goes beyond 0xFFFFFFFF.
    for (uint64_t x = 0xFFF00000u; x <= 0xFFFFFFFFu; x += 59)
        walk.push_back(uint32_t(x));
    // The walk has to run in this order: what one call leaves in the cache is the starting point
    // of the next, and sorting the values would remove the jumps.
    for (uint32_t x : walk)
        ASSERT_EQ(CMath::isqrt_(x, 1), RefIsqrt(x)) << x;
    // The final calls mix both modes. A root of 65535 left by the first must not show in the
    // answers for 17 and 0.
    EXPECT_EQ(CMath::isqrt_(0xFFFFFFFFu, 1), 65535u);
    EXPECT_EQ(CMath::isqrt_(17, 0), 4u);
    EXPECT_EQ(CMath::isqrt_(0, 1), 0u);
}

TEST(CMath, IntegerClamps)
{
    const struct {
        // This form has an implied lower bound of 0. Since hi is unsigned, a bare comparison would
        // turn -7 into a huge number and yield 100 where 0 is wanted.
        long x;
        unsigned long hi;
        long want;
    } upper[] = {{-7, 100, 0}, {250, 100, 100}, {0, 100, 0}, {100, 100, 100}, {42, 100, 42}, {-1, 0, 0}};
    for (const auto& c : upper) {
        EXPECT_EQ(CMath::iclamp_(c.x, c.hi), c.want) << c.x;
        // The _x form clamps its argument in place, so the constant table entry is copied first.
        long x = c.x;
        CMath::iclamp_x(x, c.hi);
        EXPECT_EQ(x, c.want);
    }
    const struct {
        long x, lo, hi, want;
    } ranged[] = {{5, 10, 20, 10},   {25, 10, 20, 20}, {10, 10, 20, 10}, {20, 10, 20, 20}, {15, 10, 20, 15},
                  {-30, -20, -10, -20}, {0, -20, -10, -10}, {-15, -20, -10, -15}};
    for (const auto& c : ranged) {
        EXPECT_EQ(CMath::iclamp_(c.x, c.lo, c.hi), c.want) << c.x << " in " << c.lo << ".." << c.hi;
        // The in-place form with two bounds works on an unsigned long that holds a signed bit
        // pattern. Casting there and back lets -30 come out as -20.
        unsigned long ux = static_cast<unsigned long>(c.x);
        CMath::iclamp_x(ux, c.lo, c.hi);
        EXPECT_EQ(static_cast<long>(ux), c.want);
    }

    // Comparisons with NaN are false, so a clamp that only replaces values found outside the
    // bounds would hand NaN back. Here it must come out as the lower bound.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x, want;
    } floats[] = {{-1.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}, {nan, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : floats) {
        EXPECT_EQ(CMath::clamp_(c.x, 0.0f, 1.0f), c.want) << c.x;
        EXPECT_EQ(CMath::clamp_(double(c.x), 0.0, 1.0), double(c.want)) << c.x;
    }
    double d = 7.0;
    CMath::clamp_x(d, -1.0, 3.0);
    EXPECT_EQ(d, 3.0);
}

// The reference for medians and extremes: index 0 is the smallest, and the middle is 1, 2 or 4 for
// three, five or nine values. The vector comes by value, so sorting leaves the caller's order
// alone.
long SortedAt(std::vector<long> v, size_t i)
{
    std::sort(v.begin(), v.end());
    return v[i];
}

TEST(CMath, MediansOfThreeAndFiveOverEveryOrdering)
{
    // Every arrangement of small values, ties included, and values whose
    // differences need more than 32 bits.
    const long small[] = {-2, -1, 0, 1, 2};
    for (long a : small)
        for (long b : small)
            for (long c : small)
                ASSERT_EQ(CMath::med_(a, b, c), SortedAt({a, b, c}, 1)) << a << " " << b << " " << c;
    // Five distinct values in five places make 3125 inputs, which include all 120 orderings and
    // every pattern of ties.
    const long values[] = {-3, 0, 1, 4, 9};
    for (long a : values)
        for (long b : values)
            for (long c : values)
                for (long d : values)
                    for (long e : values)
                        ASSERT_EQ(CMath::med_(a, b, c, d, e), SortedAt({a, b, c, d, e}, 2))
                            << a << " " << b << " " << c << " " << d << " " << e;
    EXPECT_EQ(CMath::med_(INT32_MIN, INT32_MAX, 0L), 0);
    EXPECT_EQ(CMath::med_(INT32_MAX, INT32_MIN, INT32_MAX - 1L), INT32_MAX - 1L);
    EXPECT_EQ(CMath::med_(7L, 1L, 9L, 3L, 5L), 5);
}

TEST(CMath, MedianOfNine)
{
    // A compare-exchange network that is right on every 0/1 input is right
    // on every input; random tables check the values too.
    for (int bits = 0; bits < 512; ++bits) {
        // Bit i fills place i, so the loop covers all 512 zero/one inputs. With bits = 15 there
        // are four ones and the median is 0; with bits = 31 there are five and it is 1.
        std::vector<long> v(9);
        for (int i = 0; i < 9; ++i)
            v[i] = (bits >> i) & 1;
        ASSERT_EQ(CMath::med_(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), SortedAt(v, 4)) << bits;
    }
    std::mt19937 rng(3);
    std::uniform_int_distribution<long> value(-1000, 1000);
    for (int n = 0; n < 2000; ++n) {
        std::vector<long> v(9);
        for (auto& x : v)
            x = value(rng);
        ASSERT_EQ(CMath::med_(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), SortedAt(v, 4));
        ASSERT_EQ(CMath::min_(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), SortedAt(v, 0));
        ASSERT_EQ(CMath::max_(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), SortedAt(v, 8));
        // The span is the largest value minus the smallest, checked here for nine values and below
        // for five and three.
        ASSERT_EQ(CMath::span_(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), SortedAt(v, 8) - SortedAt(v, 0));
        ASSERT_EQ(CMath::min_(v[0], v[1], v[2], v[3], v[4]), SortedAt({v[0], v[1], v[2], v[3], v[4]}, 0));
        ASSERT_EQ(CMath::max_(v[0], v[1], v[2]), SortedAt({v[0], v[1], v[2]}, 2));
        ASSERT_EQ(CMath::span_(v[0], v[1], v[2], v[3], v[4]),
                  SortedAt({v[0], v[1], v[2], v[3], v[4]}, 4) - SortedAt({v[0], v[1], v[2], v[3], v[4]}, 0));
    }
    EXPECT_EQ(CMath::span_(7L, 1L, 9L), 8);
}

TEST(CMath, Means)
{
    // Each mean rounds like the division for its count: 7 / 3 goes down to 2, while the means of
    // five and nine go up.
    EXPECT_EQ(CMath::mean_(1L, 2L, 4L), 2);
    EXPECT_EQ(CMath::mean_(-1L, -1L, -1L), -2) << "the signed division's quirk on multiples of 3";
    EXPECT_EQ(CMath::mean_(1L, 2L, 3L, 4L, 1L), 3) << "sum 11, rounded up";
    // Up also holds below zero: -11 / 5 is -2.2 and becomes -2.
    EXPECT_EQ(CMath::mean_(-1L, -2L, -3L, -4L, -1L), -2);
    EXPECT_EQ(CMath::mean_(1L, 1L, 1L, 1L, 1L, 1L, 1L, 1L, 2L), 2) << "sum 10, rounded up";
    EXPECT_EQ(CMath::mean_(9L, 9L, 9L, 9L, 9L, 9L, 9L, 9L, 9L), 9);
}

// Distance in units in the last place.
int64_t Ulps(float a, float b) { return std::abs(int64_t(std::bit_cast<int32_t>(a)) - std::bit_cast<int32_t>(b)); }
// For two values of the same sign, the bit patterns read as integers differ by the number of
// representable steps between them. No wider integer is used here, so opposite signs could
// overflow the subtraction; the callers compare positive roots.
int64_t Ulps(double a, double b)
{
    return std::abs(std::bit_cast<int64_t>(a) - std::bit_cast<int64_t>(b));
}

TEST(CMath, FastRootsAgreeWithTheExactOnes)
{
    // The estimate is a constant minus half the bits of x, which roughly halves the exponent and
    // turns its sign. For 1.0 the bits come to 0x3F7997BB, about 0.975.
    EXPECT_EQ(std::bit_cast<uint32_t>(CMath::__frsqrte(1.0f)), 0x5F3997BBu - (0x3F800000u >> 1));
    const double estimate = CMath::__frsqrte(1.0);
    // The double form does the same on the upper 32 bits alone.
    EXPECT_EQ(std::bit_cast<uint64_t>(estimate) >> 32, 0x5FE732F7u - (0x3FF00000u >> 1));
    EXPECT_EQ(std::bit_cast<uint64_t>(CMath::frsqrte_(0.75, 0x5FE732F7u)) & 0xFFFFFFFFu,
              std::bit_cast<uint64_t>(0.75) & 0xFFFFFFFFu)
        << "the low word is kept";
    float inPlace = 4.0f;
    // This form overwrites its argument. It is a bare estimate of 1 / sqrt(4), hence the wide
    // tolerance.
    CMath::frsqrte_(&inPlace, 0x5F3997BBu);
    EXPECT_NEAR(inPlace, 0.5f, 0.05f);

    // The list stays inside the range of float and above the small values that the next test
    // expects to be treated as zero.
    for (double x : {1e-17, 3e-10, 0.01, 0.5, 1.0, 2.0, 3.0, 10.0, 12345.678, 1e10, 3e30, 1e38}) {
        const float f = float(x);
        EXPECT_LE(Ulps(CMath::sqrt_(f), std::sqrt(f)), 4) << x;
        EXPECT_LE(Ulps(CMath::sqrtinv_(f), 1.0f / std::sqrt(f)), 4) << x;
        EXPECT_LE(Ulps(CMath::sqrt_(x), std::sqrt(x)), 4) << x;
        EXPECT_LE(Ulps(CMath::sqrtinv_(x), 1.0 / std::sqrt(x)), 4) << x;
    }
    // These are beyond what a float can hold, so only the double form is tried.
    for (double x : {1e-149, 1e-100, 1e100, 1e300})
        EXPECT_LE(Ulps(CMath::sqrt_(x), std::sqrt(x)), 4) << x;
}

TEST(CMath, RootsOfTinyOrInvalidArguments)
{
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative, very small and NaN arguments share one answer: a root of 0 and a finite
    // inverse instead of infinity or NaN. The cut-off lies between 1e-18 here and the 1e-17 that
    // still gets a real root.
    for (float x : {0.0f, -0.0f, -1.0f, -1e30f, 1e-18f, 1e-20f, fnan}) {
        EXPECT_EQ(CMath::sqrt_(x), 0.0f) << x;
        EXPECT_EQ(CMath::sqrtinv_(x), 4.0635933e-29f) << x;
    }
    // For doubles the cut-off lies between 1e-150 and 1e-149, and the inverse is the largest
    // finite value.
    for (double x : {0.0, -4.0, 1e-150, 1e-200, std::nan("")}) {
        EXPECT_EQ(CMath::sqrt_(x), 0.0) << x;
        EXPECT_EQ(CMath::sqrtinv_(x), std::numeric_limits<double>::max()) << x;
    }
}

TEST(CMath, HypotAndNormalize)
{
    EXPECT_FLOAT_EQ(CMath::hypot_(3.0f, 4.0f), 5.0f);
    EXPECT_DOUBLE_EQ(CMath::hypot_(2.0, 3.0, 6.0), 7.0);
    EXPECT_FLOAT_EQ(CMath::hypotinv_(3.0f, 4.0f), 0.2f);
    float a = 3.0f, b = 4.0f;
    CMath::normalize_(a, b);
    EXPECT_FLOAT_EQ(a, 0.6f);
    EXPECT_FLOAT_EQ(b, 0.8f);
    double x = 0.0, y = 0.0, z = 0.0;
    // Dividing by a length of 0 would give NaN, and the sum would then fail to equal 0.
    CMath::normalize_(x, y, z);
    EXPECT_EQ(x + y + z, 0.0) << "a zero vector stays zero";
}

TEST(CMath, SplitIntoWholeAndFraction)
{
    const struct {
        // The whole part goes down, not toward zero, and a negative whole number goes one further:
        // -2.0 splits into -3 and 1.0. The fraction can therefore reach 1.0, but the two parts
        // still add up to x.
        double x;
        long whole;
        double frac;
    } cases[] = {{2.75, 2, 0.75}, {-2.25, -3, 0.75}, {-2.0, -3, 1.0}, {0.0, 0, 0.0}, {-0.5, -1, 0.5}, {7.0, 7, 0.0}};
    for (const auto& c : cases) {
        // Both outputs start at a value no case expects, so one left unwritten is noticed.
        double frac = -9;
        long whole = -9;
        CMath::split1_(c.x, frac, whole);
        EXPECT_EQ(whole, c.whole) << c.x;
        EXPECT_DOUBLE_EQ(frac, c.frac) << c.x;
        float ffrac = -9;
        CMath::split1_(c.x, ffrac, whole);
        EXPECT_FLOAT_EQ(ffrac, float(c.frac)) << c.x;
    }
    double fa, fb;
    long wa, wb;
    // Both fractions come before both whole parts in the argument list.
    CMath::split2_(1.5, -0.25, fa, fb, wa, wb);
    EXPECT_EQ(wa, 1);
    EXPECT_EQ(wb, -1);
    EXPECT_DOUBLE_EQ(fa, 0.5);
    EXPECT_DOUBLE_EQ(fb, 0.75);
}

TEST(CMath, TrigonometryWrappers)
{
    // The argument is in units of pi: sin(pi / 2) / (pi / 2) is 2 / pi. At 1.0 the sine of the
    // rounded pi is not exactly 0, so the next check allows a tolerance.
    EXPECT_DOUBLE_EQ(CMath::sinc_(0.5), 2.0 / CMath::pi_);
    EXPECT_NEAR(CMath::sinc_(1.0), 0.0, 1e-15);
    EXPECT_EQ(CMath::sinc_(0.0), 1.0) << "the limit, not 0 / 0";
    EXPECT_EQ(CMath::sinc_(0.0f), 1.0f);
    // The second argument scales the first: 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(CMath::sinc_(0.25f, 2.0f), CMath::sinc_(0.5f));
    EXPECT_DOUBLE_EQ(CMath::atan2_(1.0, -1.0), 0.75 * CMath::pi_) << "y comes first";
    // fnabs_ gives the negated absolute value, so both signs of 3 end at -3.
    EXPECT_EQ(CMath::fnabs_(-3.0f), -3.0f);
    EXPECT_EQ(CMath::fnabs_(3.0), -3.0);
    EXPECT_NEAR(CMath::log2_(0.25) * 0.6931472, std::log(0.25), 1e-6);
    EXPECT_FLOAT_EQ(float(CMath::_2pi_), CMath::_2pir_);
}

TEST(CMath, RandomSeedSteps)
{
    CRndSeed fresh;
    EXPECT_EQ(fresh.seed, 0u);
    EXPECT_EQ(fresh.counter, 1u);
    EXPECT_EQ(fresh.accumulator, 1u);

    // The step that other code reproduces from gs() and noise32().
    CRndSeed s(12345);
    // The array holds two tables of 32 entries, the first indexed by the counter and the second by
    // the accumulator. Only the low five bits count, so a counter of 33 reads entry 1 again.
    const uint32_t* noise = CMath::noise32();
    for (int i = 0; i < 100; ++i) {
        // The copy must be taken before the draw, because randomu_ advances s.
        CRndSeed expect(s);
        expect.seed ^= noise[expect.counter & 31] ^ noise[32 + (expect.accumulator & 31)];
        const uint32_t drawn = CMath::randomu_(s);
        EXPECT_EQ(drawn, expect.seed);
        EXPECT_EQ(s.seed, expect.seed);
        EXPECT_EQ(s.counter, expect.counter + 1);
        // The accumulator grows by the new seed, not the old one, and may wrap as an unsigned
        // value.
        EXPECT_EQ(s.accumulator, expect.accumulator + expect.seed);
    }
    // Reseeding after 100 draws also puts the counter and accumulator back to 1; otherwise equal
    // seeds would not restart the same sequence.
    s.SetSeed(5);
    EXPECT_EQ(s.Seed(), 5u);
    EXPECT_EQ(s.counter, 1u);
    EXPECT_EQ(s.accumulator, 1u);

    // Same seed, same sequence.
    CRndSeed a(99), b(99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CMath::randomu_(a), CMath::randomu_(b));
}

TEST(CMath, RandomFractionsLieInTheUnitInterval)
{
    CRndSeed s(1);
    double sumF = 0, sumD = 0;
    const int n = 20000;
    // The mean of 20000 even draws strays by about 0.002, so 0.02 leaves ample room. The upper
    // limit 1.0 itself must not occur.
    for (int i = 0; i < n; ++i) {
        const float f = CMath::randomf_(s);
        const double d = CMath::randomd_(s);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        sumF += f;
        sumD += d;
    }
    EXPECT_NEAR(sumF / n, 0.5, 0.02);
    EXPECT_NEAR(sumD / n, 0.5, 0.02);

    // The double's low word is the draw that follows its high word.
    CRndSeed x(77), y(77);
    const double d = CMath::randomd_(x);
    // The two draws stand in separate statements because their order matters, and operands of one
    // expression may be evaluated in either order.
    const uint32_t high = CMath::randomu_(y);
    const uint32_t low = CMath::randomu_(y);
    // The low 20 bits of the first draw and the whole second draw form the mantissa under the
    // exponent of 1.0. That gives a value from 1 up to but not including 2, and subtracting 1
    // moves it to the unit interval.
    const uint64_t bits = (uint64_t((high & 0x000FFFFFu) | 0x3FF00000u) << 32) | low;
    EXPECT_EQ(d, std::bit_cast<double>(bits) - 1.0);
}

TEST(CMath, GlobalMinAndMax)
{
    // The casts choose an overload for each type, with values that expose the wrong signedness:
    // -128 read as unsigned would be 128 and no longer the smaller.
    EXPECT_EQ(min(char(-128), char(1)), char(-128)) << "plain char compares signed";
    EXPECT_EQ(max(char(-128), char(1)), char(1));
    EXPECT_EQ(min((unsigned char)200, (unsigned char)100), 100);
    EXPECT_EQ(max((signed char)-5, (signed char)-7, (signed char)-6), -5);
    EXPECT_EQ(min(short(-3), short(4), short(-9)), -9);
    // Taken as a signed short 65535 would be -1 and lose to 1; ~0UL below tests the same for
    // unsigned long.
    EXPECT_EQ(max((unsigned short)65535, (unsigned short)1), 65535);
    EXPECT_EQ(min(-1L, 1L), -1L);
    EXPECT_EQ(max(0UL, ~0UL), ~0UL);
    EXPECT_EQ(min(2.5f, -1.0f, 0.0f), -1.0f);
    EXPECT_EQ(max(2.5, -1.0), 2.5);
    EXPECT_EQ(min(3, 2), 2);
}

}  // namespace
