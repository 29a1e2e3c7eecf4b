// The pages: a picture page centres a picture up to 639 x 479 unscaled and
// fits a larger one, draws a turned slide through the orientation operation
// and a matrix that rounds to the identity as the identity; a movie page
// plays its entry only, waits for the movie's end (also for a movie whose
// progress is not a number) and centres a frame; page sounds start and fade
// by their flags.
#include "playback/CPage.h"

#include "../document/DocumentTestSupport.h"
#include "PlaybackTestSupport.h"

#include <foundation/UlvraErrors.h>

#include <cmath>
#include <limits>

namespace orvane::test {
namespace {

class CPageTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        // Link asks this manager for its links, so it has to exist before a test makes a page.
        ASSERT_EQ(InitializeImLinkMgr(), 0);
    }
    void TearDown() override
    {
        // The fakes are locals of the tests and are already gone here, so the pointers to them are
        // cleared before the base class shuts down.
        SetPlaybackMovies(nullptr);
        SetPlaybackSound(nullptr);
        DocumentTest::TearDown();
    }
    // Writes a picture of one colour and returns a link to it. The name is the file name, so using
    // a name twice in one test overwrites the first picture.
    CImLink* Link(const std::string& name, int w, int h)
    {
        const std::filesystem::path path = dir.Path() / name;
        WritePicture(path, w, h, 250, 120, 10);
        CFileSp spec = SpecOf(path);
        CImLink* link = nullptr;
        EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        return link;
    }
    std::unique_ptr<CImage> Screen(unsigned long w = 640, unsigned long h = 480)
    {
        auto image = std::make_unique<CImage>(CImCreation(app->SpObjectsEnv(), w, h));
        // Opaque blue counts as drawn in Drawn, so a page that doesn't clear the area around its
        // picture fails the comparison.
        image->SetIVs(0xFF0000FFul);
        return image;
    }
    // The bounding box of the pixels that are not transparent black.
    static CiRect Drawn(CImage* image)
    {
        const std::vector<uint32_t> p = Pixels(image);
        const long w = long(image->Width()), h = long(image->Height());
        // The box starts inside out. With nothing drawn the result is (h, w, 0, 0), which equals
        // no expected box; bottom and right are one past the last pixel.
        long top = h, left = w, bottom = 0, right = 0;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                if (p[size_t(y * w + x)] != 0) {
                    top = std::min(top, y);
                    left = std::min(left, x);
                    bottom = std::max(bottom, y + 1);
                    right = std::max(right, x + 1);
                }
        return CiRect(int32_t(top), int32_t(left), int32_t(bottom), int32_t(right));
    }
};

// The colour Link paints with: 250, 120, 10 is FA, 78, 0A.
constexpr uint32_t kPictureColour = 0xFFFA780Au;

