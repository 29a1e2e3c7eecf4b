#include "links/CThumbIndex.h"
#include "links/OmbrixThumbCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A catalogue's entries: each slot a name (empty for a slot not in use), the
// in-use byte and the end of its pixels.
struct SSlot {
    std::string name;
    unsigned char inUse = 1;
    uint32_t offset = 0, length = 0;
};

std::vector<unsigned char> Entries(const std::vector<SSlot>& slots)
{
    std::vector<unsigned char> bytes(slots.size() * kThumbEntrySize);
    for (size_t i = 0; i < slots.size(); ++i) {
        sThumbEntry e;
        e.inUse = slots[i].inUse;
        std::memcpy(e.name, slots[i].name.data(), std::min(slots[i].name.size(), size_t(kThumbNameRoom - 1)));
        e.offset = slots[i].offset;
        e.length = slots[i].length;
        ThumbEntryToBytes(e, &bytes[i * kThumbEntrySize]);
        // A name that fills its room has no terminator in the file.
        if (slots[i].name.size() >= kThumbNameRoom)
            std::memcpy(&bytes[i * kThumbEntrySize + 8], slots[i].name.data(), kThumbNameRoom);
    }
    return bytes;
}

long LinearFree(const std::vector<unsigned char>& bytes)
{
    for (size_t i = 0; i * kThumbEntrySize < bytes.size(); ++i)
        if (bytes[i * kThumbEntrySize] != 1)
            return long(i);
    return -1;
}

// The index answers as the slot-by-slot search of the same entries does.
TEST(CThumbIndex, FindsWhatTheSearchOfEverySlotFinds)
{
    const std::string longName = std::string(130, 'q') + ".jpg";  // cut at 127 in the entry
    const struct {
        const char* what;
        std::vector<SSlot> slots;
        std::vector<std::string> asked;
        uint64_t pixelsEnd;
    } cases[] = {
        {"none", {}, {"a.jpg", ""}, 0},
        {"names ignore the case of letters only",
         {{"Harbour.JPG", 1, 0, 10}, {"pier.jpg", 1, 10, 5}},
         {"harbour.jpg", "HARBOUR.jpg", "PIER.JPG", "pier.jp", "pier.jpg.", "harbour"},
         15},
        {"the first of two alike, free slots skipped",
         {{"a.jpg", 0, 0, 0}, {"A.jpg", 1, 0, 8}, {"a.JPG", 1, 8, 8}, {"b.jpg", 2, 99, 1}, {"", 0, 0, 0}},
         {"a.jpg", "b.jpg", ""},
         16},
        {"a name that fills its room",
         {{longName, 1, 0, 4}, {std::string(127, 'q'), 1, 4, 4}},
         {longName.substr(0, 127), std::string(127, 'Q'), std::string(126, 'q')},
         8},
        {"bytes past ASCII compare as they stand", {{"\xC3\x89t\xC3\xA9.jpg", 1, 0, 1}}, {"\xC3\x89t\xC3\xA9.jpg", "\xC3\xA9t\xC3\xA9.jpg"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes = Entries(c.slots);
        CThumbIndex index;
        ASSERT_EQ(index.Build(bytes.data(), uint32_t(c.slots.size())), 0);
        ASSERT_TRUE(index.IsValid());
        for (const std::string& name : c.asked)
            EXPECT_EQ(index.Find(name.c_str()), FindThumbEntry(bytes.data(), uint32_t(c.slots.size()), name.c_str()))
                << name;
        for (const SSlot& s : c.slots)
            EXPECT_EQ(index.Find(s.name.c_str()), FindThumbEntry(bytes.data(), uint32_t(c.slots.size()), s.name.c_str()))
                << s.name;
        EXPECT_EQ(index.LowestFree(), LinearFree(bytes));
        EXPECT_EQ(index.PixelsEnd(), c.pixelsEnd);
    }
}

// Kept up to date as slots are taken: the lowest free slot first, then new
// ones past the last, each found by its name at once.
TEST(CThumbIndex, SlotsTakenOneByOneStayFoundAndFreeSlotsGoLowestFirst)
{
    std::vector<SSlot> slots = {{"", 0}, {"kept.jpg", 1, 0, 100}, {"", 0}, {"", 2}, {"last.jpg", 1, 100, 50}};
    std::vector<unsigned char> bytes = Entries(slots);
    CThumbIndex index;
    ASSERT_EQ(index.Build(bytes.data(), uint32_t(slots.size())), 0);
    uint64_t end = 150;
    for (int i = 0; i < 6; ++i) {
        const long expected = LinearFree(bytes);
        const long slot = index.LowestFree();
        ASSERT_EQ(slot, expected) << i;
        const std::string name = "new" + std::to_string(i) + ".jpg";
        const uint32_t taken = slot >= 0 ? uint32_t(slot) : uint32_t(slots.size());
        if (slot < 0)
            slots.push_back({});
        slots[taken] = {name, 1, uint32_t(end), 10};
        end += 10;
        bytes = Entries(slots);
        ASSERT_EQ(index.Use(taken, name.c_str(), end), 0);
        for (const SSlot& s : slots)
            EXPECT_EQ(index.Find(s.name.c_str()), FindThumbEntry(bytes.data(), uint32_t(slots.size()), s.name.c_str()))
                << s.name;
        EXPECT_EQ(index.PixelsEnd(), end);
    }
    EXPECT_EQ(index.LowestFree(), -1);
    EXPECT_EQ(index.Find("NEW2.JPG"), 3);  // after 0 and 2; slot 3 was not in use either
    index.Clear();
    EXPECT_FALSE(index.IsValid());
    EXPECT_EQ(index.Find("kept.jpg"), -1);
}

}  // namespace
