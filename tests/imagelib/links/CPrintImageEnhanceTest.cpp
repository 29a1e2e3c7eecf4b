/*
 * Prints tables of linked pictures as a grid through CPrintImageEnhance::PrintImages to a scripted
 * 300 by 300 printer, then renders the resulting PDF pages and measures where the ink fell. A test
 * fills the table, queues its output names with NextPdf, calls Print, and only then reads pages
 * back, since the names must be waiting when the jobs start. The fixture's table, links and print
 * object are shared by the helpers and rebuilt for each test. The remaining tests check the grid
 * record's defaults, the aspect ratio arithmetic and the matrix turns directly, without printing.
 */
#include "PrintFixtures.h"

#include "services/CImFlip.h"
#include "services/CPrintImage.h"
#include "links/CPrintImageEnhance.h"

#include <elements/CTxElement.h>
#include <foundation/CDynTable.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// 300 by 300 at 72 dpi: composition pixels are device pixels.
class GridTest : public PrintTest {
protected:
    // The name has to be the one SetUp gives script.printer. With 72 dpi and no margins, a 3 x 3
    // grid has cells of exactly 100 pixels, on which the expected boxes below rest.
    CTestPrinterScope grid{"Grid Printer", 72, 300, 300, RECT{0, 0, 300, 300}};

    void SetUp() override
    {
        PrintTest::SetUp();
        print = std::make_unique<CPrintImage>();
        script.printer = "Grid Printer";
        // The table lives in the application's spool, so it can be made only after
        // PrintTest::SetUp and must be gone before PrintTest::TearDown.
        table.reset(new CSpoolDynTable<CImLink*>(CSdtCreation<CImLink*>(appl->spool, CDynParms(64, 64, 1.0f)),
                                                 CSdtParms<CImLink*>()));
        ASSERT_TRUE(table->IsValid());
    }
    void TearDown() override
    {
        // The order matters: the print object goes first, then the links, then the table that
        // lists them, and last the base fixture with the pools they stand on.
        print.reset();
        for (CImLink* link : owned)
            delete link;
        table.reset();
        PrintTest::TearDown();
    }
    void Add(CImLink* link)
    {
        // The link is recorded as owned before it is appended, so TearDown frees it even if Append
        // fails. A failed ASSERT here leaves only this helper, not the calling test.
        owned.push_back(link);
        ASSERT_TRUE(table->Append(&link, 1));
    }
    void AddPictures(int n, int width, int height)
    {
        // Names go on from the number of links already owned, starting at p0, so p12 is the
        // thirteenth picture. Tests that reach for a picture's file by name depend on this.
        for (int i = 0; i < n; ++i)
            Add(SolidLink("p" + std::to_string(owned.size()), width, height, 0, 0, 255));
    }
    // A grid print with the dialog run, 3 x 3, borders 10 and 10.
    long Print(long perRow = 3, long perColumn = 3, long hBorder = 10, long vBorder = 10, unsigned char withText = 0,
               unsigned char multiLine = 0, CTxElement* textTemplate = nullptr, CDynTable<char*>* texts = nullptr,
               CDynTable<C22Matrix>* matrices = nullptr)
    {
        // The 72 matches the printer's resolution and the background is opaque white, so the blank
        // parts of a page do not count as ink. The arguments are positional and several are plain
        // numbers, so a change to the signature could shift them without a compile error.
        return CPrintImageEnhance::PrintImages(print.get(), table.get(), notFound, 0, CImVector(0xFFFFFFFFu), perRow,
                                               perColumn, hBorder, vBorder, withText, multiLine, textTemplate, texts,
                                               nullptr, 72, 0, 1.0f, 0, 1, matrices);
    }
    // Within a pixel: the renderer may smooth an edge into its neighbour.
    static void ExpectBox(const std::vector<int>& got, const std::vector<int>& want)
    {
        // The size is checked first because the loop indexes both vectors up to 3.
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1) << "edge " << i;
    }
    static std::vector<int> Box(const SPdfPage& page, int x0, int y0, int x1, int y1)
    {
        // The edges come back as left, top, right, bottom in page coordinates, not relative to the
        // searched area. A negative left edge means that the area holds no ink, which is how tests
        // check for empty cells.
        int b[4];
        page.InkBox(b, x0, y0, x1, y1);
        return {b[0], b[1], b[2], b[3]};
    }

    std::unique_ptr<CSpoolDynTable<CImLink*>> table;
    std::vector<CImLink*> owned;
    std::unique_ptr<CPrintImage> print;  // made and freed while the pools stand
    char notFound[32] = "Not found";
};

