/*
 * Exercises the platform object's handling of its files: how names become paths in the persistent
 * and application folders, how the chosen scratch location is validated, stored and restored, and
 * how the three spool environments place their scratch files. The fixture points the configuration
 * home at a temporary folder before it creates the platform object, so the tests work on real
 * files there. A location passes from SetEnvLoc into memory and into a record file, from which a
 * later object's BeginEnvironmentsLoc reads it again. CreateEnvironments then uses that location
 * unless it is given files of its own. User messages are collected in a list and compared as text.
 */
#include "foundation/CCmFile.h"
#include "foundation/CFile.h"
#include "foundation/CMemRecover.h"
#include "foundation/CPlatform.h"
#include "foundation/CSpoolSys.h"
#include "TestPlatform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvane::test::TempDir;
using orvane::test::TestPlatform;

namespace {

// The platform object with its real scratch-location and path operations
// and the run's real brackets.
class EnvPlatform : public TestPlatform {
public:
    // The name matters to the tests: the persistent folder and the environment file in it are both
    // named after it.
    explicit EnvPlatform(const char* name = "orvane test") : TestPlatform(DefaultParms(name)) {}

    // Calling the CPlatform versions by their qualified names passes over whatever TestPlatform
    // puts in between.
    long EnvLocSet_(const CFileSp& spec) override { return CPlatform::EnvLocSet_(spec); }
    long EnvLocRestore_() override { return CPlatform::EnvLocRestore_(); }
    char* EnvLocVolume_(const CFileSp* spec) override { return CPlatform::EnvLocVolume_(spec); }
    char* EnvLocDirectory_(const CFileSp* spec) override { return CPlatform::EnvLocDirectory_(spec); }
    long ResolvePersRelative(const char* name, CFileSp& spec) override
    {
        return CPlatform::ResolvePersRelative(name, spec);
    }
    long ResolveApplRelative(const char* name, CFileSp& spec) override
    {
        return CPlatform::ResolveApplRelative(name, spec);
    }

    // The messages the user would have seen.
    std::vector<std::string> errors;
    // Collects the text and returns at once, so a test can count the messages and compare their
    // exact wording.
    void NotifyError(const char* text) override { errors.push_back(text); }

