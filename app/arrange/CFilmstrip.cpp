/*
 * Moves a window of cells over a table of slide pointers and keeps the marks, numbers, counters
 * and undo order that go with it. Both strips point at the same two tables, so slide changes are
 * redrawn through RedrawSlideEverywhere, and SwapUndoCopy hands its exchanged pointers to the big
 * strip too. The highlight, the hidden state of the numbers and the big strip pointer are
 * file-wide. SaveOrderForUndo copies the order; the undo record later swaps it back through
 * ReorderUndoProc or lets it go through ReorderUndoFreeProc. That record holds a strip's address,
 * so DropStripUndo comes before deleting the strip.
 */
#include "arrange/CFilmstrip.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

constexpr unsigned long kTableStep = 8;
// Enough for any 64-bit long: 19 digits, a sign and the closing zero take 21.
constexpr unsigned long kFrameNumberRoom = 32;
// Above the room's own elements.
constexpr long kStripsPriority = 8192;
constexpr float kHotOpacity = 0.6f;
constexpr float kColdOpacity = 0.3f;

// Set by SetFilmstrip and cleared by the destructor, so it does not point at a strip that is gone.
CFilmstrip* gBigStrip = nullptr;
// Borrowed from the sequence and written through later, so whoever deletes the slide must clear it
// first; DeleteSlide does that.
CSeqElement* gHighlighted = nullptr;
// Tells SetCurrentSlide whether the slide goes back to plain when the highlight leaves it.
bool gHighlightWasSelected = false;
bool gNumbersHidden = false;

CNanoFilmstrip* SmallStrip() { return GetNanoFilmstrip(); }

// The current slide counts as marked too, and a null entry does not.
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
    // With A, B, B, C in the table, A in the other one, and B alone of the rest carrying undoHeld,
    // B is deleted once and A and C are left alone.
    std::unordered_set<CSeqElement*> kept;
    if (other)
        for (unsigned long i = 0; i < other->Count(); ++i)
            kept.insert((*other)[i]);
    // A slide listed twice must be deleted once only: the insert succeeds just the first time. It
    // is tested last, so the set holds nothing but slides that really go.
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
    cells = new CDynTable<CImElement*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    cellImages = new CDynTable<CImage*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    // Both tables or nothing: otherwise undoCopy stays null, which turns SaveOrderForUndo and
    // FreeUndoCopy into calls that do nothing.
    if (cells && cells->IsValid() && cellImages && cellImages->IsValid()) {
        undoCopy = copy;
        valid = true;
    }
}

CFilmstrip::~CFilmstrip()
{
    // Unregistered first, so that redraws and swaps made through the other strip no longer reach
    // this one.
    if (gBigStrip == this)
        gBigStrip = nullptr;
    delete cells;
    // The images belong to the strip and go one by one. The cells are only pointers to elements,
    // so their table goes without them.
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
    // A slide that was made but is not valid goes as well, and the caller is left with null, never
    // with a half-made slide.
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

long CFilmstrip::InsertBlankSlides(unsigned long n)
{
    if (!sequence)
        return kUlvraErrOutOfMemory;
    // Inserting at i keeps the new slides together ahead of the old ones: two blanks put into A, B
    // give blank, blank, A, B.
    for (unsigned long i = 0; i < n; ++i) {
        CSeqElement* slide = nullptr;
        err_ = NewBlankSlide(&slide);
        // The insert is not tried when no slide was made. A slide the table refused has no owner
        // yet, so it is deleted here.
        if (!err_ && !sequence->InsertItems(i, &slide, 1)) {
            DeleteSlide(slide);
            err_ = kUlvraErrOutOfMemory;
        }
        if (err_)
            return err_;
        // Set on each turn, so the slides already in place are still drawn when a later one fails.
        refreshPending = true;
    }
    return 0;
}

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
    // Must run while the sequence still lists its slides: those in both tables are spared here and
    // deleted once by the loop below.
    FreeMarked(undoCopy, sequence);
    for (unsigned long i = 0; i < sequence->Count(); ++i)
        DeleteSlide((*sequence)[i]);
    sequence->RemoveAll();
    if (long err = InsertBlankSlides(kResetSlides))
        return err;
    refreshPending = true;
    return 0;
}

