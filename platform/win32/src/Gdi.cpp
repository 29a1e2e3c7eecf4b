/*
 * Implements the GDI calls in software, on plain pixel memory. A handle is the address of a heap
 * record, and it counts as valid only while the registry lists it. A drawing call takes the state
 * lock, finds its DC, has SurfaceOf turn it into rows, a stride and a clip, writes pixels through
 * the helpers, and calls Touch so that the presenter learns what changed on a window. DIB input
 * passes through Describe, which checks the header, and SourcePixel, which yields 0x00RRGGBB.
 * Callers' COLORREFs hold red in the low byte and are converted before they reach a surface.
 */
#include "DCDrawing.h"
#include "Dib.h"
#include "FontEngine.h"
#include "Presenter.h"
#include "Printing.h"
#include "WindowSystem.h"

#include "win32/Win32CodePages.h"
#include "win32/Win32Errors.h"
#include "win32/Win32Fonts.h"
#include "win32/Win32Gdi.h"
#include "win32/Win32Input.h"
#include "win32/Win32Resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace win32 {

// The kind decides where SurfaceOf finds the pixels. A Screen DC has no surface, so drawing on it
// changes nothing; GetPixel reads it from the presenter instead.
enum class DCKind { Window, Memory, Screen, Printer };
enum class ObjKind { Bitmap = 7, Brush = 2, Pen = 1, Font = 6, Palette = 5 };

// One record serves all kinds of object, and only the fields of its kind mean anything. The
// registry lists it from NewObj until DeleteObject frees it.
struct GdiObject {
    uint32_t magic = 0x47444930;
    ObjKind kind = ObjKind::Brush;
    // Stock objects are shared: DeleteObject reports success but keeps them, and a stock bitmap
    // may be in several DCs at once.
    bool stock = false;
    // Bitmaps: bits point at row 0 of memory; rows top-down unless bottomUp.
    int width = 0, height = 0, bpp = 32;
    // When set, the first row in memory is the bottom row of the picture, as in a DIB with a
    // positive height.
    bool bottomUp = false;
    // Bytes per row, rounded up to a multiple of four.
    size_t stride = 0;
    // CreateDIBSection and GetObjectA hand out the address of these bytes, so the vector must not
    // be resized while the bitmap lives.
    std::vector<uint8_t> memory;
    // Filled by CreateDIBSection for depths up to 8 bits. Empty on a 1-bit bitmap means black and
    // white.
    std::vector<RGBQUAD> palette;
    // The DC that holds this bitmap, null for a stock one. While it is set, DeleteObject refuses
    // and no other DC can select the bitmap.
    DeviceContext* selectedIn = nullptr;
    // Brushes.
    COLORREF color = 0;
    // FillRect with a hollow brush succeeds without painting.
    bool hollow = false;
    // Fonts.
    LOGFONTA logfont{};
};

// The drawing state behind an HDC. It starts with these defaults; a DC kept by its window carries
// changes over from one GetDC to the next.
struct DeviceContext {
    uint32_t magic = 0x44435F5F;
    DCKind kind = DCKind::Screen;
    // Becomes null when the window goes away while a caller still holds the DC; such a DC then has
    // no surface.
    HWND window = nullptr;
    // The DC belongs to its window: ReleaseDC leaves it alone, DeleteDC refuses it, and
    // ReleaseWindowDCs frees it.
    bool own = false;
    GdiObject* bitmap = nullptr;
    CPrintJob* printJob = nullptr;  // owned by a printer DC
    // Null until something is first selected; SelectObject then reports the stock default as the
    // previous object.
    HGDIOBJ brush = nullptr, pen = nullptr, font = nullptr, palette = nullptr;
    // Both colours are COLORREFs, 0x00BBGGRR, and pass through FromColorRef on their way to
    // pixels.
    COLORREF bk = 0xFFFFFF, text = 0;
    int bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
    // Set by BeginPaint and cleared by EndPaint; SurfaceOf applies clip only in between.
    bool paintClip = false;
    RECT clip{};  // client coordinates, while painting
};

