// Float ranges and rectangles: the continuous twins of CiRange and CiRect,
// for geometry computed before it is rounded to pixels. The same field order
// (top, left, bottom, right), edge convention and test names; nothing
// normalises inverted edges.
#pragma once

#include "CVector.h"

#include <cmath>
#include <cstdint>

#include <win32/Win32Geometry.h>

// Mutators change the range in place and return it, so calls chain; the static functions build a
// new one. Inverted ends are kept and count as empty, which lets Intersection answer disjoint
// input without a special case.
class CRange {
public:
    // The fixed margin of ClampOpen: absolute, so for a high of 8 or more it
    // vanishes in float rounding and the result is high itself.
    static constexpr float kOpenMargin = 2.3841858e-7f;  // 2^-22

    CRange() = default;
    explicit CRange(float v) : low(v), high(v) {}
    CRange(float low, float high) : low(low), high(high) {}

    void Set(float l, float h)
    {
        low = l;
        high = h;
    }
    void Get(float& l, float& h) const
    {
        l = low;
        h = high;
    }
    float Low() const { return low; }
    float High() const { return high; }
    float* Access() { return &low; }
    const float* Access() const { return &low; }

    // Written as a negation so that a NaN end, for which both orderings are false, also counts as
    // empty.
    bool Empty() const { return !(high > low); }
    bool NotEmpty() const { return low < high; }
    float Magnitude() const { return high - low; }
    // Starting from low instead of halving low + high avoids overflow when both ends are huge with
    // the same sign.
    float Center() const { return low + (high - low) * 0.5f; }

    bool Encloses(const CRange& r) const { return r.low >= low && r.high <= high; }
    bool Contains(const CRange& r) const { return r.low > low && r.high < high; }
    bool InClosedRange(float v) const { return low <= v && v <= high; }
    // The high end is left out, so neighbours 0..1 and 1..2 never both claim the value 1.
    bool InOpenRange(float v) const { return low <= v && v < high; }
    // Needs low <= high. NaN fails both tests and comes back unchanged.
    float ClampClosed(float v) const { return v < low ? low : v > high ? high : v; }
    // Keeps v just below high: with 0..1, a v of 1.5 gives about 0.99999976. Needs a range wider
    // than the margin, because top would otherwise lie below low.
    float ClampOpen(float v) const
    {
        const float top = high - kOpenMargin;
        return v < low ? low : v > top ? top : v;
    }

    // A positive d shrinks the range.
    CRange& Stretch(float d)
    {
        low += d;
        high -= d;
        return *this;
    }
    CRange& Offset(float d)
    {
        low += d;
        high += d;
        return *this;
    }
    CRange& AlignLow(const CRange& r) { return Offset(r.low - low); }
    CRange& AlignHigh(const CRange& r) { return Offset(r.high - high); }
    CRange& Center(const CRange& r)
    {
        // Taken before low is overwritten, as high is rebuilt from it. Centring 0..4 on 10..20
        // gives low 10 + 5 - 2 = 13 and high 17.
        const float magnitude = high - low;
        low = r.low + (r.high - r.low) * 0.5f - magnitude * 0.5f;
        high = low + magnitude;
        return *this;
    }
    // Works end by end and so is no intersection: 0..10 with 5..8 gives 0..8, where Intersection
    // gives 5..8.
    CRange& Minimize(const CRange& r)
    {
        low = vector_::Smaller(low, r.low);
        high = vector_::Smaller(high, r.high);
        return *this;
    }
    CRange& Maximize(const CRange& r)
    {
        low = vector_::Larger(low, r.low);
        high = vector_::Larger(high, r.high);
        return *this;
    }

    // Disjoint ranges give inverted ends, 0..2 and 5..8 giving 5..2, so test the result with
    // Empty().
    static CRange Intersection(const CRange& a, const CRange& b)
    {
        return CRange(vector_::Larger(a.low, b.low), vector_::Smaller(a.high, b.high));
    }
    static CRange Union(const CRange& a, const CRange& b)
    {
        return CRange(vector_::Smaller(a.low, b.low), vector_::Larger(a.high, b.high));
    }
    // The weight t comes first and is a range itself.
    static CRange Lerp(const CRange& t, const CRange& a, const CRange& b)
    {
        return CRange(a.low + (b.low - a.low) * t.low, a.high + (b.high - a.high) * t.high);
    }

