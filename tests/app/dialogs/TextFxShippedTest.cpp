// The text fx dialog as the program ships it: its element tree in
// Orvane.dat holds every element the dialog and its palette find, its
// labels fit their buttons, and the palette's backgrounds and templates
// are installed and read.
#include "dialogs/CDirectoryPalette.h"
#include "dialogs/CTextFxDlg.h"

#include "document/CImLinkMgr.h"
#include "playback/CElem.h"
#include "playback/CLayoutPage.h"
#include "menus/GlobalMenus.h"
#include "shell/LabelFitting.h"

#include "ShowPageTestSupport.h"

#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>

#include <foundation/CFile.h>
#include <foundation/UlvraErrors.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// What the edit room gives the dialog: its map room, floater, the page
// preview with its frame, and the text fx favourites.
std::string RoomAroundTheDialog()
{
    // The lines nest by braces alone: "map room" holds "animate room", which holds "central
    // panel", which holds "central imel". The floater and the container close themselves.
    std::string s = "orvane-resources 1\nimage 1 \"button.png\"\n";
    s += "element \"map room\" {\nkind room\nrect 0 0 1024 768\n";
    s += "element \"floater\" {\nkind element\nrect 0 0 1024 768\npriority 1000\n}\n";
    s += "element \"animate room\" {\nkind element\nrect 0 40 1024 768\n";
    s += "element \"up left container\" {\nkind element\nrect 10 10 60 120\n}\n";
    // In front of the dialog, as the room brings it when the dialog opens.
    s += "element \"central panel\" {\nkind element\nrect 352 88 672 328\npriority 100\n";
    s += "element \"central imel\" {\nkind image\nrect 0 0 320 240\n";
    s += "element \"central imel overlay\" {\nkind image\nrect 0 0 320 240\nhidden\n}\n";
    // The second brace closes "central imel", so the four frame pieces that follow are its
    // siblings inside "central panel", not its children.
    s += "element \"central imel pebbles\" {\nkind element\nrect 0 0 320 240\n}\n}\n";
    for (const char* frame : {"left", "top", "right", "bottom"})
        s += std::string("element \"") + frame + "\" {\nkind element\nrect 0 0 2 2\n}\n";
    // Closes "central panel", "animate room" and "map room", in that order. An element added above
    // must close itself or this count no longer fits.
    return s + "}\n}\n}\n";
}

// Each test starts with the dialog constructed but not set up. SetUp builds a small edit room and
// hangs the shipped element tree in it; dialog->Setup is left to the test, so that a test can
// first start what it needs, as the palette test does with the image-link manager.
class TextFxShippedTest : public ShowPageTest {
protected:
    void SetUp() override
    {
        ShowPageTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before app and the canvas are used.
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(1024, 768);
        ASSERT_NO_FATAL_FAILURE(BringUp());
        ASSERT_EQ(OpenPopUpMenuEnv(), 0);
        namespace fs = std::filesystem;
        // Taken from the running executable's own path, so the test does not depend on the working
        // directory.
        const fs::path images = fs::read_symlink("/proc/self/exe").parent_path() / "keloos" / "data" / "orvane";
        // room.dat names button.png without a folder, so the picture is put in the same folder as
        // room.dat before the environment is opened.
        fs::copy_file(images / "button.png", fs::path(dir.Path()) / "button.png");
        const std::string text = RoomAroundTheDialog();
        const std::string path = dir.File("room.dat");
        WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        CFileSp spec(path.c_str());
        roomEnv = std::make_unique<CResourceEnv>(spec);
        ASSERT_TRUE(roomEnv->IsValid());
        // Every element already called "map room" is renamed, so that a search by that name
        // reaches the test's room. The renaming is also what ends the loop, and it has to come
        // before the test's own room is created, or that would be renamed too.
        while (CElement* other = CElSystem::Get().FindByName("map room"))
            other->SetName("program's map room");
        ASSERT_EQ(CElement::CreateFromRes(mapRoom, roomEnv.get(), "map room"), 0);
        ASSERT_EQ(app->MainCanvas()->Root()->AddDescendent(mapRoom, 1000), 0);
        // The shipped dialog, where the edit room puts it.
        CElement* shipped = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(shipped, CResourceEnv::ApplicationEnv(), "text fx dialog"), 0);
        ASSERT_EQ(mapRoom->FindByPathName("animate room")->AddDescendent(shipped, 20), 0);
        // The picture is released from its smart pointer because the preview element takes it over
        // below. Its 320 x 240 pixels match the rect of "central imel".
        CImage* canvas = Picture(320, 240, [](unsigned long, unsigned long) { return 0xFF000000u; }).release();
        auto* preview = dynamic_cast<CImElement*>(mapRoom->FindByPathName("central imel"));
        ASSERT_EQ(preview->SetImage(canvas, 0, 0, 1, 1, 0), 0);
        dialog = std::make_unique<CTextFxDlg>();
    }
    void TearDown() override
    {
        // The dialog goes first, as it keeps plain pointers to elements of the tree. The tree
        // follows, and only then the environment it was created from.
        dialog.reset();
        // mapRoom is still null, or has no parent, when SetUp stopped early.
        if (mapRoom && mapRoom->Parent())
            mapRoom->Parent()->DestroyDescendent(mapRoom, 1, 0);
        roomEnv.reset();
        ClosePopUpMenuEnv();
        ShowPageTest::TearDown();
    }
    // Every text element below element with a text of its own list.
    static void Labels(CElement* element, std::vector<CTxElement*>& out)
    {
        for (long i = 0; i < element->DescendentCount(); ++i) {
            CElement* child = element->Descendent(i);
            if (auto* text = dynamic_cast<CTxElement*>(child))
                out.push_back(text);
            // Descends into text elements as well, so a label inside a label is found. Selection
            // is by type only; the caller skips the texts it cannot measure.
            Labels(child, out);
        }
    }

    std::unique_ptr<CResourceEnv> roomEnv;
    // Owned by the canvas root once it is added there; TearDown destroys it through its parent.
    CElement* mapRoom = nullptr;
    std::unique_ptr<CTextFxDlg> dialog;
};

