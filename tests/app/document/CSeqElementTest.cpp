/*
 * Checks a slide of the show: its defaults and orientation, the links and thumbnail behind its
 * picture, the cell drawn for the strip and its record on the stack. A slide can hold two links,
 * one to the original picture and one to a copy in the media folder, and ImLink gives the copy
 * while that is in use. Setting a picture also builds the thumbnail, so most tests write a small
 * file, link to it, hand it over and look at pixels. The stack tests depend on order: a
 * stand-alone save needs an open saved file, because the copy is placed in that show's media
 * folder.
 */
#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"

#include <links/CImLink.h>
#include <services/OmbrixFitting.h>

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Reads one 32-bit pixel, alpha in the top byte. Coordinates aren't checked, so the caller must
// keep them inside the image; an image that can't be accessed gives a marker value that no test
// expects.
uint32_t PixelAt(CImage* image, unsigned long x, unsigned long y)
{
    CImNavigator navigator(image, nullptr, 1, 0, nullptr);
    return navigator.IsValid() ? navigator.View().Words(y)[x] : 0xDEADBEEFu;
}

TEST(Slide, ANewSlideIsBlankWithTheDefaults)
{
    CSeqElement slide;
    EXPECT_TRUE(slide.IsValid());
    EXPECT_TRUE(slide.IsBlank());
    EXPECT_EQ(slide.state, CSeqElement::kPlain);
    EXPECT_FLOAT_EQ(slide.duration, 5.0f);
    EXPECT_FLOAT_EQ(slide.speed, 0.5f);
    EXPECT_EQ(slide.orientation, C22Matrix(1, 0, 0, 1));
    EXPECT_STREQ(slide.TransitionName(), "");
    EXPECT_EQ(slide.SoundFx().category, CSoundFxData::kNoSound);
    EXPECT_FALSE(slide.SoundFx().flags & CSoundFxData::kHasSound);
    EXPECT_EQ(slide.Thumbnail(), nullptr);
}

TEST(Slide, QuarterTurnsAndMirrorsComposeAsMatrices)
{
    const struct {
        void (CSeqElement::*step)();
        C22Matrix once;
        int identityAfter;
    } cases[] = {
        {&CSeqElement::Rotate90, C22Matrix(0, 1, -1, 0), 4},
        {&CSeqElement::Rotate270, C22Matrix(0, -1, 1, 0), 4},
        {&CSeqElement::FlipHorizontal, C22Matrix(-1, 0, 0, 1), 2},
        {&CSeqElement::FlipVertical, C22Matrix(1, 0, 0, -1), 2},
    };
    // A quarter turn applied twice is the half turn, minus the identity, so four are needed to
    // come back; a mirror undoes itself after two.
    for (const auto& c : cases) {
        CSeqElement slide;
        (slide.*c.step)();
        EXPECT_EQ(slide.orientation, c.once);
        // Starts at 1 because one step has been made already.
        for (int i = 1; i < c.identityAfter; ++i)
            (slide.*c.step)();
        EXPECT_EQ(slide.orientation, C22Matrix(1, 0, 0, 1));
    }
    // A turn then its opposite.
    CSeqElement slide;
    slide.Rotate90();
    slide.Rotate270();
    EXPECT_EQ(slide.orientation, C22Matrix(1, 0, 0, 1));
}

TEST(Slide, TheHighlightTableBrightensFrom0To255)
{
    const unsigned char* table = SlideHighlightTable();
    // The ends stay fixed, so black and white look the same when selected, and only the tones
    // between are raised.
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    EXPECT_EQ(table[128], 173);  // 255 x (128/255)^0.5556, truncated
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(table[i], table[i - 1]) << i;
    EXPECT_EQ(SlideBlankColour().Get(), 0xFF3F3F3Fu);
}

TEST(Slide, TransitionNamesKeep63Characters)
{
    CSeqElement slide;
    const std::string name(80, 'n');
    // A long name is cut, not refused, and null clears the name instead of leaving the old one.
    slide.SetTransitionName(name.c_str());
    EXPECT_EQ(std::string(slide.TransitionName()), name.substr(0, 63));
    slide.SetTransitionName(nullptr);
    EXPECT_STREQ(slide.TransitionName(), "");
}

