#include "rooms/MapRoom.h"

#include "../document/DocumentTestSupport.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/PebbleCreation.h"
#include "document/CPebbleInfo.h"
#include "document/CNanoFilmstrip.h"
#include "playback/CAnimMgr.h"
#include "playback/CFontScanner.h"
#include "playback/CImTransMgr.h"
#include "playback/CPlaybackShortcuts.h"
#include "playback/CRandSeed.h"
#include "rooms/CRoomData.h"
#include "rooms/DroppedFiles.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/EditDialogState.h"
#include "menus/CMainMenu.h"
#include "menus/GlobalMenus.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <imaging/CImage.h>

#include <frame/OmbrixDroppedFiles.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A blank cell's colour while the cells' background is not loaded.
constexpr uint32_t kUnloadedBlank = 0xFF3F3F3Fu;

std::vector<std::string> gCalls;

template <long Room> long FakeEnter(CRoomElement*, CElement*, CCFEntryParms&)
{
    gCalls.push_back("enter " + std::string(RoomElementName(Room)));
    return 0;
}
template <long Room> long FakeLeave(CRoomElement*, CElement*, CCFEntryParms&)
{
    gCalls.push_back("leave " + std::string(RoomElementName(Room)));
    return 0;
}

// A key with Control held, as the element layer hands it on.
class CtrlKey : public CReceiverData {
public:
    CtrlKey(char c, bool shift = false) : c(static_cast<unsigned char>(c)), shift(shift) {}
    unsigned long CharCode() const override { return c; }
    bool ControlWasDown() const override { return true; }
    bool ShiftWasDown() const override { return shift; }

private:
    unsigned long c;
    bool shift;
};

class PlainKey : public CReceiverData {
public:
    explicit PlainKey(char c) : c(static_cast<unsigned char>(c)) {}
    unsigned long CharCode() const override { return c; }

private:
    unsigned long c;
};

// The room system on the program's main canvas, as a run builds it, with
// stand-in procedures for the rooms that are asked for.
class RoomSystem : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(640, 480);
        Win32SetDialogScript(&Answer, this);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        gCalls.clear();
        RoomServices() = CRoomServices();
        EditDialogState = kEditDialogNone;
    }
    void TearDown() override
    {
        TakeDownRoomSystem();
        EditDialogState = kEditDialogNone;
        if (app)
            app->ReleaseCodeFragments();
        DocumentTest::TearDown();
        Win32SetDesktopSize(0, 0);
    }
    // Stand-ins for the rooms that are built.
    void WithRooms(bool in, bool sort, bool edit, bool out)
    {
        CRoomServices& s = RoomServices();
        if (in)
            s.rooms[kRoomIn] = {&FakeEnter<kRoomIn>, &FakeLeave<kRoomIn>};
        if (sort)
            s.rooms[kRoomSort] = {&FakeEnter<kRoomSort>, &FakeLeave<kRoomSort>};
        if (edit)
            s.rooms[kRoomEdit] = {&FakeEnter<kRoomEdit>, &FakeLeave<kRoomEdit>};
        if (out)
            s.rooms[kRoomOut] = {&FakeEnter<kRoomOut>, &FakeLeave<kRoomOut>};
    }
    void Build()
    {
        ASSERT_EQ(BuildRoomSystem(), 0);
        ASSERT_NE(GetMapRoom(), nullptr);
    }
    // Runs what waits in the queue; the results of the switches run.
    std::vector<long> RunQueue()
    {
        std::vector<long> results;
        while (!app->AsySysQ().Empty()) {
            const long pending = PendingRoomSwitch();
            app->ProcessASQOne();
            if (pending != kRoomNone)
                results.push_back(CurrentRoomIndex());
        }
        return results;
    }
    long LabelImage(long n) { return dynamic_cast<CImElement*>(GetRoomLabel(n))->ImageIndex(); }
    size_t Queued() { return app->AsySysQ().Count(); }

    // The program's rooms come back after the test: the tests after it in
    // the same program start as the program does.
    KeptAsFound<CRoomServices> keptRooms{RoomServices()};
};

