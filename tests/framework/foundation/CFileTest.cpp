/*
 * Checks path records, open files, temporary files and folder calls of a Win32-style file layer
 * against real files in a temporary directory. Outcomes on disk are mostly read back through
 * std::filesystem, ReadBytes and FilesIn, independent of the class under test. Where a system call
 * has to fail, the test plants a fault for that operation shortly before the call that should hit
 * it. The fixture starts the process pools before each test and afterwards clears leftover faults,
 * so one test cannot make the next one fail.
 */
#include "TestSupport.h"
#include "foundation/CFile.h"
#include "foundation/CTmpFile.h"
#include "foundation/UlvraErrors.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using orvane::test::ReadBytes;
using orvane::test::TempDir;
using orvane::test::WriteBytes;
namespace fs = std::filesystem;

struct FileTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(CMemPool::Initialize(1 << 20, 1 << 20, 1 << 20)); }
    void TearDown() override
    {
        Win32ClearFileFaults();
        CMemPool::Terminate();
    }
    std::string Make(const std::string& name, std::vector<unsigned char> bytes)
    {
        std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    // A new folder for each test, so a test can compare the complete listing of it.
    TempDir dir;
};

// Directory iteration has no fixed order; sorting lets the result be compared with a literal list.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CFileSp, SetLimitsAndAbsolutePaths)
{
    // The slash and 257 letters make 258 characters, the longest path Set is expected to take; one
    // more is refused.
    std::string ok = "/" + std::string(257, 'a');
    CFileSp spec(ok.c_str());
    EXPECT_EQ(spec.Result(), 0);
    EXPECT_EQ(std::string(spec.Path()), ok);

    std::string tooLong = "/" + std::string(258, 'b');
    EXPECT_EQ(spec.Set(tooLong.c_str()), kUlvraErrTooManyEntries);
    EXPECT_EQ(std::string(spec.Path()), ok) << "a refused path leaves the spec as it was";
    CFileSp refused(tooLong.c_str());
    EXPECT_EQ(refused.Result(), kUlvraErrTooManyEntries);

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative path is joined to the working directory and its dot-dot part folded away, so
    // "sub" does not appear in the result.
    CFileSp relative("sub/../name.txt", 5, 77);
    EXPECT_EQ(relative.Result(), 0);
    EXPECT_EQ(std::string(relative.Path()), std::string(cwd) + "/name.txt");
    EXPECT_EQ(relative.FileSpec().vRefNum, 0) << "the numbers are never carried over";
    EXPECT_EQ(relative.FileSpec().parID, 0);

    // A record from outside, without its terminator.
    FSSpec record;
    // Leaves path without a zero byte. The constructor has to stop looking for the end at the
    // 260th character, or it would read past the record.
    std::memset(&record, 'c', sizeof record);
    record.path[0] = '/';
    CFileSp unterminated(record);
    EXPECT_EQ(unterminated.Result(), kUlvraErrInvalidParameter) << "260 characters do not fit";
    EXPECT_STREQ(unterminated.Path(), "");
    record.path[259] = 0;
    // 259 characters and the terminator fill the record. This way in takes one character more than
    // Set does from a string.
    CFileSp longest(record);
    EXPECT_EQ(longest.Result(), 0);
    EXPECT_EQ(std::strlen(longest.Path()), 259u);
    EXPECT_EQ(longest.FileSpec().vRefNum, 0);

    CFileSp copy = relative;
    EXPECT_STREQ(copy.Path(), relative.Path());
    EXPECT_EQ(CFileSp().Result(), kUlvraErrInvalidParameter) << "no path is not a usable spec";
}

