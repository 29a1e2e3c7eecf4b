// The sort room's left panel: the memory dots and their arrangements, the
// criteria list, the saved record of the dots, and the plate's rise and
// fade around the pointer, the selected pebbles and the main menu.
#include "SortPanelTestSupport.h"

#include "arrange/CSortRoomLeftPanel.h"
#include "arrange/CSorting.h"

#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Inside a dot (its picture is a disc) and on its clear corner.
const C2iVector kOnDot(12, 12);
const C2iVector kDotCorner(0, 0);

// Fixture for one panel set up on the left container of the room built by the base. The dots hold
// the panel's address as user data, so the panel must outlive them: TearDown destroys the room
// first, and this member goes only with the fixture itself.
class SortRoomLeftPanelTest : public SortPanelTest {
protected:
    // A fatal failure in the base SetUp returns only from the base function, so it is checked here
    // before the room is used; without that, Part would go through a null room.
    void SetUp() override
    {
        SortPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        element = Part("leftPanelContainer");
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(panel.Setup(element, 1), 0);
    }

    // Looks of the five dots in one of their two copies, the collapsed plate's or the open list's.
    // 0 is an empty dot, 1 one that holds an arrangement, 2 the chosen one. The expanded copy may
    // be asked for only after the list has been built.
    std::array<long, 5> Dots(bool expanded = false) const
    {
        std::array<long, 5> states {};
        for (long i = 0; i < 5; ++i)
            states[size_t(i)] = CSortRoomLeftPanel::DotState(expanded ? panel.ExpandedDot(i) : panel.CollapsedDot(i));
        return states;
    }
    CElement* PressDot(long i, const C2iVector& at = kOnDot) { return Press(panel.CollapsedDot(i), at); }
    // Calls the dot's key procedure directly, with the key in both message words, and returns 1
    // only if the procedure named this very dot as the taker. Keyboard focus plays no part, but
    // the pointer does, so PointAt comes first.
    long Key(long i, unsigned long key)
    {
        CImElement* dot = panel.CollapsedDot(i);
        CReceiverData data;
        data.SetMessage0(key);
        data.SetMessage1(key);
        CElement* hit = nullptr;
        EXPECT_EQ(dot->KeyProc()(dot, &hit, &data), 0);
        return hit == dot ? 1 : 0;
    }
    // Moves the injected pointer to a local point of the element. The key procedure looks at the
    // real pointer position rather than at an argument, so the point is converted to desktop
    // coordinates and the application is checked to have seen it.
    void PointAt(const CElement* e, const C2iVector& local)
    {
        const C2iVector d = e->LocalToUlvraDesktop(local);
        Win32InjectMouseMove(int(d.x), int(d.y));
        ASSERT_EQ(app->PointerLoc(), d);
    }
    // Opens the list by a press on the plate. The plate refuses to open below full opacity, so
    // that is forced first, and y 20 lies above the dot band, where presses do not open it either.
    void Expand()
    {
        panel.ColourArea()->SetImOpacity(1.0f, 0);
        EXPECT_EQ(Press(panel.ColourArea(), C2iVector(80, 20)), panel.ColourArea());
        ASSERT_TRUE(panel.ExpandedBuilt());
        ASSERT_TRUE(panel.ExpandedPart()->Shown());
    }
    float Level() const { return panel.ColourArea()->ImOpacity(); }
    // Every dot empty, none chosen: a record that says so, read back.
    void EmptyDots()
    {
        // The record is big-endian 32-bit words: five dot pictures at offsets 0 to 16, then the
        // chosen dot at 20. Zeros make all five dots empty and 0xFFFFFFFF reads back as -1, none
        // chosen.
        unsigned char record[CSortRoomLeftPanel::kStateSize] = {};
        UlvraPutBE32_(record + 20, 0xFFFFFFFFu);
        CStack stack;
        ASSERT_EQ(stack.Push(record, sizeof record), 0);
        ASSERT_EQ(panel.LoadState(&stack), 0);
        ASSERT_EQ(Dots(), (std::array<long, 5> {}));
    }

    CElement* element = nullptr;
    CSortRoomLeftPanel panel;
};

