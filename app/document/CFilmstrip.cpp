/*
 * Shows a sequence of slides through a row of cells, a window that starts at windowStart, and
 * edits the sequence by clicks, drags and drops. The big strip, kept in gBigStrip, and the small
 * strip from GetNanoFilmstrip can both be up; they share the highlight and the hidden state of the
 * numbers, kept in globals here. CreateFilmstrip registers the big strip, then runs Setup and
 * BuildCells, which hang plain functions on the elements; these find the strip through LiveStrip
 * and call its methods. Reordering is undone by swapping the sequence with a copy of its earlier
 * order.
 */
#include "document/CFilmstrip.h"

#include "document/FileKinds.h"
#include "document/FilmstripProcs.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/ElementHelpers.h"
#include "shell/OpenDialogState.h"

#include <services/CImFlip.h>

#include <links/CImLink.h>

#include <elements/CElDragRecord.h>
#include <elements/CElScreen.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CMath.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CPlatformData.h>
#include <foundation/CSpoolGrid.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

constexpr unsigned long kTableStep = 8;
constexpr unsigned long kFrameNumberRoom = 32;
// Above the room's own elements.
constexpr long kStripsPriority = 8192;
constexpr float kHotOpacity = 0.6f;
constexpr float kColdOpacity = 0.3f;
constexpr const char* kStripsTransition = "Dissolve";

// The big strip, or null. DeleteFilmstrip deletes it, and the destructor clears the pointer when
// the strip goes another way, so that the element handlers find no strip instead of a dead one.
CFilmstrip* gBigStrip = nullptr;
// The slide SetCurrentSlide marked last, not owned. It belongs to the sequence, so DeleteSlide has
// to clear this pointer before the slide goes.
CSeqElement* gHighlighted = nullptr;
// Whether the highlighted slide was marked before the highlight came to it. When the highlight
// moves on, such a slide keeps its mark; the others go back to plain.
bool gHighlightWasSelected = false;
// One flag for both strips. While it is set SetFrameNumber writes nothing, so the number texts can
// be out of date until SetNumbersHidden shows them again.
bool gNumbersHidden = false;

CNanoFilmstrip* SmallStrip() { return GetNanoFilmstrip(); }

// Both marked states count here; callers that need to tell the two apart compare the state
// themselves.
bool IsMarked(const CSeqElement* slide)
{
    return slide && (slide->state == CSeqElement::kSelected || slide->state == CSeqElement::kCurrent);
}

void SetText(CTxElement* text, const char* value, bool redraw)
{
    text->SetTxLocalString(value, long(std::strlen(value)), 1, 0, 0, 0);
    text->TxChanged(1, 1, redraw ? 1 : 0);
}

// Deletes the marked slides of a table that the other table does not hold
// as well, then empties the table.
void FreeMarked(CSequence* table, const CSequence* other)
{
    if (!table)
        return;
    // The two tables share most slides after SaveOrderForUndo, so a slide in the other table has
    // to be spared: deleting it would leave that table with a dead pointer.
    std::unordered_set<CSeqElement*> kept;
    if (other)
        for (unsigned long i = 0; i < other->Count(); ++i)
            kept.insert((*other)[i]);
    std::unordered_set<CSeqElement*> gone;
    for (unsigned long i = 0; i < table->Count(); ++i) {
        CSeqElement* slide = (*table)[i];
        if (slide && slide->undoHeld && !kept.count(slide) && gone.insert(slide).second)
            CFilmstrip::DeleteSlide(slide);
    }
    table->RemoveAll();
}

}  // namespace

// ---- construction ---------------------------------------------------------------

CFilmstrip::CFilmstrip(CElement* containerElement, CElement*, CSequence* slides, CSequence* copy)
    : container(containerElement), sequence(slides)
{
    // Two parallel tables: the image at position i is the cached thumbnail of the cell at position
    // i. Both start empty and are filled by BuildCells.
    cells = new CDynTable<CImElement*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    cellImages = new CDynTable<CImage*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    // The strip counts as valid when both tables do. CreateFilmstrip deletes a strip that is not,
    // and LiveStrip hides it from the handlers.
    if (cells && cells->IsValid() && cellImages && cellImages->IsValid()) {
        undoCopy = copy;
        valid = true;
    }
}

CFilmstrip::~CFilmstrip()
{
    if (gBigStrip == this)
        gBigStrip = nullptr;
    // The table goes, not the cell elements in it, which hang in the container. The cached images
    // are this strip's own and are deleted one by one; the sequence and the undo copy are left
    // alone.
    delete cells;
    if (cellImages)
        for (unsigned long i = 0; i < cellImages->Count(); ++i)
            delete (*cellImages)[i];
    delete cellImages;
    cells = nullptr;
    cellImages = nullptr;
    valid = false;
}

bool CFilmstrip::IsBigStrip() const { return gBigStrip == this; }

// ---- slides ------------------------------------------------------------------------

long CFilmstrip::NewBlankSlide(CSeqElement** slide)
{
    if (!slide)
        return kUlvraErrInvalidParameter;
    *slide = new CSeqElement(nullptr);
    if (*slide && (*slide)->IsValid())
        return 0;
    // The caller gets null along with the error, so that a half-made slide cannot end up in a
    // sequence.
    delete *slide;
    *slide = nullptr;
    return kUlvraErrOutOfMemory;
}

void CFilmstrip::DeleteSlide(CSeqElement* slide)
{
    if (!slide)
        return;
    // The highlight is shared by both strips: it must not outlive its slide.
    if (gHighlighted == slide) {
        gHighlighted = nullptr;
        gHighlightWasSelected = false;
    }
    delete slide;
}

// Inserts at positions 0 to n - 1, so the blanks end up in front of what the sequence held: with
// two slides and n = 3, the blanks take 0, 1 and 2 and the slides move to 3 and 4. On an error the
// blanks already inserted stay, and the error is also kept in err_.
long CFilmstrip::InsertBlankSlides(unsigned long n)
{
    if (!sequence)
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < n; ++i) {
        CSeqElement* slide = nullptr;
        err_ = NewBlankSlide(&slide);
        if (!err_ && !sequence->InsertItems(i, &slide, 1)) {
            DeleteSlide(slide);
            err_ = kUlvraErrOutOfMemory;
        }
        if (err_)
            return err_;
        refreshPending = true;
    }
    return 0;
}

// Replaces the whole sequence with kResetSlides blanks. The order of the steps matters: first the
// highlight, then the undo records, then the undo copy, then the slides, so that nothing still
// points at a slide when it is deleted.
long CFilmstrip::ResetToBlankSlides()
{
    modified = true;
    gHighlighted = nullptr;
    gHighlightWasSelected = false;
    if (!sequence)
        return kUlvraErrOutOfMemory;
    // The undo copy may still point at the slides that go now: it is
    // emptied first, and the undo that would bring it back goes with it.
    DropStripUndo(SmallStrip());
    DropStripUndo(gBigStrip);
    // Reads the slides of the undo copy, so it has to run before the loop below deletes any.
    // Slides that the sequence holds too are passed over here and left to that loop.
    FreeMarked(undoCopy, sequence);
    for (unsigned long i = 0; i < sequence->Count(); ++i)
        DeleteSlide((*sequence)[i]);
    sequence->RemoveAll();
    if (long err = InsertBlankSlides(kResetSlides))
        return err;
    refreshPending = true;
    return 0;
}

// Makes a slide around the thumbnail and puts it into the sequence. A slide that cannot be
// inserted is deleted here, since no table holds it yet.
long CFilmstrip::InsertSlide(CImage* thumbnail, long index)
{
    if (!sequence)
        return kUlvraErrOutOfMemory;
    CSeqElement* slide = new CSeqElement(thumbnail);
    if (!slide || !slide->IsValid()) {
        delete slide;
        return kUlvraErrOutOfMemory;
    }
    // A negative index or one at or past the end appends. With four slides, -1 and 9 both give 4,
    // while 2 gives 2 and moves the later slides up.
    const unsigned long at = index < 0 || static_cast<unsigned long>(index) >= sequence->Count()
                                 ? sequence->Count()
                                 : static_cast<unsigned long>(index);
    if (!sequence->InsertItems(at, &slide, 1)) {
        DeleteSlide(slide);
        return kUlvraErrOutOfMemory;
    }
    refreshPending = true;
    return 0;
}

// Counts the slides that have a link; blanks and null entries do not count, so the result can be
// smaller than the sequence's length.
unsigned long CFilmstrip::SlideCount() const
{
    unsigned long n = 0;
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i)
            if ((*sequence)[i] && (*sequence)[i]->ImLink())
                ++n;
    return n;
}

// Searches from the end for a slide with a link, and gives -1 when there is none. Blanks in
// between do not matter: for picture, blank, blank, picture, blank it gives 3, while SlideCount
// gives 2. Do not take one for the other plus one.
long CFilmstrip::LastSlideIndex() const
{
    if (!sequence)
        return -1;
    // The index is unsigned: testing before the decrement lets the loop take in 0 and then stop
    // instead of wrapping round.
    for (unsigned long i = sequence->Count(); i-- > 0;)
        if ((*sequence)[i] && (*sequence)[i]->ImLink())
            return long(i);
    return -1;
}

// Position of the first slide in either marked state, over the whole sequence and not just the
// window; -1 when none is marked.
long CFilmstrip::FirstSelectedIndex() const
{
    if (!sequence)
        return -1;
    for (unsigned long i = 0; i < sequence->Count(); ++i)
        if (IsMarked((*sequence)[i]))
            return long(i);
    return -1;
}

// User data 0 of a cell is its place in the row, set by BuildCells. With windowStart 3, cell 2
// shows slide 5; a null cell counts as cell 0. The result can lie past the end of the sequence, so
// callers check it before they index.
long CFilmstrip::CellSlideIndex(CElement* cell) const
{
    return cell ? long(cell->UserData(0)) + windowStart : windowStart;
}

// ---- drawing what changed ----------------------------------------------------------------

long CFilmstrip::Invalidate()
{
    if (!container || !container->IsValid())
        return kUlvraErrNotFound;
    return container->Invalidated(1);
}

