/*
 * Checks how a show file is opened, read and rewritten, and how media are named, copied and found
 * in the folder beside it. The first tests need only names and numbers; the SavedFile fixture then
 * works on a real three-byte show in the test's folder. Failing writes are produced by arming
 * Win32 file faults just before the call and clearing them afterwards, after which the old target
 * must be intact. WriteWith sends the three ways of writing a whole file through the same checks.
 * The last test follows the current saved file, global state that is opened, replaced and closed.
 */
#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"

#include <links/CImLink.h>

#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A spec holding the path exactly as given, as one read from a show file
// made on another system does.
// Bytes into a file, its folders made.
void Put(const fs::path& path, const Bytes& bytes)
{
    // Folders that exist already are no error here, so a test can put several files into the same
    // one.
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
}

// Writes the path straight into the record, so backslashes and colons of a foreign path arrive as
// they are.
CFileSp RawSpec(const std::string& path)
{
    CFileSp spec;
    FSSpec& record = spec.PDFileSpec();
    // strncpy adds no terminator when the source fills the space. The zeroed last byte, which is
    // never copied over, ends the string, and a longer path is cut.
    std::memset(record.path, 0, sizeof record.path);
    std::strncpy(record.path, path.c_str(), sizeof record.path - 1);
    return spec;
}

using SavedFileNamesInPools = DocumentTest;

TEST_F(SavedFileNamesInPools, TheMediaFolderIsTheShowWithoutItsExtensionAndMedia)
{
    // The extension has to be looked for after the last slash only: cutting "/my.shows/trip" at
    // its last dot would leave "/my". A name that is nothing but an extension leaves an empty
    // stem, hence "/shows/Media".
    const struct {
        const char* show;
        const char* folder;
    } cases[] = {
        {"/shows/trip.sas", "/shows/tripMedia"},
        {"/shows/trip.shw", "/shows/tripMedia"},
        {"/shows/trip", "/shows/tripMedia"},          // no extension
        {"/my.shows/trip.shw", "/my.shows/tripMedia"},  // a dot of the folder is kept
        {"/my.shows/trip", "/my.shows/tripMedia"},
        {"/shows/trip.tar.shw", "/shows/trip.tarMedia"},  // only the last extension goes
        {"/shows/.shw", "/shows/Media"},
    };
    for (const auto& c : cases) {
        // None of these shows exists. Opening for reading doesn't need the file, and the folder
        // name comes from the path's text alone.
        CSavedFile file(RawSpec(c.show), CFile::kRead);
        EXPECT_EQ(file.MediaFolderPath(), c.folder) << c.show;
    }
}

TEST(SavedFileNames, CopyNamesCountUpInFrontAndStayWithin27Characters)
{
    // Sized so that one digit in front makes exactly 27 characters. Leading digits are taken as a
    // number, raised by one and put back before the rest, and only then is the result cut: thirty
    // nines become 1 and 30 zeros, 31 characters, of which 27 stay.
    const std::string long26(26, 'x');
    const struct {
        std::string name;
        std::string next;
        const char* why;
    } cases[] = {
        {"trip.jpg", "1trip.jpg", "a name without digits gets 1 in front"},
        {"1trip.jpg", "2trip.jpg", "then counts up"},
        {"9trip.jpg", "10trip.jpg", ""},
        {"12a.bmp", "13a.bmp", "digits of the name itself count too"},
        {"007x.bmp", "8x.bmp", "the number as %d writes it"},
        {"0.bmp", "1.bmp", ""},
        {"2024", "2025", "all digits"},
        {std::string(20, '9') + ".bmp", "1" + std::string(20, '0') + ".bmp",
         "more digits than a long holds do not overflow"},
        {std::string(30, '9'), "1" + std::string(26, '0'), "cut to 27"},
        {long26 + "abc.jpg", "1" + long26, "1 and the first 26 characters"},
        {long26, "1" + long26, "exactly 27"},
        {"", "1", ""},
    };
    for (const auto& c : cases) {
        const std::string next = CSavedFile::NextCopyName(c.name);
        EXPECT_EQ(next, c.next) << c.why;
        // The cut is made at the end and takes the extension with it if need be, as with the 26
        // x's followed by "abc.jpg".
        EXPECT_LE(next.size(), CSavedFile::kCopyNameLength);
    }
    // Unlike NextCopyName this leaves the number alone. It replaces the last extension, so
    // "1a.b.tif" keeps its inner dot, or appends one where there is none.
    const struct {
        const char* name;
        const char* jpeg;
    } jpegs[] = {
        {"1pic.bmp", "1pic.jpg"},
        {"1pic", "1pic.jpg"},
        {"1a.b.tif", "1a.b.jpg"},
        {"1pic.jpg", "1pic.jpg"},
    };
    for (const auto& c : jpegs)
        EXPECT_EQ(CSavedFile::JpegCopyName(c.name), c.jpeg);
}