TEST(CFileSp, ResolveDirectory)
{
    struct Case {
        const char* path;
        long result;
        const char* after;
        bool appended;
    };
    // Fills path up to its terminator, which leaves no room for a slash.
    const std::string longPath(259, 'd');
    // A missing slash is appended and an existing one kept. In the error cases the path must come
    // back unchanged.
    const Case cases[] = {
        {"C:", 0, "C:/", true},
        {"C", kUlvraErrInvalidParameter, "C", false},
        {"/a/b/", 0, "/a/b/", false},
        {"/a/b", 0, "/a/b/", true},
        {"/", 0, "/", false},
        {"", kUlvraErrInvalidParameter, "", false},
        {longPath.c_str(), kUlvraErrTooManyEntries, longPath.c_str(), false},
    };
    for (const Case& c : cases) {
        CFileSp spec;
        // Writes straight into the record, around the checks in Set, so that empty and full-length
        // paths can be tried too.
        std::strcpy(spec.PDFileSpec().path, c.path);
        // Starts as the opposite of the expected value, so a call that leaves the flag unset fails
        // the check.
        bool appended = !c.appended;
        EXPECT_EQ(spec.ResolveDirectory(appended), c.result) << c.path;
        EXPECT_STREQ(spec.Path(), c.after);
        EXPECT_EQ(appended, c.appended) << c.path;
    }
}

TEST_F(FileTest, PermissionsAndSharing)
{
    CFileSp spec(Make("shared.bin", {1, 2, 3}).c_str());
    // Two opens of one file: only the permissions that share with each
    // other go together.
    const long expected[5][5] = {
        {},
        {0, 0, -54, -54, -54},
        {0, -54, 0, -54, -54},
        {0, -54, -54, -54, -54},
        {0, -54, -54, -54, 0},
    };
    for (long first = 1; first <= 4; ++first) {
        for (long second = 1; second <= 4; ++second) {
            // Both go out of scope at the end of each round, which has to close them, or the next
            // first open would be refused.
            CFile a(spec), b(spec);
            ASSERT_EQ(a.Open(first), 0);
            EXPECT_EQ(b.Open(second), expected[first][second]) << first << " then " << second;
            EXPECT_EQ(b.IsOpen(), expected[first][second] == 0);
            EXPECT_EQ(a.Permission(), first);
        }
    }
    CFile reader(spec);
    ASSERT_EQ(reader.Open(CFile::kRead), 0);
    unsigned long n = 1;
    EXPECT_EQ(reader.Write(n, "x"), kUlvraErrPermission);
}

TEST_F(FileTest, CreateExistsDelete)
{
    CFile file(CFileSp(dir.File("new.bin").c_str()));
    EXPECT_EQ(file.Exists(), kUlvraErrFileNotFound);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Create(UlvraFourCC_("TEXT"), UlvraFourCC_("ulvr")), 0);
    EXPECT_FALSE(file.IsOpen()) << "creation leaves the file closed";
    EXPECT_EQ(file.Exists(), 0);
    // Create does not replace an existing file.
    EXPECT_EQ(file.Create(0, 0), kUlvraErrInUse);
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_EQ(file.Delete(), kUlvraErrFileNotFound);
    // A missing folder on the way gives the same error as a missing file.
    CFile nowhere(CFileSp(dir.File("no/such/thing").c_str()));
    EXPECT_EQ(nowhere.Open(CFile::kRead), kUlvraErrFileNotFound);
}