TEST_F(RoomSystem, ComesUpWithTheSharedObjectsAndGoesDownWithoutThem)
{
    Build();
    // The labels carry their rooms; the managers and the shared objects stand.
    for (long n = 1; n <= 4; ++n) {
        ASSERT_NE(GetRoomLabel(n), nullptr);
        EXPECT_EQ(GetRoomLabel(n)->UserData(0), n - 1);
        EXPECT_NE(GetRoomElement(n - 1), nullptr);
    }
    EXPECT_NE(GetTopBorder(), nullptr);
    EXPECT_NE(GetFontScanner(), nullptr);
    EXPECT_NE(GetTransMgr(), nullptr);
    EXPECT_NE(GetAnimMgr(), nullptr);
    EXPECT_NE(PopUpMenuEnv(), nullptr);
    ASSERT_NE(GetNanoFilmstrip(), nullptr);
    ASSERT_NE(GetRoomData(), nullptr);
    EXPECT_TRUE(GetRoomData()->IsValid());
    EXPECT_NE(GetPebbleSysOps(), nullptr);
    EXPECT_NE(GetDesktop(), nullptr);
    EXPECT_NE(GetPrintPreview(), nullptr);
    EXPECT_NE(GetPlaybackShortcuts(), nullptr);
    EXPECT_NE(GetWinTemplateFolders(), nullptr);
    ASSERT_NE(SharedPebbleContainer(), nullptr);
    EXPECT_EQ(SharedPebbleContainer()->Parent(), GetPebbleHolder());
    // Blank cells take the colour of the cells' background while it is loaded.
    ASSERT_NE(SlideCellBackground(), nullptr);
    {
        CImNavigator navigator(SlideCellBackground(), nullptr, 1, 0, nullptr);
        ASSERT_TRUE(navigator.IsValid());
        const uint32_t background = navigator.View().Words(0)[0];
        ASSERT_NE(background, kUnloadedBlank) << "the resources' background is not the unloaded colour";
        EXPECT_EQ(SlideBlankColour().Get(), background);
    }
    // No room shows until the deferred switch; the in room is not built, so
    // it is refused and the map room stays as it is.
    EXPECT_EQ(CurrentRoomIndex(), kRoomNone);
    EXPECT_EQ(PendingRoomSwitch(), kRoomIn);
    EXPECT_EQ(SwitchRoomNow(), kRoomNotBuilt);
    EXPECT_EQ(CurrentRoomIndex(), kRoomNone);
    for (long n = 1; n <= 4; ++n)
        EXPECT_EQ(LabelImage(n), 0);
    app->AsySysQ().RemoveAll();
    // Its label only beeps.
    CElement* hit = nullptr;
    const unsigned long beeps = Win32BeepCount();
    RoomLabelButtonProc(GetRoomLabel(1), &hit, C2iVector(5, 5), nullptr);
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    EXPECT_EQ(Queued(), 0u);

    TakeDownRoomSystem();
    EXPECT_EQ(GetMapRoom(), nullptr);
    EXPECT_EQ(GetRoomData(), nullptr);
    EXPECT_EQ(GetNanoFilmstrip(), nullptr);
    EXPECT_EQ(GetTransMgr(), nullptr);
    EXPECT_EQ(GetAnimMgr(), nullptr);
    EXPECT_EQ(GetFontScanner(), nullptr);
    EXPECT_EQ(GetPebbleSysOps(), nullptr);
    EXPECT_EQ(SharedPebbleContainer(), nullptr);
    EXPECT_EQ(GetPlaybackShortcuts(), nullptr);
    EXPECT_EQ(PopUpMenuEnv(), nullptr);
    // The background went with the strip, and its colour with it.
    EXPECT_EQ(SlideCellBackground(), nullptr);
    EXPECT_EQ(SlideBlankColour().Get(), kUnloadedBlank);
    // The map room's state was saved on the way down.
    CStack saved;
    EXPECT_EQ(saved.LoadFromAtom(nullptr, kMapRoomStateAtom, kMapRoomStateType), 0);
}

