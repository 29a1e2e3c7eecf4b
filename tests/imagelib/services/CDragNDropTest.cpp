#include "DropCanvas.h"
#include "OmbrixTestHost.h"

#include "frame/OmbrixDroppedFiles.h"
#include "services/CDragNDrop.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;

struct Call {
    std::string path;
    int folder;
    long index;
    bool operator==(const Call& o) const { return path == o.path && folder == o.folder && index == o.index; }
};
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    return out << "{" << c.path << ", " << c.folder << ", " << c.index << "}";
}

struct Log {
    std::vector<std::string> events;  // "before", "file", "after", in order
    std::vector<Call> files;
    long stopAt = -1;  // the index whose callback answers 24
    unsigned long data = 0;
};
Log gLog;

long Before(unsigned long data)
{
    gLog.events.push_back("before");
    gLog.data = data;
    return 0;
}
long After(unsigned long)
{
    gLog.events.push_back("after");
    return 0;
}
long PerFile(const CFileSp* file, unsigned char folder, long index, unsigned long)
{
    gLog.events.push_back("file");
    gLog.files.push_back({file->Path(), folder, index});
    return index == gLog.stopAt ? long(kUlvraErrCancelled) : 0;
}

class DragNDrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog = Log();
        canvas = CreateDropCanvas();
    }
    void TearDown() override
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE))
            if (TakePostedDropBlock(reinterpret_cast<HGLOBAL>(msg.lParam)))
                GlobalFree(reinterpret_cast<HGLOBAL>(msg.lParam));
        DestroyWindow(canvas);
    }
    long Message(WPARAM wParam, LPARAM lParam)
    {
        CPlatformData message(canvas, WM_DROPFILES, wParam, lParam, 0);
        return drops.HandleDroppedFiles_From_WindowsMessage(message, 7);
    }

    CTestOmbrixHost host;
    HWND canvas = nullptr;
    CDragNDrop drops{nullptr, nullptr, Before, PerFile, After};
};

std::vector<Call> Files(std::initializer_list<std::pair<const char*, int>> list)
{
    std::vector<Call> calls;
    long i = 0;
    for (auto [path, folder] : list)
        calls.push_back({path, folder, ++i});
    return calls;
}