using SlidePictures = LinkedTest;

TEST_F(SlidePictures, APictureGivesItsThumbnailAMissingOneOnlyItsLink)
{
    const fs::path path = dir.Path() / "p.bmp";
    WritePicture(path, 200, 100);
    CImLink* link = LinkTo(path);
    CSeqElement slide;
    slide.SetPicture(link, nullptr);
    EXPECT_EQ(slide.ImLink(), link);
    ASSERT_NE(slide.Thumbnail(), nullptr);
    // The 200 x 100 picture is halved in both directions, which keeps its proportions.
    EXPECT_EQ(slide.Thumbnail()->Width(), 100);
    EXPECT_EQ(slide.Thumbnail()->Height(), 50);
    EXPECT_EQ(PixelAt(slide.Thumbnail(), 0, 0) >> 24, 0xFFu);  // made opaque

    // A file that is gone: the link stays, no thumbnail, nothing said.
    fs::remove(path);
    // The link was made while the file existed; only building the thumbnail needs the file itself.
    CSeqElement missing;
    missing.SetPicture(link, nullptr);
    EXPECT_EQ(missing.ImLink(), link);
    EXPECT_EQ(missing.Thumbnail(), nullptr);
    EXPECT_TRUE(messages.empty());

    // A file that cannot be read: the slide stays blank.
    const fs::path junk = dir.Path() / "junk.bmp";
    // Forty equal bytes are no bitmap, as a BMP file starts with the letters BM.
    WriteBytes(junk, Bytes(40, 0x77));
    CSeqElement unreadable;
    unreadable.SetPicture(LinkTo(junk), nullptr);
    EXPECT_TRUE(unreadable.IsBlank());
    EXPECT_EQ(unreadable.Thumbnail(), nullptr);

    // Cleared: blank and plain.
    slide.state = CSeqElement::kCurrent;
    slide.ClearPicture();
    EXPECT_TRUE(slide.IsBlank());
    EXPECT_EQ(slide.Thumbnail(), nullptr);
    EXPECT_EQ(slide.state, CSeqElement::kPlain);
}

TEST_F(SlidePictures, AnImageGivenBecomesACopyAsTheThumbnail)
{
    const fs::path path = dir.Path() / "p.bmp";
    WritePicture(path, 20, 10);
    CImLink* link = LinkTo(path);
    CImage* look = NewScratchImage(30, 20, app->SpoolEnv());
    ASSERT_NE(look, nullptr);
    // Half transparent on purpose: the copy must keep this alpha, whereas a thumbnail read from a
    // file is made opaque.
    ASSERT_TRUE(look->SetIVs(0x80112233ul));
    CSeqElement slide;
    slide.SetPicture(link, look);
    ASSERT_NE(slide.Thumbnail(), nullptr);
    EXPECT_NE(slide.Thumbnail(), look);
    EXPECT_EQ(slide.Thumbnail()->Width(), 30);
    EXPECT_EQ(PixelAt(slide.Thumbnail(), 5, 5), 0x80112233u);
    // The slide has an image of its own, so the caller still owns look and deletes it.
    delete look;
    // The slide's own thumbnail given again stays.
    CImage* own = slide.Thumbnail();
    // Given its own thumbnail, the slide must neither copy nor free it, or the pointer held here
    // would no longer be the slide's image.
    EXPECT_EQ(slide.BuildThumbnail(own, nullptr), 0);
    EXPECT_EQ(slide.Thumbnail(), own);
}