CElement* CFilmstrip::ThumbOf(CElement* cell)
{
    if (!cell)
        return nullptr;
    // BuildCells stores the thumb container in user data 2. A cell without one stands for its own
    // thumbnail, so callers can redraw whatever comes back.
    auto* thumb = reinterpret_cast<CElement*>(cell->UserData(2));
    return thumb ? thumb : cell;
}

void CFilmstrip::RedrawThumbs()
{
    for (unsigned long i = 0; i < CellCount(); ++i)
        if (CElement* thumb = ThumbOf((*cells)[i]))
            thumb->Invalidated(1);
}

// Redraws the slide where the window shows it. The cells are searched by pointer and the search
// goes on after a match, so a slide standing in two cells is redrawn in both; one outside the
// window costs no drawing.
long CFilmstrip::RedrawSlide(CSeqElement* slide)
{
    if (!sequence)
        return 0;
    for (unsigned long i = 0; i < CellCount(); ++i) {
        const unsigned long index = static_cast<unsigned long>(windowStart) + i;
        if (index >= sequence->Count())
            break;
        if ((*sequence)[index] == slide)
            if (CElement* thumb = ThumbOf((*cells)[i]))
                thumb->Invalidated(1);
    }
    return 0;
}

// Takes the index of a slide, not of a cell. With windowStart 3, index 5 redraws cell 2; an index
// outside the window does nothing and still returns 0.
long CFilmstrip::RedrawCell(long index)
{
    const long cell = index - windowStart;
    if (cell < 0 || static_cast<unsigned long>(cell) >= CellCount())
        return 0;
    if (CElement* thumb = ThumbOf((*cells)[static_cast<unsigned long>(cell)]))
        thumb->Invalidated(1);
    return 0;
}

// A slide's state shows in both strips, so a change of state has to reach both. The comparison
// keeps a strip that plays both parts from being redrawn twice.
void CFilmstrip::RedrawSlideEverywhere(CSeqElement* slide)
{
    if (CFilmstrip* small = SmallStrip())
        small->RedrawSlide(slide);
    if (gBigStrip && gBigStrip != SmallStrip())
        gBigStrip->RedrawSlide(slide);
}

// ---- the window -----------------------------------------------------------------------------

long CFilmstrip::MaxScroll() const
{
    const long count = sequence ? long(sequence->Count()) : 0;
    // The greatest start that still fills the window: 20 entries and 7 cells give 13, which shows
    // 13 to 19. Blanks count, since the sequence's length is used. With fewer entries than cells
    // the result is 0 and not negative.
    const long most = count - long(CellCount());
    return most > 0 ? most : 0;
}

// Moves the window n entries towards the start and stops at 0: from 2 with n = 5 it lands on 0.
// The cells stay where they are; what changes is the slide each one stands for, hence the new
// numbers and the redraw of the thumbnails.
long CFilmstrip::ScrollLeft(long n)
{
    windowStart -= n;
    if (windowStart < 0)
        windowStart = 0;
    if (IsBigStrip()) {
        UpdateCounters();
        RenumberCells();
    }
    if (CFilmstrip* small = SmallStrip())
        small->ScrollChanged();
    RedrawThumbs();
    return 0;
}

// Does nothing once the window start has reached MaxScroll. Otherwise the counters and cell
// numbers follow the new start, and the small strip is told through ScrollChanged.
long CFilmstrip::ScrollRight(long n)
{
    if (windowStart >= MaxScroll())
        return 0;
    windowStart += n;
    if (IsBigStrip()) {
        RenumberCells();
        UpdateCounters();
    }
    if (CFilmstrip* small = SmallStrip())
        small->ScrollChanged();
    RedrawThumbs();
    return 0;
}

// Jumps to a start, held between 0 and MaxScroll: with a greatest start of 13, -2 gives 0 and 20
// gives 13. The early return compares the start as asked for, so asking for 20 while already at 13
// still redraws.
long CFilmstrip::ScrollTo(long start)
{
    if (start == windowStart)
        return 0;
    const long most = MaxScroll();
    windowStart = start < 0 ? 0 : start > most ? most : start;
    if (IsBigStrip()) {
        RenumberCells();
        UpdateCounters();
    }
    if (CFilmstrip* small = SmallStrip())
        small->ScrollChanged();
    RedrawThumbs();
    return 0;
}

long CFilmstrip::UpdateThumbnails(long) { return 0; }

long CFilmstrip::ScrollChanged() { return 0; }

// ---- numbers and counters ----------------------------------------------------------------------

long CFilmstrip::SetFrameNumber(CElement* cell, bool redraw)
{
    if (gNumbersHidden || !cell)
        return 0;
    // BuildCells calls this after it has stored the number's element in user data 3, which spares
    // the search by name. The search serves cells without that entry.
    auto* text = reinterpret_cast<CTxElement*>(cell->UserData(3));
    if (!text)
        text = dynamic_cast<CTxElement*>(cell->FindByPathName("frame number"));
    if (!text)
        return kUlvraErrUnexpectedType;
    char number[kFrameNumberRoom];
    // People count from 1: with windowStart 3, cell 2 stands for index 5 and shows 6.
    std::snprintf(number, sizeof number, "%ld", windowStart + long(cell->UserData(0)) + 1);
    // An unchanged number is left alone, which saves the redraw; RenumberCells goes through all
    // cells on each scroll.
    if (text->Text() == number)
        return 0;
    SetText(text, number, redraw);
    return 0;
}

// Hides or shows the number texts of this strip's cells, for the time the window scrolls under a
// held button. Asking for the state that already holds costs nothing, so the drag loop can call it
// on each turn.
long CFilmstrip::SetNumbersHidden(bool hidden, bool redraw)
{
    if (gNumbersHidden == hidden)
        return 0;
    // The flag has to change before RenumberCells: SetFrameNumber returns at once while it is set,
    // and the texts would come back with the numbers from before the scroll.
    gNumbersHidden = hidden;
    if (!hidden)
        RenumberCells();
    for (unsigned long i = 0; i < CellCount(); ++i) {
        CElement* cell = (*cells)[i];
        auto* text = cell ? reinterpret_cast<CElement*>(cell->UserData(3)) : nullptr;
        if (!text)
            continue;
        if (hidden)
            text->Hide(redraw ? 1 : 0);
        else
            text->Show(redraw ? 1 : 0);
    }
    return 0;
}

long CFilmstrip::RenumberCells()
{
    for (unsigned long i = 0; i < CellCount(); ++i)
        SetFrameNumber((*cells)[i], true);
    return 0;
}

// Writes how many entries lie hidden at either side of the window. The left number is windowStart
// itself, blanks included; the right one counts up to the last slide with a link.
long CFilmstrip::UpdateCounters()
{
    char number[kFrameNumberRoom];
    if (leftCounter) {
        std::snprintf(number, sizeof number, "%ld", windowStart);
        SetText(leftCounter, number, true);
    }
    if (rightCounter) {
        // With the last slide at 11, 7 cells and windowStart 2, the window shows 2 to 8 and after
        // is 2, so the counter shows 3, for slides 9, 10 and 11. A negative value means that none
        // lies beyond the window, and shows as 0.
        const long after = LastSlideIndex() - long(CellCount()) - windowStart;
        std::snprintf(number, sizeof number, "%ld", after < 0 ? 0 : after + 1);
        SetText(rightCounter, number, true);
    }
    return 0;
}

// ---- the selection -----------------------------------------------------------------------------------

CSeqElement* CFilmstrip::HighlightedSlide() { return gHighlighted; }

bool CFilmstrip::HighlightWasSelected() { return gHighlightWasSelected; }

// Sets all slides of the sequence to plain, those outside the window too. The highlight is
// forgotten with the marks, so that the next SetCurrentSlide has no old slide to put back. redraw
// decides about the slides alone, not about the state.
long CFilmstrip::ClearSelection(bool redraw)
{
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i) {
            CSeqElement* slide = (*sequence)[i];
            if (!slide || slide->state == CSeqElement::kPlain)
                continue;
            slide->state = CSeqElement::kPlain;
            if (redraw)
                RedrawSlideEverywhere(slide);
        }
    anchor = -1;
    gHighlighted = nullptr;
    gHighlightWasSelected = false;
    return 0;
}

// Moves the highlight to the slide at index and the lit frame to its cell. A plain slide 4 becomes
// kCurrent and turns plain again when the highlight goes on to 6; had it been marked before, it
// would keep its mark. An index outside the sequence, such as -1, highlights no new slide and puts
// out the lit frame.
long CFilmstrip::SetCurrentSlide(long index)
{
    // The old highlight is undone before the new slide is looked at. Without this, a second call
    // with the same index would find the mark of the first call and take it for a selection.
    if (gHighlighted && !gHighlightWasSelected) {
        gHighlighted->state = CSeqElement::kPlain;
        RedrawSlideEverywhere(gHighlighted);
        gHighlighted = nullptr;
    }
    if (sequence && index >= 0 && static_cast<unsigned long>(index) < sequence->Count()) {
        CSeqElement* slide = (*sequence)[static_cast<unsigned long>(index)];
        gHighlighted = slide;
        // Read before the state is overwritten below; afterwards the slide would count as marked
        // in any case.
        gHighlightWasSelected = IsMarked(slide);
        if (slide) {
            slide->state = CSeqElement::kCurrent;
            RedrawSlideEverywhere(slide);
        }
    }
    // The highlighted cell is a place in the window, or -1 when the slide lies outside it. With
    // windowStart 3, index 5 lights cell 2 and index 1 lights none.
    long cell = index - windowStart;
    if (index < 0 || cell < 0 || static_cast<unsigned long>(cell) >= CellCount())
        cell = -1;
    if (cell == highlightedCell)
        return 0;
    // The cell lit before may be beyond the cells there are now, or -1 for none; it is checked
    // before it gets its ordinary frame picture back.
    if (highlightedCell >= 0 && static_cast<unsigned long>(highlightedCell) < CellCount())
        if (CImElement* old = (*cells)[static_cast<unsigned long>(highlightedCell)])
            old->SetImage(0, 0, 1, 1, 1);
    if (cell >= 0)
        if (CImElement* now = (*cells)[static_cast<unsigned long>(cell)])
            now->SetImage(1, 0, 1, 1, 1);
    highlightedCell = cell;
    return 0;
}

