/*
 * Plays small generated AVI files through CMoviePlayer and checks placement, progress and the end
 * of play, including files that cannot be opened or hold no frames. The test clock stands still
 * until a test steps it, so progress can be compared with exact values. Whatever the file, the
 * player has to report itself finished in the end, since a page waits for it.
 */
#include "playback/MovieWindow.h"

#include "AviFixtures.h"
#include "ZavidezaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::test {
namespace {

// The movie's frames fall due by the test clock.
class MoviePlayerTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        Win32SetTestClock(10000);
    }
    std::string Movie(AviSpec spec, const std::string& name)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteAvi(path, spec)) << name;
        return path;
    }
    TempDir dir;
};

TEST_F(MoviePlayerTest, APlacedMoviePlaysToItsEndByItself)
{
    AviSpec spec;
    spec.codec = "rawvideo";
    spec.width = 320;
    spec.height = 240;
    spec.sound = true;
    const std::string path = Movie(spec, "movie.avi");
    // The count is compared with its value at the start. It has to go up by one while the player
    // lives and come back when the inner block destroys it.
    const LONG inits = Win32AVIFileInitCount();
    {
        CMoviePlayer player{CFileSp(path.c_str())};
        ASSERT_TRUE(player.IsValid());
        ASSERT_TRUE(player.Window()->IsOpen());
        EXPECT_EQ(player.MovieWidth(), 320);
        EXPECT_EQ(player.MovieHeight(), 240);
        EXPECT_EQ(Win32AVIFileInitCount(), inits + 1);
        // Top 10, left 20, bottom 250, right 340 gives a window at x 20, y 10 that is 320 wide and
        // 240 high.
        EXPECT_EQ(player.SetRect(CiRect(10, 20, 250, 340)), 0);
        RECT r{};
        GetWindowRect(player.Window()->Window(), &r);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.right - r.left, 320);
        EXPECT_EQ(r.bottom - r.top, 240);
        EXPECT_TRUE(IsWindowVisible(player.Window()->Window()));
        EXPECT_EQ(player.Progress(), 0.0);
        EXPECT_EQ(player.Play(), 0);
        Win32StepTestClock(500);  // half of ten frames at ten a second
        EXPECT_DOUBLE_EQ(player.Progress(), 0.5);
        EXPECT_FALSE(player.IsFinished());
        // 500 + 600 = 1100 ms is past the movie's 1000 ms, and progress stops at 1.0.
        Win32StepTestClock(600);
        EXPECT_DOUBLE_EQ(player.Progress(), 1.0);
        EXPECT_TRUE(player.IsFinished());
    }
    EXPECT_EQ(Win32AVIFileInitCount(), inits);
}

TEST_F(MoviePlayerTest, AMovieThatCannotBeOpenedIsOverAtOnce)
{
    WriteBytes(dir.File("broken.avi"), {'R', 'I', 'F', 'F'});
    for (const std::string& path : {dir.File("broken.avi"), dir.File("missing.avi")}) {
        CMoviePlayer player{CFileSp(path.c_str())};
        ASSERT_TRUE(player.IsValid()) << path;
        EXPECT_FALSE(player.Window()->IsOpen());
        // The window answers 15 when it has no movie, while the player's own calls return 0. Its
        // progress of 15.0 lies beyond the 1.0 of a movie played to its end.
        EXPECT_EQ(player.Window()->Place(0, 0, 10, 10), 15);
        EXPECT_EQ(player.Window()->Play(), 15);
        EXPECT_EQ(player.SetRect(CiRect(0, 0, 10, 10)), 0);
        EXPECT_EQ(player.Play(), 0);
        EXPECT_EQ(player.Progress(), 15.0);
        EXPECT_TRUE(player.IsFinished());
    }
}

TEST_F(MoviePlayerTest, AMovieWithoutFramesDoesNotKeepThePageWaiting)
{
    AviSpec empty;
    empty.frames = 0;
    const std::string path = Movie(empty, "empty.avi");
    CMoviePlayer player{CFileSp(path.c_str())};
    ASSERT_TRUE(player.IsValid());
    ASSERT_TRUE(player.Window()->IsOpen());
    player.Play();
    // Dividing by a length of zero could give a NaN, which fails every ordered comparison, so a
    // test for the end would never come true.
    const double progress = player.Progress();
    EXPECT_FALSE(std::isnan(progress));
    EXPECT_TRUE(player.IsFinished());
    EXPECT_EQ(EmptyHook(7), 0);
}

}  // namespace
}  // namespace orvane::test
