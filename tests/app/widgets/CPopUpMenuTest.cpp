/*
 * Builds menus from the program's own row templates or from plain elements, and checks their
 * measurements, drawing, placing and closing against worked numbers. Rows are added through the
 * menu, and their labels, check mark and pressed state are reached through CPopUpMenu::ItemData. A
 * menu carries state from one call to the next, such as its greatest width so far and its last
 * place, so the cases of some tables depend on their order. Rectangles are given as top, left,
 * bottom, right.
 */
#include "widgets/CPopUpMenu.h"
#include "shell/LabelFitting.h"

#include "MenuTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>

#include <imaging/CImage.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The row for tests in which its kind does not matter. It is 18 pixels high: three of them make
// the 54 checked in the placing test.
constexpr const char* kRow = "Solid Menu Middle Container";

using PopUpMenuTest = MenuTest;

// The RGB of the label's drawn pixels, and how many there are.
struct Ink {
    long pixels = 0;
    // Also true when nothing was drawn, so it means something only together with the pixel count.
    bool oneColour = true;
    // Taken from the first drawn pixel, without its alpha.
    uint32_t colour = 0;
};
// A missing label or image gives no pixels. Fully transparent pixels are skipped, and the soft
// edges of letters count by their RGB alone, so text in one colour stays one colour however its
// alpha varies.
Ink InkOf(CImElement* label)
{
    Ink ink;
    CImage* image = label ? label->Image() : nullptr;
    if (!image)
        return ink;
    CiRect all = image->TotalArea();
    CImNavigator nav(image, &all, 0);
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x) {
            const uint32_t p = v.Words(y)[x];
            if ((p >> 24) == 0)
                continue;
            // The old count is tested, so just the first drawn pixel sets the colour the others
            // are compared with.
            if (ink.pixels++ == 0)
                ink.colour = p & 0xFFFFFFu;
            ink.oneColour = ink.oneColour && (p & 0xFFFFFFu) == ink.colour;
        }
    return ink;
}

TEST_F(PopUpMenuTest, LabelsAreDrawnInTheLabelColourAndWidenTheMenuOnly)
{
    auto menu = NewMenu();
    CElement* row = menu->AddItem(kRow, "Open", "Ctrl+O", 1);
    ASSERT_NE(row, nullptr);
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->label, nullptr);
    ASSERT_NE(data->hotKeyLabel, nullptr);
    EXPECT_EQ(data->label->UserData(3), 1);
    EXPECT_EQ(data->label->Location().Height(), row->Location().Height());
    const Ink ink = InkOf(data->label);
    EXPECT_GT(ink.pixels, 20);
    EXPECT_TRUE(ink.oneColour);
    EXPECT_EQ(ink.colour, 0x7E7E7Eu);
    // The faintness lies in the element's opacity; the drawn pixels keep the full label colour.
    EXPECT_FLOAT_EQ(data->label->ImOpacity(), 0.4f);
    // The hot key ends 18 pixels before the row's right edge.
    EXPECT_EQ(data->hotKeyLabel->Location().right, row->Location().Width() - 18);
    EXPECT_EQ(row->Location().Width(), menu->Container()->Location().Width());

    // The cases run on one menu and each starts from the width the last one left, so "Short" is
    // expected to keep the width of the long label before it.
    const long start = menu->Container()->Location().Width();
    struct Case {
        const char* text;  // null: nothing changes
        bool grows;
    } cases[] = {
        {nullptr, false},
        {"A rather longer label than the first one", true},
        {"Short", false},  // the menu never narrows
    };
    long width = start;
    for (const Case& c : cases) {
        // A null text must leave the very same label element in place, not an equal new one.
        CImElement* before = data->label;
        ASSERT_EQ(menu->SetItemLabels(0, c.text, nullptr, 1), 0);
        const long now = menu->Container()->Location().Width();
        if (!c.text) {
            EXPECT_EQ(data->label, before);
        }
        // A text that widens the menu makes it as wide as the text measures in the menu's style,
        // plus 18 pixels. In the other cases the last width stands.
        const long expected = c.grows ? MeasuredTextWidth(menu->primaryStyle, c.text) + 18 : width;
        EXPECT_EQ(now, expected) << (c.text ? c.text : "null");
        width = now;
    }
    EXPECT_GT(width, start);
    EXPECT_EQ(row->Location().Width(), width) << "rows are as wide as their menu";
}