TEST_F(TextFxShippedTest, TheShippedDialogSetsUpAndItsLabelsFit)
{
    ASSERT_EQ(dialog->Setup(nullptr, nullptr), 0);
    ASSERT_NE(CTextFxDlg::s_directoryPalette, nullptr);
    EXPECT_TRUE(CTextFxDlg::s_directoryPalette->ready);
    // The silver frame lies around the room's preview.
    const CiRect preview = dialog->previewImage->LocalToUlvraDesktop(dialog->previewImage->LocalLocation());
    // The frame pieces and the preview can have different parents, so their edges are compared in
    // desktop coordinates. With the map room at the origin, the preview's left is 352 and its top
    // 40 + 88 = 128, so the left piece must end at 352 and the top piece at 128.
    const CiRect top = dialog->topSilver->LocalToUlvraDesktop(dialog->topSilver->LocalLocation());
    const CiRect left = dialog->leftSilver->LocalToUlvraDesktop(dialog->leftSilver->LocalLocation());
    EXPECT_EQ(top.bottom, preview.top);
    EXPECT_EQ(left.right, preview.left);
    EXPECT_EQ(top.left, left.left);

    // Every label of the dialog and the palette fits its element.
    for (long n = 0; n < CDirectoryPalette::kCategories; ++n)
        ASSERT_EQ(CTextFxDlg::s_directoryPalette->SwitchCategory(n), 0) << n;
    // Collected after the loop has switched through every category, so that elements a category
    // builds on demand are in the tree.
    std::vector<CTxElement*> labels;
    Labels(dialog->dialogElement, labels);
    long checked = 0;
    for (CTxElement* label : labels) {
        const std::string text = label->Text();
        // A wrapped text may be wider than its element, and an element with an indexed list, such
        // as the palette's selectLayer with its file names, is not a single label.
        if (text.empty() || label->TxWrap() || label->IxText())
            continue;
        EXPECT_LE(MeasuredTextWidth(label, text.c_str()), label->Location().Width()) << label->Name() << ": " << text;
        ++checked;
    }
    // Guards against a pass in which nearly every label was skipped: at least 21 must have been
    // measured.
    EXPECT_GT(checked, 20);
    // And the longest values fit where the current values are shown.
    const struct {
        CTxElement* shown;
        const char* widest;
    } values[] = {
        {dialog->currentSize, "400 pt"}, {dialog->currentSpacing, "400 %"}, {dialog->currentStyle, "Underline"},
        {dialog->currentAlign, "Centred"}, {dialog->currentShadow, "100 %"},
        {dialog->currentFont, "Liberation Ser"},  // cut at the font button's 14 characters
        {dialog->currentFxIn, "Letters Away One By One"}, {dialog->currentFxOut, "Letters Away One By One"},
    };
    for (const auto& v : values) {
        // Relies on a naming rule: an element X has a sibling "X field", the box that its value
        // must stay inside. Both locations are relative to the same parent, so left plus text
        // width can be compared with the field's right edge.
        const CElement* field = v.shown->Parent()->FindChild((std::string(v.shown->Name()) + " field").c_str());
        ASSERT_NE(field, nullptr) << v.shown->Name();
        EXPECT_LE(v.shown->Location().left + MeasuredTextWidth(v.shown, v.widest), field->Location().right)
            << v.shown->Name();
    }
    // Ties the "Liberation Ser" entry above to the button's limit: it is exactly 14 characters
    // long, so a new limit needs a new entry.
    EXPECT_EQ(dialog->fontSelect->UserData(3), 14);
}

