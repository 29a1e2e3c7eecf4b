// A text laid out in a text style with one image per glyph: the glyphs of
// every character but the line breaks, placed line by line, each drawn at
// its place when the text is shown, or one by one by an animator.
//
// The text is NUL-terminated; a line ends with '\r', which may be followed
// by '\n'. With the double-byte language a lead byte and the next byte make
// one character. At a scale s the style draws at round(size x s) with a
// shadow blur of round(blur x s); with h the line height, lines advance by
// line spacing x h and glyphs by their advance plus
// (letter spacing - 1) x h x 0.8.
//
// A text keeps itself in a Show Page archive as linked data entries:
// an 8-byte index entry (header entry, glyph entry); a header entry (the
// layout figures, the text and the style); a glyph entry (the glyph records,
// their count and the two packed-image entries of glyph images and
// glyph-with-shadow images, each listed from the last glyph to the first).
#pragma once

#include "playback/CAnimChar.h"
#include "playback/CTextInfo.h"

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CiRect.h>

class CImArchive;
class CImage;
class CMemBlock;
class CTextOffscreen;

class CAnimString : public CBaseObject {
public:
    // The header entry's leading record.
    static constexpr unsigned long kTextHeaderSize = 80;
    // The bytes of a text that set the line height.
    static constexpr unsigned long kMeasuredBytes = 63;

    // An empty text in the default style.
    CAnimString();
    // Copies of the style and the text; valid only when both were made.
    CAnimString(const CTextInfo& style, const CMemBlock& text);
    CAnimString(const CAnimString&) = delete;
    CAnimString& operator=(const CAnimString&) = delete;
    ~CAnimString() override;

    bool IsValid() const { return valid != 0; }

    // Lays out and renders the whole text at scale[0] (scale[1] is not
    // used); glyphOverShadow blends each glyph over its shadow. 0, 9, or
    // the offscreen's error.
    long BuildGlyphs(const float* scale, bool glyphOverShadow);
    // The offscreen and work image that ReplaceText renders with; the line
    // height is measured from the text (32 when that gives 0).
    long PrepareOffscreen(const float* scale, const CMemBlock& text);
    // Takes the new text and lays it out again, reusing the images of the
    // characters the old text had; characters new to it are rendered (with
    // no shadow while the Option key is held). Without a prepared offscreen
    // nothing changes. 24 when interruptible and user input waits: the old
    // glyphs and their layout stay, the new text is kept.
    long ReplaceText(const float* scale, const CMemBlock& text, bool interruptible);
    // Places the glyphs again from their advances, without rendering;
    // alignment and boxes are left to the caller.
    long RelayoutGlyphs(const float* scale);
    // Shifts each line by the style's alignment, then ComputeBounds.
    long AlignLines();
    // The union of the glyph images at their places (always with (0, 0)),
    // and of the glyph-with-shadow images.
    long ComputeBounds(CiRect& layoutBox, CiRect& inkBox) const;
    void OverhangTopLeft(float out[2]) const;
    void OverhangBottomRight(float out[2]) const;

    // Every glyph at its place, blended into the image.
    long DrawGlyphs(CImage* image);
    // Every glyph with a black shadow and the glyph in the colour; the
    // images keep the new colours.
    long DrawRecoloured(CImage* image, unsigned long colour);

    // Writes the text's entries into the archive and gives the index of its
    // index entry. A write that fails frees the entries it made; the
    // archive's other entries are never touched.
    long SaveToArchive(CImArchive* archive, unsigned long* index);
    // Reads a text written by SaveToArchive into this one: with findFont the
    // face is looked up in the font list, with keepGlyphs the stored glyphs
    // are used (their advances 0, no line widths), otherwise the text is
    // laid out again at the scale. 2 for damaged entries.
    long LoadFromArchive(CImArchive* archive, unsigned long index, bool findFont, bool keepGlyphs,
                         const float* scale);

    const CTextInfo* Style() const { return style; }
    CTextInfo* Style() { return style; }
    const CMemBlock* Text() const { return text; }
    // The editor writes its typed text here before laying the text out again.
    CMemBlock* Text() { return text; }
    const char* Characters() const;
    long WidestLine() const { return widestLine; }
    long LastLineTop() const { return lastLineTop; }
    long LineHeight() const { return lineHeight; }
    long LineCount() const { return lineCount; }
    const CiRect& LayoutBox() const { return layoutBox; }
    const CiRect& InkBox() const { return inkBox; }
    const CDynTable<float>& LineWidths() const { return lineWidths; }
    unsigned long GlyphCount() const { return glyphs ? glyphs->Count() : 0; }
    CAnimChar* Glyph(unsigned long i) const { return glyphs && i < glyphs->Count() ? (*glyphs)[i] : nullptr; }
    CDynTable<CAnimChar*>* Glyphs() const { return glyphs; }
    CTextOffscreen* Offscreen() const { return offscreen; }

private:
    struct SPen;
    long RenderGlyph_(CTextOffscreen& screen, CImage& work, const CTextInfo& working, unsigned long code,
                      const char bytes[4], float x, float y, bool withShadow, bool glyphOverShadow,
                      CAnimChar*& made) const;
    long MakeOffscreen_(const CTextInfo& working, const char* sample, bool atLeast32);
    void DropOffscreen_();
    void ClearLayout_();

    unsigned char valid = 0;
    CMemBlock* text = nullptr;
    CTextInfo* style = nullptr;
    long widestLine = 0;
    long lastLineTop = 0;
    long lineHeight = 0;
    CiRect layoutBox;
    CiRect inkBox;
    long lineCount = 0;
    CDynTable<float> lineWidths;
    CDynTable<CAnimChar*>* glyphs = nullptr;
    CTextOffscreen* offscreen = nullptr;
    CImage* work = nullptr;
};

// Inserts '\n' after every '\r' of the block that no '\n' follows; the block
// grows by the number of insertions. 0, or 9 when it cannot grow.
long AddLineFeedsAfterCR(CMemBlock& text);

// Destroys the glyphs of a table and the table.
void DeleteGlyphTable(CDynTable<CAnimChar*>*& glyphs);
