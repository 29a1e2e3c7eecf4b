#include "PictureTestSupport.h"
#include "ScriptedDialogs.h"

#include "formats/COmbrix_InternalRW.h"
#include "services/OmbrixFilterLists.h"
#include "frame/OmbrixUtilities.h"
#include "services/OmbrixFilterLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;
using RW = COmbrix_InternalRW;

// A list with guard bytes past its capacity that no write may touch.
struct GuardedList {
    explicit GuardedList(long capacity) : capacity(capacity), bytes(size_t(capacity) + 64, '\xAA')
    {
        std::fill(bytes.begin(), bytes.begin() + capacity, '\0');
    }
    char* Data() { return bytes.data(); }
    bool GuardIntact() const
    {
        return std::all_of(bytes.begin() + capacity, bytes.end(), [](char c) { return c == '\xAA'; });
    }
    long capacity;
    std::vector<char> bytes;
};

TEST(FilterLists, PairsAreAppendedOnceAndNeverPastTheCapacity)
{
    GuardedList list(64);
    long used = 0;
    // The extension is a literal: it is read, never changed in place.
    ASSERT_EQ(AppendFilterEntry("JPEG", ".JPG", list.Data(), used, list.capacity), 0);
    EXPECT_EQ(FilterTexts(list.Data()), (std::vector<std::string>{"JPEG (*.JPG)", "*.jpg"}));
    EXPECT_EQ(used, 19);
    EXPECT_EQ(list.Data()[used], 0);  // the list stays ended
    // The same extension in any case, or under another name, adds nothing.
    EXPECT_EQ(AppendFilterEntry("Other JPEG", ".jpg", list.Data(), used, list.capacity), 0);
    EXPECT_EQ(AppendFilterEntry("TIFF", ".tif", list.Data(), used, list.capacity), 0);
    EXPECT_EQ(AppendFilterEntry("TIFF again", ".TIF", list.Data(), used, list.capacity), 0);
    EXPECT_EQ(FilterTexts(list.Data()),
              (std::vector<std::string>{"JPEG (*.JPG)", "*.jpg", "TIFF (*.TIF)", "*.tif"}));
    EXPECT_EQ(used, 38);

    // "Targa (*.TGA)" and "*.tga" take 20 bytes and the closing zero one:
    // 38 + 21 = 59 fits 59 bytes exactly and not 58. A check that counted the
    // extension once would let longer names write past the end.
    struct Case {
        long capacity;
        long result;
        long usedAfter;
    } cases[] = {{59, 0, 58}, {58, 1, 38}, {50, 1, 38}};
    for (const Case& c : cases) {
        GuardedList small(c.capacity);
        long at = 0;
        AppendFilterEntry("JPEG", ".JPG", small.Data(), at, small.capacity);
        AppendFilterEntry("TIFF", ".tif", small.Data(), at, small.capacity);
        ASSERT_EQ(at, 38);
        EXPECT_EQ(AppendFilterEntry("Targa", ".tga", small.Data(), at, small.capacity), c.result) << c.capacity;
        EXPECT_EQ(at, c.usedAfter) << c.capacity;
        EXPECT_TRUE(small.GuardIntact()) << c.capacity;
        EXPECT_EQ(small.Data()[at], 0) << c.capacity;
    }

    // Filling the dialogs' 1024 bytes with long names: every write stays
    // inside, and the pairs that fit are kept.
    GuardedList full(kOmbrixFilterListRoom);
    long at = 0;
    long refused = 0;
    for (int i = 0; i < 200; ++i) {
        std::string name(40, char('a' + i % 26));
        char extension[5];
        std::snprintf(extension, sizeof extension, ".%03d", i);
        refused += AppendFilterEntry(name.c_str(), extension, full.Data(), at, full.capacity);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(at, full.capacity);
    EXPECT_TRUE(full.GuardIntact());
    EXPECT_EQ(CountFilterPairs(full.Data(), full.capacity), 200 - refused);
}

TEST(FilterLists, PairsAreFoundByExtensionAndIndex)
{
    char list[kOmbrixFilterListRoom] = {};
    long used = 0;
    AppendFilterEntry("JPEG", ".jpg", list, used, sizeof list);
    AppendFilterEntry("BMP", ".bmp", list, used, sizeof list);
    struct Case {
        const char* extension;
        long index;
    } cases[] = {{".jpg", 0}, {".JPG", 0}, {"jpg", 0}, {".bmp", 1}, {".jpeg", -1}, {".tif", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindFilterIndexOfExtension(c.extension, list, sizeof list), c.index) << c.extension;
    char extension[8];
    ASSERT_TRUE(GetFilterExtension(2, list, sizeof list, extension));
    EXPECT_STREQ(extension, ".bmp");
    EXPECT_FALSE(GetFilterExtension(0, list, sizeof list, extension));
    EXPECT_FALSE(GetFilterExtension(3, list, sizeof list, extension));
    EXPECT_STREQ(GetFilterLabel(1, list, sizeof list), "JPEG (*.JPG)");
    EXPECT_EQ(GetFilterLabel(3, list, sizeof list), nullptr);
    // A list cut off inside a pair: the cut pair is not read.
    EXPECT_EQ(CountFilterPairs(list, 20), 1);
    EXPECT_EQ(GetFilterLabel(2, list, 20), nullptr);
}

TEST(FilterLists, SortingOrdersByLabelIgnoringCaseAndKeepsAtMost128)
{
    char list[kOmbrixFilterListRoom] = {};
    long used = 0;
    for (const char* name : {"tIFF", "BMP", "photoshop", "JPEG", "Targa"}) {
        char extension[5];
        std::snprintf(extension, sizeof extension, ".%c%c%c", name[0] | 0x20, name[1] | 0x20, name[2] | 0x20);
        AppendFilterEntry(name, extension, list, used, sizeof list);
    }
    ASSERT_EQ(SortFilterPairs(list, used), 0);
    std::vector<std::string> labels;
    for (long i = 1; GetFilterLabel(i, list, sizeof list); ++i)
        labels.push_back(GetFilterLabel(i, list, sizeof list));
    EXPECT_EQ(labels, (std::vector<std::string>{"BMP (*.BMP)", "JPEG (*.JPE)", "photoshop (*.PHO)", "Targa (*.TAR)",
                                                "tIFF (*.TIF)"}));
    EXPECT_EQ(FilterListLength(list, sizeof list), used);

    // 150 short pairs: the first 128 of the list are kept, then sorted.
    std::vector<char> many(8192, 0);
    used = 0;
    for (int i = 149; i >= 0; --i) {
        char name[8], extension[5];
        std::snprintf(name, sizeof name, "F%03d", i);
        std::snprintf(extension, sizeof extension, ".%03d", i);
        ASSERT_EQ(AppendFilterEntry(name, extension, many.data(), used, long(many.size())), 0);
    }
    ASSERT_EQ(SortFilterPairs(many.data(), used), 0);
    EXPECT_EQ(CountFilterPairs(many.data(), long(many.size())), kOmbrixMaxFilterPairs);
    EXPECT_STREQ(GetFilterLabel(1, many.data(), long(many.size())), "F022 (*.022)");
    EXPECT_STREQ(GetFilterLabel(128, many.data(), long(many.size())), "F149 (*.149)");

    // At the limit every pair stays; one past, the last of the list goes.
    for (const long pairs : {kOmbrixMaxFilterPairs, kOmbrixMaxFilterPairs + 1}) {
        std::fill(many.begin(), many.end(), 0);
        used = 0;
        for (long i = 0; i < pairs; ++i) {
            char name[24], extension[24];
            std::snprintf(name, sizeof name, "F%03ld", i);
            std::snprintf(extension, sizeof extension, ".%03ld", i);
            ASSERT_EQ(AppendFilterEntry(name, extension, many.data(), used, long(many.size())), 0);
        }
        ASSERT_EQ(SortFilterPairs(many.data(), used), 0);
        EXPECT_EQ(CountFilterPairs(many.data(), long(many.size())), kOmbrixMaxFilterPairs) << pairs;
        EXPECT_STREQ(GetFilterLabel(kOmbrixMaxFilterPairs, many.data(), long(many.size())), "F127 (*.127)") << pairs;
    }
}

class DialogFilterLists : public PictureTest {};

TEST_F(DialogFilterLists, OpenListHeadsEveryReadableFormatWithAllPictures)
{
    char list[kOmbrixFilterListRoom];
    ASSERT_EQ(BuildOpenFilterList(list, sizeof list), 0);
    std::vector<std::string> texts = FilterTexts(list);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "All Pictures");
    // The rest in label order, each extension once.
    std::vector<std::string> labels, extensions;
    std::string joined;
    for (size_t i = 2; i + 1 < texts.size(); i += 2) {
        labels.push_back(texts[i]);
        extensions.push_back(texts[i + 1].substr(2));
        joined += (joined.empty() ? "*." : ";*.") + texts[i + 1].substr(2);
    }
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
        return CompareTextIgnoringCase(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_EQ(std::set<std::string>(extensions.begin(), extensions.end()).size(), extensions.size());
    EXPECT_EQ(texts[1], joined);
    for (const char* extension : {"bmp", "jpg", "tif", "psd", "tst"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), extension), extensions.end()) << extension;
    EXPECT_EQ(list[FilterListLength(list, sizeof list)], 0);

    // Readers switched off are not listed; a list too small for the head
    // keeps its pairs without it.
    RW::ActivateReaderMenuitem(0, ".tif", nullptr, 0);
    ASSERT_EQ(BuildOpenFilterList(list, sizeof list), 0);
    EXPECT_EQ(FindFilterIndexOfExtension(".tif", list, sizeof list), -1);
    RW::ActivateReaderMenuitem(0, ".tif", nullptr, 1);
    char small[96];
    ASSERT_EQ(BuildOpenFilterList(small, sizeof small), 0);
    std::vector<std::string> cut = FilterTexts(small);
    ASSERT_FALSE(cut.empty());
    EXPECT_NE(cut[0], "All Pictures");
    EXPECT_LT(FilterListLength(small, sizeof small), long(sizeof small));
}

TEST_F(DialogFilterLists, SaveListHoldsTheWritersSortedWithoutAHead)
{
    char list[kOmbrixFilterListRoom];
    ASSERT_EQ(BuildSaveFilterList(list, sizeof list), 0);
    std::vector<std::string> texts = FilterTexts(list);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_NE(texts[0], "All Pictures");
    std::vector<std::string> labels;
    for (size_t i = 0; i + 1 < texts.size(); i += 2)
        labels.push_back(texts[i]);
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) {
        return CompareTextIgnoringCase(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_GE(FindFilterIndexOfExtension(".jpg", list, sizeof list), 0);
    EXPECT_EQ(FindFilterIndexOfExtension(".tga", list, sizeof list), -1);  // read, never written
}

}  // namespace