    using CPlatform::BeginEnvironmentsLoc;
    using CPlatform::CreateEnvironments;
    using CPlatform::DestroyEnvironments;
    using CPlatform::EndEnvironmentsLoc;
    using CPlatform::EnvLocNotify_;
    using CPlatform::EnvLocRead_;
    using CPlatform::EnvLocValidate_;
    using CPlatform::ResolvePersEnv_;
    using CPlatform::StartingExtras;
};

// Returns the bare names of a folder's direct entries. A folder that does not exist gives an empty
// set through the error code, so an empty result alone does not prove that the folder is there.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

class EnvTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32ResetWindows();
        Win32ResetInput();
        Win32ClearFileFaults();
        // The value is copied because the pointer from getenv may not survive the setenv below.
        // The separate flag tells an unset variable from an empty one, so that TearDown can
        // restore either state.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        savedConfig = old ? old : "";
        hadConfig = old != nullptr;
        // Has to happen before Start, so that the platform object resolves its persistent paths
        // inside the temporary folder.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        UlvraSysInitialize_(0, 1);
        Start();
    }
    void TearDown() override
    {
        // Faults are cleared first, so that a leftover one cannot strike the file work done while
        // the platform object is destroyed.
        Win32ClearFileFaults();
        // The object was made after UlvraSysInitialize_ and therefore goes before
        // UlvraSysTerminate_.
        app.reset();
        UlvraSysTerminate_(0);
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        Win32ResetInput();
        Win32ResetWindows();
    }
    void Start(const char* name = "orvane test")
    {
        // Assigning directly would construct the new object while the old one still lives. The
        // reset first keeps two platform objects from existing at once.
        app.reset();
        app = std::make_unique<EnvPlatform>(name);
    }
    // Spells out the expected folder independently of the code under test; the name has to match
    // the one passed to Start.
    fs::path Persistent(const char* name = "orvane test") const { return config.Path() / "Nolvex" / name; }
    fs::path Record() const { return Persistent() / "[envloc].dat"; }
    // A folder spec as the folder chooser hands it out: with its separator.
    static CFileSp FolderSpec(const fs::path& folder) { return CFileSp((folder.string() + "/").c_str()); }

    // Writes the record file with entry 0 holding these bytes.
    void WriteRecord(const std::vector<unsigned char>& bytes)
    {
        // Tests may write a record before the platform object has had reason to make its folders.
        fs::create_directories(Persistent());
        CFileSp spec(Record().c_str());
        CCmFile file(spec);
        ASSERT_EQ(file.Create(CDynParms(4, 4)), 0);
        ASSERT_EQ(file.Open(CFile::kReadWrite), 0);
        ASSERT_EQ(file.UseEntry(0), 0);
        // The entry takes exactly the size of the given bytes, which lets tests store records that
        // are too short or empty.
        ASSERT_EQ(file.AllocateEntry(0, bytes.size()), 0);
        // With no bytes the entry still exists, but with size zero, which is a different case from
        // a missing record file.
        if (!bytes.empty()) {
            ASSERT_EQ(file.WriteEntry(0, bytes.data()), 0);
        }
        ASSERT_EQ(file.Close(), 0);
    }
    std::vector<unsigned char> ReadRecord()
    {
        CFileSp spec(Record().c_str());
        CCmFile file(spec);
        // A file that cannot be opened gives an empty vector, so callers check the size before
        // they look at the contents.
        if (file.Open(CFile::kRead))
            return {};
        std::vector<unsigned char> bytes(file.EntrySize(0));
        if (!bytes.empty()) {
            EXPECT_EQ(file.ReadEntry(0, bytes.data()), 0);
        }
        return bytes;
    }
    // Builds a record as the platform stores it: eight zero bytes, then the path with its
    // terminating null, padded with zeros to 268. That leaves 260 bytes for the path, so it may
    // have at most 259 characters.
    static std::vector<unsigned char> RecordOf(const std::string& path)
    {
        std::vector<unsigned char> bytes(268, 0);
        std::memcpy(bytes.data() + 8, path.c_str(), path.size() + 1);
        return bytes;
    }

    // Both folders are declared before the platform object, so they outlive it even if TearDown
    // did not reset it.
    TempDir config;
    TempDir scratch;
    std::string savedConfig;
    bool hadConfig = false;
    std::unique_ptr<EnvPlatform> app;
};

// ---------------------------------------------------------------- path resolution

TEST_F(EnvTest, PersistentNamesLieInTheApplicationsFolderUnderTheWindowsFolder)
{
    struct Case {
        const char* name;
        std::string expected;
    };
    // A bar in a name separates folders and a leading one is dropped, so "|sub|deeper.dat" becomes
    // "sub/deeper.dat". Brackets have no special meaning.
    const std::string folder = Persistent().string() + "/";
    const Case cases[] = {
        {"prefs.dat", folder + "prefs.dat"},
        {"|sub|deeper.dat", folder + "sub/deeper.dat"},
        {"[envloc].dat", folder + "[envloc].dat"},
    };
    for (const Case& c : cases) {
        CFileSp spec;
        EXPECT_EQ(app->ResolvePersRelative(c.name, spec), 0) << c.name;
        EXPECT_EQ(std::string(spec.Path()), c.expected) << c.name;
    }
    // Nothing in the fixture creates this folder, so its existence comes from the resolutions
    // above.
    EXPECT_TRUE(fs::is_directory(Persistent())) << "both folders are made on demand";

    // A composed path beyond 259 characters is refused before any folder is made.
    fs::remove_all(config.Path() / "Nolvex");
    CFileSp spec;
    // The name alone has 250 characters and the folders under the configuration home add 20 more,
    // so the limit is passed whatever the temporary folder is called.
    EXPECT_EQ(app->ResolvePersRelative(std::string(250, 'n').c_str(), spec), kUlvraErrTooManyEntries);
    EXPECT_FALSE(fs::exists(config.Path() / "Nolvex"));
}