TEST_F(SortRoomLeftPanelTest, SetupFindsEveryPartOrSaysWhichCodeIsMissing)
{
    EXPECT_EQ(panel.Setup(nullptr, 1), 9);
    CElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(panel.Setup(&bare, 1), 6); // no environment behind it
    const struct {
        const char* removed;
        long expected;
    } cases[] = {
        { "leftPanelContainer|sortColor", 14 },
        { "leftPanelContainer|sortLabel", 14 },
        { "leftPanelContainer|sortColorMemDotContainer|memDot4", 14 },
        { "leftPanelContainer|leftPanelExpandedContainer", 14 },
        { "sortPavement", 14 },
    };
    // Every case builds its own copy of the template, because a part is destroyed in it. The copy
    // dies at the end of the pass, so a panel that had taken over any of its parts would be left
    // with dangling pointers.
    for (const auto& c : cases) {
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "sort room panels"), 0);
        std::unique_ptr<CElement> other(made);
        CElement* gone = other->FindByPathName(c.removed);
        ASSERT_NE(gone, nullptr) << c.removed;
        ASSERT_EQ(gone->Parent()->DestroyDescendent(gone, 1, 0), 0);
        CSortRoomLeftPanel fresh;
        EXPECT_EQ(fresh.Setup(other->FindByPathName("leftPanelContainer"), 0), c.expected) << c.removed;
        // A set-up panel that fails again keeps the parts its procedures use.
        EXPECT_EQ(panel.Setup(other->FindByPathName("leftPanelContainer"), 0), c.expected) << c.removed;
        // The part must still be the one in the fixture's room, not its namesake in the damaged
        // copy. The heartbeat then shows that the old procedures still work on it.
        EXPECT_EQ(panel.ColourArea(), Part("leftPanelContainer|sortColor")) << c.removed;
        Heartbeat(panel.Pavement(), C2iVector(5, 5));
        EXPECT_EQ(panel.Label()->ImOpacity(), 0.5f) << c.removed;
        // Back to dark, so that the next pass sees the plate rise again rather than finding it
        // already lit.
        panel.ColourArea()->SetImOpacity(0.0f, 0);
    }
    // Without children and without a parent for the pavement.
    CElement* childless = nullptr;
    ASSERT_EQ(CElement::CreateFromRes(childless, nullptr, "in pebble"), 0);
    std::unique_ptr<CElement> hold(childless);
    EXPECT_EQ(CSortRoomLeftPanel().Setup(childless, 0), 6);

    // A second successful Setup starts afresh: it shows a hidden container, has no dot chosen and
    // no list built.
    element->Hide(0);
    ASSERT_EQ(panel.Setup(element, 1), 0);
    EXPECT_TRUE(element->Shown());
    EXPECT_EQ(panel.Chosen(), -1);
    EXPECT_FALSE(panel.ExpandedBuilt());
    EXPECT_EQ(panel.Pavement(), Part("sortPavement"));
    // User data 0 leads a dot's procedure back to its panel, and user data 1 tells it which of the
    // five dots it serves.
    EXPECT_EQ(reinterpret_cast<CSortRoomLeftPanel*>(panel.CollapsedDot(2)->UserData(0)), &panel);
    EXPECT_EQ(panel.CollapsedDot(2)->UserData(1), 2);
}

