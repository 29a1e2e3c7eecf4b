/*
 * Checks the arithmetic of CiRange and CiRect on small worked tables, then the random and
 * subtraction code on many inputs. A CiRange runs from low up to but not including high; a CiRect
 * holds top, left, bottom and right in that order, while points and x, y arguments go x first.
 * Neither type sorts its ends: an inverted value counts as empty and is passed on as it is. The
 * two stream operators serve the failure messages of the tests below.
 */
#include "foundation/CiRect.h"

#include "KeptAsFound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

// Readable failures: rectangles print in their field order.
inline std::ostream& operator<<(std::ostream& os, const CiRect& r)
{
    return os << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}
inline std::ostream& operator<<(std::ostream& os, const CiRange& r) { return os << "[" << r.low << ", " << r.high << ")"; }

namespace {

TEST(CiRange, MeasuresAndMembership)
{
    const CiRange r(2, 7);
    EXPECT_EQ(r.Magnitude(), 5);
    EXPECT_EQ(r.Center(), 4);
    // -2 is low plus half the length: -3 + 3 / 2, with 3 / 2 cut to 1. Halving the sum of the ends
    // would give -1.
    EXPECT_EQ(CiRange(-3, 0).Center(), -2) << "the halving truncates toward zero";
    EXPECT_TRUE(CiRange(5, 5).Empty());
    EXPECT_TRUE(CiRange(6, 5).Empty()) << "inverted counts as empty";
    EXPECT_TRUE(r.NotEmpty());

    const struct {
        long v;
        bool closed, open;
    } points[] = {{1, false, false}, {2, true, true}, {6, true, true}, {7, true, false}, {8, false, false}};
    for (const auto& p : points) {
        EXPECT_EQ(r.InClosedRange(p.v), p.closed) << p.v;
        EXPECT_EQ(r.InOpenRange(p.v), p.open) << p.v;
    }
    // Encloses accepts shared ends, while Contains wants both ends strictly inside, so sharing
    // only low already fails.
    EXPECT_TRUE(r.Encloses(r));
    EXPECT_FALSE(r.Contains(r));
    EXPECT_TRUE(r.Contains(CiRange(3, 6)));
    EXPECT_FALSE(r.Contains(CiRange(2, 6)));
}

TEST(CiRange, Clamps)
{
    // ClampOpen stops at high - 1, so 12 in 0 to 10 gives 9 where ClampClosed gives 10. An empty
    // range has no open member to clamp to, and ClampOpen returns the value unchanged: 12 stays 12
    // for {5, 5}.
    const struct {
        CiRange r;
        long v;
        int32_t closed, open;
    } cases[] = {
        {{0, 10}, 12, 10, 9}, {{0, 10}, -3, 0, 0},   {{0, 10}, 10, 10, 9}, {{0, 10}, 9, 9, 9},
        {{-20, -10}, 0, -10, -11}, {{-20, -10}, -30, -20, -20}, {{5, 5}, 12, 5, 12}, {{5, 5}, -1, 5, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.r.ClampClosed(c.v), c.closed) << c.r << " " << c.v;
        EXPECT_EQ(c.r.ClampOpen(c.v), c.open) << c.r << " " << c.v;
    }
}

TEST(CiRange, MovesAndCombinations)
{
    // A positive amount moves both ends inward and a negative one outward.
    EXPECT_EQ(CiRange(0, 10).Stretch(2), CiRange(2, 8));
    EXPECT_EQ(CiRange(0, 10).Stretch(-1), CiRange(-1, 11));
    EXPECT_EQ(CiRange(0, 10).Offset(-5), CiRange(-5, 5));
    // Aligning and centring keep the length. Centring 3 in 10 starts at 10 / 2 - 3 / 2 = 5 - 1 =
    // 4.
    EXPECT_EQ(CiRange(3, 5).AlignLow(CiRange(10, 20)), CiRange(10, 12));
    EXPECT_EQ(CiRange(3, 5).AlignHigh(CiRange(10, 20)), CiRange(18, 20));
    EXPECT_EQ(CiRange(0, 3).Center(CiRange(0, 10)), CiRange(4, 7));
    EXPECT_EQ(CiRange(0, 10).Minimize(CiRange(5, 8)), CiRange(0, 8));
    EXPECT_EQ(CiRange(0, 10).Maximize(CiRange(5, 8)), CiRange(5, 10));
    EXPECT_EQ(CiRange::Intersection({0, 10}, {5, 20}), CiRange(5, 10));
    EXPECT_EQ(CiRange::Intersection({0, 10}, {20, 30}), CiRange(20, 10)) << "inverted, not zeroed";
    EXPECT_EQ(CiRange::Union({0, 10}, {20, 30}), CiRange(0, 30));
    EXPECT_EQ(CiRange(1, 2) + CiRange(10, 20), CiRange(11, 22));
    EXPECT_EQ(CiRange(-7, 9) / CiRange(2, 2), CiRange(-3, 4));
    EXPECT_EQ(CiRange(7, 9) / CiRange(0, 3), CiRange(0, 3)) << "a zero divisor gives 0";
    EXPECT_EQ(-CiRange(1, 2), CiRange(-1, -2));
}

TEST(CiRange, RandomValuesStayInside)
{
    // Seeded here; the tests after this one draw on as before.
    orvane::test::KeptStdRand kept;
    std::srand(11);
    // Ten values are possible, -5 to 4, so v + 5 is an index from 0 to 9. The ASSERT comes first
    // to keep a stray value from writing outside the vector.
    const CiRange r(-5, 5);
    std::vector<int> seen(10);
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = r.Value();
        ASSERT_TRUE(r.InOpenRange(v)) << v;
        seen[v + 5]++;
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
    // Draws come from 0..32767, so a wide range is reached only in its start.
    const CiRange wide(0, 1 << 20);
    for (int i = 0; i < 200; ++i)
        ASSERT_LT(wide.Value(), 32768);
    EXPECT_EQ(CiRange(4, 4).Value(), 4) << "an empty range gives low, not a division by zero";
}

TEST(CiRect, FieldOrderAndConversions)
{
    const CiRect r(1, 2, 3, 4);
    EXPECT_EQ(r.Access()[0], 1);
    EXPECT_EQ(r.Access()[1], 2);
    EXPECT_EQ(r.Access()[2], 3);
    EXPECT_EQ(r.Access()[3], 4);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 4);
    // tagRECT orders its fields left, top, right, bottom, so the conversion has to match fields by
    // name; a plain copy of the four numbers would swap the axes.
    const tagRECT w = r;
    EXPECT_EQ(w.left, 2);
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.right, 4);
    EXPECT_EQ(w.bottom, 3);
    EXPECT_EQ(CiRect(tagRECT{10, 20, 30, 40}), CiRect(20, 10, 40, 30));
    EXPECT_EQ(CiRect(C2iVector(5, 6)), CiRect(6, 5, 6, 5));
    EXPECT_EQ(CiRect(C2iVector(1, 2), C2iVector(3, 4)), CiRect(2, 1, 4, 3));
    EXPECT_EQ(CiRect(7), CiRect(7, 7, 7, 7));

    EXPECT_EQ(r.TopLeft(), C2iVector(2, 1));
    EXPECT_EQ(r.TopRight(), C2iVector(4, 1));
    EXPECT_EQ(r.BottomLeft(), C2iVector(2, 3));
    EXPECT_EQ(r.BottomRight(), C2iVector(4, 3));
    EXPECT_EQ(CiRect(0, 0, 10, 20).Diagonal(), C2iVector(20, 10));
    // Here the sum of the edges is halved, -3 / 2 = -1, unlike CiRange::Center, which gives -2 for
    // the same ends.
    EXPECT_EQ(CiRect(-3, -3, 0, 0).Center(), C2iVector(-1, -1)) << "truncated toward zero";
    CiRect s(5, 5, 0, 0);
    s.SetWidth(3);
    s.SetHeight(-2);
    EXPECT_EQ(s, CiRect(5, 5, 3, 8));
}