TEST_F(GridTest, TenPicturesOnThreeByThreeTakeTwoPages)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(10, 40, 40);
    auto pdf = NextPdf("ten");
    // Nine cells to a page put pictures p0 to p8 on the first page and p9 on the second. The ninth
    // sits in the last cell, whose box starts at its top edge: 20 rows stay free below it for a
    // caption.
    ASSERT_EQ(Print(), 0);
    ASSERT_EQ(PdfPageCount(pdf), 2);
    SPdfPage first = RenderPdfPage(pdf, 1, 72);
    // Cells of 100: pictures enlarged to the 80 x 80 box, 10 in from the side.
    ExpectBox(Box(first, 200, 200, 300, 300), {210, 200, 290, 280});
    SPdfPage second = RenderPdfPage(pdf, 2, 72);
    ExpectBox(Box(second, 0, 0, 300, 300), {10, 0, 90, 80});  // the tenth alone, top left
}

TEST_F(GridTest, WideAndTallPicturesFillTheirBoxAcrossOrDown)
{
    ORVANE_NEED_PDF_TOOLS();
    Add(SolidLink("wide", 40, 20, 255, 0, 0));  // 80 x 40, centred down the box
    Add(SolidLink("tall", 20, 40, 0, 128, 0));  // 40 x 80, centred across the cell
    Add(SolidLink("odd", 30, 7, 0, 0, 0));      // 80 x round(18.67) = 19
    auto pdf = NextPdf("fits");
    ASSERT_EQ(Print(), 0);
    SPdfPage page = RenderPdfPage(pdf, 1, 72);
    // The offsets are half of what the 80 x 80 box has left: (80 - 40) / 2 = 20 down for the wide
    // one, 100 + 10 + 20 = 130 across for the tall one, and (80 - 19) / 2 = 30.5, taken as 30, for
    // the odd one.
    ExpectBox(Box(page, 0, 0, 100, 100), {10, 20, 90, 60});
    ExpectBox(Box(page, 100, 0, 200, 100), {130, 0, 170, 80});
    ExpectBox(Box(page, 200, 0, 300, 100), {210, 30, 290, 49});
    EXPECT_EQ(page.At(50, 40), 0xFF0000u);
}

TEST_F(GridTest, AGridIsCutToTenAcross)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(20, 10, 10);
    auto pdf = NextPdf("cut");
    // Twelve across would also fit twenty pictures on one page, so the page count alone proves
    // nothing about the cut. The boxes do: cells are 300 / 10 = 30 wide rather than 25, and the
    // pictures start (140 - 20) / 2 = 60 down.
    ASSERT_EQ(Print(12, 2, 5, 5), 0);
    ASSERT_EQ(PdfPageCount(pdf), 1);  // 10 x 2 cells hold all twenty
    SPdfPage page = RenderPdfPage(pdf, 1, 72);
    // Cells of 30 x 150: boxes of 20 x 140, the pictures 20 x 20 in them.
    ExpectBox(Box(page, 270, 0, 300, 150), {275, 60, 295, 80});
    ExpectBox(Box(page, 270, 150, 300, 300), {275, 210, 295, 230});
}

