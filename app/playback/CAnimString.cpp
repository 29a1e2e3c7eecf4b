/*
 * Turns a styled text into one image per character, lays the images out in lines and blends them
 * into a target image. BuildGlyphs renders everything anew; ReplaceText serves editing, reuses
 * images already made, and needs PrepareOffscreen to have run first. Both walk the text with an
 * unaligned pen, record a width per line, and finish with AlignLines, which shifts the glyphs and
 * computes the layout and ink boxes. RelayoutGlyphs only moves existing glyphs and stops before
 * the alignment. All the walks skip line feeds and break at carriage returns, which keeps glyph n
 * matched to the same character in each.
 */
#include "playback/CAnimString.h"

#include "document/ProgramImages.h"
#include "playback/CFontScanner.h"
#include "playback/CTextOffscreen.h"
#include "playback/TextLayout.h"

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CWindowsEnv.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>
#include <imaging/CShadowData.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace text_layout;

namespace {

const CDynParms kGlyphTableParms(8, 8, 1.0f);
const CDynParms kLineWidthParms(0, 8, 1.0f);

// The single-glyph drawing surface: 320 pixels wide, as wide as two line
// heights for large type, so that no glyph of the line's font is cut.
unsigned long WorkWidth(unsigned long lineHeight) { return std::max(320ul, 2 * lineHeight); }

// Gives null for a table that could not be set up, so callers have a single failure to test.
CDynTable<CAnimChar*>* NewGlyphTable()
{
    auto* table = new CDynTable<CAnimChar*>(kGlyphTableParms);
    if (table && !table->IsValid()) {
        delete table;
        table = nullptr;
    }
    return table;
}

// The first bytes of a text, up to its NUL, as a text of its own.
void Sample(const char* text, unsigned long size, char (&out)[CAnimString::kMeasuredBytes + 1])
{
    std::memset(out, 0, sizeof out);
    if (text)
        std::memcpy(out, text, strnlen(text, std::min<unsigned long>(size, CAnimString::kMeasuredBytes)));
}

// Takes the glyph over in either case: on failure it is deleted here, and the caller must not
// touch it again.
bool AddGlyph(CDynTable<CAnimChar*>& table, CAnimChar* glyph)
{
    if (table.AddItems(&glyph, 1))
        return true;
    delete glyph;
    return false;
}

// A place moved by an offset; a damaged style's shadow may lie far off, so
// the sum is held where places are.
int32_t Shifted(int32_t place, int32_t by) { return int32_t(ToLong(double(place) + double(by))); }

// Blends the source into the image with its origin moved by p for the call.
bool BlendAt(CImage* image, CImage* source, const C2iVector& p)
{
    const C2iVector saved = source->LogicalOrigin();
    source->SetLogicalOrigin(C2iVector(Shifted(saved.x, p.x), Shifted(saved.y, p.y)));
    const bool ok = image->BlendIVs(source) != 0;
    source->SetLogicalOrigin(saved);
    return ok;
}

C2iVector PlaceOf(const CAnimChar& glyph)
{
    return C2iVector(int32_t(RoundToLong(glyph.X())), int32_t(RoundToLong(glyph.Y())));
}

// The rectangle an image covers with its top-left corner at p.
CiRect Placed(const CImage& image, const C2iVector& p)
{
    return CiRect(p.y, p.x, long(p.y) + long(image.Height()), long(p.x) + long(image.Width()));
}

void Unite(CiRect& box, const CiRect& r)
{
    box = CiRect(std::min(box.top, r.top), std::min(box.left, r.left), std::max(box.bottom, r.bottom),
                 std::max(box.right, r.right));
}

}  // namespace

// Deletes the glyphs along with the table and nulls the caller's pointer; a null table is
// accepted.
void DeleteGlyphTable(CDynTable<CAnimChar*>*& table)
{
    if (!table)
        return;
    for (unsigned long i = 0; i < table->Count(); ++i)
        delete (*table)[i];
    delete table;
    table = nullptr;
}

