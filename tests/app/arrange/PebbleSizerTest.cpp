// The size buttons and the scaling of the selected pebbles of the shared
// container (640 by 360).
#include "PebbleTestSupport.h"

#include "document/CFilmstrip.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"

#include <foundation/CPlatformData.h>
#include <win32/Win32Time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Builds the panel and the sizer but leaves Setup to the tests, because one of them checks its
// failures first. Rectangles are given as top, left, bottom, right throughout.
class PebbleSizerTest : public PebbleTest {
protected:
    void SetUp() override
    {
        PebbleTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "pebble sizer"), 0);
        panel.reset(made);
        sizer = std::make_unique<CPebbleSizer>();
        SetPebbleSizer(sizer.get());
    }
    void TearDown() override
    {
        // The fade test installs a clock of its own; putting the system clock back here covers the
        // case where that test stops early.
        Win32UseSystemClock();
        // The shared pointer is cleared while the sizer still exists, and the sizer goes before
        // the panel whose buttons it hands out.
        SetPebbleSizer(nullptr);
        sizer.reset();
        panel.reset();
        PebbleTest::TearDown();
    }

    // A pebble there, selected unless asked otherwise.
    CImElement* PebbleAt(const std::string& name, const CiRect& at, unsigned char state = 1)
    {
        CImElement* pebble = PebbleTest::PebbleAt(name, at);
        if (!pebble)
            return nullptr;
        // The state is written straight to the element, so the shared count of selected pebbles
        // has to be brought up to date afterwards.
        pebble->SetState0(state, 0);
        UpdateSelectedCount(-1);
        return pebble;
    }
    // Calls the button's procedure directly, without a mouse event, and checks that it reports the
    // button itself as hit. Index 0 grows, 1 restores the base size and 2 shrinks. The error goes
    // back to the caller to check.
    long Press(unsigned long i)
    {
        CElement* hit = nullptr;
        CImElement* button = sizer->Button(i);
        const long err = button->ButtonProc()(button, &hit, C2iVector(5, 5), nullptr);
        EXPECT_EQ(hit, button);
        return err;
    }
    // The scale is relative to the base size, 1 being unscaled. The element must have a pebble
    // record, since the result is used without a null check.
    static float Scale(CImElement* pebble) { return GetPebbleInfo(pebble)->scale; }

    std::unique_ptr<CElement> panel;
    std::unique_ptr<CPebbleSizer> sizer;
};

TEST_F(PebbleSizerTest, SetupFindsTheThreeButtonsOrSaysWhatIsMissing)
{
    // The errors tell the causes apart: 9 for no panel, 6 for a panel without environment or
    // children, 14 for a missing button.
    EXPECT_EQ(sizer->Setup(nullptr, 1), 9);
    // No environment behind a bare element.
    CElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(sizer->Setup(&bare, 1), 6);
    CElement* childless = nullptr;
    ASSERT_EQ(CElement::CreateFromRes(childless, nullptr, "in pebble"), 0);
    std::unique_ptr<CElement> hold(childless);
    EXPECT_EQ(sizer->Setup(childless, 1), 6);

    CElement* made = nullptr;
    ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "pebble sizer"), 0);
    std::unique_ptr<CElement> partial(made);
    // Two of the three buttons remain, and that must still fail: a partly filled panel is not
    // accepted.
    ASSERT_EQ(partial->DestroyDescendent(partial->FindByPathName("pebbleMedium"), 1, 0), 0);
    EXPECT_EQ(sizer->Setup(partial.get(), 1), 14);

    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    EXPECT_TRUE(panel->Shown());
    const char* names[] = {"pebbleBig", "pebbleMedium", "pebbleSmall"};
    // The order of the names fixes the button indices, and each button carries its own index in
    // user data slot 1.
    for (unsigned long i = 0; i < CPebbleSizer::kButtons; ++i) {
        ASSERT_NE(sizer->Button(i), nullptr);
        EXPECT_STREQ(sizer->Button(i)->Name(), names[i]);
        EXPECT_EQ(sizer->Button(i)->UserData(1), intptr_t(i));
        EXPECT_NE(sizer->Button(i)->ButtonProc(), nullptr);
    }
    // The film strips hide it.
    ASSERT_NE(FilmstripServices().hidePebbleSizer, nullptr);
    FilmstripServices().hidePebbleSizer();
    EXPECT_FALSE(panel->Shown());
}

