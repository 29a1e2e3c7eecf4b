// The favourite dots of the edit room's corners: finding and numbering
// them, the highlight, and where a press goes: to the open dialog of the
// panel's kind, a beep for another kind's dialog, nothing on an empty dot,
// otherwise a blink and the favourite's procedure.
#include "dialogs/CFiveFavs.h"

#include "shell/EditDialogState.h"

#include "EditRoomTestSupport.h"
#include "ZavidezaTestSupport.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

struct SProcCall {
    std::string proc;
    CElement* element;
    C2iVector point;
};
std::vector<SProcCall> gCalls;

long DialogProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    gCalls.push_back({"dialog", element, point});
    *hit = element;
    return 77;
}

long FavouriteProc(CElement* element, CElement**, const C2iVector& point, CPlatformData*)
{
    gCalls.push_back({"favourite", element, point});
    return 5;
}

class FiveFavsTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        gCalls.clear();
        EditDialogState = kEditDialogNone;
    }
    void TearDown() override
    {
        panels.clear();
        room.Close();
        EditDialogState = kEditDialogNone;
        gCalls.clear();
        ZavidezaTest::TearDown();
    }
    void BringUpRoom()
    {
        BringUp();
        ASSERT_NE(room.Make(app->MainCanvas()->Root()), nullptr);
    }
    CFiveFavs* Panel(const char* kind)
    {
        panels.push_back(std::make_unique<CFiveFavs>());
        EXPECT_EQ(panels.back()->Setup(kind), 0) << kind;
        return panels.back().get();
    }
    // A dot's look and its list's index, as the owners set them.
    static void SetLook(CImElement* dot, long look)
    {
        dot->SetImage(look, 0, 1, 1, 0);
        dot->IxImage()->SetIndex(look);
    }
    // A press on the dot's middle as the element layer delivers it.
    CElement* Press(CImElement* dot)
    {
        const CiRect r = dot->LocalToRoot(dot->LocalLocation());
        return CElSystem::Get().Press(app->MainCanvas()->Root(),
                                      C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2), nullptr);
    }

    EditRoomElements room;
    std::vector<std::unique_ptr<CFiveFavs>> panels;
};

TEST_F(FiveFavsTest, SetupFindsTheKindsDotsTopToBottomAndNumbersThem)
{
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    const struct {
        const char* name;
        long kind;
        const char* panel;
        const char* top;
        const char* bottom;
    } cases[] = {
        {"text fx", 16, "up left dot panel", "red dot top", "red dot bot"},
        {"sound fx", 4, "up right dot panel", "green dot top", "green dot bot"},
        {"in trans", 1, "low left dot panel", "blue dot top", "blue dot bot"},
        {"out trans", 2, "low right dot panel", "left blue dot top", "left blue dot bot"},
    };
    for (const auto& k : cases) {
        CFiveFavs* panel = Panel(k.name);
        EXPECT_STREQ(panel->kindName, k.name);
        EXPECT_EQ(panel->kind, k.kind) << k.name;
        EXPECT_EQ(panel->current, -1);
        CElement* dots = room.Find(k.panel);
        ASSERT_NE(dots, nullptr);
        EXPECT_EQ(panel->Dot(0), dots->FindChild(k.top)) << k.name;
        EXPECT_EQ(panel->Dot(4), dots->FindChild(k.bottom)) << k.name;
        for (long i = 0; i < CFiveFavs::kDotCount; ++i) {
            CImElement* dot = panel->Dot(i);
            ASSERT_NE(dot, nullptr) << k.name << " " << i;
            // Top to bottom on the screen as well.
            if (i > 0) {
                EXPECT_GT(dot->Location().top, panel->Dot(i - 1)->Location().top);
            }
            EXPECT_EQ(dot->UserData(0), i);
            EXPECT_EQ(dot->UserData(1), reinterpret_cast<intptr_t>(panel));
            EXPECT_EQ(dot->ButtonProc(), &FiveFavsDotProc);
        }
    }
}

