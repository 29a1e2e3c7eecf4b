#include "PictureTestSupport.h"
#include "ScriptedDialogs.h"

#include "formats/COmbrix_InternalRW.h"
#include "frame/sSaveImageParams.h"
#include "links/COmbrix_SaveImage.h"
#include "services/CFileDialog.h"
#include "services/OmbrixFilterLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace orvane::test;
namespace fs = std::filesystem;
using RW = COmbrix_InternalRW;

constexpr unsigned long kJpeg = 0x4A504547;
const char* const kWrongExtension =
    "The extension of the file name does not match the chosen format. Change the extension or choose another format.";

class FileDialogs : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        ResetFileDialogMemory();
        folder = host->Root() / "pics";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        ResetFileDialogMemory();
        PictureTest::TearDown();
    }
    // The 1-based entry of the save dialog's list for an extension.
    static DWORD SaveEntry(const char* extension)
    {
        char list[kOmbrixFilterListRoom];
        BuildSaveFilterList(list, sizeof list);
        return DWORD(FindFilterIndexOfExtension(extension, list, sizeof list) + 1);
    }
    static long ComboCount(HWND child)
    {
        return long(SendDlgItemMessageA(child, 1000, CB_GETCOUNT, 0, 0));
    }

    fs::path folder;
    ScriptedDialogs dialogs;
};

TEST_F(FileDialogs, OpenDialogStartsAtTheFileAndGivesTheChoiceWithItsType)
{
    WriteBytes(folder / "new.jpg", {1});
    CFileSp start((folder / "old.jpg").c_str());
    dialogs.act = [&](Win32DialogRequest* r) { ScriptedDialogs::Choose(r, (folder / "new.jpg").string()); };
    CFileDialog dialog(nullptr);
    CFileSp file = start;
    unsigned long type = 0;
    unsigned char cancelled = 1;
    ASSERT_EQ(dialog.GetFile(file, type, cancelled), 0);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(type, kJpeg);
    EXPECT_STREQ(file.Path(), (folder / "new.jpg").c_str());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, kWin32OpenFile);
    EXPECT_EQ(fs::path(dialogs.asked[0].initialDir), folder / "");
    EXPECT_EQ(dialogs.asked[0].initialName, "old");
    EXPECT_EQ(dialogs.asked[0].filter.rfind("All Pictures|*.", 0), 0u);

    // Cancelled: the file as it was; a failed dialog: its error.
    struct Case {
        const char* what;
        std::function<void(Win32DialogRequest*)> act;
        bool error;
        unsigned char cancelled;
    } cases[] = {
        {"cancel", [](Win32DialogRequest* r) { r->button = IDCANCEL; }, false, 1},
        {"failure", [](Win32DialogRequest* r) { r->error = CDERR_DIALOGFAILURE; }, true, 0},
    };
    for (auto& c : cases) {
        dialogs.act = c.act;
        file = start;
        EXPECT_EQ(dialog.GetFile(file, type, cancelled) != 0, c.error) << c.what;
        EXPECT_EQ(cancelled, c.cancelled) << c.what;
        EXPECT_EQ(type, 0u) << c.what;
        EXPECT_STREQ(file.Path(), start.Path()) << c.what;
    }

    // A file of no folder starts where the last choice was.
    dialogs.act = nullptr;
    CFileSp none;
    dialog.GetFile(none, type, cancelled);
    EXPECT_EQ(fs::path(dialogs.asked.back().initialDir), folder / "");
}

