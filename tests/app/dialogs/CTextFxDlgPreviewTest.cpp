// The text fx dialog's live previews: outlines of the selected texts scaled,
// at a font size, a line spacing or a letter spacing; the flattened page
// they are drawn on and wiped from; and the menus that drive them, opened
// beside their controls.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFontSizeMenu.h"
#include "widgets/CPopUpMenu.h"
#include "shell/DataResourceEnv.h"

#include "TextFxTestSupport.h"
#include "TransitionTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CResourceEnv.h>

#include <win32/Win32.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// The fixture runs the previews against three pictures: the page image, the overlay with the same
// flattened page, and the copy of the page kept in savedPreview. BeginPreview fills all three,
// outlines are then drawn into the page and wiped from the overlay, and EndPreview puts the saved
// copy back. Tests make texts with Placed, select them, and either call the dialog directly or
// open a menu that the fixture owns and that one of the dialog's static pointers refers to.
class TextFxLivePreviewTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-built room.
        if (HasFatalFailure())
            return;
        CResourceEnv* raw = nullptr;
        ASSERT_EQ(LoadDataResourceEnv(kDataFolder, "popupmenu.dat", &raw), 0);
        env.reset(raw);
        dialog->overlayImage = dynamic_cast<CImElement*>(room.Find("central imel overlay"));
        ASSERT_NE(dialog->overlayImage, nullptr);
        // Selecting a text takes it into the text-entry canvas.
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        dialog->elementKeys = 1;
        // The clock is held at a fixed value and does not advance by itself, so time passes for
        // the menus only where a test steps it.
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(0);
    }
    // The order matters. The dialog's menu pointers are static and would outlive the test, so they
    // are cleared before the menus are destroyed. The menus go next because they were built with
    // raw pointers to the dialog, the environment and the root element, and the base class takes
    // down what is left last.
    void TearDown() override
    {
        CTextFxDlg::s_openMenu = 0;
        CTextFxDlg::s_alignMenu = CTextFxDlg::s_styleMenu = CTextFxDlg::s_positionMenu = nullptr;
        CTextFxDlg::s_fontSizeMenu = CTextFxDlg::s_spacingMenu = CTextFxDlg::s_lineSpacingMenu = nullptr;
        CTextFxDlg::s_shadowMenu = nullptr;
        menus.clear();
        sizeMenus.clear();
        dialog.reset();
        env.reset();
        TextFxTest::TearDown();
    }
    CElement* Root() const { return app->MainCanvas()->Root(); }
    CImage* Page() const { return dialog->previewImage->Image(); }
    CImage* Flat() const { return dialog->overlayImage->Image(); }
    // Finds a pixel by row times width plus column: in an image 640 wide, (3, 2) is entry 1283.
    // There is no range check, and an x of -1 lands on the last pixel of the row above, so callers
    // must keep their points inside the image. Each call fetches the pixels of the whole image.
    static uint32_t At(CImage* image, long x, long y)
    {
        return Pixels(image)[size_t(y) * image->Width() + size_t(x)];
    }
    // Compares all 32 bits, so a black pixel with another alpha than kBlack counts as not black.
    // An image without pixels would pass.
    static bool AllBlack(CImage* image)
    {
        const std::vector<uint32_t> p = Pixels(image);
        return std::all_of(p.begin(), p.end(), [](uint32_t v) { return v == kBlack; });
    }
    // Outlines stay in the page image until something wipes them. A test that checks for untouched
    // pixels in several rounds calls this first, or it would see the frames of the round before.
    void BlackPage()
    {
        CSgStSaver whole(Page(), C2iVector(0, 0), 1);
        Page()->SetIVs(kBlack);
    }
    // Gives null when the text could not be made, so callers assert on the result before using it.
    CTxElem* Placed(const char* text, long alignment, long x, long y)
    {
        CTxElem* made = Make(text, alignment);
        if (made)
            MoveTo(made, x, y);
        return made;
    }
    // A three-row menu of the program's look.
    CPopUpMenu* NewMenu()
    {
        // The fixture keeps ownership and hands out a plain pointer, valid until TearDown. A later
        // menu may make the vector grow, but that moves only the unique_ptrs and not the menus.
        // Failures are reported with EXPECT, since the ASSERT macros cannot be used in a function
        // that returns a value.
        auto menu = std::make_unique<CPopUpMenu>(Root(), 0x7000);
        menu->environment = env.get();
        EXPECT_EQ(menu->LoadTextTemplates(nullptr, "menu text", nullptr, nullptr), 0);
        menu->primaryStyle = menu->MiddleText();
        for (const char* row : {"one", "two", "three"})
            EXPECT_NE(menu->AddItem("Solid Menu Middle Container", row, nullptr, 1), nullptr);
        menus.push_back(std::move(menu));
        return menus.back().get();
    }
    CFontSizeMenu* NewSizeMenu(long kind, const char* list, unsigned char logarithmic, long maximum)
    {
        auto menu = std::make_unique<CFontSizeMenu>(kind, env.get(), Root(), list, dialog.get(), 4096, logarithmic,
                                                    maximum);
        EXPECT_TRUE(menu->IsValid());
        sizeMenus.push_back(std::move(menu));
        return sizeMenus.back().get();
    }
    // A control of the dialog at a rectangle of the root.
    CElement* Control(const CiRect& r)
    {
        // The element is handed to the root's tree and the fixture keeps no pointer to it. The
        // rectangle is given as top, left, bottom, right, so (200, 500, 220, 540) is 40 wide and
        // 20 high.
        auto* control = new CElement(r);
        EXPECT_EQ(Root()->AddDescendent(control, 10), 0);
        return control;
    }
    static CiRect OnDesktop(CPopUpMenu* menu)
    {
        return menu->Container()->LocalToUlvraDesktop(menu->Container()->LocalLocation());
    }

    // Declared ahead of the menus, which point to it: members are destroyed in reverse order, so
    // the environment outlives them even without the resets in TearDown.
    std::unique_ptr<CResourceEnv> env;
    std::vector<std::unique_ptr<CPopUpMenu>> menus;
    std::vector<std::unique_ptr<CFontSizeMenu>> sizeMenus;
};

