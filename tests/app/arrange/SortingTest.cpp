/*
 * Checks how pebbles are put in order and laid out. A CSorting gathers elements from a container
 * into a table, or takes a ready table; its own sorts and those of a CNanoSorter rearrange that
 * table in place, and LayoutGrid then places the elements in table order. Most sort tests read the
 * order back as picture names. The sort direction is shared by all CSorting objects, so code that
 * toggles it has to toggle it back.
 */
#include "PebbleTestSupport.h"

#include "arrange/CSorting.h"

#include <foundation/CMath.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using SortingTest = PebbleTest;

// The result is exactly -1, 0 or 1, not just a sign. A null text is accepted and comes before "a",
// as an empty one does.
TEST(CompareTextNoCase, CaseBlindWithPrefixesSmallerAndHighCharactersFirst)
{
    const struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"Beach", "bEACH", 0},
        {"beach", "beaches", -1},
        {"beaches", "beach", 1},
        {"zebra", "Apple", 1},
        {"Zebra", "apple", 1},
        {"apple", "zebra", -1},
        {"caf\xe9", "cafe", -1},  // signed: 0xE9 is below 'e'
        {"", "", 0},
        {"", "a", -1},
        {nullptr, "a", -1},
    };
    // Null is replaced in the message because streaming a null char pointer is not allowed.
    for (const auto& c : cases)
        EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.want) << (c.a ? c.a : "null") << " / " << c.b;
    // Only 511 characters count.
    const std::string longA = std::string(511, 'x') + "a";
    // Both texts have 512 characters and differ only in the last, one past the limit, so they
    // compare equal.
    const std::string longB = std::string(511, 'x') + "b";
    EXPECT_EQ(CompareTextNoCase(longA.c_str(), longB.c_str()), 0);
}

TEST(FittedSizes, ThePictureFittedIntoAHundredSquare)
{
    // The longer side sets the scale and the results are cut, not rounded: 300x100 is scaled by a
    // third, giving 33 and 100. A zero side gives 0 for both sizes instead of a division by zero.
    const struct {
        unsigned long w, h;
        long height, width;
    } cases[] = {
        {400, 200, 50, 100}, {200, 400, 100, 50}, {100, 100, 100, 100},
        // 100 / 7 as a float is a little below it: 99.
        {300, 100, 33, 100}, {7, 3, 42, 99},      {0, 50, 0, 0},
        {50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FittedHeight(c.w, c.h), c.height) << c.w << "x" << c.h;
        EXPECT_EQ(FittedWidth(c.w, c.h), c.width) << c.w << "x" << c.h;
    }
}

TEST_F(SortingTest, AComparatorThatContradictsItselfLeavesEveryEntryOnce)
{
    CPebbleTable table(CDynParms(32, 32, 1.0f));
    // Created at full size, so the addresses put in the table stay valid; growing the vector later
    // would move the elements.
    std::vector<CImElement> elements(57);
    for (CImElement& e : elements) {
        CImElement* p = &e;
        ASSERT_TRUE(table.AddItems(&p, 1));
    }
    CNanoSorter sorter(&table);
    for (int round = 0; round < 20; ++round) {
        sorter.Shuffle();
        // A set keeps each pointer once. If the shuffle overwrote one entry with a copy of
        // another, the set would have fewer than 57 members.
        std::set<CImElement*> seen;
        for (unsigned long i = 0; i < table.Count(); ++i)
            seen.insert(table[i]);
        ASSERT_EQ(seen.size(), elements.size());
    }
    // Each pair claims to be the wrong way round in both directions, so no order can satisfy it.
    // The sort must still end and stay within the table.
    SortPebbleTable(table, [](const CImElement*, const CImElement*) { return 1; });
    // A positive result puts a behind b, so lower addresses move to the end and the table runs
    // from high to low, which is what std::greater checks. The elements share one vector, so
    // comparing their addresses is well defined.
    SortPebbleTable(table, [](const CImElement* a, const CImElement* b) { return a < b ? 1 : -1; });
    EXPECT_TRUE(std::is_sorted(&table[0], &table[0] + table.Count(), std::greater<CImElement*>()));
}