long CFilmstrip::InsertSlide(CImage* thumbnail, long index)
{
    if (!sequence)
        return kUlvraErrOutOfMemory;
    CSeqElement* slide = new CSeqElement(thumbnail);
    if (!slide || !slide->IsValid()) {
        delete slide;
        return kUlvraErrOutOfMemory;
    }
    // With five slides, an index of -1, 5 or 9 appends at 5, while 2 inserts before the third
    // slide.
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

// Blank slides are entries without an image link, so this can be less than the length of the
// sequence.
unsigned long CFilmstrip::SlideCount() const
{
    unsigned long n = 0;
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i)
            if ((*sequence)[i] && (*sequence)[i]->ImLink())
                ++n;
    return n;
}

long CFilmstrip::LastSlideIndex() const
{
    if (!sequence)
        return -1;
    // The index is tested and then lowered, which suits an unsigned counter: three slides are
    // visited as 2, 1, 0, and an empty sequence not at all.
    for (unsigned long i = sequence->Count(); i-- > 0;)
        if ((*sequence)[i] && (*sequence)[i]->ImLink())
            return long(i);
    return -1;
}

long CFilmstrip::FirstSelectedIndex() const
{
    if (!sequence)
        return -1;
    for (unsigned long i = 0; i < sequence->Count(); ++i)
        if (IsMarked((*sequence)[i]))
            return long(i);
    return -1;
}

long CFilmstrip::CellSlideIndex(CElement* cell) const
{
    // With the window at 10, cell 3 shows slide 13. Without a cell the answer is the first slide
    // in the window.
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
    auto* thumb = reinterpret_cast<CElement*>(cell->UserData(2));
    return thumb ? thumb : cell;
}

void CFilmstrip::RedrawThumbs()
{
    for (unsigned long i = 0; i < CellCount(); ++i)
        if (CElement* thumb = ThumbOf((*cells)[i]))
            thumb->Invalidated(1);
}

long CFilmstrip::RedrawSlide(CSeqElement* slide)
{
    if (!sequence)
        return 0;
    // The walk goes on after a match, since the same slide may be listed more than once in the
    // window.
    for (unsigned long i = 0; i < CellCount(); ++i) {
        const unsigned long index = static_cast<unsigned long>(windowStart) + i;
        // The window can have more cells than there are slides left, and those cells have no entry
        // to compare.
        if (index >= sequence->Count())
            break;
        if ((*sequence)[index] == slide)
            if (CElement* thumb = ThumbOf((*cells)[i]))
                thumb->Invalidated(1);
    }
    return 0;
}

long CFilmstrip::RedrawCell(long index)
{
    // With the window at 10 and seven cells, slide 12 is cell 2, and slide 17 would be cell 7,
    // which is outside.
    const long cell = index - windowStart;
    if (cell < 0 || static_cast<unsigned long>(cell) >= CellCount())
        return 0;
    if (CElement* thumb = ThumbOf((*cells)[static_cast<unsigned long>(cell)]))
        thumb->Invalidated(1);
    return 0;
}

void CFilmstrip::RedrawSlideEverywhere(CSeqElement* slide)
{
    if (CFilmstrip* small = SmallStrip())
        small->RedrawSlide(slide);
    // The second test keeps a strip that is registered as both from being redrawn twice.
    if (gBigStrip && gBigStrip != SmallStrip())
        gBigStrip->RedrawSlide(slide);
}

// ---- the window -----------------------------------------------------------------------------

long CFilmstrip::MaxScroll() const
{
    const long count = sequence ? long(sequence->Count()) : 0;
    // Signed on purpose: 40 slides in 7 cells give 33, but 5 slides give -2, which becomes 0.
    const long most = count - long(CellCount());
    return most > 0 ? most : 0;
}

long CFilmstrip::ScrollLeft(long n)
{
    windowStart -= n;
    if (windowStart < 0)
        windowStart = 0;
    if (IsBigStrip()) {
        UpdateCounters();
        RenumberCells();
    }
    // The small strip is told even when the big one was scrolled; the call is virtual and lands in
    // its own version if it has one.
    if (CFilmstrip* small = SmallStrip())
        small->ScrollChanged();
    RedrawThumbs();
    return 0;
}

