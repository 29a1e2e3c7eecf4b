/*
 * Runs presentations through the slide import and checks what it leaves behind: the return code,
 * the Photoshop files in the imports folder and the drop messages waiting on a canvas window. The
 * presentations are short texts such as slides=3, which a fake viewer library takes as its script;
 * the row count given to the reader decides whether the file is handed over whole or converted
 * slide by slide. The slide saver and the last dropped group outlive a reader, so the fixture
 * resets them around each test. One test uses the real viewer instead and is skipped where its
 * tools are absent.
 */
#include "DropCanvas.h"
#include "PictureFixtures.h"
#include "PictureTestSupport.h"
#include "PresentationFixtures.h"

#include "formats/CImPWPTFile.h"
#include "formats/CImPhotoShopFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixDroppedFiles.h"
#include "services/CDragNDrop.h"
#include "links/COmbrix_SaveImage.h"

#include "foundation/UlvraErrors.h"

#include <outsidein/SccViewer.h>
#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;
namespace fs = std::filesystem;

// The fake viewer's slide n (from 1), as the reader delivers it.
uint32_t SlideColour(long n) { return Bgra(100, uint8_t(n * 2), uint8_t(n), 0); }

class Presentation : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        ResetLastDroppedGroupInfo();
        canvas = CreateDropCanvas();
        ASSERT_TRUE(canvas != nullptr);
        viewerFolder = host->App() / "keloos" / "plugins" / "Outside In Plugins";
        fs::create_directories(viewerFolder);
        // Without options copy_file throws if the target exists, so this relies on a fresh
        // application folder for each test.
        fs::copy_file(ORVANE_FAKE_SLIDE_VIEWER, viewerFolder / "SCCVW.so");
        imports = host->App() / "imports";
    }
    void TearDown() override
    {
        Dropped();  // frees what is still posted
        DestroyWindow(canvas);
        // Tests that install their own saver change a setting outside the fixture, which would
        // otherwise carry over into the next test.
        SetPresentationSlideSaver(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog);
        PictureTest::TearDown();
    }
    std::string Show(const std::string& name, const std::string& text)
    {
        const std::string path = (host->Root() / name).string();
        WriteBytes(path, Bytes(text.begin(), text.end()));
        return path;
    }
    // A row count such as 32 posts the presentation itself, while 1 converts its slides. Validity
    // is an EXPECT since an ASSERT cannot return from a function that has a result.
    long Parse(const std::string& path, long rows)
    {
        CImPWPTFile reader(CFileSp(path.c_str()), rows, 5);
        EXPECT_TRUE(reader.IsValid());
        return reader.ParseFile(0);
    }
    // The paths posted to the canvas as dropped files, in order.
    std::vector<std::string> Dropped()
    {
        std::vector<std::string> paths;
        MSG msg;
        // Naming one message as both ends of the range leaves other messages queued. The loop
        // takes drops until none is left, so a second call straight after returns an empty list.
        while (PeekMessageA(&msg, canvas, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
            auto block = reinterpret_cast<HGLOBAL>(msg.lParam);
            const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
            EXPECT_EQ(msg.wParam, 0u);
            // The block opens with a DROPFILES header of 20 bytes whose first field is the offset
            // of the names, so the path begins straight after it. One name is read from each
            // message.
            EXPECT_EQ(GetLE32(Bytes(bytes, bytes + 20), 0), 20u);
            paths.emplace_back(reinterpret_cast<const char*>(bytes + 20));
            GlobalUnlock(block);
            EXPECT_TRUE(TakePostedDropBlock(block));
            GlobalFree(block);
        }
        return paths;
    }
    std::vector<std::string> SlideFiles() const
    {
        std::vector<std::string> names;
        if (fs::exists(imports))
            for (const auto& e : fs::directory_iterator(imports))
                names.push_back(e.path().filename().string());
        // directory_iterator promises no order. Slide numbers are padded to three digits, so
        // sorting by name also sorts by slide.
        std::sort(names.begin(), names.end());
        return names;
    }

    HWND canvas = nullptr;
    fs::path viewerFolder;
    fs::path imports;
};

