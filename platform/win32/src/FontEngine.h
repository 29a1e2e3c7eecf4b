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

// The outline families installed (TrueType and OpenType faces), each name
// once and sorted, with the names of common Windows and PostScript faces
// that fontconfig draws with an installed metric twin.
std::vector<std::string> OutlineFamilies();

}  // namespace win32::fonts
