/*
 * Runs the operations on the pebbles held as children of one container: selection, sorting,
 * insertion into the show, deletion, stored arrangements and gathering on a spiral. Loops go over
 * the container's children by index and pass over those that are not valid image elements. The
 * selected count lives on the container itself, so the static undo procedures can update it from
 * the undo slot alone. One pebble list is shared by the sort and delete records, so a new record
 * must be installed before the list is filled: replacing the old record empties it. Slides go into
 * the small strip, and the big strip is then refreshed from it.
 */
#include "arrange/CPebbleSysOps.h"

#include "document/CFilmstrip.h"
#include "arrange/CPebbleNet.h"
#include "arrange/CSorting.h"
#include "arrange/PebbleCreation.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Not owned: SetPebbleSysOps only swaps the pointer, and the destructor clears it when the object
// that goes is the installed one.
CPebbleSysOps* gOps = nullptr;

CImElement* AsPebble(CElement* element)
{
    if (!element || !element->IsValid())
        return nullptr;
    return dynamic_cast<CImElement*>(element);
}

// Any nonzero state counts as selected here, while deletion and UpdateSelectedCount look for
// exactly state 1.
bool InGroup(const CElement* pebble, unsigned char selected)
{
    return (pebble->State0() != 0) == (selected != 0);
}

void Heart()
{
    if (CAppl* appl = CAppl::Appl())
        appl->PointerHeart(1);
}

// Null when there is no application object; callers then do their work without an undo record.
CUndoData* UndoSlot()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? &appl->UndoData() : nullptr;
}

// The selected count is kept in the container's user data 3. A null container reads as 0, and
// writing to it does nothing.
long CountOf(const CElement* container) { return container ? long(container->UserData(3)) : 0; }
void SetCountOf(CElement* container, long n)
{
    if (container)
        container->SetUserData(3, n);
}

// The big strip's window, cells and counters brought to the show.
void RefreshBigStrip(bool sync)
{
    CFilmstrip* big = GetFilmstrip();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // When the big strip and the show are the same object there is no second strip to bring up to
    // date.
    if (!big || !big->IsValid() || static_cast<CFilmstrip*>(show) == big)
        return;
    if (sync && show) {
        show->SyncFilmstrip();
        big->SetCurrentSlide(show->CurrentIndex());
    }
    big->Invalidate();
    big->UpdateCounters();
}

// Plain functions, because the film strips' services are function pointers without an object. Both
// return 0 when no instance is installed.
long DeselectPebblesService() { return gOps ? gOps->SelectAll(0) : 0; }
long AddSelectedToShowService() { return gOps ? gOps->AddSelectedToShow() : 0; }

}  // namespace

CPebbleSysOps* GetPebbleSysOps() { return gOps; }

void SetPebbleSysOps(CPebbleSysOps* ops)
{
    gOps = ops;
    CFilmstripServices& services = FilmstripServices();
    services.deselectPebbles = ops ? &DeselectPebblesService : nullptr;
    services.addSelectedToShow = ops ? &AddSelectedToShowService : nullptr;
}

// The anchor is a fraction of the parent: in a parent 800 wide, fractionX 0.25 and offsetX 80 give
// 80 / 800 + 0.25 = 0.35. Without a parent, or with one of zero size, the offset is dropped
// instead of divided by zero. The positioner must be set before SetLocation, whose result is
// returned.
long SetPebbleAnchor(CElement* element, float fractionX, float fractionY, float offsetX, float offsetY,
                     unsigned char redraw)
{
    if (!element)
        return kUlvraErrInvalidParameter;
    const CElement* parent = element->Parent();
    const float w = parent ? float(parent->Location().Width()) : 0.0f;
    const float h = parent ? float(parent->Location().Height()) : 0.0f;
    CPositioner p = PebblePositioner(element);
    p.SetAnchor(C2Vector((w != 0 ? offsetX / w : 0.0f) + fractionX, (h != 0 ? offsetY / h : 0.0f) + fractionY));
    element->SetPositioner(p);
    return element->SetLocation(element->Location().TopLeft(), redraw);
}

long UpdateSelectedCount(long n)
{
    CTxElement* container = SharedPebbleContainer();
    if (!container)
        return kUlvraErrNotFound;
    // The count is stored only after the whole walk, so a null child returns an error and leaves
    // the old count standing.
    if (n == -1) {
        n = 0;
        for (long i = 0; i < container->DescendentCount(); ++i) {
            CElement* child = container->Descendent(i);
            if (!child)
                return kUlvraErrNotFound;
            n += child->State0() == 1 ? 1 : 0;
        }
    }
    SetSharedSelectedCount(n);
    return kUlvraNoError;
}

