// Square float matrices for 2-D and 3-D transforms: C22Matrix, C33Matrix,
// C44Matrix, stored row by row (mij is row i, column j). Vectors multiply
// from the left as rows, so v * (A * B) = (v * A) * B: the right-hand matrix
// of a product is applied after the left-hand one. A 4x4 transform keeps its
// translation in row 3. All code is straight-line, as the Part's callers run
// it per point.
#pragma once

#include "CVector.h"

#include <cmath>
#include <limits>

namespace matrix_ {

// 1 / d without dividing by zero: a singular matrix still gets the IEEE
// answer (infinities, and NaNs where they meet zeros), with no trap.
inline float Reciprocal(float d)
{
    // The comparison also holds for -0.0f, and copysign keeps that sign, so -0.0f gives negative
    // infinity just as a real division would. A NaN compares unequal to zero and falls through to
    // the division, which returns NaN.
    if (d == 0.0f)
        return std::copysign(std::numeric_limits<float>::infinity(), d);
    // A non-zero d can still give infinity: for a subnormal such as 1e-40f the quotient 1e40 lies
    // beyond the float range.
    return 1.0f / d;
}

}  // namespace matrix_

// Element lists in row order, passed another macro's name as X. Each entry is a token pasted onto
// m, so X(01) reaches m01; it is never evaluated as a number. An element left out here would be
// skipped by every operator built from the list, including equality.
#define ORVANE_M22(X) X(00) X(01) X(10) X(11)
#define ORVANE_M33(X) X(00) X(01) X(02) X(10) X(11) X(12) X(20) X(21) X(22)
#define ORVANE_M44(X)                                                                                   \
    X(00) X(01) X(02) X(03) X(10) X(11) X(12) X(13) X(20) X(21) X(22) X(23) X(30) X(31) X(32) X(33)

// Element-by-element operators shared by the three sizes.
#define ORVANE_MATRIX_ELEMENTWISE(M, EACH)                                                              \
    M& operator+=(const M& o)                                                                           \
    {                                                                                                   \
        EACH(ORVANE_ADD_O)                                                                              \
        return *this;                                                                                   \
    }                                                                                                   \
    M& operator-=(const M& o)                                                                           \
    {                                                                                                   \
        EACH(ORVANE_SUB_O)                                                                              \
        return *this;                                                                                   \
    }                                                                                                   \
    M& operator*=(float s)                                                                              \
    {                                                                                                   \
        EACH(ORVANE_MUL_S)                                                                              \
        return *this;                                                                                   \
    }                                                                                                   \
    M& operator/=(float s)                                                                              \
    {                                                                                                   \
        EACH(ORVANE_DIV_S)                                                                              \
        return *this;                                                                                   \
    }                                                                                                   \
    M& operator*=(const M& o) { return *this = *this * o; }                                            \
    M& Zero()                                                                                           \
    {                                                                                                   \
        EACH(ORVANE_ZERO)                                                                               \
        return *this;                                                                                   \
    }                                                                                                   \
    M& Identity() { return *this = M(); }                                                               \
    float* Access() { return &m00; }                                                                    \
    const float* Access() const { return &m00; }                                                        \
    friend M operator+(M a, const M& b) { return a += b; }                                              \
    friend M operator-(M a, const M& b) { return a -= b; }                                              \
    /* s is added to every element, not only the diagonal. */                                          \
    friend M operator+(M a, float s)                                                                    \
    {                                                                                                   \
        a.AddEach(s);                                                                                   \
        return a;                                                                                       \
    }                                                                                                   \
    friend M operator+(float s, M a) { return a + s; }                                                  \
    friend M operator-(M a, float s) { return a + (-s); }                                               \
    friend M operator*(M a, float s) { return a *= s; }                                                 \
    friend M operator*(float s, M a) { return a *= s; }                                                 \
    friend M operator/(M a, float s) { return a /= s; }                                                 \
    friend bool operator==(const M& a, const M& b) { return true EACH(ORVANE_EQ); }                    \
    friend bool operator!=(const M& a, const M& b) { return !(a == b); }                                \
                                                                                                        \
