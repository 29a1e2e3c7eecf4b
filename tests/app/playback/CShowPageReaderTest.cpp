/*
 * Takes page files through the reader, from parse to the last row, and compares the pixels with
 * the same page drawn directly by the layout page. Rows are available only after a successful full
 * parse, and each read or skip moves the next scan line on, up to the page height. Damaged files
 * probe what the parse refuses, and the last test reaches the same kind of file through a link,
 * both as an image and as a page for a show.
 */
#include "playback/CShowPageReader.h"
#include "playback/ProgramReaders.h"
#include "playback/CLayoutPage.h"

#include "../document/DocumentTestSupport.h"
#include "ShowPageTestSupport.h"

#include "document/CImLinkMgr.h"
#include "playback/CShow.h"

#include <links/CImLink.h>

#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using ShowPageReaderTest = ShowPageTest;

CFileSp Input(const std::string& name) { return CFileSp((InputDir("pagereader") / name).c_str()); }

std::unique_ptr<CImFile> Reader(const CFileSp& file, long rows)
{
    // The row count is the most one ReadRows call delivers, with 0 for the whole page, so a
    // caller's buffer has to be sized to match it.
    return std::unique_ptr<CImFile>(CreateShowPageReader(file, rows, 0));
}

// Rows from the reader until it has none left.
std::vector<uint32_t> ReadAll(CImFile& reader, long* calls = nullptr)
{
    // The fill marks pixels no read has written, so a caller can count what was left out.
    std::vector<uint32_t> out(size_t(640) * 480, 0xDEADBEEFu);
    long n = 0;
    while (reader.NextScanLine() < reader.Height()) {
        const long at = reader.NextScanLine();
        // Each block goes to its own place in the page: a read starting at row 32 writes from
        // pixel 32 * 640 = 20480.
        EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(out.data() + size_t(at) * 640), 640 * 4), 0);
        // A read that returns without moving on would otherwise loop for ever. It is not counted
        // in the calls either.
        if (reader.NextScanLine() == at)
            break;
        ++n;
    }
    if (calls)
        *calls = n;
    return out;
}

TEST_F(ShowPageReaderTest, APageIsSixHundredFortyByFourHundredEightyWhateverItStores)
{
    for (const char* name : {"two_texts.shp", "stored_320_by_240.shp", "picture_and_text.shp"}) {
        SCOPED_TRACE(name);
        auto reader = Reader(Input(name), 0);
        ASSERT_TRUE(reader->IsValid());
        EXPECT_EQ(reader->FileType(), kShowPageType);
        ASSERT_EQ(reader->ParseFile(1), 0);
        EXPECT_EQ(reader->Width(), 640);
        EXPECT_EQ(reader->Height(), 480);
        EXPECT_EQ(reader->NumRows(), 480);
        EXPECT_EQ(reader->SkipRows(1), kUlvraErrUnexpectedStatus) << "after an information-only parse";
        char row[640 * 4];
        EXPECT_NE(reader->ReadRows(row, sizeof row), 0);
    }
}

TEST_F(ShowPageReaderTest, AFullParseDeliversThePageAsItDraws)
{
    for (const char* name : {"two_texts.shp", "picture_and_text.shp"}) {
        SCOPED_TRACE(name);
        CLayoutPage page(CImVector(0u), 640, 480);
        ASSERT_EQ(page.LoadFromFile(Input(name), CFile::kRead, "", 0.5f, false, true), 0);
        // The picture starts as all zero words, so the comparison also covers the pixels no
        // element touches.
        auto drawn = Picture(640, 480, [](unsigned long, unsigned long) { return 0u; });
        ASSERT_EQ(page.DrawAllElements(drawn.get()), 0);

        auto reader = Reader(Input(name), 0);
        EXPECT_EQ(reader->SkipRows(1), kUlvraErrUnexpectedStatus) << "before a parse";
        ASSERT_EQ(reader->ParseFile(0), 0);
        long calls = 0;
        const std::vector<uint32_t> rows = ReadAll(*reader, &calls);
        EXPECT_EQ(calls, 1) << "rows per read 0 means the whole page at once";
        EXPECT_EQ(rows, Pixels(drawn.get()));
    }
}

TEST_F(ShowPageReaderTest, ReadsAndSkipsStopAtTheLastRow)
{
    auto reader = Reader(Input("two_texts.shp"), 32);
    ASSERT_EQ(reader->ParseFile(0), 0);
    EXPECT_EQ(reader->SkipRows(0), 0);
    EXPECT_EQ(reader->SkipRows(-3), 0);
    // Leaves 480 - 470 = 10 rows, fewer than the 32 a read may deliver. Had the skip of -3 moved
    // back, 13 would remain and the untouched row checked below would be overwritten.
    ASSERT_EQ(reader->SkipRows(470), 0);
    std::vector<uint32_t> rows(size_t(640) * 32, 0x12345678u);
    ASSERT_EQ(reader->ReadRows(reinterpret_cast<char*>(rows.data()), 640 * 4), 0);
    EXPECT_EQ(reader->NextScanLine(), 480);
    EXPECT_EQ(rows[size_t(640) * 10], 0x12345678u) << "ten rows delivered, not more";
    EXPECT_NE(rows[size_t(640) * 9], 0x12345678u);
    EXPECT_EQ(reader->ReadRows(reinterpret_cast<char*>(rows.data()), 640 * 4), 0);
    EXPECT_EQ(reader->NextScanLine(), 480);
    EXPECT_EQ(reader->SkipRows(5), 0);
    EXPECT_EQ(reader->NextScanLine(), 480);
    // A null buffer is refused even at the end of the page, where a read with a real buffer
    // returns 0.
    EXPECT_EQ(reader->ReadRows(nullptr, 640 * 4), kUlvraErrUnexpectedStatus);
}

