#include "OmbrixTestHost.h"

#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixSettings.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using orvane::test::CTestOmbrixHost;
using orvane::test::ReadBytes;
using orvane::test::SpecOf;
using orvane::test::WriteBytes;

std::string PathOf(const FSSpec& spec) { return spec.path; }

std::string Real(const fs::path& p) { return fs::weakly_canonical(p).string(); }

TEST(FileLayerNames, NamesFoldersAndExtensionsOfASpec)
{
    FSSpec spec = SpecOf("/data/my.pics/Holiday 001.JPG");
    char buffer[260];
    GetFSSpecFileName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Holiday 001.JPG");
    GetFSSpecFileName(spec, buffer, 5);
    EXPECT_STREQ(buffer, "Holi");
    EXPECT_TRUE(GetFSSpecExtension(spec, buffer));
    EXPECT_STREQ(buffer, ".JPG");
    EXPECT_TRUE(FSSpecHasExtension(spec, ".jpg"));
    EXPECT_FALSE(FSSpecHasExtension(spec, ".tif"));
    GetFSSpecFolderPath(spec, buffer);
    EXPECT_STREQ(buffer, "/data/my.pics/");
    GetFSSpecFolderName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "my");  // without the text from its last dot
    GetFSSpecFolderName(spec, buffer, 2);
    EXPECT_STREQ(buffer, "m");
    GetFSSpecFolderName(SpecOf("/top.jpg"), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/");
    GetFSSpecFolderOrSelf(spec, buffer);
    EXPECT_STREQ(buffer, "/data/my.pics/");
    GetFSSpecFolderOrSelf(SpecOf("/data/folder"), buffer);
    EXPECT_STREQ(buffer, "/data/folder");
    FSSpec parent{};
    GetFSSpecParentFolder(spec, parent);
    EXPECT_EQ(PathOf(parent), "/data/my.pics/");

    SetFSSpecFileName("other.tif", spec);
    EXPECT_EQ(PathOf(spec), "/data/my.pics/other.tif");
    EXPECT_TRUE(ReplaceFSSpecExtension(spec, ".psd"));
    EXPECT_EQ(PathOf(spec), "/data/my.pics/other.psd");
    FSSpec noDot = SpecOf("/data/README");
    EXPECT_FALSE(ReplaceFSSpecExtension(noDot, ".txt"));
    EXPECT_EQ(PathOf(noDot), "/data/README");
    FSSpec longName = SpecOf("/d/" + std::string(123, 'n') + ".ab");
    EXPECT_FALSE(ReplaceFSSpecExtension(longName, ".abcd"));  // 128 characters
    EXPECT_TRUE(ReplaceFSSpecExtension(longName, ".abc"));

    FSSpec sibling{};
    MakeSiblingFSSpec("x.bmp", spec, sibling);
    EXPECT_EQ(PathOf(sibling), "/data/my.pics/x.bmp");
    ClearFSSpec(sibling);
    EXPECT_EQ(PathOf(sibling), "");

    char folder[8], name[8];
    SplitPathFolderAndName("/a/b/name.jpg", folder, sizeof folder, name, sizeof name);
    EXPECT_STREQ(folder, "/a/b/");
    EXPECT_STREQ(name, "name.jp");
    char joined[16] = "";
    AppendPathComponent("a", joined, sizeof joined);
    EXPECT_STREQ(joined, "/a");
    AppendPathComponent("b.jpg", joined, sizeof joined);
    EXPECT_STREQ(joined, "/a/b.jpg");
    std::strcpy(joined, "/a/");
    AppendPathComponent("averyveryverylongname", joined, sizeof joined);
    EXPECT_EQ(std::strlen(joined), 15u);
}

