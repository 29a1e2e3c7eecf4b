// Integer ranges and rectangles, the system's pixel areas. Both are
// half-open (low <= v < high, left <= x < right, top <= y < bottom) and never
// normalised: an inverted result stays inverted and counts as empty.
// CiRect keeps its fields in the order top, left, bottom, right, unlike the
// Win32 RECT; every four-value constructor, Set and Get uses that order.
//
// Edge arithmetic wraps like 32-bit two's complement. Division truncates
// toward zero; a zero divisor gives 0 rather than a trap.
#pragma once

#include "CVector.h"

#include <cstdint>
#include <cstdlib>

#include <win32/Win32Geometry.h>

// A pair of 32-bit ends. The long parameters are narrowed to 32 bits when stored, so larger values
// lose their upper bits.
class CiRange {
public:
    CiRange() = default;
    // Both ends are equal, which makes an empty range placed at v.
    explicit CiRange(long v) : low(int32_t(v)), high(int32_t(v)) {}
    CiRange(long low, long high) : low(int32_t(low)), high(int32_t(high)) {}

    void Set(long l, long h)
    {
        low = int32_t(l);
        high = int32_t(h);
    }
    void Get(int32_t& l, int32_t& h) const
    {
        l = low;
        h = high;
    }
    int32_t Low() const { return low; }
    int32_t High() const { return high; }
    // Points at low with high directly after it, so the declaration order of the two fields
    // matters here.
    int32_t* Access() { return &low; }
    const int32_t* Access() const { return &low; }

    bool Empty() const { return high <= low; }
    bool NotEmpty() const { return low < high; }
    // Negative for an inverted range. A span too wide for 32 bits wraps negative too.
    int32_t Magnitude() const { return vector_::Sub(high, low); }
    // Half the span is truncated before it is added: (3, 8) gives 3 + 2 = 5, and the inverted (8,
    // 3) gives 8 - 2 = 6.
    int32_t Center() const { return vector_::Add(low, Magnitude() / 2); }

    // Shared ends are allowed here but not in Contains: (0, 10) encloses itself yet does not
    // contain itself.
    bool Encloses(const CiRange& r) const { return r.low >= low && r.high <= high; }
    bool Contains(const CiRange& r) const { return r.low > low && r.high < high; }
    bool InClosedRange(long v) const { return low <= v && v <= high; }
    // Half-open, despite the name.
    bool InOpenRange(long v) const { return low <= v && v < high; }

    // One unsigned comparison: a value below low wraps to a large offset. On
    // an empty range the span is the largest unsigned number, so every value
    // passes unchanged.
    int32_t ClampClosed(long v) const { return Clamp(int32_t(v), uint32_t(Magnitude())); }
    // One less than the closed span makes high - 1 the largest result: 12 clamped to (0, 10) gives
    // 9. The wrap to the largest unsigned number happens only here; ClampClosed on a range with
    // equal ends has span 0 and returns low.
    int32_t ClampOpen(long v) const { return Clamp(int32_t(v), uint32_t(Magnitude()) - 1); }

    // A positive d shrinks the range from both ends.
    CiRange& Stretch(long d)
    {
        // Nothing stops the ends from crossing: (0, 10) stretched by 6 becomes (6, 4), which
        // counts as empty.
        low = vector_::Add(low, int32_t(d));
        high = vector_::Sub(high, int32_t(d));
        return *this;
    }
    CiRange& Offset(long d)
    {
        low = vector_::Add(low, int32_t(d));
        high = vector_::Add(high, int32_t(d));
        return *this;
    }
    // The whole range moves and keeps its size. Aligning (0, 4) to (10, 20) gives (10, 14) here
    // and (16, 20) with AlignHigh.
    CiRange& AlignLow(const CiRange& r) { return Offset(vector_::Sub(r.low, low)); }
    CiRange& AlignHigh(const CiRange& r) { return Offset(vector_::Sub(r.high, high)); }
    CiRange& Center(const CiRange& r)
    {
        // Saved first, because Magnitude() reads low, which the next line changes. Centering (0,
        // 4) on (10, 20) gives low = 10 + 5 - 2 = 13 and high = 17.
        const int32_t magnitude = Magnitude();
        low = vector_::Sub(vector_::Add(r.low, r.Magnitude() / 2), magnitude / 2);
        high = vector_::Add(low, magnitude);
        return *this;
    }
    CiRange& Minimize(const CiRange& r)
    {
        // Each end is compared with its counterpart, which is not an intersection: (0, 10) with
        // (5, 20) stays (0, 10), while Intersection gives (5, 10).
        low = vector_::Smaller(low, r.low);
        high = vector_::Smaller(high, r.high);
        return *this;
    }
    CiRange& Maximize(const CiRange& r)
    {
        low = vector_::Larger(low, r.low);
        high = vector_::Larger(high, r.high);
        return *this;
    }