TEST_F(RoomSystem, SwitchesAreDeferredAndTheLastTargetWins)
{
    WithRooms(true, true, true, true);
    Build();
    EXPECT_EQ(RunQueue(), std::vector<long>{kRoomIn});
    EXPECT_EQ(gCalls, std::vector<std::string>{"enter in room"});
    EXPECT_EQ(LabelImage(1), 1);

    // The room shown already: nothing is posted.
    EXPECT_EQ(SwitchToRoom(kRoomIn), 0);
    EXPECT_EQ(Queued(), 0u);
    // Two asks before the loop runs: one switch, to the second.
    SwitchToRoom(kRoomOut);
    SwitchToRoom(kRoomEdit);
    EXPECT_EQ(Queued(), 1u);
    gCalls.clear();
    EXPECT_EQ(RunQueue(), std::vector<long>{kRoomEdit});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"leave in room", "enter animate room"}));
    EXPECT_EQ(LabelImage(1), 0);
    EXPECT_EQ(LabelImage(3), 1);
}

TEST_F(RoomSystem, TheSmallFilmstripFollowsTheRoomsAndARoomNotBuiltIsRefused)
{
    WithRooms(true, true, true, false);
    Build();
    RunQueue();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    ASSERT_NE(show, nullptr);
    CElement* strips = show->StripsElement();
    ASSERT_NE(strips, nullptr);
    // The undo record goes with every switch.
    CUndoData& undo = app->UndoData();
    struct Case {
        long target;
        long shown;
        CElement* parent;
        bool stripsShown;
    } cases[] = {
        {kRoomSort, kRoomSort, GetRoomElement(kRoomSort), true},
        {kRoomEdit, kRoomEdit, GetRoomElement(kRoomEdit), true},
        {kRoomIn, kRoomIn, GetMapRoom(), false},
        {kRoomOut, kRoomIn, GetMapRoom(), false},  // not built: refused, nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        RecordUndoAction(undo, "", 5, [](CUndoData*) {}, nullptr, 0);
        SwitchToRoom(c.target);
        RunQueue();
        EXPECT_EQ(CurrentRoomIndex(), c.shown);
        EXPECT_EQ(strips->Parent(), c.parent);
        EXPECT_EQ(strips->Shown(), c.stripsShown);
        EXPECT_EQ(undo.type, c.target == kRoomOut ? 5 : CUndoData::kRoomSwitch);
        for (long i = 0; i < kRoomCount; ++i)
            EXPECT_EQ(GetRoomElement(i)->Shown(), i == c.shown) << i;
        for (long n = 1; n <= 4; ++n)
            EXPECT_EQ(LabelImage(n), n == c.shown + 1 ? 1 : 0) << n;
    }
}

TEST_F(RoomSystem, LabelsLightUnderThePointerAndRefuseWhileADialogIsOpen)
{
    WithRooms(true, true, false, false);
    Build();
    RunQueue();
    CElement* sortLabel = GetRoomLabel(2);
    CElement* inLabel = GetRoomLabel(1);
    const C2iVector inside(10, 10), outside(-5, 10);
    RoomLabelPointerProc(sortLabel, inside);
    EXPECT_EQ(LabelImage(2), 2);
    RoomLabelPointerProc(inLabel, inside);
    EXPECT_EQ(LabelImage(1), 1) << "the current room's label keeps its look";
    RoomLabelPointerProc(sortLabel, outside);
    EXPECT_EQ(LabelImage(2), 0);

    EditDialogState = kEditDialogSound;
    RoomLabelPointerProc(sortLabel, inside);
    EXPECT_EQ(LabelImage(2), 0);
    CElement* hit = nullptr;
    const unsigned long beeps = Win32BeepCount();
    RoomLabelButtonProc(sortLabel, &hit, inside, nullptr);
    EXPECT_EQ(hit, sortLabel);
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    EXPECT_EQ(Queued(), 0u);
    EditDialogState = kEditDialogNone;
    RoomLabelButtonProc(sortLabel, &hit, inside, nullptr);
    EXPECT_EQ(RunQueue(), std::vector<long>{kRoomSort});
}

