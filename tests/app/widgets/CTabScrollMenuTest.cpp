/*
 * Drives a scrolling list of named cells against a real window element and a spooled table of cell
 * pointers. SetUp makes the window and an empty table; Build then fills the table, creates the
 * menu over it, builds the rows and shows them, so a test calls Build before it touches the menu.
 * The table is shared between fixture and menu: the menu reads and sorts the fixture's own table,
 * which is why tests can see the order through either. Positions are checked through the top of
 * the menu's container, which turns negative as the list scrolls down.
 */
#include "widgets/CTabScrollMenu.h"

#include "playback/CTabCell.h"
#include "shell/LabelFitting.h"

#include "MenuTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>

#include <foundation/CHolder.h>
#include <foundation/CSpoolTable.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

long gClicks = 0;
// Passed to BuildItems so that the rows have a procedure whose address can be compared with what
// they carry.
long Click(CElement*, CElement**, const C2iVector&, CPlatformData*)
{
    ++gClicks;
    return 0;
}

class TabScrollMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        if (HasFatalFailure())
            return;
        // CiRect takes top, left, bottom, right, so this window is 126 high (six rows of 21) and
        // 200 wide. The scrolling limits in the tests follow from that height.
        window = new CElement(CiRect(50, 50, 50 + 6 * 21, 250), 1, 1, 0);
        ASSERT_EQ(Root()->AddDescendent(window, 3000), 0);
        table = std::make_unique<CSpoolDynTable<CTabCell*>>(
            CSdtCreation<CTabCell*>(app->SpoolEnv(), CDynParms(10, 10, 1.0f)), CSdtParms<CTabCell*>());
        ASSERT_TRUE(table->IsValid());
        gClicks = 0;
    }
    void TearDown() override
    {
        // The menu points at the table, the window and the environment, so it goes before the
        // cells are deleted and before the base class resets the environment.
        menu.reset();
        // SetUp can stop at a failed assertion before the table is made, and TearDown still runs
        // then.
        if (table) {
            // The table holds plain pointers, so the cells must be deleted by hand. The holder
            // ends with this block, before the table itself is destroyed.
            CHolder hold(table.get());
            for (unsigned long i = 0; i < table->Count(); ++i)
                delete (*table)[i];
        }
        table.reset();
        MenuTest::TearDown();
    }
    // The list of these names (display names as given), built as the
    // dialogs build theirs: rows 21 apart in a window of six rows.
    void Build(const std::vector<std::string>& names, const char* display = nullptr)
    {
        {
            CHolder hold(table.get());
            for (size_t i = 0; i < names.size(); ++i) {
                // The value records the position in the given order, so it still identifies a cell
                // after sorting: the third name gets 102.
                auto* cell = new CTabCell(names[i].c_str(), long(100 + i));
                CTabCell* p = cell;
                // A fatal assertion here leaves Build only; the calling test carries on with
                // whatever was set up so far.
                ASSERT_TRUE(table->Append(&p, 1));
            }
        }
        menu = std::make_unique<CTabScrollMenu>(window, 0, env.get(), "scroll element", 0);
        ASSERT_TRUE(menu->IsValid());
        // Both heights are set before the rows are built, and the tests count on rows lying
        // exactly 21 apart.
        menu->ListMenu()->maxRowHeight = 21;
        menu->rowHeight = 21;
        menu->cells = table.get();
        // Display names have to be in place before BuildItems, because the rows are ordered by
        // them and not by the cells' own names.
        if (display) {
            ASSERT_EQ(menu->LoadDisplayNames(display), 0);
        }
        ASSERT_EQ(menu->BuildItems("intrans text", &Click, this, 0), 0);
        menu->SetVisibleRows(6);
        menu->SetKeepOpen(1);
        menu->Show(1, 0);
    }
    // One letter per row keeps the sorted order equal to the given order, so row i stays at index
    // i. This holds up to 26 rows; 20 rows end at "Row T".
    static std::vector<std::string> Numbered(long n)
    {
        std::vector<std::string> out;
        for (long i = 0; i < n; ++i)
            out.push_back("Row " + std::string(1, char('A' + i)));
        return out;
    }
    long Top() const { return menu->ListMenu()->Container()->Location().top; }
    long Bottom() const { return menu->ListMenu()->Container()->Location().bottom; }
    // Moves the container directly, so a test can start from positions that ScrollBy would not
    // stop at.
    void SetTop(long top) { menu->ListMenu()->Container()->SetLocation(C2iVector(0, int32_t(top)), 0); }
    // Reads the table and not the rows, which shows that building the menu reorders the table
    // itself.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        CHolder hold(table.get());
        for (unsigned long i = 0; i < table->Count(); ++i)
            out.emplace_back((*table)[i]->DisplayName());
        return out;
    }

    CElement* window = nullptr;
    std::unique_ptr<CSpoolDynTable<CTabCell*>> table;
    std::unique_ptr<CTabScrollMenu> menu;
};

