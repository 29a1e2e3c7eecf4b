// The text fx dialog's page background (a colour or a linked picture) and
// the Show Page files merged into the page as templates, undoably, or
// loaded as the page itself; damaged files change nothing.
#include "dialogs/CTextFxDlg.h"

#include "document/CImLinkMgr.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include "TestSupport.h"
#include "TextFxTestSupport.h"

#include "document/CImArchive.h"
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
// Red, green and blue are 0x20, 0x40 and 0x80 here, all different, so swapped channels would show.
constexpr uint32_t kPageColour = 0xFF204080u;

// The colour within a few steps per channel (stored pictures are JPEG),
// alpha aside (a 24-bit file has none).
bool Near(uint32_t a, uint32_t b)
{
    // Shifts of 0, 8 and 16 compare blue, green and red; the loop stops before alpha at 24. A
    // difference of 4 passes and 5 fails: 0xFB is near 0xFF, 0xFA is not.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 4 || d < -4)
            return false;
    }
    return true;
}

// An uncompressed 24-bit picture of one colour, bottom-up rows.
std::vector<unsigned char> OneColourBmp(uint32_t w, uint32_t h, uint32_t argb)
{
    // Rows of a BMP are padded to a multiple of four bytes. A width of 200 gives 600 bytes and no
    // padding; a width of 5 gives 15, rounded up to 16.
    const uint32_t row = (w * 3 + 3) & ~3u;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 200 x 50 picture
    // takes 54 + 600 * 50 = 30054 bytes.
    const uint32_t size = 54 + row * h;
    std::vector<unsigned char> b(size, 0);
    // BMP header fields are little-endian, so the lowest byte is stored first whatever the host's
    // byte order.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    // Offset 10 says where the pixels start, and offset 14 gives the info header's own size. The
    // fields not written stay zero, which for the compression field means uncompressed.
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    // A positive height is what makes the rows bottom-up.
    put32(22, h);
    // One plane and 24 bits per pixel. Both are 16-bit fields whose high byte is already zero.
    b[26] = 1;
    b[28] = 24;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Pixels are stored blue, green, red, which matches taking the ARGB value from its
            // lowest byte upwards. The alpha byte is dropped.
            unsigned char* p = &b[54 + y * row + x * 3];
            p[0] = static_cast<unsigned char>(argb);
            p[1] = static_cast<unsigned char>(argb >> 8);
            p[2] = static_cast<unsigned char>(argb >> 16);
        }
    return b;
}

