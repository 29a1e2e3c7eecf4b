// The mixer panel of the sound dialog: it opens at the mixer's levels, its
// sliders set the mixer lines at once and stop at their ends, and "mix
// done" keeps their positions as the target slide's levels.
#include "SoundFxTestSupport.h"

namespace orvane::test {
namespace {

// Moves the mixer panel's sliders by direct calls, by a Ctrl press and by a simulated drag, then
// compares their positions with the levels the mixer reports and the levels a slide keeps. SDrag
// counts the input hook's calls and lets the mouse button go at a chosen one, which ends a press
// handler that follows the pointer until the release. The fixture fetches panel and mixer anew on
// each use, so a rebuilt sound manager is picked up. Positions run from 0 to 255, levels from 0 to
// 1.
struct SDrag {
    int queries = 0;
    int releaseAfter = 0;
    static void Hook(void* self)
    {
        auto* drag = static_cast<SDrag*>(self);
        // The count is raised before the comparison, so a releaseAfter of 6 lets go at the sixth
        // call and 0 never matches.
        if (++drag->queries == drag->releaseAfter)
            Win32InjectMouseButton(0, FALSE);
    }
};

class MixerDialogTest : public SoundFxTest {
protected:
    CMixerDialog& Panel() { return *dialog->mixer; }
    CMixer& Mixer() { return *GetSoundMgr()->Mixer(); }
    long X(long s) { return Panel().Position(s); }
};

TEST_F(MixerDialogTest, ItOpensAtTheMixersLevels)
{
    EXPECT_FLOAT_EQ(Panel().pxPerLevel, 1.0f) << "the shipped sliders travel 255 pixels";
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(Panel().body->Parent(), dialog->dialog);
    EXPECT_EQ(Panel().body->Location().TopLeft(), C2iVector(205, 50));
    ASSERT_EQ(Mixer().SetMasterVolume(0.5f, 0.5f), 0);
    ASSERT_EQ(Mixer().SetCDVolume(1.0f, 1.0f), 0);
    ASSERT_EQ(Mixer().SetWaveVolume(0.0f, 0.0f), 0);
    ASSERT_EQ(dialog->Open(), 0);
    ASSERT_EQ(Panel().Show(), 0);
    EXPECT_TRUE(Panel().IsVisible());
    // 0.5 x 255 is 127.5, and the slider drops the fraction.
    EXPECT_EQ(X(CMixerDialog::kVolume), 127);
    EXPECT_EQ(X(CMixerDialog::kCD), 255);
    EXPECT_EQ(X(CMixerDialog::kWave), 0);
    EXPECT_FLOAT_EQ(Panel().savedVolume, 0.5f);
}

TEST_F(MixerDialogTest, SlidersSetTheirLinesAndStopAtTheEnds)
{
    // Positions outside the track are pulled to the nearer end: -40 becomes 0 and 400 becomes 255.
    // In between the level is the position over 255, so 51 gives 0.2.
    const struct {
        long slider;
        long x;
        long placed;
        float level;
    } cases[] = {
        {CMixerDialog::kVolume, -40, 0, 0.0f},
        {CMixerDialog::kCD, 400, 255, 1.0f},
        {CMixerDialog::kWave, 51, 51, 0.2f},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Panel().MoveSlider(c.slider, c.x), 0);
        EXPECT_EQ(X(c.slider), c.placed) << c.slider;
    }
    EXPECT_FLOAT_EQ(Mixer().SpeakerLevels().left, 0.0f);
    EXPECT_FLOAT_EQ(Mixer().SourceLevels(CMixer::kCD).left, 1.0f);
    EXPECT_FLOAT_EQ(Mixer().SourceLevels(CMixer::kWaveOut).right, 0.2f);

    // Ctrl puts a slider in the middle.
    Win32InjectKey(VK_CONTROL, TRUE);
    CElement* hit = nullptr;
    EXPECT_EQ(MixerSliderProc(Panel().buttons[CMixerDialog::kCD], &hit, C2iVector(1, 1), nullptr), 0);
    Win32InjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(hit, Panel().buttons[CMixerDialog::kCD]);
    EXPECT_EQ(X(CMixerDialog::kCD), 127);
    // The middle must reach the mixer as 0.5 itself: a level worked back from the placed position,
    // 127 / 255, would be about 0.498 and fail here.
    EXPECT_FLOAT_EQ(Mixer().SourceLevels(CMixer::kCD).left, 0.5f);