TEST_F(RoomSystem, TheCreditsAreBuiltWhenOpenedAndGoneWhenClosed)
{
    Build();
    CElement* panel = CElSystem::Get().FindByName("significantOthers");
    CElement* backdrop = CElSystem::Get().FindByName("sigBackDrop");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(backdrop, nullptr);
    app->AsySysQ().RemoveAll();
    EXPECT_EQ(panel->DescendentCount(), 0);
    CElement* hit = nullptr;
    LogoButtonProc(CElSystem::Get().FindByName("kelo logo"), &hit, C2iVector(1, 1), nullptr);
    ASSERT_GT(panel->DescendentCount(), 0);
    EXPECT_TRUE(panel->Shown());
    EXPECT_TRUE(backdrop->Shown());
    CElement* crew = panel->FindByPathName("basicCrew");
    ASSERT_NE(crew, nullptr);
    EXPECT_FALSE(crew->Shown());
    PlainKey c('c');
    CreditsKeyProc(panel, &hit, &c);
    EXPECT_TRUE(crew->Shown());
    EXPECT_EQ(Queued(), 0u);
    PlainKey other('x');
    hit = nullptr;
    CreditsKeyProc(panel, &hit, &other);
    EXPECT_EQ(hit, panel);
    RunQueue();
    EXPECT_FALSE(panel->Shown());
    EXPECT_FALSE(backdrop->Shown());
    EXPECT_EQ(panel->DescendentCount(), 0);
    // Ctrl+M opens it again, built afresh.
    CtrlKey m('m');
    MapRoomKeyProc(GetMapRoom(), &hit, &m);
    EXPECT_GT(panel->DescendentCount(), 0);
    EXPECT_TRUE(panel->Shown());
}