namespace {

// The live handles and the depth the screen claims to have. It has no lock of its own: callers
// hold the state lock.
struct Registry {
    std::unordered_set<DeviceContext*> dcs;
    std::unordered_set<GdiObject*> objects;
    int screenDepth = 0;
};

// The registry is never deleted, so it can still be used while static objects are destroyed at
// exit.
Registry& R()
{
    static auto* r = new Registry;
    return *r;
}

// Looks the address up without reading through it, so a stale or invented handle gives null
// instead of a bad read.
DeviceContext* FindDC(HDC h)
{
    auto* dc = reinterpret_cast<DeviceContext*>(h);
    return R().dcs.count(dc) ? dc : nullptr;
}

GdiObject* FindObj(HGDIOBJ h)
{
    auto* o = reinterpret_cast<GdiObject*>(h);
    return R().objects.count(o) ? o : nullptr;
}

// The caller must hold the state lock. The new DC lives until ReleaseDC, DeleteDC or
// ReleaseWindowDCs removes it.
HDC NewDC(DCKind kind, HWND window)
{
    auto* dc = new DeviceContext;
    dc->kind = kind;
    dc->window = window;
    R().dcs.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

GdiObject* NewObj(ObjKind kind)
{
    auto* o = new GdiObject;
    o->kind = kind;
    R().objects.insert(o);
    return o;
}

HGDIOBJ AsHandle(GdiObject* o) { return reinterpret_cast<HGDIOBJ>(o); }

// Makes each stock object on first request and returns the same record afterwards, so its handle
// can be compared. An index outside 0 to 15 gives null.
GdiObject* StockObject(int index)
{
    static GdiObject* stock[16] = {};
    if (index < 0 || index >= 16)
        return nullptr;
    if (!stock[index]) {
        static const COLORREF greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        GdiObject* o;
        // The tests lean on the order of the stock constants: brushes 0 to 5, pens up to 8, the
        // palette at 15, and whatever is left is a font. Index 3, for example, takes greys[3],
        // 0x404040.
        if (index <= NULL_BRUSH) {
            o = NewObj(ObjKind::Brush);
            o->hollow = index == NULL_BRUSH;
            o->color = index < NULL_BRUSH ? greys[index] : 0;
        } else if (index <= NULL_PEN) {
            o = NewObj(ObjKind::Pen);
            o->color = index == WHITE_PEN ? 0xFFFFFF : 0;
        } else if (index == DEFAULT_PALETTE) {
            o = NewObj(ObjKind::Palette);
        } else {
            o = NewObj(ObjKind::Font);
            o->logfont = fonts::SystemFont();
        }
        o->stock = true;
        stock[index] = o;
    }
    return stock[index];
}

// The 1x1 bitmap that a new memory DC holds.
GdiObject* DefaultBitmap()
{
    // Built once and shared by new memory DCs, which works because stock bitmaps are exempt from
    // the rule of one DC at a time.
    static GdiObject* bitmap = [] {
        GdiObject* o = NewObj(ObjKind::Bitmap);
        o->stock = true;
        o->width = o->height = 1;
        o->bpp = 1;
        // One pixel of one bit still takes a whole four-byte row.
        o->stride = 4;
        o->memory.assign(4, 0);
        return o;
    }();
    return bitmap;
}

// A depth of 0 in the registry means none was set, and 32 is reported.
int ScreenDepth() { return R().screenDepth > 0 ? R().screenDepth : 32; }

// Where a DC draws: 1-, 24- or 32-bit rows, and the clip in surface
// coordinates. A 1-bit surface takes each colour as the nearer of its two
// palette colours.
struct Surface {
    uint8_t* bits = nullptr;  // row 0 = top
    // Negative for bottom-up bitmaps, so that bits + stride * y finds row y from the top in either
    // order.
    ptrdiff_t stride = 0;
    int width = 0, height = 0, bpp = 32;
    uint32_t colours[2] = {0, 0xFFFFFF};
    RECT clip{};
    // Only a window's surface has changes to report to the presenter.
    bool window = false;
    POINT origin{};  // a window's client area on the desktop
};

// Returns false when there is nothing to draw on: a window that is gone or has no pixels, a bitmap
// of another depth such as 8 or 16, a printer page that cannot be had, a screen DC, or an empty
// clip. The pointers in s belong to the window, bitmap or print job, so they hold only while the
// state lock is held.
bool SurfaceOf(DeviceContext* dc, Surface& s)
{
    if (dc->kind == DCKind::Window) {
        Window* w = Find(dc->window);
        if (!w || w->fb.Empty())
            return false;
        s.bits = reinterpret_cast<uint8_t*>(w->fb.Data());
        s.stride = ptrdiff_t(w->fb.width) * 4;
        s.width = w->fb.width;
        s.height = w->fb.height;
        s.bpp = 32;
        s.window = true;
        RECT c = ClientRectScreen(*w);
        s.origin = POINT{c.left, c.top};
    } else if (dc->kind == DCKind::Memory && dc->bitmap &&
               (dc->bitmap->bpp == 32 || dc->bitmap->bpp == 24 || dc->bitmap->bpp == 1)) {
        GdiObject* b = dc->bitmap;
        s.width = b->width;
        s.height = b->height;
        s.bpp = b->bpp;
        if (b->bpp == 1) {
            // Without a colour table a monochrome bitmap is black and white.
            for (size_t i = 0; i < 2 && i < b->palette.size(); ++i) {
                const RGBQUAD& q = b->palette[i];
                s.colours[i] = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            }
        }
        // With 3 rows of 8 bytes, bits starts at memory + 16 and the stride is -8, so y = 2 lands
        // on memory + 0, the bottom row.
        if (b->bottomUp) {
            s.bits = b->memory.data() + b->stride * size_t(b->height - 1);
            s.stride = -ptrdiff_t(b->stride);
        } else {
            s.bits = b->memory.data();
            s.stride = ptrdiff_t(b->stride);
        }
    } else if (dc->kind == DCKind::Printer) {
        if (!PrintJobPage(dc->printJob, s.bits, s.stride, s.width, s.height))
            return false;
        s.bpp = 32;
    } else {
        return false;
    }
    s.clip = RECT{0, 0, s.width, s.height};
    // An empty update rectangle makes the clip empty, so a paint with nothing to update draws
    // nothing.
    if (dc->paintClip)
        IntersectRect(&s.clip, &s.clip, &dc->clip);
    return !IsRectEmpty(&s.clip);
}

// The squared distance between two colours over their three channels. At most 3 * 255 * 255 =
// 195075, so it fits an int.
int Distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

// Checks no bounds: callers clip x and y to the surface first.
inline void Put(const Surface& s, int x, int y, uint32_t rgb)
{
    uint8_t* row = s.bits + s.stride * y;
    if (s.bpp == 1) {
        // The leftmost pixel is the high bit of its byte: x = 10 is byte 1, mask 0x20.
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        // A tie goes to colour 0. With black and white, 0x808080 is nearer to white (48387 against
        // 49152) and 0x7F7F7F nearer to black.
        if (Distance(rgb, s.colours[1]) < Distance(rgb, s.colours[0]))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
    } else if (s.bpp == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = rgb & 0xFFFFFF;
    } else {
        // 24-bit rows store blue first, then green, then red.
        uint8_t* p = row + size_t(x) * 3;
        p[0] = uint8_t(rgb);
        p[1] = uint8_t(rgb >> 8);
        p[2] = uint8_t(rgb >> 16);
    }
}

// The reverse of Put, with the same need for clipped coordinates. The top byte of the result is
// always 0, which BitBlt relies on for its marker. A 1-bit surface gives back the palette colour,
// not the colour once drawn.
inline uint32_t Get(const Surface& s, int x, int y)
{
    const uint8_t* row = s.bits + s.stride * y;
    if (s.bpp == 1)
        return s.colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
    if (s.bpp == 32)
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    const uint8_t* p = row + size_t(x) * 3;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

// Swaps red and blue: the COLORREF 0x0000FF, pure red, becomes the pixel 0xFF0000.
uint32_t FromColorRef(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Right and bottom are exclusive. The clip applied here is what keeps the writes within the
// surface.
void Fill(const Surface& s, RECT r, uint32_t rgb)
{
    if (!IntersectRect(&r, &r, &s.clip))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        if (s.bpp == 32) {
            auto* row = reinterpret_cast<uint32_t*>(s.bits + s.stride * y);
            std::fill(row + r.left, row + r.right, rgb & 0xFFFFFF);
        } else {
            for (int x = r.left; x < r.right; ++x)
                Put(s, x, y, rgb);
        }
    }
}

// The position of a mask's lowest set bit: 0x03E0 gives 5. A zero mask gives 0.
int LowBit(uint32_t m)
{
    int n = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        ++n;
    }
    return n;
}

// Each m & (m - 1) clears the lowest set bit, so the loop runs once per set bit: 0x03E0 gives 5.
int BitCount(uint32_t m)
{
    int n = 0;
    for (; m; m &= m - 1)
        ++n;
    return n;
}

}  // namespace

// Checks a DIB header and works out its layout in d. The pixels are not read, so bits may be null
// and be filled in later, as LoadBitmapA does. For up to 8 bits a pixel d.palette points into
// info, so info must outlive d. The function cannot know how many bytes follow the header: the
// caller must make sure the colour table or masks are there.
bool Describe(const BITMAPINFO* info, const void* bits, DibSource& d)
{
    if (!info)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because its absolute value does not fit an int. The limit of 0x40000 on
    // each side keeps stride times height at 2^38 or less, within 64-bit arithmetic.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > 0x40000 ||
        std::abs(h.biHeight) > 0x40000)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Compressed formats are refused; explicit masks are taken only for 16 and 32 bits.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    d.bits = static_cast<const uint8_t*>(bits);
    d.width = h.biWidth;
    d.height = std::abs(h.biHeight);
    d.bottomUp = h.biHeight > 0;
    d.bpp = h.biBitCount;
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 3
    // words, 12 bytes.
    d.stride = ((size_t(h.biBitCount) * size_t(h.biWidth) + 31) / 32) * 4;
    // The header's own size, not that of the struct, says where the table begins, since longer
    // headers exist.
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (h.biBitCount <= 8) {
        uint32_t max = 1u << h.biBitCount;
        // A count of 0 or one too large means the full table: at 8 bits, 16 gives 16 entries,
        // while 0 and 300 both give 256.
        d.paletteSize = h.biClrUsed && h.biClrUsed < max ? h.biClrUsed : max;
        d.palette = reinterpret_cast<const RGBQUAD*>(after);
    } else if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(d.masks, after, sizeof d.masks);
    } else if (h.biBitCount == 16) {
        // Without explicit masks a 16-bit pixel is 5-5-5, red highest.
        d.masks[0] = 0x7C00;
        d.masks[1] = 0x03E0;
        d.masks[2] = 0x001F;
    }
    for (int i = 0; i < 3; ++i) {
        // Channel needs each mask's position and width: 0x7C00 gives shift 10 and width 5. A width
        // of 0 on a 32-bit image tells SourcePixel and Stretch that its pixels are plain
        // 0x00RRGGBB.
        d.shifts[i] = LowBit(d.masks[i]);
        d.widths[i] = BitCount(d.masks[i]);
    }
    return true;
}

