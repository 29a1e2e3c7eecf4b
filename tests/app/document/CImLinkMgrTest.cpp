#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "playback/ProgramReaders.h"

#include <formats/CImFile.h>
#include <formats/COmbrix_InternalRW.h>
#include <frame/COmbrix_Options.h>
#include <frame/OmbrixSettings.h>
#include <links/CImLink.h>

#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using LinkTable = DocumentTest;

TEST_F(LinkTable, StartingSetsTheLibraryUpAndRegistersTheProgramsReaders)
{
    EXPECT_EQ(GetImLinkMgr(), nullptr);
    EXPECT_EQ(GetImLinkTable(), nullptr);
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    ASSERT_NE(GetImLinkMgr(), nullptr);
    ASSERT_NE(GetImLinkTable(), nullptr);
    EXPECT_TRUE(GetImLinkMgr()->IsValid());
    EXPECT_EQ(GetImLinkTable()->Capacity(), 64u);
    EXPECT_EQ(GetImLinkTable()->Step(), 64u);
    EXPECT_EQ(TableCount(), 0u);

    const SOmbrixOptions& options = OmbrixOptions();
    EXPECT_EQ(options.enablePSFilterPlugins, 0);
    EXPECT_EQ(options.alwaysSavePSImportedImagesToTempFile, 1);
    EXPECT_EQ(options.printGreetingCards, 0);
    EXPECT_EQ(options.enablePrintToFile, 0);
    EXPECT_STREQ(OmbrixSettings().applicationName, "Orvane");
    EXPECT_STREQ(OmbrixSettings().signature, "ORVN");
    EXPECT_STREQ(OmbrixSettings().macPathName, "keloos:os:ombrix");

    // Both formats are known by their extensions, in either case, and named.
    const struct {
        const char* file;
        long type;
        const char* name;
    } formats[] = {
        {"page.shp", kShowPageType, "Nolvex Layout page format"},
        {"PAGE.SHP", kShowPageType, "Nolvex Layout page format"},
        {"movie.AVI", kMovieType, "AVI Movie format"},
        {"movie.avi", kMovieType, "AVI Movie format"},
    };
    for (const auto& f : formats) {
        EXPECT_TRUE(COmbrix_InternalRW::IsKnownImageFileName(f.file)) << f.file;
        EXPECT_EQ(COmbrix_InternalRW::TypeCodeFromExtension(SpecOf(dir.Path() / f.file)), f.type) << f.file;
        char name[64] = {};
        EXPECT_EQ(COmbrix_InternalRW::GetFormatName(f.type, name, sizeof name), 0);
        EXPECT_STREQ(name, f.name);
    }
    // A reader is made for each, and it answers that it cannot read.
    // A page's size is known without reading it; a movie's reader opens its
    // file, so a missing one gives no reader.
    for (long type : {kShowPageType, kMovieType}) {
        CImFile* reader = nullptr;
        const long made = COmbrix_InternalRW::CreateReader(SpecOf(dir.Path() / "x"), type, nullptr, 1, 0, reader);
        std::unique_ptr<CImFile> owned(reader);
        if (type == kMovieType) {
            EXPECT_NE(made, 0);
            continue;
        }
        ASSERT_EQ(made, 0);
        EXPECT_EQ(reader->ParseFile(1), 0);
    }
    // A page file goes through its reader: it is not read.
    const fs::path page = dir.Path() / "text.shp";
    WriteBytes(page, Bytes(64, 0x11));
    CImLink* link = nullptr;
    CFileSp spec = SpecOf(page);
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
    CImage* image = nullptr;
    EXPECT_NE(LoadLinkImage(image, link), 0);
    EXPECT_EQ(image, nullptr);

    // A second start changes nothing; a manager made again registers nothing
    // twice.
    const long count = COmbrix_InternalRW::Count();
    CSpoolDynTable<CImLink*>* table = GetImLinkTable();
    EXPECT_EQ(InitializeImLinkMgr(), 0);
    EXPECT_EQ(GetImLinkTable(), table);
    EXPECT_EQ(TableCount(), 1u);
    CImLinkMgr again;
    EXPECT_EQ(COmbrix_InternalRW::Count(), count);

    EXPECT_EQ(TerminateImLinkMgr(), 0);
    EXPECT_EQ(GetImLinkMgr(), nullptr);
    EXPECT_EQ(GetImLinkTable(), nullptr);
    EXPECT_EQ(TerminateImLinkMgr(), 0);
}

