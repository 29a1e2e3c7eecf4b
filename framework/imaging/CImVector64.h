// The framework's pixel at 16 bits a channel: the working precision of the
// blur, and the carrier of the blend modes (glue functions) that lay a source
// pixel onto a destination by the source's alpha.
//
// Two 32-bit words, alpha:red first and green:blue second, so the 16-bit
// slots lie in memory as red, alpha, blue, green.
#pragma once

#include "foundation/CImVector.h"

#include <cstdint>

class CImVector64;

// Sets out[i] from src[i] and dst[i] for i = 0 .. count - 1.
using CImGlueFn = void (*)(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);

class CImVector64 {
public:
    CImVector64() = default;
    explicit CImVector64(uint32_t v) : ar(v), gb(v) {}
    CImVector64(uint32_t arWord, uint32_t gbWord) : ar(arWord), gb(gbWord) {}
    CImVector64(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { Set(a, r, g, b); }
    CImVector64(const CImVector& v) { Set(v); }

    void Set(uint32_t arWord, uint32_t gbWord)
    {
        ar = arWord;
        gb = gbWord;
    }
    void Set(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        ar = (a << 16) | (r & 0xFFFF);
        gb = (g << 16) | (b & 0xFFFF);
    }
    void Set(const CImVector& v) { Set(v.A_() * 257, v.R_() * 257, v.G_() * 257, v.B_() * 257); }

    // Narrowing keeps the high byte, so c * 257 comes back as c.
    operator CImVector() const { return CImVector(uint32_t(CImVector::MakeARGB(A_() >> 8, R_() >> 8, G_() >> 8, B_() >> 8))); }

    void Zero() { ar = gb = 0; }
    void Black()
    {
        ar = 0xFFFF0000;
        gb = 0;
    }

    uint32_t A_() const { return ar >> 16; }
    uint32_t R_() const { return ar & 0xFFFF; }
    uint32_t G_() const { return gb >> 16; }
    uint32_t B_() const { return gb & 0xFFFF; }
    uint32_t AR_() const { return ar; }
    uint32_t GB_() const { return gb; }
    void Get(uint32_t& arWord, uint32_t& gbWord) const
    {
        arWord = ar;
        gbWord = gb;
    }
    void Get(uint32_t& r, uint32_t& g, uint32_t& b) const
    {
        r = R_();
        g = G_();
        b = B_();
    }
    void Get(uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) const
    {
        a = A_();
        Get(r, g, b);
    }

    void SetA(uint32_t a) { ar = (ar & 0x0000FFFF) | ((a & 0xFFFF) << 16); }
    void SetR(uint32_t r) { ar = (ar & 0xFFFF0000) | (r & 0xFFFF); }
    void SetG(uint32_t g) { gb = (gb & 0x0000FFFF) | ((g & 0xFFFF) << 16); }
    void SetB(uint32_t b) { gb = (gb & 0xFFFF0000) | (b & 0xFFFF); }
    void SetAR(uint32_t w) { ar = w; }
    void SetGB(uint32_t w) { gb = w; }
    void SetAR(uint32_t a, uint32_t r) { ar = (a << 16) | (r & 0xFFFF); }
    void SetGB(uint32_t g, uint32_t b) { gb = (g << 16) | (b & 0xFFFF); }
    void SetRGB(uint32_t r, uint32_t g, uint32_t b)
    {
        SetR(r);
        SetGB(g, b);
    }

    void Neg()
    {
        ar ^= 0xFFFFFFFF;
        gb ^= 0xFFFFFFFF;
    }
    void NegRGB()
    {
        ar ^= 0x0000FFFF;
        gb ^= 0xFFFFFFFF;
    }
    void NegA() { ar ^= 0xFFFF0000; }
    void NegR() { ar ^= 0x0000FFFF; }
    void NegG() { gb ^= 0xFFFF0000; }
    void NegB() { gb ^= 0x0000FFFF; }

    // Replaces the colour by the complements of its four ink amounts
    // (cyan, magenta, yellow, black as alpha, red, green, blue).
    void CvtToCMYK();

    // Slot 0 and numbers from NumGlueFns() up have no function.
    static unsigned long NumGlueFns() { return 16; }
    static CImGlueFn GlueFn(unsigned long n);

    // Line forms (the glue functions) and their one-pixel forms.
    static void None(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Blend(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Add(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Subtract(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Multiply(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Screen(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Lighten(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Darken(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Procedural(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Reverse(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Difference(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Similarity(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Difference2(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void Overlay(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);
    static void BlendInto(CImVector64* src, CImVector64* dst, CImVector64* out, unsigned long count);

    static void Blend(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Add(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Subtract(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Multiply(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Screen(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Lighten(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Darken(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Procedural(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Reverse(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Difference(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Similarity(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Difference2(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void Overlay(CImVector64* src, CImVector64* dst, CImVector64* out);
    static void BlendInto(CImVector64* src, CImVector64* dst, CImVector64* out);

    friend bool operator==(const CImVector64& a, const CImVector64& b) { return a.ar == b.ar && a.gb == b.gb; }
    friend bool operator!=(const CImVector64& a, const CImVector64& b) { return !(a == b); }

private:
    uint32_t ar = 0;
    uint32_t gb = 0;
};

static_assert(sizeof(CImVector64) == 8);