// Starts with a text of one zero byte, so the other methods find an empty text rather than none.
CAnimString::CAnimString() : lineWidths(kLineWidthParms)
{
    style = new CTextInfo;
    text = new CMemBlock(1, TextPool());
    if (text && text->IsValid())
        text->Zero();
    valid = style && text && text->IsValid() && lineWidths.IsValid();
}

// Copies both style and characters, so later changes to the source objects do not reach this
// string. No glyphs are made until BuildGlyphs or ReplaceText runs.
CAnimString::CAnimString(const CTextInfo& source, const CMemBlock& characters) : lineWidths(kLineWidthParms)
{
    style = new CTextInfo(source);
    text = new CMemBlock(characters);
    valid = style && text && text->IsValid() && lineWidths.IsValid();
}

CAnimString::~CAnimString()
{
    delete style;
    style = nullptr;
    delete text;
    text = nullptr;
    DropOffscreen_();
    DeleteGlyphTable(glyphs);
    valid = 0;
}

const char* CAnimString::Characters() const { return text && text->IsValid() ? text->Get() : nullptr; }

void CAnimString::DropOffscreen_()
{
    delete offscreen;
    offscreen = nullptr;
    delete work;
    work = nullptr;
}

// An empty text keeps one width of zero, although lineCount says 0.
void CAnimString::ClearLayout_()
{
    layoutBox = CiRect(0, 0, 0, 0);
    inkBox = CiRect(0, 0, 0, 0);
    widestLine = 0;
    lastLineTop = 0;
    lineWidths.RemoveAll();
    const float zero = 0;
    lineWidths.AddItems(&zero, 1);
    lineCount = 0;
}

// ---- rendering ---------------------------------------------------------------

long CAnimString::RenderGlyph_(CTextOffscreen& screen, CImage& surface, const CTextInfo& working,
                               unsigned long code, const char bytes[4], float x, float y, bool withShadow,
                               bool glyphOverShadow, CAnimChar*& made) const
{
    made = nullptr;
    long width = 0;
    unsigned long cell = 0;
    if (long err = screen.Measure(&width, &cell, bytes, working))
        return err;
    // The surface is used again for each character, so what the last one left must be wiped first.
    if (!surface.ZeroIVs())
        return kUlvraErrOutOfMemory;
    float a = 0, b = 0, c = 0, total = 0;
    if (long err = screen.DrawGlyph(&a, &b, &c, &total, bytes, 0, float(lineHeight), &working, false, true))
        return err;
    // On Windows 95 the advance is the sum of the three widths from DrawGlyph; elsewhere it is the
    // measured width.
    const float advance = CWindowsEnv::OSType() == CWindowsEnv::kOSWindows95 ? a + b + c : float(width);
    if (long err = screen.Downsample(1.0f))
        return err;
    // A third of the cell height is added as room for strokes that reach past the advance. A cell
    // of 30 with an advance of 18 gives 10 + 18 = 28 pixels; a cell of 6 with an advance of 1
    // gives 3, which is raised to 4.
    const long glyphWidth = std::max(4L, long(cell / 3) + ToLong(advance));
    std::unique_ptr<CRefImage> glyph(CRefImage::New(static_cast<unsigned long>(glyphWidth), cell));
    if (!glyph || !glyph->ZeroIVs() || !glyph->CopyIVsA(&surface) || !glyph->SetIVsRGB(working.colour))
        return kUlvraErrOutOfMemory;
    std::unique_ptr<CImage> shadow;
    if (withShadow) {
        CImCreation creation(ProgramImageSystem(), glyph->Width(), glyph->Height());
        const CShadowData data(working.shadowOffset, static_cast<unsigned long>(working.shadowBlur),
                               working.shadowOpacity, CiRect(), 0, CShadowData::kComposite, 0);
        shadow.reset(glyph->MakeShadow(creation, ProgramImageParms(), data));
        if (!shadow)
            return kUlvraErrOutOfMemory;
        // With the glyph blended over it, the shadow image is complete by itself, and DrawGlyphs
        // needs only that one image.
        if (glyphOverShadow && !shadow->BlendIVsRGB(glyph.get()))
            return kUlvraErrOutOfMemory;
    }
    // Only the place is rounded, while the callers' pen keeps its fraction. Advances of 7.4 then
    // give 7, 15, 22; rounding the pen at each step would give 7, 14, 21 and let the line drift.
    // The images are released only once the character exists to own them.
    made = new CAnimChar(glyph.get(), shadow.get(), code, std::round(x), y, advance);
    if (!made)
        return kUlvraErrOutOfMemory;
    glyph.release();
    shadow.release();
    return kUlvraNoError;
}

