// Element trees from resource templates, lookup, priorities, delivery of
// presses, keys, heartbeats and pointer moves, and the composed screen.
#include "ElementsTestSupport.h"

#include "elements/CCoElement.h"
#include "elements/CElDragRecord.h"
#include "elements/CElHider.h"
#include "elements/CElSystem.h"
#include "elements/CImElement.h"
#include "elements/CPositioner.h"
#include "elements/CRoomElement.h"
#include "elements/CTxElement.h"

#include <foundation/CModality.h>
#include <foundation/CPlatformData.h>

#include <cstring>
#include <vector>

namespace orvane::test {
namespace {

std::vector<std::string> gCalls;

long Claim(CElement* e, CElement** hit, const C2iVector&, CPlatformData*)
{
    gCalls.push_back(std::string("claim ") + e->Name());
    *hit = e;
    return 0;
}

long Pass(CElement* e, CElement**, const C2iVector&, CPlatformData*)
{
    gCalls.push_back(std::string("pass ") + e->Name());
    return 0;
}

TEST_F(ElementsTest, TreesComeFromTheResourceFileWithTheirProperties)
{
    CHoCanvas* c = MakeCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->IsValid());
    CElement* root = c->Root();
    EXPECT_STREQ(root->Name(), "root");
    EXPECT_EQ(root->DescendentCount(), 5);
    ASSERT_NE(c->SecondTop(), nullptr);
    EXPECT_NE(c->SecondTop()->FindByPathName("drop pointer"), nullptr);
    EXPECT_EQ(root->FindByPathName("drop pointer"), nullptr);  // not part of the drawn tree

    CElement* panel = root->FindByPathName("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->TypeCode(), CCoElement::kTypeCode);
    EXPECT_EQ(panel->Location(), CiRect(20, 20, 180, 220));
    EXPECT_EQ(panel->UserData(0), 7);
    EXPECT_EQ(static_cast<uint32_t>(panel->UserData(3)), 0xFFFFFFFFu);
    EXPECT_EQ(panel->Priority(), 5);
    CResourceEnv* from = nullptr;
    EXPECT_EQ(panel->FindByPathName("deep button")->LastSetupResEnv(from), 0);
    EXPECT_EQ(from, env.get());
    CElement* loose = new CElement(CiRect(0, 0, 1, 1));
    EXPECT_EQ(loose->LastSetupResEnv(from), 6);
    delete loose;

    auto* label = dynamic_cast<CTxElement*>(root->FindByPathName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "World");
    EXPECT_STREQ(label->FoStyle().Family(), "Liberation Sans");

    // The positioner places the element at its parent's bottom right.
    CElement* anchored = root->FindByPathName("anchored");
    EXPECT_EQ(anchored->Location(), CiRect(225, 285, 235, 315));
    anchored->SetLocation(CiRect(0, 0, 20, 40), 0);
    EXPECT_EQ(anchored->Location(), CiRect(215, 275, 235, 315));

    // Lookups that fail say so.
    CElement* none = nullptr;
    EXPECT_EQ(CElement::CreateFromRes(none, env.get(), "no such"), 6);
    EXPECT_EQ(none, nullptr);
    CHoCanvas* notCanvas = nullptr;
    EXPECT_EQ(CHoCanvas::CreateFromRes(notCanvas, env.get(), "main|root"), 14);
    EXPECT_EQ(CHoCanvas::CreateFromRes(notCanvas, nullptr, "main"), 13);  // no application environment
}

TEST_F(ElementsTest, LazyChildrenAreMadeWhenAskedAndAgainAfterTheyWereDestroyed)
{
    CHoCanvas* c = MakeCanvas();
    CElement* lazy = c->Root()->FindByPathName("lazy panel");
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->Shown());
    EXPECT_EQ(lazy->Descendency(), nullptr);
    EXPECT_EQ(c->Root()->FindByPathName("lazy panel|inside"), nullptr);
    EXPECT_EQ(lazy->ConstructDescendents(1, 1), 0);
    ASSERT_NE(lazy->Descendency(), nullptr);
    EXPECT_NE(c->Root()->FindByPathName("lazy panel|inside|deep button"), nullptr);
    EXPECT_EQ(lazy->ConstructDescendents(1, 1), 0);  // nothing more to make
    EXPECT_EQ(lazy->DescendentCount(), 1);
    EXPECT_EQ(lazy->DestroyDescendents(0), 0);
    EXPECT_EQ(lazy->Descendency(), nullptr);
    EXPECT_EQ(lazy->ConstructDescendents(1, 0), 0);
    EXPECT_EQ(lazy->DescendentCount(), 1);
}

TEST_F(ElementsTest, PathsFindEachNameAtAnyDepthBelowThePreviousOne)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    ASSERT_EQ(root->ConstructDescendents(1, 0), 0);
    struct Case {
        const char* path;
        const char* parent;  // name of the found element's parent, null for none found
    } cases[] = {
        {"deep button", "row"},                     // breadth first: the shallower one wins
        {"panel|deep button", "row"},               // two levels below "panel"
        {"lazy panel|deep button", "inside"},       // found under the named ancestor only
        {"lazy panel|inside|deep button", "inside"},
        {"panel|inside", nullptr},                  // "inside" is not below "panel"
        {"panel|", nullptr},
        {"nothing", nullptr},
    };
    for (const Case& k : cases) {
        CElement* out = reinterpret_cast<CElement*>(1);
        EXPECT_EQ(root->FindByPathName(k.path, out), 0) << k.path;
        if (k.parent) {
            ASSERT_NE(out, nullptr) << k.path;
            EXPECT_STREQ(out->Parent()->Name(), k.parent) << k.path;
        } else {
            EXPECT_EQ(out, nullptr) << k.path;
        }
    }
    CElement* out = nullptr;
    EXPECT_EQ(root->FindByPathName(nullptr, out), 16);
    EXPECT_EQ(root->FindByPathName("", out), 16);