TEST(SavedFileNames, JpegCopiesFitInto640By480AndAreNeverEnlarged)
{
    // The smaller of 640 / w and 480 / h sets the scale, and never more than 1. For 641 x 481
    // these are 0.99844 and 0.99792, so the height decides and the width is 641 x 480 / 481 =
    // 639.67. For 600 x 500 the height decides as well: 0.96 x 600 = 576.
    const struct {
        long w, h, tw, th;
        bool ok;
    } cases[] = {
        {2000, 1000, 640, 320, true},
        {800, 600, 640, 480, true},
        {300, 200, 300, 200, true},  // 640 x 426 would enlarge it
        {1000, 2000, 240, 480, true},
        {600, 500, 576, 480, true},  // 576 x 480 is smaller in width only
        {641, 481, 639, 480, true},  // 639.67 truncated
        {1000, 1, 640, 1, true},  // 0.64 rows: at least one
        {1, 1000, 1, 480, true},
        {640, 0, 0, 0, false},  // no rows: nothing to divide by
        {0, 480, 0, 0, false},
    };
    for (const auto& c : cases) {
        long tw = 0, th = 0;
        EXPECT_EQ(CSavedFile::JpegCopySize(c.w, c.h, tw, th), c.ok) << c.w << "x" << c.h;
        // After a refusal the output sizes are not looked at; a caller should go by the return
        // value.
        if (c.ok) {
            EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
            EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
        }
    }
}

class SavedFile : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        showPath = dir.Path() / "shows" / "trip.shw";
        fs::create_directories(showPath.parent_path());
        Put(showPath, Bytes{1, 2, 3});
        // Only the path is set. The folder doesn't exist until a test or the saved file makes it,
        // so a listing of the shows folder holds just trip.shw at first.
        mediaPath = dir.Path() / "shows" / "tripMedia";
    }
    // Sorted because a directory iterator promises no order. Subfolders are listed too, so a
    // comparison with trip.shw alone also requires that no media folder has been made.
    std::vector<std::string> FolderNames(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path showPath, mediaPath;
};

