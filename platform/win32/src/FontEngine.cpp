#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace win32::fonts {

namespace {

struct Face {
    FT_Face face = nullptr;
    bool embolden = false;  // bold asked for, the file has none
    bool oblique = false;   // italic asked for, the file has none
    std::string path;
    std::string family;
};

using FaceKey = std::tuple<std::string, bool, bool>;

struct Engine {
    std::mutex lock;
    FT_Library library = nullptr;
    bool started = false;
    bool failed = false;
    // Faces live for the process: fonts are few and opening them is slow.
    // One face per file and synthesis, however many names ask for it; the
    // names asked for are remembered up to a bound, since drawings and
    // documents from outside may name any number of families.
    std::map<FaceKey, Face*> byRequest;
    std::map<FaceKey, Face*> byFace;  // path, embolden, oblique
    std::map<std::pair<std::string, int>, FT_Face> byFile;
    // The size each face was last set to: setting a face to another size
    // makes a hinted face run its size program again at the next glyph.
    std::map<FT_Face, FT_F26Dot6> sizes;
};

constexpr size_t kRememberedRequests = 4096;

Engine& E()
{
    static auto* engine = new Engine;
    return *engine;
}

bool Start(Engine& e)
{
    if (e.started)
        return !e.failed;
    e.started = true;
    if (FT_Init_FreeType(&e.library) != 0 || !FcInit()) {
        e.failed = true;
        return false;
    }
    // fontconfig keeps blocks that only its own end frees.
    std::atexit([] { FcFini(); });
    return true;
}

std::string FaceName(const LOGFONTA& font)
{
    size_t n = 0;
    while (n < LF_FACESIZE && font.lfFaceName[n])
        ++n;
    std::string name(font.lfFaceName, n);
    return name.empty() ? std::string("sans-serif") : name;
}

FT_Face OpenFile(Engine& e, const std::string& path, int index)
{
    auto key = std::make_pair(path, index);
    auto it = e.byFile.find(key);
    if (it != e.byFile.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(e.library, path.c_str(), index, &face) != 0)
        face = nullptr;
    if (face && !FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    e.byFile[key] = face;
    return face;
}

// Asks fontconfig for the best face of the family; a missing family falls
// back as its configuration's aliases say (Helvetica and Arial to a metric
// twin, anything else to the default sans face).
Face* Match(Engine& e, const std::string& family, bool bold, bool italic)
{
    FaceKey key{family, bold, italic};
    auto it = e.byRequest.find(key);
    if (it != e.byRequest.end())
        return it->second;
    Face* result = nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &res);
        FcChar8* file = nullptr;
        int index = 0;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            if (FT_Face face = OpenFile(e, reinterpret_cast<const char*>(file), index)) {
                int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
                FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
                FcPatternGetInteger(match, FC_SLANT, 0, &slant);
                const bool embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
                const bool oblique = italic && slant == FC_SLANT_ROMAN;
                FaceKey faceKey{reinterpret_cast<const char*>(file) + std::string("#") + std::to_string(index),
                                embolden, oblique};
                Face*& shared = e.byFace[faceKey];
                if (!shared) {
                    shared = new Face;
                    shared->face = face;
                    shared->path = reinterpret_cast<const char*>(file);
                    FcChar8* name = nullptr;
                    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
                        shared->family = reinterpret_cast<const char*>(name);
                    shared->embolden = embolden;
                    shared->oblique = oblique;
                }
                result = shared;
            }
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (e.byRequest.size() < kRememberedRequests)
        e.byRequest[key] = result;
    return result;
}

// The em size in pixels that a logical height asks for.
double EmPixels(FT_Face face, LONG height)
{
    if (height < 0)
        return double(-double(height));
    if (height == 0)
        return 16.0;
    double cell = double(face->ascender - face->descender);
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        if (os2->usWinAscent + os2->usWinDescent > 0)
            cell = double(os2->usWinAscent) + double(os2->usWinDescent);
    if (cell <= 0)
        cell = face->units_per_EM;
    return double(height) * face->units_per_EM / cell;
}

struct Sized {
    Face* face = nullptr;
    double em = 0;
};

bool SetSize(Engine& e, FT_Face face, FT_F26Dot6 size)
{
    auto it = e.sizes.find(face);
    if (it != e.sizes.end() && it->second == size)
        return true;
    if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
        e.sizes.erase(face);
        return false;
    }
    e.sizes[face] = size;
    return true;
}