TEST_F(DragNDrop, TextsOfPathsAreSplitIntoNames)
{
    const std::string longName = "/" + std::string(300, 'n') + ".jpg";
    const std::string veryLong = "/" + std::string(600, 'v') + ".jpg";
    struct Case {
        std::string text;
        std::vector<Call> files;
    } cases[] = {
        {"/a.jpg /b.jpg", Files({{"/a.jpg", 0}, {"/b.jpg", 0}})},
        {"/a.jpg  /b.jpg", Files({{"/a.jpg", 0}, {"/b.jpg", 0}})},        // two blanks give no empty name
        {"/a.jpg /b.jpg ", Files({{"/a.jpg", 0}, {"/b.jpg", 0}})},        // nor does a trailing one
        {" \t/a.jpg\n", Files({{"/a.jpg", 0}})},
        {"\"/my pics/a b.jpg\" /c.jpg", Files({{"/my pics/a b.jpg", 0}, {"/c.jpg", 0}})},
        {"\"/a.jpg\"\"/b.jpg\"", Files({{"/a.jpg", 0}, {"/b.jpg", 0}})},  // a quote ends a name
        {"\"\" /a.jpg", Files({{"/a.jpg", 0}})},
        {"/a\"/b.jpg", Files({{"/a", 0}, {"/b.jpg", 0}})},  // the quote opens a quoted name
        {"/pics/", Files({{"/pics/", 1}})},
        {"/pics", Files({{"/pics", 0}})},
        {"/a.jpg " + longName + " /b.jpg", {{"/a.jpg", 0, 1}, {"/b.jpg", 0, 3}}},  // refused, not cut
        {veryLong + " /b.jpg", {{"/b.jpg", 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        gLog = Log();
        std::string text = c.text;
        EXPECT_EQ(drops.HandleDroppedFiles_From_StringOfPathnames(text.data(), 5), 0);
        EXPECT_EQ(gLog.files, c.files);
        ASSERT_GE(gLog.events.size(), 2u);
        EXPECT_EQ(gLog.events.front(), "before");
        EXPECT_EQ(gLog.events.back(), "after");
        EXPECT_EQ(gLog.data, 5u);
    }
    gLog = Log();
    std::string empty;
    EXPECT_EQ(drops.HandleDroppedFiles_From_StringOfPathnames(empty.data(), 0), 0);
    EXPECT_TRUE(gLog.events.empty()) << "an empty text runs no callback";
}

TEST_F(DragNDrop, ACommandLineOfQuotedPathsAndOneLongPathWithBlanks)
{
    const std::string folder = (host.Root() / "my pictures").string();
    std::filesystem::create_directories(folder);
    const std::string spaced = folder + "/summer day.jpg";
    std::ofstream(spaced) << "x";
    // One existing path with blanks, unquoted, is one name.
    std::string whole = spaced;
    EXPECT_EQ(drops.HandleDroppedFiles_From_StringOfPathnames(whole.data(), 0), 0);
    EXPECT_EQ(gLog.files, Files({{spaced.c_str(), 0}}));

    // The layer quotes the program's arguments; a null text is that line.
    const std::string withSlash = folder + "/";
    const char* argv[] = {"/usr/bin/orvane", spaced.c_str(), "/tmp/b.jpg", withSlash.c_str()};
    Win32SetCommandLine(4, argv);
    EXPECT_EQ(std::string(Win32CommandLineArguments()),
              "\"" + spaced + "\" \"/tmp/b.jpg\" \"" + withSlash + "\"");
    EXPECT_EQ(std::string(GetCommandLineA()), "\"/usr/bin/orvane\" " + std::string(Win32CommandLineArguments()));
    CDragNDrop fromLine(Win32CommandLineArguments(), nullptr, Before, PerFile, After);
    gLog = Log();
    EXPECT_EQ(fromLine.HandleDroppedFiles_From_StringOfPathnames(nullptr, 0), 0);
    EXPECT_EQ(gLog.files, Files({{spaced.c_str(), 0}, {"/tmp/b.jpg", 0}, {withSlash.c_str(), 1}}));
    EXPECT_EQ(fromLine.Get_NumberOfItemsBeingDropped(), 3);
    EXPECT_EQ(fromLine.Get_currentDroppedFileIndexB1(), 3);
    EXPECT_EQ(fromLine.Get_currentDroppedFileIsFolder(), 1);
    Win32SetCommandLine(0, nullptr);
}

TEST_F(DragNDrop, ACallbackThatStopsEndsTheListButAfterStillRuns)
{
    gLog.stopAt = 1;
    std::string text = "/a.jpg /b.jpg /c.jpg";
    EXPECT_EQ(drops.HandleDroppedFiles_From_StringOfPathnames(text.data(), 0), kUlvraErrCancelled);
    EXPECT_EQ(gLog.events, (std::vector<std::string>{"before", "file", "after"}));

    const char* paths[] = {"/a.jpg", "/b.jpg", "/c.jpg"};
    HDROP drop = Win32MakeDrop(paths, 3, POINT{0, 0});
    gLog = Log();
    gLog.stopAt = 1;
    EXPECT_EQ(Message(reinterpret_cast<WPARAM>(drop), 0), kUlvraErrCancelled);
    EXPECT_EQ(gLog.events, (std::vector<std::string>{"before", "file", "after"}));
    DragFinish(drop);
}

TEST_F(DragNDrop, DesktopDropsAreReadAndLeftToTheCaller)
{
    const std::string longName = "/" + std::string(270, 'n');
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<Call> files;
    } cases[] = {
        {"files and a folder", {"/a.jpg", "/pics/", "/b c.jpg"}, Files({{"/a.jpg", 0}, {"/pics/", 1}, {"/b c.jpg", 0}})},
        {"an empty drop runs no callback", {}, {}},
        {"a name too long for a file spec is refused", {"/a.jpg", longName, "/b.jpg"}, {{"/a.jpg", 0, 1}, {"/b.jpg", 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gLog = Log();
        std::vector<const char*> paths;
        for (const std::string& p : c.paths)
            paths.push_back(p.c_str());
        HDROP drop = Win32MakeDrop(paths.data(), int(paths.size()), POINT{3, 4});
        ASSERT_TRUE(drop != nullptr);
        EXPECT_EQ(Message(reinterpret_cast<WPARAM>(drop), 0), 0);
        EXPECT_EQ(gLog.files, c.files);
        if (c.files.empty()) {
            EXPECT_TRUE(gLog.events.empty());
        }
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), UINT(c.paths.size())) << "the drop is the caller's";
        DragFinish(drop);
    }
}

TEST_F(DragNDrop, PostedBlocksAreTakenOnceAndNoOtherBlockIsReadOrFreed)
{
    FSSpec file = SpecOf("/imports/Picture 001.jpg");
    ASSERT_EQ(PostDropFilesToCanvas(file), 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, canvas, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
    ASSERT_EQ(msg.wParam, 0u);
    EXPECT_EQ(Message(msg.wParam, msg.lParam), 0);
    EXPECT_EQ(gLog.files, Files({{"/imports/Picture 001.jpg", 0}}));
    EXPECT_EQ(gLog.data, 7u);
    // The same message again: the block is gone, nothing runs.
    gLog = Log();
    EXPECT_EQ(Message(msg.wParam, msg.lParam), kUlvraErrInvalidParameter);
    EXPECT_TRUE(gLog.events.empty());

    // A block the library did not post, even a well-formed one, is neither
    // read nor freed.
    const char* paths[] = {"/a.jpg"};
    HDROP forged = Win32MakeDrop(paths, 1, POINT{1, 1});
    EXPECT_EQ(Message(0, reinterpret_cast<LPARAM>(forged)), kUlvraErrInvalidParameter);
    EXPECT_TRUE(gLog.events.empty());
    EXPECT_EQ(DragQueryFileA(forged, 0xFFFFFFFFu, nullptr, 0), 1u) << "still there";
    DragFinish(forged);
    EXPECT_EQ(Message(0, 0), 0);
    EXPECT_TRUE(gLog.events.empty());
}

TEST(DroppedGroup, TheRecordIsTheLibrarysOne)
{
    ResetLastDroppedGroupInfo();
    SetLastDroppedGroupInfo(-1, 100, 0, 0);
    SetLastDroppedGroupInfo(4, 100, 0, 0);
    SetLastDroppedGroupInfo(-1, -1, 0, 1);
    const sGroupOfFilesDrop* group = GetInfoForLastDroppedGroupOfFiles();
    EXPECT_EQ(group, &LastDroppedGroupInfo());
    EXPECT_EQ(group->groupUnderWay, 1);
    EXPECT_EQ(group->count, 5);
    EXPECT_EQ(group->flag, 1);
    EXPECT_EQ(group->total, 5);
    ResetLastDroppedGroupInfo();
}

}  // namespace