TEST_F(LinkTable, WithoutASpoolEnvironmentThereIsNoTable)
{
    app->UseSpoolEnv(nullptr);
    EXPECT_EQ(InitializeImLinkMgr(), kUlvraErrOutOfMemory);
    EXPECT_EQ(GetImLinkTable(), nullptr);
    CImLink* link = new CImLink();
    EXPECT_EQ(GetImLinkMgr()->AddLink(link), kUlvraErrOutOfMemory);
    delete link;
    EXPECT_EQ(GetImLinkMgr()->AddLink(nullptr), kUlvraErrInvalidParameter);
    app->UseSpoolEnv(app->spool.get());
    EXPECT_EQ(InitializeImLinkMgr(), 0);
    EXPECT_NE(GetImLinkTable(), nullptr);
}

TEST_F(LinkTable, FindingComparesThePathExactlyAndSkipsInvalidLinks)
{
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    CImLinkMgr* manager = GetImLinkMgr();
    const fs::path a = dir.Path() / "Harbour.bmp";
    WritePicture(a, 4, 3);
    CFileSp spec = SpecOf(a);
    // A link that is not valid and an empty entry come first: both are
    // passed over.
    struct CInvalidLink : CImLink {
        CInvalidLink() { valid = 0; }
    };
    CImLink* invalid = new CInvalidLink();
    invalid->FileSpec() = spec;
    ASSERT_EQ(manager->AddLink(invalid), 0);
    CImLink* none = nullptr;
    ASSERT_TRUE(GetImLinkTable()->Append(&none, 1));
    CImLink* first = nullptr;
    CImLink* second = nullptr;
    ASSERT_EQ(manager->AcquireFile(first, spec), 0);
    ASSERT_EQ(manager->AcquireFile(second, spec), 0);
    ASSERT_NE(first, second);

    CImLink* found = nullptr;
    EXPECT_TRUE(manager->FindLink(found, spec));
    EXPECT_EQ(found, first);  // the first valid one in table order
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {a.string(), true},
        {(dir.Path() / "harbour.bmp").string(), false},  // letter case counts
        {(dir.Path() / "HARBOUR.BMP").string(), false},
        {(dir.Path() / "Harbour.bm").string(), false},
        {(dir.Path() / "Harbour.bmpx").string(), false},
    };
    for (const auto& c : cases) {
        found = reinterpret_cast<CImLink*>(1);
        EXPECT_EQ(manager->FindLink(found, SpecOf(c.path)), c.found) << c.path;
        if (!c.found) {
            EXPECT_EQ(found, nullptr);
        }
    }
}

TEST_F(LinkTable, AcquiringAppendsInOrderAndACancelledDialogAddsNothing)
{
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    CImLinkMgr* manager = GetImLinkMgr();
    const fs::path folder = dir.Path() / "trip";
    WritePicture(folder / "c.bmp", 2, 2);
    WritePicture(folder / "a.bmp", 3, 2);
    WritePicture(folder / "b.bmp", 4, 2);
    WriteBytes(folder / "notes.txt", Bytes{'h', 'i'});
    CFileSp folderSpec = SpecOf(folder);
    ASSERT_EQ(manager->AcquireFolder(&folderSpec), 0);
    ASSERT_EQ(TableCount(), 3u);
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(fs::path(TableEntry(i)->FileSpec().Path()), folder / names[i]);
    // Every link of the table is the table's: the end deletes them (the
    // leak checker would see one that stayed).

    // Cancelled dialogs: nothing is added.
    CImLink* picked = reinterpret_cast<CImLink*>(1);
    EXPECT_EQ(manager->AcquireByDialog(picked), kUlvraErrCancelled);
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(manager->AcquireFolderByDialog(), 0);
    EXPECT_EQ(TableCount(), 3u);
    EXPECT_EQ(dialogs.size(), 2u);

    // A folder that is not there adds nothing.
    CFileSp missing = SpecOf(dir.Path() / "nowhere");
    EXPECT_NE(manager->AcquireFolder(&missing), 0);
    EXPECT_EQ(TableCount(), 3u);
}

