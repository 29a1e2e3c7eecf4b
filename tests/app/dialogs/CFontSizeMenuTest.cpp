// The value menu of the text fx dialog on its own: the rows made from a
// value list, the slider's two scales, the label row, and which rows are
// drawn as current.
#include "dialogs/CFontSizeMenu.h"

#include "../widgets/MenuTestSupport.h"
#include "TransitionTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Builds value menus straight from resource lists, without the dialog around them, and checks
// their rows, slider and highlighting. A menu has value rows followed by a label and a slider, and
// the slider's position and the label's percentage are kept in step whether the value comes from
// SetPercent or from the pointer through SliderPass. A flag picks the slider's scale: logarithmic
// with 100 % in the middle, or linear from 0 to 100 %. HighlightSize separately decides which
// value rows are drawn as current.
class FontSizeMenuTest : public MenuTest {
protected:
    std::unique_ptr<CFontSizeMenu> Menu(long kind, const char* list, unsigned char logarithmic, long maximum)
    {
        auto menu = std::make_unique<CFontSizeMenu>(kind, env.get(), Root(), list, nullptr, 4096, logarithmic, maximum);
        // EXPECT rather than ASSERT, because the fatal form can be used only in functions that
        // return void.
        EXPECT_TRUE(menu->IsValid());
        return menu;
    }
    static std::vector<long> Values(const CFontSizeMenu& menu)
    {
        std::vector<long> out;
        // Value rows are recognised by their action, so the separator, label and slider rows drop
        // out, as does a row without item data.
        for (long i = 0; i < menu.ItemCount(); ++i)
            if (CMenuItemData* data = CPopUpMenu::ItemData(menu.Item(i)); data && data->action == &CFontSizeMenu::ApplyValue)
                out.push_back(data->value);
        return out;
    }
};

TEST_F(FontSizeMenuTest, ItsRowsAreTheListsValuesThenTheLabelAndTheSlider)
{
    struct Case {
        long kind;
        const char* list;
        std::vector<long> values;
    };
    for (const Case& c : {Case{CFontSizeMenu::kFontSize, "Font Size Strings", {12, 16, 20, 24, 32, 40, 48, 64, 80, 96}},
                          Case{CFontSizeMenu::kLetterSpacing, "Font Spacing Strings", {50, 75, 100, 125, 150, 200}},
                          Case{CFontSizeMenu::kShadow, "Font Shadow Strings", {0, 25, 50, 75, 100}}}) {
        SCOPED_TRACE(c.list);
        // Only the shadow menu is linear; the other two kinds use the logarithmic scale.
        auto menu = Menu(c.kind, c.list, c.kind != CFontSizeMenu::kShadow, 100);
        EXPECT_EQ(Values(*menu), c.values);
        const long n = long(c.values.size());
        // The values, a separator, the label, the slider and the closing row.
        ASSERT_EQ(menu->ItemCount(), n + 4);
        // With the ten font sizes, rows 0 to 9 are values, 10 is the separator, 11 the label, 12
        // the slider and 13 the closing row.
        EXPECT_EQ(menu->LabelRowIndex(), n + 1);
        EXPECT_EQ(menu->LabelText(), "100%");
        EXPECT_EQ(menu->Item(n + 2), menu->SliderRow());
        EXPECT_EQ(menu->Slider()->Parent(), menu->SliderRow());
        EXPECT_EQ(menu->SliderButton()->Parent(), menu->Slider());
        // The button's left edge can move only this far before its right edge meets the end of the
        // slider.
        EXPECT_EQ(menu->Travel(), menu->Slider()->Location().Width() - menu->SliderButton()->Location().Width());
        EXPECT_GE(menu->Container()->Location().Width(), menu->Slider()->Location().Width() + 38);
    }
    // A list the environment lacks gives a menu with only its slider.
    auto bare = Menu(CFontSizeMenu::kFontSize, "No Such Strings", 1, 150);
    EXPECT_TRUE(Values(*bare).empty());
    EXPECT_NE(bare->SliderRow(), nullptr);
}

TEST_F(FontSizeMenuTest, SetPercentPlacesTheButtonOnEitherScale)
{
    auto log = Menu(CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150);
    auto linear = Menu(CFontSizeMenu::kShadow, "Font Shadow Strings", 0, 100);
    const long travel = log->Travel();
    ASSERT_GT(travel, 0);
    struct Case {
        CFontSizeMenu* menu;
        long percent;
        long x;
        const char* label;
    };
    // The scales treat values out of range differently. On the logarithmic one only the button
    // stops at the end, while the label keeps the number given, as with 1000 %. On the linear one
    // the label is limited too, so 150 reads 100 % and -5 reads 0 %.
    for (const Case& c : {Case{log.get(), 100, travel / 2, "100%"}, Case{log.get(), 1000, travel, "1000%"},
                          Case{log.get(), 25, 0, "25%"}, Case{log.get(), 0, 0, "0%"},
                          Case{linear.get(), 150, linear->Travel(), "100%"},
                          Case{linear.get(), 50, linear->Travel() / 2, "50%"},
                          Case{linear.get(), -5, 0, "0%"}}) {
        SCOPED_TRACE(c.percent);
        // Remembered before the call, since placing the button may change its horizontal position
        // only.
        const long top = c.menu->SliderButton()->Location().top;
        c.menu->SetPercent(c.percent);
        EXPECT_EQ(c.menu->ButtonX(), c.x);
        EXPECT_EQ(c.menu->SliderButton()->Location().top, top);
        EXPECT_EQ(c.menu->LabelText(), c.label);
    }
    // The centre stands for 100 %, the ends for about a quarter and four times.
    EXPECT_FLOAT_EQ(log->ValueAt(travel / 2), 100.0f);
    // Equal distances multiply by equal factors: half the travel to the left divides 100 by about
    // four, half the travel to the right multiplies it by about four.
    EXPECT_NEAR(log->ValueAt(0), 25.0f, 0.1f);
    EXPECT_NEAR(log->ValueAt(travel), 399.5f, 0.1f);
    EXPECT_FLOAT_EQ(linear->ValueAt(linear->Travel()), 100.0f);
}

