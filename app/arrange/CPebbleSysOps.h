// What the user does to the pebbles of the shared container: selecting,
// marking, sorting with undo, gathering on a spiral, putting the selected
// pebbles into the show, deleting with undo and redo, and the five stored
// arrangements.
//
// The pebble list serves one undo record at a time: the selection a sort
// remembered, or the pebbles a delete took out. Installing either record
// frees the other's use of it through the record's free procedure. Removed
// pebbles live outside the container until their deletion stands (the
// record freed) or an undo puts them back.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

class CElement;
class CImElement;
class CTxElement;
class CUndoData;

class CPebbleSysOps : public CBaseObject {
public:
    using CList = CDynTable<CImElement*>;
    // Undo types of a sort and of a delete.
    static constexpr long kSortUndoType = 21;
    static constexpr long kDeleteUndoType = 0;
    static constexpr long kNoLowest = 0x0FFFFFFF;
    static constexpr long kNoHighest = -0x0FFFFFFF;
    // Text of the ask tablet when nothing is selected to gather.
    static constexpr long kNothingToGatherText = 45;

    explicit CPebbleSysOps(CTxElement* container);
    CPebbleSysOps(const CPebbleSysOps&) = delete;
    CPebbleSysOps& operator=(const CPebbleSysOps&) = delete;
    // An undo record that still points here is dropped first.
    ~CPebbleSysOps() override;
    // The application's undo record dropped when it is one of these
    // operations' (a sort's or a delete's): it holds pebbles, and must go
    // before they do.
    void DropOwnUndoRecord();
    // Where a sort lays the pebbles out: fractions of the container (top,
    // left, bottom, right), the whole of it unless a room keeps them clear
    // of what it shows over the container.
    void SetLayoutArea(float top, float left, float bottom, float right);
    CiRect LayoutArea() const;

    bool IsValid() const { return valid != 0; }
    CTxElement* Container() const { return container; }
    CList* List() const { return list; }
    long SortKind() const { return sortKind; }
    bool Reversed() const { return reverse != 0; }
    bool Sorted() const { return sorted != 0; }
    // A pebble was pressed out of the sorted order: the selection no
    // longer goes into the show in it.
    void ForgetSortedOrder() { sorted = 0; }
    long Lowest() const { return lowest; }
    long Highest() const { return highest; }

    long SetPebbleMarks(unsigned char value, unsigned char onlySelected);
    // Widens the priority range over every pebble (lowest stays at least 1).
    long ScanPriorities();
    long GatherSpiral(unsigned char selected, unsigned char message);
    long SelectAll(long flag);
    long SetSelected(CElement* pebble, long flag);
    long InvertSelection();
    // Among the selected (1) or unselected (0) pebbles; 0 when none.
    long MinPriority(unsigned char selected);
    long MaxPriority(unsigned char selected);
    long ShiftPriorities(long amount, unsigned char selected);
    long DoSort(long kind, unsigned char reverseFlag);
    long Sort(long kind, unsigned char reverseFlag);
    long AddSelectedToShow();
    // The pebbles whose vertical extent holds the reference's middle, the
    // reference always among them, leave the table and go into the show
    // left to right.
    long TakeRow(CImElement* reference, CList& table);
    // After the current slide, or in place of it when it is blank; the
    // last one inserted becomes current.
    long InsertIntoShow(CList& table);
    long InsertPebbleIntoShow(CImElement* pebble, unsigned char mark, unsigned char lower);
    // None counted: both stay zero.
    long AverageBounds(C2iVector& centre, CiRect& rect, unsigned char selected);
    long SelectionBounds(CiRect& rect, unsigned char selected, unsigned char all);
    long DiagonalAnchor(C2iVector& point);
    long RememberSelection();
    long DeleteSelected();
    long DeletePebble(CImElement* pebble);
    long StoreArrangement(unsigned long n);
    long ClearArrangement(unsigned long n);
    long RecallArrangement(unsigned long n);
    long CaptureGeometry();

    // The undo slot's procedures.
    static void UndoSortPebbles(CUndoData* slot);
    static void FreeSortUndo(CUndoData* slot);
    static void UndoDeletePebbles(CUndoData* slot);
    static void RedoDeletePebbles(CUndoData* slot);
    static void FreeDeletedPebbles(CUndoData* slot);

private:
    // The lowest or the highest priority of the group; 0 when it is empty.
    long ExtremePriority(unsigned char selected, bool highest);
    // Step 2 of an insertion: the table's pebbles as slides from index on;
    // the number inserted, the first error.
    long InsertSlides(CList& table, long index, long& inserted);
    long ChildCount() const;
    // The child when it is a valid image element, else null.
    CImElement* Pebble(long i) const;
    long Count() const;
    void SetCount(long n);
    void InstallDeleteRecord(CUndoData& slot, bool redo);

    unsigned char valid = 0;
    unsigned char sorted = 0;
    long lowest = kNoLowest;
    long highest = kNoHighest;
    CTxElement* container = nullptr;
    CList* list = nullptr;
    long sortKind = 0;
    unsigned char reverse = 0;
    float layoutArea[4] = {0, 0, 1, 1};
};

// Anchors the element at (offset / parent size + fraction) and places it
// at its top-left: that placement's code.
long SetPebbleAnchor(CElement* element, float fractionX, float fractionY, float offsetX, float offsetY,
                     unsigned char redraw);
// The shared container's selected count set to n; -1 counts its children
// in state 1.
long UpdateSelectedCount(long n);

// The one instance, made over the shared container by the rooms' owner;
// setting it installs its procedures for the film strips (deselecting the
// pebbles, putting the selected ones into the show), null removes them.
CPebbleSysOps* GetPebbleSysOps();
void SetPebbleSysOps(CPebbleSysOps* ops);