private:                                                                                                \
    void AddEach(float s) { EACH(ORVANE_ADD_S) }                                                        \
                                                                                                        \
public:

// These per-element steps are named by ORVANE_MATRIX_ELEMENTWISE above but expanded only where a
// class uses it, so defining them here is early enough. The names o, s, a and b must match the
// parameters of the operators that expand them.
#define ORVANE_ADD_O(ij) m##ij += o.m##ij;
#define ORVANE_SUB_O(ij) m##ij -= o.m##ij;
// s is a by-value parameter, so m *= m.m00 scales every element by the old m00 even though m00 is
// the first to change.
#define ORVANE_MUL_S(ij) m##ij *= s;
#define ORVANE_DIV_S(ij) m##ij /= s;
#define ORVANE_ADD_S(ij) m##ij += s;
#define ORVANE_ZERO(ij) m##ij = 0.0f;
// The leading && chains each test onto the literal true in operator==. The comparison is exact,
// with no tolerance: 0.0f equals -0.0f, and a matrix holding a NaN is unequal even to itself.
#define ORVANE_EQ(ij) &&a.m##ij == b.m##ij

// A linear 2-D transform: the rows are the images of the x and y axes, and there is no place for a
// translation.
class C22Matrix {
public:
    // The default must remain the identity, because Identity() works by assigning a
    // default-constructed matrix.
    constexpr C22Matrix() : C22Matrix(1.0f) {}
    // d goes on the diagonal, so C22Matrix(2.0f) has rows (2, 0) and (0, 2). It is explicit so
    // that a float doesn't silently become a matrix, for example in m == 2.0f.
    constexpr explicit C22Matrix(float d) : m00(d), m01(0), m10(0), m11(d) {}
    constexpr C22Matrix(float a00, float a01, float a10, float a11) : m00(a00), m01(a01), m10(a10), m11(a11) {}
    C22Matrix(const C2Vector& r0, const C2Vector& r1) : m00(r0.x), m01(r0.y), m10(r1.x), m11(r1.y) {}

    // The expansion ends with public:, so the members after it stay public while AddEach is
    // private. Its matrix operator*= builds the whole product in a temporary before assigning,
    // which lets m *= m work; the argument is the transform applied second.
    ORVANE_MATRIX_ELEMENTWISE(C22Matrix, ORVANE_M22)

    C2Vector* Row0AsVec2() { return reinterpret_cast<C2Vector*>(&m00); }
    // Points into the matrix itself, so writes through it change m10 and m11, and it lasts only as
    // long as the matrix. The cast counts on C2Vector being laid out as two adjacent floats.
    // Row1() returns a separate vector instead.
    C2Vector* Row1AsVec2() { return reinterpret_cast<C2Vector*>(&m10); }
    C2Vector Row0() const { return C2Vector(m00, m01); }
    C2Vector Row1() const { return C2Vector(m10, m11); }
    // Column elements are not adjacent in memory, so columns are offered only by value, with no
    // pointer form.
    C2Vector Col0() const { return C2Vector(m00, m10); }
    C2Vector Col1() const { return C2Vector(m01, m11); }

    C22Matrix Transpose() const { return C22Matrix(m00, m10, m01, m11); }
    // For rows (1, 2) and (3, 4) this is 1 * 4 - 3 * 2 = -2.
    float Determinant() const { return m00 * m11 - m10 * m01; }
    // Swaps the diagonal, negates the other two elements and scales by 1 / determinant. Rows (1,
    // 2), (3, 4) give (4, -2, -3, 1) * -0.5, that is rows (-2, 1) and (1.5, -0.5). There is no
    // failure signal: the zero matrix yields four NaNs, from zero times infinity.
    C22Matrix Inverse() const { return C22Matrix(m11, -m01, -m10, m00) * matrix_::Reciprocal(Determinant()); }