    // The element system finds names across every tree it composes.
    EXPECT_EQ(CElSystem::Get().FindByName("label"), root->FindByPathName("label"));
    EXPECT_EQ(CElSystem::Get().FindByName("nowhere"), nullptr);
    EXPECT_EQ(CElSystem::Get().FindByName(nullptr, out), 16);
}

TEST_F(ElementsTest, PrioritiesOrderTheChildrenAndTheDrawing)
{
    CHoCanvas* c = MakeCanvas();
    auto* box = new CCoElement(CiRect(0, 0, 100, 100), 1, 1, 0, "box");
    ASSERT_EQ(c->Root()->AddDescendent(box, 100), 0);
    auto names = [&] {
        std::string s;
        for (long i = 0; i < box->DescendentCount(); ++i)
            s += std::string(box->Descendent(i)->Name()) + " ";
        return s;
    };
    // A menu adds its rows at the index they take.
    for (const char* n : {"a", "b", "c"})
        ASSERT_EQ(box->AddDescendent(new CElement(CiRect(0, 0, 10, 10), 1, 1, 0, n), box->DescendentCount()), 0);
    ASSERT_EQ(box->AddDescendent(new CElement(CiRect(0, 0, 10, 10), 1, 1, 0, "b2"), 1), 0);
    EXPECT_EQ(names(), "a b b2 c ");
    box->FindChild("a")->SetPriority(10, 0);
    EXPECT_EQ(names(), "b b2 c a ");
    box->FindChild("b")->SetHighestPriority(0);
    EXPECT_EQ(names(), "b2 c a b ");
    EXPECT_EQ(box->FindChild("b")->Priority(), 11);
    box->FindChild("b")->SetHighestPriority(0);  // already in front
    EXPECT_EQ(box->FindChild("b")->Priority(), 11);

    // Taken out without destroying, it is the caller's and may go elsewhere.
    CElement* c1 = box->FindChild("c");
    EXPECT_EQ(box->DestroyDescendent(c1, 0, 0), 0);
    EXPECT_EQ(c1->Parent(), nullptr);
    EXPECT_EQ(box->AddDescendent(box, 1), 16);
    EXPECT_EQ(c->Root()->AddDescendent(box, 1), 15);  // already has a parent
    EXPECT_EQ(box->DestroyDescendent(c1, 0, 0), 14);
    EXPECT_EQ(c->Root()->AddDescendent(c1, 0, 0, nullptr, CExSysCreation(nullptr, CDynParms(0, 32))), 0);
    EXPECT_EQ(c1->Parent(), c->Root());

    // The front one covers the back one where they overlap.
    auto* back = new CCoElement(CiRect(0, 0, 10, 10), 1, 1, 0, "back");
    auto* front = new CCoElement(CiRect(0, 0, 10, 10), 1, 1, 0, "front");
    back->SetFillColor(CImVector(0xFFFF0000u), 0);
    front->SetFillColor(CImVector(0xFF00FF00u), 0);
    ASSERT_EQ(box->AddDescendent(front, 50), 0);
    ASSERT_EQ(box->AddDescendent(back, 40), 0);
    box->Invalidated(1);
    EXPECT_EQ(ScreenPixel(c->Root(), 5, 5) & 0xFFFFFF, 0x00FF00u);
    back->SetHighestPriority(1);
    EXPECT_EQ(ScreenPixel(c->Root(), 5, 5) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(ElementsTest, PressesGoFrontToBackUntilOneIsClaimed)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    CElement* panel = root->FindByPathName("panel");
    CElement* row = root->FindByPathName("row");
    CElement* button = root->FindByPathName("deep button");
    CElement* back = root->FindByPathName("back");
    back->SetButtonProc(&Claim);
    panel->SetButtonProc(&Pass);
    button->SetButtonProc(&Pass);
    row->SetButtonProc(&Pass);
    gCalls.clear();
    // On the button: the button, its row and the panel pass, the back claims.
    EXPECT_EQ(CElSystem::Get().Press(root, C2iVector(40, 35), nullptr), back);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pass deep button", "pass row", "pass panel", "claim back"}));
    // A claim in front stops the press there.
    row->SetButtonProc(&Claim);
    gCalls.clear();
    EXPECT_EQ(CElSystem::Get().Press(root, C2iVector(40, 35), nullptr), row);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pass deep button", "claim row"}));
    // Hidden elements and those outside the point are passed over.
    row->Hide(0);
    gCalls.clear();
    EXPECT_EQ(CElSystem::Get().Press(root, C2iVector(40, 35), nullptr), back);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pass panel", "claim back"}));
    gCalls.clear();
    EXPECT_EQ(CElSystem::Get().Press(root, C2iVector(300, 230), nullptr), back);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"claim back"}));
    // Not wanted: not told.
    back->SetWanted(CElement::kWantButton, 0);
    EXPECT_EQ(CElSystem::Get().Press(root, C2iVector(300, 230), nullptr), nullptr);

    // A click on the canvas's window arrives with the point in local coordinates.
    static C2iVector where;
    back->SetWanted(CElement::kWantButton, 1);
    back->SetButtonProc([](CElement* e, CElement** hit, const C2iVector& p, CPlatformData*) -> long {
        where = p;
        *hit = e;
        return 0;
    });
    Win32InjectMouseMove(300, 230);
    Win32InjectMouseButton(0, TRUE);
    Win32InjectMouseButton(0, FALSE);
    for (int i = 0; i < 5; ++i)
        app->Dispatch();
    EXPECT_EQ(where, C2iVector(300, 230));
}