// Only the file name is shortened. The folder keeps the full application name, so two long names
// with the same first 27 characters still get separate files.
TEST_F(EnvTest, PersistentEnvironmentFileKeepsTwentySevenCharactersOfTheName)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"short name", "short name.dat"},
        {"exactly twenty-seven chars", "exactly twenty-seven chars.dat"},
        {"a name of thirty-one characters", "a name of thirty-one charac.dat"},
    };
    for (const Case& c : cases) {
        // The application name is fixed at construction, so each case needs a new platform object.
        Start(c.name);
        CFileSp spec;
        ASSERT_EQ(app->ResolvePersEnv_(spec), 0) << c.name;
        EXPECT_EQ(fs::path(spec.Path()), Persistent(c.name) / c.file);
    }
}

TEST_F(EnvTest, UnusableWindowsFolderFailsTheResolution)
{
    // The configuration home is a plain file: no folder can be made in it.
    fs::path file = config.Path() / "not a folder";
    orvane::test::WriteBytes(file, {1});
    // The change is undone in TearDown, which restores the value saved before the test.
    setenv("XDG_CONFIG_HOME", file.c_str(), 1);
    CFileSp spec;
    // Only failure is required and not a certain code; the next check shows that the attempt did
    // not replace the file with a folder.
    EXPECT_NE(app->ResolvePersRelative("prefs.dat", spec), 0);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(EnvTest, ApplicationRelativeNamesLieBesideTheModule)
{
    char module[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
    const fs::path folder = fs::path(module).parent_path();
    // Resolving an application-relative name changes the process's current folder, so the old one
    // is noted here and set again at the end for the tests that follow.
    const fs::path before = fs::current_path();

    CFileSp spec;
    ASSERT_EQ(app->ResolveApplRelative("data.dat", spec), 0);
    EXPECT_EQ(fs::path(spec.Path()), folder / "data.dat");
    EXPECT_EQ(fs::current_path(), folder) << "the module's folder becomes the current folder";
    ASSERT_EQ(app->ResolveApplRelative("|keloos|data|x.dat", spec), 0);
    EXPECT_EQ(fs::path(spec.Path()), folder / "keloos" / "data" / "x.dat");
    // An empty name is the folder itself: the image library finds the
    // application's folder so.
    ASSERT_EQ(app->ResolveApplRelative("", spec), 0);
    EXPECT_EQ(fs::path(spec.Path()).lexically_normal(), folder.lexically_normal());

    // A name that cannot be made into a path leaves the module's folder in the spec.
    EXPECT_NE(app->ResolveApplRelative(std::string(300, 'x').c_str(), spec), 0);
    // A failed call does not leave the spec as it was: it now holds the module's folder with its
    // separator, so callers must go by the result and not by the spec.
    EXPECT_EQ(std::string(spec.Path()), folder.string() + "/");
    fs::current_path(before);
}

// ---------------------------------------------------------------- texts and messages

TEST_F(EnvTest, DirectoryAndVolumeTextsForMessages)
{
    struct Case {
        const char* path;
        std::string directory;
    };
    // The two lengths sit on either side of the limit: 32 characters are shown whole, while 33 are
    // cut to the first 28 plus three dots.
    const std::string name33(33, 'd');
    const std::string name32(32, 'e');
    const Case cases[] = {
        {"/", "/"},
        {"/Temp/", "Temp"},
        {"/data/scratch/", "scratch"},
        {"/data/scratch/file.tmp", "scratch"},
        {"/a/", "a"},
    };
    // The directory text is the last folder of the path. "/data/scratch/" and
    // "/data/scratch/file.tmp" both give "scratch", because a name after the last separator counts
    // as a file; the root gives "/".
    for (const Case& c : cases) {
        CFileSp spec(c.path);
        EXPECT_EQ(std::string(app->EnvLocDirectory_(&spec)), c.directory) << c.path;
        EXPECT_EQ(std::string(app->EnvLocVolume_(&spec)), "/") << c.path;
    }
    CFileSp cut(("/x/" + name33 + "/").c_str());
    EXPECT_EQ(std::string(app->EnvLocDirectory_(&cut)), name33.substr(0, 28) + "...");
    CFileSp whole(("/x/" + name32 + "/").c_str());
    EXPECT_EQ(std::string(app->EnvLocDirectory_(&whole)), name32);

    // Without a spec: the folder of a fresh temporary file.
    CFileSp temp;
    // The temporary folder differs between machines, so the expected name is taken from a fresh
    // temporary spec and not written out.
    ASSERT_EQ(CFile::MakeTemporarySpec(temp), 0);
    std::string expected = fs::path(temp.Path()).parent_path().filename().string();
    EXPECT_EQ(std::string(app->EnvLocDirectory_(nullptr)), expected);
    EXPECT_EQ(std::string(app->EnvLocDirectory()), expected) << "no location: the temporary folder";
}

// The message is put together from three parts: an opening that names the folder if a spec is
// given, a reason chosen by the code, and an optional closing sentence about the default location.
// Codes without a text of their own appear as numbers, as 5 and 2 do here.
TEST_F(EnvTest, NotificationTexts)
{
    struct Case {
        long code;
        bool withSpec;
        unsigned char defaultNote;
        std::string text;
    };
    const std::string dir = "The directory \"scratch\" on volume \"/\" cannot be used as the ulvra scratch location (";
    const std::string none = "The requested directory could not be used as the ulvra scratch location (";
    const std::string note = " The default location will be used instead.";
    const Case cases[] = {
        {-43, true, 1, dir + "invalid path or directory not found)." + note},
        {-120, true, 0, dir + "invalid path or directory not found)."},
        {-54, true, 0, dir + "volume locked or not enough privileges)."},
        {-36, false, 0, none + "disk damaged)."},
        {-34, false, 1, none + "disk full)." + note},
        {5, false, 0, none + "error code 5)."},
        {2, false, 1, none + "error code 2)." + note},
    };
    CFileSp spec("/data/scratch/");
    for (const Case& c : cases) {
        // Emptied for each case, so the size check proves that a call gives exactly one message.
        app->errors.clear();
        app->EnvLocNotify_(c.code, c.withSpec ? &spec : nullptr, c.defaultNote);
        ASSERT_EQ(app->errors.size(), 1u) << c.code;
        EXPECT_EQ(app->errors[0], c.text);
    }
    app->errors.clear();
    // Code 0 must stay silent even with a spec and the closing sentence asked for.
    app->EnvLocNotify_(0, &spec, 1);
    EXPECT_TRUE(app->errors.empty()) << "nothing is told for success";

    // A long folder name is cut before the text is composed; the text keeps to 255 characters.
    CFileSp deep(("/" + std::string(200, 'v') + "/" + std::string(40, 'w') + "/").c_str());
    app->EnvLocNotify_(-43, &deep, 1);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_NE(app->errors[0].find(std::string(28, 'w') + "..."), std::string::npos);
    EXPECT_LE(app->errors[0].size(), 255u);
}

// ---------------------------------------------------------------- the record

TEST_F(EnvTest, LocationIsStoredReadBackAndForgotten)
{
    // Follows one location through its whole life: set, written, found by a new object, replaced
    // and finally removed.
    CFileSp location = FolderSpec(scratch.Path());
    ASSERT_EQ(app->SetEnvLoc(&location, 1, 1), 0);
    ASSERT_NE(app->EnvLoc(), nullptr);
    EXPECT_STREQ(app->EnvLoc()->Path(), location.Path());
    EXPECT_EQ(std::string(app->EnvLocDirectory()), scratch.Path().filename().string());

    // Entry 0 of a composite file: the 268-byte record, the path after the two numbers.
    std::vector<unsigned char> bytes = ReadRecord();
    // The size is asserted before the bytes are read, because ReadRecord returns an empty vector
    // when the file cannot be opened.
    ASSERT_EQ(bytes.size(), 268u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), std::vector<unsigned char>(8, 0));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 8), location.Path());
    EXPECT_EQ(FilesIn(Persistent()), std::set<std::string>{"[envloc].dat"}) << "no file is left beside it";

    // A new object finds it at the start of its run.
    Start();
    app->BeginEnvironmentsLoc();
    ASSERT_NE(app->EnvLoc(), nullptr);
    EXPECT_STREQ(app->EnvLoc()->Path(), location.Path());
    EXPECT_TRUE(app->errors.empty());
    // Ending the run forgets the location in memory only; removing the record takes a SetEnvLoc
    // call with null.
    app->EndEnvironmentsLoc();
    EXPECT_EQ(app->EnvLoc(), nullptr);
    EXPECT_TRUE(fs::exists(Record())) << "the end of the run keeps the record";

    // A second location replaces the first; a null one removes both.
    TempDir other;
    CFileSp second = FolderSpec(other.Path());
    ASSERT_EQ(app->SetEnvLoc(&second, 1, 1), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(ReadRecord().data() + 8), second.Path());
    EXPECT_EQ(app->SetEnvLoc(nullptr, 0, 0), 0);
    EXPECT_EQ(app->EnvLoc(), nullptr);
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_EQ(app->SetEnvLoc(nullptr, 0, 0), 0) << "a missing record counts as removed";
}