    friend C22Matrix operator*(const C22Matrix& a, const C22Matrix& b)
    {
        // Element ij is row i of a dotted with column j of b. With a = (0, 1, -1, 0) and b = (2,
        // 0, 0, 3), row 0 becomes (0, 3): the vector (1, 0) goes to (0, 1) through a and then to
        // (0, 3) through b.
        return C22Matrix(a.m00 * b.m00 + a.m01 * b.m10, a.m00 * b.m01 + a.m01 * b.m11, a.m10 * b.m00 + a.m11 * b.m10,
                         a.m10 * b.m01 + a.m11 * b.m11);
    }
    friend C2Vector operator*(const C2Vector& v, const C22Matrix& m)
    {
        return C2Vector(v.x * m.m00 + v.y * m.m10, v.x * m.m01 + v.y * m.m11);
    }

    // Declaration order is part of the contract: Access() and the row pointers treat these fields
    // as consecutive floats, row after row.
    float m00, m01;
    float m10, m11;
};

// A linear 3-D transform, also used as the rotation and scale part of a C44Matrix through the
// conversions in that class.
class C33Matrix {
public:
    constexpr C33Matrix() : C33Matrix(1.0f) {}
    constexpr explicit C33Matrix(float d) : m00(d), m01(0), m02(0), m10(0), m11(d), m12(0), m20(0), m21(0), m22(d) {}
    constexpr C33Matrix(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
                        float a22)
        : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22)
    {
    }
    // Each vector becomes a row, so r0 is where the transform sends (1, 0, 0), r1 where it sends
    // (0, 1, 0), and r2 where it sends (0, 0, 1).
    C33Matrix(const C3Vector& r0, const C3Vector& r1, const C3Vector& r2)
        : C33Matrix(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z)
    {
    }

    ORVANE_MATRIX_ELEMENTWISE(C33Matrix, ORVANE_M33)

    C3Vector* Row0AsVec3() { return reinterpret_cast<C3Vector*>(&m00); }
    C3Vector* Row1AsVec3() { return reinterpret_cast<C3Vector*>(&m10); }
    C3Vector* Row2AsVec3() { return reinterpret_cast<C3Vector*>(&m20); }
    C3Vector Row0() const { return C3Vector(m00, m01, m02); }
    C3Vector Row1() const { return C3Vector(m10, m11, m12); }
    C3Vector Row2() const { return C3Vector(m20, m21, m22); }
    C3Vector Col0() const { return C3Vector(m00, m10, m20); }
    C3Vector Col1() const { return C3Vector(m01, m11, m21); }
    C3Vector Col2() const { return C3Vector(m02, m12, m22); }

    // When the rows are perpendicular unit vectors, as in a rotation, this equals the inverse and
    // avoids the determinant and division.
    C33Matrix Transpose() const { return C33Matrix(m00, m10, m20, m01, m11, m21, m02, m12, m22); }
    float Determinant() const
    {
        // Three wrapped diagonal products minus the three running the other way. For a diagonal
        // matrix of 2, 3 and 4 only m22 * m00 * m11 is non-zero, giving 24.
        return m20 * m01 * m12 + m02 * m10 * m21 + m22 * m00 * m11 - m11 * m20 * m02 - m10 * m01 * m22 -
               m12 * m21 * m00;
    }
    C33Matrix Cofactors() const
    {
        // Element ij is the determinant left after removing row i and column j, negated when i + j
        // is odd. Element 01, for instance, drops row 0 and column 1 and takes a minus. Divided by
        // the determinant, this matrix is the transpose of the inverse.
        return C33Matrix(Det(m11, m12, m21, m22), -Det(m10, m12, m20, m22), Det(m10, m11, m20, m21),
                         -Det(m01, m02, m21, m22), Det(m00, m02, m20, m22), -Det(m00, m01, m20, m21),
                         Det(m01, m02, m11, m12), -Det(m00, m02, m10, m12), Det(m00, m01, m10, m11));
    }
    // Multiplying a matrix by its adjoint gives the determinant times the identity. No division is
    // involved, so the result stays finite for a singular matrix unless the products overflow.
    C33Matrix Adjoint() const { return Cofactors().Transpose(); }
    // A diagonal of 2, 4, 8 has determinant 64 and adjoint diagonal 32, 16, 8, so the result's
    // diagonal is 0.5, 0.25, 0.125.
    C33Matrix Inverse() const { return Adjoint() * matrix_::Reciprocal(Determinant()); }

    friend C33Matrix operator*(const C33Matrix& a, const C33Matrix& b)
    {
// i and j must be literal digits, since they are pasted into field names: ORVANE_P33(0, 1) becomes
// a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21.
#define ORVANE_P33(i, j) a.m##i##0 * b.m0##j + a.m##i##1 * b.m1##j + a.m##i##2 * b.m2##j
        return C33Matrix(ORVANE_P33(0, 0), ORVANE_P33(0, 1), ORVANE_P33(0, 2), ORVANE_P33(1, 0), ORVANE_P33(1, 1),
                         ORVANE_P33(1, 2), ORVANE_P33(2, 0), ORVANE_P33(2, 1), ORVANE_P33(2, 2));
#undef ORVANE_P33
    }
    friend C3Vector operator*(const C3Vector& v, const C33Matrix& m)
    {
        return C3Vector(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                        v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
    }

    float m00, m01, m02;
    float m10, m11, m12;
    float m20, m21, m22;

protected:
    // Determinant of the 2x2 block with rows (a, b) and (c, d); Cofactors passes the surviving
    // elements in that order, since swapping rows would flip the sign.
    static float Det(float a, float b, float c, float d) { return a * d - b * c; }
};

