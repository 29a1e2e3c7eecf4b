#include "services/OmbrixFilterLists.h"

#include "formats/COmbrix_InternalRW.h"
#include "formats/OmbrixFilterEntry.h"
#include "formats/OmbrixRowExpanders.h"
#include "services/OmbrixPSFormatModules.h"

#include "frame/OmbrixFrame.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

short ComparePairs(const void* a, const void* b)
{
    return CompareTextIgnoringCase(static_cast<const sFilterPair*>(a)->label, static_cast<const sFilterPair*>(b)->label);
}

long Terminate(char* list, long capacity)
{
    if (!list || capacity <= 0)
        return kUlvraErrInvalidParameter;
    std::memset(list, 0, size_t(capacity));
    return 0;
}

}  // namespace

bool GetFilterExtension(long n, const char* list, long capacity, char* extension)
{
    std::vector<sFilterPair> pairs = ReadFilterPairs(list, capacity);
    if (!extension || n < 1 || n > long(pairs.size()))
        return false;
    std::string letters = FilterPatternLetters(pairs[size_t(n - 1)].pattern);
    extension[0] = '.';
    std::memcpy(extension + 1, letters.c_str(), letters.size() + 1);
    return true;
}

const char* GetFilterLabel(long n, const char* list, long capacity)
{
    std::vector<sFilterPair> pairs = ReadFilterPairs(list, capacity);
    if (n < 1 || n > long(pairs.size()))
        return nullptr;
    return pairs[size_t(n - 1)].label;
}

long CountFilterPairs(const char* list, long capacity) { return long(ReadFilterPairs(list, capacity).size()); }

long FilterListLength(const char* list, long capacity)
{
    long end = 0;
    ReadFilterPairs(list, capacity, &end);
    return end;
}

long SortFilterPairs(char* list, long length)
{
    std::vector<sFilterPair> pairs = ReadFilterPairs(list, length);
    if (pairs.size() > size_t(kOmbrixMaxFilterPairs))
        pairs.resize(size_t(kOmbrixMaxFilterPairs));
    HeapSortRecords(pairs.data(), long(pairs.size()), long(sizeof(sFilterPair)), ComparePairs);
    void* block = nullptr;
    if (AllocFixedMemory(static_cast<unsigned long>(length > 0 ? length : 1), block))
        return kUlvraErrOutOfMemory;
    char* sorted = static_cast<char*>(block);
    long at = 0;
    for (const sFilterPair& p : pairs) {
        size_t label = std::strlen(p.label) + 1, pattern = std::strlen(p.pattern) + 1;
        std::memcpy(sorted + at, p.label, label);
        std::memcpy(sorted + at + label, p.pattern, pattern);
        at += long(label + pattern);
    }
    std::memset(list, 0, size_t(length));
    std::memcpy(list, sorted, size_t(at));
    FreeFixedMemory(block);
    return 0;
}

long BuildOpenFilterList(char* list, long capacity)
{
    if (long err = Terminate(list, capacity))
        return err;
    long used = 0;
    // A format that does not fit is left out; the others stay.
    COmbrix_InternalRW::BuildReaderFilterText(list, used, capacity);
    used = FilterListLength(list, capacity);
    AppendPSFormatReaderFilters(list, used, capacity);
    if (long err = SortFilterPairs(list, used))
        return err;
    char label[256] = {};
    LoadOmbrixString(label, 150, 1, sizeof label, "");
    std::string pattern;
    for (const sFilterPair& p : ReadFilterPairs(list, used)) {
        if (std::strlen(label) + pattern.size() > 249)
            break;
        if (!pattern.empty())
            pattern += ';';
        pattern += "*." + FilterPatternLetters(p.pattern);
    }
    if (!label[0] || pattern.empty())
        return 0;
    long head = long(std::strlen(label) + 1 + pattern.size() + 1);
    if (head + used + 1 > capacity)
        return 0;
    std::memmove(list + head, list, size_t(used));
    std::memcpy(list, label, std::strlen(label) + 1);
    std::memcpy(list + std::strlen(label) + 1, pattern.c_str(), pattern.size() + 1);
    list[head + used] = 0;
    return 0;
}

long BuildSaveFilterList(char* list, long capacity)
{
    if (long err = Terminate(list, capacity))
        return err;
    long used = 0;
    COmbrix_InternalRW::BuildWriterFilterText(list, used, capacity);
    used = FilterListLength(list, capacity);
    AppendPSFormatWriterFilters(list, used, capacity);
    return SortFilterPairs(list, FilterListLength(list, capacity));
}
