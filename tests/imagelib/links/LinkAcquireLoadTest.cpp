#include "JpegTestHelpers.h"
#include "PictureTestSupport.h"

#include "formats/CImImageFile.h"
#include "links/CImLink.h"
#include "formats/CImMrImageFile.h"
#include "links/COmbrix_CImage.h"
#include "formats/COmbrix_MemBlockRegistry.h"
#include "frame/OmbrixFrame.h"

#include "frame/COmbrix_Options.h"
#include "services/COmbrix_PSHost.h"
#include "services/COmbrix_Utilities_File.h"
#include "services/OmbrixFolderWalk.h"

#include "PSHostFixture.h"
#include "ScriptedDialogs.h"

#include <foundation/CMemBlock.h>
#include <foundation/CSpoolTable.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Dialogs.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;
namespace fs = std::filesystem;

constexpr long kJpeg = 0x4A504547;
constexpr long kRawType = 0x4F524157;  // 'ORAW', the raw format module's

// The open dialogs and popups of a test: where each open dialog started,
// the popups' items, and the answers.
struct SServices {
    std::vector<std::string> dialogStarts;  // folder and name shown
    std::string chosenFile;                 // empty: cancel
    std::vector<std::string> popups;        // as described
    std::string popupItem;                  // the text to choose; empty: none
    void Answer(Win32DialogRequest* r)
    {
        if (r->kind == kWin32OpenFile) {
            dialogStarts.push_back((fs::path(r->initialDir ? r->initialDir : "") / (r->initialName ? r->initialName : "")).string());
            if (!chosenFile.empty())
                ScriptedDialogs::Choose(r, chosenFile);
        } else if (r->kind == kWin32PopupMenu) {
            popups.push_back(Win32DescribeMenu(r->menu));
            r->button = MenuCommandOf(r->menu, popupItem);
        }
    }
};

class CAnyLink : public CImLink {
public:
    explicit CAnyLink(EAcquireType type) { acquireType = type; }
};

class LinkAcquireLoad : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        COmbrix_Utilities_File::ClearFavourites();
        // A Windows folder of the test's own, without a source manager.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfig = old ? old : "";
        hadConfig = old != nullptr;
        fs::create_directories(host->Root() / "windows");
        setenv("XDG_CONFIG_HOME", (host->Root() / "windows").c_str(), 1);
        dialogs.act = [this](Win32DialogRequest* r) { services.Answer(r); };
        InstallPSModule(host->App(), "RawFormat.8bi");
        InstallPSModule(host->App(), "Acquire.8ba");
        pictures = host->App() / "pictures";
        fs::create_directories(pictures);
        photo = MakePattern(48, 40);
        photoPath = (host->Root() / "photo.jpg").string();
        ASSERT_EQ(WriteJpeg(photoPath, photo, 3), 0);
        CImJpegFile direct(CFileSp(photoPath.c_str()), 0);
        ASSERT_EQ(ReadJpeg(direct, decoded), 0);
    }
    void TearDown() override
    {
        COmbrix_Utilities_File::ClearFavourites();
        ResetOmbrixOptions();
        unsetenv("ORVANE_TEST_ACQUIRE_PICTURES");
        unsetenv("ORVANE_TEST_ACQUIRE_NAME");
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        PictureTest::TearDown();
    }
    static std::vector<std::string> Paths(CSpoolDynTable<CImLink*>* table)
    {
        std::vector<std::string> out;
        CHolder holder(table);
        for (unsigned long i = 0; i < table->Count(); ++i)
            out.emplace_back((*table)[i]->FileSpec().Path());
        return out;
    }
    static void DeleteTable(CSpoolDynTable<CImLink*>*& table)
    {
        if (!table)
            return;
        {
            CHolder holder(table);
            for (unsigned long i = 0; i < table->Count(); ++i)
                delete (*table)[i];
        }
        delete table;
        table = nullptr;
    }
    std::unique_ptr<CImLink> FileLink(const std::string& path)
    {
        CImLink* link = nullptr;
        CFileSp spec(path.c_str());
        EXPECT_EQ(CImLink::Acquire(link, spec), 0);
        return std::unique_ptr<CImLink>(link);
    }

    // Lets the dialog driver fail every dialog from now on.
    void FailDialogs()
    {
        dialogs.act = [](Win32DialogRequest* r) { r->error = CDERR_DIALOGFAILURE; };
    }

    ScriptedDialogs dialogs;
    SServices services;
    fs::path pictures;
    Picture photo, decoded;
    std::string photoPath;
    std::string savedConfig;
    bool hadConfig = false;
};