TEST_F(PebbleSizerTest, BigThreeTimesGrowsUnlessAStepPassesTheLimit)
{
    // The first case is 80 x 48 and ends at about 156 x 94, far inside the limits of 320 wide and
    // 240 high.
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    const struct {
        const char* what;
        CiRect at;
        std::vector<float> scales;  // after each press
    } cases[] = {
        {"small enough for three steps", CiRect(100, 100, 148, 180), {1.25f, 1.5625f, 1.953125f}},
        // 200 x 100: 250, 312, then 390 would pass 320.
        {"the third step too wide", CiRect(100, 100, 200, 300), {1.25f, 1.5625f, 1.5625f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pebble of the case before is still selected; left in place it would be scaled too
        // and would shift the common centre.
        CPebbleNet(container, 1, 1).DeleteAll();
        CImElement* pebble = PebbleAt("p", c.at);
        ASSERT_NE(pebble, nullptr);
        for (float want : c.scales) {
            // A refused step is no error: the press returns 0 and the scale stays where it was, as
            // in 1.5625 twice at the end of the second case.
            EXPECT_EQ(Press(0), 0);
            EXPECT_FLOAT_EQ(Scale(pebble), want);
            // Sizes are whole pixels while the scale is not, so 200 * 1.5625 = 312.5 can only be
            // met to within a pixel.
            EXPECT_NEAR(pebble->Location().Width(), c.at.Width() * want, 1.0);
            EXPECT_NEAR(pebble->Location().Height(), c.at.Height() * want, 1.0);
        }
    }
}

TEST_F(PebbleSizerTest, MediumRestoresTheBaseSizeAndBringsThePebblesBack)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    CImElement* a = PebbleAt("a", CiRect(100, 100, 140, 160));
    CImElement* b = PebbleAt("b", CiRect(200, 300, 240, 360));
    CImElement* loose = PebbleAt("loose", CiRect(10, 10, 50, 50), 0);
    ASSERT_TRUE(a && b && loose);
    const CiRect looseAt = loose->Location();
    // Growing moves them apart from their common centre (230, 170).
    const CiRect aAt = a->Location(), bAt = b->Location();
    EXPECT_EQ(Press(0), 0);
    // The offset from the centre is scaled and cut toward zero: -130 * 1.25 = -162.5 becomes -162,
    // so a's left edge is 68. For b's top, 30 * 1.25 = 37.5 becomes 37, giving 207.
    EXPECT_EQ(a->Location().left, 230 + long(std::trunc((100 - 230) * 1.25f)));
    EXPECT_EQ(b->Location().top, 170 + long(std::trunc((200 - 170) * 1.25f)));
    EXPECT_EQ(Press(1), 0);
    // The empty sequence checks the grow and restore pressed just above. The others leave scales
    // of 1.5625, 0.512 and 1.25 before the medium button takes them back to 1.
    const std::vector<unsigned long> presses[] = {{}, {0, 0}, {2, 2, 2}, {0, 2, 0}};
    for (const auto& seq : presses) {
        // The start is read again for each sequence, so the drift of one does not count against
        // the next.
        const CiRect aStart = seq.empty() ? aAt : a->Location(), bStart = seq.empty() ? bAt : b->Location();
        for (unsigned long i : seq)
            EXPECT_EQ(Press(i), 0);
        if (!seq.empty()) {
            EXPECT_EQ(Press(1), 0);
        }
        for (auto [pebble, at] : {std::pair{a, aStart}, std::pair{b, bStart}}) {
            EXPECT_FLOAT_EQ(Scale(pebble), 1.0f);
            EXPECT_NEAR(pebble->Location().Width(), at.Width(), 1.0);
            EXPECT_NEAR(pebble->Location().Height(), at.Height(), 1.0);
            // Each move truncates toward the centre, up to a pixel that the
            // later steps magnify: three shrinks and back drift by up to 5.
            EXPECT_NEAR(pebble->Location().left, at.left, 5.0);
            EXPECT_NEAR(pebble->Location().top, at.top, 5.0);
        }
    }
    EXPECT_EQ(loose->Location(), looseAt);
}

TEST_F(PebbleSizerTest, APebbleAtTheLowerLimitStaysWhileTheOthersShrink)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    // Both pebbles are selected. For this one 9 * 0.8 = 7.2 gives 7 pixels across, under the least
    // width of 8, so its step is refused while the 40 pixel one goes to 32.
    CImElement* tiny = PebbleAt("tiny", CiRect(100, 100, 108, 109));  // 9 x 8: 7 x 6 next
    CImElement* big = PebbleAt("big", CiRect(100, 200, 140, 240));
    ASSERT_TRUE(tiny && big);
    const CiRect tinyAt = tiny->Location();
    EXPECT_EQ(Press(2), 0);
    EXPECT_FLOAT_EQ(Scale(tiny), 1.0f);
    // Only the size is held fixed here; the position of the refused pebble is not checked.
    EXPECT_EQ(tiny->Location().Width(), tinyAt.Width());
    EXPECT_EQ(tiny->Location().Height(), tinyAt.Height());
    EXPECT_FLOAT_EQ(Scale(big), 0.8f);
    EXPECT_NEAR(big->Location().Width(), 32, 1.0);
}