// An affine transform has column 3 equal to (0, 0, 0, 1), but nothing here enforces that.
// Determinant and Inverse work on all sixteen elements, so they hold for projections too.
class C44Matrix {
public:
    constexpr C44Matrix() : C44Matrix(1.0f) {}
    // d on the first three diagonal elements; m33 stays 1.
    constexpr explicit C44Matrix(float d)
        : C44Matrix(d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, 1)
    {
    }
    constexpr C44Matrix(float a00, float a01, float a02, float a03, float a10, float a11, float a12, float a13,
                        float a20, float a21, float a22, float a23, float a30, float a31, float a32, float a33)
        : m00(a00), m01(a01), m02(a02), m03(a03), m10(a10), m11(a11), m12(a12), m13(a13), m20(a20), m21(a21),
          m22(a22), m23(a23), m30(a30), m31(a31), m32(a32), m33(a33)
    {
    }
    C44Matrix(const C4Vector& r0, const C4Vector& r1, const C4Vector& r2, const C4Vector& r3)
        : C44Matrix(r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w)
    {
    }
    // Rows 0 to 2 come from the vectors; the translation is zero and column 3 is (0, 0, 0, 1).
    C44Matrix(const C3Vector& r0, const C3Vector& r1, const C3Vector& r2)
        : C44Matrix(r0.x, r0.y, r0.z, 0, r1.x, r1.y, r1.z, 0, r2.x, r2.y, r2.z, 0, 0, 0, 0, 1)
    {
    }
    // Implicit on purpose of use: a C33Matrix can be assigned to a C44Matrix or passed to its *=
    // directly, gaining no translation.
    C44Matrix(const C33Matrix& m)
        : C44Matrix(m.m00, m.m01, m.m02, 0, m.m10, m.m11, m.m12, 0, m.m20, m.m21, m.m22, 0, 0, 0, 0, 1)
    {
    }
    // Drops row 3 and column 3, so the translation is lost. As both classes convert to each other
    // implicitly, a mixed product of a C33Matrix and a C44Matrix matches two operators equally
    // well; convert one operand explicitly to choose the size.
    operator C33Matrix() const { return C33Matrix(m00, m01, m02, m10, m11, m12, m20, m21, m22); }

    // Scalar operators touch all sixteen elements, m33 included. C44Matrix() * 2.0f has m33 = 2,
    // whereas C44Matrix(2.0f) keeps m33 = 1.
    ORVANE_MATRIX_ELEMENTWISE(C44Matrix, ORVANE_M44)

