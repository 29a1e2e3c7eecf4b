// The text fx dialog opened on slides of a show, for its tests: the dialog
// of TextFxTestSupport.h with its element, overlay and text-entry canvas,
// the image-link table, the show document, pictures written as BMP files,
// and the favourite pages kept in a folder of the test's.
#pragma once

#include "TextFxTestSupport.h"

#include "OmbrixTestHost.h"
#include "PictureFixtures.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/ShowFile.h"
#include "playback/CUITrans.h"
#include "shell/CUndoData.h"
#include "shell/EditDialogState.h"

#include <links/CImLink.h>

#include <foundation/CStack.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class TextFxShowTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        if (HasFatalFailure())
            return;
        // The favourites go where the test looks, not beside the program.
        app->resolveOverride = [this](const char* name, CFileSp& spec) {
            const std::string n = name ? name : "";
            const std::string prefix = "|keloos|fav";
            if (n.rfind(prefix, 0) != 0)
                return false;
            spec.Set((favouriteFolder.Path() / n.substr(std::strlen("|keloos|"))).string().c_str());
            return true;
        };
        SetUITransitionsOn(false);
        // The image library started as a run starts it: thumbnails are made.
        host = std::make_unique<CTestOmbrixHost>();
        host->InstallDataFile();
        CImLink::Initialize();
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        dialog->dialogElement = room.Find("text fx dialog");
        dialog->overlayImage = dynamic_cast<CImElement*>(room.Find("central imel overlay"));
        ASSERT_TRUE(dialog->dialogElement && dialog->overlayImage);
        dialog->dialogElement->Hide(0);
        CImage* overlay = Picture(320, 240, [](unsigned long, unsigned long) { return 0u; }).release();
        ASSERT_EQ(dialog->overlayImage->SetImage(overlay, 0, 0, 1, 1, 0), 0);
        dialog->overlayImage->Hide(0);
        ASSERT_EQ(dialog->MakeTextCanvas(), 0);
        // The page of an opened dialog is made by Open.
        delete dialog->page;
        dialog->page = nullptr;
        EditDialogState = kEditDialogNone;
    }
    void TearDown() override
    {
        if (CUndoData* record = CTextFxDlg::UndoRecord())
            DropUndoAction(*record, 0);
        if (dialog)
            dialog->textLayer->DestroyDescendents(0);
        dialog.reset();
        DestroyNanoFilmstrip();
        CloseSavedFile();
        TerminateImLinkMgr();
        CImLink::Terminate();
        host.reset();
        SetUITransitionsOn(true);
        EditDialogState = kEditDialogNone;
        app->resolveOverride = nullptr;
        TextFxTest::TearDown();
    }

    static CNanoFilmstrip* Show() { return GetNanoFilmstrip(); }
    static CSeqElement* Slide(unsigned long i) { return (*Show()->Sequence())[i]; }
    static unsigned long SlideCount() { return Show()->Sequence()->Count(); }
    static void SetCurrent(long i) { Show()->ScrollTo(i); }

    // A picture of one colour as a BMP file, and its link in the table.
    CImLink* PictureLink(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b)
    {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        Bytes row(size_t(w) * 3);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = b;
            row[x + 1] = g;
            row[x + 2] = r;
        }
        spec.rowsTopDown.assign(size_t(h), row);
        const std::filesystem::path path = pictures.Path() / name;
        WriteBytes(path.string(), BuildBmp(spec));
        CImLink* link = nullptr;
        CFileSp file(path.string().c_str());
        EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, file), 0);
        return link;
    }
    // Slide i shows the picture.
    CSeqElement* PictureSlide(unsigned long i, const std::string& name, int w = 64, int h = 48)
    {
        CImLink* link = PictureLink(name, w, h, 200, 100, 50);
        Slide(i)->SetPicture(link, nullptr);
        return Slide(i);
    }
    // The show saved into its file; the file's bytes. The links' caches of
    // what their files are (read, reachable) are brought up to date first:
    // the file records them, and any look at a file changes them.
    Bytes SavedShow()
    {
        for (unsigned long i = 0; i < SlideCount(); ++i)
            for (CImLink* link : {Slide(i)->PictureLink(), Slide(i)->MediaLink()})
                if (link) {
                    link->FileInfo();
                    link->DetermineOnlineStatus();
                }
        const std::filesystem::path path = shows.Path() / "show.shw";
        CFileSp spec(path.string().c_str());
        // Saved again as Save saves it: into the open show file.
        if (!GetSavedFile()) {
            EXPECT_EQ(Show()->SetShowFile(spec, true, nullptr, nullptr), 0);
        }
        EXPECT_EQ(Show()->WriteShowFile(false, nullptr), 0);
        return ReadBytes(path.string());
    }
    // Opens the dialog on slide i and types a text.
    void OpenAndType(long i, const char* text)
    {
        SetCurrent(i);
        ASSERT_EQ(dialog->Open(), 0);
        ASSERT_NE(dialog->page, nullptr);
        ASSERT_NO_FATAL_FAILURE(Type(text));
    }
    // The texts of a Show Page file, as it reads back at 640 x 480.
    static std::vector<std::string> TextsOf(const CFileSp& file)
    {
        CLayoutPage page(CImVector(0u), 640, 480);
        std::vector<std::string> out;
        if (page.LoadFromFile(file, CFile::kRead, "", 0.5f, true, false) != 0)
            return {"(unreadable)"};
        for (unsigned long i = 0; i < page.ElementCount(); ++i)
            out.emplace_back(static_cast<CTxElem*>(page.Element(i))->Text()->Characters());
        return out;
    }
    static CUndoData& Undo() { return *CTextFxDlg::UndoRecord(); }

    std::unique_ptr<CTestOmbrixHost> host;
    TempDir favouriteFolder;
    TempDir pictures;
    TempDir shows;
};

}  // namespace orvane::test
