#include "menus/CCDMenu.h"

#include "RightClickMenusSupport.h"

#include "playback/CCDController.h"
#include "widgets/CPopUpScrollMenu.h"

#include <functional>
#include <vector>

namespace orvane::test {
namespace {

using Plays = std::vector<std::string>;

class CDMenuTest : public RightClickMenus {
protected:
    CCDMenu* CD() const { return main->CDMenu(); }
    long CDRow() const { return main->RowIndex(CMainMenu::kCDRow); }
    // The main menu opened and closed again, as a right click and a move
    // away do: the CD row and the track list brought up to date.
    void Open()
    {
        main->Show(1, 0);
        main->Show(0, 1);
    }
    // The drive with a new disc (no tracks: none) that has stopped.
    void Insert(std::vector<bool> tracks)
    {
        drive.tracks = std::move(tracks);
        drive.mode = MCI_MODE_STOP;
        drive.current = 0;
        drive.log.clear();
    }
    long ListRows() const { return CD()->TrackList() ? CD()->TrackList()->ListMenu()->ItemCount() : 0; }
};

TEST_F(CDMenuTest, TheCommandRowsDriveTheControllerAndCloseTheMainMenu)
{
    ASSERT_NE(CD(), nullptr);
    ASSERT_TRUE(CD()->IsValid());
    using Request = long (CCDController::*)();
    const struct {
        long row;
        Request same;  // what the row must do, asked of the controller directly
        Plays plays;
    } cases[] = {
        {0, &CCDController::Resume, {"play 1-0"}},  // from the start to the end of the disc
        {1, &CCDController::Pause, {"pause"}},
        {2, &CCDController::NextTrack, {"play 1-0"}},
        {3, &CCDController::PreviousTrack, {"play 3-0"}},  // back round to the last track
        {4, &CCDController::Stop, {"stop"}},
    };
    for (const auto& c : cases) {
        Insert(TestCdDrive::AudioTracks(3));
        Open();
        CCDController* cd = CCDMenu::Controller();
        ASSERT_NE(cd, nullptr);
        ASSERT_TRUE(cd->IsAvailable()) << c.row;
        main->Show(1, 0);
        Choose(CD(), c.row);
        const Plays got = drive.Plays();
        EXPECT_EQ(got, c.plays) << c.row;
        EXPECT_FALSE(Shown(main)) << c.row;
        // The same request of a controller of its own, on the same disc.
        Insert(TestCdDrive::AudioTracks(3));
        CCDController twin;
        (twin.*c.same)();
        EXPECT_EQ(got, drive.Plays()) << c.row;
    }
    // A disc without audio: the commands only close the menus.
    Insert({false, false});
    main->Show(1, 0);
    Choose(CD(), 0);
    Choose(CD(), 4);
    EXPECT_EQ(drive.Plays(), Plays{});
    EXPECT_FALSE(Shown(main));
}

TEST_F(CDMenuTest, TheCDRowFollowsTheDiscInTheDrive)
{
    const struct {
        std::vector<bool> tracks;
        bool enabled;
        bool ejected;  // the disc before it taken out in between
    } cases[] = {
        {{}, false, true},                  // no disc
        {{true, true}, true, false},        // put in since the last opening: found at the opening
        {{false}, false, true},             // data only
        {{false, true, true}, true, true},  // mixed
        {{}, false, true},
    };
    for (const auto& c : cases) {
        Insert(c.tracks);
        if (c.ejected)
            CCDMenu::Controller()->Close();
        main->Show(1, 0);
        EXPECT_EQ(Enabled(main, CDRow()), c.enabled) << c.tracks.size();
        main->Show(0, 1);
    }
}

TEST_F(CDMenuTest, TheTrackListScrollsOnlyPastFourTracksAndIsBuiltAgainOnlyForANewCount)
{
    const struct {
        int tracks;
        bool arrows;
    } cases[] = {{4, false}, {5, true}, {12, true}, {1, false}};
    for (const auto& c : cases) {
        Insert(TestCdDrive::AudioTracks(c.tracks));
        CCDMenu::Controller()->Close();
        Open();
        ASSERT_NE(CD()->TrackList(), nullptr) << c.tracks;
        CPopUpScrollMenu* list = CD()->TrackList();
        EXPECT_EQ(ListRows(), c.tracks);
        EXPECT_EQ(list->UpArrowRow()->Parent() != nullptr, c.arrows) << c.tracks;
        EXPECT_LE(list->ListWindow()->Location().Height(), CCDMenu::kTrackListHeight) << c.tracks;
        if (!c.arrows) {
            EXPECT_EQ(list->ListWindow()->Location().Height(), list->ListMenu()->Container()->Location().Height())
                << c.tracks;
        }
        EXPECT_TRUE(LabelReads(list->ListMenu(), c.tracks - 1, "Track " + std::to_string(c.tracks))) << c.tracks;
        // The list stands below the command rows.
        EXPECT_GE(list->OuterMenu()->Container()->Location().top,
                  CD()->Item(CCDMenu::kCommandRows - 1)->Location().bottom) << c.tracks;
    }
    // The same disc again: the rows and where the list was scrolled stay.
    Insert(TestCdDrive::AudioTracks(9));
    CCDMenu::Controller()->Close();
    Open();
    CPopUpScrollMenu* list = CD()->TrackList();
    ASSERT_TRUE(list->ScrollBy(-36));
    CElement* first = list->ListMenu()->Item(0);
    const long top = list->ListTop();
    Open();
    EXPECT_EQ(list->ListMenu()->Item(0), first);
    EXPECT_EQ(list->ListTop(), top);
}

TEST_F(CDMenuTest, ATrackRowPlaysItsTrackToTheEndOnlyWhenItIsAnAudioTrack)
{
    // Two audio tracks: the list has two rows, for tracks 1 and 2, and
    // track 2 is data.
    const struct {
        long row;
        Plays plays;
    } cases[] = {{0, {"play 1-0"}}, {1, {}}};
    for (const auto& c : cases) {
        Insert({true, false, true});
        CCDMenu::Controller()->Close();
        Open();
        ASSERT_EQ(ListRows(), 2);
        main->Show(1, 0);
        drive.log.clear();
        Choose(CD()->TrackList()->ListMenu(), c.row);
        EXPECT_EQ(drive.Plays(), c.plays) << c.row;
        EXPECT_FALSE(Shown(main)) << c.row;
    }
}

}  // namespace
}  // namespace orvane::test
