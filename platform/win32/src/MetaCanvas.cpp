/*
 * Replays GDI-style drawing calls onto a caller-owned 32-bit pixel buffer through cairo. Mapping
 * setters change the state and rebuild one combined transform, which turns logical points into
 * target pixels as shapes are built. Shapes become lists of segments that are filled and stroked
 * at once or, while a path is open, collected for a later path call. Clipping is kept as a region
 * in target pixels and handed to cairo lazily, just before drawing. Text is drawn glyph by glyph
 * under an ink budget, and raster operations that cairo is not used for edit the pixels directly.
 */
#include "MetaCanvas.h"

#include "FontEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace win32::meta {

namespace {

constexpr double kPi = 3.14159265358979323846;
// cairo keeps coordinates in 24.8 fixed point: points beyond this are
// pinned, so that a wild coordinate bends a shape instead of wrapping.
constexpr double kFar = 4.0e6;
// SaveDC ignores pushes beyond this depth, so endless saves cannot grow memory without bound.
constexpr size_t kMaxSavedStates = 1024;
// Modes 7 and 8 are the two whose extents can be set freely; the setters below also test them as
// plain numbers.
constexpr int kIsotropic = 7;
constexpr int kAnisotropic = 8;

// Brings a coordinate into the range cairo can hold: NaN becomes 0 and infinities land on plus or
// minus kFar. The NaN test must come first, because std::clamp would pass NaN through.
double Clamp(double v)
{
    if (!(v == v))  // NaN
        return 0;
    return std::clamp(v, -kFar, kFar);
}

// A logical coordinate as the 32-bit value records hold.
LONG Whole(double v)
{
    // NaN compares unequal to itself; converting it to an integer would be undefined, so it leaves
    // here as 0.
    if (!(v == v))
        return 0;
    // Rounds before clamping, so that the conversion is in range even for infinities: 2.5 gives 3
    // and 1e12 gives 2147483647.
    return LONG(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX)));
}

SPoint Add(SPoint a, SPoint b) { return {a.x + b.x, a.y + b.y}; }
SPoint Sub(SPoint a, SPoint b) { return {a.x - b.x, a.y - b.y}; }
SPoint Scale(SPoint a, double s) { return {a.x * s, a.y * s}; }
double Length(SPoint v) { return std::hypot(v.x, v.y); }

void SetRgb(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// COLORREF keeps red in the lowest byte, while the cairo pixels here keep blue there, so the bytes
// are reordered: COLORREF 0x0000FF (red) becomes 0xFF0000.
uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// A ternary raster operation on three 0x00RRGGBB values: bit k of the code
// is the result for pattern bit k>>2, source bit (k>>1)&1, target bit k&1.
uint32_t Rop3(uint32_t code, uint32_t p, uint32_t s, uint32_t d)
{
    // Works on 24 bits at once: for each set bit k it adds the positions where pattern, source and
    // target match k's three bits. Code 0xCC has bits 2, 3, 6 and 7 set, the four with the source
    // bit on, so the result is the source alone.
    uint32_t r = 0;
    for (uint32_t k = 0; k < 8; ++k)
        if (code & (1u << k))
            r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    // The complements set the unused top byte, which is masked off here.
    return r & 0xFFFFFF;
}

struct SRegionDeleter {
    void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
// Takes ownership of a region. A region in an error state is destroyed and reported as null, so
// callers can tell failure (null) from a valid region that happens to be empty.
std::shared_ptr<cairo_region_t> Own(cairo_region_t* r)
{
    if (!r || cairo_region_status(r) != CAIRO_STATUS_SUCCESS) {
        if (r)
            cairo_region_destroy(r);
        return nullptr;
    }
    return std::shared_ptr<cairo_region_t>(r, SRegionDeleter{});
}

// A GDI hatch style as 8 rows of 8 bits.
bool HatchBit(uint32_t style, int x, int y)
{
    // Coordinates run from 0 to 7 within the tile. An unknown style sets no bit, so such a brush
    // shows just its background.
    switch (style) {
    case 0: return y == 7;                      // horizontal
    case 1: return x == 7;                      // vertical
    case 2: return x == y;                      // forward diagonal
    case 3: return x == 7 - y;                  // backward diagonal
    case 4: return y == 7 || x == 7;            // cross
    case 5: return x == y || x == 7 - y;        // diagonal cross
    default: return false;
    }
}

}  // namespace

// Rejects matrices that hold a non-finite or huge number, or that flatten the plane to a line or
// point. The determinant bound keeps out transforms that have no workable inverse.
bool SXform::Usable() const
{
    for (double v : {a, b, c, d, e, f})
        if (!std::isfinite(v) || std::fabs(v) > 1e12)
            return false;
    return std::fabs(Det()) > 1e-12;
}

// Composes two transforms so that s acts first and t second; the order matters. If s moves by (10,
// 0) and t doubles, the combined e is 2 * 10 = 20, so the move is doubled as well.
SXform Then(const SXform& s, const SXform& t)
{
    return {t.a * s.a + t.c * s.b, t.b * s.a + t.d * s.b,         t.a * s.c + t.c * s.d,
            t.b * s.c + t.d * s.d, t.a * s.e + t.c * s.f + t.e, t.b * s.e + t.d * s.f + t.f};
}

// Wraps the caller's buffer without copying it, so the pixels must outlive the canvas. On a bad
// size, a stride cairo would not choose or a cairo failure it returns early and leaves cr null,
// which the destructor allows for.
CMetaCanvas::CMetaCanvas(const STarget& t) : target(t)
{
    state.font = fonts::SystemFont();
    if (!t.pixels || t.width <= 0 || t.height <= 0 ||
        t.stride != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, t.width))
        return;
    // The surface draws straight into t.pixels; RasterOp relies on this when it reads and writes
    // the same memory itself.
    surface = cairo_image_surface_create_for_data(t.pixels, CAIRO_FORMAT_RGB24, t.width, t.height, t.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        return;
    }
    cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cr = nullptr;
        return;
    }
    // GDI draws shapes without antialiasing; pixel centres decide.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    UpdateTransform();
    // Text may cover the target many times over, glyph on glyph, before a
    // drawing's text stops: far more than any page of text needs.
    inkBudget = std::max(64.0 * double(t.width) * double(t.height), double(1 << 22));
}

// The context goes first and the surface last. The flush makes sure finished drawing has reached
// the caller's buffer, which is not freed here.
CMetaCanvas::~CMetaCanvas()
{
    if (cr)
        cairo_destroy(cr);
    if (surface) {
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
}

// ---- mapping -------------------------------------------------------------------

void CMetaCanvas::SetDeviceMapping(const SXform& to, SIZEL pixels, SIZEL millimetres)
{
    toTarget = to;
    if (pixels.cx > 0 && pixels.cy > 0)
        devicePixels = pixels;
    if (millimetres.cx > 0 && millimetres.cy > 0)
        deviceMillimetres = millimetres;
    UpdateTransform();
}

// The metric modes get their scale as a pair of extents: the device's size in logical units
// against its size in pixels. With 320 mm across 1280 pixels, mode 2 has a window width of 3200
// and a scale of 1280 / 3200 = 0.4 pixels per unit.
void CMetaCanvas::SetMapMode(int mode)
{
    if (mode < 1 || mode > 8)
        return;
    state.mapMode = mode;
    // Units per millimetre of the metric modes; isotropic starts as
    // low-metric, anisotropic keeps the extents it had.
    double perMm = 0;
    switch (mode) {
    case 1: state.windowExt = state.viewportExt = {1, 1}; break;
    case 2:
    case 7: perMm = 10; break;
    case 3: perMm = 100; break;
    case 4: perMm = 100 / 25.4; break;
    case 5: perMm = 1000 / 25.4; break;
    case 6: perMm = 1440 / 25.4; break;
    default: break;
    }
    if (perMm > 0) {
        state.windowExt = {deviceMillimetres.cx * perMm, deviceMillimetres.cy * perMm};
        // The negative height makes logical y grow upwards in these modes.
        state.viewportExt = {double(devicePixels.cx), -double(devicePixels.cy)};
    }
    UpdateTransform();
}

// Switches to a scaled mode but keeps the current extents, unlike SetMapMode, which resets them
// for mode 7.
void CMetaCanvas::SetScaledMode(int mode)
{
    if (mode != kIsotropic && mode != kAnisotropic)
        return;
    state.mapMode = mode;
    UpdateTransform();
}

void CMetaCanvas::SetWindowOrg(double x, double y)
{
    state.windowOrg = {x, y};
    UpdateTransform();
}

void CMetaCanvas::SetViewportOrg(double x, double y)
{
    state.viewportOrg = {x, y};
    UpdateTransform();
}

void CMetaCanvas::OffsetWindowOrg(double dx, double dy)
{
    state.windowOrg = Add(state.windowOrg, {dx, dy});
    UpdateTransform();
}

void CMetaCanvas::OffsetViewportOrg(double dx, double dy)
{
    state.viewportOrg = Add(state.viewportOrg, {dx, dy});
    UpdateTransform();
}

// Extents count only in the two scaled modes, and never 0.
void CMetaCanvas::SetWindowExt(double cx, double cy)
{
    if (state.mapMode < 7 || cx == 0 || cy == 0)
        return;
    state.windowExt = {cx, cy};
    UpdateTransform();
}

void CMetaCanvas::SetViewportExt(double cx, double cy)
{
    if (state.mapMode < 7 || cx == 0 || cy == 0)
        return;
    state.viewportExt = {cx, cy};
    UpdateTransform();
}

// Multiplies the current extents by a fraction: 1000 scaled by 3 / 2 gives 1500. Zero denominators
// are refused here; a zero numerator yields extent 0, which SetWindowExt then refuses, as it does
// the fixed modes.
void CMetaCanvas::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    SetWindowExt(state.windowExt.x * xNum / xDenom, state.windowExt.y * yNum / yDenom);
}

