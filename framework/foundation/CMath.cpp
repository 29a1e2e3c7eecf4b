#include "CMath.h"

#include "CMatrix.h"

#include <array>
#include <utility>

namespace {

// The last root of a cached isqrt_ and the squares around it. They are kept
// wide so that the squares past 32 bits, near the top of the range, stay
// exact.
struct SqrtCache {
    int64_t root = 2;
    int64_t belowSq = 1;  // (root - 1)^2
    int64_t rootSq = 4;
    int64_t aboveSq = 9;  // (root + 1)^2
    int64_t above2Sq = 16;  // (root + 2)^2
};
SqrtCache gSqrtCache;

constexpr std::array<uint32_t, 64> MakeNoise()
{
    std::array<uint32_t, 64> words{};
    uint64_t z = 0x243F6A8885A308D3ull;
    for (auto& w : words) {
        z += 0x9E3779B97F4A7C15ull;
        uint64_t v = z;
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        v ^= v >> 31;
        w = uint32_t(v >> 32);
    }
    return words;
}
constexpr std::array<uint32_t, 64> kNoise = MakeNoise();

// a - b without overflow, for its sign.
inline int64_t Diff(long a, long b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

inline void Order(long& a, long& b)
{
    if (b < a)
        std::swap(a, b);
}

}  // namespace

CRndSeed CMath::gs_;

// Rows of the Catmull-Rom basis; constant-initialised, so ready before any
// other static initialiser can call spline_.
constexpr C44Matrix kCatmullRom(-0.5f, 1.5f, -1.5f, 0.5f, 1.0f, -2.5f, 2.0f, -0.5f, -0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f,
                                0.0f, 0.0f);
const C44Matrix CMath::splineb_ = kCatmullRom;

const C44Matrix& CMath::splineb() { return splineb_; }

double CMath::spline_(double x, const double* p, unsigned long count)
{
    // Fewer than 4 values leave no full segment. Without this the unsigned
    // count - 3 wraps and the segment index runs past the array; these give
    // the value the curve ends on (p[count - 2]), or the only value.
    if (count == 0)
        return 0.0;
    if (count < 3)
        return p[0];
    x = clamp_(x, 0.0, 1.0);
    const unsigned long n = count - 3;
    const double position = x * double(n);
    const unsigned long seg = static_cast<unsigned long>(position);
    if (seg >= n)
        return p[count - 2];
    const double t = position - double(seg);
    const C44Matrix& b = splineb_;
    const double p0 = p[seg], p1 = p[seg + 1], p2 = p[seg + 2], p3 = p[seg + 3];
    const double c0 = b.m00 * p0 + b.m01 * p1 + b.m02 * p2 + b.m03 * p3;
    const double c1 = b.m10 * p0 + b.m11 * p1 + b.m12 * p2 + b.m13 * p3;
    const double c2 = b.m20 * p0 + b.m21 * p1 + b.m22 * p2 + b.m23 * p3;
    const double c3 = b.m30 * p0 + b.m31 * p1 + b.m32 * p2 + b.m33 * p3;
    return ((c0 * t + c1) * t + c2) * t + c3;
}

CRndSeed& CMath::gs() { return gs_; }

const uint32_t* CMath::noise32() { return kNoise.data(); }

// Halve the search four times, then finish on the last two bits.
uint32_t CMath::cntlzw_(uint32_t x)
{
    uint32_t s = 0;
    uint32_t t = uint32_t((x >> 16) != 0) << 4;
    x >>= t;
    s += t;
    t = uint32_t((x >> 8) != 0) << 3;
    x >>= t;
    s += t;
    t = uint32_t((x >> 4) != 0) << 2;
    x >>= t;
    s += t;
    t = uint32_t((x >> 2) != 0) << 1;
    x >>= t;
    s += t;
    return 32 - s - x + ((x + 1) >> 2);
}

uint32_t CMath::left1_(uint32_t x) { return 32 - cntlzw_(x); }

uint32_t CMath::isqrt_(uint32_t x, unsigned char useCache)
{
    SqrtCache& c = gSqrtCache;
    const int64_t wide = x;
    if (useCache && wide >= c.belowSq && wide < c.above2Sq) {
        if (wide < c.rootSq) {
            c.above2Sq = c.aboveSq;
            c.aboveSq = c.rootSq;
            c.rootSq = c.belowSq;
            c.belowSq = c.belowSq - 2 * c.root + 3;
            c.root -= 1;
        } else if (wide >= c.aboveSq) {
            c.belowSq = c.rootSq;
            c.rootSq = c.aboveSq;
            c.aboveSq = c.above2Sq;
            c.above2Sq = c.above2Sq + 2 * c.root + 5;
            c.root += 1;
        }
        return uint32_t(c.root);
    }

    // Two bits of x per step, one bit of the root.
    const uint32_t zeros = cntlzw_(x);
    x <<= (zeros & 30);
    uint32_t remainder = 0;
    uint32_t root = 0;
    for (uint32_t steps = 16 - (zeros >> 1); steps > 0; --steps) {
        remainder = (remainder << 2) | (x >> 30);
        x <<= 2;
        const uint32_t trial = 4 * root + 1;
        root <<= 1;
        if (remainder >= trial) {
            remainder -= trial;
            root += 1;
        }
    }

    if (useCache) {
        const int64_t sq = int64_t(root) * root;
        c.root = root;
        c.belowSq = sq - 2 * root + 1;
        c.rootSq = sq;
        c.aboveSq = sq + 2 * root + 1;
        c.above2Sq = sq + 4 * root + 4;
    }
    return root;
}

// b when (a - b) and (c - b) differ in sign, else a when (a - b) and (a - c)
// differ in sign, else c.
long CMath::med_(long a, long b, long c)
{
    const int64_t ab = Diff(a, b);
    if ((ab ^ Diff(c, b)) < 0)
        return b;
    if ((ab ^ Diff(a, c)) < 0)
        return a;
    return c;
}

// Of the ordered pairs (a, b) and (d, e), neither the larger upper nor the
// smaller lower value can be the median; it is the median of the other two
// and c.
long CMath::med_(long a, long b, long c, long d, long e)
{
    Order(a, b);
    Order(d, e);
    return med_(a > d ? a : d, c, b < e ? b : e);
}

// A fixed exchange network of 19 compare-exchanges.
long CMath::med_(long p0, long p1, long p2, long p3, long p4, long p5, long p6, long p7, long p8)
{
    Order(p1, p2);
    Order(p4, p5);
    Order(p7, p8);
    Order(p0, p1);
    Order(p3, p4);
    Order(p6, p7);
    Order(p1, p2);
    Order(p4, p5);
    Order(p7, p8);
    Order(p0, p3);
    Order(p5, p8);
    Order(p4, p7);
    Order(p3, p6);
    Order(p1, p4);
    Order(p2, p5);
    Order(p4, p7);
    Order(p4, p2);
    Order(p6, p4);
    Order(p4, p2);
    return p4;
}
