// The sort room's right panel: the pointer mode and its switches, the
// selection commands of its list, the sequence marks every switch drops,
// and the lit item of the current mode.
#include "SortPanelTestSupport.h"

#include "arrange/CSortRoomRightPanel.h"

#include <elements/CTxElement.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The mode plate's picture is clear from x 140 on.
const C2iVector kBandOpaque(10, 70), kBandClear(150, 70), kOpaque(10, 20), kClear(150, 20);

// Gives each test a panel already set up on its own element and a cleared change flag, so a raised
// flag means the test itself switched modes. The mode and that flag are read through free
// functions, not through the panel, so they can outlive it.
class SortRoomRightPanelTest : public SortPanelTest {
protected:
    void SetUp() override
    {
        SortPanelTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the code below would go on and look for parts in a fixture that is not ready.
        if (HasFatalFailure())
            return;
        panel = std::make_unique<CSortRoomRightPanel>();
        element = Part("rightPanelContainer");
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(panel->Setup(element, 1), 0);
        ClearSortPointerModeChanged();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the panel goes while the element it was set up on, taken from
        // the base fixture, is still there.
        panel.reset();
        SortPanelTest::TearDown();
    }

    void Open()
    {
        // A plate below 0.99 opacity takes no press, so it is raised first. The press must then
        // land on an opaque pixel above the band, as the band would step the mode and a clear
        // pixel would do nothing.
        panel->Plate()->SetImOpacity(1.0f, 0);
        EXPECT_EQ(Press(panel->Plate(), kOpaque), panel->Plate());
        ASSERT_TRUE(panel->ExpandedBuilt());
        ASSERT_TRUE(panel->ExpandedPart()->Shown());
    }
    void PressItem(long i, const C2iVector& at = C2iVector(5, 5))
    {
        EXPECT_EQ(Press(panel->Item(i), at), panel->Item(i)) << i;
    }
    // Steps the mode once, like CycleSelectionMode, but through the plate. The point is on a clear
    // pixel to rely on the band alone.
    void PressBand()
    {
        panel->Plate()->SetImOpacity(1.0f, 0);
        Press(panel->Plate(), kBandClear);
    }
    // Needs one of the five modes in the cycle, or the loop never ends. It takes at most four
    // steps, and they have the side effects of real switches: leaving sequence mode drops the
    // marks, and a step forgets the mode a toggle would go back to. Set marks and remembered modes
    // up after this call.
    void ToMode(long mode)
    {
        while (SortPointerMode() != mode)
            CycleSelectionMode();
        ClearSortPointerModeChanged();
    }
    std::string PlateText() const { return panel->Plate()->Text(); }
    // Collects every lit item instead of stopping at the first, so that comparing with a one-entry
    // vector fails both when no item is lit and when an old one stayed lit.
    std::vector<long> LitItems() const
    {
        std::vector<long> on;
        for (long i = 0; i < CSortRoomRightPanel::kItems; ++i)
            if (panel->Lit(i))
                on.push_back(i);
        return on;
    }

    CElement* element = nullptr;
    std::unique_ptr<CSortRoomRightPanel> panel;
};

TEST_F(SortRoomRightPanelTest, SetupFindsEveryPartAndStartsAtStandard)
{
    EXPECT_FALSE(SortRoomPanelFlag());
    EXPECT_EQ(GetSortRoomRightPanel(), panel.get());
    // Set-up reports what is wrong by number: 9 for no element, 6 for an element without the
    // expected content, 14 below for a tree that lacks one required part.
    EXPECT_EQ(panel->Setup(nullptr, 1), 9);
    CElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(panel->Setup(&bare, 1), 6);
    for (const char* removed : { "selectPavement", "rightPanelContainer|selectColor",
             "rightPanelContainer|singlePointer", "rightPanelContainer|selectGlass", "rightPanelContainer|selectLabel",
             "rightPanelContainer|rightPanelExpandedContainer" }) {
        // Each round loads a fresh tree, since the part destroyed in one round must be present in
        // the next. The unique_ptr owns the tree, so a failing ASSERT still frees it.
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "sort room panels"), 0);
        std::unique_ptr<CElement> other(made);
        CElement* gone = other->FindByPathName(removed);
        ASSERT_NE(gone, nullptr) << removed;
        ASSERT_EQ(gone->Parent()->DestroyDescendent(gone, 1, 0), 0);
        EXPECT_EQ(panel->Setup(other->FindByPathName("rightPanelContainer"), 0), 14) << removed;
    }

    // Two steps from standard reach subtract, and the toggle then returns to standard with
    // subtract remembered. The set-up that follows must forget it, or the next toggle would give
    // subtract.
    CycleSelectionMode();
    CycleSelectionMode();
    ToggleSelectionMode(); // remembers subtract
    ASSERT_EQ(panel->Setup(element, 1), 0);
    EXPECT_EQ(SortPointerMode(), kPointerStandard);
    ToggleSelectionMode();
    EXPECT_EQ(SortPointerMode(), kPointerStandard) << "nothing to go back to after a new set-up";

    // Destroying the panel must also clear the global pointer to it, because the mode functions
    // still run without a panel, as the cycle below does.
    panel.reset();
    EXPECT_EQ(GetSortRoomRightPanel(), nullptr);
    CycleSelectionMode(); // without a panel the mode still changes
    EXPECT_EQ(SortPointerMode(), kPointerAdd);
}

