// A text style: font, style flags, size, colour, letter and line spacing,
// alignment and shadow. Every value is held with its previous value, which
// the text editor keeps to undo its last change; drawing uses only the
// current values. A style is stored as a 368-byte big-endian record of the
// current values:
//
//   0    face name, NUL-padded (256)     276  letter spacing factor (float)
//   256  bold                            280  line spacing factor (float)
//   257  fourth style flag               284  style factor (float)
//   258  italic                          288  shadow offset x
//   259  underline                       292  shadow offset y
//   260  size                            296  shadow blur radius
//   264  colour 0xAARRGGBB               300  shadow opacity (float)
//   268  style value                     304  64 zero bytes
//   272  alignment
//
// The font index is not stored: it is found again from the face name.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CStack;

class CTextInfo : public CBaseObject {
public:
    static constexpr unsigned long kRecordSize = 368;
    static constexpr unsigned long kFaceSize = 256;
    enum EAlignment : long { kLeft = 0, kCentre = 1, kRight = 2 };
    // The part of a text's width that moves when it grows: nothing for left
    // alignment, half for centred text, all of it for right alignment.
    static float AlignmentAnchor(long alignment)
    {
        if (alignment == kCentre)
            return 0.5f;
        if (alignment == kRight)
            return 1.0f;
        return 0.0f;
    }

    CTextInfo();
    CTextInfo(const CTextInfo& other);
    CTextInfo& operator=(const CTextInfo& other);
    ~CTextInfo() override;

    bool IsValid() const { return valid != 0; }

    // Pushes the record: 0 or the stack's error.
    long Write(CStack& stack) const;
    // Pops the record into the current values: 0, the stack's error, or 2
    // for a flag byte above 1 (the values are set even then). A style value
    // of 0 reads as 128. With findFont the face name is looked up in the
    // global font list, and replaced (telling the user) when it is missing.
    long Read(CStack& stack, bool findFont);
    // The font becomes "Helvetica", else "Arial", else the list's first
    // font, and the user is told which font stands for the missing one.
    // Without a font list, or with an empty one, nothing changes. 0.
    long FontFallback();

    // A new colour; the old one is kept as the previous colour.
    void SetColour(unsigned long value)
    {
        previousColour = colour;
        colour = value;
    }

    // The record of the current values, and back (no font lookup).
    void ToRecord(unsigned char* record) const;
    long FromRecord(const unsigned char* record);

    unsigned char valid = 0;
    long fontIndex = 0, previousFontIndex = 0;
    char faceName[kFaceSize] = {}, previousFaceName[kFaceSize] = {};
    unsigned char bold = 0, previousBold = 0;
    unsigned char fourthStyle = 0, previousFourthStyle = 0;
    unsigned char italic = 0, previousItalic = 0;
    unsigned char underline = 0, previousUnderline = 0;
    long size = 0, previousSize = 0;
    unsigned long colour = 0xFF000000ul, previousColour = 0;
    long styleValue = 300, previousStyleValue = 300;
    float letterSpacing = 1.0f, previousLetterSpacing = 1.0f;
    float lineSpacing = 1.0f, previousLineSpacing = 1.0f;
    long alignment = kLeft, previousAlignment = kLeft;
    float styleFactor = 1.0f, previousStyleFactor = 1.0f;
    C2iVector shadowOffset{0, 0}, previousShadowOffset{0, 0};
    long shadowBlur = 0, previousShadowBlur = 0;
    float shadowOpacity = 1.0f, previousShadowOpacity = 1.0f;
};