TEST_F(TextFxLivePreviewTest, AScaledOutlineGrowsAwayFromItsAlignmentAnchor)
{
    struct Case {
        long alignment;
        unsigned char heightOnly;
    };
    for (const Case c : {Case{CTextInfo::kLeft, 0}, Case{CTextInfo::kCentre, 0}, Case{CTextInfo::kRight, 0},
                         Case{CTextInfo::kCentre, 1}}) {
        // Both parts of the case go into one number: the last digit is heightOnly, the rest the
        // alignment.
        SCOPED_TRACE(c.alignment * 10 + c.heightOnly);
        BlackPage();
        CTxElem* text = Placed("Wide", c.alignment, 120, 100);
        ASSERT_NE(text, nullptr);
        const CiRect was = ElementOf(text)->Location();
        const long w = was.Width();
        CiRect r;
        ASSERT_EQ(dialog->ScaledOutline(text, &r, 2.0f, c.heightOnly), 0);
        EXPECT_EQ(r.top, was.top);
        EXPECT_EQ(r.bottom, was.top + 2 * was.Height());
        if (c.heightOnly) {
            EXPECT_EQ(r.left, was.left);
            EXPECT_EQ(r.right, was.right);
        } else if (c.alignment == CTextInfo::kLeft) {
            EXPECT_EQ(r.left, was.left);
            EXPECT_EQ(r.right, was.left + 2 * w);
        } else if (c.alignment == CTextInfo::kCentre) {
            // An odd width cannot be split evenly, and the spare pixel goes to the right: a text
            // 41 wide grows by 20 on the left and 21 on the right, 82 in all.
            EXPECT_EQ(was.left - r.left, w / 2);
            EXPECT_EQ(r.right - was.right, w - w / 2);
        } else {
            EXPECT_EQ(r.right, was.right);
            EXPECT_EQ(r.left, was.left - w);
        }
        // A one-pixel frame in the text's colour, nothing inside it.
        EXPECT_EQ(At(Page(), r.left, r.top), kTextColour);
        // Right and bottom are exclusive, so the last pixel of the frame lies one before them.
        EXPECT_EQ(At(Page(), r.right - 1, r.bottom - 1), kTextColour);
        EXPECT_EQ(At(Page(), r.left + 2, r.top + 2), kBlack);
        EXPECT_EQ(At(Page(), r.left - 1, r.top), kBlack);
        // Each round leaves the dialog without its text, so the next one measures a text that
        // stands alone.
        ASSERT_EQ(dialog->RemoveTextElement(text), 0);
    }
}

