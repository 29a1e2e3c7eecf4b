// The print preview on the main canvas over a show of pictures: the
// sheet's proportions, the grids and pages with their counter and paging
// buttons, the pictures and captions composed on the paper, a picture that
// is gone, the keys, and printing with the dialog run once.
#include "dialogs/CPrintPreview.h"

#include "../document/ShowOnCanvasSupport.h"

#include "PdfPages.h"
#include "PrintScript.h"

#include "document/CSeqElement.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CReceiverData.h>
#include <imaging/CImage.h>
#include <links/CImLink.h>

#include <filesystem>
#include <memory>

namespace orvane::test {
namespace {

// Runs the print preview on a canvas with a scripted printer and scripted dialogs, over shows
// built from small picture files. SetUp installs the dialog hook, makes the panel from the
// application's resources and hands it to the preview; TearDown drops the preview before the panel
// it works on. Message boxes are recorded and answered with OK, while other dialogs go to the
// script, whose counters tell the tests how often each kind ran. Buttons, keys and the page
// counter are driven through the elements' own procedures, and the composed page is checked by
// reading pixels from the paper's image.
class PrintPreviewTest : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so the failure is
        // asked for here before anything relies on its canvas.
        if (HasFatalFailure())
            return;
        Win32SetDialogScript(&Dialogs, this);
        script.printer = "Preview Printer";
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, CResourceEnv::ApplicationEnv(), "printPreview"), 0);
        ASSERT_EQ(MainRoot()->AddDescendent(made, 50), 0);
        // The member is set only once the panel hangs in the tree. If an earlier step fails it
        // stays null, and TearDown has nothing to destroy.
        element = made;
        preview = std::make_unique<CPrintPreview>();
        ASSERT_EQ(preview->Setup(element, 0), 0);
        EXPECT_FALSE(preview->IsShown());
    }
    void TearDown() override
    {
        // The preview was set up with the panel's pointer, so it goes before the panel does.
        preview.reset();
        if (element && element->Parent())
            element->Parent()->DestroyDescendent(element, 1, 0);
        ShowOnCanvas::TearDown();
    }
    static void Dialogs(Win32DialogRequest* request, void* self)
    {
        auto* t = static_cast<PrintPreviewTest*>(self);
        if (request->kind == kWin32MessageBox) {
            // A std::string cannot be built from a null pointer, so a box without text is recorded
            // as an empty message.
            t->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        SPrintScript::Answer(request, &t->script);
    }
    // n slides, picture i of 40 x 30 in its own colour, pasted in order.
    void AddSlides(int n)
    {
        for (int i = 0; i < n; ++i) {
            const auto path = dir.Path() / ("slide" + std::to_string(i) + ".bmp");
            // The first colour part tells the slides apart: slide 4 gets 80, which the page test
            // looks for in the pixel. From i = 13 on the product passes 255 and wraps.
            WritePicture(path, 40, 30, uint8_t(20 * i), 40, 200);
            files.push_back(path);
            CSeqElement source;
            source.SetPicture(LinkTo(path), nullptr);
            ASSERT_EQ(show->PasteSlide(&source), 0);
        }
    }
    CImElement* Button(const char* name) const { return dynamic_cast<CImElement*>(element->FindByPathName(name)); }
    void Press(const char* name)
    {
        CImElement* button = Button(name);
        ASSERT_NE(button, nullptr) << name;
        CElement* hit = nullptr;
        ASSERT_NE(button->ButtonProc(), nullptr) << name;
        button->ButtonProc()(button, &hit, C2iVector(2, 2), nullptr);
        EXPECT_EQ(hit, button) << name;
    }
    // What the page counter says after its heartbeat.
    std::string Counter()
    {
        auto* counter = dynamic_cast<CTxElement*>(element->FindByPathName("subOfTotal"));
        // The "?" matches no expected count, so a missing counter or heartbeat shows up as a
        // failed comparison and not as a crash.
        if (!counter || !counter->HeartbeatProc())
            return "?";
        counter->HeartbeatProc()(counter, C2iVector(0, 0));
        return counter->Text();
    }
    bool Shown(const char* name) const { return element->FindByPathName(name)->Shown(); }
    uint32_t PaperAt(long x, long y) const
    {
        CImage* image = preview->Paper()->Image();
        const CiRect all = image->TotalArea();
        // The navigator covers the whole image and stays in scope until the pixel is copied out.
        // The caller keeps x and y inside the image; the word returned has the opacity in its top
        // byte.
        CImNavigator hold(image, &all, 0, 0, nullptr);
        return hold.View().Words(static_cast<unsigned long>(y))[x];
    }
    long Key(unsigned long key)
    {
        CReceiverData data;
        data.SetMessage0(key);
        CElement* hit = nullptr;
        // The key counts as taken only if the procedure names the panel itself as the element hit.
        // With hit left null the result is 0, meaning the key passes on.
        element->KeyProc()(element, &hit, &data);
        return hit == element ? 1 : 0;
    }

    // The printable rectangle covers the whole 300 x 400 page, so the sheet's expected sizes
    // follow from the proportion 3 to 4.
    CTestPrinterScope printer{"Preview Printer", 72, 300, 400, RECT{0, 0, 300, 400}};
    SPrintScript script;
    CElement* element = nullptr;
    std::unique_ptr<CPrintPreview> preview;
    std::vector<std::filesystem::path> files;
};

