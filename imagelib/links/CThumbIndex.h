// The held catalogue's index: which slot holds a picture's name (its first
// entry in use, case ignored as the key always was), which slot is the lowest
// free one, and how far into the pixel file the entries in use reach, so that
// a lookup or a store costs the same however many pictures the folder has.
// It lives in memory beside the catalogue's entries and is built when they
// are read; the file itself is not changed by it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CThumbIndex {
public:
    // Indexes slots x 200 bytes of entries: 0, or 9 without memory (the
    // index is then empty and not valid).
    long Build(const unsigned char* entries, uint32_t slots);
    void Clear();
    bool IsValid() const { return valid; }

    // The slot of the first entry in use so named, or -1.
    long Find(const char* name) const;
    // The lowest slot not in use, or -1.
    long LowestFree() const { return free.empty() ? -1 : long(free.front()); }
    // The slot (a free one, or a new one past the last) now holds an entry in
    // use named name whose pixels end at pixelsEnd: 0, or 9 without memory
    // (the index is then not valid).
    long Use(uint32_t slot, const char* name, uint64_t pixelsEnd);
    // A slot in use has new pixels.
    void Extend(uint64_t pixelsEnd);
    // The furthest end of the pixels of an entry in use.
    uint64_t PixelsEnd() const { return pixelsEnd; }

    // The key of a name: cut as an entry cuts it, letters folded.
    static std::string Key(const char* name);

private:
    std::unordered_map<std::string, uint32_t> slotOf;
    std::vector<uint32_t> free;  // a heap, lowest first
    uint64_t pixelsEnd = 0;
    bool valid = false;
};