TEST_F(FileTest, ReadWriteSizeAndPosition)
{
    std::vector<unsigned char> bytes(200);
    for (int i = 0; i < 200; ++i)
        bytes[i] = (unsigned char)i;
    CFile file(CFileSp(Make("data.bin", bytes).c_str()));
    ASSERT_EQ(file.Open(CFile::kReadWrite), 0);
    unsigned long size = 0;
    EXPECT_EQ(file.GetSize(size), 0);
    EXPECT_EQ(size, 200u);

    // 40 before the end of 200 is position 160. The read of 100 therefore gets 40 bytes, and the
    // first has the value 160.
    ASSERT_EQ(file.SetFilePos(CFile::kFromEnd, -40), 0);
    unsigned char buffer[100] = {};
    unsigned long n = 100;
    EXPECT_EQ(file.Read(n, buffer), 0);
    EXPECT_EQ(n, 40u) << "a short read is no error";
    EXPECT_EQ(buffer[0], 160);
    n = 10;
    // The last argument asks for end of file as an error, yet a read that merely yields 0 bytes
    // still answers 0. FailuresReachTheCaller shows the system error that the flag does turn into
    // kUlvraErrEOF.
    EXPECT_EQ(file.Read(n, buffer, true), 0);
    EXPECT_EQ(n, 0u);

    ASSERT_EQ(file.SetFilePos(CFile::kFromStart, 10), 0);
    ASSERT_EQ(file.SetFilePos(CFile::kFromCurrent, 5), 0);
    unsigned long pos = 0;
    EXPECT_EQ(file.GetFilePos(pos), 0);
    EXPECT_EQ(pos, 15u);
    n = 3;
    // Covers positions 15 to 17, which the byte checks at the end of the test rely on.
    EXPECT_EQ(file.Write(n, "abc"), 0);
    EXPECT_EQ(n, 3u);

    // The position was 18 after the write and moves to 50, so a caller must seek again before
    // reading what lies earlier.
    EXPECT_EQ(file.SetSize(50), 0);
    EXPECT_EQ(file.GetFilePos(pos), 0);
    EXPECT_EQ(pos, 50u) << "the position stays at the new end";
    EXPECT_EQ(file.SetFilePos(CFile::kFromStart, -1), kUlvraErrGeneric);
    EXPECT_EQ(file.Close(), 0);
    unsigned long closedSize = 0;
    // Unlike the calls above, this one answers for a closed file and leaves it closed.
    EXPECT_EQ(file.GetFSize(closedSize), 0);
    EXPECT_EQ(closedSize, 50u);
    EXPECT_FALSE(file.IsOpen());
    std::vector<unsigned char> after = ReadBytes(file.FileSpec().Path());
    EXPECT_EQ(after[15], 'a');
    EXPECT_EQ(after[17], 'c');
}

TEST_F(FileTest, BlockFormsStayInsideTheBlock)
{
    CFile file(CFileSp(Make("b.bin", std::vector<unsigned char>(64, 7)).c_str()));
    ASSERT_EQ(file.Open(CFile::kReadWrite), 0);
    // The block offers 16 bytes plus 4 extra. Read and Write are held to the 16, so 17 is refused;
    // the underscore forms may use all 20, so 21 is the first size they refuse.
    CMemBlock block(16, CMemPool::Data(), 4);
    unsigned long n = 17;
    EXPECT_EQ(file.Read(n, block), kUlvraErrBufferSize);
    n = 20;
    EXPECT_EQ(file.Read_(n, block), 0);
    EXPECT_EQ(n, 20u);
    EXPECT_EQ((unsigned char)block.Get_()[0], 7);
    n = 21;
    EXPECT_EQ(file.Write_(n, block), kUlvraErrBufferSize);
    n = 16;
    EXPECT_EQ(file.Write(n, block), 0);
}

TEST_F(FileTest, FailuresReachTheCaller)
{
    CFile file(CFileSp(Make("c.bin", {1}).c_str()));
    ASSERT_EQ(file.Open(CFile::kReadWrite), 0);
    // A planted fault is used up by the call that hits it, which is why the Read fault further
    // down is planted twice.
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL);
    unsigned long n = 1;
    EXPECT_EQ(file.Write(n, "x"), kUlvraErrDiskFull);
    // n comes back as the number of bytes written, so a failed write turns the 1 into 0.
    EXPECT_EQ(n, 0u);

    // A flush that fails on a full disk is reported by Close, and the file is
    // closed all the same.
    Win32FailFileOp(Win32FileOp::Flush, ERROR_DISK_FULL);
    EXPECT_EQ(file.Close(), kUlvraErrDiskFull);
    EXPECT_FALSE(file.IsOpen());
    // Dropping the handle despite the error lets the same object be opened again right away.
    EXPECT_EQ(file.FileRef(), INVALID_HANDLE_VALUE);

    ASSERT_EQ(file.Open(CFile::kReadWrite), 0);
    Win32FailFileOp(Win32FileOp::Close, ERROR_IO_DEVICE);
    // A failing close call is treated the same way: the error is reported, but the object no
    // longer counts as open.
    EXPECT_EQ(file.Close(), kUlvraErrIO);
    EXPECT_FALSE(file.IsOpen());

    Win32FailFileOp(Win32FileOp::Read, ERROR_HANDLE_EOF);
    ASSERT_EQ(file.Open(CFile::kRead), 0);
    char c;
    n = 1;
    EXPECT_EQ(file.Read(n, &c), 0) << "end of file is an error only when asked";
    Win32FailFileOp(Win32FileOp::Read, ERROR_HANDLE_EOF);
    n = 1;
    EXPECT_EQ(file.Read(n, &c, true), kUlvraErrEOF);
    EXPECT_EQ(file.Close(), 0) << "a file open for reading has nothing to flush";
}

