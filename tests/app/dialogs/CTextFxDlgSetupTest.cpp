// The text fx dialog set up on a whole dialog resource: the elements it
// finds, the lists and menus it builds, the current-value texts, the lit and
// dimmed looks of its buttons, and its controls hidden and shown again.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CDirectoryPalette.h"
#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CFontScanner.h"
#include "playback/CTextInfo.h"
#include "dialogs/CFontSizeMenu.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CPopUpScrollMenu.h"
#include "menus/GlobalMenus.h"

#include "ShowPageTestSupport.h"
#include "TextFxPaletteSupport.h"

#include <anim/AnimPlugIn.h>
#include <elements/CCoElement.h>
#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CIntlSupport.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Writes one element block in the resource's text form. What is passed as inside goes before the
// closing brace, so nesting the calls nests the elements. Images and texts get the extra line
// their kind needs here: the pair of image numbers, or a font.
std::string Element(const std::string& name, const std::string& kind, const std::string& rect,
    const std::string& inside = "")
{
    // Names and rectangles are pasted in without escaping, so a quote in a name would end its
    // string early. Rectangles read left, top, right, bottom: "480 60 640 400" is 160 wide and 340
    // high.
    std::string s = "element \"" + name + "\" {\n kind " + kind + "\n rect " + rect + "\n";
    if (kind == "image")
        s += " image 1 2\n";
    if (kind == "text")
        s += " font \"Liberation Sans\" 12\n";
    return s + inside + "}\n";
}

// Numbers the entries from 0 in the order given, so {"Left", "Centred"} becomes 0 "Left" and 1
// "Centred". Reordering a list changes which string belongs to which number.
std::string Texts(const std::string& name, const std::vector<std::string>& entries)
{
    std::string s = "texts \"" + name + "\" {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s += " " + std::to_string(i) + " \"" + entries[i] + "\"\n";
    return s + "}\n";
}

// The dialog's resource, without the element named left out.
std::string DialogResources(const std::string& leftOut)
{
    // Leaving out a name gives an empty string in place of its whole block, children included.
    // Without "right control panel" every button and value text built into panel goes too, while
    // without "current shadow" only that one text is gone.
    const auto e = [&](const std::string& name, const std::string& kind, const std::string& rect,
                       const std::string& inside = "") {
        return name == leftOut ? std::string() : Element(name, kind, rect, inside);
    };
    std::string panel;
    for (const char* name : {"font select", "font color select", "font size select", "font style select",
             "spacing select", "line spacing select", "shadow select", "position select", "align select"})
        panel += e(name, "text", "0 0 60 12");
    for (const char* name : {"fx in fade", "fx out fade", "fx in select", "fx out select"})
        panel += e(name, "image", "0 20 10 30");
    for (const char* name : {"current fx in", "current fx out", "current font", "current size", "current style",
             "current spacing", "current line spacing", "current shadow", "current position", "current align"})
        panel += e(name, "text", "0 40 120 56");
    // The two colour elements are children of the frame, so their rectangles start again at 0 0
    // instead of following the frame's place in the panel.
    panel += e("current color frame", "element", "0 60 20 80",
        e("current color", "colour", "0 0 20 20") + e("current color split", "colour", "0 0 20 10"));
    std::string bottom;
    for (const char* name : {"background color button", "backgrounds button", "templates button"})
        bottom += e(name, "image", "0 0 30 20");
    bottom += e("apply button", "text", "40 0 90 20");
    // These two buttons sit inside "dialog base" and are not the "cancel" image added further
    // down, which hangs directly under "text fx dialog". The tests tell the two apart by path
    // name.
    std::string dialog = e("dialog base", "element", "0 0 640 480",
        e("ok button", "image", "0 0 20 20") + e("cancel button", "image", "30 0 50 20"));
    dialog += e("done", "image", "560 440 600 460") + e("right control panel", "element", "480 60 640 400", panel);
    dialog += e("bottom control panel", "element", "160 400 480 440", bottom);
    for (const char* name : {"dice", "picker", "projector", "cancel"})
        dialog += e(name, "image", "600 440 630 470");
    for (const char* name : {"left silver", "top silver", "right silver", "bottom silver"})
        dialog += e(name, "element", "0 0 4 4");
    std::string lists;
    // The palette does not go through e, so it needs its own check. When it is left out, lists
    // stays empty as well and adds nothing to the end of the resource.
    if (leftOut != "palette")
        dialog += PaletteTemplate({}, lists);
    std::string central = e("central imel", "image", "0 0 320 240",
        e("central imel overlay", "image", "0 0 320 240") + e("central imel pebbles", "element", "0 0 320 240"));
    // The dialog is nested last in the animate room, next to the favourites container, the central
    // panel and the full size image. Setup therefore has to find elements outside "text fx dialog"
    // too.
    std::string animate = e("up left container", "element", "10 10 20 70") +
                          e("central panel", "element", "160 100 480 340", central) +
                          e("full res imel", "image", "0 0 640 480") +
                          e("text fx dialog", "element", "0 0 640 480", dialog);
    // Images 1 and 2 are the ones every image block from Element refers to. Their bare file names
    // match the copies that SetUp puts in the temporary directory.
    std::string s = "orvane-resources 1\nimage 1 \"button.png\"\nimage 2 \"button-pressed.png\"\n";
    s += e("map room", "room", "0 0 640 480",
        e("animate room", "element", "0 0 640 480", animate) + e("floater", "element", "0 0 640 480"));
    // This element stands at the top level, outside the map room, and is written without e, so
    // passing its name as leftOut has no effect.
    s += "element \"text editor\" {\n kind text\n rect 0 0 300 24\n font \"Liberation Sans\" 14\n"
         " colour 0x000000\n attr \"background\" \"0xFFFFFF\"\n}\n";
    s += lists;
    // The value text tests compare against these very words, "Mixed" and "Centred" among them, so
    // changing one here means changing the expected texts too.
    s += Texts("Font Style Strings", {"Plain", "Bold", "Italic", "Underline", "Outline", "Mixed"});
    s += Texts("Font Align Strings", {"Left", "Centred", "Right"});
    return s;
}

