// The text fx dialog's colour pickers: while the button is held the colour
// under the pointer is taken, from the picker image inside it or from the
// screen elsewhere; a screen colour is opaque, so that texts drawn in it
// show; the text colour is undone and redone, the background colour drops
// the page's picture.
#include "dialogs/CTextFxDlg.h"

#include "playback/CUITrans.h"
#include "shell/CUndoData.h"

#include "PictureFixtures.h"
#include "TextFxTestSupport.h"

#include <elements/CCoElement.h>
#include <links/CImLink.h>

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kSwatch = 0xFF3366AAu;       // a patch of the screen
constexpr uint32_t kPickerColour = 0x80FF8000u;  // the picker image, half transparent

class TextFxPickersTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        if (HasFatalFailure())
            return;
        CElement* root = app->MainCanvas()->Root();
        // A patch of one colour on the screen, away from the room's elements.
        swatch = new CCoElement(CiRect(400, 560, 440, 620), 1, 1, 0, "swatch");
        swatch->SetFillColor(CImVector(kSwatch), 0);
        ASSERT_EQ(root->AddDescendent(swatch, 0x7FFFFF00), 0);
        // The picker, where the buttons put it, with a picture of its own.
        picker = new CImElement(CiRect(0, 0, 40, 40), 0, 1, 0, "picker");
        ASSERT_EQ(root->AddDescendent(picker, 0x7FFFFF01), 0);
        CImage* colours = Picture(40, 40, [](unsigned long, unsigned long) { return kPickerColour; }).release();
        ASSERT_EQ(picker->SetImage(colours, 0, 0, 1, 1, 0), 0);
        button = new CElement(CiRect(300, 100, 320, 160), 1, 1, 0, "font color select");
        ASSERT_EQ(root->AddDescendent(button, 10), 0);
        split = new CCoElement(CiRect(0, 0, 10, 10), 0, 1, 0, "current color split");
        ASSERT_EQ(root->AddDescendent(split, 10), 0);
        // The current colour's patch, on a black ground.
        auto* ground = new CCoElement(CiRect(10, 500, 30, 540), 1, 1, 0, "ground");
        ground->SetFillColor(CImVector(0xFF000000u), 0);
        ASSERT_EQ(root->AddDescendent(ground, 0x7FFFFF02), 0);
        current = new CCoElement(CiRect(0, 0, 20, 40), 1, 1, 0, "current color");
        ASSERT_EQ(ground->AddDescendent(current, 1), 0);
        root->Invalidated(1);
        dialog->pickerButton = picker;
        dialog->fontColorSelect = button;
        dialog->backgroundColorButton = button;
        dialog->currentColorSplit = split;
        dialog->currentColor = current;
        SetUITransitionsOn(false);
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        text = Make("Colour", CTextInfo::kLeft);
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(dialog->EndTextEdit(), 0);
        ASSERT_EQ(dialog->SetTextSelected(ElementOf(text), 1), 0);
        ASSERT_EQ(dialog->EndTextEdit(), 0);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        if (CUndoData* record = CTextFxDlg::UndoRecord())
            DropUndoAction(*record, 0);
        SetUITransitionsOn(true);
        TextFxTest::TearDown();
    }

    // The button held at a desktop point; while the picker polls, the
    // pointer goes to each point in turn, then the button comes up.
    struct Path {
        std::vector<C2iVector> points;
        size_t next = 0;
        int wait = 0;
    };
    static void Hook(void* self)
    {
        auto* path = static_cast<Path*>(self);
        if (path->wait-- > 0)
            return;
        path->wait = 4;
        if (path->next < path->points.size()) {
            const C2iVector& p = path->points[path->next++];
            Win32InjectMouseMove(int(p.x), int(p.y));
        } else if (path->next == path->points.size()) {
            ++path->next;
            Win32InjectMouseButton(0, FALSE);
        }
    }
    void Hold(Path& path)
    {
        Win32InjectMouseMove(1, 1);
        Win32InjectMouseButton(0, TRUE);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
        }
        Win32SetInputHook(&Hook, &path);
    }
    // The text's pixels near a colour.
    long Near(uint32_t colour)
    {
        long n = 0;
        for (uint32_t p : Rendered(ElementOf(text), 1)) {
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= 8;
            n += near ? 1 : 0;
        }
        return n;
    }
    static CUndoData& Undo() { return *CTextFxDlg::UndoRecord(); }

    CCoElement* swatch = nullptr;
    CImElement* picker = nullptr;
    CElement* button = nullptr;
    CCoElement* split = nullptr;
    CCoElement* current = nullptr;
    CTxElem* text = nullptr;
};