void CMetaCanvas::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    SetViewportExt(state.viewportExt.x * xNum / xDenom, state.viewportExt.y * yNum / yDenom);
}

// An unusable matrix leaves the previous world transform in force.
void CMetaCanvas::SetWorldTransform(const SXform& xform)
{
    if (!xform.Usable())
        return;
    state.world = xform;
    UpdateTransform();
}

// Mode 1 resets to identity, mode 2 applies xform before the current world transform, mode 3
// applies it after, and mode 4 replaces it. Unusable matrices change nothing, and unknown modes
// return without an update.
void CMetaCanvas::ModifyWorldTransform(const SXform& xform, uint32_t mode)
{
    switch (mode) {
    case 1: state.world = SXform{}; break;
    case 2:
        if (xform.Usable())
            state.world = Then(xform, state.world);
        break;
    case 3:
        if (xform.Usable())
            state.world = Then(state.world, xform);
        break;
    case 4:
        if (xform.Usable())
            state.world = xform;
        break;
    default: return;
    }
    UpdateTransform();
}

// Rebuilds the combined transform that Dev and the drawing methods depend on. It must run after
// each change to the map mode, origins, extents, world transform or toTarget, or shapes would
// still be placed by the old mapping.
void CMetaCanvas::UpdateTransform()
{
    double sx = 1, sy = 1;
    // Mode 1 ignores the extents and maps one unit to one pixel, though the origins below still
    // apply.
    if (state.mapMode != 1) {
        sx = state.viewportExt.x / state.windowExt.x;
        sy = state.viewportExt.y / state.windowExt.y;
        // Isotropic mode uses the smaller scale on both axes so that shapes keep their
        // proportions, and keeps the signs so that a mirrored axis stays mirrored: 2 and -0.5
        // become 0.5 and -0.5.
        if (state.mapMode == 7) {
            const double s = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    }
    // The offsets make the window origin land on the viewport origin. With scale 0.5, window
    // origin 100 and viewport origin 10 the offset is 10 - 100 * 0.5 = -40, so logical 100 maps to
    // 50 - 40 = 10.
    SXform page{sx, 0, 0, sy, state.viewportOrg.x - state.windowOrg.x * sx,
                state.viewportOrg.y - state.windowOrg.y * sy};
    // The order is fixed: world transform, then window to viewport, then device to target.
    full = Then(Then(state.world, page), toTarget);
}

// Maps two opposite corners to whole pixel edges, sorted so that mirrored mappings and swapped
// corners work. It returns false when nothing is left after rounding: 10.2 to 10.4 gives 10 to 10.
// Two corners describe the box just for an axis-aligned transform, which callers test first.
bool CMetaCanvas::DeviceBox(SPoint from, SPoint to, double& l, double& t, double& r, double& b) const
{
    SPoint p = Dev(from), q = Dev(to);
    l = std::round(Clamp(std::min(p.x, q.x)));
    r = std::round(Clamp(std::max(p.x, q.x)));
    t = std::round(Clamp(std::min(p.y, q.y)));
    b = std::round(Clamp(std::max(p.y, q.y)));
    return r > l && b > t;
}

// ---- state --------------------------------------------------------------------

void CMetaCanvas::SaveDC()
{
    if (saved.size() < kMaxSavedStates)
        saved.push_back(state);
}

// A negative level counts back from the newest save, a positive one is an absolute position
// starting at 1. With three saves, -1 picks index 2, while 2 picks index 1 and leaves one save.
// The restored entry and those above it are dropped; 0 or a level out of range does nothing.
void CMetaCanvas::RestoreDC(int level)
{
    const long n = long(saved.size());
    const long index = level < 0 ? n + level : long(level) - 1;
    if (level == 0 || index < 0 || index >= n)
        return;
    state = saved[size_t(index)];
    saved.resize(size_t(index));
    // The restored state may carry another clip and another mapping, so both derived values are
    // refreshed.
    clipApplied = false;
    UpdateTransform();
}

void CMetaCanvas::SetBkMode(int mode)
{
    if (mode == TRANSPARENT || mode == OPAQUE)
        state.bkMode = mode;
}

// Mode 1 fills by the even-odd rule and mode 2 by nonzero winding; other values are ignored, so
// later code can test for 1 alone.
void CMetaCanvas::SetPolyFillMode(int mode)
{
    if (mode == 1 || mode == 2)
        state.fillMode = mode;
}

void CMetaCanvas::SetArcDirection(int direction)
{
    if (direction == 1 || direction == 2)
        state.arcDirection = direction;
}

// Limits below 1 make no geometric sense, and the comparison with the upper bound keeps absurd
// values from reaching cairo.
void CMetaCanvas::SetMiterLimit(double limit)
{
    if (std::isfinite(limit) && limit >= 1 && limit < 1e6)
        state.miterLimit = limit;
}

// Selects a predefined brush, pen or font by its GDI stock index, and returns whether the index
// was known. Each brush or pen starts from a default object, so no style, width or pattern of the
// previous one survives.
bool CMetaCanvas::SelectStock(uint32_t index)
{
    // White, light grey, grey, dark grey and black, in index order. Their three channels are
    // equal, so byte order does not matter.
    static const COLORREF greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= 4 || index == 18) {
        state.brush = SBrush{};
        state.brush.color = index == 18 ? 0xFFFFFF : greys[index];
        return true;
    }
    if (index == 5) {
        state.brush = SBrush{};
        state.brush.kind = SBrush::Kind::null;
        return true;
    }
    if (index == 6 || index == 7 || index == 8 || index == 19) {
        state.pen = SPen{};
        state.pen.color = index == 6 ? 0xFFFFFF : 0;
        // Pen style 5 is the null pen; StrokeDevicePath returns early for it.
        state.pen.style = index == 8 ? 5 : 0;
        return true;
    }
    if ((index >= 10 && index <= 14) || index == 16 || index == 17) {
        state.font = fonts::SystemFont();
        return true;
    }
    return index == 15;  // the default palette: nothing to draw with
}

// ---- clipping ---------------------------------------------------------------