TEST_F(TextFxLivePreviewTest, AValueOutlineTakesAFontSizeOrWholeLineSteps)
{
    CTxElem* one = Placed("one", CTextInfo::kCentre, 40, 20);
    CTxElem* three = Placed("a\rb\rc", CTextInfo::kLeft, 160, 20);
    ASSERT_TRUE(one && three);
    const long lines = three->Text()->LineCount();
    const long height = three->Text()->LineHeight();
    ASSERT_EQ(lines, 3);
    ASSERT_GT(height, 0);

    // Twice the font size is the outline scaled by two.
    CiRect bySize, byFactor;
    // The last argument chooses what the value means: 0 a font size, 1 a line spacing in percent.
    // The text has size 24, so 48 gives the factor 2.
    ASSERT_EQ(dialog->ValueOutline(one, &bySize, 48, 0), 0);
    ASSERT_EQ(dialog->ScaledOutline(one, &byFactor, 2.0f, 0), 0);
    EXPECT_EQ(bySize, byFactor);

    // Line spacing moves only the bottom, by whole steps of the line height
    // for every line after the first: one line stays as it is.
    struct Case {
        CTxElem* text;
        long value;
        long growth;
    };
    // The extra height is cut to whole pixels for one line and only then multiplied by the number
    // of gaps. With a line height of 27, 150 percent adds 13 per gap and 26 for the three lines,
    // not 27. At 100 percent nothing is added.
    for (const Case c : {Case{one, 200, 0}, Case{three, 100, 0}, Case{three, 200, 2 * height},
                         Case{three, 150, 2 * long(float(height) * 0.5f)}}) {
        SCOPED_TRACE(c.value);
        const CiRect was = ElementOf(c.text)->Location();
        CiRect r;
        ASSERT_EQ(dialog->ValueOutline(c.text, &r, c.value, 1), 0);
        EXPECT_EQ(r, CiRect(was.top, was.left, was.bottom + c.growth, was.right));
    }
}

TEST_F(TextFxLivePreviewTest, APreviewWalksTheSelectionAndALetterSpacingTrialLeavesNoTrace)
{
    CTxElem* chosen = Placed("Spaced", CTextInfo::kRight, 100, 60);
    CTxElem* other = Placed("Other", CTextInfo::kLeft, 100, 140);
    ASSERT_TRUE(chosen && other);
    // Clears the selection first, so that the chosen text is the only one the previews and the
    // spacing change can reach.
    ASSERT_EQ(dialog->SelectEveryText(0), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(chosen), 1), 0);

    CDynTable<CiRect> outlines(CDynParms(0, 8));
    ASSERT_EQ(dialog->PreviewScale(&outlines, 1.5f, 0), 0);
    ASSERT_EQ(outlines.Count(), 1u);
    // 36 is 1.5 times the size of 24, so this must give the same rectangle as the scale above. The
    // new outline is appended to the table, which is why the count goes to two and the table is
    // emptied before the next trial.
    ASSERT_EQ(dialog->PreviewValue(&outlines, 36, 0), 0);
    EXPECT_EQ(outlines.Count(), 2u);
    EXPECT_EQ(outlines[0], outlines[1]);
    outlines.RemoveAll();

    // The spacing set from the menu, then a wider trial: the outline grows
    // to the left of the right-aligned text.
    ASSERT_EQ(dialog->SetLetterSpacing(150), 0);
    CTextInfo* style = chosen->Text()->Style();
    ASSERT_FLOAT_EQ(style->letterSpacing, 1.5f);
    const CiRect box = chosen->Text()->LayoutBox();
    const CiRect at = ElementOf(chosen)->Location();
    ASSERT_NE(dialog->FirstSelectedText(), nullptr);
    ASSERT_EQ(dialog->PreviewLetterSpacing(&outlines, 3.0f), 0);
    ASSERT_EQ(outlines.Count(), 1u);
    const CiRect wide = outlines[0];
    EXPECT_GT(wide.Width(), box.Width());
    EXPECT_LT(wide.left, at.left);
    // The layout box is relative to the element, so the element's position is added. Wider letters
    // change only the horizontal extent, and top and bottom stay.
    EXPECT_EQ(wide.top, at.top + box.top);
    EXPECT_EQ(wide.bottom, at.top + box.bottom);
    // The trial value of 3.0 must be taken back from the style and the layout redone, or the text
    // would keep a spacing nobody chose.
    EXPECT_FLOAT_EQ(style->letterSpacing, 1.5f);
    EXPECT_EQ(chosen->Text()->LayoutBox(), box);

    // Undo takes the value from before the menu's change, not the trial.
    ASSERT_EQ(dialog->UndoStyleSelection(CTextFxDlg::kPartLetterSpacing), 0);
    EXPECT_FLOAT_EQ(style->letterSpacing, 1.0f);
    EXPECT_FLOAT_EQ(other->Text()->Style()->letterSpacing, 1.0f);

    // A centred text of two lines keeps its lines where they were.
    CTxElem* centred = Placed("ab\rabcdef", CTextInfo::kCentre, 60, 180);
    ASSERT_NE(centred, nullptr);
    ASSERT_EQ(dialog->SelectEveryText(0), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(centred), 1), 0);
    // Collects the x of each glyph. The two lines differ in length, so centring gives each its own
    // offset, and a trial that restored the spacing but not the layout would show up here. The
    // comparison is exact, without a tolerance.
    const auto places = [&] {
        std::vector<float> xs;
        for (unsigned long i = 0; i < centred->Text()->GlyphCount(); ++i)
            xs.push_back(centred->Text()->Glyph(i)->X());
        return xs;
    };
    const std::vector<float> before = places();
    ASSERT_EQ(dialog->PreviewLetterSpacing(&outlines, 2.0f), 0);
    EXPECT_EQ(places(), before);
}

