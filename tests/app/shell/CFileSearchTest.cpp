/*
 * Checks a folder search that picks files by the last four characters of their names and puts them
 * in a table of FSSpec records. Each test touches files in a temporary folder, runs a search over
 * it and compares the names read back from the table. The table is created from the application's
 * spool environment, so it is made after the base fixture's set-up and released before its
 * teardown.
 */
#include "shell/CFileSearch.h"

#include "ZavidezaTestSupport.h"

#include <foundation/CHolder.h>
#include <foundation/UlvraSys.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class FileSearchTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        // Takes the spool environment from app, so it must not run after a fatal failure in the
        // base set-up.
        NewResults();
    }
    void NewResults()
    {
        results = std::make_unique<CSpoolDynTable<FSSpec>>(CSdtCreation<FSSpec>(app->SpoolEnv(), CDynParms(4, 4)),
                                                           CSdtParms<FSSpec>());
        ASSERT_TRUE(results->IsValid());
    }
    void TearDown() override
    {
        results.reset();
        ZavidezaTest::TearDown();
    }
    void Touch(const std::string& name)
    {
        // Creating the parent path lets a name such as "inner/deep.wav" bring its own sub-folder.
        fs::create_directories((dir.Path() / name).parent_path());
        std::ofstream(dir.File(name)) << "x";
    }
    // The names found, in the order found.
    std::vector<std::string> Found()
    {
        std::vector<std::string> out;
        // The table is held for the whole loop, because the paths are read straight from its
        // elements.
        CHolder hold(results.get());
        for (unsigned long i = 0; i < results->Count(); ++i)
            out.push_back(fs::path((*results)[i].path).filename().string());
        return out;
    }

    TempDir dir;
    std::unique_ptr<CSpoolDynTable<FSSpec>> results;
};

using Names = std::vector<std::string>;

constexpr unsigned long kWave = 0x57415645;  // 'WAVE', not used by the search

TEST_F(FileSearchTest, FilesAreChosenByTheirLastFourCharactersInAnyCase)
{
    // The last four characters decide: "a.wave" ends in "wave", "d.wav.txt" in ".txt" and "e.w.av"
    // in "w.av", so none is taken, while ".wav" is nothing but the extension and still counts.
    for (const char* name : {"A.WAV", "b.Wav", "a.wave", "x.wa", ".wav", "c.txt.wav", "d.wav.txt", "e.w.av"})
        Touch(name);
    CFileSearch search(results.get(), kWave, ".wav");
    ASSERT_TRUE(search.IsValid());
    EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), nullptr), 0);
    EXPECT_EQ(err_, 0);
    // The listing is in name order.
    EXPECT_EQ(Found(), (Names{".wav", "A.WAV", "b.Wav", "c.txt.wav"}));
    // Entry 1 is "A.WAV", since ".wav" sorts before it; the entry holds the full path, not just
    // the name.
    CHolder hold(results.get());
    EXPECT_STREQ((*results)[1].path, dir.File("A.WAV").c_str());
}

TEST_F(FileSearchTest, ANameFindsItsFilesInAnyCaseAndNoLongerName)
{
    for (const char* name : {"BELL.WAV", "bell.wav", "Bell2.wav", "Bell.aiff", "bell.x.wav"})
        Touch(name);
    // The wanted name must be followed by a dot in the file's name: "bell.x.wav" matches "Bell",
    // "Bell2.wav" does not. "Bell.aiff" has the name but ends in "aiff".
    const struct {
        const char* name;
        Names found;
    } cases[] = {
        {"Bell", {"BELL.WAV", "bell.wav", "bell.x.wav"}},
        {"Bell.wav", {"BELL.WAV", "bell.wav", "bell.x.wav"}},  // cut at its first '.'
        {"Bell2", {"Bell2.wav"}},
        {"Gong", {}},
    };
    for (const auto& c : cases) {
        // A fresh table for each case keeps the names found by the case before out of the
        // comparison.
        NewResults();
        CFileSearch search(results.get(), kWave, ".wav");
        EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), c.name), 0);
        EXPECT_EQ(Found(), c.found) << c.name;
    }
}

TEST_F(FileSearchTest, SubFoldersAreNeverEntered)
{
    Touch("top.wav");
    Touch("inner/deep.wav");
    // A folder whose own name ends in the extension must not be listed as a file either.
    fs::create_directory(dir.Path() / "folder.wav");
    CFileSearch search(results.get(), kWave, ".wav");
    EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), nullptr), 0);
    EXPECT_EQ(Found(), (Names{"top.wav"}));
}

TEST_F(FileSearchTest, MoreExtensionsAddTheirFiles)
{
    for (const char* name : {"a.wav", "b.aif", "c.mid"})
        Touch(name);
    CFileSearch search(results.get(), kWave, ".wav");
    // Adds to the constructor's ".wav" instead of replacing it, so "a.wav" is still found below.
    EXPECT_EQ(search.SetExtension(".aif"), 0);
    EXPECT_TRUE(search.HasExtension(".AIF"));
    EXPECT_FALSE(search.HasExtension(".MID"));
    EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), nullptr), 0);
    EXPECT_EQ(Found(), (Names{"a.wav", "b.aif"}));
}

TEST_F(FileSearchTest, AFolderThatCannotBeEnteredIsNotFound)
{
    Touch("a.wav");
    CFileSearch search(results.get(), kWave, ".wav");
    EXPECT_EQ(search.Search(CFileSp(dir.File("missing").c_str()), nullptr), 6);
    EXPECT_EQ(err_, 6);
    // This folder exists; the injected fault makes entering it fail, and the answer is the same 6
    // as for a missing one.
    Win32FailFileOp(Win32FileOp::ChangeDir, ERROR_ACCESS_DENIED);
    EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), nullptr), 6);
    Win32ClearFileFaults();
    EXPECT_TRUE(Found().empty());
}

TEST_F(FileSearchTest, TheSearchPutsTheCurrentFolderBack)
{
    Touch("a.wav");
    // The current folder belongs to the whole process, so a search that left it changed would
    // redirect later relative paths.
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof before, before);
    CFileSearch search(results.get(), kWave, ".wav");
    EXPECT_EQ(search.Search(CFileSp(dir.Path().c_str()), nullptr), 0);
    char after[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof after, after);
    EXPECT_STREQ(after, before);
}

}  // namespace
}  // namespace orvane::test