// Replaces the offscreen and work members with a pair sized for the sample. The line height is set
// only on success, but the former pair is gone either way.
long CAnimString::MakeOffscreen_(const CTextInfo& working, const char* sample, bool atLeast32)
{
    DropOffscreen_();
    auto* screen = new CTextOffscreen(GetFontScanner());
    if (!screen)
        return kUlvraErrOutOfMemory;
    long width = 0;
    unsigned long height = 0;
    if (long err = screen->Measure(&width, &height, sample, working)) {
        delete screen;
        return err;
    }
    // A line without a measurable cell still gets room to draw in.
    if (height == 0 && atLeast32)
        height = 32;
    CImage* surface = NewProgramImage(WorkWidth(height), height);
    if (surface)
        screen->SetImage(surface);
    if (!surface || err_ != kUlvraNoError) {
        delete surface;
        delete screen;
        return kUlvraErrOutOfMemory;
    }
    lineHeight = static_cast<long>(height);
    offscreen = screen;
    work = surface;
    return kUlvraNoError;
}

long CAnimString::BuildGlyphs(const float* scale, bool glyphOverShadow)
{
    // The old glyphs go first, so unlike ReplaceText a failure later on does not bring them back.
    DeleteGlyphTable(glyphs);
    glyphs = NewGlyphTable();
    if (!glyphs)
        return kUlvraErrOutOfMemory;
    const char* chars = Characters();
    const unsigned long size = text ? text->Size() : 0;
    if (!chars || size == 0 || chars[0] == 0) {
        ClearLayout_();
        return kUlvraNoError;
    }
    std::unique_ptr<CTextInfo> working(WorkingStyle(*style, scale ? scale[0] : 1.0f));
    if (!working)
        return kUlvraErrOutOfMemory;
    char sample[kMeasuredBytes + 1];
    Sample(chars, size, sample);
    // The layout's own offscreen; one prepared for editing stays as it is.
    CTextOffscreen* kept = offscreen;
    CImage* keptWork = work;
    offscreen = nullptr;
    work = nullptr;
    long err = MakeOffscreen_(*working, sample, true);
    std::unique_ptr<CTextOffscreen> screen(offscreen);
    std::unique_ptr<CImage> surface(work);
    offscreen = kept;
    work = keptWork;
    if (err)
        return err;

    lineWidths.RemoveAll();
    widestLine = lastLineTop = 0;
    const float lineAdvance = LineAdvance(*working, lineHeight);
    const float extra = ExtraSpacing(*working, lineHeight);
    float x = 0, y = 0;
    SCharacter ch;
    for (unsigned long at = 0; NextCharacter(chars, size, at, ch);) {
        if (ch.code == '\n')
            continue;
        // A carriage return closes the line, so there is one more width than returns: "ab\r" gives
        // two, the second being 0.
        if (ch.code == '\r') {
            lineWidths.AddItems(&x, 1);
            x = 0;
            y += lineAdvance;
            continue;
        }
        CAnimChar* glyph = nullptr;
        if ((err = RenderGlyph_(*screen, *surface, *working, ch.code, ch.bytes, x, y, true, glyphOverShadow, glyph)))
            return err;
        if (!AddGlyph(*glyphs, glyph))
            return kUlvraErrOutOfMemory;
        // The extra spacing follows every character, the last of a line included, so it counts in
        // the line's width.
        x = x + glyph->Advance() + extra;
        widestLine = std::max(widestLine, ToLong(x));
        lastLineTop = std::max(lastLineTop, ToLong(y));
    }
    if (!lineWidths.AddItems(&x, 1))
        return kUlvraErrOutOfMemory;
    lineCount = static_cast<long>(lineWidths.Count());
    return AlignLines();
}

