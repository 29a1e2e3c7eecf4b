// One glyph of an animated text: its character, its glyph image (the glyph
// in the text colour, its alpha the coverage), its glyph-with-shadow image
// (null for a glyph made without a shadow), its place and its advance.
//
// Glyphs of one text may share images: a glyph whose glyph image has use
// count 0 deletes both its images with itself, one whose count is above 0
// only lowers the count.
//
// The stored glyph record, 36 bytes big-endian:
//   0   character code            12  shadow image's origin x (0 for none)
//   4   x (IEEE float)            16  shadow image's origin y
//   8   y (IEEE float)            20  no-shadow flag: 1 when the shadow image
//                                     stored for the glyph is its glyph image
//                                     (the glyph has no shadow); 0 otherwise
//                                 24  zero
#pragma once

#include "document/CRefImage.h"

#include <foundation/CBaseObject.h>

class CStack;

class CAnimChar : public CBaseObject {
public:
    static constexpr unsigned long kRecordSize = 36;
    static constexpr unsigned long kAreaSize = 72;

    CAnimChar(CRefImage* glyph, CImage* glyphWithShadow, unsigned long code, float x, float y, float advance);
    CAnimChar(const CAnimChar&) = delete;
    CAnimChar& operator=(const CAnimChar&) = delete;
    ~CAnimChar() override;

    // Push and pop the glyph record: 0 or the stack's error. Reading sets
    // the code, the place, the stored shadow origin and the no-shadow flag;
    // the advance stays as it was.
    virtual long Write(CStack& stack) const;
    virtual long Read(CStack& stack);

    bool IsValid() const { return valid != 0; }
    unsigned long Code() const { return code; }
    CRefImage* Glyph() const { return glyph; }
    CImage* GlyphWithShadow() const { return glyphWithShadow; }
    // Takes the images over (after a read); the old ones are not deleted.
    void SetImages(CRefImage* newGlyph, CImage* newGlyphWithShadow);
    float X() const { return x; }
    float Y() const { return y; }
    void SetPlace(float newX, float newY)
    {
        x = newX;
        y = newY;
    }
    float Advance() const { return advance; }
    void SetAdvance(float a) { advance = a; }
    long StoredOriginX() const { return storedOrigin[0]; }
    long StoredOriginY() const { return storedOrigin[1]; }
    bool StoredWithoutShadow() const { return storedWithoutShadow != 0; }

    // The area that animators may use; its long at bytes 36-39 counts the
    // glyphs that took this glyph's images over.
    unsigned char* Area() { return area; }
    long ShareCount() const;
    void CountShare();

private:
    unsigned char valid = 0;
    unsigned long code = 0;
    CRefImage* glyph = nullptr;
    CImage* glyphWithShadow = nullptr;
    long storedOrigin[2] = {0, 0};
    float x = 0, y = 0;
    float advance = 0;
    unsigned char area[kAreaSize] = {};
    unsigned char storedWithoutShadow = 0;
};
