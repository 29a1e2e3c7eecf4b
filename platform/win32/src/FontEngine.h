// The font engine behind the GDI text calls and the element layer's text:
// fontconfig picks a face file for a logical font, FreeType lays the text
// out and renders its coverage. One lock guards the engine; it never calls
// out while holding it.
#pragma once

#include "win32/Win32Fonts.h"

#include <string>
#include <vector>

namespace win32::fonts {

// The logical font a stock or unset DC font stands for.
LOGFONTA SystemFont();

// FALSE-like false when no face can be opened at all (no fonts installed).
bool Measure(const LOGFONTA& font, const uint32_t* text, size_t count, Win32TextRun& run);
bool Render(const LOGFONTA& font, const uint32_t* text, size_t count, bool mono, Win32TextRun& run);
bool FacePath(const LOGFONTA& font, std::string& path, std::string& family);

// The A, B and C widths of one character, in pixels: the space before its
// black box, the box's width and the rest of its advance (A + B + C is the
// advance that Measure counts).
bool CharWidths(const LOGFONTA& font, uint32_t code, int& a, int& b, int& c);

// Text whose size and place come from outside (the records of a drawing):
// any size up to kMaxGlyphPixels an em, one glyph at a time, and of each
// glyph only what meets a window of its target, so that neither the memory
// nor the time a glyph takes grows with the size it is asked at.
inline constexpr double kMaxGlyphPixels = 1 << 20;
// Up to this size an em glyphs are hinted coverage, as Render draws them;
// above it, outlines in the face's own units scaled to the size (hinting
// counts for nothing there, and a hinted load of a glyph of 60000 pixels
// takes a tenth of a second).
inline constexpr double kCoverageGlyphPixels = 256;

struct STextMetrics {
    double em = 0;  // pixels, as drawn
    double ascent = 0;
    double descent = 0;
    double underlineTop = 0;  // below the baseline, y down
    double underlineThickness = 0;
};

// A segment of a glyph's outline, in pixels from its pen position, y down.
struct SGlyphSegment {
    enum class Op { move, line, cubic } op = Op::move;
    double x[3] = {};
    double y[3] = {};
};

// A window of glyph space: pixels from the glyph's pen position, y down.
struct SGlyphWindow {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct SGlyph {
    bool inked = false;        // some of its ink meets the window
    Win32TextRun coverage;     // a glyph drawn as coverage, cut to the window (left and top from the pen)
    std::vector<SGlyphSegment> outline;  // a glyph drawn as an outline
    double inkPixels = 0;      // the pixels its coverage or its box within the window covers
};

// The line metrics of a font at any size, and each character's advance.
bool MeasureAnySize(const LOGFONTA& font, const uint32_t* text, size_t count, STextMetrics& metrics,
                    std::vector<double>& advances);
// One glyph of the font at any size where it meets the window.
bool GlyphAnySize(const LOGFONTA& font, uint32_t code, bool mono, const SGlyphWindow& window, SGlyph& glyph);

// The outline families installed (TrueType and OpenType faces), each name
// once and sorted, with the names of common Windows and PostScript faces
// that fontconfig draws with an installed metric twin.
std::vector<std::string> OutlineFamilies();

}  // namespace win32::fonts
