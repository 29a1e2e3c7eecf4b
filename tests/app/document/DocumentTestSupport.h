// The show document's storage under test: the program's application object
// with the spool environments the image-link table and the pictures live in,
// the image library started in an application folder of the test's own
// (where its thumbnail cache goes), the program's "images" folder there as
// well, and pictures written as BMP files.
#pragma once

#include "ZavidezaTestSupport.h"

#include "KeptAsFound.h"

#include "OmbrixTestHost.h"
#include "PictureFixtures.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "playback/CRandSeed.h"

#include <links/CImLink.h>

#include <foundation/CHolder.h>
#include <foundation/CMemPool.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

class DocumentApp : public TestZavideza {
public:
    explicit DocumentApp(const char* commandLine = nullptr) : TestZavideza(commandLine)
    {
        // As the program makes it: its images come from the Data pool.
        spool = std::make_unique<CSpoolEnv>(nullptr, nullptr, CDynParms(256, 128), CSpoolSys::kSortByAccess, 1);
        discard = std::make_unique<CDiscardEnv>();
        spoolEnv = spool.get();
        discardEnv = discard.get();
    }
    ~DocumentApp() override
    {
        // As a run ends: the rooms go before the environments they use.
        TakeDownRoomSystem();
        spoolEnv = nullptr;
        discardEnv = nullptr;
    }

    // The folder that stands for the program's own for "images"; the data
    // files still come from beside the test program.
    std::filesystem::path applFolder;

    // Names of the program's folder that stand for files of the test's.
    std::map<std::string, std::filesystem::path> redirects;

    long ResolveApplRelative(const char* name, CFileSp& spec) override
    {
        const std::string relative = name ? name : "";
        if (auto it = redirects.find(relative); it != redirects.end())
            return spec.Set(it->second.string().c_str());
        if (!applFolder.empty() && relative.rfind(kImagesFolder, 0) == 0)
            return spec.Set((applFolder / relative).string().c_str());
        return TestZavideza::ResolveApplRelative(name, spec);
    }

    // Null for a run without it.
    void UseSpoolEnv(CSpoolEnv* env) { spoolEnv = env; }

    std::unique_ptr<CSpoolEnv> spool;
    std::unique_ptr<CDiscardEnv> discard;
};

class DocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The library's preferences are stored in the user's settings at
        // its end: here in a folder of the test's.
        const char* was = std::getenv("XDG_CONFIG_HOME");
        savedConfig = was ? std::optional<std::string>(was) : std::nullopt;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        Win32SelectPresenter(kWin32PresenterHeadless);
        Win32ResetWindows();
        Win32ResetInput();
        Win32SetDialogScript(&Answer, this);
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<DocumentApp>(commandLine.empty() ? nullptr : commandLine.c_str());
        ASSERT_TRUE(app->IsValid());
        host = std::make_unique<CTestOmbrixHost>();
        host->InstallDataFile();
        app->applFolder = host->App();
        CImLink::Initialize();
    }
    void TearDown() override
    {
        CloseSavedFile();
        TerminateImLinkMgr();
        CImLink::Terminate();
        Win32ClearFileFaults();
        host.reset();
        app.reset();
        UlvraSysTerminate_(0);
        Win32SetDialogScript(nullptr, nullptr);
        Win32ResetWindows();
        Win32ResetInput();
        if (savedConfig)
            setenv("XDG_CONFIG_HOME", savedConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Message boxes are kept; file dialogs cancel unless a path is set.
    static void Answer(Win32DialogRequest* request, void* self)
    {
        auto* test = static_cast<DocumentTest*>(self);
        if (request->kind == kWin32MessageBox) {
            test->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        test->dialogs.push_back(request->kind);
        request->button = IDCANCEL;
    }

    // A BMP picture of one colour at path.
    static void WritePicture(const std::filesystem::path& path, int width, int height, uint8_t r = 200,
                             uint8_t g = 100, uint8_t b = 50)
    {
        BmpSpec spec;
        spec.width = width;
        spec.height = height;
        Bytes row(size_t(width) * 3);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = b;
            row[x + 1] = g;
            row[x + 2] = r;
        }
        spec.rowsTopDown.assign(size_t(height), row);
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path, BuildBmp(spec));
    }
    static CFileSp SpecOf(const std::filesystem::path& path) { return CFileSp(path.string().c_str()); }
    // The link manager's link to the file; null when it failed.
    static CImLink* LinkTo(const std::filesystem::path& file)
    {
        CImLink* link = nullptr;
        CFileSp spec = SpecOf(file);
        EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        return link;
    }
    static unsigned long TableCount()
    {
        CSpoolDynTable<CImLink*>* table = GetImLinkTable();
        if (!table)
            return 0;
        CHolder holder(table);
        return holder.IsHeld() ? table->Count() : 0;
    }
    static CImLink* TableEntry(unsigned long i)
    {
        CSpoolDynTable<CImLink*>* table = GetImLinkTable();
        CHolder holder(table);
        return holder.IsHeld() && i < table->Count() ? (*table)[i] : nullptr;
    }

    TempDir config;
    // What the program's command line names, set before SetUp.
    std::string commandLine;
    std::optional<std::string> savedConfig;
    // The program's generator and std::rand's live as long as the test
    // program: each test hands them on as it found them, whatever it drew
    // or seeded.
    KeptAsFound<CRandSeed> keptRandSeed{ProgramRandSeed()};
    KeptStdRand keptStdRand;
    std::unique_ptr<DocumentApp> app;
    std::unique_ptr<CTestOmbrixHost> host;
    TempDir dir;
    std::vector<std::string> messages;
    std::vector<Win32DialogKind> dialogs;
};

// With the link manager up.
class LinkedTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitializeImLinkMgr(), 0);
    }
};

// With the link manager up and a new show open, destroyed at the end.
class ShowTest : public LinkedTest {
protected:
    void SetUp() override
    {
        LinkedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
    }
    void TearDown() override
    {
        DestroyNanoFilmstrip();
        EXPECT_EQ(GetNanoFilmstrip(), nullptr);
        LinkedTest::TearDown();
    }
    CSeqElement* Slide(unsigned long i) { return (*show->Sequence())[i]; }

    CNanoFilmstrip* show = nullptr;
};

}  // namespace orvane::test
