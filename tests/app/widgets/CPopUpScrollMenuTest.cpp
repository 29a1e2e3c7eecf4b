#include "widgets/CPopUpScrollMenu.h"

#include "MenuTestSupport.h"

#include <elements/CCoElement.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

long gChosen = 0;
long Choose(CElement*)
{
    ++gChosen;
    return 0;
}

class ScrollMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        if (HasFatalFailure())
            return;
        style.reset(CreateTextElementFromRes("menu text", env.get()));
        ASSERT_NE(style, nullptr);
        gChosen = 0;
    }
    void TearDown() override
    {
        scroll.reset();
        style.reset();
        MenuTest::TearDown();
    }
    // A scroll menu with a window of at most 90 pixels and n rows, opened
    // at (100, 100) and shown.
    void Make(long rows, bool scrolling)
    {
        scroll = std::make_unique<CPopUpScrollMenu>(Root(), 0x7000, env.get(), 90, "scroll up row", "scroll down row",
                                                    "Solid Menu Middle Container", "Solid Menu Middle Container",
                                                    "scroll bottom row", "up arrow", "down arrow");
        ASSERT_TRUE(scroll->IsValid());
        scroll->scrolling = scrolling ? 1 : 0;
        for (long i = 0; i < rows; ++i)
            ASSERT_NE(scroll->AddRow(style.get(), style.get(), ("Track " + std::to_string(i + 1)).c_str(), 18),
                      nullptr);
        scroll->ListMenu()->SetItemAction(0, &Choose, 1);
        ASSERT_EQ(scroll->Open(1), 0);
        scroll->OuterMenu()->PlaceAt(100, 100, 1, 0);
        scroll->Show(1, 0);
    }
    CElement* ListRow(long i) const { return scroll->ListMenu()->Item(i); }
    // Scrolls to a top directly, for the cases that start there.
    void SetTop(long top) { scroll->ListMenu()->Container()->SetLocation(C2iVector(0, int32_t(top)), 0); }

    std::unique_ptr<CTxElement> style;
    std::unique_ptr<CPopUpScrollMenu> scroll;
};

TEST_F(ScrollMenuTest, TheOuterMenuStacksArrowsAndWindowOnlyWhenScrolling)
{
    struct Case {
        long rows;
        bool scrolling;
        std::vector<long> heights;  // the outer rows, top to bottom
    } cases[] = {
        {3, false, {54, 6}},         // the window as high as the list, the bottom row
        {10, true, {12, 90, 12, 6}},  // arrows around a window of at most 90
        {2, true, {12, 36, 12, 6}},
    };
    for (const Case& c : cases) {
        Make(c.rows, c.scrolling);
        CPopUpMenu* outer = scroll->OuterMenu();
        ASSERT_EQ(outer->ItemCount(), long(c.heights.size())) << c.rows;
        long y = 0;
        for (size_t i = 0; i < c.heights.size(); ++i) {
            EXPECT_EQ(outer->Item(long(i))->Location().top, y) << c.rows << " row " << i;
            EXPECT_EQ(outer->Item(long(i))->Location().Height(), c.heights[i]) << c.rows << " row " << i;
            y += c.heights[i];
        }
        EXPECT_EQ(outer->Container()->Location().Height(), y);
        EXPECT_EQ(scroll->UpArrowRow()->Parent() != nullptr, c.scrolling);
        // Closed: the list rows go, the outer rows are taken out and kept.
        scroll->Close();
        EXPECT_EQ(scroll->ListMenu()->ItemCount(), 0);
        EXPECT_EQ(outer->ItemCount(), 0);
        EXPECT_EQ(scroll->ListWindow()->Parent(), nullptr);
        EXPECT_EQ(scroll->BottomRow()->Parent(), nullptr);
        scroll.reset();
    }
}