CPebbleSysOps::CPebbleSysOps(CTxElement* container) : container(container)
{
    // Made before the container is checked, so that the list exists, and can be deleted, even for
    // an object that stays invalid.
    list = new CList(CDynParms(16, 16, 1.0f));
    if (!container || !container->IsValid())
        return;
    valid = 1;
}

CPebbleSysOps::~CPebbleSysOps()
{
    // The slot would otherwise call into a gone object or a gone list.
    DropOwnUndoRecord();
    if (gOps == this)
        SetPebbleSysOps(nullptr);
    delete list;
    valid = 0;
}

void CPebbleSysOps::DropOwnUndoRecord()
{
    CUndoData* slot = UndoSlot();
    if (!slot)
        return;
    // A sort record carries this object in data[0]. A delete record carries the container there
    // and the list in data[1], so each kind is recognised by a different field. Records of other
    // owners are left alone.
    const bool sortRecord = slot->undo == &UndoSortPebbles && slot->data[0] == reinterpret_cast<intptr_t>(this);
    const bool deleteRecord = (slot->undo == &UndoDeletePebbles || slot->undo == &RedoDeletePebbles) &&
                              slot->data[1] == reinterpret_cast<intptr_t>(list);
    if (sortRecord || deleteRecord)
        DropUndoAction(*slot, CUndoData::kNothing);
}

void CPebbleSysOps::SetLayoutArea(float top, float left, float bottom, float right)
{
    layoutArea[0] = top;
    layoutArea[1] = left;
    layoutArea[2] = bottom;
    layoutArea[3] = right;
}

// The fractions are scaled by the container's local size and cut to whole units: a top of 0.25 in
// a container 600 high starts 150 below its top edge, and a bottom of 1 ends at 600.
CiRect CPebbleSysOps::LayoutArea() const
{
    const CiRect whole = container ? container->LocalLocation() : CiRect();
    const float w = float(whole.Width()), h = float(whole.Height());
    return CiRect(whole.top + long(layoutArea[0] * h), whole.left + long(layoutArea[1] * w),
                  whole.top + long(layoutArea[2] * h), whole.left + long(layoutArea[3] * w));
}

// Zero for an invalid object or a null container. The loops rely on this, because Pebble uses the
// container without testing it.
long CPebbleSysOps::ChildCount() const { return valid && container ? container->DescendentCount() : 0; }
CImElement* CPebbleSysOps::Pebble(long i) const { return AsPebble(container->Descendent(i)); }
long CPebbleSysOps::Count() const { return CountOf(container); }
void CPebbleSysOps::SetCount(long n) { SetCountOf(container, n); }

long CPebbleSysOps::SetPebbleMarks(unsigned char value, unsigned char onlySelected)
{
    if (!valid)
        return kUlvraErrOutOfMemory;
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || (onlySelected && pebble->State0() == 0))
            continue;
        pebble->SetMark(value);
        pebble->Invalidated(1);
    }
    return kUlvraNoError;
}

// The range only widens and is not reset between calls. From the starting values, priorities 5, -3
// and 9 give lowest 1, because of the floor, and highest 9.
long CPebbleSysOps::ScanPriorities()
{
    if (!valid)
        return kUlvraErrOutOfMemory;
    for (long i = 0; i < ChildCount(); ++i) {
        if (CImElement* pebble = Pebble(i)) {
            const long p = pebble->Priority();
            lowest = std::max(1L, std::min(lowest, p));
            highest = std::max(highest, p);
        }
    }
    return kUlvraNoError;
}

long CPebbleSysOps::SelectAll(long flag)
{
    if (!valid)
        return kUlvraNoError;
    CiRect changed;
    bool any = false;
    const long n = ChildCount();
    for (long i = 0; i < n; ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble)
            continue;
        // The states change without a redraw of their own; the joined area of the pebbles is
        // invalidated once after the loop.
        pebble->SetState0(flag != 0 ? 1 : 0, 0);
        const CiRect at = pebble->PhLocation();
        // The first rectangle replaces the empty start instead of being joined to it, so the
        // default rectangle never takes part in the union.
        changed = any ? CiRect::Union(changed, at) : at;
        any = true;
    }
    SetCount(flag != 0 ? n : 0);
    if (any)
        container->Invalidated(changed, 1);
    return kUlvraNoError;
}

long CPebbleSysOps::SetSelected(CElement* pebble, long flag)
{
    if (!pebble)
        return kUlvraErrOutOfMemory;
    // The count moves only when the state really changes, so selecting a pebble twice counts it
    // once, and it does not fall below zero.
    const bool was = pebble->State0() != 0;
    pebble->SetState0(flag != 0 ? 1 : 0, 1);
    if (flag != 0 && !was)
        SetCount(Count() + 1);
    else if (flag == 0 && was && Count() > 0)
        SetCount(Count() - 1);
    return kUlvraNoError;
}

