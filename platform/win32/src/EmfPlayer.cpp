#include "MetaRecords.h"

#include "win32/Win32Input.h"

#include <uemf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace win32::meta {

namespace {

constexpr uint32_t kStockObject = 0x80000000u;

#define AT(record, field) uint64_t(offsetof(record, field))

SPoint PointL(CBytes r, uint64_t at) { return {double(r.I32(at)), double(r.I32(at + 4))}; }

// A LOGFONTW of 92 bytes at the offset, its face as UTF-8.
LOGFONTA FontW(CBytes r, uint64_t at)
{
    LOGFONTA f{};
    f.lfHeight = r.I32(at);
    f.lfWidth = r.I32(at + 4);
    f.lfEscapement = r.I32(at + 8);
    f.lfOrientation = r.I32(at + 12);
    f.lfWeight = r.I32(at + 16);
    f.lfItalic = r.U8(at + 20);
    f.lfUnderline = r.U8(at + 21);
    f.lfStrikeOut = r.U8(at + 22);
    f.lfCharSet = r.U8(at + 23);
    f.lfOutPrecision = r.U8(at + 24);
    f.lfClipPrecision = r.U8(at + 25);
    f.lfQuality = r.U8(at + 26);
    f.lfPitchAndFamily = r.U8(at + 27);
    size_t n = 0;
    for (uint64_t i = 0; i < 32; ++i) {
        const uint32_t c = r.U16(at + 28 + i * 2);
        if (!c)
            break;
        char bytes[3];
        size_t len = 1;
        if (c < 0x80) {
            bytes[0] = char(c);
        } else if (c < 0x800) {
            bytes[0] = char(0xC0 | (c >> 6));
            bytes[1] = char(0x80 | (c & 0x3F));
            len = 2;
        } else {
            bytes[0] = char(0xE0 | (c >> 12));
            bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
            len = 3;
        }
        if (n + len >= LF_FACESIZE)
            break;
        for (size_t k = 0; k < len; ++k)
            f.lfFaceName[n++] = bytes[k];
    }
    return f;
}

SXform Xform(CBytes r, uint64_t at)
{
    return {r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

class CEmfPlayer {
public:
    CEmfPlayer(CMetaCanvas& c, uint32_t handles) : canvas(c), objects(std::max<uint32_t>(handles, 1)) {}
    void Record(uint32_t type, CBytes r);

private:
    // Object indexes a record names must lie in the header's table; 0 is
    // the metafile's own.
    SObject* Slot(uint32_t index) { return index > 0 && index < objects.size() ? &objects[index] : nullptr; }
    bool Points(CBytes r, uint64_t countAt, uint64_t arrayAt, bool small, std::vector<SPoint>& out) const;
    void Poly(uint32_t type, CBytes r, bool small);
    void PolyPoly(uint32_t type, CBytes r, bool small);
    void PolyDraw(CBytes r, bool small);
    void Select(uint32_t index);
    void CreatePen(CBytes r);
    void ExtCreatePen(CBytes r);
    void CreateBrush(CBytes r);
    void CreatePatternBrush(CBytes r, bool mono);
    void CreateFont(CBytes r);
    bool Rects(CBytes data, uint64_t length, std::vector<RECTL>& out) const;
    void Text(CBytes r, bool wide);
    // The DIB a record carries at the offsets its fields give; usageAt 0
    // for a record whose colour usage is not examined.
    bool Picture(CBytes r, uint64_t infoAt, uint64_t infoSizeAt, uint64_t bitsAt, uint64_t bitsSizeAt,
                 uint64_t usageAt, bool mono, SPicture& out) const;
    void Blt(CBytes r, bool stretch);
    void StretchDIBits(CBytes r);
    void SetDIBitsToDevice(CBytes r);

    CMetaCanvas& canvas;
    std::vector<SObject> objects;
};

bool CEmfPlayer::Points(CBytes r, uint64_t countAt, uint64_t arrayAt, bool small, std::vector<SPoint>& out) const
{
    if (!r.Has(countAt, 4))
        return false;
    const uint64_t count = r.U32(countAt), each = small ? 4 : 8;
    if (!r.Has(arrayAt, count * each))
        return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = arrayAt + i * each;
        out[size_t(i)] = small ? SPoint{double(r.I16(at)), double(r.I16(at + 2))} : PointL(r, at);
    }
    return true;
}

void CEmfPlayer::Poly(uint32_t type, CBytes r, bool small)
{
    std::vector<SPoint> p;
    const uint64_t countAt = small ? AT(U_EMRPOLYBEZIER16, cpts) : AT(U_EMRPOLYBEZIER, cptl);
    const uint64_t arrayAt = small ? AT(U_EMRPOLYBEZIER16, apts) : AT(U_EMRPOLYBEZIER, aptl);
    if (!Points(r, countAt, arrayAt, small, p))
        return;
    switch (small ? type - (U_EMR_POLYBEZIER16 - U_EMR_POLYBEZIER) : type) {
    case U_EMR_POLYBEZIER: canvas.PolyBezier(p.data(), p.size()); break;
    case U_EMR_POLYGON: canvas.Polygon(p.data(), p.size()); break;
    case U_EMR_POLYLINE: canvas.Polyline(p.data(), p.size()); break;
    case U_EMR_POLYBEZIERTO: canvas.PolyBezierTo(p.data(), p.size()); break;
    case U_EMR_POLYLINETO: canvas.PolylineTo(p.data(), p.size()); break;
    default: break;
    }
}

void CEmfPlayer::PolyPoly(uint32_t type, CBytes r, bool small)
{
    const uint64_t polysAt = small ? AT(U_EMRPOLYPOLYLINE16, nPolys) : AT(U_EMRPOLYPOLYLINE, nPolys);
    const uint64_t countsAt = small ? AT(U_EMRPOLYPOLYLINE16, aPolyCounts) : AT(U_EMRPOLYPOLYLINE, aPolyCounts);
    const uint64_t totalAt = small ? AT(U_EMRPOLYPOLYLINE16, cpts) : AT(U_EMRPOLYPOLYLINE, cptl);
    if (!r.Has(polysAt, 8))
        return;
    const uint64_t polys = r.U32(polysAt), total = r.U32(totalAt);
    if (!r.Has(countsAt, polys * 4))
        return;
    std::vector<uint32_t> counts(static_cast<size_t>(polys));
    uint64_t sum = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        counts[size_t(i)] = r.U32(countsAt + i * 4);
        sum += counts[size_t(i)];
    }
    // The counts must add up to no more points than the record holds.
    const uint64_t pointsAt = countsAt + polys * 4, each = small ? 4 : 8;
    if (sum > total || !r.Has(pointsAt, total * each))
        return;
    std::vector<SPoint> p(static_cast<size_t>(total));
    for (uint64_t i = 0; i < total; ++i) {
        const uint64_t at = pointsAt + i * each;
        p[size_t(i)] = small ? SPoint{double(r.I16(at)), double(r.I16(at + 2))} : PointL(r, at);
    }
    const bool polygon = type == U_EMR_POLYPOLYGON || type == U_EMR_POLYPOLYGON16;
    if (polygon)
        canvas.PolyPolygon(p.data(), counts.data(), counts.size());
    else
        canvas.PolyPolyline(p.data(), counts.data(), counts.size());
}

void CEmfPlayer::PolyDraw(CBytes r, bool small)
{
    std::vector<SPoint> p;
    const uint64_t countAt = small ? AT(U_EMRPOLYDRAW16, cpts) : AT(U_EMRPOLYDRAW, cptl);
    const uint64_t arrayAt = small ? AT(U_EMRPOLYDRAW16, apts) : AT(U_EMRPOLYDRAW, aptl);
    if (!Points(r, countAt, arrayAt, small, p))
        return;
    const uint64_t typesAt = arrayAt + uint64_t(p.size()) * (small ? 4 : 8);
    if (!r.Has(typesAt, p.size()))
        return;
    canvas.PolyDraw(p.data(), r.Data() + typesAt, p.size());
}

void CEmfPlayer::Select(uint32_t index)
{
    if (index & kStockObject) {
        canvas.SelectStock(index & ~kStockObject);
        return;
    }
    const SObject* o = Slot(index);
    if (!o)
        return;
    switch (o->kind) {
    case SObject::Kind::pen: canvas.SelectPen(o->pen); break;
    case SObject::Kind::brush: canvas.SelectBrush(o->brush); break;
    case SObject::Kind::font: canvas.SelectFont(o->font); break;
    default: break;
    }
}

void CEmfPlayer::CreatePen(CBytes r)
{
    SObject* o = Slot(r.U32(AT(U_EMRCREATEPEN, ihPen)));
    if (!o || !r.Has(0, sizeof(U_EMRCREATEPEN)))
        return;
    const uint64_t at = AT(U_EMRCREATEPEN, lopn);
    *o = SObject{};
    o->kind = SObject::Kind::pen;
    o->pen.style = r.U32(at + offsetof(U_LOGPEN, lopnStyle));
    o->pen.width = r.I32(at + offsetof(U_LOGPEN, lopnWidth));
    o->pen.color = r.U32(at + offsetof(U_LOGPEN, lopnColor)) & 0xFFFFFF;
}

void CEmfPlayer::ExtCreatePen(CBytes r)
{
    SObject* o = Slot(r.U32(AT(U_EMREXTCREATEPEN, ihPen)));
    const uint64_t at = AT(U_EMREXTCREATEPEN, elp);
    if (!o || !r.Has(at, U_SIZE_EXTLOGPEN))
        return;
    *o = SObject{};
    o->kind = SObject::Kind::pen;
    o->pen.style = r.U32(at + offsetof(U_EXTLOGPEN, elpPenStyle));
    const bool geometric = (o->pen.style & 0x10000) != 0;
    o->pen.width = geometric ? double(r.U32(at + offsetof(U_EXTLOGPEN, elpWidth))) : 0;
    o->pen.color = r.U32(at + offsetof(U_EXTLOGPEN, elpColor)) & 0xFFFFFF;
    if (r.U32(at + offsetof(U_EXTLOGPEN, elpBrushStyle)) == U_BS_NULL)
        o->pen.style = (o->pen.style & ~0xFu) | 5;
    const uint64_t entries = r.U32(at + offsetof(U_EXTLOGPEN, elpNumEntries));
    const uint64_t entriesAt = at + offsetof(U_EXTLOGPEN, elpStyleEntry);
    if ((o->pen.style & 0xF) == 7 && entries <= 16 && r.Has(entriesAt, entries * 4))
        for (uint64_t i = 0; i < entries; ++i)
            o->pen.dashes.push_back(double(r.U32(entriesAt + i * 4)));
}

void CEmfPlayer::CreateBrush(CBytes r)
{
    SObject* o = Slot(r.U32(AT(U_EMRCREATEBRUSHINDIRECT, ihBrush)));
    if (!o || !r.Has(0, sizeof(U_EMRCREATEBRUSHINDIRECT)))
        return;
    const uint64_t at = AT(U_EMRCREATEBRUSHINDIRECT, lb);
    *o = SObject{};
    o->kind = SObject::Kind::brush;
    const uint32_t style = r.U32(at + offsetof(U_LOGBRUSH, lbStyle));
    o->brush.color = r.U32(at + offsetof(U_LOGBRUSH, lbColor)) & 0xFFFFFF;
    o->brush.hatch = r.U32(at + offsetof(U_LOGBRUSH, lbHatch));
    o->brush.kind = style == U_BS_NULL      ? SBrush::Kind::null
                    : style == U_BS_HATCHED ? SBrush::Kind::hatched
                                            : SBrush::Kind::solid;
}

void CEmfPlayer::CreatePatternBrush(CBytes r, bool mono)
{
    SObject* o = Slot(r.U32(AT(U_EMRCREATEDIBPATTERNBRUSHPT, ihBrush)));
    if (!o)
        return;
    *o = SObject{};
    o->kind = SObject::Kind::brush;
    auto picture = std::make_shared<SPicture>();
    // A brush whose pattern cannot be drawn paints in a middle grey. A mono
    // brush's bits choose between the text and background colours, so its
    // colour table does not count.
    o->brush.color = 0x808080;
    if (!Picture(r, AT(U_EMRCREATEDIBPATTERNBRUSHPT, offBmi), AT(U_EMRCREATEDIBPATTERNBRUSHPT, cbBmi),
                 AT(U_EMRCREATEDIBPATTERNBRUSHPT, offBits), AT(U_EMRCREATEDIBPATTERNBRUSHPT, cbBits),
                 mono ? 0 : AT(U_EMRCREATEDIBPATTERNBRUSHPT, iUsage), mono, *picture))
        return;
    o->brush.kind = SBrush::Kind::pattern;
    o->brush.mono = mono;
    o->brush.pattern = picture;
}

void CEmfPlayer::CreateFont(CBytes r)
{
    SObject* o = Slot(r.U32(AT(U_EMREXTCREATEFONTINDIRECTW, ihFont)));
    const uint64_t at = AT(U_EMREXTCREATEFONTINDIRECTW, elfw);
    if (!o || !r.Has(at, sizeof(U_LOGFONT)))
        return;
    *o = SObject{};
    o->kind = SObject::Kind::font;
    o->font = FontW(r, at);
}

bool CEmfPlayer::Rects(CBytes data, uint64_t length, std::vector<RECTL>& out) const
{
    // RGNDATA: a 32-byte header (its count at 8), then the rectangles.
    if (length < U_SIZE_RGNDATAHEADER || !data.Has(0, length))
        return false;
    const uint64_t count = data.U32(offsetof(U_RGNDATAHEADER, nCount));
    if (!data.Has(U_SIZE_RGNDATAHEADER, count * 16) || U_SIZE_RGNDATAHEADER + count * 16 > length)
        return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = U_SIZE_RGNDATAHEADER + i * 16;
        out[size_t(i)] = {data.I32(at), data.I32(at + 4), data.I32(at + 8), data.I32(at + 12)};
    }
    return true;
}