void CMetaCanvas::ApplyClip()
{
    if (clipApplied)
        return;
    clipApplied = true;
    cairo_reset_clip(cr);
    // Resetting the clip leaves a current path in place; without this the old path would be joined
    // to the clip rectangle.
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_rectangle(cr, target.clip.left, target.clip.top, target.clip.right - target.clip.left,
                    target.clip.bottom - target.clip.top);
    cairo_clip(cr);
    // A null region means no clip beyond the target's own. That differs from an empty region,
    // which blocks drawing altogether.
    if (!state.clip)
        return;
    // The rectangles are gathered in one path and clipped once. A cairo_clip per rectangle would
    // intersect them, and since a region's rectangles do not overlap, nothing would remain.
    const int n = cairo_region_num_rectangles(state.clip.get());
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(state.clip.get(), i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    // An empty region leaves nothing drawable.
    cairo_clip(cr);
}

// Turns a path in target pixels into a region by filling it into a mask as large as the target and
// reading the mask back. This way the clip covers the pixels a fill would cover, curves included.
// Null means the mask could not be made.
std::shared_ptr<cairo_region_t> CMetaCanvas::RegionOfPath(const SPath& p, int fillMode) const
{
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, target.width, target.height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    cairo_t* m = cairo_create(mask);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(m, fillMode == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    Emit(m, p, 0);
    cairo_fill(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // Each row is cut into runs of covered pixels, one rectangle of height 1 per run: coverage 0,
    // 255, 255, 0 gives a run at x = 1 of width 2. A path that covers nothing gives an empty
    // region, not null.
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < target.height; ++y) {
        const uint8_t* row = data + ptrdiff_t(y) * stride;
        for (int x = 0; x < target.width;) {
            if (row[x] < 128) {
                ++x;
                continue;
            }
            int end = x;
            while (end < target.width && row[end] >= 128)
                ++end;
            runs.push_back({x, y, end - x, 1});
            x = end;
        }
    }
    cairo_surface_destroy(mask);
    return Own(cairo_region_create_rectangles(runs.data(), int(runs.size())));
}

// Builds the union of rectangles as a region. Logical ones go through the full mapping, the others
// through toTarget alone. Under a rotated or skewed mapping a logical rectangle is no longer a
// box, so it is filled as a polygon by RegionOfPath.
std::shared_ptr<cairo_region_t> CMetaCanvas::RegionOfRects(const std::vector<RECTL>& rects, bool logical) const
{
    if (logical && !AxisAligned()) {
        SPath p;
        for (const RECTL& r : rects) {
            SPoint corners[4] = {{double(r.left), double(r.top)},
                                 {double(r.right), double(r.top)},
                                 {double(r.right), double(r.bottom)},
                                 {double(r.left), double(r.bottom)}};
            AddPolyline(p, corners, 4, true);
        }
        return RegionOfPath(p, 2);
    }
    std::vector<cairo_rectangle_int_t> boxes;
    boxes.reserve(rects.size());
    // Corners are rounded to pixel edges and sorted, then limited to one pixel around the target
    // before the conversion to int. On a target 100 wide, a rectangle from 0 to 4000000 becomes 0
    // to 101. Boxes with no area left are dropped.
    for (const RECTL& r : rects) {
        const SXform& xf = logical ? full : toTarget;
        SPoint a = xf.Apply({double(r.left), double(r.top)}), b = xf.Apply({double(r.right), double(r.bottom)});
        const double l = std::round(Clamp(std::min(a.x, b.x))), rr = std::round(Clamp(std::max(a.x, b.x)));
        const double t = std::round(Clamp(std::min(a.y, b.y))), bb = std::round(Clamp(std::max(a.y, b.y)));
        // Only the target's pixels matter; the rest would overflow an int.
        const double cl = std::max(l, -1.0), cr2 = std::min(rr, double(target.width) + 1);
        const double ct = std::max(t, -1.0), cb = std::min(bb, double(target.height) + 1);
        if (cr2 > cl && cb > ct)
            boxes.push_back({int(cl), int(ct), int(cr2 - cl), int(cb - ct)});
    }
    return Own(cairo_region_create_rectangles(boxes.data(), int(boxes.size())));
}

// Copy mode replaces the clip, and null then removes it. The other modes need a region and ignore
// null. They work on a copy, because saved states may share the current region.
void CMetaCanvas::CombineClip(const std::shared_ptr<cairo_region_t>& region, int mode)
{
    clipApplied = false;
    if (mode == kRgnCopy) {
        state.clip = region;
        return;
    }
    if (!region)
        return;
    // With no clip set, combining starts from the whole target, so a subtraction has something to
    // take from.
    cairo_rectangle_int_t whole{0, 0, target.width, target.height};
    cairo_region_t* current =
        state.clip ? cairo_region_copy(state.clip.get()) : cairo_region_create_rectangle(&whole);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    switch (mode) {
    case kRgnAnd: status = cairo_region_intersect(current, region.get()); break;
    case kRgnOr: status = cairo_region_union(current, region.get()); break;
    case kRgnXor: status = cairo_region_xor(current, region.get()); break;
    case kRgnDiff: status = cairo_region_subtract(current, region.get()); break;
    default: break;
    }
    // If cairo runs out of memory the previous clip stays in force.
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_region_destroy(current);
        return;
    }
    state.clip = Own(current);
}

// The corners may come in either order and are rounded to whole logical units. An empty rectangle
// gives an empty region and so blocks drawing, whereas a failure (null) leaves the clip unchanged.
void CMetaCanvas::IntersectClipRect(SPoint from, SPoint to)
{
    if (!Drawable())
        return;
    RECTL r{Whole(std::min(from.x, to.x)), Whole(std::min(from.y, to.y)), Whole(std::max(from.x, to.x)),
            Whole(std::max(from.y, to.y))};
    auto region = RegionOfRects({r}, true);
    if (region)
        CombineClip(region, kRgnAnd);
}

void CMetaCanvas::ExcludeClipRect(SPoint from, SPoint to)
{
    if (!Drawable())
        return;
    RECTL r{Whole(std::min(from.x, to.x)), Whole(std::min(from.y, to.y)), Whole(std::max(from.x, to.x)),
            Whole(std::max(from.y, to.y))};
    auto region = RegionOfRects({r}, true);
    if (region)
        CombineClip(region, kRgnDiff);
}

// These rectangles bypass the world and window mapping and go through toTarget alone. An empty
// list in copy mode removes the clip; in the other modes it counts as an empty region, so an
// intersection with it leaves nothing drawable.
void CMetaCanvas::SelectClipDeviceRects(const std::vector<RECTL>& rects, int mode)
{
    if (rects.empty() && mode == kRgnCopy) {
        CombineClip(nullptr, kRgnCopy);
        return;
    }
    if (!toTarget.Usable())
        return;
    auto region = RegionOfRects(rects, false);
    if (region)
        CombineClip(region, mode);
}

// Same rules as for device rectangles, but through the full mapping, which must be usable here.
// The removal of a clip needs no mapping, so it comes before that test.
void CMetaCanvas::SelectClipLogicalRects(const std::vector<RECTL>& rects, int mode)
{
    if (rects.empty() && mode == kRgnCopy) {
        CombineClip(nullptr, kRgnCopy);
        return;
    }
    if (!Drawable())
        return;
    auto region = RegionOfRects(rects, true);
    if (region)
        CombineClip(region, mode);
}

// Moves the clip by a logical distance rounded to whole pixels; without a clip there is nothing to
// move.
void CMetaCanvas::OffsetClip(double dx, double dy)
{
    if (!state.clip || !Drawable())
        return;
    // Just the linear part of the transform applies to a distance; the origins must not be added.
    SPoint d = full.Linear({dx, dy});
    const double x = std::round(Clamp(d.x)), y = std::round(Clamp(d.y));
    if (x == 0 && y == 0)
        return;
    // The copy is moved, not the region itself, since states saved by SaveDC may point to the same
    // one.
    cairo_region_t* moved = cairo_region_copy(state.clip.get());
    cairo_region_translate(moved, int(std::clamp(x, -1e6, 1e6)), int(std::clamp(y, -1e6, 1e6)));
    // Kept near the target, so that offsets without end never overflow
    // the region's 32-bit coordinates.
    const cairo_rectangle_int_t near{-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};
    cairo_region_intersect_rectangle(moved, &near);
    state.clip = Own(moved);
    clipApplied = false;
}

// ---- paths and sources ------------------------------------------------------

void CMetaCanvas::Emit(cairo_t* to, const SPath& p, double offset)
{
    // This local name hides the member cr, so the lines below write to the context passed in,
    // which may belong to a mask.
    cairo_t* cr = to;
    cairo_new_path(cr);
    for (const SSegment& s : p) {
        switch (s.op) {
        case SSegment::Op::move: cairo_move_to(cr, Clamp(s.p[0].x) + offset, Clamp(s.p[0].y) + offset); break;
        case SSegment::Op::line: cairo_line_to(cr, Clamp(s.p[0].x) + offset, Clamp(s.p[0].y) + offset); break;
        case SSegment::Op::curve:
            cairo_curve_to(cr, Clamp(s.p[0].x) + offset, Clamp(s.p[0].y) + offset, Clamp(s.p[1].x) + offset,
                           Clamp(s.p[1].y) + offset, Clamp(s.p[2].x) + offset, Clamp(s.p[2].y) + offset);
            break;
        case SSegment::Op::close: cairo_close_path(cr); break;
        }
    }
}

// Points are mapped when they are added, so a path keeps its place on the target even if the
// mapping changes before it is drawn.
void CMetaCanvas::AddPolyline(SPath& p, const SPoint* points, size_t count, bool close) const
{
    if (count == 0)
        return;
    p.push_back({SSegment::Op::move, {Dev(points[0])}});
    for (size_t i = 1; i < count; ++i)
        p.push_back({SSegment::Op::line, {Dev(points[i])}});
    if (close)
        p.push_back({SSegment::Op::close, {}});
}

// The start point is used just when no figure is open; otherwise the curve goes on from the path's
// last point. Points are taken in threes and a remainder is ignored: of 7 points the first 6 make
// two curves.
void CMetaCanvas::AddBeziers(SPath& p, SPoint start, const SPoint* points, size_t count) const
{
    if (p.empty() || p.back().op == SSegment::Op::close)
        p.push_back({SSegment::Op::move, {Dev(start)}});
    for (size_t i = 0; i + 2 < count; i += 3)
        p.push_back({SSegment::Op::curve, {Dev(points[i]), Dev(points[i + 1]), Dev(points[i + 2])}});
}

// Approximates an arc by cubic curves of at most a quarter turn, with angles in radians and a
// signed sweep. Points are computed in logical space and then mapped, so ellipses also come out
// right under rotation and skew, since affine maps carry Bezier curves over exactly.
void CMetaCanvas::AddEllipseArc(SPath& p, SPoint c, double rx, double ry, double from, double sweep,
                                bool lineToStart) const
{
    // The small subtraction keeps rounding noise from adding a piece: a half turn gives 2, not 3.
    // At least one piece is made, so step is never a division by zero.
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / n;
    // The usual control-point distance for a circular arc, about 0.5523 of the radius for a
    // quarter turn. It takes the sign of the step, so falling sweeps need no case of their own.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double t) { return Dev({c.x + rx * std::cos(t), c.y + ry * std::sin(t)}); };
    // Control points lie on the tangent: sign 1 goes forward from a piece's start, -1 goes back
    // from its end.
    auto ctl = [&](double t, double sign) {
        return Dev({c.x + rx * (std::cos(t) - sign * k * std::sin(t)), c.y + ry * (std::sin(t) + sign * k * std::cos(t))});
    };
    // With lineToStart the arc is joined to the figure before it by a straight line; on an empty
    // path it has to start with a move.
    p.push_back({lineToStart && !p.empty() ? SSegment::Op::line : SSegment::Op::move, {at(from)}});
    for (int i = 0; i < n; ++i) {
        const double a = from + step * i, b = a + step;
        p.push_back({SSegment::Op::curve, {ctl(a, 1), ctl(b, -1), at(b)}});
    }
}

// Returns the signed angle from one direction to the other, going the way the arc direction asks.
// From 0 to a quarter turn on a falling path gives -270 degrees, not 90. Equal angles give a full
// turn, so matching start and end directions draw the whole ellipse.
double CMetaCanvas::ArcSweep(double from, double to) const
{
    // Counterclockwise as seen on the target: with the picture's y axis
    // pointing down (a positive determinant) that is a falling angle.
    const bool falling = (state.arcDirection == 1) == (full.Det() > 0);
    double sweep = to - from;
    if (falling) {
        while (sweep >= 0)
            sweep -= 2 * kPi;
        while (sweep < -2 * kPi)
            sweep += 2 * kPi;
    } else {
        while (sweep <= 0)
            sweep += 2 * kPi;
        while (sweep > 2 * kPi)
            sweep -= 2 * kPi;
    }
    return sweep;
}

// Loads a solid colour as the source under the current binary raster operation, and returns false
// when nothing should be drawn. Codes without a case of their own paint the plain colour.
bool CMetaCanvas::SetColorSource(COLORREF color)
{
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    switch (state.rop2) {
    case 11: return false;  // R2_NOP
    case 1: SetRgb(cr, 0); return true;
    case 16: SetRgb(cr, 0xFFFFFF); return true;
    case 6:
        // R2_NOT: 255 - target, which is the difference from white.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        // Cairo's difference operator yields the distance between source and target, so with white
        // a channel of 100 becomes 155. The operator stays set on the context, which is why
        // drawing code sets its own each time.
        SetRgb(cr, 0xFFFFFF);
        return true;
    default: SetRgb(cr, color); return true;
    }
}

// Prepares the source for a fill; false means the fill is to be skipped. Solid colours follow the
// raster operation in SetColorSource, while hatches and patterns honour just the no-draw code and
// otherwise paint over the target.
bool CMetaCanvas::SetBrushSource(const SBrush& brush)
{
    switch (brush.kind) {
    case SBrush::Kind::null: return false;
    case SBrush::Kind::solid: return SetColorSource(brush.color);
    case SBrush::Kind::hatched: {
        if (state.rop2 == 11)
            return false;
        // The tile has an alpha channel so that the gaps of a hatch can stay transparent when the
        // background mode is not opaque.
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(tile);
            return false;
        }
        uint8_t* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        const uint32_t line = 0xFF000000u | Rgb(brush.color);
        const uint32_t back = state.bkMode == OPAQUE ? 0xFF000000u | Rgb(state.bkColor) : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t v = HatchBit(brush.hatch, x, y) ? line : back;
                std::memcpy(data + ptrdiff_t(y) * stride + x * 4, &v, 4);
            }
        // Cairo must be told that the pixels were written behind its back before the tile is used.
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the tile, so the local one can go at once.
        cairo_surface_destroy(tile);
        // Tiles repeat from the target's origin, so hatches in neighbouring shapes line up.
        // Nearest filtering keeps their pixels sharp.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    case SBrush::Kind::pattern: {
        if (state.rop2 == 11 || !brush.pattern || brush.pattern->width <= 0 || brush.pattern->height <= 0)
            return false;
        const SPicture& pic = *brush.pattern;
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.width, pic.height);
        if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(tile);
            return false;
        }
        uint8_t* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        const uint32_t fore = Rgb(state.textColor), back = Rgb(state.bkColor);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x) {
                uint32_t v = pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)];
                // A monochrome pattern carries no colours of its own: zero pixels take the text
                // colour, and the others the background colour, both as they are at the time of
                // the fill.
                if (brush.mono)
                    v = v ? back : fore;
                std::memcpy(data + ptrdiff_t(y) * stride + x * 4, &v, 4);
            }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    }
    return false;
}