Face* FaceFor(Engine& e, const LOGFONTA& font)
{
    if (!Start(e))
        return nullptr;
    Face* f = Match(e, FaceName(font), font.lfWeight >= FW_SEMIBOLD, font.lfItalic != 0);
    if (!f)
        f = Match(e, "sans-serif", font.lfWeight >= FW_SEMIBOLD, font.lfItalic != 0);
    return f;
}

bool Prepare(Engine& e, const LOGFONTA& font, Sized& out)
{
    Face* f = FaceFor(e, font);
    if (!f)
        return false;
    double em = std::clamp(EmPixels(f->face, font.lfHeight), 1.0, 2048.0);
    if (!SetSize(e, f->face, FT_F26Dot6(std::lround(em * 64))))
        return false;
    out.face = f;
    out.em = em;
    return true;
}

// A face at any size up to kMaxGlyphPixels: sized for hinted loads up to
// kCoverageGlyphPixels, else left as it is for loads in its own units.
bool PrepareAnySize(Engine& e, const LOGFONTA& font, Sized& out, bool& large)
{
    Face* f = FaceFor(e, font);
    if (!f || f->face->units_per_EM == 0)
        return false;
    const double em = std::clamp(EmPixels(f->face, font.lfHeight), 1.0, kMaxGlyphPixels);
    large = em > kCoverageGlyphPixels;
    if (!large && !SetSize(e, f->face, FT_F26Dot6(std::lround(em * 64))))
        return false;
    out.face = f;
    out.em = em;
    return true;
}

void LineMetrics(const Sized& s, Win32TextRun& run)
{
    FT_Face face = s.face->face;
    const FT_Size_Metrics& m = face->size->metrics;
    double scale = s.em / face->units_per_EM;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        run.ascent = int(std::lround(os2->usWinAscent * scale));
        run.descent = int(std::lround(os2->usWinDescent * scale));
    } else {
        run.ascent = int((m.ascender + 63) >> 6);
        run.descent = int((-m.descender + 63) >> 6);
    }
    int height = int((m.height + 32) >> 6);
    run.lineGap = std::max(0, height - run.ascent - run.descent);
}

bool LoadGlyph(const Sized& s, uint32_t code, bool mono, bool render)
{
    FT_Face face = s.face->face;
    FT_UInt index = FT_Get_Char_Index(face, code);
    FT_Int32 flags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT;
    if (FT_Load_Glyph(face, index, flags) != 0)
        return false;
    if (s.face->oblique)
        FT_GlyphSlot_Oblique(face->glyph);
    if (s.face->embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
        return FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0;
    return true;
}

int Advance(const Sized& s) { return int((s.face->face->glyph->advance.x + 32) >> 6); }

struct Piece {
    int x = 0, y = 0, w = 0, h = 0;  // box from the pen start on the baseline
    std::vector<uint8_t> pixels;
};

Piece CopyBitmap(const FT_Bitmap& b, int x, int y)
{
    Piece p;
    p.x = x;
    p.y = y;
    p.w = int(b.width);
    p.h = int(b.rows);
    p.pixels.assign(size_t(p.w) * size_t(p.h), 0);
    for (int row = 0; row < p.h; ++row) {
        const unsigned char* src = b.buffer + ptrdiff_t(row) * b.pitch;
        uint8_t* dst = p.pixels.data() + size_t(row) * size_t(p.w);
        if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int col = 0; col < p.w; ++col)
                dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
            int levels = b.num_grays > 1 ? b.num_grays - 1 : 255;
            for (int col = 0; col < p.w; ++col)
                dst[col] = uint8_t(levels == 255 ? src[col] : src[col] * 255 / levels);
        }
    }
    return p;
}

}  // namespace

LOGFONTA SystemFont()
{
    LOGFONTA f{};
    f.lfHeight = -13;
    f.lfWeight = FW_NORMAL;
    std::strcpy(f.lfFaceName, "sans-serif");
    return f;
}

bool Measure(const LOGFONTA& font, const uint32_t* text, size_t count, Win32TextRun& run)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    run = Win32TextRun{};
    Sized s;
    if (!Prepare(e, font, s))
        return false;
    LineMetrics(s, run);
    int pen = 0;
    for (size_t i = 0; i < count; ++i)
        if (LoadGlyph(s, text[i], false, false))
            pen += Advance(s);
    run.advance = pen;
    return true;
}