std::vector<std::string> Names(CPebbleTable& table)
{
    std::vector<std::string> out;
    for (unsigned long i = 0; i < table.Count(); ++i) {
        // An element without info or link still adds an empty name, so the positions in the list
        // match those in the table.
        CPebbleInfo* info = GetPebbleInfo(table[i]);
        out.push_back(info && info->link ? info->link->ImageName() : "");
    }
    return out;
}

TEST_F(SortingTest, EachSortKindInEitherDirection)
{
    // Name, side lengths, file time (seconds back from now).
    const struct {
        const char* name;
        int w, h;
        int age;
    } pictures[] = {
        {"cliff.bmp", 400, 100, 30},
        {"Apple.bmp", 100, 100, 10},
        {"bay.bmp", 100, 300, 20},
    };
    // One reading of the clock serves all three files, which keeps their ages exactly 10 seconds
    // apart however long the pictures take to create.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& p : pictures) {
        CImElement* pebble = Pebble(Picture(p.name, p.w, p.h));
        ASSERT_NE(pebble, nullptr);
        // The sorter below is built with true and takes selected elements only, so an unselected
        // pebble would be missing from its table.
        pebble->SetState0(1, 0);
        std::filesystem::last_write_time(dir.Path() / p.name, now - std::chrono::seconds(p.age));
    }
    using V = std::vector<std::string>;
    const struct {
        long kind;
        V ascending;
    } cases[] = {
        {kSortFittedHeight, {"cliff", "Apple", "bay"}},  // 25, 100, 100
        {kSortFittedWidth, {"bay", "cliff", "Apple"}},   // 33, 100, 100
        {kSortSize, {"Apple", "bay", "cliff"}},
        {kSortName, {"Apple", "bay", "cliff"}},
        {kSortDate, {"Apple", "bay", "cliff"}},  // the newest first
    };
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            // A new sorter for each run fills its table from the container again, so no run starts
            // from the order the last one left.
            CSorting sorting(container, true);
            ASSERT_TRUE(sorting.IsValid());
            ASSERT_EQ(sorting.Table()->Count(), 3u);
            // The direction is static and would carry over to the next kind. It is turned for this
            // one sort and turned back straight after, and the check at the end confirms that it
            // is down again.
            if (reversed)
                CSorting::ToggleSortDirection();
            ASSERT_TRUE(sorting.SortByKind(c.kind));
            if (reversed)
                CSorting::ToggleSortDirection();
            V want = c.ascending;
            if (reversed)
                std::reverse(want.begin(), want.end());
            V got = Names(*sorting.Table());
            for (std::string& n : got)
                n = n.substr(0, n.find('.'));
            // Equal fitted sizes may come in either order.
            if (c.kind == kSortFittedHeight || c.kind == kSortFittedWidth) {
                // Only the picture with the smaller fitted size has a fixed place: first when
                // ascending, last when reversed. For the height that is cliff, at index 0 or 2.
                EXPECT_EQ(got[reversed ? 2 : 0], want[reversed ? 2 : 0]) << c.kind;
                continue;
            }
            EXPECT_EQ(got, want) << c.kind << (reversed ? " reversed" : "");
        }
    }
    EXPECT_FALSE(CSorting::SortDirection());
    // A kind outside the known ones is refused with false.
    EXPECT_FALSE(CSorting(container, true).SortByKind(7));
}

TEST_F(SortingTest, OnlyVisibleImageElementsAndWhenAskedTheSelectedOnes)
{
    CImLink* link = Picture("a.bmp", 50, 50);
    CImElement* shown = Pebble(link);
    CImElement* hidden = Pebble(link);
    CImElement* selected = Pebble(link);
    ASSERT_TRUE(shown && hidden && selected);
    hidden->Hide(0);
    selected->SetState0(1, 0);
    // A plain element is visible but is no image element, so the count below stays at two: the
    // shown pebble and the selected one.
    ASSERT_EQ(container->AddDescendent(new CElement(CiRect(0, 0, 5, 5)), 1), 0);
    EXPECT_EQ(CSorting(container, false).Table()->Count(), 2u);
    CSorting only(container, true);
    ASSERT_EQ(only.Table()->Count(), 1u);
    EXPECT_EQ((*only.Table())[0], selected);
    // The cast picks the constructor that takes a table. A null table gives an object that reports
    // itself invalid.
    EXPECT_FALSE(CSorting(static_cast<CPebbleTable*>(nullptr)).IsValid());
}