namespace {

// Extracts channel i of a masked pixel and scales it to 0..255. A channel with no mask reads as 0.
uint32_t Channel(uint32_t v, const DibSource& d, int i)
{
    if (!d.widths[i])
        return 0;
    uint32_t c = (v & d.masks[i]) >> d.shifts[i];
    int w = std::min(d.widths[i], 8);
    // A field wider than 8 bits keeps its top 8: a 10-bit 1023 becomes 255.
    c >>= d.widths[i] - w;
    // Scales with rounding so that the largest value reaches 255: for 5 bits, 31 gives 7920 / 31 =
    // 255 and 16 gives 4095 / 31 = 132.
    return w == 8 ? c : (c * 255 + ((1u << w) - 1) / 2) / ((1u << w) - 1);
}

// A DIB's 32-bit pixel, read byte by byte: pixels follow a header of any
// size (41 bytes, say) and need not be aligned for a 32-bit load.
uint32_t Pixel32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

// The colour 0x00RRGGBB of source pixel (x, y), y counted from the top.
uint32_t SourcePixel(const DibSource& d, int x, int y)
{
    // Neither x nor y is checked here; callers keep them within the image. In a bottom-up DIB the
    // top row is the last in memory.
    const uint8_t* row = d.bits + d.stride * size_t(d.bottomUp ? d.height - 1 - y : y);
    switch (d.bpp) {
    case 32:
    case 16: {
        uint32_t v = d.bpp == 32 ? Pixel32(row + size_t(x) * 4)
                                 : uint32_t(row[size_t(x) * 2] | (row[size_t(x) * 2 + 1] << 8));
        // Without masks the word already has the wanted order, and only its top byte must go.
        if (d.bpp == 32 && !d.widths[0])
            return v & 0xFFFFFF;
        return (Channel(v, d, 0) << 16) | (Channel(v, d, 1) << 8) | Channel(v, d, 2);
    }
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    default: {
        // Pixels are packed from the high bits down. At 4 bits, x = 2 is the high half of byte 1
        // (shift 4) and x = 3 its low half (shift 0).
        int perByte = 8 / d.bpp;
        int shift = 8 - d.bpp * (1 + x % perByte);
        uint32_t index = (row[x / perByte] >> shift) & ((1u << d.bpp) - 1);
        // A short colour table may have no entry for the index; such a pixel is black, and nothing
        // is read past the table.
        if (index >= d.paletteSize)
            return 0;
        const RGBQUAD& q = d.palette[index];
        return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    }
    }
}

namespace {

// Tells the presenter what a drawing changed on a window.
void Touch(const Surface& s, RECT drawn)
{
    // Bitmaps and printer pages are not on the desktop, so they report nothing, nor does a drawing
    // that falls wholly outside the clip.
    if (!s.window || !IntersectRect(&drawn, &drawn, &s.clip))
        return;
    // From client to desktop coordinates: with the client area at (100, 50), the rectangle
    // 0,0,10,10 becomes 100,50,110,60.
    OffsetRect(&drawn, s.origin.x, s.origin.y);
    ScreenDrawn(drawn);
}

// Draws source rows/columns of a DIB scaled onto a surface (nearest pixel).
// Source coordinates are top-down here.
void Stretch(const Surface& s, int xD, int yD, int wD, int hD, const DibSource& d, int xS, int yS, int wS, int hS)
{
    // Mirroring is worked out before the signs are removed. Negative extents on both sides cancel
    // out.
    bool mirrorX = (wD < 0) != (wS < 0), mirrorY = (hD < 0) != (hS < 0);
    // A negative extent runs back from its start: xD = 10 with wD = -4 becomes xD = 6 with wD = 4.
    if (wD < 0) { xD += wD; wD = -wD; }
    if (hD < 0) { yD += hD; hD = -hD; }
    if (wS < 0) { xS += wS; wS = -wS; }
    if (hS < 0) { yS += hS; hS = -hS; }
    // A zero extent draws nothing, and the divisions by hD and wD below depend on this test.
    if (!wD || !hD || !wS || !hS)
        return;
    RECT r{xD, yD, xD + wD, yD + hD};
    if (!IntersectRect(&r, &r, &s.clip))
        return;
    bool oneToOne = wD == wS && hD == hS && !mirrorX && !mirrorY;
    for (int y = r.top; y < r.bottom; ++y) {
        // Counted from the unclipped top, so clipping hides rows without shifting the scale; 64
        // bits hold the product with hS.
        int64_t oy = y - yD;
        if (mirrorY)
            oy = hD - 1 - oy;
        // Drawing 2 source rows onto 4 maps offsets 0, 1, 2, 3 to rows 0, 0, 1, 1.
        int sy = yS + int(oy * hS / hD);
        // Destination rows that fall outside the source keep what they had; columns are treated
        // the same way below.
        if (sy < 0 || sy >= d.height)
            continue;
        // An unscaled 32-bit copy without masks skips the per-pixel path. Its result must stay the
        // same as that of the general loop below.
        if (oneToOne && d.bpp == 32 && !d.widths[0] && s.bpp == 32) {
            // The columns whose source lies within the image: with xD = 10, xS = 3 and a width of
            // 8, x runs from 7 to 14, then is cut to the clip.
            int x0 = std::max<int>(r.left, xD - xS), x1 = std::min<int>(r.right, xD - xS + d.width);
            if (x0 >= x1)
                continue;
            const uint8_t* src = d.bits + d.stride * size_t(d.bottomUp ? d.height - 1 - sy : sy) + size_t(x0 + xS - xD) * 4;
            auto* dst = reinterpret_cast<uint32_t*>(s.bits + s.stride * y) + x0;
            // Whole words, loaded unaligned, in a loop the compiler vectorises:
            // a full-screen frame crosses here every time it is shown.
            for (int i = 0, n = x1 - x0; i < n; ++i) {
                uint32_t v;
                std::memcpy(&v, src + size_t(i) * 4, 4);
                dst[i] = v & 0xFFFFFFu;
            }
            continue;
        }
        for (int x = r.left; x < r.right; ++x) {
            int64_t ox = x - xD;
            if (mirrorX)
                ox = wD - 1 - ox;
            int sx = xS + int(ox * wS / wD);
            if (sx < 0 || sx >= d.width)
                continue;
            Put(s, x, y, SourcePixel(d, sx, sy));
        }
    }
    Touch(s, r);
}

// The caller holds the state lock and has bounded the size, both sides at least 1. The pixels
// start as zeros.
GdiObject* NewBitmap(int width, int height, int bpp, bool bottomUp)
{
    size_t stride = ((size_t(bpp) * size_t(width) + 31) / 32) * 4;
    GdiObject* o = NewObj(ObjKind::Bitmap);
    o->width = width;
    o->height = height;
    o->bpp = bpp;
    o->bottomUp = bottomUp;
    o->stride = stride;
    o->memory.assign(stride * size_t(height), 0);
    return o;
}

// The DC's logical font: its selected font, or the system font.
LOGFONTA FontOf_(DeviceContext* dc)
{
    // A DC with nothing selected has a null font, which the registry does not list, so it gets the
    // system font.
    GdiObject* o = FindObj(dc->font);
    return o && o->kind == ObjKind::Font ? o->logfont : fonts::SystemFont();
}

// Gives one code for each byte, so codes[i] and the caller's dx[i] belong to the same character.
std::vector<uint32_t> Decode_(const char* text, int count)
{
    std::vector<uint32_t> codes;
    codes.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        codes.push_back(Win32UnicodeFromAnsi(static_cast<unsigned char>(text[i])));
    return codes;
}

// Lays the run's coverage onto the surface in the colour, a coverage of 255
// giving the colour itself.
RECT Coverage_(const Surface& s, const Win32TextRun& run, int penX, int baseline, uint32_t rgb)
{
    // The run's left and top are offsets from the pen on the baseline, so a negative top lies
    // above the baseline.
    RECT r{penX + run.left, baseline + run.top, penX + run.left + run.width, baseline + run.top + run.height};
    RECT c;
    if (!IntersectRect(&c, &r, &s.clip))
        return RECT{};
    const int cr = int((rgb >> 16) & 0xFF), cg = int((rgb >> 8) & 0xFF), cb = int(rgb & 0xFF);
    for (int y = c.top; y < c.bottom; ++y) {
        // Rows and columns are counted from the unclipped box r, so a clipped glyph loses its edge
        // and does not shift.
        const uint8_t* cov = run.coverage.data() + size_t(y - r.top) * size_t(run.width);
        for (int x = c.left; x < c.right; ++x) {
            int a = cov[x - r.left];
            if (!a)
                continue;
            uint32_t d = Get(s, x, y);
            int dr = int((d >> 16) & 0xFF), dg = int((d >> 8) & 0xFF), db = int(d & 0xFF);
            // Blends with rounding: white over black at a coverage of 128 gives (32640 + 127) /
            // 255 = 128, and at 255 the text's colour comes out exactly.
            dr = (dr * (255 - a) + cr * a + 127) / 255;
            dg = (dg * (255 - a) + cg * a + 127) / 255;
            db = (db * (255 - a) + cb * a + 127) / 255;
            Put(s, x, y, uint32_t(dr << 16 | dg << 8 | db));
        }
    }
    // The clipped box, so that the caller can tell the presenter how far the ink may reach.
    return c;
}

// The glyphs of an ANSI text at the DC's reference point, in its text
// alignment; opaque fills the text's cell with the background colour first.
void DrawText_(DeviceContext* dc, const Surface& s, int x, int y, const char* text, int count, const INT* dx,
               bool opaque)
{
    // The whole text is measured before anything is drawn, because alignment needs its full
    // advance and the line's ascent and descent.
    const LOGFONTA font = FontOf_(dc);
    std::vector<uint32_t> codes = Decode_(text, count);
    Win32TextRun whole;
    if (!fonts::Measure(font, codes.data(), codes.size(), whole))
        return;
    int advance = whole.advance;
    // The caller's spacing replaces the font's advances: dx of 8, 8, 6 makes the text 22 wide.
    if (dx) {
        advance = 0;
        for (int i = 0; i < count; ++i)
            advance += dx[i];
    }
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM, so the masked
    // values must be compared whole, not tested bit by bit.
    UINT h = dc->textAlign & (TA_CENTER | TA_RIGHT);
    // With x = 100 and an advance of 22 the pen starts at 89 for centred, 78 for right-aligned and
    // 100 for left-aligned text.
    int penX = h == TA_CENTER ? x - advance / 2 : h == TA_RIGHT ? x - advance : x;
    UINT v = dc->textAlign & TA_BASELINE;
    // With y = 50, an ascent of 12 and a descent of 3 the baseline is 62 for top, 47 for bottom
    // and 50 for baseline alignment.
    int baseline = v == TA_BASELINE ? y : v == TA_BOTTOM ? y - whole.descent : y + whole.ascent;
    RECT drawn{};
    if (opaque) {
        drawn = RECT{penX, baseline - whole.ascent, penX + advance, baseline + whole.descent};
        Fill(s, drawn, FromColorRef(dc->bk));
    }
    // UnionRect ignores empty rectangles, so a glyph that was clipped away adds nothing to the
    // area reported.
    auto add = [&](const RECT& r) { UnionRect(&drawn, &drawn, &r); };
    // GDI draws into a monochrome bitmap without antialiasing.
    const bool mono = font.lfQuality == NONANTIALIASED_QUALITY || s.bpp == 1;
    const uint32_t rgb = FromColorRef(dc->text);
    if (!dx) {
        Win32TextRun run;
        if (fonts::Render(font, codes.data(), codes.size(), mono, run))
            add(Coverage_(s, run, penX, baseline, rgb));
    } else {
        // With explicit spacing each glyph is rendered alone at its own pen position. The pen
        // moves on even when a glyph cannot be rendered, so later ones stay in place.
        int pen = penX;
        for (int i = 0; i < count; ++i) {
            Win32TextRun run;
            if (fonts::Render(font, &codes[size_t(i)], 1, mono, run))
                add(Coverage_(s, run, pen, baseline, rgb));
            pen += dx[i];
        }
    }
    Touch(s, drawn);
}

}  // namespace

// Lets draw work on any DC as top-down 32-bit pixels. The state lock is held during the call, so
// draw must not wait for a thread that needs it. With nothing to draw on, the result is true and
// draw is not called.
bool DrawOnDC(HDC h, const std::function<bool(const SDrawTarget&)>& draw)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Surface s;
    if (!SurfaceOf(dc, s))
        return true;
    SDrawTarget t;
    t.width = s.width;
    t.height = s.height;
    t.clip = s.clip;
    bool ok;
    // Only top-down 32-bit rows can be lent as they are. Other layouts are copied out, drawn on
    // and written back.
    if (s.bpp == 32 && s.stride > 0) {
        t.pixels = s.bits;
        t.stride = int(s.stride);
        ok = draw(t);
    } else {
        // The copy covers the whole surface, not only the clip, so that coordinates mean the same
        // on both paths. The write-back covers it too, so draw itself has to respect t.clip.
        std::vector<uint32_t> copy(size_t(s.width) * size_t(s.height));
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                copy[size_t(y) * size_t(s.width) + size_t(x)] = Get(s, x, y);
        t.pixels = reinterpret_cast<uint8_t*>(copy.data());
        t.stride = s.width * 4;
        ok = draw(t);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                Put(s, x, y, copy[size_t(y) * size_t(s.width) + size_t(x)]);
    }
    // Reported even when draw returns false, since it may have changed pixels before it failed.
    Touch(s, s.clip);
    return ok;
}