// Pen width in target pixels, never below 1, so a width of 0 or a strongly reduced drawing still
// shows its lines. The scale is the geometric mean of the mapping's axes: with scales 2 and 8 it
// is 4, and a pen of width 3 becomes 12.
double CMetaCanvas::PenPixels() const
{
    if (state.pen.width <= 0)
        return 1;
    const double scale = std::sqrt(std::fabs(full.Det()));
    return std::clamp(state.pen.width * scale, 1.0, 1e5);
}

// Fills a path already in target pixels. It does not look at pathOpen; callers that should collect
// the shape instead go through Shape or test the flag themselves.
void CMetaCanvas::FillDevicePath(const SPath& p, const SBrush& brush, int fillMode)
{
    if (p.empty())
        return;
    ApplyClip();
    if (!SetBrushSource(brush))
        return;
    cairo_set_fill_rule(cr, fillMode == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    Emit(cr, p, 0);
    cairo_fill(cr);
}

// Strokes a path in target pixels with the current pen. The low four bits of the style choose the
// line pattern, the higher groups cap and join, and 0x10000 marks a geometric pen.
void CMetaCanvas::StrokeDevicePath(const SPath& p)
{
    const uint32_t style = state.pen.style & 0xF;
    if (p.empty() || style == 5)
        return;
    ApplyClip();
    const bool geometric = (state.pen.style & 0x10000) != 0;
    const double width = PenPixels();
    cairo_set_line_width(cr, width);
    // Cosmetic lines end where GDI's do: on the last pixel before the end.
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    // Caps and joins matter only for wide or geometric lines; a line one pixel thick keeps the
    // flat caps set above, so it does not grow past its ends.
    if (width > 1.5 || geometric) {
        switch (state.pen.style & 0xF00) {
        case 0x100: cap = CAIRO_LINE_CAP_SQUARE; break;
        case 0x200: cap = CAIRO_LINE_CAP_BUTT; break;
        default: cap = CAIRO_LINE_CAP_ROUND; break;
        }
        switch (state.pen.style & 0xF000) {
        case 0x1000: join = CAIRO_LINE_JOIN_BEVEL; break;
        case 0x2000: join = CAIRO_LINE_JOIN_MITER; break;
        default: join = CAIRO_LINE_JOIN_ROUND; break;
        }
    }
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    cairo_set_miter_limit(cr, state.miterLimit);
    std::vector<double> dashes;
    // Dash lengths count in pixels for ordinary pens and in pen widths for geometric ones: the 3,
    // 3 pattern on a geometric pen 4 pixels wide becomes 12, 12.
    const double unit = geometric ? width : 1;
    switch (style) {
    case 1: dashes = {18, 6}; break;
    case 2: dashes = {3, 3}; break;
    case 3: dashes = {9, 6, 3, 6}; break;
    case 4: dashes = {9, 3, 3, 3, 3, 3}; break;
    case 7:
        // Cairo puts the context into a lasting error state on a negative dash, so these are
        // raised to 0.
        for (double d : state.pen.dashes)
            dashes.push_back(std::max(d, 0.0));
        break;
    default: break;
    }
    // Wide cosmetic-style pens draw solid, as GDI's do.
    if (!geometric && width > 1.5 && style != 7)
        dashes.clear();
    double total = 0;
    for (double& d : dashes) {
        d *= unit;
        total += d;
    }
    // A pattern of zeros alone would also put cairo into an error state, so it is drawn solid, as
    // are lists of more than 64 entries.
    if (total <= 0 || dashes.size() > 64)
        dashes.clear();
    // A line of odd width has to be centred on a pixel to cover whole pixels: width 1 at y = 10 is
    // centred on 10.5 and fills row 10. Even widths already fit with no shift.
    const double offset = (long(std::lround(width)) % 2) ? 0.5 : 0;
    // In opaque mode the gaps between dashes show the background colour. A solid line goes down
    // first and the dashes are drawn over it.
    if (!dashes.empty() && state.bkMode == OPAQUE && state.rop2 != 11) {
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, state.bkColor);
        Emit(cr, p, offset);
        cairo_stroke(cr);
    }
    if (!SetColorSource(state.pen.color))
        return;
    cairo_set_dash(cr, dashes.empty() ? nullptr : dashes.data(), int(dashes.size()), 0);
    Emit(cr, p, offset);
    cairo_stroke(cr);
    // The dash pattern stays with the context, so it is cleared for whatever is stroked next.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The common end of the shape methods. While a path is open the segments are collected and neither
// filled nor stroked; otherwise the fill comes first, so that the outline lies on top of it.
void CMetaCanvas::Shape(const SPath& p, bool fill, bool stroke)
{
    if (pathOpen) {
        path.insert(path.end(), p.begin(), p.end());
        return;
    }
    if (fill)
        FillDevicePath(p, state.brush, state.fillMode);
    if (stroke)
        StrokeDevicePath(p);
}

// ---- lines and curves ---------------------------------------------------------

void CMetaCanvas::MoveTo(SPoint p)
{
    state.current = p;
    if (pathOpen && Drawable())
        path.push_back({SSegment::Op::move, {Dev(p)}});
}

void CMetaCanvas::LineTo(SPoint p)
{
    if (Drawable()) {
        if (pathOpen) {
            // After a close, cairo would go on from the start of the closed figure. The explicit
            // move makes the line begin at the current point instead.
            if (path.empty() || path.back().op == SSegment::Op::close)
                path.push_back({SSegment::Op::move, {Dev(state.current)}});
            path.push_back({SSegment::Op::line, {Dev(p)}});
        } else {
            SPath s{{SSegment::Op::move, {Dev(state.current)}}, {SSegment::Op::line, {Dev(p)}}};
            StrokeDevicePath(s);
        }
    }
    state.current = p;
}

// Does not touch the current point, unlike PolylineTo, which starts from it and ends by moving it.
void CMetaCanvas::Polyline(const SPoint* points, size_t count)
{
    if (count < 2 || !Drawable())
        return;
    SPath p;
    AddPolyline(p, points, count, false);
    Shape(p, false, true);
}

void CMetaCanvas::PolylineTo(const SPoint* points, size_t count)
{
    if (count == 0)
        return;
    if (Drawable()) {
        SPath p;
        // With a figure already open in the path the lines simply continue it. In the other case a
        // new figure starts at the current point, and Shape decides whether it is collected or
        // stroked.
        if (pathOpen && !path.empty() && path.back().op != SSegment::Op::close) {
            for (size_t i = 0; i < count; ++i)
                path.push_back({SSegment::Op::line, {Dev(points[i])}});
        } else {
            p.push_back({SSegment::Op::move, {Dev(state.current)}});
            for (size_t i = 0; i < count; ++i)
                p.push_back({SSegment::Op::line, {Dev(points[i])}});
            Shape(p, false, true);
        }
    }
    state.current = points[count - 1];
}

void CMetaCanvas::PolyPolyline(const SPoint* points, const uint32_t* counts, size_t polygons)
{
    PolyPoly(points, counts, polygons, false);
}

void CMetaCanvas::Polygon(const SPoint* points, size_t count)
{
    if (count < 2 || !Drawable())
        return;
    SPath p;
    AddPolyline(p, points, count, true);
    Shape(p, true, true);
}

void CMetaCanvas::PolyPolygon(const SPoint* points, const uint32_t* counts, size_t polygons)
{
    PolyPoly(points, counts, polygons, true);
}

// Puts the figures in one path before drawing, so that the fill mode sees them together and an
// inner polygon can cut a hole. The points array must hold as many points as the counts add up to.
void CMetaCanvas::PolyPoly(const SPoint* points, const uint32_t* counts, size_t polygons, bool closed)
{
    if (!Drawable())
        return;
    SPath p;
    size_t at = 0;
    for (size_t i = 0; i < polygons; ++i) {
        // Figures with fewer than two points are left out, but their points are still skipped, or
        // the figures after them would read from the wrong place.
        if (counts[i] >= 2)
            AddPolyline(p, points + at, counts[i], closed);
        at += counts[i];
    }
    Shape(p, closed, true);
}

// The first point starts the curve and each further three add a piece, so at least four are
// needed.
void CMetaCanvas::PolyBezier(const SPoint* points, size_t count)
{
    if (count < 4 || !Drawable())
        return;
    SPath p;
    p.push_back({SSegment::Op::move, {Dev(points[0])}});
    AddBeziers(p, points[0], points + 1, count - 1);
    Shape(p, false, true);
}

void CMetaCanvas::PolyBezierTo(const SPoint* points, size_t count)
{
    if (count < 3)
        return;
    if (Drawable()) {
        if (pathOpen) {
            AddBeziers(path, state.current, points, count);
        } else {
            SPath p;
            AddBeziers(p, state.current, points, count);
            StrokeDevicePath(p);
        }
    }
    // The last point that completed a curve: with 7 points given, 7 / 3 * 3 - 1 = 5, the sixth
    // point. The leftover one is not used.
    state.current = points[count / 3 * 3 - 1];
}

// Walks points and their type bytes together, tracking the current point even when nothing can be
// drawn. The reference p stands for the open path or a local one, and just the local one is
// stroked at the end.
void CMetaCanvas::PolyDraw(const SPoint* points, const uint8_t* types, size_t count)
{
    if (count == 0)
        return;
    const bool drawable = Drawable();
    SPath local;
    SPath& p = pathOpen ? path : local;
    // A close returns the current point to the start of the figure, so that start is remembered in
    // logical units.
    SPoint figureStart = state.current;
    if (drawable && (p.empty() || p.back().op == SSegment::Op::close))
        p.push_back({SSegment::Op::move, {Dev(state.current)}});
    for (size_t i = 0; i < count; ++i) {
        const uint8_t type = types[i] & 0x06;
        if (type == 0x06) {  // PT_MOVETO
            if (drawable)
                p.push_back({SSegment::Op::move, {Dev(points[i])}});
            figureStart = points[i];
            state.current = points[i];
        } else if (type == 0x02) {  // PT_LINETO
            if (drawable)
                p.push_back({SSegment::Op::line, {Dev(points[i])}});
            state.current = points[i];
        } else if (type == 0x04 && i + 2 < count) {  // PT_BEZIERTO, three points
            if (drawable)
                p.push_back({SSegment::Op::curve, {Dev(points[i]), Dev(points[i + 1]), Dev(points[i + 2])}});
            state.current = points[i + 2];
            // A curve uses three entries, two here and one in the loop. The close test below then
            // reads the type of the third point, the one that ends the curve. A curve cut short by
            // the end of the array is skipped.
            i += 2;
        } else {
            continue;
        }
        if (types[i] & 0x01) {  // PT_CLOSEFIGURE
            if (drawable)
                p.push_back({SSegment::Op::close, {}});
            state.current = figureStart;
        }
    }
    if (!pathOpen && drawable)
        StrokeDevicePath(local);
}

// ---- shapes ---------------------------------------------------------------------

void CMetaCanvas::Rectangle(SPoint from, SPoint to)
{
    if (!Drawable())
        return;
    const bool pen = (state.pen.style & 0xF) != 5;
    double l, t, r, b;
    if (!pathOpen && AxisAligned()) {
        if (!DeviceBox(from, to, l, t, r, b))
            return;
        // GDI leaves out the right and bottom edge; without a pen the fill
        // is one pixel smaller still.
        const double shrink = pen ? 0 : 1;
        SPath fill{{SSegment::Op::move, {{l, t}}},
                   {SSegment::Op::line, {{r - shrink, t}}},
                   {SSegment::Op::line, {{r - shrink, b - shrink}}},
                   {SSegment::Op::line, {{l, b - shrink}}},
                   {SSegment::Op::close, {}}};
        FillDevicePath(fill, state.brush, 2);
        if (!pen)
            return;
        // An inside-frame pen is moved inwards by half its width so that it stays within the box:
        // at width 5 the inset is 2, and with the half-pixel offset of the stroke the line covers
        // the first 5 pixels.
        double inset = 0;
        if ((state.pen.style & 0xF) == 6)  // PS_INSIDEFRAME
            inset = std::floor(PenPixels() / 2);
        // The outline runs through the last pixel inside the box, at r - 1: for a box from 10 to
        // 20 a thin line lies on pixels 10 and 19.
        SPath edge{{SSegment::Op::move, {{l + inset, t + inset}}},
                   {SSegment::Op::line, {{r - 1 - inset, t + inset}}},
                   {SSegment::Op::line, {{r - 1 - inset, b - 1 - inset}}},
                   {SSegment::Op::line, {{l + inset, b - 1 - inset}}},
                   {SSegment::Op::close, {}}};
        StrokeDevicePath(edge);
        return;
    }
    SPoint corners[4] = {from, {to.x, from.y}, to, {from.x, to.y}};
    SPath p;
    AddPolyline(p, corners, 4, true);
    Shape(p, true, true);
}

// The corner radii are half the given sizes and at most half of the box, so opposite corners never
// overlap. If a radius comes out as 0 the shape is a plain rectangle and takes that path, with its
// pixel snapping.
void CMetaCanvas::RoundRect(SPoint from, SPoint to, double cw, double ch)
{
    if (!Drawable())
        return;
    const double l = std::min(from.x, to.x), r = std::max(from.x, to.x);
    const double t = std::min(from.y, to.y), b = std::max(from.y, to.y);
    const double rx = std::min(std::fabs(cw) / 2, (r - l) / 2), ry = std::min(std::fabs(ch) / 2, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        Rectangle(from, to);
        return;
    }
    SPath p;
    // Four quarter arcs from the top right corner on, each joined to the one before by a line that
    // forms a side. The close at the end draws the top side.
    AddEllipseArc(p, {r - rx, t + ry}, rx, ry, -kPi / 2, kPi / 2, false);
    AddEllipseArc(p, {r - rx, b - ry}, rx, ry, 0, kPi / 2, true);
    AddEllipseArc(p, {l + rx, b - ry}, rx, ry, kPi / 2, kPi / 2, true);
    AddEllipseArc(p, {l + rx, t + ry}, rx, ry, kPi, kPi / 2, true);
    p.push_back({SSegment::Op::close, {}});
    Shape(p, true, true);
}

// Follows the same scheme as Rectangle: snapped to pixels where the mapping allows it, mapped as
// curves where it does not.
void CMetaCanvas::Ellipse(SPoint from, SPoint to)
{
    if (!Drawable())
        return;
    double l, t, r, b;
    if (!pathOpen && AxisAligned()) {
        if (!DeviceBox(from, to, l, t, r, b))
            return;
        const bool pen = (state.pen.style & 0xF) != 5;
        const double shrink = pen ? 0 : 1;
        SPath fill;
        // Built in target pixels: the transform is already applied.
        const double fr = r - shrink, fb = b - shrink;
        // Works in target pixels, so AddEllipseArc, which would map the points a second time,
        // cannot be used. Four quarter-turn curves make the closed ellipse.
        auto arc = [&](SPath& p, double cx, double cy, double rx, double ry) {
            const int n = 4;
            const double k = 4.0 / 3.0 * std::tan(kPi / 8);
            p.push_back({SSegment::Op::move, {{cx + rx, cy}}});
            for (int i = 0; i < n; ++i) {
                const double a = kPi / 2 * i, e = a + kPi / 2;
                p.push_back({SSegment::Op::curve,
                             {{cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a))},
                              {cx + rx * (std::cos(e) + k * std::sin(e)), cy + ry * (std::sin(e) - k * std::cos(e))},
                              {cx + rx * std::cos(e), cy + ry * std::sin(e)}}});
            }
            p.push_back({SSegment::Op::close, {}});
        };
        arc(fill, (l + fr) / 2, (t + fb) / 2, (fr - l) / 2, (fb - t) / 2);
        FillDevicePath(fill, state.brush, 2);
        if (!pen)
            return;
        SPath edge;
        // The outline runs through pixel centres once the half-pixel offset is added: for a box
        // from 10 to 20 the centre is 14.5 and the radius 4.5, which gives 10.5 to 19.5.
        arc(edge, (l + r - 1) / 2, (t + b - 1) / 2, (r - 1 - l) / 2, (b - 1 - t) / 2);
        StrokeDevicePath(edge);
        return;
    }
    const SPoint c{(from.x + to.x) / 2, (from.y + to.y) / 2};
    SPath p;
    AddEllipseArc(p, c, std::fabs(to.x - from.x) / 2, std::fabs(to.y - from.y) / 2, 0, 2 * kPi, false);
    p.push_back({SSegment::Op::close, {}});
    Shape(p, true, true);
}

