// The edit room: built from the shipped resources on its first entry, its
// four dialogs opened from their corners and closed by their own buttons
// and keys (one at a time, no room switch meanwhile), the slides stepped
// with the previews following, the favourites applied while their dialogs
// are closed, and its saved state written, damaged and read back.
#include "EditRoomSupport.h"
#include "RoomTreeSupport.h"

#include "AviFixtures.h"

#include "dialogs/CInTransDlg.h"
#include "dialogs/COutTransDlg.h"
#include "dialogs/CSoundFxDlg.h"
#include "document/FileKinds.h"
#include "playback/CPlaybackShortcuts.h"
#include "shell/WinMain.h"
#include "widgets/CTabScrollMenu.h"
#include "widgets/EditRoomPreviews.h"

#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace orvane::test {
namespace {

TEST_F(EditRoomTest, IsBuiltOnItsFirstEntryFromTheShippedResources)
{
    EXPECT_FALSE(IsEditRoomBuilt());
    EXPECT_EQ(GetFilmstrip(), nullptr);
    Enter();
    // The big strip, the tile, the panels and the dialogs' elements stand.
    EXPECT_NE(GetFilmstrip(), nullptr);
    ASSERT_NE(GetEditRoomTile(), nullptr);
    EXPECT_EQ(PreviewBackgroundTile(), GetEditRoomTile());
    EXPECT_GT(GetEditRoomTile()->Width(), 0u);
    for (const char* dialog : {"in trans dialog", "out trans dialog", "sound fx dialog"}) {
        CElement* element = Named(dialog);
        ASSERT_NE(element, nullptr) << dialog;
        EXPECT_EQ(element->Parent(), Room()) << dialog;
        EXPECT_FALSE(element->Shown()) << dialog;
    }
    // Each corner's button carries its dialog's state and rests dim; the
    // transition dots hold favourites, the sound dots none yet.
    const long states[kCornerCount] = {kEditDialogInTransition, kEditDialogOutTransition, kEditDialogSound,
                                       kEditDialogTextFx};
    for (long c = 0; c < kCornerCount; ++c) {
        auto* button = dynamic_cast<CImElement*>(GetCornerButton(c));
        ASSERT_NE(button, nullptr) << c;
        EXPECT_EQ(button->UserData(0), states[c]);
        EXPECT_FLOAT_EQ(button->ImOpacity(), kCornerRestOpacity);
        CFiveFavs* panel = GetEditRoomFavourites(c);
        ASSERT_NE(panel, nullptr) << c;
        EXPECT_EQ(panel->kind, states[c]);
        for (long n = 0; n < CFiveFavs::kDotCount; ++n) {
            const long expected = c == kCornerSound || c == kCornerTextFx ? CFiveFavs::kEmptyImage
                                                                          : CFiveFavs::kStoredImage;
            EXPECT_EQ(Look(panel->Dot(n)), expected) << c << " " << n;
        }
    }
    // The previews show the current slide and its neighbours; the first
    // slide has none before it.
    for (const char* name : {"central imel", "prev imel", "next imel"}) {
        CImElement* preview = Preview(name);
        ASSERT_NE(preview, nullptr) << name;
        ASSERT_NE(preview->Image(), nullptr) << name;
        EXPECT_EQ(long(preview->Image()->Width()), preview->Location().Width()) << name;
        EXPECT_EQ(long(preview->Image()->Height()), preview->Location().Height()) << name;
    }
    EXPECT_TRUE(SameColour(Middle(Preview("central imel")), SlideColour(0)));
    EXPECT_EQ(Middle(Preview("prev imel")), 0u);
    EXPECT_TRUE(SameColour(Middle(Preview("next imel")), SlideColour(1)));
    // The strips are in the room; the current slide is marked in the big one.
    EXPECT_EQ(show->StripsElement()->Parent(), Room());
    EXPECT_EQ(GetFilmstrip()->HighlightedCell(), 0);
}

TEST_F(EditRoomTest, TakenDownTheRoomLeavesNoneOfItsProceduresAndBuiltAgainItWorks)
{
    Enter();
    // A dialog opened and closed once: the room made it.
    OpenCorner(kCornerInTransition);
    ASSERT_EQ(EditDialogState, kEditDialogInTransition);
    Key(VK_ESCAPE);
    RunQueue();
    ASSERT_EQ(EditDialogState, kEditDialogNone);
    // The room's tree outlives it. The film strips in it keep their own
    // procedures, and the dialogs' elements those the dialogs gave them;
    // every other element got its procedures from the room's build.
    CElement* room = Room();
    std::vector<CElement*> others = {show->StripsElement()};
    for (const char* name : {"in trans dialog", "out trans dialog", "sound fx dialog", "text fx dialog"})
        if (CElement* dialog = Named(name))
            others.push_back(dialog);
    ASSERT_GE(others.size(), 4u);
    std::vector<CElement*> elements;
    TreeOf(room, others, elements);
    std::vector<CElement*> parts = {room, Preview("central imel"), Preview("prev imel"), Preview("next imel")};
    for (long c = 0; c < kCornerCount; ++c) {
        parts.push_back(GetCornerButton(c));
        parts.push_back(GetEditRoomFavourites(c)->Dot(0));
    }
    for (CElement* e : parts) {
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(HoldsAProcedure(e)) << e->Name();
    }

    RoomServices().rooms[kRoomEdit].takeDown();
    EXPECT_FALSE(IsEditRoomBuilt());
    // The dialog's own menus went with it.
    std::erase_if(elements, [](CElement* e) { return !CElSystem::Get().Alive(e); });
    for (CElement* e : parts)
        EXPECT_TRUE(CElSystem::Get().Alive(e)) << e->Name();
    for (CElement* e : elements)
        EXPECT_FALSE(HoldsAProcedure(e)) << e->Name();
    // The element layer's heartbeats, presses and keys reach nothing of the
    // room's.
    for (CElement* e : parts) {
        const CiRect r = e->LocalToUlvraDesktop(e->LocalLocation());
        const C2iVector at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        app->MainCanvas()->ElSystem()->Heartbeat(app->MainCanvas()->Root(), at);
        CElement* took = PressAt(at);
        EXPECT_EQ(std::find(elements.begin(), elements.end(), took), elements.end()) << took->Name();
    }
    EXPECT_EQ(Key(VK_RIGHT), nullptr);
    EXPECT_EQ(Queued(), 0u);

    // Built and entered again, the room works: its keys, its previews, its
    // corners and their favourites.
    SwitchToRoom(kRoomIn);
    RunQueue();
    ASSERT_NO_FATAL_FAILURE(Enter());
    EXPECT_EQ(Room(), room);
    EXPECT_EQ(Key(VK_RIGHT), room);
    RunQueue();
    EXPECT_EQ(show->CurrentIndex(), 1);
    EXPECT_TRUE(SameColour(Middle(Preview("central imel")), SlideColour(1)));
    for (long c = 0; c < kCornerCount; ++c)
        EXPECT_EQ(Look(GetEditRoomFavourites(c)->Dot(0)),
                  c == kCornerSound || c == kCornerTextFx ? CFiveFavs::kEmptyImage : CFiveFavs::kStoredImage)
            << c;
    OpenCorner(kCornerInTransition);
    EXPECT_EQ(EditDialogState, kEditDialogInTransition);
    EXPECT_TRUE(Named("in trans dialog")->Shown());
    Key(VK_ESCAPE);
    RunQueue();
    EXPECT_EQ(EditDialogState, kEditDialogNone);
}

TEST_F(EditRoomTest, TheArrowsHomeAndEndStepThroughTheSlidesWithThePreviewsFollowing)
{
    Enter();
    struct Step {
        unsigned long key;
        bool shift;
        long current;  // the slide current afterwards
    };
    // Four picture slides: Right may go one past the last of them.
    const Step steps[] = {
        {VK_RIGHT, false, 1}, {VK_RIGHT, false, 2}, {VK_LEFT, false, 1}, {VK_END, false, 3},
        {VK_RIGHT, false, 4}, {VK_RIGHT, false, 4}, {VK_HOME, false, 0}, {VK_LEFT, false, 0},
        {VK_RIGHT, true, 3}, {VK_LEFT, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << (s.shift ? " with Shift" : ""));
        if (s.shift)
            Win32InjectKey(VK_SHIFT, TRUE);
        EXPECT_EQ(Key(s.key), Room()) << "the room takes the key";
        if (s.shift)
            Win32InjectKey(VK_SHIFT, FALSE);
        RunQueue();
        EXPECT_EQ(show->CurrentIndex(), s.current);
        EXPECT_EQ(GetFilmstrip()->HighlightedCell(), s.current - GetFilmstrip()->WindowStart());
        const uint32_t central = Middle(Preview("central imel"));
        if (s.current < 4) {
            EXPECT_TRUE(SameColour(central, SlideColour(s.current))) << std::hex << central;
        } else {
            EXPECT_EQ(central, 0u) << "the blank slide after the last picture";
        }
        const uint32_t before = Middle(Preview("prev imel"));
        if (s.current > 0) {
            EXPECT_TRUE(SameColour(before, SlideColour(s.current - 1))) << std::hex << before;
        } else {
            EXPECT_EQ(before, 0u);
        }
    }
}

TEST_F(EditRoomTest, HoldingAnArrowRepeatsFasterAndFaster)
{
    Enter();
    // Time passes by a millisecond at each look at the keyboard, and only
    // then: the gaps measured are the waits themselves.
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(0);
    std::vector<unsigned long> at;
    unsigned long start = 0;
    unsigned long releaseAfter = 0;
    struct Context {
        std::vector<unsigned long>* at;
        unsigned long* start;
        unsigned long* releaseAfter;
    } context{&at, &start, &releaseAfter};
    Win32SetInputHook(
        [](void* self) {
            auto* c = static_cast<Context*>(self);
            Win32StepTestClock(1);
            if (*c->releaseAfter && CTimer::MilliSeconds() - *c->start >= *c->releaseAfter)
                Win32InjectKey(VK_RIGHT, FALSE);
        },
        &context);
    auto hold = [&](unsigned long ms) {
        at.clear();
        releaseAfter = ms;
        Win32InjectKey(VK_RIGHT, TRUE);
        start = CTimer::MilliSeconds();
        const long steps = RepeatWhileKeyHeld(
            VK_RIGHT,
            [](void* self) {
                auto* c = static_cast<Context*>(self);
                c->at->push_back(CTimer::MilliSeconds() - *c->start);
            },
            &context);
        Win32InjectKey(VK_RIGHT, FALSE);
        EXPECT_EQ(steps, long(at.size()));
    };
    // Let go before the first repeat: one step.
    for (unsigned long release : {1ul, 200ul, 300ul}) {
        hold(release);
        EXPECT_EQ(at.size(), 1u) << release;
    }
    // Held for ten seconds: the first repeat 250 ms and a gap after the
    // first step, then each second at half the gap, down to 10 ms.
    hold(10000);
    Win32SetInputHook(nullptr, nullptr);
    ASSERT_GE(at.size(), 20u);
    EXPECT_GE(at[1] - at[0], 350u);
    EXPECT_LE(at[1] - at[0], 356u);
    std::vector<unsigned long> delays;
    for (size_t i = 2; i < at.size(); ++i) {
        const unsigned long gap = at[i] - at[i - 1];
        unsigned long d = 0;
        for (unsigned long candidate : {100ul, 50ul, 25ul, 12ul, 10ul})
            if (gap >= candidate && gap <= candidate + 1)
                d = candidate;
        ASSERT_NE(d, 0u) << "a gap of " << gap;
        if (delays.empty() || delays.back() != d)
            delays.push_back(d);
    }
    EXPECT_EQ(delays, (std::vector<unsigned long>{100, 50, 25, 12, 10}));
}

// ---- the dialogs -------------------------------------------------------------------------------

struct DialogCase {
    long corner;
    const char* element;
    long state;
};
const DialogCase kDialogs[] = {
    {kCornerInTransition, "in trans dialog", kEditDialogInTransition},
    {kCornerOutTransition, "out trans dialog", kEditDialogOutTransition},
    {kCornerSound, "sound fx dialog", kEditDialogSound},
};

TEST_F(EditRoomTest, EachDialogOpensFromItsCornerAndClosesByItsButtonAndByKey)
{
    Enter();
    for (const DialogCase& d : kDialogs) {
        SCOPED_TRACE(d.element);
        for (const char* closing : {"done", "Escape"}) {
            SCOPED_TRACE(closing);
            CElement* dialog = Named(d.element);
            ASSERT_NE(dialog, nullptr);
            // The press only asks; the open runs from the queue.
            EXPECT_EQ(Press(GetCornerButton(d.corner)), GetCornerButton(d.corner));
            EXPECT_EQ(EditDialogState, kEditDialogNone);
            EXPECT_EQ(Queued(), 1u);
            RunQueue();
            EXPECT_EQ(EditDialogState, d.state);
            EXPECT_TRUE(dialog->Shown());
            EXPECT_NE(GetEditRoomFavourites(d.corner)->dialogProc, nullptr);
            // The dialog and its corner are in front of the room's other parts.
            for (long c = 0; c < kCornerCount; ++c) {
                if (c != d.corner) {
                    EXPECT_GT(GetCornerContainer(d.corner)->Priority(), GetCornerContainer(c)->Priority());
                }
            }
            EXPECT_GT(dialog->Priority(), Named("central panel")->Priority());
            // Its own corner again: nothing more.
            Press(GetCornerButton(d.corner));
            EXPECT_EQ(Queued(), 0u);
            if (std::strcmp(closing, "done") == 0)
                Press(dialog->FindByPathName("done"));
            else
                Key(VK_ESCAPE);
            RunQueue();
            EXPECT_EQ(EditDialogState, kEditDialogNone);
            EXPECT_FALSE(dialog->Shown());
            EXPECT_EQ(GetEditRoomFavourites(d.corner)->dialogProc, nullptr);
        }
    }
}

TEST_F(EditRoomTest, AnotherCornerClosesTheOpenDialogTwiceAsFastAndOpensItsOwn)
{
    Enter();
    const float hide = UITransitionDurations().hide;
    OpenCorner(kCornerInTransition);
    ASSERT_EQ(EditDialogState, kEditDialogInTransition);
    OpenCorner(kCornerSound);
    EXPECT_EQ(EditDialogState, kEditDialogSound);
    EXPECT_FALSE(Named("in trans dialog")->Shown());
    EXPECT_TRUE(Named("sound fx dialog")->Shown());
    OpenCorner(kCornerOutTransition);
    EXPECT_EQ(EditDialogState, kEditDialogOutTransition);
    EXPECT_FALSE(Named("sound fx dialog")->Shown());
    EXPECT_TRUE(Named("out trans dialog")->Shown());
    EXPECT_FLOAT_EQ(UITransitionDurations().hide, hide);
    // The dialogs are made once and kept.
    CInTransDlg* in = GetEditRoomInTransDlg();
    OpenCorner(kCornerInTransition);
    EXPECT_EQ(GetEditRoomInTransDlg(), in);
    EXPECT_TRUE(Named("in trans dialog")->Shown());
    EXPECT_FALSE(Named("out trans dialog")->Shown());
}

TEST_F(EditRoomTest, WhileADialogIsOpenTheRoomsStayAndTheArrowsMoveOnlyTheDialog)
{
    Enter();
    OpenCorner(kCornerSound);
    ASSERT_EQ(EditDialogState, kEditDialogSound);
    // The room labels beep, the room keys do nothing, quitting is refused.
    const unsigned long beeps = Win32BeepCount();
    Press(GetRoomLabel(2));
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    EXPECT_EQ(Queued(), 0u);
    for (unsigned long key : {0x31ul, 0x32ul, 0x34ul, 0x50ul})
        Key(key, key);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(CurrentRoomIndex(), kRoomEdit);
    EXPECT_FALSE(app->MayStop());
    // The sound dialog takes every key: Home leaves the slide alone.
    show->MoveIndicator(2);
    Key(VK_HOME);
    RunQueue();
    EXPECT_EQ(show->CurrentIndex(), 2);
    Key(VK_ESCAPE);
    ASSERT_EQ(EditDialogState, kEditDialogNone);
    Press(GetRoomLabel(2));
    EXPECT_EQ(PendingRoomSwitch(), kRoomSort);
    RunQueue();
    EXPECT_EQ(CurrentRoomIndex(), kRoomSort);
}

TEST_F(EditRoomTest, TheWindowsCloseAndAStopSignalEndTheRunWithADialogOpen)
{
    Enter();
    struct Way {
        const char* name;
        void (*ask)(CPlatform& app);
    } ways[] = {
        {"the window's close box", [](CPlatform& a) { PostMessageA(a.AppMenuBar(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"a stop signal", [](CPlatform&) { StopOnConsoleSignal(CTRL_CLOSE_EVENT); }},
    };
    std::vector<DialogCase> dialogs(std::begin(kDialogs), std::end(kDialogs));
    // Only its own buttons close the text fx dialog otherwise.
    dialogs.push_back({kCornerTextFx, "text fx dialog", kEditDialogTextFx});
    for (const DialogCase& d : dialogs) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(d.element) + ", " + way.name);
            OpenCorner(d.corner);
            ASSERT_EQ(EditDialogState, d.state);
            // Quit itself is still refused while the dialog is open.
            unsigned long beeps = Win32BeepCount();
            app->stopped = false;
            app->Stop();
            EXPECT_TRUE(app->stopped);
            EXPECT_EQ(Win32BeepCount(), beeps + 1);
            EXPECT_EQ(EditDialogState, d.state);
            // These close the dialog and stop as without one: no beep.
            beeps = Win32BeepCount();
            app->stopped = false;
            way.ask(*app);
            app->Dispatch();
            EXPECT_TRUE(app->stopped);
            EXPECT_EQ(EditDialogState, kEditDialogNone);
            EXPECT_FALSE(Named(d.element)->Shown());
            EXPECT_EQ(GetEditRoomFavourites(d.corner)->dialogProc, nullptr);
            EXPECT_EQ(Win32BeepCount(), beeps);
        }
    }
}

TEST_F(EditRoomTest, TheRoomKeysPlaySwitchRoomsAndLeaveTheRestAlone)
{
    Enter();
    struct Case {
        unsigned long key;
        bool control;
        bool taken;
        long pending;  // the room switch asked for
    };
    const Case cases[] = {
        {'1', false, true, kRoomIn}, {'2', true, true, kRoomSort}, {'4', false, true, kRoomOut},
        {'3', false, false, kRoomNone}, {'Q', false, false, kRoomNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.key));
        if (c.control)
            Win32InjectKey(VK_CONTROL, TRUE);
        CElement* took = Key(c.key, c.key);
        if (c.control)
            Win32InjectKey(VK_CONTROL, FALSE);
        EXPECT_EQ(took == Room(), c.taken);
        EXPECT_EQ(PendingRoomSwitch(), c.pending);
        RunQueue();
        SwitchToRoom(kRoomEdit);
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomEdit);
    }
    // P posts one playback, key-down and character together.
    Key('P', 'p');
    EXPECT_EQ(Queued(), 1u);
    app->AsySysQ().RemoveAll();
}

