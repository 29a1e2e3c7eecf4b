#include "../document/ShowOnCanvasSupport.h"

#include "arrange/CFilmstrip.h"
#include "playback/CImTransMgr.h"
#include "playback/CUITrans.h"

#include <trans/TransPlugIn.h>

#include <elements/CCoElement.h>
#include <elements/CHoCanvas.h>

#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// A red panel on the main canvas, hidden at first, over the canvas's
// own background.
class UITransTest : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        manager = std::make_unique<CImTransMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        SetTransMgr(manager.get());
        panel = new CCoElement(CiRect(100, 200, 200, 400), 0, 1, 0, "panel");
        panel->SetFillColor(CImVector(0xFFFF0000u), 0);
        ASSERT_EQ(MainRoot()->AddDescendent(panel, 50), 0);
        app->MainCanvas()->Repaint(nullptr);
    }
    void TearDown() override
    {
        SetUITransitionsOn(true);
        SetTransMgr(nullptr);
        manager.reset();
        app->ReleaseCodeFragments();
        ShowOnCanvas::TearDown();
    }
    uint32_t ShownInPanel() const { return ShownDisplay::Read().At(panel->LocalToUlvraDesktop(C2iVector(50, 50))); }

    std::unique_ptr<CImTransMgr> manager;
    CCoElement* panel = nullptr;
};

TEST_F(UITransTest, AnElementShowsAndHidesThroughTheTransitionAndTheScreenIsLetGo)
{
    const uint32_t background = ShownInPanel();
    ASSERT_NE(background, 0xFF0000u);
    const struct {
        bool transitions;
        bool show;
        float seconds;
        uint32_t after;
    } cases[] = {
        {true, true, 0.2f, 0xFF0000u},
        {true, false, 0.4f, background},
        {false, true, 0.2f, 0xFF0000u},  // at once
        {false, false, 0.4f, background},
    };
    for (const auto& c : cases) {
        SetUITransitionsOn(c.transitions);
        const unsigned long start = CTimer::MilliSeconds();
        const long result = c.show ? ShowElementWithTransition(panel, nullptr, c.seconds)
                                   : HideElementWithTransition(panel, "Dissolve", c.seconds);
        const unsigned long took = CTimer::MilliSeconds() - start;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(panel->Shown(), c.show);
        // The room background draws a fresh grain (up to 3 levels) each time.
        const uint32_t shown = ShownInPanel();
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((shown >> shift) & 0xFF), int((c.after >> shift) & 0xFF), 3)
                << c.transitions << c.show << " " << shift;
        EXPECT_FALSE(MainRoot()->HoldScreen());
        if (c.transitions) {
            EXPECT_GE(took, static_cast<unsigned long>(c.seconds * 1000.0f));
        } else {
            EXPECT_LT(took, 150u);
        }
    }
    // Without a transition to play the panel still changes, and the error
    // is told.
    SetUITransitionsOn(true);
    SetTransMgr(nullptr);
    EXPECT_EQ(ShowElementWithTransition(panel, nullptr, 0.2f), kUlvraErrNotFound);
    EXPECT_TRUE(panel->Shown());
    EXPECT_EQ(ShownInPanel(), 0xFF0000u);
}

// Fills the area's first pixels blue, then an unknown record, then a fill
// that must not be drawn; an empty fill paints nothing either.
class CFillsTransition final : public CBaseTransition {
public:
    CFillsTransition()
    {
        updateTable = new CTransUpdateTable(CDynParms(4, 4, 1.0f));
        valid = 1;
    }
    void SetProgress(float) override
    {
        updateTable->RemoveAll();
        STransUpdateRec records[4];
        records[0].Set(STransUpdateRec::kFill, CiRect(0, 0, 10, 10), CiRect(), 0xFF0000FFu);
        records[1].Set(STransUpdateRec::kFill, CiRect(20, 20, 20, 40), CiRect(), 0xFF00FF00u);
        records[2].Set(5, CiRect(), CiRect(), 0);
        records[3].Set(STransUpdateRec::kFill, CiRect(30, 0, 40, 10), CiRect(), 0xFF00FF00u);
        updateTable->AddItems(records, 4);
    }
};

TEST_F(UITransTest, UpdatesStopAtARecordOfAnUnknownKindAndEmptyFillsPaintNothing)
{
    CUITrans trans(true);
    ASSERT_TRUE(trans.HasScreen());
    ASSERT_EQ(trans.GrabArea(100, 200, 200, 400), 0);
    ASSERT_TRUE(trans.Grabbed());
    EXPECT_EQ(trans.WorkImage()->Width(), 200u);
    EXPECT_EQ(trans.WorkImage()->Height(), 100u);
    const ShownDisplay before = ShownDisplay::Read();
    CFillsTransition fills;
    fills.SetProgress(0.5f);
    trans.BlitUpdates(trans.WorkImage(), &fills);
    const ShownDisplay shown = ShownDisplay::Read();
    EXPECT_EQ(shown.At(C2iVector(205, 105)), 0x0000FFu);
    EXPECT_EQ(shown.At(C2iVector(225, 120)), before.At(C2iVector(225, 120)));
    EXPECT_EQ(shown.At(C2iVector(205, 135)), before.At(C2iVector(205, 135)));
}

TEST_F(UITransTest, TheStripsFadeInAndOut)
{
    CElement* strips = new CCoElement(CiRect(500, 0, 600, 1024), 0, 1, 0, "filmstrips");
    ASSERT_EQ(MainRoot()->AddDescendent(strips, 60), 0);
    show->SetStripsElement(strips);
    ASSERT_EQ(show->ShowAnimated(true, true), 0);
    EXPECT_TRUE(strips->Shown());
    ASSERT_EQ(show->ShowAnimated(true, true), 0);  // shown already: nothing
    ASSERT_EQ(show->HideAnimated(true, true), 0);
    EXPECT_FALSE(strips->Shown());
    EXPECT_FALSE(MainRoot()->HoldScreen());
    show->SetStripsElement(nullptr);
    MainRoot()->DestroyDescendent(strips, 1, 0);
}

}  // namespace
}  // namespace orvane::test