TEST(FileLayerAppFolder, LeadingBackslashMeansRelativeToTheApplicationFolder)
{
    CTestOmbrixHost host;
    const std::string app = Real(host.App());
    char text[512];
    ASSERT_EQ(GetApplicationFolderText(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), app);
    const char* kept = nullptr;
    unsigned long length = 0;
    ASSERT_EQ(GetApplicationFolderPath(kept, length), 0);
    EXPECT_EQ(length, app.size());

    struct Case {
        const char* path;
        std::string spec;  // SetFSSpecPath
        std::string folder;  // MakeFolderFSSpec
    } cases[] = {
        {"\\images\\", app + "/images/", app + "/images/"},
        {"\\images\\x.jpg", app + "/images/x.jpg", app + "/images/x/"},
        {"/x/y", "/x/y", "/x/y/"},
        {"/x/y.old", "/x/y.old", "/x/y/"},
        {"/x/y/", "/x/y/", "/x/y/"},
    };
    for (const Case& c : cases) {
        FSSpec spec{};
        ASSERT_EQ(SetFSSpecPath(c.path, spec), 0);
        EXPECT_EQ(PathOf(spec), c.spec) << c.path;
        ASSERT_EQ(MakeFolderFSSpec(c.path, spec), 0);
        EXPECT_EQ(PathOf(spec), c.folder) << c.path;
    }
    char full[260];
    ASSERT_EQ(GetAppRelativePathText("\\keloos\\plugins", full), 0);
    EXPECT_EQ(std::string(full), app + "/keloos/plugins");
    FSSpec spec{};
    ASSERT_EQ(MakeFSSpecFromPath("\\pics.d\\a.jpg", spec), 0);
    EXPECT_EQ(PathOf(spec), app + "/pics.d/a.jpg");
    std::string longRelative = "\\" + std::string(400, 'z');
    ASSERT_EQ(SetFSSpecPath(longRelative.c_str(), spec), 0);
    EXPECT_EQ(std::strlen(spec.path), 259u);
}

TEST(FileLayerAppFolder, AFailedResolveIsGivenAndTriedAgain)
{
    ResetApplicationFolder();  // no application: the default host cannot tell the folder
    FSSpec spec = SpecOf("/keep/me");
    EXPECT_NE(MakeFolderFSSpec("\\images", spec), 0);
    EXPECT_EQ(PathOf(spec), "");  // emptied after the error
    EXPECT_NE(GetApplicationFolderText(nullptr, 0), 0);
    EXPECT_EQ(SetFSSpecPath("/absolute/needs/no/folder", spec), 0);
    CTestOmbrixHost host;
    EXPECT_EQ(GetApplicationFolderText(nullptr, 0), 0);
}

TEST(FileLayerFolders, FolderIsFoundThroughShortcutsOrMade)
{
    CTestOmbrixHost host;
    std::strcpy(OmbrixSettings().shortcutPrefix, "Shortcut to ");
    fs::path target = host.Root() / "elsewhere";
    fs::create_directories(target / "deep");
    std::string app = Real(host.App());

    // A symbolic link named like the folder with ".lnk".
    fs::create_directory_symlink(target, host.App() / "linked.lnk");
    FSSpec spec{};
    ASSERT_EQ(MakeAppFolderFSSpec("linked", spec), 0);
    EXPECT_EQ(PathOf(spec), Real(target) + "/");

    // A shell-link file with the shortcut prefix before the name, pointing
    // at a folder that holds a further shortcut.
    std::vector<unsigned char> lnk(0x4C, 0);
    lnk[0] = 0x4C;
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::memcpy(lnk.data() + 4, clsid, 16);
    lnk[20] = 0x02;
    std::string base = (target / "deep").string();
    std::vector<unsigned char> info(28, 0);
    info[4] = 28;
    info[8] = 1;
    info[16] = 28;
    info.insert(info.end(), base.begin(), base.end());
    info.push_back(0);
    info[24] = static_cast<unsigned char>(info.size());
    info.push_back(0);
    info[0] = static_cast<unsigned char>(info.size());
    lnk.insert(lnk.end(), info.begin(), info.end());
    WriteBytes(host.App() / "Shortcut to shell.lnk", lnk);
    ASSERT_EQ(MakeAppFolderFSSpec("shell", spec), 0);
    EXPECT_EQ(PathOf(spec), base + "/");

    // A cycle of shortcuts ends; the folder is then made where it was asked.
    fs::create_symlink(host.App() / "loop2.lnk", host.App() / "loop1.lnk");
    fs::create_symlink(host.App() / "loop1.lnk", host.App() / "loop2.lnk");
    ASSERT_EQ(MakeAppFolderFSSpec("loop1", spec), 0);
    EXPECT_EQ(PathOf(spec), app + "/loop1/");
    EXPECT_TRUE(fs::is_directory(host.App() / "loop1"));

    // Nothing there: made, one level.
    ASSERT_EQ(MakeAppSubfolderFSSpec("inner", "outer", spec), 1);  // outer is missing
    fs::create_directory(host.App() / "outer");
    ASSERT_EQ(MakeAppSubfolderFSSpec("inner", "outer", spec), 0);
    EXPECT_EQ(PathOf(spec), app + "/outer/inner/");
    EXPECT_TRUE(fs::is_directory(host.App() / "outer" / "inner"));
    WriteBytes(host.App() / "plainfile", {1});
    EXPECT_EQ(MakeAppFolderFSSpec("plainfile", spec), 1);  // a file stands where the folder should be
}