    C3Vector* Row0AsVec3() { return reinterpret_cast<C3Vector*>(&m00); }
    C3Vector* Row1AsVec3() { return reinterpret_cast<C3Vector*>(&m10); }
    C3Vector* Row2AsVec3() { return reinterpret_cast<C3Vector*>(&m20); }
    // Gives the translation for editing in place, leaving m33 untouched.
    C3Vector* Row3AsVec3() { return reinterpret_cast<C3Vector*>(&m30); }
    C4Vector* Row0AsVec4() { return reinterpret_cast<C4Vector*>(&m00); }
    C4Vector* Row1AsVec4() { return reinterpret_cast<C4Vector*>(&m10); }
    C4Vector* Row2AsVec4() { return reinterpret_cast<C4Vector*>(&m20); }
    C4Vector* Row3AsVec4() { return reinterpret_cast<C4Vector*>(&m30); }
    C4Vector Row0() const { return C4Vector(m00, m01, m02, m03); }
    C4Vector Row1() const { return C4Vector(m10, m11, m12, m13); }
    C4Vector Row2() const { return C4Vector(m20, m21, m22, m23); }
    C4Vector Row3() const { return C4Vector(m30, m31, m32, m33); }
    C4Vector Col0() const { return C4Vector(m00, m10, m20, m30); }
    C4Vector Col1() const { return C4Vector(m01, m11, m21, m31); }
    C4Vector Col2() const { return C4Vector(m02, m12, m22, m32); }
    C4Vector Col3() const { return C4Vector(m03, m13, m23, m33); }