// What a button procedure heard: element, Windows message, local point and
// the event's pointer on the desktop.
std::vector<std::string> gHeard;

std::string Heard(CElement* e, const C2iVector& p, CPlatformData* d)
{
    const C2iVector at = d ? d->PointerLoc() : C2iVector(-1, -1);
    return std::string(e->Name()) + " " + std::to_string(d ? d->Message() : 0) + " " + std::to_string(p.x) + "," +
           std::to_string(p.y) + " @" + std::to_string(at.x) + "," + std::to_string(at.y);
}

long HearAndClaim(CElement* e, CElement** hit, const C2iVector& p, CPlatformData* d)
{
    gHeard.push_back(Heard(e, p, d));
    *hit = e;
    return 0;
}

long HearAndPass(CElement* e, CElement**, const C2iVector& p, CPlatformData* d)
{
    gHeard.push_back(Heard(e, p, d));
    return 0;
}

TEST_F(ElementsTest, BothButtonsPressesReleasesAndDoubleClicksReachTheProceduresWithTheirMessages)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    CElement* back = root->FindByPathName("back");
    CElement* button = root->FindByPathName("deep button");
    back->SetButtonProc(&HearAndClaim);
    button->SetButtonProc(&HearAndPass);
    // Only the button asks for releases; the back, which takes every press,
    // would otherwise act twice on each click.
    button->SetWanted(CElement::kWantRelease, 1);
    Win32SetTestClock(100000);
    Win32SetTestClockAutoStep(0);
    Win32InjectMouseMove(40, 35);
    auto click = [&](int which, bool down) {
        gHeard.clear();
        Win32InjectMouseButton(which, down ? TRUE : FALSE);
        for (int i = 0; i < 4; ++i)
            app->Dispatch();
        return gHeard;
    };
    using L = std::vector<std::string>;
    const struct {
        const char* what;
        int which;
        bool down;
        DWORD later;  // ms before the step
        L heard;
    } steps[] = {
        {"right press", 1, true, 0, {"deep button 516 10,5 @40,35", "back 516 40,35 @40,35"}},
        {"right release", 1, false, 0, {"deep button 517 10,5 @40,35"}},
        {"right double click", 1, true, 100, {"deep button 518 10,5 @40,35", "back 518 40,35 @40,35"}},
        {"its release", 1, false, 0, {"deep button 517 10,5 @40,35"}},
        {"a third press is a press", 1, true, 100, {"deep button 516 10,5 @40,35", "back 516 40,35 @40,35"}},
        {"", 1, false, 0, {"deep button 517 10,5 @40,35"}},
        {"left press", 0, true, 1000, {"deep button 513 10,5 @40,35", "back 513 40,35 @40,35"}},
        {"left release", 0, false, 0, {"deep button 514 10,5 @40,35"}},
        {"left double click", 0, true, 100, {"deep button 515 10,5 @40,35", "back 515 40,35 @40,35"}},
        {"", 0, false, 0, {"deep button 514 10,5 @40,35"}},
        {"too late for a double click", 0, true, 600, {"deep button 513 10,5 @40,35", "back 513 40,35 @40,35"}},
        {"", 0, false, 0, {"deep button 514 10,5 @40,35"}},
    };
    for (const auto& s : steps) {
        Win32StepTestClock(s.later);
        EXPECT_EQ(click(s.which, s.down), s.heard) << s.what;
    }

    // A claim in front ends a right press there too; elsewhere it falls
    // through to what lies below.
    button->SetButtonProc(&HearAndClaim);
    Win32StepTestClock(1000);
    EXPECT_EQ(click(1, true), (L{"deep button 516 10,5 @40,35"}));
    EXPECT_EQ(click(1, false), (L{"deep button 517 10,5 @40,35"}));
    Win32InjectMouseMove(300, 230);
    Win32StepTestClock(1000);
    EXPECT_EQ(click(1, true), (L{"back 516 300,230 @300,230"}));
    click(1, false);

    // While a system dialog is up no button reaches the elements.
    {
        COsModality modal;
        Win32StepTestClock(1000);
        EXPECT_TRUE(click(1, true).empty());
        EXPECT_TRUE(click(1, false).empty());
        EXPECT_TRUE(click(0, true).empty());
        EXPECT_TRUE(click(0, false).empty());
    }
    // Hidden: passed over, as for the left button.
    back->Hide(0);
    Win32StepTestClock(1000);
    EXPECT_TRUE(click(1, true).empty());
    click(1, false);
    Win32UseSystemClock();
}