// Storing goes through a new file that is written, flushed and then moved over the old record. The
// test fails each of these steps in turn and expects the old record, the location in memory and
// the folder's contents to be unchanged.
TEST_F(EnvTest, FailedWriteKeepsTheStoredLocation)
{
    CFileSp first = FolderSpec(scratch.Path());
    // A first location has to be stored, as otherwise there would be nothing for a failed write to
    // damage.
    ASSERT_EQ(app->SetEnvLoc(&first, 0, 0), 0);
    TempDir other;
    CFileSp second = FolderSpec(other.Path());

    struct Case {
        Win32FileOp op;
        DWORD error;
    };
    const Case cases[] = {
        {Win32FileOp::Write, ERROR_DISK_FULL},
        {Win32FileOp::Flush, ERROR_DISK_FULL},
        {Win32FileOp::Move, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        Win32FailFileOp(c.op, c.error);
        EXPECT_NE(app->SetEnvLoc(&second, 0, 0), 0) << int(c.op);
        // The fault must be gone before ReadRecord, whose own file work would otherwise run with
        // it still set.
        Win32ClearFileFaults();
        ASSERT_NE(app->EnvLoc(), nullptr);
        EXPECT_STREQ(app->EnvLoc()->Path(), first.Path()) << "the old location stays in memory";
        std::vector<unsigned char> bytes = ReadRecord();
        ASSERT_EQ(bytes.size(), 268u) << int(c.op);
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 8), first.Path()) << "and on disk";
        EXPECT_EQ(FilesIn(Persistent()), std::set<std::string>{"[envloc].dat"}) << "the new file is removed";
    }
}

