/*
 * Drives a three-row pop-up menu and its sub-menu with pointer passes, button changes and steps of
 * the test clock, and checks which rows highlight, open, act and close. The fixture builds and
 * links both menus but shows neither: a test calls Open for the parent and then, where it needs
 * the sub-menu, OpenSub. Stepping the clock does nothing by itself, so a delay takes effect on the
 * Pass that follows Later. Rows with an action report through the global counter gChosen. The
 * table-driven tests reopen the menu for each case.
 */
#include "widgets/CPopUpMenu.h"

#include "MenuTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>

#include <memory>

namespace orvane::test {
namespace {

constexpr const char* kRow = "Solid Menu Middle Container";

long gChosen = 0;
long Choose(CElement*)
{
    ++gChosen;
    return 0;
}
long gUnhighlighted = 0;
// Stands in for a row's unhighlight procedure: it counts the call, then hands the row to its owner
// menu, found through the item data, so the row still loses its highlight as usual.
long CountUnhighlight(CElement* row)
{
    ++gUnhighlighted;
    CPopUpMenu::ItemData(row)->ownerMenu->UnhighlightItem(row);
    return 0;
}

// A menu of three rows, Open (chosen: counted), More (a sub-menu of three
// rows) and Gone (disabled, with the action), placed at a desktop point.
class TrackingTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the menus would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        gChosen = 0;
        menu = NewMenu();
        menu->AddItem(kRow, "Open", nullptr, 1);
        menu->AddItem(kRow, "More", nullptr, 1);
        menu->AddItem(kRow, "Gone", nullptr, 1);
        menu->SetItemAction(0, &Choose, 1);
        menu->SetItemEnabled(2, 0);
        sub = NewMenu();
        for (const char* text : {"First", "Second", "Third"})
            sub->AddItem(kRow, text, nullptr, 1);
        sub->SetItemAction(0, &Choose, 1);
        ASSERT_EQ(menu->SetItemSubMenu(sub.get(), 1, nullptr, 0), 0);
        // More has no action of its own, and its last argument is 0 where Open's is 1; the last
        // test clicks this row and expects the menu to stay up.
        menu->SetItemAction(1, nullptr, 0);
    }
    void TearDown() override
    {
        // Members would otherwise live until the fixture's destructor, after the base TearDown.
        // The menu was given the sub-menu as a raw pointer, so ownership of both stays here.
        sub.reset();
        menu.reset();
        MenuTest::TearDown();
    }
    void Open(long x = 100, long y = 100)
    {
        menu->PlaceAt(x, y, 1, 0);
        menu->Show(1, 0);
    }
    CiRect RowRect(CPopUpMenu* m, long i) const { return DesktopRect(m->Item(i)); }
    C2iVector RowCentre(CPopUpMenu* m, long i) const { return Centre(RowRect(m, i)); }
    // Rests on the sub-menu's row until the sub-menu opens.
    void OpenSub()
    {
        const C2iVector more = RowCentre(menu.get(), 1);
        // The first pass enters the row and starts the wait; the second, 300 ms later, is the one
        // that opens the sub-menu. A failed ASSERT below leaves only this helper, not the calling
        // test.
        Pass(more);
        Later(300);
        Pass(more);
        ASSERT_EQ(menu->OpenSubMenu(), sub.get());
    }

    std::unique_ptr<CPopUpMenu> menu;
    std::unique_ptr<CPopUpMenu> sub;
};