// Cuts the DCs loose from a window that is going away. Its own DC is freed; DCs that callers still
// hold stay valid handles without a window, to be released as usual.
void ReleaseWindowDCs(Window& w)
{
    // Collected first and erased afterwards, because erasing an element would invalidate the
    // iterator of the loop over the set.
    std::vector<DeviceContext*> doomed;
    for (DeviceContext* dc : R().dcs) {
        if (dc->window != Handle(&w))
            continue;
        if (dc->own)
            doomed.push_back(dc);
        else
            dc->window = nullptr;  // a stale DC draws nothing
    }
    for (DeviceContext* dc : doomed) {
        if (dc->bitmap)
            dc->bitmap->selectedIn = nullptr;
        R().dcs.erase(dc);
        delete dc;
    }
    w.ownDC = nullptr;
}

}  // namespace win32

using namespace win32;

// A null window gives a screen DC. Other DCs are made afresh with default colours and objects, and
// the caller returns each through ReleaseDC.
HDC GetDC(HWND window)
{
    Guard g(StateLock());
    if (!window)
        return NewDC(DCKind::Screen, nullptr);
    Window* w = Find(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Windows of these classes keep a single DC, made on first use, so what is selected into it
    // survives ReleaseDC. CS_CLASSDC gets one for each window too.
    if (w->cls->info.style & (CS_OWNDC | CS_CLASSDC)) {
        if (!w->ownDC) {
            HDC h = NewDC(DCKind::Window, window);
            w->ownDC = FindDC(h);
            w->ownDC->own = true;
        }
        return reinterpret_cast<HDC>(w->ownDC);
    }
    return NewDC(DCKind::Window, window);
}

HDC GetWindowDC(HWND window)
{
    // The frame is drawn by the presenter: the window's own pixels are its client's.
    return GetDC(window);
}

// A DC with pixels is read under the lock. For a screen DC the lock is let go first, and
// ComposedPixel supplies the colour.
COLORREF GetPixel(HDC h, int x, int y)
{
    bool screen = false;
    uint32_t rgb = 0;
    {
        Guard g(StateLock());
        DeviceContext* dc = FindDC(h);
        if (!dc)
            return CLR_INVALID;
        if (dc->kind == DCKind::Screen) {
            screen = true;
        } else {
            Surface s;
            // The coordinates are tested against the surface, not the clip: a pixel outside the
            // update rectangle can still be read during a paint.
            if (!SurfaceOf(dc, s) || x < 0 || y < 0 || x >= s.width || y >= s.height)
                return CLR_INVALID;
            rgb = Get(s, x, y);
        }
    }
    if (screen && !ComposedPixel(x, y, rgb))
        return CLR_INVALID;
    return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

// Memory DCs are refused, as DeleteDC frees those. A DC owned by its window counts as released but
// keeps its state.
int ReleaseDC(HWND, HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || dc->kind == DCKind::Memory)
        return 0;
    if (dc->own)
        return 1;
    R().dcs.erase(dc);
    delete dc;
    return 1;
}

// Null for DCs that have no window, as well as for an unknown handle.
HWND WindowFromDC(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc ? dc->window : nullptr;
}

// Hands out a DC clipped to the window's update rectangle, marks the window as valid and has it
// erase its background. It must be paired with EndPaint, which lifts the clip and releases the DC.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint)
        return nullptr;
    std::memset(paint, 0, sizeof *paint);
    HDC dc = GetDC(window);
    if (!dc)
        return nullptr;
    bool erase;
    {
        Guard g(StateLock());
        Window* w = Find(window);
        DeviceContext* d = FindDC(dc);
        if (!w || !d)
            return nullptr;
        // The rectangle and the erase flag are read before ValidateAll resets the window's update
        // state. A window with nothing to update gets an empty rectangle.
        paint->rcPaint = w->dirty ? w->update : RECT{};
        erase = w->dirty && w->erase;
        ValidateAll(*w);
        d->paintClip = true;
        d->clip = paint->rcPaint;
    }
    paint->hdc = dc;
    // Sent after the lock is released, because the window procedure runs here and draws with the
    // DC. The clip is already set, so erasing stays within the update rectangle. fErase is TRUE
    // only when the procedure returned 0, which leaves the erasing to the caller.
    paint->fErase = erase ? (SendMessageA(window, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE) : FALSE;
    return dc;
}

// The clip is lifted before the release, because a DC owned by its window lives on and would keep
// the old clip.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    {
        Guard g(StateLock());
        if (DeviceContext* d = FindDC(paint->hdc))
            d->paintClip = false;
    }
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