TEST_F(ElementsTest, KeysCarryTheWParamTwiceAndStayInTheModalSubtree)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    static std::vector<std::string> keys;
    keys.clear();
    auto proc = [](CElement* e, CElement**, CReceiverData* d) -> long {
        keys.push_back(std::string(e->Name()) + " " + std::to_string(d->Message0()) + " " +
                       std::to_string(d->Message1()));
        return 0;
    };
    root->SetKeyProc(proc);
    CElement* tablet = root->FindByPathName("lazy panel");
    tablet->SetKeyProc(proc);
    Win32InjectKey('A', TRUE);
    Win32InjectKey('A', FALSE);
    for (int i = 0; i < 5; ++i)
        app->Dispatch();
    // The key-down and the character; the hidden tablet hears nothing.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "root 65 65");
    EXPECT_EQ(keys[1], "root 97 97");

    // A modal level with the tablet shown: only the tablet hears keys.
    keys.clear();
    {
        CModality modal(1, 1, 0, 0);
        tablet->Show(1);
        CPlatformData key(c->DestWindow(), WM_CHAR, 13, 0, 0);
        key.SetMessage0(13);
        key.SetMessage1(13);
        EXPECT_EQ(CElSystem::Get().Key(root, &key), nullptr);
        EXPECT_EQ(keys, (std::vector<std::string>{"lazy panel 13 13"}));
        tablet->Hide(1);
    }
    keys.clear();
    tablet->Show(0);
    CPlatformData key(c->DestWindow(), WM_CHAR, 27, 0, 0);
    key.SetMessage0(27);
    key.SetMessage1(27);
    CElSystem::Get().Key(root, &key);
    // Without the level both hear it, the one in front first.
    EXPECT_EQ(keys, (std::vector<std::string>{"lazy panel 27 27", "root 27 27"}));
}