    CRange& operator+=(const CRange& r) { return Apply(r, vector_::Add); }
    CRange& operator-=(const CRange& r) { return Apply(r, vector_::Sub); }
    CRange& operator*=(const CRange& r) { return Apply(r, vector_::Mul); }
    CRange& operator/=(const CRange& r) { return Apply(r, vector_::Div); }
    // The ends are negated but not exchanged, so 2..5 becomes -2..-5, which is empty.
    CRange operator-() const { return CRange(-low, -high); }

    friend CRange operator+(CRange a, const CRange& b) { return a += b; }
    friend CRange operator-(CRange a, const CRange& b) { return a -= b; }
    friend CRange operator*(CRange a, const CRange& b) { return a *= b; }
    friend CRange operator/(CRange a, const CRange& b) { return a /= b; }
    friend bool operator==(const CRange& a, const CRange& b) { return a.low == b.low && a.high == b.high; }
    friend bool operator!=(const CRange& a, const CRange& b) { return !(a == b); }

    float low = 0;
    float high = 0;

private:
    // Each end reads only its own counterpart, so r may be *this. The parameter type also selects
    // the float version of the vector_ function passed in.
    CRange& Apply(const CRange& r, float (*op)(float, float))
    {
        low = op(low, r.low);
        high = op(high, r.high);
        return *this;
    }
};

class CRect {
public:
    CRect() = default;
    explicit CRect(float v) : top(v), left(v), bottom(v), right(v) {}
    // Vertical comes first here, while C2Vector and the dx, dy parameters put horizontal first.
    CRect(float top, float left, float bottom, float right) : top(top), left(left), bottom(bottom), right(right) {}
    // The empty rectangle at p.
    explicit CRect(const C2Vector& p) : top(p.y), left(p.x), bottom(p.y), right(p.x) {}
    CRect(const C2Vector& topLeft, const C2Vector& bottomRight)
        : top(topLeft.y), left(topLeft.x), bottom(bottomRight.y), right(bottomRight.x)
    {
    }
    // Copied by name because tagRECT stores left before top. A float holds 24 significant bits, so
    // coordinates beyond 16777216 may round.
    CRect(const tagRECT& r) : top(float(r.top)), left(float(r.left)), bottom(float(r.bottom)), right(float(r.right)) {}
    // Each field truncated toward zero, by name.
    operator tagRECT() const
    {
        tagRECT r;
        r.left = Truncate(left);
        r.top = Truncate(top);
        r.right = Truncate(right);
        r.bottom = Truncate(bottom);
        return r;
    }

    void Set(float t, float l, float b, float r)
    {
        top = t;
        left = l;
        bottom = b;
        right = r;
    }
    void Get(float& t, float& l, float& b, float& r) const
    {
        t = top;
        l = left;
        b = bottom;
        r = right;
    }
    float* Access() { return &top; }
    const float* Access() const { return &top; }

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    void SetWidth(float w) { right = left + w; }
    void SetHeight(float h) { bottom = top + h; }
    C2Vector TopLeft() const { return C2Vector(left, top); }
    C2Vector TopRight() const { return C2Vector(right, top); }
    C2Vector BottomLeft() const { return C2Vector(left, bottom); }
    C2Vector BottomRight() const { return C2Vector(right, bottom); }
    C2Vector Center() const { return C2Vector((left + right) * 0.5f, (top + bottom) * 0.5f); }
    C2Vector Diagonal() const { return C2Vector(right - left, bottom - top); }

    bool Empty() const { return top >= bottom || left >= right; }
    bool NotEmpty() const { return !Empty(); }