TEST_F(RoomSystem, TheShowKeysBeepOnAnEmptyShowAndNewLeavesTheOutRoom)
{
    WithRooms(true, true, true, true);
    Build();
    RunQueue();
    struct Case {
        char key;
        bool taken;
        bool beeps;
    } cases[] = {{'s', true, true}, {'P', true, true}, {'n', false, false}, {'b', false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CElement* hit = nullptr;
        const unsigned long beeps = Win32BeepCount();
        CtrlKey key(c.key);
        MapRoomKeyProc(GetMapRoom(), &hit, &key);
        EXPECT_EQ(hit != nullptr, c.taken);
        EXPECT_EQ(Win32BeepCount() - beeps, c.beeps ? 1u : 0u);
    }
    // Without Control a letter is the rooms' own.
    CElement* hit = nullptr;
    PlainKey s('s');
    MapRoomKeyProc(GetMapRoom(), &hit, &s);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(Queued(), 0u) << "a new show in the in room stays there";

    SwitchToRoom(kRoomOut);
    RunQueue();
    CtrlKey n('N');
    MapRoomKeyProc(GetMapRoom(), &hit, &n);
    EXPECT_EQ(RunQueue(), std::vector<long>{kRoomIn});
}

TEST_F(RoomSystem, TheSavedStateBringsThePebblesBackAndAlwaysTheInRoom)
{
    Build();
    app->AsySysQ().RemoveAll();
    CDesktop* desktop = GetDesktop();
    ASSERT_NE(desktop, nullptr);
    CElement* pebble = nullptr;
    const auto path = dir.Path() / "a.bmp";
    WritePicture(path, 40, 30);
    ASSERT_EQ(CreatePebble(pebble, SharedPebbleContainer(), LinkTo(path), 0.05f, 1, 0), 0);
    ASSERT_EQ(SharedPebbleContainer()->DescendentCount(), 1);

    struct Case {
        const char* version;
        long room;
        long pebbles;
    } cases[] = {
        {kMapRoomStateVersion, kRoomOut, 1},  // the out room is not where the program starts
        {"version 0.18", kRoomIn, 0},         // another version is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CStack stack;
        ASSERT_EQ(WriteMapRoomState(stack, desktop, c.room), 0);
        if (std::string(c.version) != kMapRoomStateVersion) {
            char field[kStateVersionBytes] = {};
            ASSERT_EQ(stack.Pop(field, sizeof field), 0);
            std::snprintf(field, sizeof field, "%s", c.version);
            ASSERT_EQ(stack.Push(field, sizeof field), 0);
        }
        ASSERT_EQ(stack.SaveToAtom(nullptr, kMapRoomStateAtom, kMapRoomStateType), 0);
        desktop->DeleteAll();
        ASSERT_EQ(SharedPebbleContainer()->DescendentCount(), 0);
        long room = -1;
        EXPECT_EQ(LoadMapRoomState(room, nullptr), 0);
        EXPECT_EQ(room, kRoomIn);
        EXPECT_EQ(SharedPebbleContainer()->DescendentCount(), c.pebbles);
    }
    // Nothing saved at all: nothing loaded, no error.
    ASSERT_EQ(app->PersRemove(kMapRoomStateType, kMapRoomStateAtom), 0);
    long room = -1;
    EXPECT_EQ(LoadMapRoomState(room, nullptr), 0);
    EXPECT_EQ(room, kRoomIn);
}

TEST_F(RoomSystem, TheContainerIsParkedOnceAndUnparkedOnlyFromTheHolder)
{
    WithRooms(true, true, false, false);
    Build();
    CTxElement* container = SharedPebbleContainer();
    CTxElement* holder = GetPebbleHolder();
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->Parent(), holder);
    // A room takes it and shows it.
    EXPECT_EQ(UnparkPebbleContainer(), container);
    EXPECT_EQ(container->Parent(), nullptr);
    EXPECT_TRUE(container->Shown());
    CElement* sort = GetRoomElement(kRoomSort);
    ASSERT_EQ(sort->AddDescendent(container, 10), 0);
    // Not in the holder: unparking leaves it where it is.
    EXPECT_EQ(UnparkPebbleContainer(), container);
    EXPECT_EQ(container->Parent(), sort);
    // Leaving the room parks it, out of the room; a second park changes nothing.
    ParkPebbleContainer();
    EXPECT_EQ(container->Parent(), holder);
    EXPECT_FALSE(container->Shown());
    ParkPebbleContainer();
    EXPECT_EQ(container->Parent(), holder);
    EXPECT_EQ(holder->DescendentCount(), 1);
    // Taken out by a room that went down: the room data parks it at its end.
    UnparkPebbleContainer();
    TakeDownRoomSystem();
    EXPECT_EQ(SharedPebbleContainer(), nullptr);
}

TEST_F(RoomSystem, TheMainMenuOpensFromTheNameAndEveryMenuClosesOnASwitch)
{
    WithRooms(true, true, false, false);
    Build();
    RunQueue();
    // The in room makes the menus when it is built.
    ASSERT_EQ(CreateMainMenus(app->MainCanvas()->Root()), 0);
    ASSERT_NE(GetMainMenu(), nullptr);
    auto* name = dynamic_cast<CImElement*>(CElSystem::Get().FindByName("applicationName"));
    ASSERT_NE(name, nullptr);
    CElement* hit = nullptr;
    GetMainMenu()->openedFromAppNameMenu = 0;
    ApplicationNameButtonProc(name, &hit, C2iVector(3, 3), nullptr);
    EXPECT_EQ(hit, name);
    EXPECT_EQ(GetMainMenu()->openedFromAppNameMenu, 1);
    EXPECT_TRUE(IsMainMenuShowing());
    // The name stays lit while its menu shows.
    ApplicationNamePointerProc(name, C2iVector(3, 3));
    EXPECT_EQ(name->ImageIndex(), 1);
    ApplicationNamePointerProc(name, C2iVector(-3, 3));
    EXPECT_EQ(name->ImageIndex(), 1);
    // A switch closes it; the name goes dark once the pointer moves.
    SwitchToRoom(kRoomSort);
    RunQueue();
    EXPECT_FALSE(IsMainMenuShowing());
    ApplicationNamePointerProc(name, C2iVector(-3, 3));
    EXPECT_EQ(name->ImageIndex(), 0);
}

