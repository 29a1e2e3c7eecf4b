/*
 * Checks the 2x2, 3x3 and 4x4 float matrices and the spline function against results worked out by
 * hand. A helper reads a matrix through Access() as a flat array, row after row, so expected lists
 * are written in row order. Vectors stand on the left of a product, and a translation sits in the
 * bottom row of a 4x4 matrix. Inputs are chosen so that float results come out exact; a tolerance
 * appears where rounding is unavoidable.
 */
#include "foundation/CMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A tolerance of exactly 0 selects bitwise-style equality through EXPECT_EQ; any other value
// selects EXPECT_NEAR.
template <class M>
void ExpectElements(const M& m, const std::vector<float>& want, float tolerance = 0.0f)
{
    // The list must cover the whole object: nine floats for a 3x3 matrix, for example. A mismatch
    // leaves this helper before the loop can index past the matrix, but the calling test goes on.
    ASSERT_EQ(want.size() * sizeof(float), sizeof(M));
    for (size_t i = 0; i < want.size(); ++i) {
        // The square root of the count is the row width, so index 5 of 9 values is reported as
        // element 1,2.
        if (tolerance == 0.0f)
            EXPECT_EQ(m.Access()[i], want[i]) << "element " << i / (size_t)std::sqrt(want.size()) << ","
                                              << i % (size_t)std::sqrt(want.size());
        else
            EXPECT_NEAR(m.Access()[i], want[i], tolerance) << "element " << i;
    }
}