// Measures the sample to fix the line height and leaves the drawing pair in the members, where
// ReplaceText finds it.
long CAnimString::PrepareOffscreen(const float* scale, const CMemBlock& sampleText)
{
    std::unique_ptr<CTextInfo> working(WorkingStyle(*style, scale ? scale[0] : 1.0f));
    if (!working)
        return kUlvraErrOutOfMemory;
    char sample[kMeasuredBytes + 1];
    Sample(sampleText.Get(), sampleText.Size(), sample);
    return MakeOffscreen_(*working, sample, true);
}

// Does nothing, yet reports success, when no offscreen has been prepared. The text is exchanged
// before the layout starts, so after a cancelled call the characters are the new ones while the
// glyphs still show the old text.
long CAnimString::ReplaceText(const float* scale, const CMemBlock& newText, bool interruptible)
{
    if (!offscreen || !work)
        return kUlvraNoError;
    auto* copy = new CMemBlock(newText);
    if (!copy || !copy->IsValid()) {
        delete copy;
        return kUlvraErrOutOfMemory;
    }
    delete text;
    text = copy;
    CDynTable<CAnimChar*>* made = NewGlyphTable();
    std::unique_ptr<CTextInfo> working(WorkingStyle(*style, scale ? scale[0] : 1.0f));
    if (!made || !working) {
        DeleteGlyphTable(made);
        return kUlvraErrOutOfMemory;
    }
    const char* chars = Characters();
    const unsigned long size = text->Size();
    if (size == 0 || chars[0] == 0) {
        ClearLayout_();
        DeleteGlyphTable(glyphs);
        glyphs = made;
        return kUlvraNoError;
    }
    CAppl* appl = CAppl::Appl();
    // Holding the Option key leaves the shadow off newly rendered glyphs; reused ones keep
    // whatever they had.
    const bool shadows = !(appl && appl->OptionDown());
    const float lineAdvance = LineAdvance(*working, lineHeight);
    const float extra = ExtraSpacing(*working, lineHeight);
    // The new layout is made aside: an interrupted one leaves the old
    // glyphs with their own figures.
    CDynTable<float> widths(kLineWidthParms);
    long widest = 0, lastTop = 0;
    float x = 0, y = 0;
    SCharacter ch;
    for (unsigned long at = 0; NextCharacter(chars, size, at, ch);) {
        // Asked before each character, so a waiting interruption ends the work after at most one
        // more glyph. Without an application object the layout simply runs through.
        if (interruptible && appl && appl->InterruptionInQueue()) {
            DeleteGlyphTable(made);
            return kUlvraErrCancelled;
        }
        if (ch.code == '\n')
            continue;
        if (ch.code == '\r') {
            widths.AddItems(&x, 1);
            x = 0;
            y += lineAdvance;
            continue;
        }
        // Looks for an old glyph of the same code: changing "cat" to "cart" renders only the r.
        // Nothing but the code is compared, so style and scale must still be those the old glyphs
        // were drawn with.
        CAnimChar* old = nullptr;
        for (unsigned long i = 0; glyphs && i < glyphs->Count() && !old; ++i)
            if ((*glyphs)[i]->Code() == ch.code)
                old = (*glyphs)[i];
        CAnimChar* glyph = nullptr;
        if (old && old->Glyph()) {
            glyph = new CAnimChar(old->Glyph(), old->GlyphWithShadow(), ch.code, std::round(x), y, old->Advance());
            if (!glyph) {
                DeleteGlyphTable(made);
                return kUlvraErrOutOfMemory;
            }
            // Both tables now refer to the same images and the old table is deleted below, so the
            // share must be counted. It is done only after the new glyph exists, so a failed
            // allocation leaves the counts alone.
            old->Glyph()->AddUse();
            old->CountShare();
        } else if (long err = RenderGlyph_(*offscreen, *work, *working, ch.code, ch.bytes, x, y, shadows, true,
                                           glyph)) {
            DeleteGlyphTable(made);
            return err;
        }
        if (!AddGlyph(*made, glyph)) {
            DeleteGlyphTable(made);
            return kUlvraErrOutOfMemory;
        }
        x = x + glyph->Advance() + extra;
        widest = std::max(widest, ToLong(x));
        lastTop = std::max(lastTop, ToLong(y));
    }
    if (!widths.AddItems(&x, 1) || !lineWidths.RemoveAll()) {
        DeleteGlyphTable(made);
        return kUlvraErrOutOfMemory;
    }
    for (unsigned long i = 0; i < widths.Count(); ++i)
        if (!lineWidths.AddItems(&widths[i], 1)) {
            DeleteGlyphTable(made);
            return kUlvraErrOutOfMemory;
        }
    // The layout is complete, so its figures and glyphs take the place of the old ones together.
    // The old table has to last until here because the loop took images from it.
    widestLine = widest;
    lastLineTop = lastTop;
    lineCount = static_cast<long>(lineWidths.Count());
    DeleteGlyphTable(glyphs);
    glyphs = made;
    return AlignLines();
}

