/*
 * Pins down the arithmetic of float ranges and rectangles: clamping, membership, alignment,
 * combination, conversion to tagRECT and cutting one rectangle out of another. A CRect is written
 * top, left, bottom, right, while a point is written x, y, so the expected values swap places
 * between the two. Results are compared with ==, which works because the inputs were chosen to
 * give exact floats. The tests share no state, and the table loops print the failing case through
 * the stream operators.
 */
#include "foundation/CRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

// Stands outside the unnamed namespace so that gtest finds it by argument-dependent lookup;
// otherwise a failure would show raw bytes.
inline std::ostream& operator<<(std::ostream& os, const CRect& r)
{
    return os << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}
inline std::ostream& operator<<(std::ostream& os, const CRange& r) { return os << "[" << r.low << ", " << r.high << ")"; }

namespace {

TEST(CRange, ClampsAndMembership)
{
    const CRange unit(0, 1);
    // ClampOpen turns a value at or above high into high minus 2.3841858e-7, so 5 in [0, 1)
    // becomes 0.99999976. Just below 8 floats lie 4.77e-7 apart; the margin is half a step there
    // and rounds back to 8, so the result can equal the excluded bound.
    const struct {
        CRange r;
        float v, closed, open;
    } cases[] = {
        {unit, 5.0f, 1.0f, 0.99999976f}, {unit, -1.0f, 0.0f, 0.0f},  {unit, 0.5f, 0.5f, 0.5f},
        {unit, 1.0f, 1.0f, 0.99999976f}, {{0, 8}, 9.0f, 8.0f, 8.0f}, {{-2, -1}, 0.0f, -1.0f, -1.0f - 2.3841858e-7f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.r.ClampClosed(c.v), c.closed) << c.r << " " << c.v;
        EXPECT_EQ(c.r.ClampOpen(c.v), c.open) << c.r << " " << c.v;
    }
    EXPECT_EQ(CRange(0, 8).ClampOpen(9.0f), 8.0f) << "the absolute margin vanishes at 8 and above";
    EXPECT_TRUE(unit.InClosedRange(1.0f));
    EXPECT_FALSE(unit.InOpenRange(1.0f));
    EXPECT_TRUE(unit.InOpenRange(0.0f));
    // Encloses accepts shared ends, Contains demands room on both sides.
    EXPECT_TRUE(unit.Encloses(unit));
    EXPECT_FALSE(unit.Contains(unit));
    EXPECT_TRUE(CRange(1, 1).Empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(CRange(nan, 1).Empty()) << "empty unless high > low";
    EXPECT_FALSE(CRange(nan, 1).NotEmpty());
}

TEST(CRange, MovesCombinationsAndLerp)
{
    EXPECT_EQ(CRange(0, 10).Center(), 5.0f);
    EXPECT_EQ(CRange(0, 3).Center(CRange(0, 10)), CRange(3.5f, 6.5f));
    // A positive amount moves both ends inward, so the range shrinks by twice that amount: 10
    // becomes 5.
    EXPECT_EQ(CRange(0, 10).Stretch(2.5f), CRange(2.5f, 7.5f));
    EXPECT_EQ(CRange(1, 2).Offset(0.5f), CRange(1.5f, 2.5f));
    EXPECT_EQ(CRange(1, 2).AlignHigh(CRange(0, 10)), CRange(9, 10));
    EXPECT_EQ(CRange(1, 2).AlignLow(CRange(-4, 10)), CRange(-4, -3));
    // Minimize takes the smaller of each bound, min(0, 5) and min(10, 8). It is not an
    // intersection, which would give [5, 8).
    EXPECT_EQ(CRange(0, 10).Minimize(CRange(5, 8)), CRange(0, 8));
    EXPECT_EQ(CRange(0, 10).Maximize(CRange(5, 8)), CRange(5, 10));
    // Ranges that do not meet give an inverted result, the larger low and the smaller high;
    // callers have to test it with Empty().
    EXPECT_EQ(CRange::Intersection({0, 1}, {2, 3}), CRange(2, 1));
    EXPECT_EQ(CRange::Union({0, 1}, {2, 3}), CRange(0, 3));
    EXPECT_EQ(CRange::Lerp({0.5f, 0.5f}, {0, 10}, {10, 20}), CRange(5, 15)) << "the weight comes first";
    // Each bound has its own weight: low uses 0 and stays at 0, high uses 1 and becomes 20.
    EXPECT_EQ(CRange::Lerp({0, 1}, {0, 10}, {10, 20}), CRange(0, 20));
    EXPECT_EQ(CRange(1, 2) * CRange(3, 4) - CRange(1, 1), CRange(2, 7));
    EXPECT_EQ(-CRange(1, -2), CRange(-1, 2));
}

TEST(CRect, ConversionsToAndFromTheWin32Rectangle)
{
    // Conversion cuts towards zero and does not round down: -0.5 becomes 0 and -1.5 becomes -1.
    const tagRECT r = CRect(-0.5f, 1.9f, 2.5f, -1.5f);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 2);
    EXPECT_EQ(r.right, -1);
    // Beyond 32 bits or NaN there is no integer: saturate instead of the
    // undefined conversion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2147483520 is the largest float below 2^31, so it still converts exactly; NaN becomes 0.
    const tagRECT wild = CRect(3e9f, -3e9f, nan, 2147483520.0f);
    EXPECT_EQ(wild.top, INT32_MAX);
    EXPECT_EQ(wild.left, INT32_MIN);
    EXPECT_EQ(wild.bottom, 0);
    EXPECT_EQ(wild.right, 2147483520);
    // tagRECT lists left, top, right, bottom, so both pairs change places.
    EXPECT_EQ(CRect(tagRECT{1, 2, 3, 4}), CRect(2, 1, 4, 3));
    EXPECT_EQ(CRect(C2Vector(1.5f, 2)), CRect(2, 1.5f, 2, 1.5f));
}

TEST(CRect, MeasuresMembershipAndComparisons)
{
    const CRect r(0, 0, 10, 20);
    EXPECT_EQ(r.Width(), 20.0f);
    EXPECT_EQ(r.Height(), 10.0f);
    EXPECT_EQ(r.Center(), C2Vector(10, 5));
    EXPECT_EQ(r.Diagonal(), C2Vector(20, 10));
    EXPECT_EQ(r.BottomLeft(), C2Vector(0, 10));
    EXPECT_TRUE(r.Encloses(r));
    EXPECT_FALSE(r.Contains(r));
    EXPECT_FALSE(r.InOpenR(r));
    EXPECT_TRUE(r.InOpenR(C2Vector(19.99f, 0)));
    EXPECT_FALSE(r.InOpenR(C2Vector(20, 0)));
    EXPECT_TRUE(r.Contains(C2Vector(0.01f, 9.99f)));
    EXPECT_TRUE(CRect(0, 0, 0, 5).Empty());

    // The strict comparisons need all four edges to differ. The second row shares the top edge and
    // is therefore <= but not <. The last row overlaps r without nesting and fails all four, so
    // !(a < b) does not imply a >= b.
    const struct {
        CRect a;
        bool lt, le, gt, ge;
    } cases[] = {
        {{1, 1, 9, 19}, true, true, false, false},
        {{0, 1, 9, 19}, false, true, false, false},
        {{0, 0, 10, 20}, false, true, false, true},
        {{-1, -1, 11, 21}, false, false, true, true},
        {{5, 5, 15, 25}, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < r, c.lt) << c.a;
        EXPECT_EQ(c.a <= r, c.le) << c.a;
        EXPECT_EQ(c.a > r, c.gt) << c.a;
        EXPECT_EQ(c.a >= r, c.ge) << c.a;
    }
}

TEST(CRect, MovesAndCombinations)
{
    // The arguments are x, then y: left and right move in by 2, top and bottom by 3.
    EXPECT_EQ(CRect(0, 0, 10, 10).Stretch(2, 3), CRect(3, 2, 7, 8));
    EXPECT_EQ(CRect(0, 0, 10, 10).Offset(C2Vector(0.5f, -1)), CRect(-1, 0.5f, 9, 10.5f));
    EXPECT_EQ(CRect(0, 0, 1, 3).CenterH(CRect(0, 0, 10, 10)), CRect(0, 3.5f, 1, 6.5f));
    EXPECT_EQ(CRect(0, 0, 2, 2).Center(CRect(0, 0, 10, 10)), CRect(4, 4, 6, 6));
    EXPECT_EQ(CRect(0, 0, 2, 2).AlignBottom(CRect(0, 0, 10, 10)), CRect(8, 0, 10, 2));
    EXPECT_EQ(CRect(0, 0, 2, 2).AlignRight(CRect(0, 0, 10, 10)), CRect(0, 8, 2, 10));
    EXPECT_EQ(CRect(0, 5, 10, 20).Minimize(CRect(5, 0, 20, 10)), CRect(0, 0, 10, 10));
    EXPECT_EQ(CRect::Intersection({0, 0, 10, 10}, {20, 20, 30, 30}), CRect(20, 20, 10, 10));
    EXPECT_EQ(CRect::Intersection({0, 0, 10, 10}, {2, 1, 12, 8}, {-5, 3, 9, 20}), CRect(2, 3, 9, 8));
    EXPECT_EQ(CRect::Union({0, 0, 1, 1}, {5, 5, 6, 6}), CRect(0, 0, 6, 6));
    // The first rectangle is 50 high and 80 wide. The second is taken relative to its corner and
    // cut to 0..50 and 0..80, which changes top -5 to 0, bottom 60 to 50 and right 90 to 80.
    EXPECT_EQ(CRect::ClippedLocal(CRect(100, 200, 150, 280), CRect(-5, 10, 60, 90)), CRect(0, 10, 50, 80));
    EXPECT_EQ(CRect::Lerp(CRect(0.5f), CRect(0, 0, 10, 10), CRect(10, 10, 20, 30)), CRect(5, 5, 15, 20));
    EXPECT_EQ(-CRect(1, 2, 3, 4) / CRect(2), CRect(-0.5f, -1, -1.5f, -2));
}

TEST(CRect, Difference)
{
    const CRect a(0, 0, 10, 10);
    // The order of the pieces is part of the check: the full-width bands above and below b, then
    // what is left of b and right of it between them. Empty pieces are left out, and a b that only
    // touches an edge leaves a whole.
    const struct {
        CRect b;
        std::vector<CRect> pieces;
    } cases[] = {
        {{2, 3, 5, 4}, {{0, 0, 2, 10}, {5, 0, 10, 10}, {2, 0, 5, 3}, {2, 4, 5, 10}}},
        {{-1, -1, 11, 11}, {}},
        {{20, 20, 30, 30}, {a}},
        {{0, 10, 10, 20}, {a}},
        {{-1, -1, 4.5f, 6.25f}, {{4.5f, 0, 10, 10}, {0, 6.25f, 4.5f, 10}}},
    };
    for (const auto& c : cases) {
        // Two bands and two side pieces are the maximum, so four slots are enough.
        CRect out[4];
        const int n = CRect::Difference(a, c.b, out);
        // Must stop the test on a mismatch, because the loop indexes the expected pieces with n.
        ASSERT_EQ(n, int(c.pieces.size())) << c.b;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.pieces[i]) << c.b << " piece " << i;
    }

    // On a grid of sample points, each point of a outside b lies in exactly
    // one piece and no other point lies in any.
    std::mt19937 rng(9);
    // Edges run from -3 to 13, past a on all sides. They are drawn independently, so some b are
    // empty or inverted; these contain no point and must leave a whole.
    std::uniform_int_distribution<int> edge(-6, 26);
    for (int n = 0; n < 1500; ++n) {
        const CRect b(edge(rng) * 0.5f, edge(rng) * 0.5f, edge(rng) * 0.5f, edge(rng) * 0.5f);
        CRect out[4];
        const int count = CRect::Difference(a, b, out);
        // Samples lie at quarters (.25 and .75) and edges at halves, so no sample falls on an
        // edge.
        for (float y = -2.25f; y < 12; y += 0.5f) {
            for (float x = -2.25f; x < 12; x += 0.5f) {
                const C2Vector p(x, y);
                int covering = 0;
                for (int i = 0; i < count; ++i)
                    covering += out[i].InOpenR(p) ? 1 : 0;
                ASSERT_EQ(covering, a.InOpenR(p) && !b.InOpenR(p) ? 1 : 0) << "b " << b << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
