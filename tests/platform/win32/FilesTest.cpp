/*
 * Checks the Win32 file functions against real files in a temporary folder: sharing, dispositions,
 * reading and seeking, attributes, moves, replacement, modes, times, temporary names and path
 * forms. The fixture gives each test a fresh file of five bytes, and most tests open it through
 * Open with one of four access and share pairs. Results are often checked a second way, through
 * POSIX calls such as stat and lstat or by reading the bytes back. Where an error code matters it
 * is read right after the failing call, before another call can change it.
 */
#include "TestSupport.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using orvane::test::ReadBytes;
using orvane::test::TempDir;
using orvane::test::WriteBytes;

// An access and share pair as CreateFileA takes them; the name labels failures in the sharing
// test.
struct Access {
    const char* name;
    DWORD access;
    DWORD share;
};

// The four ways the framework opens files.
const Access kRead{"read", GENERIC_READ, FILE_SHARE_READ};
// Shares writing alone, so a second writer gets in while a reader is refused.
const Access kWrite{"write", GENERIC_WRITE, FILE_SHARE_WRITE};
// Wants to write but shares only reading, so not even a second open of the same kind works.
const Access kReadWrite{"read-write", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ};
// Shares all that it asks for, so two opens of this kind can live side by side.
const Access kShared{"shared", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};

