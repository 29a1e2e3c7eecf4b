/*
 * Checks the 64-bit pixel with four 16-bit channels: its layout, its conversion to and from the
 * 8-bit CImVector, its numbered glue modes and its change to CMYK. The glue modes are looked up by
 * number through GlueFn and take a source line, a destination line, an output line and a count.
 * One test holds them to results worked out by hand, and another compares the line functions with
 * the one-pixel functions on noise, so a mode changed in one form has to be changed in the other.
 */
#include "imaging/CImVector64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Channels are 32 bits wide here, so that a case can be written in plain numbers and compared
// without narrowing.
struct Argb {
    uint32_t a, r, g, b;
};

CImVector64 Make(const Argb& p) { return CImVector64(p.a, p.r, p.g, p.b); }

void ExpectArgb(const CImVector64& v, const Argb& want, const std::string& what)
{
    EXPECT_EQ(v.A_(), want.a) << what << " alpha";
    EXPECT_EQ(v.R_(), want.r) << what << " red";
    EXPECT_EQ(v.G_(), want.g) << what << " green";
    EXPECT_EQ(v.B_(), want.b) << what << " blue";
}

TEST(CImVector64, LayoutAndChannelAccess)
{
    CImVector64 v(0x1111, 0x2222, 0x3333, 0x4444);
    EXPECT_EQ(v.AR_(), 0x11112222u);
    EXPECT_EQ(v.GB_(), 0x33334444u);
    uint16_t slots[4];
    // On a little-endian machine the low half of a word comes first in memory, so 0x11112222 puts
    // red in slot 0 and alpha in slot 1. Code that reads pixels as 16-bit lanes depends on this
    // order.
    std::memcpy(slots, &v, 8);
    EXPECT_EQ(slots[0], 0x2222) << "red first in memory";
    EXPECT_EQ(slots[1], 0x1111);
    EXPECT_EQ(slots[2], 0x4444);
    EXPECT_EQ(slots[3], 0x3333);

    // The lower channel of a word is masked; the upper one is shifted.
    CImVector64 w(1, 0x12345, 2, 0xABCDE);
    EXPECT_EQ(w.AR_(), 0x00012345u | (1u << 16)) << "red's excess bits fall into alpha's slot by the word rule";
    // The setters keep the low 16 bits of what they are given: 0x1FFFF becomes 0xFFFF and 0x10007
    // becomes 7. A carry into the neighbouring channel would show in the next check.
    w.SetA(0x1FFFF);
    w.SetR(0x10007);
    w.SetG(0x20008);
    w.SetB(0x30009);
    ExpectArgb(w, {0xFFFF, 7, 8, 9}, "single channel setters");
    w.SetRGB(1, 2, 3);
    ExpectArgb(w, {0xFFFF, 1, 2, 3}, "SetRGB keeps alpha");
    // Negation is 65535 minus the channel, so 1 becomes 65534, and a second negation gives the
    // first value back. NegRGB therefore restores 1, 2, 3 and leaves alpha at 0.
    w.Neg();
    ExpectArgb(w, {0, 65534, 65533, 65532}, "Neg");
    w.NegRGB();
    ExpectArgb(w, {0, 1, 2, 3}, "NegRGB");
    w.NegA();
    w.NegG();
    ExpectArgb(w, {65535, 1, 65533, 3}, "NegA, NegG");
    // The constructor with one word puts that word into both halves of the pixel.
    CImVector64 k(0x5555AAAAu);
    EXPECT_EQ(k.AR_(), 0x5555AAAAu);
    EXPECT_EQ(k.GB_(), 0x5555AAAAu);
    k.Black();
    ExpectArgb(k, {65535, 0, 0, 0}, "Black");
    k.Zero();
    EXPECT_EQ(k, CImVector64());
}

TEST(CImVector64, WideningAndNarrowingRoundTripEveryByte)
{
    for (uint32_t c = 0; c < 256; ++c) {
        const CImVector p(uint32_t(CImVector::MakeARGB(c, 255 - c, c ^ 0x5A, c)));
        const CImVector64 w(p);
        // Widening multiplies by 257, which repeats the byte: 0xAB becomes 0xABAB and 255 becomes
        // 65535. The high byte is then the original value, which is why narrowing by truncation
        // gives back the same pixel.
        ASSERT_EQ(w.A_(), c * 257);
        ASSERT_EQ(w.R_(), (255 - c) * 257);
        ASSERT_EQ(CImVector(w).Get(), p.Get()) << c;
    }
    // Narrowing truncates to the high byte.
    EXPECT_EQ(CImVector(CImVector64(0x01FF, 0x00FF, 0xFEFF, 0xFF00)).Get(), 0x0100FEFFu);
}

