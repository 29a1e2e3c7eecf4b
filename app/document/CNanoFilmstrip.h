// The show: one global object that is both the small film strip, always on
// screen, and the show document, the owner of the slide sequence, the show
// file it belongs to and the settings that playback uses. Every part of the
// program reaches it through GetNanoFilmstrip.
//
// The sequence always holds slides, some of them blank; a new or emptied
// show holds blank slides only. The current slide is the one under the
// strip's indicator; before the strip is set up (no indicator, no cells) it
// is the window's first slide.
#pragma once

#include <foundation/CImVector.h>

#include "document/CFilmstrip.h"

#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>

class C2iVector;
class CElement;
class CImElement;
class CImage;
class CMemBlock;
class CPlatformData;
class CReceiverData;
class CStack;

class CNanoFilmstrip : public CFilmstrip {
public:
    static constexpr unsigned long kInitialSlides = 60;
    static constexpr float kDefaultDelay = 2.0f;
    static constexpr long kSmallestPitch = 8;
    // The show file kinds: type and creator codes.
    static constexpr const char* kSequenceType = "Kshw";
    static constexpr const char* kSequenceCreator = "ORVN";
    static constexpr const char* kStandAloneType = "Ksas";
    static constexpr const char* kStandAloneCreator = "Qorm";

    CNanoFilmstrip(CElement* container, CElement* root, CSequence* sequence, CSequence* undoCopy);
    CNanoFilmstrip(const CNanoFilmstrip&) = delete;
    CNanoFilmstrip& operator=(const CNanoFilmstrip&) = delete;
    ~CNanoFilmstrip() override;

    // ---- the document ----

    const CFileSp& ShowFileSpec() const { return showFile; }
    // The show belongs to the file from now on, which becomes the open show
    // file: read/write and made when missing with create, else read-only.
    // Its folder becomes one of the image library's favourite folders. 9
    // when the saved file cannot be made.
    long SetShowFile(const CFileSp& spec, bool create, const char* creator, const char* type);
    // No show file: the show is untitled, named after the default show in
    // the folder a show was last saved in (else last opened in, else the
    // person's home); the open dialog starts where a show was last opened
    // (else saved, else the home).
    void ResetShowFile();
    // A new temporary file for a text page: "<prefix><n>.shp" with the next
    // page number n, which counts up.
    long MakePageFileSpec(CFileSp& out);
    // The undo record dropped, the sequence blank, the first slide current.
    void ClearSequence();
    // The marked slides leave the sequence and stay in the undo copy, which
    // an undo puts back. 0.
    long DeleteSelectedSlides();
    // A copy of the source's picture, thumbnail, sound and transition as a
    // new slide at the current one, which then steps forward. Nothing for a
    // blank source.
    long PasteSlide(CSeqElement* source);
    // A new, empty text page of the colour (a Show Page file written for it
    // and linked in the link table) as the slide at index; the current
    // slide steps on and both strips are redrawn. 0; 9 when the page or its
    // link cannot be made; the first error met.
    long InsertLayoutPage(const CImVector& colour, long index);

    // ---- the show file ----

    // Pushes the whole show; toNewFile when it goes to another file than
    // previousSpec, its file so far. 0 or the first error.
    long WriteShow(CStack& stack, bool toNewFile, const CFileSp* previousSpec);
    // Reads a show image: index -1 opens it (its settings replace the
    // show's), any other index inserts its slides there.
    long ReadShow(CStack& stack, long index, const CFileSp* showSpec);
    // Reads a show file whole, checks it and inserts (or opens) it.
    long LoadShowFile(const CFileSp& spec, long index);
    // Writes the show into the open show file: a new file that takes the
    // old one's place only once it is whole. 0 or the first error; the
    // show stays modified on failure.
    long WriteShowFile(bool toNewFile, const CFileSp* previousSpec);

    // ---- missing media ----

    // Through the finder of missing media when one is set (the program sets
    // ShowMediaFinder); without one nothing is missing (0) and no sound is
    // found (-43).
    long FindMissingMedia();
    long LocateSoundFile(CFileSp& spec, bool prompt);

    // ---- the current slide ----

    long CurrentIndex() const;
    // The slide at the current index; null for an empty sequence.
    CSeqElement* CurrentSlide() const;
    // The window scrolled to take slide i in, the indicator put on it.
    void MoveIndicator(long i);
    // One slide on (up to the last picture slide, or one past it with
    // pastEnd) or back.
    void StepCurrent(bool forward, bool pastEnd);
    void GoToFirst();
    // The big strip's window kept on the current slide.
    void SyncFilmstrip();
    // The slide before and after the current one, null at either end.
    CSeqElement* PreviousSlide() const;
    CSeqElement* NextSlide() const;
    // The picture slides before the current one.
    long CountPicturesBefore() const;
    // One slide towards i: the window scrolls by one when i lies beyond
    // its next-to-last cell (or before it), else the indicator goes to i.
    void GoToSlide(long i);
    // To the last picture slide, scrolling when it lies past the window.
    void GoToLast();

    // ---- the strip on screen ----