TEST_F(PopUpMenuTest, RowsOfTheShippedMenusPaintTheirArea)
{
    // A row made as a plain element draws nothing: the labels would float
    // over whatever lies under the menu.
    for (const char* name : {"Solid Menu Top Container", "Solid Menu Middle Container", "Solid Menu Bevel Container",
                             "Solid Menu Bottom Container", "Clear Menu Top Container", "Clear Menu Middle Container",
                             "Clear Menu Middle Container Sm", "Clear Menu Bevel Container",
                             "Clear Menu Bottom Container"}) {
        auto menu = NewMenu();
        CElement* row = menu->AddItem(name, nullptr, nullptr, 1);
        ASSERT_NE(row, nullptr) << name;
        // The cast gives null for a plain element, which has no fill to cover what lies beneath.
        auto* filled = dynamic_cast<CCoElement*>(row);
        ASSERT_NE(filled, nullptr) << name;
        // The top byte is the alpha, so the fill colour must be at least half opaque, and the
        // element's own fill opacity over one half.
        EXPECT_GE(filled->FillColor().Get() >> 24, 0x80u) << name;
        EXPECT_GT(filled->FillOpacity(), 0.5f) << name;
    }
    // A template of another kind still makes its row.
    auto menu = NewMenu();
    EXPECT_NE(menu->AddItem("menu text", nullptr, nullptr, 1), nullptr);
    CElement* none = nullptr;
    // An unknown template gives an error and leaves the caller's pointer null.
    EXPECT_NE(MakeMenuRow(none, env.get(), "no such row"), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PopUpMenuTest, RowsStackAndEveryRowButTheLastAddsAtMostTheMaximumHeight)
{
    // A row followed by another adds at most 600: 18 + 600 + 18 = 636. The last row adds its full
    // height: 18 + 18 + 700 = 736.
    struct Case {
        std::vector<long> heights;
        long total;
    } cases[] = {
        {{18, 18, 700}, 736},
        {{18, 700, 18}, 636},  // 700 is cut to 600 when another row follows
        {{700}, 700},
        {{}, 0},
    };
    for (const Case& c : cases) {
        auto menu = NewMenu();
        // Rising priorities keep the rows in the order they are added, which lets row i be
        // compared with height i below.
        long priority = 0x5000;
        for (long h : c.heights) {
            // The rectangle is h high and 50 wide, narrower than the menu's 100, so each row has
            // to be widened.
            auto* e = new CElement(CiRect(0, 0, h, 50), 1, 1, 0);
            ASSERT_EQ(menu->AddElementItem(e, priority++), 0);
        }
        menu->LayOut();
        EXPECT_EQ(menu->Container()->Location().Height(), c.total);
        long y = 0;
        for (long i = 0; i < menu->ItemCount(); ++i) {
            EXPECT_EQ(menu->Item(i)->Location().top, y);
            EXPECT_EQ(menu->Item(i)->Location().left, 0);
            EXPECT_EQ(menu->Item(i)->Location().Width(), 100) << "the narrower is widened to the other";
            // The next row starts below the cut height, not below the element's own.
            y += std::min(c.heights[size_t(i)], 600L);
        }
        // The caller's elements stay theirs when the menu goes.
        std::vector<CElement*> rows;
        // Collected now, since the menu cannot be asked for its rows once it is gone.
        for (long i = 0; i < menu->ItemCount(); ++i)
            rows.push_back(menu->Item(i));
        menu.reset();
        for (CElement* e : rows) {
            // The menu has let go of the element without destroying it, so the test deletes it.
            EXPECT_EQ(e->Parent(), nullptr);
            delete e;
        }
    }
}

TEST_F(PopUpMenuTest, PlacedMenusStayOnTheDesktop)
{
    const CiRect desk = DesktopRect(Root());
    ASSERT_EQ(desk, CiRect(0, 0, 480, 640));
    // A menu opens one pixel right of and below its point. At (639, 479) the 100 by 54 menu is
    // moved back to 640 - 100 = 540 and 480 - 54 = 426. Flipped, it ends one pixel left of the
    // point: 639 - 1 - 100 = 538. The last case adds to that place: 538 - 20 = 518 and 426 - 30 =
    // 396, so the order of the cases matters.
    struct Case {
        long x, y;
        unsigned char absolute, flipLeft;
        long left, top;
    } cases[] = {
        {100, 100, 1, 0, 101, 101},
        {639, 479, 1, 0, 540, 426},  // right edge on the desktop's, moved up
        {639, 479, 1, 1, 538, 426},  // to the left of the point
        {-20, -30, 0, 0, 518, 396},  // relative: moved from the last place
    };
    auto menu = NewMenu();
    for (int i = 0; i < 3; ++i)
        menu->AddItem(kRow, "Row", nullptr, 1);
    ASSERT_EQ(menu->Container()->Location().Height(), 54);
    ASSERT_EQ(menu->Container()->Location().Width(), 100);
    for (const Case& c : cases) {
        menu->PlaceAt(c.x, c.y, c.absolute, c.flipLeft);
        const CiRect r = menu->DesktopRect();
        EXPECT_EQ(r.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.top) << c.x << "," << c.y;
    }
}

TEST_F(PopUpMenuTest, DisabledRowsFadeTheirLabelsAndChecksComeAndGo)
{
    auto menu = NewMenu();
    CElement* row = menu->AddItem(kRow, "Paste", "Ctrl+V", 1);
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    ASSERT_EQ(menu->SetItemEnabled(0, 0), 0);
    // Disabling halves the opacity from 0.4 to 0.2 and leaves the drawn colour as it was.
    EXPECT_FLOAT_EQ(data->label->ImOpacity(), 0.2f);
    EXPECT_FLOAT_EQ(data->hotKeyLabel->ImOpacity(), 0.2f);
    EXPECT_EQ(InkOf(data->label).colour, 0x7E7E7Eu);
    ASSERT_EQ(menu->SetItemEnabled(0, 1), 0);
    EXPECT_FLOAT_EQ(data->label->ImOpacity(), 0.4f);

    ASSERT_EQ(menu->SetItemCheck(0, 1), 0);
    CImElement* mark = data->mark;
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->Shown());
    // The mark is 10 pixels high, so in a row of 18 its top lies at 18 - 10 - 3 = 5.
    EXPECT_EQ(mark->Location().top, row->Location().Height() - 10 - 3) << "its picture ends 3 pixels above the row's bottom";
    // Unchecking hides the mark and checking shows it again; the element is kept, so a pointer to
    // it holds through the changes.
    for (unsigned char on : {0, 1, 0}) {
        ASSERT_EQ(menu->SetItemCheck(0, on), 0);
        EXPECT_EQ(data->mark, mark) << "one and the same picture";
        EXPECT_EQ(mark->Shown(), on != 0);
        EXPECT_EQ(data->checked, on);
    }
    // The menu has one row, so index 5 is out of range: the setters return 9 and Item gives null.
    EXPECT_EQ(menu->SetItemCheck(5, 1), 9);
    EXPECT_EQ(menu->SetItemEnabled(5, 1), 9);
    EXPECT_EQ(menu->SetItemAction(5, nullptr, 0), 9);
    EXPECT_EQ(menu->Item(5), nullptr);
}

