#include "PrintFixtures.h"

#include "links/COmbrix_SaveImage.h"
#include "services/CPrintImage.h"

#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>
#include <tresk/CMrImage.h>

namespace orvane::test {
namespace {

class CPrintImageTest : public PrintTest {
protected:
    CTestPrinterScope page{"Page Printer", 100, 1000, 800, RECT{0, 0, 1000, 800}};
    void SetUp() override
    {
        PrintTest::SetUp();
        script.printer = "Page Printer";
    }
};

TEST_F(CPrintImageTest, CopiesArePagesOfOneJobAndEveryBandLands)
{
    ORVANE_NEED_PDF_TOOLS();
    // 300 rows: red above, blue below, so that bands out of order would show.
    auto image = Solid(40, 300, 0xFFFF0000u);
    ASSERT_TRUE(image);
    image->SetActiveArea(CiRect(150, 0, 300, 40));
    image->SetIVs(0xFF0000FFul);
    image->ResetActiveArea();
    auto pdf = NextPdf("copies");
    script.copies = "3";
    CPrintImage print;
    ASSERT_EQ(print.PrintDialog(nullptr, 100, 0), 0);
    ASSERT_NE(print.Printer(), nullptr);
    EXPECT_EQ(print.Printer()->NumCopies(), 3);
    ASSERT_EQ(print.Print(image.get(), nullptr, 100), 0);
    EXPECT_EQ(script.fileDialogs, 1);  // one job
    ASSERT_EQ(PdfPageCount(pdf), 3);
    for (int n = 1; n <= 3; ++n) {
        SPdfPage p = RenderPdfPage(pdf, n, 100);
        int box[4];
        p.InkBox(box);
        // Centred, at its own size; the renderer may smooth an edge by a pixel.
        EXPECT_NEAR(box[0], 480, 1) << n;
        EXPECT_NEAR(box[1], 250, 1) << n;
        EXPECT_NEAR(box[2], 520, 1) << n;
        EXPECT_NEAR(box[3], 550, 1) << n;
        EXPECT_EQ(p.At(500, 260), 0xFF0000u) << n;
        EXPECT_EQ(p.At(500, 540), 0x0000FFu) << n;  // the last, short band
    }
}

TEST_F(CPrintImageTest, ACancelledDialogIsNoErrorAtTheEntryPoints)
{
    script.cancel = true;
    CPrintImage print;
    EXPECT_EQ(print.PrintDialog(nullptr, 72, 0), kUlvraErrCancelled);
    EXPECT_EQ(print.Printer(), nullptr);
    auto image = Solid(4, 4, 0xFFFF0000u);
    EXPECT_EQ(COmbrix_PrintImage::PrintDialogAndPrintCImage(image.get(), 72, 1), 0);
    // Print without a printer runs the dialog itself: cancelled again.
    EXPECT_EQ(print.Print(image.get(), nullptr, 72), kUlvraErrCancelled);
    EXPECT_EQ(script.printDialogs, 3);
    EXPECT_EQ(script.fileDialogs, 0);
    EXPECT_EQ(print.Print(nullptr, nullptr, 72), kUlvraErrInvalidParameter);  // no picture is no success
}

// The dialogs the mail path shows, the print script answering the rest.
struct SMailWatch {
    SPrintScript* print = nullptr;
    std::vector<std::string> messages;
    static void Answer(Win32DialogRequest* r, void* context)
    {
        auto* self = static_cast<SMailWatch*>(context);
        if (r->kind == kWin32MessageBox) {
            self->messages.emplace_back(r->text ? r->text : "");
            r->button = IDOK;
            return;
        }
        SPrintScript::Answer(r, self->print);
    }
};

TEST_F(CPrintImageTest, WithTheOptionKeyDownThePictureIsMailed)
{
    // No mail system is set up: the mail dialog tells the user so and ends
    // quietly, and no print dialog is shown.
    SMailWatch watch;
    watch.print = &script;
    Win32SetDialogScript(&SMailWatch::Answer, &watch);
    appl->option = true;
    auto image = Solid(4, 4, 0xFFFF0000u);
    CPrintImage print;
    appl->option = false;  // what counts is the key when the object was made
    EXPECT_EQ(print.PrintDialog(nullptr, 72, 0), 0);
    EXPECT_EQ(print.Printer(), nullptr);
    EXPECT_EQ(print.Print(image.get(), nullptr, 72), 0);

    appl->option = true;
    CMrImage tiled(CImCreation(appl->spool, 8, 8), 8);
    CPrintMrImage printMr;
    EXPECT_EQ(printMr.PrintDialog(nullptr, 72, 0), 0);
    EXPECT_EQ(printMr.Print(&tiled, nullptr, 72), 0);
    EXPECT_EQ(script.printDialogs, 0);
    const std::string told = "Mail cannot be sent from this computer because no mail system is set up.";
    EXPECT_EQ(watch.messages, (std::vector<std::string>{told, told}));
    Win32SetDialogScript(&SPrintScript::Answer, &script);
}

TEST_F(CPrintImageTest, ATiledPictureIsCopiedBandByBandAndKeepsItsAreas)
{
    ORVANE_NEED_PDF_TOOLS();
    CMrImage tiled(CImCreation(appl->spool, 60, 300), 32);
    ASSERT_TRUE(tiled.IsValid());
    auto green = Solid(60, 300, 0xFF00FF00u);
    ASSERT_TRUE(tiled.CopyIVsFrom(green.get(), 1));
    // Print the area of rows 20..290, columns 10..50.
    const CiRect area(20, 10, 290, 50);
    ASSERT_TRUE(tiled.SetActiveArea(area));
    tiled.SetLogicalOrigin(C2iVector(0, 0));
    auto pdf = NextPdf("tiled");
    CPrintMrImage print;
    ASSERT_EQ(print.PrintDialog(nullptr, 100, 0), 0);
    ASSERT_EQ(print.Print(&tiled, nullptr, 100), 0);
    EXPECT_EQ(tiled.ActiveArea(), area);
    EXPECT_EQ(tiled.LogicalOrigin(), C2iVector(0, 0));
    SPdfPage p = RenderPdfPage(pdf, 1, 100);
    int box[4];
    p.InkBox(box);
    EXPECT_NEAR(box[2] - box[0], 40, 1);
    EXPECT_NEAR(box[3] - box[1], 270, 1);
    EXPECT_EQ(p.At(500, 400), 0x00FF00u);
}

}  // namespace
}  // namespace orvane::test