    // A drag: the button's middle follows the pointer until the release.
    ASSERT_EQ(dialog->Open(), 0);
    ASSERT_EQ(Panel().Show(), 0);
    CElement* track = Panel().tracks[CMixerDialog::kWave];
    // The pointer stands at 110 on the track and the slider ends at 100, because the position is
    // the button's left edge and its middle is what follows the pointer.
    const C2iVector at = track->LocalToUlvraDesktop(C2iVector(110, 10));
    Win32InjectMouseMove(int(at.x), int(at.y));
    Win32InjectMouseButton(0, TRUE);
    SDrag drag{0, 6};
    Win32SetInputHook(&SDrag::Hook, &drag);
    EXPECT_EQ(Panel().OnSliderPress(CMixerDialog::kWave), 0);
    // The hook holds the address of a local, so it has to be cleared before drag goes out of
    // scope.
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(X(CMixerDialog::kWave), 100);
    EXPECT_NEAR(Mixer().SourceLevels(CMixer::kWaveOut).left, 100.0f / 255.0f, 1e-6);
}

TEST_F(MixerDialogTest, MixDoneKeepsThePositionsInTheTargetSlide)
{
    show->MoveIndicator(2);
    ASSERT_EQ(dialog->Open(), 0);
    // Ctrl on the speaker opens the panel for the current slide.
    Win32InjectKey(VK_CONTROL, TRUE);
    EXPECT_EQ(dialog->OnSpeakerPress(C2iVector(1, 1)), 0);
    Win32InjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(dialog->speakerOn, 1) << "Ctrl does not switch the previews";
    ASSERT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Panel().targetSlide, Slide(2));
    Panel().MoveSlider(CMixerDialog::kVolume, 10);
    Panel().MoveSlider(CMixerDialog::kCD, 200);
    Panel().MoveSlider(CMixerDialog::kWave, 255);
    CElement* hit = nullptr;
    EXPECT_EQ(MixerDoneProc(Panel().doneButton, &hit, C2iVector(1, 1), nullptr), 0);
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(SoundOf(2).masterLevel, 10);
    EXPECT_EQ(SoundOf(2).cdLevel, 200);
    EXPECT_EQ(SoundOf(2).waveLevel, 255);
    EXPECT_EQ(Undo().type, 0) << "no undo";
    EXPECT_FALSE(show->modified);

    // Without a target, or with one that left the show, it only hides.
    CMixerDialog& panel = Panel();
    panel.targetSlide = nullptr;
    ASSERT_EQ(panel.Show(), 0);
    // This position must not reach the slide: its master level is still expected to be 10 at the
    // end of the test.
    panel.MoveSlider(CMixerDialog::kVolume, 90);
    ASSERT_EQ(panel.OnDone(), 0);
    EXPECT_FALSE(panel.IsVisible());
    panel.targetSlide = Slide(2);
    // Removing the slide from the sequence does not delete it, so this pointer still serves to
    // read its levels and to put it back.
    CSeqElement* gone = Slide(2);
    show->Sequence()->RemoveItems(2, 1);
    ASSERT_EQ(panel.OnDone(), 0);
    EXPECT_EQ(gone->SoundFx().masterLevel, 10);
    show->Sequence()->InsertItems(2, &gone, 1);
}

TEST_F(MixerDialogTest, WithoutAMixerOrABodyNothingOpens)
{
    CMixerDialog bare(dialog->dialog, room.env.get());
    EXPECT_FALSE(bare.IsValid()) << "the test room has no mixer body";
    EXPECT_EQ(bare.body, nullptr);
    EXPECT_EQ(bare.Show(), kUlvraErrUnexpectedType);

    DestroySoundMgr();
    // The empty layout is set between destroying and creating the sound manager, so the new
    // manager starts without a mixer.
    Win32SetMixerLayout(nullptr, 0, FALSE);
    ASSERT_EQ(CreateSoundMgr(), 0);
    EXPECT_EQ(Panel().Show(), kUlvraErrOutOfMemory);
    EXPECT_FALSE(Panel().IsVisible());
    EXPECT_EQ(Panel().OnSliderPress(CMixerDialog::kVolume), kUlvraErrOutOfMemory);
    EXPECT_EQ(Panel().MoveSlider(CMixerDialog::kVolume, 30), kUlvraErrOutOfMemory);
    // The failed move leaves the slider where it was instead of placing it at 30.
    EXPECT_EQ(X(CMixerDialog::kVolume), 0);
}

}  // namespace
}  // namespace orvane::test