// ---- the undo pair -------------------------------------------------------------------------------------

long CFilmstrip::SaveOrderForUndo()
{
    if (!undoCopy || !sequence)
        return 0;
    // Frees the slides left over from the step before, which the undo copy alone still holds, and
    // empties the table for the new order.
    FreeMarked(undoCopy, sequence);
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        CSeqElement* slide = (*sequence)[i];
        // Now both tables hold the slide. A mark set after this, as InsertPebbleSlides does for a
        // new slide, tells that the slide came later; FreeMarked may delete it once the sequence
        // no longer holds it. Null entries are copied as well, so that positions stay the same.
        if (slide)
            slide->undoHeld = 0;
        // A copy that cannot grow misses that slide: the undo then loses it
        // from the order, never a slide itself.
        undoCopy->AddItems(&slide, 1);
    }
    return 0;
}

// Ends the chance to undo: slides with the mark that the sequence does not hold are deleted, those
// still in the sequence are left to it, and the copy ends up empty.
long CFilmstrip::FreeUndoCopy()
{
    FreeMarked(undoCopy, sequence);
    return 0;
}

// Exchanges the sequence and the undo copy by pointer, so no slide is made, copied or deleted. A
// second call brings the first order back, which is why one function can serve undo and redo.
long CFilmstrip::SwapUndoCopy()
{
    CSequence* swapped = sequence;
    sequence = undoCopy;
    undoCopy = swapped;
    // Both strips work on the same pair of tables. The big strip gets the swapped pair too, or it
    // would go on showing and editing the order that has just become the undo copy.
    if (gBigStrip && gBigStrip != this) {
        gBigStrip->sequence = sequence;
        gBigStrip->undoCopy = undoCopy;
    }
    UpdateThumbnails(0);
    refreshPending = true;
    const long last = LastSlideIndex();
    CNanoFilmstrip* small = SmallStrip();
    if (small == this) {
        // The order brought back can be shorter: with the indicator at 8 and the last slide now at
        // 5, it is moved to 5 before the small strip goes to its first slide.
        if (small->CurrentIndex() > last) {
            small->MoveIndicator(last);
            small->GoToFirst();
        } else if (gBigStrip) {
            small->SyncFilmstrip();
        }
    }
    Invalidate();
    if (gBigStrip && gBigStrip != this)
        gBigStrip->UpdateCounters();
    ScrollChanged();
    if (last > 0)
        modified = true;
    Invalidate();
    if (gBigStrip && gBigStrip != this)
        gBigStrip->Invalidate();
    return 0;
}

// Serves undo and redo alike. Each call swaps the order and turns the two flags round: a record
// with canUndo 1 and canRedo 0 comes out with 0 and 1, and the next call turns them back. data[0]
// holds the strip's address, so the record must be dropped before that strip is deleted.
void ReorderUndoProc(CUndoData* record)
{
    if (!record)
        return;
    if (auto* strip = reinterpret_cast<CFilmstrip*>(record->data[0]))
        strip->SwapUndoCopy();
    const bool undoing = record->canUndo != 0;
    record->canUndo = undoing ? 0 : 1;
    record->canRedo = undoing ? 1 : 0;
}

// Runs when the record is given up: the order it could bring back is no longer wanted, so the
// slides that just the undo copy holds can go.
void ReorderUndoFreeProc(CUndoData* record)
{
    if (!record)
        return;
    if (auto* strip = reinterpret_cast<CFilmstrip*>(record->data[0]))
        strip->FreeUndoCopy();
}

// ---- the strips element -------------------------------------------------------------------------------------

long CFilmstrip::MoveToRoom(CElement* room)
{
    if (!strips || !room)
        return kUlvraErrInvalidParameter;
    CElement* parent = strips->Parent();
    if (parent == room)
        return 0;
    // The shown state is noted, the element hidden while it changes parents, and the state set
    // again before the new room takes it, so that it arrives as it was. A room that has it already
    // returns earlier and sees no flicker.
    const bool shown = strips->Shown();
    if (shown)
        strips->Hide(0);
    if (parent)
        if (long err = parent->DestroyDescendent(strips, 0, 0))
            return err;
    if (shown)
        strips->Show(0);
    CAppl* appl = CAppl::Appl();
    return room->AddDescendent(strips, kStripsPriority, 0, nullptr,
                               CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr));
}

// Shows the strips with a transition when that is asked for and the playback service has been set,
// and plainly otherwise. redraw matters for the plain way alone. Strips already shown are left as
// they are, without a second transition.
long CFilmstrip::ShowAnimated(bool redraw, bool animate)
{
    if (!strips || strips->Shown())
        return 0;
    if (auto show = FilmstripPlaybackServices().showWithTransition; animate && show)
        return show(strips, kStripsTransition);
    return strips->Show(redraw ? 1 : 0);
}

// The counterpart of ShowAnimated: the same choice between the service and the plain call, and
// nothing to do when the strips are hidden already.
long CFilmstrip::HideAnimated(bool redraw, bool animate)
{
    if (!strips || !strips->Shown())
        return 0;
    if (auto hide = FilmstripPlaybackServices().hideWithTransition; animate && hide)
        return hide(strips, kStripsTransition);
    return strips->Hide(redraw ? 1 : 0);
}

// Brightens an arrow under the pointer. It takes 0.6 when the arrow is active, the pointer is
// inside and the program can be activated, and 0.3 in all other cases. The right and bottom edges
// do not count as inside: with left 0 and right 20, x = 19 is in and 20 is out.
void SetArrowOpacity(CImElement* arrow, const C2iVector& pointer, bool active)
{
    if (!arrow)
        return;
    const CiRect r = arrow->LocalLocation();
    const bool inside = pointer.x >= r.left && pointer.x < r.right && pointer.y >= r.top && pointer.y < r.bottom;
    CAppl* appl = CAppl::Appl();
    const bool hot = active && inside && appl && appl->CanActivate(0);
    const float opacity = hot ? kHotOpacity : kColdOpacity;
    // Called from heartbeats, so the opacity is set just when it changes; otherwise each beat
    // would cause a redraw.
    if (arrow->ImOpacity() != opacity)
        arrow->SetImOpacity(opacity, 1);
}

// ---- the big strip and the geometry ---------------------------------------------------------------------

CFilmstrip* GetFilmstrip() { return gBigStrip; }

// Replaces the pointer and nothing more: the strip registered before is not deleted, and its undo
// record stays.
void SetFilmstrip(CFilmstrip* strip) { gBigStrip = strip; }

// The undo record goes first, while the strip it points to still lives. The pointer is cleared
// before the delete, so that the handlers find no strip while the destructor runs.
void DeleteFilmstrip()
{
    CFilmstrip* strip = gBigStrip;
    DropStripUndo(strip);
    gBigStrip = nullptr;
    delete strip;
}

// Drops the program's undo record when it is a reorder that belongs to this strip, so that a later
// undo cannot call into a deleted strip. Null is accepted, as is a program object that is not
// there.
void DropStripUndo(CFilmstrip* strip)
{
    CZavideza* appl = CZavideza::Appl();
    if (!strip || !appl)
        return;
    CUndoData& record = appl->UndoData();
    // The one record serves other kinds of undo as well, so data[0] is taken for a strip's address
    // just when one of the two procs shows that it is a reorder.
    const bool reorder = record.undo == &ReorderUndoProc || record.release == &ReorderUndoFreeProc;
    if (reorder && record.data[0] == reinterpret_cast<intptr_t>(strip))
        DropUndoAction(record, CUndoData::kRoomSwitch);
}

// Works out from the console's width how many centre cells fit between the margins. For 1200 it
// computes 860 / 96 = 8, lowers that to the odd 7 and gives a width of 7 * 96 + 316 = 988. Results
// the caller has no use for may be null.
void ComputeFilmstripCells(long consoleWidth, long* cellCount, long* pitch, long* leftMargin, long* rightMargin,
                           long* width)
{
    // Below 436 no cell fits: the division gives 0, which counts as even and becomes -1.
    // BuildCells raises such a count to 1; other callers have to expect it.
    long n = (consoleWidth - 340) / 96;
    if (n % 2 == 0)
        n -= 1;
    if (cellCount)
        *cellCount = n;
    if (pitch)
        *pitch = 96;
    if (leftMargin)
        *leftMargin = 170;
    if (rightMargin)
        *rightMargin = 170;
    if (width)
        *width = n * 96 + 316;
}

// ---- the services of other parts, and the posted refresh -----------------------------------------

namespace {

// Functions that other parts of the program fill in through FilmstripServices. Any of them may
// still be unset, so each is tested before it is called.
CFilmstripServices gServices;
CFilmstripPlaybackServices gPlayback;
// Posted with every refresh of the edit room's previews.
CCFEntryParms gRefreshParms;

// Runs later from the queue. The big strip's highlight follows the small strip first, and then the
// previews are refreshed. Without the service it succeeds with the highlight moved.
long PreviewRefreshProc(CCFEntryParms&)
{
    FollowSmallStripCurrent();
    if (gServices.refreshEditRoomPreviews)
        return gServices.refreshEditRoomPreviews(true);
    return 0;
}

void CloseMenus()
{
    if (gServices.closeMainMenus)
        gServices.closeMainMenus();
}

}  // namespace

CFilmstripServices& FilmstripServices() { return gServices; }
CFilmstripPlaybackServices& FilmstripPlaybackServices() { return gPlayback; }

// Copies the current slide one way, from the small strip to the big one. Nothing happens without
// both strips, or when the two are the same one.
void FollowSmallStripCurrent()
{
    CFilmstrip* big = GetFilmstrip();
    CNanoFilmstrip* small = GetNanoFilmstrip();
    if (big && big->IsValid() && small && big != small)
        big->SetCurrentSlide(small->CurrentIndex());
}

// Posts the refresh instead of doing it, so that a handler can finish its own changes first. The
// parameters are a global object and so outlive the call that posts them.
void PostPreviewRefresh()
{
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&PreviewRefreshProc, gRefreshParms);
}