// Holds everything one dialog needs: favourites, dialog, resource and room. A test first changes
// what Setup reads, such as fonts, language or animations, then calls MakeRoom and RunSetup in
// that order. SetUp and TearDown can also be called again inside a test to start afresh, which
// several loops rely on.
class TextFxSetupTest : public ShowPageTest {
protected:
    void SetUp() override
    {
        ShowPageTest::SetUp();
        // A fatal assertion in the base class only returns from the base's own SetUp, so without
        // this check the code below would carry on with a half-built application.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(BringUp());
        // The menu environment is opened before any dialog exists and closed in TearDown only
        // after the dialog is gone, so the menus have it for their whole life.
        ASSERT_EQ(OpenPopUpMenuEnv(), 0);
        namespace fs = std::filesystem;
        // The pictures are looked up from the running program's own directory, so the test does
        // not depend on the directory it was started in. Overwriting is needed because dir
        // outlives a repeated SetUp: the second copy would otherwise throw on finding the file
        // there.
        const fs::path images = fs::read_symlink("/proc/self/exe").parent_path() / "keloos" / "data" / "orvane";
        for (const char* name : {"button.png", "button-pressed.png"})
            fs::copy_file(images / name, fs::path(dir.Path()) / name, fs::copy_options::overwrite_existing);
        favourites = std::make_unique<CFiveFavs>();
        dialog = std::make_unique<CTextFxDlg>();
        ASSERT_TRUE(dialog->valid);
        // Size 24 is only a starting value. Setup puts in the defaults of new text, and a later
        // test reads 40 to prove it.
        dialog->textStyle = new CTextInfo(Style(24));
    }
    void TearDown() override
    {
        // The dialog goes first because it keeps a plain pointer to the favourites, then the room,
        // and only then the resource environment the room was made from.
        dialog.reset();
        favourites.reset();
        // The room is null when the test never made one, as in the first round of the loops that
        // call TearDown at once. It has no parent if adding it to the canvas failed.
        if (mapRoom && mapRoom->Parent())
            mapRoom->Parent()->DestroyDescendent(mapRoom, 1, 0);
        // Cleared so that a second TearDown does not reach for a destroyed room.
        mapRoom = nullptr;
        env.reset();
        ClosePopUpMenuEnv();
        // Language and clock are set back here and not in the tests that change them, so a test
        // that stops at a failed assertion does not pass its settings on to the next.
        CIntlSupport::SetLanguage(kIntlEuropean);
        Win32UseSystemClock();
        ShowPageTest::TearDown();
    }
    // The dialog's room under the main canvas, made from its resource.
    void MakeRoom(const std::string& leftOut = "")
    {
        // The resource is written as a real file in dir and opened through CResourceEnv, so the
        // tests run through reading the resource as well as through Setup.
        const std::string path = dir.File("textfx.dat");
        const std::string text = DialogResources(leftOut);
        WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        CFileSp spec;
        spec.Set(path.c_str());
        env = std::make_unique<CResourceEnv>(spec);
        ASSERT_TRUE(env->IsValid()) << env->Result();
        // The dialog's setup finds the first map room: the program's own
        // goes out of its way.
        while (CElement* other = CElSystem::Get().FindByName("map room"))
            other->SetName("program's map room");
        // Must come after the renaming loop, which would otherwise find this new room too and
        // rename it, leaving Setup without a "map room".
        ASSERT_EQ(CElement::CreateFromRes(mapRoom, env.get(), "map room"), 0);
        ASSERT_EQ(app->MainCanvas()->Root()->AddDescendent(mapRoom, 1000), 0);
    }
    long RunSetup() { return dialog->Setup(nullptr, favourites.get()); }
    // The font list holds n fonts, each a copy of an installed one.
    void UseFonts(const std::vector<std::string>& faces)
    {
        // The first font serves as a pattern for the fields other than the face name. It has to be
        // read before RemoveAll empties the list it comes from.
        LOGFONTA font{};
        ASSERT_TRUE(fonts->Font(0, font));
        fonts->Fonts()->RemoveAll();
        for (const std::string& face : faces) {
            // Copies at most LF_FACESIZE - 1 bytes, leaving the last byte for the terminator. For
            // shorter names strncpy fills the rest with zeros, so nothing of the previous face is
            // left behind in the reused font.
            std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            ASSERT_TRUE(fonts->Fonts()->Append(&font, 1));
        }
    }
    // A text without a string counts as empty, so the tests can compare with "" and never build a
    // std::string from null.
    static std::string Shown(const CTxElement* text) { return text->TxString() ? text->TxString() : ""; }
    // The values of a list's rows: the fonts' or animations' indexes.
    static std::vector<long> Values(const CPopUpScrollMenu* list)
    {
        // A row without item data gives -1, which is no valid index, so such a row makes a
        // comparison fail instead of going unnoticed.
        std::vector<long> out;
        for (long i = 0; i < list->ListMenu()->ItemCount(); ++i) {
            const CMenuItemData* data = CPopUpMenu::ItemData(list->ListMenu()->Item(i));
            out.push_back(data ? data->value : -1);
        }
        return out;
    }