TEST_F(SavedFile, OpeningReadWriteCreatesAndRefusesReadOnlyFiles)
{
    // Missing: made only when asked.
    const fs::path fresh = dir.Path() / "shows" / "new.shw";
    {
        // The second argument asks for a missing file to be created. The block closes this object
        // before the next one opens the same path.
        CSavedFile file(SpecOf(fresh), false, nullptr, nullptr);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(fs::exists(fresh));
    }
    {
        CSavedFile file(SpecOf(fresh), true, nullptr, nullptr);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_TRUE(fs::exists(fresh));
    }
    // A read-only file is not opened for saving, in either form.
    fs::permissions(showPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Both constructors are tried, since each asks for write access in its own way: one through
    // the create form, the other through the permission.
    EXPECT_FALSE(CSavedFile(SpecOf(showPath), true, "ORVN", "Kshw").IsOpen());
    EXPECT_FALSE(CSavedFile(SpecOf(showPath), CFile::kReadWrite).IsOpen());
    // Read-only it opens, and is read whole.
    CSavedFile reader(SpecOf(showPath), CFile::kRead);
    ASSERT_TRUE(reader.IsOpen());
    // Starts with no bytes; ReadAll has to size it to the file.
    CMemBlock block(0, CMemPool::Data());
    ASSERT_EQ(reader.ReadAll(block), 0);
    ASSERT_EQ(block.Size(), 3u);
    EXPECT_EQ(std::memcmp(block.Get(), "\1\2\3", 3), 0);
    // Adds the write bit to the read bits instead of replacing them.
    fs::permissions(showPath, fs::perms::owner_write, fs::perm_options::add);

    // Read-only of a missing file counts as open; the read tells.
    CSavedFile missing(SpecOf(dir.Path() / "gone.shw"), CFile::kRead);
    EXPECT_TRUE(missing.IsOpen());
    EXPECT_NE(missing.ReadAll(block), 0);
    // An empty file is an empty block.
    Put(fresh, Bytes{});
    CSavedFile empty(SpecOf(fresh), CFile::kReadWrite);
    ASSERT_TRUE(empty.IsOpen());
    EXPECT_EQ(empty.ReadAll(block), 0);
    // The same block took three bytes above, so its size must be set to zero explicitly for an
    // empty file.
    EXPECT_EQ(block.Size(), 0u);
}

TEST_F(SavedFile, ARewriteReplacesTheFileOnlyOnceTheNewOneIsWhole)
{
    CSavedFile file(SpecOf(showPath), false, nullptr, nullptr);
    ASSERT_TRUE(file.IsOpen());
    // Larger than 64 KB, with a pattern in which neighbouring bytes differ, so lost or shifted
    // data would show in the comparison.
    Bytes content(200000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 7);
    CMemBlock data(content.size(), CMemPool::Data());
    std::memcpy(data.Get(), content.data(), content.size());

    // A full disk, a failed flush: the old show stays, nothing is left beside it.
    const struct {
        Win32FileOp op;
        DWORD error;
        long result;
    } faults[] = {
        {Win32FileOp::Write, ERROR_DISK_FULL, kUlvraErrDiskFull},
        {Win32FileOp::Flush, ERROR_DISK_FULL, kUlvraErrDiskFull},
        {Win32FileOp::Create, ERROR_ACCESS_DENIED, kUlvraErrPermission},
    };
    for (const auto& f : faults) {
        // Armed for this one call. The same CSavedFile goes through all three failures, so a
        // failed rewrite must leave it usable for the next.
        Win32FailFileOp(f.op, f.error);
        EXPECT_EQ(file.Rewrite(data, "ORVN", "Kshw"), f.result);
        // Cleared before the checks, so that no leftover fault can reach the next case.
        Win32ClearFileFaults();
        EXPECT_EQ(ReadBytes(showPath), (Bytes{1, 2, 3}));
        // The listing would show a temporary file that the failed write had not removed.
        EXPECT_EQ(FolderNames(showPath.parent_path()), std::vector<std::string>{"trip.shw"});
        EXPECT_TRUE(file.IsOpen());
    }

    // The object that failed three times now succeeds, without being opened again.
    ASSERT_EQ(file.Rewrite(data, "ORVN", "Kshw"), 0);
    EXPECT_EQ(ReadBytes(showPath), content);
    EXPECT_EQ(FolderNames(showPath.parent_path()), std::vector<std::string>{"trip.shw"});
    // Open read/write on the new file: it reads back whole.
    EXPECT_TRUE(file.IsOpen());
    // Replacing the file on disk must not leave the object on the old file or with other rights;
    // the read below goes through this same object.
    EXPECT_EQ(file.Permission(), CFile::kReadWrite);
    CMemBlock back(0, CMemPool::Data());
    ASSERT_EQ(file.ReadAll(back), 0);
    ASSERT_EQ(back.Size(), content.size());
    EXPECT_EQ(std::memcmp(back.Get(), content.data(), content.size()), 0);
}

// The three ways a whole file is written: the show's rewrite, a media copy
// and a web page.
enum class Writer { kRewrite, kCopy, kWhole };
// The text is used for SCOPED_TRACE, so that a failure inside the shared loops tells which writer
// it belongs to.
const struct {
    const char* what;
    Writer writer;
} kWriters[] = {{"show rewrite", Writer::kRewrite}, {"media copy", Writer::kCopy}, {"web page", Writer::kWhole}};

// The content is made (and the copy's source written) before the write,
// and the show file opened, so that the faults of a failing write meet the
// write itself: it fails half way, and its file cannot be taken away (what
// a crash leaves beside the target).
long WriteWith(Writer writer, const fs::path& target, const fs::path& source, const CMemBlock& data, bool failing)
{
    // Called as late as possible in each case below. The faults stay with the caller, who must
    // clear them before any further file work.
    const auto arm = [failing] {
        if (!failing)
            return;
        // The third argument, as used for the delete below, is the number of operations let
        // through before the failure; without it the first one fails.
        Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL);
        // The first delete is of the probe that finds a free name.
        Win32FailFileOp(Win32FileOp::Delete, ERROR_ACCESS_DENIED, 1);
    };
    switch (writer) {
    case Writer::kRewrite: {
        CSavedFile file(CFileSp(SpecOf(target)), false, nullptr, nullptr);
        // A failed open gets a code of its own, since then no write has been tried and no fault
        // armed.
        if (!file.IsOpen())
            return kUlvraErrFileNotFound;
        arm();
        return file.Rewrite(data, "ORVN", "Kshw");
    }
    case Writer::kCopy:
        arm();
        // Only this writer reads the source file; the other two take the same bytes from data.
        return CopyFileData(CFileSp(SpecOf(target)), CFileSp(SpecOf(source)));
    case Writer::kWhole:
        arm();
        return WriteFileWhole(CFileSp(SpecOf(target)), data.Get(), data.Size(), 0, 0);
    }
    // All three enumerators return above, so this is reached only with a value outside the enum.
    return kUlvraErrInvalidParameter;
}