TEST_F(TrackingTest, RowsHighlightOnceAnEntryAndSubMenusOpenAfterARest)
{
    Open();
    Pass(RowCentre(menu.get(), 0));
    ASSERT_EQ(menu->CurrentItem(), menu->Item(0));
    CMenuItemData* open = CPopUpMenu::ItemData(menu->Item(0));
    EXPECT_FLOAT_EQ(open->label->ImOpacity(), 0.8f);

    // Entering More starts its wait; moving inside the row does not.
    const C2iVector more = RowCentre(menu.get(), 1);
    Pass(more);
    EXPECT_EQ(menu->CurrentItem(), menu->Item(1));
    EXPECT_FLOAT_EQ(open->label->ImOpacity(), 0.4f) << "the row left is unhighlighted";
    Later(200);
    Pass(more + C2iVector(3, 0));
    EXPECT_EQ(menu->OpenSubMenu(), nullptr);
    EXPECT_FALSE(sub->Container()->Visible());
    // Now 300 ms have gone by since the row was entered but only 100 since the last move, so
    // opening here proves that the wait counts from the entry.
    Later(100);
    Pass(more + C2iVector(6, 0));
    ASSERT_EQ(menu->OpenSubMenu(), sub.get());
    EXPECT_TRUE(sub->Container()->Visible());
    const CiRect row = RowRect(menu.get(), 1);
    EXPECT_EQ(sub->DesktopRect().left, row.right + 10);
    EXPECT_EQ(sub->DesktopRect().top, row.top + 10);

    // Another row entered anew waits again.
    Pass(RowCentre(menu.get(), 0));
    Pass(more);
    EXPECT_EQ(menu->OpenSubMenu(), sub.get()) << "the open sub-menu stays while its row is entered";
}

TEST_F(TrackingTest, SubMenusOpenToTheLeftAndMoveUpAtTheDesktopsEdges)
{
    struct Case {
        long x, y;
        bool left;  // opens to the left of its row
        bool up;    // moved up to the desktop's bottom
    } cases[] = {
        {100, 100, false, false},
        {530, 100, true, false},
        {100, 479, false, true},
    };
    for (const Case& c : cases) {
        // The sub-menu is hidden first so that OpenSub has to place it afresh for this case's
        // position.
        sub->Show(0, 1);
        Open(c.x, c.y);
        OpenSub();
        const CiRect row = RowRect(menu.get(), 1);
        const CiRect r = sub->DesktopRect();
        // Opening to the left mirrors the gap: the sub-menu's right edge lies 10 pixels before the
        // row's left edge. At the bottom it is not mirrored but pushed up until it ends at 480.
        EXPECT_EQ(r.left, c.left ? row.left - 10 - r.Width() : row.right + 10) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.up ? 480 - r.Height() : row.top + 10) << c.x << "," << c.y;
        menu->Show(0, 1);
    }
}

TEST_F(TrackingTest, ThePointerCrossesIntoAnOverlappingSubMenuWithoutLosingItsRow)
{
    // The negative offsets put the sub-menu's left edge 30 pixels inside the row's right edge and
    // its top 6 above the row's. The first point below is then 20 pixels into the sub-menu and
    // still on the row, the second 50 pixels in and past the row.
    sub->subMenuOffsetH = -30;
    sub->subMenuOffsetV = -6;
    ASSERT_EQ(menu->SetItemProcs(1, nullptr, &CountUnhighlight, nullptr, 0), 0);
    gUnhighlighted = 0;
    Open();
    OpenSub();
    const CiRect row = RowRect(menu.get(), 1);
    // Over the parent's row and the sub-menu at once, then in the sub-menu only.
    for (const C2iVector& p : {C2iVector(row.right - 10, row.top + 2), C2iVector(row.right + 20, row.top + 30)}) {
        Pass(p);
        EXPECT_EQ(menu->CurrentItem(), menu->Item(1)) << p.x << "," << p.y;
        EXPECT_EQ(menu->OpenSubMenu(), sub.get());
        EXPECT_NE(sub->CurrentItem(), nullptr);
        EXPECT_EQ(gUnhighlighted, 0) << "never unhighlighted on the way";
    }
}

