/*
 * Runs the movie reader through its parse and read calls and compares its pixels with the frame
 * grabber's frame at time 0. An information-only parse gives the size but no rows; a full parse
 * must come before reading. Files that are missing or hold no movie fail at different stages.
 */
#include "playback/CShowMovieGrabber.h"
#include "playback/ProgramReaders.h"
#include "playback/CMovieGrabber.h"

#include "MovieTestSupport.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

class ShowMovieGrabberTest : public MovieFileTest {};

TEST_F(ShowMovieGrabberTest, AMovieComesInAsItsFirstFrameFullyOpaque)
{
    AviSpec spec;
    spec.width = 40;
    spec.height = 30;
    const std::string path = Movie(spec, "clip.avi");
    std::unique_ptr<CImFile> reader(CreateShowMovieGrabber(CFileSp(path.c_str()), 0, 0));
    ASSERT_TRUE(reader->IsValid());
    EXPECT_EQ(reader->FileType(), kMovieType);
    ASSERT_EQ(reader->ParseFile(1), 0);
    EXPECT_EQ(reader->Width(), 40);
    EXPECT_EQ(reader->Height(), 30);
    EXPECT_EQ(reader->SkipRows(1), kUlvraErrUnexpectedStatus);

    // Frame 0 as the frame grabber gives it, with every alpha at 255.
    std::vector<uint32_t> expected;
    {
        CMovieGrabber grabber{CFileSp(path.c_str())};
        ASSERT_TRUE(grabber.IsValid());
        CImage* frame = nullptr;
        ASSERT_EQ(grabber.GrabFrame(&frame, 0.0f), 0);
        std::unique_ptr<CImage> owned(frame);
        // Declared after the owner of the frame, so it is destroyed before the image it looks
        // into.
        CImNavigator nav(frame, nullptr);
        const CImRowView v = nav.View();
        for (unsigned long y = 0; y < v.height; ++y)
            for (unsigned long x = 0; x < v.width; ++x)
                expected.push_back(v.Words(y)[x] | 0xFF000000u);
    }
    ASSERT_EQ(reader->ParseFile(0), 0);
    EXPECT_EQ(reader->NumRows(), 30);
    std::vector<uint32_t> rows(size_t(40) * 30, 0);
    // One call fills all 30 rows, 160 bytes apart, so the buffer must hold the whole frame.
    ASSERT_EQ(reader->ReadRows(reinterpret_cast<char*>(rows.data()), 40 * 4), 0);
    EXPECT_EQ(reader->NextScanLine(), 30);
    EXPECT_EQ(rows, expected);
    for (uint32_t p : rows)
        ASSERT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ(reader->ReadRows(reinterpret_cast<char*>(rows.data()), 40 * 4), 0) << "nothing left";
}

TEST_F(ShowMovieGrabberTest, AFileThatIsNoMovieOrDoesNotOpen)
{
    // A reader object comes back even when the file does not open; callers have to ask IsValid,
    // not test for null.
    std::unique_ptr<CImFile> missing(CreateShowMovieGrabber(CFileSp(dir.File("none.avi").c_str()), 16, 0));
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->ParseFile(0), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(missing->SkipRows(1), kUlvraErrUnexpectedStatus);

    WriteBytes(dir.File("text.avi"), std::vector<unsigned char>(200, 'x'));
    std::unique_ptr<CImFile> text(CreateShowMovieGrabber(CFileSp(dir.File("text.avi").c_str()), 16, 0));
    // Validity says only that the file opened. The content is judged in ParseFile, hence a format
    // error here and not a status error.
    ASSERT_TRUE(text->IsValid());
    EXPECT_EQ(text->ParseFile(0), kUlvraErrInvalidFormat);
    char row[64];
    EXPECT_EQ(text->ReadRows(row, sizeof row), kUlvraErrUnexpectedStatus);
}

}  // namespace
}  // namespace orvane::test