// Draws the part of an ellipse between two directions as an open arc, a chord, a pie, or an arc
// that continues from the current point. Just the last kind moves the current point.
void CMetaCanvas::Arc(ArcKind kind, SPoint from, SPoint to, SPoint start, SPoint end)
{
    const SPoint c{(from.x + to.x) / 2, (from.y + to.y) / 2};
    const double rx = std::fabs(to.x - from.x) / 2, ry = std::fabs(to.y - from.y) / 2;
    // Written as negated comparisons so that NaN radii are caught too; a radius of 0 would be a
    // division by zero below. The continuing kind still moves the current point, so that later
    // lines start where the record asked.
    if (!Drawable() || !(rx > 0) || !(ry > 0)) {
        if (kind == ArcKind::arcTo)
            state.current = end;
        return;
    }
    // The start and end points give directions and need not lie on the ellipse. Dividing by the
    // radii yields the angle parameter: with radii 100 and 50, the offset (100, 50) means 45
    // degrees.
    const double a0 = std::atan2((start.y - c.y) / ry, (start.x - c.x) / rx);
    const double a1 = std::atan2((end.y - c.y) / ry, (end.x - c.x) / rx);
    const double sweep = ArcSweep(a0, a1);
    SPath local;
    // The continuing arc writes into the open path itself so that it joins the figure there. The
    // other kinds are built apart and handed to Shape.
    SPath& p = (pathOpen && kind == ArcKind::arcTo) ? path : local;
    if (kind == ArcKind::arcTo && (p.empty() || p.back().op == SSegment::Op::close))
        p.push_back({SSegment::Op::move, {Dev(state.current)}});
    if (kind == ArcKind::pie) {
        p.push_back({SSegment::Op::move, {Dev(c)}});
        AddEllipseArc(p, c, rx, ry, a0, sweep, true);
    } else {
        AddEllipseArc(p, c, rx, ry, a0, sweep, kind == ArcKind::arcTo);
    }
    const bool closed = kind == ArcKind::chord || kind == ArcKind::pie;
    if (closed)
        p.push_back({SSegment::Op::close, {}});
    if (kind == ArcKind::arcTo) {
        // The current point becomes the end of the arc on the ellipse, not the end point passed
        // in, which may lie off it.
        state.current = {c.x + rx * std::cos(a0 + sweep), c.y + ry * std::sin(a0 + sweep)};
        if (!pathOpen)
            StrokeDevicePath(local);
        return;
    }
    Shape(p, closed, true);
}

