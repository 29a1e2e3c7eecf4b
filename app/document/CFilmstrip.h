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
class CCFEntryParms;
class CElement;
class CFileSp;
class CImVector;
class CImage;
class CImElement;
class CPebbleInfo;
class CPlatformData;
class CSeqElement;
class CTxElement;
class CUndoData;

using CSequence = CDynTable<CSeqElement*>;

class CFilmstrip : public CBaseObject {
public:
    // A new show's sequence.
    static constexpr unsigned long kResetSlides = 32;
    // The drag record's kind for pebbles ('pebb') and its drop phase.
    static constexpr unsigned long kPebbleDrag = 0x70656262;
    static constexpr long kDropPhase = 2;
    // The undo type of a slide reorder.
    static constexpr long kReorderUndoType = 12;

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

    // ---- the operations a strip of its own look replaces ----

    // The window moves by n slides, not before the first slide and, to the
    // right, only from below MaxScroll; the cells are redrawn.
    virtual long ScrollLeft(long n);
    virtual long ScrollRight(long n);
    // One slide on or back: the cached cell images shift by one cell and go
    // straight to the screen; only the incoming cell is drawn anew.
    virtual long StepLeft();
    virtual long StepRight();
    // Follows the pointer with the drag element until the button is up,
    // scrolling near either end; *dropIndex is the drop marker hit last
    // (0 before the first cell, i + 1 after cell i), -1 for none.
    virtual long DragThumbnail(long* dropIndex, CImElement* drag, const C2iVector& start);
    // The drop marker under a desktop point shown, the others hidden.
    virtual long ShowDropMarker(long* dropIndex, const C2iVector& point);
    virtual long HideDropMarkers();
    // Finds the strip's elements below parent and installs the handlers:
    // the lookup's error, or 14 for an element that is missing.
    virtual long Setup(CElement* parent);
    // The strip sized to the console and its cells made: 9 without memory.
    virtual long BuildCells();
    // Told after the sequence changed: a strip with cells of its own
    // rebuilds them. 0.
    virtual long UpdateThumbnails(long unused);
    // Told after the window or the sequence changed. 0.
    virtual long ScrollChanged();
    // The counters' press: steps while the button is held, faster and faster.
    virtual long HoldScrollLeft();
    virtual long HoldScrollRight();
    // The container's drop handler: pebbles dropped on the strip go into
    // the show.
    virtual long OnDrop(CElement* receiver, CElement*& out, const C2iVector& point, CCFEntryParms& drop);
    // The container's heartbeat: the small strip redrawn after this strip
    // changed the sequence.
    virtual long OnDropEnd(CElement* element, const C2iVector& point);
    // A press on the container outside the cells: the selection goes.
    virtual long OnBackgroundClick(CElement* element, CElement*& out, const C2iVector& point, CPlatformData& data);
    // A press on a thumbnail: a click selects, a press held 300 ms drags.
    virtual long OnThumbPress(CElement* thumb, CElement*& out, const C2iVector& point, CPlatformData& data);
    // A thumbnail's heartbeat: the sound and movie badges of its cell.
    virtual long UpdateBadges(CElement* thumb, const C2iVector& point);
    // A thumbnail's render handler: the slide through the cell's cached image.
    virtual long DrawThumbnail(CElement* thumb, unsigned long flags, CImage* dest);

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
    // The slide shown by the first cell whose location (in the container)
    // holds the point, edges included, and its index: 6 when no cell holds
    // it or the cell shows no slide.
    long SlideAtPoint(CSeqElement** slide, long* index, long x, long y) const;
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
    CImElement* CellAt(unsigned long i) const;
    CImage* CellImageAt(unsigned long i) const;

    // Frame numbers (window start + cell index + 1) and the two counters.
    long SetFrameNumber(CElement* cell, bool redraw);
    long SetNumbersHidden(bool hidden, bool redraw);
    static bool NumbersHidden();
    long RenumberCells();
    long UpdateCounters();