// An unforced hide closes the menu only after more than 1500 ms without activity: at 1000 ms it
// stays, at 1600 it goes. A forced one skips the wait but still respects keepOpen.
TEST_F(PopUpMenuTest, HidingWaitsForActivityUnlessForcedAndKeepOpenMenusStay)
{
    struct Case {
        unsigned char keepOpen, fade, force;
        unsigned long after;  // ms since the last activity
        bool open;            // afterwards
        const char* why;
    } cases[] = {
        {0, 0, 0, 1000, true, "unforced, active 1000 ms ago"},
        {0, 0, 0, 1600, false, "unforced, quiet for over 1500 ms"},
        {0, 0, 1, 0, false, "forced closes at once"},
        {0, 1, 1, 0, false, "forced, through the dissolve"},
        {1, 0, 1, 0, true, "keep-open survives a forced hide"},
    };
    for (const Case& c : cases) {
        auto menu = NewMenu();
        menu->AddItem(kRow, "One", nullptr, 1);
        menu->keepOpen = c.keepOpen;
        menu->fade = c.fade;
        menu->Show(1, 0);
        ASSERT_TRUE(menu->Container()->Visible());
        // The row is highlighted and pressed beforehand so that the keep-open case has something
        // to clear.
        menu->HighlightItem(menu->Item(0));
        CPopUpMenu::ItemData(menu->Item(0))->pressed = 1;
        Later(c.after);
        // With fade set, the menu is closed by the time this returns, so the dissolve runs within
        // the call.
        menu->Show(0, c.force);
        EXPECT_EQ(menu->IsOpen(), c.open) << c.why;
        EXPECT_EQ(menu->Container()->Visible(), c.open) << c.why;
        // A menu that stays open still drops its highlight and pressed state when told to hide.
        if (c.keepOpen) {
            EXPECT_EQ(menu->CurrentItem(), nullptr) << c.why;
            EXPECT_EQ(CPopUpMenu::ItemData(menu->Item(0))->pressed, 0) << c.why;
        }
    }
}

}  // namespace
}  // namespace orvane::test