// ---- the handlers of the big strip's elements --------------------------------------------------------

namespace {

// The same 96 that ComputeFilmstripCells divides by; the two have to change together, or the cells
// placed no longer match the cells counted.
constexpr long kCellPitch = 96;
constexpr long kCellMargins = 340;
// Left edge of the first centre cell in the container. The ones after it follow at the pitch: 163,
// 259, 355.
constexpr long kFirstCenterLeft = 163;
constexpr long kRightFrameShift = 170;
constexpr long kCellPriority = 8193;
constexpr long kDragPriority = 5243024;
constexpr unsigned long kPressDelay = 300;
constexpr long kDragThreshold = 5;
constexpr long kScrollZoneLeft = 9;
constexpr long kScrollZoneRight = 10;
constexpr long kMarkerWidening = 20;
constexpr long kMarkerBand = 10000;
constexpr unsigned long kGapTicks = 5;
constexpr long kNoMemoryText = 148;
constexpr long kSortRoomIndex = 1;
constexpr long kEditRoomIndex = 2;
// Holding an arrow or dragging near an end: the first wait and how each
// wait shrinks.
const float kScrollDelay = 500.0f;
// The waits run 500, 375, 281 and 210 milliseconds, cut to whole numbers, so a held button scrolls
// faster and faster.
const float kScrollFactor = 0.75f;

// The handlers are plain functions and carry no strip, so they look it up on each call. Null, for
// no strip or an invalid one, makes them do nothing.
CFilmstrip* LiveStrip() { return gBigStrip && gBigStrip->IsValid() ? gBigStrip : nullptr; }
using Procs = CFilmstripProcs<&LiveStrip>;

long ThumbHeartbeat(CElement* element, const C2iVector& point)
{
    CFilmstrip* strip = LiveStrip();
    return strip ? strip->UpdateBadges(element, point) : 0L;
}

// Scrolls for as long as the counter is held: the call comes back when the button is released. The
// element pressed decides the direction, so one handler serves both counters. While the text
// dialog is open it beeps instead.
long CounterPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CFilmstrip* strip = LiveStrip();
    if (!strip)
        return 0;
    if (hit)
        *hit = element;
    CloseMenus();
    if (OpenDialogState() == kTextFxDialogOpen) {
        UlvraBeep_();
        return 0;
    }
    return element == strip->RightCounter() ? strip->HoldScrollRight() : strip->HoldScrollLeft();
}

long CounterHeartbeat(CElement* element, const C2iVector& point)
{
    CFilmstrip* strip = LiveStrip();
    if (!strip)
        return 0;
    bool active = OpenDialogState() != kTextFxDialogOpen;
    // Active while a slide with a link lies beyond the last cell. With windowStart 2 and 7 cells
    // the window ends at 8, so the counter wakes up from a last slide at 9 on.
    if (element == strip->RightCounter())
        active = active && strip->LastSlideIndex() >= strip->WindowStart() + long(strip->CellCount());
    else
        active = active && strip->WindowStart() > 0;
    SetArrowOpacity(dynamic_cast<CImElement*>(element), point, active);
    return 0;
}

// Stricter than the counters' heartbeat: any open dialog keeps these buttons dim, not just the
// text dialog.
long ButtonHeartbeat(CElement* element, const C2iVector& point)
{
    if (LiveStrip())
        SetArrowOpacity(dynamic_cast<CImElement*>(element), point, OpenDialogState() == kNoDialogOpen);
    return 0;
}

long MenuButtonPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CFilmstrip* strip = LiveStrip();
    if (!strip)
        return 0;
    if (hit)
        *hit = element;
    return strip->PressMenuButton(element);
}

long ProjectorPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CFilmstrip* strip = LiveStrip();
    if (!strip)
        return 0;
    if (hit)
        *hit = element;
    return strip->PressProjector();
}

// The time panel of a cell takes presses and heartbeats and does nothing.
long QuietPress(CElement*, CElement**, const C2iVector&, CPlatformData*) { return 0; }
long QuietHeartbeat(CElement*, const C2iVector&) { return 0; }

// Without a root the width is 0. ComputeFilmstripCells turns that into a negative count, which
// BuildCells raises to one centre cell.
long ConsoleWidth(const CElement* element)
{
    const CElement* root = element ? element->Root() : nullptr;
    return root ? root->Location().Width() : 0;
}

// All four edges count as inside, unlike in SetArrowOpacity. Where two cells share an edge, the
// search in SlideAtPoint takes the first of them.
bool Inside(const CiRect& r, const C2iVector& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// A drop marker's band: its place on the desktop widened so that only the
// horizontal position counts.
bool InMarkerBand(const CElement* marker, const C2iVector& point)
{
    // A marker from x = 200 to 210 catches the pointer from 180 to 230. Top and bottom are moved
    // out by 10000, so a pointer far above or below the strip still picks a place.
    const CiRect at = marker->LocalToUlvraDesktop(marker->LocalLocation());
    const CiRect band(at.top - kMarkerBand, at.left - kMarkerWidening, at.bottom + kMarkerBand,
                      at.right + kMarkerWidening);
    return Inside(band, point);
}

// A busy wait of the delay truncated to whole milliseconds.
void WaitMilliSeconds(float delay)
{
    CTimer timer;
    timer.DelayMilliSeconds(static_cast<unsigned long>(delay));
}

}  // namespace

CImElement* CFilmstrip::CellAt(unsigned long i) const { return cells && i < cells->Count() ? (*cells)[i] : nullptr; }

CImage* CFilmstrip::CellImageAt(unsigned long i) const
{
    return cellImages && i < cellImages->Count() ? (*cellImages)[i] : nullptr;
}

bool CFilmstrip::NumbersHidden() { return gNumbersHidden; }

// ---- set-up and cells ----------------------------------------------------------------------------

long CFilmstrip::Setup(CElement* parent)
{
    if (!parent)
        return kUlvraErrInvalidParameter;
    // All elements are found into locals first. The members are set further down, after the last
    // search has succeeded, so a failed search leaves none of them changed.
    CElement *foundStrips = nullptr, *foundContainer = nullptr, *foundLeftBox = nullptr, *foundRightBox = nullptr;
    CElement *foundLeftThumb = nullptr, *foundRightThumb = nullptr, *foundMenu = nullptr, *foundProjector = nullptr;
    CImElement *foundLeftFrame = nullptr, *foundRightFrame = nullptr, *foundDrag = nullptr;
    CTxElement *foundLeftCounter = nullptr, *foundRightCounter = nullptr;
    // Each search starts from an element found before it, and the test of err stops the chain at
    // the first failure, so no search starts from a null parent.
    long err = FindElementOfType(parent, "filmstrips", foundStrips);
    if (!err)
        err = FindElementOfType(foundStrips, "filmstrip container", foundContainer);
    if (!err)
        err = FindElementOfType(foundContainer, "min left arrow", foundLeftBox);
    if (!err)
        err = FindElementOfType(foundLeftBox, "left arrow", foundLeftCounter);
    if (!err)
        err = FindElementOfType(foundLeftBox, "reset button", foundMenu);
    if (!err)
        err = FindElementOfType(foundContainer, "left frame", foundLeftFrame);
    if (!err)
        err = FindElementOfType(foundLeftFrame, "thumb container", foundLeftThumb);
    if (!err)
        err = FindElementOfType(foundContainer, "right frame", foundRightFrame);
    if (!err)
        err = FindElementOfType(foundRightFrame, "thumb container", foundRightThumb);
    if (!err)
        err = FindElementOfType(foundContainer, "min right arrow", foundRightBox);
    if (!err)
        err = FindElementOfType(foundRightBox, "right arrow", foundRightCounter);
    if (!err)
        err = FindElementOfType(foundRightBox, "projector", foundProjector);
    if (!err)
        err = FindElementOfType(foundContainer, "drag element", foundDrag);
    if (err)
        return err;

    strips = foundStrips;
    container = foundContainer;
    leftArrowBox = foundLeftBox;
    leftCounter = foundLeftCounter;
    menuButton = foundMenu;
    leftFrame = foundLeftFrame;
    leftThumb = foundLeftThumb;
    rightFrame = foundRightFrame;
    rightThumb = foundRightThumb;
    rightArrowBox = foundRightBox;
    rightCounter = foundRightCounter;
    projector = foundProjector;
    dragElement = foundDrag;

    // These two thumbnails belong to the fixed end frames. The centre cells do not exist yet;
    // BuildCells gives theirs the same procs.
    for (CElement* thumb : {leftThumb, rightThumb}) {
        thumb->SetButtonProc(&Procs::ThumbPress);
        thumb->SetHeartbeatProc(&ThumbHeartbeat);
        thumb->SetRenderProc(&Procs::ThumbRender);
    }
    for (CElement* counter : {static_cast<CElement*>(leftCounter), static_cast<CElement*>(rightCounter)}) {
        counter->SetButtonProc(&CounterPress);
        counter->SetHeartbeatProc(&CounterHeartbeat);
    }
    menuButton->SetButtonProc(&MenuButtonPress);
    menuButton->SetHeartbeatProc(&ButtonHeartbeat);
    projector->SetButtonProc(&ProjectorPress);
    projector->SetHeartbeatProc(&ButtonHeartbeat);
    container->SetButtonProc(&Procs::ContainerPress);
    container->SetHeartbeatProc(&Procs::ContainerPointer);
    container->SetCustomProc(&Procs::ContainerDrop);
    return 0;
}

