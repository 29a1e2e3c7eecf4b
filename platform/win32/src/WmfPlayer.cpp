/*
 * Plays a Windows metafile's records onto a canvas. PlayWmf maps the picture's window onto the
 * target rectangle, then walks the records in file order and hands them to one CWmfPlayer, whose
 * Record method turns the low byte of the function number into a canvas call. Records with
 * variable-length data go to helper methods, which compare the lengths they read with the record's
 * size before using the data behind them. Created objects stay in a table for the whole playback
 * and later records name them by slot index, so skipping or reordering a create record changes
 * what those indexes mean.
 */
#include "MetaRecords.h"

#include "win32/Win32Input.h"

#include <uwmf.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace win32::meta {

namespace {

// The offset is widened to 64 bits so that sums with counts read from a record are computed
// without wrapping.
#define AT(record, field) uint64_t(offsetof(record, field))

// Most records keep their parameters last first: a point is y, then x.
SPoint YX(CBytes r, uint64_t at) { return {double(r.I16(at + 2)), double(r.I16(at))}; }

// The canvas is borrowed and must outlive the player. Between records the player itself remembers
// nothing but the object table; the drawing state is set through the canvas.
class CWmfPlayer {
public:
    // The table gets its full size here and is never resized, so the pointers NewSlot and Slot
    // return stay good for the player's life.
    CWmfPlayer(CMetaCanvas& c, uint16_t count) : canvas(c), objects(count) {}
    void Record(uint8_t type, uint16_t function, CBytes r);

private:
    // A new object takes the lowest free slot of the header's table; none
    // free, it is dropped.
    SObject* NewSlot();
    // The index comes straight from a record, so one past the table gives null. A free slot still
    // gives a pointer; callers tell it by its kind.
    SObject* Slot(uint16_t index) { return index < objects.size() ? &objects[index] : nullptr; }
    bool Points(CBytes r, uint64_t countAt, std::vector<SPoint>& out) const;
    void PolyPolygon(CBytes r);
    void Select(uint16_t index);
    void CreateFont(CBytes r);
    void CreatePatternBrush(CBytes r);
    void TextOut(CBytes r);
    void ExtTextOut(CBytes r);
    void DibBlt(CBytes r, uint16_t function, bool stretch);
    void StretchDib(CBytes r);
    void SetDibToDev(CBytes r);