// Gives each test a dialog whose page has a known colour and size, and writes page files to feed
// it. Shown() reads the canvas and OnPage() the page; comparing the two tells a text that is
// merely hidden from one that is gone.
class TextFxBackgroundTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        dialog->elementKeys = 1;
        // The dialog's page is a raw heap object, so the old one is deleted before its pointer is
        // overwritten. This happens before a test makes its texts, which would otherwise be lost
        // with the old page.
        delete dialog->page;
        dialog->page = new CLayoutPage(CImVector(kPageColour), 320, 240);
    }
    void TearDown() override
    {
        // The undo record is reached through the class and not the dialog object, so it is dropped
        // here to keep it from reaching the next test. The link manager goes next and the base
        // fixture last.
        if (CUndoData* record = CTextFxDlg::UndoRecord())
            DropUndoAction(*record, 0);
        TerminateImLinkMgr();
        TextFxTest::TearDown();
    }
    CImage* Preview() const { return dialog->previewImage->Image(); }
    // Pixels run row by row: in a preview 320 wide, (5, 5) is index 5 * 320 + 5 = 1605. There is
    // no range check, so x and y must lie inside the preview.
    uint32_t At(long x, long y) const { return Pixels(Preview())[size_t(y) * Preview()->Width() + size_t(x)]; }
    // Builds the glyphs at a scale of one before the string is put into its element. The element
    // comes back as a raw pointer, which WritePage hands to the page it writes.
    CTxElem* StoredText(const std::string& s, const CiRect& rect)
    {
        auto* text = new CAnimString(Style(20), Text(s));
        const float one[2] = {1.0f, 1.0f};
        EXPECT_EQ(text->BuildGlyphs(one, true), 0);
        return new CTxElem("", rect, text);
    }
    // A 640 x 480 Show Page file with the texts, top to bottom, and a
    // stored picture of one colour when one is given.
    CFileSp WritePage(const std::string& name, const std::vector<std::string>& texts, uint32_t picture = 0)
    {
        CFileSp spec(files.File(name).c_str());
        CImArchive archive(spec, true);
        EXPECT_TRUE(archive.IsValid());
        CLayoutPage written(CImVector(kGreen), 640, 480);
        // The texts start at 20, 100, 180 and so on. Each box is 40 high, which leaves a gap of 40
        // between neighbours.
        long top = 20;
        for (const std::string& t : texts) {
            EXPECT_EQ(written.AddElement(StoredText(t, CiRect(top, 40, top + 40, 300))), 0);
            top += 80;
        }
        // Zero stands for no picture, so a fully transparent black cannot be asked for.
        if (picture) {
            std::unique_ptr<CImage> image = Picture(640, 480, [&](unsigned long, unsigned long) { return picture; });
            EXPECT_EQ(written.SetPictureToStore(image.get()), 0);
        }
        EXPECT_EQ(written.WriteArchive(archive), 0);
        return spec;
    }
    // Collects the visible texts of the canvas. Sorting lets the tests compare names without
    // depending on the order of the layer.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        for (long i = 0; i < dialog->textLayer->DescendentCount(); ++i) {
            CElement* element = dialog->textLayer->Descendent(i);
            if (CTxElem* text = CTextFxDlg::TextOf(element); text && element->Shown())
                out.emplace_back(text->Text()->Characters());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Lists hidden texts too, unlike Shown(). The cast is unchecked, so the page may hold nothing
    // but CTxElem elements.
    std::vector<std::string> OnPage() const
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < dialog->page->ElementCount(); ++i)
            out.emplace_back(static_cast<CTxElem*>(dialog->page->Element(i))->Text()->Characters());
        std::sort(out.begin(), out.end());
        return out;
    }
    using Names = std::vector<std::string>;
    // A member of the fixture, so the directory outlives TearDown and the files are still there
    // while the dialog is taken down.
    TempDir files;
};

TEST_F(TextFxBackgroundTest, AColourReplacesAPictureAndFillsTheWholePreview)
{
    // The manager has to exist before GetImLinkMgr() is used to acquire the picture.
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    const std::string bmp = files.File("wide.bmp");
    const std::vector<unsigned char> bytes = OneColourBmp(200, 50, kRed);
    WriteBytes(bmp, bytes);
    CImLink* link = nullptr;
    CFileSp bmpSpec(bmp.c_str());
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, bmpSpec), 0);

    // A wider picture is centred with strips of the page's colour above and
    // below it (320 / 200 gives 80 rows), the preview's areas kept.
    const CiRect area = Preview()->ActiveArea();
    ASSERT_EQ(dialog->SetBackgroundPicture(link), 0);
    EXPECT_EQ(dialog->page->PictureLink(), link);
    EXPECT_EQ(Preview()->ActiveArea(), area);
    struct Row {
        long y;
        uint32_t colour;
    };
    // Scaled by 1.6, the 200 x 50 picture becomes 320 x 80, and (240 - 80) / 2 = 80 puts it on
    // rows 80 to 159. The samples leave out the border rows 80, 159 and 160, where scaling may
    // blend the colours. Columns 0 and 319 show that it spans the full width.
    for (const Row r : {Row{0, kPageColour}, Row{79, kPageColour}, Row{81, kRed}, Row{158, kRed},
                        Row{161, kPageColour}, Row{239, kPageColour}}) {
        SCOPED_TRACE(r.y);
        EXPECT_TRUE(Near(At(0, r.y), r.colour)) << std::hex << At(0, r.y);
        EXPECT_TRUE(Near(At(319, r.y), r.colour)) << std::hex << At(319, r.y);
    }

    // The colour drops the picture and fills all of the preview, even when
    // its active area was narrowed.
    Preview()->SetActiveArea(CiRect(10, 10, 20, 20));
    ASSERT_EQ(dialog->SetBackgroundColour(CImVector(kGreen)), 0);
    EXPECT_EQ(dialog->page->PictureLink(), nullptr);
    EXPECT_EQ(dialog->page->Background(), nullptr);
    EXPECT_EQ(dialog->page->BackgroundColour().Get(), kGreen);
    EXPECT_EQ(dialog->page->PreviousColour().Get(), kPageColour);
    const std::vector<uint32_t> all = Pixels(Preview());
    // An exact match is possible here, since a plain fill involves no stored picture.
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint32_t v) { return v == kGreen; }));
}