TEST_F(ElementsTest, HeartbeatsReachVisibleElementsAndPointerMovesAlsoOutside)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    static std::vector<std::string> beats;
    beats.clear();
    auto beat = [](CElement* e, const C2iVector& p) -> long {
        beats.push_back(std::string(e->Name()) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        return 0;
    };
    root->FindByPathName("deep button")->SetHeartbeatProc(beat);
    root->FindByPathName("lazy panel")->SetHeartbeatProc(beat);  // hidden: no heartbeat
    root->FindByPathName("back")->SetPointerProc(beat);
    CElement* button = root->FindByPathName("deep button");
    button->SetPointerProc(beat);

    // A move over the canvas's window tells the pointer procedures at once.
    Win32InjectMouseMove(5, 5);
    app->Dispatch();
    EXPECT_EQ(beats, (std::vector<std::string>{"back 5,5", "deep button -25,-25"}));
    beats.clear();
    app->Heartbeat(0, 0, 0);  // the pointer did not move since: heartbeats only
    EXPECT_EQ(beats, (std::vector<std::string>{"deep button -25,-25"}));
    // Off the window no message comes: the heartbeat finds the move.
    Win32InjectMouseMove(400, 300);
    beats.clear();
    app->Heartbeat(0, 0, 0);
    EXPECT_EQ(beats, (std::vector<std::string>{"deep button 370,270", "back 400,300", "deep button 370,270"}));
}