TEST_F(FiveFavsTest, SetupRefusesWhatItCannotFind)
{
    {
        // No rooms yet: no element system on the main canvas.
        CFiveFavs early;
        EXPECT_EQ(early.Setup("text fx"), kUlvraErrNotFound);
    }
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    CFiveFavs other;
    EXPECT_EQ(other.Setup("colour fx"), kUlvraErrInvalidParameter);
    EXPECT_STREQ(other.kindName, "colour fx");
    EXPECT_EQ(other.Dot(0), nullptr);
    // A kind name is compared exactly, and a long one is kept cut.
    EXPECT_EQ(other.Setup("Text fx"), kUlvraErrInvalidParameter);
    EXPECT_EQ(other.Setup(std::string(100, 'x').c_str()), kUlvraErrInvalidParameter);
    EXPECT_EQ(std::string(other.kindName), std::string(66, 'x'));

    // A dot that is missing stops the setup with nothing taken.
    CElement* third = room.Find("low left dot panel|blue dot 3");
    ASSERT_NE(third, nullptr);
    third->Parent()->DestroyDescendent(third, 1, 0);
    CFiveFavs broken;
    EXPECT_EQ(broken.Setup("in trans"), kUlvraErrUnexpectedType);
    EXPECT_EQ(broken.Dot(0), nullptr);
    EXPECT_EQ(room.Find("low left dot panel|blue dot top")->ButtonProc(), nullptr);
}

TEST_F(FiveFavsTest, HighlightMovesTheLitDotAndClearingKeepsTheCurrentOne)
{
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    CFiveFavs* panel = Panel("text fx");
    for (long i = 0; i < CFiveFavs::kDotCount; ++i)
        SetLook(panel->Dot(i), i == 2 ? CFiveFavs::kEmptyImage : CFiveFavs::kStoredImage);
    auto looks = [&] {
        std::vector<long> out;
        for (long i = 0; i < CFiveFavs::kDotCount; ++i)
            out.push_back(panel->Dot(i)->ImageIndex());
        return out;
    };
    const struct {
        const char* action;
        long n;
        std::vector<long> looks;
        long current;
    } steps[] = {
        {"highlight", 3, {2, 2, 1, 0, 2}, 3},  // nothing lit before: only dot 3 lights
        {"highlight", 0, {0, 2, 1, 2, 2}, 0},  // the lit one goes back to stored
        {"highlight", 7, {0, 2, 1, 2, 2}, 0},  // no such dot
        {"highlight", -1, {0, 2, 1, 2, 2}, 0},
        {"clear", 0, {2, 2, 1, 2, 2}, 0},      // current is kept
        {"highlight", 4, {2, 2, 1, 2, 0}, 4},
    };
    for (const auto& s : steps) {
        if (std::string(s.action) == "clear")
            panel->ClearHighlight();
        else
            panel->Highlight(s.n);
        EXPECT_EQ(looks(), s.looks) << s.action << " " << s.n;
        EXPECT_EQ(panel->current, s.current) << s.action << " " << s.n;
    }
    // The lists' indexes are the owners': untouched by the looks.
    for (long i = 0; i < CFiveFavs::kDotCount; ++i)
        EXPECT_EQ(panel->Dot(i)->IxImage()->Index(), i == 2 ? 1 : 2);
}