long CPebbleSysOps::InvertSelection()
{
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble)
            continue;
        if (pebble->State0() == 0) {
            pebble->SetState0(1, 1);
            // The count is stepped pebble by pebble along with the states. A pebble in a state
            // other than 0 or 1 is left as it is.
            SetCount(Count() + 1);
        } else if (pebble->State0() == 1) {
            pebble->SetState0(0, 1);
            if (Count() != 0)
                SetCount(Count() - 1);
        }
        Heart();
    }
    return kUlvraNoError;
}

long CPebbleSysOps::MinPriority(unsigned char selected) { return ExtremePriority(selected, false); }

long CPebbleSysOps::MaxPriority(unsigned char selected) { return ExtremePriority(selected, true); }

long CPebbleSysOps::ExtremePriority(unsigned char selected, bool highest)
{
    bool any = false;
    long m = 0;
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || !InGroup(pebble, selected))
            continue;
        const long p = pebble->Priority();
        // The first pebble of the group sets the start value, so negative priorities come out
        // right; the 0 is returned only for an empty group or as a true extreme.
        m = !any ? p : highest ? std::max(m, p) : std::min(m, p);
        any = true;
    }
    return m;
}

long CPebbleSysOps::ShiftPriorities(long amount, unsigned char selected)
{
    // Priorities reorder the children: the group is taken before any changes.
    std::vector<CImElement*> group;
    for (long i = 0; i < ChildCount(); ++i)
        if (CImElement* pebble = Pebble(i); pebble && InGroup(pebble, selected))
            group.push_back(pebble);
    // The amount is subtracted, so passing the group's minimum brings its lowest priority to 0.
    for (CImElement* pebble : group)
        pebble->SetPriority(pebble->Priority() - amount, 0);
    return kUlvraNoError;
}

long CPebbleSysOps::CaptureGeometry()
{
    for (long i = 0; i < ChildCount(); ++i) {
        if (CPebbleInfo* info = ValidPebbleInfo(Pebble(i)))
            info->CaptureGeometry();
        Heart();
    }
    return kUlvraNoError;
}

// Captures the present geometry before anything moves, so that an undo back to kind 0 can put the
// pebbles where they were. Kind 0 stops after that and arranges nothing.
long CPebbleSysOps::DoSort(long kind, unsigned char reverseFlag)
{
    sortKind = kind;
    reverse = reverseFlag;
    if (!valid)
        return kUlvraNoError;
    CaptureGeometry();
    if (kind == 0 || ChildCount() == 0)
        return kUlvraNoError;
    CSorting selectedOnes(container, true);
    // With none selected the sort arranges them all: a sort that moved
    // nothing would look as if it had not worked.
    const bool noneSelected = selectedOnes.IsValid() && selectedOnes.Table()->Count() == 0;
    CSorting everyOne(noneSelected ? container : nullptr, false);
    CSorting& sorting = noneSelected ? everyOne : selectedOnes;
    // The unselected pebbles are brought down to start at 0, and the sorted ones are laid out
    // above them. Unselected priorities 4, 7 and 9 become 0, 3 and 5, so top is 5 and the grid
    // begins at 6.
    ShiftPriorities(MinPriority(0), 0);
    const long top = MaxPriority(0);
    if (!sorting.IsValid())
        return kUlvraErrOutOfMemory;
    // The direction belongs to CSorting as a whole, not to this sorting, so it is toggled back
    // right after the sort; otherwise the next sort would run the wrong way.
    if (reverseFlag)
        CSorting::ToggleSortDirection();
    sorting.SortByKind(kind);
    if (reverseFlag)
        CSorting::ToggleSortDirection();
    sorting.LayoutGrid(LayoutArea(), top + 1);
    sorted = 1;
    return kUlvraNoError;
}

// The undoable form of DoSort: the record holds the kind and direction in force before this sort,
// and the list holds the selection it worked on. Kind 0 makes no record and leaves the list alone.
long CPebbleSysOps::Sort(long kind, unsigned char reverseFlag)
{
    if (kind != 0) {
        if (CUndoData* slot = UndoSlot()) {
            // Freeing the replaced record may reset them: taken first.
            const long previousKind = sortKind;
            const unsigned char previousReverse = reverse;
            RecordUndoAction(*slot, "", kSortUndoType, &UndoSortPebbles, &FreeSortUndo,
                             reinterpret_cast<intptr_t>(this), previousKind, previousReverse);
        }
        // Must follow the recording: freeing the replaced record empties this same list, and the
        // selection would be lost.
        RememberSelection();
    }
    return DoSort(kind, reverseFlag);
}