TEST(CiRect, PointAndRectangleMembership)
{
    const CiRect r(0, 0, 10, 10);
    // Encloses counts all four edges in, Contains counts none, and InOpenR counts only top and
    // left, as is usual for pixels. Points are written x first, so {5, 11} lies below the
    // rectangle.
    const struct {
        C2iVector p;
        bool encloses, contains, inOpen;
    } points[] = {
        {{0, 0}, true, false, true},   {{5, 5}, true, true, true},     {{10, 10}, true, false, false},
        {{9, 9}, true, true, true},    {{10, 5}, true, false, false},  {{-1, 5}, false, false, false},
        {{5, 11}, false, false, false},
    };
    for (const auto& c : points) {
        EXPECT_EQ(r.Encloses(c.p), c.encloses) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.Contains(c.p), c.contains) << c.p.x << "," << c.p.y;
        EXPECT_EQ(r.InOpenR(c.p), c.inOpen) << c.p.x << "," << c.p.y;
    }
    EXPECT_TRUE(r.Encloses(r));
    EXPECT_FALSE(r.Contains(r));
    EXPECT_FALSE(r.InOpenR(r)) << "its right and bottom edges fail the half-open test";
    EXPECT_TRUE(r.Contains(CiRect(1, 1, 9, 9)));
    EXPECT_TRUE(r.InOpenR(CiRect(0, 0, 9, 9)));
    EXPECT_TRUE(CiRect(0, 0, 0, 5).Empty());
    EXPECT_TRUE(CiRect(0, 0, 5, -1).Empty());
    EXPECT_FALSE(CiRect(0, 0, 1, 1).Empty());
}