TEST(CImVector64, GlueFunctionTable)
{
    // The count includes the empty slot 0, so the usable mode numbers run from 1 to 15. Numbers at
    // or past the count give null instead of reading beyond the table.
    EXPECT_EQ(CImVector64::NumGlueFns(), 16u);
    EXPECT_EQ(CImVector64::GlueFn(0), nullptr);
    EXPECT_EQ(CImVector64::GlueFn(16), nullptr);
    EXPECT_EQ(CImVector64::GlueFn(1000), nullptr);
    std::set<CImGlueFn> seen;
    for (unsigned long n = 1; n < 16; ++n) {
        ASSERT_NE(CImVector64::GlueFn(n), nullptr) << n;
        seen.insert(CImVector64::GlueFn(n));
    }
    // Fifteen different pointers show that no two modes share a function, which a row pasted twice
    // into the table would cause.
    EXPECT_EQ(seen.size(), 15u);

    // None writes opaque black whatever it is given.
    CImVector64 src[3] = {CImVector64(0x12345678u), CImVector64(), CImVector64(~0u)};
    CImVector64 dst[3] = {CImVector64(~0u), CImVector64(0x1u), CImVector64()};
    CImVector64 out[3];
    CImVector64::GlueFn(1)(src, dst, out, 3);
    for (const auto& o : out)
        ExpectArgb(o, {65535, 0, 0, 0}, "None");
}

// One pixel through one mode: n is the number given to GlueFn, and want is the output pixel, not a
// changed destination. In the table the modes other than Blend and Overlay hand on the
// destination's alpha.
struct GlueCase {
    unsigned long n;
    Argb src, dst, want;
    const char* what;
};

// Results worked out by hand from the mode rules.
const GlueCase kGlueCases[] = {
    {2, {65535, 65535, 65535, 65535}, {0, 0, 0, 0}, {32767, 32767, 32767, 32767}, "Blend halves alpha too"},
    {2, {100, 7, 1, 0}, {51, 2, 1, 1}, {75, 4, 1, 0}, "Blend truncates"},
    {3, {65535, 40000, 0, 1}, {1000, 40000, 5, 65535}, {1000, 65535, 5, 65535}, "Add opaque saturates"},
    {3, {32768, 40000, 40000, 1}, {1000, 40000, 0, 7}, {1000, 60000, 20000, 7}, "Add by alpha"},
    {4, {65535, 10000, 40000, 0}, {9, 30000, 30000, 5}, {9, 20000, 0, 5}, "Subtract opaque, floors at 0"},
    {4, {32768, 40000, 0, 0}, {9, 30000, 1, 2}, {9, 10000, 1, 2}, "Subtract by alpha"},
    {5, {65535, 32768, 0, 65535}, {3, 40000, 40000, 40000}, {3, 20000, 0, 39999}, "Multiply opaque"},
    {5, {0, 0, 65535, 0}, {3, 40000, 40000, 0}, {3, 39998, 39999, 0}, "Multiply transparent nearly keeps"},
    {6, {65535, 32768, 0, 65535}, {4, 32768, 7, 0}, {4, 49152, 8, 65535}, "Screen opaque"},
    {6, {0, 65535, 0, 0}, {4, 40000, 65535, 0}, {4, 40001, 65535, 1}, "Screen transparent"},
    {7, {0, 65535, 65535, 0}, {5, 100, 65535, 0}, {5, 100, 65535, 0}, "Lighten transparent keeps"},
    {7, {65485, 120, 200, 10}, {5, 100, 100, 100}, {5, 100, 150, 100}, "Lighten by inverse alpha"},
    {8, {0, 0, 0, 0}, {6, 100, 0, 65535}, {6, 100, 0, 65535}, "Darken transparent keeps"},
    {8, {65535, 50, 500, 0}, {6, 100, 100, 0}, {6, 50, 100, 0}, "Darken opaque"},
    {9, {65535, 32768, 32768, 0}, {1, 16384, 49152, 0}, {1, 16384, 49153, 0}, "Procedural keyed on D"},
    {9, {32768, 65535, 0, 0}, {1, 16384, 0, 0}, {1, 24575, 0, 0}, "Procedural by alpha"},
    {9, {65535, 16384, 0, 0}, {1, 49152, 0, 0}, {1, 40961, 0, 0}, "Procedural screens a light D"},
    {10, {65535, 16384, 0, 0}, {1, 49152, 0, 0}, {1, 24576, 0, 0}, "Reverse multiplies for a dark S"},
    {11, {65535, 1000, 5, 65535}, {2, 3000, 5, 0}, {2, 2000, 0, 65535}, "Difference opaque"},
    {11, {32768, 1000, 0, 0}, {2, 3001, 0, 0}, {2, 2501, 0, 0}, "Difference by alpha"},
    {11, {1, 1000, 0, 0}, {2, 3000, 0, 0}, {2, 2999, 0, 0}, "lerp16 floors toward minus infinity"},
    {12, {65535, 1000, 7, 0}, {2, 3000, 7, 0}, {2, 63535, 65535, 65535}, "Similarity"},
    {13, {65535, 1000, 65535, 0}, {2, 3000, 0, 0}, {2, 61535, 0, 65535}, "Difference2"},
    {15, {0, 9, 9, 9}, {8, 1, 2, 3}, {8, 1, 2, 3}, "BlendInto transparent"},
    {15, {65535, 9, 9, 9}, {8, 1, 2, 3}, {8, 9, 9, 9}, "BlendInto opaque keeps Ad"},
    {15, {32768, 0, 65535, 0}, {8, 101, 0, 0}, {8, 50, 32767, 0}, "BlendInto by alpha"},
    {14, {65535, 1, 2, 3}, {100, 9, 9, 9}, {65535, 1, 2, 3}, "Overlay opaque source"},
    {14, {0, 1, 2, 3}, {100, 9, 9, 9}, {100, 9, 9, 9}, "Overlay transparent source"},
    {14, {32768, 1, 2, 3}, {0, 9, 9, 9}, {32768, 1, 2, 3}, "Overlay on transparent destination"},
    {14, {32768, 65535, 0, 1000}, {65535, 0, 65535, 3000}, {65535, 32767, 32767, 2000}, "Overlay on opaque"},
    {14, {32768, 65535, 0, 0}, {32768, 0, 0, 0}, {49151, 43689, 0, 0}, "Overlay of two partial alphas"},
};