    C44Matrix Transpose() const
    {
        return C44Matrix(m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33);
    }

// The 3x3 determinant of the matrix without row i and column j.
#define ORVANE_MINOR(i0, i1, i2, j0, j1, j2)                                                            \
    Det(m##i0##j0, m##i0##j1, m##i0##j2, m##i1##j0, m##i1##j1, m##i1##j2, m##i2##j0, m##i2##j1, m##i2##j2)
    float Determinant() const
    {
        // Expands along row 0 with signs +, -, +, -. The macro's arguments are the rows kept, then
        // the columns kept, so (1, 2, 3, 0, 2, 3) omits row 0 and column 1. When column 3 is (0,
        // 0, 0, 1) the result equals the determinant of the upper-left 3x3.
        return ((m00 * ORVANE_MINOR(1, 2, 3, 1, 2, 3) - m01 * ORVANE_MINOR(1, 2, 3, 0, 2, 3)) +
                m02 * ORVANE_MINOR(1, 2, 3, 0, 1, 3)) -
               m03 * ORVANE_MINOR(1, 2, 3, 0, 1, 2);
    }
    C44Matrix Cofactors() const
    {
        // Each row of arguments omits its own matrix row, and the signs alternate like a
        // chessboard starting with plus. Adjoint, and so Inverse, depends on both patterns.
        return C44Matrix(ORVANE_MINOR(1, 2, 3, 1, 2, 3), -ORVANE_MINOR(1, 2, 3, 0, 2, 3),
                         ORVANE_MINOR(1, 2, 3, 0, 1, 3), -ORVANE_MINOR(1, 2, 3, 0, 1, 2),
                         -ORVANE_MINOR(0, 2, 3, 1, 2, 3), ORVANE_MINOR(0, 2, 3, 0, 2, 3),
                         -ORVANE_MINOR(0, 2, 3, 0, 1, 3), ORVANE_MINOR(0, 2, 3, 0, 1, 2),
                         ORVANE_MINOR(0, 1, 3, 1, 2, 3), -ORVANE_MINOR(0, 1, 3, 0, 2, 3),
                         ORVANE_MINOR(0, 1, 3, 0, 1, 3), -ORVANE_MINOR(0, 1, 3, 0, 1, 2),
                         -ORVANE_MINOR(0, 1, 2, 1, 2, 3), ORVANE_MINOR(0, 1, 2, 0, 2, 3),
                         -ORVANE_MINOR(0, 1, 2, 0, 1, 3), ORVANE_MINOR(0, 1, 2, 0, 1, 2));
    }
#undef ORVANE_MINOR
    C44Matrix Adjoint() const { return Cofactors().Transpose(); }
    // A pure translation by (5, 0, 0) has determinant 1 and inverts to row 3 = (-5, 0, 0, 1).
    C44Matrix Inverse() const { return Adjoint() * matrix_::Reciprocal(Determinant()); }

    friend C44Matrix operator*(const C44Matrix& a, const C44Matrix& b)
    {
#define ORVANE_P44(i, j) a.m##i##0 * b.m0##j + a.m##i##1 * b.m1##j + a.m##i##2 * b.m2##j + a.m##i##3 * b.m3##j
        // Order matters: if a translates by (5, 0, 0) and b is C44Matrix(2.0f), a * b sends x = 1
        // to (1 + 5) * 2 = 12, while b * a sends it to 1 * 2 + 5 = 7.
        return C44Matrix(ORVANE_P44(0, 0), ORVANE_P44(0, 1), ORVANE_P44(0, 2), ORVANE_P44(0, 3), ORVANE_P44(1, 0),
                         ORVANE_P44(1, 1), ORVANE_P44(1, 2), ORVANE_P44(1, 3), ORVANE_P44(2, 0), ORVANE_P44(2, 1),
                         ORVANE_P44(2, 2), ORVANE_P44(2, 3), ORVANE_P44(3, 0), ORVANE_P44(3, 1), ORVANE_P44(3, 2),
                         ORVANE_P44(3, 3));
#undef ORVANE_P44
    }
    // The point (x, y, z, 1): row 3 translates; no division by the fourth result.
    friend C3Vector operator*(const C3Vector& v, const C44Matrix& m)
    {
        // Column 3 is not read. For a projection, use the C4Vector operator with w = 1 and divide
        // by the resulting w.
        return C3Vector(v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + m.m30, v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + m.m31,
                        v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + m.m32);
    }
    friend C4Vector operator*(const C4Vector& v, const C44Matrix& m)
    {
        // v.w weights row 3, so w = 1 applies the translation in full and w = 0 removes it.
        return C4Vector(v.x * m.m00 + v.y * m.m10 + v.z * m.m20 + v.w * m.m30,
                        v.x * m.m01 + v.y * m.m11 + v.z * m.m21 + v.w * m.m31,
                        v.x * m.m02 + v.y * m.m12 + v.z * m.m22 + v.w * m.m32,
                        v.x * m.m03 + v.y * m.m13 + v.z * m.m23 + v.w * m.m33);
    }
    // A direction: the upper-left 3x3 only, no translation.
    static C3Vector mul3v33m_(const C3Vector& v, const C44Matrix& m)
    {
        // Gives the same result as v * C33Matrix(m) without building the smaller matrix.
        return C3Vector(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                        v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
    }

    float m00, m01, m02, m03;
    float m10, m11, m12, m13;
    float m20, m21, m22, m23;
    float m30, m31, m32, m33;

protected:
    // The arguments are three rows, (a, b, c), (d, e, f) and (g, h, i), which is the order
    // ORVANE_MINOR supplies.
    static float Det(float a, float b, float c, float d, float e, float f, float g, float h, float i)
    {
        return a * e * i + b * f * g + c * d * h - c * e * g - b * d * i - a * f * h;
    }
};

#undef ORVANE_MATRIX_ELEMENTWISE
#undef ORVANE_ADD_O
#undef ORVANE_SUB_O
#undef ORVANE_MUL_S
#undef ORVANE_DIV_S
#undef ORVANE_ADD_S
#undef ORVANE_ZERO
#undef ORVANE_EQ
#undef ORVANE_M22
#undef ORVANE_M33
#undef ORVANE_M44

// Confirms 4, 9 and 16 four-byte floats with no padding, the layout behind Access() and the row
// pointers. Adding a data member or a virtual function to a matrix class would stop the build
// here.
static_assert(sizeof(C22Matrix) == 16 && sizeof(C33Matrix) == 36 && sizeof(C44Matrix) == 64);
