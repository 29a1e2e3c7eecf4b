// The show settings dialog as the out room runs it: every control against
// the show that is saved after OK and opened again, Cancel against the
// untouched document, the spring-loaded delay knob and the speed knob on
// the test clock, the keys, and the set-up's lookups.
#include "OutRoomTestSupport.h"

#include "document/ShowCommands.h"
#include "playback/CRandSeed.h"
#include "shell/ElementHelpers.h"

#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <win32/Win32Time.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace orvane::test {
namespace {

// Drives the settings dialog through the procedures its controls carry and checks what reaches the
// show. Two routes are used. SaveThrough presses the out room's button, so the dialog runs inside
// that press and the result is read back from the saved file. The other tests call Prepare, which
// takes the show's values into the controls, then Open, then Ok or Cancel. Mouse drags are played
// by Drag, whose feed supplies pointer, button and clock while the knob's procedure is still
// running.
constexpr const char* kTemplate = "zavideza|zavideza root|settings2";

class SettingsDialog : public OutRoomTest {
protected:
    CImElement* C(long control) const { return Settings()->Control(control); }
    // A look of 1 is a chosen control and 0 an unchosen one, so a look can be compared directly
    // with the show's click and loop bytes.
    static long Look(const CImElement* e) { return CurrentLook(e); }
    // Saves the show through the out room's button after the dialog took
    // the presses, and opens the saved file again.
    void SaveThrough(std::function<void(CSettingsDialog2&)> presses, const std::filesystem::path& file)
    {
        show->settingsConfirmed = 1;
        // The file name and the presses must both be queued before PressButton: the dialog and the
        // save happen inside that one call.
        paths.push_back(file.string());
        WhenSettingsOpen(std::move(presses));
        EXPECT_EQ(PressButton(0), 0);
        EXPECT_TRUE(steps.empty()) << "the dialog came up";
        ASSERT_TRUE(std::filesystem::exists(file));
        CFileSp spec = SpecOf(file);
        // The show is emptied before the file is opened, so the values the caller checks come from
        // the file and not from what was left in memory.
        ASSERT_EQ(NewShow(true), 0);
        ASSERT_EQ(OpenShow(&spec, nullptr), 0);
    }
    // Holds the knob down and moves the pointer by dx once, then, with the
    // clock stepped each look, keeps it held for the number of looks.
    void Drag(CImElement* knob, int dx, int looks, unsigned long stepMs = 0)
    {
        int x = 500, y = 300;
        Win32InjectMouseMove(x, y);
        Win32InjectMouseButton(0, TRUE);
        int seen = 0;
        // Press does not come back while the knob is held, so the whole drag has to be played from
        // this callback. It holds references to this function's locals and is therefore cleared
        // before Drag returns.
        feed = [&, dx, looks, stepMs] {
            ++seen;
            // The move waits for the third look, so the knob first sees the button held at the
            // starting point and then a displacement of dx.
            if (seen == 3)
                Win32InjectMouseMove(x + dx, y);
            if (stepMs)
                Win32StepTestClock(DWORD(stepMs));
            if (seen >= looks)
                Win32InjectMouseButton(0, FALSE);
            // Runs after the clock step, so a test that reads the time here gets this look's time.
            if (onLook)
                onLook();
        };
        Press(knob);
        feed = nullptr;
        // A press that returns before all its looks are used never reaches the release above;
        // without this one the button would stay down for the next press.
        Win32InjectMouseButton(0, FALSE);
    }
    // A test's own check at each look of a drag. One that refers to the test's locals must be
    // cleared before they go out of scope.
    std::function<void()> onLook;
};

TEST_F(SettingsDialog, SetupFindsEveryElementOrNamesTheMissingOne)
{
    // The room data made the dialog and it is whole.
    ASSERT_NE(Settings(), nullptr);
    EXPECT_TRUE(Settings()->IsSetUp());
    EXPECT_FALSE(Settings()->IsVisible());
    CElement* dialog = Settings()->Element();
    EXPECT_EQ(dialog->ButtonProc(), &CSettingsDialog2::ClaimProc);
    EXPECT_FALSE(dialog->FindByPathName("dialog base|ok button")->Shown());
    EXPECT_FALSE(dialog->FindByPathName("dialog base|cancel button")->Shown());
    for (long c = 0; c < CSettingsDialog2::kControls; ++c) {
        ASSERT_NE(C(c), nullptr);
        // The button procedures are static, so the pointer in slot 0 is the control's link back to
        // its dialog.
        EXPECT_EQ(C(c)->UserData(0), reinterpret_cast<intptr_t>(Settings()));
        // The numbering of the controls carries meaning: those below kIgnoreSpeed are radio
        // buttons, and those from it up to kControls are check boxes. A new control has to be
        // numbered on the right side of that border.
        EXPECT_EQ(C(c)->ButtonProc(),
                  c < CSettingsDialog2::kIgnoreSpeed ? &CSettingsDialog2::RadioProc : &CSettingsDialog2::CheckProc);
    }
    EXPECT_EQ(Settings()->DelayKnob()->ButtonProc(), &CSettingsDialog2::DelayKnobProc);
    EXPECT_EQ(Settings()->SpeedKnob()->ButtonProc(), &CSettingsDialog2::SpeedKnobProc);
    EXPECT_EQ(Settings()->LeftArrow()->ButtonProc(), nullptr) << "the arrows only show the jog";

    // Setup tells its failures apart: 9 for no element, 6 for an element without a resource
    // environment, 14 for a part that is not found.
    EXPECT_EQ(CSettingsDialog2().Setup(nullptr), 9);
    CElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(CSettingsDialog2().Setup(&bare), 6) << "no environment behind it";
    for (const char* gone : {"frame", "_strings", "frame|delayPerSlide", "frame|withMediumDelays", "frame|includeWin",
                             "frame|timeDisplay", "frame|pini", "frame|slider2", "frame|turtle", "frame|ok",
                             "dialog base|cancel button"}) {
        SCOPED_TRACE(gone);
        // A fresh tree for each name, so that exactly one part is destroyed in it and the 14 can
        // only come from that part.
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, kTemplate), 0);
        // Declared before the dialog below, so it is destroyed after it: the elements outlive the
        // dialog that was set up on them.
        std::unique_ptr<CElement> hold(made);
        CElement* part = made->FindByPathName(gone);
        ASSERT_NE(part, nullptr);
        ASSERT_EQ(part->Parent()->DestroyDescendent(part, 1, 0), 0);
        CSettingsDialog2 half;
        EXPECT_EQ(half.Setup(made), 14);
        EXPECT_FALSE(half.IsSetUp()) << "a half set-up dialog is never opened";
        half.Open();
        EXPECT_EQ(EditDialogState, kEditDialogNone);
    }
}

