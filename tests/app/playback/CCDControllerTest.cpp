/*
 * Runs CCDController against a simulated drive and checks both what it returns and which commands
 * reach the drive. A test sets the drive's tracks, mode, current track or open error, installs it
 * through CdDriveStandIn, and then constructs the controller, which opens the device at once. The
 * order matters, since the result of that open is what IsAvailable and LastError report.
 * Afterwards the drive's log shows each play as "play from-to", where a second number of 0 means
 * on to the end of the disc.
 */
#include "playback/CCDController.h"

#include "TestCdDrive.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using Plays = std::vector<std::string>;

TEST(CCDController, WithoutADriveNothingIsAvailableAndTheErrorSaysSo)
{
    TempDir dir;
    const char* old = std::getenv("ORVANE_CD_DEVICE");
    // Copied into a string, because the later setenv may invalidate the storage that getenv
    // returned.
    const std::string saved = old ? old : "";
    setenv("ORVANE_CD_DEVICE", dir.File("no-drive").c_str(), 1);
    {
        // The inner scope ends the controller's life before the environment variable is put back.
        CCDController cd;
        EXPECT_FALSE(cd.IsAvailable());
        EXPECT_FALSE(cd.IsOpen());
        EXPECT_EQ(cd.LastError(), 1);
        EXPECT_EQ(cd.TrackCount(), 0u);
        EXPECT_EQ(cd.PlayTrack(1), 0);
        EXPECT_EQ(cd.Open(), 1);
    }
    if (old)
        setenv("ORVANE_CD_DEVICE", saved.c_str(), 1);
    else
        unsetenv("ORVANE_CD_DEVICE");
}

TEST(CCDController, ADriveHeldByAnotherProgramIsInUse)
{
    TestCdDrive drive(TestCdDrive::AudioTracks(3));
    drive.openError = MCIERR_MUST_USE_SHAREABLE;
    CdDriveStandIn standIn(&drive);
    CCDController cd;
    EXPECT_FALSE(cd.IsAvailable());
    EXPECT_EQ(cd.LastError(), 17);
    // The single entry shows that a refused open is not tried again in another way.
    EXPECT_EQ(drive.log, (Plays{"open shareable"}));
}

TEST(CCDController, WithoutADiscTheDeviceIsClosedAndEveryRequestDoesNothing)
{
    TestCdDrive drive;
    CdDriveStandIn standIn(&drive);
    CCDController cd;
    EXPECT_FALSE(cd.IsAvailable());
    EXPECT_EQ(cd.LastError(), 9);
    // The count of opens still held is back at 0: the device was opened to look for a disc and
    // closed again when there was none.
    EXPECT_EQ(drive.opened, 0);
    EXPECT_EQ(cd.TrackCount(), 0u);
    EXPECT_EQ(cd.AudioTrackCount(), 0);
    EXPECT_FALSE(cd.IsMediaPresent());
    // These five requests share one signature, so a loop over member pointers covers them. Without
    // a disc each returns 0 and not an error code.
    for (long (CCDController::*request)() : {&CCDController::Resume, &CCDController::Pause, &CCDController::NextTrack,
                                              &CCDController::PreviousTrack, &CCDController::Stop})
        EXPECT_EQ((cd.*request)(), 0);
    EXPECT_EQ(cd.PlayTrack(2), 0);
    EXPECT_EQ(cd.PlayFromTrack(2), 0);
    EXPECT_TRUE(drive.Plays().empty());

    // A disc put in later is found by opening again.
    drive.tracks = TestCdDrive::AudioTracks(4);
    EXPECT_EQ(cd.Open(), 0);
    EXPECT_TRUE(cd.IsAvailable());
    EXPECT_EQ(cd.LastError(), 0);
    EXPECT_EQ(cd.TrackCount(), 4u);
}

TEST(CCDController, ADiscWithoutAudioTracksIsNotAvailable)
{
    // One flag for each track, true for audio and false for data.
    TestCdDrive drive({false, false});
    CdDriveStandIn standIn(&drive);
    CCDController cd;
    EXPECT_FALSE(cd.IsAvailable());
    EXPECT_EQ(cd.LastError(), 9);
}

class CCDControllerOnADisc : public testing::Test {
protected:
    // Audio tracks 1 to 12.
    TestCdDrive drive{TestCdDrive::AudioTracks(12)};
    CdDriveStandIn standIn{&drive};
};

TEST_F(CCDControllerOnADisc, NextAndPreviousGoRoundTheDisc)
{
    const struct {
        DWORD mode, current;
        bool next;
        const char* played;
    } cases[] = {
        {MCI_MODE_PLAY, 12, true, "play 1-0"},   // past the last: the first
        {MCI_MODE_PLAY, 1, false, "play 12-0"},  // before the first: the last
        {MCI_MODE_STOP, 0, false, "play 12-0"},  // stopped: the last
        {MCI_MODE_STOP, 0, true, "play 1-0"},    // stopped: the first
        {MCI_MODE_PLAY, 5, true, "play 6-0"},
        {MCI_MODE_PLAY, 5, false, "play 4-0"},
    };
    for (const auto& c : cases) {
        CCDController cd;
        ASSERT_TRUE(cd.IsAvailable());
        // The state is set after the controller is made, and the log cleared, so that the request
        // alone decides what is compared below.
        drive.mode = c.mode;
        drive.current = c.current;
        drive.log.clear();
        EXPECT_EQ(c.next ? cd.NextTrack() : cd.PreviousTrack(), 0);
        EXPECT_EQ(drive.Plays(), Plays{c.played}) << c.current << (c.next ? " next" : " previous");
    }
}

