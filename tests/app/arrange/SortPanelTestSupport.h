// The sort room's side panels under test: the room's panel template (both
// pavements and panels, 640 by 480 at the desktop's origin), the pebble
// operations over the shared container, a clock of the test's and the
// Option key let go at the end.
#pragma once

#include "PebbleTestSupport.h"

#include "KeptAsFound.h"

#include "arrange/CPebbleSysOps.h"
#include "arrange/SortRoomPanels.h"
#include "shell/CUndoData.h"

#include <elements/CImElement.h>
#include <win32/Win32Input.h>
#include <win32/Win32Time.h>

#include <memory>
#include <string>

namespace orvane::test {

class SortPanelTest : public PebbleTest {
protected:
    void SetUp() override
    {
        PebbleTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(0);
        ASSERT_TRUE(app->CanActivate(0));
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "sort room panels"), 0);
        room.reset(made);
        ops = std::make_unique<CPebbleSysOps>(container);
        ASSERT_TRUE(ops->IsValid());
        SetPebbleSysOps(ops.get());
        SortRoomPanelServices() = CSortRoomPanelServices { &MenuVisible, &MenuFromButton };
        menuVisible = menuFromButton = false;
    }
    void TearDown() override
    {
        Win32InjectKey(VK_MENU, FALSE);
        Win32UseSystemClock();
        DropUndoAction(app->UndoData(), CUndoData::kNothing);
        SetPebbleSysOps(nullptr);
        ops.reset();
        room.reset();
        PebbleTest::TearDown();
    }

    CElement* Part(const char* path) const { return room->FindByPathName(path); }
    static void Heartbeat(CElement* element, const C2iVector& local)
    {
        ASSERT_NE(element->HeartbeatProc(), nullptr) << element->Name();
        EXPECT_EQ(element->HeartbeatProc()(element, local), 0);
    }
    // A press at a local point; the element it was taken by, or null.
    static CElement* Press(CElement* element, const C2iVector& local)
    {
        CElement* hit = nullptr;
        EXPECT_NE(element->ButtonProc(), nullptr) << element->Name();
        if (element->ButtonProc()) {
            EXPECT_EQ(element->ButtonProc()(element, &hit, local, nullptr), 0);
        }
        return hit;
    }
    static void Option(bool down) { Win32InjectKey(VK_MENU, down ? TRUE : FALSE); }
    static void AdvanceClock(unsigned long ms) { Win32SetTestClock(timeGetTime() + ms); }
    // A selected pebble of the shared container at that place of it.
    CImElement* SelectedAt(const std::string& name, const CiRect& at)
    {
        CImElement* pebble = PebbleAt(name, at);
        if (pebble) {
            pebble->SetState0(1, 0);
            UpdateSelectedCount(-1);
        }
        return pebble;
    }
    // The container's rectangle where a pebble lies on the desktop.
    CiRect OnDesktop(const CiRect& desktop) const
    {
        const C2iVector at = container->UlvraDesktopToLocal(desktop.TopLeft());
        return CiRect(at.y, at.x, at.y + desktop.Height(), at.x + desktop.Width());
    }

    static bool MenuVisible() { return menuVisible; }
    static bool MenuFromButton() { return menuFromButton; }
    static inline bool menuVisible = false;
    static inline bool menuFromButton = false;

    std::unique_ptr<CElement> room;
    std::unique_ptr<CPebbleSysOps> ops;
    // The panels' table comes back as the test found it.
    KeptAsFound<CSortRoomPanelServices> keptPanels{SortRoomPanelServices()};
};

} // namespace orvane::test