TEST(FileLayerFolders, PictureFolderRelativeFoldersAndSameFolder)
{
    CTestOmbrixHost host;
    std::strcpy(OmbrixSettings().pictureFolder, "pictures");
    std::string app = Real(host.App());
    FSSpec pictures{};
    ASSERT_EQ(GetPictureFolderFSSpec(pictures), 0);
    EXPECT_EQ(PathOf(pictures), app + "/pictures/");

    fs::create_directories(host.App() / "pictures");
    WriteBytes(host.App() / "pictures" / "only-here.jpg", {1});
    FSSpec moved = SpecOf("/gone/only-here.jpg");
    EXPECT_EQ(LocateFSSpecFile(moved), 0);
    EXPECT_EQ(PathOf(moved), "/gone/only-here.jpg");  // the spec is left as it was
    FSSpec missing = SpecOf("/gone/nowhere.jpg");
    EXPECT_EQ(LocateFSSpecFile(missing), 2);
    EXPECT_FALSE(CheckFSSpecDrive(missing));

    char text[260];
    ASSERT_EQ(GetFSSpecRelativeFolderText(SpecOf(app + "/pictures/a.jpg"), text), 0);
    EXPECT_STREQ(text, "\\pictures/");
    ASSERT_EQ(GetFSSpecRelativeFolderText(SpecOf("/other/a.jpg"), text), 0);
    EXPECT_STREQ(text, "/other/");
    // A longer folder name that merely begins like the application folder is not inside it.
    ASSERT_EQ(GetFSSpecRelativeFolderText(SpecOf(app + "lication/a.jpg"), text), 0);
    EXPECT_EQ(std::string(text), app + "lication/");

    EXPECT_TRUE(IsSameFolder(SpecOf("/a/b/x.jpg"), SpecOf("/a/b/y.tif")));
    EXPECT_TRUE(IsSameFolder(SpecOf("/a/B/x.jpg"), SpecOf("/a/b/y.tif")));
    EXPECT_FALSE(IsSameFolder(SpecOf("/a/b/x.jpg"), SpecOf("/a/c/x.jpg")));
}

TEST(FileLayerFolders, OlderInstallationPrefixNeverCutsPastTheEnd)
{
    CTestOmbrixHost host;
    std::strcpy(OmbrixSettings().oldInstallFolder, "/old/install");
    char text[260];
    ASSERT_EQ(GetFSSpecRelativeFolderText(SpecOf("/old/install/x.jpg"), text), 0);
    EXPECT_STREQ(text, "/old/install/");  // not equal over 63 characters: kept
    sStoredFSSpec record;
    record.valid = 1;
    SetFSSpecPath("/old/install", record.spec);
    ASSERT_EQ(StoreFolderRecord(record), 0);
    EXPECT_STREQ(record.path, "");  // the whole text is the prefix: nothing left, nothing read beyond
}