// Returns the previous colour. Keeping only 24 bits means a stored colour can never equal
// CLR_INVALID, the failure value.
COLORREF SetBkColor(HDC h, COLORREF color)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->bk;
    dc->bk = color & 0xFFFFFF;
    return old;
}

COLORREF GetBkColor(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc ? dc->bk : CLR_INVALID;
}

COLORREF SetTextColor(HDC h, COLORREF color)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->text;
    dc->text = color & 0xFFFFFF;
    return old;
}

COLORREF GetTextColor(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc ? dc->text : CLR_INVALID;
}

// Returns the previous mode. 0 is neither mode, so it marks a bad DC or a bad mode, and the DC
// then stays as it was.
int SetBkMode(HDC h, int mode)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

int GetBkMode(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc ? dc->bkMode : 0;
}

// Fills the rectangle first if asked, then draws the text over it. Text that cannot be seen still
// counts as success; only a bad DC fails.
BOOL ExtTextOutA(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Surface s;
    bool drawable = SurfaceOf(dc, s);
    // Done before the test for text, so a call with ETO_OPAQUE and no characters works as a plain
    // rectangle fill.
    if (drawable && (options & ETO_OPAQUE) && rect) {
        Fill(s, *rect, FromColorRef(dc->bk));
        Touch(s, *rect);
    }
    if (!text || count == 0)
        return TRUE;
    if (!drawable)
        return TRUE;
    // Narrows only this call's copy of the clip; the DC is unchanged.
    if ((options & ETO_CLIPPED) && rect && !IntersectRect(&s.clip, &s.clip, rect))
        return TRUE;
    // With ETO_OPAQUE the text's own cell is not filled, whatever the background mode.
    DrawText_(dc, s, x, y, text, int(count), dx, !(options & ETO_OPAQUE) && dc->bkMode == OPAQUE);
    return TRUE;
}

// Null text or a count of 0 succeeds and draws nothing; a negative count is an error.
BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int count)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || count < 0) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Surface s;
    if (text && count > 0 && SurfaceOf(dc, s))
        DrawText_(dc, s, x, y, text, count, nullptr, dc->bkMode == OPAQUE);
    return TRUE;
}

// Stores the flags unchecked and returns the old ones. DrawText_ reads only the horizontal and
// vertical alignment bits.
UINT SetTextAlign(HDC h, UINT align)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc)
        return UINT(GDI_ERROR);
    UINT old = dc->textAlign;
    dc->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc ? dc->textAlign : UINT(GDI_ERROR);
}

// The width is the pen's advance, not the extent of the ink, and the height is the line's ascent
// plus descent. Null text is accepted only with a count of 0.
BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int count, SIZE* size)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || !size || count < 0 || (count > 0 && !text)) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<uint32_t> codes = Decode_(text, count);
    Win32TextRun run;
    if (!fonts::Measure(FontOf_(dc), codes.data(), codes.size(), run))
        return FALSE;
    size->cx = run.advance;
    size->cy = run.ascent + run.descent;
    return TRUE;
}

// Writes last - first + 1 entries, so widths must have that much room. The font is copied under
// the lock and measured after it is released. A failure midway leaves the earlier entries written.
BOOL GetCharABCWidthsA(HDC h, UINT first, UINT last, ABC* widths)
{
    LOGFONTA font;
    {
        Guard g(StateLock());
        DeviceContext* dc = FindDC(h);
        if (!dc || !widths || last < first || last - first > 0xFFFF) {
            SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            return FALSE;
        }
        font = FontOf_(dc);
    }
    // The end is tested after the work, because ++code would wrap to 0 if last were the largest
    // UINT, and a test of code <= last would never fail.
    for (UINT code = first;; ++code) {
        uint32_t unicode;
        if (code <= 0xFF) {
            unicode = Win32UnicodeFromAnsi(static_cast<unsigned char>(code));
        } else {
            // A code above 0xFF is a two-byte character, lead byte first: 0x8140 becomes 0x81,
            // 0x40. Unless the pair converts to exactly one wide character, '?' is measured.
            const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
            WCHAR wide[2] = {};
            unicode = MultiByteToWideChar(CP_ACP, 0, bytes, 2, wide, 2) == 1 ? uint32_t(wide[0]) : uint32_t('?');
        }
        int a = 0, b = 0, c = 0;
        if (!fonts::CharWidths(font, unicode, a, b, c))
            return FALSE;
        widths[code - first] = ABC{a, UINT(b), c};
        if (code == last)
            break;
    }
    return TRUE;
}

// Calls proc once for each matching family and stops when it returns 0. The result is the last
// value proc returned, or 1 if no family matched. The name must match exactly, including case; a
// null family means all of them.
int EnumFontFamiliesA(HDC h, LPCSTR family, FONTENUMPROCA proc, LPARAM data)
{
    {
        Guard g(StateLock());
        if (!FindDC(h) || !proc) {
            SetLastError(FindDC(h) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    // The procedure is called without the state lock: it draws and
    // measures with the fonts it is given.
    int result = 1;
    for (const std::string& name : fonts::OutlineFamilies()) {
        if (family && name != family)
            continue;
        LOGFONTA f{};
        f.lfHeight = 16;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = ANSI_CHARSET;
        f.lfOutPrecision = OUT_TT_PRECIS;
        f.lfQuality = DEFAULT_QUALITY;
        f.lfPitchAndFamily = VARIABLE_PITCH;
        std::memcpy(f.lfFaceName, name.c_str(), name.size() + 1);
        TEXTMETRICA tm{};
        tm.tmWeight = FW_NORMAL;
        // TMPF_FIXED_PITCH set means a variable pitch, as Windows has it.
        tm.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE;
        tm.tmCharSet = ANSI_CHARSET;
        result = proc(&f, &tm, TRUETYPE_FONTTYPE, data);
        if (result == 0)
            break;
    }
    return result;
}

// Derives the metrics by measuring two letters: the advance of x stands for the average width, and
// the wider of x and W for the maximum.
BOOL GetTextMetricsA(HDC h, TEXTMETRICA* metrics)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || !metrics) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const LOGFONTA font = FontOf_(dc);
    const uint32_t x = 'x', w = 'W';
    Win32TextRun run, wide;
    if (!fonts::Measure(font, &x, 1, run) || !fonts::Measure(font, &w, 1, wide))
        return FALSE;
    *metrics = TEXTMETRICA{};
    metrics->tmAscent = run.ascent;
    metrics->tmDescent = run.descent;
    metrics->tmHeight = run.ascent + run.descent;
    // A negative lfHeight asks for an em size, and the leading is what the line has beyond it: -16
    // with a height of 19 gives 3. A positive height asks for the whole cell and gives 0.
    metrics->tmInternalLeading = font.lfHeight < 0 ? std::max(0L, long(metrics->tmHeight + font.lfHeight)) : 0;
    metrics->tmExternalLeading = run.lineGap;
    metrics->tmAveCharWidth = run.advance;
    metrics->tmMaxCharWidth = std::max(run.advance, wide.advance);
    metrics->tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmItalic = font.lfItalic;
    metrics->tmUnderlined = font.lfUnderline;
    metrics->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    return TRUE;
}

// Reports the family of the face actually found, not the name asked for. For a five-letter name, a
// null face returns 6, the room needed with its terminator; a count of 4 copies three letters and
// returns 3.
int GetTextFaceA(HDC h, int count, LPSTR face)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc)
        return 0;
    std::string path, family;
    if (!fonts::FacePath(FontOf_(dc), path, family))
        return 0;
    if (!face)
        return int(family.size() + 1);
    if (count <= 0)
        return 0;
    // One place is kept for the terminator; the test of count above keeps count - 1 from going
    // negative.
    size_t n = std::min(family.size(), size_t(count - 1));
    std::memcpy(face, family.data(), n);
    face[n] = 0;
    return int(n);
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Guard g(StateLock());
    GdiObject* o = NewObj(ObjKind::Font);
    o->logfont = *font;
    // The caller's name may fill the array without a terminator, so the last byte is forced to 0.
    o->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
    return AsHandle(o);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONTA f{height, width, escapement, orientation, weight, BYTE(italic), BYTE(underline), BYTE(strikeOut),
               BYTE(charSet), BYTE(outPrecision), BYTE(clipPrecision), BYTE(quality), BYTE(pitchAndFamily), {}};
    // The array starts as zeros and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated. A null face leaves it empty.
    if (face)
        std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&f);
}

