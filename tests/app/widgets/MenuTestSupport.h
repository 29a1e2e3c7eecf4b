// What the menu tests share: the main canvas brought up, the pop-up menus'
// data file open, a clock that only the test moves, and passes of the run
// loop with the pointer where the test puts it.
#pragma once

#include "widgets/CPopUpMenu.h"
#include "shell/DataResourceEnv.h"

#include "ZavidezaTestSupport.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <memory>

namespace orvane::test {

inline C2iVector Centre(const CiRect& r) { return C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class MenuTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        BringUp();
        ASSERT_NE(Root(), nullptr);
        CResourceEnv* raw = nullptr;
        ASSERT_EQ(LoadDataResourceEnv(kDataFolder, "popupmenu.dat", &raw), 0);
        env.reset(raw);
        Win32SetTestClock(100000);
        Win32SetTestClockAutoStep(0);
        ASSERT_TRUE(app->CanActivate(0));
    }
    void TearDown() override
    {
        Win32InjectMouseButton(0, FALSE);
        Win32UseSystemClock();
        env.reset();
        ZavidezaTest::TearDown();
    }
    CElement* Root() const { return app->MainCanvas() ? app->MainCanvas()->Root() : nullptr; }

    // A menu under the main root with the program's label styles.
    std::unique_ptr<CPopUpMenu> NewMenu(CElement* parent = nullptr)
    {
        auto menu = std::make_unique<CPopUpMenu>(parent ? parent : Root(), 0x7000);
        EXPECT_TRUE(menu->IsValid());
        menu->environment = env.get();
        EXPECT_EQ(menu->LoadTextTemplates(nullptr, "menu text", nullptr, "menu hot key"), 0);
        menu->primaryStyle = menu->MiddleText();
        menu->secondaryStyle = menu->MiddleHotKey();
        menu->rowMargin = 18;
        return menu;
    }
    // One pass of the loop with the pointer at a desktop point.
    void Pass(const C2iVector& p)
    {
        Win32InjectMouseMove(int(p.x), int(p.y));
        CElSystem::Get().Pulse();
    }
    static void Later(unsigned long ms) { Win32StepTestClock(DWORD(ms)); }
    static void Button(bool down) { Win32InjectMouseButton(0, down ? TRUE : FALSE); }
    // A press on the element under a desktop point, as the layer delivers it.
    void Press(const C2iVector& p)
    {
        Win32InjectMouseMove(int(p.x), int(p.y));
        Button(true);
        CElSystem::Get().Press(Root(), Root()->UlvraDesktopToLocal(p), nullptr);
    }

    std::unique_ptr<CResourceEnv> env;
};

}  // namespace orvane::test