TEST_F(SortRoomLeftPanelTest, TheFirstClickStoresLaterClicksRecallAndTheChosenDotStaysPut)
{
    // The rectangles are given as top, left, bottom, right: this pebble starts at x 10, y 300 and
    // is 30 wide and 40 high.
    CImElement* a = PebbleAt("a", CiRect(300, 10, 340, 40));
    CImElement* b = PebbleAt("b", CiRect(500, 200, 560, 260));
    ASSERT_TRUE(a && b);
    const CiRect aFirst = a->Location(), bFirst = b->Location();

    // An empty dot stores the present places and becomes the chosen one. The arrangement itself is
    // kept in each pebble's info, in the slot with the dot's number.
    EXPECT_EQ(PressDot(0), panel.CollapsedDot(0));
    EXPECT_EQ(Dots(), (std::array<long, 5> { 2, 0, 0, 0, 0 }));
    EXPECT_EQ(panel.Chosen(), 0);
    ASSERT_TRUE(GetPebbleInfo(a)->SlotPresent(0));

    // Moved by a sort, then stored in the second dot.
    ops->SelectAll(1);
    ASSERT_EQ(ops->Sort(kSortName, 0), 0);
    const CiRect aSorted = a->Location();
    // The sort must really have moved the pebble, or the recall further down would prove nothing.
    ASSERT_NE(aSorted, aFirst);
    PressDot(1);
    EXPECT_EQ(Dots(), (std::array<long, 5> { 1, 2, 0, 0, 0 }));
    EXPECT_EQ(panel.Chosen(), 1);

    PressDot(0); // holds an arrangement: recalled
    EXPECT_EQ(a->Location(), aFirst);
    EXPECT_EQ(b->Location(), bFirst);
    EXPECT_EQ(Dots(), (std::array<long, 5> { 2, 1, 0, 0, 0 }));
    EXPECT_EQ(panel.Chosen(), 0);

    // The chosen dot again, and a press beside a dot's disc: nothing.
    ops->SelectAll(1);
    ASSERT_EQ(ops->Sort(kSortName, 0), 0);
    // The same sort has put the pebble back at its sorted place. A recall of slot 0 would move it
    // to its first place, so staying at the sorted one shows that the chosen dot ignores the
    // click.
    PressDot(0);
    EXPECT_EQ(a->Location(), aSorted);
    // The press is still taken by the dot, since it falls in the dot's rectangle, but it neither
    // stores nor recalls anything.
    EXPECT_EQ(PressDot(2, kDotCorner), panel.CollapsedDot(2));
    EXPECT_EQ(Dots(), (std::array<long, 5> { 2, 1, 0, 0, 0 }));

    // Only the mark goes: dot 0 falls from 2 to 1 and keeps its arrangement.
    panel.ResetChoice();
    EXPECT_EQ(Dots(), (std::array<long, 5> { 1, 1, 0, 0, 0 }));
    EXPECT_EQ(panel.Chosen(), -1);
}