TEST_F(LinkAcquireLoad, AcquireMakesOneLinkOfEachType)
{
    // A file.
    std::unique_ptr<CImLink> file = FileLink(photoPath);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->AcquireType(), kAcquireFile);
    EXPECT_STREQ(file->FileSpec().Path(), photoPath.c_str());
    EXPECT_STREQ(file->ImageName(), "photo.jpg");
    EXPECT_FALSE(file->IsLinked());

    // TWAIN and acquire plug-ins are asked only when loading.
    for (EAcquireType type : {kAcquireTwain, kAcquirePlugin}) {
        CImLink* link = nullptr;
        ASSERT_EQ(CImLink::Acquire(link, nullptr, type, nullptr, 0), 0);
        std::unique_ptr<CImLink> owned(link);
        EXPECT_EQ(link->AcquireType(), type);
        EXPECT_STREQ(link->ImageName(), "Acquired picture");
        EXPECT_FALSE(link->IsLinked());
    }

    // A picture in memory is named by its block's key, never by its address.
    std::vector<unsigned char> bytes = ReadBytes(photoPath);
    CMemBlock block(bytes.size(), CMemPool::Data());
    std::memcpy(block.Get(), bytes.data(), bytes.size());
    CImLink* memory = nullptr;
    ASSERT_EQ(CImLink::Acquire(memory, nullptr, kAcquireMemBlock, &block, kJpeg), 0);
    std::unique_ptr<CImLink> ownedMemory(memory);
    EXPECT_EQ(memory->AcquireType(), kAcquireMemBlock);
    EXPECT_STREQ(memory->ImageName(), "JPEG picture in memory");
    CMemBlock* named = nullptr;
    unsigned long code = 0;
    ASSERT_EQ(COmbrix_MemBlockRegistry::ResolveSpec(memory->FileSpec(), named, code), 0);
    EXPECT_EQ(named, &block);
    EXPECT_EQ(code, static_cast<unsigned long>(kJpeg));
    EXPECT_EQ(memory->ImageSize(), C2iVector(0, 0));

    // Loading it measures it.
    CImage* image = nullptr;
    ASSERT_EQ(memory->LoadImage(image), 0);
    std::unique_ptr<CImage> ownedImage(image);
    EXPECT_EQ(memory->ImageSize(), C2iVector(48, 40));
    EXPECT_EQ(memory->TypeCode(), kJpeg);
    EXPECT_EQ(GridPixels(*image), decoded.pixels);

    // Once the block has gone from the registry, its name finds nothing.
    COmbrix_MemBlockRegistry::UnregisterBlock(&block);
    CImage* none = nullptr;
    EXPECT_EQ(memory->LoadImage(none), kUlvraErrNotFound);
    EXPECT_EQ(none, nullptr);

    struct Refused {
        EAcquireType type;
        long result;
    } const refused[] = {{kAcquireUnsupported, kUlvraErrUnexpectedStatus},
                         {kAcquireNone, kUlvraErrUnexpectedStatus},
                         {kAcquireMemBlock, kUlvraErrInvalidParameter}};  // without a block
    for (const Refused& r : refused) {
        CImLink* link = reinterpret_cast<CImLink*>(1);
        EXPECT_EQ(CImLink::Acquire(link, nullptr, r.type, nullptr, kJpeg), r.result) << r.type;
        EXPECT_EQ(link, nullptr);
    }
}

