// Small value vectors: C2iVector, C3iVector, C4iVector with signed 32-bit
// components and C2Vector, C3Vector, C4Vector with float components. Each is
// its components and nothing else, so a vector is also an array of them.
//
// Integer arithmetic wraps like 32-bit two's complement. Integer division
// truncates; a zero divisor gives 0 rather than a trap, so that normalising
// or scaling a zero vector leaves it zero.
#pragma once

#include "CMath.h"

#include <cstdint>
#include <type_traits>

#include <win32/Win32Geometry.h>

namespace vector_ {

inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t Neg(int32_t a) { return int32_t(0u - uint32_t(a)); }
inline int32_t Div(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return Neg(a);
    return a / b;
}
inline float Add(float a, float b) { return a + b; }
inline float Sub(float a, float b) { return a - b; }
inline float Mul(float a, float b) { return a * b; }
inline float Neg(float a) { return -a; }
inline float Div(float a, float b) { return a / b; }

// Marks the six vector types for the shared operators below.
template <class V>
concept Vector = requires {
    typename V::Component;
    requires V::kIsVector;
};

// Component-wise helpers, written out per component so that no code indexes
// past the first member.
template <Vector V, class Op>
V Map(const V& a, const V& b, Op op)
{
    V r;
    r.x = op(a.x, b.x);
    r.y = op(a.y, b.y);
    if constexpr (V::kComponents >= 3)
        r.z = op(a.z, b.z);
    if constexpr (V::kComponents >= 4)
        r.w = op(a.w, b.w);
    return r;
}

template <Vector V, class Op>
bool All(const V& a, const V& b, Op op)
{
    bool all = op(a.x, b.x) && op(a.y, b.y);
    if constexpr (V::kComponents >= 3)
        all = all && op(a.z, b.z);
    if constexpr (V::kComponents >= 4)
        all = all && op(a.w, b.w);
    return all;
}

template <Vector V>
typename V::Component Dot(const V& a, const V& b)
{
    typename V::Component sum = Add(Mul(a.x, b.x), Mul(a.y, b.y));
    if constexpr (V::kComponents >= 3)
        sum = Add(sum, Mul(a.z, b.z));
    if constexpr (V::kComponents >= 4)
        sum = Add(sum, Mul(a.w, b.w));
    return sum;
}

template <Vector V>
typename V::Component Sum(const V& a)
{
    typename V::Component sum = Add(a.x, a.y);
    if constexpr (V::kComponents >= 3)
        sum = Add(sum, a.z);
    if constexpr (V::kComponents >= 4)
        sum = Add(sum, a.w);
    return sum;
}

template <class T>
T Smaller(T a, T b)
{
    return b < a ? b : a;
}
template <class T>
T Larger(T a, T b)
{
    return b > a ? b : a;
}

}  // namespace vector_

// Component by component, new values.
template <vector_::Vector V>
V operator-(const V& a)
{
    return vector_::Map(a, a, [](auto p, auto) { return vector_::Neg(p); });
}
template <vector_::Vector V>
V operator+(const V& a, const V& b)
{
    return vector_::Map(a, b, [](auto p, auto q) { return vector_::Add(p, q); });
}
template <vector_::Vector V>
V operator-(const V& a, const V& b)
{
    return vector_::Map(a, b, [](auto p, auto q) { return vector_::Sub(p, q); });
}
template <vector_::Vector V>
V operator*(const V& a, const V& b)
{
    return vector_::Map(a, b, [](auto p, auto q) { return vector_::Mul(p, q); });
}
template <vector_::Vector V>
V operator/(const V& a, const V& b)
{
    return vector_::Map(a, b, [](auto p, auto q) { return vector_::Div(p, q); });
}

template <vector_::Vector V>
bool operator==(const V& a, const V& b)
{
    return vector_::All(a, b, [](auto p, auto q) { return p == q; });
}
template <vector_::Vector V>
bool operator!=(const V& a, const V& b)
{
    return !(a == b);
}
// These hold when they hold for every component: not an order.
template <vector_::Vector V>
bool operator<(const V& a, const V& b)
{
    return vector_::All(a, b, [](auto p, auto q) { return p < q; });
}
template <vector_::Vector V>
bool operator<=(const V& a, const V& b)
{
    return vector_::All(a, b, [](auto p, auto q) { return p <= q; });
}
template <vector_::Vector V>
bool operator>(const V& a, const V& b)
{
    return vector_::All(a, b, [](auto p, auto q) { return p > q; });
}
template <vector_::Vector V>
bool operator>=(const V& a, const V& b)
{
    return vector_::All(a, b, [](auto p, auto q) { return p >= q; });
}