    TempDir dir;
    std::unique_ptr<CResourceEnv> env;
    // A plain pointer, since the element tree holds the room once it is added. TearDown destroys
    // it through its parent.
    CElement* mapRoom = nullptr;
    std::unique_ptr<CFiveFavs> favourites;
    std::unique_ptr<CTextFxDlg> dialog;
};

TEST_F(TextFxSetupTest, SetupFindsTheDialogsElementsAndBuildsItsMenus)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    EXPECT_EQ(CTextFxDlg::s_textFxDlg, dialog.get());
    EXPECT_EQ(dialog->favourites, favourites.get());
    EXPECT_EQ(dialog->cancelButton, mapRoom->FindByPathName("text fx dialog|cancel"));
    EXPECT_FALSE(mapRoom->FindByPathName("dialog base|ok button")->Visible());
    EXPECT_FALSE(mapRoom->FindByPathName("dialog base|cancel button")->Visible());
    // The picker floats above the menus.
    ASSERT_NE(dialog->pickerButton, nullptr);
    EXPECT_EQ(dialog->pickerButton->Parent(), mapRoom->FindByPathName("floater"));
    EXPECT_NE(dialog->textCanvas, nullptr);
    EXPECT_EQ(dialog->insertX, 160);
    EXPECT_EQ(dialog->insertY, 16);
    EXPECT_NE(CTextFxDlg::s_editMenuEnv, nullptr);
    // The casts give the braced list a single element type, which it needs to compile: the first
    // three are plain menus and the rest are size menus. Stopping at a null here also protects the
    // calls to Kind below.
    for (CPopUpMenu* menu : {CTextFxDlg::s_alignMenu, CTextFxDlg::s_positionMenu, CTextFxDlg::s_styleMenu,
             static_cast<CPopUpMenu*>(CTextFxDlg::s_fontSizeMenu), static_cast<CPopUpMenu*>(CTextFxDlg::s_spacingMenu),
             static_cast<CPopUpMenu*>(CTextFxDlg::s_lineSpacingMenu),
             static_cast<CPopUpMenu*>(CTextFxDlg::s_shadowMenu)})
        ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CTextFxDlg::s_fontSizeMenu->Kind(), CFontSizeMenu::kFontSize);
    EXPECT_EQ(CTextFxDlg::s_spacingMenu->Kind(), CFontSizeMenu::kLetterSpacing);
    EXPECT_EQ(CTextFxDlg::s_lineSpacingMenu->Kind(), CFontSizeMenu::kLineSpacing);
    EXPECT_EQ(CTextFxDlg::s_shadowMenu->Kind(), CFontSizeMenu::kShadow);
    // Three groups of three places with a separator between groups.
    EXPECT_EQ(CTextFxDlg::s_positionMenu->ItemCount(), 11 + 1);
    EXPECT_EQ(CTextFxDlg::s_styleMenu->ItemCount(), 3 + 1);
    EXPECT_NE(CPopUpMenu::ItemData(CTextFxDlg::s_alignMenu->Item(0))->checked, 0);
    // The font list: the installed fonts, each row valued by its index.
    ASSERT_NE(CTextFxDlg::s_fontMenu, nullptr);
    // Every index from 0 up is expected because no font is left out in the default language. The
    // Japanese test shows a list with a gap.
    std::vector<long> every;
    for (long i = 0; i < long(fonts->Count()); ++i)
        every.push_back(i);
    EXPECT_EQ(Values(CTextFxDlg::s_fontMenu), every);
    EXPECT_EQ(CTextFxDlg::s_fontMenu->ListMenu()->minWidth, 149);
    EXPECT_EQ(CTextFxDlg::s_fontMenu->firstRepeatDelay, 100ul);
    EXPECT_EQ(CTextFxDlg::s_fontMenu->minRepeatInterval, 0ul);
}