TEST_F(SortRoomLeftPanelTest, OptionClickEmptiesTheDotAndClearsOnlyTheChosenOnesArrangement)
{
    CImElement* a = PebbleAt("a", CiRect(300, 10, 340, 40));
    ASSERT_NE(a, nullptr);
    PressDot(0);
    PressDot(1);
    ASSERT_EQ(Dots(), (std::array<long, 5> { 1, 2, 0, 0, 0 }));

    // The key stays down across both presses. It has to be let go before the plain click below,
    // which would otherwise empty the dot again.
    Option(true);
    PressDot(0); // not the chosen one: only its look
    EXPECT_EQ(Dots(), (std::array<long, 5> { 0, 2, 0, 0, 0 }));
    EXPECT_TRUE(GetPebbleInfo(a)->SlotPresent(0));
    EXPECT_EQ(panel.Chosen(), 1);
    // The chosen dot loses its look, its slot in the pebbles and the choice, unlike dot 0 above,
    // whose slot is still filled.
    PressDot(1);
    EXPECT_EQ(Dots(), (std::array<long, 5> { 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(GetPebbleInfo(a)->SlotPresent(1));
    EXPECT_EQ(panel.Chosen(), -1);
    Option(false);

    // Empty again: the next plain click stores the arrangement of now.
    ops->SelectAll(1);
    ASSERT_EQ(ops->Sort(kSortName, 0), 0);
    const CiRect now = a->Location();
    // Slot 0 still holds the first arrangement, as only the look of dot 0 was emptied. The look
    // decides between storing and recalling, so this click overwrites the old slot with the sorted
    // place.
    PressDot(0);
    EXPECT_EQ(Dots(), (std::array<long, 5> { 2, 0, 0, 0, 0 }));
    ops->SelectAll(1);
    ASSERT_EQ(ops->Sort(kSortName, 1), 0);
    ASSERT_EQ(ops->RecallArrangement(0), 0);
    EXPECT_EQ(a->Location(), now);
}

TEST_F(SortRoomLeftPanelTest, DeleteOrBackspaceOverADotEmptiesIt)
{
    CImElement* a = PebbleAt("a", CiRect(300, 10, 340, 40));
    ASSERT_NE(a, nullptr);
    const struct {
        const char* name;
        long dot;
        unsigned long key;
        bool over;
        std::array<long, 5> dots;
        long chosen;
        bool taken;
    } cases[] = {
        { "delete, not chosen", 0, 46, true, { 0, 2, 0, 0, 0 }, 1, true },
        { "backspace, chosen", 1, 8, true, { 1, 0, 0, 0, 0 }, -1, true },
        { "another key", 0, 'A', true, { 1, 2, 0, 0, 0 }, 1, true },
        { "pointer elsewhere", 0, 46, false, { 1, 2, 0, 0, 0 }, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slots and looks are emptied separately: the slots here, the looks by EmptyDots at the
        // end of the pass. With a look left over, the two presses below would recall instead of
        // store.
        for (long i = 0; i < 5; ++i)
            ops->ClearArrangement(static_cast<unsigned long>(i));
        PressDot(0);
        PressDot(1);
        ASSERT_EQ(Dots(), (std::array<long, 5> { 1, 2, 0, 0, 0 }));
        // For the case with the pointer elsewhere it rests on dot 4, while the key still goes to
        // the procedure of the dot under test.
        PointAt(panel.CollapsedDot(c.over ? c.dot : 4), C2iVector(3, 20));
        // Over the dot even a key without effect is taken; away from it, not even Delete is.
        EXPECT_EQ(Key(c.dot, c.key), c.taken ? 1 : 0);
        EXPECT_EQ(Dots(), c.dots);
        EXPECT_EQ(panel.Chosen(), c.chosen);
        // Unlike an Option click, a key also clears the arrangement of a dot that is not chosen:
        // in the first case dot 0 loses its slot while dot 1 stays chosen.
        EXPECT_EQ(GetPebbleInfo(a)->SlotPresent(static_cast<unsigned long>(c.dot)), c.dots[size_t(c.dot)] != 0);
        EmptyDots();
    }
}

TEST_F(SortRoomLeftPanelTest, ThePlateOpensOutsideTheDotBandAndTheListClosesFromItsFirstItem)
{
    PressDot(2);
    ASSERT_EQ(Dots(), (std::array<long, 5> { 0, 0, 2, 0, 0 }));
    CImElement* plate = panel.ColourArea();
    const struct {
        float level;
        C2iVector at;
    } refused[] = { { 1.0f, C2iVector(80, 64) }, { 1.0f, C2iVector(80, 87) }, { 0.9f, C2iVector(80, 20) } };
    // Rows 64 and 87 are the two ends of the dot band, where a press on the plate does not open
    // the list. The third case is outside the band but fails on opacity, since 0.9 is not yet
    // full.
    for (const auto& c : refused) {
        plate->SetImOpacity(c.level, 0);
        Press(plate, c.at);
        EXPECT_FALSE(panel.ExpandedBuilt()) << c.at.y;
        EXPECT_TRUE(plate->Shown());
    }
    // Row 88 is the first one below the dot band.
    plate->SetImOpacity(1.0f, 0);
    EXPECT_EQ(Press(plate, C2iVector(80, 88)), plate);
    EXPECT_TRUE(panel.ExpandedPart()->Shown());
    EXPECT_FALSE(plate->Shown());
    // The list's own dots take over the looks of the plate's dots, so the arrangement stored
    // before opening shows as chosen here too.
    EXPECT_EQ(Dots(true), (std::array<long, 5> { 0, 0, 2, 0, 0 }));
    EXPECT_EQ(panel.ExpandedDot(0)->ImOpacity(), 1.0f);

    // Dots of the list change both copies.
    Press(panel.ExpandedDot(4), kOnDot);
    // Dot 4 was empty, so it stores and becomes 2, while dot 2 drops from 2 to 1.
    EXPECT_EQ(Dots(true), (std::array<long, 5> { 0, 0, 1, 0, 2 }));
    EXPECT_EQ(Dots(), (std::array<long, 5> { 0, 0, 1, 0, 2 }));
    EXPECT_EQ(panel.Chosen(), 4);

    // The first item's sort band sorts; elsewhere it closes the list, and
    // the chosen dot loses its mark either way.
    CImElement* first = panel.Item(0);
    Press(first, C2iVector(20, 50));
    EXPECT_EQ(ops->SortKind(), kSortName);
    EXPECT_TRUE(panel.ExpandedPart()->Shown());
    EXPECT_EQ(panel.Chosen(), -1);
    // A dot is chosen again, so that closing the list has a mark to remove. This one was empty and
    // therefore now holds an arrangement.
    Press(panel.ExpandedDot(0), kOnDot);
    EXPECT_EQ(panel.Chosen(), 0);
    Press(first, C2iVector(20, 10));
    EXPECT_FALSE(panel.ExpandedPart()->Shown());
    EXPECT_TRUE(plate->Shown());
    EXPECT_EQ(panel.Chosen(), -1);
    EXPECT_EQ(Dots(), (std::array<long, 5> { 1, 0, 1, 0, 1 }));
}

TEST_F(SortRoomLeftPanelTest, EachCriterionSortsTheSelectionItsWayOptionReversed)
{
    CImElement* a = SelectedAt("a", CiRect(300, 10, 340, 40));
    ASSERT_NE(a, nullptr);
    Expand();
    const struct {
        long item;
        C2iVector at;
        bool option;
        long kind;
    } cases[] = {
        { 0, C2iVector(5, 44), false, kSortName },
        { 0, C2iVector(5, 67), true, kSortName },
        { 1, C2iVector(5, 5), false, kSortDate },
        { 2, C2iVector(5, 5), true, kSortSize },
        { 3, C2iVector(5, 5), false, kSortTypeAndName },
        { 4, C2iVector(5, 5), false, kSortFittedWidth },
        { 5, C2iVector(5, 5), true, kSortFittedHeight },
    };
    for (const auto& c : cases) {
        // Each pass needs a chosen dot so that the sort can be seen to take its mark away, from 2
        // to 1. The first pass stores in the dot, and later ones find it filled.
        PressDot(1);
        ASSERT_EQ(Press(panel.ExpandedDot(1), kOnDot), panel.ExpandedDot(1));
        ASSERT_EQ(panel.Chosen(), 1);
        // Held for the item's press only: on a dot the same key would empty it instead of
        // reversing a sort.
        Option(c.option);
        EXPECT_EQ(Press(panel.Item(c.item), c.at), panel.Item(c.item));
        Option(false);
        EXPECT_EQ(ops->SortKind(), c.kind) << c.item;
        EXPECT_EQ(ops->Reversed(), c.option) << c.item;
        EXPECT_EQ(app->UndoData().type, CPebbleSysOps::kSortUndoType);
        EXPECT_EQ(panel.Chosen(), -1);
        EXPECT_EQ(CSortRoomLeftPanel::DotState(panel.ExpandedDot(1)), 1);
    }
    // The dots' own row: no sort, but the mark goes.
    DropUndoAction(app->UndoData(), CUndoData::kNothing);
    // The undo data was emptied just before, so the sort type found there afterwards could only
    // come from the press on the dots' row.
    Press(panel.ExpandedDot(3), kOnDot);
    Press(panel.Item(6), C2iVector(2, 2));
    EXPECT_EQ(panel.Chosen(), -1);
    EXPECT_NE(app->UndoData().type, CPebbleSysOps::kSortUndoType);
}

TEST_F(SortRoomLeftPanelTest, TheSavedRecordHoldsTheShownDotsAndRefusesWhatItCannotHold)
{
    PressDot(0);
    PressDot(3);
    CStack stack;
    ASSERT_EQ(panel.SaveState(&stack), 0);
    ASSERT_EQ(stack.Size(), CSortRoomLeftPanel::kStateSize);
    unsigned char record[CSortRoomLeftPanel::kStateSize];
    ASSERT_EQ(stack.Pop(record, sizeof record), 0);
    // Dot 0 holds an arrangement (1), dot 3 is the chosen one (2), and the last word names dot 3.
    const std::vector<unsigned char> head(record, record + 24);
    EXPECT_EQ(
        head, (std::vector<unsigned char> { 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3 }));
    for (unsigned long i = 24; i < sizeof record; ++i)
        ASSERT_EQ(record[i], 0) << i;

    // While the list shows, its dots are the ones saved and restored.
    Expand();
    Press(panel.ExpandedDot(4), kOnDot);
    ASSERT_EQ(panel.SaveState(&stack), 0);
    ASSERT_EQ(stack.Pop(record, sizeof record), 0);
    EXPECT_EQ(UlvraGetBE32_(record + 16), 2u);
    EXPECT_EQ(UlvraGetBE32_(record + 20), 4u);
    ASSERT_EQ(stack.Push(record, sizeof record), 0);
    // Dot 0 holds an arrangement, so this recalls it and takes the choice from dot 4. Loading the
    // record must then undo both changes of look.
    Press(panel.ExpandedDot(0), kOnDot);
    ASSERT_EQ(panel.LoadState(&stack), 0);
    EXPECT_EQ(Dots(true), (std::array<long, 5> { 1, 0, 0, 1, 2 }));
    EXPECT_EQ(panel.Chosen(), 4);

    const struct {
        const char* name;
        unsigned long offset;
        uint32_t value;
    } bad[] = {
        { "chosen dot 7", 20, 7 },
        { "chosen dot 5, one past the last", 20, 5 },
        { "chosen dot -2", 20, 0xFFFFFFFEu },
        { "the last dot's picture 3", 16, 3 },
        { "a picture 3", 8, 3 },
        { "a picture of all ones", 0, 0xFFFFFFFFu },
    };
    for (const auto& c : bad) {
        unsigned char wrong[CSortRoomLeftPanel::kStateSize] = {};
        // A valid choice, so that in the picture cases the one bad word is the only reason to
        // refuse. The cases at offset 20 overwrite it.
        UlvraPutBE32_(wrong + 20, 1);
        UlvraPutBE32_(wrong + c.offset, c.value);
        ASSERT_EQ(stack.Push(wrong, sizeof wrong), 0);
        // A refused record is still popped and leaves no dot chosen.
        EXPECT_EQ(panel.LoadState(&stack), 2) << c.name;
        EXPECT_EQ(stack.Size(), 0u) << c.name;
        EXPECT_EQ(panel.Chosen(), -1) << c.name;
        // The looks are checked before any is written: the record's zeros would otherwise have
        // turned dot 0 from 1 to 0 before the bad word was reached.
        EXPECT_EQ(Dots(true), (std::array<long, 5> { 1, 0, 0, 1, 2 })) << c.name;
    }
    // The bounds themselves are taken: the last dot chosen or none, a
    // dot's picture 2.
    const struct {
        int32_t chosen;
        uint32_t lastPicture;
    } good[] = {{4, 2}, {-1, 2}, {0, 0}};
    // Picture and choice are checked separately, not against each other: the second case has a dot
    // drawn as chosen with none chosen, and the third chooses a dot whose picture is empty.
    for (const auto& g : good) {
        unsigned char right[CSortRoomLeftPanel::kStateSize] = {};
        UlvraPutBE32_(right + 16, g.lastPicture);
        UlvraPutBE32_(right + 20, uint32_t(g.chosen));
        ASSERT_EQ(stack.Push(right, sizeof right), 0);
        EXPECT_EQ(panel.LoadState(&stack), 0) << g.chosen;
        EXPECT_EQ(panel.Chosen(), g.chosen);
        EXPECT_EQ(Dots(true)[4], long(g.lastPicture)) << g.chosen;
    }
    // Short of a record: the pop's error, the stack as it was.
    ASSERT_EQ(stack.Push(record, 87), 0);
    // Too few bytes are left on the stack, whereas a full record with a bad value is consumed.
    EXPECT_EQ(panel.LoadState(&stack), 8);
    EXPECT_EQ(stack.Size(), 87u);
    EXPECT_EQ(panel.LoadState(nullptr), 16);
    EXPECT_EQ(panel.SaveState(nullptr), 16);
}

TEST_F(SortRoomLeftPanelTest, ThePlateRisesOverItsPavementAndFadesInAQuarterSecond)
{
    CElement* pavement = panel.Pavement();
    Heartbeat(pavement, C2iVector(250, 10)); // outside
    EXPECT_EQ(Level(), 0.0f);
    // The last column and row inside the pavement. A single beat there lights the plate fully,
    // without a gradual rise.
    Heartbeat(pavement, C2iVector(199, 479));
    EXPECT_EQ(Level(), 1.0f);
    EXPECT_EQ(panel.Glass()->ImOpacity(), 1.0f);
    // The label is kept at half the plate's level, here and during the fade.
    EXPECT_EQ(panel.Label()->ImOpacity(), 0.5f);
    EXPECT_EQ(panel.CollapsedDot(4)->ImOpacity(), 1.0f);

    // Over the plate it stays; away from it it fades from its first beat.
    CImElement* plate = panel.ColourArea();
    Heartbeat(plate, C2iVector(10, 10));
    EXPECT_EQ(Level(), 1.0f);
    Heartbeat(plate, C2iVector(10, 200));
    // The first beat away only starts the fade and takes 0.001 off, because the test clock stands
    // still until it is advanced.
    EXPECT_FLOAT_EQ(Level(), 0.999f);
    AdvanceClock(125);
    Heartbeat(plate, C2iVector(10, 200));
    // 125 of 250 milliseconds take off one half: 0.999 - 0.5 = 0.499, and the label has half of
    // that, 0.2495.
    EXPECT_NEAR(Level(), 0.499f, 1e-4);
    EXPECT_NEAR(panel.Label()->ImOpacity(), 0.2495f, 1e-4);
    AdvanceClock(125);
    Heartbeat(plate, C2iVector(10, 200));
    // After 250 milliseconds the sum would be -0.001, so the level is held at 0.
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(panel.CollapsedDot(0)->ImOpacity(), 0.0f);

    // A clock that went back starts the fade again instead of lighting up.
    Heartbeat(pavement, C2iVector(5, 5));
    Heartbeat(plate, C2iVector(10, 200));
    // The fade began at 100250, the starting 100000 plus two steps of 125, so the time elapsed
    // would now be negative.
    Win32SetTestClock(50000);
    Heartbeat(plate, C2iVector(10, 200));
    EXPECT_FLOAT_EQ(Level(), 0.999f);

    // The open list keeps the plate as it is.
    Expand();
    const float open = Level();
    AdvanceClock(100);
    // The point is off the plate, so a beat here would begin or continue a fade if the list were
    // not open.
    Heartbeat(plate, C2iVector(10, 200));
    EXPECT_EQ(Level(), open);
}

TEST_F(SortRoomLeftPanelTest, ASelectedPebbleUnderThePavementKeepsThePlateDown)
{
    // Strictly inside: a corner on the pavement's edge does not count.
    const CiRect pavement = panel.Pavement()->LocalToUlvraDesktop(panel.Pavement()->LocalLocation());
    // The second case reaches over the pavement's right edge, from x 190 to 260, and counts. The
    // third begins exactly on that edge and only touches it.
    const struct {
        const char* name;
        CiRect at; // on the desktop
        unsigned char state;
        bool under;
    } cases[] = {
        { "selected, inside", CiRect(100, 150, 140, 190), 1, true },
        { "selected, one corner in", CiRect(100, 190, 140, 260), 1, true },
        { "selected, on the right edge", CiRect(100, pavement.right, 140, pavement.right + 40), 1, false },
        { "not selected, inside", CiRect(100, 150, 140, 190), 0, false },
    };
    long n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number gives each case its own picture file. The place is converted because pebbles
        // are placed in the container's coordinates, while the pavement is compared on the
        // desktop.
        CImElement* p = PebbleAt("p" + std::to_string(n++), OnDesktop(c.at));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->LocalToUlvraDesktop(p->LocalLocation()), c.at);
        p->SetState0(c.state, 0);
        EXPECT_EQ(SelectedPebbleUnder(panel.Pavement()), c.under);
        // Dark again, so that a level left by the case before cannot pass for a rise.
        panel.ColourArea()->SetImOpacity(0.0f, 0);
        Heartbeat(panel.Pavement(), C2iVector(5, 5));
        EXPECT_EQ(Level(), c.under ? 0.0f : 1.0f);
        // Over the plate with the pebble under it, it fades all the same.
        panel.ColourArea()->SetImOpacity(1.0f, 0);
        // This point is over the plate, where it would normally stay lit; only the selected pebble
        // beneath makes it fade.
        Heartbeat(panel.ColourArea(), C2iVector(5, 5));
        EXPECT_EQ(Level() < 1.0f, c.under);
        // One pebble at a time, or a selected one from an earlier case would also keep the plate
        // down.
        ASSERT_EQ(ops->DeletePebble(p), 0);
        DropUndoAction(app->UndoData(), CUndoData::kNothing);
    }
}

TEST_F(SortRoomLeftPanelTest, TheMainMenuFromAButtonHidesBothFormsUntilItCloses)
{
    Heartbeat(panel.Pavement(), C2iVector(5, 5));
    ASSERT_EQ(Level(), 1.0f);
    // Opened at the pointer: nothing.
    menuVisible = true;
    // The container's own heartbeat watches the menu; the plate and the pavement have separate
    // ones. With the menu not opened from a button, it leaves the plate shown.
    Heartbeat(element, C2iVector(0, 0));
    EXPECT_TRUE(panel.ColourArea()->Shown());
    // And no rise while it is open.
    panel.ColourArea()->SetImOpacity(0.0f, 0);
    Heartbeat(panel.Pavement(), C2iVector(5, 5));
    EXPECT_EQ(Level(), 0.0f);

    menuFromButton = true;
    panel.ColourArea()->SetImOpacity(1.0f, 0);
    Heartbeat(element, C2iVector(0, 0));
    EXPECT_FALSE(panel.ColourArea()->Shown());
    EXPECT_FALSE(panel.Glass()->Shown());
    // The level is dropped along with the hiding, so the plate does not flash up when it is shown
    // again.
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(panel.CollapsedDot(1)->ImOpacity(), 0.0f);
    menuVisible = false;
    Heartbeat(element, C2iVector(0, 0));
    EXPECT_TRUE(panel.ColourArea()->Shown());
    EXPECT_TRUE(panel.Glass()->Shown());
    EXPECT_EQ(Level(), 0.0f); // the pavement brings it up
    Heartbeat(panel.Pavement(), C2iVector(5, 5));
    EXPECT_EQ(Level(), 1.0f);

    Expand();
    // The menu still counts as opened from a button, as that flag was left set above, so the open
    // list is hidden this time.
    menuVisible = true;
    Heartbeat(element, C2iVector(0, 0));
    EXPECT_FALSE(panel.ExpandedPart()->Shown());
    EXPECT_FALSE(panel.Glass()->Shown());
    EXPECT_FALSE(panel.ColourArea()->Shown()); // not brought back while open
    menuVisible = false;
    Heartbeat(element, C2iVector(0, 0));
    // The form that was open comes back: the list returns and the plate stays hidden behind it.
    EXPECT_TRUE(panel.ExpandedPart()->Shown());
    EXPECT_TRUE(panel.Glass()->Shown());
    EXPECT_FALSE(panel.ColourArea()->Shown());
}

TEST_F(SortRoomLeftPanelTest, AListItemLightsUnderThePointerAndFadesAfterIt)
{
    Expand();
    CImElement* item = panel.Item(2);
    Heartbeat(item, C2iVector(3, 3));
    EXPECT_EQ(item->ImOpacity(), 1.0f);
    // Row 30 is already outside this item, so its fade starts with the same first step of 0.001 as
    // the plate's.
    Heartbeat(item, C2iVector(3, 30));
    EXPECT_FLOAT_EQ(item->ImOpacity(), 0.999f);
    AdvanceClock(200);
    Heartbeat(item, C2iVector(3, 30));
    // 200 of 250 milliseconds take off 0.8: 0.999 - 0.8 = 0.199.
    EXPECT_NEAR(item->ImOpacity(), 0.199f, 1e-4);
    EXPECT_EQ(panel.Item(3)->ImOpacity(), 0.0f); // never lit
}

} // namespace
} // namespace orvane::test