bool Render(const LOGFONTA& font, const uint32_t* text, size_t count, bool mono, Win32TextRun& run)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    run = Win32TextRun{};
    Sized s;
    if (!Prepare(e, font, s))
        return false;
    LineMetrics(s, run);
    std::vector<Piece> pieces;
    int pen = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!LoadGlyph(s, text[i], mono, true))
            continue;
        FT_GlyphSlot slot = s.face->face->glyph;
        if (slot->bitmap.width && slot->bitmap.rows)
            pieces.push_back(CopyBitmap(slot->bitmap, pen + slot->bitmap_left, -slot->bitmap_top));
        pen += Advance(s);
    }
    run.advance = pen;
    if (font.lfUnderline && pen > 0) {
        FT_Face face = s.face->face;
        double scale = s.em / face->units_per_EM;
        int thick = std::max(1, int(std::lround(face->underline_thickness * scale)));
        Piece bar;
        bar.x = 0;
        bar.y = std::max(1, int(std::lround(-face->underline_position * scale))) - thick / 2;
        bar.w = pen;
        bar.h = thick;
        bar.pixels.assign(size_t(bar.w) * size_t(bar.h), 255);
        pieces.push_back(std::move(bar));
    }
    if (pieces.empty())
        return true;
    int x0 = pieces[0].x, y0 = pieces[0].y, x1 = x0 + pieces[0].w, y1 = y0 + pieces[0].h;
    for (const Piece& p : pieces) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + p.w);
        y1 = std::max(y1, p.y + p.h);
    }
    run.left = x0;
    run.top = y0;
    run.width = x1 - x0;
    run.height = y1 - y0;
    run.coverage.assign(size_t(run.width) * size_t(run.height), 0);
    // Overlapping glyphs keep the stronger coverage, as GDI draws them.
    for (const Piece& p : pieces)
        for (int row = 0; row < p.h; ++row) {
            uint8_t* dst = run.coverage.data() + size_t(p.y - y0 + row) * size_t(run.width) + size_t(p.x - x0);
            const uint8_t* src = p.pixels.data() + size_t(row) * size_t(p.w);
            for (int col = 0; col < p.w; ++col)
                dst[col] = std::max(dst[col], src[col]);
        }
    return true;
}

bool FacePath(const LOGFONTA& font, std::string& path, std::string& family)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    Sized s;
    if (!Prepare(e, font, s))
        return false;
    path = s.face->path;
    family = s.face->family;
    return true;
}

bool CharWidths(const LOGFONTA& font, uint32_t code, int& a, int& b, int& c)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    a = b = c = 0;
    Sized s;
    if (!Prepare(e, font, s))
        return false;
    if (!LoadGlyph(s, code, false, true))
        return true;  // a character the face lacks takes no room
    FT_GlyphSlot slot = s.face->face->glyph;
    const int advance = Advance(s);
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) {
        c = advance;
        return true;
    }
    a = slot->bitmap_left;
    b = int(slot->bitmap.width);
    c = advance - a - b;
    return true;
}

namespace {

// A glyph in the face's own units, made bold or slanted as the face asks:
// the outline drawn above kCoverageGlyphPixels, and its advance.
bool LoadUnscaled(const Sized& s, uint32_t code, FT_Pos& advance)
{
    FT_Face face = s.face->face;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    advance = slot->metrics.horiAdvance;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    if (s.face->oblique)
        FT_GlyphSlot_Oblique(slot);
    if (s.face->embolden) {
        // As FT_GlyphSlot_Embolden strengthens a sized glyph: a 24th of
        // the em, here in the face's units.
        const FT_Pos strength = FT_Pos(face->units_per_EM) / 24;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        advance += strength;
    }
    return true;
}

struct SOutlineSink {
    double scale = 0;  // pixels per unit
    double lastX = 0, lastY = 0;
    std::vector<SGlyphSegment>* out = nullptr;
    void Add(SGlyphSegment::Op op, std::initializer_list<const FT_Vector*> points)
    {
        SGlyphSegment segment;
        segment.op = op;
        int i = 0;
        for (const FT_Vector* p : points) {
            segment.x[i] = double(p->x) * scale;
            segment.y[i] = -double(p->y) * scale;
            ++i;
        }
        lastX = segment.x[i - 1];
        lastY = segment.y[i - 1];
        out->push_back(segment);
    }
};

int SinkMove(const FT_Vector* to, void* user)
{
    static_cast<SOutlineSink*>(user)->Add(SGlyphSegment::Op::move, {to});
    return 0;
}

int SinkLine(const FT_Vector* to, void* user)
{
    static_cast<SOutlineSink*>(user)->Add(SGlyphSegment::Op::line, {to});
    return 0;
}

int SinkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<SOutlineSink*>(user)->Add(SGlyphSegment::Op::cubic, {c1, c2, to});
    return 0;
}