TEST_F(TextFxLivePreviewTest, APreviewFlattensThePageAndEndingItPutsThePageBack)
{
    CTxElem* text = Placed("Flat", CTextInfo::kLeft, 100, 100);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(dialog->SelectEveryText(1), 0);
    // The text is an element of its own above the page, so the page image is still black although
    // a text has been placed.
    ASSERT_TRUE(AllBlack(Page()));
    ASSERT_EQ(dialog->BeginPreview(), 0);
    ASSERT_NE(dialog->savedPreview, nullptr);
    EXPECT_TRUE(AllBlack(dialog->savedPreview));
    // The text is now in the page image, and the overlay holds the same
    // picture, fully opaque, for wiping.
    EXPECT_FALSE(AllBlack(Page()));
    EXPECT_EQ(Pixels(Page()), Pixels(Flat()));
    const std::vector<uint32_t> flat = Pixels(Flat());
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint32_t v) { return (v >> 24) == 0xFF; }));
    const CiRect r = ElementOf(text)->Location();
    // Just outside the text's corner the page stays black: flattening adds the text and leaves its
    // surroundings alone.
    EXPECT_EQ(At(Page(), r.left - 2, r.top - 2), kBlack);

    ASSERT_EQ(dialog->EndPreview(), 0);
    EXPECT_EQ(dialog->savedPreview, nullptr);
    EXPECT_TRUE(AllBlack(Page()));
    // Ending a preview that is not running succeeds and changes nothing, so callers need not check
    // whether one is open.
    EXPECT_EQ(dialog->EndPreview(), 0);
}

TEST_F(TextFxLivePreviewTest, AMenuOpensBesideItsControlWithItsMarksAndNeverAboveTheLine)
{
    CPopUpMenu* align = NewMenu();
    CPopUpMenu* styles = NewMenu();
    CTextFxDlg::s_alignMenu = align;
    CTextFxDlg::s_styleMenu = styles;
    CTxElem* text = Placed("Marks", CTextInfo::kCentre, 100, 100);
    ASSERT_NE(text, nullptr);
    text->Text()->Style()->italic = 1;
    ASSERT_EQ(dialog->SelectEveryText(1), 0);

    const long height = align->Container()->Location().Height();
    struct Case {
        CiRect control;
        long top;
    };
    // The menu's left edge meets the control's right edge at 540, and its top follows from the
    // control's bottom: a menu 90 high gives 320 - 32 - 8 = 280. For the control at the top of the
    // screen the same sum gives 20 - 32 - 8 = -20, which is raised to the limit of 50.
    for (const Case c : {Case{CiRect(0, 500, 20, 540), 50},
                         Case{CiRect(300, 500, 320, 540), 320 - (height - 26) / 2 - 8}}) {
        SCOPED_TRACE(c.control.top);
        ShowTextFxMenu(1, Control(c.control));
        EXPECT_EQ(CTextFxDlg::s_openMenu, 1);
        EXPECT_TRUE(align->Container()->Visible());
        const CiRect at = OnDesktop(align);
        EXPECT_EQ(at.top, c.top);
        EXPECT_EQ(at.left, 540);
    }
    EXPECT_EQ(CPopUpMenu::ItemData(align->Item(0))->checked, 0);
    // The rows stand for left, centre and right in this order, so a centred text marks the middle
    // one.
    EXPECT_EQ(CPopUpMenu::ItemData(align->Item(1))->checked, 1);
    EXPECT_EQ(CPopUpMenu::ItemData(align->Item(2))->checked, 0);

    // Opening the style menu closes the alignment menu.
    ShowTextFxMenu(11, Control(CiRect(200, 500, 220, 540)));
    EXPECT_FALSE(align->Container()->Visible());
    EXPECT_TRUE(styles->Container()->Visible());
    EXPECT_EQ(CPopUpMenu::ItemData(styles->Item(0))->checked, 0);
    EXPECT_EQ(CPopUpMenu::ItemData(styles->Item(1))->checked, 1);
    EXPECT_EQ(CPopUpMenu::ItemData(styles->Item(2))->checked, 0);
    // Number 0 opens nothing and closes the menu that is open, here without a control to place it
    // by.
    ShowTextFxMenu(0, nullptr);
    EXPECT_FALSE(styles->Container()->Visible());
}