TEST_F(SlidePictures, ACopyWhoseThumbnailFailsEmptiesTheSlideAndTheNextPicture)
{
    const fs::path show = dir.Path() / "trip.sas";
    // Comes before the stand-alone save, which puts the copy into the media folder of the current
    // saved file: trip.sas gives tripMedia.
    ASSERT_EQ(OpenSavedFile(SpecOf(show), nullptr, nullptr), 0);
    ASSERT_TRUE(GetSavedFile()->IsOpen());
    const fs::path good = dir.Path() / "good.bmp";
    WritePicture(good, 20, 10);
    CSeqElement slide;
    slide.SetPicture(LinkTo(good), nullptr);
    // Saved stand-alone, the slide uses its copy in the media folder.
    CStack stack;
    ASSERT_EQ(slide.Save(stack, true, false), 0);
    ASSERT_TRUE(slide.UsesCopy());
    const fs::path copy = dir.Path() / "tripMedia" / "1good.jpg";
    // From here on ImLink names the JPEG copy while PictureLink still names good.bmp.
    ASSERT_EQ(fs::path(slide.ImLink()->FileSpec().Path()), copy);
    // A slide on its copy, with its thumbnail, takes a new picture link
    // and nothing else.
    CImage* thumbnail = slide.Thumbnail();
    ASSERT_NE(thumbnail, nullptr);
    CImLink* original = slide.PictureLink();
    const fs::path other = dir.Path() / "other.bmp";
    WritePicture(other, 30, 30);
    CImLink* otherLink = LinkTo(other);
    slide.SetPicture(otherLink, nullptr);
    EXPECT_EQ(slide.PictureLink(), otherLink);
    EXPECT_EQ(fs::path(slide.ImLink()->FileSpec().Path()), copy);
    EXPECT_EQ(slide.Thumbnail(), thumbnail);
    // Puts the original back for the last lines of the test. The record on the stack was made
    // before either change and isn't affected.
    slide.SetPicture(original, nullptr);

    // The copy is damaged: the slide read with it is blank, the picture
    // link dropped as well.
    WriteBytes(copy, Bytes(40, 0x77));
    CSeqElement back;
    // The load succeeds although the picture is unreadable: the record itself is complete, and
    // only the slide's picture is lost.
    ASSERT_EQ(back.Load(stack), 0);
    EXPECT_TRUE(back.IsBlank());
    EXPECT_EQ(back.MediaLink(), nullptr);
    EXPECT_EQ(back.PictureLink(), nullptr);
    EXPECT_FALSE(back.UsesCopy());
    // Only the next picture: the one after that is taken.
    back.SetPicture(slide.PictureLink(), nullptr);
    // The drop was used up by the load, so this picture is accepted, and with no copy in use
    // ImLink gives the picture link.
    EXPECT_EQ(back.ImLink(), slide.PictureLink());
}

TEST_F(SlidePictures, DrawingACellOnlyInModeOne)
{
    CImage* cell = NewScratchImage(40, 30, app->SpoolEnv());
    ASSERT_NE(cell, nullptr);
    // A fill that differs from the blank colour, so that untouched and painted cells can be told
    // apart. Other modes return 0 as well, so only the pixels show that nothing was drawn.
    ASSERT_TRUE(cell->SetIVs(0xFF00FF00ul));
    CSeqElement blank;
    for (long mode : {0L, 2L, -1L}) {
        EXPECT_EQ(blank.RenderThumbnail(mode, cell, true), 0);
        EXPECT_EQ(PixelAt(cell, 3, 3), 0xFF00FF00u) << mode;
    }
    // A blank cell of the small strip is the blank colour.
    EXPECT_EQ(blank.RenderThumbnail(CSeqElement::kRenderCell, cell, true), 0);
    EXPECT_EQ(PixelAt(cell, 3, 3), SlideBlankColour().Get());
    EXPECT_EQ(PixelAt(cell, 39, 29), SlideBlankColour().Get());

    // The selected look: each channel through the table, the alpha kept;
    // green stays green.
    const fs::path path = dir.Path() / "p.bmp";
    WritePicture(path, 40, 30, 0, 128, 0);
    CSeqElement current;
    current.SetPicture(LinkTo(path), nullptr);
    current.state = CSeqElement::kCurrent;
    ASSERT_EQ(current.RenderThumbnail(CSeqElement::kRenderCell, cell, true), 0);
    // The table gives 173 for 128, and (174 x 255) >> 8 is 173 again, so the expected pixel is
    // 0xFF00AD00. Red and blue are 0 and stay 0 in the table.
    const uint32_t v = SlideHighlightTable()[128];
    const uint32_t u = ((v + 1) * 255) >> 8;
    EXPECT_EQ(PixelAt(cell, 20, 15), 0xFF000000u | (u << 8));
    delete cell;
}