TEST_F(Presentation, RegisteredWithTheViewer)
{
    COmbrix_InternalRW::BuildFormatRegistry();
    const long index = COmbrix_InternalRW::FindReaderIndexByType(CImPWPTFile::kPresentationType, 0);
    ASSERT_GE(index, 0);
    EXPECT_STREQ(COmbrix_InternalRW::Entry(index)->name, "PowerPoint");
    EXPECT_EQ(COmbrix_InternalRW::TypeCodeFromExtension(CFileSp("/shows/Talk.PPT")), CImPWPTFile::kPresentationType);
    // Without the viewer, .ppt is not a picture file.
    fs::remove_all(viewerFolder);
    COmbrix_InternalRW::BuildFormatRegistry();
    EXPECT_EQ(COmbrix_InternalRW::FindReaderIndexByType(CImPWPTFile::kPresentationType, 0), -1);
    EXPECT_FALSE(COmbrix_InternalRW::IsKnownImageFileName("Talk.ppt"));
}

TEST_F(Presentation, OpenedForManyRowsItHandsItselfOver)
{
    const std::string talk = Show("Talk.ppt", "slides=3");
    EXPECT_EQ(Parse(talk, 32), kUlvraErrHandled);
    EXPECT_EQ(Dropped(), std::vector<std::string>{talk});
    EXPECT_TRUE(SlideFiles().empty());

    CImPWPTFile reader(CFileSp(talk.c_str()), 1, 7);
    EXPECT_EQ(reader.ThirdArgument(), 7);
    EXPECT_EQ(reader.FileType(), CImPWPTFile::kPresentationType);
    EXPECT_EQ(reader.ParseFile(1), kUlvraErrGeneric) << "no information without converting";
    char row[4];
    // The reader has no pixels of its own to give: slides reach the program as dropped files, so a
    // request for rows is answered as handled.
    EXPECT_EQ(reader.ReadRows(row, 4), kUlvraErrHandled);
    EXPECT_EQ(reader.SkipRows(1), kUlvraErrGeneric);
    CImPWPTFile missing(CFileSp((host->Root() / "none.ppt").string().c_str()), 1, 0);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.ParseFile(0), kUlvraErrUnexpectedStatus);
}

TEST_F(Presentation, EverySlideBecomesAPhotoshopFileHandedOverInOrder)
{
    const std::string talk = Show("Talk.ppt", "slides=3");
    // An older slide file of the same name is replaced.
    fs::create_directories(imports);
    // Three bytes are no Photoshop header, so if this file survived, the header parse of slide 1
    // below would fail.
    WriteBytes(imports / "Talk-001.psd", {1, 2, 3});
    EXPECT_EQ(Parse(talk, 1), kUlvraErrHandled);
    const std::vector<std::string> names = {"Talk-001.psd", "Talk-002.psd", "Talk-003.psd"};
    EXPECT_EQ(SlideFiles(), names) << "the slide past the last one is not saved";
    std::vector<std::string> expectedPosts;
    for (const auto& n : names)
        expectedPosts.push_back((imports / n).string());
    EXPECT_EQ(Dropped(), expectedPosts);
    for (long n = 1; n <= 3; ++n) {
        const std::string file = (imports / names[size_t(n - 1)]).string();
        CImPhotoShopFile header(CFileSp(file.c_str()), 0);
        ASSERT_EQ(header.ParseFile(1), 0);
        EXPECT_EQ(header.Compression(), 1) << "PackBits rows";
        EXPECT_EQ(header.FileChannels(), 3);
        EXPECT_FLOAT_EQ(header.GetHDPI(), 72.0f);
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, file);
        ASSERT_EQ(out.read, 0);
        ASSERT_EQ(out.width, 640);
        ASSERT_EQ(out.height, 480);
        // Slide 2, for example, is Bgra(100, 4, 2, 0). Opposite corners show that the first and
        // last rows arrived, and the differing colours that no slide was saved under another's
        // number.
        EXPECT_EQ(out.At(0, 0), SlideColour(n));
        EXPECT_EQ(out.At(639, 479), SlideColour(n));
    }
    const sGroupOfFilesDrop& group = LastDroppedGroupInfo();
    EXPECT_TRUE(group.complete);
    // The index counts from 0, so the last of three is 2.
    EXPECT_EQ(group.index, 2);
    EXPECT_EQ(group.count, 3);
    EXPECT_EQ(group.total, 3);
    EXPECT_FALSE(CImPWPTFile::IsConverting());
}

TEST_F(Presentation, AtMostAHundredSlides)
{
    EXPECT_EQ(Parse(Show("Long.ppt", "slides=130"), 1), kUlvraErrHandled);
    const std::vector<std::string> names = SlideFiles();
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.back(), "Long-100.psd");
    EXPECT_EQ(Dropped().size(), 100u);
}