// Puts the same bytes into a memory block and into the source file, so that one expected content
// serves all three writers.
std::unique_ptr<CMemBlock> Content(const Bytes& content, const fs::path& source)
{
    auto data = std::make_unique<CMemBlock>(content.size(), CMemPool::Data());
    std::memcpy(data->Get(), content.data(), content.size());
    WriteBytes(source, content);
    return data;
}

TEST_F(SavedFile, TheNewFileIsAsPrivateAsTheTargetFromItsStart)
{
    // Others would read a plain new file under this mask.
    const mode_t mask = umask(022);
    // The mask set above belongs to the whole process, which is why its former value is kept for
    // the last line of the test.
    const fs::path folder = showPath.parent_path();
    const fs::path source = dir.Path() / "source.bin";
    const Bytes content(5000, 7);
    const auto data = Content(content, source);
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.what);
        // Under mask 022 a plain new file would typically get 0644. Mode 0640 differs from that
        // only in the read bit for others, and 0600 also in the one for the group, so either would
        // reveal a file made with default rights.
        for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
            Put(showPath, Bytes{1, 2, 3});
            fs::permissions(showPath, fs::perms(mode));
            // The write fails and so does removing its partial file, which leaves that file behind
            // to be examined.
            EXPECT_NE(WriteWith(w.writer, showPath, source, *data, true), 0);
            Win32ClearFileFaults();
            std::vector<std::string> left = FolderNames(folder);
            // The temporary name isn't known in advance, so it is found as the one entry besides
            // the show.
            std::erase(left, "trip.shw");
            // An ASSERT, because left[0] is used right below.
            ASSERT_EQ(left.size(), 1u);
            struct stat st;
            ASSERT_EQ(stat((folder / left[0]).c_str(), &st), 0);
            // The mask strips the file type bits and leaves the permissions with the set-id and
            // sticky bits.
            EXPECT_EQ(st.st_mode & 07777, mode) << left[0];
            // Taken away by hand, or the listing after the successful write would find two files.
            fs::remove(folder / left[0]);
            EXPECT_EQ(ReadBytes(showPath), (Bytes{1, 2, 3}));

            // Written whole, the file keeps its mode.
            ASSERT_EQ(WriteWith(w.writer, showPath, source, *data, false), 0);
            EXPECT_EQ(ReadBytes(showPath), content);
            ASSERT_EQ(stat(showPath.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"trip.shw"});
        }
    }
    umask(mask);
}