// Members every vector has; V is the vector, T its component type.
#define ORVANE_VECTOR_COMMON(V, T, N)                                                           \
    using Component = T;                                                                        \
    static constexpr int kComponents = N;                                                       \
    static constexpr bool kIsVector = true;                                                     \
    T* Access() { return &x; }                                                                  \
    const T* Access() const { return &x; }                                                      \
    T SquaredMag() const { return vector_::Dot(*this, *this); }                                 \
    T SumC() const { return vector_::Sum(*this); }                                              \
    static T Dot(const V& a, const V& b) { return vector_::Dot(a, b); }                         \
    V& Minimize(const V& a) { return *this = vector_::Map(*this, a, vector_::Smaller<T>); }   \
    V& Maximize(const V& a) { return *this = vector_::Map(*this, a, vector_::Larger<T>); }    \
    V& operator+=(const V& a) { return *this = vector_::Map(*this, a, [](T p, T q) { return vector_::Add(p, q); }); } \
    V& operator-=(const V& a) { return *this = vector_::Map(*this, a, [](T p, T q) { return vector_::Sub(p, q); }); } \
    V& operator*=(const V& a) { return *this = vector_::Map(*this, a, [](T p, T q) { return vector_::Mul(p, q); }); } \
    V& operator/=(const V& a) { return *this = vector_::Map(*this, a, [](T p, T q) { return vector_::Div(p, q); }); } \
    V& operator+=(T s) { return *this += V(s); }                                                \
    V& operator-=(T s) { return *this -= V(s); }                                                \
    V& operator*=(T s) { return *this *= V(s); }                                                \
    V& operator/=(T s) { return *this /= V(s); }

class C2iVector {
public:
    ORVANE_VECTOR_COMMON(C2iVector, int32_t, 2)

    C2iVector() = default;
    explicit C2iVector(int32_t v) : x(v), y(v) {}
    C2iVector(int32_t x, int32_t y) : x(x), y(y) {}
    C2iVector(const tagPOINT& p) : x(p.x), y(p.y) {}
    operator tagPOINT() const { return tagPOINT{x, y}; }

    void Set(int32_t nx, int32_t ny)
    {
        x = nx;
        y = ny;
    }
    void Get(int32_t& ox, int32_t& oy) const
    {
        ox = x;
        oy = y;
    }

    int32_t Mag() const { return int32_t(CMath::isqrt_(uint32_t(SquaredMag()), 0)); }
    C2iVector& Normalize() { return *this /= Mag(); }
    C2iVector& Scale(int32_t len) { return *this *= vector_::Div(len, Mag()); }

    int32_t x = 0;
    int32_t y = 0;
};

class C3iVector {
public:
    ORVANE_VECTOR_COMMON(C3iVector, int32_t, 3)

    C3iVector() = default;
    explicit C3iVector(int32_t v) : x(v), y(v), z(v) {}
    C3iVector(int32_t x, int32_t y, int32_t z) : x(x), y(y), z(z) {}
    C3iVector(const C2iVector& v) : x(v.x), y(v.y), z(0) {}
    operator C2iVector() const { return C2iVector(x, y); }

    void Set(int32_t nx, int32_t ny, int32_t nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }
    void Get(int32_t& ox, int32_t& oy, int32_t& oz) const
    {
        ox = x;
        oy = y;
        oz = z;
    }

    int32_t Mag() const { return int32_t(CMath::isqrt_(uint32_t(SquaredMag()), 0)); }
    C3iVector& Normalize() { return *this /= Mag(); }
    C3iVector& Scale(int32_t len) { return *this *= vector_::Div(len, Mag()); }

    static C3iVector Cross(const C3iVector& a, const C3iVector& b)
    {
        using namespace vector_;
        return C3iVector(Sub(Mul(a.y, b.z), Mul(a.z, b.y)), Sub(Mul(a.z, b.x), Mul(a.x, b.z)),
                         Sub(Mul(a.x, b.y), Mul(a.y, b.x)));
    }

    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

class C4iVector {
public:
    ORVANE_VECTOR_COMMON(C4iVector, int32_t, 4)

    C4iVector() = default;
    explicit C4iVector(int32_t v) : x(v), y(v), z(v), w(v) {}
    C4iVector(int32_t x, int32_t y, int32_t z, int32_t w) : x(x), y(y), z(z), w(w) {}
    C4iVector(const C2iVector& v) : x(v.x), y(v.y), z(0), w(1) {}
    C4iVector(const C3iVector& v) : x(v.x), y(v.y), z(v.z), w(1) {}
    operator C2iVector() const { return C2iVector(x, y); }
    operator C3iVector() const { return C3iVector(x, y, z); }

    void Set(int32_t nx, int32_t ny, int32_t nz, int32_t nw)
    {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void Get(int32_t& ox, int32_t& oy, int32_t& oz, int32_t& ow) const
    {
        ox = x;
        oy = y;
        oz = z;
        ow = w;
    }

    int32_t Mag() const { return int32_t(CMath::isqrt_(uint32_t(SquaredMag()), 0)); }
    C4iVector& Normalize() { return *this /= Mag(); }
    C4iVector& Scale(int32_t len) { return *this *= vector_::Div(len, Mag()); }

    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t w = 0;
};

class C2Vector {
public:
    ORVANE_VECTOR_COMMON(C2Vector, float, 2)