// Validation tries to create a file in the folder instead of judging the path. That catches a
// missing folder and a refused creation alike, and it leaves nothing behind.
TEST_F(EnvTest, ValidationProvesAFileCanBeMadeInTheFolder)
{
    CFileSp good = FolderSpec(scratch.Path());
    EXPECT_EQ(app->EnvLocValidate_(good, 1, 0), 0);
    EXPECT_TRUE(FilesIn(scratch.Path()).empty()) << "the probe file is deleted again";
    EXPECT_TRUE(app->errors.empty());

    CFileSp missing = FolderSpec(scratch.Path() / "gone");
    long err = app->EnvLocValidate_(missing, 1, 1);
    // Either of two codes is accepted for a missing folder, but the message below has to be the
    // same for both.
    EXPECT_TRUE(err == kUlvraErrInvalidPath || err == kUlvraErrFileNotFound) << err;
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0], "The directory \"gone\" on volume \"/\" cannot be used as the ulvra scratch location "
                              "(invalid path or directory not found). The default location will be used instead.");

    // A write-protected folder: creation is refused. The stored record is untouched.
    ASSERT_EQ(app->SetEnvLoc(&good, 1, 0), 0);
    const std::vector<unsigned char> stored = ReadRecord();
    app->errors.clear();
    TempDir other;
    CFileSp locked = FolderSpec(other.Path());
    // The injected fault stands in for a protected folder; the folder itself could be written to.
    Win32FailFileOp(Win32FileOp::Create, ERROR_ACCESS_DENIED);
    EXPECT_EQ(app->SetEnvLoc(&locked, 1, 1), kUlvraErrPermission);
    Win32ClearFileFaults();
    // The failure is also left in the global error variable, with the same value as the returned
    // code.
    EXPECT_EQ(err_, kUlvraErrPermission);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_NE(app->errors[0].find("(volume locked or not enough privileges)."), std::string::npos);
    // After a refused change the earlier location stays in use, so the message must not announce
    // the default one.
    EXPECT_EQ(app->errors[0].find("default location"), std::string::npos);
    EXPECT_EQ(ReadRecord(), stored);
    EXPECT_STREQ(app->EnvLoc()->Path(), good.Path());
}