    CMetaCanvas& canvas;
    std::vector<SObject> objects;
};

// With a pen in slot 0, slot 1 deleted and a font in slot 2, the next object gets slot 1. The
// caller must give the slot a kind other than empty, or the next call hands out the same one.
SObject* CWmfPlayer::NewSlot()
{
    for (SObject& o : objects)
        if (o.kind == SObject::Kind::empty)
            return &o;
    return nullptr;
}

bool CWmfPlayer::Points(CBytes r, uint64_t countAt, std::vector<SPoint>& out) const
{
    if (!r.Has(countAt, 2))
        return false;
    // The count is followed by 4 bytes a point, so 3 points need 12 bytes after it. The vector is
    // sized after that check, so a count too large for the record allocates nothing.
    const uint64_t count = r.U16(countAt);
    if (!r.Has(countAt + 2, count * 4))
        return false;
    out.resize(size_t(count));
    // Point lists are an exception to the reversed order that YX reads: x comes first here. Point
    // 2 has its x at countAt + 10 and its y at countAt + 12.
    for (uint64_t i = 0; i < count; ++i)
        out[size_t(i)] = {double(r.I16(countAt + 2 + i * 4)), double(r.I16(countAt + 4 + i * 4))};
    return true;
}

// The data is the number of polygons, a 16-bit point count for each, then the points of all
// polygons run together. For polygons of 3 and 4 points the counts take 4 bytes, the points start
// at polysAt + 6 and need 28 bytes.
void CWmfPlayer::PolyPolygon(CBytes r)
{
    const uint64_t polysAt = AT(U_WMRPOLYPOLYGON, PPolygon);
    if (!r.Has(polysAt, 2))
        return;
    const uint64_t polys = r.U16(polysAt);
    if (!r.Has(polysAt + 2, polys * 2))
        return;
    std::vector<uint32_t> counts(static_cast<size_t>(polys));
    // The sum is kept in 64 bits because 65535 polygons of 65535 points, at 4 bytes a point, would
    // not fit in 32.
    uint64_t total = 0;
    for (uint64_t i = 0; i < polys; ++i) {
        counts[size_t(i)] = r.U16(polysAt + 2 + i * 2);
        total += counts[size_t(i)];
    }
    const uint64_t pointsAt = polysAt + 2 + polys * 2;
    if (!r.Has(pointsAt, total * 4))
        return;
    std::vector<SPoint> p(static_cast<size_t>(total));
    for (uint64_t i = 0; i < total; ++i)
        p[size_t(i)] = {double(r.I16(pointsAt + i * 4)), double(r.I16(pointsAt + i * 4 + 2))};
    canvas.PolyPolygon(p.data(), counts.data(), counts.size());
}

// An index past the table, a free slot or an object of kind other leaves the canvas's current
// selection as it is.
void CWmfPlayer::Select(uint16_t index)
{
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

void CWmfPlayer::CreateFont(CBytes r)
{
    SObject* o = NewSlot();
    // Record has checked the fixed part of the font before calling, so the fields below are read
    // without further tests; the face name is tested byte by byte.
    const uint64_t at = AT(U_WMRCREATEFONTINDIRECT, font);
    if (!o)
        return;
    *o = SObject{};
    o->kind = SObject::Kind::font;
    LOGFONTA& f = o->font;
    // The 16-bit fields are read signed, so a height of -12 is still -12 in the wider LOGFONTA
    // field. GDI gives the sign a meaning: negative asks for character height, positive for cell
    // height.
    f.lfHeight = r.I16(at + offsetof(U_FONT, Height));
    f.lfWidth = r.I16(at + offsetof(U_FONT, Width));
    f.lfEscapement = r.I16(at + offsetof(U_FONT, Escapement));
    f.lfOrientation = r.I16(at + offsetof(U_FONT, Orientation));
    f.lfWeight = r.I16(at + offsetof(U_FONT, Weight));
    f.lfItalic = r.U8(at + offsetof(U_FONT, Italic));
    f.lfUnderline = r.U8(at + offsetof(U_FONT, Underline));
    f.lfStrikeOut = r.U8(at + offsetof(U_FONT, StrikeOut));
    f.lfCharSet = r.U8(at + offsetof(U_FONT, CharSet));
    f.lfQuality = r.U8(at + offsetof(U_FONT, Quality));
    f.lfPitchAndFamily = r.U8(at + offsetof(U_FONT, PitchAndFamily));
    // The face name runs to its terminator, the record's end or 31 bytes.
    const uint64_t faceAt = at + offsetof(U_FONT, FaceName);
    for (uint64_t i = 0; i + 1 < LF_FACESIZE && r.Has(faceAt + i, 1) && r.U8(faceAt + i); ++i)
        f.lfFaceName[i] = char(r.U8(faceAt + i));
}

// The slot is filled with a grey brush before the pattern is looked at. A pattern that is refused
// or fails to decode therefore still takes its index, and later objects keep the numbers the
// records expect.
void CWmfPlayer::CreatePatternBrush(CBytes r)
{
    SObject* o = NewSlot();
    if (!o)
        return;
    *o = SObject{};
    o->kind = SObject::Kind::brush;
    o->brush.color = 0x808080;
    const uint64_t at = AT(U_WMRDIBCREATEPATTERNBRUSH, Src);
    // Only device-independent patterns with their own colours are drawn.
    if (r.U16(AT(U_WMRDIBCREATEPATTERNBRUSH, cUsage)) != U_DIB_RGB_COLORS || !r.Has(at, 40))
        return;
    auto picture = std::make_shared<SPicture>();
    if (!DecodePackedDib(r.Part(at, r.Size() - at), false, *picture))
        return;
    // The kind changes only after decoding has succeeded, so a pattern brush made here has its
    // picture.
    o->brush.kind = SBrush::Kind::pattern;
    o->brush.pattern = picture;
}

// The drawing point lies behind the string, so the string's length has to be known before the
// position can be read.
void CWmfPlayer::TextOut(CBytes r)
{
    const uint64_t lengthAt = AT(U_WMRTEXTOUT, Length), stringAt = AT(U_WMRTEXTOUT, String);
    const int16_t length = r.I16(lengthAt);
    if (length <= 0)
        return;
    // The string is padded to an even number of bytes: a length of 5 takes 6, which puts y at
    // stringAt + 6 and x at stringAt + 8. The 4 bytes added in the check are those two.
    const uint64_t padded = (uint64_t(length) + 1) & ~uint64_t(1);
    if (!r.Has(stringAt, padded + 4))
        return;
    // No more characters than the drawing has room for are read.
    const uint64_t count = std::min<uint64_t>(uint64_t(length), canvas.TextRoom());
    canvas.LeaveOutText(uint64_t(length) - count);
    std::vector<uint32_t> codes;
    for (uint64_t i = 0; i < count; ++i)
        codes.push_back(Win32UnicodeFromAnsi(r.U8(stringAt + i)));
    // The point is found from the full padded length, not from count, so cutting the text short
    // does not move it.
    canvas.Text(YX(r, stringAt + padded), codes, nullptr, 0, nullptr);
}

// Behind the fixed part come an optional box, the string padded to an even length, and optional
// character advances. The variable next follows the start of the string, which is 8 bytes later
// when there is a box.
void CWmfPlayer::ExtTextOut(CBytes r)
{
    if (!r.Has(0, U_SIZE_WMREXTTEXTOUT))
        return;
    const SPoint at = YX(r, AT(U_WMREXTTEXTOUT, y));
    const int16_t length = r.I16(AT(U_WMREXTTEXTOUT, Length));
    const uint16_t options = r.U16(AT(U_WMREXTTEXTOUT, Opts));
    uint64_t next = U_SIZE_WMREXTTEXTOUT;
    RECTL box{};
    const bool hasBox = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    if (hasBox) {
        if (!r.Has(next, 8))
            return;
        // The box is stored left, top, right, bottom, not last first like the record's point.
        box = {r.I16(next), r.I16(next + 2), r.I16(next + 4), r.I16(next + 6)};
        next += 8;
    }
    std::vector<uint32_t> codes;
    std::vector<double> dx;
    // A string that is missing or runs past the record leaves codes empty, but the canvas is still
    // called, so the box and options reach it without text.
    if (length > 0 && r.Has(next, uint64_t(length))) {
        // No more characters than the drawing has room for are read.
        const uint64_t count = std::min<uint64_t>(uint64_t(length), canvas.TextRoom());
        canvas.LeaveOutText(uint64_t(length) - count);
        for (uint64_t i = 0; i < count; ++i)
            codes.push_back(Win32UnicodeFromAnsi(r.U8(next + i)));
        // Advances are located by the full length: 5 characters put them at next + 6 and they need
        // 10 bytes. If they do not fit completely none are used, and the canvas gets null in their
        // place.
        const uint64_t dxAt = next + ((uint64_t(length) + 1) & ~uint64_t(1));
        if (r.Has(dxAt, uint64_t(length) * 2))
            for (uint64_t i = 0; i < count; ++i)
                dx.push_back(double(r.I16(dxAt + i * 2)));
    }
    canvas.Text(at, codes, dx.empty() ? nullptr : &dx, options, hasBox ? &box : nullptr);
}

// Serves both the plain and the stretching blit, whose layouts differ in their offsets; stretch
// must match the record's type.
void CWmfPlayer::DibBlt(CBytes r, uint16_t function, bool stretch)
{
    // A record of the short size carries no bitmap: a pattern operation.
    const uint64_t words = r.U32(0);
    // The size is in 16-bit words, and the function's high byte counts the parameter words of the
    // short form. The 3 added are the record head. For function 0x0940 that is 9 + 3 = 12 words,
    // or 24 bytes.
    const bool noBitmap = words == uint64_t(function >> 8) + 3;
    // The operation is read through the bitmap layout but used for both forms, so the two layouts
    // must keep it at the same offset.
    const uint32_t rop = r.U32(stretch ? AT(U_WMRDIBSTRETCHBLT_PX, rop3w) : AT(U_WMRDIBBITBLT_PX, rop3w));
    if (noBitmap) {
        if (!r.Has(0, stretch ? sizeof(U_WMRDIBSTRETCHBLT_NOPX) : sizeof(U_WMRDIBBITBLT_NOPX)))
            return;
        SPoint dest = stretch ? YX(r, AT(U_WMRDIBSTRETCHBLT_NOPX, yDst)) : YX(r, AT(U_WMRDIBBITBLT_NOPX, yDst));
        SPoint size = stretch ? YX(r, AT(U_WMRDIBSTRETCHBLT_NOPX, hDst)) : YX(r, AT(U_WMRDIBBITBLT_NOPX, Height));
        canvas.Blit(dest, size.x, size.y, nullptr, 0, 0, 0, 0, rop);
        return;
    }
    const uint64_t dibAt = stretch ? AT(U_WMRDIBSTRETCHBLT_PX, dib) : AT(U_WMRDIBBITBLT_PX, dib);
    SPicture picture;
    // The DIB runs from dibAt to the record's end, and must at least hold a 40-byte info header.
    // If it cannot be decoded, nothing is drawn.
    if (!r.Has(dibAt, 40) || !DecodePackedDib(r.Part(dibAt, r.Size() - dibAt), false, picture))
        return;
    SPoint dest, size, src, srcSize;
    if (stretch) {
        dest = YX(r, AT(U_WMRDIBSTRETCHBLT_PX, yDst));
        size = YX(r, AT(U_WMRDIBSTRETCHBLT_PX, hDst));
        src = YX(r, AT(U_WMRDIBSTRETCHBLT_PX, ySrc));
        srcSize = YX(r, AT(U_WMRDIBSTRETCHBLT_PX, hSrc));
    } else {
        dest = YX(r, AT(U_WMRDIBBITBLT_PX, yDst));
        size = YX(r, AT(U_WMRDIBBITBLT_PX, Height));
        src = YX(r, AT(U_WMRDIBBITBLT_PX, ySrc));
        // The plain form has no source size of its own: equal sizes mean that it does not scale.
        srcSize = size;
    }
    // The bitmap stands for a device's: its rows count from the top.
    canvas.Blit(dest, size.x, size.y, &picture, src.x, src.y, srcSize.x, srcSize.y, rop);
}

void CWmfPlayer::StretchDib(CBytes r)
{
    const uint64_t dibAt = AT(U_WMRSTRETCHDIB, dib);
    SPicture picture;
    // The room for the info header is tested first, because its height field is read again below.
    if (!r.Has(dibAt, 40) || r.U16(AT(U_WMRSTRETCHDIB, cUsage)) != U_DIB_RGB_COLORS ||
        !DecodePackedDib(r.Part(dibAt, r.Size() - dibAt), false, picture))
        return;
    const SPoint dest = YX(r, AT(U_WMRSTRETCHDIB, yDst)), size = YX(r, AT(U_WMRSTRETCHDIB, hDst));
    const SPoint src = YX(r, AT(U_WMRSTRETCHDIB, ySrc)), srcSize = YX(r, AT(U_WMRSTRETCHDIB, hSrc));
    // A bottom-up DIB measures its source rectangle from the bottom row.
    const bool bottomUp = r.I32(dibAt + 8) > 0;
    // The height is at offset 8 of the info header, and a positive one means bottom-up rows. In a
    // picture 100 rows high, a source at y 10 with height 20 starts at 100 - 30 = 70 from the top.
    const double top = bottomUp ? picture.height - (src.y + srcSize.y) : src.y;
    canvas.Blit(dest, size.x, size.y, &picture, src.x, top, srcSize.x, srcSize.y, r.U32(AT(U_WMRSTRETCHDIB, rop3w)));
}

void CWmfPlayer::SetDibToDev(CBytes r)
{
    const uint64_t dibAt = AT(U_WMRSETDIBTODEV, dib);
    SPicture picture;
    if (!r.Has(dibAt, 40) || r.U16(AT(U_WMRSETDIBTODEV, cUsage)) != U_DIB_RGB_COLORS ||
        !DecodePackedDib(r.Part(dibAt, r.Size() - dibAt), false, picture))
        return;
    // Only whole pictures: a band of scan lines would need the rest.
    if (r.U16(AT(U_WMRSETDIBTODEV, StartScan)) != 0 || r.U16(AT(U_WMRSETDIBTODEV, ScanCount)) < picture.height)
        return;
    // One size serves source and destination, so the picture is copied unscaled.
    const SPoint dest = YX(r, AT(U_WMRSETDIBTODEV, yDst)), size = YX(r, AT(U_WMRSETDIBTODEV, Height));
    const SPoint src = YX(r, AT(U_WMRSETDIBTODEV, ySrc));
    const bool bottomUp = r.I32(dibAt + 8) > 0;
    // The same turn from the bottom row as in StretchDib: with 50 rows, src.y 0 and a height of
    // 20, the copy starts at row 30.
    const double top = bottomUp ? picture.height - (src.y + size.y) : src.y;
    canvas.Blit(dest, size.x, size.y, &picture, src.x, top, size.x, size.y, SRCCOPY);
}

// Type is the low byte of function and selects the case. The whole function number is needed just
// for the two DIB blits, whose high byte tells whether a bitmap follows.
void CWmfPlayer::Record(uint8_t type, uint16_t function, CBytes r)
{
    // Fields start after the 6-byte record head; a record shorter than its
    // kind's fixed part is skipped.
    auto need = [&](uint64_t bytes) { return r.Size() >= bytes; };
    auto u16 = [&](uint64_t at) { return r.U16(at); };
    auto i16 = [&](uint64_t at) { return double(r.I16(at)); };
    switch (type) {
    case U_WMR_SETBKCOLOR:
        if (need(U_SIZE_WMRSETBKCOLOR))
            canvas.SetBkColor(r.U32(6));
        break;
    case U_WMR_SETTEXTCOLOR:
        if (need(U_SIZE_WMRSETTEXTCOLOR))
            canvas.SetTextColor(r.U32(6));
        break;
    case U_WMR_SETBKMODE:
        if (need(U_SIZE_WMRSETBKMODE))
            canvas.SetBkMode(u16(6));
        break;
    case U_WMR_SETMAPMODE:
        // The playback rectangle is the viewport: only the choice between
        // keeping the picture's proportions or not counts.
        if (need(U_SIZE_WMRSETMAPMODE) && (u16(6) == MM_ISOTROPIC || u16(6) == MM_ANISOTROPIC))
            canvas.SetScaledMode(u16(6));
        break;
    case U_WMR_SETROP2:
        if (need(U_SIZE_WMRSETROP2))
            canvas.SetROP2(u16(6));
        break;
    case U_WMR_SETPOLYFILLMODE:
        if (need(U_SIZE_WMRSETPOLYFILLMODE))
            canvas.SetPolyFillMode(u16(6));
        break;
    case U_WMR_SETSTRETCHBLTMODE:
        if (need(U_SIZE_WMRSETSTRETCHBLTMODE))
            canvas.SetStretchBltMode(u16(6));
        break;
    case U_WMR_SETTEXTALIGN:
        if (need(U_SIZE_WMRSETTEXTALIGN))
            canvas.SetTextAlign(u16(6));
        break;
    case U_WMR_SETWINDOWORG:
        // Parameters are stored last first, so y is at 6 and x at 8, while the canvas takes x
        // first. The same holds for the extent and the offsets below.
        if (need(U_SIZE_WMRSETWINDOWORG))
            canvas.SetWindowOrg(i16(8), i16(6));
        break;
    case U_WMR_SETWINDOWEXT:
        if (need(U_SIZE_WMRSETWINDOWEXT))
            canvas.SetWindowExt(i16(8), i16(6));
        break;
    case U_WMR_OFFSETWINDOWORG:
        if (need(U_SIZE_WMROFFSETWINDOWORG))
            canvas.OffsetWindowOrg(i16(8), i16(6));
        break;
    case U_WMR_SCALEWINDOWEXT:
        // The record holds y denominator, y numerator, x denominator and x numerator from offset 6
        // on; reading from 12 down gives the canvas the order of GDI's ScaleWindowExtEx.
        if (need(U_SIZE_WMRSCALEWINDOWEXT))
            canvas.ScaleWindowExt(i16(12), i16(10), i16(8), i16(6));
        break;
    case U_WMR_LINETO:
        if (need(U_SIZE_WMRLINETO))
            canvas.LineTo(YX(r, 6));
        break;
    case U_WMR_MOVETO:
        if (need(U_SIZE_WMRMOVETO))
            canvas.MoveTo(YX(r, 6));
        break;
    case U_WMR_EXCLUDECLIPRECT:
    case U_WMR_INTERSECTCLIPRECT:
        if (!need(U_SIZE_WMREXCLUDECLIPRECT))
            break;
        // The bottom-right corner is stored at 6 and the top-left at 10, so the later offset is
        // passed first, as for rectangles and ellipses.
        if (type == U_WMR_EXCLUDECLIPRECT)
            canvas.ExcludeClipRect(YX(r, 10), YX(r, 6));
        else
            canvas.IntersectClipRect(YX(r, 10), YX(r, 6));
        break;
    case U_WMR_ARC:
    case U_WMR_PIE:
    case U_WMR_CHORD: {
        if (!need(U_SIZE_WMRARC))
            break;
        const CMetaCanvas::ArcKind kind = type == U_WMR_ARC   ? CMetaCanvas::ArcKind::arc
                                          : type == U_WMR_PIE ? CMetaCanvas::ArcKind::pie
                                                              : CMetaCanvas::ArcKind::chord;
        // Read from the end backwards: the box's top-left and bottom-right corners, then the
        // points that set the arc's start and end. Pie and chord share this layout, hence the one
        // size check.
        canvas.Arc(kind, YX(r, 18), YX(r, 14), YX(r, 10), YX(r, 6));
        break;
    }
    case U_WMR_ELLIPSE:
        if (need(U_SIZE_WMRELLIPSE))
            canvas.Ellipse(YX(r, 10), YX(r, 6));
        break;
    case U_WMR_RECTANGLE:
        if (need(U_SIZE_WMRRECTANGLE))
            canvas.Rectangle(YX(r, 10), YX(r, 6));
        break;
    case U_WMR_ROUNDRECT:
        if (need(U_SIZE_WMRROUNDRECT))
            canvas.RoundRect(YX(r, 14), YX(r, 10), i16(8), i16(6));
        break;
    case U_WMR_PATBLT:
        if (need(U_SIZE_WMRPATBLT)) {
            const SPoint size = YX(r, AT(U_WMRPATBLT, Height));
            canvas.Blit(YX(r, AT(U_WMRPATBLT, yDst)), size.x, size.y, nullptr, 0, 0, 0, 0,
                        r.U32(AT(U_WMRPATBLT, rop3w)));
        }
        break;
    case U_WMR_SAVEDC: canvas.SaveDC(); break;
    case U_WMR_RESTOREDC:
        // Read signed, because in GDI a negative number counts back from the current state: -1 is
        // the state saved last.
        if (need(U_SIZE_WMRRESTOREDC))
            canvas.RestoreDC(r.I16(6));
        break;
    case U_WMR_SETPIXEL:
        if (need(U_SIZE_WMRSETPIXEL))
            canvas.SetPixel(YX(r, AT(U_WMRSETPIXEL, y)), r.U32(AT(U_WMRSETPIXEL, Color)));
        break;
    case U_WMR_OFFSETCLIPRGN:
        if (need(U_SIZE_WMROFFSETCLIPRGN))
            canvas.OffsetClip(i16(8), i16(6));
        break;
    case U_WMR_TEXTOUT: TextOut(r); break;
    case U_WMR_EXTTEXTOUT: ExtTextOut(r); break;
    case U_WMR_POLYGON:
    case U_WMR_POLYLINE: {
        std::vector<SPoint> p;
        if (!Points(r, AT(U_WMRPOLYGON, nPoints), p))
            break;
        if (type == U_WMR_POLYGON)
            canvas.Polygon(p.data(), p.size());
        else
            canvas.Polyline(p.data(), p.size());
        break;
    }
    case U_WMR_POLYPOLYGON: PolyPolygon(r); break;
    case U_WMR_SELECTOBJECT:
        if (need(U_SIZE_WMRSELECTOBJECT))
            Select(u16(6));
        break;
    case U_WMR_DELETEOBJECT:
        if (need(U_SIZE_WMRDELETEOBJECT))
            if (SObject* o = Slot(u16(6)))
                *o = SObject{};
        break;
    case U_WMR_CREATEPENINDIRECT:
        // The length is tested before NewSlot is asked, so a record that is too short takes no
        // slot.
        if (SObject* o = need(U_SIZE_WMRCREATEPENINDIRECT) ? NewSlot() : nullptr) {
            const uint64_t at = AT(U_WMRCREATEPENINDIRECT, pen);
            *o = SObject{};
            o->kind = SObject::Kind::pen;
            o->pen.style = u16(at + offsetof(U_PEN, Style));
            o->pen.width = r.I16(at + offsetof(U_PEN, Widthw));
            // The mask keeps the three colour bytes and drops the top one: 0x02FF8040 becomes
            // 0xFF8040.
            o->pen.color = r.U32(at + offsetof(U_PEN, Color)) & 0xFFFFFF;
        }
        break;
    case U_WMR_CREATEBRUSHINDIRECT:
        if (SObject* o = need(U_SIZE_WMRCREATEBRUSHINDIRECT) ? NewSlot() : nullptr) {
            const uint64_t at = AT(U_WMRCREATEBRUSHINDIRECT, brush);
            *o = SObject{};
            o->kind = SObject::Kind::brush;
            const uint16_t style = u16(at + offsetof(U_WLOGBRUSH, Style));
            o->brush.color = r.U32(at + offsetof(U_WLOGBRUSH, Color)) & 0xFFFFFF;
            o->brush.hatch = u16(at + offsetof(U_WLOGBRUSH, Hatch));
            // Styles other than null and hatched become solid brushes in the record's colour.
            o->brush.kind = style == U_BS_NULL      ? SBrush::Kind::null
                            : style == U_BS_HATCHED ? SBrush::Kind::hatched
                                                    : SBrush::Kind::solid;
        }
        break;
    case U_WMR_CREATEFONTINDIRECT:
        if (need(U_SIZE_WMRCREATEFONTINDIRECT - 1))
            CreateFont(r);
        break;
    case U_WMR_DIBCREATEPATTERNBRUSH: CreatePatternBrush(r); break;
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_CREATEREGION:
    case U_WMR_CREATEBITMAPINDIRECT:
    case U_WMR_CREATEBITMAP:
        // Not drawn with, but they hold their slot.
        if (SObject* o = NewSlot()) {
            *o = SObject{};
            // Left empty, the slot would go to the next object, and the indexes in later records
            // would name the wrong ones.
            o->kind = SObject::Kind::other;
        }
        break;
    case U_WMR_DIBBITBLT: DibBlt(r, function, false); break;
    case U_WMR_DIBSTRETCHBLT: DibBlt(r, function, true); break;
    case U_WMR_STRETCHDIB: StretchDib(r); break;
    case U_WMR_SETDIBTODEV: SetDibToDev(r); break;
    default: break;  // not drawn: palettes, escapes, regions, flood fills, ...
    }
}

}  // namespace

void PlayWmf(CMetaCanvas& canvas, const SWmfPicture& picture, const RECT& rect)
{
    // The sides are subtracted as doubles, so far-apart edges cannot overflow. An empty or
    // reversed rectangle draws nothing.
    const double w = double(rect.right) - double(rect.left), h = double(rect.bottom) - double(rect.top);
    if (!(w > 0) || !(h > 0))
        return;
    CBytes records = picture.records;
    // The picture's window fills the rectangle: a placeable header's box,
    // else the first window the records set, else one unit a pixel.
    canvas.SetDeviceMapping(SXform{}, SIZEL{LONG(w), LONG(h)}, SIZEL{});
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetViewportOrg(rect.left, rect.top);
    canvas.SetViewportExt(w, h);
    // The header gives its own size in 16-bit words at offset 2; the usual 9 words put the first
    // record at byte 18.
    const uint64_t header = uint64_t(records.U16(2)) * 2;
    // A box with equal opposite edges would make a window extent of zero, so it is passed over.
    if (picture.placeable && picture.box[2] != picture.box[0] && picture.box[3] != picture.box[1]) {
        canvas.SetWindowOrg(picture.box[0], picture.box[1]);
        canvas.SetWindowExt(double(picture.box[2]) - picture.box[0], double(picture.box[3]) - picture.box[1]);
    } else {
        canvas.SetWindowExt(w, h);
        // Looks ahead for the first window extent without drawing, so that records before it are
        // already scaled by it. The record is played again in its turn below.
        for (uint64_t at = header; records.Has(at, 6);) {
            const uint64_t size = uint64_t(records.U32(at)) * 2;
            // A size below the 6-byte head, such as 0, would keep the walk from advancing.
            // Function 0 is the metafile's end record. The playing loop stops on the same
            // conditions.
            if (size < 6 || !records.Has(at, size) || records.U16(at + 4) == 0)
                break;
            if ((records.U16(at + 4) & 0xFF) == U_WMR_SETWINDOWEXT && size >= U_SIZE_WMRSETWINDOWEXT) {
                canvas.SetWindowExt(records.I16(at + 8), records.I16(at + 6));
                break;
            }
            at += size;
        }
    }
    CWmfPlayer player(canvas, picture.objects);
    for (uint64_t at = header; records.Has(at, 6);) {
        const uint64_t size = uint64_t(records.U32(at)) * 2;
        const uint16_t function = records.U16(at + 4);
        if (size < 6 || !records.Has(at, size) || function == 0)
            break;
        // The record gets a view of its own bytes, so its offsets count from its head and its size
        // checks stop at its end, not at the file's.
        player.Record(uint8_t(function & 0xFF), function, records.Part(at, size));
        at += size;
    }
}

}  // namespace win32::meta
