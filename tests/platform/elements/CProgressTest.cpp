#include "elements/CProgress.h"

#include <foundation/CCmFunction.h>
#include <foundation/CDynTable.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<long> gHeard;
long gAnswer = 0;

long Listener(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    gHeard.push_back(parms->Value());
    return parms->Value() == CProgress::kListenAdvanced ? gAnswer : 0;
}

struct Listening {
    Listening()
    {
        gHeard.clear();
        gAnswer = 0;
        ok = CProgress::SubscribeToTLCF(1, &Listener) == 0;
    }
    ~Listening() { CProgress::RemoveFromTLCF(1); }
    bool ok = false;
};

TEST(CProgressDisplay, TheDefaultDisplayTellsItsListenersUntilItEnds)
{
    ASSERT_EQ(CProgress::InitializeDefaultThread(64, CDynParms(4, 4, 1.0f)), 0);
    EXPECT_TRUE(CProgress::ThreadActive());
    {
        Listening listening;
        ASSERT_TRUE(listening.ok);
        {
            CProgress progress(4, "copying", 0);
            progress.Advance("one", 1);
            // The same label again is no new text.
            progress.Advance("one", 1);
            EXPECT_FLOAT_EQ(progress.Fraction(), 0.5f);
            EXPECT_EQ(CProgress::ActiveLevel(), progress.Level());
        }
        using P = CProgress;
        EXPECT_EQ(gHeard, (std::vector<long>{P::kListenStarted, P::kListenNewText, P::kListenAdvanced,
                                             P::kListenAdvanced, P::kListenEnded}));
    }
    CProgress::TerminateDefaultThread();
    EXPECT_FALSE(CProgress::ThreadActive());
    gHeard.clear();
    {
        Listening listening;
        CProgress unseen(1, "unseen", 0);
        unseen.Advance("", 1);
    }
    EXPECT_TRUE(gHeard.empty());
}

TEST(CProgressDisplay, AListenerCancelsOnlyALevelThatAllowsIt)
{
    ASSERT_EQ(CProgress::InitializeDefaultThread(64, CDynParms(4, 4, 1.0f)), 0);
    struct Case {
        bool allowed;
        long answer;
        bool cancelled;
    };
    for (const Case& c : {Case{false, 24, false}, Case{true, 24, true}, Case{true, 0, false}}) {
        Listening listening;
        gAnswer = c.answer;
        CProgress progress(2, "", 0);
        progress.SetCancelAllowed(c.allowed);
        progress.Advance("", 1);
        EXPECT_EQ(progress.Cancelled(), c.cancelled) << c.allowed << " " << c.answer;
    }
    // A removed listener hears nothing more.
    gHeard.clear();
    {
        CProgress progress(1, "", 0);
    }
    EXPECT_TRUE(gHeard.empty());
    CProgress::TerminateDefaultThread();
}

}  // namespace