// Goes through the states the record can be in when a run starts. The location is taken over only
// from a complete record whose folder can be used. A missing record, an empty entry and a file of
// another format are passed over silently; the other bad records give a message. The record file
// itself is never deleted, so an unusable one is found again at the next start.
TEST_F(EnvTest, StartOfTheRunRestoresOnlyAUsableLocation)
{
    const std::string none = "The requested directory could not be used as the ulvra scratch location (";
    const std::string note = " The default location will be used instead.";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool located;
        std::string message;  // empty: none
        // States whether the file exists afterwards, so it is false only for the case that never
        // writes one.
        bool recordKept;
    };
    const std::string gone = (scratch.Path() / "gone").string() + "/";
    const std::vector<Case> cases = {
        {"no record", [] {}, false, "", false},
        {"usable record",
         [this] { WriteRecord(RecordOf(scratch.Path().string() + "/")); }, true, "", true},
        {"empty entry", [this] { WriteRecord({}); }, false, "", true},
        {"folder gone", [this, gone] { WriteRecord(RecordOf(gone)); }, false,
         "The directory \"gone\" on volume \"/\" cannot be used as the ulvra scratch location "
         "(invalid path or directory not found)." + note,
         true},
        {"short record", [this] { WriteRecord(std::vector<unsigned char>(10, 'x')); }, false,
         none + "error code 2)." + note, true},
        {"path without end", [this] { WriteRecord(std::vector<unsigned char>(268, 'x')); }, false,
         none + "error code 2)." + note, true},
        {"not a composite file",
         [this] {
             // The loop has just removed the whole persistent folder, so it must be made again
             // before a raw file can be written.
             fs::create_directories(Persistent());
             orvane::test::WriteBytes(Record(), std::vector<unsigned char>(700, 0xEE));
         },
         false, "", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(config.Path() / "Nolvex");
        // Creating the object before the record is written is fine, because the record is read in
        // BeginEnvironmentsLoc and not at construction.
        Start();
        c.prepare();
        app->BeginEnvironmentsLoc();
        EXPECT_EQ(app->EnvLoc() != nullptr, c.located) << c.what;
        if (c.message.empty()) {
            // The conditional keeps the failure text from indexing an empty list.
            EXPECT_TRUE(app->errors.empty()) << c.what << ": " << (app->errors.empty() ? "" : app->errors[0]);
        } else {
            ASSERT_EQ(app->errors.size(), 1u) << c.what;
            EXPECT_EQ(app->errors[0], c.message) << c.what;
        }
        EXPECT_EQ(fs::exists(Record()), c.recordKept) << c.what;
    }
}

// ---------------------------------------------------------------- the spool environments

