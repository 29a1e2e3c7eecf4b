// A text element of a layout page: an element (CElem.h) whose content is an
// animated text. It keeps itself in a Show Page archive as one data entry
// of kind 5, the pushes onto a stack of 64 zero bytes, the exit block, the
// element block with its rectangle in the 640 x 480 reference page, and the
// index of the text's index entry (big-endian): 372 bytes behind the
// archive's entry header.
#pragma once

#include "playback/CElem.h"

class CAnimString;
class CImArchive;

class CTxElem : public CElem {
public:
    static constexpr unsigned long kReservedSize = 64;
    static constexpr unsigned long kEntrySize = 372;
    static constexpr long kReferenceWidth = 640;
    static constexpr long kReferenceHeight = 480;

    CTxElem();
    // The settings and the sample mark; no text, no editor element.
    CTxElem(const CTxElem& other);
    // The element for the editor: an empty entry name becomes "No
    // Animation"; the element takes the text over.
    CTxElem(const char* entryName, const CiRect& rect, CAnimString* text);
    CTxElem& operator=(const CTxElem&) = delete;
    ~CTxElem() override;

    bool IsTextValid() const { return textValid != 0; }

    long Draw(CImage* image) override;
    long Animate(CImage* image, float progress, CDynTable<CiRect>* dirty, bool in) override;

    // A copy of the text laid out at scale 1, and the rectangle in the
    // reference page of a page of the given size: 0, 9, or the layout's
    // error. The caller owns the text.
    long MakeReferenceText(CAnimString** text, CiRect* rect, long pageWidth, long pageHeight) const;
    // Writes the element's data entry and the text's entries: 0 with the
    // entry's index, or the first error.
    long WriteToArchive(long* index, CImArchive* archive, long pageWidth, long pageHeight);
    // Reads data entry index and its text, the rectangle scaled by
    // scale[0] (left, right) and scale[1] (top, bottom).
    long ReadFromArchive(CImArchive* archive, long index, bool findFont, bool keepGlyphs, const float scale[2]);

    CAnimString* Text() const { return text; }
    // Takes the text over; the old one is deleted.
    void SetText(CAnimString* newText);
    void* EditorElement() const { return editorElement; }
    void SetEditorElement(void* element) { editorElement = element; }
    // Set on the sample texts that an animation preview puts on the page.
    unsigned char sampleText = 0;

private:
    unsigned char textValid = 0;
    CAnimString* text = nullptr;
    void* editorElement = nullptr;
};