TEST_F(EditRoomTest, ATextPageIsRefusedForAMovieSlide)
{
    Enter();
    const std::filesystem::path movie = dir.Path() / "clip.avi";
    ASSERT_TRUE(WriteAvi(movie.string(), AviSpec()));
    CImLink* link = LinkTo(movie);
    ASSERT_NE(link, nullptr);
    Slide(0)->SetPicture(link, nullptr);
    ASSERT_TRUE(IsMovieLink(show->CurrentSlide()->ImLink()));
    messages.clear();
    EXPECT_EQ(Press(GetCornerButton(kCornerTextFx)), GetCornerButton(kCornerTextFx));
    EXPECT_EQ(Queued(), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("movie"), std::string::npos) << messages[0];
}

TEST_F(EditRoomTest, UndoAndRedoOfATransitionFromTheRoomsKeys)
{
    Enter();
    show->MoveIndicator(1);
    RefreshEditRoomPreviews(true);
    OpenCorner(kCornerOutTransition);
    COutTransDlg* out = GetEditRoomOutTransDlg();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->list, nullptr);
    const std::string before = Slide(1)->TransitionName();
    out->list->SelectByName("Cut");
    ASSERT_NE(out->SelectedName(), nullptr);
    out->Commit();
    EXPECT_STREQ(Slide(1)->TransitionName(), "Cut");
    Key(VK_ESCAPE);
    ASSERT_EQ(EditDialogState, kEditDialogNone);
    ControlKey('Z');
    EXPECT_EQ(Slide(1)->TransitionName(), before);
    ControlKey('Y');
    EXPECT_STREQ(Slide(1)->TransitionName(), "Cut");
}