TEST_F(CPageTest, PicturesAreCentredOrFitted)
{
    // Fitting 1280 x 480 halves it to 640 x 240, which leaves (480 - 240) / 2 = 120 above. The 101
    // x 51 picture starts at 539 / 2 = 269 and 429 / 2 = 214. Turned, 100 x 50 becomes 50 x 100
    // and grows by 4.8 to 240 x 480, from 200 to 440.
    const struct {
        int w, h;
        C22Matrix matrix;
        CiRect drawn;  // top, left, bottom, right
        const char* why;
    } cases[] = {
        {639, 479, C22Matrix(), CiRect(0, 0, 479, 639), "the largest picture shown unscaled"},
        {640, 480, C22Matrix(), CiRect(0, 0, 480, 640), "resampled: the whole screen"},
        {1280, 480, C22Matrix(), CiRect(120, 0, 360, 640), "fitted with its aspect kept"},
        {100, 50, C22Matrix(), CiRect(215, 270, 265, 370), "small: centred"},
        {101, 51, C22Matrix(), CiRect(214, 269, 265, 370), "odd sides: the corner at the integer half"},
        {100, 50, C22Matrix(0.9f, 0.1f, -0.1f, 1.2f), CiRect(215, 270, 265, 370), "rounds to the identity"},
        // A quarter turn goes through the orientation operation even for a
        // small picture: fitted into the screen with its sides exchanged.
        {100, 50, C22Matrix(0, 1, -1, 0), CiRect(0, 200, 480, 440), "a quarter turn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The size is part of the name, so pictures of different sizes have their own files and
        // links.
        CImPage page(Link(std::to_string(c.w) + "x" + std::to_string(c.h) + ".bmp", c.w, c.h), "Iris", 0.25f);
        ASSERT_TRUE(page.IsValid());
        page.orientation = c.matrix;
        auto screen = Screen();
        ASSERT_EQ(page.RenderAt(screen.get(), 0.7f, false), 0);
        const CiRect drawn = Drawn(screen.get());
        EXPECT_EQ(drawn, c.drawn) << drawn.top << " " << drawn.left << " " << drawn.bottom << " " << drawn.right;
        // Pictures read from a BMP carry no alpha.
        EXPECT_EQ(PixelAt(screen.get(), (c.drawn.left + c.drawn.right) / 2, (c.drawn.top + c.drawn.bottom) / 2) & 0x00FFFFFFu,
                  kPictureColour & 0x00FFFFFFu);
        // Drawing may narrow the active area to the picture, but it has to be the whole screen
        // again for whoever draws next.
        EXPECT_EQ(screen->ActiveArea(), screen->TotalArea());
    }
}

TEST_F(CPageTest, APageIsValidOnlyForAValidLink)
{
    CImPage none(nullptr, "Iris", 0.25f);
    // Without a link the other arguments are dropped as well: the page has no transition name and
    // the speed is 0.5, not 0.25.
    EXPECT_FALSE(none.IsValid());
    EXPECT_STREQ(none.TransitionName(), "");
    EXPECT_EQ(none.speed, 0.5f);
    CImPage page(Link("a.bmp", 4, 4), "Iris", 0.25f);
    EXPECT_TRUE(page.IsValid());
    EXPECT_STREQ(page.TransitionName(), "Iris");
    EXPECT_EQ(page.speed, 0.25f);
    EXPECT_EQ(page.duration, 1.0f);
    EXPECT_FALSE(page.PlaysItself());
    CMoviePage movie(nullptr, "Iris", 0.25f);
    EXPECT_FALSE(movie.IsValid());
}

TEST_F(CPageTest, APictureThatIsGoneIsTheDrawingsError)
{
    CImPage page(Link("gone.bmp", 4, 4), "Iris", 0.25f);
    // The link was acquired while the file was still there, so the loss is noticed only when the
    // page is drawn, and the error comes back unchanged.
    std::filesystem::remove(dir.Path() / "gone.bmp");
    auto screen = Screen();
    EXPECT_EQ(page.RenderAt(screen.get(), 0, true), kUlvraErrFileNotFound);
}

// ---- movies -------------------------------------------------------------------------

class CFakeMovie : public CPlaybackMovie {
public:
    // The steps are the values that Progress returns in turn. There must be at least one, because
    // Progress takes size() - 1 as its last index.
    explicit CFakeMovie(std::vector<double> steps) : progress(std::move(steps)) {}
    bool IsValid() override { return true; }
    long Width() override { return 320; }
    long Height() override { return 240; }
    long SetRect(const CiRect& r) override
    {
        rect = r;
        return 0;
    }
    long Play() override
    {
        played = true;
        return 0;
    }
    double Progress() override
    {
        ++reads;
        // Past the end the last value repeats, so a page that doesn't accept it as the end would
        // wait for ever.
        const double p = progress[std::min(next, progress.size() - 1)];
        ++next;
        return p;
    }
    std::vector<double> progress;
    size_t next = 0;
    unsigned long reads = 0;
    bool played = false;
    CiRect rect;
};

class CFakeMovies : public CPlaybackMovies {
public:
    // The player goes to the caller as a bare pointer. The fake keeps a copy in last but never
    // deletes it.
    CPlaybackMovie* NewMoviePlayer(const CFileSp& file) override
    {
        opened = file.Path();
        last = new CFakeMovie(steps);
        return last;
    }
    // On an error the image pointer is left untouched. Otherwise the caller gets a new 20 x 10
    // image whose pixels have alpha 0, so an opaque result must be the page's doing.
    long GrabFrame(const CFileSp&, CImage** out, float progress) override
    {
        grabbedAt = progress;
        if (frameError)
            return frameError;
        *out = new CImage(CImCreation(CAppl::Appl()->SpObjectsEnv(), 20, 10));
        (*out)->SetIVs(0x00123456ul);
        return 0;
    }
    std::vector<double> steps{0.0, 0.5, 1.0};
    std::string opened;
    CFakeMovie* last = nullptr;
    float grabbedAt = -1;
    long frameError = 0;
};

TEST_F(CPageTest, AMoviePlaysItsEntryUntilItsEnd)
{
    CFakeMovies movies;
    SetPlaybackMovies(&movies);
    CMoviePage page(Link("clip.bmp", 4, 4), "Cut", 0.5f);
    ASSERT_TRUE(page.IsValid());
    EXPECT_TRUE(page.PlaysItself());
    EXPECT_TRUE(page.IsMovie());
    // The exit does nothing.
    EXPECT_EQ(page.Play(nullptr, nullptr, nullptr, false), 0);
    // The exit returned before a player was asked for, so no file was opened.
    EXPECT_TRUE(movies.opened.empty());

    // The last step of the first case is 0.9991 and repeats, so the page has to take a value just
    // below 1 as the end. A progress that isn't a number is reported as 1.
    const struct {
        std::vector<double> steps;
        float reached;
        const char* why;
    } cases[] = {
        {{0.0, 0.3, 0.9991}, 0.9991f, "waits until the end"},
        {{1.0}, 1.0f, "at its end when started: no wait"},
        // A movie without length reports no number: it must not make the
        // page wait for ever.
        {{std::numeric_limits<double>::quiet_NaN()}, 1.0f, "progress not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        movies.steps = c.steps;
        EXPECT_EQ(page.Play(nullptr, nullptr, nullptr, true), 0);
        EXPECT_NE(movies.opened.find("clip.bmp"), std::string::npos);
        EXPECT_FLOAT_EQ(page.Progress(), c.reached);
    }
}

TEST_F(CPageTest, AFileThatIsNoMovieGivesNoFrame)
{
    // The program's own grabber on a picture file.
    CMoviePage page(Link("clip.bmp", 4, 4), "Cut", 0.5f);
    auto screen = Screen();
    // No fake is installed in this test, so the error is the one for a file that can be read but
    // isn't a movie.
    EXPECT_EQ(page.RenderAt(screen.get(), 0.5f, true), kUlvraErrInvalidFormat);
}

TEST_F(CPageTest, AMovieFrameIsCentredAndOpaque)
{
    CFakeMovies movies;
    SetPlaybackMovies(&movies);
    CMoviePage page(Link("clip.bmp", 4, 4), "Cut", 0.5f);
    auto screen = Screen(64, 48);
    ASSERT_EQ(page.RenderAt(screen.get(), 0.25f, true), 0);
    EXPECT_EQ(movies.grabbedAt, 0.25f);
    // The frame is centred without scaling: (48 - 10) / 2 = 19 from the top and (64 - 20) / 2 = 22
    // from the left.
    EXPECT_EQ(Drawn(screen.get()), CiRect(19, 22, 29, 42));
    EXPECT_EQ(PixelAt(screen.get(), 30, 20), 0xFF123456u);
    // Outside the frame the blue of Screen has been cleared to transparent black.
    EXPECT_EQ(PixelAt(screen.get(), 0, 0), 0u);
    // An error from the grabber is handed on as the result of the drawing.
    movies.frameError = kUlvraErrInvalidFormat;
    EXPECT_EQ(page.RenderAt(screen.get(), 0.25f, true), kUlvraErrInvalidFormat);
}

// ---- sounds -------------------------------------------------------------------------

TEST_F(CPageTest, PageSoundsFollowTheirFlags)
{
    // Logs the calls in starts and fades, so the test can count them without playing anything.
    CLoggingSound sound;
    SetPlaybackSound(&sound);
    const struct {
        unsigned long flags;
        bool plays;
        bool fadesBefore;
    } cases[] = {
        {0, false, false},
        {CSoundFxData::kHasSound, true, false},
        // Fade without a sound: nothing fades before the transition.
        {CSoundFxData::kFade, false, false},
        {CSoundFxData::kHasSound | CSoundFxData::kFade, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // One log serves all cases, so it is emptied before each of them.
        sound.starts.clear();
        sound.fades.clear();
        CImPage page(Link("a.bmp", 4, 4), "Cut", 0.5f);
        CSoundFxData data;
        data.flags = c.flags;
        // The track is set in every case, which shows that a track number alone starts nothing;
        // the flag decides.
        data.cdTrack = 7;
        page.SetSound(data);
        page.StartSound();
        EXPECT_EQ(sound.starts.size(), c.plays ? 1u : 0u);
        page.FadeOutBeforeSound();
        // A fade needs both flags and is then asked for exactly once, with the value 2.
        EXPECT_EQ(sound.fades, c.fadesBefore ? std::vector<float>{2.0f} : std::vector<float>{});
    }
}

}  // namespace
}  // namespace orvane::test