TEST_F(SettingsDialog, EveryChoiceLandsInTheSavedShow)
{
    AddSlides(3);
    ProgramRandSeed().SetSeed(77);
    // A twin of the program's generator with the same seed. One draw from it predicts the delay,
    // and its value afterwards shows that the program drew once as well.
    CRandSeed same;
    same.SetSeed(77);
    // A fraction from 0 up to but not including 1 becomes a whole number from 1 to 10: 0.37 gives
    // 1 + floor(3.7) = 4.
    const long random = 1 + long(std::floor(10.0f * same.NextFraction()));
    struct Case {
        const char* what;
        std::vector<long> presses;
        float delay;
        unsigned char click, loop;
        float speed;  // every slide's after the save; < 0: as before
    } cases[] = {
        {"long delays", {CSettingsDialog2::kWithLongDelays}, 20, 0, 0, -1},
        {"short delays", {CSettingsDialog2::kWithShortDelays}, 5, 0, 0, -1},
        {"medium delays", {CSettingsDialog2::kWithMediumDelays}, 12, 0, 0, -1},
        {"as fast as possible", {CSettingsDialog2::kAsFastAsPossible}, 0, 0, 0, -1},
        {"random delays", {CSettingsDialog2::kRandomDelays}, float(random), 0, 0, -1},
        // A click keeps the number shown.
        {"long, then a click", {CSettingsDialog2::kWithLongDelays, CSettingsDialog2::kClickToAdvance}, 20, 1, 0, -1},
        {"loop", {CSettingsDialog2::kWithShortDelays, CSettingsDialog2::kLoopShow}, 5, 0, 1, -1},
        {"loop off again", {CSettingsDialog2::kLoopShow}, 5, 0, 0, -1},
        {"one speed for all", {CSettingsDialog2::kIgnoreSpeed}, 5, 0, 0, 0.25f},
    };
    int n = 0;
    // The order of the cases matters, since each starts from the show the one before it saved.
    // "Loop off again" presses only the loop box: it turns off because the previous case left it
    // on, and the delay of 5 is carried over from there too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool speedCase = c.speed >= 0;
        // The knob opens at the first slide's speed, so setting that slide alone to 0.25 is enough
        // to see the value spread to the other two.
        if (speedCase)
            (*show->Sequence())[0]->speed = c.speed;
        std::vector<float> before;
        for (unsigned long i = 0; i < show->Sequence()->Count(); ++i)
            before.push_back((*show->Sequence())[i]->speed);
        SaveThrough(
            [&](CSettingsDialog2& d) {
                for (long p : c.presses)
                    Press(d.Control(p));
            },
            dir.Path() / ("show" + std::to_string(n++) + ".shw"));
        EXPECT_FLOAT_EQ(show->delay, c.delay);
        EXPECT_EQ(show->clickToAdvance, c.click);
        EXPECT_EQ(show->loop, c.loop);
        EXPECT_EQ(show->settingsConfirmed, 1);
        // Fatal, because the loop below indexes three slides.
        ASSERT_EQ(show->SlideCount(), 3u);
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ((*show->Sequence())[i]->speed, speedCase ? c.speed : before[i]) << "slide " << i;
    }
    // The random delay came from the program's generator, one step.
    EXPECT_EQ(ProgramRandSeed().Value(), same.Value());
}