// Serves as both undo and redo by exchanging the slot's kind and direction with the current ones.
// After a sort of kind 2 and then one of kind 3 the slot holds 2; the first call stores 3 and
// sorts by 2, the next stores 2 and sorts by 3.
void CPebbleSysOps::UndoSortPebbles(CUndoData* slot)
{
    auto* ops = slot ? reinterpret_cast<CPebbleSysOps*>(slot->data[0]) : nullptr;
    if (!ops)
        return;
    // Both values are read before the slot is overwritten with the current ones, which the
    // opposite step will need.
    const long kind = long(slot->data[1]);
    const unsigned char reversed = slot->data[2] != 0 ? 1 : 0;
    slot->data[1] = ops->sortKind;
    slot->data[2] = ops->reverse;
    if (slot->canUndo) {
        slot->canUndo = 0;
        slot->canRedo = 1;
    } else {
        slot->canUndo = 1;
        slot->canRedo = 0;
    }
    // The selection has to be restored before DoSort runs, because DoSort arranges the selected
    // pebbles and falls back to all of them when none is selected.
    ops->SelectAll(0);
    // Only pebbles still in the container: one deleted for good meanwhile
    // is not touched. The count follows the selection that came back.
    long count = 0;
    for (long i = 0; i < ops->ChildCount(); ++i) {
        CImElement* pebble = ops->Pebble(i);
        const CList& remembered = *ops->list;
        if (pebble && std::find(remembered.Items(), remembered.Items() + remembered.Count(), pebble) !=
                          remembered.Items() + remembered.Count()) {
            pebble->SetState0(1, 1);
            ++count;
        }
    }
    ops->SetCount(count);
    if (kind != 0) {
        ops->DoSort(kind, reversed);
        return;
    }
    // Kind 0 means there was no sort before, so there is no order to sort by. The geometry
    // captured by the last DoSort is applied instead.
    for (long i = 0; i < ops->ChildCount(); ++i) {
        if (CPebbleInfo* info = ValidPebbleInfo(ops->Pebble(i)))
            info->ApplyGeometry();
        Heart();
    }
    ops->sortKind = 0;
    ops->reverse = reversed;
}

void CPebbleSysOps::FreeSortUndo(CUndoData* slot)
{
    // The object is taken from the slot before the slot is cleared. With data[0] zero, a later
    // call on the same slot finds nothing to do.
    auto* ops = slot ? reinterpret_cast<CPebbleSysOps*>(slot->data[0]) : nullptr;
    if (slot)
        std::fill(std::begin(slot->data), std::end(slot->data), intptr_t(0));
    if (!ops)
        return;
    ops->list->RemoveAll();
    ops->sortKind = 0;
    ops->reverse = 0;
}

