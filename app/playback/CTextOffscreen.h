// Draws characters with the system's font engine into a one-bit bitmap at
// four times the wanted resolution, then turns each 4 x 4 block of bitmap
// pixels into the coverage (alpha) of one pixel of a target image. The
// bitmap is bottom-up, four times the target's width and height; colour 0
// is black, colour 1 white.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32Fonts.h>
#include <win32/Win32Gdi.h>

class CFontScanner;
class CImage;
class CMemBlock;
class CTextInfo;

class CTextOffscreen : public CBaseObject {
public:
    static constexpr unsigned long kInfoSize = 48;
    // Sizes beyond this draw at this size: a style from a damaged file must
    // not ask for fonts of any height.
    static constexpr long kMaxSize = 1024;

    // With no list given, the offscreen makes and scans one of its own.
    explicit CTextOffscreen(CFontScanner* fonts);
    CTextOffscreen(const CTextOffscreen&) = delete;
    CTextOffscreen& operator=(const CTextOffscreen&) = delete;
    ~CTextOffscreen() override;

    bool IsValid() const { return valid != 0; }
    // Makes the bitmap for the image and attaches the image when that
    // worked; the result (0 or 9) is left in err_.
    void SetImage(CImage* image);
    CImage* Image() const { return target; }
    CFontScanner* Fonts() const { return fonts; }

    // The size the text takes, in target pixels: the sum of the characters'
    // widths, each measured alone, and the tallest character cell. 0, or 9
    // when the font or the context cannot be made.
    long Measure(long* width, unsigned long* height, const char* text, const CTextInfo& style);
    // Draws one character (its bytes up to a NUL) at (x, y) in target pixels,
    // on its baseline or with its cell's bottom on y, and gives its A, B and
    // C widths and their sum in target pixels. 0 or 9.
    long DrawGlyph(float* a, float* b, float* c, float* total, const char glyph[4], float x, float y,
                   const CTextInfo* style, bool baseline, bool clearFirst);
    // The bitmap's coverage into the target's alpha at that opacity: a pixel
    // whose block has n of 16 bits set gets alpha (n x k) >> 12 with
    // k = opacity x 65280; a pixel with none keeps its alpha. With an odd
    // width the last column is left. 0, or 9 when the target cannot be held.
    long Downsample(float opacity);

    // The logical font the style draws with: the list's font at the style's
    // index (the style's face name when the index is outside the list),
    // with height -4 x size, weight 700 or 400, italic and underline.
    LOGFONTA FontFor(const CTextInfo& style) const;

    // The bitmap: its bits, bytes per row and rows (bottom row first).
    const unsigned char* Bits() const { return static_cast<const unsigned char*>(bits); }
    unsigned long Stride() const { return stride; }
    unsigned long Rows() const { return rows; }

private:
    void FreeBitmap_();

    unsigned char valid = 0;
    CImage* target = nullptr;
    unsigned char sharedFonts = 0;
    CMemBlock* info = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    short bitsPerPixel = 1;
    CFontScanner* fonts = nullptr;
    unsigned long stride = 0;
    unsigned long rows = 0;
};

// The shared text bitmap: one 2560 x 1920 one-bit section, top-down, black
// and white, made when the room system starts and freed at its teardown.
// 0, or 9 when the description or the section cannot be made.
long CreateMonoTextBitmap();
void DestroyMonoTextBitmap();
HBITMAP MonoTextBitmap();