// Draws nothing, so it suits changes that only move glyphs, such as spacing. The glyphs end at
// their unaligned places, ready for AlignLines, and an empty text leaves everything as it was.
long CAnimString::RelayoutGlyphs(const float*)
{
    const char* chars = Characters();
    const unsigned long size = text ? text->Size() : 0;
    if (!chars || size == 0 || chars[0] == 0)
        return kUlvraNoError;
    widestLine = lastLineTop = 0;
    lineWidths.RemoveAll();
    const float lineAdvance = LineAdvance(*style, lineHeight);
    const float extra = ExtraSpacing(*style, lineHeight);
    float x = 0, y = 0;
    unsigned long n = 0;
    SCharacter ch;
    for (unsigned long at = 0; NextCharacter(chars, size, at, ch);) {
        if (ch.code == '\n')
            continue;
        if (ch.code == '\r') {
            if (!lineWidths.AddItems(&x, 1))
                return kUlvraErrOutOfMemory;
            x = 0;
            y += lineAdvance;
            continue;
        }
        // More characters than glyphs: the spacing alone moves the pen.
        CAnimChar* glyph = Glyph(n++);
        if (glyph)
            glyph->SetPlace(std::round(x), y);
        x = x + (glyph ? glyph->Advance() : 0.0f) + extra;
        widestLine = std::max(widestLine, ToLong(x));
        lastLineTop = std::max(lastLineTop, ToLong(y));
    }
    if (!lineWidths.AddItems(&x, 1))
        return kUlvraErrOutOfMemory;
    lineCount = static_cast<long>(lineWidths.Count());
    return kUlvraNoError;
}

// ---- layout --------------------------------------------------------------------

long CAnimString::AlignLines()
{
    float widest = -1;
    for (unsigned long i = 0; i < lineWidths.Count(); ++i)
        widest = std::max(widest, lineWidths[i]);
    const char* chars = Characters();
    const unsigned long size = text ? text->Size() : 0;
    unsigned long line = 0, n = 0;
    SCharacter ch;
    for (unsigned long at = 0; style && NextCharacter(chars, size, at, ch) && n < GlyphCount();) {
        if (ch.code == '\n')
            continue;
        if (ch.code == '\r') {
            ++line;
            continue;
        }
        CAnimChar* glyph = Glyph(n++);
        // A glyph on a line the widths do not know (a text read with its
        // glyphs) stays where it is.
        const float width = line < lineWidths.Count() ? lineWidths[line] : widest;
        // With the widest line at 101 and this one at 60, centring moves the glyph by 41 * 0.5 =
        // 20.5 and right alignment by 41. The half pixel stays in the place and is rounded when
        // drawing.
        float offset = 0;
        if (style->alignment == CTextInfo::kCentre)
            offset = float(RoundToLong(widest - width)) * 0.5f;
        else if (style->alignment == CTextInfo::kRight)
            offset = float(RoundToLong(widest - width));
        glyph->SetPlace(glyph->X() + offset, glyph->Y());
    }
    return ComputeBounds(layoutBox, inkBox);
}