// Copies the logical font under the lock and measures without it, so the font may be deleted
// meanwhile. Null text is accepted only with a count of 0.
BOOL Win32MeasureText(HFONT font, const uint32_t* text, size_t count, Win32TextRun* run)
{
    LOGFONTA f;
    {
        Guard g(StateLock());
        GdiObject* o = FindObj(font);
        if (!o || o->kind != ObjKind::Font || !run || (count && !text))
            return FALSE;
        f = o->logfont;
    }
    return fonts::Measure(f, text, count, *run);
}

// Takes its copy of the font as Win32MeasureText does. A nonzero mono asks for coverage without
// antialiasing.
BOOL Win32RenderText(HFONT font, const uint32_t* text, size_t count, BOOL mono, Win32TextRun* run)
{
    LOGFONTA f;
    {
        Guard g(StateLock());
        GdiObject* o = FindObj(font);
        if (!o || o->kind != ObjKind::Font || !run || (count && !text))
            return FALSE;
        f = o->logfont;
    }
    return fonts::Render(f, text, count, mono != 0, *run);
}

// The path must fit with its terminator. If it does not, the call fails and writes nothing; the
// path is never cut short.
BOOL Win32FontFile(HFONT font, char* path, size_t size)
{
    LOGFONTA f;
    {
        Guard g(StateLock());
        GdiObject* o = FindObj(font);
        if (!o || o->kind != ObjKind::Font || !path || size == 0)
            return FALSE;
        f = o->logfont;
    }
    std::string file, family;
    if (!fonts::FacePath(f, file, family) || file.size() >= size)
        return FALSE;
    std::memcpy(path, file.c_str(), file.size() + 1);
    return TRUE;
}

// A fixed scheme, with values in COLORREF order: 0x808000 is blue and green at half strength, a
// teal. Indexes not listed are mid grey.
DWORD GetSysColor(int index)
{
    switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_BACKGROUND: return 0x808000;
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE: return 0xC0C0C0;
    default: return 0x808080;
    }
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    Guard g(StateLock());
    GdiObject* o = NewObj(ObjKind::Brush);
    o->color = color & 0xFFFFFF;
    return AsHandle(o);
}

HGDIOBJ GetStockObject(int index)
{
    Guard g(StateLock());
    GdiObject* o = StockObject(index);
    return o ? AsHandle(o) : nullptr;
}

// Returns 1 also when the DC has nothing to draw on; 0 is kept for bad arguments.
int FillRect(HDC h, const RECT* rect, HBRUSH brush)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || !rect || !brush)
        return 0;
    COLORREF color;
    // A small value is not a handle but a system colour index plus one: COLOR_WINDOW is 5, so a
    // brush of 6 fills with white.
    if (uintptr_t(brush) <= 31) {
        color = GetSysColor(int(uintptr_t(brush)) - 1);
    } else {
        GdiObject* o = FindObj(brush);
        if (!o || o->kind != ObjKind::Brush)
            return 0;
        if (o->hollow)
            return 1;
        color = o->color;
    }
    Surface s;
    if (SurfaceOf(dc, s)) {
        Fill(s, *rect, FromColorRef(color));
        Touch(s, *rect);
    }
    return 1;
}

// Printer DCs answer from their job; other kinds describe the screen.
int GetDeviceCaps(HDC h, int index)
{
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc)
        return 0;
    if (dc->kind == DCKind::Printer)
        return PrintJobDeviceCaps(dc->printJob, index);
    int depth = ScreenDepth();
    switch (index) {
    // This is the depth set through Win32SetScreenDepth. It changes only what is reported here:
    // window surfaces keep 32 bits.
    case BITSPIXEL: return depth;
    case PLANES: return 1;
    case HORZRES: return cx;
    case VERTRES: return cy;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case NUMCOLORS: return depth <= 8 ? 20 : -1;
    // At 8 bits this reports 256 palette entries; above 8 bits there is no palette and the size is
    // 0.
    case SIZEPALETTE: return depth <= 8 ? 1 << depth : 0;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHDIB | (depth <= 8 ? RC_PALETTE : 0);
    default: return 0;
    }
}

// Returns the number of source rows, also when nothing was visible; 0 means failure. The header is
// checked before the lock is taken, since that reads only the caller's memory.
int StretchDIBits(HDC h, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DibSource d;
    if (!bits || usage != DIB_RGB_COLORS || !Describe(info, bits, d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    Surface s;
    if (!SurfaceOf(dc, s)) {
        // A page that is not open, or whose raster cannot be had, takes nothing.
        if (dc->kind == DCKind::Printer) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        return std::abs(srcHeight);
    }
    if (rop == BLACKNESS || rop == WHITENESS) {
        // Negative extents are put in order: xDest = 10 with a width of -4 fills from 6 to 10.
        RECT r{std::min(xDest, xDest + destWidth), std::min(yDest, yDest + destHeight),
               std::max(xDest, xDest + destWidth), std::max(yDest, yDest + destHeight)};
        Fill(s, r, rop == BLACKNESS ? 0 : 0xFFFFFF);
        Touch(s, r);
        return std::abs(srcHeight);
    }
    // A bottom-up DIB's source rectangle is measured from its bottom row.
    int top = d.bottomUp ? d.height - (ySrc + srcHeight) : ySrc;
    // Stretch counts rows from the top. In an image of 100 rows, ySrc = 10 and srcHeight = 20
    // start at row 70. With srcHeight = -20 the start is 90, and Stretch turns that into the same
    // rows from 70, mirrored.
    if (d.bottomUp && srcHeight < 0)
        top = d.height - ySrc;
    Stretch(s, xDest, yDest, destWidth, destHeight, d, xSrc, top, srcWidth, srcHeight);
    return std::abs(srcHeight);
}

// Accepts only a whole image in one call: a start other than 0, or fewer scan lines than the
// header's height, returns 0. The copy is an unscaled StretchDIBits.
int SetDIBitsToDevice(HDC h, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info || startScan != 0 || scanLines < DWORD(std::abs(info->bmiHeader.biHeight)))
        return 0;
    int n = StretchDIBits(h, xDest, yDest, int(width), int(height), xSrc, ySrc, int(width), int(height), bits, info,
                          usage, SRCCOPY);
    return n ? int(scanLines) : 0;
}

// Having nothing to draw on at the destination is a success, while an unknown or unreadable source
// is a failure. Black and white fills come first because they need no source, so src may be null
// for them.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    Guard g(StateLock());
    DeviceContext* dd = FindDC(dest);
    if (!dd)
        return FALSE;
    Surface ds;
    if (!SurfaceOf(dd, ds))
        return TRUE;
    RECT r{x, y, x + width, y + height};
    if (rop == BLACKNESS || rop == WHITENESS) {
        Fill(ds, r, rop == BLACKNESS ? 0 : 0xFFFFFF);
        Touch(ds, r);
        return TRUE;
    }
    DeviceContext* sd = FindDC(src);
    Surface ss;
    if (!sd || !SurfaceOf(sd, ss))
        return FALSE;
    // Clipped before the copy, so only pixels that can be written are read and held in memory.
    if (!IntersectRect(&r, &r, &ds.clip))
        return TRUE;
    // A copy first: source and destination may be one surface.
    std::vector<uint32_t> rows;
    rows.reserve(size_t(r.right - r.left) * size_t(r.bottom - r.top));
    for (int yy = r.top; yy < r.bottom; ++yy)
        for (int xx = r.left; xx < r.right; ++xx) {
            int sx = xSrc + xx - x, sy = ySrc + yy - y;
            bool inside = sx >= 0 && sy >= 0 && sx < ss.width && sy < ss.height;
            // The marker cannot be a real pixel, because Get leaves the top byte 0. Pixels whose
            // source lies outside the source surface keep the destination's colour.
            rows.push_back(inside ? Get(ss, sx, sy) : 0xFF000000u);
        }
    size_t i = 0;
    for (int yy = r.top; yy < r.bottom; ++yy)
        for (int xx = r.left; xx < r.right; ++xx, ++i)
            if (rows[i] != 0xFF000000u)
                Put(ds, xx, yy, rows[i]);
    Touch(ds, r);
    return TRUE;
}

// h is only checked; a null handle is accepted. Drawing goes to the shared 1x1 bitmap until
// another is selected.
HDC CreateCompatibleDC(HDC h)
{
    Guard g(StateLock());
    if (h && !FindDC(h))
        return nullptr;
    HDC m = NewDC(DCKind::Memory, nullptr);
    FindDC(m)->bitmap = DefaultBitmap();
    return m;
}