TEST_F(GridTest, CaptionsShrinkUntilEveryOneFits)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(2, 40, 40);
    CDynTable<char*> texts(CDynParms(4, 4, 1.0f));
    char shortName[] = "A";
    char longName[] = "A caption far too long for a cell";
    char* names[] = {shortName, longName};
    ASSERT_TRUE(texts.AddItems(&names[0], 1));
    ASSERT_TRUE(texts.AddItems(&names[1], 1));
    // The rectangle is 20 high and 100 wide, the strip from 80 to 100 that a cell leaves under its
    // picture box.
    CTxElement textTemplate(CiRect(0, 0, 20, 100));
    auto pdf = NextPdf("captions");
    ASSERT_EQ(Print(3, 3, 10, 10, 1, 1, &textTemplate, &texts), 0);
    // The print leaves the size it settled on in the caller's template, so it can be read back
    // here. The long caption decides it, as the short one would fit at a larger size.
    const float size = textTemplate.FoStyle().Size();
    EXPECT_LT(size, 20.0f);
    EXPECT_GT(size, 0.0f);
    CFoStyle style = textTemplate.FoStyle();
    // The second caption is measured as it is printed with text and multiple lines on: its number,
    // a return, then the name.
    CiRect b = style.Bounds("2\rA caption far too long for a cell\n", C2Vector(0, 0));
    EXPECT_LE(b.right - b.left, 100);
    EXPECT_LE(b.bottom - b.top, 20);
    style.SetSize(size + 1);
    b = style.Bounds("2\rA caption far too long for a cell\n", C2Vector(0, 0));
    EXPECT_TRUE(b.right - b.left > 100 || b.bottom - b.top > 20);  // the largest size that fits
    SPdfPage page = RenderPdfPage(pdf, 1, 72);
    auto caption = Box(page, 0, 80, 100, 100);
    EXPECT_GE(caption[0], 0);  // drawn in the caption band
    EXPECT_TRUE(Box(page, 200, 80, 300, 100)[0] < 0);  // and only under pictures
}

TEST_F(GridTest, EveryCopyIsAJobOfItsOwn)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(10, 40, 40);
    script.copies = "2";
    // Both names are queued before the one call to Print, because each copy asks for its own file.
    auto first = NextPdf("copy1");
    auto second = NextPdf("copy2");
    ASSERT_EQ(Print(), 0);
    EXPECT_EQ(script.fileDialogs, 2);
    EXPECT_EQ(PdfPageCount(first), 2);
    EXPECT_EQ(PdfPageCount(second), 2);
}

TEST_F(GridTest, CancellingEndsTheJobAfterThePageInHand)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(10, 40, 40);
    script.copies = "2";
    auto pdf = NextPdf("cancelled");
    CTestOmbrixHost::Cancel() = true;
    Win32SetTestClockAutoStep(50);
    // The first of two pages is finished before the cancel takes effect, and the second copy never
    // starts. EXPECT rather than ASSERT lets the test go on to set the clock step back to zero, so
    // later tests do not inherit it.
    EXPECT_EQ(Print(), kUlvraErrCancelled);
    Win32SetTestClockAutoStep(0);
    EXPECT_EQ(script.fileDialogs, 1);  // no second copy
    EXPECT_EQ(PdfPageCount(pdf), 1);
}

TEST_F(GridTest, AMissingPictureDropsTheRestOfEachCopyAndIsReported)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(19, 40, 40);
    // The file goes after its link is made, so the failure arises only while printing. Index 12 is
    // the fourth picture of page 2, the first of its second row: the top row prints, and p18 never
    // gets its third page.
    std::filesystem::remove(out.Path() / "p12.bmp");  // on page 2 of 3
    script.copies = "2";
    auto first = NextPdf("missing1");
    auto second = NextPdf("missing2");
    // The result says the error has already been shown to the user, once for each copy, so a
    // caller need not report it again.
    EXPECT_EQ(Print(), kUlvraErrHandled);
    EXPECT_EQ(appl->errors, (std::vector<std::string>{"Not found", "Not found"}));
    // Page 1 whole, page 2 up to the row of the missing picture.
    for (auto& pdf : {first, second}) {
        ASSERT_EQ(PdfPageCount(pdf), 2);
        SPdfPage page = RenderPdfPage(pdf, 2, 72);
        EXPECT_NEAR(Box(page, 0, 0, 300, 100)[0], 10, 1);
        EXPECT_LT(Box(page, 0, 100, 300, 300)[0], 0);
    }
}

