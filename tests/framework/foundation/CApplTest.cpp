#include "foundation/CAppl.h"
#include "foundation/CMemBlock.h"
#include "foundation/CMemRecover.h"
#include "foundation/CNotification.h"
#include "foundation/CReceiverData.h"
#include "foundation/CWindowsEnv.h"
#include "TestAppl.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <string>
#include <utility>
#include <vector>

using orvane::test::TestAppl;

namespace {

class ApplTest : public testing::Test {
protected:
    void SetUp() override { UlvraSysInitialize_(0, 1); }
    void TearDown() override { UlvraSysTerminate_(0); }
};

using ApplDeathTest = ApplTest;

// What the receivers saw: kind, the subscriber's tag and Message0.
struct Seen {
    long kind;
    int tag;
    unsigned long message0;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> gSeen;
long gAnswer = 0;

long Recorder(intptr_t identity, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* data = reinterpret_cast<CReceiverData*>(parms->Par0());
    gSeen.push_back({long(parms->Value()), int(identity), data ? data->Message0() : 0});
    return identity == gAnswer ? 1 : 0;
}

std::vector<int> Tags()
{
    std::vector<int> tags;
    for (const Seen& s : gSeen)
        tags.push_back(s.tag);
    return tags;
}

}  // namespace

TEST_F(ApplTest, ConstructionRecordsTheInstanceAndCutsTheName)
{
    {
        TestAppl app(TestAppl::DefaultParms("a name that is far longer than thirty-one characters"));
        EXPECT_TRUE(app.IsValid());
        EXPECT_EQ(CAppl::Appl(), &app);
        EXPECT_STREQ(app.Name(), "a name that is far longer than ");
        EXPECT_TRUE(app.EraseOpt());
        EXPECT_FALSE(app.UseEraseOpt());  // only inside the main loop
        EXPECT_EQ(app.HBCurrentPulse(), 0u);
        EXPECT_TRUE(app.Notification().IsSubscriber(intptr_t(&app)));
    }
    EXPECT_EQ(CAppl::Appl(), nullptr);
    EXPECT_FALSE(CMemPool::Objects());
}

TEST_F(ApplDeathTest, ConstructionRefusesAnUnreadyLibraryAndASecondObject)
{
    EXPECT_EXIT(
        {
            UlvraSysTerminate_(0);
            TestAppl app;
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode), "Ulvra was not properly initialized");
    EXPECT_EXIT(
        {
            TestAppl first;
            TestAppl second;
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode),
        "Cannot create multiple CAppl objects.*\n.*NotifyError: The program will be terminated now");
}

TEST_F(ApplDeathTest, AFatalStopWhileHalfBuiltShowsItsMessageWithoutAPureCall)
{
    // No room in the Objects pool for the lists: the constructor stops the
    // program before the derived object, and its NotifyError, exist.
    EXPECT_EXIT(
        {
            TestAppl app(CApplParms("tiny", 0, 1 << 20, 1 << 20));
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode),
        "Creation of the Notification CF failed.*\n.*The program will be terminated now because of an "
        "unrecoverable error");
}

TEST_F(ApplTest, APoolFailureLeavesAnInvalidObjectThatForgetsItselfWhenDestroyed)
{
    CWindowsEnv::EAllocMethod method = CWindowsEnv::AllocMethod();
    {
        // No allocation method: no pool can be made.
        CWindowsEnv::SetAllocMethod(static_cast<CWindowsEnv::EAllocMethod>(0));
        TestAppl broken;
        CWindowsEnv::SetAllocMethod(method);
        EXPECT_FALSE(broken.IsValid());
        EXPECT_EQ(CAppl::Appl(), &broken);
        EXPECT_FALSE(CMemPool::Objects());
        broken.Run();  // refused: nothing to run with
        broken.Tell(kUlvraErrOutOfMemory);
        EXPECT_TRUE(broken.log.empty());
        EXPECT_TRUE(broken.errors.empty());
    }
    EXPECT_EQ(CAppl::Appl(), nullptr);
    TestAppl next;
    EXPECT_TRUE(next.IsValid());
}

TEST_F(ApplTest, RunStepsRunInOrderAndOnlyWhileRunning)
{
    const std::vector<std::string> closing = {"RunEnd", "FinishingExtras", "DestroyCover", "DestroyEnvironments",
                                              "EndEnvironmentsLoc"};
    const struct {
        const char* stopIn;
        std::vector<std::string> opening;
    } cases[] = {
        {"", {"StartingExtras", "BeginEnvironmentsLoc", "CreateEnvironments", "CreateCover", "RunBegin", "Process"}},
        {"BeginEnvironmentsLoc", {"StartingExtras", "BeginEnvironmentsLoc"}},
        {"CreateEnvironments", {"StartingExtras", "BeginEnvironmentsLoc", "CreateEnvironments"}},
        {"CreateCover", {"StartingExtras", "BeginEnvironmentsLoc", "CreateEnvironments", "CreateCover"}},
        {"RunBegin", {"StartingExtras", "BeginEnvironmentsLoc", "CreateEnvironments", "CreateCover", "RunBegin"}},
    };
    for (const auto& c : cases) {
        TestAppl app;
        app.logPrimitives = false;
        std::string stopIn = c.stopIn;
        app.onStep = [&](const std::string& step) {
            if (step == stopIn)
                app.Stop();
        };
        bool sawLoop = false;
        app.onProcess = [&] { sawLoop = app.UseEraseOpt(); };
        app.Run();
        std::vector<std::string> expected = c.opening;
        expected.insert(expected.end(), closing.begin(), closing.end());
        EXPECT_EQ(app.log, expected) << "stopped in " << stopIn;
        EXPECT_FALSE(app.IsRunning());
        EXPECT_EQ(sawLoop, stopIn.empty());
        EXPECT_FALSE(app.UseEraseOpt());
    }
}

TEST_F(ApplTest, NestedRunsEndInnermostFirstAndIgnoreStop)
{
    TestAppl app;
    app.logPrimitives = false;
    app.stopAfter = 0;
    std::vector<std::pair<std::string, unsigned long>> trace;
    int outerPasses = 0, innerPasses = 0;
    app.onProcess = [&] {
        switch (app.Nesting()) {
        case 0:
            trace.push_back({"main", 0});
            // The Stop of the nested run below ends the main run after
            // this, its first pass.
            app.RunNested();
            break;
        case 1:
            ++outerPasses;
            trace.push_back({"outer", 1});
            if (outerPasses == 1)
                app.RunNested();
            else if (outerPasses == 2)
                app.Stop();  // does not end the nested run
            else
                app.StopNested();
            break;
        case 2:
            ++innerPasses;
            trace.push_back({"inner", 2});
            if (innerPasses == 2)
                app.StopNested();
            break;
        }
    };
    app.Run();
    const std::vector<std::pair<std::string, unsigned long>> expected = {
        {"main", 0}, {"outer", 1}, {"inner", 2}, {"inner", 2}, {"outer", 1}, {"outer", 1}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(app.Nesting(), 0u);
}

TEST_F(ApplTest, RunModalRaisesModalityAndSystemPointerForItsDuration)
{
    TestAppl app;
    app.HidePointer();
    unsigned long modalityInside = 0;
    bool systemInside = false, hiddenInside = true;
    app.onProcess = [&] {
        if (app.Nesting() == 0) {
            app.RunModal(1, 1);
            return;
        }
        modalityInside = app.Modality();
        systemInside = app.PointerSystem();
        hiddenInside = app.PointerHidden();
        app.StopNested();
    };
    app.Run();
    EXPECT_EQ(modalityInside, 1u);
    EXPECT_TRUE(systemInside);
    EXPECT_FALSE(hiddenInside);
    EXPECT_EQ(app.Modality(), 0u);
    EXPECT_FALSE(app.PointerSystem());
    EXPECT_TRUE(app.PointerHidden());
}

TEST_F(ApplTest, ModalityChangesGoToTheReceiversWithTheLevelBefore)
{
    TestAppl app;
    gSeen.clear();
    gAnswer = 0;
    app.SubscribeToRCF(2, &Recorder, 20);
    app.SubscribeToRCF(1, &Recorder, 10);
    app.BeginModality();
    app.BeginOsModality();
    EXPECT_EQ(app.Modality(), 1u);
    EXPECT_EQ(app.OsModality(), 1u);
    EXPECT_FALSE(app.CanActivate(1));  // OS modal
    app.EndOsModality();
    EXPECT_TRUE(app.CanActivate(1));
    EXPECT_FALSE(app.CanActivate(0));
    app.EndModality();
    // Begin goes forwards, end backwards; pointer updates (kind 6) between.
    std::vector<Seen> changes;
    for (const Seen& s : gSeen)
        if (s.kind != CAppl::kKindPointer)
            changes.push_back(s);
    const std::vector<Seen> expected = {{7, 1, 0}, {7, 2, 0}, {8, 1, 0}, {8, 2, 0},
                                        {8, 2, 1}, {8, 1, 1}, {7, 2, 1}, {7, 1, 1}};
    EXPECT_EQ(changes, expected);
}

TEST_F(ApplTest, SendDeliversByRisingPriorityAndStopsAtTheFirstAnswer)
{
    TestAppl app;
    gAnswer = 0;
    for (auto [tag, priority] : {std::pair{5, 5}, {1, 1}, {3, 3}})
        ASSERT_TRUE(app.SubscribeToRCF(tag, &Recorder, priority));
    EXPECT_TRUE(app.Unsorted());

    CReceiverData data;
    gSeen.clear();
    EXPECT_EQ(app.Send(CAppl::kKindCommand, data, 0), 0);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(app.Unsorted());

    gSeen.clear();
    app.SendBackwards(CAppl::kKindCommand, data, 0);
    EXPECT_EQ(Tags(), (std::vector<int>{5, 3, 1}));

    // The same priority again marks nothing; a new one re-sorts at the next send.
    EXPECT_TRUE(app.SetRCFSubscriberPriority(3, 3));
    EXPECT_FALSE(app.Unsorted());
    EXPECT_TRUE(app.SetRCFSubscriberPriority(3, 0));
    EXPECT_TRUE(app.Unsorted());
    long priority = 0;
    EXPECT_TRUE(app.GetRCFSubscriberPriority(3, priority));
    EXPECT_EQ(priority, 0);
    EXPECT_FALSE(app.GetRCFSubscriberPriority(99, priority));
    EXPECT_FALSE(app.SetRCFSubscriberPriority(99, 1));

    gSeen.clear();
    gAnswer = 1;
    EXPECT_EQ(app.Send(CAppl::kKindCommand, data, 0), 1);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1}));

    // Unsorted keeps the present order even after a new subscription.
    gAnswer = 0;
    app.SubscribeToRCF(0, &Recorder, -1);
    app.SetRCFUnsorted();
    gSeen.clear();
    app.Send(CAppl::kKindCommand, data, 0);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1, 5, 0}));

    EXPECT_TRUE(app.RemoveFromRCF(3));
    EXPECT_FALSE(app.RemoveFromRCF(3));
    EXPECT_FALSE(app.IsRCFSubscriber(3));
}