    // low + (rand() mod (high - low)); an empty range gives low.
    int32_t Value() const { return vector_::Add(low, _rnd(Magnitude())); }

    static CiRange Intersection(const CiRange& a, const CiRange& b)
    {
        // Ranges that do not meet give an inverted result: (0, 3) and (5, 9) yield (5, 3), so
        // check Empty() before using it.
        return CiRange(vector_::Larger(a.low, b.low), vector_::Smaller(a.high, b.high));
    }
    static CiRange Union(const CiRange& a, const CiRange& b)
    {
        // A gap between the inputs is covered as well: (0, 3) and (5, 9) yield (0, 9).
        return CiRange(vector_::Smaller(a.low, b.low), vector_::Larger(a.high, b.high));
    }

    // The four operators work end by end, low with low and high with high. This is not interval
    // arithmetic: a range minus itself is (0, 0).
    CiRange& operator+=(const CiRange& r) { return Apply(r, vector_::Add); }
    CiRange& operator-=(const CiRange& r) { return Apply(r, vector_::Sub); }
    CiRange& operator*=(const CiRange& r) { return Apply(r, vector_::Mul); }
    CiRange& operator/=(const CiRange& r) { return Apply(r, vector_::Div); }
    // The ends are not swapped, so a non-empty range comes out inverted: (2, 5) becomes (-2, -5).
    CiRange operator-() const { return CiRange(vector_::Neg(low), vector_::Neg(high)); }

    friend CiRange operator+(CiRange a, const CiRange& b) { return a += b; }
    friend CiRange operator-(CiRange a, const CiRange& b) { return a -= b; }
    friend CiRange operator*(CiRange a, const CiRange& b) { return a *= b; }
    friend CiRange operator/(CiRange a, const CiRange& b) { return a /= b; }
    // Compares the fields, so two empty ranges at different places are not equal.
    friend bool operator==(const CiRange& a, const CiRange& b) { return a.low == b.low && a.high == b.high; }
    friend bool operator!=(const CiRange& a, const CiRange& b) { return !(a == b); }

    int32_t low = 0;
    int32_t high = 0;

protected:
    // rand() mod n, with rand() taken as 0..32767 as on the original
    // platform; 0 for n = 0 instead of a division by zero.
    static int32_t _rnd(long n)
    {
        const int64_t span = int32_t(n);
        if (span == 0)
            return 0;
        // The mask keeps 15 bits whatever RAND_MAX is, so the result never exceeds 32767. Value()
        // on a wider range therefore reaches at most low + 32767.
        return int32_t((std::rand() & 0x7FFF) % span);
    }

private:
    int32_t Clamp(int32_t v, uint32_t span) const
    {
        // With low 10 and span 5, v = 12 has offset 2 and passes. v = 7 wraps to 4294967293 and v
        // = 20 has offset 10, so both fail the comparison.
        const uint32_t offset = uint32_t(v) - uint32_t(low);
        if (offset <= span)
            return v;
        // Read as signed, the offset tells the side: -3 for v = 7 returns low, 10 for v = 20
        // returns low + span = 15. This relies on the distance from v to low fitting in 32 signed
        // bits.
        return int32_t(offset) < 0 ? low : int32_t(uint32_t(low) + span);
    }
    CiRange& Apply(const CiRange& r, int32_t (*op)(int32_t, int32_t))
    {
        // Each field reads only its own counterpart, so r may be this same object.
        low = op(low, r.low);
        high = op(high, r.high);
        return *this;
    }
};