TEST_F(FileDialogs, SaveDialogRefusesATypedExtensionOfAnotherFormat)
{
    FSSpec target = SpecOf((folder / "photo.jpg").string());
    sSaveImageParams request;
    COmbrix_SaveImage::Construct_SaveImageParams(&request, 1);
    request.target = &target;
    request.option = 0;  // the option remembered, 1 at first
    long firstCount = -1;
    bool firstEnabled = false;
    std::string firstLabel;
    dialogs.act = [&](Win32DialogRequest* r) {
        ASSERT_EQ(r->kind, kWin32SaveFile);
        ASSERT_NE(r->child, nullptr);
        if (r->round == 0) {
            // The JPEG entry is chosen: its four options are offered.
            firstCount = ComboCount(r->child);
            firstEnabled = IsWindowEnabled(GetDlgItem(r->child, 1000)) != FALSE;
            char label[32];
            GetDlgItemTextA(r->child, 1001, label, sizeof label);
            firstLabel = label;
            ScriptedDialogs::Choose(r, "photo.bmp");
            return;
        }
        SendDlgItemMessageA(r->child, 1000, CB_SETCURSEL, 2, 0);
        ScriptedDialogs::Choose(r, "photo");
    };
    ASSERT_EQ(COmbrix_SaveImage::SaveImageDialog(&request), 0);
    EXPECT_EQ(firstCount, 4);
    EXPECT_TRUE(firstEnabled);
    EXPECT_EQ(firstLabel, "Compression:");
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].initialName, "photo");  // shown without its extension
    EXPECT_EQ(fs::path(dialogs.asked[0].initialDir), folder / "");
    EXPECT_EQ(dialogs.asked[1].round, 1u);
    ASSERT_EQ(CTestOmbrixHost::Errors().size(), 1u);
    EXPECT_EQ(CTestOmbrixHost::Errors()[0], kWrongExtension);
    EXPECT_STREQ(target.path, (folder / "photo.jpg").c_str());
    EXPECT_STREQ(request.extension, ".jpg");
    EXPECT_EQ(request.option, 3);
    EXPECT_EQ(request.typeCode, 0);  // the extension names the format
    EXPECT_EQ(request.deleteFirst, 0);

    // An existing file is reported, for the save to replace.
    WriteBytes(folder / "photo.jpg", {1});
    dialogs.act = [](Win32DialogRequest* r) { ScriptedDialogs::Choose(r, "photo.jpg"); };
    ASSERT_EQ(COmbrix_SaveImage::SaveImageDialog(&request), 0);
    EXPECT_EQ(request.deleteFirst, 1);
    EXPECT_EQ(request.option, 3);  // the choice of last time is offered again

    dialogs.act = nullptr;
    EXPECT_EQ(COmbrix_SaveImage::SaveImageDialog(&request), kUlvraErrCancelled);
}

TEST_F(FileDialogs, AFormatWithoutOptionsDisablesTheCompressionBox)
{
    const DWORD bmp = SaveEntry(".bmp");
    ASSERT_GT(bmp, 0u);
    FSSpec target = SpecOf((folder / "picture.jpg").string());
    sSaveImageParams request;
    COmbrix_SaveImage::Construct_SaveImageParams(&request, 1);
    request.target = &target;
    bool enabledAfter = true;
    dialogs.act = [&](Win32DialogRequest* r) {
        EXPECT_TRUE(Win32ChooseFileDialogType(r->child, bmp));  // as the user picks BMP
        enabledAfter = IsWindowEnabled(GetDlgItem(r->child, 1000)) != FALSE;
        ScriptedDialogs::Choose(r, "picture");
    };
    ASSERT_EQ(COmbrix_SaveImage::SaveImageDialog(&request), 0);
    EXPECT_FALSE(enabledAfter);
    EXPECT_STREQ(target.path, (folder / "picture.bmp").c_str());
    EXPECT_STREQ(request.extension, ".bmp");
    EXPECT_EQ(request.option, 0);

    // A name without an extension next time is saved as the entry chosen
    // last.
    FSSpec next = SpecOf((folder / "again").string());
    sSaveImageParams plain;
    plain.target = &next;
    dialogs.act = [](Win32DialogRequest* r) { ScriptedDialogs::Choose(r, "again"); };
    ASSERT_EQ(COmbrix_SaveImage::SaveImageDialog(&plain), 0);
    EXPECT_STREQ(next.path, (folder / "again.bmp").c_str());
}

TEST_F(FileDialogs, NothingToWriteAndThePlugInSaveDialog)
{
    RW::ActivateAllWriterMenuitems(0);
    FSSpec target = SpecOf((folder / "x.jpg").string());
    sSaveImageParams request;
    request.target = &target;
    EXPECT_EQ(COmbrix_SaveImage::SaveImageDialog(&request), kUlvraErrCancelled);
    EXPECT_TRUE(dialogs.asked.empty());
    RW::ActivateAllWriterMenuitems(1);

    FSSpec chosen{};
    dialogs.act = [&](Win32DialogRequest* r) { ScriptedDialogs::Choose(r, (folder / "plug.dat").string()); };
    ASSERT_EQ(AskPlugInSavePath(&chosen), 0);
    EXPECT_STREQ(chosen.path, (folder / "plug.dat").c_str());
    EXPECT_EQ(dialogs.asked.back().filter, "");
    dialogs.act = nullptr;
    EXPECT_EQ(AskPlugInSavePath(&chosen), kUlvraErrCancelled);
}

}  // namespace
