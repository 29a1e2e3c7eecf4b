/*
 * Tests CMovieGrabber on small AVI files written for each test. Grabbed frames are compared pixel
 * by pixel with the raw frames that DecodeAviFrames gets from the same file, so the expected
 * pictures don't come from the grabber. Every grabber also has to balance its start and end of the
 * AVIFile library, which the tests follow by a counter. A second fixture runs with the whole
 * program up and answers the messages through the input hook, because it checks what the user is
 * told.
 */
#include "playback/CMovieGrabber.h"

#include "AviFixtures.h"
#include "../document/DocumentTestSupport.h"

#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <elements/CElement.h>
#include <elements/CTxElement.h>
#include <formats/CImImageFile.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {
namespace {

// The ARGB pixel (x, y) of a packed bottom-up 24-bit frame.
uint32_t FramePixel(const std::vector<uint8_t>& rows, int width, int height, int x, int y)
{
    // Rows of such a frame are padded to whole 32-bit words: 64 pixels take 192 bytes without
    // padding, while one pixel takes 4 bytes and not 3.
    const int row = ((width * 24 + 31) / 32) * 4;
    // The bottom row comes first, so y = 0 is the last row in memory. The bytes of a pixel are
    // blue, green, red.
    const uint8_t* p = &rows[size_t(height - 1 - y) * size_t(row) + size_t(x) * 3];
    return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// Gives 0 when the pixels can't be reached. FramePixel results are always opaque, so such a
// failure shows up as a mismatch.
uint32_t ImagePixel(CImage* image, unsigned long x, unsigned long y)
{
    CImNavigator nav(image, nullptr, 0, 0, nullptr);
    return nav.IsValid() ? nav.View().Words(y)[x] : 0;
}

class CMovieGrabberTest : public DocumentTest {
protected:
    std::string Movie(const AviSpec& spec, const std::string& name)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteAvi(path, spec)) << name;
        return path;
    }
    TempDir dir;
};

TEST_F(CMovieGrabberTest, TheStartMiddleAndEndAreTheFramesFFmpegDecodes)
{
    for (const char* codec : {"mjpeg", "msvideo1", "cinepak"}) {
        SCOPED_TRACE(codec);
        AviSpec spec;
        spec.codec = codec;
        spec.frames = 12;
        const std::string path = Movie(spec, std::string(codec) + ".avi");
        // Decoding loses detail with these codecs, so the reference is the decoded file and not
        // the picture that went into it.
        const auto expected = DecodeAviFrames(path);
        ASSERT_EQ(expected.size(), 12u);
        // Taken before the grabber exists. The inner block ends the grabber's life, so that both
        // the rise by one and the return can be seen.
        const LONG inits = Win32AVIFileInitCount();
        {
            CMovieGrabber grabber{CFileSp(path.c_str())};
            ASSERT_TRUE(grabber.IsValid());
            EXPECT_EQ(grabber.FrameWidth(), 64);
            EXPECT_EQ(grabber.FrameHeight(), 48);
            EXPECT_EQ(grabber.BitDepth(), 24);
            EXPECT_EQ(grabber.LastFrame(), 11);
            CiRect rect;
            grabber.FrameRect(rect);
            EXPECT_EQ(rect, CiRect(0, 0, 48, 64));
            // The frame is t * LastFrame() with the fraction cut off: 0.5 * 11 = 5.5 gives frame 5
            // and 0.3 * 11 = 3.3 gives frame 3.
            const struct {
                float t;
                size_t frame;
            } grabs[] = {{0.0f, 0}, {0.5f, 5}, {1.0f, 11}, {0.3f, 3}};
            for (const auto& g : grabs) {
                CImage* image = nullptr;
                ASSERT_EQ(grabber.GrabFrame(&image, g.t), 0) << g.t;
                // GrabFrame made the image because it was passed a null pointer; from here on it
                // belongs to the caller.
                std::unique_ptr<CImage> owned(image);
                ASSERT_EQ(image->Width(), 64u);
                // The loops stop at the first difference, which gives one failure for a frame and
                // not up to 64 * 48 = 3072.
                bool same = true;
                for (int y = 0; y < 48 && same; ++y)
                    for (int x = 0; x < 64 && same; ++x)
                        same = ImagePixel(image, unsigned(x), unsigned(y)) == FramePixel(expected[g.frame], 64, 48, x, y);
                EXPECT_TRUE(same) << "t " << g.t << " is not frame " << g.frame;
            }
            EXPECT_EQ(Win32AVIFileInitCount(), inits + 1);
        }
        EXPECT_EQ(Win32AVIFileInitCount(), inits) << "the grabber's start and end are balanced";
    }
}