TEST_F(ApplTest, SendHandsKindDataAndValueToTheProcedures)
{
    TestAppl app;
    static CCFEntryParms got;
    auto keep = [](intptr_t, const CCFEntryParms* parms, CCFEntryData*) -> long {
        got = *parms;
        return 0;
    };
    app.SubscribeToRCF(1, keep, 0);
    app.SubscribeToOCF(1, keep, 0);
    CReceiverData data;
    app.Send(CAppl::kKindWindowsMessage + 0x200, data, 0x2000001);
    EXPECT_EQ(got.Class(), 0);
    EXPECT_EQ(got.Value(), CAppl::kKindWindowsMessage + 0x200);
    EXPECT_EQ(got.Par0(), reinterpret_cast<intptr_t>(&data));
    EXPECT_EQ(got.Par1(), 0x2000001);
    app.SendOS(data);
    EXPECT_EQ(got.Value(), 0);
    EXPECT_EQ(got.Par0(), reinterpret_cast<intptr_t>(&data));
    EXPECT_EQ(got.Par1(), 0);
}

TEST_F(ApplTest, OperatingSystemListHasTheSameOrderRules)
{
    TestAppl app;
    gAnswer = 0;
    app.SubscribeToOCF(2, &Recorder, 2);
    app.SubscribeToOCF(1, &Recorder, 1);
    CReceiverData data;
    gSeen.clear();
    app.SendOS(data);
    app.SendOSBackwards(data);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 2, 1}));
    EXPECT_FALSE(app.UnsortedOS());
    EXPECT_TRUE(app.SetOCFSubscriberPriority(2, 0));
    EXPECT_TRUE(app.UnsortedOS());
    EXPECT_TRUE(app.RemoveFromOCF(1));
    EXPECT_FALSE(app.IsOCFSubscriber(1));
}