// A quadratic piece as the cubic that draws the same curve.
int SinkConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* sink = static_cast<SOutlineSink*>(user);
    SGlyphSegment segment;
    segment.op = SGlyphSegment::Op::cubic;
    const double cx = double(control->x) * sink->scale, cy = -double(control->y) * sink->scale;
    const double x = double(to->x) * sink->scale, y = -double(to->y) * sink->scale;
    segment.x[0] = sink->lastX + 2.0 / 3.0 * (cx - sink->lastX);
    segment.y[0] = sink->lastY + 2.0 / 3.0 * (cy - sink->lastY);
    segment.x[1] = x + 2.0 / 3.0 * (cx - x);
    segment.y[1] = y + 2.0 / 3.0 * (cy - y);
    segment.x[2] = x;
    segment.y[2] = y;
    sink->lastX = x;
    sink->lastY = y;
    sink->out->push_back(segment);
    return 0;
}

// The window's whole pixels, cut to [x0, x1) x [y0, y1) in 64 bits.
struct SPixelBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    SPixelBox Cut(const SPixelBox& o) const
    {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    double Area() const { return Empty() ? 0 : double(x1 - x0) * double(y1 - y0); }
};

SPixelBox WindowPixels(const SGlyphWindow& w)
{
    auto whole = [](double v, bool up) {
        if (!(v == v))
            return int64_t(0);
        v = std::clamp(up ? std::ceil(v) : std::floor(v), -1e15, 1e15);
        return int64_t(v);
    };
    return {whole(w.left, false), whole(w.top, false), whole(w.right, true), whole(w.bottom, true)};
}

// The part of a rendered bitmap that lies in the window, as coverage.
void CutBitmap(const FT_GlyphSlot slot, const SPixelBox& window, SGlyph& glyph)
{
    const FT_Bitmap& b = slot->bitmap;
    const SPixelBox box{slot->bitmap_left, -int64_t(slot->bitmap_top), int64_t(slot->bitmap_left) + b.width,
                        -int64_t(slot->bitmap_top) + b.rows};
    const SPixelBox cut = box.Cut(window);
    if (cut.Empty() || (b.pixel_mode != FT_PIXEL_MODE_MONO && b.pixel_mode != FT_PIXEL_MODE_GRAY))
        return;
    Win32TextRun& run = glyph.coverage;
    run.left = int(cut.x0);
    run.top = int(cut.y0);
    run.width = int(cut.x1 - cut.x0);
    run.height = int(cut.y1 - cut.y0);
    run.coverage.assign(size_t(run.width) * size_t(run.height), 0);
    const int levels = b.num_grays > 1 ? b.num_grays - 1 : 255;
    for (int row = 0; row < run.height; ++row) {
        const unsigned char* src = b.buffer + ptrdiff_t(cut.y0 - box.y0 + row) * b.pitch;
        uint8_t* dst = run.coverage.data() + size_t(row) * size_t(run.width);
        for (int col = 0; col < run.width; ++col) {
            const int64_t x = cut.x0 - box.x0 + col;
            if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[col] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                dst[col] = uint8_t(levels == 255 ? src[x] : src[x] * 255 / levels);
        }
    }
    glyph.inked = true;
    glyph.inkPixels = box.Area();
}

}  // namespace

bool MeasureAnySize(const LOGFONTA& font, const uint32_t* text, size_t count, STextMetrics& metrics,
                    std::vector<double>& advances)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    metrics = STextMetrics{};
    advances.assign(count, 0.0);
    Sized s;
    bool large = false;
    if (!PrepareAnySize(e, font, s, large))
        return false;
    FT_Face face = s.face->face;
    const double scale = s.em / face->units_per_EM;
    metrics.em = s.em;
    if (!large) {
        // The hinted sizes measure as Measure does, whole pixels a glyph.
        Win32TextRun run;
        LineMetrics(s, run);
        metrics.ascent = run.ascent;
        metrics.descent = run.descent;
        for (size_t i = 0; i < count; ++i)
            if (LoadGlyph(s, text[i], false, false))
                advances[i] = Advance(s);
    } else {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const bool win = os2 && os2->usWinAscent + os2->usWinDescent > 0;
        metrics.ascent = (win ? double(os2->usWinAscent) : double(face->ascender)) * scale;
        metrics.descent = (win ? double(os2->usWinDescent) : -double(face->descender)) * scale;
        for (size_t i = 0; i < count; ++i) {
            FT_Pos advance = 0;
            if (LoadUnscaled(s, text[i], advance))
                advances[i] = double(advance) * scale;
        }
    }
    const double thick = std::max(1.0, std::round(face->underline_thickness * scale));
    metrics.underlineThickness = thick;
    metrics.underlineTop = std::max(1.0, std::round(-face->underline_position * scale)) - std::floor(thick / 2);
    return true;
}