// Each pixel limit at its value (the step is taken) and one past (the
// pebble keeps its size), in the 640 by 360 container. Rectangles are top,
// left, bottom, right.
TEST_F(PebbleSizerTest, EachPixelLimitAtItsValueAndOnePast)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    const struct {
        const char* what;
        unsigned long button;
        CiRect at;
        bool taken;
    } cases[] = {
        {"grown to 320 wide", 0, CiRect(10, 10, 50, 266), true},
        {"grown to 321 wide", 0, CiRect(10, 10, 50, 267), false},
        {"grown to 240 high", 0, CiRect(10, 10, 202, 50), true},
        {"grown to 241 high", 0, CiRect(10, 10, 203, 50), false},
        {"shrunk to 8 wide", 2, CiRect(10, 10, 50, 20), true},
        {"shrunk to 7 wide", 2, CiRect(10, 10, 50, 19), false},
        {"shrunk to 6 high", 2, CiRect(10, 10, 18, 50), true},
        {"shrunk to 5 high", 2, CiRect(10, 10, 17, 50), false},
    };
    // The limit is tested on the size cut to whole pixels: 257 * 1.25 = 321.25 counts as 321 and
    // is refused, while a height of 8 * 0.8 = 6.4 counts as 6 and passes. A height of 7 gives 5.6,
    // counted as 5, and is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPebbleNet(container, 1, 1).DeleteAll();
        CImElement* pebble = PebbleAt("p", c.at);
        ASSERT_NE(pebble, nullptr);
        // One pixel decides these cases, so the test first makes sure that the pebble really got
        // the size asked for.
        ASSERT_EQ(pebble->Location().Width(), c.at.Width());
        ASSERT_EQ(pebble->Location().Height(), c.at.Height());
        EXPECT_EQ(Press(c.button), 0);
        const float factor = c.button == 0 ? CPebbleSizer::kGrow : CPebbleSizer::kShrink;
        EXPECT_FLOAT_EQ(Scale(pebble), c.taken ? factor : 1.0f);
        if (c.taken) {
            EXPECT_NEAR(pebble->Location().Width(), c.at.Width() * factor, 1.0);
            EXPECT_NEAR(pebble->Location().Height(), c.at.Height() * factor, 1.0);
        } else {
            EXPECT_EQ(pebble->Location(), c.at);
        }
    }
}