TEST_F(FileTest, ReadOnlyAnswers)
{
    // IsReadOnly is asked in three states: closed on a writable volume, open for reading, and
    // closed where new files are refused.
    std::string path = Make("ro.bin", {1});
    CFile file{CFileSp(path.c_str())};
    // Starts as true, so the false checked below has to come from the call.
    bool readOnly = true;
    EXPECT_EQ(file.IsReadOnly(readOnly), 0);
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(FilesIn(dir.Path()) == std::vector<std::string>{"ro.bin"}) << "the probe leaves nothing";

    ASSERT_EQ(file.Open(CFile::kRead), 0);
    EXPECT_EQ(file.IsReadOnly(readOnly), 0);
    EXPECT_TRUE(readOnly) << "open for reading only";
    file.Close();

    Win32FailFileOp(Win32FileOp::Create, ERROR_ACCESS_DENIED);
    // The refused probe file counts as an answer and not as a failure, so the result is 0.
    EXPECT_EQ(file.IsReadOnly(readOnly), 0);
    EXPECT_TRUE(readOnly) << "the volume refuses new files";

    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    bool locked = false;
    // Goes by the file's own mode, which 0444 has stripped of write permission; the file need not
    // be open.
    EXPECT_EQ(file.IsLocked(locked), 0);
    EXPECT_TRUE(locked);
    EXPECT_EQ(file.Open(CFile::kReadWrite), kUlvraErrPermission);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);

    CFile missing{CFileSp(dir.File("gone").c_str())};
    EXPECT_EQ(missing.IsLocked(locked), kUlvraErrFileNotFound);
}

TEST_F(FileTest, FreeSpaceAbove4GB)
{
    CFile file{CFileSp(dir.File("x").c_str())};
    unsigned long bytes = 0;
    EXPECT_EQ(file.FreeSpaceOnVolume(bytes), 0);
    EXPECT_GT(bytes, 0u);

    struct Case {
        DWORD sectors, sectorBytes, clusters;
        unsigned long expected;
    };
    // The result is the product of the three figures: 8 * 512 * 1000 gives 4096000. Three times
    // the largest DWORD overflows 64 bits as well and must be held at ULONG_MAX instead of
    // wrapping round.
    const Case cases[] = {
        {8, 512, 1u << 21, 8UL << 30},  // 8 GB: a 32-bit product gives 0
        {8, 512, 1000, 4096000UL},
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, ULONG_MAX},
    };
    for (const Case& c : cases) {
        // Replaces the real figures of the volume, so the expected numbers do not depend on the
        // machine.
        Win32SetFreeSpaceForTest(TRUE, c.sectors, c.sectorBytes, c.clusters, c.clusters);
        EXPECT_EQ(file.FreeSpaceOnVolume(bytes), 0);
        EXPECT_EQ(bytes, c.expected);
    }
}

