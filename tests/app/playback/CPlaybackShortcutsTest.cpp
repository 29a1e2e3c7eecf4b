/*
 * Drives the playback shortcuts panel through its key and click procedures and checks which input
 * closes it. The fixture builds the panel under the main canvas, sets the shortcuts object up on
 * it and installs an input hook. Keys are handed straight to the key procedure, while the press
 * test injects mouse input and lets the hook carry the press on while the click procedure is still
 * running.
 */
#include "playback/CPlaybackShortcuts.h"

#include "PlayElementsSupport.h"
#include "ZavidezaTestSupport.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>

#include <functional>

namespace orvane::test {
namespace {

class PlaybackShortcuts : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the panel would be built on a half-made application.
        if (HasFatalFailure())
            return;
        BringUp();
        panel = elements.Make(app->MainCanvas()->Root(), "playback shortcuts");
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(shortcuts.Setup(panel), 0);
        Win32SetInputHook(&Hook, this);
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is removed before anything it could
        // reach is torn down.
        Win32SetInputHook(nullptr, nullptr);
        // The panel goes with the canvas before its environment closes.
        app->TakeDownRoomSystem();
        elements.Close();
        ZavidezaTest::TearDown();
    }
    static void Hook(void* self)
    {
        auto* t = static_cast<PlaybackShortcuts*>(self);
        // Only the press test sets a step; calling an empty std::function would throw.
        if (t->step)
            t->step();
    }
    CElement* Part(const char* path) const { return panel->FindByPathName(path); }
    // A key as its message brings it: a key-down, or the character after it.
    long Key(UINT message, WPARAM key)
    {
        // The key goes in as the message parameter and again as both message values, so all three
        // agree.
        CPlatformData data(nullptr, message, key, 0, 0);
        data.SetMessage0(key);
        data.SetMessage1(key);
        CElement* hit = nullptr;
        return ShortcutsKeyProc(panel, &hit, &data);
    }

    PlayElements elements;
    CPlaybackShortcuts shortcuts;
    CElement* panel = nullptr;
    std::function<void()> step;
};

TEST_F(PlaybackShortcuts, SetupHidesTheFramesButtonsAndTheDecorations)
{
    EXPECT_TRUE(shortcuts.IsValid());
    for (const char* hidden : {"dialog base|ok button", "dialog base|cancel button", "squirly", "hitAnyKey"})
        EXPECT_FALSE(Part(hidden)->Shown()) << hidden;
    EXPECT_TRUE(Part("back")->Shown());
    EXPECT_EQ(shortcuts.BackButton(), Part("back"));
    // The key procedure is passed the panel but no shortcuts object; slot 0 must hold that
    // object's address.
    EXPECT_EQ(panel->UserData(0), reinterpret_cast<intptr_t>(&shortcuts));

    CPlaybackShortcuts other;
    EXPECT_EQ(other.Setup(nullptr), kUlvraErrOutOfMemory);
    // A panel without its back button.
    CElement* back = Part("back");
    panel->DestroyDescendent(back, 1, 0);
    EXPECT_EQ(other.Setup(panel), kUlvraErrUnexpectedType);
}

TEST_F(PlaybackShortcuts, EnterAndEscapeCloseThePanelAndOtherKeysLeaveItUp)
{
    const struct {
        UINT message;
        WPARAM key;
        bool closes;
    } cases[] = {
        {WM_KEYDOWN, VK_RETURN, true},
        {WM_KEYDOWN, VK_ESCAPE, true},
        {WM_KEYDOWN, 'A', false},
        {WM_KEYDOWN, VK_SPACE, false},
        // The characters after those keys close nothing a second time.
        {WM_CHAR, 13, false},
        {WM_CHAR, 27, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(shortcuts.Show(), 0);
        ASSERT_TRUE(panel->Visible());
        EXPECT_EQ(Key(c.message, c.key), 0);
        EXPECT_EQ(panel->Visible(), !c.closes) << c.message << " " << c.key;
        // The back button flashed and is back in its normal look.
        EXPECT_EQ(shortcuts.BackButton()->ImageIndex(), 0);
        // Cases that leave the panel up need this, so that the next Show starts from a hidden
        // panel.
        shortcuts.Hide();
    }
}

TEST_F(PlaybackShortcuts, APressOnBackClosesThePanelOnlyWhenReleasedInside)
{
    CImElement* back = shortcuts.BackButton();
    const CiRect r = back->LocalLocation();
    const C2iVector inside = back->LocalToUlvraDesktop(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    for (bool releaseInside : {false, true}) {
        ASSERT_EQ(shortcuts.Show(), 0);
        Win32InjectMouseMove(int(inside.x), int(inside.y));
        Win32InjectMouseButton(0, TRUE);
        int polls = 0;
        // Runs inside the click procedure. For the release outside, the third call moves the
        // pointer to (2, 2) and the sixth lets the button go; otherwise the pointer stays at the
        // button's middle until the sixth.
        step = [&] {
            if (++polls == 3 && !releaseInside)
                Win32InjectMouseMove(2, 2);
            if (polls == 6)
                Win32InjectMouseButton(0, FALSE);
        };
        CElement* hit = nullptr;
        EXPECT_EQ(ShortcutsBackClickProc(back, &hit, C2iVector(5, 5), nullptr), 0);
        // The step refers to this pass's poll counter, so it must not outlive the pass.
        step = nullptr;
        EXPECT_EQ(hit, back);
        EXPECT_EQ(panel->Visible(), !releaseInside);
        EXPECT_EQ(back->IxImage()->Index(), 0);
    }
}

}  // namespace
}  // namespace orvane::test