TEST_F(LinkAcquireLoad, OpenDialogStartsWhereTheLastChoiceWas)
{
    // Cancel, then a choice, then the next dialog starts at that choice.
    CImLink* link = nullptr;
    EXPECT_EQ(CImLink::Acquire(link, nullptr, kAcquireFile, nullptr, 0), kUlvraErrCancelled);
    EXPECT_EQ(link, nullptr);
    services.chosenFile = photoPath;
    ASSERT_EQ(CImLink::Acquire(link, nullptr, kAcquireFile, nullptr, 0), 0);
    std::unique_ptr<CImLink> owned(link);
    EXPECT_STREQ(link->FileSpec().Path(), photoPath.c_str());
    EXPECT_STREQ(link->ImageName(), "photo.jpg");
    CImLink* again = nullptr;
    ASSERT_EQ(CImLink::Acquire(again, nullptr, kAcquireFile, nullptr, 0), 0);
    delete again;
    ASSERT_EQ(services.dialogStarts.size(), 3u);
    EXPECT_EQ(fs::path(services.dialogStarts[0]), pictures / "");
    EXPECT_EQ(services.dialogStarts[2], (host->Root() / "photo").string());  // the name without its extension

    // The dialog fails.
    FailDialogs();
    EXPECT_NE(CImLink::Acquire(link, nullptr, kAcquireFile, nullptr, 0), 0);
    EXPECT_EQ(link, nullptr);
}

TEST_F(LinkAcquireLoad, FolderWalkLinksEachPictureOnce)
{
    fs::path folder = host->Root() / "trip";
    fs::create_directories(folder / "sub");
    for (const char* name : {"b.jpg", "a.tst", "notes.txt", "c.JPG"})
        WriteBytes(folder / name, {1});
    WriteBytes(folder / "sub" / "d.jpg", {1});
    // A shortcut to a picture elsewhere stands for it; a broken one is skipped.
    fs::create_symlink(photoPath, folder / "photo shortcut.lnk");
    fs::create_symlink(folder / "gone.jpg", folder / "broken.lnk");
    const std::vector<std::string> top = {(folder / "a.tst").string(), (folder / "b.jpg").string(),
                                          (folder / "c.JPG").string(), photoPath};

    CFileSp where((folder.string() + "/").c_str());
    CSpoolDynTable<CImLink*>* table = nullptr;
    ASSERT_EQ(CImLink::Acquire(table, kAcquireFile, 0, &where), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Paths(table), top);
    EXPECT_EQ(table->Step(), 32u);

    // Twice into the same table adds nothing; with the folder-walk option
    // the subfolder joins.
    ASSERT_EQ(CImLink::Acquire(table, kAcquireFile, 0, &where), 0);
    EXPECT_EQ(Paths(table), top);
    COmbrix_Options::Set_Option_FolderwalkSubfolders(1);
    ASSERT_EQ(CImLink::Acquire(table, kAcquireFile, 0, &where), 0);
    std::vector<std::string> all = top;
    all.push_back((folder / "sub" / "d.jpg").string());
    EXPECT_EQ(Paths(table), all);
    DeleteTable(table);

    // Without a folder the default picture folder is walked.
    WriteBytes(pictures / "home.jpg", {1});
    ASSERT_EQ(CImLink::Acquire(table, kAcquireFile, 0, nullptr), 0);
    EXPECT_EQ(Paths(table), std::vector<std::string>{(pictures / "home.jpg").string()});
    DeleteTable(table);
}

struct SBrowseScript {
    std::string answer;
    std::string selection;
    static void Answer(Win32DialogRequest* r, void* context)
    {
        auto* self = static_cast<SBrowseScript*>(context);
        self->selection = r->selection ? r->selection : "";
        if (self->answer.empty()) {
            r->button = IDCANCEL;
            return;
        }
        r->button = IDOK;
        std::snprintf(r->path, sizeof r->path, "%s", self->answer.c_str());
    }
};