long CFilmstrip::ScrollRight(long n)
{
    // The limit is tested before the move: with a limit of 33, a step of one from 32 ends at 33
    // and the next call does nothing.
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

long CFilmstrip::ScrollTo(long start)
{
    if (start == windowStart)
        return 0;
    const long most = MaxScroll();
    // With a limit of 33, a start of 50 becomes 33 and a start of -4 becomes 0.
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

// Both notifications do nothing here; they are virtual so that a derived strip can rebuild or
// follow.
long CFilmstrip::UpdateThumbnails(long) { return 0; }

long CFilmstrip::ScrollChanged() { return 0; }

// ---- numbers and counters ----------------------------------------------------------------------

long CFilmstrip::SetFrameNumber(CElement* cell, bool redraw)
{
    if (gNumbersHidden || !cell)
        return 0;
    auto* text = reinterpret_cast<CTxElement*>(cell->UserData(3));
    // The slot in the cell is the quick way to the text; the search by name is for cells where it
    // is empty.
    if (!text)
        text = dynamic_cast<CTxElement*>(cell->FindByPathName("frame number"));
    if (!text)
        return kUlvraErrUnexpectedType;
    char number[kFrameNumberRoom];
    // Shown counting from one: with the window at 10, cell 3 reads 14.
    std::snprintf(number, sizeof number, "%ld", windowStart + long(cell->UserData(0)) + 1);
    // A number that has not changed costs no text update and no redraw.
    if (text->Text() == number)
        return 0;
    SetText(text, number, redraw);
    return 0;
}

long CFilmstrip::SetNumbersHidden(bool hidden, bool redraw)
{
    if (gNumbersHidden == hidden)
        return 0;
    gNumbersHidden = hidden;
    // SetFrameNumber does nothing while the numbers are hidden, so they may be out of date by now.
    // The flag has to be down before this call, or it would be skipped again.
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

long CFilmstrip::UpdateCounters()
{
    char number[kFrameNumberRoom];
    if (leftCounter) {
        // The window start is also the number of slides to the left of it, blank ones included.
        std::snprintf(number, sizeof number, "%ld", windowStart);
        SetText(leftCounter, number, true);
    }
    if (rightCounter) {
        // Blank slides at the end are not counted. With the last picture at 20, seven cells and
        // the window at 10, this is 3, shown as 4: slides 17 to 20. A negative value means nothing
        // follows, and 0 is shown.
        const long after = LastSlideIndex() - long(CellCount()) - windowStart;
        std::snprintf(number, sizeof number, "%ld", after < 0 ? 0 : after + 1);
        SetText(rightCounter, number, true);
    }
    return 0;
}

// ---- the selection -----------------------------------------------------------------------------------

CSeqElement* CFilmstrip::HighlightedSlide() { return gHighlighted; }

bool CFilmstrip::HighlightWasSelected() { return gHighlightWasSelected; }

long CFilmstrip::ClearSelection(bool redraw)
{
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i) {
            CSeqElement* slide = (*sequence)[i];
            // Slides that are plain already are passed over, so only real changes are redrawn.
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

long CFilmstrip::SetCurrentSlide(long index)
{
    // Only a highlight on a slide that was plain is taken back. One that was marked before stays
    // kCurrent, which IsMarked still counts as part of the selection.
    if (gHighlighted && !gHighlightWasSelected) {
        gHighlighted->state = CSeqElement::kPlain;
        RedrawSlideEverywhere(gHighlighted);
        gHighlighted = nullptr;
    }
    if (sequence && index >= 0 && static_cast<unsigned long>(index) < sequence->Count()) {
        CSeqElement* slide = (*sequence)[static_cast<unsigned long>(index)];
        gHighlighted = slide;
        // Read before the state is overwritten: kCurrent is itself a mark, so afterwards the
        // answer would always be true.
        gHighlightWasSelected = IsMarked(slide);
        if (slide) {
            slide->state = CSeqElement::kCurrent;
            RedrawSlideEverywhere(slide);
        }
    }
    long cell = index - windowStart;
    // The slide may be highlighted while outside the window; then no cell is, and -1 stands for
    // that.
    if (index < 0 || cell < 0 || static_cast<unsigned long>(cell) >= CellCount())
        cell = -1;
    if (cell == highlightedCell)
        return 0;
    // The number of cells may have changed since the index was stored, so it is checked again.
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
    // The old copy is settled against the present sequence before it is refilled; slides that are
    // still in use are kept.
    FreeMarked(undoCopy, sequence);
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        CSeqElement* slide = (*sequence)[i];
        // A slide in the sequence starts unmarked. FreeMarked deletes only slides whose undoHeld
        // was set after this, and only when the other table lacks them.
        if (slide)
            slide->undoHeld = 0;
        // A copy that cannot grow misses that slide: the undo then loses it
        // from the order, never a slide itself.
        undoCopy->AddItems(&slide, 1);
    }
    return 0;
}

long CFilmstrip::FreeUndoCopy()
{
    FreeMarked(undoCopy, sequence);
    return 0;
}

long CFilmstrip::SwapUndoCopy()
{
    // Only the pointers change places, so the same call serves undo and redo: a second one
    // restores the first state.
    CSequence* swapped = sequence;
    sequence = undoCopy;
    undoCopy = swapped;
    // The big strip has its own pointers to the two tables. Left as they were, it would show the
    // order just undone.
    if (gBigStrip && gBigStrip != this) {
        gBigStrip->sequence = sequence;
        gBigStrip->undoCopy = undoCopy;
    }
    UpdateThumbnails(0);
    refreshPending = true;
    const long last = LastSlideIndex();
    CNanoFilmstrip* small = SmallStrip();
    if (small == this) {
        // The order now in force may be shorter, so an indicator beyond its last picture is
        // brought back to it.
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

void ReorderUndoProc(CUndoData* record)
{
    if (!record)
        return;
    if (auto* strip = reinterpret_cast<CFilmstrip*>(record->data[0]))
        strip->SwapUndoCopy();
    // Read before either flag is written, since both new values depend on it: a record that could
    // be undone can now be redone, and the other way round.
    const bool undoing = record->canUndo != 0;
    record->canUndo = undoing ? 0 : 1;
    record->canRedo = undoing ? 1 : 0;
}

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
    // Remembered before hiding, as the strips are hidden during the move and are to look the same
    // afterwards.
    const bool shown = strips->Shown();
    if (shown)
        strips->Hide(0);
    // Here the element is detached and not deleted: it is added to the new room below.
    if (parent)
        if (long err = parent->DestroyDescendent(strips, 0, 0))
            return err;
    if (shown)
        strips->Show(0);
    CAppl* appl = CAppl::Appl();
    return room->AddDescendent(strips, kStripsPriority, 0, nullptr,
                               CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr));
}

long CFilmstrip::ShowAnimated(bool redraw, bool)
{
    if (!strips || strips->Shown())
        return 0;
    return strips->Show(redraw ? 1 : 0);
}

long CFilmstrip::HideAnimated(bool redraw, bool)
{
    if (!strips || !strips->Shown())
        return 0;
    return strips->Hide(redraw ? 1 : 0);
}

void SetArrowOpacity(CImElement* arrow, const C2iVector& pointer, bool active)
{
    if (!arrow)
        return;
    const CiRect r = arrow->LocalLocation();
    // The left and top edges are inside, the right and bottom ones outside: an arrow from 0 to 10
    // takes pointer positions 0 to 9.
    const bool inside = pointer.x >= r.left && pointer.x < r.right && pointer.y >= r.top && pointer.y < r.bottom;
    CAppl* appl = CAppl::Appl();
    const bool hot = active && inside && appl && appl->CanActivate(0);
    const float opacity = hot ? kHotOpacity : kColdOpacity;
    if (arrow->ImOpacity() != opacity)
        arrow->SetImOpacity(opacity, 1);
}

// ---- the big strip and the geometry ---------------------------------------------------------------------

CFilmstrip* GetFilmstrip() { return gBigStrip; }

void SetFilmstrip(CFilmstrip* strip) { gBigStrip = strip; }

void DeleteFilmstrip()
{
    CFilmstrip* strip = gBigStrip;
    // Done while the strip still exists, because dropping the record may call back into it through
    // the address it keeps.
    DropStripUndo(strip);
    gBigStrip = nullptr;
    delete strip;
}

void DropStripUndo(CFilmstrip* strip)
{
    CZavideza* appl = CZavideza::Appl();
    if (!strip || !appl)
        return;
    CUndoData& record = appl->UndoData();
    // Either procedure marks the record as a reorder. The first data word must also be this strip,
    // so another strip's reorder or a different action stays undoable.
    const bool reorder = record.undo == &ReorderUndoProc || record.release == &ReorderUndoFreeProc;
    if (reorder && record.data[0] == reinterpret_cast<intptr_t>(strip))
        DropUndoAction(record, CUndoData::kRoomSwitch);
}

void ComputeFilmstripCells(long consoleWidth, long* cellCount, long* pitch, long* leftMargin, long* rightMargin,
                           long* width)
{
    // A console of 1120 leaves 780, which is 8 whole cells, made 7 below; the width is then 7 x 96
    // + 316 = 988. The 340 taken off equals the two margins of 170.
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