TEST(ScratchFiles, GoToTheTemporaryFolderAboveTwoMegabytesAndNeedTwentyBesideTheProgram)
{
    struct Case {
        unsigned long long free;
        bool temporary;
        bool enoughBeside;
    } cases[] = {
        {0, false, false},
        {2097152, false, false},  // exactly 2 MB: beside the program
        {2097153, true, false},
        {20971519, true, false},
        {20971520, true, true},  // exactly 20 MB is enough
        {1ull << 40, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScratchInTemporaryFolder(c.free), c.temporary) << c.free;
        EXPECT_EQ(EnoughApplicationSpace(c.free), c.enoughBeside) << c.free;
    }
}

TEST_F(RoomSystem, DroppedPicturesBecomePebblesOnceTheirGroupIsComplete)
{
    WithRooms(true, true, false, false);
    Build();
    RunQueue();
    SwitchToRoom(kRoomSort);
    RunQueue();
    ResetDroppedGroup();
    CTxElement* container = SharedPebbleContainer();
    // Three pictures handed over one at a time by a reader of the library.
    std::vector<CFileSp> files;
    for (int i = 0; i < 3; ++i) {
        const auto path = dir.Path() / ("p" + std::to_string(i) + ".bmp");
        WritePicture(path, 400, 300);
        files.push_back(SpecOf(path));
    }
    sGroupOfFilesDrop* group = GetInfoForLastDroppedGroupOfFiles();
    group->groupUnderWay = 1;
    group->total = 3;
    const unsigned long links = TableCount();
    EXPECT_EQ(OnDroppedFile(&files[0], 0, 1, 0), 0);
    EXPECT_EQ(OnDroppedFile(&files[1], 0, 1, 0), 0);
    EXPECT_EQ(container->DescendentCount(), 0) << "no pebble before the group is complete";
    EXPECT_EQ(TableCount(), links + 2);
    // A file that cannot be added stops the drop; the group stays open.
    CFileSp gone = SpecOf(dir.Path() / "no such folder");
    EXPECT_NE(OnDroppedFile(&gone, 1, 1, 0), 0);
    EXPECT_TRUE(DroppedGroupOpen());
    EXPECT_EQ(DroppedGroupCount(), 2);
    EXPECT_EQ(OnDroppedFile(&files[2], 0, 1, 0), 0);
    EXPECT_FALSE(DroppedGroupOpen());
    EXPECT_EQ(group->total, 0);
    ASSERT_EQ(container->DescendentCount(), 3);
    // Gathered and selected; three small pebbles already fit a diagonal of
    // 256 pixels, so they keep their size.
    for (long i = 0; i < 3; ++i) {
        CElement* pebble = container->Descendent(i);
        EXPECT_EQ(pebble->State0(), 1) << i;
        ASSERT_NE(GetPebbleInfo(pebble), nullptr);
        EXPECT_EQ(GetPebbleInfo(pebble)->scale, 1.0f) << i;
    }
    // Dropped on the window: the in room shows them.
    EXPECT_EQ(RunQueue(), std::vector<long>{kRoomIn});

    // A show named on the command line is opened once the program runs.
    CFileSp show = SpecOf(dir.Path() / "trip.shw");
    EXPECT_EQ(OnDroppedFile(&show, 0, 1, kCommandLineDrop), 0);
    EXPECT_EQ(Queued(), 1u);
    app->AsySysQ().RemoveAll();
}