// Makes the centre cells, one cached image for each cell, and the links between the parts of a
// cell. It needs the elements that Setup finds. An error part way leaves the cells made so far in
// place; CreateFilmstrip then deletes the strip.
long CFilmstrip::BuildCells()
{
    if (!container || !leftFrame || !rightFrame || !rightThumb || !leftArrowBox || !cells || !cellImages)
        return kUlvraErrNotFound;
    // Built once: the right frame has been moved into place already.
    if (cells->Count() > 0)
        return 0;
    long n = 0;
    ComputeFilmstripCells(ConsoleWidth(container), &n, nullptr, nullptr, nullptr, nullptr);
    // A console narrower than one centre cell still gets one.
    if (n < 1)
        n = 1;
    const long width = n * kCellPitch + kCellMargins;
    CiRect at = container->Location();
    // With a positioner the width is given in pixels and the relative part set to 0, while the
    // vertical values are kept. Without one the location is set directly. Both leave the
    // container's top left corner where it was.
    if (CPositioner* positioner = container->Positioner()) {
        positioner->SetOffset(C2Vector(0.0f, positioner->Offset().y));
        positioner->SetSize(C2Vector(0.0f, positioner->Size().y));
        positioner->SetPixels(C2Vector(float(width), positioner->Pixels().y));
        container->SetLocation(at.TopLeft(), 0);
    } else {
        container->SetLocation(CiRect(at.top, at.left, at.bottom, at.left + width), 0);
    }

    CResourceEnv* env = nullptr;
    err_ = leftArrowBox->LastSetupResEnv(env);
    if (err_)
        return err_;
    // The left frame is cell 0, the centre cells are 1 to n and the right frame is n + 1. The
    // number in user data 0 must match the place in the table: CellSlideIndex adds it to
    // windowStart and DrawThumbnail uses it to pick the cached image.
    leftFrame->SetUserData(0, 0);
    if (!cells->AddItems(&leftFrame, 1))
        return err_ = kUlvraErrOutOfMemory;
    for (long i = 1; i <= n; ++i) {
        CImElement* cell = nullptr;
        err_ = CImElement::CreateFromRes(cell, env, "center frame");
        if (err_)
            return err_;
        // Until the container has accepted the cell it belongs to this loop and is deleted on
        // failure. After that the container holds it, so the later error return does not delete
        // it.
        if ((err_ = container->AddDescendent(cell, kCellPriority))) {
            delete cell;
            return err_;
        }
        const CiRect place = cell->Location();
        cell->SetLocation(C2iVector(kFirstCenterLeft + kCellPitch * (i - 1), place.top), 0);
        cell->SetUserData(0, i);
        if (!cells->AddItems(&cell, 1))
            return err_ = kUlvraErrOutOfMemory;
    }
    const CiRect right = rightFrame->Location();
    // The frame moves right by the room the centre cells take: for n = 7 by 7 * 96 + 170 = 842.
    // The move starts from where the frame is, so it must happen once.
    rightFrame->SetLocation(C2iVector(right.left + n * kCellPitch + kRightFrameShift, right.top), 0);
    rightFrame->SetUserData(0, n + 1);
    if (!cells->AddItems(&rightFrame, 1))
        return err_ = kUlvraErrOutOfMemory;

    CAppl* appl = CAppl::Appl();
    CSpoolSys* env2 = appl ? appl->SpoolEnv() : nullptr;
    const CiRect thumbAt = rightThumb->Location();
    // n + 2 images, for the centre cells and the two end frames, all the size of the right frame's
    // thumbnail. A side is at least 1, so that a thumbnail not yet laid out does not ask for an
    // empty image.
    for (long i = 0; i < n + 2; ++i) {
        auto* image = new CImage(CImCreation(env2, static_cast<unsigned long>(std::max(1L, long(thumbAt.Width()))),
                                             static_cast<unsigned long>(std::max(1L, long(thumbAt.Height())))));
        // An image that did not get into the table is deleted here; those in the table are deleted
        // by the destructor.
        if (!image || !image->IsValid() || !cellImages->AddItems(&image, 1)) {
            delete image;
            return err_ = kUlvraErrOutOfMemory;
        }
    }

    for (unsigned long i = 0; i < cells->Count(); ++i) {
        CImElement* cell = (*cells)[i];
        CElement *thumb = nullptr, *movie = nullptr, *sound = nullptr, *panel = nullptr, *panelText = nullptr,
                 *glue = nullptr;
        CTxElement* number = nullptr;
        err_ = FindElementOfType(cell, "thumb container", thumb);
        if (!err_)
            err_ = FindElementOfType(cell, "frame number", number);
        if (!err_)
            err_ = FindElementOfType(cell, "movie", movie);
        if (!err_)
            err_ = FindElementOfType(cell, "sound", sound);
        if (!err_)
            err_ = FindElementOfType(cell, "time panel", panel);
        if (!err_)
            err_ = FindElementOfType(cell, "time panel text", panelText);
        if (!err_)
            err_ = FindElementOfType(cell, "huge glue", glue);
        if (err_)
            return err_;
        thumb->SetButtonProc(&Procs::ThumbPress);
        thumb->SetHeartbeatProc(&ThumbHeartbeat);
        thumb->SetRenderProc(&Procs::ThumbRender);
        // User data of a cell: 0 its number, 1 the movie badge, 2 the thumb container, 3 the
        // number text. ThumbOf, SetFrameNumber and UpdateBadges cast these back without a search,
        // so the types stored have to stay the same.
        cell->SetUserData(1, reinterpret_cast<intptr_t>(movie));
        cell->SetUserData(2, reinterpret_cast<intptr_t>(thumb));
        cell->SetUserData(3, reinterpret_cast<intptr_t>(number));
        // The sound badge hangs on the movie badge, not on the cell; UpdateBadges reaches it
        // through the movie.
        movie->SetUserData(1, reinterpret_cast<intptr_t>(sound));
        panel->SetButtonProc(&QuietPress);
        panel->SetHeartbeatProc(&QuietHeartbeat);
        // The glue is the drop marker after this cell. It stays hidden until a drag comes near it.
        glue->Hide(0);
        SetFrameNumber(cell, false);
    }
    err_ = 0;
    return UpdateCounters();
}

// Makes the big strip on the element that the small strip already holds, so the small strip has to
// exist first. A second call while there is a big strip succeeds and changes nothing.
long CreateFilmstrip(CElement* room, CSequence* sequence, CSequence* undoCopy)
{
    if (gBigStrip)
        return 0;
    CNanoFilmstrip* small = GetNanoFilmstrip();
    CElement* stripsElement = small ? small->StripsElement() : nullptr;
    CElement* box = nullptr;
    if (!stripsElement)
        return kUlvraErrUnexpectedType;
    if (long err = FindElementByPath(stripsElement, "filmstrip container", &box))
        return err;
    if (long err = box->ConstructDescendents(0, 1))
        return err;
    auto* strip = new CFilmstrip(box, room, sequence, undoCopy);
    if (!strip || !strip->IsValid()) {
        delete strip;
        return kUlvraErrOutOfMemory;
    }
    // Registered before it is set up: IsBigStrip and LiveStrip work from here on, and
    // DeleteFilmstrip can clear up when Setup or BuildCells fails.
    gBigStrip = strip;
    long err = strip->Setup(stripsElement->Parent());
    if (!err)
        err = strip->BuildCells();
    if (err)
        DeleteFilmstrip();
    return err;
}

// ---- slides under points, drawing and badges ----------------------------------------------------------

long CFilmstrip::SlideAtPoint(CSeqElement** slide, long* index, long x, long y) const
{
    // The point is in the coordinates of the cells' locations, that is, of their parent. The first
    // cell containing it decides: when that cell lies past the sequence or holds a null entry, the
    // search ends with an error. The two results are written on success alone, and either may be
    // null.
    for (unsigned long i = 0; i < CellCount(); ++i) {
        CElement* cell = (*cells)[i];
        if (!cell || !Inside(cell->Location(), C2iVector(x, y)))
            continue;
        const long at = windowStart + long(i);
        if (!sequence || at >= long(sequence->Count()) || !(*sequence)[static_cast<unsigned long>(at)])
            return kUlvraErrNotFound;
        if (slide)
            *slide = (*sequence)[static_cast<unsigned long>(at)];
        if (index)
            *index = at;
        return 0;
    }
    return kUlvraErrNotFound;
}

long CFilmstrip::DrawThumbnail(CElement* thumb, unsigned long flags, CImage* dest)
{
    CElement* cell = thumb ? thumb->Parent() : nullptr;
    if (!cell || !dest || !sequence)
        return 0;
    const CiRect local = thumb->LocalLocation();
    const CiRect area = dest->LogicalActiveArea();
    // The part of the thumbnail that the destination can show. When the two do not overlap, the
    // slide is not rendered at all.
    const CiRect visible(std::max(area.top, local.top), std::max(area.left, local.left),
                         std::min(area.bottom, local.bottom), std::min(area.right, local.right));
    if (visible.top >= visible.bottom || visible.left >= visible.right)
        return 0;
    // The cached image goes by the cell's number and the slide by the window. That lets StepLeft
    // and StepRight move finished pictures from cell to cell instead of rendering them again.
    CImage* cached = CellImageAt(static_cast<unsigned long>(cell->UserData(0)));
    const long index = CellSlideIndex(cell);
    if (!cached || index < 0 || index >= long(sequence->Count()))
        return 0;
    CSeqElement* slide = (*sequence)[static_cast<unsigned long>(index)];
    if (!slide)
        return 0;
    const bool smallLook = static_cast<CFilmstrip*>(SmallStrip()) == this;
    if (long err = slide->RenderThumbnail(long(flags), cached, smallLook))
        return err;
    // An earlier use can leave the cached image with another origin or active area, so both are
    // reset to copy the whole picture.
    cached->ResetLogicalOrigin();
    cached->ResetActiveArea();
    dest->CopyIVs(cached);
    return 0;
}

// Brings the two badges of a cell in line with the slide it shows now. It runs on heartbeats, so a
// scroll or a changed slide needs no call of its own, and a badge is shown or hidden just when its
// state differs.
long CFilmstrip::UpdateBadges(CElement* thumb, const C2iVector&)
{
    CElement* cell = thumb ? thumb->Parent() : nullptr;
    if (!cell)
        return 0;
    auto* movie = dynamic_cast<CImElement*>(reinterpret_cast<CElement*>(cell->UserData(1)));
    if (!movie || !movie->IsValid())
        return 0;
    auto* sound = reinterpret_cast<CElement*>(movie->UserData(1));
    const long index = CellSlideIndex(cell);
    // A cell past the end of the sequence has no slide; it loses both badges, as a blank slide
    // does.
    CSeqElement* slide = sequence && index >= 0 && index < long(sequence->Count())
                             ? (*sequence)[static_cast<unsigned long>(index)]
                             : nullptr;
    const bool hasSlide = slide && !slide->IsBlank();
    const bool soundShown = hasSlide && (slide->SoundFx().flags & CSoundFxData::kHasSound) != 0;
    const bool movieShown = hasSlide && IsMovieLink(slide->ImLink());
    if (sound && sound->IsValid() && sound->Shown() != soundShown)
        soundShown ? sound->Show(1) : sound->Hide(1);
    if (movie->Shown() != movieShown)
        movieShown ? movie->Show(1) : movie->Hide(1);
    return 0;
}

