// The framework's pixel: 0xAARRGGBB in one 32-bit word. On this little-endian
// machine its bytes are blue, green, red, alpha, the order of a 32-bit DIB
// pixel, and image code reads channels by byte offset, so the layout is fixed.
#pragma once

#include <cstdint>
#include <type_traits>

// Packs four 8-bit channels into one word and does the pixel arithmetic on it: channel access,
// inversion, gray, scaling, blending and compositing. The protected helpers split the word,
// compute each channel on its own and return a new word without touching the pixel; the public
// operations store that word through Assign and return the pixel, so calls can be chained. What
// happens to alpha is the main thing to watch. Scaling, multiplying and level blending build their
// result with MakeRGB and so leave alpha at 0, while their RGB variants put this pixel's own alpha
// back.
class CImVector {
    // Pointer overloads are templates so that a literal 0 still means the
    // pixel value 0 rather than an ambiguous null pointer.
    template <class P>
    using IfPixel = std::enable_if_t<std::is_same_v<std::remove_const_t<P>, CImVector>, int>;

public:
    CImVector() = default;
    CImVector(uint32_t v) : iv(v) {}
    CImVector(unsigned char a, unsigned char r, unsigned char g, unsigned char b) : iv(MakeARGB(a, r, g, b)) {}
    // The three-channel form leaves alpha at 0, not at 255, so a pixel made this way counts as
    // transparent when it is later the source of Blend(src).
    CImVector(unsigned char r, unsigned char g, unsigned char b) : iv(MakeRGB(r, g, b)) {}
    template <class P, IfPixel<P> = 0>
    CImVector(const P* p) : iv(p->iv)
    {
    }

    CImVector& operator=(uint32_t v)
    {
        iv = v;
        return *this;
    }
    void Set(uint32_t v) { iv = v; }
    void Set(const CImVector& p) { iv = p.iv; }
    template <class P, IfPixel<P> = 0>
    void Set(const P* p)
    {
        iv = p->iv;
    }

    // COLORREF is 0x00BBGGRR.
    static CImVector From(uint32_t colorref)
    {
        // Red sits in the low byte of a COLORREF but in bits 16..23 here, so red and blue trade
        // places: 0x00FF8040 becomes 0x004080FF. Alpha comes out as 0, and To drops it on the way
        // back.
        return CImVector(MakeRGB(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF));
    }
    uint32_t To() const { return (B_() << 16) | (G_() << 8) | R_(); }