// Four 32-bit edges with the same conventions as CiRange on both axes. Points give x before y,
// while the fields put top before left, so conversions between the two have to swap.
class CiRect {
public:
    CiRect() = default;
    explicit CiRect(long v) : top(int32_t(v)), left(int32_t(v)), bottom(int32_t(v)), right(int32_t(v)) {}
    CiRect(long top, long left, long bottom, long right)
        : top(int32_t(top)), left(int32_t(left)), bottom(int32_t(bottom)), right(int32_t(right))
    {
    }
    // The empty rectangle at p.
    explicit CiRect(const C2iVector& p) : top(p.y), left(p.x), bottom(p.y), right(p.x) {}
    CiRect(const C2iVector& topLeft, const C2iVector& bottomRight)
        : top(topLeft.y), left(topLeft.x), bottom(bottomRight.y), right(bottomRight.x)
    {
    }
    // Copied by field name because the orders differ. A raw memory copy would exchange top with
    // left and bottom with right.
    CiRect(const tagRECT& r) : top(r.top), left(r.left), bottom(r.bottom), right(r.right) {}
    operator tagRECT() const
    {
        tagRECT r;
        r.left = left;
        r.top = top;
        r.right = right;
        r.bottom = bottom;
        return r;
    }

    void Set(long t, long l, long b, long r)
    {
        top = int32_t(t);
        left = int32_t(l);
        bottom = int32_t(b);
        right = int32_t(r);
    }
    void Get(int32_t& t, int32_t& l, int32_t& b, int32_t& r) const
    {
        t = top;
        l = left;
        b = bottom;
        r = right;
    }
    int32_t* Access() { return &top; }
    const int32_t* Access() const { return &top; }

    int32_t Width() const { return vector_::Sub(right, left); }
    int32_t Height() const { return vector_::Sub(bottom, top); }
    // The left edge stays and the right edge moves. SetHeight likewise keeps the top.
    void SetWidth(long w) { right = vector_::Add(left, int32_t(w)); }
    void SetHeight(long h) { bottom = vector_::Add(top, int32_t(h)); }

    C2iVector TopLeft() const { return C2iVector(left, top); }
    C2iVector TopRight() const { return C2iVector(right, top); }
    C2iVector BottomLeft() const { return C2iVector(left, bottom); }
    C2iVector BottomRight() const { return C2iVector(right, bottom); }
    // Rounds differently from CiRange::Center when edges are negative: for -3 and 0, Half gives -3
    // / 2 = -1, while the range gives -3 + 1 = -2.
    C2iVector Center() const { return C2iVector(Half(left, right), Half(top, bottom)); }
    C2iVector Diagonal() const { return C2iVector(Width(), Height()); }

    // One collapsed or inverted axis is enough to make the rectangle empty, whatever the other
    // axis holds.
    bool Empty() const { return top >= bottom || left >= right; }
    bool NotEmpty() const { return top < bottom && left < right; }