TEST(CImVector64, GlueModes)
{
    // Some rows traced: Add at alpha 32768 halves the source, 40000 + 20000 = 60000. Lighten takes
    // the inverse alpha off the source first, 65535 - 65485 = 50, so 200 becomes 150 and beats
    // 100, while 120 becomes 70 and loses. Difference at alpha 1 moves 3000 towards 2000 by -1000
    // / 65536, which floors to -1 and gives 2999. Procedural and Reverse differ in which operand
    // picks between multiply and screen.
    for (const GlueCase& c : kGlueCases) {
        CImVector64 src = Make(c.src);
        CImVector64 dst = Make(c.dst);
        CImVector64 out;
        CImVector64::GlueFn(c.n)(&src, &dst, &out, 1);
        ExpectArgb(out, c.want, c.what);
    }
}

TEST(CImVector64, LineFormsMatchOnePixelForms)
{
    using One = void (*)(CImVector64*, CImVector64*, CImVector64*);
    // The position in this array is the mode number, so the order has to follow GlueFn. The first
    // two entries are null because the loop below starts at mode 2.
    const One ones[] = {nullptr,
                        nullptr,
                        &CImVector64::Blend,
                        &CImVector64::Add,
                        &CImVector64::Subtract,
                        &CImVector64::Multiply,
                        &CImVector64::Screen,
                        &CImVector64::Lighten,
                        &CImVector64::Darken,
                        &CImVector64::Procedural,
                        &CImVector64::Reverse,
                        &CImVector64::Difference,
                        &CImVector64::Similarity,
                        &CImVector64::Difference2,
                        &CImVector64::Overlay,
                        &CImVector64::BlendInto};
    constexpr unsigned long kCount = 40;
    CImVector64 src[kCount], dst[kCount];
    uint32_t x = 7;
    for (unsigned long i = 0; i < kCount; ++i) {
        // Unsigned arithmetic wraps, so the noise is the same on each run and a failing pixel can
        // be found again by its index.
        x = x * 1664525u + 1013904223u;
        src[i].Set(x, x * 3u + 1u);
        x = x * 1664525u + 1013904223u;
        dst[i].Set(x, x ^ 0xA5A5A5A5u);
    }
    // Noise is unlikely to hit an alpha of exactly 0 or 65535, where a blend may take a path of
    // its own, so both ends are forced for the source and for the destination.
    src[0].SetA(0);
    src[1].SetA(65535);
    dst[2].SetA(0);
    dst[3].SetA(65535);
    for (unsigned long n = 2; n < 16; ++n) {
        CImVector64 line[kCount];
        CImVector64::GlueFn(n)(src, dst, line, kCount);
        for (unsigned long i = 0; i < kCount; ++i) {
            CImVector64 one;
            ones[n](&src[i], &dst[i], &one);
            ASSERT_EQ(line[i], one) << "mode " << n << " pixel " << i;
        }
    }
}

TEST(CImVector64, CvtToCMYK)
{
    struct Case {
        Argb in, want;
        const char* what;
    };
    // The results lie in the a, r, g, b slots as cyan, magenta, yellow and black, and a high value
    // means little ink. Pure red shows it: cyan 65533 and black 65535 are next to no ink, magenta
    // 4607 and yellow 0 are heavy.
    const Case cases[] = {
        {{0, 65535, 65535, 65535}, {65533, 65533, 65533, 65535}, "white: no ink"},
        {{65535, 0, 0, 0}, {22782, 30718, 31998, 2}, "black"},
        {{0, 65535, 0, 0}, {65533, 4607, 0, 65535}, "red"},
        {{0, 0, 65535, 0}, {16895, 65533, 5119, 65535}, "green"},
        {{0, 0, 0, 65535}, {2559, 8447, 65533, 65535}, "blue"},
    };
    for (const Case& c : cases) {
        CImVector64 v = Make(c.in);
        v.CvtToCMYK();
        ExpectArgb(v, c.want, c.what);
    }
    // Alpha plays no part.
    CImVector64 a(0, 30000, 20000, 10000), b(65535, 30000, 20000, 10000);
    a.CvtToCMYK();
    b.CvtToCMYK();
    EXPECT_EQ(a, b);
}

}  // namespace
