/*
 * Renders glyphs as antialiased alpha by way of a monochrome DIB section four times as wide and
 * high as the target image. SetImage has to succeed first, since it makes the section whose bits
 * DrawGlyph paints and Downsample counts; Measure needs no bitmap. FontFor applies the same factor
 * of four to each style, and widths and heights are divided by four on the way out. GDI objects
 * live in a context made for one call, so nothing stays selected between calls.
 */
#include "playback/CTextOffscreen.h"

#include "playback/CFontScanner.h"
#include "playback/CTextInfo.h"

#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32Kernel.h>

#include <cstring>

namespace {

CMemPool* BlockPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

void FillMonoInfo(BITMAPINFO* info, long width, long height)
{
    // The fields left out here must already be zero, as Zero and GPTR see to for the two callers.
    // The memory must hold 48 bytes, a 40-byte header and two 4-byte colours; BITMAPINFO itself
    // declares just one colour and is 4 bytes short of that.
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biCompression = BI_RGB;
    h.biClrUsed = 2;
    info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    (&info->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
}

// A memory context on the screen with the bitmap and a font of the style
// selected, all given back at the end.
class CGlyphContext {
public:
    CGlyphContext(HBITMAP bitmap, const LOGFONTA& logical)
    {
        dc = CreateCompatibleDC(nullptr);
        if (!dc)
            return;
        if (bitmap && !(oldBitmap = SelectObject(dc, bitmap)))
            return;
        font = CreateFontIndirectA(&logical);
        if (!font || !(oldFont = SelectObject(dc, font)))
            return;
        ok = true;
    }
    CGlyphContext(const CGlyphContext&) = delete;
    CGlyphContext& operator=(const CGlyphContext&) = delete;
    ~CGlyphContext()
    {
        // A font must not be deleted while it is selected, and a bitmap can be selected into only
        // one context at a time, so the old objects go back in before the font and the context are
        // deleted.
        if (dc && oldFont)
            SelectObject(dc, oldFont);
        if (dc && oldBitmap)
            SelectObject(dc, oldBitmap);
        if (font)
            DeleteObject(font);
        if (dc)
            DeleteDC(dc);
    }
    bool ok = false;
    HDC dc = nullptr;

private:
    HFONT font = nullptr;
    HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
};

struct SMonoTextBitmap {
    HGLOBAL info = nullptr;
    HBITMAP section = nullptr;
};
SMonoTextBitmap gMono;

}  // namespace

CTextOffscreen::CTextOffscreen(CFontScanner* given) : sharedFonts(given ? 1 : 0), fonts(given)
{
    if (!fonts) {
        fonts = new CFontScanner;
        if (fonts)
            fonts->Scan();
    }
    valid = 1;
}

CTextOffscreen::~CTextOffscreen()
{
    FreeBitmap_();
    if (!sharedFonts)
        delete fonts;
    fonts = nullptr;
    valid = 0;
}

void CTextOffscreen::FreeBitmap_()
{
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
    delete info;
    info = nullptr;
    stride = rows = 0;
}

void CTextOffscreen::SetImage(CImage* image)
{
    err_ = kUlvraErrOutOfMemory;
    if (!image)
        return;
    const unsigned long width = image->Width() * 4, height = image->Height() * 4;
    auto* description = new CMemBlock(kInfoSize, BlockPool());
    if (!description || !description->IsValid()) {
        delete description;
        return;
    }
    description->Zero();
    FillMonoInfo(reinterpret_cast<BITMAPINFO*>(description->Get()), long(width), long(height));
    HDC screen = GetDC(nullptr);
    void* newBits = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(description->Get()), DIB_RGB_COLORS,
                                       &newBits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!section || !newBits) {
        delete description;
        return;
    }
    // The old bitmap is let go only once the new one exists, so a failed call leaves the former
    // bitmap and target in place and still matching each other.
    FreeBitmap_();
    info = description;
    bitmap = section;
    bits = newBits;
    // One-bit rows are padded to 4 bytes: an image 100 pixels wide needs 400 bits, and (400 + 31)
    // / 32 = 13 words make 52 bytes.
    stride = ((width + 31) / 32) * 4;
    rows = height;
    target = image;
    err_ = kUlvraNoError;
}

LOGFONTA CTextOffscreen::FontFor(const CTextInfo& style) const
{
    LOGFONTA font{};
    if (!fonts || !fonts->Font(style.fontIndex, font)) {
        font = LOGFONTA{};
        std::memcpy(font.lfFaceName, style.faceName, strnlen(style.faceName, LF_FACESIZE - 1));
    }
    const long size = style.size < 0 ? 0 : style.size > kMaxSize ? kMaxSize : style.size;
    // A negative height asks GDI for the character height without internal leading, so size 12
    // becomes -48; width 0 lets the font keep its own proportions.
    font.lfHeight = static_cast<LONG>(-(size * 4));
    font.lfWidth = 0;
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = style.italic;
    font.lfUnderline = style.underline;
    return font;
}