TEST_F(TabScrollMenuTest, RowsAreSortedByDisplayNameAndCarryTheirIndex)
{
    Build({"gamma", "Alpha", "beta"});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    ASSERT_EQ(menu->ListMenu()->ItemCount(), 3);
    for (long i = 0; i < 3; ++i) {
        CElement* row = menu->ListMenu()->Item(i);
        CMenuItemData* data = CPopUpMenu::ItemData(row);
        EXPECT_EQ(row->Location().top, 21 * i);
        // The item's value is the row's index after sorting, unlike SelectedValue, which gives the
        // cell's own number.
        EXPECT_EQ(data->value, i);
        EXPECT_EQ(data->context, this);
        EXPECT_EQ(data->owner, menu.get());
        EXPECT_EQ(row->ButtonProc(), &Click);
        ASSERT_NE(data->label, nullptr);
        // 0.3 is the label opacity of a row that is not selected; a selected row's label has 0.6.
        EXPECT_FLOAT_EQ(data->label->ImOpacity(), 0.3f);
    }
    EXPECT_EQ(menu->SelectedName(), nullptr);
    EXPECT_EQ(menu->SelectedValue(), 0);
    menu->SelectIndex(1);
    EXPECT_STREQ(menu->SelectedName(), "beta");
    EXPECT_EQ(menu->SelectedValue(), 102) << "beta was the third cell given";
}

TEST_F(TabScrollMenuTest, EmptyDisplayNamesCompareEqualAndEveryCellStays)
{
    Build({"b", "", "a", "c"});
    std::vector<std::string> shown = Shown();
    // With an empty name equal to every other, the resulting order is not determined. Sorting the
    // copy limits the check to no cell being lost or doubled.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"", "a", "b", "c"}));
    EXPECT_EQ(menu->ListMenu()->ItemCount(), 4);
}

TEST_F(TabScrollMenuTest, ShortListsDoNotScrollLongOnesStopAtTheirEnds)
{
    Build(Numbered(5));  // 105 pixels in a window of 126
    EXPECT_FALSE(menu->IsScrollable());
    EXPECT_FALSE(menu->ScrollBy(-10));
    EXPECT_FALSE(menu->ScrollBy(10));
    EXPECT_EQ(Top(), 0);
}

TEST_F(TabScrollMenuTest, ScrollingAndSnappingInALongList)
{
    Build(Numbered(20));  // 420 pixels
    EXPECT_TRUE(menu->IsScrollable());
    // The lowest top allowed is the window height less the list height: 126 - 420 = -294.
    const long height = window->Location().Height();
    ASSERT_EQ(height, 126);
    struct Step {
        long top;  // set first (1: as it is)
        long dy;
        bool moved;
        long expectTop;
    } steps[] = {
        {-30, 100, true, 0},         // stops at the start
        {1, 100, false, 0},
        {1, -1000, true, height - 420},  // the bottom on the window's bottom
        {1, -1, false, height - 420},
        {1, 21, true, height - 420 + 21},
    };
    // The steps build on each other. From -30, a move of 100 would reach 70 and is held at 0,
    // which still counts as moved; the same move from 0 changes nothing and returns false.
    // Likewise -1000 stops at -294, and 21 back from there gives -273.
    for (const Step& s : steps) {
        if (s.top != 1)
            SetTop(s.top);
        EXPECT_EQ(menu->ScrollBy(s.dy), s.moved) << s.dy;
        EXPECT_EQ(Top(), s.expectTop) << s.dy;
    }
    struct Snap {
        long top;
        long snapped;
    } snaps[] = {{-25, -42}, {-42, -42}, {0, 0}, {-1, -21}};
    // Snapping goes to the next multiple of 21 at or below the top, not to the nearest: -25
    // becomes -42 although -21 is closer, and -1 becomes -21.
    for (const Snap& s : snaps) {
        SetTop(s.top);
        menu->SnapToRow();
        EXPECT_EQ(Top(), s.snapped) << s.top;
    }
}