// A folder of its own on another volume than the test's folder, when the
// machine has one (the shared memory file system), gone afterwards.
class OtherVolumeFolder {
public:
    // Leaves the folder empty when either path can't be examined or both are on the same device.
    // Callers must test Path() for empty before using it.
    explicit OtherVolumeFolder(const fs::path& near)
    {
        struct stat here, there;
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in
        // place.
        char pattern[] = "/dev/shm/orvane-volume-XXXXXX";
        if (stat(near.c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
            return;
        if (mkdtemp(pattern))
            folder = pattern;
    }
    // The destructor deletes the folder, so a copy would remove it while the other object still
    // uses it.
    OtherVolumeFolder(const OtherVolumeFolder&) = delete;
    OtherVolumeFolder& operator=(const OtherVolumeFolder&) = delete;
    ~OtherVolumeFolder()
    {
        // An empty path means that no folder was made, and nothing may be removed.
        if (!folder.empty())
            fs::remove_all(folder);
    }
    const fs::path& Path() const { return folder; }

private:
    fs::path folder;
};

TEST_F(SavedFile, AShowThatIsALinkToAnotherVolumeIsWrittenBesideItsRealFile)
{
    const OtherVolumeFolder other(dir.Path());
    if (other.Path().empty())
        GTEST_SKIP() << "no second volume to link to";
    // A rename can't cross volumes, so a temporary file made beside the link could not be moved
    // onto this file. The writer has to resolve the link first and work in the real folder.
    const fs::path real = other.Path() / "trip.shw";
    const fs::path source = dir.Path() / "source.bin";
    const fs::path folder = showPath.parent_path();
    Bytes content(3000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i * 13);
    const auto data = Content(content, source);
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.what);
        // Removes the link itself, not the file it points to; in the first round it is the plain
        // show from SetUp. The real file is then reset to three bytes, so that each writer has
        // something to replace.
        fs::remove(showPath);
        Put(real, Bytes{1, 2, 3});
        fs::create_symlink(real, showPath);
        ASSERT_EQ(WriteWith(w.writer, showPath, source, *data, false), 0);
        EXPECT_EQ(ReadBytes(real), content);
        // Reading through the path would work just as well if the link had been replaced by a
        // plain file, so its type is checked.
        EXPECT_TRUE(fs::is_symlink(showPath)) << "the link stays";
        // Neither folder may keep a temporary file, neither the link's nor the real one's.
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"trip.shw"});
        EXPECT_EQ(FolderNames(other.Path()), std::vector<std::string>{"trip.shw"});
    }
}

TEST_F(SavedFile, FreeNamesInTheMediaFolder)
{
    CSavedFile show(SpecOf(showPath), CFile::kRead);
    const CFileSp picture = SpecOf(dir.Path() / "pictures" / "pic.bmp");
    CFileSp out;
    // The picture need not exist, as only its name is used. The call makes the folder but not the
    // file: the Put below is what takes the name and moves the next answer to 2.
    ASSERT_EQ(show.MakeMediaFileSpec(out, picture, false), 0);
    EXPECT_EQ(fs::path(out.Path()), mediaPath / "1pic.bmp");
    EXPECT_TRUE(fs::is_directory(mediaPath));
    Put(out.Path(), Bytes{1});
    ASSERT_EQ(show.MakeMediaFileSpec(out, picture, false), 0);
    EXPECT_EQ(fs::path(out.Path()), mediaPath / "2pic.bmp");
    // The extension is changed before the search, so 1pic.jpg is free although 1pic.bmp is taken.
    ASSERT_EQ(show.MakeMediaFileSpec(out, picture, true), 0);
    EXPECT_EQ(fs::path(out.Path()), mediaPath / "1pic.jpg");
    // A long name is cut to 27 characters.
    const std::string longName = "a_rather_long_picture_name_from_a_camera.bmp";
    ASSERT_EQ(show.MakeMediaFileSpec(out, SpecOf(dir.Path() / longName), false), 0);
    // The cut drops the end of the name, extension included.
    EXPECT_EQ(fs::path(out.Path()).filename().string(), "1" + longName.substr(0, 26));

    // 1024 names taken: the disk counts as full.
    for (int i = 1; i <= CSavedFile::kNameTries; ++i)
        Put(mediaPath / (std::to_string(i) + "pic.bmp"), Bytes{});
    // The search gives up after kNameTries names instead of counting on.
    EXPECT_EQ(show.MakeMediaFileSpec(out, picture, false), kUlvraErrDiskFull);
    // With only the last number free the search must still find it, so the limit includes 1024.
    fs::remove(mediaPath / "1024pic.bmp");
    ASSERT_EQ(show.MakeMediaFileSpec(out, picture, false), 0);
    EXPECT_EQ(fs::path(out.Path()), mediaPath / "1024pic.bmp");
}