TEST_F(TextFxLivePreviewTest, TheSizeMenuPreviewsOnlyWithASelectionAndClosingItRestoresThePage)
{
    CFontSizeMenu* sizes = NewSizeMenu(CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150);
    CFontSizeMenu* spacing = NewSizeMenu(CFontSizeMenu::kLineSpacing, "Font Spacing Strings", 1, 150);
    CTextFxDlg::s_fontSizeMenu = sizes;
    CTextFxDlg::s_lineSpacingMenu = spacing;
    CTxElem* text = Placed("Size", CTextInfo::kLeft, 100, 100);
    ASSERT_NE(text, nullptr);
    CElement* control = Control(CiRect(200, 500, 220, 540));

    // Nothing selected: no copy, and a preview draws nothing.
    ASSERT_EQ(dialog->SelectEveryText(0), 0);
    ShowTextFxMenu(5, control);
    EXPECT_EQ(dialog->savedPreview, nullptr);
    CDynTable<CiRect> outlines(CDynParms(0, 8));
    // An empty selection is no error: the call returns 0, adds no outline and leaves the page as
    // it was.
    ASSERT_EQ(dialog->PreviewScale(&outlines, 2.0f, 0), 0);
    EXPECT_EQ(outlines.Count(), 0u);
    EXPECT_TRUE(AllBlack(Page()));

    ASSERT_EQ(dialog->SelectEveryText(1), 0);
    text->Text()->Style()->lineSpacing = 1.25f;
    ShowTextFxMenu(7, control);
    ASSERT_NE(dialog->savedPreview, nullptr);
    // The style holds a factor and the menu a percentage, so 1.25 becomes 125.
    EXPECT_EQ(spacing->HighlightedValue(), 125);
    EXPECT_EQ(spacing->LabelText(), "125%");
    ShowTextFxMenu(5, control);
    EXPECT_FALSE(spacing->Container()->Visible());
    // On the logarithmic slider the middle of the travel means unchanged, while the highlighted
    // row shows the text's own size, 24.
    EXPECT_EQ(sizes->ButtonX(), sizes->Travel() / 2);
    EXPECT_EQ(sizes->HighlightedValue(), 24);
    // Switching menus must leave a preview running for the new one, with the text still flattened
    // into the page.
    ASSERT_NE(dialog->savedPreview, nullptr);
    EXPECT_FALSE(AllBlack(Page()));

    // Moving off the menu without choosing ends the preview.
    Win32StepTestClock(2000);
    EXPECT_TRUE(sizes->TrackPointer(C2iVector(-500, -500)));
    EXPECT_EQ(dialog->savedPreview, nullptr);
    EXPECT_TRUE(AllBlack(Page()));
}