long CPebbleSysOps::RememberSelection()
{
    // Drops only the pointers, not the pebbles. When adding fails, the list keeps the part
    // remembered so far.
    list->RemoveAll();
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (pebble && pebble->State0() != 0 && !list->AddItems(&pebble, 1))
            return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

// Two orders are possible. After a sort that still holds, the selected pebbles go in by that
// sort's kind and direction. Otherwise they are read like text: row by row from the top, each row
// from left to right.
long CPebbleSysOps::AddSelectedToShow()
{
    if (ChildCount() == 0)
        return kUlvraNoError;
    CSorting sorting(container, true);
    if (!sorting.IsValid())
        return kUlvraErrOutOfMemory;
    CList& table = *sorting.Table();
    // Recording the slide order frees a sort's record, which forgets the
    // sort kind: the order asked for is taken first.
    const long kind = sorted ? sortKind : 0;
    const unsigned char reversed = reverse;
    RecordSequenceUndo(GetNanoFilmstrip());
    if (kind != 0) {
        if (reversed)
            CSorting::ToggleSortDirection();
        sorting.SortByKind(kind);
        if (reversed)
            CSorting::ToggleSortDirection();
        return InsertIntoShow(table);
    }
    // Each successful TakeRow removes at least the reference from the table, so the loop comes to
    // an end; an error breaks it, since the table might not shrink any more.
    while (table.Count() > 0) {
        CImElement* topmost = table[0];
        for (unsigned long i = 1; i < table.Count(); ++i)
            if (table[i]->Location().top < topmost->Location().top)
                topmost = table[i];
        if (TakeRow(topmost, table) != 0)
            break;
    }
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->UpdateThumbnails(0);
    RefreshBigStrip(false);
    return kUlvraNoError;
}

long CPebbleSysOps::TakeRow(CImElement* reference, CList& table)
{
    if (!reference)
        return kUlvraErrInvalidParameter;
    // A reference from 100 to 200 has its middle at 150: a pebble from 140 to 240 joins the row,
    // one from 160 to 260 waits for a later one. A pebble whose edge lies exactly on the middle
    // belongs to the row.
    const long middle = (reference->Location().top + reference->Location().bottom) / 2;
    CList row(CDynParms(16, 16, 1.0f));
    unsigned long i = 0;
    while (i < table.Count()) {
        CImElement* pebble = table[i];
        const CiRect& at = pebble->Location();
        if (pebble != reference && (at.top > middle || middle > at.bottom)) {
            ++i;
            continue;
        }
        if (!row.AddItems(&pebble, 1))
            return kUlvraErrOutOfMemory;
        // The index is not advanced here, because the next pebble has moved into this place.
        table.RemoveItems(i, 1);
    }
    if (row.Count() == 0)
        return kUlvraNoError;
    CSorting sorting(&row);
    if (!sorting.IsValid())
        return kUlvraErrOutOfMemory;
    // Puts the row itself in order, which InsertIntoShow then reads from first to last.
    sorting.SortByLeft();
    return InsertIntoShow(row);
}

// Pebbles without valid info are passed over. On an error, inserted still tells how many slides
// went in before it, so the caller can place the indicator properly.
long CPebbleSysOps::InsertSlides(CList& table, long index, long& inserted)
{
    inserted = 0;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrNotFound;
    for (unsigned long i = 0; i < table.Count(); ++i) {
        CImElement* pebble = table[i];
        CPebbleInfo* info = ValidPebbleInfo(pebble);
        if (!info)
            continue;
        long added = 0;
        // One pebble may add a number of slides other than one, so the next position comes from
        // the running total and not from the loop index.
        const long err = show->InsertPebbleSlides(&added, index + inserted, info, pebble->Image(), false);
        inserted += added;
        if (err)
            return err;
    }
    return kUlvraNoError;
}

// With current slide 4 holding a picture, three new slides go in at 5, 6 and 7, and the indicator
// moves to 4 + 3 = 7. With slide 4 blank they go in from 4, and the indicator moves to 4 + 3 - 1 =
// 6.
long CPebbleSysOps::InsertIntoShow(CList& table)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrNotFound;
    const long current = show->CurrentIndex();
    const CSeqElement* slide = show->CurrentSlide();
    const long hasPicture = slide && slide->ImLink() ? 1 : 0;
    long inserted = 0;
    const long err = InsertSlides(table, current + hasPicture, inserted);
    // Done even after an error, since some slides may already be in. The indicator moves only when
    // at least one is.
    show->UpdateThumbnails(0);
    if (inserted > 0)
        show->MoveIndicator(current + inserted - (hasPicture ? 0 : 1));
    RefreshBigStrip(false);
    return err;
}

// Puts in one pebble by the position rule of InsertIntoShow. Having no show, or an insertion that
// adds nothing or fails, still returns no error, and the pebble then keeps its mark and priority.
long CPebbleSysOps::InsertPebbleIntoShow(CImElement* pebble, unsigned char mark, unsigned char lower)
{
    if (!ValidPebbleInfo(pebble))
        return kUlvraErrOutOfMemory;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraNoError;
    const long current = show->CurrentIndex();
    const CSeqElement* slide = show->CurrentSlide();
    const long hasPicture = slide && slide->ImLink() ? 1 : 0;
    CList one(CDynParms(1, 1, 1.0f));
    if (!one.AddItems(&pebble, 1))
        return kUlvraErrOutOfMemory;
    long inserted = 0;
    if (InsertSlides(one, current + hasPicture, inserted) != 0 || inserted == 0)
        return kUlvraNoError;
    show->UpdateThumbnails(0);
    show->MoveIndicator(current + inserted - (hasPicture ? 0 : 1));
    RefreshBigStrip(true);
    if (mark)
        pebble->SetMark(1);
    if (lower) {
        // With lowest at 5 the pebble gets 4, and lowest becomes 4. At the floor of 1 the pebble
        // gets 0 while lowest stays 1. ScanPriorities must have run before, or lowest is still its
        // starting value.
        pebble->SetPriority(lowest - 1, 1);
        lowest = std::max(lowest - 1, 1L);
    }
    return kUlvraNoError;
}

// Averages each edge over the group and does not join the rectangles: pebbles spanning 0 to 100
// and 200 to 300 across give left 100, right 200 and a centre at 150. GatherSpiral winds around
// this centre.
long CPebbleSysOps::AverageBounds(C2iVector& centre, CiRect& rect, unsigned char selected)
{
    long n = 0;
    long top = 0, left = 0, bottom = 0, right = 0;
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || !InGroup(pebble, selected))
            continue;
        const CiRect& at = pebble->Location();
        top += at.top;
        left += at.left;
        bottom += at.bottom;
        right += at.right;
        ++n;
        Heart();
    }
    rect = n > 0 ? CiRect(top / n, left / n, bottom / n, right / n) : CiRect();
    // The vector takes x first, from left and right, while the rectangle takes top first.
    centre = C2iVector(long(float(rect.left) + float(rect.right - rect.left) * 0.5f),
                       long(float(rect.top) + float(rect.bottom - rect.top) * 0.5f));
    if (n == 0)
        centre = C2iVector(0, 0);
    return kUlvraNoError;
}