TEST(FileLayerFiles, OpenReadWriteSeekAndSize)
{
    CTestOmbrixHost host;
    FSSpec spec = SpecOf(host.AppFile("sub/new.bin"));
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(CreateFSSpecFile(spec, file, 0, 0, 0), 0);  // the missing folder is made
    long count = 5;
    ASSERT_EQ(WriteFSSpecFile(spec, file, "hello", count), 0);
    EXPECT_EQ(count, 5);
    unsigned long size = 0;
    ASSERT_EQ(GetOpenFSSpecFileSize(spec, file, size), 0);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(SetFSSpecFilePos(spec, file, 1), 0);
    char buffer[16] = {};
    count = 16;
    ASSERT_EQ(ReadFSSpecFile(spec, file, buffer, count), 0);  // a short read at the end is success
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(buffer, "ello");
    EXPECT_EQ(SetFSSpecFilePos(spec, file, -1), -36);
    ASSERT_EQ(SetFSSpecFileEnd(spec, file, 2), 0);
    ASSERT_EQ(CloseFSSpecFile(spec, file), 0);

    long fileSize = 0;
    ASSERT_EQ(GetFSSpecFileSize(spec, fileSize), 0);
    EXPECT_EQ(fileSize, 2);
    EXPECT_EQ(GetFSSpecFileSize(SpecOf(host.AppFile("none")), fileSize), long(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FSSpecFileExists(spec));
    EXPECT_FALSE(IsFSSpecFolder(spec));
    EXPECT_TRUE(IsFSSpecFolder(SpecOf(host.AppFile("sub"))));
    EXPECT_FALSE(FSSpecFileExists(SpecOf(host.AppFile("sub"))));

    HANDLE reader = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenFSSpecFile(spec, reader, 0), 0);
    HANDLE second = INVALID_HANDLE_VALUE;
    EXPECT_EQ(OpenFSSpecFile(spec, second, 0), 0);  // readers share
    HANDLE writer = INVALID_HANDLE_VALUE;
    EXPECT_EQ(OpenFSSpecFile(spec, writer, 1), -36);  // a writer is not shared
    CloseFSSpecFile(spec, second);
    CloseFSSpecFile(spec, reader);
    EXPECT_EQ(OpenFSSpecFile(SpecOf(host.AppFile("none")), reader, 0), -36);

    unsigned long type = 1, creator = 1;
    EXPECT_EQ(GetFSSpecTypeAndCreator(spec, type, creator), 1);
    EXPECT_EQ(type, 0u);
    ASSERT_EQ(DeleteFSSpecFile(spec), 0);
    EXPECT_EQ(DeleteFSSpecFile(spec), -36);
}

