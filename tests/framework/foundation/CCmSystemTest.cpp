/*
 * Exercises a registry whose entries pair an identity with a procedure that answers create,
 * delete, query and ordinary messages. WidgetProc turns a Spec into a heap Widget kept in Data0
 * and logs deletes and ordinary messages in gLog, so the tests can compare call order as well as
 * return values. Fill registers three widgets and one plain procedure under identities 1 to 4, and
 * Ids reads back what is left. The fixture empties gLog and starts the process pools before the
 * test body and ends them after it, so registries made in a body are gone before the pools are.
 */
#include "foundation/CCmSystem.h"
#include "foundation/UlvraSys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The object behind an entry: made by the create message from the spec in
// Par0, kept in Data0, freed by the delete message.
struct Spec {
    // WidgetProc compares these texts with the one a query carries; name answers both the object
    // and the name question.
    const char* name;
    const char* cls;
    const char* group;
    // Returned by the delete message. Zero lets a DeleteAll walk go on to the next entry, a
    // nonzero value stops it.
    long deleteAnswer = 0;
};

// Holds its own copy of the spec, so the Spec passed to New need not outlive that call. The texts
// are still shared pointers to string literals.
struct Widget {
    Spec spec;
};

// Both procedures append here in call order. It outlives the registries, so a test can also read
// what a registry's destructor sent.
std::vector<std::string> gLog;

// A zero parameter matches nothing, which keeps strcmp from being handed a null pointer.
bool Same(const char* a, intptr_t b) { return b && std::strcmp(a, reinterpret_cast<const char*>(b)) == 0; }

// The meaning of the return value depends on the message: an error code for create, yes or no for
// a question, a stop signal for the rest. Data0 holds a Widget only once create has succeeded, so
// the create case must not touch w.
long WidgetProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data)
{
    auto* w = reinterpret_cast<Widget*>(data->Data0());
    switch (parms->Value()) {
    case kCmSysCreate: {
        auto* spec = reinterpret_cast<const Spec*>(parms->Par0());
        // New hands this 5 back to its caller, and Data0 stays as it was because no object was
        // made.
        if (!spec)
            return 5;  // refuses
        data->SetData0(reinterpret_cast<intptr_t>(new Widget{*spec}));
        return 0;
    }
    case kCmSysDelete: {
        gLog.push_back(std::string("delete ") + w->spec.name);
        // The answer lives inside the widget, so it has to be read before the delete below.
        long answer = w->spec.deleteAnswer;
        delete w;
        data->SetData0(0);
        return answer;
    }
    // 0x100 has a low byte of zero and counts as no, 0x101 as yes. A caller testing the whole
    // value would take both as yes and count every widget.
    case kCmSysIsObject: return Same(w->spec.name, parms->Par0()) ? 0x101 : 0x100;  // only the low byte counts
    case kCmSysIsClass: return Same(w->spec.cls, parms->Par0());
    case kCmSysIsGroup: return Same(w->spec.group, parms->Par0());
    case kCmSysIsName: return Same(w->spec.name, parms->Par0());
    }
    gLog.push_back(std::string(w->spec.name) + " got " + std::to_string(parms->Value()));
    // Par1 names the identity that answers 1 and so ends the walk. With Par1 at 3, entries 1 and 2
    // return 0 and entry 3 returns 1.
    return parms->Par1() == identity ? 1 : 0;  // a message may ask one entry to answer
}

// Keeps no object and answers 0 to each question, so it matches no class, group, name or object.
// Values up to kCmSysIsName stay out of the log, which leaves only ordinary messages such as 10.
long OtherProc(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    if (parms->Value() > kCmSysIsName)
        gLog.push_back("other got " + std::to_string(parms->Value()));
    return 0;
}

// The selection and delete families take their tables from the process
// pools.
struct CCmSystemTest : ::testing::Test {
    // Class and group cut the set differently: "pic" covers a and c, "g1" covers a and b, while
    // each name is unique.
    const Spec a{"a", "pic", "g1"}, b{"b", "snd", "g1"}, c{"c", "pic", "g2"};
    CCmSystemTest()
    {
        gLog.clear();
        // A fatal ASSERT returns from its function, which gtest does not allow in a constructor,
        // hence EXPECT.
        EXPECT_TRUE(CMemPool::Initialize(1 << 20, 1 << 20, 1 << 20));
    }
    ~CCmSystemTest() override { CMemPool::Terminate(); }