void CMetaCanvas::AngleArc(SPoint c, double radius, double startDegrees, double sweepDegrees)
{
    // Angles run counterclockwise from the x axis as on a screen.
    const double t0 = -startDegrees * kPi / 180, sweep = -sweepDegrees * kPi / 180;
    // Rejects non-finite angles and sweeps of more than 360 turns.
    if (!Drawable() || !(radius > 0) || !std::isfinite(t0) || !std::isfinite(sweep) || std::fabs(sweep) > 720 * kPi)
        return;
    SPath local;
    SPath& p = pathOpen ? path : local;
    if (p.empty() || p.back().op == SSegment::Op::close)
        p.push_back({SSegment::Op::move, {Dev(state.current)}});
    // A full turn or more is drawn as exactly one turn. The remainder alone would reduce 360
    // degrees to 0 and draw nothing.
    double s = std::fmod(sweep, 2 * kPi);
    if (std::fabs(sweep) >= 2 * kPi)
        s = std::copysign(2 * kPi, sweep);
    // The arc is joined to the current point by a line, which the move above made the start of the
    // figure if none was open.
    AddEllipseArc(p, c, radius, radius, t0, s, true);
    state.current = {c.x + radius * std::cos(t0 + s), c.y + radius * std::sin(t0 + s)};
    if (!pathOpen)
        StrokeDevicePath(local);
}

// Rounds down to the pixel that contains the point, so 10.7 colours pixel 10. The binary raster
// operation does not apply, and the call is ignored while a path is open.
void CMetaCanvas::SetPixel(SPoint at, COLORREF color)
{
    if (!Drawable() || pathOpen)
        return;
    const SPoint d = Dev(at);
    const double x = std::floor(Clamp(d.x)), y = std::floor(Clamp(d.y));
    ApplyClip();
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    SetRgb(cr, color);
    cairo_new_path(cr);
    cairo_rectangle(cr, x, y, 1, 1);
    cairo_fill(cr);
}

// Fills the rectangles with the given brush, not the selected one, and without an outline. They
// form one path, so pixels where they overlap are painted once, which matters for an operation
// such as inversion.
void CMetaCanvas::FillRects(const std::vector<RECTL>& rects, const SBrush& brush)
{
    if (!Drawable() || pathOpen)
        return;
    SPath p;
    for (const RECTL& r : rects) {
        if (AxisAligned()) {
            double l, t, rr, b;
            if (!DeviceBox({double(r.left), double(r.top)}, {double(r.right), double(r.bottom)}, l, t, rr, b))
                continue;
            p.push_back({SSegment::Op::move, {{l, t}}});
            p.push_back({SSegment::Op::line, {{rr, t}}});
            p.push_back({SSegment::Op::line, {{rr, b}}});
            p.push_back({SSegment::Op::line, {{l, b}}});
            p.push_back({SSegment::Op::close, {}});
        } else {
            SPoint corners[4] = {{double(r.left), double(r.top)},
                                 {double(r.right), double(r.top)},
                                 {double(r.right), double(r.bottom)},
                                 {double(r.left), double(r.bottom)}};
            AddPolyline(p, corners, 4, true);
        }
    }
    FillDevicePath(p, brush, 2);
}

// ---- paths ------------------------------------------------------------------------

void CMetaCanvas::BeginPath()
{
    path.clear();
    pathOpen = true;
}

void CMetaCanvas::CloseFigure()
{
    if (pathOpen && !path.empty() && path.back().op != SSegment::Op::close)
        path.push_back({SSegment::Op::close, {}});
}

void CMetaCanvas::AbortPath()
{
    path.clear();
    pathOpen = false;
}

// The finishing calls close the path, draw what was collected and empty it, so a second call draws
// nothing. The brush, pen and fill mode are those in force now, not those at the time the shapes
// were added.
void CMetaCanvas::FillPath()
{
    pathOpen = false;
    FillDevicePath(path, state.brush, state.fillMode);
    path.clear();
}

void CMetaCanvas::StrokePath()
{
    pathOpen = false;
    StrokeDevicePath(path);
    path.clear();
}

void CMetaCanvas::StrokeAndFillPath()
{
    pathOpen = false;
    FillDevicePath(path, state.brush, state.fillMode);
    StrokeDevicePath(path);
    path.clear();
}

// Combines the path's area with the clip and uses the path up. An empty path or a failed region
// leaves the clip as it was.
void CMetaCanvas::SelectClipPath(int mode)
{
    pathOpen = false;
    if (!path.empty()) {
        auto region = RegionOfPath(path, state.fillMode);
        if (region)
            CombineClip(region, mode);
    }
    path.clear();
}

// ---- text ---------------------------------------------------------------------------

void CMetaCanvas::DrawCoverage(const Win32TextRun& run, SPoint origin, SPoint u, SPoint v, bool crisp)
{
    if (run.width <= 0 || run.height <= 0 || run.coverage.size() < size_t(run.width) * size_t(run.height))
        return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, run.width, run.height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    // Copied row by row, because cairo may pad its rows while the coverage is packed.
    for (int y = 0; y < run.height; ++y)
        std::memcpy(data + ptrdiff_t(y) * stride, run.coverage.data() + size_t(y) * size_t(run.width),
                    size_t(run.width));
    cairo_surface_mark_dirty(mask);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_surface_destroy(mask);
    // Glyph space (x along the baseline, y down) onto the target.
    cairo_matrix_t forward{u.x, u.y, -v.x, -v.y, origin.x + u.x * run.left - v.x * run.top,
                           origin.y + u.y * run.left - v.y * run.top};
    // The matrix above takes mask pixels to the target, but cairo wants the way back, from target
    // to pattern, so it is inverted. A matrix with no inverse draws nothing.
    if (cairo_matrix_invert(&forward) == CAIRO_STATUS_SUCCESS) {
        cairo_pattern_set_matrix(pattern, &forward);
        // Crisp text sits on whole pixels with no rotation, so mask and target pixels match one to
        // one and need no smoothing.
        cairo_pattern_set_filter(pattern, crisp ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, state.textColor);
        cairo_mask(cr, pattern);
    }
    cairo_pattern_destroy(pattern);
}