    // ---- the selection ----

    // Every marked slide made plain; the anchor and the highlighted slide
    // are forgotten. 0.
    long ClearSelection(bool redraw);
    // The highlight (the current-slide mark) to slide index, -1 for none.
    long SetCurrentSlide(long index);
    long HighlightedCell() const { return highlightedCell; }
    long Anchor() const { return anchor; }
    // A click on the thumbnail of a cell (the pressed element's parent),
    // by the modifier keys: 6 for a cell past the first blank slide.
    long ClickSlide(CElement* pressed);
    // Ctrl-click: the slide in or out of the selection.
    long ToggleSlideSelection(CSeqElement* slide);
    // Shift-click: the range from the small strip's current slide.
    long ExtendSelection(CElement* pressed);

    // ---- reordering ----

    // The slide at from moved to the place in front of the slide at
    // *target; a blank slide there goes to the end instead. 16 for an
    // index outside the sequence.
    long MoveSlide(long* target, long from);

    // The undo pair: the undo copy takes the sequence's order; the slides
    // only the old copy held go.
    long SaveOrderForUndo();
    // The slides only the undo copy holds go, and it is emptied.
    long FreeUndoCopy();
    // Undo and redo of a reorder, on the small strip: the sequence and the
    // undo copy change places in both strips.
    long SwapUndoCopy();

    // ---- pebbles ----

    // The selected pebbles put into the show after the current slide.
    long DropPebbles(CCFEntryParms& drop);
    // One pebble's picture, movie or text page as a new slide at index
    // (appended for -1), or a show file's slides there; *added is the
    // number of slides. 9 without memory, or the show file's error.
    long InsertPebbleSlides(long* added, long index, CPebbleInfo* pebble, CImage* thumbnail, bool redraw);

    // A new blank slide, 9 when it cannot be made.
    static long NewBlankSlide(CSeqElement** slide);
    // Deletes a slide, which no strip may then remember as highlighted.
    static void DeleteSlide(CSeqElement* slide);

    // The highlighted slide shared by both strips, and whether it had been
    // selected before it was highlighted.
    static CSeqElement* HighlightedSlide();
    static bool HighlightWasSelected();

    // ---- the strips element ----

    // The strips element (shared by both strips) into another room's
    // element, shown again there when it was shown; nothing when it is
    // there already.
    long MoveToRoom(CElement* room);
    // The strips shown or hidden, only when they are not already; animated
    // with a dissolve over the interface's show or hide time, whose error
    // is returned once they have changed.
    long ShowAnimated(bool redraw, bool animate);
    long HideAnimated(bool redraw, bool animate);
    // The strips element, which the strip shows, hides and moves.
    void SetStripsElement(CElement* element) { strips = element; }

    CSequence* Sequence() const { return sequence; }
    CSequence* UndoCopy() const { return undoCopy; }
    CElement* Container() const { return container; }
    CElement* StripsElement() const { return strips; }
    CTxElement* LeftCounter() const { return leftCounter; }
    CTxElement* RightCounter() const { return rightCounter; }
    CElement* MenuButton() const { return menuButton; }
    CElement* Projector() const { return projector; }
    CImElement* DragElement() const { return dragElement; }

    // The press and heartbeat of the menu button and the projector.
    long PressMenuButton(CElement* button);
    long PressProjector();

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
    // A cached cell image put on the screen at its thumbnail's place,
    // around the element layer's redraw.
    static void BlitThumbnail(CElement* thumb, CImage* image);
    // Holding a counter: one step per delay, the delay shrinking.
    long HoldScroll(bool right);
    // The slides in state 1 or 2 made plain and redrawn in both strips.
    void UnmarkAll();
    // The drag image made from the slide and given to the drag element:
    // false when it cannot be made.
    bool MakeDragImage(CSeqElement* slide);
    // The drag element's left edge in its parent.
    void PlaceDragElement(long left);