TEST(CiRect, ContainmentComparisons)
{
    const CiRect outer(0, 0, 10, 10);
    // The operators compare by containment, not size, and < needs all four edges strictly inside.
    // Two rectangles that merely overlap are unordered, so a false < does not mean >=, and these
    // operators cannot serve as a sort order.
    const struct {
        CiRect a;
        bool lt, le, gt, ge;
    } cases[] = {
        {{1, 1, 9, 9}, true, true, false, false},     // strictly inside outer
        {{0, 1, 9, 9}, false, true, false, false},    // touches the top edge
        {{0, 0, 10, 10}, false, true, false, true},   // equal
        {{-1, -1, 11, 11}, false, false, true, true}, // strictly around
        {{5, 5, 15, 15}, false, false, false, false}, // overlapping: none holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < outer, c.lt) << c.a;
        EXPECT_EQ(c.a <= outer, c.le) << c.a;
        EXPECT_EQ(c.a > outer, c.gt) << c.a;
        EXPECT_EQ(c.a >= outer, c.ge) << c.a;
    }
}

TEST(CiRect, StretchOffsetAlignAndCenter)
{
    // The first argument is for x and the second for y: left and right move by 2, top and bottom
    // by 3.
    EXPECT_EQ(CiRect(0, 0, 10, 10).Stretch(2, 3), CiRect(3, 2, 7, 8));
    EXPECT_EQ(CiRect(0, 0, 10, 10).Stretch(C2iVector(-1, -1)), CiRect(-1, -1, 11, 11));
    EXPECT_EQ(CiRect(0, 0, 10, 10).Offset(5, -2), CiRect(-2, 5, 8, 15));
    EXPECT_EQ(CiRect(0, 0, 2, 3).Offset(C2iVector(1, 1)), CiRect(1, 1, 3, 4));

    const CiRect frame(10, 20, 30, 40);
    const CiRect box(0, 0, 4, 6);
    // Aligning moves a copy of box along one axis and keeps its size, 4 high and 6 wide: bottom 30
    // puts top at 26, right 40 puts left at 34.
    EXPECT_EQ(CiRect(box).AlignTop(frame), CiRect(10, 0, 14, 6));
    EXPECT_EQ(CiRect(box).AlignLeft(frame), CiRect(0, 20, 4, 26));
    EXPECT_EQ(CiRect(box).AlignBottom(frame), CiRect(26, 0, 30, 6));
    EXPECT_EQ(CiRect(box).AlignRight(frame), CiRect(0, 34, 4, 40));
    EXPECT_EQ(CiRect(0, 0, 1, 3).CenterH(CiRect(0, 0, 10, 10)), CiRect(0, 4, 1, 7)) << "10 / 2 - 3 / 2";
    EXPECT_EQ(CiRect(0, 0, 3, 1).CenterV(CiRect(0, 0, 10, 10)), CiRect(4, 0, 7, 1));
    EXPECT_EQ(CiRect(box).Center(frame), CiRect(18, 27, 22, 33));

    // Each field is compared with its own counterpart, so Minimize is neither an intersection nor
    // a union.
    EXPECT_EQ(CiRect(0, 5, 10, 20).Minimize(CiRect(5, 0, 20, 10)), CiRect(0, 0, 10, 10));
    EXPECT_EQ(CiRect(0, 5, 10, 20).Maximize(CiRect(5, 0, 20, 10)), CiRect(5, 5, 20, 20));
}