void CMetaCanvas::DrawOutline(const std::vector<fonts::SGlyphSegment>& outline, SPoint pen, SPoint u, SPoint v,
                              bool mono)
{
    // Glyph coordinates have y pointing down, hence the minus before v, which points up.
    auto put = [&](double gx, double gy) { return SPoint{pen.x + u.x * gx - v.x * gy, pen.y + u.y * gx - v.y * gy}; };
    cairo_new_path(cr);
    for (const fonts::SGlyphSegment& s : outline) {
        SPoint p[3];
        for (int i = 0; i < 3; ++i) {
            p[i] = put(s.x[i], s.y[i]);
            p[i] = {Clamp(p[i].x), Clamp(p[i].y)};
        }
        switch (s.op) {
        case fonts::SGlyphSegment::Op::move: cairo_move_to(cr, p[0].x, p[0].y); break;
        case fonts::SGlyphSegment::Op::line: cairo_line_to(cr, p[0].x, p[0].y); break;
        case fonts::SGlyphSegment::Op::cubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        }
    }
    // Outlines wind one way round their ink: nonzero, as FreeType fills them.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr, mono ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    SetRgb(cr, state.textColor);
    cairo_fill(cr);
    // Other drawing counts on antialiasing being off, as the constructor set it, so it is restored
    // right away.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
}

// Finds which part of glyph space can be seen at all, given the pen position, so that the font
// code need not render ink outside it. False means that the clip is empty.
bool CMetaCanvas::GlyphWindow(SPoint pen, SPoint u, SPoint v, fonts::SGlyphWindow& window) const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    if (!(x1 > x0) || !(y1 > y0))
        return false;
    // A pixel more all round, for the filter that samples the coverage.
    x0 -= 1, y0 -= 1, x1 += 1, y1 += 1;
    bool first = true;
    for (SPoint p : {SPoint{x0, y0}, SPoint{x1, y0}, SPoint{x0, y1}, SPoint{x1, y1}}) {
        const SPoint d = Sub(p, pen);
        // The inverse of the glyph mapping. u and v are perpendicular and of length 1, so plain
        // dot products are enough and no matrix has to be inverted.
        const double gx = d.x * u.x + d.y * u.y, gy = -(d.x * v.x + d.y * v.y);
        if (first) {
            window = {gx, gy, gx, gy};
            first = false;
            continue;
        }
        window.left = std::min(window.left, gx);
        window.right = std::max(window.right, gx);
        window.top = std::min(window.top, gy);
        window.bottom = std::max(window.bottom, gy);
    }
    return true;
}

// Lays out and draws one run of text. When dx is given it supplies the advance of each character
// in logical units, and must hold an entry for each code. The steps run from the background box
// through font scaling, measuring and alignment to the glyphs and the underline.
void CMetaCanvas::Text(SPoint at, const std::vector<uint32_t>& codes, const std::vector<double>* dx, UINT options,
                       const RECTL* rect)
{
    if (!Drawable() || pathOpen)
        return;
    const SPoint xUnit = full.Linear({1, 0}), yUnit = full.Linear({0, 1});
    // Text takes its size from how far the mapping stretches each unit vector: sy scales the
    // height, sx the given advances.
    const double sx = Length(xUnit), sy = Length(yUnit);
    if (!(sx > 0) || !(sy > 0))
        return;
    // The clip must be in place before cairo_save below. The restore then returns to this same
    // clip, and clipApplied remains true to the facts.
    ApplyClip();
    SPath box;
    if (rect) {
        SPoint corners[4] = {{double(rect->left), double(rect->top)},
                             {double(rect->right), double(rect->top)},
                             {double(rect->right), double(rect->bottom)},
                             {double(rect->left), double(rect->bottom)}};
        AddPolyline(box, corners, 4, true);
    }
    if (rect && (options & ETO_OPAQUE)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, state.bkColor);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        Emit(cr, box, 0);
        cairo_fill(cr);
    }
    if (codes.empty())
        return;

    // The characters past the drawing's bound are left out.
    const size_t count = std::min(codes.size(), TextRoom());
    textStats.glyphsLeftOut += codes.size() - count;
    textStats.glyphsLaidOut += count;
    if (count == 0)
        return;
    LOGFONTA font = state.font;
    if (font.lfHeight != 0) {
        // The size the text lands at on the target; past the largest size
        // drawn no part of a glyph could be told from a filled area.
        const double pixels = std::max(std::fabs(double(font.lfHeight)) * sy, 1.0);
        if (!(pixels <= fonts::kMaxGlyphPixels)) {
            textStats.glyphsLeftOut += count;
            return;
        }
        const LONG h = LONG(std::lround(pixels));
        // The sign is kept because GDI reads a positive height as that of the cell and a negative
        // one as that of the characters. At a scale of 2, -12 becomes -24; a height of 0 is passed
        // on unscaled.
        font.lfHeight = font.lfHeight < 0 ? -h : h;
    }
    // The baseline runs along the picture's x axis, turned by the
    // escapement (tenths of a degree, counterclockwise on the target).
    SPoint u = Scale(xUnit, 1 / sx);
    const double e = double(font.lfEscapement) / 10 * kPi / 180;
    // With y pointing down this turns counterclockwise: at 90 degrees the direction (1, 0) becomes
    // (0, -1), straight up.
    if (e != 0)
        u = {u.x * std::cos(e) + u.y * std::sin(e), -u.x * std::sin(e) + u.y * std::cos(e)};
    const SPoint v{u.y, -u.x};  // up on the target
    fonts::STextMetrics whole;
    std::vector<double> advances;
    if (!fonts::MeasureAnySize(font, codes.data(), count, whole, advances))
        return;
    // Each glyph's pen position along the baseline, in target pixels.
    std::vector<double> pens(count);
    double advance = 0;
    for (size_t i = 0; i < count; ++i) {
        // Given advances are scaled to the target here, while measured ones already refer to the
        // scaled font.
        pens[i] = advance;
        advance += dx ? (*dx)[i] * sx : advances[i];
    }
    const bool updateCp = (state.textAlign & 1) != 0;  // TA_UPDATECP
    SPoint ref = Dev(updateCp ? state.current : at);
    // TA_CENTER contains the bit of TA_RIGHT, so the masked value has to be compared as a whole
    // and not tested bit by bit.
    const UINT h = state.textAlign & (TA_CENTER | TA_RIGHT);
    // Moves the start back along the baseline: for text 100 pixels long at x = 200, centring
    // starts it at 150 and right alignment at 100.
    SPoint start = h == TA_CENTER ? Sub(ref, Scale(u, advance / 2)) : h == TA_RIGHT ? Sub(ref, Scale(u, advance)) : ref;
    const UINT vAlign = state.textAlign & TA_BASELINE;
    // Finds the baseline from the reference point. For top alignment the baseline lies one ascent
    // below it, for bottom alignment one descent above.
    SPoint origin = vAlign == TA_BASELINE ? start
                    : vAlign == TA_BOTTOM ? Add(start, Scale(v, whole.descent))
                                          : Sub(start, Scale(v, whole.ascent));
    // The current point moves by the text's length in logical units, so that the next run follows
    // on: forwards for left alignment, backwards for right, and not at all for centred text.
    if (updateCp) {
        const double logical = advance / sx;
        state.current.x += h == TA_RIGHT ? -logical : h == TA_CENTER ? 0 : logical;
    }
    // Unturned text running to the right is snapped to whole pixels, which keeps its stems sharp.
    const bool crisp = std::fabs(u.y) < 1e-9 && u.x > 0;
    if (crisp)
        origin = {std::round(Clamp(origin.x)), std::round(Clamp(origin.y))};
    cairo_save(cr);
    // The clip to the rectangle lasts for this call; cairo_restore at the end removes it.
    if (rect && (options & ETO_CLIPPED)) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        Emit(cr, box, 0);
        cairo_clip(cr);
    }
    // A box in glyph space around the text, turned along with the baseline. It serves the
    // background and the underline.
    auto glyphBox = [&](double left, double top, double right, double bottom) {
        return SPath{{SSegment::Op::move, {Add(origin, Sub(Scale(u, left), Scale(v, top)))}},
                     {SSegment::Op::line, {Add(origin, Sub(Scale(u, right), Scale(v, top)))}},
                     {SSegment::Op::line, {Add(origin, Sub(Scale(u, right), Scale(v, bottom)))}},
                     {SSegment::Op::line, {Add(origin, Sub(Scale(u, left), Scale(v, bottom)))}},
                     {SSegment::Op::close, {}}};
    };
    // Fills behind the text in opaque mode, unless the caller asked for an opaque rectangle, which
    // was painted above.
    if (state.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, state.bkColor);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        Emit(cr, glyphBox(0, -whole.ascent, advance, whole.descent), 0);
        cairo_fill(cr);
    }
    const bool mono = font.lfQuality == NONANTIALIASED_QUALITY;
    // One glyph at a time, each only where it meets what can be drawn: no
    // glyph's ink is larger than the target, and none is kept.
    for (size_t i = 0; i < count; ++i) {
        SPoint pen = Add(origin, Scale(u, pens[i]));
        if (crisp)
            pen = {std::round(Clamp(pen.x)), std::round(Clamp(pen.y))};
        fonts::SGlyphWindow window;
        // An empty clip hides the remaining glyphs as well, so the loop ends here.
        if (!GlyphWindow(pen, u, v, window))
            break;
        // Checked before a glyph is rendered, so the last one drawn may exceed the budget by its
        // own ink. The sum carries on over calls, which makes the limit hold for the whole
        // drawing.
        if (double(textStats.inkPixels) >= inkBudget) {
            textStats.glyphsLeftOut += count - i;
            break;
        }
        fonts::SGlyph glyph;
        // Glyphs without ink, such as spaces, are passed over; their advance is already in the pen
        // positions.
        if (!fonts::GlyphAnySize(font, codes[i], mono, window, glyph) || !glyph.inked)
            continue;
        if (!glyph.outline.empty())
            DrawOutline(glyph.outline, pen, u, v, mono);
        else
            DrawCoverage(glyph.coverage, pen, u, v, crisp);
        ++textStats.glyphsDrawn;
        const uint64_t ink = uint64_t(glyph.inkPixels);
        textStats.inkPixels += ink;
        textStats.largestGlyph = std::max(textStats.largestGlyph, ink);
    }
    if (font.lfUnderline && advance > 0) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, state.textColor);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        Emit(cr, glyphBox(0, whole.underlineTop, advance, whole.underlineTop + whole.underlineThickness), 0);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// ---- pictures and raster operations ---------------------------------------------------