// The names cover different depths: the floater beside the dialog's room, whole panels, single
// texts inside a panel and one colour nested in the frame. Each must give the same error, wherever
// in Setup the search fails.
TEST_F(TextFxSetupTest, AMissingElementStopsSetupWith14)
{
    for (const char* name : {"floater", "text fx dialog", "full res imel", "central imel overlay", "done",
             "right control panel", "fx out select", "current shadow", "current color split", "apply button",
             "picker", "bottom silver", "cancel", "ok button"}) {
        SCOPED_TRACE(name);
        // The framework has already run SetUp once, so each round first undoes the previous state
        // and then builds a new one. The framework's own TearDown at the end clears up after the
        // last round.
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(MakeRoom(name));
        EXPECT_EQ(RunSetup(), kUlvraErrUnexpectedType);
    }
}

// A missing palette is reported with a different error from other missing elements, so it cannot
// simply join the list in the test above.
TEST_F(TextFxSetupTest, WithoutItsPaletteSetupFailsWith9AndMakesNone)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom("palette"));
    EXPECT_EQ(RunSetup(), kUlvraErrOutOfMemory);
    EXPECT_EQ(CTextFxDlg::s_directoryPalette, nullptr);
}

TEST_F(TextFxSetupTest, TheDialogsOwnButtonsActWhenPressed)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    // Setup leaves the favourite dots to the room: the dialog takes them
    // when it opens.
    EXPECT_EQ(favourites->dialogProc, nullptr);
    EXPECT_EQ(dialog->textLayer->Link(), dialog->floater);
    EXPECT_EQ(dialog->textLayer->CustomProc(), &CTextFxDlg::TextLayerDropProc);
    EXPECT_EQ(dialog->textLayer->ButtonProc(), &CTextFxDlg::TextLayerPressProc);
    EXPECT_EQ(dialog->textStyle->size, 40) << "the defaults of new text";
    // Calls the button's procedure directly, without going through the mouse. Since hit starts as
    // null, finding the element in it afterwards proves that the procedure claimed the press.
    const auto press = [](CElement* element) {
        CElement* hit = nullptr;
        EXPECT_EQ(element->ButtonProc()(element, &hit, C2iVector(1, 1), nullptr), 0) << element->Name();
        EXPECT_EQ(hit, element) << element->Name();
    };
    // Each press flips the fade button's user value 0. One press on the first button gives 1, and
    // two presses on the second go to 1 and back to 0.
    press(dialog->fxInFade);
    EXPECT_EQ(dialog->fxInFade->UserData(0), 1);
    press(dialog->fxOutFade);
    press(dialog->fxOutFade);
    EXPECT_EQ(dialog->fxOutFade->UserData(0), 0);
    // The templates, then back to the background category shown before.
    CDirectoryPalette* palette = CTextFxDlg::s_directoryPalette;
    // Category 3 is chosen first so that the backgrounds button has something definite to return
    // to after the templates button has changed the category.
    ASSERT_EQ(palette->SwitchCategory(3), 0);
    press(dialog->templatesButton);
    EXPECT_TRUE(palette->IsShown());
    EXPECT_EQ(palette->category, CDirectoryPalette::kTemplateCategory);
    press(dialog->backgroundsButton);
    EXPECT_EQ(palette->category, 3);
}