// A dropped group is gathered on a spiral and shrunk, never grown, until
// it fits a diagonal of 256 pixels, wherever the program's generator puts
// its spot.
TEST_F(RoomSystem, ADroppedGroupIsShrunkToFitADiagonalOf256Pixels)
{
    WithRooms(true, true, false, false);
    Build();
    RunQueue();
    SwitchToRoom(kRoomSort);
    RunQueue();
    CTxElement* container = SharedPebbleContainer();
    ASSERT_NE(container, nullptr);
    struct Case {
        int pictures;
        unsigned long seed;
        bool shrunk;
    } cases[] = {{3, 1, false}, {3, 99, false}, {80, 1, true}, {80, 99, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.pictures) + " pictures, seed " + std::to_string(c.seed);
        ProgramRandSeed().SetSeed(c.seed);
        ResetDroppedGroup();
        CPebbleNet(container, 1.0f, 1.0f).DeleteAll();
        sGroupOfFilesDrop* group = GetInfoForLastDroppedGroupOfFiles();
        group->groupUnderWay = 1;
        group->total = c.pictures;
        for (int i = 0; i < c.pictures; ++i) {
            const auto path = dir.Path() / ("g" + std::to_string(c.seed) + "-" + std::to_string(i) + ".bmp");
            WritePicture(path, 40, 30);
            CFileSp file = SpecOf(path);
            ASSERT_EQ(OnDroppedFile(&file, 0, 1, 0), 0) << what;
        }
        ASSERT_EQ(container->DescendentCount(), c.pictures) << what;
        CiRect bounds = container->Descendent(0)->Location();
        for (long i = 0; i < container->DescendentCount(); ++i) {
            CElement* pebble = container->Descendent(i);
            ASSERT_NE(GetPebbleInfo(pebble), nullptr) << what;
            EXPECT_EQ(GetPebbleInfo(pebble)->scale < 1.0f, c.shrunk) << what << ", pebble " << i;
            EXPECT_LE(GetPebbleInfo(pebble)->scale, 1.0f) << what << ", pebble " << i;
            const CiRect& at = pebble->Location();
            bounds.top = std::min(bounds.top, at.top);
            bounds.left = std::min(bounds.left, at.left);
            bounds.bottom = std::max(bounds.bottom, at.bottom);
            bounds.right = std::max(bounds.right, at.right);
        }
        const double diagonal = std::hypot(double(bounds.Width()), double(bounds.Height()));
        EXPECT_LE(diagonal, 256.0 + 8.0) << what;
        if (c.shrunk) {
            EXPECT_GE(diagonal, 256.0 * 0.75) << what;
        }
        app->AsySysQ().RemoveAll();
    }
}

TEST_F(RoomSystem, QuittingIsRefusedWhileAnEditDialogIsOpenAndAsksOnlyForAChangedShow)
{
    Build();
    app->AsySysQ().RemoveAll();
    struct Case {
        long dialog;
        bool modified;
        bool pictures;
        bool stops;
        bool asks;
    } cases[] = {
        {kEditDialogTextFx, false, false, false, false},
        {kEditDialogNone, true, false, true, false},  // changed, but no pictures
        {kEditDialogNone, false, true, true, false},  // pictures, unchanged
        {kEditDialogNone, true, true, false, true},   // asked, and not answered: kept
    };
    CNanoFilmstrip* show = GetNanoFilmstrip();
    const auto path = dir.Path() / "a.bmp";
    WritePicture(path, 40, 30);
    CImLink* link = LinkTo(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog * 10 + c.modified * 2 + c.pictures);
        EditDialogState = c.dialog;
        show->ClearSequence();
        if (c.pictures)
            (*show->Sequence())[0]->SetPicture(link, nullptr);
        show->modified = c.modified;
        app->nestedLimit = 50;
        const unsigned long beeps = Win32BeepCount();
        EXPECT_EQ(app->MayStop(), c.stops);
        EXPECT_EQ(Win32BeepCount() - beeps, c.dialog ? 1u : 0u);
        // A question nobody answers keeps the program and the changed show.
        EXPECT_EQ(show->modified, c.modified);
    }
    EditDialogState = kEditDialogNone;
    show->ClearSequence();
    show->modified = false;
}

}  // namespace
}  // namespace orvane::test