void CMetaCanvas::RasterOp(const SPath& area, cairo_pattern_t* source, uint32_t rop)
{
    // The loop below reads the target's memory directly, so pending cairo drawing has to be there
    // first.
    cairo_surface_flush(surface);
    ApplyClip();
    double x0, y0, x1, y1;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    Emit(cr, area, 0);
    // The fill extents ignore the clip, so they are intersected with the clip's extents and the
    // target's bounds. This keeps the scratch surface small and the pixel loop inside the buffer.
    cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    cairo_new_path(cr);
    const int bx = int(std::max(std::floor(std::max(x0, cx0)), 0.0));
    const int by = int(std::max(std::floor(std::max(y0, cy0)), 0.0));
    const int ex = int(std::min(std::ceil(std::min(x1, cx1)), double(target.width)));
    const int ey = int(std::min(std::ceil(std::min(y1, cy1)), double(target.height)));
    if (ex <= bx || ey <= by)
        return;
    cairo_surface_t* cover = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ex - bx, ey - by);
    if (cairo_surface_status(cover) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cover);
        return;
    }
    cairo_t* m = cairo_create(cover);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    // Shifts the scratch context so that target coordinates can be used as they are. It must come
    // before the source is set, because cairo fixes a pattern's position by the transform in force
    // at that moment.
    cairo_translate(m, -bx, -by);
    // The same clip as the target's.
    cairo_rectangle(m, target.clip.left, target.clip.top, target.clip.right - target.clip.left,
                    target.clip.bottom - target.clip.top);
    cairo_clip(m);
    if (state.clip) {
        const int n = cairo_region_num_rectangles(state.clip.get());
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(state.clip.get(), i, &r);
            cairo_rectangle(m, r.x, r.y, r.width, r.height);
        }
        cairo_clip(m);
    }
    if (source)
        cairo_set_source(m, source);
    else
        cairo_set_source_rgb(m, 1, 1, 1);
    Emit(m, area, 0);
    cairo_fill(m);
    cairo_destroy(m);
    cairo_surface_flush(cover);
    const uint8_t* cov = cairo_image_surface_get_data(cover);
    const int covStride = cairo_image_surface_get_stride(cover);
    const uint32_t code = (rop >> 16) & 0xFF;
    // The brush enters the operation as one flat colour, and a null brush as 0.
    const uint32_t pattern = state.brush.kind == SBrush::Kind::null ? 0 : Rgb(state.brush.color);
    for (int y = by; y < ey; ++y) {
        uint8_t* row = target.pixels + ptrdiff_t(y) * target.stride;
        const uint8_t* crow = cov + ptrdiff_t(y - by) * covStride;
        for (int x = bx; x < ex; ++x) {
            uint32_t s;
            std::memcpy(&s, crow + (x - bx) * 4, 4);
            // Low alpha means outside the area or the clip; such pixels stay as they are.
            if ((s >> 24) < 128)
                continue;
            uint32_t d;
            std::memcpy(&d, row + x * 4, 4);
            const uint32_t out = Rop3(code, pattern, s & 0xFFFFFF, d & 0xFFFFFF);
            std::memcpy(row + x * 4, &out, 4);
        }
    }
    cairo_surface_destroy(cover);
    // Tells cairo that these pixels changed behind its back, so that later drawing starts from
    // them.
    cairo_surface_mark_dirty_rectangle(surface, bx, by, ex - bx, ey - by);
}

// Draws a picture, or just the brush when picture is null, into a box that may be mirrored,
// rotated or skewed by the mapping. sx, sy, sw and sh choose the part of the picture, and negative
// sizes flip it.
void CMetaCanvas::Blit(SPoint dest, double dw, double dh, const SPicture* picture, double sx, double sy, double sw,
                       double sh, uint32_t rop)
{
    if (!Drawable() || pathOpen || !std::isfinite(dw) || !std::isfinite(dh) || dw == 0 || dh == 0)
        return;
    const SPoint p0 = Dev(dest), p1 = Dev({dest.x + dw, dest.y}), p2 = Dev({dest.x, dest.y + dh});
    // The fourth corner follows from the other three, since the mapping keeps parallels.
    const SPoint p3 = Sub(Add(p1, p2), p0);
    SPath area{{SSegment::Op::move, {p0}},
               {SSegment::Op::line, {p1}},
               {SSegment::Op::line, {p3}},
               {SSegment::Op::line, {p2}},
               {SSegment::Op::close, {}}};
    const uint32_t code = (rop >> 16) & 0xFF;
    // Without a picture the simple operations become fills: the brush for 0xF0, black for 0x00 and
    // white for 0xFF. The remaining codes go through RasterOp with no source.
    if (!picture) {
        switch (code) {
        case 0xAA: return;  // the target as it is
        case 0xF0: FillDevicePath(area, state.brush, 2); return;
        case 0x00:
        case 0xFF: {
            SBrush flat;
            flat.color = code ? 0xFFFFFF : 0;
            const int rop2 = state.rop2;
            // Code 13 is the plain copy, set for a moment so that the selected raster operation
            // cannot alter the black or white, and put back afterwards.
            state.rop2 = 13;
            FillDevicePath(area, flat, 2);
            state.rop2 = rop2;
            return;
        }
        default: RasterOp(area, nullptr, rop); return;
        }
    }
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sw) || !std::isfinite(sh) || sw == 0 || sh == 0)
        return;
    // Limits the source to whole pixels inside the picture, sorted for negative sizes: sx = 10
    // with sw = -10 reads columns 0 to 10. Nothing is drawn if no pixel is left or if more than
    // 16777216 would have to be copied.
    const double fx0 = std::max(std::floor(std::min(sx, sx + sw)), 0.0);
    const double fx1 = std::min(std::ceil(std::max(sx, sx + sw)), double(picture->width));
    const double fy0 = std::max(std::floor(std::min(sy, sy + sh)), 0.0);
    const double fy1 = std::min(std::ceil(std::max(sy, sy + sh)), double(picture->height));
    if (fx1 <= fx0 || fy1 <= fy0 || (fx1 - fx0) * (fy1 - fy0) > double(1 << 24))
        return;
    const int x0 = int(fx0), y0 = int(fy0), w = int(fx1 - fx0), h = int(fy1 - fy0);
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(src);
        return;
    }
    uint8_t* data = cairo_image_surface_get_data(src);
    const int stride = cairo_image_surface_get_stride(src);
    for (int y = 0; y < h; ++y)
        std::memcpy(data + ptrdiff_t(y) * stride,
                    picture->pixels.data() + size_t(y0 + y) * size_t(picture->width) + size_t(x0), size_t(w) * 4);
    cairo_surface_mark_dirty(src);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
    cairo_surface_destroy(src);
    // Picture pixel (x, y) lands on p0 + (x - sx) / sw * (p1 - p0) + (y - sy) / sh * (p2 - p0).
    const SPoint ax = Scale(Sub(p1, p0), 1 / sw), ay = Scale(Sub(p2, p0), 1 / sh);
    // Pixel (0, 0) of the copy is picture pixel (x0, y0), so the base moves by the difference from
    // sx and sy. Without it a cropped source would appear shifted.
    const SPoint base = Add(p0, Add(Scale(ax, x0 - sx), Scale(ay, y0 - sy)));
    cairo_matrix_t forward{ax.x, ax.y, ay.x, ay.y, base.x, base.y};
    if (cairo_matrix_invert(&forward) == CAIRO_STATUS_SUCCESS) {
        cairo_pattern_set_matrix(pattern, &forward);
        // Stretch mode 4 smooths between pixels; the others repeat the nearest one.
        cairo_pattern_set_filter(pattern, state.stretchMode == 4 ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        // Repeats the edge pixels outwards, so that smoothing at the border does not blend in
        // transparency.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        // A plain copy can be left to cairo; the other operations need the target's old pixels and
        // go through RasterOp.
        if (rop == SRCCOPY) {
            ApplyClip();
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_source(cr, pattern);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            Emit(cr, area, 0);
            cairo_fill(cr);
        } else {
            RasterOp(area, pattern, rop);
        }
    }
    cairo_pattern_destroy(pattern);
}

}  // namespace win32::meta
