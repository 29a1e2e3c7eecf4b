// A film strip: a window onto the slide sequence as a row of cells. There
// are two at a time and both look at the same sequence and undo copy (the
// same table objects, never copies): the small strip, which is the show
// document itself (CNanoFilmstrip derives from this class and owns the
// tables), and the big strip of the sort and edit rooms (GetFilmstrip).
// A change made through one strip is redrawn in the other.
//
// Here are the sequence and its queries, the blank slides, the window and
// its scrolling, the selection marks and the undo pair; the cells a strip
// draws come from the element layer once the strip is set up.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>

#include <cstdint>

class C2iVector;
class CElement;
class CImage;
class CImElement;
class CSeqElement;
class CTxElement;
class CUndoData;

using CSequence = CDynTable<CSeqElement*>;

class CFilmstrip : public CBaseObject {
public:
    // A new show's sequence.
    static constexpr unsigned long kResetSlides = 32;

    // The container holds the cells; the room is not used here. The undo
    // copy is kept only when the strip's own tables could be made, and the
    // strip is valid then.
    CFilmstrip(CElement* container, CElement* room, CSequence* sequence, CSequence* undoCopy);
    CFilmstrip(const CFilmstrip&) = delete;
    CFilmstrip& operator=(const CFilmstrip&) = delete;
    // The cell images and the strip's tables go; the sequence and the undo
    // copy are their owner's.
    ~CFilmstrip() override;

    bool IsValid() const { return valid; }

    // The window moves by n slides, not before the first slide and, to the
    // right, only from below MaxScroll; the cells are redrawn.
    virtual long ScrollLeft(long n);
    virtual long ScrollRight(long n);
    // Told after the sequence changed: a strip with cells of its own
    // rebuilds them. 0.
    virtual long UpdateThumbnails(long unused);
    // Told after the window or the sequence changed. 0.
    virtual long ScrollChanged();

    // Redraws the container: 6 when it is gone.
    long Invalidate();

    // n new blank slides at the start: 9 when a slide cannot be made (those
    // made before stay).
    long InsertBlankSlides(unsigned long n);
    // Every slide deleted, then 32 blank ones; the show counts as changed.
    long ResetToBlankSlides();
    // A new slide without a picture and with the thumbnail given (or none),
    // inserted at index (appended for -1 or an index past the end): 9 when
    // it cannot be made. Callers give it its picture.
    long InsertSlide(CImage* thumbnail, long index);

    // The slides that hold a picture.
    unsigned long SlideCount() const;
    // The last slide that holds a picture, -1 when none.
    long LastSlideIndex() const;
    // The first slide in state 1 or 2, -1 when none.
    long FirstSelectedIndex() const;
    // The sequence index a cell shows: its index (user data 0) plus the
    // window start.
    long CellSlideIndex(CElement* cell) const;

    // Redraws the cells of this strip that show the slide.
    long RedrawSlide(CSeqElement* slide);
    // Redraws the cell of that sequence index when it is in the window.
    long RedrawCell(long index);
    // The slide's cells in both strips.
    static void RedrawSlideEverywhere(CSeqElement* slide);

    // count - cells, at least 0: the window may show blank slides at the
    // end but never starts past it.
    long MaxScroll() const;
    // The window to start at start, held within 0 .. MaxScroll.
    long ScrollTo(long start);
    long WindowStart() const { return windowStart; }
    unsigned long CellCount() const { return cells ? cells->Count() : 0; }

    // Frame numbers (window start + cell index + 1) and the two counters.
    long SetFrameNumber(CElement* cell, bool redraw);
    long SetNumbersHidden(bool hidden, bool redraw);
    long RenumberCells();
    long UpdateCounters();

    // Every marked slide made plain; the anchor and the highlighted slide
    // are forgotten. 0.
    long ClearSelection(bool redraw);
    // The highlight (the current-slide mark) to slide index, -1 for none.
    long SetCurrentSlide(long index);

    // The undo pair: the undo copy takes the sequence's order; the slides
    // only the old copy held go.
    long SaveOrderForUndo();
    // The slides only the undo copy holds go, and it is emptied.
    long FreeUndoCopy();
    // Undo and redo of a reorder, on the small strip: the sequence and the
    // undo copy change places in both strips.
    long SwapUndoCopy();

    // A new blank slide, 9 when it cannot be made.
    static long NewBlankSlide(CSeqElement** slide);
    // Deletes a slide, which no strip may then remember as highlighted.
    static void DeleteSlide(CSeqElement* slide);

    // The highlighted slide shared by both strips, and whether it had been
    // selected before it was highlighted.
    static CSeqElement* HighlightedSlide();
    static bool HighlightWasSelected();

    // The strips element (shared by both strips) into another room's
    // element, shown again there when it was shown; nothing when it is
    // there already.
    long MoveToRoom(CElement* room);
    // The strips shown or hidden, only when they are not already. The
    // element transition of an animated change is not here yet: the
    // strips change at once.
    long ShowAnimated(bool redraw, bool animate);
    long HideAnimated(bool redraw, bool animate);
    // The strips element, which the strip shows, hides and moves.
    void SetStripsElement(CElement* element) { strips = element; }

    CSequence* Sequence() const { return sequence; }
    CSequence* UndoCopy() const { return undoCopy; }
    CElement* Container() const { return container; }
    CElement* StripsElement() const { return strips; }

    // Set while the show has changed since it was last saved; only the
    // small strip's flag counts.
    bool modified = false;
    // Set after this strip changed the sequence; served by the big strip's
    // next heartbeat, which redraws the small strip.
    bool refreshPending = false;

protected:
    bool IsBigStrip() const;
    // The thumb container of a cell (its user data 2), else the cell.
    static CElement* ThumbOf(CElement* cell);
    void RedrawThumbs();

    // Elements found when the strip is set up; null before.
    CElement* strips = nullptr;
    CElement* container = nullptr;
    CTxElement* leftCounter = nullptr;
    CTxElement* rightCounter = nullptr;

    bool valid = false;
    long highlightedCell = -1;
    CSequence* sequence = nullptr;
    long windowStart = 0;
    long anchor = -1;
    CDynTable<CImElement*>* cells = nullptr;
    CDynTable<CImage*>* cellImages = nullptr;
    CSequence* undoCopy = nullptr;
};

// The undo and free procedures of a slide reorder; the record's first data
// word is the small strip.
void ReorderUndoProc(CUndoData* record);
void ReorderUndoFreeProc(CUndoData* record);
// The application's undo record dropped (its slides freed) when it is a
// reorder of the strip: a strip that goes must not be left in it.
void DropStripUndo(CFilmstrip* strip);

// The big strip of the sort and edit rooms, null when there is none.
CFilmstrip* GetFilmstrip();
void SetFilmstrip(CFilmstrip* strip);
void DeleteFilmstrip();

// An arrow's rollover: opacity 0.6 while active, the application can be
// activated and the pointer (in the element's own coordinates) is inside
// it, else 0.3; set only when it changes.
void SetArrowOpacity(CImElement* arrow, const C2iVector& pointer, bool active);

// The small strip's geometry on a console W wide: (W - 340) / 96 cells,
// made odd, 96 apart, with margins of 170 and a width of cells x 96 + 316.
void ComputeFilmstripCells(long consoleWidth, long* cellCount, long* pitch, long* leftMargin, long* rightMargin,
                           long* width);