TEST_F(SavedFile, MappingFindsTheCopyOfTheSameNameInTheMediaFolder)
{
    CSavedFile show(SpecOf(showPath), CFile::kRead);
    Put(mediaPath / "a.jpg", Bytes{1});
    Put(dir.Path() / "here.jpg", Bytes{1});
    const struct {
        // A source that exists is returned as it is. Otherwise the part after the last slash,
        // backslash or colon is looked up in the media folder. If that fails too, out still gets
        // the source path along with the error.
        std::string source;
        std::string out;
        long result;
    } cases[] = {
        {(dir.Path() / "here.jpg").string(), (dir.Path() / "here.jpg").string(), 0},  // it is there
        {(dir.Path() / "pics" / "a.jpg").string(), (mediaPath / "a.jpg").string(), 0},
        {"C:\\pics\\a.jpg", (mediaPath / "a.jpg").string(), 0},  // made on Windows
        {"Disk:pics:a.jpg", (mediaPath / "a.jpg").string(), 0},  // and on a Mac
        {(dir.Path() / "pics" / "b.jpg").string(), (dir.Path() / "pics" / "b.jpg").string(), kUlvraErrFileNotFound},
        {(dir.Path() / "pics" / "A.JPG").string(), (dir.Path() / "pics" / "A.JPG").string(), kUlvraErrFileNotFound},
    };
    // RawSpec matters here: the Windows and Mac paths must reach the mapping unconverted. The
    // A.JPG case shows that the lookup respects case, since only a.jpg is there.
    for (const auto& c : cases) {
        CFileSp out;
        EXPECT_EQ(show.MapToMediaFolder(out, RawSpec(c.source)), c.result) << c.source;
        EXPECT_EQ(std::string(out.Path()), c.out) << c.source;
    }
}

