// The in room's action strip in the running program: a large button lights
// under the pointer or its small button, one at a time, and fades in half a
// second; nothing lights under the quick show-setup panel, the main menu, a
// selected pebble or on a clear pixel; the ZUB button opens the panel; the
// strips make room on a wide container.
#include "InRoomTestSupport.h"

#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>

namespace orvane::test {
namespace {

class StripTest : public InRoomTest {
protected:
    C2iVector Middle(const CElement* e) const
    {
        const CiRect r = e->LocalLocation();
        return C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    float Level(long i) const { return buttons->Button(i)->ImOpacity(); }
    float LabelLevel(long i) const { return dynamic_cast<CTxElement*>(buttons->VerboseLabel(i))->TxOpacity(); }
    void RestOnSmall(long i)
    {
        CElement* label = buttons->ShortLabel(i);
        i == CInOutRoomButtons::kZUB ? CInOutRoomButtons::ZUBShortLabelHeartbeat(label, Middle(label))
                                     : CInOutRoomButtons::ShortLabelHeartbeat(label, Middle(label));
    }
    void Beat(long i, const C2iVector& point)
    {
        CElement* b = buttons->Button(i);
        i == CInOutRoomButtons::kZUB ? CInOutRoomButtons::ZUBHeartbeat(b, point)
                                     : CInOutRoomButtons::LargeButtonHeartbeat(b, point);
    }
};

TEST_F(StripTest, OneButtonLightsAtATimeAndFadesInHalfASecond)
{
    RunProgram([&] {
        buttons->ClearHighlights(-1);
        for (long i = 0; i <= CInOutRoomButtons::kZUB; ++i)
            EXPECT_EQ(Level(i), 0.0f) << i;
        // Resting on a small button lights its large one, label and all.
        RestOnSmall(2);
        EXPECT_EQ(Level(2), 1.0f);
        EXPECT_EQ(LabelLevel(2), 1.0f);
        // While it is lit no other lights, from its small button or its own.
        RestOnSmall(4);
        Beat(4, Middle(buttons->Button(4)));
        RestOnSmall(CInOutRoomButtons::kZUB);
        EXPECT_EQ(Level(4), 0.0f);
        EXPECT_EQ(Level(CInOutRoomButtons::kZUB), 0.0f);
        // The pointer on its own picture keeps it lit.
        Beat(2, Middle(buttons->Button(2)));
        EXPECT_EQ(Level(2), 1.0f);

        // Leaving it: the fade runs from 0.999 down, two units a second.
        Win32SetTestClock(500000);
        Beat(2, C2iVector(-5, -5));
        EXPECT_NEAR(Level(2), 0.999f, 0.01f);
        Win32SetTestClock(500250);
        Beat(2, C2iVector(-5, -5));
        EXPECT_NEAR(Level(2), 0.5f, 0.02f);
        EXPECT_NEAR(LabelLevel(2), Level(2), 0.001f);
        // Fading, it no longer blocks the others; resting on its small button
        // would light it again.
        RestOnSmall(4);
        EXPECT_EQ(Level(4), 1.0f);
        Win32SetTestClock(500600);
        Beat(2, C2iVector(-5, -5));
        EXPECT_EQ(Level(2), 0.0f);
        Win32UseSystemClock();
    });
}

TEST_F(StripTest, NothingLightsUnderThePanelTheMenuASelectedPebbleOrOnAClearPixel)
{
    RunProgram([&] {
        buttons->ClearHighlights(-1);
        CImElement* button = buttons->Button(1);
        // A clear corner of the button's rounded picture.
        Beat(1, C2iVector(0, 0));
        EXPECT_EQ(Level(1), 0.0f);

        // The main menu up.
        GetMainMenu()->PlaceAt(300, 300, 1, 1);
        GetMainMenu()->Show(1, 0);
        ASSERT_TRUE(IsMainMenuShowing());
        RestOnSmall(1);
        Beat(1, Middle(button));
        EXPECT_EQ(Level(1), 0.0f);
        CloseMainMenus();

        // The quick show-setup panel open.
        OpenPanel();
        ASSERT_TRUE(buttons->Blocked());
        RestOnSmall(1);
        EXPECT_EQ(Level(1), 0.0f);
        buttons->ZUBWidget()->Show(false);
        ASSERT_FALSE(buttons->Blocked());

        // A selected pebble with a corner on the button's small label.
        const auto files = Pictures(1);
        ASSERT_EQ(NameOnCommandLine(files), 0);
        ASSERT_EQ(Pebbles().size(), 1u);
        CImElement* pebble = Pebbles()[0];
        const CiRect label = buttons->ShortLabel(1)->LocalToUlvraDesktop(buttons->ShortLabel(1)->LocalLocation());
        const C2iVector inPebbles = pebbles->UlvraDesktopToLocal(C2iVector(label.left + 5, label.top + 5));
        const CiRect r = pebble->Location();
        PlacePebbleAt(pebble, C2iVector(inPebbles.x - r.Width(), inPebbles.y - r.Height()));
        GetPebbleSysOps()->SetSelected(pebble, 1);
        EXPECT_TRUE(buttons->Covered(1));
        RestOnSmall(1);
        EXPECT_EQ(Level(1), 0.0f);
        // Not selected, it covers nothing.
        GetPebbleSysOps()->SetSelected(pebble, 0);
        EXPECT_FALSE(buttons->Covered(1));
        RestOnSmall(1);
        EXPECT_EQ(Level(1), 1.0f);
    });
}

TEST_F(StripTest, TheZUBButtonHidesTheLargeButtonsAndOpensThePanel)
{
    RunProgram([&] {
        CZUBWidget* zub = buttons->ZUBWidget();
        ASSERT_FALSE(zub->IsShowing());
        LightButton(CInOutRoomButtons::kZUB);
        Press(buttons->Button(CInOutRoomButtons::kZUB));
        EXPECT_TRUE(zub->IsShowing());
        for (long i = 0; i < CInOutRoomButtons::kButtons; ++i)
            EXPECT_FALSE(buttons->Button(i)->Shown()) << i;
        EXPECT_EQ(Level(CInOutRoomButtons::kZUB), 0.0f);
        EXPECT_TRUE(buttons->SmallButtons()->Shown());
        // Resting on a small button brings its large one back, unlit while
        // the panel is up.
        RestOnSmall(3);
        EXPECT_FALSE(buttons->Button(3)->Shown());
        // A press in the room beside the panel closes it.
        Win32InjectMouseMove(700, 400);
        Pump();
        Win32InjectMouseButton(0, TRUE);
        Pump();
        Win32InjectMouseButton(0, FALSE);
        Pump();
        EXPECT_FALSE(zub->IsShowing());
        RestOnSmall(3);
        EXPECT_TRUE(buttons->Button(3)->Shown());
        EXPECT_EQ(Level(3), 1.0f);
    });
}

TEST_F(StripTest, AContainerWiderThan640PixelsMovesTheStrips100PixelsLeft)
{
    RunProgram([&] {
        // The room's own strip, on the 1024-pixel room.
        ASSERT_NE(buttons->BigButtons()->Positioner(), nullptr);
        EXPECT_EQ(buttons->BigButtons()->Positioner()->Offset().x, -100.0f);
        EXPECT_EQ(buttons->SmallButtons()->Positioner()->Offset().x, -100.0f);
        // Strips made afresh from the same template on 641 and 640 pixels.
        CResourceEnv* env = nullptr;
        ASSERT_EQ(buttons->Container()->LastSetupResEnv(env), 0);
        for (long width : {641L, 640L}) {
            SCOPED_TRACE(width);
            auto* strip = new CElement(CiRect(0, 0, 440, int32_t(width)));
            ASSERT_EQ(strip->SetupFromRes(env, "zavideza|zavideza root|map room|in room|inButtonsContainer"), 0);
            strip->RemovePositioner();
            strip->SetLocation(CiRect(0, 0, 440, int32_t(width)), 0);
            ASSERT_EQ(room->AddDescendent(strip, 1), 0);
            {
                CInOutRoomButtons other;
                ASSERT_EQ(other.Setup(strip, 0, 0), 0);
                EXPECT_EQ(other.BigButtons()->Positioner()->Offset().x, width > 640 ? -100.0f : 0.0f);
                EXPECT_EQ(other.SmallButtons()->Positioner()->Offset().x, width > 640 ? -100.0f : 0.0f);
                EXPECT_FALSE(strip->Shown()) << "not shown without the show flag";
            }
            room->DestroyDescendent(strip, 1, 0);
        }
    });
}

}  // namespace
}  // namespace orvane::test