TEST(CiRect, IntersectionUnionAndClipping)
{
    // Intersection takes the larger top and left and the smaller bottom and right even when there
    // is no overlap, so a caller must ask Empty() before using the result.
    const struct {
        CiRect a, b, intersection, unionAB;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 20, 10, 10}, {0, 0, 30, 30}},  // inverted, not zeroed
        {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 10, 10, 10}, {0, 0, 10, 20}},   // touching: empty
        {{0, 0, 10, 10}, {3, 3, 3, 3}, {3, 3, 3, 3}, {0, 0, 10, 10}},         // an empty input still counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CiRect::Intersection(c.a, c.b), c.intersection) << c.a << " & " << c.b;
        EXPECT_EQ(CiRect::Intersection(c.b, c.a), c.intersection);
        EXPECT_EQ(CiRect::Union(c.a, c.b), c.unionAB) << c.a << " | " << c.b;
    }
    EXPECT_TRUE(CiRect::Intersection({0, 0, 10, 10}, {20, 20, 30, 30}).Empty());
    EXPECT_EQ(CiRect::Intersection({0, 0, 10, 10}, {2, 1, 12, 8}, {-5, 3, 9, 20}), CiRect(2, 3, 9, 8));
    EXPECT_EQ(CiRect::Union({5, 5, 5, 5}, {0, 0, 1, 1}), CiRect(0, 0, 5, 5));

    const CiRect frame(100, 200, 150, 280);  // 50 high, 80 wide
    // The second rectangle is in coordinates local to the frame, so it is clipped to 0, 0, 50, 80
    // and the frame's own position plays no part.
    EXPECT_EQ(CiRect::ClippedLocal(frame, CiRect(-5, 10, 60, 90)), CiRect(0, 10, 50, 80));
    EXPECT_EQ(CiRect::ClippedLocal(frame, CiRect(5, -3, 20, 30)), CiRect(5, 0, 20, 30));
}

