#include "foundation/CModality.h"

#include "foundation/CAppl.h"
#include "foundation/CReceiverData.h"
#include "TestAppl.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using orvane::test::TestAppl;

namespace {

class PointerTest : public testing::Test {
protected:
    void SetUp() override
    {
        UlvraSysInitialize_(0, 1);
        Win32SetTestClock(100000);
        app = std::make_unique<TestAppl>();
    }
    void TearDown() override
    {
        app.reset();
        Win32UseSystemClock();
        UlvraSysTerminate_(0);
    }
    std::unique_ptr<TestAppl> app;
};

// A kind-6 receiver: counts the pointer questions and claims the pointer
// while told to.
int gAsked = 0;
bool gClaim = false;
std::function<void()> gDuringAsk;
long PointerReceiver(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    if (parms->Value() != CAppl::kKindPointer)
        return 0;
    ++gAsked;
    if (gDuringAsk)
        gDuringAsk();
    if (gClaim)
        CAppl::SetPointerHandled(*reinterpret_cast<CReceiverData*>(parms->Par0()));
    return 0;
}

void ResetReceiver()
{
    gAsked = 0;
    gClaim = false;
    gDuringAsk = nullptr;
}

}  // namespace

TEST_F(PointerTest, GuardsChangeOnlyWhatDiffersAndRestoreItNested)
{
    TestAppl& a = *app;
    struct Case {
        const char* name;
        std::function<std::shared_ptr<CBaseObject>()> make;
        std::function<void(bool)> set;
        std::function<bool()> flag;
        std::function<bool()> cursor;  // the platform's side of the flag
        bool during;
    };
    const Case cases[] = {
        {"hider", [] { return std::make_shared<CPointerHider>(); },
         [&](bool on) { on ? a.HidePointer() : a.ShowPointer(); }, [&] { return a.PointerHidden(); },
         [&] { return a.cursorHidden; }, true},
        {"shower", [] { return std::make_shared<CPointerShower>(); },
         [&](bool on) { on ? a.HidePointer() : a.ShowPointer(); }, [&] { return a.PointerHidden(); },
         [&] { return a.cursorHidden; }, false},
        {"busy", [] { return std::make_shared<CPointerBusy>(); },
         [&](bool on) { on ? a.SetPointerBusy() : a.SetPointerReady(); }, [&] { return a.PointerBusy(); },
         [&] { return a.cursorBusy; }, true},
        {"ready", [] { return std::make_shared<CPointerReady>(); },
         [&](bool on) { on ? a.SetPointerBusy() : a.SetPointerReady(); }, [&] { return a.PointerBusy(); },
         [&] { return a.cursorBusy; }, false},
        {"system", [] { return std::make_shared<CPointerSys>(); },
         [&](bool on) { on ? a.BeginPointerSys() : a.EndPointerSys(); }, [&] { return a.PointerSystem(); },
         [&] { return a.PointerSystem(); }, true},
    };
    for (const Case& c : cases) {
        for (bool initial : {false, true}) {
            a.RestartPointer();
            c.set(initial);
            {
                auto outer = c.make();
                EXPECT_EQ(c.flag(), c.during) << c.name << " " << initial;
                EXPECT_EQ(c.cursor(), c.during) << c.name << " " << initial;
                {
                    auto inner = c.make();
                    EXPECT_EQ(c.flag(), c.during) << c.name;
                }
                // The inner guard found the state already changed and kept it.
                EXPECT_EQ(c.flag(), c.during) << c.name << " " << initial;
            }
            EXPECT_EQ(c.flag(), initial) << c.name << " " << initial;
            EXPECT_EQ(c.cursor(), initial) << c.name << " " << initial;
        }
    }
}

TEST_F(PointerTest, OsModalityRaisesBothLevelsAndFreesThePointer)
{
    TestAppl& a = *app;
    static std::vector<std::pair<long, unsigned long>> changes;
    changes.clear();
    auto recorder = [](intptr_t, const CCFEntryParms* parms, CCFEntryData*) -> long {
        if (parms->Value() == CAppl::kKindModality || parms->Value() == CAppl::kKindOsModality)
            changes.push_back({long(parms->Value()), reinterpret_cast<CReceiverData*>(parms->Par0())->Message0()});
        return 0;
    };
    a.SubscribeToRCF(1, recorder, 0);
    a.HidePointer();
    a.SetPointerBusy();
    {
        COsModality modal;
        EXPECT_EQ(a.Modality(), 1u);
        EXPECT_EQ(a.OsModality(), 1u);
        EXPECT_FALSE(a.PointerHidden());
        EXPECT_FALSE(a.PointerBusy());
        EXPECT_TRUE(a.PointerSystem());
        {
            CModality inner(0, 0, 0, 0);  // asks for nothing but the level
            EXPECT_EQ(a.Modality(), 2u);
            EXPECT_EQ(a.OsModality(), 1u);
        }
    }
    EXPECT_EQ(a.Modality(), 0u);
    EXPECT_EQ(a.OsModality(), 0u);
    EXPECT_TRUE(a.PointerHidden());
    EXPECT_TRUE(a.PointerBusy());
    EXPECT_FALSE(a.PointerSystem());
    const std::vector<std::pair<long, unsigned long>> expected = {{7, 0}, {8, 0}, {7, 1}, {7, 2}, {8, 1}, {7, 1}};
    EXPECT_EQ(changes, expected);
}