// A nonzero all ignores the group. When no pebble counts, the caller gets the parent's edges
// swapped: a parent from 0, 0 to 600 high and 800 wide gives top 600, left 800, bottom 0, right 0.
long CPebbleSysOps::SelectionBounds(CiRect& rect, unsigned char selected, unsigned char all)
{
    const CElement* parent = container ? container->Parent() : nullptr;
    const CiRect outer = parent ? parent->Location() : (container ? container->Location() : CiRect());
    // Turned inside out, so that it stays empty when no pebble counts.
    rect = CiRect(outer.bottom, outer.right, outer.top, outer.left);
    bool any = false;
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || (!all && !InGroup(pebble, selected)))
            continue;
        const CiRect& at = pebble->Location();
        // Pebbles may lie wholly beyond an edge of the parent: the inside
        // out start must not stretch their bounds back to it.
        if (!any) {
            rect = at;
            any = true;
            continue;
        }
        rect.top = std::min(rect.top, at.top);
        rect.left = std::min(rect.left, at.left);
        rect.bottom = std::max(rect.bottom, at.bottom);
        rect.right = std::max(rect.right, at.right);
    }
    return kUlvraNoError;
}

// Finds the point whose x + y equals the largest right + bottom of a selected pebble and whose x -
// y equals that of the bounds' bottom right corner. Corners (300, 100) and (200, 250) give a = 450
// and bounds ending at 300 and 250, so the point is (250, 200).
long CPebbleSysOps::DiagonalAnchor(C2iVector& point)
{
    long a = 0;
    bool any = false;
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || pebble->State0() == 0)
            continue;
        const long sum = pebble->Location().right + pebble->Location().bottom;
        a = any ? std::max(a, sum) : sum;
        any = true;
    }
    CiRect bounds;
    SelectionBounds(bounds, 1, 0);
    point = C2iVector((a + bounds.right - bounds.bottom) / 2, (a + bounds.bottom - bounds.right) / 2);
    return kUlvraNoError;
}

// Callers must fill the list only after this: recording frees the replaced record, which empties
// the list and destroys the pebbles of an earlier deletion that are still outside the container.
void CPebbleSysOps::InstallDeleteRecord(CUndoData& slot, bool redo)
{
    RecordUndoAction(slot, "", kDeleteUndoType, redo ? &RedoDeletePebbles : &UndoDeletePebbles,
                     &FreeDeletedPebbles, reinterpret_cast<intptr_t>(container), reinterpret_cast<intptr_t>(list));
    slot.canUndo = redo ? 0 : 1;
    slot.canRedo = redo ? 1 : 0;
}

long CPebbleSysOps::DeleteSelected()
{
    if (!valid)
        return kUlvraNoError;
    // Counted first, so that a delete with nothing selected keeps the present undo record.
    long selected = 0;
    for (long i = 0; i < ChildCount(); ++i)
        if (CImElement* pebble = Pebble(i); pebble && pebble->State0() == 1)
            ++selected;
    if (selected == 0)
        return kUlvraNoError;
    if (CUndoData* slot = UndoSlot())
        InstallDeleteRecord(*slot, false);
    else
        list->RemoveAll();
    long count = Count();
    // The pebbles are collected first and taken out in a second loop, because removing children
    // while walking them by index would shift the rest.
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        if (!pebble || pebble->State0() != 1)
            continue;
        if (!list->AddItems(&pebble, 1))
            return kUlvraErrOutOfMemory;
        count = std::max(0L, count - 1);
    }
    for (unsigned long i = 0; i < list->Count(); ++i) {
        CImElement* pebble = (*list)[i];
        // Read while the pebble is still in the container, so that the place it leaves can be
        // redrawn. The pebble itself lives on in the list for an undo.
        const CiRect at = pebble->PhLocation();
        container->DestroyDescendent(pebble, 0, 0);
        container->Invalidated(at, 1);
    }
    SetCount(count);
    return kUlvraNoError;
}

long CPebbleSysOps::DeletePebble(CImElement* pebble)
{
    if (!pebble)
        return kUlvraErrOutOfMemory;
    // A pebble of another parent is refused before the undo record is touched.
    if (!valid || pebble->Parent() != container)
        return kUlvraNoError;
    if (CUndoData* slot = UndoSlot())
        InstallDeleteRecord(*slot, false);
    else
        list->RemoveAll();
    // Taken before the removal, so the count goes down only for a pebble that was selected.
    const bool wasSelected = pebble->State0() == 1;
    if (!list->AddItems(&pebble, 1))
        return kUlvraErrOutOfMemory;
    const CiRect at = pebble->PhLocation();
    container->DestroyDescendent(pebble, 0, 0);
    container->Invalidated(at, 1);
    if (Count() >= 1 && wasSelected)
        SetCount(Count() - 1);
    return kUlvraNoError;
}

