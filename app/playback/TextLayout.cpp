/*
 * Turns text styles and places into numbers a layout can use: conversions and scaled style fields
 * are held to a range, and characters of one or two bytes are stepped through by a position the
 * caller keeps.
 */
#include "playback/TextLayout.h"

#include "playback/CTextOffscreen.h"

#include <foundation/CIntlSupport.h>
#include <foundation/CMemPool.h>

#include <cmath>

namespace text_layout {

namespace {

constexpr long kMaxBlur = 128;
constexpr long kMaxShadowOffset = 512;

long Clamp(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

long ToLong(double v)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(v))
        return 0;
    if (v > kPlaceLimit)
        return static_cast<long>(kPlaceLimit);
    if (v < -kPlaceLimit)
        return -static_cast<long>(kPlaceLimit);
    return static_cast<long>(v);
}

long RoundToLong(double v) { return ToLong(std::round(v)); }

bool NextCharacter(const char* text, unsigned long size, unsigned long& at, SCharacter& out)
{
    if (!text || at >= size || text[at] == 0)
        return false;
    out = SCharacter{};
    out.bytes[0] = text[at];
    out.code = static_cast<unsigned char>(text[at]);
    // A second byte joins only when it exists and is not NUL, so a text cut inside a pair ends
    // with a single byte. The bytes 0x82 0xA0, taken as a pair, give code 0xA082.
    if (CIntlSupport::Language() == kIntlKanji && at + 1 < size && text[at + 1] &&
        CIntlSupport::CharByteType(text, at) != CIntlSupport::kSingleByte) {
        out.bytes[1] = text[at + 1];
        out.code |= static_cast<unsigned long>(static_cast<unsigned char>(text[at + 1])) << 8;
        at += 2;
        return true;
    }
    at += 1;
    return true;
}

CTextInfo* WorkingStyle(const CTextInfo& style, float scale)
{
    auto* working = new CTextInfo(style);
    if (!working)
        return nullptr;
    working->size = Clamp(RoundToLong(double(style.size) * scale), 0, CTextOffscreen::kMaxSize);
    working->shadowBlur = Clamp(RoundToLong(double(style.shadowBlur) * scale), 0, kMaxBlur);
    working->shadowOffset.x = int32_t(Clamp(working->shadowOffset.x, -kMaxShadowOffset, kMaxShadowOffset));
    working->shadowOffset.y = int32_t(Clamp(working->shadowOffset.y, -kMaxShadowOffset, kMaxShadowOffset));
    // Written as a negation so that NaN also becomes 0.
    if (!(working->shadowOpacity >= 0.0f))
        working->shadowOpacity = 0.0f;
    else if (working->shadowOpacity > 1.0f)
        working->shadowOpacity = 1.0f;
    return working;
}

float LineAdvance(const CTextInfo& style, long lineHeight) { return style.lineSpacing * float(lineHeight); }

float ExtraSpacing(const CTextInfo& style, long lineHeight)
{
    // A letterSpacing of 1 adds nothing; 1.5 at a line height of 20 adds 0.5 * 20 * 0.8 = 8.
    return (style.letterSpacing - 1.0f) * float(lineHeight) * 0.8f;
}

CMemPool* TextPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

}  // namespace text_layout