// Tests both sides of the limit: 15 fonts leave dragging off, 16 turn it on. The row count is
// compared as well, to show that no font is dropped on the way.
TEST_F(TextFxSetupTest, TheFontListScrollsByDraggingOnlyPastFifteenFonts)
{
    for (size_t n : {15u, 16u}) {
        SCOPED_TRACE(n);
        TearDown();
        SetUp();
        std::vector<std::string> faces;
        for (size_t i = 0; i < n; ++i)
            faces.push_back("Face " + std::to_string(i));
        // The fonts are replaced before RunSetup because the list is filled during Setup.
        ASSERT_NO_FATAL_FAILURE(UseFonts(faces));
        ASSERT_NO_FATAL_FAILURE(MakeRoom());
        ASSERT_EQ(RunSetup(), 0);
        EXPECT_EQ(CTextFxDlg::s_fontMenu->dragScroll, n > 15 ? 1 : 0);
        EXPECT_EQ(Values(CTextFxDlg::s_fontMenu).size(), n);
    }
}

TEST_F(TextFxSetupTest, InJapaneseAtFontsAreLeftOutAndTheFirstDoubleByteNameIsKept)
{
    // The language is set before Setup builds the list, as it decides whether fonts starting with
    // @ are left out.
    CIntlSupport::SetLanguage(kIntlKanji);
    // The space after \x72 matters: a hex escape takes in every hex digit that follows it, so a
    // name starting with a letter from A to F directly behind it would be swallowed.
    const std::string gothic = "\x82\x6c\x82\x72 Gothic";  // two double-byte characters
    ASSERT_NO_FATAL_FAILURE(UseFonts({"Arial", "@Vertical", gothic, "\x82\x6c\x82\x72 Mincho"}));
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    // Each row keeps the index of its font, the left-out one counted.
    EXPECT_EQ(Values(CTextFxDlg::s_fontMenu), (std::vector<long>{0, 2, 3}));
    // Two of the fonts have double-byte names. Finding the one at index 2 here, and not the one at
    // index 3, shows that the first is kept.
    EXPECT_EQ(std::string(CTextFxDlg::s_dbcsFontName), gothic);
}