TEST_F(SortingTest, TypeThenNameAndNamesOrDatesForTheQuickSetUp)
{
    const char* names[] = {"delta.bmp", "Alpha.bmp", "charlie.bmp", "bravo.bmp"};
    const auto now = std::filesystem::file_time_type::clock::now();
    int age = 40;
    // The ages run 40, 30, 20, 10 in list order, so newest first is the list backwards: bravo,
    // charlie, Alpha, delta.
    for (const char* name : names) {
        ASSERT_NE(Pebble(Picture(name, 20, 20)), nullptr);
        std::filesystem::last_write_time(dir.Path() / name, now - std::chrono::seconds(age));
        age -= 10;  // later files are newer
    }
    const std::vector<std::string> byName = {"Alpha.bmp", "bravo.bmp", "charlie.bmp", "delta.bmp"};
    const std::vector<std::string> newestFirst = {"bravo.bmp", "charlie.bmp", "Alpha.bmp", "delta.bmp"};
    {
        // Kept in its own scope so that the sorter after it collects the pebbles anew. All four
        // files are bitmaps, so the type ties and the name decides.
        CSorting sorting(container, false);
        sorting.SortByTypeAndName();
        EXPECT_EQ(Names(*sorting.Table()), byName);
    }
    CSorting sorting(container, false);
    // Works on the table of the sorting object, which must outlive it. The four sorts follow each
    // other on that table, each starting from the result before.
    CNanoSorter nano(sorting.Table());
    nano.SortByName();
    EXPECT_EQ(Names(*sorting.Table()), byName);
    nano.SortByNameReverse();
    EXPECT_EQ(Names(*sorting.Table()), std::vector<std::string>(byName.rbegin(), byName.rend()));
    nano.SortByDate();
    EXPECT_EQ(Names(*sorting.Table()), newestFirst);
    nano.SortByDateReverse();
    EXPECT_EQ(Names(*sorting.Table()), std::vector<std::string>(newestFirst.rbegin(), newestFirst.rend()));
}

// The grid's region as the layout works it out.
struct SRegion {
    long m, l, u;
    float v, w;
};
// Bounds are given as top, left, bottom, right. For one 40x40 element in 360x640, sum is 48, c is
// 48 and total is 48 + 24 = 72. Then s is about 0.061, so the region runs from 280 to 359 across
// and starts at 157.
SRegion Region(const std::vector<CiRect>& sizes, const CiRect& bounds)
{
    unsigned long sum = 0;
    long c = 0;
    for (const CiRect& r : sizes) {
        sum += static_cast<unsigned long>(r.Width() + 8);
        c = std::max(c, long(r.Height()) + 8);
    }
    const unsigned long n = sizes.size();
    const float W = float(bounds.Width()), H = float(bounds.Height());
    const auto total = static_cast<unsigned long>(std::trunc(CMath::sqrt_(float(n)) * float(sum / n) * 0.5f + float(sum)));
    const float s = CMath::sqrt_((float(c) / H) * (float(total) / W)) * 0.5f;
    const long cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
    SRegion r{long(std::trunc(float(cx) - s * W)), long(std::trunc(float(cx) + s * W)),
              long(std::trunc(float(cy) - s * H)), 1.0f, 1.0f};
    const long t = long(std::trunc(float(cy) + s * H));
    // A region wider than the bounds is replaced by them, and v becomes the ratio of the two. In
    // the "too big" case it runs from -22 to 162, so v is 100 / 184, about 0.543. Height is
    // treated the same way on its own.
    if (float(r.l - r.m) > W) {
        r.v = W / float(r.l - r.m);
        r.m = bounds.left;
        r.l = bounds.right;
    }
    if (float(t - r.u) > H) {
        r.w = H / float(t - r.u);
        r.u = bounds.top;
    }
    return r;
}