    static uint32_t MakeARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        // Each channel is cut to its low 8 bits before shifting, so an oversized value wraps
        // within its own channel (256 becomes 0) and cannot spill into the next one.
        return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    }
    static uint32_t MakeRGB(uint32_t r, uint32_t g, uint32_t b) { return MakeARGB(0, r, g, b); }

    operator uint32_t() const { return iv; }
    uint32_t Get() const { return iv; }
    uint32_t* IV_() { return &iv; }
    const uint32_t* IV_() const { return &iv; }

    // Channels.
    static uint32_t A_(uint32_t v) { return v >> 24; }
    static uint32_t R_(uint32_t v) { return (v >> 16) & 0xFF; }
    static uint32_t G_(uint32_t v) { return (v >> 8) & 0xFF; }
    static uint32_t B_(uint32_t v) { return v & 0xFF; }
    template <class U>
    static void Get_(uint32_t v, U& r, U& g, U& b)
    {
        r = static_cast<U>(R_(v));
        g = static_cast<U>(G_(v));
        b = static_cast<U>(B_(v));
    }
    template <class U>
    static void Get_(uint32_t v, U& a, U& r, U& g, U& b)
    {
        a = static_cast<U>(A_(v));
        Get_(v, r, g, b);
    }
    uint32_t A_() const { return A_(iv); }
    uint32_t R_() const { return R_(iv); }
    uint32_t G_() const { return G_(iv); }
    uint32_t B_() const { return B_(iv); }
    template <class U>
    void Get(U& a, U& r, U& g, U& b) const
    {
        Get_(iv, a, r, g, b);
    }
    template <class U>
    void Get(U& r, U& g, U& b) const
    {
        Get_(iv, r, g, b);
    }
    uint32_t GetRGB() const { return iv & 0x00FFFFFF; }

    void SetA(uint32_t a) { iv = SetC_(a & 0xFF, 0x00FFFFFF, 24); }
    void SetR(uint32_t r) { iv = SetC_(r & 0xFF, 0xFF00FFFF, 16); }
    void SetG(uint32_t g) { iv = SetC_(g & 0xFF, 0xFFFF00FF, 8); }
    void SetB(uint32_t b) { iv = SetC_(b & 0xFF, 0xFFFFFF00, 0); }
    void Set(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { iv = MakeARGB(a, r, g, b); }
    // Resets alpha to 0; SetRGB is the form that keeps it.
    void Set(uint32_t r, uint32_t g, uint32_t b) { iv = MakeRGB(r, g, b); }
    void SetRGB(uint32_t r, uint32_t g, uint32_t b) { iv = (iv & 0xFF000000) | MakeRGB(r, g, b); }
    void SetRGB(uint32_t v) { iv = (iv & 0xFF000000) | (v & 0x00FFFFFF); }
    void SetRGB(const CImVector& p) { SetRGB(p.iv); }
    template <class P, IfPixel<P> = 0>
    void SetRGB(const P* p)
    {
        SetRGB(p->iv);
    }

    // Inversion and gray. Member forms change this pixel.
    static uint32_t Neg(uint32_t v) { return ~v; }
    static uint32_t NegRGB(uint32_t v) { return v ^ 0x00FFFFFF; }
    static uint32_t NegA(uint32_t v) { return v ^ 0xFF000000; }
    static uint32_t NegR(uint32_t v) { return v ^ 0x00FF0000; }
    static uint32_t NegG(uint32_t v) { return v ^ 0x0000FF00; }
    static uint32_t NegB(uint32_t v) { return v ^ 0x000000FF; }
    // Flips alpha together with the colours, so an opaque pixel becomes transparent; NegRGB leaves
    // alpha alone.
    CImVector& Neg() { return Assign(Neg(iv)); }
    CImVector& NegRGB() { return Assign(NegRGB(iv)); }
    CImVector& NegA() { return Assign(NegA(iv)); }
    CImVector& NegR() { return Assign(NegR(iv)); }
    CImVector& NegG() { return Assign(NegG(iv)); }
    CImVector& NegB() { return Assign(NegB(iv)); }
    // Unlike Neg, keeps alpha.
    CImVector operator~() const { return CImVector(NegRGB(iv)); }

    // The weights add up to 256, so white stays 255.
    static uint32_t Gray(uint32_t v) { return (77 * R_(v) + 151 * G_(v) + 28 * B_(v)) >> 8; }
    uint32_t Gray() const { return Gray(iv); }
    static uint32_t Desaturate(uint32_t v)
    {
        // The gray value goes into all three colour channels and alpha is kept. Pure green gives
        // 151 * 255 >> 8 = 150.
        const uint32_t y = Gray(v);
        return (v & 0xFF000000) | MakeRGB(y, y, y);
    }
    CImVector& Desaturate() { return Assign(Desaturate(iv)); }

    // Scaling and multiplying; levels 0..256, or 0..255 for the 255 forms.
    CImVector& Scale(uint32_t level) { return Assign(Scale_(level)); }
    CImVector& ScaleRGB(uint32_t level) { return Assign(ScaleRGB_(level)); }
    CImVector& Scale255(uint32_t level) { return Assign(Scale255_(level)); }
    CImVector& Scale255RGB(uint32_t level) { return Assign(Scale255RGB_(level)); }
    template <class P, IfPixel<P> = 0>
    CImVector& Multiply(const P* o)
    {
        return Assign(Multiply_(o->iv));
    }
    template <class P, IfPixel<P> = 0>
    CImVector& MultiplyRGB(const P* o)
    {
        return Assign(MultiplyRGB_(o->iv));
    }

    // Blending by a level: each colour channel d moves toward s by
    // d + ((s - d) * L >> 8), the shift rounding toward minus infinity.
    template <class P, IfPixel<P> = 0>
    CImVector& Blend(uint32_t level, const P* src)
    {
        return Assign(Blend_(level, src->iv));
    }
    CImVector& Blend(uint32_t level, uint32_t src) { return Assign(Blend_(level, src)); }
    template <class P, IfPixel<P> = 0>
    CImVector& BlendRGB(uint32_t level, const P* src)
    {
        return Assign(BlendRGB_(level, src->iv));
    }
    CImVector& BlendRGB(uint32_t level, uint32_t src) { return Assign(BlendRGB_(level, src)); }
    template <class P, IfPixel<P> = 0>
    CImVector& BlendARGB(uint32_t level, const P* src)
    {
        return Assign(BlendARGB_(level, src->iv));
    }
    CImVector& BlendARGB(uint32_t level, uint32_t src) { return Assign(BlendARGB_(level, src)); }

    // Blending by the source's own alpha: transparent is ignored, opaque copied.
    template <class P, IfPixel<P> = 0>
    CImVector& Blend(const P* src)
    {
        return Blend(src->iv);
    }
    CImVector& Blend(uint32_t src)
    {
        // The three cases treat this pixel's alpha differently: a source alpha of 0 leaves it as
        // it was, 255 takes over the source's 255, and anything between stores 0 because Blend_
        // returns no alpha.
        const uint32_t alpha = A_(src);
        if (alpha == 0)
            return *this;
        // Opaque needs its own case because a level of 255 shifted by 8 falls short of the source:
        // blending 255 over 0 would give 255 * 255 >> 8 = 254.
        if (alpha == 255)
            return Assign(src);
        return Assign(Blend_(alpha, src));
    }
    template <class P, IfPixel<P> = 0>
    CImVector& BlendRGB(const P* src)
    {
        return BlendRGB(src->iv);
    }
    CImVector& BlendRGB(uint32_t src)
    {
        const uint32_t alpha = A_(src);
        if (alpha == 0)
            return *this;
        if (alpha == 255) {
            // Copies the colours only, so this pixel's alpha survives an opaque source too.
            SetRGB(src);
            return *this;
        }
        return Assign(BlendRGB_(alpha, src));
    }

    // Level 0..255, 255 the full source; between the ends still shifted by 8.
    template <class P, IfPixel<P> = 0>
    CImVector& Blend255(uint32_t level, const P* src)
    {
        return Blend255(level, src->iv);
    }
    CImVector& Blend255(uint32_t level, uint32_t src)
    {
        // Level 0 returns before Blend_ runs, which would keep the colours but clear alpha.
        if (level == 0)
            return *this;
        return Blend255_(level, src);
    }
    template <class P, IfPixel<P> = 0>
    CImVector& Blend255RGB(uint32_t level, const P* src)
    {
        return Blend255RGB(level, src->iv);
    }
    CImVector& Blend255RGB(uint32_t level, uint32_t src)
    {
        if (level == 0)
            return *this;
        return BlendRGB255_(level, src);
    }

    // Fixed shares of o on all four channels in one word; each term is masked
    // so that no carry crosses into the next channel.
    CImVector& Blend12(uint32_t o) { return Assign(iv - ((iv >> 3) & 0x1F1F1F1F) + ((o >> 3) & 0x1F1F1F1F)); }
    CImVector& Blend25(uint32_t o)
    {
        // The shares are 1/4 + 1/2 of this pixel and 1/4 of o. Each term is rounded down
        // separately, so white with white gives 63 + 127 + 63 = 253. Blend12 and Blend87 subtract
        // an eighth from the whole value instead and keep 255.
        return Assign(((iv >> 2) & 0x3F3F3F3F) + ((iv >> 1) & 0x7F7F7F7F) + ((o >> 2) & 0x3F3F3F3F));
    }
    CImVector& Blend37(uint32_t o)
    {
        // Three eighths of o are built as 1/8 + 1/4, and five eighths of this pixel as 1/8 + 1/2.
        // The largest channel sum is 31 + 127 + 31 + 63 = 252, so nothing carries.
        return Assign(((iv >> 3) & 0x1F1F1F1F) + ((iv >> 1) & 0x7F7F7F7F) + ((o >> 3) & 0x1F1F1F1F) +
                      ((o >> 2) & 0x3F3F3F3F));
    }
    CImVector& Blend50(uint32_t o) { return Assign(((iv >> 1) & 0x7F7F7F7F) + ((o >> 1) & 0x7F7F7F7F)); }
    CImVector& Blend62(uint32_t o)
    {
        return Assign(((iv >> 3) & 0x1F1F1F1F) + ((iv >> 2) & 0x3F3F3F3F) + ((o >> 3) & 0x1F1F1F1F) +
                      ((o >> 1) & 0x7F7F7F7F));
    }
    CImVector& Blend75(uint32_t o)
    {
        return Assign(((iv >> 2) & 0x3F3F3F3F) + ((o >> 2) & 0x3F3F3F3F) + ((o >> 1) & 0x7F7F7F7F));
    }
    CImVector& Blend87(uint32_t o) { return Assign(o - ((o >> 3) & 0x1F1F1F1F) + ((iv >> 3) & 0x1F1F1F1F)); }

    // Fades q in over p: q's alpha is lowered by 256 - level, and a result
    // outside 0..255 leaves p.
    CImVector& AlphaFade(uint32_t level, uint32_t p, uint32_t q)
    {
        // The sum is signed and wide so that a fade past zero shows up as negative. A q alpha of
        // 200 at level 100 gives 44; an alpha of 100 at the same level gives -56, and p is stored
        // unchanged.
        const int64_t d = int64_t(A_(q)) + int64_t(level) - 256;
        if (d < 0 || d > 255)
            return Assign(p);
        const uint32_t da = uint32_t(d);
        // The colours of q are scaled by level first and then blended over p by the lowered alpha,
        // so level acts on them twice. At level 256 both steps leave q's own values.
        const uint32_t s = MakeARGB(da, ScaleC(R_(q), level), ScaleC(G_(q), level), ScaleC(B_(q), level));
        if (da == 255)
            return Assign(s);
        // The stored alpha is the lowered alpha of q; p's alpha is not used here, and the pixel's
        // previous value plays no part.
        return Assign(MakeARGB(da, BlendC(da, R_(s), R_(p)), BlendC(da, G_(s), G_(p)), BlendC(da, B_(s), B_(p))));
    }

    // Overwrites this pixel with the result of Compose_; its earlier value is not read.
    template <class P, IfPixel<P> = 0>
    CImVector& Compose(const P* a, const P* b)
    {
        return Assign(Compose_(a->iv, b->iv));
    }

    friend bool operator==(const CImVector& a, const CImVector& b) { return a.iv == b.iv; }
    friend bool operator!=(const CImVector& a, const CImVector& b) { return a.iv != b.iv; }

protected:
    // The mask must have zeros exactly where the channel lies, and value must already fit in 8
    // bits, since it is not cut here.
    uint32_t SetC_(uint32_t value, uint32_t mask, uint32_t shift) const { return (iv & mask) | (value << shift); }

    // Level 256 returns c exactly, while 255 turns 255 into 254. A level above 256 can wrap: 255
    // at level 300 gives 298, stored as 42.
    static uint32_t ScaleC(uint32_t c, uint32_t level) { return uint32_t((uint64_t(c) * level) >> 8) & 0xFF; }
    // Adding 255 before the shift makes level 255 return every c unchanged and level 0 still
    // return 0: (255 * 255 + 255) >> 8 = 255, and 255 >> 8 = 0.
    static uint32_t ScaleC255(uint32_t c, uint32_t level) { return uint32_t((uint64_t(c) * level + 255) >> 8) & 0xFF; }
    // Wide arithmetic keeps an out-of-range level defined; only the low 8
    // bits of the channel count.
    static uint32_t BlendC(uint32_t level, uint32_t s, uint32_t d)
    {
        // A negative difference rounds away from zero: at level 128, moving 10 toward 9 gives 9,
        // but moving 9 toward 10 stays at 9.
        const int64_t delta = (int64_t(s) - int64_t(d)) * int64_t(level);
        return uint32_t(int64_t(d) + (delta >> 8)) & 0xFF;
    }

    uint32_t Scale_(uint32_t level) const
    {
        return MakeRGB(ScaleC(R_(), level), ScaleC(G_(), level), ScaleC(B_(), level));
    }
    uint32_t ScaleRGB_(uint32_t level) const { return (iv & 0xFF000000) | Scale_(level); }
    uint32_t Scale255_(uint32_t level) const
    {
        return MakeRGB(ScaleC255(R_(), level), ScaleC255(G_(), level), ScaleC255(B_(), level));
    }
    uint32_t Scale255RGB_(uint32_t level) const { return (iv & 0xFF000000) | Scale255_(level); }
    uint32_t Multiply_(uint32_t o) const
    {
        // The other pixel's channels serve as 0..255 levels, so multiplying by white changes no
        // colour and by black gives 0; 128 times 128 gives 64.
        return MakeRGB(ScaleC255(R_(), R_(o)), ScaleC255(G_(), G_(o)), ScaleC255(B_(), B_(o)));
    }
    uint32_t MultiplyRGB_(uint32_t o) const { return (iv & 0xFF000000) | Multiply_(o); }

    uint32_t Blend_(uint32_t level, uint32_t src) const
    {
        return MakeRGB(BlendC(level, R_(src), R_()), BlendC(level, G_(src), G_()), BlendC(level, B_(src), B_()));
    }
    uint32_t BlendRGB_(uint32_t level, uint32_t src) const { return (iv & 0xFF000000) | Blend_(level, src); }
    uint32_t BlendARGB_(uint32_t level, uint32_t src) const
    {
        // Blend_ leaves the top byte 0, so the blended alpha can simply be ORed in.
        return (BlendC(level, A_(src), A_()) << 24) | Blend_(level, src);
    }
    CImVector& Blend255_(uint32_t level, uint32_t src)
    {
        // Copies the whole source including its alpha, whereas lower levels leave alpha at 0.
        if (level == 255)
            return Assign(src);
        return Assign(Blend_(level, src));
    }
    CImVector& BlendRGB255_(uint32_t level, uint32_t src)
    {
        if (level == 255) {
            SetRGB(src);
            return *this;
        }
        return Assign(BlendRGB_(level, src));
    }

    // Works out colour and alpha from two renderings of one pixel; the arithmetic fits a drawn
    // over black and b drawn over white. The less the background shows through, the closer the two
    // are. Alpha is taken from the blue channel alone: blues of 64 and 191 give 255 - 127 = 128.
    static uint32_t Compose_(uint32_t a, uint32_t b)
    {
        const uint32_t ab = B_(a);
        const uint32_t bb = B_(b);
        const uint32_t alpha = bb < ab ? 255 : 255 - (bb - ab);
        return MakeARGB(alpha, ComposeC(R_(a), R_(b)), ComposeC(G_(a), G_(b)), ComposeC(B_(a), B_(b)));
    }
    static uint32_t ComposeC(uint32_t x, uint32_t y)
    {
        // The second value is not brighter, so there is no transparency to undo and the two are
        // averaged.
        if (x >= y)
            return (x + y) >> 1;
        // Reached only with x = 0 and y = 255, where the divisor below would be 0.
        if (y - x >= 255)
            return 127;
        // Undoes the premultiplication, using this channel's own difference as its transparency:
        // 64 and 191 give 64 * 255 / 128 = 127. The divisor is never below x because y is at most
        // 255, so the quotient stays within 255.
        return (x * 255 / (255 - (y - x))) & 0xFF;
    }

private:
    // Storing and returning the pixel in one step is what lets the operations above be single
    // expressions.
    CImVector& Assign(uint32_t v)
    {
        iv = v;
        return *this;
    }

    // The initialiser makes a default-constructed pixel black with alpha 0.
    uint32_t iv = 0;
};

// Both checks guard the fixed layout: a virtual function or another field would break code that
// treats a run of pixels as plain 32-bit words or copies it bytewise.
static_assert(sizeof(CImVector) == 4);
static_assert(std::is_trivially_copyable_v<CImVector>);
