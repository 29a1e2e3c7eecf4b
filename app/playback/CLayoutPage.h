// A layout page: the page of a text slide, a background (a colour, a
// picture stored in its Show Page file, or a picture of the link table)
// with text elements that animate in and out. Its content is laid out for
// a 640 x 480 page; a page of another size reads its elements scaled.
//
// In the Show Page archive: fixed entry 0 is the page header, 80 bytes
// big-endian (width 640, height 480, the background colour 0xAARRGGBB, the
// picture entry, 1 or more naming one, then 64 zero bytes); fixed entry 1
// is the element index stream, each element's data entry index, then the
// count, as big-endian words pushed onto a stack, so that a page read back
// holds its elements in the reverse of the written order.
#pragma once

#include "playback/CPage.h"

#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>
#include <foundation/CMatrix.h>
#include <foundation/CiRect.h>

#include <foundation/CImVector.h>

class CElem;
class CImArchive;
class CImLink;

class CLayoutPage : public CPage {
public:
    static constexpr long kReferenceWidth = 640;
    static constexpr long kReferenceHeight = 480;
    static constexpr unsigned long kHeaderSize = 80;
    static constexpr unsigned long kMaxElements = 1000;
    // The page's own animation lasts five seconds.
    static constexpr double kProgressPerMicrosecond = 0.0000002;

    CLayoutPage(CImVector background, long width, long height);
    CLayoutPage(const CLayoutPage&) = delete;
    CLayoutPage& operator=(const CLayoutPage&) = delete;
    ~CLayoutPage() override;

    // The show builder's source: the archive read by Prepare (mode 1), the
    // transition and the reading options.
    long SetSource(const CFileSp& file, long mode, const char* transitionName, float speed, bool findFont,
                   bool keepGlyphs);
    // Opens the archive, reads the page at this page's scale, closes it.
    long LoadFromFile(const CFileSp& file, long mode, const char* transitionName, float speed, bool findFont,
                      bool keepGlyphs);
    // A new Show Page file under a temporary name: 0, or 1 when the archive
    // cannot be made.
    long CreateArchiveFile();
    // The archive through the show's media folder when a show file is open:
    // 0 with it in *out (the caller's), 1 (told with text 35 or 36), or the
    // mapping's error.
    long OpenArchive(CImArchive** out, const CFileSp& file, long mode);
    // Writes the page into its archive, opened for writing.
    long Save();

    long ReadArchive(CImArchive& archive, bool findFont, bool keepGlyphs, const float scale[2]);
    long WriteArchive(CImArchive& archive);

    CElem* Element(unsigned long n) const;
    unsigned long ElementCount() const { return elements ? elements->Count() : 0; }
    long AddElement(CElem* element);
    long DeleteElement(CElem* element);
    void DeleteAllElements();
    long HideAllElements();
    long ToggleElementsHidden();
    // The elements leave the table without being deleted (they belong to
    // the caller now).
    void ReleaseAllElements();

    long SetPictureToStore(CImage* image);
    long CopyPicture(CLayoutPage& other);
    long RemovePicture(bool defer);
    long ReadPicture(CImage** out);
    long LoadPicture();
    long MakeBackground();

    long DrawAllElements(CImage* image);

    bool PlaysItself() override { return true; }
    long Play(CImage* screen, HDC dc, const C2iVector* position, bool in) override;
    long Prepare() override;
    long Release() override;
    float Progress() override { return progress; }
    bool IsMovie() override { return false; }
    long InAnimationCount() override;
    long OutAnimationCount() override;
    long RenderAt(CImage* image, float progress, bool in) override;

    CImVector BackgroundColour() const { return background; }
    CImVector PreviousColour() const { return previousBackground; }
    // A new background colour; the old one is kept as the previous colour.
    void SetColour(const CImVector& colour);
    CImLink* PictureLink() const { return pictureLink; }
    // The page takes the image as its background (it owns it from now on).
    void AdoptBackground(CImage* image);
    // The page takes the picture to be stored at the next save, in place of
    // any earlier one.
    void AdoptPictureToStore(CImage* picture);
    CImage* PictureToStore() const { return pendingPicture; }
    long Width() const { return width; }
    long Height() const { return height; }
    long PictureIndex() const { return pictureIndex; }
    const CFileSp& ArchiveSpec() const { return archiveSpec; }
    // The page is written into this file from now on.
    void SetArchiveSpec(const CFileSp& spec)
    {
        archiveSpec = spec;
        archiveKnown = 1;
    }
    bool ArchiveKnown() const { return archiveKnown != 0; }
    bool IsPrepared() const { return prepared != 0; }
    CImage* Background() const { return backgroundImage; }
    void SetPictureLink(CImLink* link) { pictureLink = link; }
    C22Matrix orientation;

private:
    void FillBackground(CImage* image, const CiRect* area);
    long StorePicture(CImArchive& archive, CImage* picture);

    CImVector background;
    CImVector previousBackground;
    long width = 0;
    long height = 0;
    CDynTable<CElem*>* elements = nullptr;
    float progress = 0.0f;
    CFileSp archiveSpec;
    unsigned char archiveKnown = 0;
    long pictureIndex = 0;
    CImLink* pictureLink = nullptr;
    CImage* backgroundImage = nullptr;
    CImage* pendingPicture = nullptr;
    unsigned char backgroundOwned = 0;
    CFileSp sourceSpec;
    long openMode = 1;
    unsigned char findFont = 0;
    unsigned char keepGlyphs = 0;
    unsigned char prepared = 0;
};

// The extension of the name part (from its first '.') becomes ".shp", or
// ".shp" is appended.
void SetShpExtension(CFileSp& file);

// The show builder's maker of text pages: background colour 0, the screen
// size, the link's file as the source.
CPage* MakeLayoutPage(CImLink* link, const char* transitionName, float speed, const long screenSize[2]);

// A new Show Page file under a temporary name holding an empty 640 x 480
// page of the colour, listed among the files the program deletes at its
// end: 0 with the file's spec, 1 when the archive cannot be made, 9
// without memory, or the writing's error.
long WriteBlankShowPage(const CImVector& colour, CFileSp& out);