TEST_F(TextFxShippedTest, ThePalettesPicturesAndTemplatesAreInstalledAndRead)
{
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    ASSERT_EQ(dialog->Setup(nullptr, nullptr), 0);
    CDirectoryPalette* palette = CTextFxDlg::s_directoryPalette;
    for (long n = 0; n < CDirectoryPalette::kCategories; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(palette->SwitchCategory(n), 0);
        // Fetched anew after each switch, since the list of names belongs to the category now
        // shown.
        CIxText* names = dynamic_cast<CTxElement*>(palette->selectLayer)->IxText();
        ASSERT_NE(names, nullptr);
        // Backgrounds share one folder list indexed by category number, while the template
        // category has a list of its own and uses entry 0.
        CIxText* folders = n == CDirectoryPalette::kTemplateCategory ? palette->templateFolders
                                                                    : palette->backgroundFolders;
        CIxTxHolder holdFolders(folders, 1);
        const std::string folder = folders->Text(n == CDirectoryPalette::kTemplateCategory ? 0 : n);
        CIxTxHolder holdNames(names, 1);
        // The loop below starts at the same 12, so the two numbers change together.
        ASSERT_EQ(names->entries_(), 12);
        // A cell for every name; the others stay covered.
        for (long i = 12; i < CDirectoryPalette::kCells; ++i)
            EXPECT_FALSE(palette->shadowCells[i]->Shown());
        for (long i = 0; i < names->entries_(); ++i) {
            const std::string name = names->Text(i);
            SCOPED_TRACE(name);
            CFileSp file;
            // The lists hold bare file names; the path is folder, slash and name, resolved by the
            // application as the installed program would.
            ASSERT_EQ(app->ResolveApplRelative((folder + "/" + name).c_str(), file), 0);
            ASSERT_TRUE(std::filesystem::exists(file.Path()));
            if (n == CDirectoryPalette::kTemplateCategory) {
                CLayoutPage page(CImVector(0u), 640, 480);
                ASSERT_EQ(page.LoadFromFile(file, CFile::kRead, "", 0.5f, true, false), 0);
                EXPECT_GT(page.ElementCount(), 0u);
                EXPECT_GE(page.PictureIndex(), 1);
                for (unsigned long k = 0; k < page.ElementCount(); ++k) {
                    CElem* text = page.Element(k);
                    // Each names an animation the program has, or none.
                    EXPECT_TRUE(std::string(text->EntryName()) == "No Animation" ||
                                std::string(text->EntryName()).find("In") != std::string::npos)
                        << text->EntryName();
                }
                // A template is a layout page, not a picture, so the image checks below do not
                // apply to it.
                continue;
            }
            CImLink* link = nullptr;
            ASSERT_EQ(CImLink::Acquire(link, file), 0);
            // Owned at once, because a failing ASSERT below returns from the test. The same holds
            // for the loaded picture.
            std::unique_ptr<CImLink> held(link);
            CImage* picture = nullptr;
            ASSERT_EQ(LoadLinkImage(picture, link), 0);
            std::unique_ptr<CImage> image(picture);
            EXPECT_EQ(image->Width(), 640u);
            EXPECT_EQ(image->Height(), 480u);
        }
    }
    // Comes after the loop, when the links and pictures held by each pass have already been freed.
    TerminateImLinkMgr();
}

}  // namespace
}  // namespace orvane::test