namespace {
TestAppl* gApp = nullptr;
std::vector<int> gCalls;

// A receiver that runs a nested delivery in which a new, higher-priority
// subscriber is waiting to be sorted in.
long Nester(intptr_t identity, const CCFEntryParms*, CCFEntryData*)
{
    gCalls.push_back(int(identity));
    if (identity == 1 && gCalls.size() == 1) {
        gApp->SubscribeToRCF(9, &Nester, -5);
        CReceiverData inner;
        gApp->Send(CAppl::kKindCommand, inner, 0);
    }
    return 0;
}
}

TEST_F(ApplTest, ADeliveryInsideAnotherLeavesTheOuterWalkInOrder)
{
    TestAppl app;
    gApp = &app;
    gCalls.clear();
    for (int tag : {1, 2, 3})
        app.SubscribeToRCF(tag, &Nester, tag);
    CReceiverData data;
    app.Send(CAppl::kKindCommand, data, 0);  // sorts, then 1 nests
    // Outer: 1, [inner: 1 2 3 9], then 2 and 3 once each, and the newcomer
    // that the outer walk reaches at the end.
    EXPECT_EQ(gCalls, (std::vector<int>{1, 1, 2, 3, 9, 2, 3, 9}));
    gCalls.clear();
    app.Send(CAppl::kKindCommand, data, 0);  // now alone: the newcomer is sorted first
    EXPECT_EQ(gCalls, (std::vector<int>{9, 1, 2, 3}));
    gApp = nullptr;
}