TEST_F(PrintPreviewTest, GridsPagesAndTheCounterFollowTheButtons)
{
    AddSlides(5);
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_EQ(script.printDialogs, 1);
    ASSERT_TRUE(preview->IsShown());
    EXPECT_EQ(Counter(), "1 of 5");
    // Each row starts from the state the row before it left, so the rows cannot be reordered. Five
    // slides fill a 2x2 page and leave one for a second page, while 3x3 holds them all on one.
    // Switching names or numbers on page 2 leads back to page 1, and "back" on page 1 stays there.
    struct Step {
        const char* press;
        long grid, page, pages;
        bool back, forward, names, numbers;
        const char* counter;
    } steps[] = {
        {"2x2", 2, 1, 2, false, true, true, true, "1 of 2"},
        {"forward", 2, 2, 2, true, false, true, true, "2 of 2"},
        {"forward", 2, 2, 2, true, false, true, true, "2 of 2"},  // no page after the last
        {"filenames", 2, 1, 2, false, true, false, true, "1 of 2"},
        {"forward", 2, 2, 2, true, false, false, true, "2 of 2"},
        {"transitions", 2, 1, 2, false, true, false, false, "1 of 2"},
        {"forward", 2, 2, 2, true, false, false, false, "2 of 2"},
        {"3x3", 3, 1, 1, false, false, false, false, "1 of 1"},
        {"back", 3, 1, 1, false, false, false, false, "1 of 1"},
        {"filenames", 3, 1, 1, false, false, true, false, "1 of 1"},
        {"transitions", 3, 1, 1, false, false, true, true, "1 of 1"},
    };
    for (const Step& s : steps) {
        Press(s.press);
        EXPECT_EQ(preview->Grid(), s.grid) << s.press;
        EXPECT_EQ(preview->CurrentPage(), s.page) << s.press;
        EXPECT_EQ(preview->PageCount(), s.pages) << s.press;
        EXPECT_EQ(Shown("back"), s.back) << s.press;
        EXPECT_EQ(Shown("forward"), s.forward) << s.press;
        EXPECT_EQ(preview->NamesOn(), s.names) << s.press;
        EXPECT_EQ(preview->NumbersOn(), s.numbers) << s.press;
        EXPECT_EQ(Counter(), s.counter) << s.press;
    }
    // The grid buttons show which grid is chosen.
    for (const char* name : {"1x1", "2x2", "4x4"})
        EXPECT_EQ(Button(name)->IxImage()->Index(), 0) << name;
    EXPECT_EQ(Button("3x3")->IxImage()->Index(), 1);
}