TEST_F(EditRoomTest, WithoutTheBigStripTheSlideTheArrowsReachIsTheOneTheTransitionDialogEdits)
{
    // Until the strips' room has put its elements in, the edit room goes
    // without the big strip: the small one must mark the current slide, or
    // the dialog's choice reaches no slide at all.
    CElement* strips = show->StripsElement();
    CElement* box = strips ? strips->FindByPathName("filmstrip container") : nullptr;
    ASSERT_NE(box, nullptr);
    strips->DestroyDescendent(box, 1, 0);
    Enter();
    ASSERT_EQ(GetFilmstrip(), nullptr);
    ASSERT_TRUE(IsEditRoomBuilt());
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    RunQueue();
    ASSERT_EQ(show->CurrentIndex(), 2);
    OpenCorner(kCornerOutTransition);
    COutTransDlg* out = GetEditRoomOutTransDlg();
    ASSERT_NE(out, nullptr);
    show->modified = false;
    out->list->SelectByName("Cut");
    out->Commit();
    std::string changed;
    for (unsigned long i = 0; i < 4; ++i)
        changed += std::strcmp(Slide(i)->TransitionName(), "Cut") == 0 ? 'x' : '.';
    EXPECT_EQ(changed, "..x.");
    EXPECT_TRUE(show->modified);
}