TEST_F(TextFxSetupTest, ValueTextsShowTheStyle)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    // Each row sets the style fields and gives the texts they should produce. Percentages are
    // rounded, not cut: 1.255 gives 126 and 0.334 gives 33. Bold and italic together give "Mixed",
    // while a single flag gives its own name. The last row's alignment, 7, is none of the three
    // known ones and gives an empty text.
    struct Case {
        unsigned char bold, italic, underline, fourth;
        float letterSpacing, lineSpacing, shadow;
        long alignment;
        const char* style;
        const char* spacing;
        const char* lineSpacingText;
        const char* shadowText;
        const char* align;
    } cases[] = {
        {0, 0, 0, 0, 1.0f, 1.0f, 1.0f, CTextInfo::kLeft, "Plain", "100 %", "100 %", "100 %", "Left"},
        {1, 1, 0, 0, 1.255f, 0.5f, 0.0f, CTextInfo::kCentre, "Mixed", "126 %", "50 %", "0 %", "Centred"},
        {0, 0, 1, 0, 0.25f, 4.0f, 0.334f, CTextInfo::kRight, "Underline", "25 %", "400 %", "33 %", "Right"},
        {0, 0, 0, 1, 1.0f, 1.0f, 1.0f, CTextInfo::kLeft, "Outline", "100 %", "100 %", "100 %", "Left"},
        {0, 1, 0, 0, 1.0f, 1.0f, 1.0f, 7, "Italic", "100 %", "100 %", "100 %", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CTextInfo& style = *dialog->textStyle;
        style.bold = c.bold;
        style.italic = c.italic;
        style.underline = c.underline;
        style.fourthStyle = c.fourth;
        style.letterSpacing = c.letterSpacing;
        style.lineSpacing = c.lineSpacing;
        style.shadowOpacity = c.shadow;
        style.alignment = c.alignment;
        style.size = 24;
        style.colour = 0xFF102030;
        dialog->UpdateValueTexts();
        EXPECT_EQ(Shown(dialog->currentStyle), c.style);
        EXPECT_EQ(Shown(dialog->currentSpacing), c.spacing);
        EXPECT_EQ(Shown(dialog->currentLineSpacing), c.lineSpacingText);
        EXPECT_EQ(Shown(dialog->currentShadow), c.shadowText);
        EXPECT_EQ(Shown(dialog->currentAlign), c.align);
        // The position text stays empty in every case, whatever the alignment is.
        EXPECT_EQ(Shown(dialog->currentPosition), "");
        EXPECT_EQ(Shown(dialog->currentSize), "24 pt");
        EXPECT_EQ(dynamic_cast<CCoElement*>(dialog->currentColor)->FillColor().Get(), 0xFF102030u);
    }
}

TEST_F(TextFxSetupTest, TheFaceNameIsCutAtAWordToTheFontButtonsLength)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    std::strncpy(dialog->textStyle->faceName, "Liberation Sans Narrow", CTextInfo::kFaceSize - 1);
    for (const auto& [n, shown] : std::vector<std::pair<long, std::string>>{
             {0, ""}, {17, "Liberation Sans"}, {40, "Liberation Sans Narrow"}}) {
        // User value 3 of the font button is the number of characters allowed. The name has 22, so
        // 40 leaves it whole. At 17 the cut falls after the N of "Narrow", and the text goes back
        // to the last full word, "Liberation Sans". At 0 nothing is shown.
        dialog->fontSelect->SetUserData(3, n);
        dialog->UpdateValueTexts();
        EXPECT_EQ(Shown(dialog->currentFont), shown) << n;
    }
}