TEST_F(TextFxBackgroundTest, AMergedTemplateTakesThePlaceOfTheTextsAndUndoSwapsThemBack)
{
    ASSERT_NE(Make("old"), nullptr);
    const CFileSp file = WritePage("template.shp", {"new one", "new two"});
    ASSERT_EQ(dialog->MergeTemplate(file, 1), 0);
    EXPECT_EQ(Shown(), (Names{"new one", "new two"}));
    // The replaced text is still on the page although the canvas no longer shows it; undo depends
    // on that.
    EXPECT_EQ(OnPage(), (Names{"new one", "new two", "old"}));
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    for (unsigned long i = 0; i < dialog->page->ElementCount(); ++i) {
        auto* text = static_cast<CTxElem*>(dialog->page->Element(i));
        EXPECT_EQ(text->Hidden(), std::string(text->Text()->Characters()) == "old") << i;
    }
    // Placed at their rectangles, read at the preview's half scale.
    for (long i = 0; i < dialog->textLayer->DescendentCount(); ++i) {
        CElement* element = dialog->textLayer->Descendent(i);
        if (element->Shown()) {
            // A left edge of 40 in a file 640 wide comes to 20 at half scale. Both sides are read
            // from the merged text, so this ties the element to its rectangle without fixing that
            // number.
            EXPECT_EQ(element->Location().left, CTextFxDlg::TextOf(element)->Rect().left);
        }
    }
    CUndoData* record = CTextFxDlg::UndoRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, CTextFxDlg::kUndoTemplate);

    UndoAction(*record);
    EXPECT_EQ(Shown(), (Names{"old"}));
    // Undo keeps the record and marks it for redo, so the same record is passed on to RedoAction.
    EXPECT_TRUE(record->canRedo);
    RedoAction(*record);
    EXPECT_EQ(Shown(), (Names{"new one", "new two"}));

    // A new undo record removes the replaced texts for good.
    CTextFxDlg::ResetUndoRecord();
    // The reset comes while the template is in place, so the hidden old text is what gets removed.
    EXPECT_EQ(OnPage(), (Names{"new one", "new two"}));
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 2);
}

TEST_F(TextFxBackgroundTest, ATemplateWithoutTextsKeepsTheTextsAndGivesItsPictureWhenAsked)
{
    ASSERT_NE(Make("kept"), nullptr);
    struct Case {
        unsigned char takePicture;
        bool pictured;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(int(c.takePicture));
        // The case's value is part of the name, giving picture0.shp and picture1.shp, so the
        // second case does not write over the first one's file.
        const CFileSp file = WritePage("picture" + std::to_string(c.takePicture) + ".shp", {}, kRed);
        ASSERT_EQ(dialog->MergeTemplate(file, c.takePicture), 0);
        EXPECT_EQ(Shown(), (Names{"kept"}));
        EXPECT_EQ(OnPage(), (Names{"kept"}));
        EXPECT_EQ(dialog->page->Background() != nullptr, c.pictured);
        EXPECT_EQ(dialog->page->PictureToStore() != nullptr, c.pictured);
        // When the picture is not taken the expected colour is black, neither the page's colour
        // nor the file's green, so the merge left the preview unpainted.
        EXPECT_TRUE(Near(At(5, 5), c.pictured ? kRed : kBlack)) << std::hex << At(5, 5);
        // Nothing to undo: the page's own texts stay, also past a new record.
        if (CUndoData* record = CTextFxDlg::UndoRecord())
            UndoAction(*record);
        CTextFxDlg::ResetUndoRecord();
        EXPECT_EQ(Shown(), (Names{"kept"}));
        EXPECT_EQ(OnPage(), (Names{"kept"}));
    }
    CImage* background = dialog->page->Background();
    // The stored picture is 640 x 480, so it was brought down to the page's size.
    EXPECT_EQ(background->Width(), 320u);
    EXPECT_EQ(background->Height(), 240u);
    EXPECT_TRUE(Near(Pixels(background)[0], kRed));
}

