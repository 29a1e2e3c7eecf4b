// The device context a metafile plays into: GDI's drawing state (mapping
// mode, window and viewport, world transform, pens, brushes, fonts,
// colours, current position, path, clip region, saved states) over a cairo
// surface on the DC's pixels. Both record readers (EMF and WMF) drive it in
// logical coordinates; it never reads a file.
#pragma once

#include "DCDrawing.h"
#include "FontEngine.h"

#include "win32/Win32Fonts.h"
#include "win32/Win32Gdi.h"
#include "win32/Win32Metafiles.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace win32::meta {

struct SPoint {
    double x = 0;
    double y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f (cairo's order).
struct SXform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    SPoint Apply(SPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    SPoint Linear(SPoint v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    double Det() const { return a * d - b * c; }
    bool Usable() const;  // finite and invertible
};
// first, then second.
SXform Then(const SXform& first, const SXform& second);

// A picture decoded from a DIB: 0x00RRGGBB pixels, rows top-down.
struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct SPen {
    uint32_t style = 0;  // PS_ style, end cap, join and type bits
    double width = 0;    // logical units for a geometric pen, else 1 pixel
    COLORREF color = 0;
    std::vector<double> dashes;  // user style, in pen widths
};

struct SBrush {
    enum class Kind { solid, null, hatched, pattern };
    Kind kind = Kind::solid;
    COLORREF color = 0xFFFFFF;
    uint32_t hatch = 0;
    bool mono = false;  // a 1-bit pattern: 0 bits in the text colour, 1 bits in the background
    std::shared_ptr<const SPicture> pattern;
};

// The objects a metafile's table holds; the kinds that are not drawn keep
// their slot.
struct SObject {
    enum class Kind { empty, pen, brush, font, region, other };
    Kind kind = Kind::empty;
    SPen pen;
    SBrush brush;
    LOGFONTA font{};
    std::vector<RECTL> region;  // logical rectangles
};

// Where a playback draws.
using STarget = SDrawTarget;

inline constexpr int kRgnAnd = 1;
inline constexpr int kRgnOr = 2;
inline constexpr int kRgnXor = 3;
inline constexpr int kRgnDiff = 4;
inline constexpr int kRgnCopy = 5;

class CMetaCanvas {
public:
    explicit CMetaCanvas(const STarget& target);
    ~CMetaCanvas();
    CMetaCanvas(const CMetaCanvas&) = delete;
    CMetaCanvas& operator=(const CMetaCanvas&) = delete;
    bool IsValid() const { return cr != nullptr; }

    // How the recording device's pixels land on the target, and that
    // device's size for the metric mapping modes.
    void SetDeviceMapping(const SXform& toTarget, SIZEL pixels, SIZEL millimetres);
    void SetMapMode(int mode);
    // One of the two scaled modes, keeping the extents as they are.
    void SetScaledMode(int mode);
    int MapMode() const { return state.mapMode; }
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double cx, double cy);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double cx, double cy);
    void OffsetWindowOrg(double dx, double dy);
    void OffsetViewportOrg(double dx, double dy);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const SXform& xform);
    // 1 identity, 2 the form first, 3 the form after the current one.
    void ModifyWorldTransform(const SXform& xform, uint32_t mode);

    void SaveDC();
    // A negative level counts back from the last saved state.
    void RestoreDC(int level);

    void SetTextColor(COLORREF c) { state.textColor = c & 0xFFFFFF; }
    void SetBkColor(COLORREF c) { state.bkColor = c & 0xFFFFFF; }
    void SetBkMode(int mode);
    void SetPolyFillMode(int mode);
    void SetROP2(int rop) { state.rop2 = rop; }
    void SetStretchBltMode(int mode) { state.stretchMode = mode; }
    void SetTextAlign(UINT align) { state.textAlign = align; }
    void SetArcDirection(int direction);
    void SetMiterLimit(double limit);
    void SelectPen(const SPen& pen) { state.pen = pen; }
    void SelectBrush(const SBrush& brush) { state.brush = brush; }
    void SelectFont(const LOGFONTA& font) { state.font = font; }
    // The stock objects of GetStockObject's indexes; false for another index.
    bool SelectStock(uint32_t index);

    void MoveTo(SPoint p);
    void LineTo(SPoint p);
    void Polyline(const SPoint* points, size_t count);
    void PolylineTo(const SPoint* points, size_t count);
    void PolyPolyline(const SPoint* points, const uint32_t* counts, size_t polygons);
    void Polygon(const SPoint* points, size_t count);
    void PolyPolygon(const SPoint* points, const uint32_t* counts, size_t polygons);
    void PolyBezier(const SPoint* points, size_t count);
    void PolyBezierTo(const SPoint* points, size_t count);
    void PolyDraw(const SPoint* points, const uint8_t* types, size_t count);
    void Rectangle(SPoint from, SPoint to);
    void RoundRect(SPoint from, SPoint to, double cornerWidth, double cornerHeight);
    void Ellipse(SPoint from, SPoint to);
    enum class ArcKind { arc, arcTo, chord, pie };
    void Arc(ArcKind kind, SPoint from, SPoint to, SPoint start, SPoint end);
    void AngleArc(SPoint centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(SPoint p, COLORREF color);
    // Rectangles in logical units, filled with the brush given.
    void FillRects(const std::vector<RECTL>& rects, const SBrush& brush);
    void FillRects(const std::vector<RECTL>& rects) { FillRects(rects, state.brush); }

    void BeginPath();
    void EndPath() { pathOpen = false; }
    void CloseFigure();
    void AbortPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int mode);