TEST_F(TrackingTest, RowsAreChosenByAClickOrByAReleaseAfterADrag)
{
    struct Case {
        const char* what;
        long row;
        bool click;          // a press delivered to the row; else the button held while moving
        unsigned long wait;  // ms between showing and the press
        long chosen;
        bool open;  // afterwards
    } cases[] = {
        {"a click", 0, true, 0, 1, false},
        {"a click on a disabled row", 2, true, 0, 0, false},
        {"the opening press released within 500 ms", 0, false, 300, 0, true},
        {"a drag onto the row and a release", 0, false, 600, 1, false},
        {"a release on a disabled row", 2, false, 600, 0, false},
    };
    for (const Case& c : cases) {
        gChosen = 0;
        Open();
        const C2iVector p = RowCentre(menu.get(), c.row);
        if (c.click) {
            Press(p);
            Button(false);
            Pass(p);
        } else {
            // The button goes down outside the menu, which starts at (100, 100), and is held while
            // the clock moves on. Only then does the pointer reach the row, so a wait of 300
            // releases too early to choose and 600 late enough.
            Button(true);
            Pass(C2iVector(50, 50));
            Later(c.wait);
            Pass(p);
            Button(false);
            // The release is noticed on this pass. A disabled row counts no choice, yet the menu
            // closes all the same.
            Pass(p);
        }
        EXPECT_EQ(gChosen, c.chosen) << c.what;
        EXPECT_EQ(menu->IsOpen(), c.open) << c.what;
        EXPECT_EQ(menu->Container()->Visible(), c.open) << c.what;
        menu->Show(0, 1);
    }
}

TEST_F(TrackingTest, MenusCloseWhenThePointerHasBeenAwayLongEnough)
{
    struct Case {
        const char* what;
        unsigned long shownFor;   // before the pointer leaves
        unsigned long awayStill;  // a pass this long after leaving: still open
        unsigned long awayGone;   // and one this long after: closed
    } cases[] = {
        {"up for long: leaving closes at once", 1600, 0, 0},
        {"up only briefly: 1500 ms after the last visit", 100, 1400, 1600},
    };
    for (const Case& c : cases) {
        Open();
        Pass(RowCentre(menu.get(), 0));
        Later(c.shownFor);
        // This pass renews the last visit, so the first case closes at once because of how long
        // the menu has been up, not how long the pointer has been gone.
        Pass(RowCentre(menu.get(), 0));
        const C2iVector away(20, 400);
        if (c.awayStill) {
            Later(c.awayStill);
            Pass(away);
            EXPECT_TRUE(menu->IsOpen()) << c.what;
            // Clock steps are relative: 1400 and then 200 more make 1600. The pass at 1400 was
            // outside the menu and must not count as a visit.
            Later(c.awayGone - c.awayStill);
        }
        Pass(away);
        EXPECT_FALSE(menu->IsOpen()) << c.what;
        EXPECT_FALSE(menu->Container()->Visible()) << c.what;
    }
}

TEST_F(TrackingTest, LeavingASubMenuForItsParentClosesItAloneElsewhereTheChain)
{
    struct Case {
        bool ontoParent;
        bool parentOpen;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        Open();
        OpenSub();
        // The sub-menu has to be visited first, so that the passes below count as leaving it.
        Pass(RowCentre(sub.get(), 1));
        const C2iVector to = c.ontoParent ? RowCentre(menu.get(), 0) : C2iVector(20, 400);
        Pass(to);
        Later(1400);
        Pass(to);
        EXPECT_TRUE(sub->IsOpen()) << "a sub-menu waits 1500 ms";
        Later(200);
        Pass(to);
        EXPECT_FALSE(sub->IsOpen());
        EXPECT_FALSE(sub->Container()->Visible());
        EXPECT_EQ(menu->OpenSubMenu(), nullptr);
        // The passes on the parent's own row keep the parent open after the sub-menu's 1500 ms are
        // over; away from both, the same wait ends the whole chain.
        EXPECT_EQ(menu->IsOpen(), c.parentOpen);
        menu->Show(0, 1);
    }
}

TEST_F(TrackingTest, AChoiceInASubMenuClosesTheWholeMenu)
{
    Open();
    OpenSub();
    const C2iVector first = RowCentre(sub.get(), 0);
    Pass(first);
    Press(first);
    Button(false);
    EXPECT_EQ(gChosen, 1);
    EXPECT_FALSE(sub->IsOpen());
    EXPECT_FALSE(menu->IsOpen());
    // A click on the row of the sub-menu opens nothing by itself and closes nothing.
    Open();
    Press(RowCentre(menu.get(), 1));
    Button(false);
    Pass(RowCentre(menu.get(), 1));
    EXPECT_TRUE(menu->IsOpen());
}

}  // namespace
}  // namespace orvane::test