TEST_F(SortRoomRightPanelTest, CyclingStepsThroughTheFiveModesLightingEachOnesItem)
{
    // The order of the rows is the order of the cycle, as each round steps on from the mode the
    // last one left. The fifth step closes the ring at standard, whose item is 0, while the other
    // modes use items 4 to 7.
    const struct {
        long mode;
        long item;
        const char* text;
    } steps[] = {
        { kPointerAdd, 4, "add" },
        { kPointerSubtract, 5, "subtract" },
        { kPointerDelete, 6, "delete" },
        { kPointerSequence, 7, "sequence" },
        { kPointerStandard, 0, "standard" },
    };
    for (const auto& s : steps) {
        CycleSelectionMode();
        EXPECT_EQ(SortPointerMode(), s.mode);
        EXPECT_TRUE(SortPointerModeChanged());
        ClearSortPointerModeChanged();
        // Nothing has opened the list here, yet it must exist after a switch for its item to be
        // lit.
        ASSERT_TRUE(panel->ExpandedBuilt());
        EXPECT_EQ(LitItems(), std::vector<long> { s.item }) << s.text;
        EXPECT_EQ(PlateText(), s.text);
        EXPECT_EQ(panel->Item(s.item)->ImOpacity(), 1.0f) << s.text;
    }
}

TEST_F(SortRoomRightPanelTest, ToggleGoesToStandardAndBackUntilAnotherSwitchIntervenes)
{
    ToMode(kPointerSubtract);
    // One continuous story, each step starting from the mode before it. A toggle outside standard
    // remembers the mode it leaves, and a toggle in standard returns there. After the cycle to
    // add, toggling away and back gives add and not the older subtract, and the press on item 6
    // does the same for delete.
    const struct {
        const char* step;
        std::function<void()> act;
        long mode;
    } steps[] = {
        { "toggle", [] { ToggleSelectionMode(); }, kPointerStandard },
        { "toggle back", [] { ToggleSelectionMode(); }, kPointerSubtract },
        { "toggle", [] { ToggleSelectionMode(); }, kPointerStandard },
        { "cycle", [] { CycleSelectionMode(); }, kPointerAdd },
        { "toggle after a cycle", [] { ToggleSelectionMode(); }, kPointerStandard },
        { "toggle back to add", [] { ToggleSelectionMode(); }, kPointerAdd },
        { "plate band", [this] { PressBand(); }, kPointerSubtract },
        { "toggle after the plate", [] { ToggleSelectionMode(); }, kPointerStandard },
        { "item delete",
            [this] {
                Open();
                PressItem(6);
            },
            kPointerDelete },
        { "toggle after an item", [] { ToggleSelectionMode(); }, kPointerStandard },
        { "toggle back to delete", [] { ToggleSelectionMode(); }, kPointerDelete },
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(SortPointerMode(), s.mode) << s.step;
        EXPECT_EQ(LitItems(), std::vector<long> { CSortRoomRightPanel::ModeItem(s.mode) }) << s.step;
    }
}