long CTextOffscreen::Measure(long* width, unsigned long* height, const char* text, const CTextInfo& style)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    CGlyphContext context(nullptr, FontFor(style));
    if (!context.ok)
        return kUlvraErrOutOfMemory;
    if (!text)
        return kUlvraNoError;
    const bool doubleByte = CIntlSupport::Language() == kIntlKanji;
    for (unsigned long i = 0; text[i]; ++i) {
        int n = 1;
        // Both bytes of a double-byte character are measured as one; the test of the next byte
        // keeps a lead byte at the end of the text from taking the terminator along.
        if (doubleByte && text[i + 1] && CIntlSupport::CharByteType(text, i) != CIntlSupport::kSingleByte)
            n = 2;
        SIZE extent{};
        if (GetTextExtentPoint32A(context.dc, text + i, n, &extent)) {
            // Adding 2 before the division rounds each width to the nearest pixel: 9 gives 2 and
            // 10 gives 3. The rounding is done per character, so the total can differ from the
            // rounded width of the whole string.
            if (width)
                *width += (extent.cx + 2) / 4;
            const unsigned long cell = static_cast<unsigned long>((extent.cy + 2) / 4);
            if (height && cell > *height)
                *height = cell;
        }
        i += unsigned(n - 1);
    }
    return kUlvraNoError;
}

long CTextOffscreen::DrawGlyph(float* a, float* b, float* c, float* total, const char glyph[4], float x, float y,
                               const CTextInfo* style, bool baseline, bool clearFirst)
{
    if (!bitmap || !style || !glyph)
        return kUlvraErrOutOfMemory;
    CGlyphContext context(bitmap, FontFor(*style));
    if (!context.ok)
        return kUlvraErrOutOfMemory;
    if (clearFirst)
        std::memset(bits, 0, stride * rows);
    // White on black makes the glyph's pixels 1 bits and the rest of its cell 0 bits, which is
    // what Downsample counts.
    SetBkColor(context.dc, RGB(0, 0, 0));
    SetTextColor(context.dc, RGB(255, 255, 255));
    SetTextAlign(context.dc, baseline ? TA_BASELINE : TA_BOTTOM);
    const UINT code = static_cast<unsigned char>(glyph[0]) | static_cast<unsigned char>(glyph[1]) << 8 |
                      static_cast<unsigned char>(glyph[2]) << 16 | UINT(static_cast<unsigned char>(glyph[3])) << 24;
    ABC abc{};
    if (!GetCharABCWidthsA(context.dc, code, code, &abc))
        return kUlvraErrOutOfMemory;
    const int length = static_cast<int>(strnlen(glyph, 4));
    // The position is cut to a whole bitmap pixel, so glyphs land on quarter pixels of the target:
    // x = 2.3 becomes 9, which is 2.25.
    if (length && !TextOutA(context.dc, static_cast<int>(x * 4), static_cast<int>(y * 4), glyph, length))
        return kUlvraErrOutOfMemory;
    const float fa = float(abc.abcA) / 4, fb = float(abc.abcB) / 4, fc = float(abc.abcC) / 4;
    if (a)
        *a = fa;
    if (b)
        *b = fb;
    if (c)
        *c = fc;
    if (total)
        *total = fa + fb + fc;
    return kUlvraNoError;
}

long CTextOffscreen::Downsample(float opacity)
{
    if (!target || !bits)
        return kUlvraErrOutOfMemory;
    CiRect whole = target->TotalArea();
    CImNavigator pixels(target, &whole, 1, 0, nullptr);
    if (!pixels.IsValid())
        return kUlvraErrOutOfMemory;
    const CImRowView view = pixels.View();
    const float clamped = opacity > 1.0f ? 1.0f : opacity > 0.0f ? opacity : 0.0f;
    const unsigned long k = static_cast<unsigned long>(clamped * 65280);
    const unsigned long height = target->Height(), pairs = target->Width() / 2;
    const auto* groups = static_cast<const unsigned char*>(bits);
    // Entry v is the number of set bits in v, so 13 (binary 1101) gives 3.
    static const unsigned char kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    // Memory holds the bottom row first: group g of four rows is image row
    // height - 1 - g.
    for (unsigned long g = 0; g < height; ++g) {
        const unsigned char* row = groups + size_t(g) * 4 * stride;
        uint32_t* out = view.Words(height - 1 - g);
        for (unsigned long i = 0; i < pairs; ++i) {
            unsigned long high = 0, low = 0;
            for (int r = 0; r < 4; ++r) {
                // One byte holds eight bitmap pixels, the leftmost in the highest bit, so its high
                // nibble belongs to the left pixel of the pair and its low nibble to the right
                // one.
                const unsigned char byte = row[size_t(r) * stride + i];
                high += kBits[byte >> 4];
                low += kBits[byte & 15];
            }
            // At full opacity k is 65280: 16 set bits give 1044480 >> 12 = 255, and 8 give 127.
            // The mask keeps the lower 24 bits as they were.
            if (high)
                out[2 * i] = (out[2 * i] & 0xFFFFFFu) | (uint32_t((high * k) >> 12) & 0xFF) << 24;
            if (low)
                out[2 * i + 1] = (out[2 * i + 1] & 0xFFFFFFu) | (uint32_t((low * k) >> 12) & 0xFF) << 24;
        }
    }
    return kUlvraNoError;
}

long CreateMonoTextBitmap()
{
    DestroyMonoTextBitmap();
    gMono.info = GlobalAlloc(GPTR, CTextOffscreen::kInfoSize);
    if (!gMono.info)
        return kUlvraErrOutOfMemory;
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(gMono.info));
    FillMonoInfo(info, 2560, -1920);
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    gMono.section = CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    GlobalUnlock(gMono.info);
    // When the section cannot be made, the description stays allocated until the next create or
    // destroy call.
    return gMono.section ? kUlvraNoError : kUlvraErrOutOfMemory;
}

void DestroyMonoTextBitmap()
{
    if (gMono.section)
        DeleteObject(gMono.section);
    gMono.section = nullptr;
    if (gMono.info)
        GlobalFree(gMono.info);
    gMono.info = nullptr;
}

HBITMAP MonoTextBitmap() { return gMono.section; }
