// The pairs of a file dialog's type list, for the format registry and the
// file dialogs alike: a label ("JPEG (*.JPG)") and a pattern ("*.jpg"), each
// terminated, the list ended by one more zero byte. Extensions are compared
// on the three letters after their full stop.
#pragma once

#include <string>
#include <vector>

struct sFilterPair {
    const char* label;
    const char* pattern;
};

// The pairs of a list, read within its capacity; a pair cut off by the
// capacity is not one. end (when given) is where the last pair ends.
std::vector<sFilterPair> ReadFilterPairs(const char* list, long capacity, long* end = nullptr);
// The last three letters of a pattern, lower-cased.
std::string FilterPatternLetters(const char* pattern);
// Appends the pair of a format: the label "NAME (*.EXT)" and the pattern
// "*.ext", and keeps the list ended by a further zero, unless a pair for
// the extension is there already (0). 1 when the pair and that zero do not
// fit in the capacity (nothing written).
long AppendFilterEntry(const char* name, const char* extension, char* list, long& used, long capacity);
// The 0-based pair whose pattern ends in the extension's three letters
// (case ignored), or -1.
long FindFilterIndexOfExtension(const char* extension, const char* list, long capacity);