// For a missing folder ExistsDirectory answers kUlvraErrFileNotFound whatever its flag says; the
// flag decides whether the folder made while probing stays. The call with true therefore reports
// "sub" as missing and still leaves it behind, and the call after it answers 0.
TEST_F(FileTest, Folders)
{
    CFile folder{CFileSp(dir.File("sub").c_str())};
    EXPECT_EQ(folder.ExistsDirectory(false), kUlvraErrFileNotFound);
    EXPECT_FALSE(fs::exists(dir.File("sub"))) << "the probe is removed again";
    EXPECT_EQ(folder.ExistsDirectory(true), kUlvraErrFileNotFound);
    EXPECT_TRUE(fs::is_directory(dir.File("sub")));
    EXPECT_EQ(folder.ExistsDirectory(false), 0);
    EXPECT_EQ(folder.CreateDirectoryA(), kUlvraErrDuplicated);
    EXPECT_EQ(folder.DeleteDirectory(), 0);
    // The parent folder "a" does not exist either; that must give the same plain answer.
    CFile deep{CFileSp(dir.File("a/b").c_str())};
    EXPECT_EQ(deep.ExistsDirectory(false), kUlvraErrFileNotFound);
}

TEST_F(FileTest, TemporaryNames)
{
    CFileSp first, second;
    ASSERT_EQ(CFile::MakeTemporarySpec(first), 0);
    fs::path folder = fs::path(first.Path()).parent_path();
    std::string name = fs::path(first.Path()).filename().string();
    // Three letters, four hexadecimal digits and ".TMP" make 11 characters.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 3), "ulv");
    EXPECT_EQ(name.substr(7), ".TMP");
    EXPECT_FALSE(fs::exists(first.Path())) << "the name is free, no file is left";
    // Masking with perms::all keeps just the read, write and execute bits; the folder must be open
    // to its owner alone.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

    // A name in use is skipped: plant the next one.
    unsigned digits = std::stoul(name.substr(3, 4), nullptr, 16);
    char planted[16];
    // Names count down, and the mask lets 0000 be followed by FFFF. After ulv0012.TMP the next
    // candidate is ulv0011.TMP; with that planted, ulv0010.TMP has to come out.
    std::snprintf(planted, sizeof planted, "ulv%04X.TMP", (digits - 1) & 0xFFFF);
    WriteBytes(folder / planted, {1});
    ASSERT_EQ(CFile::MakeTemporarySpec(second), 0);
    char expected[16];
    std::snprintf(expected, sizeof expected, "ulv%04X.TMP", (digits - 2) & 0xFFFF);
    EXPECT_EQ(fs::path(second.Path()).filename().string(), expected);
    // This folder is not the fixture's dir, so the planted file has to be removed by hand.
    fs::remove(folder / planted);

    CFileSp near;
    // Given a folder, the new name lies inside that folder; a missing one is an error, as the last
    // check shows.
    ASSERT_EQ(CFile::MakeTemporarySpecSimilarTo(CFileSp(dir.Path().c_str()), near), 0);
    EXPECT_EQ(fs::path(near.Path()).parent_path(), dir.Path());
    CFileSp bad;
    EXPECT_EQ(CFile::MakeTemporarySpecSimilarTo(CFileSp(dir.File("missing").c_str()), bad), kUlvraErrFileNotFound);
}

TEST_F(FileTest, TemporaryFileLivesWithItsObject)
{
    std::string path;
    {
        CTmpFile tmp;
        ASSERT_TRUE(tmp.IsValid());
        EXPECT_TRUE(tmp.IsOpen());
        EXPECT_EQ(tmp.Permission(), CFile::kReadWrite);
        // Copied out, since the check after the scope needs the path when tmp is gone.
        path = tmp.FileSpec().Path();
        EXPECT_TRUE(fs::exists(path));
        unsigned long n = 4;
        EXPECT_EQ(tmp.Write(n, "data"), 0);
    }
    EXPECT_FALSE(fs::exists(path));

    // The last argument lets one Create through, so the refusal strikes the second. The
    // constructor cannot return an error, and IsValid has to tell.
    Win32FailFileOp(Win32FileOp::Create, ERROR_ACCESS_DENIED, 1);
    CTmpFile refused;
    EXPECT_FALSE(refused.IsValid());
}