// Paints a cached picture straight onto the screen image, without waiting for the element's next
// drawing. The stepping loops need this, since they keep control while the button is down.
void CFilmstrip::BlitThumbnail(CElement* thumb, CImage* image)
{
    CImage* screen = thumb ? thumb->BlitImage() : nullptr;
    if (!screen || !image)
        return;
    const CiRect area = thumb->VisibleArea();
    if (area.Empty())
        return;
    // The thumbnail's corner in the root's coordinates. Moving the screen's origin by its negative
    // makes the copy land there: a corner at 300, 40 gives an origin of -300, -40.
    const C2iVector at = thumb->LocalToRoot(C2iVector(0, 0));
    {
        // The inner block puts the screen's origin and active area back before the area is
        // presented, which is given in root coordinates.
        CSgStSaver saver(screen, C2iVector(-at.x, -at.y), 0);
        screen->SetActiveArea(area);
        image->ResetLogicalOrigin();
        image->ResetActiveArea();
        screen->CopyIVs(image);
    }
    CZavideza* appl = CZavideza::Appl();
    CHoCanvas* canvas = appl ? appl->MainCanvas() : nullptr;
    // Presented at once when the thumbnail is in the main canvas and nothing holds the screen
    // back; otherwise the picture stays in the screen image for a later present.
    if (canvas && canvas->Root() == thumb->Root() && canvas->Screen() && !thumb->HoldScreen())
        canvas->Screen()->Present(area);
}

// ---- stepping and holding the counters ----------------------------------------------------------------

long CFilmstrip::StepLeft()
{
    if (windowStart - 1 < 0) {
        windowStart = 0;
        return 0;
    }
    --windowStart;
    // Goes from the last cell down, so that each picture is copied on before it is overwritten:
    // with four cells 2 goes to 3, 1 to 2 and 0 to 1. In the other direction cell 0's picture
    // would fill the whole row. Cell 0 alone has a new slide and is redrawn.
    for (unsigned long i = CellCount(); i-- > 1;) {
        CImage* to = CellImageAt(i);
        CImage* from = CellImageAt(i - 1);
        if (!to || !from)
            continue;
        to->ResetLogicalOrigin();
        from->ResetLogicalOrigin();
        to->CopyIVs(from);
        BlitThumbnail(ThumbOf((*cells)[i]), to);
    }
    if (CElement* first = CellCount() ? ThumbOf((*cells)[0]) : nullptr)
        first->Invalidated(1);
    UpdateCounters();
    RenumberCells();
    return 0;
}

long CFilmstrip::StepRight()
{
    if (windowStart >= MaxScroll())
        return 0;
    ++windowStart;
    // The mirror of StepLeft, so it goes upwards: with four cells 1 goes to 0, 2 to 1 and 3 to 2,
    // and the last cell is redrawn with the slide that came in.
    for (unsigned long i = 1; i < CellCount(); ++i) {
        CImage* to = CellImageAt(i - 1);
        CImage* from = CellImageAt(i);
        if (!to || !from)
            continue;
        to->ResetLogicalOrigin();
        from->ResetLogicalOrigin();
        to->CopyIVs(from);
        BlitThumbnail(ThumbOf((*cells)[i - 1]), to);
    }
    if (CElement* last = CellCount() ? ThumbOf((*cells)[CellCount() - 1]) : nullptr)
        last->Invalidated(1);
    UpdateCounters();
    RenumberCells();
    return 0;
}

// Steps the window for as long as the mouse button is down, the first step at once and the next
// ones after shorter and shorter waits. The highlight stays on its cell while the slides pass
// under it; at the end the small strip's indicator goes to the slide that stopped there.
long CFilmstrip::HoldScroll(bool right)
{
    // A slide marked by the highlight alone turns plain, since it will scroll away from the lit
    // cell. One that was selected keeps its mark.
    if (gHighlighted && !gHighlightWasSelected) {
        gHighlighted->state = CSeqElement::kPlain;
        RedrawSlideEverywhere(gHighlighted);
        gHighlighted = nullptr;
    }
    SetNumbersHidden(true, true);
    CAppl* appl = CAppl::Appl();
    float delay = kScrollDelay;
    while (appl && appl->ButtonDown()) {
        if (right) {
            // Lets one place past the last slide come into view. With the last slide at 11 and 7
            // cells it steps up to windowStart 6, which shows 6 to 12. StepRight stops earlier
            // when the sequence ends there.
            if (LastSlideIndex() - windowStart > long(CellCount()) - 2)
                StepRight();
        } else {
            // At the start there is nothing to step to; the loop goes on watching the button
            // without a wait, so that a release is noticed at once.
            if (windowStart <= 0)
                continue;
            StepLeft();
        }
        WaitMilliSeconds(delay);
        delay *= kScrollFactor;
    }
    RenumberCells();
    SetNumbersHidden(false, true);
    UpdateCounters();
    // Without a highlighted cell there is no slide under it to go to.
    if (CNanoFilmstrip* small = SmallStrip(); small && highlightedCell >= 0)
        small->MoveIndicator(highlightedCell + windowStart);
    Invalidate();
    if (IsBigStrip())
        PostPreviewRefresh();
    return 0;
}

long CFilmstrip::HoldScrollLeft() { return HoldScroll(false); }

long CFilmstrip::HoldScrollRight() { return HoldScroll(true); }

// ---- the menu button and the projector ---------------------------------------------------------------

long CFilmstrip::PressMenuButton(CElement* button)
{
    if (!button || !gServices.openEditMenu)
        return 0;
    // The edit menu goes 17 pixels left of the button's right edge, its
    // bottom 35 pixels below the button's.
    const CiRect at = button->LocalToUlvraDesktop(button->LocalLocation());
    return gServices.openEditMenu(at.right - 17, at.bottom + 35);
}

// Plays the show and returns the player's result. It beeps while a dialog is open. The automatic
// menu bar is off during the show and comes back on afterwards, whatever the result.
long CFilmstrip::PressProjector()
{
    CloseMenus();
    if (OpenDialogState() != kNoDialogOpen) {
        UlvraBeep_();
        return 0;
    }
    CAppl* appl = CAppl::Appl();
    CNanoFilmstrip* small = SmallStrip();
    if (appl)
        appl->SetAutoMenuBar(0);
    auto play = FilmstripPlaybackServices().playCurrentShow;
    // The loop setting is the small strip's; without a small strip the show does not loop. Without
    // the service the press succeeds and plays nothing.
    const long result = play ? play(small && small->loop, false) : 0L;
    // Lack of memory is the one error the user is told about here; others are just returned.
    if (result == kUlvraErrOutOfMemory && appl)
        if (const char* text = AppString(kNoMemoryText))
            appl->NotifyError(const_cast<char*>(text));
    if (appl)
        appl->SetAutoMenuBar(1);
    return result;
}

// ---- clicks and the selection ----------------------------------------------------------------------------

void CFilmstrip::UnmarkAll()
{
    // The same work as ClearSelection(true): the marks, the anchor and the shared highlight all
    // go, and both strips redraw the slides that changed.
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i) {
            CSeqElement* slide = (*sequence)[i];
            if (!slide || slide->state == CSeqElement::kPlain)
                continue;
            slide->state = CSeqElement::kPlain;
            RedrawSlideEverywhere(slide);
        }
    anchor = -1;
    gHighlighted = nullptr;
    gHighlightWasSelected = false;
}

long CFilmstrip::OnBackgroundClick(CElement* element, CElement*& out, const C2iVector&, CPlatformData&)
{
    out = element;
    CAppl* appl = CAppl::Appl();
    // With Shift down the user is extending a selection, so a click beside the slides does not
    // throw it away.
    if (appl && appl->ShiftDown())
        return 0;
    UnmarkAll();
    return 0;
}

// Marks or unmarks one slide for a Control click. A slide not yet kCurrent becomes so and a
// kCurrent one turns plain. The highlighted slide is the exception: its mark may come from the
// highlight alone, so the click counts as selecting it and it keeps the mark when the highlight
// moves on.
long CFilmstrip::ToggleSlideSelection(CSeqElement* slide)
{
    if (!slide)
        return 0;
    if (slide->state != CSeqElement::kCurrent) {
        slide->state = CSeqElement::kCurrent;
    } else if (slide == gHighlighted) {
        gHighlightWasSelected = true;
        return 0;
    } else {
        slide->state = CSeqElement::kPlain;
    }
    RedrawSlideEverywhere(slide);
    return 0;
}

// Marks the run of slides between the small strip's current slide and the clicked one and unmarks
// the rest. With the current slide at 3 a click on 6 marks 3 to 6, and a click on 1 then marks 1
// to 3. Without a small strip the run is the clicked slide alone.
long CFilmstrip::ExtendSelection(CElement* pressed)
{
    if (!pressed || !sequence)
        return 0;
    const long clicked = CellSlideIndex(pressed->Parent());
    // One place past the last slide can still be clicked, which is where the next slide goes;
    // blanks further on cannot.
    if (clicked >= long(sequence->Count()) || clicked > LastSlideIndex() + 1)
        return 0;
    CNanoFilmstrip* small = SmallStrip();
    const long a = small ? small->CurrentIndex() : clicked;
    anchor = a;
    const long lo = std::min(a, clicked);
    const long hi = std::max(a, clicked);
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        CSeqElement* slide = (*sequence)[i];
        if (!slide)
            continue;
        const bool inside = long(i) >= lo && long(i) <= hi;
        if (inside) {
            if (slide->state != CSeqElement::kCurrent) {
                slide->state = CSeqElement::kCurrent;
                RedrawSlideEverywhere(slide);
            } else if (slide == gHighlighted) {
                gHighlightWasSelected = true;
            }
        } else if (slide == gHighlighted) {
            // The highlighted slide keeps its mark for now, but it is no longer part of the
            // selection and turns plain when the highlight leaves it.
            gHighlightWasSelected = false;
        } else if (slide->state != CSeqElement::kPlain) {
            slide->state = CSeqElement::kPlain;
            RedrawSlideEverywhere(slide);
        }
    }
    return 0;
}

