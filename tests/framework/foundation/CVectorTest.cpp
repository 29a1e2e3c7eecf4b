#include "foundation/CVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(CVector, IntegerMagnitudeNormaliseAndScale)
{
    const struct {
        C2iVector v;
        int32_t mag;
        C2iVector normalised;
    } mags[] = {
        {{3, 4}, 5, {0, 0}}, {{1, 1}, 1, {1, 1}}, {{10, 0}, 10, {1, 0}}, {{-6, 8}, 10, {0, 0}},
        {{0, -7}, 7, {0, -1}}, {{0, 0}, 0, {0, 0}},
    };
    for (const auto& c : mags) {
        EXPECT_EQ(c.v.Mag(), c.mag) << c.v.x << "," << c.v.y;
        C2iVector n = c.v;
        n.Normalize();
        EXPECT_EQ(n, c.normalised) << c.v.x << "," << c.v.y;
    }
    const struct {
        int32_t len;
        C2iVector want;
    } scales[] = {{10, {6, 8}}, {7, {3, 4}}, {4, {0, 0}}, {-5, {-3, -4}}};
    for (const auto& c : scales) {
        C2iVector v(3, 4);
        v.Scale(c.len);
        EXPECT_EQ(v, c.want) << c.len;
    }
    C2iVector zero;
    zero.Scale(10);
    EXPECT_EQ(zero, C2iVector(0, 0)) << "a zero vector stays zero instead of dividing by 0";

    EXPECT_EQ(C3iVector(2, 3, 6).Mag(), 7);
    EXPECT_EQ(C4iVector(1, 1, 1, 1).Mag(), 2);
    C4iVector four(4, 0, 0, 0);
    four.Scale(12);
    EXPECT_EQ(four, C4iVector(12, 0, 0, 0));
}

TEST(CVector, IntegerArithmeticWrapsAndTruncates)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(C2iVector(big, 1) + C2iVector(1, 0), C2iVector(small, 1));
    EXPECT_EQ(-C2iVector(small, 5), C2iVector(small, -5));
    EXPECT_EQ(C2iVector(65536, 0).SquaredMag(), 0) << "2^32 wraps";
    EXPECT_EQ(C2iVector(-7, 7) / C2iVector(2, 2), C2iVector(-3, 3)) << "toward zero";
    EXPECT_EQ(C2iVector(small, 9) / C2iVector(-1, 0), C2iVector(small, 0)) << "no trap: wraps, and 0 for / 0";
    EXPECT_EQ(C3iVector(big, 2, 0).SumC(), small + 1);
    EXPECT_EQ(C2iVector::Dot({big, 1}, {2, 2}), 0) << "2 * max + 2 wraps to 0";
}

TEST(CVector, ComponentArithmeticAndScalars)
{
    C3iVector a(1, 2, 3);
    a += C3iVector(10, 20, 30);
    a -= 1;
    a *= C3iVector(2, 1, 0);
    EXPECT_EQ(a, C3iVector(20, 21, 0));
    a /= 2;
    EXPECT_EQ(a, C3iVector(10, 10, 0));
    EXPECT_EQ(C4iVector(1, 2, 3, 4) * C4iVector(2) - C4iVector(1), C4iVector(1, 3, 5, 7));

    C4Vector f(1, 2, 3, 4);
    f *= 0.5f;
    f += C4Vector(1, 1, 1, 1);
    EXPECT_EQ(f, C4Vector(1.5f, 2, 2.5f, 3));
    EXPECT_EQ(f.SumC(), 9.0f);
    EXPECT_EQ(C2Vector(3, 4).SquaredMag(), 25.0f);
    EXPECT_EQ(-C2Vector(0, 1), C2Vector(-0.0f, -1));
    EXPECT_TRUE(std::signbit((-C2Vector(0, 1)).x)) << "negated, not subtracted from zero";

    C2iVector m(5, 1);
    m.Minimize({3, 4});
    EXPECT_EQ(m, C2iVector(3, 1));
    m.Maximize({4, 0});
    EXPECT_EQ(m, C2iVector(4, 1));
}

TEST(CVector, CrossProducts)
{
    const struct {
        C3iVector a, b, cross;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C3iVector::Cross(c.a, c.b), c.cross);
        const C3Vector fa(float(c.a.x), float(c.a.y), float(c.a.z)), fb(float(c.b.x), float(c.b.y), float(c.b.z));
        EXPECT_EQ(C3Vector::Cross(fa, fb), C3Vector(float(c.cross.x), float(c.cross.y), float(c.cross.z)));
    }
}