TEST_F(SlidePictures, ASelectedCellShowsItsPictureBrighterInItsOwnColours)
{
    // Magenta, blue, grey and orange quadrants.
    const fs::path path = dir.Path() / "four_colours.bmp";
    fs::copy_file(InputDir("filmstrip") / "four_colours.bmp", path);
    CImLink* link = LinkTo(path);
    // The points are the middles of the cell's four 20 x 15 quadrants, away from blended edges.
    // The selected values are the plain ones sent through the table channel by channel, for
    // magenta B4 to D2, 3C to 72 and C8 to DE. Grey alone would not reveal swapped channels.
    const struct {
        unsigned long x, y;
        uint32_t plain, selected;
        const char* why;
    } cases[] = {
        {10, 7, 0xFFB43CC8u, 0xFFD272DEu, "magenta stays magenta, not teal"},
        {30, 7, 0xFF2850DCu, 0xFF5B85EAu, "blue, lighter"},
        {10, 22, 0xFF808080u, 0xFFADADADu, "grey stays grey"},
        {30, 22, 0xFFE68C1Eu, 0xFFF0B64Du, "orange, red ahead of green ahead of blue"},
    };
    for (bool smallStrip : {true, false}) {
        CImage* cell = NewScratchImage(40, 30, app->SpoolEnv());
        ASSERT_NE(cell, nullptr);
        CSeqElement slide;
        slide.SetPicture(link, nullptr);
        ASSERT_NE(slide.Thumbnail(), nullptr);
        // Drawn plain first and then selected into the same cell, so the second drawing must cover
        // the first completely.
        ASSERT_EQ(slide.RenderThumbnail(CSeqElement::kRenderCell, cell, smallStrip), 0);
        for (const auto& c : cases)
            EXPECT_EQ(PixelAt(cell, c.x, c.y), c.plain) << std::hex << c.why << ", plain, small " << smallStrip;
        slide.state = CSeqElement::kCurrent;
        ASSERT_EQ(slide.RenderThumbnail(CSeqElement::kRenderCell, cell, smallStrip), 0);
        for (const auto& c : cases)
            EXPECT_EQ(PixelAt(cell, c.x, c.y), c.selected) << std::hex << c.why << ", small " << smallStrip;
        delete cell;
    }
}

TEST_F(SlidePictures, TheSlideRecordComesBackFromTheStack)
{
    const fs::path path = dir.Path() / "p.bmp";
    WritePicture(path, 20, 10);
    CSeqElement slide;
    CImLink* link = LinkTo(path);
    slide.SetPicture(link, nullptr);
    slide.SetTransitionName("Wipe");
    slide.duration = 2.5f;
    slide.speed = 0.9f;
    slide.FlipHorizontal();
    CStack stack;
    ASSERT_EQ(slide.Save(stack, false, false), 0);
    EXPECT_EQ(stack.Size(), CSeqElement::kBlockSize + 12 + CImLink2::kShowRecordSize);

    CSeqElement back;
    ASSERT_EQ(back.Load(stack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    // The same link object comes back, not a second one for the same file.
    EXPECT_EQ(back.PictureLink(), link);
    EXPECT_STREQ(back.TransitionName(), "Wipe");
    EXPECT_FLOAT_EQ(back.duration, 2.5f);
    EXPECT_FLOAT_EQ(back.speed, 0.9f);
    EXPECT_EQ(back.orientation, C22Matrix(-1, 0, 0, 1));

    // Every cut of the record fails and never reads past the stack.
    CStack whole;
    ASSERT_EQ(slide.Save(whole, false, false), 0);
    const unsigned long size = whole.Size();
    Bytes bytes(size);
    whole.Pop(bytes.data(), size);
    // Leaves out the first cut bytes. Steps of 13 try a sample, and 1, 14, 27 and 40 have
    // different remainders by 4, so the cuts don't all fall between whole 4-byte values.
    for (unsigned long cut = 1; cut < size; cut += 13) {
        CStack part;
        ASSERT_EQ(part.Push(bytes.data() + cut, size - cut), 0);
        CSeqElement broken;
        EXPECT_NE(broken.Load(part), 0) << cut;
    }
}

}  // namespace
}  // namespace orvane::test
