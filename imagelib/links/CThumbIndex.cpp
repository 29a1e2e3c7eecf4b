#include "links/CThumbIndex.h"

#include "frame/OmbrixLittleEndian.h"
#include "frame/OmbrixUtilities.h"
#include "links/OmbrixThumbCache.h"

#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstring>
#include <new>

std::string CThumbIndex::Key(const char* name)
{
    std::string key(name, strnlen(name, kThumbNameRoom - 1));
    for (char& c : key)
        c = ToLowerAsciiChar(c);
    return key;
}

void CThumbIndex::Clear()
{
    slotOf.clear();
    free.clear();
    pixelsEnd = 0;
    valid = false;
}

long CThumbIndex::Build(const unsigned char* entries, uint32_t slots)
{
    Clear();
    try {
        slotOf.reserve(slots);
        for (uint32_t i = 0; i < slots; ++i) {
            const unsigned char* b = entries + uint64_t(i) * kThumbEntrySize;
            if (b[0] != 1) {
                free.push_back(i);
                continue;
            }
            // The first of several alike stays: a lookup never saw the others.
            slotOf.emplace(Key(reinterpret_cast<const char*>(b + 8)), i);
            pixelsEnd = std::max(pixelsEnd, uint64_t(OmbrixGetLE32(b + 192)) + OmbrixGetLE32(b + 196));
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return kUlvraErrOutOfMemory;
    }
    // Ascending already: a heap as it stands.
    valid = true;
    return kUlvraNoError;
}

long CThumbIndex::Find(const char* name) const
{
    // No entry's name is that long.
    if (strnlen(name, kThumbNameRoom) >= kThumbNameRoom)
        return -1;
    const auto found = slotOf.find(Key(name));
    return found == slotOf.end() ? -1 : long(found->second);
}

long CThumbIndex::Use(uint32_t slot, const char* name, uint64_t end)
{
    if (!free.empty() && free.front() == slot) {
        std::pop_heap(free.begin(), free.end(), std::greater<uint32_t>());
        free.pop_back();
    }
    try {
        slotOf.emplace(Key(name), slot);
    } catch (const std::bad_alloc&) {
        Clear();
        return kUlvraErrOutOfMemory;
    }
    Extend(end);
    return kUlvraNoError;
}

void CThumbIndex::Extend(uint64_t end) { pixelsEnd = std::max(pixelsEnd, end); }