void CEmfPlayer::Text(CBytes r, bool wide)
{
    const uint64_t t = AT(U_EMREXTTEXTOUTA, emrtext);
    if (!r.Has(0, t + sizeof(U_EMRTEXT)))
        return;
    const SPoint at = PointL(r, t + offsetof(U_EMRTEXT, ptlReference));
    const uint64_t chars = r.U32(t + offsetof(U_EMRTEXT, nChars));
    const uint64_t stringAt = r.U32(t + offsetof(U_EMRTEXT, offString));
    const uint32_t options = r.U32(t + offsetof(U_EMRTEXT, fOptions));
    uint64_t next = t + sizeof(U_EMRTEXT);
    RECTL box{};
    const bool hasBox = !(options & U_ETO_NO_RECT);
    if (hasBox) {
        if (!r.Has(next, 16))
            return;
        box = {r.I32(next), r.I32(next + 4), r.I32(next + 8), r.I32(next + 12)};
        next += 16;
    }
    const uint64_t dxAt = r.U32(next);
    std::vector<uint32_t> codes;
    // No more characters than the drawing has room for are read.
    const uint64_t room = canvas.TextRoom();
    bool paired = false;
    uint64_t read = 0;
    if (!(options & U_ETO_GLYPH_INDEX) && r.Has(stringAt, chars * (wide ? 2 : 1))) {
        for (; read < chars && codes.size() < room; ++read) {
            if (!wide) {
                codes.push_back(Win32UnicodeFromAnsi(r.U8(stringAt + read)));
                continue;
            }
            uint32_t c = r.U16(stringAt + read * 2);
            // A surrogate pair is one character.
            if (c >= 0xD800 && c < 0xDC00 && read + 1 < chars) {
                const uint32_t low = r.U16(stringAt + (read + 1) * 2);
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++read;
                    paired = true;
                }
            }
            codes.push_back(c);
        }
        canvas.LeaveOutText(chars - read);
    }
    // Advances: one per character (two with ETO_PDY), kept only when all
    // of them lie within the record.
    std::vector<double> dx;
    const uint64_t step = (options & 0x2000) ? 8 : 4;
    if (dxAt && !codes.empty() && !paired && r.Has(dxAt, chars * step))
        for (uint64_t i = 0; i < codes.size(); ++i)
            dx.push_back(double(r.I32(dxAt + i * step)));
    canvas.Text(at, codes, dx.empty() ? nullptr : &dx, options, hasBox ? &box : nullptr);
}