bool GlyphAnySize(const LOGFONTA& font, uint32_t code, bool mono, const SGlyphWindow& window, SGlyph& glyph)
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    glyph = SGlyph{};
    Sized s;
    bool large = false;
    if (!PrepareAnySize(e, font, s, large))
        return false;
    const SPixelBox view = WindowPixels(window);
    if (view.Empty())
        return true;
    FT_Face face = s.face->face;
    if (!large) {
        if (!LoadGlyph(s, code, mono, false))
            return true;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Only a glyph whose box meets the window is rendered.
            FT_BBox cbox;
            FT_Outline_Get_CBox(&slot->outline, &cbox);
            const SPixelBox box{int64_t(cbox.xMin >> 6), -int64_t((cbox.yMax + 63) >> 6),
                                int64_t((cbox.xMax + 63) >> 6), -int64_t(cbox.yMin >> 6)};
            if (box.Cut(view).Empty())
                return true;
            if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
                return true;
        }
        if (slot->format == FT_GLYPH_FORMAT_BITMAP)
            CutBitmap(slot, view, glyph);
        return true;
    }
    FT_Pos advance = 0;
    if (!LoadUnscaled(s, code, advance) || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return true;
    FT_Outline& outline = face->glyph->outline;
    FT_BBox cbox;
    FT_Outline_Get_CBox(&outline, &cbox);
    const double scale = s.em / face->units_per_EM;
    const SGlyphWindow inkBox{double(cbox.xMin) * scale, -double(cbox.yMax) * scale, double(cbox.xMax) * scale,
                              -double(cbox.yMin) * scale};
    const SPixelBox cut = WindowPixels(inkBox).Cut(view);
    if (cut.Empty())
        return true;
    SOutlineSink sink;
    sink.scale = scale;
    sink.out = &glyph.outline;
    const FT_Outline_Funcs funcs{SinkMove, SinkLine, SinkConic, SinkCubic, 0, 0};
    if (FT_Outline_Decompose(&outline, &funcs, &sink) != 0) {
        glyph.outline.clear();
        return true;
    }
    glyph.inked = !glyph.outline.empty();
    glyph.inkPixels = glyph.inked ? cut.Area() : 0;
    return true;
}

namespace {

// Windows and PostScript faces that documents name, and the installed
// families that stand in for them with the same metrics.
struct Twin {
    const char* name;
    const char* twins[5];
};
constexpr Twin kTwins[] = {
    {"Arial", {"Liberation Sans", "Arimo"}},
    {"Helvetica", {"Nimbus Sans", "Liberation Sans", "Nimbus Sans L", "TeX Gyre Heros", "Arimo"}},
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
    {"Times", {"Nimbus Roman", "Liberation Serif", "TeX Gyre Termes", "Tinos"}},
    {"Courier New", {"Liberation Mono", "Cousine"}},
    {"Courier", {"Nimbus Mono PS", "Liberation Mono", "TeX Gyre Cursor", "Cousine"}},
};

// A name that a LOGFONTA holds whole and that reads the same in every
// code page.
bool Listable(const char* name)
{
    size_t n = 0;
    for (; name[n]; ++n)
        if (static_cast<unsigned char>(name[n]) < 0x20 || static_cast<unsigned char>(name[n]) > 0x7E)
            return false;
    return n > 0 && n < size_t(LF_FACESIZE);
}

}  // namespace

std::vector<std::string> OutlineFamilies()
{
    Engine& e = E();
    std::lock_guard<std::mutex> g(e.lock);
    std::set<std::string> names;
    if (!Start(e))
        return {};
    FcPattern* pattern = FcPatternCreate();
    if (pattern)
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* format = nullptr;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        const std::string kind = reinterpret_cast<const char*>(format);
        if (kind != "TrueType" && kind != "CFF")
            continue;
        FcChar8* family = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            FcChar8* lang = nullptr;
            // Localised names of a family come beside its English one.
            if (FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(lang), "en") != 0)
                continue;
            if (Listable(reinterpret_cast<const char*>(family)))
                names.insert(reinterpret_cast<const char*>(family));
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    // A twin's name is listed only when fontconfig really draws it with an
    // installed twin, not with whatever sans face it falls back to.
    for (const Twin& t : kTwins) {
        if (names.count(t.name))
            continue;
        Face* face = Match(e, t.name, false, false);
        if (!face)
            continue;
        for (const char* twin : t.twins)
            if (twin && face->family == twin && names.count(twin)) {
                names.insert(t.name);
                break;
            }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace win32::fonts