    static intptr_t P(const Spec& s) { return reinterpret_cast<intptr_t>(&s); }
    // a, b, c under 1, 2, 3 and a plain procedure under 4.
    void Fill(CCmSystem& reg, const Spec& first, const Spec& second, const Spec& third)
    {
        // A failed ASSERT ends Fill alone; the test that called it carries on.
        ASSERT_EQ(reg.New(1, WidgetProc, P(first), 0), 0);
        ASSERT_EQ(reg.New(2, WidgetProc, P(second), 0), 0);
        ASSERT_EQ(reg.New(3, WidgetProc, P(third), 0), 0);
        ASSERT_EQ(reg.New(4, OtherProc, 0, 0), 0);
    }
    // Returns the identities in index order, which the tests expect to be the order of
    // registration.
    static std::vector<intptr_t> Ids(const CCmSystem& reg)
    {
        std::vector<intptr_t> ids;
        for (unsigned long i = 0; i < reg.Count(); ++i)
            ids.push_back(reg[i].Identity());
        return ids;
    }
};

using Log = std::vector<std::string>;

TEST_F(CCmSystemTest, NewHandsOutAndRefusesIdentities)
{
    CCmSystem reg;
    ASSERT_TRUE(reg.IsValid());
    intptr_t id = 0;
    EXPECT_EQ(reg.New(&id, WidgetProc, P(a), 0), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(reg.New(&id, WidgetProc, P(b), 0), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(reg.New(2, WidgetProc, P(c), 0), 1) << "already registered";
    EXPECT_EQ(reg.New(7, WidgetProc, 0, 0), 5) << "the procedure's refusal";
    // A refused create must leave no entry behind, so the count below stays at the two made
    // before.
    EXPECT_FALSE(reg.Contains(7));
    EXPECT_EQ(reg.Count(), 2u);
    EXPECT_EQ(reg.New(static_cast<intptr_t*>(nullptr), WidgetProc, P(c), 0), kUlvraErrInvalidParameter);

    CCmSystem byHand;
    ASSERT_EQ(byHand.New(1, WidgetProc, P(a), 0), 0);
    EXPECT_EQ(byHand.New(&id, WidgetProc, P(b), 0), 0);
    EXPECT_EQ(id, 2) << "skips the identity taken by hand";
}

TEST_F(CCmSystemTest, FailedInsertionDeletesTheNewObject)
{
    // Room for one entry and a growth step of 0: the second insertion can only fail, and it does
    // so after create has already made b's widget.
    CCmSystem reg(CDynParms(1, 0), nullptr);
    ASSERT_EQ(reg.New(1, WidgetProc, P(a), 0), 0);
    EXPECT_EQ(reg.New(2, WidgetProc, P(b), 0), 1);
    EXPECT_EQ(gLog, (Log{"delete b"})) << "the object the create message made is not leaked";
    EXPECT_FALSE(reg.Contains(2));
}

TEST_F(CCmSystemTest, CountFamilies)
{
    CCmSystem reg;
    Fill(reg, a, b, c);
    struct Case {
        unsigned long (CCmSystem::*count)(const char*);
        const char* text;
        unsigned long n;
    };
    // The plain entry under 4 answers 0 to each question and adds to none of these counts.
    const Case cases[] = {
        {&CCmSystem::CountByClass, "pic", 2},   {&CCmSystem::CountByClass, "none", 0},
        {&CCmSystem::CountByGroup, "g1", 2},    {&CCmSystem::CountByName, "c", 1},
        {&CCmSystem::CountByObject, "b", 1},    {&CCmSystem::CountByObject, "z", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ((reg.*k.count)(k.text), k.n) << k.text;
    EXPECT_EQ(reg.CountByProc(WidgetProc), 3u);
    EXPECT_EQ(reg.CountByProc(OtherProc), 1u);
    EXPECT_TRUE(gLog.empty()) << "questions are not messages";
}

// A text that matches nothing still answers true. With "pic" the matches are 1 and 3; 3 goes
// first, and 2 and 4 keep their order.
TEST_F(CCmSystemTest, DeleteFamilies)
{
    struct Case {
        bool (CCmSystem::*remove)(const char*);
        const char* text;
        Log log;
        std::vector<intptr_t> left;
    };
    const Case cases[] = {
        {&CCmSystem::DeleteByClass, "none", {}, {1, 2, 3, 4}},
        {&CCmSystem::DeleteByClass, "pic", {"delete c", "delete a"}, {2, 4}},  // last to first
        {&CCmSystem::DeleteByGroup, "g1", {"delete b", "delete a"}, {3, 4}},
        {&CCmSystem::DeleteByName, "b", {"delete b"}, {1, 3, 4}},
        {&CCmSystem::DeleteByObject, "a", {"delete a"}, {2, 3, 4}},
    };
    for (const Case& k : cases) {
        CCmSystem reg;
        Fill(reg, a, b, c);
        // The registry of the previous round logged its remaining widgets when it was destroyed,
        // so the log has to be emptied again before the call under test.
        gLog.clear();
        EXPECT_TRUE((reg.*k.remove)(k.text)) << k.text;
        EXPECT_EQ(gLog, k.log) << k.text;
        EXPECT_EQ(Ids(reg), k.left) << k.text;
    }

    CCmSystem reg;
    Fill(reg, a, b, c);
    gLog.clear();
    EXPECT_TRUE(reg.DeleteByProc(WidgetProc));
    EXPECT_EQ(gLog, (Log{"delete c", "delete b", "delete a"}));
    EXPECT_EQ(Ids(reg), (std::vector<intptr_t>{4}));

    reg.Delete(9);
    reg.Delete(4);
    EXPECT_EQ(reg.Count(), 0u);
}

TEST_F(CCmSystemTest, DeleteFamilyNeedsTheObjectsPool)
{
    // The entries live in a pool of their own, while the table of matches comes from the process
    // pools. Ending the latter therefore makes the delete family fail without harming the
    // registry.
    CMemPool own(1 << 16);
    CCmSystem reg(CDynParms(4, 4), &own);
    ASSERT_EQ(reg.New(1, WidgetProc, P(a), 0), 0);
    CMemPool::Terminate();
    EXPECT_FALSE(reg.DeleteByName("a")) << "no table for the matches";
    EXPECT_TRUE(reg.Contains(1));
    reg.Delete(1);
    // Starts the pools again so that the fixture's destructor has something to end.
    EXPECT_TRUE(CMemPool::Initialize(1 << 20, 1 << 20, 1 << 20));
}

TEST_F(CCmSystemTest, MessageFamilies)
{
    CCmSystem reg;
    Fill(reg, a, b, c);
    struct Case {
        const char* what;
        long result;
        Log log;
    };
    // Empties the log first, so each Case holds only what its own call sent.
    auto run = [&](auto&& send) {
        gLog.clear();
        long r = send();
        return Case{"", r, gLog};
    };
    // The second argument is the message value and the fourth is Par1. Sent backwards to all,
    // stopAtA passes 4, 3 and 2 before 1 answers; sent forwards to "g1" it ends at a, and b hears
    // nothing.
    const CCFEntryParms hello(0, 10), stopAtC(0, 11, 0, 3), stopAtA(0, 12, 0, 1);
    struct Expect {
        const char* what;
        Case got;
        long result;
        Log log;
    };
    // A braced list is evaluated from left to right, so the sends run one after another while the
    // array is built, and the loop below only compares.
    const Expect cases[] = {
        {"class forward", run([&] { return reg.MessageToClass("pic", hello); }), 0, {"a got 10", "c got 10"}},
        {"class backward", run([&] { return reg.MessageToClassBackwards("pic", hello); }), 0,
         {"c got 10", "a got 10"}},
        {"stops at the answer", run([&] { return reg.MessageToClassBackwards("pic", stopAtC); }), 1, {"c got 11"}},
        {"group", run([&] { return reg.MessageToGroup("g1", stopAtA); }), 1, {"a got 12"}},
        {"group backward", run([&] { return reg.MessageToGroupBackwards("g1", hello); }), 0,
         {"b got 10", "a got 10"}},
        {"name", run([&] { return reg.MessageToName("b", hello); }), 0, {"b got 10"}},
        {"name backward", run([&] { return reg.MessageToNameBackwards("x", hello); }), 0, {}},
        {"object", run([&] { return reg.MessageToObject("c", hello); }), 0, {"c got 10"}},
        {"object backward", run([&] { return reg.MessageToObjectBackwards("a", hello); }), 0, {"a got 10"}},
        {"proc", run([&] { return reg.MessageToProc(OtherProc, hello); }), 0, {"other got 10"}},
        {"proc backward", run([&] { return reg.MessageToProcBackwards(WidgetProc, stopAtC); }), 1, {"c got 11"}},
        {"all", run([&] { return reg.MessageToAll(stopAtC); }), 1, {"a got 11", "b got 11", "c got 11"}},
        {"all backward", run([&] { return reg.MessageToAllBackwards(stopAtA); }), 1,
         {"other got 12", "c got 12", "b got 12", "a got 12"}},
        {"one", run([&] { return reg.MessageTo(2, hello); }), 0, {"b got 10"}},
        {"nobody", run([&] { return reg.MessageTo(9, hello); }), 0, {}},
    };
    for (const Expect& k : cases) {
        EXPECT_EQ(k.got.result, k.result) << k.what;
        EXPECT_EQ(k.got.log, k.log) << k.what;
    }
    // The backward sends must not leave the registry itself set to run backwards.
    EXPECT_FALSE(reg.Backwards());
}

TEST_F(CCmSystemTest, DeleteAllKeepsTheEntriesItNeverTold)
{
    const Spec stopper{"b", "snd", "g1", 24};
    {
        CCmSystem reg;
        Fill(reg, a, stopper, c);
        // a answers 0 and the walk goes on; b answers 24 and ends it, yet b is removed like a. The
        // entries behind it keep their objects for the next call.
        reg.DeleteAll();
        EXPECT_EQ(gLog, (Log{"delete a", "delete b"})) << "b's answer stops the walk";
        EXPECT_EQ(Ids(reg), (std::vector<intptr_t>{3, 4})) << "c and the plain entry were not told";
        gLog.clear();
        reg.DeleteAll();
        EXPECT_EQ(gLog, (Log{"delete c"}));
        EXPECT_EQ(reg.Count(), 0u);
    }
    gLog.clear();
    {
        // Both a and b now answer nonzero. The destructor has to go on regardless, or c's widget
        // would leak.
        const Spec stopper2{"a", "pic", "g1", 1};
        CCmSystem reg;
        Fill(reg, stopper2, stopper, c);
    }
    EXPECT_EQ(gLog, (Log{"delete a", "delete b", "delete c"})) << "going away, every object is told";
}

TEST_F(CCmSystemTest, CopyKeepsTheCounter)
{
    CCmSystem reg;
    intptr_t id = 0;
    // OtherProc makes no object, so the copied entry raises no question of which registry frees
    // it.
    ASSERT_EQ(reg.New(&id, OtherProc, 0, 0), 0);
    ASSERT_EQ(reg.New(&id, OtherProc, 0, 0), 0);
    reg.Delete(2);
    CCmSystem copy(reg);
    // Deleting entry 2 does not turn the counter back, and the copy takes the counter over; its
    // next identity is 3, not the freed 2.
    EXPECT_EQ(copy.LastIdentity(), 2);
    EXPECT_EQ(copy.New(&id, OtherProc, 0, 0), 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(Ids(copy), (std::vector<intptr_t>{1, 3}));
}

using CCmSystemDeathTest = CCmSystemTest;

// EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test run. The
// message is matched as a regular expression, hence the escaped parentheses.
TEST_F(CCmSystemDeathTest, ResizeAndSwapAreFatal)
{
    CCmSystem reg;
    CMemBlock other;
    EXPECT_EXIT(reg.Resize(64, true), testing::ExitedWithCode(kUlvraFatalityExitCode),
                "CCmSystem::Resize\\(\\): illegal call to overloaded method");
    EXPECT_EXIT(reg.Swap(other), testing::ExitedWithCode(kUlvraFatalityExitCode),
                "CCmSystem::Swap\\(\\): illegal call to overloaded method");
}

}  // namespace