TEST_F(SettingsDialog, OpeningShowsTheDocumentAndKeepsTheCheckBoxesFromLastTime)
{
    AddSlides(1);
    CSettingsDialog2& d = *Settings();
    struct Case {
        unsigned char click, loop;
        float delay;
        const char* shown;
    } cases[] = {
        {1, 1, 7.9f, "7 seconds"},
        {0, 0, 20.0f, "20 seconds"},
        {0, 1, 0.0f, "0 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        show->clickToAdvance = c.click;
        show->loop = c.loop;
        show->delay = c.delay;
        // A delay choice left on from before is off again.
        Press(C(CSettingsDialog2::kWithMediumDelays));
        // Prepare comes after the stray press, as it is Prepare that has to clear it and load the
        // show's values. The 7.9 of the first case is shown cut down to 7, not rounded to 8.
        ASSERT_EQ(d.Prepare(show), 0);
        d.Open();
        EXPECT_TRUE(d.IsVisible());
        EXPECT_EQ(EditDialogState, kEditDialogInTransition);
        EXPECT_EQ(d.TimeDisplay()->Text(), c.shown);
        EXPECT_EQ(Look(C(CSettingsDialog2::kClickToAdvance)), c.click);
        // Click and own delay exclude each other, so the show's single click byte decides both
        // looks.
        EXPECT_EQ(Look(C(CSettingsDialog2::kDelayPerSlide)), c.click ? 0 : 1);
        EXPECT_EQ(Look(C(CSettingsDialog2::kLoopShow)), c.loop);
        EXPECT_EQ(Look(C(CSettingsDialog2::kWithMediumDelays)), 0);
        EXPECT_FLOAT_EQ(d.TimeDisplay()->ImOpacity(), c.click ? 0.3f : 0.6f);
        EXPECT_FLOAT_EQ(d.LeftArrow()->ImOpacity(), c.click ? 0.3f : 0.6f);
        EXPECT_FLOAT_EQ(d.DelayTrack()->ImOpacity(), c.click ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(d.DelayKnob()->ImOpacity(), c.click ? 0.5f : 1.0f);
        // Choosing a value of one's own lights the jog slider again.
        Press(C(CSettingsDialog2::kDelayPerSlide));
        EXPECT_FLOAT_EQ(d.DelayTrack()->ImOpacity(), 1.0f);
        // Pressed once in each of the three cases and never reset by Prepare or Ok: on, off, on.
        // That odd number of presses is why the box is on after the loop.
        Press(C(CSettingsDialog2::kIncludeMac));
        d.Ok();
        EXPECT_FALSE(d.IsVisible());
        EXPECT_EQ(EditDialogState, kEditDialogNone);
    }
    // The check boxes keep their state from one opening to the next.
    EXPECT_TRUE(d.IncludeMac());
    EXPECT_EQ(Look(C(CSettingsDialog2::kIncludeMac)), 1);
    EXPECT_FALSE(d.IncludeWin());
}

TEST_F(SettingsDialog, TheSpeedKnobShowsTheFirstSlidesSpeedAndGivesWhatItShows)
{
    AddSlides(2);
    CSettingsDialog2& d = *Settings();
    // The track's own place is the knob's zero; knob positions below are measured from it over a
    // travel of 71 pixels.
    const long x0 = CSettingsDialog2::KnobX(d.SpeedTrack());
    (*show->Sequence())[0]->speed = 0.75f;
    (*show->Sequence())[1]->speed = 0.1f;
    ASSERT_EQ(d.Prepare(show), 0);
    d.Open();
    EXPECT_EQ(CSettingsDialog2::KnobX(d.SpeedKnob()), x0 + 53) << "71 x 0.75, truncated";
    // The speed is not worked back from the knob's whole pixels: 53 / 71 would give about 0.746.
    EXPECT_FLOAT_EQ(d.Speed(), 0.75f);
    // Pushed past the right end it stops there: full speed.
    Drag(d.SpeedKnob(), 200, 12);
    // 53 + 200 would be 253; the knob is held at the end of its 71 pixels.
    EXPECT_EQ(CSettingsDialog2::KnobX(d.SpeedKnob()), x0 + 71);
    EXPECT_FLOAT_EQ(d.Speed(), 1.0f);
    EXPECT_NEAR(d.Turtle()->ImOpacity(), 0.4f, 1e-5);
    EXPECT_NEAR(d.Rabbit()->ImOpacity(), 0.8f, 1e-5);
    // Without "one speed for every slide" the slides keep theirs.
    d.Ok();
    EXPECT_FLOAT_EQ((*show->Sequence())[0]->speed, 0.75f);
    EXPECT_FLOAT_EQ((*show->Sequence())[1]->speed, 0.1f);
    // With it, every slide (blank ones too) takes the knob's.
    ASSERT_EQ(d.Prepare(show), 0);
    d.Open();
    Drag(d.SpeedKnob(), -200, 12);
    // The second Prepare put the knob back at 53, and 53 - 200 is held at 0.
    EXPECT_EQ(CSettingsDialog2::KnobX(d.SpeedKnob()), x0);
    Press(C(CSettingsDialog2::kIgnoreSpeed));
    d.Ok();
    // Goes by the sequence's Count and not by the two slides added, so the blank slides are
    // covered as well.
    for (unsigned long i = 0; i < show->Sequence()->Count(); ++i)
        ASSERT_FLOAT_EQ((*show->Sequence())[i]->speed, 0.0f) << i;
    EXPECT_TRUE(show->modified);
}

TEST_F(SettingsDialog, TheDelayKnobRunsTheNumberBySpringAndOnlyForAValueOfOnesOwn)
{
    AddSlides(1);
    CSettingsDialog2& d = *Settings();
    const long x0 = CSettingsDialog2::KnobX(d.DelayTrack());
    Win32SetTestClock(100000);
    struct Case {
        const char* what;
        float start;
        int dx;
        long step;  // every change but a clamped last one
        long end;
    } cases[] = {
        {"fully right", 7, 200, 5, -1},
        {"fully left", 12, -200, -5, 0},
        {"at the top", 3598, 200, 2, 3600},
        {"half right", 7, 18, 2, -1},  // jog 0.25: 2 a step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show->clickToAdvance = 0;
        show->delay = c.start;
        ASSERT_EQ(d.Prepare(show), 0);
        d.Open();
        std::vector<std::pair<DWORD, long>> changes;
        long last = d.DelayValue();
        onLook = [&] {
            if (d.DelayValue() != last) {
                changes.emplace_back(timeGetTime(), d.DelayValue() - last);
                last = d.DelayValue();
            }
        };
        // 60 looks of 40 ms make 2400 ms. A change needs more than 250 ms, which is seven looks or
        // 280 ms, so there is time for about eight changes; going from 12 down to 0 takes three.
        Drag(d.DelayKnob(), c.dx, 60, 40);
        onLook = nullptr;
        ASSERT_GE(changes.size(), 1u);
        for (size_t i = 0; i < changes.size(); ++i) {
            // Where a limit is reached, the last change may be cut short and is left out: 12 goes
            // to 7, 2 and 0, with steps of -5, -5 and -2. From 3598 the only change is the cut
            // one, 2 instead of 5.
            if (i + 1 < changes.size() || c.end < 0) {
                EXPECT_EQ(changes[i].second, c.step) << i;
            }
            if (i > 0) {
                EXPECT_GT(changes[i].first - changes[i - 1].first, 250u) << "a change at most every quarter second";
            }
        }
        if (c.end >= 0) {
            EXPECT_EQ(d.DelayValue(), c.end);
        }
        EXPECT_GE(d.DelayValue(), 0);
        EXPECT_LE(d.DelayValue(), CSettingsDialog2::kMaxDelay);
        EXPECT_EQ(d.TimeDisplay()->Text(), std::to_string(d.DelayValue()) + " seconds");
        // The middle of the 71 pixels of travel, 35.5, cut down to 35.
        EXPECT_EQ(CSettingsDialog2::KnobX(d.DelayKnob()), x0 + 35) << "the spring takes it back to the middle";
        d.Cancel();
    }
    // With another choice the knob and the number stay.
    show->delay = 7;
    ASSERT_EQ(d.Prepare(show), 0);
    d.Open();
    Press(C(CSettingsDialog2::kClickToAdvance));
    // 30 looks of 100 ms are three seconds, many times the quarter second a change needs, so a
    // number that stays at 7 was not merely short of time.
    Drag(d.DelayKnob(), 200, 30, 100);
    EXPECT_EQ(d.DelayValue(), 7);
    EXPECT_EQ(CSettingsDialog2::KnobX(d.DelayKnob()), x0 + 35);
    d.Cancel();
}

TEST_F(SettingsDialog, CancelSavesNothingAndPutsEveryControlBack)
{
    AddSlides(2);
    CSettingsDialog2& d = *Settings();
    show->settingsConfirmed = 1;
    show->delay = 9;
    show->clickToAdvance = 0;
    show->loop = 0;
    show->modified = false;
    // A name is ready for the save dialog, so a save made by mistake would leave a file for the
    // check below to find.
    paths.push_back((dir.Path() / "never.shw").string());
    long looksBefore[CSettingsDialog2::kControls] = {};
    std::string numberBefore;
    C2Vector knobBefore, knob2Before;
    float speedBefore = 0;
    // The false at the end has the dialog left by Cancel instead of OK once the presses are done.
    WhenSettingsOpen(
        [&](CSettingsDialog2& open) {
            for (long c = 0; c < CSettingsDialog2::kControls; ++c)
                looksBefore[c] = Look(open.Control(c));
            numberBefore = open.TimeDisplay()->Text();
            knobBefore = open.DelayKnob()->Positioner()->Offset();
            knob2Before = open.SpeedKnob()->Positioner()->Offset();
            speedBefore = open.Speed();
            for (long c : {CSettingsDialog2::kWithLongDelays, CSettingsDialog2::kLoopShow, CSettingsDialog2::kIgnoreSpeed,
                           CSettingsDialog2::kIncludeWin})
                Press(open.Control(c));
        },
        false);
    // Cancelling is not an error: the button still returns 0.
    EXPECT_EQ(PressButton(1), 0) << "the stand-alone save, cancelled";
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(d.Cancelled());
    EXPECT_FALSE(d.IsVisible());
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_TRUE(dialogs.empty()) << "no save dialog";
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "never.shw"));
    EXPECT_FLOAT_EQ(show->delay, 9.0f);
    EXPECT_EQ(show->loop, 0);
    EXPECT_EQ(show->standAlone, 0);
    EXPECT_FALSE(show->modified);
    for (long c = 0; c < CSettingsDialog2::kControls; ++c)
        EXPECT_EQ(Look(d.Control(c)), looksBefore[c]) << c;
    EXPECT_EQ(d.TimeDisplay()->Text(), numberBefore);
    EXPECT_EQ(d.DelayValue(), 9);
    EXPECT_EQ(d.DelayKnob()->Positioner()->Offset(), knobBefore);
    EXPECT_EQ(d.SpeedKnob()->Positioner()->Offset(), knob2Before);
    EXPECT_FLOAT_EQ(d.Speed(), speedBefore);
    // The check boxes outlast an OK, but a press made in a cancelled opening is taken back like
    // the other controls.
    EXPECT_FALSE(d.IncludeWin());

    // Both knobs and the jog come back too.
    ASSERT_EQ(d.Prepare(show), 0);
    d.Open();
    knobBefore = d.DelayKnob()->Positioner()->Offset();
    knob2Before = d.SpeedKnob()->Positioner()->Offset();
    speedBefore = d.Speed();
    const float jogBefore = d.Jog();
    Drag(d.SpeedKnob(), 30, 10);
    Drag(d.DelayKnob(), 30, 10);
    EXPECT_NE(d.Speed(), speedBefore);
    EXPECT_NE(d.Jog(), jogBefore);
    d.Cancel();
    EXPECT_EQ(d.DelayKnob()->Positioner()->Offset(), knobBefore);
    EXPECT_EQ(d.SpeedKnob()->Positioner()->Offset(), knob2Before);
    EXPECT_FLOAT_EQ(d.Speed(), speedBefore);
    EXPECT_FLOAT_EQ(d.Jog(), jogBefore);
    EXPECT_NEAR(d.Rabbit()->ImOpacity(), speedBefore * 0.4f + 0.3f, 1e-5);

    // A modal run that ends without OK (the program going down, say) saves
    // nothing either.
    steps.push_back([&] {
        // False leaves the step waiting to be tried again, until the dialog is up and its nested
        // run has begun; stopping earlier would end nothing.
        if (!d.IsVisible() || app->Nesting() == 0)
            return false;
        // Ends the modal run with neither Ok nor Cancel called, and the out room must take that as
        // no consent to save.
        app->StopNested();
        return true;
    });
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_FALSE(d.IsVisible());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(EditDialogState, kEditDialogNone);
}