// The frame is never scaled to the image. Half the difference in size is cut off or left free on
// each side.
TEST_F(CMovieGrabberTest, AFrameIsCentredInTheImageCutEvenlyOrFramed)
{
    AviSpec big;
    big.codec = "rawvideo";
    big.width = 320;
    big.height = 240;
    big.frames = 2;
    const std::string path = Movie(big, "big.avi");
    const auto expected = DecodeAviFrames(path);
    ASSERT_EQ(expected.size(), 2u);
    CMovieGrabber grabber{CFileSp(path.c_str())};
    ASSERT_TRUE(grabber.IsValid());
    // Smaller: the middle 160 x 120 of the frame.
    std::unique_ptr<CImage> small(NewOmbrixDiscardImage(160, 120));
    ASSERT_EQ(grabber.GrabFrameInto(0.0f, small.get()), 0);
    // The offsets are (320 - 160) / 2 = 80 and (240 - 120) / 2 = 60. Two opposite corners, the
    // middle and a point near an edge would show a shift or a flip.
    for (auto [x, y] : {std::pair{0, 0}, {159, 119}, {80, 60}, {3, 117}})
        EXPECT_EQ(ImagePixel(small.get(), unsigned(x), unsigned(y)), FramePixel(expected[0], 320, 240, x + 80, y + 60))
            << x << "," << y;
    // Larger: the frame in the middle, the border as it was.
    std::unique_ptr<CImage> large(NewOmbrixDiscardImage(400, 300));
    // A colour to recognise the border by: it must still be there after the grab.
    ASSERT_TRUE(large->SetIVs(0xFF123456ul));
    ASSERT_EQ(grabber.GrabFrameInto(1.0f, large.get()), 0);
    // The border is (400 - 320) / 2 = 40 wide and (300 - 240) / 2 = 30 high. So (39, 29) and (360,
    // 270) lie just outside the frame, and (40, 30) and (359, 269) are its first and last pixels.
    EXPECT_EQ(ImagePixel(large.get(), 39, 29), 0xFF123456u);
    EXPECT_EQ(ImagePixel(large.get(), 360, 270), 0xFF123456u);
    EXPECT_EQ(ImagePixel(large.get(), 40, 30), FramePixel(expected[1], 320, 240, 0, 0));
    EXPECT_EQ(ImagePixel(large.get(), 359, 269), FramePixel(expected[1], 320, 240, 319, 239));
}

TEST_F(CMovieGrabberTest, AFileWithoutPicturesOrNoMovieAtAllMakesNoGrabber)
{
    AviSpec soundOnly;
    // Without a codec the file gets no pictures, which leaves a readable AVI holding sound only.
    soundOnly.codec = nullptr;
    soundOnly.sound = true;
    const std::string sound = Movie(soundOnly, "sound.avi");
    WriteBytes(dir.File("text.avi"), {'n', 'o', 't', ' ', 'a', 'v', 'i'});
    const LONG inits = Win32AVIFileInitCount();
    for (const std::string& path : {sound, dir.File("text.avi"), dir.File("missing.avi")}) {
        CMovieGrabber grabber{CFileSp(path.c_str())};
        EXPECT_FALSE(grabber.IsValid()) << path;
        CImage* image = nullptr;
        // An invalid grabber may still be asked: it gives 9 and leaves the image pointer null.
        EXPECT_EQ(grabber.GrabFrame(&image, 0.0f), 9) << path;
        EXPECT_EQ(image, nullptr);
    }
    CMovieGrabber grabber{CFileSp(sound.c_str())};
    EXPECT_EQ(grabber.Open(nullptr, sound.c_str()), 2);
    // A grabber that failed still holds its library start until it is destroyed, and calling Open
    // again adds no second one. The three grabbers of the loop are already balanced.
    EXPECT_EQ(Win32AVIFileInitCount(), inits + 1);
}


// The user is told on the ask tablet, and each showing is answered with Enter.
class MovieGrabberToldTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->OpenAskStrings(), 0);
        BringUp();
        // Installed last, when the strings are open and the program is up. TearDown removes it
        // first, because it holds a pointer to this fixture.
        Win32SetInputHook(&Answer, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        if (app)
            app->CloseAskStrings();
        ZavidezaTest::TearDown();
    }
    // Called again and again while the program waits for input. The answered flag makes one
    // showing count once, and it is cleared when the tablet is seen to be down, so the next
    // message is recorded as a new one.
    static void Answer(void* self)
    {
        auto* test = static_cast<MovieGrabberToldTest*>(self);
        CElement* tablet = RegisteredAskTablet();
        const bool up = tablet && tablet->Visible();
        if (!up) {
            test->answered = false;
            return;
        }
        if (test->answered)
            return;
        test->answered = true;
        auto* text = dynamic_cast<CTxElement*>(tablet->FindByPathName("ask tablet text"));
        // A tablet without a text is recorded as an empty string, so the number of showings stays
        // right.
        test->told.emplace_back(text && text->TxString() ? text->TxString() : "");
        // The key goes down and up again, so it isn't left held for the next message.
        Win32InjectKey(VK_RETURN, TRUE);
        Win32InjectKey(VK_RETURN, FALSE);
    }
    bool answered = false;
    std::vector<std::string> told;
    TempDir dir;
};

TEST_F(MovieGrabberToldTest, TheUserIsToldWhyAMovieGivesNoPictures)
{
    AviSpec soundOnly;
    soundOnly.codec = nullptr;
    soundOnly.sound = true;
    ASSERT_TRUE(WriteAvi(dir.File("Holiday Sound.avi"), soundOnly));
    WriteBytes(dir.File("text.avi"), {'n', 'o', 't', ' ', 'a', 'v', 'i'});
    // The expected texts come from the program's own strings, so a change of wording doesn't break
    // the test.
    const std::string cannotOpen = AppString(18);
    const std::string noPictures = AppString(19);
    const std::string noDecoder = AppString(20);
    {
        CMovieGrabber grabber{CFileSp(dir.File("Holiday Sound.avi").c_str())};
        EXPECT_FALSE(grabber.IsValid());
    }
    // A sound-only file gives two messages in this order, the second with the file's name without
    // its extension. A file that is no AVI gives one.
    EXPECT_EQ(told, (std::vector<std::string>{noPictures, noDecoder + ": Holiday Sound"}));
    told.clear();
    {
        CMovieGrabber grabber{CFileSp(dir.File("text.avi").c_str())};
        EXPECT_FALSE(grabber.IsValid());
    }
    EXPECT_EQ(told, std::vector<std::string>{cannotOpen});
}

}  // namespace
}  // namespace orvane::test