TEST_F(FileTest, ExchangeSwapsNamesAndTimes)
{
    std::string a = Make("a.bin", {1, 1}), b = Make("b.bin", {2});
    // Whole seconds: stored times have a resolution of 100 ns.
    auto now = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now());
    // The times lie 47 hours apart, so a time that moved along with the contents would be noticed.
    fs::last_write_time(a, now - std::chrono::hours(48));
    fs::last_write_time(b, now - std::chrono::hours(1));
    // Read back from disk, so the later checks compare stored values with stored values.
    auto timeA = fs::last_write_time(a), timeB = fs::last_write_time(b);
    ASSERT_NE(timeA, timeB);
    CFileSp sa(a.c_str()), sb(b.c_str());
    ASSERT_EQ(CFile::Exchange(sa, sb), 0);
    EXPECT_EQ(ReadBytes(a), std::vector<unsigned char>{2});
    EXPECT_EQ(ReadBytes(b), (std::vector<unsigned char>{1, 1}));
    EXPECT_EQ(fs::last_write_time(a), timeA) << "each name keeps its time";
    EXPECT_EQ(fs::last_write_time(b), timeB);
    // A helper name left over from the exchange would show up in this listing.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(FileTest, FailedExchangeKeepsBothFiles)
{
    struct Case {
        const char* name;
        Win32FileOp op;
        // How many calls of op succeed before the fault strikes: 0 fails the first Move, 1 the
        // second.
        unsigned skip;
    };
    const Case cases[] = {
        {"second name refused", Win32FileOp::Move, 0},
        {"third name refused", Win32FileOp::Move, 1},
        {"no links, second refused", Win32FileOp::Move, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case keeps leftovers of one case out of the next listing.
        TempDir local;
        std::string a = local.File("show.shp"), b = local.File("new.tmp");
        WriteBytes(a, {1});
        WriteBytes(b, {2});
        // rfind from position 0 tests whether the name begins with this text. In that case Link
        // fails too, so the exchange has to manage without links and still restore both files.
        if (std::string(c.name).rfind("no links", 0) == 0)
            Win32FailFileOp(Win32FileOp::Link, ERROR_NOT_SUPPORTED);
        Win32FailFileOp(c.op, ERROR_ACCESS_DENIED, c.skip);
        CFileSp sa(a.c_str()), sb(b.c_str());
        EXPECT_EQ(CFile::Exchange(sa, sb), kUlvraErrPermission);
        EXPECT_EQ(ReadBytes(a), std::vector<unsigned char>{1}) << "the user's file is where it was";
        EXPECT_EQ(ReadBytes(b), std::vector<unsigned char>{2});
        EXPECT_EQ(FilesIn(local.Path()), (std::vector<std::string>{"new.tmp", "show.shp"}));
        // A fault that no call reached would otherwise hit the next case.
        Win32ClearFileFaults();
    }
}

TEST_F(FileTest, UniversalRelativePaths)
{
    // The bar has to be the first character; one further along is not enough, and null is answered
    // with false.
    EXPECT_TRUE(CFile::IsUniversalRP("|Data"));
    EXPECT_FALSE(CFile::IsUniversalRP("Data|x"));
    EXPECT_FALSE(CFile::IsUniversalRP(nullptr));
    CMemBlock* block = nullptr;
    // The leading bar is dropped and the next one becomes a slash. "Data/Images" has 11
    // characters, and with the terminator the block is 12 in size.
    ASSERT_EQ(CFile::ResolveUniversalRP(block, "|Data|Images"), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Size(), 12u);
    EXPECT_STREQ(block->Get(), "Data/Images");
    EXPECT_EQ(block->Pool(), CMemPool::Objects());
    // The block comes from the objects pool, but the caller owns it and frees it with a plain
    // delete.
    delete block;
    // block still holds the address just freed. The failing call has to overwrite it with null, so
    // that a caller can delete it without looking at the result.
    EXPECT_EQ(CFile::ResolveUniversalRP(block, "plain"), kUlvraErrInvalidParameter);
    EXPECT_EQ(block, nullptr);
}

}  // namespace