TEST_F(PointerTest, AMaskHoldsOnlyWhileAReceiverClaimsThePointer)
{
    TestAppl& a = *app;
    ResetReceiver();
    a.SubscribeToRCF(1, &PointerReceiver, 0);

    a.MaskPointer();  // nobody claims: its own update lifts it again
    EXPECT_FALSE(a.PointerMasked());
    EXPECT_FALSE(a.cursorHidden);

    gClaim = true;
    a.MaskPointer();
    EXPECT_TRUE(a.PointerMasked());
    EXPECT_TRUE(a.cursorHidden);
    gClaim = false;
    a.PointerHeart(0);
    EXPECT_FALSE(a.PointerMasked());
    EXPECT_FALSE(a.cursorHidden);

    a.HidePointer();
    a.MaskPointer();
    a.PointerHeart(0);
    EXPECT_FALSE(a.PointerMasked());
    EXPECT_TRUE(a.cursorHidden);  // still hidden by the flag
}

TEST_F(PointerTest, AClaimingReceiverLeavesTheShapeAlone)
{
    TestAppl& a = *app;
    ResetReceiver();
    a.SubscribeToRCF(1, &PointerReceiver, 0);
    a.SetPointerBusy();
    gClaim = true;
    a.log.clear();
    a.PointerHeart(0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"show_p"}));
    gClaim = false;
    a.log.clear();
    a.PointerHeart(0);
    EXPECT_EQ(a.log, (std::vector<std::string>{"setbusy_p", "show_p"}));
}

TEST_F(PointerTest, UpdatesAreThrottledToOnePerTickAndNeverNest)
{
    TestAppl& a = *app;
    ResetReceiver();
    a.SubscribeToRCF(1, &PointerReceiver, 0);
    Win32StepTestClock(17);  // construction took the pointer update of this tick
    a.PointerHeart(1);
    a.PointerHeart(1);
    EXPECT_EQ(gAsked, 1);
    a.PointerHeart(0);  // unthrottled
    EXPECT_EQ(gAsked, 2);
    Win32StepTestClock(17);  // the next tick of 1/60 s
    a.PointerHeart(1);
    EXPECT_EQ(gAsked, 3);

    gDuringAsk = [&] {
        EXPECT_TRUE(a.PointerPulse());
        a.PointerHeart(0);
    };
    a.PointerHeart(0);
    EXPECT_EQ(gAsked, 4);
    EXPECT_FALSE(a.PointerPulse());
    ResetReceiver();
}

TEST_F(PointerTest, TheFrameworkPointerAppliesOnlyAtTheFrontAtItsLevel)
{
    const struct {
        const char* name;
        std::function<void(TestAppl&)> arrange;
        unsigned long level;
        bool ulvra;
    } cases[] = {
        {"plain", [](TestAppl&) {}, 0, true},
        {"modal", [](TestAppl& a) { a.BeginModality(); }, 0, false},
        {"modal at its level", [](TestAppl& a) { a.BeginModality(); }, 1, true},
        {"os modal", [](TestAppl& a) { a.BeginOsModality(); }, 0, false},
        {"system pointer", [](TestAppl& a) { a.BeginPointerSys(); }, 0, false},
        {"background", [](TestAppl& a) { a.front = false; }, 0, false},
        {"over the shown bar", [](TestAppl& a) { a.ShowMenuBar(), a.pointer = C2iVector(5, 5); }, 0, false},
        {"below the shown bar", [](TestAppl& a) { a.ShowMenuBar(), a.pointer = C2iVector(5, 20); }, 0, true},
        {"over the hidden bar", [](TestAppl& a) { a.HideMenuBar(), a.pointer = C2iVector(5, 5); }, 0, true},
    };
    for (const auto& c : cases) {
        app.reset();
        app = std::make_unique<TestAppl>();
        app->menuBar = CiRect(0, 0, 20, 640);
        app->HideMenuBar();  // as the platform starts
        c.arrange(*app);
        EXPECT_EQ(app->PointerUlvra(c.level), c.ulvra) << c.name;
    }
}

TEST_F(PointerTest, RestartClearsEveryFlag)
{
    TestAppl& a = *app;
    a.HidePointer();
    a.SetPointerBusy();
    a.BeginPointerSys();
    a.RestartPointer();
    EXPECT_FALSE(a.PointerHidden());
    EXPECT_FALSE(a.PointerBusy());
    EXPECT_FALSE(a.PointerSystem());
    EXPECT_FALSE(a.PointerMasked());
    EXPECT_FALSE(a.cursorHidden);
}