TEST_F(TextFxSetupTest, AnOpenMenuKeepsItsButtonLitAndDimsTheOthers)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    auto* in = dynamic_cast<CImElement*>(dialog->fxInSelect);
    auto* out = dynamic_cast<CImElement*>(dialog->fxOutSelect);
    auto* font = dynamic_cast<CTxElement*>(dialog->fontSelect);
    const C2iVector inside(5, 5);
    const C2iVector outside(-5, -5);
    // Puts both image buttons at opacities the hover procedures should change, so the 0.3 and 0.6
    // expected below can only come from the calls in between.
    const auto reset = [&] {
        in->SetImOpacity(1.0f, 0);
        out->SetImOpacity(0.2f, 0);
        font->SetTxOpacity(1.0f, 0);
    };

    ShowTextFxMenu(3, dialog->fxOutSelect);
    // Without a visible menu the hover procedures would follow the pointer, and the checks below
    // would test the wrong rule.
    ASSERT_TRUE(TextFxMenuVisible(3));
    reset();
    // The pointer is deliberately at odds with the menu: inside the button whose menu is closed
    // and outside the one whose menu is open. The menu wins, so the first dims to 0.3 and the
    // second is lit at 0.6.
    CTextFxDlg::HoverImageButton(in, inside);
    CTextFxDlg::HoverImageButton(out, outside);
    CTextFxDlg::HoverTextButton(font, inside);
    EXPECT_FLOAT_EQ(in->ImOpacity(), 0.3f);
    EXPECT_FLOAT_EQ(out->ImOpacity(), 0.6f);
    EXPECT_FLOAT_EQ(font->TxOpacity(), 0.3f);

    // Closed behind the dialog's back: the pointer decides again.
    CTextFxDlg::s_fxOutMenu->Show(0, 1);
    reset();
    CTextFxDlg::HoverImageButton(in, outside);
    // Hiding the menu directly left the dialog's record of it at 3. The first hover call
    // afterwards notices that the menu is no longer visible and sets the record to 0.
    EXPECT_EQ(CTextFxDlg::s_openMenu, 0);
    CTextFxDlg::HoverImageButton(out, inside);
    CTextFxDlg::HoverTextButton(font, inside);
    EXPECT_FLOAT_EQ(in->ImOpacity(), 0.3f);
    EXPECT_FLOAT_EQ(out->ImOpacity(), 0.6f);
    EXPECT_FLOAT_EQ(font->TxOpacity(), 1.0f);
}

TEST_F(TextFxSetupTest, TheApplyButtonIsActiveOnlyWhileATextIsTyped)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    auto* apply = dynamic_cast<CTxElement*>(dialog->applyButton);
    ASSERT_NE(apply, nullptr);
    // Two rounds make the look go both ways, so the dimmed values are also checked after the
    // button has been active. The point passed is the same each time, which leaves the edited text
    // as the only thing that changes.
    for (int round = 0; round < 2; ++round) {
        CTextFxDlg::s_editedText = nullptr;
        ApplyButtonLookProc(apply, C2iVector(0, 0));
        EXPECT_FLOAT_EQ(apply->ImOpacity(), 0.5f);
        EXPECT_FLOAT_EQ(apply->TxOpacity(), 0.2f);
        CTextFxDlg::s_editedText = dialog->textLayer;
        ApplyButtonLookProc(apply, C2iVector(0, 0));
        EXPECT_FLOAT_EQ(apply->ImOpacity(), 1.0f);
        EXPECT_FLOAT_EQ(apply->TxOpacity(), 0.4f);
    }
    // The pointer is static and would outlast the text layer, which goes when the fixture is torn
    // down.
    CTextFxDlg::s_editedText = nullptr;
}

TEST_F(TextFxSetupTest, ControlsHideForThePaletteAndComeBackWithoutTheOkButton)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    // Looked up from the room because this container lies beside "text fx dialog", not inside it,
    // yet it has to hide and return with the dialog's controls.
    CElement* favouritesPanel = mapRoom->FindByPathName("up left container");
    const std::vector<CElement*> controls = {dialog->previewImage, dialog->rightControlPanel,
        dialog->bottomControlPanel, dialog->projectorButton, dialog->diceButton, dialog->leftSilver,
        dialog->topSilver, dialog->rightSilver, dialog->bottomSilver, dialog->cancelButton, dialog->doneButton,
        favouritesPanel};
    // Both are hidden beforehand to show how they differ: ShowControls leaves the OK button hidden
    // but brings the text canvas back, even though it was not visible before HideControls.
    dialog->okButton->Show(0);
    dialog->textCanvas->Show(0);
    dialog->HideControls(1);
    for (CElement* element : controls)
        EXPECT_FALSE(element->Visible()) << element->Name();
    EXPECT_FALSE(dialog->okButton->Visible());
    EXPECT_FALSE(dialog->textCanvas->Visible());
    dialog->ShowControls(1);
    for (CElement* element : controls)
        EXPECT_TRUE(element->Visible()) << element->Name();
    EXPECT_FALSE(dialog->okButton->Visible());
    EXPECT_TRUE(dialog->textCanvas->Visible());
}

