// The progress slate on the main canvas: its bar follows the outermost
// level's fraction and never shrinks, the panel comes up only after a
// second, texts reach its message line, and a cancel is asked for only of
// an operation that allows it.
#include "shell/ProgressSlate.h"

#include "ZavidezaTestSupport.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CProgress.h>
#include <elements/CTxElement.h>

#include <foundation/CCmFunction.h>
#include <imaging/CImage.h>

namespace orvane::test {
namespace {

class ProgressSlateTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        BringUp();
        CElement* root = app->MainCanvas()->Root();
        bar = root->FindByPathName("progress bar");
        ASSERT_NE(bar, nullptr);
        panel = bar->FindByPathName("progress slate");
        left = bar->FindByPathName("pr ind left");
        middle = dynamic_cast<CImElement*>(bar->FindByPathName("pr ind mid"));
        right = bar->FindByPathName("pr ind right");
        message = dynamic_cast<CTxElement*>(bar->FindByPathName("pr message"));
        ASSERT_TRUE(panel && left && middle && right && message);
        ASSERT_NE(middle->Image(), nullptr);
        ASSERT_EQ(middle->Image()->Width(), 200u);
        Win32SetTestClock(1000);
    }
    void TearDown() override
    {
        Win32UseSystemClock();
        ZavidezaTest::TearDown();
    }
    long BarWidth() const { return middle->Location().Width(); }
    // The right cap sits where the middle piece ends.
    bool CapFollows() const
    {
        return right->Location().left == middle->Location().right && middle->Location().left == left->Location().right;
    }

    CElement* bar = nullptr;
    CElement* panel = nullptr;
    CElement* left = nullptr;
    CImElement* middle = nullptr;
    CElement* right = nullptr;
    CTxElement* message = nullptr;
};

TEST_F(ProgressSlateTest, TheBarFollowsTheOutermostFractionAndNeverShrinks)
{
    {
        CProgress progress(100, "copying", 0);
        EXPECT_EQ(BarWidth(), 0);
        EXPECT_TRUE(CapFollows());
        EXPECT_EQ(message->Text(), "processing, please wait...");
        struct Step {
            unsigned long steps;
            long width;
        };
        // 0.1, 0.1 again, 0.25, 1.0.
        for (const Step& s : {Step{10, 20}, Step{0, 20}, Step{15, 50}, Step{75, 200}}) {
            progress.Advance("", s.steps);
            EXPECT_EQ(BarWidth(), s.width) << progress.Position();
            EXPECT_TRUE(CapFollows());
        }
    }
    {
        // A new operation starts the bar again; so does an inner level's
        // begin, after which the bar follows the outer level's fraction.
        CProgress outer(4, "outer", 0);
        EXPECT_EQ(BarWidth(), 0);
        outer.Advance("", 1);
        EXPECT_EQ(BarWidth(), 50);
        {
            CProgress inner(2, "inner", 0);
            EXPECT_EQ(BarWidth(), 0);
            inner.Advance("", 2);
            EXPECT_EQ(BarWidth(), 50) << "the outer level's quarter, not the inner level's whole";
        }
        outer.Advance("", 1);
        EXPECT_EQ(BarWidth(), 100);
        EXPECT_TRUE(CapFollows());

        // A fraction below what is drawn (0.5 after 0.6) leaves the bar.
        CCFEntryData data(0, 120);
        CCFEntryParms advance(0, CProgress::kListenAdvanced, reinterpret_cast<intptr_t>(&outer));
        EXPECT_EQ(ProgressSlateProc(reinterpret_cast<intptr_t>(bar), &advance, &data), 0);
        EXPECT_EQ(data.Data1(), 120);
        EXPECT_EQ(BarWidth(), 100);
    }
}

TEST_F(ProgressSlateTest, ThePanelComesUpOnlyAfterASecondAndGoesAtTheEnd)
{
    struct Case {
        DWORD after;
        bool shown;
    };
    for (const Case& c : {Case{400, false}, Case{1000, false}, Case{1100, true}}) {
        {
            CProgress progress(2, "work", 0);
            Win32StepTestClock(c.after);
            progress.Advance("", 1);
            EXPECT_EQ(panel->Shown(), c.shown) << c.after;
        }
        EXPECT_FALSE(panel->Shown()) << "the end hides it";
    }
}

TEST_F(ProgressSlateTest, NewTextsReachTheMessageLine)
{
    CProgress progress(3, "work", 0);
    progress.Advance("Reading a.jpg", 1);
    EXPECT_EQ(message->Text(), "Reading a.jpg");
    // Cut to 63 characters.
    const std::string longer(80, 'x');
    progress.Advance(longer.c_str(), 1);
    EXPECT_EQ(message->Text(), std::string(63, 'x'));
    // The image library's new text after its last level ended has no
    // sender: the message stays.
    CCFEntryData data;
    CCFEntryParms text(0, CProgress::kListenNewText, 0);
    EXPECT_EQ(ProgressSlateProc(reinterpret_cast<intptr_t>(bar), &text, &data), 0);
    EXPECT_EQ(message->Text(), std::string(63, 'x'));
}

TEST_F(ProgressSlateTest, ACancelIsAskedForOnlyOfAnOperationThatAllowsIt)
{
    struct Case {
        bool allowed;
        bool escape;
        bool cancelled;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        Win32InjectKey(VK_ESCAPE, c.escape ? TRUE : FALSE);
        CProgress progress(4, "work", 0);
        progress.SetCancelAllowed(c.allowed);
        progress.Advance("", 1);
        EXPECT_EQ(progress.Cancelled(), c.cancelled) << c.allowed << c.escape;
        EXPECT_EQ(BarWidth(), 50) << "the bar is drawn either way";
        Win32InjectKey(VK_ESCAPE, FALSE);
    }
}

TEST_F(ProgressSlateTest, OnlyAMissingPanelIsAnError)
{
    CElement* root = app->MainCanvas()->Root();
    CCFEntryData data;
    for (long code : {long(CProgress::kListenStarted), long(CProgress::kListenAdvanced), long(CProgress::kListenEnded), 5L}) {
        CCFEntryParms parms(0, code, 0);
        EXPECT_EQ(ProgressSlateProc(reinterpret_cast<intptr_t>(root->FindByPathName("map room")), &parms, &data), 14)
            << code;
    }
    // A slate without its bar pieces does less, without failing, also after
    // an operation that drew the pieces that are gone now.
    {
        CProgress before(2, "before", 0);
        before.Advance("", 1);
    }
    CElement* indicator = bar->FindByPathName("pr indicator");
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(indicator->Parent()->DestroyDescendent(indicator, 1, 0), 0);
    CProgress progress(2, "work", 0);
    progress.Advance("", 1);
    EXPECT_FALSE(progress.Cancelled());
    CTxElement* found = nullptr;
    EXPECT_EQ(FindProgressMessage(panel, &found), 0);
    EXPECT_EQ(found, message);
}

}  // namespace
}  // namespace orvane::test