bool CEmfPlayer::Picture(CBytes r, uint64_t infoAt, uint64_t infoSizeAt, uint64_t bitsAt, uint64_t bitsSizeAt,
                         uint64_t usageAt, bool mono, SPicture& out) const
{
    if (!r.Has(0, std::max({infoAt, infoSizeAt, bitsAt, bitsSizeAt, usageAt}) + 4))
        return false;
    const uint64_t offInfo = r.U32(infoAt), cbInfo = r.U32(infoSizeAt);
    const uint64_t offBits = r.U32(bitsAt), cbBits = r.U32(bitsSizeAt);
    // Both parts of the DIB must lie within the record.
    if (!cbInfo || !r.Has(offInfo, cbInfo) || !r.Has(offBits, cbBits))
        return false;
    if (usageAt && r.U32(usageAt) != U_DIB_RGB_COLORS)
        return false;
    return DecodeDib(r.Part(offInfo, cbInfo), r.Part(offBits, cbBits), mono, out);
}

void CEmfPlayer::Blt(CBytes r, bool stretch)
{
    if (!r.Has(0, stretch ? sizeof(U_EMRSTRETCHBLT) : sizeof(U_EMRBITBLT)))
        return;
    const SPoint dest = PointL(r, AT(U_EMRBITBLT, Dest));
    const SPoint extent = PointL(r, AT(U_EMRBITBLT, cDest));
    const uint32_t rop = r.U32(AT(U_EMRBITBLT, dwRop));
    if (r.U32(AT(U_EMRBITBLT, cbBmiSrc)) == 0) {
        canvas.Blit(dest, extent.x, extent.y, nullptr, 0, 0, 0, 0, rop);
        return;
    }
    SPicture picture;
    if (!Picture(r, AT(U_EMRBITBLT, offBmiSrc), AT(U_EMRBITBLT, cbBmiSrc), AT(U_EMRBITBLT, offBitsSrc),
                 AT(U_EMRBITBLT, cbBitsSrc), AT(U_EMRBITBLT, iUsageSrc), false, picture))
        return;
    // The source is the bitmap of a device: its logical points pass through
    // the record's source transform, which scales and moves only here.
    const SXform xs = Xform(r, AT(U_EMRBITBLT, xformSrc));
    const SPoint src = PointL(r, AT(U_EMRBITBLT, Src));
    const SPoint size = stretch ? PointL(r, AT(U_EMRSTRETCHBLT, cSrc)) : extent;
    const double sx = xs.Usable() ? xs.a : 1, sy = xs.Usable() ? xs.d : 1;
    const double ox = xs.Usable() ? xs.e : 0, oy = xs.Usable() ? xs.f : 0;
    canvas.Blit(dest, extent.x, extent.y, &picture, src.x * sx + ox, src.y * sy + oy, size.x * sx, size.y * sy, rop);
}