TEST_F(SettingsDialog, EnterIsOkAndEscapeCancelWhileItIsUp)
{
    AddSlides(1);
    CSettingsDialog2& d = *Settings();
    CElement* dialog = d.Element();
    // Hands one key-down straight to the dialog's key procedure and tells whether the dialog took
    // it: a taken key sets hit to the dialog, one passed on leaves it null.
    auto key = [&](unsigned long vk) {
        CPlatformData data(nullptr, WM_KEYDOWN, vk, 0, 0);
        data.SetMessage1(vk);
        CElement* hit = nullptr;
        dialog->KeyProc()(dialog, &hit, &data);
        return hit == dialog;
    };
    EXPECT_FALSE(key(VK_RETURN)) << "hidden: the key passes on";
    show->delay = 3;
    ASSERT_EQ(d.Prepare(show), 0);
    d.Open();
    EXPECT_FALSE(key('A'));
    Press(C(CSettingsDialog2::kWithLongDelays));
    // Long delays would have made the delay 20; Escape leaves the show at 3.
    EXPECT_TRUE(key(VK_ESCAPE));
    EXPECT_TRUE(d.Cancelled());
    EXPECT_FLOAT_EQ(show->delay, 3.0f);
    // Opened again without Prepare: the controls are as Cancel put them back, so the choice has to
    // be pressed once more before Enter can save 20.
    d.Open();
    Press(C(CSettingsDialog2::kWithLongDelays));
    EXPECT_TRUE(key(VK_RETURN));
    // The cancelled mark from the Escape before must not survive into a run that ends with OK.
    EXPECT_FALSE(d.Cancelled());
    EXPECT_FLOAT_EQ(show->delay, 20.0f);
}

}  // namespace
}  // namespace orvane::test