TEST_F(GridTest, BordersThatLeaveNoBoxPrintEmptyCells)
{
    ORVANE_NEED_PDF_TOOLS();
    AddPictures(3, 40, 40);
    auto pdf = NextPdf("borders");
    // Two borders of 60 exceed the cell's 100, leaving a box of -20. That is no error and the page
    // stays blank, whereas a grid of zero across is refused.
    ASSERT_EQ(Print(3, 3, 60, 60), 0);
    SPdfPage page = RenderPdfPage(pdf, 1, 72);
    EXPECT_LT(Box(page, 0, 0, 300, 300)[0], 0);
    EXPECT_EQ(Print(0, 3), kUlvraErrInvalidParameter);
}

TEST_F(GridTest, OrientationTurnsThePictureBeforeItIsFitted)
{
    ORVANE_NEED_PDF_TOOLS();
    Add(SolidLink("wide", 40, 20, 255, 0, 0));
    CDynTable<C22Matrix> matrices(CDynParms(4, 4, 1.0f));
    // Rounding each entry gives 0, 1, -1, 0, the clockwise turn. The 40 x 20 picture becomes 20 x
    // 40 and is then fitted as 40 x 80, from 10 + 20 = 30 to 70 across.
    C22Matrix quarter(0.4f, 0.6f, -1.2f, 0.0f);  // rounds to a quarter turn
    ASSERT_TRUE(matrices.AddItems(&quarter, 1));
    auto pdf = NextPdf("turned");
    ASSERT_EQ(Print(3, 3, 10, 10, 0, 0, nullptr, nullptr, &matrices), 0);
    SPdfPage page = RenderPdfPage(pdf, 1, 72);
    ExpectBox(Box(page, 0, 0, 100, 100), {30, 0, 70, 80});  // now tall
}

TEST_F(GridTest, TheDialogsCancelIsNoError)
{
    AddPictures(1, 4, 4);
    script.cancel = true;
    EXPECT_EQ(Print(), 0);
    EXPECT_EQ(script.fileDialogs, 0);
    // Nothing to print: no dialog at all.
    CSpoolDynTable<CImLink*> empty(CSdtCreation<CImLink*>(appl->spool, CDynParms(4, 4, 1.0f)), CSdtParms<CImLink*>());
    EXPECT_EQ(CPrintImageEnhance::PrintImages(print.get(), &empty, notFound, 0, CImVector(0xFFFFFFFFu), 3, 3, 10, 10, 0,
                                              0, nullptr, nullptr, nullptr, 72, 0, 1.0f, 0, 1, nullptr),
              0);
    // The one dialog counted is that of the cancelled print above; the empty table added none.
    EXPECT_EQ(script.printDialogs, 1);
}

TEST(CPrintGridRecord, DefaultsAndCopies)
{
    CPrintGridRecord r;
    EXPECT_EQ(r.ImLinkList(), nullptr);
    EXPECT_EQ(r.BackgroundColor().Get(), 0xFFFFFFFFu);
    EXPECT_EQ(r.ImagesPerRow(), 3);
    EXPECT_EQ(r.ImagesPerColumn(), 3);
    EXPECT_EQ(r.HorizontalBorder(), 16);
    EXPECT_EQ(r.VerticalBorder(), 12);
    EXPECT_EQ(r.WithText(), 0);
    EXPECT_EQ(r.MultiLine(), 0);
    EXPECT_EQ(r.DPI(), 72);
    // The x of each pair goes to the row count or horizontal border, the y to the column count or
    // vertical border. Unequal values make a swap show up in the copy.
    r.SetImageGrid(C2iVector(4, 5));
    r.SetBorderGrid(C2iVector(7, 8));
    CPrintGridRecord copy(r);
    EXPECT_EQ(copy.ImagesPerRow(), 4);
    EXPECT_EQ(copy.ImagesPerColumn(), 5);
    EXPECT_EQ(copy.HorizontalBorder(), 7);
    EXPECT_EQ(copy.VerticalBorder(), 8);
}