void CEmfPlayer::StretchDIBits(CBytes r)
{
    if (!r.Has(0, sizeof(U_EMRSTRETCHDIBITS)))
        return;
    SPicture picture;
    if (!Picture(r, AT(U_EMRSTRETCHDIBITS, offBmiSrc), AT(U_EMRSTRETCHDIBITS, cbBmiSrc),
                 AT(U_EMRSTRETCHDIBITS, offBitsSrc), AT(U_EMRSTRETCHDIBITS, cbBitsSrc),
                 AT(U_EMRSTRETCHDIBITS, iUsageSrc), false, picture))
        return;
    const SPoint dest = PointL(r, AT(U_EMRSTRETCHDIBITS, Dest));
    const SPoint extent = PointL(r, AT(U_EMRSTRETCHDIBITS, cDest));
    const SPoint src = PointL(r, AT(U_EMRSTRETCHDIBITS, Src));
    const SPoint size = PointL(r, AT(U_EMRSTRETCHDIBITS, cSrc));
    // A bottom-up DIB measures its source rectangle from the bottom row.
    const bool bottomUp = r.I32(r.U32(AT(U_EMRSTRETCHDIBITS, offBmiSrc)) + 8) > 0;
    const double top = bottomUp ? picture.height - (src.y + size.y) : src.y;
    canvas.Blit(dest, extent.x, extent.y, &picture, src.x, top, size.x, size.y,
                r.U32(AT(U_EMRSTRETCHDIBITS, dwRop)));
}