TEST_F(TextFxPickersTest, AColourFromTheScreenIsOpaqueAndTheTextShowsIt)
{
    // The swatch through the screen's pixels, its alpha the screen's none.
    HDC screen = GetWindowDC(nullptr);
    const COLORREF seen = GetPixel(screen, 590, 420);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(seen, RGB(0x33, 0x66, 0xAA));

    const uint32_t before = static_cast<uint32_t>(text->Text()->Style()->colour);
    Path path{{C2iVector(590, 420)}};
    Hold(path);
    ASSERT_EQ(dialog->PickTextColour(), 0);
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(dialog->textStyle->colour, kSwatch);
    EXPECT_EQ(text->Text()->Style()->colour, kSwatch);
    EXPECT_EQ(dialog->pickedColour, nullptr);
    EXPECT_FALSE(picker->Shown());
    EXPECT_FALSE(split->Shown());
    EXPECT_GT(Near(kSwatch), 20) << "the text is drawn in the colour taken";
    // The current colour's patch shows it too: a colour without alpha would
    // leave it empty.
    app->MainCanvas()->Root()->Invalidated(1);
    HDC again = GetWindowDC(nullptr);
    EXPECT_EQ(GetPixel(again, 510, 20), RGB(0x33, 0x66, 0xAA));
    ReleaseDC(nullptr, again);

    EXPECT_EQ(Undo().type, CTextFxDlg::kUndoColour);
    UndoAction(Undo());
    EXPECT_EQ(text->Text()->Style()->colour, before);
    EXPECT_EQ(Near(kSwatch), 0);
    RedoAction(Undo());
    EXPECT_EQ(text->Text()->Style()->colour, kSwatch);
}

TEST_F(TextFxPickersTest, InsideThePickerItsPictureGivesTheColourWithItsAlphaAndItsEdgeIsTheScreens)
{
    // The text picker opens 10 left of and 8 above the button.
    const C2iVector corner = button->LocalToUlvraDesktop(C2iVector(-10, -8));
    Path path{{C2iVector(corner.x + 20, corner.y + 20)}};
    Hold(path);
    ASSERT_EQ(dialog->PickTextColour(), 0);
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(picker->LocalToUlvraDesktop(C2iVector(0, 0)), corner);
    EXPECT_EQ(dialog->textStyle->colour, kPickerColour);

    // On its first column the screen is read (the picker is drawn there).
    const CImVector shown = [&] {
        CImVector c;
        picker->Show(1);
        EXPECT_TRUE(dialog->ColourAt(corner, c));
        picker->Hide(1);
        return c;
    }();
    EXPECT_EQ(shown.Get() >> 24, 0xFFu);
}

TEST_F(TextFxPickersTest, TheBackgroundPickerFillsThePageAndAlwaysDropsItsPicture)
{
    // A press let go at once: the colour stays, the picture goes.
    BmpSpec bmp;
    bmp.width = bmp.height = 4;
    bmp.rowsTopDown.assign(4, Bytes(12, 0x80));
    const std::string file = dir.File("back.bmp");
    WriteBytes(file, BuildBmp(bmp));
    CImLink* made = nullptr;
    CFileSp spec(file.c_str());
    ASSERT_EQ(CImLink::Acquire(made, spec), 0);
    std::unique_ptr<CImLink> link(made);
    dialog->page->SetPictureLink(link.get());
    const uint32_t colour = dialog->page->BackgroundColour().Get();
    Path still{{}};
    Hold(still);
    ASSERT_EQ(dialog->PickBackgroundColour(), 0);
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(dialog->page->PictureLink(), nullptr);
    EXPECT_EQ(dialog->page->BackgroundColour().Get(), colour);

    Path path{{C2iVector(580, 410), C2iVector(590, 420)}};
    Hold(path);
    ASSERT_EQ(dialog->PickBackgroundColour(), 0);
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(dialog->page->BackgroundColour().Get(), kSwatch);
    const std::vector<uint32_t> preview = Pixels(dialog->previewImage->Image());
    EXPECT_EQ(preview[0], kSwatch);
    EXPECT_EQ(preview.back(), kSwatch);
    EXPECT_FALSE(Undo().canUndo) << "a background colour records no undo";
}

}  // namespace
}  // namespace orvane::test
