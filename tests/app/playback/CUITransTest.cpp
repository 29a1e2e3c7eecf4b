/*
 * Runs interface transitions from start to finish and judges them by the pixels on the shown
 * desktop, the progress values handed to a transition and the codes returned. The fixtures install
 * a loaded transition manager as the global one and put a hidden red panel on the canvas. Tests
 * then change the panel through the show and hide helpers, or drive a CUITrans by hand: grab an
 * area, take the images before and after, then play or blit. Two small transitions supply chosen
 * update records, so that the drawing can be checked without a shipped effect. The manager and the
 * on/off switch are global, so each fixture puts them back in its tear-down.
 */
#include "playback/CUITrans.h"

#include "shell/AskTablet.h"
#include "shell/CHostUlvraApp.h"

#include "../document/ShowOnCanvasSupport.h"
#include "TransitionTestSupport.h"

#include "document/CFilmstrip.h"

#include <elements/CCoElement.h>
#include <elements/CHoCanvas.h>

#include <foundation/CModality.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <cstdlib>
#include <memory>

#include <regex>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The room background draws a fresh grain (up to 3 levels) on each paint.
::testing::AssertionResult SameBackground(uint32_t shown, uint32_t expected)
{
    // The shifts pick the three colour bytes in turn, and the top byte is not compared. The casts
    // to int come before the subtraction so that a darker channel gives a small negative number
    // and not a huge unsigned one. For example 0x10 against 0x13 differs by 3 and passes, while
    // 0x10 against 0x14 fails.
    for (int shift : {0, 8, 16})
        if (std::abs(int((shown >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 3)
            return ::testing::AssertionFailure() << std::hex << shown << " is not " << expected;
    return ::testing::AssertionSuccess();
}

// Colours as Shown returns them, with a zero top byte. Where the panel or an image is filled,
// 0xFF000000 is added to make the colour opaque, so pixels read from an image are masked with
// 0xFFFFFF before they are compared.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;

// A transition of the test's own: it keeps every progress it is given and
// reports the records it is handed.
class CLoggedTransition final : public CBaseTransition {
public:
    CLoggedTransition()
    {
        // SetProgress uses the table without a null check, so it has to exist from construction
        // on.
        updateTable = new CTransUpdateTable(CDynParms(8, 8, 1.0f));
        valid = 1;
    }
    void SetProgress(float t) override
    {
        progress.push_back(t);
        // The table is emptied and rebuilt from records at each step. Without this, entries of an
        // earlier progress would be drawn again with the new ones.
        updateTable->RemoveAll();
        for (const STransUpdateRec& r : records)
            updateTable->AddItems(&r, 1);
    }
    std::vector<float> progress;
    std::vector<STransUpdateRec> records;
};

// The colour counts for fills only, so records that copy from an image leave it at 0.
STransUpdateRec Record(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour = 0)
{
    STransUpdateRec r;
    r.Set(kind, first, second, colour);
    return r;
}

// The main canvas brought up, with the shipped transitions as the
// program's manager, and a coloured panel on it, hidden.
class UITransTest : public TransitionTest {
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp. Without this check the
        // code below would go on with an application that is only half up.
        if (HasFatalFailure())
            return;
        const CiRect desk = Desktop();
        // The size is set before BringUp so that the canvas comes up on a desktop of these
        // dimensions. Desktop is virtual, which lets a derived fixture choose another size and
        // reuse this SetUp.
        Win32SetDesktopSize(int(desk.Width()), int(desk.Height()));
        BringUp();
        ASSERT_NE(Root(), nullptr);
        manager = std::make_unique<CImTransMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        // The hide calls ask for Dissolve by name. Checking here makes a missing plug-in fail at
        // its cause and not later as a wrong result code.
        ASSERT_GE(manager->IndexOfTransition("Dissolve"), 0);
        SetTransMgr(manager.get());
        // CiRect takes top, left, bottom, right, so this panel is 40 high and 60 wide. C2iVector
        // takes x before y, the other way round.
        panel = new CCoElement(CiRect(10, 10, 50, 70), 0, 1, 0);
        panel->SetFillColor(CImVector(0xFF000000u | kRed), 0);
        ASSERT_EQ(Root()->AddDescendent(panel, 5000), 0);
        Root()->Invalidated(1);
    }
    void TearDown() override
    {
        // The global pointer is cleared first, because manager.reset() below destroys the object
        // it refers to. The switch and the clock are put back here too, so a test that stops
        // halfway does not pass its settings on to the next.
        SetTransMgr(nullptr);
        SetUITransitionsOn(true);
        Win32UseSystemClock();
        // The libraries go before the application object.
        manager.reset();
        TransitionTest::TearDown();
    }
    virtual CiRect Desktop() const { return CiRect(0, 0, 480, 640); }
    CElement* Root() const { return app->MainCanvas() ? app->MainCanvas()->Root() : nullptr; }
    static uint32_t Shown(const C2iVector& p) { return ShownDisplay::Read().At(p); }

    std::unique_ptr<CImTransMgr> manager;
    CCoElement* panel = nullptr;
};

TEST_F(UITransTest, ElementsChangeThroughATransitionOrAtOnce)
{
    // This is x 30, y 20, inside the panel's columns 10 to 69 and rows 10 to 49.
    const C2iVector inside(30, 20);
    const uint32_t background = Shown(inside);
    ASSERT_NE(background, kRed);
    struct Case {
        bool transitions;
        bool withManager;
        long result;  // of the show and of the hide
        const char* why;
    } cases[] = {
        {true, true, 0, "through Dissolve"},
        {false, false, 0, "at once: no transition is asked for"},
        {true, false, 6, "no transition can be made: the element changes all the same"},
    };
    for (const Case& c : cases) {
        // Each pass shows the panel and then hides it, so the next pass starts from a hidden panel
        // again and can use the same background colour.
        SetUITransitionsOn(c.transitions);
        SetTransMgr(c.withManager ? manager.get() : nullptr);
        EXPECT_EQ(ShowElementWithTransition(panel, nullptr, 0.05f), c.result) << c.why;
        EXPECT_TRUE(panel->Visible()) << c.why;
        EXPECT_FALSE(Root()->HoldScreen()) << c.why;
        // The panel is a flat fill and is compared exactly. The bare background is redrawn with
        // new grain when the panel goes, so it needs the tolerance.
        EXPECT_EQ(Shown(inside), kRed) << c.why;
        EXPECT_EQ(HideElementWithTransition(panel, "Dissolve", 0.05f), c.result) << c.why;
        EXPECT_FALSE(panel->Visible()) << c.why;
        EXPECT_TRUE(SameBackground(Shown(inside), background)) << c.why;
    }
}

TEST_F(UITransTest, TheAreaIsGrabbedBeforeAndAfterTheChange)
{
    // Constructing with true puts the root on hold at once, before an area is grabbed.
    CUITrans trans(true);
    EXPECT_TRUE(Root()->HoldScreen());
    const CiRect at = DesktopRect(panel);
    ASSERT_EQ(trans.GrabArea(at.top, at.left, at.bottom, at.right), 0);
    ASSERT_TRUE(trans.Grabbed());
    EXPECT_EQ(trans.BeforeImage()->Width(), 60u);
    EXPECT_EQ(trans.BeforeImage()->Height(), 40u);
    // The change has to lie between the two takes. The panel is still hidden in the first image
    // and red in the second, and a transition plays from one to the other.
    trans.TakeBefore();
    panel->Show(1);
    trans.TakeAfter();
    // Held: the window still shows the old state.
    EXPECT_NE(Shown(C2iVector(30, 20)), kRed);
    EXPECT_NE(Pixels(trans.BeforeImage())[0] & 0xFFFFFFu, kRed);
    EXPECT_EQ(Pixels(trans.AfterImage())[0] & 0xFFFFFFu, kRed);
}

TEST_F(UITransTest, AFirstFrameSlowerThanTheWholeTimeRunsPastOneThenEndsAtOne)
{
    // The clock moves on by msPerClockRead whenever it is read. At 300 ms a read and 0.2 s in all,
    // the first measured step is already at 300 / 200 = 1.5 or more, so the sequence is 0, that
    // value, then 1. At 5 ms a read and 0.1 s, one read is worth 0.05, which leaves room for many
    // steps.
    struct Case {
        unsigned long msPerClockRead;
        float seconds;
        bool slowFirstFrame;
    } cases[] = {
        {300, 0.2f, true},
        {5, 0.1f, false},
    };
    for (const Case& c : cases) {
        CUITrans trans(true);
        ASSERT_EQ(trans.GrabArea(0, 0, 40, 40), 0);
        CLoggedTransition logged;
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(DWORD(c.msPerClockRead));
        trans.Play(c.seconds, &logged);
        Win32UseSystemClock();
        const std::vector<float>& p = logged.progress;
        // This stops the test on a short list, since front, back and p[1] below would read outside
        // it.
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.front(), 0.0f);
        EXPECT_EQ(p.back(), 1.0f);
        if (c.slowFirstFrame) {
            EXPECT_EQ(p.size(), 3u);
            EXPECT_GT(p[1], 1.0f);
            continue;
        }
        EXPECT_GT(p.size(), 5u);
        // The closing 1.0 is left out of the comparison, because the step before it may already
        // have run past 1, as in the slow case.
        for (size_t i = 1; i + 1 < p.size(); ++i)
            EXPECT_GT(p[i], p[i - 1]) << "the progress follows the clock";
    }
}

TEST_F(UITransTest, UpdateRecordsReachTheWindowInOrderUntilAnUnknownKind)
{
    CUITrans trans(true);
    const CiRect area(100, 200, 140, 300);
    ASSERT_EQ(trans.GrabArea(area.top, area.left, area.bottom, area.right), 0);
    // Only the before image is made green, so green in the window shows that the kFrom record
    // copied from it.
    trans.BeforeImage()->SetIVs(0xFF000000ul | kGreen);
    CLoggedTransition logged;
    // Record rectangles count from the corner of the grabbed area. The kFrom record takes the
    // square at column 0 and puts it at column 10, which is desktop x 210, so the probe at left +
    // 11 falls inside it.
    logged.records = {
        Record(STransUpdateRec::kFill, CiRect(0, 0, 4, 4), CiRect(0, 0, 4, 4), kRed),
        Record(STransUpdateRec::kFill, CiRect(0, 30, 0, 34), CiRect(0, 30, 0, 34), kBlue),  // empty: nothing
        Record(STransUpdateRec::kFrom, CiRect(0, 0, 4, 4), CiRect(0, 10, 4, 14)),
        Record(5, CiRect(0, 0, 4, 4), CiRect(0, 0, 4, 4)),
        Record(STransUpdateRec::kFill, CiRect(0, 20, 4, 24), CiRect(0, 20, 4, 24), kBlue),
    };
    logged.SetProgress(0.5f);
    const uint32_t untouched = Shown(C2iVector(area.left + 21, area.top + 1));
    ASSERT_NE(untouched, kBlue);
    {
        // Modal: nothing reaches the window.
        CModality modal(0, 0, 0, 0);
        // The modality ends with this block. The same blit is repeated after it, so the difference
        // between the two results comes from the modality alone.
        trans.BlitUpdates(trans.WorkImage(), &logged);
        EXPECT_NE(Shown(C2iVector(area.left + 11, area.top + 1)), kGreen);
    }
    trans.BlitUpdates(trans.WorkImage(), &logged);
    EXPECT_EQ(Shown(C2iVector(area.left + 1, area.top + 1)), kRed);
    EXPECT_NE(Shown(C2iVector(area.left + 31, area.top)), kBlue);
    EXPECT_EQ(Shown(C2iVector(area.left + 11, area.top + 1)), kGreen);
    EXPECT_EQ(Shown(C2iVector(area.left + 21, area.top + 1)), untouched) << "after kind 5 nothing more";
}

TEST_F(UITransTest, WithoutAScreenImageNothingIsGrabbedAndElementsChangeAtOnce)
{
    app->TakeDownRoomSystem();
    // The element has no parent and there is no canvas to draw on, so only its visible flag can
    // tell that the show took place.
    CCoElement loose(CiRect(0, 0, 10, 10), 0, 1, 0);
    EXPECT_EQ(ShowElementWithTransition(&loose, nullptr, 0.2f), 0);
    EXPECT_TRUE(loose.Visible());
    CUITrans trans(true);
    EXPECT_EQ(trans.ScreenImage(), nullptr);
    // The result is 0 although nothing was grabbed, so a caller has to ask Grabbed before it uses
    // the images.
    EXPECT_EQ(trans.GrabArea(0, 0, 10, 10), 0);
    EXPECT_FALSE(trans.Grabbed());
    EXPECT_EQ(trans.Run(0.2f), 0);
    EXPECT_EQ(trans.RunBenchmark(), 0);
}

class UITransBenchmarkTest : public UITransTest {
protected:
    CiRect Desktop() const override { return CiRect(0, 0, 768, 1024); }
};

TEST_F(UITransBenchmarkTest, MeasuresOnTheCentredAreaAndReportsInTheTablet)
{
    ASSERT_GE(manager->IndexOfTransition("Ripple"), 0);
    // The tablet's answer, once it is up: one Enter.
    struct Enter {
        // Does nothing until the tablet is registered and visible, because an Enter sent earlier
        // would not answer it. The flag is set before the keys are injected, so a further call of
        // the hook sends no second Enter. The state comes in through the void pointer, as a plain
        // function cannot capture it.
        static void Hook(void* sent)
        {
            if (*static_cast<bool*>(sent) || !RegisteredAskTablet() || !RegisteredAskTablet()->Visible())
                return;
            *static_cast<bool*>(sent) = true;
            Win32InjectKey(VK_RETURN, TRUE);
            Win32InjectKey(VK_RETURN, FALSE);
        }
    };
    bool sent = false;
    Win32SetInputHook(&Enter::Hook, &sent);
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(20);
    CUITrans trans(true);
    std::string report;
    EXPECT_EQ(trans.RunBenchmark(&report), 0);
    Win32UseSystemClock();
    // A 640 by 480 area centred on the 1024 by 768 desktop: (768 - 480) / 2 = 144 from the top and
    // (1024 - 640) / 2 = 192 from the left, ending at 624 and 832.
    EXPECT_EQ(trans.Area(), CiRect(144, 192, 624, 832));
    EXPECT_FALSE(Root()->HoldScreen());
    // The lines are parted by a bare carriage return, and a number may have spaces before it and
    // has one decimal. regex_match has to cover the whole string, so extra text at either end
    // fails too.
    EXPECT_TRUE(std::regex_match(report, std::regex("Video: *[0-9]+\\.[0-9] fps\\.\rCPU/mem: *[0-9]+\\.[0-9] fps\\.\r"
                                                    "----------\rORVANEmark: *[0-9]+\\.[0-9]\\.")))
        << report;
    EXPECT_EQ(report.find("nan"), std::string::npos);
    EXPECT_EQ(report.find("inf"), std::string::npos);
}

// A red panel on the main canvas, hidden at first, over the canvas's
// own background.
class UITransOnShowTest : public ShowOnCanvas {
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
        // The tear-down runs against the order of SetUp: the manager goes first, then the code
        // fragments that were set up before its plug-ins were loaded.
        manager.reset();
        app->ReleaseCodeFragments();
        ShowOnCanvas::TearDown();
    }
    uint32_t ShownInPanel() const { return ShownDisplay::Read().At(panel->LocalToUlvraDesktop(C2iVector(50, 50))); }

    std::unique_ptr<CImTransMgr> manager;
    CCoElement* panel = nullptr;
};