void CEmfPlayer::SetDIBitsToDevice(CBytes r)
{
    if (!r.Has(0, sizeof(U_EMRSETDIBITSTODEVICE)))
        return;
    SPicture picture;
    if (!Picture(r, AT(U_EMRSETDIBITSTODEVICE, offBmiSrc), AT(U_EMRSETDIBITSTODEVICE, cbBmiSrc),
                 AT(U_EMRSETDIBITSTODEVICE, offBitsSrc), AT(U_EMRSETDIBITSTODEVICE, cbBitsSrc),
                 AT(U_EMRSETDIBITSTODEVICE, iUsageSrc), false, picture))
        return;
    // Only whole pictures: a band of scan lines would need the rest.
    if (r.U32(AT(U_EMRSETDIBITSTODEVICE, iStartScan)) != 0 ||
        r.U32(AT(U_EMRSETDIBITSTODEVICE, cScans)) < uint32_t(picture.height))
        return;
    const SPoint dest = PointL(r, AT(U_EMRSETDIBITSTODEVICE, Dest));
    const SPoint src = PointL(r, AT(U_EMRSETDIBITSTODEVICE, Src));
    const SPoint size = PointL(r, AT(U_EMRSETDIBITSTODEVICE, cSrc));
    const bool bottomUp = r.I32(r.U32(AT(U_EMRSETDIBITSTODEVICE, offBmiSrc)) + 8) > 0;
    const double top = bottomUp ? picture.height - (src.y + size.y) : src.y;
    canvas.Blit(dest, size.x, size.y, &picture, src.x, top, size.x, size.y, SRCCOPY);
}