// Sorts a click by its keys: Shift extends the run, Control toggles the one slide, and a plain
// click makes the slide current. Blanks beyond the first after the last slide are ignored with
// Control and give an error on a plain click.
long CFilmstrip::ClickSlide(CElement* pressed)
{
    if (OpenDialogState() != kNoDialogOpen || !pressed || !sequence)
        return 0;
    const long clicked = CellSlideIndex(pressed->Parent());
    const long count = long(sequence->Count());
    const long last = LastSlideIndex();
    CAppl* appl = CAppl::Appl();
    if (appl && appl->ShiftDown())
        return ExtendSelection(pressed);
    if (appl && appl->ControlDown()) {
        if (clicked >= 0 && clicked < count && clicked <= last + 1) {
            anchor = clicked;
            ToggleSlideSelection((*sequence)[static_cast<unsigned long>(clicked)]);
        }
        return 0;
    }
    if (clicked < 0 || clicked >= count || clicked > last + 1)
        return kUlvraErrNotFound;
    CSeqElement* slide = (*sequence)[static_cast<unsigned long>(clicked)];
    // A plain click on a marked slide keeps the other marks, so a selection of several slides
    // survives it. A click on an unmarked slide clears them all first.
    if (slide && slide->state == CSeqElement::kCurrent) {
        // The clicked slide stays selected, whatever the highlight was.
        if (gHighlighted && !gHighlightWasSelected && gHighlighted != slide) {
            gHighlighted->state = CSeqElement::kPlain;
            RedrawSlideEverywhere(gHighlighted);
            gHighlighted = nullptr;
        }
    } else {
        UnmarkAll();
    }
    const long room = CurrentRoomIndex();
    // In these two rooms the small strip goes to the slide and the previews follow; elsewhere a
    // click changes the marks alone.
    if (room == kSortRoomIndex || room == kEditRoomIndex) {
        if (CNanoFilmstrip* small = SmallStrip())
            small->GoToSlide(clicked);
        PostPreviewRefresh();
    }
    return 0;
}

// ---- pressing and dragging a thumbnail -------------------------------------------------------------------

bool CFilmstrip::MakeDragImage(CSeqElement* slide)
{
    // The picture under the pointer gets the size of a thumbnail in the strip, taken from the left
    // frame or else from cell 0.
    CElement* sized = leftThumb ? leftThumb : ThumbOf(CellAt(0));
    CImage* thumbnail = slide ? slide->Thumbnail() : nullptr;
    if (!sized || !thumbnail || !dragElement)
        return false;
    const CiRect at = sized->Location();
    CAppl* appl = CAppl::Appl();
    auto* image = new CImage(CImCreation(appl ? appl->SpoolEnv() : nullptr,
                                         static_cast<unsigned long>(std::max(1L, long(at.Width()))),
                                         static_cast<unsigned long>(std::max(1L, long(at.Height())))));
    if (!image || !image->IsValid()) {
        delete image;
        return false;
    }
    {
        // The thumbnail's pixels must be held while they are read. The flip applies the slide's
        // orientation, so that the dragged picture looks like the one in the cell.
        CHolder held(thumbnail);
        if (held.IsHeld()) {
            CImFlip flip;
            flip.TransformInto(image, thumbnail, SlideBlankColour(), &slide->orientation, nullptr);
        }
    }
    dragElement->SetImage(image, 0, 1, 1, 1, 1);
    dragElement->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
    return true;
}

void CFilmstrip::PlaceDragElement(long left)
{
    if (!dragElement)
        return;
    const CiRect at = dragElement->Location();
    // The positioner's offset and the element's location both get the new left edge, so that the
    // two agree. The vertical values are kept: the picture slides along the strip and does not
    // leave it.
    if (CPositioner* positioner = dragElement->Positioner())
        positioner->SetOffset(C2Vector(float(left), positioner->Offset().y));
    dragElement->SetLocation(C2iVector(left, at.top), 0);
}

// Tells a click from a drag and carries the drag through to the moved slide. A dialog stops it
// with a beep. The steps are: wait, save the order for undo, follow the pointer in DragThumbnail,
// then let MoveSlide put the slide where the last marker was.
long CFilmstrip::OnThumbPress(CElement* thumb, CElement*& out, const C2iVector& point, CPlatformData&)
{
    out = thumb;
    if (OpenDialogState() != kNoDialogOpen) {
        UlvraBeep_();
        return 0;
    }
    CloseMenus();
    if (gServices.deselectPebbles)
        gServices.deselectPebbles();
    if (gServices.hidePebbleSizer)
        gServices.hidePebbleSizer();
    CAppl* appl = CAppl::Appl();
    CTimer wait;
    wait.DelayMilliSeconds(kPressDelay);
    // The button is looked at again after 300 milliseconds: released by then means a click, still
    // down means a drag.
    if (!appl || !appl->ButtonDown())
        return ClickSlide(thumb);

    CElement* cell = thumb ? thumb->Parent() : nullptr;
    const long index = CellSlideIndex(cell);
    if (!cell || !sequence || index < 0 || index >= long(sequence->Count()))
        return 0;
    CSeqElement* slide = (*sequence)[static_cast<unsigned long>(index)];
    // A blank slide has no link and cannot be dragged.
    if (!slide || !slide->ImLink() || !slide->Thumbnail() || !dragElement || !dragElement->IsValid())
        return 0;
    dragElement->Hide(0);

    CNanoFilmstrip* small = SmallStrip();
    // The undo belongs to the small strip when there is one, whichever strip was pressed: its
    // SwapUndoCopy hands the swapped tables on to the big strip.
    CFilmstrip* owner = small ? static_cast<CFilmstrip*>(small) : this;
    if (CZavideza* zav = CZavideza::Appl())
        RecordUndoAction(zav->UndoData(), "", kReorderUndoType, &ReorderUndoProc, &ReorderUndoFreeProc,
                         reinterpret_cast<intptr_t>(owner));
    // Saved after the action is recorded: should recording release an earlier reorder of this
    // strip, FreeUndoCopy empties the undo copy, and an order saved before that would be lost.
    owner->SaveOrderForUndo();
    slide->dragged = 1;
    RedrawSlideEverywhere(slide);
    if (!MakeDragImage(slide)) {
        slide->dragged = 0;
        RedrawSlideEverywhere(slide);
        return 0;
    }

    const C2iVector start = thumb->LocalToUlvraDesktop(point);
    // Over the pressed cell's thumbnail, in the drag element's parent.
    CElement* dragParent = dragElement->Parent();
    // The thumbnail's corner goes by way of the desktop into the coordinates of the drag element's
    // parent, so the picture starts exactly over the cell that was pressed.
    const C2iVector thumbAt = thumb->LocalToUlvraDesktop(C2iVector(0, 0));
    PlaceDragElement(dragParent ? dragParent->UlvraDesktopToLocal(thumbAt).x : thumbAt.x);
    dragElement->SetPriority(kDragPriority, 0);

    long dropIndex = -1;
    DragThumbnail(&dropIndex, dragElement, start);
    // dropIndex counts gaps in the window: 0 is left of the first cell and i + 1 is right of cell
    // i. With windowStart 3, the gap after cell 2 is 3 and the target 6. A target equal to index
    // is the gap in front of the slide itself, so nothing moves. windowStart is read after the
    // drag, which may have scrolled.
    long target = windowStart + dropIndex;
    if (dropIndex >= 0 && target != index)
        MoveSlide(&target, index);

    slide->dragged = 0;
    dragElement->Hide(0);
    if (small)
        small->Invalidate();
    if (gBigStrip)
        gBigStrip->Invalidate();
    if (static_cast<CFilmstrip*>(small) != this)
        refreshPending = true;
    // MoveSlide has corrected target to the place where the slide ended up, so the indicator goes
    // to the dragged slide.
    if (small && dropIndex >= 0 && target != small->CurrentIndex())
        small->MoveIndicator(target);
    PostPreviewRefresh();
    if (LastSlideIndex() > 0)
        owner->modified = true;
    return 0;
}

// Follows the pointer in a loop of its own until the button is released and reports the gap of the
// last marker, or -1 when there was none or the pointer hardly moved.
long CFilmstrip::DragThumbnail(long* dropIndex, CImElement* drag, const C2iVector& start)
{
    long unusedIndex = -1;
    long& found = dropIndex ? *dropIndex : unusedIndex;
    found = -1;
    CAppl* appl = CAppl::Appl();
    if (!appl || !drag)
        return 0;
    CElement* dragParent = drag->Parent();
    const long startX = drag->Location().left;
    const long last = LastSlideIndex();
    float delay = kScrollDelay;
    bool moving = false;
    const bool big = IsBigStrip();
    CNanoFilmstrip* small = SmallStrip();

    appl->HidePointer();
    while (appl->ButtonDown()) {
        const C2iVector pointer = appl->PointerLoc();
        const long dx = pointer.x - start.x;
        const long dy = pointer.y - start.y;
        if (!moving) {
            const uint32_t squared = uint32_t(dx * dx + dy * dy);
            // Up to 5 pixels from the start do not count as a drag: 3 across and 4 down is exactly
            // 5 and still waits, 6 across starts it. Once started, coming back to the first point
            // does not stop it.
            if (long(CMath::isqrt_(squared, 0)) <= kDragThreshold)
                continue;
            moving = true;
            drag->Show(1);
            modified = true;
            if (small)
                small->modified = true;
            UnmarkAll();
        }
        // Computed from the start point and not from the last position, so rounding or a skipped
        // pointer event cannot add up to a drift.
        PlaceDragElement(startX + dx);

        // Near either end of the container the window scrolls under the
        // slide, faster the longer it stays there.
        const CiRect at = container && dragParent ? dragParent->Translate(drag->Location(), container)
                                                  : drag->Location();
        const long width = container ? container->Location().Width() : 0;
        if (at.left <= kScrollZoneLeft) {
            if (big)
                SetNumbersHidden(true, true);
            StepLeft();
            WaitMilliSeconds(delay);
            delay *= kScrollFactor;
        } else if (at.right > width - kScrollZoneRight) {
            if (big)
                SetNumbersHidden(true, true);
            if (static_cast<unsigned long>(last - windowStart) > static_cast<unsigned long>(long(CellCount()) - 2)) {
                StepRight();
                WaitMilliSeconds(delay);
                delay *= kScrollFactor;
            }
        } else {
            // Leaving the end zones sets the wait back to 500, so the next scroll starts slowly
            // again, and the numbers return.
            delay = kScrollDelay;
            if (big)
                SetNumbersHidden(false, true);
        }
        // Asked on each turn, after any step: the scroll puts other slides under the same cells,
        // so the gap has to be worked out afresh.
        ShowDropMarker(&found, C2iVector(start.x + dx, start.y + dy));
    }
    appl->ShowPointer();
    UpdateCounters();
    if (small)
        small->ScrollChanged();
    if (big) {
        SetNumbersHidden(false, true);
        RenumberCells();
    }
    HideDropMarkers();
    return 0;
}