TEST_F(ShowPageReaderTest, DamagedPagesGiveAnErrorOrLeaveOutWhatCannotBeRead)
{
    const struct {
        const char* name;
        // A negative entry stands for any nonzero error; the others must match exactly.
        long result;
    } cases[] = {
        {"element_count_1001.shp", kUlvraErrInvalidFormat},
        {"element_count_huge.shp", kUlvraErrInvalidFormat},
        {"index_stream_shorter_than_count.shp", -1},  // the stack's error
        {"index_stream_empty.shp", -1},
        {"page_header_short.shp", kUlvraErrInvalidFormat},
        {"element_entry_short.shp", 0},  // the one element that reads is drawn
    };
    for (const auto& c : cases) {
        // With 16 rows a read, a page that parses takes 480 / 16 = 30 reads to drain.
        auto reader = Reader(Input(std::string("malformed/") + c.name), 16);
        const long err = reader->ParseFile(0);
        if (c.result < 0)
            EXPECT_NE(err, 0) << c.name;
        else
            EXPECT_EQ(err, c.result) << c.name;
        if (err == 0)
            ReadAll(*reader);
    }
    // Not a page at all: told, and an error.
    auto reader = Reader(CFileSp(dir.File("none.shp").c_str()), 16);
    EXPECT_NE(reader->ParseFile(0), 0);
}


// The element count at its limit and one past: the same 1001 index words,
// counted as 1000 (every one of them read and drawn) and as 1001 (refused
// at the count, before any element).
TEST_F(ShowPageReaderTest, TheElementCountAtItsLimitAndOnePast)
{
    const Bytes past = ReadBytes(InputDir("pagereader") / "malformed" / "element_count_1001.shp");
    // The count 1001 as stored, high byte first: 0x03E9 is 3 * 256 + 233. The last match in the
    // file is the one taken.
    const unsigned char count1001[4] = {0, 0, 0x03, 0xE9};
    auto at = std::find_end(past.begin(), past.end(), count1001, count1001 + 4);
    ASSERT_NE(at, past.end());
    Bytes limit = past;
    // Changing the lowest byte from 0xE9 to 0xE8 makes the count 1000 and leaves the rest of the
    // file as it was.
    limit[size_t(at - past.begin()) + 3] = 0xE8;
    WriteBytes(dir.File("elements_1000.shp"), limit);

    auto refused = Reader(Input("malformed/element_count_1001.shp"), 480);
    EXPECT_EQ(refused->ParseFile(0), kUlvraErrInvalidFormat);
    auto taken = Reader(CFileSp(dir.File("elements_1000.shp").c_str()), 480);
    ASSERT_EQ(taken->ParseFile(0), 0);
    long calls = 0;
    const std::vector<uint32_t> pixels = ReadAll(*taken, &calls);
    EXPECT_EQ(calls, 1);
    // The drawn page must not itself contain the fill value, or a delivered pixel would count as
    // missing.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xDEADBEEFu), 0) << "every row delivered";
}

using PageLinkTest = DocumentTest;

TEST_F(PageLinkTest, ALinkToAPageLoadsThroughTheReaderAndMakesALayoutPage)
{
    // The link manager has to be up before a link can be acquired from it.
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    CImLink* link = nullptr;
    CFileSp spec = SpecOf(InputDir("pagereader") / "two_texts.shp");
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
    CImage* image = nullptr;
    ASSERT_EQ(LoadLinkImage(image, link), 0);
    // The loaded image belongs to the caller from here on.
    std::unique_ptr<CImage> owned(image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 640u);
    EXPECT_EQ(image->Height(), 480u);

    // The show builder's maker: the link's file read at the screen size.
    const long screen[2] = {320, 240};
    std::unique_ptr<CPage> page(MakeLayoutPage(link, "Cut", 0.75f, screen));
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->TransitionName(), "Cut");
    EXPECT_EQ(page->speed, 0.75f);
    EXPECT_TRUE(page->PlaysItself());
    ASSERT_EQ(page->Prepare(), 0);
    // The cast is unchecked and relies on the maker returning a CLayoutPage; a maker that returns
    // another page type would break the calls below.
    auto* layout = static_cast<CLayoutPage*>(page.get());
    EXPECT_EQ(layout->ElementCount(), 2u);
    // The width follows the screen passed to the maker, 320, whereas the image loaded from the
    // same link was 640 wide.
    EXPECT_EQ(layout->Width(), 320);
    // Without a link there is no page, and the maker answers null instead of an empty one.
    EXPECT_EQ(MakeLayoutPage(nullptr, "", 0.5f, screen), nullptr);
}

}  // namespace
}  // namespace orvane::test