TEST(CPrintImageEnhance, ConstrainAspectRatio)
{
    struct Case {
        int x, y;
        unsigned long a, b;
        int wantX, wantY;
    } cases[] = {
        {400, 400, 4, 3, 400, 300},  // too tall: the height follows the width
        {400, 200, 4, 3, 267, 200},  // too wide: 266.67 rounds up
        {300, 225, 4, 3, 300, 225},  // already so
        {10, 10, 3, 2, 10, 7},       // 6.67
    };
    for (const Case& c : cases) {
        C2iVector size(c.x, c.y);
        // The size is changed in place, and only the side that is too long shrinks: 400 * 3 / 4 =
        // 300, 200 * 4 / 3 = 266.67 to 267, and 10 * 2 / 3 = 6.67 to 7.
        CPrintImageEnhance::ConstrainAspectRatio(size, c.a, c.b);
        EXPECT_EQ(size, C2iVector(c.wantX, c.wantY)) << c.x << "x" << c.y;
    }
}

TEST_F(GridTest, TheLibrarysTurnsMoveTheTopRowWhereTheMatrixSays)
{
    struct Case {
        C22Matrix m;
        unsigned long width, height;
        long x, y;  // where the top-left red pixel went
    } cases[] = {
        {C22Matrix(0, 1, -1, 0), 2, 3, 1, 0},    // clockwise: the top row is the right column
        {C22Matrix(0, -1, 1, 0), 2, 3, 0, 2},    // counter-clockwise
        {C22Matrix(-1, 0, 0, -1), 3, 2, 2, 1},   // half turn
        {C22Matrix(-1, 0, 0, 1), 3, 2, 2, 0},    // mirror
        {C22Matrix(1, 0, 0, -1), 3, 2, 0, 1},    // top-bottom
        {C22Matrix(1, 0, 0, 1), 3, 2, 0, 0},     // identity
        {C22Matrix(2, 0, 0, 2), 3, 2, 0, 0},     // no turn: left alone
    };
    for (const Case& c : cases) {
        // Each case needs a fresh image, since the turn changes its pixels and may swap its sides.
        auto image = Solid(3, 2, 0xFFFFFFFFu);
        ASSERT_TRUE(image);
        // The active area confines SetIVs to the top-left pixel. It is reset before the turn so
        // that the whole picture takes part.
        image->SetActiveArea(CiRect(0, 0, 1, 1));
        image->SetIVs(0xFFFF0000ul);
        image->ResetActiveArea();
        CImFlip flip;
        // Source and target are the same image, which is what asks for a turn in place instead of
        // a fit.
        ASSERT_EQ(flip.TransformInto(image.get(), image.get(), CImVector(0xFFFFFFFFu), &c.m, nullptr), 0);
        EXPECT_EQ(image->Width(), c.width);
        EXPECT_EQ(image->Height(), c.height);
        std::vector<uint32_t> pixels = GridPixels(*image);
        // The position counts row by row in the turned width: counter-clockwise, pixel 0, 2 of a
        // 2-wide image is 2 * 2 + 0 = 4. If the red is lost or blended, the search ends at 6,
        // which matches no case.
        auto at = std::find(pixels.begin(), pixels.end(), 0xFFFF0000u) - pixels.begin();
        EXPECT_EQ(at, c.y * long(c.width) + c.x) << c.m.m00 << c.m.m01 << c.m.m10 << c.m.m11;
    }
    auto other = Solid(3, 2, 0xFFFFFFFFu);
    auto image = Solid(3, 2, 0xFFFFFFFFu);
    CImFlip flip;
    C22Matrix turn(0, 1, -1, 0);
    // Into another image the picture is fitted, not turned in place.
    EXPECT_EQ(flip.TransformInto(other.get(), image.get(), CImVector(0u), &turn, nullptr), 0);
    EXPECT_EQ(other->Width(), 3u);
    EXPECT_EQ(other->Height(), 2u);
}

}  // namespace
}  // namespace orvane::test
