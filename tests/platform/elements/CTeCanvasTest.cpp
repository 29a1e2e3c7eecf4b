// The text-entry canvas: typing while resumed, its notifications, the
// margins set through its window, and selecting with the mouse.
#include "ElementsTestSupport.h"

#include "elements/CTeCanvas.h"

#include <memory>
#include <vector>

namespace orvane::test {
namespace {

using TeCanvasTest = ElementsTest;

std::vector<long> gNotices;

long Note(const CTeNotice& notice)
{
    gNotices.push_back(notice.code);
    return 0;
}

TEST_F(TeCanvasTest, TypingGoesInWhileResumedAndTheNoticesTellTheChanges)
{
    CTeCanvas te;
    CiRect rect(300, 10, 330, 210);
    ASSERT_EQ(te.TeBegin(env.get(), 0, nullptr, &rect), 0);
    EXPECT_EQ(te.TeBegin(env.get(), 0, "no such template", nullptr), 6);
    ASSERT_EQ(te.TeBegin(env.get(), 0, nullptr, &rect), 0);
    gNotices.clear();
    te.SetChangeProc(&Note, 0);
    te.SetNotifyProc(&Note, 0);
    te.Show(1);
    ASSERT_EQ(te.TeSet("ab"), 0);
    ASSERT_EQ(te.TeResume(), 0);
    // The caret goes after the end; typing inserts there.
    te.TeSetSelection(32000, 32000);
    Win32InjectText("c");
    Win32InjectKey(VK_LEFT, TRUE);
    Win32InjectKey(VK_LEFT, FALSE);
    Win32InjectKey(VK_BACK, TRUE);
    Win32InjectKey(VK_BACK, FALSE);
    for (int i = 0; i < 8; ++i)
        app->Dispatch();
    EXPECT_EQ(te.TeText(), "ac");
    EXPECT_EQ(te.TeLength(), 2);
    char copy[2];
    EXPECT_EQ(te.TeTextCopy(copy, sizeof copy), 0);
    EXPECT_STREQ(copy, "a");
    Win32InjectKey(VK_RETURN, TRUE);
    Win32InjectKey(VK_RETURN, FALSE);
    for (int i = 0; i < 4; ++i)
        app->Dispatch();
    EXPECT_FALSE(te.TeActive());
    EXPECT_EQ(gNotices, (std::vector<long>{4, 1025, 4, 4, 1026}));
    // Suspended, it takes no keys.
    Win32InjectText("z");
    for (int i = 0; i < 4; ++i)
        app->Dispatch();
    EXPECT_EQ(te.TeText(), "ac");

    SendMessageA(te.DestWindow(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    EXPECT_EQ(te.LeftMargin(), 0);
    EXPECT_EQ(te.RightMargin(), 0);
}

class TeMouseTest : public TeCanvasTest {
protected:
    void SetUp() override
    {
        TeCanvasTest::SetUp();
        te = std::make_unique<CTeCanvas>();
        ASSERT_TRUE(te->IsValid());
        ASSERT_EQ(te->TeBegin(env.get(), 0, nullptr, &rect), 0);
        te->Show(1);
        ASSERT_EQ(te->TeSet("hello world"), 0);
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(0);
    }
    void TearDown() override
    {
        Win32InjectMouseButton(0, FALSE);
        Pump();
        Win32UseSystemClock();
        te.reset();
        TeCanvasTest::TearDown();
    }
    void Pump()
    {
        for (int i = 0; i < 4; ++i)
            app->Dispatch();
    }
    // A desktop x on the canvas's line whose nearest place is the given one.
    int XOf(long place)
    {
        for (long x = 0; x < rect.Width(); ++x)
            if (te->PlaceAt(x) == place)
                return int(rect.left + x);
        ADD_FAILURE() << "no x for place " << place;
        return 0;
    }
    void MoveTo(int x) { Win32InjectMouseMove(x, int(rect.top + 15)); Pump(); }
    void Button(bool down, bool shift = false)
    {
        if (shift)
            Win32InjectKey(VK_SHIFT, TRUE);
        Win32InjectMouseButton(0, down ? TRUE : FALSE);
        if (shift)
            Win32InjectKey(VK_SHIFT, FALSE);
        Pump();
    }
    std::pair<long, long> Selection() const { return {te->SelectionStart(), te->SelectionEnd()}; }

    std::unique_ptr<CTeCanvas> te;  // made once the application is there
    CiRect rect{300, 10, 330, 210};
};

TEST_F(TeMouseTest, PressDragAndReleaseSelectFromThePressToThePointer)
{
    ASSERT_FALSE(te->TeActive());
    // Places grow from left to right, the end past the last letter.
    EXPECT_EQ(te->PlaceAt(-50), 0);
    EXPECT_EQ(te->PlaceAt(rect.Width()), 11);
    for (long x = 1; x < rect.Width(); ++x)
        EXPECT_GE(te->PlaceAt(x), te->PlaceAt(x - 1)) << x;

    // A press resumes the canvas and puts the caret there.
    MoveTo(XOf(2));
    Button(true);
    EXPECT_TRUE(te->TeActive());
    EXPECT_TRUE(te->Dragging());
    EXPECT_EQ(Selection(), std::make_pair(2L, 2L));
    const struct {
        const char* what;
        int x;
        std::pair<long, long> selection;
    } drags[] = {
        {"right", XOf(7), {2, 7}},
        {"back past the press", XOf(1), {1, 2}},
        {"off the window on the left", int(rect.left) - 40, {0, 2}},
        {"off it on the right", int(rect.right) + 40, {2, 11}},
        {"onto the press again", XOf(2), {2, 2}},
        {"to the word's end", XOf(5), {2, 5}},
    };
    for (const auto& d : drags) {
        MoveTo(d.x);
        EXPECT_EQ(Selection(), d.selection) << d.what;
    }
    Button(false);
    EXPECT_FALSE(te->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    // After the release the pointer moves freely.
    MoveTo(XOf(9));
    EXPECT_EQ(Selection(), std::make_pair(2L, 5L));

    // The selection is drawn reversed: the text colour behind it.
    int w = 0, h = 0;
    const DWORD* pixels = Win32WindowPixels(te->DestWindow(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    // The share of dark pixels over the columns from one place to another.
    auto dark = [&](long from, long to) {
        long count = 0, all = 0;
        for (int x = XOf(from); x < XOf(to); ++x)
            for (int y = 0; y < h; ++y, ++all)
                count += (pixels[size_t(y) * size_t(w) + size_t(x - rect.left)] & 0xFFFFFF) == 0;
        return all ? double(count) / double(all) : 0.0;
    };
    EXPECT_GT(dark(3, 5), 0.2);  // in "llo", selected: the band behind the letters
    EXPECT_LT(dark(7, 9), 0.1);  // in "wor": the letters' cores only

    // Typing replaces the selection; Shift with a press extends it.
    Win32InjectText("y");
    Pump();
    EXPECT_EQ(te->TeText(), "hey world");
    MoveTo(XOf(6));
    Button(true, true);
    Button(false);
    EXPECT_EQ(Selection(), std::make_pair(3L, 6L));
}

TEST_F(TeMouseTest, ADoubleClickSelectsTheRunOfOneKindUnderThePointer)
{
    ASSERT_EQ(te->TeSet("say hello,  world"), 0);
    // XOf(k + 1), where the nearest place becomes k + 1, lies over character k.
    const struct {
        const char* what;
        int x;
        std::pair<long, long> selection;
    } cases[] = {
        {"the first word", XOf(2), {0, 3}},
        {"a word at its first letter", XOf(5), {4, 9}},
        {"the right half of its last letter", XOf(9), {4, 9}},
        {"a sign", XOf(10), {9, 10}},
        {"blanks", XOf(11), {10, 12}},
        {"the last word", XOf(17), {12, 17}},
        {"past the end", int(rect.right) - 3, {12, 17}},
    };
    for (const auto& c : cases) {
        MoveTo(c.x);
        Win32StepTestClock(1000);
        Button(true);
        Button(false);
        Win32StepTestClock(100);
        Button(true);
        EXPECT_FALSE(te->Dragging()) << c.what;
        Button(false);
        EXPECT_EQ(Selection(), c.selection) << c.what;
    }
    // Typing goes over the word selected so.
    Win32InjectText("X");
    Pump();
    EXPECT_EQ(te->TeText(), "say hello,  X");
}

}  // namespace
}  // namespace orvane::test