TEST_F(LinkAcquireLoad, FolderChooserAndOtherTableSources)
{
    fs::path folder = host->Root() / "chosen";
    fs::create_directories(folder);
    WriteBytes(folder / "x.jpg", {1});
    SBrowseScript script;
    Win32SetDialogScript(&SBrowseScript::Answer, &script);

    // Cancelled: 24 and no table.
    CSpoolDynTable<CImLink*>* table = nullptr;
    EXPECT_EQ(CImLink::Acquire(table, kAcquireFile, 1, nullptr), kUlvraErrCancelled);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(fs::path(script.selection), pictures);  // selected without its separator
    // Chosen: that folder is walked, and the next chooser starts there.
    script.answer = folder.string();
    ASSERT_EQ(CImLink::Acquire(table, kAcquireFile, 1, nullptr), 0);
    EXPECT_EQ(Paths(table), std::vector<std::string>{(folder / "x.jpg").string()});
    script.answer.clear();
    EXPECT_EQ(CImLink::Acquire(table, kAcquireFile, 1, nullptr), kUlvraErrCancelled);
    EXPECT_EQ(fs::path(script.selection), folder);
    EXPECT_EQ(table->Count(), 1u);  // a given table is left as it was

    DeleteTable(table);

    // Without a source manager there is no default source; acquire
    // plug-ins and memory blocks make no tables.
    struct Case {
        EAcquireType type;
        long result;
    } const cases[] = {
        {kAcquireTwain, kUlvraErrUnexpectedStatus},
        {kAcquirePlugin, kUlvraErrGeneric},
        {kAcquireMemBlock, kUlvraErrUnexpectedStatus},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CImLink::Acquire(table, c.type, 0, nullptr), c.result) << c.type;
        EXPECT_EQ(table, nullptr);
    }
}

TEST_F(LinkAcquireLoad, FileLinksLoadIntoImagesAndFindMovedFiles)
{
    std::unique_ptr<CImLink> link = FileLink(photoPath);
    CImage* image = nullptr;
    ASSERT_EQ(link->LoadImage(image), 0);
    std::unique_ptr<CImage> owned(image);
    EXPECT_EQ(GridPixels(*image), decoded.pixels);
    EXPECT_TRUE(link->IsLinked());
    EXPECT_EQ(link->ImageSize(), C2iVector(48, 40));
    EXPECT_EQ(link->TypeCode(), kJpeg);
    EXPECT_TRUE(appl->cursorBusy == false);  // the busy pointer is put back

    // Moved into the picture folder: found there, and the link follows it.
    fs::path moved = pictures / "photo.jpg";
    fs::rename(photoPath, moved);
    CImage* found = nullptr;
    ASSERT_EQ(link->LoadImage(found), 0);
    delete found;
    EXPECT_STREQ(link->FileSpec().Path(), moved.string().c_str());

    // Gone: the user is asked with the path and text 190/1; the file shown
    // is taken and its folder becomes a favourite.
    fs::path elsewhere = host->Root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::rename(moved, elsewhere / "renamed.jpg");
    services.chosenFile = (elsewhere / "renamed.jpg").string();
    CImage* asked = nullptr;
    ASSERT_EQ(link->LoadImage(asked), 0);
    delete asked;
    ASSERT_EQ(services.dialogStarts.size(), 1u);
    ASSERT_FALSE(CTestOmbrixHost::Errors().empty());
    EXPECT_EQ(CTestOmbrixHost::Errors().back(),
              moved.string() + "\r\rThis file cannot be found. Please show where it is now, or choose another file.");
    EXPECT_STREQ(link->FileSpec().Path(), services.chosenFile.c_str());
    ASSERT_EQ(COmbrix_Utilities_File::FavouriteCount(), 1u);

    // Gone again, the favourite folder is searched before anyone is asked.
    fs::path third = elsewhere / "photo.jpg";
    fs::copy_file(services.chosenFile, third);
    std::unique_ptr<CImLink> old = FileLink(moved.string());
    CImage* fromFavourite = nullptr;
    ASSERT_EQ(old->LoadImage(fromFavourite), 0);
    delete fromFavourite;
    EXPECT_STREQ(old->FileSpec().Path(), third.string().c_str());
    EXPECT_EQ(services.dialogStarts.size(), 1u);

    // The user's cancel gives 24, no dialog -43; neither loads anything.
    std::unique_ptr<CImLink> lost = FileLink((host->Root() / "lost.jpg").string());
    services.chosenFile.clear();
    CImage* none = nullptr;
    EXPECT_EQ(lost->LoadImage(none), kUlvraErrCancelled);
    FailDialogs();
    EXPECT_EQ(lost->LoadImage(none), kUlvraErrFileNotFound);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(lost->IsLinked());
}