TEST_F(SortingTest, TheGridIsCentredAndShrinksItsStepsWhenItDoesNotFit)
{
    // Elements without positioners, in a parent of their own.
    const struct {
        const char* name;
        CiRect bounds;
        int count;
        long side;
    } cases[] = {
        {"one", CiRect(0, 0, 360, 640), 1, 40},
        {"nine", CiRect(0, 0, 360, 640), 9, 40},
        {"offset bounds", CiRect(20, 30, 300, 500), 5, 40},
        // More than the bounds hold: both steps shrink, from the top-left.
        {"too big", CiRect(10, 20, 110, 120), 6, 60},
    };
    for (const auto& c : cases) {
        CElement parent(c.bounds);
        CPebbleTable table(CDynParms(32, 32, 1.0f));
        std::vector<CiRect> sizes;
        for (int i = 0; i < c.count; ++i) {
            // Every second element is one taller, so the height of a row depends on its tallest
            // member and not on its first or last.
            auto* e = new CImElement(CiRect(0, 0, c.side + i % 2, c.side));
            ASSERT_EQ(parent.AddDescendent(e, 0), 0);
            CImElement* p = e;
            ASSERT_TRUE(table.AddItems(&p, 1));
            // Sizes are copied before the layout moves anything, so the expected places do not
            // depend on its result.
            sizes.push_back(e->Location());
        }
        CSorting sorting(&table);
        ASSERT_EQ(sorting.LayoutGrid(c.bounds, 100), 0);
        const SRegion r = Region(sizes, c.bounds);
        // Walk the rows as the layout does.
        long x = r.m, u = r.u, b = sizes[0].Height();
        for (int i = 0; i < c.count; ++i) {
            CImElement* e = table[static_cast<unsigned long>(i)];
            EXPECT_EQ(e->Priority(), 100 + i) << c.name;
            long at = r.m;
            if (i == 0) {
                // The first element always takes the corner, and the step after it is not shrunk
                // by v, unlike the later ones. In "too big" x becomes 20 + 68 = 88, so the second
                // element does not fit and starts a row.
                x = r.m + sizes[0].Width() + 8;
            } else {
                // Fitting is tested with the full width but without the gap, so an element may
                // reach exactly to the right edge.
                if (x + sizes[size_t(i)].Width() <= r.l) {
                    at = x;
                    b = std::max(b, long(sizes[size_t(i)].Height()));
                } else {
                    // Here b is still the height of the finished row, so it must be used before it
                    // is reset. In "too big" the second row starts at 10 + 68 * 0.543, cut to 46,
                    // and the third at 46 + 69 * 0.543, cut to 83.
                    u = long(std::trunc(float(b + 8) * r.w + float(u)));
                    b = sizes[size_t(i)].Height();
                }
                x = long(std::trunc(float(sizes[size_t(i)].Width() + 8) * r.v + float(at)));
            }
            EXPECT_EQ(e->Location().left, at) << c.name << " " << i;
            EXPECT_EQ(e->Location().top, u) << c.name << " " << i;
        }
        if (std::string(c.name) == "one") {
            EXPECT_GT(table[0]->Location().left, 0);
            EXPECT_LT(table[0]->Location().left, 320);
        }
        if (std::string(c.name) == "too big") {
            EXPECT_LT(r.v, 1.0f);
            EXPECT_LT(r.w, 1.0f);
            EXPECT_EQ(table[0]->Location().left, 20);
            EXPECT_EQ(table[0]->Location().top, 10);
        }
    }
}

TEST_F(SortingTest, APebbleWithAPositionerIsPlacedThroughItsAnchor)
{
    CImElement* pebble = Pebble(Picture("a.bmp", 50, 50));
    ASSERT_NE(pebble, nullptr);
    CSorting::PlaceElement(pebble, 160, 90);
    // The anchor is a fraction, not a pixel position: 160 / 640 and 90 / 360 are both 0.25. The
    // location must agree with it right after the call.
    EXPECT_EQ(pebble->Positioner()->Anchor().x, 0.25f);
    EXPECT_EQ(pebble->Positioner()->Anchor().y, 0.25f);
    EXPECT_EQ(pebble->Location().left, 160);
    EXPECT_EQ(pebble->Location().top, 90);
}

}  // namespace
}  // namespace orvane::test