    void IntersectClipRect(SPoint from, SPoint to);
    void ExcludeClipRect(SPoint from, SPoint to);
    // Rectangles in the recording device's pixels; none with kRgnCopy makes
    // the whole surface drawable again.
    void SelectClipDeviceRects(const std::vector<RECTL>& rects, int mode);
    // Rectangles in logical units (a Windows metafile's region).
    void SelectClipLogicalRects(const std::vector<RECTL>& rects, int mode);
    void OffsetClip(double dx, double dy);

    // Text at a logical point in the selected font; dx, when given, holds
    // each character's advance in logical units. rect (logical) is the
    // opaque or clipping rectangle of the options. Glyphs are drawn at the
    // size they land at on the target, and only where they meet it.
    void Text(SPoint at, const std::vector<uint32_t>& codes, const std::vector<double>* dx, UINT options,
              const RECTL* rect);
    // How many more characters this playback lays out: a drawing's text is
    // bounded in characters and in pixels of ink, whatever its records ask.
    size_t TextRoom() const { return kMaxTextGlyphs - size_t(textStats.glyphsLaidOut); }
    const Win32MetafileTextStats& TextStats() const { return textStats; }
    // Characters a record holds beyond the room it was given.
    void LeaveOutText(uint64_t count) { textStats.glyphsLeftOut += count; }
    static constexpr size_t kMaxTextGlyphs = size_t(1) << 16;

    // A picture, or the part (sx, sy, sw, sh) of it, stretched onto the
    // logical rectangle at dest of extent dw x dh, by a raster operation.
    // Without a picture the operation combines the brush and the target.
    void Blit(SPoint dest, double dw, double dh, const SPicture* picture, double sx, double sy, double sw, double sh,
              uint32_t rop);

private:
    struct SState {
        SPen pen;
        SBrush brush;
        LOGFONTA font{};
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        int fillMode = 1;  // ALTERNATE
        int rop2 = 13;     // R2_COPYPEN
        int stretchMode = 1;
        UINT textAlign = 0;
        int arcDirection = 1;  // counterclockwise
        double miterLimit = 10;
        int mapMode = 1;
        SPoint windowOrg, viewportOrg;
        SPoint windowExt{1, 1}, viewportExt{1, 1};
        SXform world;
        SPoint current;
        std::shared_ptr<cairo_region_t> clip;  // target pixels; none: the whole target
    };
    struct SSegment {
        enum class Op { move, line, curve, close } op;
        SPoint p[3];
    };
    using SPath = std::vector<SSegment>;

    void UpdateTransform();
    SPoint Dev(SPoint p) const { return full.Apply(p); }
    bool Drawable() const { return full.Usable(); }
    bool AxisAligned() const { return full.b == 0 && full.c == 0; }
    // A logical rectangle as target pixels [left, right) x [top, bottom).
    bool DeviceBox(SPoint from, SPoint to, double& l, double& t, double& r, double& b) const;

    void ApplyClip();
    void AddPolyline(SPath& path, const SPoint* points, size_t count, bool close) const;
    // Several polylines (or polygons) as one shape.
    void PolyPoly(const SPoint* points, const uint32_t* counts, size_t polygons, bool closed);
    void AddBeziers(SPath& path, SPoint start, const SPoint* points, size_t count) const;
    void AddEllipseArc(SPath& path, SPoint centre, double rx, double ry, double from, double sweep,
                       bool lineToStart) const;
    // Sweeps for the current arc direction from start to end, in logical
    // angles of the ellipse.
    double ArcSweep(double from, double to) const;
    // Draws a shape, or adds it to the open path.
    void Shape(const SPath& path, bool fill, bool stroke);
    void FillDevicePath(const SPath& path, const SBrush& brush, int fillMode);
    void StrokeDevicePath(const SPath& path);
    static void Emit(cairo_t* to, const SPath& path, double offset);
    // The brush as cairo's source; false for a null brush.
    bool SetBrushSource(const SBrush& brush);
    bool SetColorSource(COLORREF color);
    // Pen width in target pixels.
    double PenPixels() const;
    std::shared_ptr<cairo_region_t> RegionOfPath(const SPath& path, int fillMode) const;
    std::shared_ptr<cairo_region_t> RegionOfRects(const std::vector<RECTL>& rects, bool logical) const;
    void CombineClip(const std::shared_ptr<cairo_region_t>& region, int mode);
    void RasterOp(const SPath& area, cairo_pattern_t* source, uint32_t rop);
    void DrawCoverage(const Win32TextRun& run, SPoint origin, SPoint u, SPoint v, bool crisp);
    void DrawOutline(const std::vector<fonts::SGlyphSegment>& outline, SPoint pen, SPoint u, SPoint v, bool mono);
    // The target's drawable box (the clip as it stands) seen from a pen
    // position in glyph space; false when nothing is drawable.
    bool GlyphWindow(SPoint pen, SPoint u, SPoint v, fonts::SGlyphWindow& window) const;

    STarget target;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    bool clipApplied = false;
    SXform toTarget;
    SIZEL devicePixels{1024, 768};
    SIZEL deviceMillimetres{320, 240};
    SXform full;
    SState state;
    std::vector<SState> saved;
    SPath path;
    bool pathOpen = false;
    Win32MetafileTextStats textStats{};
    double inkBudget = 0;
};

}  // namespace win32::meta