// Puts the listed pebbles back and turns the slot into a redo record. It works from the container
// and list in the slot, without the object that made the record. Pebbles return with the state
// they had, so those in state 1 raise the count again.
void CPebbleSysOps::UndoDeletePebbles(CUndoData* slot)
{
    auto* box = slot ? reinterpret_cast<CTxElement*>(slot->data[0]) : nullptr;
    auto* pebbles = slot ? reinterpret_cast<CList*>(slot->data[1]) : nullptr;
    if (!box || !pebbles)
        return;
    long count = CountOf(box);
    for (unsigned long i = 0; i < pebbles->Count(); ++i) {
        CImElement* pebble = (*pebbles)[i];
        // A pebble that already has a parent is neither added nor counted twice.
        if (pebble->Parent())
            continue;
        // One that cannot be added stays in the list without a parent, so FreeDeletedPebbles can
        // still destroy it.
        if (box->AddDescendent(pebble, box->Priority(), 0, nullptr, PebbleSysCreation()) != 0)
            continue;
        pebble->Invalidated(1);
        if (pebble->State0() == 1)
            ++count;
    }
    SetCountOf(box, count);
    // The list goes on serving the redo: not released by the change.
    slot->release = nullptr;
    RecordUndoAction(*slot, "", kDeleteUndoType, &RedoDeletePebbles, &FreeDeletedPebbles,
                     reinterpret_cast<intptr_t>(box), reinterpret_cast<intptr_t>(pebbles));
    slot->canUndo = 0;
    slot->canRedo = 1;
}

void CPebbleSysOps::RedoDeletePebbles(CUndoData* slot)
{
    auto* box = slot ? reinterpret_cast<CTxElement*>(slot->data[0]) : nullptr;
    auto* pebbles = slot ? reinterpret_cast<CList*>(slot->data[1]) : nullptr;
    if (!box || !pebbles)
        return;
    long count = CountOf(box);
    for (unsigned long i = 0; i < pebbles->Count(); ++i) {
        CImElement* pebble = (*pebbles)[i];
        // Only pebbles still in this container are taken out again; one that never came back is
        // not counted down a second time.
        if (pebble->Parent() != box)
            continue;
        const CiRect at = pebble->PhLocation();
        box->DestroyDescendent(pebble, 0, 0);
        box->Invalidated(at, 1);
        if (pebble->State0() == 1 && count > 0)
            --count;
    }
    SetCountOf(box, count);
    // As in the undo, the list must survive the change of record: with the release still set, the
    // pebbles just taken out would be destroyed.
    slot->release = nullptr;
    RecordUndoAction(*slot, "", kDeleteUndoType, &UndoDeletePebbles, &FreeDeletedPebbles,
                     reinterpret_cast<intptr_t>(box), reinterpret_cast<intptr_t>(pebbles));
}

// Makes a deletion final. Pebbles that an undo has put back have a parent and are spared. The list
// is emptied but not deleted, since it belongs to the operations object.
void CPebbleSysOps::FreeDeletedPebbles(CUndoData* slot)
{
    auto* pebbles = slot ? reinterpret_cast<CList*>(slot->data[1]) : nullptr;
    if (slot)
        std::fill(std::begin(slot->data), std::end(slot->data), intptr_t(0));
    if (!pebbles)
        return;
    // Nothing else holds a pebble whose deletion stands.
    for (unsigned long i = 0; i < pebbles->Count(); ++i)
        if (CImElement* pebble = (*pebbles)[i]; !pebble->Parent())
            DestroyPebbleElement(pebble);
    pebbles->RemoveAll();
}

long CPebbleSysOps::StoreArrangement(unsigned long n)
{
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        CPebbleInfo* info = ValidPebbleInfo(pebble);
        if (!info)
            continue;
        const CPositioner p = PebblePositioner(pebble);
        // The anchor is stored as a fraction of the parent but the size in absolute units, so a
        // recalled pebble keeps its size when the container's has changed.
        info->SetMemorySlot(n, p.Anchor().x, p.Anchor().y, float(pebble->Location().Width()),
                            float(pebble->Location().Height()));
        Heart();
    }
    return kUlvraNoError;
}

long CPebbleSysOps::ClearArrangement(unsigned long n)
{
    for (long i = 0; i < ChildCount(); ++i)
        if (CPebbleInfo* info = ValidPebbleInfo(Pebble(i)))
            info->ClearMemorySlot(n);
    return kUlvraNoError;
}

