// The directory palette: its categories read from folders the test makes,
// a cell pressed giving the page its background or merging its template,
// damaged and missing pictures, the hover of cells and category buttons,
// the include-background toggle, and the way back to the background
// category shown before the templates.
#include "dialogs/CDirectoryPalette.h"

#include "dialogs/CTextFxDlg.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include "PictureFixtures.h"
#include "TextFxPaletteSupport.h"
#include "TextFxShowSupport.h"

#include <document/CImArchive.h>
#include <elements/CIxImage.h>
#include <elements/CIxText.h>
#include <elements/CTxElement.h>

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Runs the directory palette against real files: SetUp writes pictures and a template page to a
// temporary folder, names that folder in a generated resource file, and sets up a palette on the
// text fx dialog's element. The tests drive it without a real pointer: Over reports a hover to the
// cells, then Choose presses the select layer, which acts on the cell hovered last. Results are
// read from the dialog's page, its preview image and the palette's own elements. When a press
// brings up the ask tablet, the Answer hook clicks its OK and counts the question. The palette
// must be destroyed before the lists it was set up from.
class DirectoryPaletteTest : public TextFxShowTest {
protected:
    void SetUp() override
    {
        // Comes before the base SetUp so that the dialog brought up there already contains the
        // palette's elements. leftOut is read here, so a test that wants an incomplete room sets
        // it before calling SetUp.
        ASSERT_NO_FATAL_FAILURE(WritePaletteRoom(leftOut));
        TextFxShowTest::SetUp();
        // A fatal failure inside the base SetUp leaves only that function, so without this check
        // the lines below would use a dialog that may not exist.
        if (HasFatalFailure())
            return;
        backgrounds = folders.Path() / "backgrounds";
        templates = folders.Path() / "templates";
        fs::create_directories(backgrounds);
        fs::create_directories(templates);
        WriteBmp(backgrounds / "red.bmp", 200, 100, 255, 0, 0);
        WriteBmp(backgrounds / "green.bmp", 80, 60, 0, 255, 0);
        // Seven bytes: the right "BM" signature, but shorter than the 14-byte bitmap file header,
        // so the file is found and then fails to read.
        WriteBytes(backgrounds / "damaged.bmp", Bytes{'B', 'M', 1, 2, 3, 4, 5});
        WritePage(templates / "greeting.shp", {"Happy", "Day"});
        ASSERT_NO_FATAL_FAILURE(OpenLists(true, true));
        palette = std::make_unique<CDirectoryPalette>();
        // The result is kept rather than asserted, because the rooms with a renamed element are
        // expected to fail here.
        setupResult = palette->Setup(dialog->dialogElement, lists.get());
        // With an element left out the set-up ends here: no category is shown, the dialog gets no
        // palette and no input hook is installed.
        if (!leftOut.empty())
            return;
        ASSERT_EQ(setupResult, 0);
        ASSERT_EQ(palette->SwitchCategory(0), 0);
        // A plain pointer; the fixture stays the owner, so TearDown has to clear it before the
        // palette is destroyed.
        CTextFxDlg::s_directoryPalette = palette.get();
        // An open dialog on a blank slide.
        SetCurrent(0);
        dialog->dialogElement->Show(0);
        ASSERT_EQ(dialog->NewBlankPage(Slide(0)), 0);
        // The text entry's window lies over the tablet's buttons on this
        // small desktop.
        dialog->textCanvas->MoveTo(C2iVector(0, 450));
        Win32SetInputHook(&Answer, this);
    }
    void TearDown() override
    {
        // The hook goes first, since it holds a pointer to this fixture and would otherwise run on
        // half-dismantled members. The first test also calls TearDown by hand and then SetUp
        // again, so everything SetUp made must be undone here.
        Win32SetInputHook(nullptr, nullptr);
        CTextFxDlg::s_directoryPalette = nullptr;
        palette.reset();
        lists.reset();
        TextFxShowTest::TearDown();
    }
    // The edit room's resource with the palette in the text fx dialog,
    // one of its elements renamed when asked.
    void WritePaletteRoom(const std::string& without)
    {
        std::string text = EditRoomResources();
        const std::string marker = "            element \"projector\" {";
        // Hides the member of the same name: this is resource text, filled in by PaletteTemplate
        // along with the elements it returns.
        std::string lists;
        // One group for each category, files first and then their display names. Groups 0 to 4 are
        // backgrounds and the sixth is the templates. "gone.bmp" and "lost.shp" are listed here
        // but never written to disk, which gives the missing-file cases.
        std::string made = PaletteTemplate({
            {{"red.bmp", "green.bmp", "damaged.bmp", "gone.bmp"}, {"Red sky", "Green", "Broken", "Missing"}},
            {{"red.bmp"}, {"Second"}}, {}, {}, {},
            {{"greeting.shp", "lost.shp"}, {"Greeting", "Lost"}},
        }, lists);
        if (!without.empty()) {
            // The closing quote is part of the search, so a name matches only in full and not as
            // the start of a longer one.
            const size_t at = made.find("element \"" + without + "\"");
            ASSERT_NE(at, std::string::npos);
            // The replaced stretch stops before the closing quote, which stays in place: element
            // "shadow19" becomes element "not shadow19". The element still exists, but a lookup by
            // its old name fails.
            made.replace(at, std::string("element \"" + without).size(), "element \"not " + without);
        }
        // The palette goes in just ahead of the projector element. If the marker were not in the
        // text, find would give npos and insert would throw.
        text.insert(text.find(marker), made);
        text += lists;
        WriteBytes(room.path, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // The folder lists of the palette's environment.
    void OpenLists(bool withBackgrounds, bool withTemplates)
    {
        std::string s = "orvane-resources 1\n";
        if (withBackgrounds) {
            s += "texts \"win background folders\" {\n";
            // All five entries name the same folder, so a category's content depends on its file
            // list and not on where it looks.
            for (int i = 0; i < 5; ++i)
                s += std::to_string(i) + " \"" + backgrounds.string() + "\"\n";
            s += "}\n";
        }
        if (withTemplates)
            s += "texts \"win template folders\" {\n0 \"" + templates.string() + "\"\n1 \"elsewhere\"\n}\n";
        const std::string file = (folders.Path() / "lists.dat").string();
        WriteBytes(file, std::vector<unsigned char>(s.begin(), s.end()));
        CFileSp spec(file.c_str());
        // Assigning here destroys the previous environment, so a palette set up from it must
        // already be gone when OpenLists is called again.
        lists = std::make_unique<CResourceEnv>(spec);
        ASSERT_TRUE(lists->IsValid());
    }
    static void WriteBmp(const fs::path& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        // Three bytes a pixel without padding: a width of 200 gives 600 bytes, filled below in the
        // blue, green, red order of a 24-bit bitmap.
        Bytes row(size_t(w) * 3);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = b;
            row[x + 1] = g;
            row[x + 2] = r;
        }
        spec.rowsTopDown.assign(size_t(h), row);
        WriteBytes(path, BuildBmp(spec));
    }
    void WritePage(const fs::path& path, const std::vector<std::string>& texts)
    {
        CFileSp spec(path.string().c_str());
        CImArchive archive(spec, true);
        ASSERT_TRUE(archive.IsValid());
        CLayoutPage written(CImVector(0xFF00FF00u), 640, 480);
        // Each text gets a box 40 high and the next starts 80 further down, so two texts lie at 20
        // to 60 and 100 to 140 without touching.
        long top = 20;
        for (const std::string& t : texts) {
            auto* laid = new CAnimString(Style(20), Text(t));
            const float one[2] = {1.0f, 1.0f};
            ASSERT_EQ(laid->BuildGlyphs(one, true), 0);
            ASSERT_EQ(written.AddElement(new CTxElem("", CiRect(top, 40, top + 40, 300), laid)), 0);
            top += 80;
        }
        ASSERT_EQ(written.WriteArchive(archive), 0);
    }
    // The pointer over cell n: its shadow goes clear.
    void Over(long n)
    {
        // Every cell is told, not only cell n, so that one hovered by an earlier call is released.
        // With n = -1 all of them get a point outside, which leaves no cell chosen.
        for (long i = 0; i < CDirectoryPalette::kCells; ++i) {
            CImElement* cell = palette->shadowCells[i];
            palette->TrackCellHover(cell, i == n ? C2iVector(2, 2) : C2iVector(-5, -5));
        }
    }
    long Choose()
    {
        CElement* hit = nullptr;
        // The point is the same for every call; which cell is taken depends only on the hover that
        // Over reported before.
        return CDirectoryPalette::SelectLayerPressProc(palette->selectLayer, &hit, C2iVector(1, 1), nullptr);
    }
    std::string NameLine() const { return palette->cellName->Text(); }
    // The ask tablet's OK clicked whenever it is up: pressed, then let go
    // once it shows its pressed look.
    static void Answer(void* self)
    {
        auto* test = static_cast<DirectoryPaletteTest*>(self);
        CElement* tablet = RegisteredAskTablet();
        if (!tablet || !tablet->Visible()) {
            // Once the tablet is down the next one counts as a new question and gets its own
            // press.
            test->pressing = false;
            return;
        }
        auto* ok = dynamic_cast<CImElement*>(tablet->FindByPathName("ask tablet ok"));
        if (!ok)
            return;
        if (!test->pressing) {
            const CiRect r = ok->LocalLocation();
            // The middle of the button in its own coordinates, turned into desktop coordinates
            // because the injected mouse works on the whole desktop.
            const C2iVector at = ok->LocalToUlvraDesktop(C2iVector(r.Width() / 2, r.Height() / 2));
            Win32InjectMouseMove(int(at.x), int(at.y));
            Win32InjectMouseButton(0, TRUE);
            test->pressing = true;
            ++test->asked;
        } else if (ok->IxImage() && ok->IxImage()->Index() == 1 && test->released < test->asked) {
            // Reached on a later call of the hook, when the button shows image 1. Comparing the
            // two counters allows one release for each press: after the first question asked is 1
            // and released goes from 0 to 1, so further calls do nothing.
            ++test->released;
            Win32InjectMouseButton(0, FALSE);
        }
    }

    TempDir folders;
    fs::path backgrounds;
    fs::path templates;
    std::unique_ptr<CResourceEnv> lists;
    // Declared after lists, so even without TearDown the palette would be destroyed first.
    std::unique_ptr<CDirectoryPalette> palette;
    std::string leftOut;
    long setupResult = 0;
    bool pressing = false;
    int asked = 0;
    int released = 0;
};

TEST_F(DirectoryPaletteTest, SetupNeedsEveryElementAndBothFolderLists)
{
    EXPECT_TRUE(palette->ready);
    EXPECT_EQ(palette->category, 0);
    EXPECT_EQ(palette->shadowCells[7]->UserData(1), 7);
    EXPECT_EQ(palette->categoryButtons[3]->UserData(1), 3);
    // Only the shown category has cells.
    EXPECT_GT(palette->categories[0]->DescendentCount(), 0);
    EXPECT_EQ(palette->categories[1]->DescendentCount(), 0);

    // One name from each group of elements the palette looks up, so a check dropped for a single
    // group shows up.
    for (const char* name : {"shadow19", "cat4", "includeBackground", "category5", "paletteTitle"}) {
        SCOPED_TRACE(name);
        // The runner has already called SetUp, so each round first takes that room down, then sets
        // leftOut, then builds the next. The runner's final TearDown matches the last SetUp below.
        TearDown();
        leftOut = name;
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(setupResult, kUlvraErrUnexpectedType);
        EXPECT_FALSE(palette->ready);
    }
    TearDown();
    leftOut.clear();
    // A complete room again, so that a missing folder list is the only thing left for Setup to
    // object to.
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // A palette's lists go before the environment they were read from.
    CTextFxDlg::s_directoryPalette = nullptr;
    palette.reset();
    for (const auto& [b, t] : {std::pair{false, true}, std::pair{true, false}}) {
        ASSERT_NO_FATAL_FAILURE(OpenLists(b, t));
        CDirectoryPalette other;
        EXPECT_EQ(other.Setup(dialog->dialogElement, lists.get()), kUlvraErrNotFound);
        // A palette whose Setup failed refuses to switch, with the same code that a null dialog
        // element gets below.
        EXPECT_EQ(other.SwitchCategory(1), kUlvraErrOutOfMemory) << "not ready";
    }
    CDirectoryPalette none;
    EXPECT_EQ(none.Setup(nullptr, lists.get()), kUlvraErrOutOfMemory);
    EXPECT_FALSE(none.valid);
}

TEST_F(DirectoryPaletteTest, ABackgroundCellGivesThePageItsPictureAndClosesThePalette)
{
    ASSERT_EQ(dialog->ShowPaletteBackgrounds(), 0);
    EXPECT_TRUE(palette->IsShown());
    EXPECT_FALSE(dialog->previewImage->Shown()) << "the dialog's controls make room";
    Over(0);
    EXPECT_EQ(NameLine(), "Red sky");
    ASSERT_EQ(Choose(), 0);
    ASSERT_NE(dialog->page->PictureLink(), nullptr);
    // Only the file name is compared, since the folder in front of it is temporary.
    EXPECT_EQ(fs::path(dialog->page->PictureLink()->FileSpec().Path()).filename(), "red.bmp");
    EXPECT_FALSE(palette->IsShown());
    EXPECT_TRUE(dialog->previewImage->Shown());
    // 200 x 100 fitted into 320 x 240: red across the middle.
    const std::vector<uint32_t> shown = Pixels(dialog->previewImage->Image());
    // The width limits the scale: 320 / 200 = 1.6, so the picture is 160 rows high and 80 rows
    // stay uncovered. Row 120, column 160 is the centre of the preview. The mask drops the top
    // byte and leaves the colour.
    EXPECT_EQ(shown[120 * 320 + 160] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(asked, 0);
}

TEST_F(DirectoryPaletteTest, DamagedAndMissingPicturesLeaveThePageAsItWas)
{
    CImLink* before = nullptr;
    ASSERT_EQ(dialog->ShowPaletteBackgrounds(), 0);
    Over(1);
    // A good picture is applied first, so the failures below have a link and a preview that they
    // could spoil.
    ASSERT_EQ(Choose(), 0);
    before = dialog->page->PictureLink();
    ASSERT_NE(before, nullptr);
    const std::vector<uint32_t> shown = Pixels(dialog->previewImage->Image());

    // A picture that does not read: the palette stays open for another try.
    ASSERT_EQ(dialog->ShowPaletteBackgrounds(), 0);
    Over(2);
    // Only failure is required, not a particular code. Unlike the missing file below, the damaged
    // one leaves the palette open.
    EXPECT_NE(Choose(), 0);
    EXPECT_TRUE(palette->IsShown());
    EXPECT_EQ(dialog->page->PictureLink(), before);
    EXPECT_EQ(Pixels(dialog->previewImage->Image()), shown);

    // A picture gone from its folder: text 77, the palette closed.
    Over(3);
    // The hook answers the tablet while this call is still running, so the count can be checked as
    // soon as it returns.
    EXPECT_EQ(Choose(), kUlvraErrHandled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(palette->IsShown());
    EXPECT_EQ(dialog->page->PictureLink(), before);

    // A template gone: text 76.
    ASSERT_EQ(dialog->ShowPaletteTemplates(), 0);
    Over(1);
    EXPECT_EQ(Choose(), kUlvraErrHandled);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(released, 2) << "each question answered with OK";

    // Where no cell is under the pointer the palette only closes.
    ASSERT_EQ(dialog->ShowPaletteBackgrounds(), 0);
    Over(-1);
    EXPECT_EQ(Choose(), 0);
    EXPECT_FALSE(palette->IsShown());
    EXPECT_EQ(dialog->page->PictureLink(), before);
}

TEST_F(DirectoryPaletteTest, ATemplateCellMergesItsTextsUndoably)
{
    ASSERT_EQ(dialog->ShowPaletteTemplates(), 0);
    EXPECT_EQ(palette->category, CDirectoryPalette::kTemplateCategory);
    EXPECT_TRUE(palette->includeBackground->Shown());
    EXPECT_FALSE(palette->categoryButtons[0]->Shown());
    Over(0);
    ASSERT_EQ(Choose(), 0);
    std::vector<std::string> texts;
    // The page was blank before the merge, so its elements are the template's texts and the cast
    // to CTxElem holds.
    for (unsigned long i = 0; i < dialog->page->ElementCount(); ++i)
        texts.emplace_back(static_cast<CTxElem*>(dialog->page->Element(i))->Text()->Characters());
    // Sorted because the test does not depend on the order in which the merge adds them.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Day", "Happy"}));
    EXPECT_EQ(CTextFxDlg::UndoRecord()->type, CTextFxDlg::kUndoTemplate);
    EXPECT_FALSE(palette->IsShown());
}

TEST_F(DirectoryPaletteTest, TheToggleTheHoverAndTheWayBackToTheBackgrounds)
{
    // The include-background toggle: pressed three times it is on.
    ASSERT_EQ(dialog->ShowPaletteTemplates(), 0);
    CElement* hit = nullptr;
    for (int i = 0; i < 3; ++i)
        CDirectoryPalette::IncludeBackgroundPressProc(palette->includeBackground, &hit, C2iVector(1, 1), nullptr);
    EXPECT_EQ(palette->includeBackground->ImageIndex(), 1);
    EXPECT_EQ(palette->selectLayer->ImageIndex(), 1);

    // From a background category to templates and back.
    palette->Show(nullptr, 0);
    // Category 2 lists no files and can still be shown. Being neither the first category nor the
    // templates, it proves below that the way back is remembered and not a default.
    ASSERT_EQ(palette->SwitchCategory(2), 0);
    ASSERT_EQ(dialog->ShowPaletteTemplates(), 0);
    EXPECT_EQ(palette->category, CDirectoryPalette::kTemplateCategory);
    EXPECT_EQ(palette->categories[2]->DescendentCount(), 0);
    ASSERT_EQ(dialog->ShowPaletteBackgrounds(), 0);
    EXPECT_EQ(palette->category, 2);
    EXPECT_EQ(palette->categoryButtons[2]->ImageIndex(), 1);

    // Over one category button its name and title show; over two at once
    // nothing changes; over none, the shown category's title.
    struct Hover {
        std::vector<long> over;
        long title;
        const char* name;
    } hovers[] = {
        {{4}, 4, "Patterns"},
        {{1, 4}, 4, "Patterns"},
        {{}, 2, ""},
        {{0}, 0, "Skies"},
    };
    // The rows build on each other: the second expects title 4 only because the first left it
    // there, and the third falls back to category 2, the one shown.
    for (const Hover& h : hovers) {
        for (long i = 0; i < CDirectoryPalette::kBackgroundCategories; ++i) {
            const bool on = std::find(h.over.begin(), h.over.end(), i) != h.over.end();
            palette->TrackCategoryHover(palette->categoryButtons[i], on ? C2iVector(3, 3) : C2iVector(-3, -3));
        }
        // Called after all buttons have reported, because the outcome depends on how many of them
        // are hovered at once.
        palette->ShowHoverTitle();
        EXPECT_EQ(palette->paletteTitle->ImageIndex(), h.title) << h.over.size();
        EXPECT_EQ(NameLine(), h.name);
    }
    // A category button switches to its category.
    CDirectoryPalette::CategoryPressProc(palette->categoryButtons[1], &hit, C2iVector(1, 1), nullptr);
    EXPECT_EQ(palette->category, 1);
    EXPECT_EQ(palette->categoryButtons[2]->ImageIndex(), 0);
}

}  // namespace
}  // namespace orvane::test