TEST_F(TextFxSetupTest, EachSelectButtonAndValueTextOpensItsMenuAndTheDialogClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    // Pairs each element with the number of the menu it opens. A select button and its value text
    // share a number, as with 4 for the font and 1 for the alignment.
    const std::vector<std::pair<CElement*, long>> presses = {{dialog->fontSelect, 4}, {dialog->currentFont, 4},
        {dialog->fontSizeSelect, 5}, {dialog->currentSize, 5}, {dialog->spacingSelect, 6},
        {dialog->currentLineSpacing, 7}, {dialog->shadowSelect, 9}, {dialog->currentStyle, 11},
        {dialog->alignSelect, 1}, {dialog->currentAlign, 1}, {dialog->positionSelect, 8}, {dialog->fxInSelect, 2},
        {dialog->currentFxOut, 3}};
    // With no automatic step the clock moves only when the test sets it, so the time between
    // opening and closing a menu is exact.
    Win32SetTestClockAutoStep(0);
    unsigned long now = 100000;
    for (const auto& [element, n] : presses) {
        SCOPED_TRACE(element->Name());
        Win32SetTestClock(now);
        ASSERT_NE(element->ButtonProc(), nullptr);
        CElement* hit = nullptr;
        EXPECT_EQ(element->ButtonProc()(element, &hit, C2iVector(1, 1), nullptr), 0);
        EXPECT_EQ(hit, element);
        EXPECT_EQ(CTextFxDlg::s_openMenu, n);
        EXPECT_TRUE(TextFxMenuVisible(n));
        // Lists stay up a moment after they were last used.
        now += 2000;
        Win32SetTestClock(now);
        // Pressing the dialog's background closes the menu. The first menu opens at 100000 and is
        // closed at 102000, which is also when the next one opens.
        dialog->dialogElement->ButtonProc()(dialog->dialogElement, &hit, C2iVector(1, 1), nullptr);
        EXPECT_FALSE(TextFxMenuVisible(n));
    }
}

TEST_F(TextFxSetupTest, TheAnimationListsHoldTheUsableShownAnimations)
{
    // The order matters: the code fragments come before the plug-ins are loaded, and the manager
    // is in place before Setup, which fills the lists from it.
    ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
    auto manager = std::make_unique<CAnimMgr>();
    ASSERT_EQ(manager->LoadPlugIns(), 0);
    SetAnimMgr(manager.get());
    ASSERT_NO_FATAL_FAILURE(MakeRoom());
    ASSERT_EQ(RunSetup(), 0);
    std::vector<long> in, out;
    // Builds the expected lists from the manager's display order. The values are display indexes,
    // not row numbers: if 0 is for entry only, 1 is NotRandom and 2 is for both, the lists are {0,
    // 2} and {2}.
    for (long i = 0; i < manager->DisplayCount(); ++i) {
        const SAnimRec* record = manager->DisplayEntry(i)->record;
        if (record->NotRandom())
            continue;
        if (record->ForEntry())
            in.push_back(i);
        if (record->ForExit())
            out.push_back(i);
    }
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(Values(CTextFxDlg::s_fxInMenu), in);
    EXPECT_EQ(Values(CTextFxDlg::s_fxOutMenu), out);
    // Dragging depends on the number of all displayed animations, not on the rows of this list, so
    // 16 animations turn it on even if only ten are for entry.
    EXPECT_EQ(CTextFxDlg::s_fxInMenu->dragScroll, manager->DisplayCount() > 15 ? 1 : 0);
    EXPECT_EQ(Shown(dialog->currentFxIn), manager->DisplayEntry(0)->name);
    EXPECT_EQ(Shown(dialog->currentFxOut), manager->DisplayEntry(0)->name);
    // The lists go while the libraries are still there.
    dialog.reset();
    // The global pointer is cleared before the manager is destroyed, and the code fragments are
    // released last. TearDown then finds an empty dialog pointer, which is harmless to reset
    // again.
    SetAnimMgr(nullptr);
    manager.reset();
    app->ReleaseCodeFragments();
}

}  // namespace
}  // namespace orvane::test