long CPebbleSysOps::RecallArrangement(unsigned long n)
{
    if (!valid)
        return kUlvraNoError;
    const float w = float(container->Location().Width());
    const float h = float(container->Location().Height());
    for (long i = 0; i < ChildCount(); ++i) {
        CImElement* pebble = Pebble(i);
        CPebbleInfo* info = ValidPebbleInfo(pebble);
        if (!info || !info->SlotPresent(n))
            continue;
        CPositioner p = PebblePositioner(pebble);
        // The anchor and size from before the recall are kept and handed to the info below, with
        // the size turned from fractions back into absolute units.
        const C2Vector keptAnchor = p.Anchor();
        const C2Vector keptSize = p.Size();
        float ax = 0, ay = 0, sw = 0, sh = 0;
        info->GetMemorySlot(n, ax, ay, sw, sh);
        p.SetAnchor(C2Vector(ax, ay));
        // Stored sizes become fractions of the present container: 120 in a width of 800 gives
        // 0.15. A container without extent gives 0 instead of dividing by zero.
        p.SetSize(C2Vector(w != 0 ? sw / w : 0.0f, h != 0 ? sh / h : 0.0f));
        p.SetPixels(C2Vector(0, 0));
        pebble->SetPositioner(p);
        pebble->SetLocation(pebble->Location().TopLeft(), 1);
        info->SetGeometry(keptAnchor.x, keptAnchor.y, keptSize.x * w, keptSize.y * h);
        Heart();
    }
    return kUlvraNoError;
}

// Lays the selected pebbles along a spiral around their average centre, in child order, then
// restacks them. With none selected nothing moves, and the tablet appears only if message is set
// and the text is not empty.
long CPebbleSysOps::GatherSpiral(unsigned char, unsigned char message)
{
    if (!valid)
        return kUlvraErrOutOfMemory;
    CImElement* first = nullptr;
    for (long i = 0; i < ChildCount() && !first; ++i)
        if (CImElement* pebble = Pebble(i); pebble && pebble->State0() != 0)
            first = pebble;
    if (!first) {
        if (message)
            if (const char* text = AppString(kNothingToGatherText); text && text[0])
                AskTablet(text, false);
        return kUlvraNoError;
    }
    C2iVector centre;
    CiRect average;
    // Must come before the first pebble moves, or the centre would be taken from places already
    // changed.
    if (long err = AverageBounds(centre, average, 1))
        return err;
    const double parentW = double(container->Location().Width());
    const double parentH = double(container->Location().Height());
    // The angle runs on from pebble to pebble. With s = 100, step is about 13.54 and the first
    // angle about 8.13, a radius of 110; the second pebble adds about 0.99, a radius of about 123.
    double theta = 0;
    for (long i = 0; i < ChildCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (!child)
            continue;
        const double s = double(std::max(child->Location().Width(), child->Location().Height()));
        // 1 / 6.28: successive rings about 0.85 of a pebble apart.
        const double step = s * 0.85 * 0.1592356687898089;
        CImElement* pebble = AsPebble(child);
        if (!pebble || pebble->State0() == 0 || step <= 0)
            continue;
        // The arc of r = step * theta grows by step * sqrt(1 + theta^2) a
        // radian: each pebble lies 1.1 s along it from the one before, so
        // neighbours on the arc never cover each other, and pebbles of
        // successive rings only by their 15 %.
        theta += 1.1 * s / (step * std::sqrt(1.0 + theta * theta));
        // Half the pebble's size is subtracted because the spiral gives the pebble's centre while
        // the anchor is computed for its top left.
        const long x = long(std::trunc(std::cos(theta) * step * theta)) + centre.x - pebble->Location().Width() / 2;
        const long y = long(std::trunc(std::sin(theta) * step * theta)) + centre.y - pebble->Location().Height() / 2;
        if (long err = SetPebbleAnchor(pebble, parentW != 0 ? float(double(x) / parentW) : 0.0f,
                                       parentH != 0 ? float(double(y) / parentH) : 0.0f, 0, 0, 1))
            return err;
    }
    // Last to first, then the first one on top of them all.
    std::vector<CImElement*> selected;
    for (long i = ChildCount() - 1; i >= 0; --i)
        if (CImElement* pebble = Pebble(i); pebble && pebble->State0() == 1 && pebble != first)
            selected.push_back(pebble);
    // With first at priority 5 and B, C and D following it in child order, D gets 6, C 7, B 8 and
    // first 9. The pebbles are gathered beforehand because a change of priority reorders the
    // children.
    long p = first->Priority() + 1;
    for (CImElement* pebble : selected)
        pebble->SetPriority(p++, 1);
    first->SetPriority(p, 1);
    return kUlvraNoError;
}