    // Closed, open and half-open membership.
    bool Encloses(const C2iVector& p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
    bool Contains(const C2iVector& p) const { return left < p.x && p.x < right && top < p.y && p.y < bottom; }
    bool InOpenR(const C2iVector& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    // The rectangle tests check two corners of r, top-left and bottom-right, which bounds the
    // other two as well.
    bool Encloses(const CiRect& r) const { return Encloses(r.TopLeft()) && Encloses(r.BottomRight()); }
    bool Contains(const CiRect& r) const { return Contains(r.TopLeft()) && Contains(r.BottomRight()); }
    // The bottom-right corner of r must itself lie inside the half-open area, so a non-empty
    // rectangle that encloses itself still fails this test against itself.
    bool InOpenR(const CiRect& r) const { return InOpenR(r.TopLeft()) && InOpenR(r.BottomRight()); }

    // Positive values shrink the rectangle on all sides.
    CiRect& Stretch(long dx, long dy)
    {
        // Opposite edges each move by the full amount, so the width changes by twice dx. A width
        // of 10 with dx = 6 becomes -2 and the rectangle is left inverted.
        top = vector_::Add(top, int32_t(dy));
        left = vector_::Add(left, int32_t(dx));
        bottom = vector_::Sub(bottom, int32_t(dy));
        right = vector_::Sub(right, int32_t(dx));
        return *this;
    }
    CiRect& Stretch(const C2iVector& d) { return Stretch(d.x, d.y); }
    CiRect& Offset(long dx, long dy)
    {
        top = vector_::Add(top, int32_t(dy));
        left = vector_::Add(left, int32_t(dx));
        bottom = vector_::Add(bottom, int32_t(dy));
        right = vector_::Add(right, int32_t(dx));
        return *this;
    }
    CiRect& Offset(const C2iVector& d) { return Offset(d.x, d.y); }

    // The Align methods move the rectangle along one axis until the named edges coincide. Its size
    // and its place on the other axis are kept.
    CiRect& AlignTop(const CiRect& r) { return Offset(0, vector_::Sub(r.top, top)); }
    CiRect& AlignLeft(const CiRect& r) { return Offset(vector_::Sub(r.left, left), 0); }
    CiRect& AlignBottom(const CiRect& r) { return Offset(0, vector_::Sub(r.bottom, bottom)); }
    CiRect& AlignRight(const CiRect& r) { return Offset(vector_::Sub(r.right, right), 0); }
    CiRect& CenterV(const CiRect& r)
    {
        // Taken before top changes, since Height() depends on it. A height of 5 centered on 0..20
        // gives top = 0 + 10 - 2 = 8 and bottom = 13.
        const int32_t height = Height();
        top = vector_::Sub(vector_::Add(r.top, r.Height() / 2), height / 2);
        bottom = vector_::Add(top, height);
        return *this;
    }
    CiRect& CenterH(const CiRect& r)
    {
        const int32_t width = Width();
        left = vector_::Sub(vector_::Add(r.left, r.Width() / 2), width / 2);
        right = vector_::Add(left, width);
        return *this;
    }
    CiRect& Center(const CiRect& r)
    {
        // The two calls touch separate axes, so their order does not affect the result.
        CenterV(r);
        return CenterH(r);
    }

    // Field by field: not an intersection or a union.
    CiRect& Minimize(const CiRect& r) { return Apply(r, vector_::Smaller<int32_t>); }
    CiRect& Maximize(const CiRect& r) { return Apply(r, vector_::Larger<int32_t>); }

    static CiRect Intersection(const CiRect& a, const CiRect& b)
    {
        // Inputs that do not overlap give an inverted or zero-sized result, so callers test
        // Empty() rather than expect a zero rectangle.
        return CiRect(vector_::Larger(a.top, b.top), vector_::Larger(a.left, b.left),
                      vector_::Smaller(a.bottom, b.bottom), vector_::Smaller(a.right, b.right));
    }
    static CiRect Intersection(const CiRect& a, const CiRect& b, const CiRect& c)
    {
        return Intersection(Intersection(a, b), c);
    }
    // Empty inputs take part like any other.
    static CiRect Union(const CiRect& a, const CiRect& b)
    {
        // A default rectangle therefore pulls the result to the origin: with (5, 5, 9, 9) it
        // yields (0, 0, 9, 9).
        return CiRect(vector_::Smaller(a.top, b.top), vector_::Smaller(a.left, b.left),
                      vector_::Larger(a.bottom, b.bottom), vector_::Larger(a.right, b.right));
    }
    // r clipped to the frame's own coordinates, whose origin is the frame's
    // top-left corner.
    static CiRect ClippedLocal(const CiRect& frame, const CiRect& r)
    {
        // r must already be in the frame's coordinates, because only the frame's size is used and
        // nothing is shifted. For a frame 50 wide and 40 high, (-5, 10, 60, 30) becomes (0, 10,
        // 40, 30).
        return CiRect(vector_::Larger(r.top, 0), vector_::Larger(r.left, 0), vector_::Smaller(r.bottom, frame.Height()),
                      vector_::Smaller(r.right, frame.Width()));
    }
    // The parts of a not covered by b, written to out (room for 4): top and
    // bottom bands over a's full width, then the side bands between them.
    static int Difference(const CiRect& a, const CiRect& b, CiRect* out);

    CiRect& operator+=(const CiRect& r) { return Apply(r, vector_::Add); }
    CiRect& operator-=(const CiRect& r) { return Apply(r, vector_::Sub); }
    CiRect& operator*=(const CiRect& r) { return Apply(r, vector_::Mul); }
    CiRect& operator/=(const CiRect& r) { return Apply(r, vector_::Div); }
    CiRect operator-() const
    {
        // Edges keep their roles, so negating a non-empty rectangle gives an inverted one.
        return CiRect(vector_::Neg(top), vector_::Neg(left), vector_::Neg(bottom), vector_::Neg(right));
    }

    friend CiRect operator+(CiRect a, const CiRect& b) { return a += b; }
    friend CiRect operator-(CiRect a, const CiRect& b) { return a -= b; }
    friend CiRect operator*(CiRect a, const CiRect& b) { return a *= b; }
    friend CiRect operator/(CiRect a, const CiRect& b) { return a /= b; }
    friend bool operator==(const CiRect& a, const CiRect& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
    friend bool operator!=(const CiRect& a, const CiRect& b) { return !(a == b); }
    // Containment, not an order: a < b when a lies strictly inside b.
    friend bool operator<(const CiRect& a, const CiRect& b)
    {
        // All four sides must be strictly inside. Two rectangles that merely overlap are unordered
        // both ways, so this operator cannot serve as a sort or map key comparison.
        return b.top < a.top && b.left < a.left && a.bottom < b.bottom && a.right < b.right;
    }
    friend bool operator<=(const CiRect& a, const CiRect& b)
    {
        return b.top <= a.top && b.left <= a.left && a.bottom <= b.bottom && a.right <= b.right;
    }
    // Built by swapping the operands, not by negating: for unrelated rectangles both a <= b and a
    // > b are false.
    friend bool operator>(const CiRect& a, const CiRect& b) { return b < a; }
    friend bool operator>=(const CiRect& a, const CiRect& b) { return b <= a; }

    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

private:
    // (a + b) / 2 truncated toward zero, without overflow in the sum.
    static int32_t Half(int32_t a, int32_t b) { return int32_t((int64_t(a) + b) / 2); }
    CiRect& Apply(const CiRect& r, int32_t (*op)(int32_t, int32_t))
    {
        top = op(top, r.top);
        left = op(left, r.left);
        bottom = op(bottom, r.bottom);
        right = op(right, r.right);
        return *this;
    }
};

// Returns the number of pieces written, 0 to 4. The pieces do not overlap one another. out must
// not share storage with a or b, because both are still read after the first piece is written.
inline int CiRect::Difference(const CiRect& a, const CiRect& b, CiRect* out)
{
    const CiRect overlap = Intersection(a, b);
    // b covers a completely, so nothing remains and out is left untouched.
    if (overlap == a)
        return 0;
    if (overlap.Empty()) {
        out[0] = a;
        return 1;
    }
    // The four differences are the thicknesses of a's uncovered strips above, below, left and
    // right of b. Zero or less means that b reaches or passes that edge.
    const int32_t t = vector_::Sub(b.top, a.top);
    const int32_t u = vector_::Sub(a.bottom, b.bottom);
    const int32_t l = vector_::Sub(b.left, a.left);
    const int32_t r = vector_::Sub(a.right, b.right);
    // The side bands span only the rows that the top and bottom bands leave free; otherwise the
    // corners would be reported twice.
    const int32_t sideTop = t > 0 ? b.top : a.top;
    const int32_t sideBottom = u > 0 ? b.bottom : a.bottom;
    int n = 0;
    // For a = (0, 0, 10, 10) and b = (2, 3, 6, 20), t = 2, u = 4, l = 3 and r = -10. The pieces
    // are (0, 0, 2, 10), (6, 0, 10, 10) and (2, 0, 6, 3), so n ends at 3.
    if (t > 0)
        out[n++] = CiRect(a.top, a.left, b.top, a.right);
    if (u > 0)
        out[n++] = CiRect(b.bottom, a.left, a.bottom, a.right);
    if (l > 0)
        out[n++] = CiRect(sideTop, a.left, sideBottom, b.left);
    if (r > 0)
        out[n++] = CiRect(sideTop, b.right, sideBottom, a.right);
    return n;
}

// Guards the packed layout that Access() depends on: adding a field or a virtual method to either
// class stops the build.
static_assert(sizeof(CiRange) == 8 && sizeof(CiRect) == 16);