TEST_F(ElementsTest, TheScreenLaysEachPictureOnByItsAlphaTimesItsOpacity)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    auto* picture = NewImage(20, 10);
    picture->SetIVs(0x80FF0000ul);  // red at half alpha
    {
        CiRect right(0, 10, 10, 20);
        picture->SetActiveArea(right);
        picture->SetIVs(0xFFFF0000ul);  // opaque on the right half
        picture->ResetActiveArea();
    }
    auto* image = new CImElement(CiRect(100, 250, 110, 270), 1, 1, 0, "picture");
    ASSERT_EQ(image->SetImage(picture, 0, 1, 1, 1, 0), 0);
    ASSERT_EQ(root->AddDescendent(image, 50), 0);
    struct Case {
        float opacity;
        long x;
        uint32_t expected;  // over the blue background
    } cases[] = {
        {1.0f, 255, 0x80007F},  // 128/255 of red
        {1.0f, 265, 0xFF0000},
        {0.5f, 255, 0x4000BF},
        {0.5f, 265, 0x80007F},
        {0.0f, 265, 0x0000FF},
    };
    for (const Case& k : cases) {
        image->SetImOpacity(k.opacity, 1);
        uint32_t got = ScreenPixel(root, k.x, 105) & 0xFFFFFF;
        for (int shift : {0, 8, 16})
            // The level blends truncate: within two levels of the exact value.
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((k.expected >> shift) & 0xFF), 2.0)
                << k.opacity << " at " << k.x << " got " << std::hex << got;
        // Drawn with redraw: the window shows it too.
        int w = 0, h = 0;
        const DWORD* pixels = Win32WindowPixels(c->DestWindow(), &w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[size_t(105) * size_t(w) + size_t(k.x)] & 0xFFFFFF, got);
    }
    // Hidden: what lies behind shows again once drawn.
    image->Hide(1);
    EXPECT_EQ(ScreenPixel(root, 265, 105) & 0xFFFFFF, 0x0000FFu);

    // While the screen is held nothing reaches the window until it is released.
    root->SetHoldScreen(1);
    image->SetImOpacity(1, 0);
    image->Show(1);
    int w = 0, h = 0;
    const DWORD* pixels = Win32WindowPixels(c->DestWindow(), &w, &h);
    EXPECT_EQ(ScreenPixel(root, 265, 105) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[size_t(105) * size_t(w) + 265] & 0xFFFFFF, 0x0000FFu);
    root->SetHoldScreen(0);
    EXPECT_EQ(pixels[size_t(105) * size_t(w) + 265] & 0xFFFFFF, 0xFF0000u);
}

long FillWhatIsAsked(CElement*, long phase, CImage* image)
{
    // The whole area the screen hands over, in magenta.
    if (phase == CElement::kPhaseOver)
        image->SetIVs(0xFFFF00FFul);
    return 0;
}

TEST_F(ElementsTest, ThePhysicalDeltaWidensWhatTheRenderProcedurePaints)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    // Over the blue back, beside the green panel.
    auto* plain = new CCoElement(CiRect(50, 240, 70, 280), 1, 1, 0, "plain");
    plain->SetRenderProc(&FillWhatIsAsked);
    ASSERT_EQ(root->AddDescendent(plain, 50), 0);
    auto* image = new CImElement(CiRect(120, 240, 140, 280), 1, 1, 0, "image");
    image->SetRenderProc(&FillWhatIsAsked);
    ASSERT_EQ(root->AddDescendent(image, 50), 0);
    for (CElement* e : {static_cast<CElement*>(plain), static_cast<CElement*>(image)}) {
        const CiRect r = e->Location();
        EXPECT_EQ(e->PhLocation(), r) << e->Name();
        ASSERT_EQ(e->SetPhysicalDelta(C2iVector(-3, -4), C2iVector(5, 6)), 0);
        EXPECT_EQ(e->PhLocation(), CiRect(r.top - 4, r.left - 3, r.bottom + 6, r.right + 5)) << e->Name();
        e->Invalidated(1);
        const struct {
            long x, y;
            bool painted;
        } points[] = {
            {r.left - 3, r.top - 4, true},       // the upper corner of the delta
            {r.right + 4, r.bottom + 5, true},   // the lower corner
            {r.left - 4, r.top, false},          // just outside it
            {r.right + 5, r.bottom - 1, false},
        };
        for (const auto& p : points)
            EXPECT_EQ((ScreenPixel(root, p.x, p.y) & 0xFFFFFF) == 0xFF00FFu, p.painted)
                << e->Name() << " at " << p.x << "," << p.y;
        // Taken back: the area it reached is composed again without it.
        ASSERT_EQ(e->SetPhysicalDelta(C2iVector(0, 0), C2iVector(0, 0)), 0);
        c->Root()->Invalidated(1);
        EXPECT_EQ(ScreenPixel(root, r.left - 3, r.top - 4) & 0xFFFFFF, 0x0000FFu) << e->Name();
    }
}

