#include "formats/OmbrixFilterEntry.h"

#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The three letters an extension is compared on: those after its full stop.
std::string Letters(const char* extension)
{
    std::string text = extension ? extension : "";
    if (!text.empty() && text[0] == '.')
        text.erase(0, 1);
    if (text.size() > 3)
        text.resize(3);
    for (char& c : text)
        c = Lower(c);
    return text;
}

}  // namespace

std::vector<sFilterPair> ReadFilterPairs(const char* list, long capacity, long* end)
{
    std::vector<sFilterPair> pairs;
    long at = 0;
    while (list && at < capacity) {
        size_t label = strnlen(list + at, size_t(capacity - at));
        if (label == 0 || at + long(label) >= capacity)
            break;
        long patternAt = at + long(label) + 1;
        size_t pattern = strnlen(list + patternAt, size_t(capacity - patternAt));
        if (patternAt + long(pattern) >= capacity)
            break;
        pairs.push_back({list + at, list + patternAt});
        at = patternAt + long(pattern) + 1;
    }
    if (end)
        *end = at;
    return pairs;
}

std::string FilterPatternLetters(const char* pattern)
{
    size_t n = std::strlen(pattern);
    std::string text(pattern + (n > 3 ? n - 3 : 0));
    for (char& c : text)
        c = Lower(c);
    return text;
}

long AppendFilterEntry(const char* name, const char* extension, char* list, long& used, long capacity)
{
    if (!list || !extension || used < 0 || capacity <= 0 || used >= capacity)
        return 1;
    std::string ext = extension;
    if (ext.size() > 4)
        ext.resize(4);
    std::string label = std::string(name ? name : "") + " (*";
    for (char c : ext)
        label += Upper(c);
    label += ")";
    std::string pattern = "*";
    for (char c : ext)
        pattern += Lower(c);
    // Both texts with their zeros, and the zero that ends the list.
    long need = long(label.size() + 1 + pattern.size() + 1) + 1;
    if (used + need > capacity)
        return 1;
    if (FindFilterIndexOfExtension(ext.c_str(), list, used) >= 0)
        return 0;
    std::memcpy(list + used, label.c_str(), label.size() + 1);
    used += long(label.size() + 1);
    std::memcpy(list + used, pattern.c_str(), pattern.size() + 1);
    used += long(pattern.size() + 1);
    list[used] = 0;
    return 0;
}

long FindFilterIndexOfExtension(const char* extension, const char* list, long capacity)
{
    std::string letters = Letters(extension);
    if (letters.empty())
        return -1;
    std::vector<sFilterPair> pairs = ReadFilterPairs(list, capacity);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (FilterPatternLetters(pairs[i].pattern) == letters)
            return long(i);
    return -1;
}
