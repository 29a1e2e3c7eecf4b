/*
 * Moves a text style between memory and its fixed-size stored record, and finds a usable font when
 * one is read back. Writing lays the current values out as bytes and pushes them on a stack;
 * reading pops the same number, decodes and checks them, then looks up the face name if asked. A
 * face that is not found goes to FontFallback, which changes index and name together and tells the
 * user. Copying takes the previous values along, while the record leaves them out.
 */
#include "playback/CTextInfo.h"

#include "playback/CFontScanner.h"
#include "shell/AppString.h"

#include <foundation/CAppl.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr long kFontMissingText = 138;
constexpr long kFontUsedText = 139;
constexpr unsigned long kMessageSize = 256;

// Going through int32_t keeps the sign: the bytes FF FF FF FE read as -2, so a shadow offset to
// the left or upwards survives. The colour is read without this, as it is unsigned.
long GetLong(const unsigned char* p) { return static_cast<long>(static_cast<int32_t>(UlvraGetBE32_(p))); }

void PutLong(unsigned char* p, long v) { UlvraPutBE32_(p, static_cast<uint32_t>(v)); }

}  // namespace

CTextInfo::CTextInfo() { valid = 1; }

// The members start from their defaults, then assignment fills them, so a new field needs adding
// to operator= alone.
CTextInfo::CTextInfo(const CTextInfo& other) : CBaseObject(other) { *this = other; }

CTextInfo& CTextInfo::operator=(const CTextInfo& other)
{
    if (this == &other)
        return *this;
    fontIndex = other.fontIndex;
    previousFontIndex = other.previousFontIndex;
    std::memcpy(faceName, other.faceName, kFaceSize);
    std::memcpy(previousFaceName, other.previousFaceName, kFaceSize);
    bold = other.bold;
    previousBold = other.previousBold;
    fourthStyle = other.fourthStyle;
    previousFourthStyle = other.previousFourthStyle;
    italic = other.italic;
    previousItalic = other.previousItalic;
    underline = other.underline;
    previousUnderline = other.previousUnderline;
    size = other.size;
    previousSize = other.previousSize;
    colour = other.colour;
    previousColour = other.previousColour;
    styleValue = other.styleValue;
    previousStyleValue = other.previousStyleValue;
    letterSpacing = other.letterSpacing;
    previousLetterSpacing = other.previousLetterSpacing;
    lineSpacing = other.lineSpacing;
    previousLineSpacing = other.previousLineSpacing;
    alignment = other.alignment;
    previousAlignment = other.previousAlignment;
    styleFactor = other.styleFactor;
    previousStyleFactor = other.previousStyleFactor;
    shadowOffset = other.shadowOffset;
    previousShadowOffset = other.previousShadowOffset;
    shadowBlur = other.shadowBlur;
    previousShadowBlur = other.previousShadowBlur;
    shadowOpacity = other.shadowOpacity;
    previousShadowOpacity = other.previousShadowOpacity;
    valid = 1;
    return *this;
}

CTextInfo::~CTextInfo() { valid = 0; }

void CTextInfo::ToRecord(unsigned char* r) const
{
    // Clearing first gives the padding after the name and the unused tail defined zero bytes, so
    // equal styles make equal records.
    std::memset(r, 0, kRecordSize);
    // The name up to its terminator; the rest of the field stays zero.
    std::memcpy(r, faceName, strnlen(faceName, kFaceSize - 1));
    r[256] = bold;
    r[257] = fourthStyle;
    r[258] = italic;
    r[259] = underline;
    PutLong(r + 260, size);
    UlvraPutBE32_(r + 264, static_cast<uint32_t>(colour));
    PutLong(r + 268, styleValue);
    PutLong(r + 272, alignment);
    UlvraPutBEFloat_(r + 276, letterSpacing);
    UlvraPutBEFloat_(r + 280, lineSpacing);
    UlvraPutBEFloat_(r + 284, styleFactor);
    PutLong(r + 288, shadowOffset.x);
    PutLong(r + 292, shadowOffset.y);
    PutLong(r + 296, shadowBlur);
    UlvraPutBEFloat_(r + 300, shadowOpacity);
}