TEST(FileLayerFiles, WholeFileReadsAndWritesReportWhatWasDone)
{
    CTestOmbrixHost host;
    FSSpec spec = SpecOf(host.AppFile("ten.bin"));
    WriteBytes(spec.path, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    char buffer[128] = {};
    long length = -1;
    ASSERT_EQ(ReadFSSpecFileBytes(spec, buffer, 0, 100, length), 0);
    EXPECT_EQ(length, 10);  // the bytes read, not the request of one more
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    std::memset(buffer, 0, sizeof buffer);
    ASSERT_EQ(ReadFSSpecFileBytes(spec, buffer, -4, 4, length), 0);
    EXPECT_EQ(length, 4);
    EXPECT_STREQ(buffer, "6789");
    ASSERT_EQ(ReadFSSpecFileBytes(spec, buffer, 3, 4, length), 0);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(ReadFSSpecFileBytes(spec, buffer, -11, 4, length), -36);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ReadFSSpecFileBytes(SpecOf(host.AppFile("none")), buffer, 0, 4, length), -36);

    long position = -1;
    ASSERT_EQ(WriteFSSpecFileBytes(spec, 0, 0, "ab", position, 2, 0), 0);
    EXPECT_EQ(position, 10);  // appended, and the caller learns where
    position = 2;
    ASSERT_EQ(WriteFSSpecFileBytes(spec, 0, 0, "XY", position, 2, 1), 0);
    auto bytes = ReadBytes(spec.path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "01XY");
    FSSpec fresh = SpecOf(host.AppFile("made/fresh.bin"));
    position = 0;
    ASSERT_EQ(WriteFSSpecFileBytes(fresh, 0, 0, "new", position, 3, 0), 0);
    bytes = ReadBytes(fresh.path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
}

TEST(FileLayerFiles, DosTimesFolderEntriesAndLibraries)
{
    CTestOmbrixHost host;
    FSSpec spec = SpecOf(host.AppFile("timed.bin"));
    unsigned long dos = (unsigned long)((20u << 9 | 6u << 5 | 15u) << 16 | (13u << 11 | 45u << 5 | 10u));
    ASSERT_EQ(SetFSSpecModDosTime(spec, dos), 0);  // made when missing
    unsigned long back = 0;
    ASSERT_EQ(GetFSSpecModDosTime(spec, back), 0);
    EXPECT_EQ(back, dos);
    EXPECT_EQ(GetFSSpecCreationDosTime(spec, back), 0);
    EXPECT_EQ(GetFSSpecModDosTime(SpecOf(host.AppFile("none")), back), -36);

    fs::create_directories(host.App() / "list");
    for (const char* name : {"b.jpg", "a.jpg", "c.tif"})
        WriteBytes(host.App() / "list" / name, {1});
    FSSpec folder = SpecOf(host.AppFile("list/"));
    std::vector<std::string> seen;
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    int index = 0;
    FSSpec entry{};
    while (GetFolderEntryFSSpec(folder, index, entry) == 0)
        seen.push_back(fs::path(entry.path).filename().string());
    ASSERT_EQ(chdir(before), 0);
    // Index 0 gives the second entry of the listing: the listing starts with ".".
    EXPECT_EQ(seen, (std::vector<std::string>{"..", "a.jpg", "b.jpg", "c.tif"}));
    EXPECT_EQ(index, 4);

    fs::create_directories(host.App() / "plugins");
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&cos), &info));
    fs::copy_file(info.dli_fname, host.App() / "plugins" / "filter.so");
    HMODULE module = nullptr;
    ASSERT_EQ(LoadLibraryFromPath("\\plugins\\filter.so", module), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "sqrt"), nullptr);
    FreeLibrary(module);
    EXPECT_EQ(LoadFSSpecLibrary(SpecOf(host.AppFile("plugins/none.so")), module), long(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(module, nullptr);
    ASSERT_EQ(chdir(before), 0);
}

// Loading a module, found or not, leaves the process's current folder
// where it was.
TEST(FileLayerFiles, LoadingALibraryKeepsTheCurrentFolder)
{
    CTestOmbrixHost host;
    fs::create_directories(host.App() / "plugins");
    Dl_info info{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&cos), &info));
    fs::copy_file(info.dli_fname, host.App() / "plugins" / "filter.so");
    fs::create_directories(host.App() / "elsewhere");
    const fs::path before = fs::current_path();
    fs::current_path(host.App() / "elsewhere");
    const fs::path at = fs::current_path();
    struct Case {
        const char* path;
        bool loads;
    } const cases[] = {
        {"\\plugins\\filter.so", true},
        {"\\plugins\\none.so", false},
        {"\\missing\\filter.so", false},
    };
    for (const Case& c : cases) {
        HMODULE module = nullptr;
        EXPECT_EQ(LoadLibraryFromPath(c.path, module) == 0, c.loads) << c.path;
        EXPECT_EQ(module != nullptr, c.loads) << c.path;
        if (module)
            FreeLibrary(module);
        EXPECT_EQ(fs::current_path(), at) << c.path;
    }
    HMODULE module = nullptr;
    ASSERT_EQ(LoadFSSpecLibrary(SpecOf(host.AppFile("plugins/filter.so")), module), 0);
    FreeLibrary(module);
    EXPECT_EQ(fs::current_path(), at);
    fs::current_path(before);
}

TEST(FileLayerFiles, UniqueNamesAndSiblings)
{
    CTestOmbrixHost host;
    for (const char* name : {"Picture 001.jpg", "Picture 002.jpg"})
        WriteBytes(host.App() / name, {1});
    FSSpec spec = SpecOf(host.AppFile("Picture 001.jpg"));
    FSSpec sibling{};
    EXPECT_EQ(MakeSiblingFSSpecAndTest("Picture 002.jpg", spec, sibling), 0);
    EXPECT_EQ(MakeSiblingFSSpecAndTest("Picture 003.jpg", spec, sibling), 1);
    ASSERT_EQ(MakeFSSpecNameUnique(spec), 0);
    EXPECT_EQ(fs::path(spec.path).filename(), "Picture 003.jpg");
    FSSpec fresh = SpecOf(host.AppFile("Fresh.jpg"));
    ASSERT_EQ(MakeFSSpecNameUnique(fresh), 0);
    EXPECT_EQ(fs::path(fresh.path).filename(), "Fresh.jpg");

    WriteBytes(host.App() / "Holiday.JPG", {1});
    char display[260];
    ASSERT_EQ(BuildDisplayPath(host.AppFile("Holiday.JPG").c_str(), display, sizeof display), 0);
    EXPECT_EQ(std::string(display), host.AppFile("Holiday.JPG"));
    EXPECT_EQ(BuildDisplayPath(host.AppFile("none.jpg").c_str(), display, sizeof display), 1);
}