TEST_F(TextFxBackgroundTest, ALoadedPageFileBecomesThePageWithItsTextsOnTheCanvas)
{
    CTxElem* gone = Make("gone");
    ASSERT_NE(gone, nullptr);
    // Clears the selection and then selects one text, so that s_editedText points into the old
    // page. Without that, the null check after the load would prove nothing.
    ASSERT_EQ(dialog->SelectEveryText(0), 0);
    ASSERT_EQ(dialog->SetTextSelected(ElementOf(gone), 1), 0);
    ASSERT_NE(CTextFxDlg::s_editedText, nullptr);
    const CFileSp file = WritePage("slide.shp", {"first", "second"});
    ASSERT_EQ(dialog->LoadPageFile(file), 0);
    // Nothing points at the elements of the old page.
    EXPECT_EQ(CTextFxDlg::s_editedText, nullptr);
    EXPECT_EQ(OnPage(), (Names{"first", "second"}));
    EXPECT_EQ(Shown(), (Names{"first", "second"}));
    EXPECT_EQ(dialog->textLayer->DescendentCount(), 2);
    // The file's page is 640 wide, but the loaded page takes the preview's width.
    EXPECT_EQ(dialog->page->Width(), 320);
    // Loading takes over the file's background colour along with its texts.
    EXPECT_EQ(dialog->page->BackgroundColour().Get(), kGreen);
}

TEST_F(TextFxBackgroundTest, AFileThatDoesNotReadLeavesThePageAsItWas)
{
    ASSERT_NE(Make("stays"), nullptr);
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs{fs::path(files.File("missing.shp"))};
    for (const auto& entry : fs::directory_iterator(fs::path(ORVANE_TEST_INPUTS) / "showpage" / "malformed"))
        inputs.push_back(entry.path());
    // A directory is iterated in no fixed order; sorting makes the runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& path : inputs) {
        SCOPED_TRACE(path.filename().string());
        // A copy: a page may be opened for writing.
        const std::string copy = files.File("copy.shp");
        // copy_file fails when its target exists, so the copy from the previous round goes first.
        // Removing a file that is not there is no error.
        fs::remove(copy);
        if (fs::exists(path))
            fs::copy_file(path, copy);
        // A path that does not exist is passed as it is, because no copy was made for it.
        const CFileSp spec(fs::exists(path) ? copy.c_str() : path.c_str());
        const long merged = dialog->MergeTemplate(spec, 1);
        const std::vector<std::string> shown = Shown();
        // A damaged file reads nothing, or what it can; a picture that does
        // not read is an error, and the texts read can still be undone.
        if (merged != 0 || std::find(shown.begin(), shown.end(), "stays") == shown.end()) {
            // Reached when the merge reported an error or the old text is no longer shown. A
            // record with its undo set must exist then, or the page could not be brought back.
            CUndoData* record = CTextFxDlg::UndoRecord();
            ASSERT_TRUE(record && record->undo);
            UndoAction(*record);
            // Drops the undone record, and with it the texts of this file, so the next file starts
            // from the page with its own text.
            CTextFxDlg::ResetUndoRecord();
        }
        EXPECT_EQ(Shown(), (Names{"stays"}));
    }
    // A load has no undo step to fall back on, so the failure must show in the result and the page
    // must keep its text.
    const long missing = dialog->LoadPageFile(CFileSp(files.File("missing.shp").c_str()));
    EXPECT_NE(missing, 0);
    EXPECT_EQ(OnPage(), (Names{"stays"}));
}

}  // namespace
}  // namespace orvane::test