void CEmfPlayer::Record(uint32_t type, CBytes r)
{
    const uint64_t size = r.Size();
    // Every record with fields has its first one at 8; shorter ones are
    // skipped as a whole below by the size checks.
    auto u32 = [&](uint64_t at) { return r.U32(at); };
    auto i32 = [&](uint64_t at) { return r.I32(at); };
    auto need = [&](uint64_t bytes) { return size >= bytes; };
    switch (type) {
    case U_EMR_POLYBEZIER:
    case U_EMR_POLYGON:
    case U_EMR_POLYLINE:
    case U_EMR_POLYBEZIERTO:
    case U_EMR_POLYLINETO: Poly(type, r, false); break;
    case U_EMR_POLYBEZIER16:
    case U_EMR_POLYGON16:
    case U_EMR_POLYLINE16:
    case U_EMR_POLYBEZIERTO16:
    case U_EMR_POLYLINETO16: Poly(type, r, true); break;
    case U_EMR_POLYPOLYLINE:
    case U_EMR_POLYPOLYGON: PolyPoly(type, r, false); break;
    case U_EMR_POLYPOLYLINE16:
    case U_EMR_POLYPOLYGON16: PolyPoly(type, r, true); break;
    case U_EMR_POLYDRAW: PolyDraw(r, false); break;
    case U_EMR_POLYDRAW16: PolyDraw(r, true); break;
    case U_EMR_SETWINDOWEXTEX:
        if (need(sizeof(U_EMRSETWINDOWEXTEX)))
            canvas.SetWindowExt(i32(8), i32(12));
        break;
    case U_EMR_SETWINDOWORGEX:
        if (need(sizeof(U_EMRSETWINDOWORGEX)))
            canvas.SetWindowOrg(i32(8), i32(12));
        break;
    case U_EMR_SETVIEWPORTEXTEX:
        if (need(sizeof(U_EMRSETVIEWPORTEXTEX)))
            canvas.SetViewportExt(i32(8), i32(12));
        break;
    case U_EMR_SETVIEWPORTORGEX:
        if (need(sizeof(U_EMRSETVIEWPORTORGEX)))
            canvas.SetViewportOrg(i32(8), i32(12));
        break;
    case U_EMR_SCALEVIEWPORTEXTEX:
    case U_EMR_SCALEWINDOWEXTEX:
        if (!need(sizeof(U_EMRSCALEVIEWPORTEXTEX)))
            break;
        if (type == U_EMR_SCALEWINDOWEXTEX)
            canvas.ScaleWindowExt(i32(8), i32(12), i32(16), i32(20));
        else
            canvas.ScaleViewportExt(i32(8), i32(12), i32(16), i32(20));
        break;
    case U_EMR_SETPIXELV:
        if (need(sizeof(U_EMRSETPIXELV)))
            canvas.SetPixel(PointL(r, AT(U_EMRSETPIXELV, ptlPixel)), u32(AT(U_EMRSETPIXELV, crColor)));
        break;
    case U_EMR_SETMAPMODE:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetMapMode(int(u32(8)));
        break;
    case U_EMR_SETBKMODE:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetBkMode(int(u32(8)));
        break;
    case U_EMR_SETPOLYFILLMODE:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetPolyFillMode(int(u32(8)));
        break;
    case U_EMR_SETROP2:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetROP2(int(u32(8)));
        break;
    case U_EMR_SETSTRETCHBLTMODE:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetStretchBltMode(int(u32(8)));
        break;
    case U_EMR_SETTEXTALIGN:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetTextAlign(u32(8));
        break;
    case U_EMR_SETARCDIRECTION:
        if (need(sizeof(U_EMRSETMAPMODE)))
            canvas.SetArcDirection(int(u32(8)));
        break;
    case U_EMR_SETMITERLIMIT:
        if (need(sizeof(U_EMRSETMITERLIMIT)))
            canvas.SetMiterLimit(double(u32(8)));
        break;
    case U_EMR_SETTEXTCOLOR:
        if (need(sizeof(U_EMRSETTEXTCOLOR)))
            canvas.SetTextColor(u32(8));
        break;
    case U_EMR_SETBKCOLOR:
        if (need(sizeof(U_EMRSETTEXTCOLOR)))
            canvas.SetBkColor(u32(8));
        break;
    case U_EMR_OFFSETCLIPRGN:
        if (need(sizeof(U_EMROFFSETCLIPRGN)))
            canvas.OffsetClip(i32(8), i32(12));
        break;
    case U_EMR_MOVETOEX:
        if (need(sizeof(U_EMRMOVETOEX)))
            canvas.MoveTo(PointL(r, 8));
        break;
    case U_EMR_LINETO:
        if (need(sizeof(U_EMRMOVETOEX)))
            canvas.LineTo(PointL(r, 8));
        break;
    case U_EMR_EXCLUDECLIPRECT:
    case U_EMR_INTERSECTCLIPRECT:
        if (!need(sizeof(U_EMRELLIPSE)))
            break;
        if (type == U_EMR_EXCLUDECLIPRECT)
            canvas.ExcludeClipRect(PointL(r, 8), PointL(r, 16));
        else
            canvas.IntersectClipRect(PointL(r, 8), PointL(r, 16));
        break;
    case U_EMR_SAVEDC: canvas.SaveDC(); break;
    case U_EMR_RESTOREDC:
        if (need(sizeof(U_EMRRESTOREDC)))
            canvas.RestoreDC(i32(8));
        break;
    case U_EMR_SETWORLDTRANSFORM:
        if (need(sizeof(U_EMRSETWORLDTRANSFORM)))
            canvas.SetWorldTransform(Xform(r, 8));
        break;
    case U_EMR_MODIFYWORLDTRANSFORM:
        if (need(sizeof(U_EMRMODIFYWORLDTRANSFORM)))
            canvas.ModifyWorldTransform(Xform(r, 8), u32(AT(U_EMRMODIFYWORLDTRANSFORM, iMode)));
        break;
    case U_EMR_SELECTOBJECT:
        if (need(sizeof(U_EMRSELECTOBJECT)))
            Select(u32(8));
        break;
    case U_EMR_DELETEOBJECT:
        if (need(sizeof(U_EMRDELETEOBJECT)))
            if (SObject* o = Slot(u32(8)))
                *o = SObject{};
        break;
    case U_EMR_CREATEPEN: CreatePen(r); break;
    case U_EMR_EXTCREATEPEN: ExtCreatePen(r); break;
    case U_EMR_CREATEBRUSHINDIRECT: CreateBrush(r); break;
    case U_EMR_CREATEMONOBRUSH: CreatePatternBrush(r, true); break;
    case U_EMR_CREATEDIBPATTERNBRUSHPT: CreatePatternBrush(r, false); break;
    case U_EMR_EXTCREATEFONTINDIRECTW: CreateFont(r); break;
    case U_EMR_CREATEPALETTE:
    case U_EMR_CREATECOLORSPACE:
    case U_EMR_CREATECOLORSPACEW:
        // Not drawn with, but they hold their slot.
        if (need(12))
            if (SObject* o = Slot(u32(8))) {
                *o = SObject{};
                o->kind = SObject::Kind::other;
            }
        break;
    case U_EMR_ANGLEARC:
        if (need(sizeof(U_EMRANGLEARC)))
            canvas.AngleArc(PointL(r, 8), double(u32(AT(U_EMRANGLEARC, nRadius))),
                            r.F32(AT(U_EMRANGLEARC, eStartAngle)), r.F32(AT(U_EMRANGLEARC, eSweepAngle)));
        break;
    case U_EMR_ELLIPSE:
        if (need(sizeof(U_EMRELLIPSE)))
            canvas.Ellipse(PointL(r, 8), PointL(r, 16));
        break;
    case U_EMR_RECTANGLE:
        if (need(sizeof(U_EMRELLIPSE)))
            canvas.Rectangle(PointL(r, 8), PointL(r, 16));
        break;
    case U_EMR_ROUNDRECT:
        if (need(sizeof(U_EMRROUNDRECT)))
            canvas.RoundRect(PointL(r, 8), PointL(r, 16), i32(24), i32(28));
        break;
    case U_EMR_ARC:
    case U_EMR_ARCTO:
    case U_EMR_CHORD:
    case U_EMR_PIE: {
        if (!need(sizeof(U_EMRARC)))
            break;
        const CMetaCanvas::ArcKind kind = type == U_EMR_ARC     ? CMetaCanvas::ArcKind::arc
                                          : type == U_EMR_ARCTO ? CMetaCanvas::ArcKind::arcTo
                                          : type == U_EMR_CHORD ? CMetaCanvas::ArcKind::chord
                                                                : CMetaCanvas::ArcKind::pie;
        canvas.Arc(kind, PointL(r, 8), PointL(r, 16), PointL(r, AT(U_EMRARC, ptlStart)), PointL(r, AT(U_EMRARC, ptlEnd)));
        break;
    }
    case U_EMR_BEGINPATH: canvas.BeginPath(); break;
    case U_EMR_ENDPATH: canvas.EndPath(); break;
    case U_EMR_CLOSEFIGURE: canvas.CloseFigure(); break;
    case U_EMR_FILLPATH: canvas.FillPath(); break;
    case U_EMR_STROKEANDFILLPATH: canvas.StrokeAndFillPath(); break;
    case U_EMR_STROKEPATH: canvas.StrokePath(); break;
    case U_EMR_ABORTPATH: canvas.AbortPath(); break;
    case U_EMR_SELECTCLIPPATH:
        if (need(sizeof(U_EMRSELECTCLIPPATH)))
            canvas.SelectClipPath(int(u32(8)));
        break;
    case U_EMR_EXTSELECTCLIPRGN: {
        if (!need(AT(U_EMREXTSELECTCLIPRGN, RgnData)))
            break;
        const uint64_t length = u32(AT(U_EMREXTSELECTCLIPRGN, cbRgnData));
        const int mode = int(u32(AT(U_EMREXTSELECTCLIPRGN, iMode)));
        std::vector<RECTL> rects;
        if (length == 0) {
            if (mode == kRgnCopy)
                canvas.SelectClipDeviceRects(rects, kRgnCopy);
            break;
        }
        if (Rects(r.Part(AT(U_EMREXTSELECTCLIPRGN, RgnData), length), length, rects))
            canvas.SelectClipDeviceRects(rects, mode);
        break;
    }
    case U_EMR_FILLRGN:
    case U_EMR_PAINTRGN: {
        const bool fill = type == U_EMR_FILLRGN;
        const uint64_t dataAt = fill ? AT(U_EMRFILLRGN, RgnData) : AT(U_EMRPAINTRGN, RgnData);
        if (!need(dataAt))
            break;
        const uint64_t length = u32(fill ? AT(U_EMRFILLRGN, cbRgnData) : AT(U_EMRPAINTRGN, cbRgnData));
        std::vector<RECTL> rects;
        if (!Rects(r.Part(dataAt, length), length, rects))
            break;
        if (!fill) {
            canvas.FillRects(rects);
            break;
        }
        const uint32_t index = u32(AT(U_EMRFILLRGN, ihBrush));
        const SObject* o = (index & kStockObject) ? nullptr : Slot(index);
        if (o && o->kind == SObject::Kind::brush)
            canvas.FillRects(rects, o->brush);
        break;
    }
    case U_EMR_BITBLT: Blt(r, false); break;
    case U_EMR_STRETCHBLT: Blt(r, true); break;
    case U_EMR_STRETCHDIBITS: StretchDIBits(r); break;
    case U_EMR_SETDIBITSTODEVICE: SetDIBitsToDevice(r); break;
    case U_EMR_EXTTEXTOUTA: Text(r, false); break;
    case U_EMR_EXTTEXTOUTW: Text(r, true); break;
    default: break;  // not drawn: palettes, comments, colour management, ...
    }
}

}  // namespace