// The pixels the raw format module hands over for a picture of WriteRawPicture.
std::vector<uint32_t> RawPixels(long width, long height)
{
    std::vector<uint32_t> pixels;
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            pixels.push_back(uint32_t(RawSample(x, y, 0)) << 16 | uint32_t(RawSample(x, y, 1)) << 8 |
                             RawSample(x, y, 2));
    return pixels;
}

// Pixels without their alpha byte.
std::vector<uint32_t> Rgb(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

TEST_F(LinkAcquireLoad, FilesNoReaderTakesGoToTheFormatPlugins)
{
    // The module refuses a damaged file, and no other reads its extension.
    const fs::path raw = host->Root() / "scan.raw";
    WriteBytes(raw, {'n', 'o', 'p', 'e'});
    std::unique_ptr<CImLink> link = FileLink(raw.string());
    CImage* image = nullptr;
    EXPECT_EQ(link->LoadImage(image), kUlvraErrInvalidFormat);
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(link->IsLinked());  // a failed load changes nothing

    // The picture's information alone is asked of the modules too.
    WriteRawPicture(raw, 7, 5, 3);
    std::unique_ptr<CImLink> info = FileLink(raw.string());
    EXPECT_EQ(info->ImageSize(), C2iVector(7, 5));
    EXPECT_EQ(info->TypeCode(), kRawType);

    ASSERT_EQ(link->LoadImage(image), 0);
    std::unique_ptr<CImage> owned(image);
    EXPECT_EQ(Rgb(GridPixels(*image)), RawPixels(7, 5));
    EXPECT_TRUE(link->IsLinked());
    EXPECT_EQ(link->TypeCode(), kRawType);
    float h = 0, v = 0;
    link->ImageDPI(h, v);
    EXPECT_EQ(h, 72.0f);  // what the module leaves in its block

    // The same for a file loaded without a link; a missing file never goes
    // to the modules.
    CImage* direct = nullptr;
    ASSERT_EQ(COmbrix_CImage::LoadCImageFromFile(direct, CFileSp(raw.c_str())), 0);
    EXPECT_EQ(Rgb(GridPixels(*direct)), RawPixels(7, 5));
    delete direct;
    ASSERT_EQ(COmbrix_CImage::LoadCImageFromFile(direct, CFileSp(photoPath.c_str())), 0);
    EXPECT_EQ(GridPixels(*direct), decoded.pixels);
    delete direct;
    FailDialogs();
    direct = reinterpret_cast<CImage*>(1);
    EXPECT_EQ(COmbrix_CImage::LoadCImageFromFile(direct, CFileSp((host->Root() / "absent.raw").c_str())),
              kUlvraErrFileNotFound);
    EXPECT_EQ(direct, nullptr);
}

TEST_F(LinkAcquireLoad, PluginLinksLoadThroughTheAcquirePopup)
{
    // The popup: the acquire modules, adding a plug-in folder, the import
    // settings; a module that named its one picture hands it to the link.
    setenv("ORVANE_TEST_ACQUIRE_PICTURES", "1", 1);
    setenv("ORVANE_TEST_ACQUIRE_NAME", "Holiday", 1);
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(0);
    CAnyLink plugin(kAcquirePlugin);
    services.popupItem = "Test Camera";
    CMrImage* mr = nullptr;
    ASSERT_EQ(plugin.LoadImage(mr), 0);
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->Width(), 24u);
    EXPECT_EQ(mr->Height(), 16u);
    delete mr;
    EXPECT_EQ(plugin.ImageSize(), C2iVector(24, 16));
    EXPECT_EQ(plugin.TypeCode(), 0x3842414D);  // '8BAM'
    ASSERT_EQ(services.popups.size(), 1u);
    EXPECT_EQ(services.popups[0], "1 Test Camera\n-\n2 Add Plug-in Folder...\n-\n3 Import Settings...\n");

    // Nothing chosen gives 26; the folder chooser cancelled 24; the import
    // settings (their save dialog cancelled) load nothing, which is no error.
    struct Case {
        const char* item;
        long result;
    } const cases[] = {{"", kUlvraErrHandled}, {"Add Plug-in Folder...", kUlvraErrCancelled},
                       {"Import Settings...", 0}};
    for (const Case& c : cases) {
        services.popupItem = c.item;
        CImage* image = nullptr;
        EXPECT_EQ(plugin.LoadImage(image), c.result) << c.item;
        EXPECT_EQ(image, nullptr) << c.item;
    }
    EXPECT_EQ(dialogs.Count(kWin32Folder), 1u);
    EXPECT_EQ(dialogs.Count(kWin32SaveFile), 1u);

    CAnyLink unsupported(kAcquireUnsupported), none(kAcquireNone);
    CImage* image = nullptr;
    EXPECT_EQ(unsupported.LoadImage(image), kUlvraErrGeneric);
    EXPECT_EQ(none.LoadImage(image), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(image, nullptr);
}

TEST_F(LinkAcquireLoad, FileLinksLoadIntoMultiResolutionImages)
{
    Picture tall = MakePattern(300, 600);
    const std::string path = (host->Root() / "tall.jpg").string();
    ASSERT_EQ(WriteJpeg(path, tall, 3), 0);
    CImJpegFile direct(CFileSp(path.c_str()), 0);
    Picture expected;
    ASSERT_EQ(ReadJpeg(direct, expected), 0);

    std::unique_ptr<CImLink> link = FileLink(path);
    CMrImage* image = nullptr;
    ASSERT_EQ(link->LoadImage(image), 0);
    std::unique_ptr<CMrImage> owned(image);
    // Bands of 256 rows: tiles of 256 x 256.
    EXPECT_EQ(image->TileSize(), C2iVector(256, 256));
    CSpoolGrid full(CSgCreation(image->System(), 4, image->Width(), image->Height()));
    ASSERT_TRUE(image->CopyIVsTo(&full));
    EXPECT_EQ(GridPixels(full), expected.pixels);
    EXPECT_EQ(link->ImageSize(), C2iVector(300, 600));

    // With Control down the built-in reader is never used: no module reads
    // the file, and a module's picture comes as a multi-resolution image.
    Tst().width = 64;
    Tst().height = 64;
    std::unique_ptr<CImLink> tst = FileLink(tstFile.string());
    appl->control = true;
    CMrImage* viaPlugin = nullptr;
    EXPECT_EQ(tst->LoadImage(viaPlugin), kUlvraErrInvalidFormat);
    EXPECT_EQ(viaPlugin, nullptr);
    EXPECT_EQ(Tst().readCalls, 0);
    appl->control = false;  // held while a module loads, it shows the module's About box
    const fs::path raw = host->Root() / "wide.raw";
    WriteRawPicture(raw, 300, 20, 3);
    std::unique_ptr<CImLink> rawLink = FileLink(raw.string());
    ASSERT_EQ(rawLink->LoadImage(viaPlugin), 0);
    std::unique_ptr<CMrImage> ownedPlugin(viaPlugin);
    CSpoolGrid rawFull(CSgCreation(viaPlugin->System(), 4, viaPlugin->Width(), viaPlugin->Height()));
    ASSERT_TRUE(viaPlugin->CopyIVsTo(&rawFull));
    EXPECT_EQ(Rgb(GridPixels(rawFull)), RawPixels(300, 20));
    CMrImage* viaReader = nullptr;
    ASSERT_EQ(tst->LoadImage(viaReader), 0);
    delete viaReader;
    EXPECT_GT(Tst().readCalls, 0);
}

}  // namespace