// A DC owned by its window is refused.
BOOL DeleteDC(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    if (!dc || dc->own)
        return FALSE;
    // Frees the bitmap from the DC, so that DeleteObject accepts it afterwards; otherwise it would
    // point at a deleted DC.
    if (dc->bitmap && dc->bitmap->selectedIn == dc)
        dc->bitmap->selectedIn = nullptr;
    R().dcs.erase(dc);
    // A printer DC owns its job, so the job ends with it.
    DeletePrintJob(dc->printJob);
    delete dc;
    return TRUE;
}

namespace win32 {

// The DC takes over the job, and DeleteDC deletes it.
HDC NewPrinterDC(CPrintJob* job)
{
    Guard g(StateLock());
    HDC h = NewDC(DCKind::Printer, nullptr);
    FindDC(h)->printJob = job;
    return h;
}

CPrintJob* PrintJobOf(HDC h)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    return dc && dc->kind == DCKind::Printer ? dc->printJob : nullptr;
}

}  // namespace win32

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height)
{
    Guard g(StateLock());
    // The product is taken in 64 bits so that it cannot overflow. The limit of 2^28 pixels is 1
    // GiB at four bytes each.
    if (!FindDC(h) || width < 0 || height < 0 || int64_t(width) * height > (int64_t(1) << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The bitmap has 32 bits whatever depth the DC reports, and a side of 0 is raised to 1.
    return AsHandle(NewBitmap(std::max(width, 1), std::max(height, 1), 32, false));
}

// Keeps the depth and row order of the header, because the caller writes straight into the memory
// returned in bits. That address holds until the bitmap is deleted.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    if (bits)
        *bits = nullptr;
    DibSource d;
    // Describe needs no pixels here: info is passed only to fill the argument, and d is used for
    // its layout and palette. The memory is limited to 1 GiB.
    if (section || usage != DIB_RGB_COLORS || !info || !Describe(info, info, d) ||
        uint64_t(d.stride) * uint64_t(d.height) > (uint64_t(1) << 30)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Guard g(StateLock());
    GdiObject* o = NewBitmap(d.width, d.height, d.bpp, d.bottomUp);
    // Copied, because d.palette points into the caller's header.
    if (d.palette)
        o->palette.assign(d.palette, d.palette + d.paletteSize);
    if (bits)
        *bits = o->memory.data();
    return AsHandle(o);
}

// Puts the object into the DC and returns the one it replaces, which the caller should select back
// before deleting its own. Null means failure, and the DC is then unchanged.
HGDIOBJ SelectObject(HDC h, HGDIOBJ object)
{
    Guard g(StateLock());
    DeviceContext* dc = FindDC(h);
    GdiObject* o = FindObj(object);
    if (!dc || !o)
        return nullptr;
    switch (o->kind) {
    case ObjKind::Bitmap: {
        if (dc->kind != DCKind::Memory)
            return nullptr;
        if (o->selectedIn && o->selectedIn != dc && !o->stock)
            return nullptr;  // a bitmap is in one DC at a time
        GdiObject* old = dc->bitmap;
        // The old bitmap is let go before the new one is marked, so selecting the same bitmap
        // again ends with it still marked.
        if (old && old->selectedIn == dc)
            old->selectedIn = nullptr;
        dc->bitmap = o;
        if (!o->stock)
            o->selectedIn = dc;
        return AsHandle(old);
    }
    // A DC that never had an object of the kind holds the stock default,
    // which the caller selects back when it is done.
    case ObjKind::Brush: std::swap(dc->brush, object); return object ? object : AsHandle(StockObject(WHITE_BRUSH));
    // After the swap, object holds the previous handle; null there means that nothing had been
    // selected before.
    case ObjKind::Pen: std::swap(dc->pen, object); return object ? object : AsHandle(StockObject(BLACK_PEN));
    case ObjKind::Font: std::swap(dc->font, object); return object ? object : AsHandle(StockObject(SYSTEM_FONT));
    case ObjKind::Palette:
        std::swap(dc->palette, object);
        return object ? object : AsHandle(StockObject(DEFAULT_PALETTE));
    }
    return nullptr;
}

// Refuses to free anything still selected, so a handle held by a DC cannot dangle. Stock objects
// report success and stay.
BOOL DeleteObject(HGDIOBJ object)
{
    Guard g(StateLock());
    GdiObject* o = FindObj(object);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->selectedIn)
        return FALSE;  // still in a DC: it stays
    // Only bitmaps remember their DC, so for the other kinds each DC has to be searched.
    for (DeviceContext* dc : R().dcs) {
        if (dc->brush == object || dc->pen == object || dc->font == object || dc->palette == object)
            return FALSE;
    }
    R().objects.erase(o);
    delete o;
    return TRUE;
}

// Answers for fonts and bitmaps and returns 0 for other kinds. A null out asks for the size
// needed; a buffer smaller than that gets nothing.
int GetObjectA(HGDIOBJ object, int size, LPVOID out)
{
    Guard g(StateLock());
    GdiObject* o = FindObj(object);
    if (o && o->kind == ObjKind::Font) {
        if (!out)
            return int(sizeof(LOGFONTA));
        if (size < int(sizeof(LOGFONTA)))
            return 0;
        std::memcpy(out, &o->logfont, sizeof(LOGFONTA));
        return int(sizeof(LOGFONTA));
    }
    if (!o || o->kind != ObjKind::Bitmap)
        return 0;
    if (!out)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP)))
        return 0;
    // The last field is the bitmap's live pixel memory, not a copy, in its own row order.
    BITMAP b{0, o->width, o->height, LONG(o->stride), 1, WORD(o->bpp), o->memory.data()};
    std::memcpy(out, &b, sizeof b);
    return int(sizeof b);
}

