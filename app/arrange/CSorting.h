// Sorting pebbles: a table of pebble elements sorted by one criterion and
// laid out as a grid. Every comparator reads a pebble's image link through
// its record (an element without a valid record and link compares equal to
// any other) and is reversed while the one sort direction is set; callers
// that want the reversed order toggle it around their sort. The sorts are
// merge sorts: they stay within the table whatever a comparator answers.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CiRect.h>

class CElement;
class CImElement;

using CPebbleTable = CDynTable<CImElement*>;
using CPebbleCompare = int (*)(const CImElement* lhs, const CImElement* rhs);

// Sort kinds of the sort room and the pebble operations.
enum EPebbleSortKind : long {
    kSortFittedHeight = 1,
    kSortFittedWidth = 2,
    kSortTypeAndName = 3,
    kSortSize = 4,
    kSortName = 5,
    kSortDate = 6,
};

// Case-blind comparison of at most 511 characters of each text, as
// signed characters: -1, 0 or 1; a text that begins the other is the
// smaller. Null counts as empty.
int CompareTextNoCase(const char* a, const char* b);

int CompareByPriority(const CImElement* lhs, const CImElement* rhs);
int CompareByLeft(const CImElement* lhs, const CImElement* rhs);
int CompareByType(const CImElement* lhs, const CImElement* rhs);
int CompareByTypeAndName(const CImElement* lhs, const CImElement* rhs);
int CompareBySize(const CImElement* lhs, const CImElement* rhs);
int CompareByName(const CImElement* lhs, const CImElement* rhs);
int CompareByDate(const CImElement* lhs, const CImElement* rhs);
int CompareByFittedHeight(const CImElement* lhs, const CImElement* rhs);
int CompareByFittedWidth(const CImElement* lhs, const CImElement* rhs);

// A picture fitted into a 100 by 100 box; 0 for a side of 0.
long FittedHeight(unsigned long width, unsigned long height);
long FittedWidth(unsigned long width, unsigned long height);

// Sorts in place; a comparator that contradicts itself still leaves every
// entry in the table once.
void SortPebbleTable(CPebbleTable& table, CPebbleCompare compare);

class CSorting : public CBaseObject {
public:
    // The visible image elements among the container's children (only the
    // selected ones when asked), in a table of its own.
    CSorting(CElement* container, bool selectedOnly);
    // The caller's table, which stays the caller's.
    explicit CSorting(CPebbleTable* table);
    CSorting(const CSorting&) = delete;
    CSorting& operator=(const CSorting&) = delete;
    ~CSorting() override;

    bool IsValid() const { return valid; }
    CPebbleTable* Table() const { return table; }

    void SortByLeft();
    void SortByTypeAndName();
    void SortBySize();
    void SortByName();
    void SortByDate();
    void SortByFittedHeight();
    void SortByFittedWidth();
    // The operation of a sort kind; false for an unknown kind.
    bool SortByKind(long kind);

    // Priorities from basePriority up in table order, then rows centred in
    // the bounds. 0.
    long LayoutGrid(const CiRect& bounds, long basePriority);
    static void PlaceElement(CElement* element, long x, long y);

    static void ToggleSortDirection();
    static bool SortDirection();

private:
    void Sort(CPebbleCompare compare);

    bool valid = false;
    bool ownsTable = false;
    CPebbleTable* table = nullptr;
};

// The quick show set-up's sorter: name and date either way, and shuffle.
class CNanoSorter : public CBaseObject {
public:
    explicit CNanoSorter(CPebbleTable* table);
    CNanoSorter(const CNanoSorter&) = delete;
    CNanoSorter& operator=(const CNanoSorter&) = delete;
    ~CNanoSorter() override;

    bool IsValid() const { return valid; }

    void SortByName();
    void SortByNameReverse();
    void SortByDate();
    void SortByDateReverse();
    // Each comparison answers at random.
    void Shuffle();

private:
    bool valid = false;
    CPebbleTable* table = nullptr;
};