long CAnimString::ComputeBounds(CiRect& layout, CiRect& ink) const
{
    // The layout box starts at the origin, so its top and left never rise above 0. The ink box
    // starts inside out, so the first rectangle joined to it sets all four sides. Without any
    // glyph image both keep these starting values.
    layout = CiRect(0, 0, -10000, -10000);
    ink = CiRect(10000, 10000, -10000, -10000);
    for (unsigned long i = 0; i < GlyphCount(); ++i) {
        const CAnimChar* glyph = Glyph(i);
        if (!glyph->Glyph())
            continue;
        const C2iVector p(int32_t(ToLong(glyph->X())), int32_t(ToLong(glyph->Y())));
        Unite(layout, Placed(*glyph->Glyph(), p));
        if (CImage* shadow = glyph->GlyphWithShadow()) {
            const C2iVector o = shadow->LogicalOrigin();
            Unite(ink, Placed(*shadow, C2iVector(Shifted(p.x, o.x), Shifted(p.y, o.y))));
        } else {
            ink = layout;
        }
    }
    return kUlvraNoError;
}

// Horizontal part first, then vertical, each zero or negative: ink starting at -3 gives -3, and
// ink starting at 2 gives 0.
void CAnimString::OverhangTopLeft(float out[2]) const
{
    out[0] = inkBox.left < 0 ? float(inkBox.left) : 0.0f;
    out[1] = inkBox.top < 0 ? float(inkBox.top) : 0.0f;
}

// How far the ink reaches past the layout box: right edges of 110 and 100 give 10. Ink that ends
// inside the box gives 0.
void CAnimString::OverhangBottomRight(float out[2]) const
{
    const long right = long(inkBox.right) - layoutBox.right, bottom = long(inkBox.bottom) - layoutBox.bottom;
    out[0] = right > 0 ? float(right) : 0.0f;
    out[1] = bottom > 0 ? float(bottom) : 0.0f;
}

// ---- drawing ---------------------------------------------------------------------

long CAnimString::DrawGlyphs(CImage* image)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    for (unsigned long i = 0; i < GlyphCount(); ++i) {
        CAnimChar* glyph = Glyph(i);
        CImage* source = glyph->GlyphWithShadow() ? glyph->GlyphWithShadow() : glyph->Glyph();
        if (source && !BlendAt(image, source, PlaceOf(*glyph)))
            return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

// Sets the colour in the stored images themselves, so it lasts after the call and shows in every
// glyph that shares them. The shadow image is set to 0 as a whole, with any glyph blended into it,
// so the glyph's own image must be drawn after it.
long CAnimString::DrawRecoloured(CImage* image, unsigned long colour)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    for (unsigned long i = 0; i < GlyphCount(); ++i) {
        CAnimChar* glyph = Glyph(i);
        const C2iVector p = PlaceOf(*glyph);
        if (CImage* shadow = glyph->GlyphWithShadow())
            if (!shadow->SetIVsRGB(0ul) || !BlendAt(image, shadow, p))
                return kUlvraErrOutOfMemory;
        if (CImage* own = glyph->Glyph())
            if (!own->SetIVsRGB(colour) || !BlendAt(image, own, p))
                return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

// Completes each lone carriage return, one at the very end included: "a\rb\r\nc" has 6 bytes and
// one feed missing, and becomes the 7 bytes "a\r\nb\r\nc". A second call finds nothing missing and
// changes nothing.
long AddLineFeedsAfterCR(CMemBlock& block)
{
    const unsigned long size = block.Size();
    const char* bytes = block.Get();
    unsigned long missing = 0;
    for (unsigned long i = 0; i < size; ++i)
        if (bytes[i] == '\r' && (i + 1 >= size || bytes[i + 1] != '\n'))
            ++missing;
    if (missing == 0)
        return kUlvraNoError;
    // The bytes are read from a copy because the write position runs ahead of the read position
    // after the first added feed and would overwrite bytes not yet read.
    CMemBlock old(block);
    if (!old.IsValid() || !block.Resize(size + missing, false))
        return kUlvraErrOutOfMemory;
    const char* from = old.Get();
    char* to = block.Get();
    for (unsigned long i = 0, j = 0; i < size; ++i) {
        to[j++] = from[i];
        if (from[i] == '\r' && (i + 1 >= size || from[i + 1] != '\n'))
            to[j++] = '\n';
    }
    return kUlvraNoError;
}