TEST_F(EnvTest, EnvironmentsTakeScratchFilesBesideTheLocationAndRemoveThem)
{
    // Setting the location before the environments are made is what puts their scratch files into
    // this folder.
    CFileSp location = FolderSpec(scratch.Path());
    ASSERT_EQ(app->SetEnvLoc(&location, 1, 1), 0);
    // Null for all three files leaves the choice of names to the platform.
    app->CreateEnvironments(nullptr, nullptr, nullptr);
    // The streamed text is evaluated only if the assertion fails, and then the list has a first
    // message.
    ASSERT_TRUE(app->errors.empty()) << app->errors[0];
    ASSERT_NE(app->SpObjectsEnv(), nullptr);
    ASSERT_NE(app->DiscardEnv(), nullptr);
    ASSERT_NE(app->SpoolEnv(), nullptr);
    EXPECT_TRUE(app->SpObjectsEnv()->IsValid());
    EXPECT_TRUE(app->DiscardEnv()->IsValid());
    EXPECT_TRUE(app->SpoolEnv()->IsValid());
    EXPECT_EQ(FilesIn(scratch.Path()).size(), 3u) << "three distinct scratch files in the location";
    EXPECT_EQ(app->SpObjectsEnv()->Pool(), CMemPool::SpObjects());
    EXPECT_EQ(app->SpoolEnv()->Pool(), CMemPool::Data());

    // Which recovery list each is on, and at which priority.
    struct Case {
        const char* what;
        // Kept as a number because the environments are destroyed further down. The lists can then
        // still be asked about the old identity without touching a dead object.
        intptr_t identity;
        CMemRecover* list;
        // Names the list the environment must not be on, so a subscription to both lists would be
        // noticed.
        CMemRecover* notOn;
        long priority;
    };
    // Discard and spool share one list and are told apart by priority, 0x3FFFFBFF against
    // 0x400003FF; objects is alone on the other list.
    const Case cases[] = {
        {"objects", intptr_t(app->SpObjectsEnv()), &app->SoMemRecoverCF(), &app->MemRecoverCF(), 0x3FFFFFFF},
        {"discard", intptr_t(app->DiscardEnv()), &app->MemRecoverCF(), &app->SoMemRecoverCF(), 0x3FFFFBFF},
        {"spool", intptr_t(app->SpoolEnv()), &app->MemRecoverCF(), &app->SoMemRecoverCF(), 0x400003FF},
    };
    for (const Case& c : cases) {
        long priority = 0;
        EXPECT_TRUE(c.list->GetMRCFSubscriberPriority(c.identity, priority)) << c.what;
        EXPECT_EQ(priority, c.priority) << c.what;
        EXPECT_FALSE(c.notOn->IsMRCFSubscriber(c.identity)) << c.what;
    }

    app->DestroyEnvironments();
    EXPECT_EQ(app->SpObjectsEnv(), nullptr);
    EXPECT_EQ(app->DiscardEnv(), nullptr);
    EXPECT_EQ(app->SpoolEnv(), nullptr);
    // An entry left behind would make the recovery list refer to a destroyed environment, so each
    // subscription has to end with its environment.
    for (const Case& c : cases)
        EXPECT_FALSE(c.list->IsMRCFSubscriber(c.identity)) << c.what;
    EXPECT_TRUE(FilesIn(scratch.Path()).empty()) << "the scratch files go with the environments";
    app->DestroyEnvironments();  // nothing left to destroy
}

// Covers the two ways in which the stored location plays no part: none is set, or the caller names
// the files. In both, the scratch folder must stay empty.
TEST_F(EnvTest, EnvironmentsWithoutLocationOrWithFilesOfTheirOwn)
{
    // Without a location they choose their own files elsewhere.
    app->CreateEnvironments(nullptr, nullptr, nullptr);
    ASSERT_TRUE(app->SpoolEnv() && app->SpoolEnv()->IsValid());
    EXPECT_TRUE(FilesIn(scratch.Path()).empty());
    app->DestroyEnvironments();

    // Given files are used even with a location set.
    CFileSp location = FolderSpec(scratch.Path());
    ASSERT_EQ(app->SetEnvLoc(&location, 0, 0), 0);
    TempDir own;
    CFileSp a((own.Path() / "a.tmp").c_str()), b((own.Path() / "b.tmp").c_str()), c((own.Path() / "c.tmp").c_str());
    app->CreateEnvironments(&a, &b, &c);
    // With a location set as well, this shows that files named by the caller take precedence over
    // it.
    EXPECT_EQ(FilesIn(own.Path()), (std::set<std::string>{"a.tmp", "b.tmp", "c.tmp"}));
    EXPECT_TRUE(FilesIn(scratch.Path()).empty());
    app->DestroyEnvironments();
    // Files named by the caller are removed with the environments just like the ones the platform
    // picks.
    EXPECT_TRUE(FilesIn(own.Path()).empty());
}