TEST_F(FontSizeMenuTest, TheSliderFollowsThePointerWithinItsTravelAndShowsItsValue)
{
    auto log = Menu(CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150);
    auto linear = Menu(CFontSizeMenu::kShadow, "Font Shadow Strings", 0, 100);
    struct Case {
        CFontSizeMenu* menu;
        long pointer;  // in the slider, before half the button's width
        long x;
        const char* label;
    };
    const long travel = log->Travel();
    // Pointers 40 beyond either end leave the button at 0 or at full travel. The label then shows
    // the value at that end, so dragging stops at 399 % although SetPercent can show more.
    for (const Case& c : {Case{log.get(), travel / 2, travel / 2, "100%"}, Case{log.get(), -40, 0, "25%"},
                          Case{log.get(), travel + 40, travel, "399%"},
                          Case{linear.get(), linear->Travel() / 2, linear->Travel() / 2, "50%"}}) {
        SCOPED_TRACE(c.pointer);
        const long half = c.menu->SliderButton()->Location().Width() / 2;
        // SliderPass takes a desktop point and centres the button on it. Half the button's width
        // is added so that the case's number comes out as the button's left edge: travel / 2 +
        // half puts it at travel / 2.
        c.menu->SliderPass(c.menu->Slider()->LocalToUlvraDesktop(C2iVector(int32_t(c.pointer + half), 3)));
        EXPECT_EQ(c.menu->ButtonX(), c.x);
        EXPECT_EQ(c.menu->LabelText(), c.label);
    }
}

TEST_F(FontSizeMenuTest, RowsNextToTheHighlightedValueAreDrawnAsCurrent)
{
    auto menu = Menu(CFontSizeMenu::kLetterSpacing, "Font Spacing Strings", 1, 150);
    // The value before any HighlightSize call; no row of this list lies near it.
    EXPECT_EQ(menu->HighlightedValue(), 32);
    // The return type is spelled out because the two returns, a label and nullptr, would otherwise
    // deduce different types.
    const auto label = [&](long value) -> CImElement* {
        for (long i = 0; i < menu->ItemCount(); ++i)
            if (CMenuItemData* data = CPopUpMenu::ItemData(menu->Item(i));
                data && data->action == &CFontSizeMenu::ApplyValue && data->value == value)
                return data->label;
        return nullptr;
    };
    struct Case {
        long highlight;
        long value;
        bool current;
    };
    // Near means at most 1 away in either direction: 99 and 101 mark the row of 100, 102 does not,
    // and 76 marks 75. One menu serves all cases, so 102 also shows that an earlier mark is taken
    // back.
    for (const Case c : {Case{100, 100, true}, Case{101, 100, true}, Case{99, 100, true}, Case{102, 100, false},
                         Case{76, 75, true}, Case{76, 100, false}}) {
        // Packs both numbers into one trace value: highlight 76 with value 75 prints 76075.
        SCOPED_TRACE(c.highlight * 1000 + c.value);
        menu->HighlightSize(c.highlight);
        CImElement* l = label(c.value);
        ASSERT_NE(l, nullptr);
        // Reads the image afresh at each call, because highlighting recolours it. The first pixel
        // stands for the whole label, and its top byte is masked off.
        const auto rgb = [&] { return Pixels(l->Image()).at(0) & 0xFFFFFFu; };
        // A current row has a fixed opacity of 0.6 and black text; the others follow the menu's
        // own opacity and label colour.
        EXPECT_FLOAT_EQ(l->ImOpacity(), c.current ? 0.6f : menu->labelOpacity);
        EXPECT_EQ(rgb(), c.current ? 0u : menu->LabelColour());
        // Resting on a row: black for a near value, else white.
        CElement* row = l->Parent();
        // The procedure gets just the row and has to find the menu from it, which the CurrentItem
        // check confirms.
        CFontSizeMenu::ValueRowHighlight(row);
        EXPECT_EQ(menu->CurrentItem(), row);
        EXPECT_EQ(rgb(), c.current ? 0u : 0xFFFFFFu);
        EXPECT_FLOAT_EQ(l->ImOpacity(), c.current ? 0.6f : menu->highlightLabelOpacity);
        // Leaving the row clears the current item but not the mark from HighlightSize: a near
        // value keeps its 0.6, the others return to the resting opacity.
        CFontSizeMenu::ValueRowUnhighlight(row);
        EXPECT_EQ(menu->CurrentItem(), nullptr);
        EXPECT_FLOAT_EQ(l->ImOpacity(), c.current ? 0.6f : menu->labelOpacity);
    }
}

}  // namespace
}  // namespace orvane::test