TEST_F(TextFxLivePreviewTest, RestingOnAValueShowsTheOutlineThenWipesItAndChoosingAppliesIt)
{
    CFontSizeMenu* sizes = NewSizeMenu(CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150);
    CTextFxDlg::s_fontSizeMenu = sizes;
    CTxElem* text = Placed("Rest", CTextInfo::kLeft, 100, 100);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(dialog->SelectEveryText(1), 0);
    ShowTextFxMenu(5, Control(CiRect(200, 500, 220, 540)));
    ASSERT_NE(dialog->savedPreview, nullptr);

    CElement* row48 = nullptr;
    // Rows without item data are passed over, and the search stops at the first row whose value is
    // 48.
    for (long i = 0; i < sizes->ItemCount() && !row48; ++i)
        if (CMenuItemData* data = CPopUpMenu::ItemData(sizes->Item(i)); data && data->value == 48)
            row48 = sizes->Item(i);
    ASSERT_NE(row48, nullptr);
    CiRect expected;
    // Called for its rectangle, but it also draws the frame into the page. The copy from the
    // overlay below removes that frame, so whatever shows up later comes from the highlight alone.
    ASSERT_EQ(dialog->ValueOutline(text, &expected, 48, 0), 0);
    // That drew it; the flattened page wipes it again.
    {
        CSgStSaver page(Page(), C2iVector(0, 0), 1);
        CSgStSaver flat(Flat(), C2iVector(0, 0), 1);
        Page()->CopyIVs(Flat());
    }

    ASSERT_EQ(CFontSizeMenu::ValueRowHighlight(row48), 0);
    EXPECT_EQ(sizes->CurrentItem(), row48);
    // Shown on the screen, wiped from the page image.
    CImage* screen = Root()->BlitImage();
    ASSERT_NE(screen, nullptr);
    // The far corner lies outside the text itself.
    const C2iVector corner = dialog->textLayer->LocalToRoot(C2iVector(expected.right - 1, expected.bottom - 1));
    // The outline is twice the text's size and grows right and down, so its far corner can only be
    // coloured by the frame. The alpha is masked off and just the colour compared.
    EXPECT_EQ(At(screen, corner.x, corner.y) & 0xFFFFFFu, kTextColour & 0xFFFFFFu);
    // The frame is already gone from the page while the screen still shows it, so the next value
    // starts from a page without old outlines.
    EXPECT_EQ(Pixels(Page()), Pixels(Flat()));

    // Choosing it: the style and the selection take 48, the preview ends.
    ASSERT_EQ(CFontSizeMenu::ApplyValue(row48), 0);
    EXPECT_EQ(dialog->textStyle->size, 48);
    EXPECT_EQ(text->Text()->Style()->size, 48);
    EXPECT_EQ(dialog->savedPreview, nullptr);
    // Sizes above the limit are cut to it: 1000 becomes 400.
    ASSERT_EQ(dialog->SetFontSize(1000), 0);
    EXPECT_EQ(text->Text()->Style()->size, 400);
}

TEST_F(TextFxLivePreviewTest, TheSliderAppliesItsValueByKind)
{
    CFontSizeMenu* sizes = NewSizeMenu(CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150);
    CFontSizeMenu* shadow = NewSizeMenu(CFontSizeMenu::kShadow, "Font Shadow Strings", 0, 100);
    CFontSizeMenu* lines = NewSizeMenu(CFontSizeMenu::kLineSpacing, "Font Spacing Strings", 1, 150);
    CTxElem* text = Placed("Slide", CTextInfo::kLeft, 100, 100);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(dialog->SelectEveryText(1), 0);
    // Laying out again gives the text a new style record.
    const auto style = [&] { return text->Text()->Style(); };

    // The right end is about four times: the selection's size, the style of
    // new text kept.
    sizes->SetPercent(400);
    ASSERT_EQ(CFontSizeMenu::ApplySlider(sizes->SliderRow()), 0);
    // Four times 24 would be 96; the 95 shows that the end of the slider falls slightly short of
    // four. Unlike a chosen row, which also changes the dialog's textStyle, the slider leaves that
    // at 24.
    EXPECT_EQ(style()->size, 95);
    EXPECT_EQ(style()->previousSize, 24);
    EXPECT_EQ(dialog->textStyle->size, 24);

    shadow->SetPercent(50);
    // This slider is not logarithmic, and its percentage becomes a fraction: 50 gives an opacity
    // of 0.5.
    ASSERT_EQ(CFontSizeMenu::ApplySlider(shadow->SliderRow()), 0);
    EXPECT_FLOAT_EQ(style()->shadowOpacity, 0.5f);

    // A quarter of the travel right of the centre doubles (within a pixel).
    lines->SetPercent(200);
    // The right half of the travel covers the factors 1 to 4 in equal ratios, so halfway along it,
    // at three quarters of the whole, the factor is 2. The button stands on whole pixels, hence
    // the tolerance when the value is read back.
    EXPECT_EQ(lines->ButtonX(), lines->Travel() * 3 / 4);
    ASSERT_EQ(CFontSizeMenu::ApplySlider(lines->SliderRow()), 0);
    EXPECT_NEAR(style()->lineSpacing, 2.0f, 0.04f);
}

}  // namespace
}  // namespace orvane::test