TEST(StoredFSSpec, RecordIsByteExactLittleEndian)
{
    sStoredFSSpec record;
    record.marker = kStoredFSSpecMarker;
    std::strcpy(record.path, "\\pictures/a.jpg");
    record.valid = 1;
    record.spec.vRefNum = -2;
    record.spec.filler = 0x0102;
    record.spec.parID = 0x01020304;
    std::strcpy(record.spec.path, "/app/pictures/a.jpg");
    unsigned char bytes[kStoredFSSpecSize];
    std::memset(bytes, 0xEE, sizeof bytes);
    StoredFSSpecToBytes(record, bytes);
    unsigned char expected[kStoredFSSpecSize] = {};
    const unsigned char head[] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(expected, head, 4);
    std::memcpy(expected + 4, "\\pictures/a.jpg", 15);
    expected[264] = 1;
    const unsigned char spec[] = {0xFE, 0xFF, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01};
    std::memcpy(expected + 268, spec, 8);
    std::memcpy(expected + 276, "/app/pictures/a.jpg", 19);
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    sStoredFSSpec back;
    StoredFSSpecFromBytes(bytes, back);
    EXPECT_EQ(back.marker, kStoredFSSpecMarker);
    EXPECT_STREQ(back.path, record.path);
    EXPECT_EQ(back.valid, 1);
    EXPECT_EQ(back.spec.vRefNum, -2);
    EXPECT_EQ(back.spec.parID, 0x01020304);
    EXPECT_STREQ(back.spec.path, record.spec.path);

    std::memset(bytes, 'A', sizeof bytes);  // texts without terminators
    StoredFSSpecFromBytes(bytes, back);
    EXPECT_EQ(std::strlen(back.path), 259u);
    EXPECT_EQ(std::strlen(back.spec.path), 259u);
}

TEST(StoredFSSpec, SpecsUnderTheApplicationSurviveAMove)
{
    CTestOmbrixHost host;
    fs::create_directories(host.App() / "pictures");
    WriteBytes(host.App() / "pictures" / "a.jpg", {1});

    sStoredFSSpec file, folder, outside, invalid;
    file.valid = folder.valid = outside.valid = 1;
    SetFSSpecPath((Real(host.App()) + "/pictures/a.jpg").c_str(), file.spec);
    SetFSSpecPath((Real(host.App()) + "/pictures/a.jpg").c_str(), folder.spec);
    SetFSSpecPath("/elsewhere/b.jpg", outside.spec);
    ASSERT_EQ(StoreFileRecord(file), 0);
    ASSERT_EQ(StoreFolderRecord(folder), 0);
    ASSERT_EQ(StoreFileRecord(outside), 0);
    EXPECT_EQ(StoreFileRecord(invalid), 1);
    EXPECT_EQ(invalid.marker, 0u);  // not written
    EXPECT_STREQ(file.path, "\\pictures/a.jpg");
    EXPECT_STREQ(folder.path, "\\pictures/");
    EXPECT_STREQ(outside.path, "/elsewhere/b.jpg");
    EXPECT_EQ(file.marker, kStoredFSSpecMarker);

    // Through the stored bytes, into an installation that has moved.
    unsigned char bytes[kStoredFSSpecSize];
    StoredFSSpecToBytes(file, bytes);
    host.MoveApp(host.Root() / "Moved");
    sStoredFSSpec restored;
    StoredFSSpecFromBytes(bytes, restored);
    restored.valid = 0;
    ASSERT_EQ(RestoreFileRecord(restored), 0);
    EXPECT_EQ(restored.valid, 1);
    EXPECT_EQ(std::string(restored.spec.path), Real(host.App()) + "/pictures/a.jpg");
    EXPECT_TRUE(FSSpecFileExists(restored.spec));
    ASSERT_EQ(RestoreFolderRecord(folder), 0);
    EXPECT_EQ(std::string(folder.spec.path), Real(host.App()) + "/pictures/");
    ASSERT_EQ(RestoreFileRecord(outside), 0);
    EXPECT_STREQ(outside.spec.path, "/elsewhere/b.jpg");

    sStoredFSSpec unmarked;
    std::strcpy(unmarked.spec.path, "/stale");
    unmarked.valid = 1;
    EXPECT_EQ(RestoreFileRecord(unmarked), 1);
    EXPECT_EQ(unmarked.valid, 0);
    EXPECT_STREQ(unmarked.spec.path, "");
}

}  // namespace