TEST_F(UITransOnShowTest, AnElementShowsAndHidesThroughTheTransitionAndTheScreenIsLetGo)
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
        EXPECT_TRUE(SameBackground(ShownInPanel(), c.after)) << c.transitions << c.show;
        EXPECT_FALSE(MainRoot()->HoldScreen());
        if (c.transitions) {
            // A played transition has to last its full time, 200 or 400 ms. The limit of 150 ms
            // for a change at once lies below the shorter of the two, so a transition that played
            // by mistake would be caught.
            EXPECT_GE(took, static_cast<unsigned long>(c.seconds * 1000.0f));
        } else {
            EXPECT_LT(took, 150u);
        }
    }
    // Without a transition to play the panel still changes, and the error
    // is told.
    SetUITransitionsOn(true);
    // The last case left the panel hidden, so the show that follows is a real change.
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
        // A fill takes its place from the first rectangle alone, so the second can stay empty.
        records[0].Set(STransUpdateRec::kFill, CiRect(0, 0, 10, 10), CiRect(), 0xFF0000FFu);
        records[1].Set(STransUpdateRec::kFill, CiRect(20, 20, 20, 40), CiRect(), 0xFF00FF00u);
        records[2].Set(5, CiRect(), CiRect(), 0);
        records[3].Set(STransUpdateRec::kFill, CiRect(30, 0, 40, 10), CiRect(), 0xFF00FF00u);
        updateTable->AddItems(records, 4);
    }
};

TEST_F(UITransOnShowTest, UpdatesStopAtARecordOfAnUnknownKindAndEmptyFillsPaintNothing)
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
    // Taken from the area's corner at x 200, y 100, the three probes are column 5, row 5 in the
    // blue fill, column 25 on the edge of the empty one, and column 5, row 35 in the fill behind
    // the unknown record.
    EXPECT_EQ(shown.At(C2iVector(205, 105)), 0x0000FFu);
    EXPECT_EQ(shown.At(C2iVector(225, 120)), before.At(C2iVector(225, 120)));
    EXPECT_EQ(shown.At(C2iVector(205, 135)), before.At(C2iVector(205, 135)));
}

TEST_F(UITransOnShowTest, TheStripsFadeInAndOut)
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
    // The show lets go of its pointer before the element is destroyed, so it is not left with a
    // dangling one.
    show->SetStripsElement(nullptr);
    MainRoot()->DestroyDescendent(strips, 1, 0);
}

}  // namespace
}  // namespace orvane::test