TEST_F(TabScrollMenuTest, SelectionHighlightsTheRowAndScrollsItIntoView)
{
    Build(Numbered(20));
    menu->SelectIndex(19);
    // The row pointer is kept so that its highlight can be checked again after the selection has
    // moved on.
    CImElement* last = menu->SelectedRow();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(menu->SelectedIndex(), 19);
    EXPECT_FLOAT_EQ(last->ImOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(CPopUpMenu::ItemData(last)->label->ImOpacity(), 0.6f);
    EXPECT_EQ(Bottom(), window->Location().Height()) << "the last row brought into view";
    menu->SelectIndex(0);
    EXPECT_EQ(Top(), 0);
    EXPECT_FLOAT_EQ(last->ImOpacity(), 0.0f) << "the old selection is cleared";
    EXPECT_FLOAT_EQ(CPopUpMenu::ItemData(last)->label->ImOpacity(), 0.3f);
    menu->SelectIndex(-1);
    EXPECT_EQ(menu->SelectedRow(), nullptr);
    EXPECT_EQ(menu->SelectedIndex(), -1);
    // Nothing is selected at this point, so the check shows that an index past the end selects no
    // row.
    menu->SelectIndex(25);  // past the rows: nothing
    EXPECT_EQ(menu->SelectedRow(), nullptr);
    menu->SelectItem(last);
    EXPECT_EQ(menu->SelectedRow(), last);
    menu->SelectByName("Row C");
    EXPECT_STREQ(menu->SelectedName(), "Row C");
    // A name that is not found leaves the earlier selection in place.
    menu->SelectByName("row c");  // names match exactly
    EXPECT_STREQ(menu->SelectedName(), "Row C");
}

TEST_F(TabScrollMenuTest, TypedLettersStepThroughTheNamesThatStartWithThem)
{
    // The order ignores case: by character codes "Drop" would come before "dissolve", and
    // "dissolve" after "Echo".
    Build({"Alpha", "Beta", "Cut", "Delta", "dissolve", "Drop", "Echo"});  // d: rows 3 to 5
    menu->SelectIndex(4);
    // Starting at row 4, the letter goes on to 5, wraps to the start of the run at 3, then reaches
    // 4 again. Case is ignored here too, since 'd' finds "Delta" and "Drop".
    for (long expected : {5L, 3L, 4L}) {
        EXPECT_TRUE(menu->SelectByLetter('d'));
        EXPECT_EQ(menu->SelectedIndex(), expected);
    }
    // Without a match the call returns false and the selection stays where it was.
    EXPECT_FALSE(menu->SelectByLetter('z'));
    EXPECT_EQ(menu->SelectedIndex(), 4);
    EXPECT_TRUE(menu->SelectByLetter('E'));
    EXPECT_EQ(menu->SelectedIndex(), 6);
    EXPECT_TRUE(menu->SelectByLetter('e')) << "a run of one stays selected";
    EXPECT_EQ(menu->SelectedIndex(), 6);
}

TEST_F(TabScrollMenuTest, LongDisplayNamesAreCutOnScreenOnly)
{
    const std::string name = "A transition with a very long name that cannot fit the list";
    Build({name, "Short"});
    CMenuItemData* data = CPopUpMenu::ItemData(menu->ListMenu()->Item(0));
    ASSERT_NE(data->label, nullptr);
    EXPECT_LE(data->label->Location().Width(), CTabScrollMenu::kLabelWidth);
    // The lower bound makes sure the label was shortened to fit and not emptied.
    EXPECT_GT(data->label->Location().Width(), 100);
    menu->SelectByName(name.c_str());
    EXPECT_EQ(menu->SelectedName(), name);
    EXPECT_EQ(Shown()[0], name);
}

TEST_F(TabScrollMenuTest, DisplayNamesComeFromTheDataFilesTemplates)
{
    // A data file beside the program for this test alone.
    const std::string file = "tabmenu-test-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".dat";
    // LoadDisplayNames is given a bare file name, so the file is put into the folder of the
    // environment's own data file.
    const std::filesystem::path path = std::filesystem::path(env->Path()).parent_path() / file;
    {
        // The inner block closes the stream, so the text is on disk before Build reads it.
        std::ofstream out(path);
        out << "orvane-resources 1\n"
               "element \"Dissolve\" {\n kind text\n texts {\n  0 \"Fondu\"\n }\n}\n"
               "element \"Blank\" {\n kind text\n texts {\n  0 \"\"\n }\n}\n";
    }
    // Removes the file however the test ends, including an early return from a failed assertion.
    struct Remove {
        std::filesystem::path p;
        ~Remove() { std::filesystem::remove(p); }
    } remove{path};
    Build({"Dissolve", "Blank", "Wipe"}, file.c_str());
    // "Dissolve" takes its text from the file, "Blank" has an empty text and "Wipe" has no
    // element, so the last two fall back on their names.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Blank", "Fondu", "Wipe"}));
    // Selection goes by the cell's name, even though the list shows "Fondu" for it.
    menu->SelectByName("Dissolve");
    EXPECT_STREQ(menu->SelectedName(), "Dissolve");

    // No such file: every cell shows its name.
    ASSERT_EQ(menu->LoadDisplayNames("no such file.dat"), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Blank", "Dissolve", "Wipe"}));
}

}  // namespace
}  // namespace orvane::test