void PlayEmf(CMetaCanvas& canvas, CBytes records, const ENHMETAHEADER& header, const RECT& rect)
{
    // The frame (0.01 mm) in the recording device's pixels, mapped onto the
    // rectangle; without a frame the bounds (pixels) serve.
    SIZEL px = header.szlDevice, mm = header.szlMillimeters;
    if (px.cx <= 0 || px.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) {
        px = {1024, 768};
        mm = {320, 240};
    }
    const double perX = double(px.cx) / (double(mm.cx) * 100), perY = double(px.cy) / (double(mm.cy) * 100);
    double x0 = double(header.rclFrame.left) * perX, y0 = double(header.rclFrame.top) * perY;
    double w = (double(header.rclFrame.right) - double(header.rclFrame.left)) * perX;
    double h = (double(header.rclFrame.bottom) - double(header.rclFrame.top)) * perY;
    if (!(w > 0) || !(h > 0)) {
        x0 = header.rclBounds.left;
        y0 = header.rclBounds.top;
        w = double(header.rclBounds.right) - double(header.rclBounds.left);
        h = double(header.rclBounds.bottom) - double(header.rclBounds.top);
    }
    if (!(w > 0) || !(h > 0)) {
        x0 = y0 = 0;
        w = px.cx;
        h = px.cy;
    }
    const double sx = (double(rect.right) - double(rect.left)) / w, sy = (double(rect.bottom) - double(rect.top)) / h;
    canvas.SetDeviceMapping({sx, 0, 0, sy, rect.left - x0 * sx, rect.top - y0 * sy}, px, mm);

    CEmfPlayer player(canvas, header.nHandles);
    // The chain was checked when the metafile was made: every record lies
    // within the bytes and is at least 8 bytes long.
    uint64_t at = 0;
    while (records.Has(at, 8)) {
        const uint32_t type = records.U32(at), size = records.U32(at + 4);
        if (size < 8 || !records.Has(at, size))
            break;
        if (type == U_EMR_EOF)
            break;
        player.Record(type, records.Part(at, size));
        at += size;
    }
}

}  // namespace win32::meta