TEST(CVector, FloatMagnitudeNormaliseAndScale)
{
    EXPECT_FLOAT_EQ(C2Vector(3, 4).Mag(), 5.0f);
    C2Vector v(3, 4);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    C3Vector s(0, 3, 4);
    s.Scale(10);
    EXPECT_FLOAT_EQ(s.y, 6.0f);
    EXPECT_FLOAT_EQ(s.z, 8.0f);
    C4Vector q(0, 0, 3, 4);
    q.Normalize();
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    q.Scale(2);
    EXPECT_FLOAT_EQ(q.z, 1.2f);

    C2Vector zero;
    zero.Normalize();
    EXPECT_EQ(zero, C2Vector(0, 0));
    // Squared magnitude 1e-20: multiplied by the tiny constant, not blown up.
    C3Vector tiny(1e-10f, 0, 0);
    tiny.Normalize();
    EXPECT_FLOAT_EQ(tiny.x, 1e-10f * 4.0635933e-29f);
}

TEST(CVector, ConversionsBetweenSizes)
{
    EXPECT_EQ(C4Vector(C3Vector(1, 2, 3)), C4Vector(1, 2, 3, 1));
    EXPECT_EQ(C4Vector(C2Vector(1, 2)), C4Vector(1, 2, 0, 1));
    EXPECT_EQ(C3Vector(C2Vector(1, 2)), C3Vector(1, 2, 0));
    EXPECT_EQ(C2Vector(C4Vector(1, 2, 3, 4)), C2Vector(1, 2));
    EXPECT_EQ(C3Vector(C4Vector(1, 2, 3, 4)), C3Vector(1, 2, 3));
    EXPECT_EQ(C3iVector(C2iVector(5, 6)), C3iVector(5, 6, 0));
    EXPECT_EQ(C4iVector(C2iVector(5, 6)), C4iVector(5, 6, 0, 1));
    EXPECT_EQ(C4iVector(C3iVector(5, 6, 7)), C4iVector(5, 6, 7, 1));
    EXPECT_EQ(C2iVector(C4iVector(5, 6, 7, 8)), C2iVector(5, 6));
    EXPECT_EQ(C3iVector(C4iVector(5, 6, 7, 8)), C3iVector(5, 6, 7));

    const tagPOINT p = C2iVector(-3, 9);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 9);
    EXPECT_EQ(C2iVector(tagPOINT{4, -2}), C2iVector(4, -2));

    C4iVector v(1, 2, 3, 4);
    EXPECT_EQ(v.Access()[3], 4) << "usable as an array";
    int32_t x, y, z, w;
    v.Get(x, y, z, w);
    EXPECT_EQ(x + y + z + w, 10);
    EXPECT_EQ(C2iVector(7), C2iVector(7, 7));
}

TEST(CVector, ComparisonsHoldForEveryComponent)
{
    const struct {
        C2iVector a, b;
        bool lt, le, gt, ge, eq;
    } cases[] = {
        {{1, 5}, {2, 3}, false, false, false, false, false},
        {{1, 2}, {2, 3}, true, true, false, false, false},
        {{1, 3}, {2, 3}, false, true, false, false, false},
        {{2, 3}, {2, 3}, false, true, false, true, true},
        {{3, 4}, {2, 3}, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a < c.b, c.lt) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.a <= c.b, c.le);
        EXPECT_EQ(c.a > c.b, c.gt);
        EXPECT_EQ(c.a >= c.b, c.ge);
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
    }
}

TEST(CVector, LerpAndPlanes)
{
    EXPECT_EQ(C2Vector::Lerp({0.5f, 0.25f}, {0, 0}, {8, 8}), C2Vector(4, 2));
    EXPECT_EQ(C3Vector::Lerp(C3Vector(1), {1, 2, 3}, {5, 6, 7}), C3Vector(5, 6, 7));
    EXPECT_EQ(C4Vector::Lerp(C4Vector(0), {1, 2, 3, 4}, {5, 6, 7, 8}), C4Vector(1, 2, 3, 4));

    EXPECT_EQ(C3Vector::ProjectionOnPlane({1, 2, 3}, {0, 0, 1}), C3Vector(1, 2, 0));
    EXPECT_EQ(C3Vector::NearestOnPlane({1, 2, 5}, {0, 0, 2}, {0, 0, 1}), C3Vector(1, 2, 2));
    EXPECT_EQ(C3Vector::NearestOnPlane({3, -1, 0}, {1, 1, 1}, {1, 0, 0}), C3Vector(1, -1, 0));
    EXPECT_EQ(C3Vector::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
}

}  // namespace
