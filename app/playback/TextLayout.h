// What the animated text's layout and its archive records share: walking a
// text character by character, the scaled working style, and conversions
// of places that never leave long's range (a place read from a damaged file
// may be any float).
#pragma once

#include "playback/CTextInfo.h"

#include <cstdint>

class CMemBlock;
class CMemPool;

namespace text_layout {

// Places beyond this many pixels from the origin are held at it.
inline constexpr double kPlaceLimit = 1 << 30;

// Truncated toward zero; NaN gives 0.
long ToLong(double v);
// Rounded halves away from zero, as a long.
long RoundToLong(double v);

// Steps through a NUL-terminated text of at most `size` bytes.
struct SCharacter {
    unsigned long code = 0;  // the byte, or lead | trail << 8
    char bytes[4] = {};
};
bool NextCharacter(const char* text, unsigned long size, unsigned long& at, SCharacter& out);

// The style at a scale: size and shadow blur scaled and rounded, held to
// the ranges a drawing can take; null without memory.
CTextInfo* WorkingStyle(const CTextInfo& style, float scale);

// The advance between lines and the spacing added after each glyph.
float LineAdvance(const CTextInfo& style, long lineHeight);
float ExtraSpacing(const CTextInfo& style, long lineHeight);

CMemPool* TextPool();

}  // namespace text_layout