// What a pebble's state makes of it: selected pebbles (1) set the centre
// and are scaled, pebbles in state 2 are scaled about the selected ones'
// centre without moving it, and the others are left alone; a press with
// only state-2 pebbles changes nothing.
TEST_F(PebbleSizerTest, EachPebbleStateHasItsOwnPart)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    const struct {
        unsigned char state;
        bool scaled;
        long centre;  // across
    } states[] = {{0, false, 120}, {1, true, 220}, {2, true, 120}, {3, false, 120}};
    for (const auto& st : states) {
        SCOPED_TRACE(int(st.state));
        CPebbleNet(container, 1, 1).DeleteAll();
        // The selected pebble's centre across is 120; with the other one
        // selected too, the centre is halfway to its 320.
        CImElement* anchor = PebbleAt("anchor", CiRect(100, 100, 140, 140));
        CImElement* other = PebbleAt("other", CiRect(200, 300, 240, 340), st.state);
        ASSERT_TRUE(anchor && other);
        EXPECT_EQ(Press(0), 0);
        EXPECT_FLOAT_EQ(Scale(other), st.scaled ? 1.25f : 1.0f);
        // In state 1 the centre is 220 and the left edge goes to 220 + 80 * 1.25 = 320. In state 2
        // it is 120 and the edge goes to 120 + 180 * 1.25 = 345. Otherwise it stays at 300.
        EXPECT_EQ(other->Location().left, st.scaled ? st.centre + long(std::trunc((300 - st.centre) * 1.25f)) : 300);
        // The anchor shows where the centre was: its left edge goes to 95 about 120, but to 70
        // about 220.
        EXPECT_EQ(anchor->Location().left, st.centre + long(std::trunc((100 - st.centre) * 1.25f)));
    }
    CPebbleNet(container, 1, 1).DeleteAll();
    // Without a pebble in state 1 there is no centre to scale about, so a state 2 pebble keeps
    // both its size and its place.
    CImElement* alone = PebbleAt("alone", CiRect(200, 300, 240, 340), 2);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(Press(0), 0);
    EXPECT_FLOAT_EQ(Scale(alone), 1.0f);
    EXPECT_EQ(alone->Location(), CiRect(200, 300, 240, 340));
}

TEST_F(PebbleSizerTest, WithNothingSelectedThePanelHidesAndAPressChangesNothing)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    CImElement* a = PebbleAt("a", CiRect(100, 100, 140, 160), 0);
    ASSERT_NE(a, nullptr);
    const CiRect at = a->Location();
    ASSERT_NE(panel->PointerProc(), nullptr);
    // Setup leaves the panel shown even with nothing selected; it is the panel's pointer procedure
    // that hides it, and that shows it again once the selection is counted.
    EXPECT_EQ(panel->PointerProc()(panel.get(), C2iVector(1, 1)), 0);
    EXPECT_FALSE(panel->Shown());
    EXPECT_EQ(Press(0), 0);
    EXPECT_EQ(a->Location(), at);
    EXPECT_FLOAT_EQ(Scale(a), 1.0f);
    a->SetState0(1, 0);
    UpdateSelectedCount(-1);
    EXPECT_EQ(panel->PointerProc()(panel.get(), C2iVector(1, 1)), 0);
    EXPECT_TRUE(panel->Shown());
}

TEST_F(PebbleSizerTest, AButtonLightsUnderThePointerAndFadesInHalfASecond)
{
    ASSERT_EQ(sizer->Setup(panel.get(), 1), 0);
    CImElement* button = sizer->Button(0);
    const auto pointer = button->PointerProc();
    ASSERT_NE(pointer, nullptr);
    // The second start lies just before the milliseconds times a thousand
    // pass 32 bits: the fade goes on smoothly across it.
    for (DWORD start : {DWORD(10000), DWORD(4294800)}) {
        SCOPED_TRACE(start);
        // With a start of 4294800 the product is 4294800000, about 167 milliseconds short of 2^32,
        // so it wraps within the step of 250 that follows.
        Win32SetTestClock(start);
        EXPECT_EQ(pointer(button, C2iVector(0, 0)), 0);
        EXPECT_FLOAT_EQ(button->ImOpacity(), 1.0f);
        // The clock has not moved, yet leaving the button already takes off about 0.001. That is
        // why the value at 250 milliseconds is 0.499 and not 0.5.
        EXPECT_EQ(pointer(button, C2iVector(32, 5)), 0);  // right edge: outside
        EXPECT_NEAR(button->ImOpacity(), 0.999f, 1e-4);
        Win32StepTestClock(250);
        EXPECT_EQ(pointer(button, C2iVector(40, 40)), 0);
        EXPECT_NEAR(button->ImOpacity(), 0.499f, 1e-3);
        // 550 milliseconds have now passed, more than the whole fade. The opacity must stop at 0,
        // and stay there on the later call, rather than go negative.
        Win32StepTestClock(300);
        EXPECT_EQ(pointer(button, C2iVector(40, 40)), 0);
        EXPECT_FLOAT_EQ(button->ImOpacity(), 0.0f);
        Win32StepTestClock(100);
        EXPECT_EQ(pointer(button, C2iVector(40, 40)), 0);
        EXPECT_FLOAT_EQ(button->ImOpacity(), 0.0f);
    }
}

}  // namespace
}  // namespace orvane::test