    C2Vector() = default;
    explicit C2Vector(float v) : x(v), y(v) {}
    C2Vector(float x, float y) : x(x), y(y) {}

    void Set(float nx, float ny)
    {
        x = nx;
        y = ny;
    }
    void Get(float& ox, float& oy) const
    {
        ox = x;
        oy = y;
    }

    float Mag() const { return CMath::sqrt_(SquaredMag()); }
    C2Vector& Normalize() { return *this *= CMath::sqrtinv_(SquaredMag()); }
    C2Vector& Scale(float len) { return *this *= CMath::sqrtinv_(SquaredMag()) * len; }

    // a + (b - a) * t, the weight t being a vector too.
    static C2Vector Lerp(const C2Vector& t, const C2Vector& a, const C2Vector& b);

    float x = 0;
    float y = 0;
};

class C3Vector {
public:
    ORVANE_VECTOR_COMMON(C3Vector, float, 3)

    C3Vector() = default;
    explicit C3Vector(float v) : x(v), y(v), z(v) {}
    C3Vector(float x, float y, float z) : x(x), y(y), z(z) {}
    C3Vector(const C2Vector& v) : x(v.x), y(v.y), z(0) {}
    operator C2Vector() const { return C2Vector(x, y); }

    void Set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }
    void Get(float& ox, float& oy, float& oz) const
    {
        ox = x;
        oy = y;
        oz = z;
    }

    float Mag() const { return CMath::sqrt_(SquaredMag()); }
    C3Vector& Normalize() { return *this *= CMath::sqrtinv_(SquaredMag()); }
    C3Vector& Scale(float len) { return *this *= CMath::sqrtinv_(SquaredMag()) * len; }

    static C3Vector Lerp(const C3Vector& t, const C3Vector& a, const C3Vector& b);
    static C3Vector Cross(const C3Vector& a, const C3Vector& b)
    {
        return C3Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // n is not normalised here: it must be of unit length for a true projection.
    static C3Vector ProjectionOnPlane(const C3Vector& v, const C3Vector& n);
    static C3Vector NearestOnPlane(const C3Vector& p, const C3Vector& o, const C3Vector& n);

    float x = 0;
    float y = 0;
    float z = 0;
};

class C4Vector {
public:
    ORVANE_VECTOR_COMMON(C4Vector, float, 4)

    C4Vector() = default;
    explicit C4Vector(float v) : x(v), y(v), z(v), w(v) {}
    C4Vector(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    C4Vector(const C2Vector& v) : x(v.x), y(v.y), z(0), w(1) {}
    C4Vector(const C3Vector& v) : x(v.x), y(v.y), z(v.z), w(1) {}
    operator C2Vector() const { return C2Vector(x, y); }
    operator C3Vector() const { return C3Vector(x, y, z); }

    void Set(float nx, float ny, float nz, float nw)
    {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void Get(float& ox, float& oy, float& oz, float& ow) const
    {
        ox = x;
        oy = y;
        oz = z;
        ow = w;
    }

    float Mag() const { return CMath::sqrt_(SquaredMag()); }
    C4Vector& Normalize() { return *this /= CMath::sqrt_(SquaredMag()); }
    C4Vector& Scale(float len) { return *this *= len / CMath::sqrt_(SquaredMag()); }

    static C4Vector Lerp(const C4Vector& t, const C4Vector& a, const C4Vector& b);

    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
};

#undef ORVANE_VECTOR_COMMON

inline C2Vector C2Vector::Lerp(const C2Vector& t, const C2Vector& a, const C2Vector& b) { return a + (b - a) * t; }
inline C3Vector C3Vector::Lerp(const C3Vector& t, const C3Vector& a, const C3Vector& b) { return a + (b - a) * t; }
inline C4Vector C4Vector::Lerp(const C4Vector& t, const C4Vector& a, const C4Vector& b) { return a + (b - a) * t; }
inline C3Vector C3Vector::ProjectionOnPlane(const C3Vector& v, const C3Vector& n) { return v - n * C3Vector(Dot(v, n)); }
inline C3Vector C3Vector::NearestOnPlane(const C3Vector& p, const C3Vector& o, const C3Vector& n)
{
    const C3Vector d = p - o;
    return o + (d - n * C3Vector(Dot(d, n)));
}

static_assert(sizeof(C2iVector) == 8 && sizeof(C3iVector) == 12 && sizeof(C4iVector) == 16);
static_assert(sizeof(C2Vector) == 8 && sizeof(C3Vector) == 12 && sizeof(C4Vector) == 16);
static_assert(std::is_trivially_copyable_v<C2iVector> && std::is_trivially_copyable_v<C4Vector>);