TEST_F(FiveFavsTest, APressGoesToTheOpenDialogOrBeepsOrBlinksTheFavourite)
{
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    CFiveFavs* text = Panel("text fx");
    CFiveFavs* sound = Panel("sound fx");
    for (CFiveFavs* p : {text, sound}) {
        p->favouriteProc = &FavouriteProc;
        for (long i = 0; i < CFiveFavs::kDotCount; ++i)
            SetLook(p->Dot(i), i == 1 ? CFiveFavs::kEmptyImage : CFiveFavs::kStoredImage);
    }
    const struct {
        const char* what;
        long state;
        bool dialogOpen;
        CFiveFavs* panel;
        long dot;
        bool beep;
        bool claimed;
        const char* called;  // the procedure that ran, or ""
        bool blinked;
    } cases[] = {
        {"text fx open, red dot", 16, true, text, 3, false, true, "dialog", false},
        {"text fx open, green dot", 16, false, sound, 3, true, true, "", false},
        {"sound open, red dot", 4, false, text, 0, true, true, "", false},
        {"in transition open, red dot", 1, false, text, 4, true, true, "", false},
        {"closed, empty dot", 0, false, text, 1, false, false, "", false},
        {"closed, stored dot", 0, false, text, 4, false, false, "favourite", true},
        {"sound open without its procedure", 4, false, sound, 2, false, false, "favourite", true},
    };
    for (const auto& k : cases) {
        gCalls.clear();
        EditDialogState = k.state;
        k.panel->dialogProc = k.dialogOpen ? &DialogProc : nullptr;
        // A dot lit before the press.
        k.panel->Highlight(0);
        k.panel->Dot(0)->IxImage()->SetIndex(CFiveFavs::kHighlightedImage);
        const unsigned long beeps = Win32BeepCount();
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        CImElement* dot = k.panel->Dot(k.dot);
        CElement* hit = Press(dot);
        const DWORD took = timeGetTime() - 1000;
        Win32UseSystemClock();

        EXPECT_EQ(Win32BeepCount() - beeps, k.beep ? 1u : 0u) << k.what;
        EXPECT_EQ(hit, k.claimed ? dot : nullptr) << k.what;
        ASSERT_EQ(gCalls.size(), std::string(k.called).empty() ? 0u : 1u) << k.what;
        if (!gCalls.empty()) {
            EXPECT_EQ(gCalls[0].proc, k.called) << k.what;
            EXPECT_EQ(gCalls[0].element, dot) << k.what;
            EXPECT_EQ(gCalls[0].point, C2iVector(5, 5)) << k.what;
        }
        // Three blinks of 200 + 50 ms, busy waits on the clock.
        if (k.blinked) {
            EXPECT_GE(took, 750u) << k.what;
            EXPECT_EQ(dot->ImageIndex(), CFiveFavs::kStoredImage) << k.what;
            // The dot lit before shows the stored look, in its index too; no
            // dot is lit, although current still names the one lit before.
            EXPECT_EQ(k.panel->Dot(0)->ImageIndex(), CFiveFavs::kStoredImage) << k.what;
            EXPECT_EQ(k.panel->Dot(0)->IxImage()->Index(), CFiveFavs::kStoredImage) << k.what;
            EXPECT_EQ(k.panel->current, 0) << k.what;
        } else {
            EXPECT_LT(took, 200u) << k.what;
            EXPECT_EQ(k.panel->Dot(0)->ImageIndex(), CFiveFavs::kHighlightedImage) << k.what;
            EXPECT_EQ(k.panel->Dot(0)->IxImage()->Index(), CFiveFavs::kHighlightedImage) << k.what;
        }
    }
}

TEST_F(FiveFavsTest, TheDialogsProcedureGetsThePressAndGivesItsResult)
{
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    CFiveFavs* panel = Panel("out trans");
    panel->dialogProc = &DialogProc;
    EditDialogState = kEditDialogOutTransition;
    CElement* hit = nullptr;
    EXPECT_EQ(FiveFavsDotProc(panel->Dot(2), &hit, C2iVector(3, 4), nullptr), 77);
    EXPECT_EQ(hit, panel->Dot(2));
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].point, C2iVector(3, 4));
    // The favourite number the owners read is the dot's index.
    EXPECT_EQ(gCalls[0].element->UserData(0), 2);
}

TEST_F(FiveFavsTest, AGonePanelLeavesItsDotsInert)
{
    ASSERT_NO_FATAL_FAILURE(BringUpRoom());
    CImElement* dot = nullptr;
    {
        CFiveFavs panel;
        ASSERT_EQ(panel.Setup("text fx"), 0);
        panel.favouriteProc = &FavouriteProc;
        dot = panel.Dot(3);
        SetLook(dot, CFiveFavs::kStoredImage);
    }
    EXPECT_EQ(dot->UserData(1), 0);
    EXPECT_EQ(Press(dot), nullptr);
    EXPECT_TRUE(gCalls.empty());
    // And a panel outliving the room's tree does not touch it.
    auto late = std::make_unique<CFiveFavs>();
    ASSERT_EQ(late->Setup("sound fx"), 0);
    room.Close();
    late.reset();
}

}  // namespace
}  // namespace orvane::test