TEST_F(EnvTest, EnvironmentThatCannotBeMadeStopsTheRun)
{
    TempDir own;
    // The parent folder is never created, so making this file must fail.
    CFileSp bad((own.Path() / "missing" / "b.tmp").c_str());
    bool ranLoop = false;
    // The run itself: the failure stops it before the loop, and the closing steps clean up.
    struct Failing : EnvPlatform {
        const CFileSp* bad = nullptr;
        // Replaces only the second file with the bad one and hands the other two on, so the
        // failure arises inside the normal sequence of a run.
        void CreateEnvironments(const CFileSp* a, const CFileSp*, const CFileSp* c) override
        {
            EnvPlatform::CreateEnvironments(a, bad, c);
        }
    };
    // The fixture's object has to go first, so that it does not exist alongside the one made here.
    app.reset();
    auto failing = std::make_unique<Failing>();
    failing->bad = &bad;
    failing->stopAfter = 0;
    // Sets a flag instead of failing directly, so the test can check after Run that the loop was
    // not entered.
    failing->onProcess = [&] { ranLoop = true; };
    failing->Run();
    // One failure gives one message, with no further ones from the closing steps.
    ASSERT_EQ(failing->errors.size(), 1u);
    EXPECT_EQ(failing->errors[0], "Unexpected error while creating the ulvra virtual memory environments.");
    EXPECT_FALSE(ranLoop);
    // None of the three may be left, whether it was created before the failure or not.
    EXPECT_EQ(failing->SpoolEnv(), nullptr);
    EXPECT_EQ(failing->DiscardEnv(), nullptr);
    EXPECT_EQ(failing->SpObjectsEnv(), nullptr);
    EXPECT_TRUE(FilesIn(own.Path()).empty());
}

// The same steps as in the tests above, but brought about by Run itself: location read,
// environments made, loop, environments destroyed, location forgotten.
TEST_F(EnvTest, RunMakesAndRemovesEverythingInOrder)
{
    CFileSp location = FolderSpec(scratch.Path());
    ASSERT_EQ(app->SetEnvLoc(&location, 1, 1), 0);
    // A new object forgets the location set above, so Run has to find it through the record.
    Start();
    std::set<std::string> during;
    app->stopAfter = 3;
    // Looks from inside the loop, the only time at which the location and the environments are
    // there together. The file names are saved for the check after the run.
    app->onProcess = [&] {
        during = FilesIn(scratch.Path());
        EXPECT_NE(app->EnvLoc(), nullptr);
        EXPECT_NE(app->SpoolEnv(), nullptr);
    };
    app->Run();
    EXPECT_EQ(app->passes, 3u);
    EXPECT_EQ(during.size(), 3u);
    EXPECT_TRUE(app->errors.empty());
    // The location is forgotten too, but only after it has served its purpose; the scratch files
    // must already be gone from its folder.
    EXPECT_TRUE(FilesIn(scratch.Path()).empty());
    EXPECT_EQ(app->EnvLoc(), nullptr);
    EXPECT_EQ(app->SpoolEnv(), nullptr);
}

// ---------------------------------------------------------------- Shift at start

TEST_F(EnvTest, ShiftHeldAtStartDeletesThePersistentEnvironmentFileOnly)
{
    // Storing a location puts the record into the persistent folder, as one of the two files that
    // must survive.
    CFileSp location = FolderSpec(scratch.Path());
    ASSERT_EQ(app->SetEnvLoc(&location, 0, 0), 0);
    CFileSp pers;
    // The path is asked from the platform, so the file written here is the very one that the Shift
    // key is meant to delete.
    ASSERT_EQ(app->ResolvePersEnv_(pers), 0);
    orvane::test::WriteBytes(pers.Path(), {1, 2, 3});
    orvane::test::WriteBytes(Persistent() / "other.dat", {4});
    const std::set<std::string> all = {"[envloc].dat", "orvane test.dat", "other.dat"};
    // Confirms the starting state, so that a file missing later is known to have been deleted by
    // StartingExtras.
    ASSERT_EQ(FilesIn(Persistent()), all);

    app->StartingExtras();
    EXPECT_EQ(FilesIn(Persistent()), all) << "without Shift nothing goes";

    Win32InjectKey(VK_SHIFT, TRUE);
    app->StartingExtras();
    // The key is released before the checks, so the held state does not reach the call that
    // follows.
    Win32InjectKey(VK_SHIFT, FALSE);
    EXPECT_EQ(FilesIn(Persistent()), (std::set<std::string>{"[envloc].dat", "other.dat"}));
    app->StartingExtras();  // and with no file nothing happens
}

}  // namespace