TEST_F(ElementsTest, AFittedPictureIsScaledToTheElementKeepingItsProportions)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    // Green on the left half, red on the right, all opaque.
    auto* picture = NewImage(20, 10);
    picture->SetIVs(0xFF00FF00ul);
    {
        CiRect right(0, 10, 10, 20);
        picture->SetActiveArea(right);
        picture->SetIVs(0xFFFF0000ul);
        picture->ResetActiveArea();
    }
    auto* image = new CImElement(CiRect(100, 250, 110, 260), 1, 1, 0, "fitted");
    ASSERT_EQ(image->SetImage(picture, 0, 1, 1, 1, 0), 0);
    ASSERT_EQ(image->SetImFitH(1, 0), 0);
    ASSERT_EQ(image->SetImFitV(1, 0), 0);
    ASSERT_EQ(root->AddDescendent(image, 50), 0);
    image->Invalidated(1);
    // Half the size: 10 by 5, centred down the element from row 2.
    const struct {
        long x, y;
        uint32_t expected;
    } cases[] = {
        {251, 103, 0x00FF00}, {258, 103, 0xFF0000}, {255, 100, 0x0000FF},
        {255, 108, 0x0000FF}, {251, 106, 0x00FF00}, {258, 106, 0xFF0000},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ScreenPixel(root, k.x, k.y) & 0xFFFFFF, k.expected) << k.x << "," << k.y;
    // The opacity is read where the picture is drawn.
    EXPECT_TRUE(image->TestOpacity(C2iVector(7, 3), 255));
    EXPECT_FALSE(image->TestOpacity(C2iVector(5, 0), 0));
    EXPECT_FALSE(image->TestOpacity(C2iVector(5, 8), 0));

    // Twice the size across when only the width is fitted.
    image->SetImFitV(0, 0);
    image->SetLocation(CiRect(100, 250, 140, 290), 1);
    EXPECT_EQ(ScreenPixel(root, 251, 118) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ScreenPixel(root, 288, 118) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ScreenPixel(root, 270, 122) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ElementsTest, OpacityTestsThePicturesAlphaWithFullOpacityAtTheTop)
{
    auto* picture = NewImage(4, 1);
    const uint32_t alphas[] = {191, 192, 254, 255};
    {
        CImNavigator nav(picture, nullptr, 1);
        for (int i = 0; i < 4; ++i)
            nav.View().Words(0)[i] = (alphas[i] << 24) | 0x123456;
    }
    CImElement element(CiRect(0, 0, 1, 4));
    element.SetImage(picture, 0, 1, 0, 0, 0);
    struct Case {
        long x;
        long threshold;
        bool expected;
    } cases[] = {
        {0, 191, false}, // a button needs more than 191
        {1, 191, true},
        {2, 255, false}, // 255 asks for full opacity
        {3, 255, true},
        {3, 127, true},
        {5, 0, false},   // outside the picture
        {-1, 0, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(element.TestOpacity(C2iVector(k.x, 0), k.threshold), k.expected) << k.x << " " << k.threshold;
}

TEST_F(ElementsTest, RoomsLeaveTheCurrentChildAndEnterTheNamedOne)
{
    CRoomElement room(CiRect(0, 0, 100, 100), 1, 1, 0, "map room");
    auto* in = new CElement(CiRect(0, 0, 100, 100), 0, 1, 0, "in room");
    auto* sort = new CElement(CiRect(0, 0, 100, 100), 0, 1, 0, "seq room");
    room.AddDescendent(in, 1);
    room.AddDescendent(sort, 2);
    static std::vector<std::string> log;
    log.clear();
    auto enter = [](CRoomElement*, CElement* child, CCFEntryParms&) -> long {
        log.push_back(std::string("enter ") + child->Name() + (child->Shown() ? " shown" : " hidden"));
        return 0;
    };
    auto leave = [](CRoomElement*, CElement* child, CCFEntryParms&) -> long {
        log.push_back(std::string("leave ") + child->Name() + (child->Shown() ? " shown" : " hidden"));
        return 0;
    };
    for (CElement* r : {static_cast<CElement*>(in), static_cast<CElement*>(sort)}) {
        EXPECT_EQ(room.SetEnterProc(r, enter), 0);
        EXPECT_EQ(room.SetLeaveProc(r, leave), 0);
    }
    CCFEntryParms a, b;
    EXPECT_EQ(room.EnterByName("in room", a, b), 0);
    EXPECT_EQ(room.EnterByName("seq room", a, b), 0);
    EXPECT_EQ(room.CurrentChild(), sort);
    EXPECT_FALSE(in->Shown());
    EXPECT_EQ(room.EnterByName("out room", a, b), 14);
    EXPECT_EQ(log, (std::vector<std::string>{"enter in room shown", "leave in room shown", "enter seq room shown"}));
    CElement stranger(CiRect(0, 0, 1, 1));
    EXPECT_EQ(room.SetEnterProc(&stranger, enter), 14);
    room.DestroyDescendent(sort, 1, 0);
    EXPECT_EQ(room.CurrentChild(), nullptr);
}

TEST_F(ElementsTest, DragsTellTheStartToAllAndTheDropToTheElementUnderThePoint)
{
    CHoCanvas* c = MakeCanvas();
    CElement* root = c->Root();
    static std::vector<std::string> drops;
    drops.clear();
    auto custom = [](CElement* e, CElement** hit, const C2iVector& p, CCFEntryParms* parms) -> long {
        auto* drag = static_cast<CElDragRecord*>(parms);
        drops.push_back(std::string(e->Name()) + " " + std::to_string(drag->Phase()));
        if (drag->Phase() == CElDragRecord::kPhaseDrop && e->LocalLocation().InOpenR(p)) {
            drag->Item(0)->accepted = 1;
            *hit = e;
        }
        return 0;
    };
    CElement* panel = root->FindByPathName("panel");
    CElement* back = root->FindByPathName("back");
    CElement* button = root->FindByPathName("deep button");
    panel->SetCustomProc(custom);
    back->SetCustomProc(custom);
    CElDragRecord drag(CElDragRecord::kPebbles, button, root->FindByPathName("row"));
    drag.AddItem(button, root->FindByPathName("row"));
    ASSERT_TRUE(drag.IsValid());
    EXPECT_EQ(drag.Kind(), 0x70656262ul);
    drag.Start(root);
    EXPECT_EQ(drops, (std::vector<std::string>{"back 0", "panel 0"}));
    drag.MoveBy(C2iVector(5, 0));
    EXPECT_EQ(button->Location().left, 15);
    drops.clear();
    EXPECT_EQ(drag.Drop(root, C2iVector(100, 100)), panel);
    EXPECT_EQ(drops, (std::vector<std::string>{"panel 2"}));
    EXPECT_EQ(button->Location().left, 15);  // accepted: it stays where it was dropped

    CElDragRecord refused(CElDragRecord::kPebbles, button, root->FindByPathName("row"));
    refused.AddItem(button, root->FindByPathName("row"));
    refused.MoveBy(C2iVector(20, 0));
    panel->SetCustomProc(nullptr);
    back->SetCustomProc(nullptr);
    EXPECT_EQ(refused.Drop(root, C2iVector(100, 100)), nullptr);
    EXPECT_EQ(button->Location().left, 15);  // nobody took it: it goes back
}

TEST_F(ElementsTest, HidersShowAgainOnlyWhatTheyHid)
{
    CElement root(CiRect(0, 0, 10, 10));
    auto* a = new CElement(CiRect(0, 0, 1, 1), 1);
    auto* b = new CElement(CiRect(0, 0, 1, 1), 0);
    root.AddDescendent(a, 0);
    root.AddDescendent(b, 0);
    {
        CElHider hider(a);
        hider.Add(b);
        hider.Add(nullptr);
        EXPECT_EQ(hider.Count(), 1);
        EXPECT_FALSE(a->Shown());
    }
    EXPECT_TRUE(a->Shown());
    EXPECT_FALSE(b->Shown());
}

}  // namespace
}  // namespace orvane::test