TEST(CMatrix, ConstructionAndViews)
{
    ExpectElements(C22Matrix(), {1, 0, 0, 1});
    ExpectElements(C33Matrix(2.0f), {2, 0, 0, 0, 2, 0, 0, 0, 2});
    // The scalar fills three diagonal places and the last stays 1, so this is a uniform scale and
    // not twice the identity.
    ExpectElements(C44Matrix(2.0f), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    ExpectElements(C22Matrix(C2Vector(1, 2), C2Vector(3, 4)), {1, 2, 3, 4});
    ExpectElements(C44Matrix(C3Vector(1, 2, 3), C3Vector(4, 5, 6), C3Vector(7, 8, 9)),
                   {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1});
    const C33Matrix m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    ExpectElements(C44Matrix(m3), {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1});
    C44Matrix m4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Narrowing drops the fourth row and the fourth column, hence 4 and 8 are missing from the
    // result.
    ExpectElements(C33Matrix(m4), {1, 2, 3, 5, 6, 7, 9, 10, 11});
    ExpectElements(m4.Transpose(), {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});

    EXPECT_EQ(m4.Row2(), C4Vector(9, 10, 11, 12));
    EXPECT_EQ(m4.Col1(), C4Vector(2, 6, 10, 14));
    EXPECT_EQ(m3.Col2(), C3Vector(3, 6, 9));
    m4.Row3AsVec3()->z = -1;
    m4.Row1AsVec4()->w = -2;
    EXPECT_EQ(m4.m32, -1.0f) << "the row view points into the matrix";
    EXPECT_EQ(m4.m13, -2.0f);
    // C44Matrix(0.0f) still has a 1 in the last place, so the expected all-zero matrix is made by
    // subtracting it from itself.
    EXPECT_EQ(m4.Zero(), C44Matrix(0.0f) - C44Matrix(0.0f) + C44Matrix(0.0f) * 0.0f);
    EXPECT_EQ(m4.Identity(), C44Matrix());
}

TEST(CMatrix, ElementArithmetic)
{
    // A scalar is added to each element, not just to the diagonal, so the zeros of the identity
    // become ones.
    ExpectElements(C22Matrix() + 1.0f, {2, 1, 1, 2});
    ExpectElements(1.0f + C22Matrix(), {2, 1, 1, 2});
    ExpectElements(C22Matrix() - 1.0f, {0, -1, -1, 0});
    ExpectElements(C22Matrix(1, 2, 3, 4) * 2.0f, {2, 4, 6, 8});
    ExpectElements(3.0f * C22Matrix(1, 2, 3, 4), {3, 6, 9, 12});
    ExpectElements(C22Matrix(2, 4, 6, 8) / 2.0f, {1, 2, 3, 4});
    ExpectElements(C33Matrix(2.0f) - C33Matrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Starts as the identity: adding another gives 2 on the diagonal, and halving brings it back
    // to 1.
    C33Matrix m;
    m += C33Matrix(1.0f);
    m *= 0.5f;
    EXPECT_EQ(m, C33Matrix());
    EXPECT_NE(m, C33Matrix(0.5f));
}

TEST(CMatrix, ProductsFollowTheRowVectorConvention)
{
    // First row: 1*5 + 2*7 = 19 and 1*6 + 2*8 = 22.
    ExpectElements(C22Matrix(1, 2, 3, 4) * C22Matrix(5, 6, 7, 8), {19, 22, 43, 50});
    C22Matrix acc(1, 2, 3, 4);
    acc *= C22Matrix(5, 6, 7, 8);
    ExpectElements(acc, {19, 22, 43, 50});
    // The right-hand matrix exchanges the last two columns, so row (1, 2, 3) becomes (1, 3, 2).
    ExpectElements(C33Matrix(1, 2, 3, 0, 1, 4, 5, 6, 0) * C33Matrix(1, 0, 0, 0, 0, 1, 0, 1, 0),
                   {1, 3, 2, 0, 4, 1, 5, 0, 6});
    // The sums run down the columns, 1+3 and 2+4; a column-vector product would give (3, 7).
    EXPECT_EQ(C2Vector(1, 1) * C22Matrix(1, 2, 3, 4), C2Vector(4, 6));
    EXPECT_EQ(C3Vector(1, 0, 0) * C33Matrix(1, 2, 3, 4, 5, 6, 7, 8, 9), C3Vector(1, 2, 3)) << "row 0";

    // A quarter turn about z (x goes to y), then a move by (10, 0, 0): the
    // right-hand matrix of a product applies last.
    const C44Matrix turn(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    C44Matrix move;
    move.m30 = 10;
    const C3Vector p(1, 0, 0);
    EXPECT_EQ(p * turn, C3Vector(0, 1, 0));
    EXPECT_EQ(p * (turn * move), C3Vector(10, 1, 0));
    EXPECT_EQ((p * turn) * move, C3Vector(10, 1, 0));
    // With the order reversed the point first moves to (11, 0, 0) and then turns to (0, 11, 0).
    EXPECT_EQ(p * (move * turn), C3Vector(0, 11, 0));
}

TEST(CMatrix, PointsDirectionsAndHomogeneousVectors)
{
    C44Matrix m;
    m.m30 = 10;
    m.m31 = 20;
    m.m32 = 30;
    EXPECT_EQ(C3Vector(1, 2, 3) * m, C3Vector(11, 22, 33));
    // Uses the upper-left 3x3 part alone, so a direction is not moved by the bottom row.
    EXPECT_EQ(C44Matrix::mul3v33m_(C3Vector(1, 2, 3), m), C3Vector(1, 2, 3));
    // The fourth component scales the bottom row: 1 adds the move, 0 leaves it out.
    EXPECT_EQ(C4Vector(1, 2, 3, 1) * m, C4Vector(11, 22, 33, 1));
    EXPECT_EQ(C4Vector(1, 2, 3, 0) * m, C4Vector(1, 2, 3, 0));
    // No division by the fourth result.
    m.m33 = 2;
    EXPECT_EQ(C3Vector(1, 2, 3) * m, C3Vector(11, 22, 33));
}

TEST(CMatrix, DeterminantsAndInverses)
{
    EXPECT_EQ(C22Matrix(1, 2, 3, 4).Determinant(), -2.0f);
    ExpectElements(C22Matrix(2, 0, 0, 4).Inverse(), {0.5f, 0, 0, 0.25f});
    // The determinant is -2, so the adjugate {4, -2, -3, 1} is divided by -2.
    ExpectElements(C22Matrix(1, 2, 3, 4).Inverse(), {-2, 1, 1.5f, -0.5f});

    // The determinant is -24 + 40 - 15 = 1, so the inverse equals the adjoint and stays in whole
    // numbers. The cofactors are the transpose of the adjoint.
    const C33Matrix a(1, 2, 3, 0, 1, 4, 5, 6, 0);
    EXPECT_EQ(a.Determinant(), 1.0f);
    ExpectElements(a.Inverse(), {-24, 18, 5, 20, -15, -4, -5, 4, 1});
    ExpectElements(a.Adjoint(), {-24, 18, 5, 20, -15, -4, -5, 4, 1});
    ExpectElements(a.Cofactors(), {-24, 20, -5, 18, -15, 4, 5, -4, 1});

    EXPECT_EQ(C44Matrix(a).Determinant(), 1.0f);
    ExpectElements(C44Matrix(a).Inverse(), {-24, 18, 5, 0, 20, -15, -4, 0, -5, 4, 1, 0, 0, 0, 0, 1});
    // Scale then move: the inverse moves back, then scales back.
    const C44Matrix affine(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1);
    EXPECT_EQ(affine.Determinant(), 4.0f);
    // The bottom row is the negated move after scaling back: -1*0.5, -2*0.25 and -3*2.
    ExpectElements(affine.Inverse(), {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1});
    const C44Matrix swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(swap.Determinant(), -1.0f);

    // The last column is not 0, 0, 0, 1, so a shortcut for affine matrices would fail here. Both
    // product orders are tested.
    const C44Matrix general(4, 7, 2, 3, 0, 5, 1, 8, 3, 6, 9, 1, 2, 4, 6, 5);
    ExpectElements(general * general.Inverse(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-5f);
    ExpectElements(general.Inverse() * general, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-5f);
}

template <class M>
void ExpectNoFiniteElement(const M& m)
{
    for (size_t i = 0; i < sizeof(M) / sizeof(float); ++i)
        EXPECT_FALSE(std::isfinite(m.Access()[i])) << "element " << i;
}

// No division by zero happens, and the result is the IEEE one: infinities,
// and NaNs where they meet zeros.
TEST(CMatrix, SingularInversesAreNonFiniteWithoutATrap)
{
    ExpectNoFiniteElement(C22Matrix(0.0f).Inverse());
    ExpectNoFiniteElement(C33Matrix(0.0f).Inverse());
    // Zero() is needed because the scalar constructor would leave a 1 in the last place.
    C44Matrix zero;
    zero.Zero();
    ExpectNoFiniteElement(zero.Inverse());

    // The second row is twice the first, so 1*4 - 2*2 is exactly 0.
    const C22Matrix rankOne(1, 2, 2, 4);
    EXPECT_EQ(rankOne.Determinant(), 0.0f);
    ExpectNoFiniteElement(rankOne.Inverse());
    const C22Matrix inf = C22Matrix(1, 0, 0, 0).Inverse();
    EXPECT_EQ(inf.m11, std::numeric_limits<float>::infinity()) << "the adjugate's m00 times +inf";
}

TEST(CMatrix, CatmullRomSpline)
{
    // The first and last values only shape the curve; x from 0 to 1 runs over the inner points 1
    // to 3. So 0.25 gives 1 + 0.25*2 = 1.5, x outside the range is clamped, and NaN counts as 0.
    const double ramp[] = {0, 1, 2, 3, 4};
    const struct {
        double x, want;
    } rampCases[] = {{0, 1}, {0.5, 2}, {1, 3}, {-1, 1}, {2, 3}, {std::nan(""), 1}, {0.25, 1.5}};
    for (const auto& c : rampCases)
        EXPECT_DOUBLE_EQ(CMath::spline_(c.x, ramp, 5), c.want) << c.x;

    // A bump: the curve between 0 and 1 overshoots the straight line.
    const double bump[] = {0, 0, 1, 0, 0};
    // Three inner points make two segments, so x = 0.25 is the middle of the first one.
    EXPECT_DOUBLE_EQ(CMath::spline_(0.25, bump, 5), 0.5625);
    EXPECT_DOUBLE_EQ(CMath::spline_(0.5, bump, 5), 1.0);
    EXPECT_DOUBLE_EQ(CMath::spline_(0.75, bump, 5), 0.5625);

    // The segment ends meet their points, from either side.
    const double wave[] = {5, -1, 4, 2, 7, 0, 3};
    // Seven values make four segments, which puts x = k/4 on wave[k + 1].
    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR(CMath::spline_(k / 4.0, wave, 7), wave[k + 1], 1e-12) << k;
    EXPECT_NEAR(CMath::spline_(0.5 - 1e-12, wave, 7), wave[3], 1e-9);
}

TEST(CMatrix, SplineOfTooFewValuesStaysInBounds)
{
    // The unsigned count - 3 would wrap below 3 values; a tight heap block
    // lets the address checker catch any read past the end.
    const std::vector<double> three{7, 8, 9};
    // Three values have a single inner point, the 8, and no segment to interpolate.
    EXPECT_EQ(CMath::spline_(0.3, three.data(), 3), 8.0);
    // With one or two values the first is returned, and with none the result is 0 and the pointer
    // is not read.
    const std::vector<double> two{7, 8};
    EXPECT_EQ(CMath::spline_(0.5, two.data(), 2), 7.0);
    const std::vector<double> one{7};
    EXPECT_EQ(CMath::spline_(0.5, one.data(), 1), 7.0);
    EXPECT_EQ(CMath::spline_(0.5, nullptr, 0), 0.0);
}

}  // namespace