long CTextInfo::FromRecord(const unsigned char* r)
{
    std::memcpy(faceName, r, kFaceSize);
    // A name that fills its field is cut to keep its terminator.
    faceName[kFaceSize - 1] = 0;
    bold = r[256];
    fourthStyle = r[257];
    italic = r[258];
    underline = r[259];
    size = GetLong(r + 260);
    colour = UlvraGetBE32_(r + 264);
    styleValue = GetLong(r + 268);
    if (styleValue == 0)
        styleValue = 128;
    alignment = GetLong(r + 272);
    letterSpacing = UlvraGetBEFloat_(r + 276);
    lineSpacing = UlvraGetBEFloat_(r + 280);
    styleFactor = UlvraGetBEFloat_(r + 284);
    shadowOffset = C2iVector(int32_t(GetLong(r + 288)), int32_t(GetLong(r + 292)));
    shadowBlur = GetLong(r + 296);
    shadowOpacity = UlvraGetBEFloat_(r + 300);
    // The flags are checked after everything is decoded, so a caller that gets this error holds
    // the new values and not its earlier style.
    if (bold > 1 || fourthStyle > 1 || italic > 1 || underline > 1)
        return kUlvraErrInvalidFormat;
    return kUlvraNoError;
}

long CTextInfo::Write(CStack& stack) const
{
    unsigned char record[kRecordSize];
    ToRecord(record);
    return stack.Push(record, kRecordSize);
}

long CTextInfo::Read(CStack& stack, bool findFont)
{
    unsigned char record[kRecordSize];
    if (long err = stack.Pop(record, kRecordSize))
        return err;
    // A bad record ends here, before the lookup, so the font index still belongs to the earlier
    // face.
    if (long err = FromRecord(record))
        return err;
    if (!findFont)
        return kUlvraNoError;
    CFontScanner* fonts = GetFontScanner();
    // A missing font list counts as a face not found; the fallback then leaves the style as it was
    // read and the result is still 0.
    const long found = fonts ? fonts->FindFace(faceName) : -1;
    if (found < 0)
        return FontFallback();
    previousFontIndex = fontIndex;
    fontIndex = found;
    return kUlvraNoError;
}

long CTextInfo::FontFallback()
{
    CFontScanner* fonts = GetFontScanner();
    if (!fonts || fonts->Count() == 0)
        return kUlvraNoError;
    char missing[kFaceSize];
    // Saved now because faceName is overwritten below, while the message needs both the missing
    // name and its replacement.
    std::memcpy(missing, faceName, kFaceSize);
    long index = fonts->FindFace("Helvetica");
    if (index < 0)
        index = fonts->FindFace("Arial");
    if (index < 0)
        index = 0;
    LOGFONTA font{};
    // Nothing has been changed up to here, so a font that cannot be fetched leaves the style with
    // its stored name.
    if (!fonts->Font(index, font))
        return kUlvraNoError;
    fontIndex = index;
    std::memset(faceName, 0, kFaceSize);
    // At most 31 characters are copied into the cleared 256-byte field, which leaves a terminator
    // behind them.
    std::memcpy(faceName, font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE - 1));
    CAppl* appl = CAppl::Appl();
    // One buffer holds every text: the first is copied before the second
    // is asked for.
    char before[kMessageSize] = {};
    if (const char* text = AppString(kFontMissingText))
        std::memcpy(before, text, strnlen(text, kMessageSize - 1));
    const char* after = AppString(kFontUsedText);
    // The replacement is already in place, so without an application or a text it stands, just
    // unannounced.
    if (!appl || !after)
        return kUlvraNoError;
    // A message longer than its buffer is cut.
    char message[kMessageSize];
    // The four parts are joined by spaces: text 138, the missing face, text 139, the face used
    // instead.
    if (std::snprintf(message, sizeof message, "%s %s %s %s", before, missing, after, faceName) < 0)
        return kUlvraNoError;
    appl->NotifyError(message);
    return kUlvraNoError;
}
