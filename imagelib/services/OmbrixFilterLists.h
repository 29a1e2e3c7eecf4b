// The file-type lists of the open and save dialogs. A list is what the
// common dialogs take: pairs of terminated texts, a label ("JPEG (*.JPG)")
// and a pattern ("*.jpg"), ended by one more zero byte. Extensions are a
// full stop and three letters, and lists compare them on the letters.
// Every function reads and writes within the capacity it is given.
#pragma once

#include "formats/OmbrixFilterEntry.h"

inline constexpr long kOmbrixFilterListRoom = 1024;
// Pairs beyond this many are dropped when a list is sorted.
inline constexpr long kOmbrixMaxFilterPairs = 128;

// A full stop and the last three letters of pair n's pattern (1-based),
// lower-cased, into a buffer of at least 5; false when there is no pair n.
bool GetFilterExtension(long n, const char* list, long capacity, char* extension);
// Pair n's label (1-based), or null.
const char* GetFilterLabel(long n, const char* list, long capacity);
// Sorts the pairs of the first length bytes by label (ASCII case ignored);
// 9, with the list as it was, when no room for the sort could be had.
long SortFilterPairs(char* list, long length);
// The pairs in the list, and the bytes they take without the closing zero.
long CountFilterPairs(const char* list, long capacity);
long FilterListLength(const char* list, long capacity);

// The open dialog's list: every readable format, sorted, headed by the
// all-pictures pair (text 150/1 and every extension) when it fits.
long BuildOpenFilterList(char* list, long capacity);
// The save dialog's list: every writable format, sorted.
long BuildSaveFilterList(char* list, long capacity);