TEST_F(ApplTest, TellReportsErrorsUnlessQuietOrTakenFirst)
{
    TestAppl app;
    app.Tell(kUlvraErrOutOfMemory);
    app.Tell(kUlvraErrCancelled);
    app.Tell(1234);
    EXPECT_EQ(app.errors, (std::vector<std::string>{"An unexpected error has occurred (out of memory).",
                                                     "An unexpected error has occurred."}));

    // Another selector spelled differently is not an error.
    app.errors.clear();
    app.Tell("Errors_", kUlvraErrOutOfMemory, 0);
    app.Tell(CNotificationParms(nullptr, 0, kUlvraErrOutOfMemory));
    EXPECT_TRUE(app.errors.empty());

    // A subscriber before the application's own takes it.
    static long taken = 0;
    auto take = [](intptr_t, const CCFEntryParms* parms, CCFEntryData*) -> long {
        taken = long(parms->Value());
        return 1;
    };
    app.Notification().SubscribeTo(1, take, 10);
    app.Tell(kUlvraErrDamaged);
    EXPECT_EQ(taken, kUlvraErrDamaged);
    EXPECT_TRUE(app.errors.empty());
}

TEST_F(ApplDeathTest, TellFatalReportsThenEnds)
{
    EXPECT_EXIT(
        {
            TestAppl app;
            app.TellFatal(kUlvraErrOutOfMemory);
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode),
        "NotifyError: An unexpected error has occurred \\(out of memory\\).*\n.*TellFatal.*\n.*NotifyError: The "
        "program will be terminated");
}