// The caller closes the returned handle. With the default disposition a missing file is an error
// and is not created.
HANDLE Open(const std::string& path, const Access& a, DWORD disposition = OPEN_EXISTING)
{
    return CreateFileA(path.c_str(), a.access, a.share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct FilesTest : ::testing::Test {
    void SetUp() override
    {
        path = dir.File("f.bin");
        WriteBytes(path, {1, 2, 3, 4, 5});
    }
    // Planned faults belong to the process and not to the fixture, so they are cleared before the
    // next test.
    void TearDown() override { Win32ClearFileFaults(); }
    TempDir dir;
    std::string path;
};

TEST_F(FilesTest, SharingBetweenTwoHandles)
{
    // A second open works only when each side shares what the other asks.
    const Access* all[] = {&kRead, &kWrite, &kReadWrite, &kShared};
    // The row is the first open, the column the second. Read then shared fails because the first
    // does not share writing; shared then read fails the other way round, because the second does
    // not share the writing that the first already has.
    const bool allowed[4][4] = {
        {true, false, false, false},
        {false, true, false, false},
        {false, false, false, false},
        {false, false, false, true},
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(std::string(all[i]->name) + " then " + all[j]->name);
            HANDLE first = Open(path, *all[i]);
            ASSERT_NE(first, INVALID_HANDLE_VALUE);
            HANDLE second = Open(path, *all[j]);
            if (allowed[i][j]) {
                EXPECT_NE(second, INVALID_HANDLE_VALUE);
                CloseHandle(second);
            } else {
                EXPECT_EQ(second, INVALID_HANDLE_VALUE);
                EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            }
            // Closed in each round, since a handle left open would decide the next pair too.
            CloseHandle(first);
        }
    }
    // Closing gives the file free again.
    HANDLE again = Open(path, kReadWrite);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(FilesTest, SharingBetweenProcesses)
{
    HANDLE held = Open(path, kReadWrite);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The child has to meet the sharing rule through the system, as a separate process would.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE reader = Open(path, kRead);
        // Exit status 0 means refused for the right reason. _exit skips destructors and exit
        // handlers, so the child does not remove the temporary folder or go on with the test run.
        _exit(reader == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended normally, hence WIFEXITED first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process was not refused";
    CloseHandle(held);
}

// CREATE_ALWAYS empties a file it opens, so sharing must be settled before the content is touched:
// all 5 bytes are still there.
TEST_F(FilesTest, RefusedOpenDoesNotTruncate)
{
    HANDLE held = Open(path, kRead);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(path, kReadWrite, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadBytes(path).size(), 5u);
    CloseHandle(held);
}

TEST_F(FilesTest, Dispositions)
{
    EXPECT_EQ(Open(path, kReadWrite, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Open(dir.File("missing"), kRead), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(dir.File("no/such/folder"), kRead), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(dir.Path().string(), kRead), INVALID_HANDLE_VALUE) << "a folder is not a file";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // The open succeeds and still sets ERROR_ALREADY_EXISTS, which tells the caller that an old
    // file was emptied and not a new one made.
    HANDLE h = Open(path, kReadWrite, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    // A symbolic link is not followed by an exclusive creation.
    std::string link = dir.File("planted");
    // The link leads to an existing file, but the link's own name is already enough for CREATE_NEW
    // to fail.
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(Open(link, kReadWrite, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(FilesTest, ReadWriteSeekAndSize)
{
    HANDLE h = Open(path, kReadWrite);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    DWORD n = 0;
    // Two before the end of 5 bytes is position 3, so the read that follows gets the bytes 4 and
    // 5.
    ASSERT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
    EXPECT_TRUE(ReadFile(h, buffer, 10, &n, nullptr)) << "a short read at the end is no error";
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(buffer[0], 4);
    // At the end a read still succeeds, and the count of 0 is what marks the end of the file.
    EXPECT_TRUE(ReadFile(h, buffer, 10, &n, nullptr));
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, 1, nullptr, FILE_BEGIN), 1u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 3u);
    // From position 3 this would lead to -1, which is refused.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    // Past the end of the 5 bytes: seeking there is allowed, and writing 2 bytes at 8 makes the
    // size 10.
    ASSERT_EQ(SetFilePointer(h, 8, nullptr, FILE_BEGIN), 8u);
    EXPECT_TRUE(WriteFile(h, "xy", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    // Starts non-zero, so that the 0 below shows that the high half was really written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    SetFilePointer(h, 4, nullptr, FILE_BEGIN);
    // Cuts the file at the current position, which was just set to 4.
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{1, 2, 3, 4}));
}

// The rights asked for at opening hold for the life of the handle, whatever the file's mode would
// allow.
TEST_F(FilesTest, AccessIsChecked)
{
    HANDLE reader = Open(path, kRead);
    char c = 0;
    DWORD n;
    EXPECT_FALSE(WriteFile(reader, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    CloseHandle(reader);
    HANDLE writer = Open(path, kWrite);
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);

    // Its address is a valid pointer but no handle, and must be told apart from one.
    int bogus;
    EXPECT_FALSE(CloseHandle(&bogus));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The file mode stands in for the read-only attribute: 0444 reads as read-only, 0644 as normal.
TEST_F(FilesTest, ReadOnlyFiles)
{
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(path, kReadWrite), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE reader = Open(path, kRead);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // POSIX would allow this, since unlink goes by the folder's rights and not by the file's mode.
    // The Win32 rule therefore needs a check of its own.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The source has 5 bytes and the target 1, so the size tells which content a name leads to.
TEST_F(FilesTest, MovesAndLinks)
{
    std::string other = dir.File("g.bin");
    WriteBytes(other, {9});
    EXPECT_FALSE(MoveFileA(path.c_str(), other.c_str())) << "a plain move never replaces";
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadBytes(other), std::vector<unsigned char>{9});
    EXPECT_TRUE(MoveFileExA(path.c_str(), other.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadBytes(other).size(), 5u);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(MoveFileA(other.c_str(), path.c_str()));
    // The second name leads to the same content; as with a plain move, a name already taken is
    // refused.
    EXPECT_TRUE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
    EXPECT_EQ(ReadBytes(other).size(), 5u);
    EXPECT_FALSE(CreateHardLinkA(other.c_str(), path.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

// A replacement takes the replaced file's place with its mode, through a
// link to the file the link names; a file that may not be written, or is
// not there, stays as it was with the replacement beside it.
TEST_F(FilesTest, ReplacingKeepsModeAndLinksAndRefusesProtectedFiles)
{
    const struct {
        const char* what;
        // The mode of the file to be replaced, which the new content must take over.
        mode_t mode;
        bool link;
        // The named file is never made; together with link this leaves a link that leads nowhere.
        bool missing;
        DWORD error;  // 0: replaced
    } cases[] = {
        {"file of mode 0600", 0600, false, false, 0},
        {"file of mode 0751", 0751, false, false, 0},
        {"link to a file of mode 0640", 0640, true, false, 0},
        {"read-only file", 0444, false, false, ERROR_ACCESS_DENIED},
        {"link to a read-only file", 0444, true, false, ERROR_ACCESS_DENIED},
        {"missing file", 0644, false, true, ERROR_FILE_NOT_FOUND},
        {"link to a missing file", 0644, true, true, ERROR_FILE_NOT_FOUND},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Numbered, so each case has files of its own. real is the file itself, named is what
        // ReplaceFileA is given, and fresh is the replacement.
        const std::string real = dir.File("real" + std::to_string(n));
        const std::string named = c.link ? dir.File("link" + std::to_string(n)) : real;
        const std::string fresh = dir.File("new" + std::to_string(n++));
        if (!c.missing) {
            WriteBytes(real, {1, 2, 3});
            ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        }
        if (c.link) {
            ASSERT_EQ(symlink(real.c_str(), named.c_str()), 0);
        }
        WriteBytes(fresh, {7});
        // Differs from the mode in each successful case, so a mode carried along from the
        // replacement would show.
        ASSERT_EQ(chmod(fresh.c_str(), 0644), 0);

        EXPECT_EQ(ReplaceFileA(named.c_str(), fresh.c_str(), nullptr, 0, nullptr, nullptr), c.error == 0);
        struct stat st;
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
            // After a refusal the replacement must still be there, so that its content is not
            // lost.
            EXPECT_EQ(ReadBytes(fresh), std::vector<unsigned char>{7});
            if (!c.missing) {
                EXPECT_EQ(ReadBytes(real), (std::vector<unsigned char>{1, 2, 3}));
            }
            continue;
        }
        EXPECT_EQ(ReadBytes(real), std::vector<unsigned char>{7});
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // The replacement was moved and not copied, so its own name is gone.
        EXPECT_NE(access(fresh.c_str(), F_OK), 0);
        // lstat looks at the name itself, where stat follows links: a link must still be a link
        // after the replacement.
        ASSERT_EQ(lstat(named.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);

        // The handle of a file opened through a link names the file itself.
        HANDLE file = Open(named, kRead);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char final[MAX_PATH];
        char resolved[PATH_MAX];
        // The temporary folder may itself be reached through a link, so the expected path is
        // resolved as well.
        ASSERT_NE(realpath(real.c_str(), resolved), nullptr);
        EXPECT_EQ(GetFinalPathNameByHandleA(file, final, sizeof final, 0), DWORD(std::strlen(resolved)));
        EXPECT_STREQ(final, resolved);
        // Four bytes are too few, so the size needed comes back, one more than the length for the
        // terminator.
        EXPECT_EQ(GetFinalPathNameByHandleA(file, final, 4, 0), DWORD(std::strlen(resolved) + 1));
        CloseHandle(file);
    }
    // A backup name is refused as a bad parameter.
    EXPECT_FALSE(ReplaceFileA(path.c_str(), dir.File("new0").c_str(), "backup", 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FilesTest, AFileMadeAfterATemplateHasItsModeBeforeAnythingIsWritten)
{
    // The process's mask would give others read access to a plain new file.
    const mode_t mask = umask(022);
    const struct {
        const char* what;
        // The mode given to the template, which the new file must have from the start, whatever
        // the mask is.
        mode_t mode;
        DWORD disposition;
    } cases[] = {
        {"private template, new file", 0600, CREATE_NEW},
        {"group-readable template, new file", 0640, CREATE_NEW},
        {"private template, file made by CREATE_ALWAYS", 0600, CREATE_ALWAYS},
        {"executable template", 0750, OPEN_ALWAYS},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string model = dir.File("model" + std::to_string(n));
        const std::string made = dir.File("made" + std::to_string(n++));
        WriteBytes(model, {1});
        ASSERT_EQ(chmod(model.c_str(), c.mode), 0);
        // Access 0 asks neither to read nor to write; such a handle is enough for a template.
        HANDLE templ = Open(model, Access{"query", 0, FILE_SHARE_READ | FILE_SHARE_WRITE});
        ASSERT_NE(templ, INVALID_HANDLE_VALUE);
        HANDLE file = CreateFileA(made.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, templ);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // Still empty, and already as private as the template.
        struct stat st;
        // Checked before any write, because a mode set later would leave a time in which others
        // could open the file.
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        CloseHandle(file);
        CloseHandle(templ);
    }
    // An existing file keeps its own mode; without a template a new file
    // has the usual one; a handle that is no longer open is refused.
    const std::string existing = dir.File("existing");
    WriteBytes(existing, {1});
    ASSERT_EQ(chmod(existing.c_str(), 0644), 0);
    // This template has mode 0600 from the first case, so an existing file that stays at 0644 did
    // not take it over.
    HANDLE templ = Open(dir.File("model0"), kRead);
    HANDLE file = CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, templ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct stat st;
    ASSERT_EQ(stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    CloseHandle(templ);
    file = CreateFileA(dir.File("plain").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_EQ(stat(dir.File("plain").c_str(), &st), 0);
    // The usual 0666 without the bits of the mask: 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(CreateFileA(dir.File("odd").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, templ),
              INVALID_HANDLE_VALUE)
        << "a closed template";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The bad template must be noticed before the file is created, so nothing may be left behind.
    EXPECT_NE(access(dir.File("odd").c_str(), F_OK), 0);
    // The mask belongs to the whole process, so it is put back for the tests that follow.
    umask(mask);
}

TEST_F(FilesTest, Folders)
{
    std::string sub = dir.File("sub");
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The parent "a" does not exist, and only the last part of a path is ever created.
    EXPECT_FALSE(CreateDirectoryA(dir.File("a/b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    WriteBytes(sub + "/x", {1});
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    // A plain file is refused with an error of its own, different from that of a folder that is
    // not empty.
    EXPECT_FALSE(RemoveDirectoryA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // Empties the folder, so that the same call that failed above now succeeds.
    unlink((sub + "/x").c_str());
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST_F(FilesTest, LastWriteTime)
{
    HANDLE h = Open(path, kReadWrite);
    FILETIME t{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &t));
    EXPECT_GT(t.dwHighDateTime, 0x01D00000u) << "after 2015 in 1601-based ticks";
    // Both halves must come back exactly, so no step on the way may round the time to something
    // coarser than 100 ns.
    FILETIME set{0x12345670, 0x01C00000};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &set));
    FILETIME back{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &back));
    EXPECT_EQ(back.dwLowDateTime, set.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, set.dwHighDateTime);
    CloseHandle(h);
}

TEST_F(FilesTest, TemporaryFolderIsPrivate)
{
    char folder[MAX_PATH];
    // n leaves out the terminator, so folder[n - 1] is the last character, the slash that lets a
    // name be added directly.
    DWORD n = GetTempPathA(MAX_PATH, folder);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(folder[n - 1], '/');
    struct stat st;
    ASSERT_EQ(stat(folder, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // No rights for group or others, so no other ordinary user can list or plant files there.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    char again[MAX_PATH];
    GetTempPathA(MAX_PATH, again);
    EXPECT_STREQ(folder, again) << "one folder for the process";
    char tiny[4];
    // When the buffer is too small the result is the size needed, this time with the terminator.
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), n + 1);

    char name[MAX_PATH];
    // A given number is cut to its low 16 bits, 0xFFFFABCD to 0xABCD, and the prefix to three
    // letters, "ulvra" to "ulv". The name is only put together.
    EXPECT_EQ(GetTempFileNameA("/x/y", "ulvra", 0xFFFFABCDu, name), 0xABCDu);
    EXPECT_STREQ(name, "/x/y/ulvABCD.TMP");
    // With number 0 the function picks one itself and creates the file, so the name is taken at
    // once.
    UINT made = GetTempFileNameA(folder, "ulv", 0, name);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(GetFileAttributesA(name), FILE_ATTRIBUTE_NORMAL) << "a generated name is created";
    EXPECT_TRUE(DeleteFileA(name));
    // A folder of MAX_PATH characters leaves no room for a name in the buffer.
    std::string longFolder(MAX_PATH, 'a');
    EXPECT_EQ(GetTempFileNameA(longFolder.c_str(), "ulv", 1, name), 0u);
}

// Paths are worked out as text: "." and double slashes vanish, ".." takes away one part but never
// goes above the root, and a slash at the end stays. A relative path is put after the current
// folder.
TEST(Win32Paths, FullPathNames)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        const char* in;
        std::string out;
    };
    const Case cases[] = {
        {"/a/b/c", "/a/b/c"},
        {"/a/./b//c/", "/a/b/c/"},
        {"/a/b/../c", "/a/c"},
        {"/../..", "/"},
        {"rel/x", std::string(cwd) + "/rel/x"},
        {"./rel/../y", std::string(cwd) + "/y"},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH];
        // Set to point into out, at the last part of the path. It is checked only for paths that
        // do not end in a slash and so have such a part.
        LPSTR part = nullptr;
        DWORD n = GetFullPathNameA(c.in, MAX_PATH, out, &part);
        EXPECT_EQ(std::string(out), c.out) << c.in;
        EXPECT_EQ(n, c.out.size()) << c.in;
        if (c.out.back() != '/') {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(std::string(part), c.out.substr(c.out.rfind('/') + 1));
        }
    }
    char small[4];
    // "/abcdef" has 7 characters, and the size needed counts the terminator too.
    EXPECT_EQ(GetFullPathNameA("/abcdef", sizeof small, small, nullptr), 8u);
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FilesTest, FaultsAndFreeSpace)
{
    HANDLE h = Open(path, kReadWrite);
    // The last argument is the number of writes let through first: the second one fails, and the
    // third works again.
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL, 1);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "a", 1, &n, nullptr));
    EXPECT_FALSE(WriteFile(h, "a", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_TRUE(WriteFile(h, "a", 1, &n, nullptr)) << "a fault strikes once";
    CloseHandle(h);

    DWORD spc = 0, bps = 0, free = 0, total = 0;
    // The folders of this path do not exist, yet the disk they would be on can still be asked
    // about.
    ASSERT_TRUE(GetDiskFreeSpaceA(dir.File("not/yet/there").c_str(), &spc, &bps, &free, &total));
    // Multiplied in 64 bits, so that the product cannot wrap round to 0.
    EXPECT_GT(spc * uint64_t(bps), 0u);
    EXPECT_LE(free, total);
    // From here the set figures replace those of the real disk, so the free count is 3 on whatever
    // machine this runs.
    Win32SetFreeSpaceForTest(TRUE, 8, 512, 3, 4);
    ASSERT_TRUE(GetDiskFreeSpaceA("/", &spc, &bps, &free, &total));
    EXPECT_EQ(free, 3u);
}

}  // namespace