    // Finds the strip's elements below root and installs its procedures:
    // the lookup's error, or 14 for an element that is missing.
    long Setup(CElement* root) override;
    // The container as wide as the big strip plus 32, the pitches from the
    // left frame, then the cells.
    long BuildCells() override;
    // The cells made again for the sequence: the pitch shrinks (down to 8)
    // until every picture slide and one more fit, the arrows show only
    // when they do not. 9 when a cell or its cached image cannot be made.
    long UpdateThumbnails(long unused) override;
    // The window one slide on or back: the cached cell images move with
    // it and are put on the screen; only the incoming cell and the cells
    // under the indicator are drawn again.
    long StepRight() override;
    long StepLeft() override;
    // The arrows: steps while the button is held, faster and faster.
    long HoldScrollRight() override;
    long HoldScrollLeft() override;
    // The drop marker before the cell under point (cellIndex), -1 when the
    // point is before none. The lookup's error.
    long ShowDropMarker(long* cellIndex, const C2iVector& point) override;
    long HideDropMarkers() override;
    // The indicator follows the pointer while the button is down, then
    // snaps to a cell.
    long DragIndicator();
    // A press on a cell's thumbnail as on any strip, then the big strip
    // brought to the current slide.
    long OnThumbPress(CElement* thumb, CElement*& out, const C2iVector& point, CPlatformData& data) override;
    // The strip's key procedure: Delete or Backspace on a selection.
    long OnStripKey(CElement** hit, CReceiverData* data);

    long Pitch() const { return pitch; }
    long CellHeight() const { return cellHeight; }
    long LargestPitch() const { return largestPitch; }
    CElement* Indicator() const { return indicator; }
    CElement* Cell(unsigned long i) const;
    CImage* CellImage(unsigned long i) const;
    CImElement* LeftArrow() const { return leftArrow; }
    CImElement* RightArrow() const { return rightArrow; }
    CElement* FirstThumb() const { return leftThumb; }
    CElement* DropMarker() const { return glue; }

    // ---- the settings ----

    unsigned char untitled = 1;
    // Saved as a Stand-Alone Show (.sas) instead of a Show Sequence (.shw).
    unsigned char standAlone = 0;
    long nextPageNumber = 0;
    // Seconds between slides.
    float delay = kDefaultDelay;
    unsigned char clickToAdvance = 1;
    unsigned char loop = 0;
    // Set once settings were read from a file or confirmed by the user.
    unsigned char settingsConfirmed = 0;
    // Folders in which missing sounds were found before.
    CDynTable<CFileSp> soundFolders;

protected:
    friend long CreateShowDocument(CElement* container, CElement* root);

    CFileSp showFile;
    // The indicator, its left edge at home (its user data 0) over slide
    // window start; the cells are pitch apart. Set when the strip is set up.
    CElement* indicator = nullptr;
    long pitch = 0;

private:
    void ClearCells();
    long CreateCell(unsigned long i, long home, long indicatorWidth, long frameTop);
    void PlaceThumb(CElement* thumb) const;
    // Redraws after the window moved by one: the cells under the indicator
    // and the one that came in are drawn, the others blitted.
    void ShowSteppedCells(unsigned long incoming);
    // Holding an arrow: one step per delay, the delay halved as it goes.
    long HoldScroll(bool right);
    // After holding or dragging: the big strip on the current slide.
    void FollowWithBigStrip();
    // The left edge the indicator has over cell i.
    long IndicatorLeft(long i) const;

    CElement* leftBase = nullptr;
    CElement* centerBase = nullptr;
    CElement* rightBase = nullptr;
    CElement* glue = nullptr;
    CImElement* leftArrow = nullptr;
    CImElement* rightArrow = nullptr;
    long cellHeight = 0;
    long largestPitch = 0;
    long frameHeight = 0;
    long frameTop = 0;
    long smallestPitch = kSmallestPitch;
};

// The finder of missing pictures and sounds that reading and saving a show
// ask; the show owns none.
class CMissingMediaFinder {
public:
    virtual ~CMissingMediaFinder() = default;
    // 0, or 24 when the user stopped the search.
    virtual long FindMissingMedia(CNanoFilmstrip& show) = 0;
    // 0 with spec changed to the file found, -43, 24 or 9.
    virtual long LocateSoundFile(CNanoFilmstrip& show, CFileSp& spec, bool prompt) = 0;
};
void SetMissingMediaFinder(CMissingMediaFinder* finder);
// The program's finder: every slide's missing media looked for in order
// until the user stops (24), and a sound file found in the folders where
// sounds were found before or, with prompt, chosen by the user, whose folder
// is remembered (0 with spec changed, -43, 24 when the user cancels, 9).
CMissingMediaFinder* ShowMediaFinder();
CMissingMediaFinder* GetMissingMediaFinder();

// The show object, null before CreateNanoFilmstrip and after
// DestroyNanoFilmstrip.
CNanoFilmstrip* GetNanoFilmstrip();
// The slide is one of the show's now: one kept from earlier may have left it.
bool SlideInShow(const CSeqElement* slide);
// The show on the element "filmstrips|nano filmstrip container" below root
// (14 when it is missing) with 60 blank slides, the strips hidden; the
// cells' shared pictures come from the environment that set up the
// container's "nano left base". The first error stops it, with nothing left.
long CreateNanoFilmstrip(CElement* root);
// The show document alone, with its 60 blank slides, on the container
// given: null for a show that is not on screen (no cells, no indicator),
// as where the rooms are not built. 9 without memory.
long CreateShowDocument(CElement* container, CElement* root);
// Deletes the show with its slides, both tables and the strips element.
void DestroyNanoFilmstrip();

// The application's undo record made the undo of a slide reorder of the
// strip, whose order before the change is saved in the undo copy.
void RecordSequenceUndo(CFilmstrip* strip);

// Where the open and the save dialogs of show files start.
CFileSp& OpenShowSpec();
CFileSp& SaveShowSpec();