TEST_F(ApplTest, HeartbeatPulsesTheListAndReportsItsErrors)
{
    TestAppl app;
    static std::vector<intptr_t> pulses;
    static long answer = 0;
    pulses.clear();
    answer = 0;
    auto beat = [](intptr_t, const CCFEntryParms* parms, CCFEntryData*) -> long {
        pulses.push_back(parms->Par0());
        return answer;
    };
    ASSERT_TRUE(app.SubscribeToHCF(7, beat));
    ASSERT_TRUE(app.SubscribeToHCF(7, beat));
    app.Heartbeat(0, 0, 0);
    EXPECT_EQ(pulses, (std::vector<intptr_t>{1, 1}));
    EXPECT_EQ(app.HBCurrentPulse(), 1u);

    answer = kUlvraErrOutOfMemory;  // the first stops the walk and is told
    app.Heartbeat(0, 0, 0);
    app.Heartbeat(0, 0, 0);
    answer = kUlvraErrCancelled;
    app.Heartbeat(0, 0, 0);
    EXPECT_EQ(pulses, (std::vector<intptr_t>{1, 1, 2, 3, 4}));
    EXPECT_EQ(app.errors, (std::vector<std::string>(2, "An unexpected error has occurred (out of memory).")));

    // Two entries under one identity: removal takes one at a time.
    EXPECT_TRUE(app.RemoveFromHCF(7));
    EXPECT_TRUE(app.IsHCFSubscriber(7));
    EXPECT_TRUE(app.RemoveFromHCF(7));
    EXPECT_FALSE(app.RemoveFromHCF(7));
}

TEST_F(ApplTest, HeartbeatShowsTheAutoMenuBarWhileThePointerIsOverIt)
{
    TestAppl app;
    app.SetAutoMenuBar(1);
    const struct {
        C2iVector pointer;
        bool front;
        bool hidden;
    } cases[] = {
        {{10, 5}, true, false},   // over the bar
        {{10, 20}, true, true},   // just below: bottom edge is outside
        {{640, 5}, true, true},   // right edge is outside
        {{10, 5}, false, true},   // in the background nothing changes
    };
    for (const auto& c : cases) {
        app.HideMenuBar();
        app.pointer = c.pointer;
        app.front = c.front;
        app.Heartbeat(0, 0, 0);
        EXPECT_EQ(app.MenuBarHidden(), c.hidden) << c.pointer.x << "," << c.pointer.y;
    }
}

TEST_F(ApplTest, GlobalRepaintSendsOnlyRealRectangles)
{
    TestAppl app;
    gSeen.clear();
    gAnswer = 0;
    app.SubscribeToRCF(1, &Recorder, 0);
    app.GlobalRepaint(CiRect(10, 10, 10, 20));  // no height
    app.GlobalRepaint(CiRect(10, 20, 30, 10));  // inverted
    EXPECT_TRUE(gSeen.empty());
    CiRect rect(0, 0, 5, 5);
    app.GlobalRepaint(rect);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].kind, CAppl::kKindGlobalRepaint);
    EXPECT_EQ(gSeen[0].message0, reinterpret_cast<uintptr_t>(&rect));
}

namespace {
// A key record whose keyboard the test decides.
class KeyData : public CReceiverData {
public:
    KeyData(unsigned long c, bool command) : c(c), command(command) {}
    unsigned long CharCode() const override { return c; }
    bool CommandWasDown() const override { return command; }

private:
    unsigned long c;
    bool command;
};
}