// With null bits it only fills in the header. Otherwise it converts rows to 24 or 32 bits and
// returns how many it wrote.
int GetDIBits(HDC h, HBITMAP bitmap, UINT start, UINT count, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    Guard g(StateLock());
    GdiObject* o = FindObj(bitmap);
    if (!FindDC(h) || !o || o->kind != ObjKind::Bitmap || !info || info->bmiHeader.biSize < 40 ||
        usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& hd = info->bmiHeader;
    if (!bits) {
        // A depth of 0 asks for the bitmap's own format. Otherwise the header is kept as given and
        // only the image size is worked out for it.
        if (hd.biBitCount == 0) {
            hd.biWidth = o->width;
            hd.biHeight = o->height;
            hd.biPlanes = 1;
            hd.biBitCount = WORD(o->bpp);
            hd.biCompression = BI_RGB;
        }
        // For 100 by 50 pixels at 24 bits a row is 2400 bits, padded to 300 bytes, so the size is
        // 15000.
        hd.biSizeImage = DWORD(((size_t(hd.biBitCount) * size_t(std::abs(hd.biWidth)) + 31) / 32) * 4 *
                               size_t(std::abs(hd.biHeight)));
        return 1;
    }
    if ((hd.biBitCount != 24 && hd.biBitCount != 32) || hd.biCompression != BI_RGB || hd.biWidth <= 0 ||
        hd.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The bitmap's own rows, read through a DIB view of its memory.
    BITMAPINFOHEADER own{40, o->width, o->bottomUp ? o->height : -o->height, 1, WORD(o->bpp), BI_RGB, 0, 0, 0, 0, 0};
    // BITMAPINFO declares a single colour, so this struct gives the header room for a full table
    // right behind it, where Describe looks.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } view{};
    view.header = own;
    std::copy(o->palette.begin(), o->palette.begin() + std::min<size_t>(o->palette.size(), 256), view.colors);
    // Without a table, index 1 must be white, as SurfaceOf shows it; index 0 is already black from
    // the zeroed struct.
    if (o->bpp <= 8 && o->palette.empty()) {
        view.colors[1] = RGBQUAD{255, 255, 255, 0};
        view.header.biClrUsed = 2;
    }
    DibSource src;
    if (!Describe(reinterpret_cast<BITMAPINFO*>(&view), o->memory.data(), src))
        return 0;
    int outH = std::abs(hd.biHeight);
    bool outBottomUp = hd.biHeight > 0;
    size_t outStride = ((size_t(hd.biBitCount) * size_t(hd.biWidth) + 31) / 32) * 4;
    // Scan lines count from the bottom whatever the order asked for: a
    // top-down reader asks for height - next - n to get rows next.. from the top.
    int copied = 0;
    if (start >= UINT(outH))
        return 0;
    // Cannot wrap, because start was just found to be less than outH.
    const UINT lines = std::min<UINT>(count, UINT(outH) - start);
    for (UINT i = 0; i < lines; ++i) {
        // With 100 rows, start 0 and 10 lines, a bottom-up buffer gets rows 99 down to 90 and a
        // top-down one rows 90 to 99: the same lines in opposite order.
        int y = outBottomUp ? outH - 1 - int(start + i) : int(UINT(outH) - start - lines + i);  // from the top
        // A header taller than the bitmap asks for rows that do not exist; their part of the
        // buffer is left alone and they are not counted.
        if (y >= o->height)
            continue;
        auto* row = static_cast<uint8_t*>(bits) + outStride * i;
        for (int x = 0; x < hd.biWidth; ++x) {
            // Columns beyond the bitmap's width come out black.
            uint32_t c = x < o->width ? SourcePixel(src, x, y) : 0;
            if (hd.biBitCount == 32) {
                std::memcpy(row + size_t(x) * 4, &c, 4);
            } else {
                row[size_t(x) * 3] = uint8_t(c);
                row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(c >> 16);
            }
        }
        ++copied;
    }
    return copied;
}

// Drawing calls have already written their pixels when they return, so only the presenter has
// anything to do.
BOOL GdiFlush()
{
    PresentFlushed();
    return TRUE;
}

// Turns a bitmap resource of any accepted depth into a 32-bit top-down bitmap. The steps depend on
// their order: the header is checked against the resource size, then described, and colours and
// pixels are read only once the whole layout is known to fit.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name)
{
    if (!instance)
        return nullptr;
    HRSRC res = FindResourceA(instance, name, RT_BITMAP);
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    const void* p = data ? LockResource(data) : nullptr;
    uint64_t size = res ? SizeofResource(instance, res) : 0;
    if (!p || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // A resource may be any outside bytes: every part is checked against its size.
    if (h.biSize < 40 || h.biSize > size)
        return nullptr;
    // The three colour masks follow the header and are read while describing.
    if (h.biCompression == BI_BITFIELDS && uint64_t(h.biSize) + 12 > size)
        return nullptr;
    // A copy in the vector's own memory is aligned for the structs read from it. The palette and
    // pixel pointers in d refer to it, so it must last until the conversion ends.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
    auto* info = reinterpret_cast<BITMAPINFO*>(copy.data());
    DibSource d;
    // The pixel address is not known yet, because it depends on the table size worked out below.
    if (!Describe(info, nullptr, d))
        return nullptr;
    uint64_t tableBytes = 0;
    if (h.biBitCount <= 8)
        tableBytes = uint64_t(d.paletteSize) * 4;
    else if (h.biCompression == BI_BITFIELDS)
        tableBytes = 12;
    // Pixels follow the header and its table: a 40-byte header with 256 colours puts them at 40 +
    // 1024 = 1064.
    uint64_t pixels = uint64_t(h.biSize) + tableBytes;
    if (pixels + uint64_t(d.stride) * uint64_t(d.height) > size)
        return nullptr;
    d.bits = copy.data() + pixels;
    if (h.biBitCount <= 8)
        d.palette = reinterpret_cast<const RGBQUAD*>(copy.data() + h.biSize);
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(d.masks, copy.data() + h.biSize, 12);
        for (int i = 0; i < 3; ++i) {
            d.shifts[i] = LowBit(d.masks[i]);
            d.widths[i] = BitCount(d.masks[i]);
        }
    }
    // The file size alone does not bound the result: a 1-bit source grows about 32 times when it
    // becomes 32-bit.
    if (uint64_t(d.width) * uint64_t(d.height) > (uint64_t(1) << 28))
        return nullptr;
    Guard g(StateLock());
    GdiObject* o = NewBitmap(d.width, d.height, 32, false);
    for (int y = 0; y < d.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(o->memory.data() + o->stride * size_t(y));
        for (int x = 0; x < d.width; ++x)
            row[x] = SourcePixel(d, x, y);
    }
    return AsHandle(o);
}

namespace {
// A token that gives callers a non-null handle; the drawing calls keep no state in it.
struct DrawDibObject {
    uint32_t magic = 0x44524442;
};
}  // namespace

HDRAWDIB DrawDibOpen() { return new DrawDibObject; }

// The handle is not looked up in the registry: it must come from DrawDibOpen and be closed once.
BOOL DrawDibClose(HDRAWDIB handle)
{
    delete static_cast<DrawDibObject*>(handle);
    return TRUE;
}

// A negative source extent means the whole image, and a negative destination extent means
// unscaled. The source is settled first because the destination copies it: a 320 by 240 image with
// -1 for all extents is drawn at 320 by 240.
BOOL DrawDibDraw(HDRAWDIB handle, HDC dc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT)
{
    if (!handle || !header)
        return FALSE;
    if (dxSrc < 0 || dySrc < 0) {
        dxSrc = header->biWidth;
        dySrc = std::abs(header->biHeight);
    }
    if (dxDst < 0 || dyDst < 0) {
        dxDst = dxSrc;
        dyDst = dySrc;
    }
    return StretchDIBits(dc, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, bits,
                         reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY) != 0;
}

// The presenter shows true colour: realizing changes no palette entry.
UINT DrawDibRealize(HDRAWDIB handle, HDC dc, BOOL) { return handle && dc ? 0 : UINT(GDI_ERROR); }

namespace {

// The window of a window DC; lock held.
Window* WindowOfDC(HDC h)
{
    // Other kinds of DC give null, and so does a DC whose window is gone.
    DeviceContext* dc = FindDC(h);
    return dc && dc->kind == DCKind::Window ? Find(dc->window) : nullptr;
}

// Stores the caller's pointer in the window's frame buffer without copying the pixels, so the
// memory must stay alive until it is taken back. The size must match the client area exactly, or
// the loan is refused.
BOOL Lend(HDC h, DWORD* pixels, int width, int height, bool toShow)
{
    Guard g(StateLock());
    Window* w = WindowOfDC(h);
    if (!w || !pixels || width <= 0 || height <= 0 || w->fb.width != width || w->fb.height != height)
        return FALSE;
    w->fb.lent = pixels;
    w->fb.lentToShow = toShow;
    return TRUE;
}

}  // namespace

BOOL Win32LendPixels(HDC h, DWORD* pixels, int width, int height) { return Lend(h, pixels, width, height, false); }

BOOL Win32LendFrame(HDC h, DWORD* pixels, int width, int height) { return Lend(h, pixels, width, height, true); }

// Null when nothing is lent, or when the DC belongs to no window.
const DWORD* Win32LentPixels(HDC h)
{
    Guard g(StateLock());
    Window* w = WindowOfDC(h);
    return w ? w->fb.lent : nullptr;
}

void Win32TakeBackPixels(HDC h)
{
    Guard g(StateLock());
    if (Window* w = WindowOfDC(h))
        w->fb.TakeBack();
}

// Whoever writes into lent pixels bypasses Touch, so this call reports the change. The area is in
// client coordinates, is cut to the window and then moved to the desktop; without a loan it does
// nothing.
void Win32LentPixelsDrawn(HDC h, const RECT* area)
{
    Guard g(StateLock());
    Window* w = WindowOfDC(h);
    if (!w || !w->fb.lent || !area)
        return;
    RECT r{0, 0, w->fb.width, w->fb.height};
    if (!IntersectRect(&r, &r, area))
        return;
    const RECT c = ClientRectScreen(*w);
    OffsetRect(&r, c.left, c.top);
    ScreenDrawn(r);
}

// The sizes are written even when the result is null, and are 0 for an unknown window. The pointer
// is used after the lock is released, so the caller must not keep it past a change of the window's
// pixels.
const DWORD* Win32WindowPixels(HWND window, int* width, int* height)
{
    Guard g(StateLock());
    Window* w = Find(window);
    if (width)
        *width = w ? w->fb.width : 0;
    if (height)
        *height = w ? w->fb.height : 0;
    return w && !w->fb.Empty() ? w->fb.Data() : nullptr;
}

// A depth outside this list is stored as 0, which brings back the default of 32.
void Win32SetScreenDepth(int bits)
{
    Guard g(StateLock());
    R().screenDepth = bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 4 || bits == 1 ? bits : 0;
}