TEST_F(ScrollMenuTest, ScrollingStopsAtBothEnds)
{
    Make(10, true);  // 180 pixels of list in a window of 90
    struct Step {
        long dy;
        bool moved;
        long top;
    } steps[] = {
        {18, false, 0},     // the first row cannot go below the window's top
        {-1000, true, -90},  // the last row's bottom on the window's bottom
        {-5, false, -90},
        {30, true, -60},
        {1000, true, 0},
        {1, false, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(scroll->ScrollBy(s.dy), s.moved) << s.dy;
        EXPECT_EQ(scroll->ListTop(), s.top) << s.dy;
        EXPECT_EQ(scroll->ListMenu()->Container()->Location().left, 0);
    }
}

TEST_F(ScrollMenuTest, SnappingPutsAWholeRowOnTheWindowsTopInTheDirectionOfTheLastScroll)
{
    Make(10, true);
    struct Case {
        long top;
        unsigned char afterUp;
        long snapped;
    } cases[] = {
        {-25, 1, -18},  // scrolled up last: back down
        {-25, 0, -36},  // otherwise further up
        {-36, 0, -36},
        {0, 1, 0},
    };
    for (const Case& c : cases) {
        SetTop(c.top);
        scroll->upScrolling = c.afterUp;
        scroll->SnapToRow();
        EXPECT_EQ(scroll->ListTop(), c.snapped) << c.top;
    }
    scroll->upScrolling = 0;
}

TEST_F(ScrollMenuTest, HoldingAnArrowRepeatsFasterAndFasterThenSnapsOnRelease)
{
    Make(40, true);  // 720 pixels: room for every repeat
    ASSERT_TRUE(scroll->ScrollBy(-1000));
    const long bottom = scroll->ListTop();
    const C2iVector arrow = Centre(DesktopRect(scroll->UpArrowRow()));
    Win32SetTestClockAutoStep(1);  // the waits are busy waits on the clock
    Button(true);
    Pass(arrow);
    EXPECT_EQ(scroll->upScrolling, 1);
    EXPECT_EQ(scroll->ListTop(), bottom) << "nothing during the first 250 ms";
    Win32StepTestClock(300);
    const std::vector<unsigned long> waits = {250, 187, 140, 105, 78, 58, 43, 32, 24, 18, 13, 10, 10};
    long top = bottom;
    for (unsigned long wait : waits) {
        EXPECT_EQ(scroll->repeatInterval, wait);
        const DWORD before = timeGetTime();
        Pass(arrow);
        EXPECT_GE(timeGetTime() - before, wait);
        top += 18;
        EXPECT_EQ(scroll->ListTop(), top) << "one row every " << wait << " ms";
    }
    // Released off by a few pixels: back to the row scrolled onto.
    SetTop(top - 5);
    Button(false);
    Pass(arrow);
    EXPECT_EQ(scroll->ListTop(), top);
    EXPECT_EQ(scroll->upScrolling, 0);
    EXPECT_EQ(scroll->repeatInterval, 250u);
    Win32SetTestClockAutoStep(0);
}

TEST_F(ScrollMenuTest, ArrowPressesScrollOneRow)
{
    Make(10, true);
    Press(Centre(DesktopRect(scroll->DownArrowRow())));
    Button(false);
    EXPECT_EQ(scroll->ListTop(), -18);
    Press(Centre(DesktopRect(scroll->UpArrowRow())));
    Button(false);
    EXPECT_EQ(scroll->ListTop(), 0);
}

TEST_F(ScrollMenuTest, RowsCutByTheWindowNeitherHighlightNorAreChosen)
{
    Make(10, true);
    // Half a row, as while the button drags the list (any other heartbeat
    // of the arrows snaps it): the row procedures are called directly.
    scroll->ScrollBy(-9);  // row 0 half above the window, row 5 half below
    const CiRect window = DesktopRect(scroll->ListWindow());
    struct Case {
        long row;
        bool responds;
    } cases[] = {{0, false}, {1, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        CElement* row = ListRow(c.row);
        const CiRect visible = CiRect::Intersection(DesktopRect(row), window);
        const C2iVector p = row->UlvraDesktopToLocal(Centre(visible));
        EXPECT_EQ(ScrollRowHitTest(row, p), c.responds) << c.row;
        ItemHeartbeat(row, p);
        EXPECT_EQ(scroll->ListMenu()->CurrentItem() == row, c.responds) << c.row;
        gChosen = 0;
        CElement* hit = nullptr;
        ItemButton(row, &hit, p, nullptr);
        EXPECT_EQ(gChosen, c.responds ? 1 : 0) << c.row;
        EXPECT_EQ(hit == row, c.responds) << c.row;
        scroll->Show(1, 0);
        scroll->ListMenu()->Show(1, 0);
        ASSERT_EQ(scroll->ListTop(), -9);
    }
}

TEST_F(ScrollMenuTest, ClosingTheOuterMenuStopsTheListRowsAtOnce)
{
    Make(10, true);
    Pass(Centre(DesktopRect(ListRow(1))));
    EXPECT_TRUE(scroll->ListMenu()->IsOpen());
    Later(1600);
    const C2iVector away(20, 400);
    Pass(away);
    EXPECT_FALSE(scroll->OuterMenu()->IsOpen());
    EXPECT_FALSE(scroll->ListMenu()->IsOpen());
    // A list row's heartbeat now does nothing.
    CMenuItemData* data = CPopUpMenu::ItemData(ListRow(2));
    ItemHeartbeat(ListRow(2), C2iVector(5, 5));
    EXPECT_NE(scroll->ListMenu()->CurrentItem(), ListRow(2));
    EXPECT_EQ(data->pressed, 0);
}

}  // namespace
}  // namespace orvane::test