TEST_F(PrintPreviewTest, TheSheetTakesThePrintablePagesProportions)
{
    AddSlides(1);
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    // A panel 1024 wide: the longer side is 512, the page 300 x 400.
    const CiRect sheet = preview->Container()->Location();
    // The height is the longer side here, so the width is 300 / 400 x 512 = 384.
    EXPECT_EQ(sheet.Width(), 384);
    EXPECT_EQ(sheet.Height(), 512);
    EXPECT_FALSE(preview->Landscape());
    const CiRect parent = element->Location();
    // Halving odd sizes drops a half pixel on either side, hence the tolerance of 1.
    EXPECT_NEAR(sheet.left + sheet.Width() / 2, parent.Width() / 2, 1);
    EXPECT_NEAR(sheet.top + sheet.Height() / 2, parent.Height() / 2, 1);
    // The paper's image is the paper element's size.
    EXPECT_EQ(long(preview->Paper()->Image()->Width()), preview->Paper()->Location().Width());
    EXPECT_EQ(long(preview->Paper()->Image()->Height()), preview->Paper()->Location().Height());

    ASSERT_EQ(preview->LayOutPaper(0), 0);
    EXPECT_TRUE(preview->Landscape());
    EXPECT_EQ(preview->Container()->Location().Width(), 512);
    // The exact value is 682.67 and the fraction is dropped. The width is now the side held at
    // 512, so the height grows beyond it.
    EXPECT_EQ(preview->Container()->Location().Height(), 682);  // 400 / 300 x 512
}

TEST_F(PrintPreviewTest, ThePageShowsItsPicturesFittedAndCaptionedOnClearPaper)
{
    AddSlides(5);
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    Press("2x2");
    Press("forward");
    ASSERT_EQ(preview->CurrentPage(), 2);
    CImage* image = preview->Paper()->Image();
    const long w = long(image->Width()), h = long(image->Height());
    const long cw = std::lround(double(w) / 2), ch = std::lround(double(h) / 2);
    // The fifth picture alone, top left: 40 x 30 fitted to the box across.
    const long aw = cw - 64, ah = ch - 48;
    // The box is the cell less 64 across and 48 down. The picture takes the box's full width, and
    // its height follows as three quarters of that.
    const long fittedHeight = std::lround(double(aw) * 30.0 / 40.0);
    // The checks below need the width to be the limit: only then is there clear paper between the
    // box's top and the picture.
    ASSERT_LT(fittedHeight, ah);
    const long top = (ah - fittedHeight) / 2;
    // The picture's colour, opaque (within the blend's rounding).
    const uint32_t centre = PaperAt(cw / 2, top + fittedHeight / 2);
    // From the top byte down these are opacity, red, green and blue; the red of 80 is 20 x 4,
    // which marks the fifth slide.
    for (auto [shift, want] : {std::pair{24, 255}, {16, 80}, {8, 40}, {0, 200}})
        EXPECT_NEAR(int((centre >> shift) & 0xFF), want, 2) << shift;
    EXPECT_EQ(PaperAt(cw / 2, top > 2 ? top - 2 : 0) >> 24, 0u) << "above the picture the paper is clear";
    EXPECT_EQ(PaperAt(cw + cw / 2, ch / 2), 0x00FFFFFFu) << "the other cells are empty";
    EXPECT_EQ(PaperAt(cw / 2, ch + ch / 2), 0x00FFFFFFu);
    // The caption: opaque ink in the band below the picture, nothing else.
    long ink = 0;
    // The band is the lowest 48 rows of the first cell, the part the picture's box leaves free.
    // Counting only nearly opaque pixels keeps the soft edges of letters out of the sum.
    for (long y = ch - 48; y < ch; ++y)
        for (long x = 0; x < cw; ++x)
            ink += (PaperAt(x, y) >> 24) >= 0xF0 ? 1 : 0;
    EXPECT_GT(ink, 20);
    // Names are indexed by the slide's place in the show, not by its cell on the page: the fifth
    // slide is 4 although it sits in the first cell.
    EXPECT_STREQ(preview->Name(4), "slide4.bmp");
}

