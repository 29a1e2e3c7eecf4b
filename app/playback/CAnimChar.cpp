/*
 * Holds one glyph of an animated text, stores it as a fixed record on a stack and reads it back.
 * Reading restores numbers only, so the images have to be supplied afterwards through SetImages().
 */
#include "playback/CAnimChar.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

namespace {

constexpr unsigned long kShareCountAt = 36;

}  // namespace

CAnimChar::CAnimChar(CRefImage* glyphImage, CImage* withShadow, unsigned long characterCode, float px, float py,
                     float glyphAdvance)
    : code(characterCode), glyph(glyphImage), glyphWithShadow(withShadow), x(px), y(py), advance(glyphAdvance)
{
    valid = 1;
}

CAnimChar::~CAnimChar()
{
    // While others still use the images, only the count drops; the glyph that finds it at 0
    // deletes both.
    if (glyph && glyph->UseCount() > 0) {
        glyph->DropUse();
    } else {
        delete glyphWithShadow;
        delete glyph;
    }
    glyph = nullptr;
    glyphWithShadow = nullptr;
    valid = 0;
}

void CAnimChar::SetImages(CRefImage* newGlyph, CImage* newGlyphWithShadow)
{
    glyph = newGlyph;
    glyphWithShadow = newGlyphWithShadow;
}

long CAnimChar::Write(CStack& stack) const
{
    unsigned char record[kRecordSize] = {};
    UlvraPutBE32_(record, uint32_t(code));
    UlvraPutBEFloat_(record + 4, x);
    UlvraPutBEFloat_(record + 8, y);
    if (glyphWithShadow) {
        UlvraPutBE32_(record + 12, uint32_t(glyphWithShadow->LogicalOrigin().x));
        UlvraPutBE32_(record + 16, uint32_t(glyphWithShadow->LogicalOrigin().y));
    } else {
        // Without a shadow image the origin fields stay zero and this flag is set.
        UlvraPutBE32_(record + 20, 1);
    }
    return stack.Push(record, kRecordSize);
}

long CAnimChar::Read(CStack& stack)
{
    unsigned char record[kRecordSize];
    // A failed pop returns before any member has changed.
    if (long err = stack.Pop(record, kRecordSize))
        return err;
    code = UlvraGetBE32_(record);
    x = UlvraGetBEFloat_(record + 4);
    y = UlvraGetBEFloat_(record + 8);
    // The signed cast keeps negative origins: 0xFFFFFFFF is read as -1.
    storedOrigin[0] = static_cast<int32_t>(UlvraGetBE32_(record + 12));
    storedOrigin[1] = static_cast<int32_t>(UlvraGetBE32_(record + 16));
    storedWithoutShadow = UlvraGetBE32_(record + 20) == 1;
    return kUlvraNoError;
}

long CAnimChar::ShareCount() const
{
    int32_t n;
    // Copied bytewise, since the area is a plain byte array without alignment for an integer. This
    // count is separate from the image's use count, which the destructor consults.
    std::memcpy(&n, area + kShareCountAt, 4);
    return n;
}

void CAnimChar::CountShare()
{
    const int32_t n = int32_t(ShareCount() + 1);
    std::memcpy(area + kShareCountAt, &n, 4);
}