TEST_F(SavedFile, CopyingAFileReplacesTheTargetOnlyWhenWhole)
{
    // The text of a message is compared at the end, so the strings are opened first.
    ASSERT_EQ(app->OpenAskStrings(), 0);
    const fs::path source = dir.Path() / "big.bin";
    // 196731 bytes, not a multiple of 64 KB, so that a copy made in 64 KB pieces ends with a short
    // one. In the pattern, bytes 64 KB apart differ in bit 7, because 65536 >> 9 is 128; a
    // repeated piece would not go unnoticed.
    Bytes content(3 * 0x10000 + 123);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = uint8_t(i ^ (i >> 9));
    Put(source, content);
    const fs::path target = dir.Path() / "out" / "copy.bin";
    Put(target, Bytes{9, 9});

    // A full disk after the first piece: the old target stays.
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL, 1);
    // One write has gone through by now, so the failure meets a partly written file and not an
    // untouched one.
    EXPECT_EQ(CopyFileData(SpecOf(target), SpecOf(source)), kUlvraErrDiskFull);
    Win32ClearFileFaults();
    EXPECT_EQ(ReadBytes(target), (Bytes{9, 9}));
    EXPECT_EQ(FolderNames(target.parent_path()), std::vector<std::string>{"copy.bin"});

    ASSERT_EQ(CopyFileData(SpecOf(target), SpecOf(source)), 0);
    EXPECT_EQ(ReadBytes(target), content);
    // Empty files copy too.
    Put(source, Bytes{});
    ASSERT_EQ(CopyFileData(SpecOf(target), SpecOf(source)), 0);
    // The target held the large content before, so none of it may remain.
    EXPECT_EQ(ReadBytes(target), Bytes{});

    // A missing source is told with its path.
    const fs::path gone = dir.Path() / "gone.bin";
    EXPECT_EQ(CopyFileData(SpecOf(target), SpecOf(gone)), kUlvraErrFileNotFound);
    // One message in all: the full disk above was reported by its result alone.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file " + gone.string() + " cannot be found.");
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(SavedFile, PicturesAreCopiedIntoTheMediaFolderAsTheyAreOrAsJpeg)
{
    // Must come before AcquireFile, which goes through the manager that GetImLinkMgr returns.
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    CSavedFile show(SpecOf(showPath), CFile::kRead);
    const fs::path picture = dir.Path() / "pictures" / "pic.bmp";
    WritePicture(picture, 1280, 640);
    CImLink* link = nullptr;
    CFileSp spec = SpecOf(picture);
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);

    CImLink* copy = nullptr;
    // Copies the file byte for byte and makes a new link for the copy, which is added to the table
    // behind the original's.
    ASSERT_EQ(show.CopyPicture(copy, link), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(fs::path(copy->FileSpec().Path()), mediaPath / "1pic.bmp");
    EXPECT_EQ(ReadBytes(mediaPath / "1pic.bmp"), ReadBytes(picture));
    EXPECT_EQ(TableCount(), 2u);
    EXPECT_EQ(TableEntry(1), copy);

    CImLink* jpeg = nullptr;
    ASSERT_EQ(show.CopyPictureAsJpeg(jpeg, link), 0);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(fs::path(jpeg->FileSpec().Path()), mediaPath / "1pic.jpg");
    // The width decides: 640 / 1280 is 0.5, which gives 320 rows, within the limit of 480.
    EXPECT_EQ(jpeg->ImageSize(), C2iVector(640, 320));
    const Bytes written = ReadBytes(mediaPath / "1pic.jpg");
    ASSERT_GE(written.size(), 2u);
    // A JPEG stream starts with the bytes FF D8, so the content was really converted and not
    // merely renamed.
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xD8);
    EXPECT_EQ(TableCount(), 3u);

    // Through the media file copy as well.
    CFileSp copied;
    // The first name was taken by CopyPicture. This call makes a file but no link: the table still
    // counts 3 at the end.
    ASSERT_EQ(show.CopyMediaFile(copied, spec), 0);
    EXPECT_EQ(fs::path(copied.Path()), mediaPath / "2pic.bmp");

    // A missing picture copies nothing.
    fs::remove(picture);
    // copy still holds the link made above, so the null afterwards shows that a failure resets the
    // output.
    EXPECT_EQ(show.CopyPicture(copy, link), kUlvraErrFileNotFound);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(TableCount(), 3u);
}

TEST_F(SavedFile, ListedCopiesAreDeletedAndTheCurrentFileComesAndGoes)
{
    EXPECT_EQ(GetSavedFile(), nullptr);
    ASSERT_EQ(OpenSavedFile(SpecOf(showPath), nullptr, nullptr), 0);
    CSavedFile* current = GetSavedFile();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsOpen());
    EXPECT_EQ(current->Permission(), CFile::kReadWrite);
    // Replaces the current file. The pointer fetched before is not used again; after each open the
    // object has to be asked for anew.
    ASSERT_EQ(OpenSavedFileReadOnly(SpecOf(showPath)), 0);
    ASSERT_NE(GetSavedFile(), nullptr);
    EXPECT_EQ(GetSavedFile()->Permission(), CFile::kRead);

    Put(mediaPath / "1page.shp", Bytes{1});
    Put(mediaPath / "2page.shp", Bytes{1});
    Put(mediaPath / "keep.jpg", Bytes{1});
    // never.shp doesn't exist, yet deleting the list still succeeds and empties it. keep.jpg is
    // not listed and must survive.
    for (const char* name : {"1page.shp", "2page.shp", "never.shp"})
        ASSERT_EQ(GetSavedFile()->ListForDeletion(SpecOf(mediaPath / name)), 0);
    EXPECT_EQ(GetSavedFile()->FilesToDelete().Count(), 3u);
    EXPECT_EQ(GetSavedFile()->DeleteMediaCopies(), 0);
    EXPECT_EQ(GetSavedFile()->FilesToDelete().Count(), 0u);
    EXPECT_EQ(FolderNames(mediaPath), std::vector<std::string>{"keep.jpg"});

    CloseSavedFile();
    EXPECT_EQ(GetSavedFile(), nullptr);
}

}  // namespace
}  // namespace orvane::test