TEST_F(PrintPreviewTest, APictureWithoutANameIsNamedByThePanelsText)
{
    AddSlides(2);
    (*show->Sequence())[1]->ImLink()->SetImageName("");
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_STREQ(preview->Name(0), "slide0.bmp");
    EXPECT_STREQ(preview->Name(1), "Untitled");
}

TEST_F(PrintPreviewTest, APictureThatIsGoneIsToldAndThePreviewCloses)
{
    AddSlides(2);
    // The files go only after the slides were pasted, so the show still counts two pictures and
    // the loss comes to light when the preview composes its page.
    std::filesystem::remove(files[1]);
    std::filesystem::remove(files[0]);
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_FALSE(preview->IsShown());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "A picture of the show could not be found.");
}

TEST_F(PrintPreviewTest, EnterPrintsOnlyWhileShownAndEscapeCloses)
{
    ORVANE_NEED_PDF_TOOLS();
    AddSlides(3);
    EXPECT_EQ(Key(13), 0) << "hidden: the key passes on";
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_EQ(Key(65), 0);
    const auto pdf = dir.Path() / "accepted.pdf";
    // The answer for the file dialog has to be queued before the key, because Enter prints within
    // the call.
    script.files.push_back(pdf.string());
    EXPECT_EQ(Key(13), 1);
    EXPECT_FALSE(preview->IsShown());
    EXPECT_EQ(script.printDialogs, 1) << "the dialog ran before the preview only";
    EXPECT_EQ(PdfPageCount(pdf), 3);

    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_EQ(Key(27), 1);
    EXPECT_FALSE(preview->IsShown());
    EXPECT_EQ(script.fileDialogs, 1) << "a cancel prints nothing";
}

TEST_F(PrintPreviewTest, PrintingWithoutThePreviewRunsTheDialogOnce)
{
    ORVANE_NEED_PDF_TOOLS();
    AddSlides(2);
    // No printer yet: the dialog here, not again in the grid printer.
    const auto first = dir.Path() / "all.pdf";
    script.files.push_back(first.string());
    // -1 stands for the whole show, so both slides end up in the file; an index, as in the call
    // further down, prints that slide alone.
    EXPECT_EQ(preview->Print(-1, 0), 0);
    EXPECT_EQ(script.printDialogs, 1);
    EXPECT_EQ(PdfPageCount(first), 2);
    // A printer prepared: the grid printer runs the dialog.
    const auto second = dir.Path() / "one.pdf";
    script.files.push_back(second.string());
    EXPECT_EQ(preview->Print(1, 0), 0);
    EXPECT_EQ(script.printDialogs, 2);
    EXPECT_EQ(PdfPageCount(second), 1);
    // An index outside the show prints nothing.
    EXPECT_EQ(preview->Print(1000, 0), 16);
    // The count stays at 2, so the index is refused before any dialog runs.
    EXPECT_EQ(script.printDialogs, 2);
}

TEST_F(PrintPreviewTest, AShowWithoutPicturesShowsNothing)
{
    // An empty show is not an error: the call returns 0 and the preview simply stays hidden, as it
    // does after a cancelled dialog.
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_FALSE(preview->IsShown());
    script.cancel = true;
    AddSlides(1);
    ASSERT_EQ(preview->Show(1.0f, 0), 0);
    EXPECT_FALSE(preview->IsShown()) << "a cancelled dialog shows nothing";
}

}  // namespace
}  // namespace orvane::test