// The relinking paths on a tree of the test's: a picture's own folder, a
// show with its media folder, and the program's "images" folder.
class Relink : public LinkedTest {
protected:
    void SetUp() override
    {
        LinkedTest::SetUp();
        if (HasFatalFailure())
            return;
        place = dir.Path() / "pictures" / "beach.bmp";
        media = dir.Path() / "shows" / "tripMedia" / "beach.bmp";
        images = host->App() / kImagesFolder / "beach.bmp";
        show = dir.Path() / "shows" / "trip.shw";
        WriteBytes(show, Bytes{0, 0, 0, 0});
    }
    // The loaded picture's width, or the error.
    long LoadedWidth(CImLink* link)
    {
        CImage* image = nullptr;
        long err = LoadLinkImage(image, link);
        std::unique_ptr<CImage> owned(image);
        if (err)
            return -1000 + err;
        return image ? long(image->Width()) : -1;
    }
    fs::path place, media, images, show;
};

TEST_F(Relink, APictureInItsPlaceIsLoadedFromThere)
{
    WritePicture(place, 5, 4);
    WritePicture(media, 6, 4);
    WritePicture(images, 7, 4);
    ASSERT_EQ(OpenSavedFileReadOnly(SpecOf(show)), 0);
    CImLink* link = LinkTo(place);
    EXPECT_EQ(LoadedWidth(link), 5);
    EXPECT_EQ(fs::path(link->FileSpec().Path()), place);
    EXPECT_EQ(TableCount(), 1u);
}

TEST_F(Relink, WithAShowOpenTheMediaFolderIsTheOnlyPlaceLookedAt)
{
    WritePicture(place, 5, 4);
    WritePicture(images, 7, 4);
    ASSERT_EQ(OpenSavedFileReadOnly(SpecOf(show)), 0);
    CImLink* link = LinkTo(place);
    fs::remove(place);
    // Not in the media folder: not found, although "images" has the name.
    EXPECT_EQ(LoadedWidth(link), -1000 + kUlvraErrFileNotFound);
    EXPECT_EQ(TableCount(), 1u);

    // In the media folder: a new link of the table, whose content the old
    // link takes; the old link stays itself.
    WritePicture(media, 6, 4);
    EXPECT_EQ(LoadedWidth(link), 6);
    EXPECT_EQ(fs::path(link->FileSpec().Path()), media);
    ASSERT_EQ(TableCount(), 2u);
    EXPECT_EQ(TableEntry(0), link);
    EXPECT_EQ(fs::path(TableEntry(1)->FileSpec().Path()), media);
}

TEST_F(Relink, WithoutAShowTheImagesFolderIsLookedAt)
{
    WritePicture(place, 5, 4);
    CImLink* link = LinkTo(place);
    fs::remove(place);
    WritePicture(media, 6, 4);  // no show: its media folder means nothing
    EXPECT_EQ(LoadedWidth(link), -1000 + kUlvraErrFileNotFound);

    WritePicture(images, 7, 4);
    EXPECT_EQ(LoadedWidth(link), 7);
    EXPECT_EQ(fs::path(link->FileSpec().Path()), images);
    EXPECT_EQ(TableCount(), 2u);

    // A path made on Windows still gives its name.
    CImLink* windows = LinkTo(images);
    std::strcpy(windows->FileSpec().PDFileSpec().path, "C:\\Pictures\\beach.bmp");
    EXPECT_EQ(LoadedWidth(windows), 7);
}

TEST_F(Relink, ThumbnailsRelinkTheSameWay)
{
    WritePicture(place, 40, 20);
    CImLink* link = LinkTo(place);
    fs::remove(place);

    // No show: only the link's file moves, no link is made.
    WritePicture(images, 40, 20);
    CImage* thumbnail = nullptr;
    ASSERT_EQ(LoadLinkThumbnail(thumbnail, link), 0);
    std::unique_ptr<CImage> owned(thumbnail);
    ASSERT_TRUE(owned);
    EXPECT_LE(owned->Width(), 100u);
    EXPECT_EQ(fs::path(link->FileSpec().Path()), images);
    EXPECT_EQ(TableCount(), 1u);

    // A show open: the media folder's copy becomes a new link, whose
    // picture data the old link takes.
    fs::remove(images);
    ASSERT_EQ(OpenSavedFileReadOnly(SpecOf(show)), 0);
    EXPECT_EQ(LoadLinkThumbnail(thumbnail, link), kUlvraErrFileNotFound);
    EXPECT_EQ(thumbnail, nullptr);
    WritePicture(media, 40, 20);
    ASSERT_EQ(LoadLinkThumbnail(thumbnail, link), 0);
    owned.reset(thumbnail);
    EXPECT_TRUE(owned);
    EXPECT_EQ(fs::path(link->FileSpec().Path()), media);
    EXPECT_EQ(TableCount(), 2u);
    EXPECT_EQ(TableEntry(0), link);
}

}  // namespace
}  // namespace orvane::test