long CFilmstrip::ShowDropMarker(long* dropIndex, const C2iVector& point)
{
    long unusedIndex = -1;
    long& found = dropIndex ? *dropIndex : unusedIndex;
    found = -1;
    CElement* glue = nullptr;
    if (long err = FindElementByPath(leftArrowBox, "huge left glue", &glue))
        return err;
    // Shown or hidden only on a change: a drag asks on every turn.
    if (InMarkerBand(glue, point)) {
        // Gap 0, in front of the first cell. Its marker is in the left arrow's box, not in a cell.
        found = 0;
        if (!glue->Shown())
            glue->Show(1);
    } else if (glue->Shown()) {
        glue->Hide(1);
    }
    const unsigned long count = sequence ? sequence->Count() : 0;
    unsigned long n = static_cast<unsigned long>(LastSlideIndex() - windowStart + 1);
    n = std::min(n, CellCount());
    // At the end of the sequence no marker goes after its last cell: the
    // slide would land past the sequence.
    if (windowStart >= MaxScroll() && n > 0)
        --n;
    for (unsigned long i = 0; i < n; ++i) {
        if (static_cast<unsigned long>(windowStart) + i >= count)
            break;
        CElement* marker = nullptr;
        if (long err = FindElementByPath((*cells)[i], "huge glue", &marker))
            return err;
        if (InMarkerBand(marker, point)) {
            // The marker stands at the right of its cell, so cell i stands for gap i + 1.
            found = long(i) + 1;
            if (!marker->Shown())
                marker->Show(1);
        } else if (marker->Shown()) {
            marker->Hide(1);
        }
    }
    return 0;
}

long CFilmstrip::HideDropMarkers()
{
    CElement* glue = nullptr;
    if (long err = FindElementByPath(leftArrowBox, "huge left glue", &glue))
        return err;
    glue->Hide(0);
    // Goes through all the cells: after a scroll, ShowDropMarker may look at fewer of them than
    // when a marker was shown.
    for (unsigned long i = 0; i < CellCount(); ++i)
        if (CElement* marker = (*cells)[i] ? (*cells)[i]->FindByPathName("huge glue") : nullptr)
            marker->Hide(0);
    return 0;
}

// Moves a slide to the gap given by *target and writes back the place it ended up in. Both indexes
// must lie inside the sequence; a wrong one leaves the sequence untouched. No slide is deleted,
// the pointers just change places.
long CFilmstrip::MoveSlide(long* target, long from)
{
    if (!target || !sequence)
        return kUlvraErrInvalidParameter;
    const long count = long(sequence->Count());
    // The drop markers never offer a place past the sequence; a caller
    // that does gets nothing moved.
    if (from < 0 || from >= count || *target < 0 || *target >= count)
        return kUlvraErrInvalidParameter;
    // Both pointers are taken before anything is removed, as the indexes shift afterwards.
    CSeqElement* moving = (*sequence)[static_cast<unsigned long>(from)];
    CSeqElement* displaced = (*sequence)[static_cast<unsigned long>(*target)];
    sequence->RemoveItems(static_cast<unsigned long>(from), 1);
    // Removing the slide moves the later ones down by one. From 2 to gap 6 the target becomes 5,
    // still in front of the slide that stood at 6; from 6 to gap 2 it stays 2.
    if (*target > from)
        *target -= 1;
    const auto at = static_cast<unsigned long>(*target);

    // A moment's gap where the slide lands.
    {
        // The blank lives on the stack, so it must be out of the sequence again before this block
        // ends. When it cannot be made or inserted, the pause is skipped and the move goes on.
        CSeqElement gap(nullptr);
        CSeqElement* blank = &gap;
        if (gap.IsValid() && sequence->InsertItems(at, &blank, 1)) {
            Invalidate();
            CTimer timer;
            timer.DelayTicks(kGapTicks);
            sequence->RemoveItems(at, 1);
        }
    }

    // The gap was in front of a slide with a link: the moved slide goes in there and pushes that
    // one up.
    if (displaced && displaced->ImLink()) {
        sequence->InsertItems(at, &moving, 1);
        return 0;
    }
    // Dropped among the blank slides: it takes the first blank's place and
    // that blank goes in front of the last slide, the length unchanged.
    sequence->RemoveItems(at, 1);
    sequence->InsertItems(at, &moving, 1);
    sequence->InsertItems(sequence->Count() - 1, &displaced, 1);
    return 0;
}

// ---- pebbles dropped on a strip ----------------------------------------------------------------------------

long CFilmstrip::OnDrop(CElement* receiver, CElement*& out, const C2iVector& point, CCFEntryParms& drop)
{
    // Other kinds of messages reach this handler as well; the cast gives null for them and they
    // are left alone.
    auto* record = dynamic_cast<CElDragRecord*>(&drop);
    if (!receiver || !receiver->Visible() || !record || !record->IsValid())
        return 0;
    if (record->Kind() != kPebbleDrag || record->Phase() != kDropPhase)
        return 0;
    const CiRect local = receiver->LocalLocation();
    // A drop on the right or bottom edge counts as outside. out is set after this test, so a drop
    // that is not taken leaves it as it was.
    if (point.x < local.left || point.x >= local.right || point.y < local.top || point.y >= local.bottom)
        return 0;
    out = receiver;
    return DropPebbles(drop);
}

long CFilmstrip::DropPebbles(CCFEntryParms& drop)
{
    CPointerBusy busy;
    CAppl* appl = CAppl::Appl();
    if (appl)
        appl->PointerHeart(0);
    CNanoFilmstrip* small = SmallStrip();
    modified = true;
    if (small)
        small->modified = true;
    // The service adds the slides; the record is used just to mark its items as accepted.
    if (gServices.addSelectedToShow)
        gServices.addSelectedToShow();
    if (auto* record = dynamic_cast<CElDragRecord*>(&drop))
        for (CElDragItem& item : record->Items())
            item.accepted = 1;
    Invalidate();
    // When the drop fell on the big strip, the small one still has to be redrawn; OnDropEnd does
    // that on finding this flag.
    if (static_cast<CFilmstrip*>(small) != this)
        refreshPending = true;
    if (small)
        small->SyncFilmstrip();
    return 0;
}

// Does the redraw of the small strip that a change left pending. The flag is cleared after the
// redraw alone, so without a usable small strip the request stays for a later call.
long CFilmstrip::OnDropEnd(CElement*, const C2iVector&)
{
    CNanoFilmstrip* small = SmallStrip();
    if (!refreshPending || !small || !small->IsValid())
        return 0;
    small->Invalidate();
    refreshPending = false;
    return 0;
}

// Puts what a pebble stands for into the sequence at index and reports how many slides came of it.
// A show file brings its own slides, a picture, movie or show page becomes one slide, and other
// kinds add none and still succeed. The strip counts as modified even when an error follows.
long CFilmstrip::InsertPebbleSlides(long* added, long index, CPebbleInfo* pebble, CImage* thumbnail, bool redraw)
{
    long unusedCount = 0;
    long& count = added ? *added : unusedCount;
    count = 0;
    modified = true;
    if (!pebble || !sequence)
        return kUlvraErrInvalidParameter;
    CNanoFilmstrip* small = SmallStrip();
    switch (pebble->kind) {
    case CPebbleInfo::kShowFile: {
        if (!small || !pebble->link)
            return kUlvraErrInvalidParameter;
        const unsigned long before = small->SlideCount();
        if (long err = small->LoadShowFile(pebble->link->FileSpec(), index))
            return err;
        // The loader gives no count, so it is taken from the slides with a link before and after:
        // 4 and then 9 make 5. Blanks do not count.
        count = long(small->SlideCount()) - long(before);
        break;
    }
    case CPebbleInfo::kPicture:
    case CPebbleInfo::kMovie:
    case CPebbleInfo::kShowPage: {
        CSeqElement* slide = nullptr;
        if (long err = NewBlankSlide(&slide))
            return err;
        // As in InsertSlide, a negative index or one past the end appends the slide.
        const unsigned long at = index < 0 || static_cast<unsigned long>(index) >= sequence->Count()
                                     ? sequence->Count()
                                     : static_cast<unsigned long>(index);
        if (!sequence->InsertItems(at, &slide, 1)) {
            DeleteSlide(slide);
            return kUlvraErrOutOfMemory;
        }
        refreshPending = true;
        slide->ClearPicture();
        slide->SetPicture(pebble->link, thumbnail);
        // Held by the sequence only: an undone insertion deletes it with
        // the undo copy.
        slide->undoHeld = 1;
        count = 1;
        break;
    }
    default:
        break;
    }
    refreshPending = true;
    // Several pebbles can be added with redraw off and the counters and numbers brought up to date
    // on the last one; the pending refresh is noted in any case.
    if (redraw) {
        UpdateCounters();
        if (small)
            small->ScrollChanged();
        if (IsBigStrip())
            RenumberCells();
    }
    return 0;
}
