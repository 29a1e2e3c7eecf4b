/*
 * Turns lists of dropped URIs into WM_DROPFILES messages and reads the names back through the
 * DragQuery functions, then does the same with hand-made blocks, many of them damaged. The fixture
 * puts one window under the mouse; a drop is queued for it, and Received takes the message out,
 * reads it and frees it. A separate test covers GetShortPathNameA, which gives an existing path
 * back unchanged.
 */
#include <win32/Win32.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Default handling is enough, since the tests take WM_DROPFILES straight from the queue and never
// dispatch it.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

class Drops : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows and input are state shared by the whole process, so each test starts by clearing
        // them.
        Win32ResetWindows();
        Win32ResetInput();
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "drop target";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "drop target", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(window != nullptr);
        // The drop lands where the mouse is. The borderless window starts at (100, 100), so in its
        // own coordinates the point is (50, 60).
        Win32InjectMouseMove(150, 160);
    }
    void TearDown() override { Win32ResetWindows(); }
    // The names of the WM_DROPFILES the window got, and its drop point.
    std::vector<std::string> Received(POINT* point = nullptr)
    {
        std::vector<std::string> names;
        MSG msg;
        // Takes out every waiting drop, so nothing is left over for the next case.
        while (PeekMessageA(&msg, window, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
            auto drop = reinterpret_cast<HDROP>(msg.wParam);
            // The index 0xFFFFFFFF asks for the number of names instead of a name.
            const UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char name[MAX_PATH];
                // Without a buffer the call gives the length a name needs, not counting the
                // terminator; it must agree with the length really copied.
                EXPECT_EQ(DragQueryFileA(drop, i, nullptr, 0), UINT(DragQueryFileA(drop, i, name, sizeof name)));
                names.push_back(name);
            }
            if (point)
                DragQueryPoint(drop, point);
            // Frees the block, so names and point have to be read before.
            DragFinish(drop);
        }
        return names;
    }
    HWND window = nullptr;
};

// Lines may end in CRLF or LF, and the last may have no end at all. Escapes are decoded, so %25
// becomes a single %, while %zz is no hexadecimal number and stays as written. Web addresses and
// comments are passed over without spoiling the rest of the list.
TEST_F(Drops, DesktopDropsReachTheAcceptingWindowDecoded)
{
    EXPECT_FALSE(Win32DropUriList("file:///tmp/a.jpg\n")) << "the window does not accept drops yet";
    DragAcceptFiles(window, TRUE);
    struct Case {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {
        {"file:///tmp/a.jpg\r\nfile:///tmp/my%20pictures/b%C3%A9.jpg\r\n", {"/tmp/a.jpg", "/tmp/my pictures/b\xC3\xA9.jpg"}},
        {"# a comment\nfile://localhost/tmp/c.jpg\nhttp://example.com/d.jpg\n", {"/tmp/c.jpg"}},
        {"file://otherhost/tmp/e.jpg\n/tmp/f g.jpg", {"/tmp/f g.jpg"}},  // another machine's file is left out
        {"file:///tmp/100%25.jpg\nfile:///tmp/bad%zz.jpg", {"/tmp/100%.jpg", "/tmp/bad%zz.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_TRUE(Win32DropUriList(c.list));
        POINT point{};
        EXPECT_EQ(Received(&point), c.names);
        EXPECT_EQ(point.x, 50);
        EXPECT_EQ(point.y, 60);
    }
    // With no usable name left there is no drop at all, rather than an empty one.
    EXPECT_FALSE(Win32DropUriList("# nothing\nhttp://example.com/x\n"));
    // A decoded zero byte would end the name early, as "/tmp/nul", so the entry is refused.
    EXPECT_FALSE(Win32DropUriList("file:///tmp/nul%00.jpg"));
    DragAcceptFiles(window, FALSE);
    EXPECT_FALSE(Win32DropUriList("file:///tmp/a.jpg"));
}

// A block is a record of 20 bytes that says where the list of names starts, followed by that list.
// Each name ends in a zero and the list in one more, and all of it must lie inside the block;
// otherwise the count is 0.
TEST_F(Drops, DamagedBlocksGiveNoNames)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        UINT count;
    } cases[] = {
        {"two names", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0, 0}, 2},
        {"too short for the record", {20, 0, 0}, 0},
        {"list offset past the block", {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0}, 0},
        {"list offset inside the record", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0}, 0},
        {"list offset one short of the record", {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0},
         0},
        {"the list's end the block's last byte", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0},
         1},
        {"the list's end one past the block", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0}, 0},
        {"a list offset of the block's size", {22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0}, 0},
        {"a record of 19 bytes", std::vector<unsigned char>(19, 0), 0},
        {"a record of 20 bytes and no list", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"a name without its end", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}, 0},
        {"wide names", {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0xE9, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A movable block has to be locked to get at its bytes. Its handle then serves directly as
        // the HDROP.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
        std::memcpy(GlobalLock(block), c.bytes.data(), c.bytes.size());
        GlobalUnlock(block);
        auto drop = reinterpret_cast<HDROP>(block);
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), c.count);
        char name[8] = "x";
        if (c.count == 0) {
            EXPECT_EQ(DragQueryFileA(drop, 0, name, sizeof name), 0u);
        }
        DragFinish(drop);
    }
    const char* paths[] = {"/a/long/name.jpg"};
    HDROP drop = Win32MakeDrop(paths, 1, POINT{0, 0});
    char small[6];
    // Six bytes take 5 characters and the terminator, and the return value counts what was copied.
    EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 5u);
    EXPECT_STREQ(small, "/a/lo");
    // There is one name, so index 1 is past the end.
    EXPECT_EQ(DragQueryFileA(drop, 1, small, sizeof small), 0u);
    // A buffer of the name and its terminator takes it whole.
    char whole[17];
    EXPECT_EQ(DragQueryFileA(drop, 0, whole, sizeof whole), 16u);
    EXPECT_STREQ(whole, "/a/long/name.jpg");
    DragFinish(drop);
}

TEST(ShortPaths, AnExistingPathIsItsOwnShortForm)
{
    orvane::test::TempDir dir;
    const std::string file = dir.File("a b.jpg");
    std::ofstream(file) << "x";
    char out[MAX_PATH];
    EXPECT_EQ(GetShortPathNameA(file.c_str(), out, sizeof out), DWORD(file.size()));
    EXPECT_EQ(std::string(out), file);
    // The size needed includes the terminator, unlike the length returned on success; that is how
    // a caller tells the two apart.
    EXPECT_EQ(GetShortPathNameA(file.c_str(), out, 3), DWORD(file.size() + 1));
    EXPECT_EQ(GetShortPathNameA(dir.File("missing").c_str(), out, sizeof out), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