    bool Encloses(const C2Vector& p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
    bool Contains(const C2Vector& p) const { return left < p.x && p.x < right && top < p.y && p.y < bottom; }
    bool InOpenR(const C2Vector& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    // Two corners suffice: if both lie within the axis-aligned bounds, so does everything between
    // them.
    bool Encloses(const CRect& r) const { return Encloses(r.TopLeft()) && Encloses(r.BottomRight()); }
    bool Contains(const CRect& r) const { return Contains(r.TopLeft()) && Contains(r.BottomRight()); }
    // r must end strictly before the right and bottom edges, so a rectangle is not InOpenR of
    // itself.
    bool InOpenR(const CRect& r) const { return InOpenR(r.TopLeft()) && InOpenR(r.BottomRight()); }

    // Positive values shrink the rectangle on all sides.
    CRect& Stretch(float dx, float dy)
    {
        top += dy;
        left += dx;
        bottom -= dy;
        right -= dx;
        return *this;
    }
    CRect& Stretch(const C2Vector& d) { return Stretch(d.x, d.y); }
    CRect& Offset(float dx, float dy)
    {
        top += dy;
        left += dx;
        bottom += dy;
        right += dx;
        return *this;
    }
    CRect& Offset(const C2Vector& d) { return Offset(d.x, d.y); }
    // The four Align methods go through Offset, which moves opposite edges together and so keeps
    // the size.
    CRect& AlignTop(const CRect& r) { return Offset(0, r.top - top); }
    CRect& AlignLeft(const CRect& r) { return Offset(r.left - left, 0); }
    CRect& AlignBottom(const CRect& r) { return Offset(0, r.bottom - bottom); }
    CRect& AlignRight(const CRect& r) { return Offset(r.right - right, 0); }
    CRect& CenterV(const CRect& r)
    {
        // The height must be read before top changes; a height of 4 centred in 0..10 gives 3..7.
        const float height = bottom - top;
        top = r.top + (r.bottom - r.top) * 0.5f - height * 0.5f;
        bottom = top + height;
        return *this;
    }
    CRect& CenterH(const CRect& r)
    {
        const float width = right - left;
        left = r.left + (r.right - r.left) * 0.5f - width * 0.5f;
        right = left + width;
        return *this;
    }
    CRect& Center(const CRect& r)
    {
        CenterV(r);
        return CenterH(r);
    }
    CRect& Minimize(const CRect& r) { return Apply(r, vector_::Smaller<float>); }
    CRect& Maximize(const CRect& r) { return Apply(r, vector_::Larger<float>); }

    static CRect Intersection(const CRect& a, const CRect& b)
    {
        return CRect(vector_::Larger(a.top, b.top), vector_::Larger(a.left, b.left), vector_::Smaller(a.bottom, b.bottom),
                     vector_::Smaller(a.right, b.right));
    }
    // Chaining still works when the first pair is disjoint: top and left only grow, bottom and
    // right only shrink, so empty stays empty.
    static CRect Intersection(const CRect& a, const CRect& b, const CRect& c) { return Intersection(Intersection(a, b), c); }
    static CRect Union(const CRect& a, const CRect& b)
    {
        return CRect(vector_::Smaller(a.top, b.top), vector_::Smaller(a.left, b.left), vector_::Larger(a.bottom, b.bottom),
                     vector_::Larger(a.right, b.right));
    }
    // r is in the frame's local coordinates, so only the frame's size matters. A frame 100 high
    // and 200 wide clips (-5, 10, 120, 90) to (0, 10, 100, 90).
    static CRect ClippedLocal(const CRect& frame, const CRect& r)
    {
        return CRect(vector_::Larger(r.top, 0.0f), vector_::Larger(r.left, 0.0f), vector_::Smaller(r.bottom, frame.Height()),
                     vector_::Smaller(r.right, frame.Width()));
    }
    // The parts of a not covered by b, 0 to 4, written to out (room for 4).
    static int Difference(const CRect& a, const CRect& b, CRect* out);
    static CRect Lerp(const CRect& t, const CRect& a, const CRect& b)
    {
        return CRect(a.top + (b.top - a.top) * t.top, a.left + (b.left - a.left) * t.left,
                     a.bottom + (b.bottom - a.bottom) * t.bottom, a.right + (b.right - a.right) * t.right);
    }

    CRect& operator+=(const CRect& r) { return Apply(r, vector_::Add); }
    CRect& operator-=(const CRect& r) { return Apply(r, vector_::Sub); }
    CRect& operator*=(const CRect& r) { return Apply(r, vector_::Mul); }
    CRect& operator/=(const CRect& r) { return Apply(r, vector_::Div); }
    CRect operator-() const { return CRect(-top, -left, -bottom, -right); }

    friend CRect operator+(CRect a, const CRect& b) { return a += b; }
    friend CRect operator-(CRect a, const CRect& b) { return a -= b; }
    friend CRect operator*(CRect a, const CRect& b) { return a *= b; }
    friend CRect operator/(CRect a, const CRect& b) { return a /= b; }
    friend bool operator==(const CRect& a, const CRect& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    friend bool operator!=(const CRect& a, const CRect& b) { return !(a == b); }
    // Containment, not an order: a < b when a lies strictly inside b.
    friend bool operator<(const CRect& a, const CRect& b)
    {
        return b.top < a.top && b.left < a.left && a.bottom < b.bottom && a.right < b.right;
    }
    // Equal rectangles satisfy this. Two that merely overlap satisfy neither <= nor >=, so these
    // operators cannot drive sorting.
    friend bool operator<=(const CRect& a, const CRect& b)
    {
        return b.top <= a.top && b.left <= a.left && a.bottom <= b.bottom && a.right <= b.right;
    }
    friend bool operator>(const CRect& a, const CRect& b) { return b < a; }
    friend bool operator>=(const CRect& a, const CRect& b) { return b <= a; }

    // The order matters to Access(), which presents the four edges as an array starting at top.
    float top = 0;
    float left = 0;
    float bottom = 0;
    float right = 0;

private:
    // A float outside the 32-bit range (or NaN) has no integer; converting it
    // would be undefined, so it saturates (NaN gives 0).
    static LONG Truncate(float v)
    {
        // Must come first, because NaN also fails the two range tests and would reach the cast.
        if (!(v == v))
            return 0;
        // The bound is 2^31, as INT32_MAX has no exact float; the largest float below it,
        // 2147483520, still converts.
        if (v >= 2147483648.0f)
            return INT32_MAX;
        if (v <= -2147483648.0f)
            return INT32_MIN;
        return static_cast<LONG>(v);
    }
    CRect& Apply(const CRect& r, float (*op)(float, float))
    {
        top = op(top, r.top);
        left = op(left, r.left);
        bottom = op(bottom, r.bottom);
        right = op(right, r.right);
        return *this;
    }
};

// Cuts a into full-width bands above and below b, then left and right pieces between the bands, so
// no two pieces overlap. For a = (0, 0, 10, 10) and b = (2, 3, 6, 8) the result is (0, 0, 2, 10),
// (6, 0, 10, 10), (2, 0, 6, 3) and (2, 8, 6, 10). out must not overlap a, which is still read
// after the first piece is written.
inline int CRect::Difference(const CRect& a, const CRect& b, CRect* out)
{
    const CRect overlap = Intersection(a, b);
    // Nothing of a sticks out. Testing this before Empty() makes an empty a inside b yield 0
    // pieces instead of itself.
    if (overlap == a)
        return 0;
    // Without this exit a disjoint b would give bands reaching beyond a.
    if (overlap.Empty()) {
        out[0] = a;
        return 1;
    }
    const float t = b.top - a.top;
    const float u = a.bottom - b.bottom;
    const float l = b.left - a.left;
    const float r = a.right - b.right;
    // The clamp keeps the side pieces within a where b reaches beyond its top or bottom.
    const float sideTop = a.top + vector_::Larger(t, 0.0f);
    const float sideBottom = a.bottom - vector_::Larger(u, 0.0f);
    int n = 0;
    if (t > 0)
        out[n++] = CRect(a.top, a.left, a.top + t, a.right);
    if (u > 0)
        out[n++] = CRect(a.bottom - u, a.left, a.bottom, a.right);
    if (l > 0)
        out[n++] = CRect(sideTop, a.left, sideBottom, a.left + l);
    if (r > 0)
        out[n++] = CRect(sideTop, a.right - r, sideBottom, a.right);
    return n;
}

// Breaks the build if padding or a virtual method would upset the array view of Access().
static_assert(sizeof(CRange) == 8 && sizeof(CRect) == 16);