    // Elements found when the strip is set up; null before.
    CElement* strips = nullptr;
    CElement* container = nullptr;
    CTxElement* leftCounter = nullptr;
    CElement* leftArrowBox = nullptr;
    CImElement* leftFrame = nullptr;
    CElement* leftThumb = nullptr;
    CImElement* rightFrame = nullptr;
    CElement* rightThumb = nullptr;
    CElement* rightArrowBox = nullptr;
    CTxElement* rightCounter = nullptr;
    CElement* menuButton = nullptr;
    CElement* projector = nullptr;
    CImElement* dragElement = nullptr;

    bool valid = false;
    long highlightedCell = -1;
    CSequence* sequence = nullptr;
    long windowStart = 0;
    long anchor = -1;
    CDynTable<CImElement*>* cells = nullptr;
    CDynTable<CImage*>* cellImages = nullptr;
    CSequence* undoCopy = nullptr;
};

// What the strips ask of the other parts of the program that are reached
// through them: closing the main pop-up menus, opening the strip's edit
// menu at the menu button, deselecting the pebbles, hiding the pebble
// size buttons, putting the selected pebbles into the show and redrawing
// the edit room's previews. A part installs its procedure when it is
// made; a procedure not installed does nothing.
struct CFilmstripServices {
    void (*closeMainMenus)() = nullptr;
    // The main menu hidden, then, unless the edit menu shows already, the
    // edit menu shown with its left edge at x and its bottom at bottom
    // (desktop coordinates).
    long (*openEditMenu)(long x, long bottom) = nullptr;
    long (*deselectPebbles)() = nullptr;
    void (*hidePebbleSizer)() = nullptr;
    long (*addSelectedToShow)() = nullptr;
    long (*refreshEditRoomPreviews)(bool immediately) = nullptr;
};
CFilmstripServices& FilmstripServices();

// What the strips ask of the player above the document: the show played
// from the projector, and the UI transitions that show and hide the
// strips. The program's start installs them (the parts' procedures above
// come and go with their parts); without them the projector plays nothing
// and the strips show and hide at once.
struct CFilmstripPlaybackServices {
    long (*playCurrentShow)(bool loop, bool waitForKeyAfter) = nullptr;
    long (*showWithTransition)(CElement* element, const char* transition) = nullptr;
    long (*hideWithTransition)(CElement* element, const char* transition) = nullptr;
    // A new Show Page file holding an empty page of the colour, among the
    // files deleted at the end of the run: 0 with its spec, or the error.
    long (*writeBlankPage)(const CImVector& colour, CFileSp& out) = nullptr;
};
CFilmstripPlaybackServices& FilmstripPlaybackServices();

// Posts the refresh of the edit room's previews, which also puts the big
// strip's current-slide mark on the small strip's current slide.
void PostPreviewRefresh();
// The big strip's current-slide mark put on the small strip's current slide
// (nothing without both strips).
void FollowSmallStripCurrent();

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
// The big strip made on "filmstrip container" of the small strip's strips
// element, over the sequence and undo copy given: 14 when the container is
// missing, 9 without memory, else the first error of its set-up; no big
// strip is left on failure.
long CreateFilmstrip(CElement* room, CSequence* sequence, CSequence* undoCopy);
void DeleteFilmstrip();

// An arrow's rollover: opacity 0.6 while active, the application can be
// activated and the pointer (in the element's own coordinates) is inside
// it, else 0.3; set only when it changes.
void SetArrowOpacity(CImElement* arrow, const C2iVector& pointer, bool active);

// The small strip's geometry on a console W wide: (W - 340) / 96 cells,
// made odd, 96 apart, with margins of 170 and a width of cells x 96 + 316.
void ComputeFilmstripCells(long consoleWidth, long* cellCount, long* pitch, long* leftMargin, long* rightMargin,
                           long* width);