TEST_F(Presentation, FailuresAreReportedNotSwallowed)
{
    // In a script, draw=2:-36 makes the page of index 2, the third, fail with the viewer's code
    // -36, when two slides are already saved and posted. The result column is the error the reader
    // turns that code into.
    struct Case {
        const char* name;
        const char* show;
        long result;
        size_t slides;
    } const cases[] = {
        {"the viewer cannot open it", "open=2", kUlvraErrInvalidFormat, 0},
        {"the third slide cannot be drawn", "slides=5 draw=2:-36", kUlvraErrIO, 2},
        {"the first slide fails", "slides=5 draw=0:9", kUlvraErrOutOfMemory, 0},
    };
    for (const auto& c : cases) {
        // The cases share one file name, so slides left by the case before would be counted again.
        fs::remove_all(imports);
        EXPECT_EQ(Parse(Show("Bad.ppt", c.show), 1), c.result) << c.name;
        EXPECT_EQ(SlideFiles().size(), c.slides) << c.name;
        EXPECT_EQ(Dropped().size(), c.slides) << c.name << ": the slides before the failure stay handed over";
        EXPECT_FALSE(CImPWPTFile::IsConverting());
    }
    // A slide that cannot be saved ends the series with the save's error.
    SetPresentationSlideSaver([](sSaveImageParams*) -> long { return kUlvraErrDiskFull; });
    EXPECT_EQ(Parse(Show("Full.ppt", "slides=2"), 1), kUlvraErrDiskFull);
    EXPECT_TRUE(Dropped().empty());
    // Without the viewer's library in its folder.
    SetPresentationSlideSaver(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog);
    fs::remove(viewerFolder / "SCCVW.so");
    EXPECT_NE(Parse(Show("Gone.ppt", "slides=2"), 1), kUlvraErrHandled);
    EXPECT_TRUE(Dropped().empty());
}

// A second conversion asked for from within the first answers 25.
std::string gNested;
// Starts at a value that is not the expected answer, so a saver that never ran shows up as a
// failure.
long gNestedResult = -1;
// The file comes from a global and the result goes to one, as a saver is given nothing but the
// save's parameters. It then does the real save, so the outer conversion can still finish.
long NestedSave(sSaveImageParams* params)
{
    CImPWPTFile inner(CFileSp(gNested.c_str()), 1, 0);
    gNestedResult = inner.ParseFile(0);
    return COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(params);
}

TEST_F(Presentation, ABusyConverterAnswersQuietly)
{
    // The inner presentation is a good one of four slides, so it is the conversion already running
    // that keeps it from being converted.
    gNested = Show("Inner.ppt", "slides=4");
    SetPresentationSlideSaver(NestedSave);
    EXPECT_EQ(Parse(Show("Outer.ppt", "slides=1"), 1), kUlvraErrHandled);
    EXPECT_EQ(gNestedResult, kUlvraErrQuiet);
    EXPECT_EQ(SlideFiles(), std::vector<std::string>{"Outer-001.psd"});
}

// The whole road with the real viewer, where LibreOffice is installed.
TEST_F(Presentation, RealSlidesThroughLibreOffice)
{
    if (!HaveLibreOffice())
        GTEST_SKIP() << "LibreOffice or poppler is not installed";
    // Set-up has already put the fake library in this place, hence the overwrite.
    fs::copy_file(ORVANE_SLIDE_VIEWER, viewerFolder / "SCCVW.so", fs::copy_options::overwrite_existing);
    TempDir scratch;
    const std::string talk = MakePresentation(host->Root(), "Talk", {"#ff0000", "#0000ff"}, scratch.Path());
    ASSERT_FALSE(talk.empty());
    COmbrix_InternalRW::BuildFormatRegistry();
    EXPECT_GE(COmbrix_InternalRW::FindReaderIndexByType(CImPWPTFile::kPresentationType, 0), 0);
    EXPECT_EQ(Parse(talk, 1), kUlvraErrHandled);
    EXPECT_EQ(SlideFiles(), (std::vector<std::string>{"Talk-001.psd", "Talk-002.psd"}));
    EXPECT_EQ(Dropped().size(), 2u);
    // Bgra takes blue first, so #ff0000 becomes Bgra(0, 0, 255, 0).
    const uint32_t colours[] = {Bgra(0, 0, 255, 0), Bgra(255, 0, 0, 0)};
    for (long n = 1; n <= 2; ++n) {
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, (imports / ("Talk-00" + std::to_string(n) + ".psd")).string());
        ASSERT_EQ(out.read, 0);
        ASSERT_EQ(out.width, 640);
        EXPECT_EQ(out.At(320, 240), colours[n - 1]) << n;
    }
}

}  // namespace