TEST(CiRect, DifferenceShapes)
{
    const CiRect a(0, 0, 10, 10);
    // The pieces come in a fixed order: the full-width strip above b, the one below, then left and
    // right of b within its rows. Empty strips are left out. For b {2, 3, 5, 4} the strips are
    // rows 0 to 2 and 5 to 10, and the side pieces cover rows 2 to 5.
    const struct {
        const char* what;
        CiRect b;
        std::vector<CiRect> pieces;
    } cases[] = {
        {"inside", {2, 3, 5, 4}, {{0, 0, 2, 10}, {5, 0, 10, 10}, {2, 0, 5, 3}, {2, 4, 5, 10}}},
        {"covering", {-1, -1, 11, 11}, {}},
        {"equal", {0, 0, 10, 10}, {}},
        {"disjoint", {20, 20, 30, 30}, {a}},
        {"touching the right edge", {0, 10, 10, 20}, {a}},
        {"top part", {-5, -5, 4, 15}, {{4, 0, 10, 10}}},
        {"left part", {-1, -1, 11, 5}, {{0, 5, 10, 10}}},
        {"corner", {-1, -1, 4, 6}, {{4, 0, 10, 10}, {0, 6, 4, 10}}},
        {"horizontal band", {3, -1, 6, 11}, {{0, 0, 3, 10}, {6, 0, 10, 10}}},
        {"vertical band", {-1, 3, 11, 6}, {{0, 0, 10, 3}, {0, 6, 10, 10}}},
        {"notch from the top", {-1, 3, 4, 6}, {{4, 0, 10, 10}, {0, 0, 4, 3}, {0, 6, 4, 10}}},
        {"notch from the right", {2, 7, 5, 12}, {{0, 0, 2, 10}, {5, 0, 10, 10}, {2, 0, 5, 7}}},
    };
    for (const auto& c : cases) {
        CiRect out[4] = {CiRect(-99), CiRect(-99), CiRect(-99), CiRect(-99)};
        const int n = CiRect::Difference(a, c.b, out);
        ASSERT_EQ(n, int(c.pieces.size())) << c.what;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.pieces[i]) << c.what << " piece " << i;
        for (int i = n; i < 4; ++i)
            EXPECT_EQ(out[i], CiRect(-99)) << c.what << ": wrote past the count";
    }
}

// Every pixel of a outside b is in exactly one piece, and no other pixel is.
TEST(CiRect, DifferencePiecesTileTheUncoveredPixels)
{
    std::mt19937 rng(5);
    // Edges from -3 to 12 reach past a on every side, and the pixel grid from -4 to 13 covers them
    // all.
    std::uniform_int_distribution<int> edge(-3, 12);
    const CiRect a(1, 2, 9, 8);
    for (int n = 0; n < 3000; ++n) {
        const CiRect b(edge(rng), edge(rng), edge(rng), edge(rng));  // empty and inverted ones too
        CiRect out[4];
        const int count = CiRect::Difference(a, b, out);
        ASSERT_LE(count, 4);
        for (int y = -4; y < 14; ++y) {
            for (int x = -4; x < 14; ++x) {
                const C2iVector p(x, y);
                int covering = 0;
                for (int i = 0; i < count; ++i)
                    covering += out[i].InOpenR(p) ? 1 : 0;
                // No pixel passes the half-open test of an empty or inverted b, so then the pieces
                // must cover the whole of a.
                const int want = a.InOpenR(p) && !b.InOpenR(p) ? 1 : 0;
                ASSERT_EQ(covering, want) << "b " << b << " pixel " << x << "," << y;
            }
        }
    }
}

TEST(CiRect, FieldArithmetic)
{
    EXPECT_EQ(CiRect(1, 2, 3, 4) + CiRect(10, 10, 10, 10), CiRect(11, 12, 13, 14));
    EXPECT_EQ(CiRect(1, 2, 3, 4) - CiRect(1, 1, 1, 1), CiRect(0, 1, 2, 3));
    EXPECT_EQ(CiRect(1, 2, 3, 4) * CiRect(2, 2, 2, 2), CiRect(2, 4, 6, 8));
    // Division truncates toward zero, -7 / 2 = -3, and a zero divisor gives 0 for that field
    // alone.
    EXPECT_EQ(CiRect(-7, 7, 8, 9) / CiRect(2, 2, 0, 3), CiRect(-3, 3, 0, 3));
    EXPECT_EQ(-CiRect(1, -2, 3, -4), CiRect(-1, 2, -3, 4));
    CiRect r(0, 0, 0, 0);
    r += CiRect(1, 1, 1, 1);
    EXPECT_NE(r, CiRect(1, 1, 1, 2));
}

}  // namespace