TEST_F(ApplTest, DefaultKeyProcessingStopsOnCommandQ)
{
    const struct {
        unsigned long c;
        bool command;
        long result;
    } cases[] = {{'Q', true, 26}, {'q', true, 26}, {'Q', false, 0}, {'W', true, 0}, {0x11, true, 0}};
    for (const auto& c : cases) {
        TestAppl app;
        app.onStep = [&](const std::string& step) {
            if (step != "RunBegin")
                return;
            KeyData key(c.c, c.command);
            EXPECT_EQ(app.DefaultKeyProcessing(key), c.result) << c.c;
            EXPECT_EQ(app.IsRunning(), c.result == 0) << c.c;
            app.Stop();
        };
        app.Run();
    }
}

namespace {
std::vector<std::string> gRan;
TestAppl* gPoster = nullptr;

long Ran(CCFEntryParms& parms)
{
    gRan.push_back("ran " + std::to_string(parms.Value()));
    return 0;
}

long PostsAgain(CCFEntryParms& parms)
{
    gRan.push_back("again " + std::to_string(parms.Value()));
    if (parms.Value() < 5) {
        parms.SetValue(parms.Value() + 1);
        gPoster->PostToASQ(&PostsAgain, parms);
    }
    return 0;
}
}

TEST_F(ApplTest, QueuedProceduresRunOnceInOrderFromTheLoop)
{
    TestAppl app;
    gPoster = &app;
    gRan.clear();
    // The queue holds the posters' records, not copies: each run has its own.
    CCFEntryParms first(0, 1), second(0, 2), again(0, 3);
    app.stopAfter = 4;
    app.onStep = [&](const std::string& step) {
        if (step != "RunBegin")
            return;
        EXPECT_EQ(app.PostToASQ(&Ran, first), 0);
        EXPECT_EQ(app.PostToASQ(&Ran, second), 0);
        EXPECT_EQ(app.PostToASQ(&PostsAgain, again), 0);
        EXPECT_TRUE(gRan.empty());  // never inside PostToASQ
        // A poster may finish filling its record in after posting.
        second.SetValue(22);
    };
    app.onProcess = [&] { gRan.push_back("pass " + std::to_string(app.passes)); };
    app.Run();
    // A procedure that posts again waits for the next pass.
    const std::vector<std::string> expected = {"ran 1",   "ran 22", "again 3", "pass 1", "again 4",
                                               "pass 2", "again 5", "pass 3", "pass 4"};
    EXPECT_EQ(gRan, expected);
    EXPECT_FALSE(app.ProcessASQOne());
    EXPECT_EQ(app.PostToASQ(nullptr, first), kUlvraErrInvalidParameter);
    gPoster = nullptr;
}

TEST_F(ApplTest, WorkQueuedWhenTheRunEndsIsDropped)
{
    TestAppl app;
    gRan.clear();
    CCFEntryParms first(0, 1);
    app.onProcess = [&] { app.PostToASQ(&Ran, first); };
    app.Run();
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(app.AsySysQ().Count(), 0u);
}

TEST_F(ApplTest, EitherButtonAnswersForTheLeftAndTheRightButton)
{
    TestAppl app;
    const struct {
        std::set<unsigned long> keys;
        bool front;
        bool down;
    } cases[] = {{{}, true, false}, {{1}, true, true}, {{2}, true, true}, {{4}, true, false}, {{2}, false, false}};
    for (const auto& c : cases) {
        app.keysDown = c.keys;
        app.front = c.front;
        EXPECT_EQ(app.EitherButtonDown(), c.down);
        EXPECT_EQ(app.EitherButtonStillDown(), c.down);
    }
}

TEST_F(ApplTest, TheListsAreMadeOnTheirPools)
{
    TestAppl app;
    EXPECT_EQ(app.MemRecoverCF().TargetPool(), CMemPool::Data());
    EXPECT_EQ(app.SoMemRecoverCF().TargetPool(), CMemPool::SpObjects());
    EXPECT_TRUE(app.HeartbeatCF().IsValid());
    EXPECT_TRUE(app.ReceiversCF().IsValid());
    EXPECT_TRUE(app.OperSysCF().IsValid());
    EXPECT_EQ(app.ElRegistry(), nullptr);
    EXPECT_EQ(app.FragmentSys(), nullptr);
}