TEST_F(EditRoomTest, TheStripsRefreshMarksTheSlideThePreviewsShow)
{
    // As after a show opened while the room is shown: nothing is marked and
    // the strips ask for the previews.
    Enter();
    ASSERT_NE(FilmstripServices().refreshEditRoomPreviews, nullptr);
    for (unsigned long i = 0; i < 4; ++i)
        Slide(i)->state = CSeqElement::kPlain;
    show->MoveIndicator(2);
    ASSERT_EQ(FilmstripServices().refreshEditRoomPreviews(true), 0);
    EXPECT_EQ(Slide(2)->state, CSeqElement::kCurrent);
    EXPECT_TRUE(SameColour(Middle(Preview("central imel")), SlideColour(2)));
    TakeDownRoomSystem();
    EXPECT_EQ(FilmstripServices().refreshEditRoomPreviews, nullptr) << "the room's refresh goes with the room";
}

// ---- the favourites ----------------------------------------------------------------------------

TEST_F(EditRoomTest, AFavouriteDotAppliesItsFavouriteWhileItsDialogIsClosed)
{
    Enter();
    GetInTransFav(2).SetName("Cut");
    GetInTransFav(2).speed = 0.25f;
    CSoundFxData tone(0, (dir.Path() / "tone.wav").string().c_str());
    *GetSoundFav(3) = tone;
    struct Case {
        long corner;
        long dot;
        // The slides (of 0..3) that get the favourite, with slide 2 current
        // and slide 0 selected.
        std::string changed;
    };
    const Case cases[] = {
        {kCornerOutTransition, 2, "x.x."},
        // The in transition of a slide is the one its predecessor holds.
        {kCornerInTransition, 2, ".x.."},
        {kCornerSound, 3, "x.x."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        ResetFavourites();
        GetInTransFav(2).SetName("Cut");
        GetInTransFav(2).speed = 0.25f;
        *GetSoundFav(3) = tone;
        for (unsigned long i = 0; i < 4; ++i) {
            Slide(i)->SetTransitionName("");
            Slide(i)->SetSoundFx(CSoundFxData());
            Slide(i)->state = CSeqElement::kPlain;
        }
        show->MoveIndicator(2);
        RefreshEditRoomPreviews(true);
        Slide(0)->state = CSeqElement::kCurrent;
        show->modified = false;
        CFiveFavs* panel = GetEditRoomFavourites(c.corner);
        if (c.corner == kCornerSound)
            ShowLook(panel->Dot(c.dot), CFiveFavs::kStoredImage, 0);
        Press(panel->Dot(c.dot));
        std::string changed;
        for (unsigned long i = 0; i < 4; ++i) {
            CSoundFxData sound;
            Slide(i)->GetSoundFx(sound);
            const bool got = c.corner == kCornerSound ? sound.category == 0
                                                      : std::strcmp(Slide(i)->TransitionName(), "Cut") == 0;
            changed += got ? 'x' : '.';
            if (got && c.corner != kCornerSound) {
                EXPECT_FLOAT_EQ(Slide(i)->speed, 0.25f);
            }
        }
        EXPECT_EQ(changed, c.changed);
        EXPECT_TRUE(show->modified);
        // No dot stays lit; the panel's favourite is the one applied.
        EXPECT_EQ(panel->current, c.dot);
        for (long n = 0; n < CFiveFavs::kDotCount; ++n) {
            EXPECT_NE(Look(panel->Dot(n)), CFiveFavs::kHighlightedImage);
        }
        // The favourite's dialog was made for it, not opened.
        EXPECT_EQ(EditDialogState, kEditDialogNone);
    }
    EXPECT_NE(GetEditRoomInTransDlg(), nullptr);
    EXPECT_NE(GetEditRoomOutTransDlg(), nullptr);
    EXPECT_NE(GetEditRoomSoundFxDlg(), nullptr);
}

TEST_F(EditRoomTest, AFavouriteInAShowOfOnePictureMarksTheShowChanged)
{
    // The show's one picture slide is its first: a favourite written into
    // it is a change to save all the same.
    for (unsigned long i = 1; i < 4; ++i)
        Slide(i)->ClearPicture();
    show->UpdateThumbnails(0);
    Enter();
    GetInTransFav(1).SetName("Cut");
    struct Case {
        long corner;
        bool changes;
    };
    // Slide 0 has no slide before it: its in transition cannot change.
    const Case cases[] = {{kCornerOutTransition, true}, {kCornerSound, true}, {kCornerInTransition, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        show->modified = false;
        Slide(0)->SetTransitionName("");
        *GetSoundFav(1) = CSoundFxData(0, (dir.Path() / "a.wav").string().c_str());
        CFiveFavs* panel = GetEditRoomFavourites(c.corner);
        ShowLook(panel->Dot(1), CFiveFavs::kStoredImage, 0);
        Press(panel->Dot(1));
        EXPECT_EQ(show->modified, c.changes);
        if (c.corner == kCornerOutTransition) {
            EXPECT_STREQ(Slide(0)->TransitionName(), "Cut");
        }
    }
}

TEST_F(EditRoomTest, ADotGoesToTheOpenDialogOfItsKindAndBeepsForAnother)
{
    Enter();
    OpenCorner(kCornerInTransition);
    CInTransDlg* in = GetEditRoomInTransDlg();
    ASSERT_NE(in, nullptr);
    show->MoveIndicator(1);
    in->list->SelectByName("Cut");
    // An empty dot stores the dialog's choice.
    CFiveFavs* panel = GetEditRoomFavourites(kCornerInTransition);
    ShowLook(panel->Dot(4), CFiveFavs::kEmptyImage, 0);
    Press(panel->Dot(4));
    EXPECT_STREQ(GetInTransFav(4).name, "Cut");
    EXPECT_EQ(Look(panel->Dot(4)), CFiveFavs::kHighlightedImage);
    // The out panel shares the favourites but not the open dialog: a beep.
    const unsigned long beeps = Win32BeepCount();
    Press(GetEditRoomFavourites(kCornerSound)->Dot(0));
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    Key(VK_ESCAPE);
}

// ---- the saved state -------------------------------------------------------------------------------

std::vector<unsigned char> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(EditRoomTest, TheFavouritesAreSavedWithTheRoomAndReadBackOnce)
{
    // Nothing is saved before the room was built.
    EXPECT_EQ(SaveEditRoomState(nullptr), 0);
    CStack none;
    EXPECT_EQ(none.LoadFromAtom(nullptr, kEditRoomStateAtom, kEditRoomStateType), kUlvraErrNotFound);
    Enter();
    GetInTransFav(0).SetName("Cut");
    GetInTransFav(4).speed = 0.75f;
    *GetSoundFav(2) = CSoundFxData(0, "/sounds/bell.wav");
    ASSERT_EQ(SaveEditRoomState(nullptr), 0);
    CStack saved;
    ASSERT_EQ(saved.LoadFromAtom(nullptr, kEditRoomStateAtom, kEditRoomStateType), 0);
    EXPECT_EQ(saved.Size(), 64u + 2u * 340u + 5u * CSoundFxData::kRecordSize);

    // There was none to read when the room was built; now there is.
    EXPECT_FALSE(IsEditRoomStateLoaded());
    ResetFavourites();
    EXPECT_EQ(LoadEditRoomState(nullptr), 0);
    EXPECT_TRUE(IsEditRoomStateLoaded());
    EXPECT_STREQ(GetInTransFav(0).name, "Cut");
    EXPECT_FLOAT_EQ(GetInTransFav(4).speed, 0.75f);
    EXPECT_STREQ(GetSoundFav(2)->FileSp().Path(), "/sounds/bell.wav");
    // Read once a run: a second load leaves the favourites as they are.
    GetInTransFav(0).SetName("Ripple");
    EXPECT_EQ(LoadEditRoomState(nullptr), 0);
    EXPECT_STREQ(GetInTransFav(0).name, "Ripple");
    bool matched = false;
    ASSERT_EQ(ReadEditRoomState(saved, matched), 0);
    EXPECT_TRUE(matched);
    EXPECT_STREQ(GetInTransFav(0).name, "Cut");
}

TEST_F(EditRoomTest, ADamagedOrForeignStateKeepsTheBuiltInFavouritesAndTheRoomBuilds)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(InputDir("editroomstate") / "malformed"))
        files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<unsigned char> bytes = ReadAll(file);
        CStack stack;
        ASSERT_EQ(stack.Push(bytes.data(), bytes.size()), 0);
        ASSERT_EQ(stack.SaveToAtom(nullptr, kEditRoomStateAtom, kEditRoomStateType), 0);
        ResetFavourites();
        EXPECT_EQ(LoadEditRoomState(nullptr), 0);
        EXPECT_FALSE(IsEditRoomStateLoaded());
        for (long n = 0; n < CTransFav::kCount; ++n) {
            EXPECT_STREQ(GetInTransFav(n).name, "Dissolve");
            EXPECT_FLOAT_EQ(GetInTransFav(n).speed, 0.5f);
        }
        for (long n = 0; n < kSoundFavCount; ++n)
            EXPECT_EQ(GetSoundFav(n)->category, CSoundFxData::kNoSound);
    }
    // With the last one saved, the room still builds; the next save puts a
    // good state in its place, which the next run reads.
    Enter();
    GetInTransFav(3).SetName("Cut");
    ASSERT_EQ(SaveEditRoomState(nullptr), 0);
    DestroyEditRoom();
    ResetFavourites();
    EXPECT_EQ(LoadEditRoomState(nullptr), 0);
    EXPECT_TRUE(IsEditRoomStateLoaded());
    EXPECT_STREQ(GetInTransFav(3).name, "Cut");
}

}  // namespace
}  // namespace orvane::test