TEST_F(SortRoomRightPanelTest, EverySwitchOrPressInSequenceModeDropsTheMarksButEnteringItKeepsThem)
{
    CImElement* a = PebbleAt("a", CiRect(300, 10, 340, 40));
    CImElement* b = PebbleAt("b", CiRect(300, 100, 340, 140));
    ASSERT_TRUE(a && b);
    Open();
    // The mode before the action decides: the six cases that start in sequence mode lose the
    // marks, even "all" and "separator", which do not leave it. The three that start elsewhere and
    // enter it keep them.
    const struct {
        const char* name;
        long from;
        std::function<void()> act;
        long mode;
        bool marksKept;
    } cases[] = {
        { "toggle", kPointerSequence, [] { ToggleSelectionMode(); }, kPointerStandard, false },
        { "cycle", kPointerSequence, [] { CycleSelectionMode(); }, kPointerStandard, false },
        { "plate band", kPointerSequence, [this] { PressBand(); }, kPointerStandard, false },
        { "all", kPointerSequence, [this] { PressItem(1); }, kPointerSequence, false },
        { "separator", kPointerSequence, [this] { PressItem(10); }, kPointerSequence, false },
        { "add", kPointerSequence, [this] { PressItem(4); }, kPointerAdd, false },
        { "cycle into sequence", kPointerDelete, [] { CycleSelectionMode(); }, kPointerSequence, true },
        { "item sequence", kPointerAdd, [this] { PressItem(7); }, kPointerSequence, true },
        { "toggle back to sequence", kPointerStandard, [] { ToggleSelectionMode(); }, kPointerSequence, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Standard has to be reached by a toggle out of sequence mode, because the toggle under
        // test must find sequence remembered. Cycling to standard would have wiped that.
        if (c.from == kPointerStandard) {
            ToMode(kPointerSequence);
            ToggleSelectionMode();
        } else {
            ToMode(c.from);
        }
        // The marks are set only once the starting mode is reached, since getting there may pass
        // through sequence mode and drop them.
        a->SetMark(1);
        b->SetMark(1);
        ops->SelectAll(0);
        c.act();
        EXPECT_EQ(SortPointerMode(), c.mode);
        EXPECT_EQ(a->Mark(), c.marksKept ? 1 : 0);
        EXPECT_EQ(b->Mark(), c.marksKept ? 1 : 0);
    }
    // "all" selected every pebble while staying in sequence mode.
    ToMode(kPointerSequence);
    // ToMode has just cleared the change flag, so the flag staying down shows that a list command
    // in sequence mode is not taken for a switch.
    PressItem(1);
    EXPECT_EQ(SharedSelectedCount(), 2);
    EXPECT_EQ(SortPointerMode(), kPointerSequence);
    EXPECT_FALSE(SortPointerModeChanged());
}

TEST_F(SortRoomRightPanelTest, ThePlateStepsTheModeOnItsBandAndOpensOnItsPixelsElsewhere)
{
    // Inside the band the pixel does not matter; above it only an opaque pixel opens the list. At
    // 0.98 the press misses the plate altogether. The opening case stands last because it hides
    // the plate and leaves the list shown, which the other rows expect not to be so.
    const struct {
        const char* name;
        float level;
        C2iVector at;
        long mode;
        bool opened;
    } cases[] = {
        { "band, clear pixel", 1.0f, kBandClear, kPointerAdd, false },
        { "band, opaque pixel", 1.0f, kBandOpaque, kPointerAdd, false },
        { "band's lower end", 1.0f, C2iVector(10, 87), kPointerAdd, false },
        { "above the band, clear", 1.0f, kClear, kPointerStandard, false },
        { "not fully up", 0.98f, kBandOpaque, kPointerStandard, false },
        { "above the band, opaque", 1.0f, kOpaque, kPointerStandard, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToMode(kPointerStandard);
        panel->Plate()->SetImOpacity(c.level, 0);
        CElement* hit = Press(panel->Plate(), c.at);
        // A clear pixel above the band still counts as a hit on the plate, although the press has
        // no effect there.
        EXPECT_EQ(hit, c.level >= 0.99f ? panel->Plate() : nullptr);
        EXPECT_EQ(SortPointerMode(), c.mode);
        EXPECT_EQ(SortPointerModeChanged(), c.mode != kPointerStandard);
        EXPECT_EQ(panel->ExpandedPart()->Shown(), c.opened);
        EXPECT_EQ(panel->Plate()->Shown(), !c.opened);
        if (c.mode != kPointerStandard) {
            EXPECT_EQ(PlateText(), "add");
        }
    }
}

TEST_F(SortRoomRightPanelTest, TheListsCommandsActOnTheSelectionAndItsFirstItemCloses)
{
    CImElement* a = SelectedAt("a", CiRect(300, 10, 340, 40));
    CImElement* b = PebbleAt("b", CiRect(500, 200, 540, 240));
    CImElement* c = SelectedAt("c", CiRect(100, 250, 140, 290));
    ASSERT_TRUE(a && b && c);
    Open();
    PressItem(3); // inverse
    // Inverting turns the selected a and c off and b on, so 1, 0, 1 becomes 0, 1, 0.
    EXPECT_EQ(std::vector<int>({ a->State0(), b->State0(), c->State0() }), std::vector<int>({ 0, 1, 0 }));
    PressItem(2); // none
    EXPECT_EQ(SharedSelectedCount(), 0);
    PressItem(1); // all
    EXPECT_EQ(SharedSelectedCount(), 3);
    // Setting the state directly leaves the shared count as it was, so it is lowered by hand to
    // match. Only b and c remain selected for grouping.
    a->SetState0(0, 0);
    UpdateSelectedCount(-1);
    const CiRect aAt = a->Location(), bAt = b->Location(), cAt = c->Location();
    PressItem(8); // group: the selected ones come together
    EXPECT_EQ(a->Location(), aAt);
    // Grouping may leave one of the two where it is and bring the other to it, so only one has to
    // move. The unselected a must not.
    EXPECT_TRUE(b->Location() != bAt || c->Location() != cAt);
    EXPECT_TRUE(messages.empty());

    // The first item: standard in its band, closing elsewhere.
    ToMode(kPointerDelete);
    PressItem(0, C2iVector(5, 44));
    EXPECT_EQ(SortPointerMode(), kPointerStandard);
    EXPECT_TRUE(SortPointerModeChanged());
    ClearSortPointerModeChanged();
    // At x 5 the band still includes y 67, and y 68 is the first row that closes. Pressing the
    // band in standard mode changes nothing and so raises no flag.
    PressItem(0, C2iVector(5, 67));
    EXPECT_FALSE(SortPointerModeChanged()) << "already standard";
    EXPECT_TRUE(panel->ExpandedPart()->Shown());
    PressItem(0, C2iVector(5, 68));
    EXPECT_FALSE(panel->ExpandedPart()->Shown());
    EXPECT_TRUE(panel->Plate()->Shown());
    EXPECT_EQ(SortPointerMode(), kPointerStandard);
}

TEST_F(SortRoomRightPanelTest, TheLitItemStaysUpWhileTheOthersFadeAfterThePointer)
{
    Open();
    PressItem(5); // subtract
    CTxElement* lit = panel->Item(5);
    CTxElement* other = panel->Item(2);
    Heartbeat(other, C2iVector(3, 3));
    ASSERT_EQ(other->ImOpacity(), 1.0f);
    // The pointer at y 40 is off both items. This first heartbeat lets the fade begin, and the one
    // after the clock has moved shows how far it got. The lit item gets the same heartbeats and
    // must ignore them.
    Heartbeat(other, C2iVector(3, 40));
    Heartbeat(lit, C2iVector(3, 40));
    AdvanceClock(125);
    Heartbeat(other, C2iVector(3, 40));
    Heartbeat(lit, C2iVector(3, 40));
    // The figures fit a straight fade of 0.004 per clock unit from 0.999: 125 units give 0.499,
    // and the 200 units used for the plate give 0.199.
    EXPECT_NEAR(other->ImOpacity(), 0.499f, 1e-4);
    EXPECT_EQ(lit->ImOpacity(), 1.0f);

    // Once another mode is lit, the old item fades like the rest.
    PressItem(6);
    Heartbeat(lit, C2iVector(3, 40));
    AdvanceClock(125);
    Heartbeat(lit, C2iVector(3, 40));
    EXPECT_NEAR(lit->ImOpacity(), 0.499f, 1e-4);
    EXPECT_EQ(panel->Item(6)->ImOpacity(), 1.0f);
}

TEST_F(SortRoomRightPanelTest, ThePlateRisesOverItsPavementAndFadesAway)
{
    CTxElement* plate = panel->Plate();
    Heartbeat(panel->Pavement(), C2iVector(100, 300));
    EXPECT_EQ(plate->ImOpacity(), 1.0f);
    // Text, pointer icon and label stand at half the plate's opacity while the glass matches it.
    // The label and text keep that ratio during the fade, 0.199 becoming 0.0995.
    EXPECT_EQ(plate->TxOpacity(), 0.5f);
    EXPECT_EQ(panel->PointerIcon()->ImOpacity(), 0.5f);
    EXPECT_EQ(panel->Glass()->ImOpacity(), 1.0f);
    EXPECT_EQ(panel->Label()->ImOpacity(), 0.5f);

    Heartbeat(plate, C2iVector(5, 5));
    EXPECT_EQ(plate->ImOpacity(), 1.0f);
    Heartbeat(plate, C2iVector(5, 125));
    AdvanceClock(200);
    Heartbeat(plate, C2iVector(5, 125));
    EXPECT_NEAR(plate->ImOpacity(), 0.199f, 1e-4);
    EXPECT_NEAR(plate->TxOpacity(), 0.0995f, 1e-4);
    EXPECT_NEAR(panel->Label()->ImOpacity(), 0.0995f, 1e-4);

    // A selected pebble under the pavement keeps it down.
    const CiRect pavement = panel->Pavement()->LocalToUlvraDesktop(panel->Pavement()->LocalLocation());
    // The rectangle is worked out from the pavement's desktop position, starting 20 in from its
    // left edge, so the selected pebble really lies under it. The plate is then set to 0 to show
    // that the same heartbeat which raised it before now leaves it down.
    ASSERT_NE(SelectedAt("under", OnDesktop(CiRect(200, pavement.left + 20, 240, pavement.left + 60))), nullptr);
    plate->SetImOpacity(0.0f, 0);
    Heartbeat(panel->Pavement(), C2iVector(100, 300));
    EXPECT_EQ(plate->ImOpacity(), 0.0f);
}

} // namespace
} // namespace orvane::test