TEST_F(CCDControllerOnADisc, TheLastTrackPlaysToTheEndAndAnyOtherAlone)
{
    CCDController cd;
    ASSERT_TRUE(cd.IsAvailable());
    EXPECT_EQ(cd.AudioTrackCount(), 12);
    EXPECT_EQ(cd.PlayTrack(12), 0);
    EXPECT_EQ(cd.PlayTrack(5), 0);
    EXPECT_EQ(cd.PlayFromTrack(3), 0);
    // The second number is the track at whose start playing stops. Track 5 alone is therefore 5-6,
    // while track 12 has no successor and gets 0.
    EXPECT_EQ(drive.Plays(), (Plays{"play 12-0", "play 5-6", "play 3-0"}));
    // Tracks are counted from 1, so 13 and 0 lie just outside 1 to 12, and both are refused with
    // 16.
    EXPECT_EQ(cd.PlayFromTrack(13), 16);
    EXPECT_EQ(cd.PlayFromTrack(0), 16);
}

TEST_F(CCDControllerOnADisc, PauseTwiceAndResumeIsOnePauseAndOneResume)
{
    CCDController cd;
    ASSERT_EQ(cd.PlayTrack(4), 0);
    EXPECT_EQ(cd.Pause(), 0);
    // The second pause succeeds but sends nothing, which is why the list below holds one "pause".
    EXPECT_EQ(cd.Pause(), 0);
    EXPECT_TRUE(cd.IsPaused());
    EXPECT_EQ(cd.CurrentTrack(), 4);
    EXPECT_EQ(cd.Resume(), 0);
    EXPECT_FALSE(cd.IsPaused());
    EXPECT_EQ(drive.Plays(), (Plays{"play 4-5", "pause", "resume"}));
    EXPECT_EQ(cd.Stop(), 0);
    EXPECT_EQ(cd.CurrentTrack(), 0);
}

TEST_F(CCDControllerOnADisc, ResumeWithoutAPausePlaysFromTheCurrentTrackOrTheFirst)
{
    CCDController cd;
    // Nothing is playing yet, so this starts at track 1. The next call starts at the current track
    // 7, and the last falls back to track 1 because the current track is 0.
    EXPECT_EQ(cd.Resume(), 0);
    drive.mode = MCI_MODE_PLAY;
    drive.current = 7;
    EXPECT_EQ(cd.Resume(), 0);
    drive.current = 0;
    EXPECT_EQ(cd.Resume(), 0);
    EXPECT_EQ(drive.Plays(), (Plays{"play 1-0", "play 7-0", "play 1-0"}));
}

TEST_F(CCDControllerOnADisc, APlayingDriveIsNotedAtTheOpen)
{
    {
        // This controller is gone before the next one opens; otherwise the count of opens below
        // would be 2 and not 1.
        CCDController cd;
        EXPECT_FALSE(cd.WasPlayingAtOpen());
    }
    drive.mode = MCI_MODE_PLAY;
    drive.current = 2;
    CCDController cd;
    EXPECT_TRUE(cd.WasPlayingAtOpen());
    EXPECT_TRUE(cd.IsPlaying());
    // The controller keeps the device open while it lives, and closes it.
    EXPECT_EQ(drive.opened, 1);
    cd.Close();
    EXPECT_EQ(drive.opened, 0);
    EXPECT_FALSE(cd.IsAvailable());
}

TEST(CCDController, DataTracksAreNotPlayed)
{
    TestCdDrive drive({true, true, false});
    CdDriveStandIn standIn(&drive);
    CCDController cd;
    ASSERT_TRUE(cd.IsAvailable());
    EXPECT_EQ(cd.TrackCount(), 3u);
    EXPECT_EQ(cd.AudioTrackCount(), 2);
    EXPECT_TRUE(cd.HasAudioTracks());
    EXPECT_FALSE(cd.IsAudioTrack(3));
    // Track 3 is on the disc but holds data, so it is refused with the same 16 as a number outside
    // the disc.
    EXPECT_EQ(cd.PlayFromTrack(3), 16);
    // The last audio track plays on to the end.
    EXPECT_EQ(cd.PlayTrack(2), 0);
    // A current track of 0 gives no previous track.
    drive.mode = MCI_MODE_PLAY;
    drive.current = 0;
    // A stopped drive would go round to the last track here, but a playing one with track 0 gets
    // 16 and no play is logged.
    EXPECT_EQ(cd.PreviousTrack(), 16);
    EXPECT_EQ(drive.Plays(), (Plays{"play 2-0"}));
}

}  // namespace
}  // namespace orvane::test
