// The sort room on the program's main canvas (1024 x 768), as a run builds
// it from the program's resources, entered through the map room.
#include "rooms/SortRoom.h"

#include "../document/DocumentTestSupport.h"
#include "RoomTreeSupport.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/CSortRoomLeftPanel.h"
#include "arrange/CSortRoomRightPanel.h"
#include "arrange/PebbleCreation.h"
#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "rooms/CRoomData.h"
#include "rooms/MapRoom.h"
#include "rooms/PebblePress.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/EditDialogState.h"
#include "widgets/CPopUpName.h"

#include <elements/CElDragRecord.h>
#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CStack.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraByteOrder.h>

#include <win32/Win32Input.h>
#include <win32/Win32Time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

long QuietEnter(CRoomElement*, CElement* room, CCFEntryParms&)
{
    room->Show(1);
    return 0;
}
long QuietLeave(CRoomElement*, CElement*, CCFEntryParms&) { return 0; }

class SortRoomTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(1024, 768);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        // The sort room as the program installs it, and a room to leave it for.
        RoomServices() = CRoomServices();
        InstallSortRoom();
        RoomServices().rooms[kRoomEdit] = {&QuietEnter, &QuietLeave};
        EditDialogState = kEditDialogNone;
        Win32SetInputHook(&Hook, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        Win32UseSystemClock();
        TakeDownRoomSystem();
        EditDialogState = kEditDialogNone;
        if (app)
            app->ReleaseCodeFragments();
        DocumentTest::TearDown();
        Win32SetDesktopSize(0, 0);
    }

    // The room system up and the sort room entered.
    void Enter()
    {
        ASSERT_EQ(BuildRoomSystem(), 0);
        RunQueue();
        ASSERT_EQ(SwitchToRoom(kRoomSort), 0);
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomSort);
        room = GetSortRoomElement();
        ASSERT_NE(room, nullptr);
        container = SharedPebbleContainer();
        ASSERT_NE(container, nullptr);
        ops = GetPebbleSysOps();
        ASSERT_NE(ops, nullptr);
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
    }
    void RunQueue()
    {
        while (!app->AsySysQ().Empty())
            app->ProcessASQOne();
    }
    void SwitchAndRun(long index)
    {
        SwitchToRoom(index);
        RunQueue();
    }
    CElement* MainRoot() const { return app->MainCanvas()->Root(); }

    // A picture pebble named after its file, with its top-left at (x, y)
    // of the container.
    CImElement* Pebble(const std::string& name, long x, long y, int width = 40, int height = 30)
    {
        const auto path = dir.Path() / (name + ".bmp");
        WritePicture(path, width, height);
        CImLink* link = LinkTo(path);
        CElement* made = nullptr;
        EXPECT_EQ(CreatePebble(made, container, link, kNewPebbleSize, CPebbleInfo::kPicture, 0), 0) << name;
        auto* pebble = dynamic_cast<CImElement*>(made);
        if (!pebble)
            return nullptr;
        const float w = float(container->Location().Width()), h = float(container->Location().Height());
        EXPECT_EQ(SetPebbleAnchor(pebble, float(x) / w, float(y) / h, 0, 0, 0), 0);
        return pebble;
    }
    // Picture slides 0 .. n - 1 of one picture.
    void PictureSlides(unsigned long n)
    {
        const auto path = dir.Path() / "slide.bmp";
        WritePicture(path, 32, 24);
        CImLink* link = LinkTo(path);
        for (unsigned long i = 0; i < n; ++i)
            (*show->Sequence())[i]->SetPicture(link, nullptr);
        show->UpdateThumbnails(0);
    }

    // A key event as the element layer hands it on: a key-down carries the
    // virtual key, a character message the character, in both words.
    CElement* Key(UINT message, WPARAM value)
    {
        CPlatformData data(nullptr, message, value, 0, 0);
        data.SetMessage0(value);
        data.SetMessage1(value);
        return CElSystem::Get().Key(MainRoot(), &data);
    }
    CElement* Char(char c) { return Key(WM_CHAR, WPARAM(static_cast<unsigned char>(c))); }
    // A key held down around a call, as a person holds a modifier.
    void Holding(int vk, const std::function<void()>& what)
    {
        Win32InjectKey(vk, TRUE);
        what();
        Win32InjectKey(vk, FALSE);
    }

    std::vector<std::string> Names(const std::vector<CImElement*>& pebbles)
    {
        std::vector<std::pair<long, std::string>> at;
        for (CImElement* p : pebbles) {
            CPebbleInfo* info = ValidPebbleInfo(p);
            at.emplace_back(p->Location().left + 10000 * (p->Location().top / 40), info && info->link ? info->link->ImageName() : "");
        }
        std::sort(at.begin(), at.end());
        std::vector<std::string> names;
        for (auto& [where, name] : at)
            names.push_back(name);
        return names;
    }

    // The input hook: called each time the program polls.
    static void Hook(void* self) { static_cast<SortRoomTest*>(self)->OnPoll(); }
    void OnPoll()
    {
        if (onPoll)
            onPoll();
    }
    std::function<void()> onPoll;

    CElement* room = nullptr;
    CTxElement* container = nullptr;
    CPebbleSysOps* ops = nullptr;
    CNanoFilmstrip* show = nullptr;
    // The program's rooms come back after the test: the tests after it in
    // the same program start as the program does.
    KeptAsFound<CRoomServices> keptRooms{RoomServices()};
};

TEST_F(SortRoomTest, IsBuiltOnItsFirstEntryWithEveryPartOnScreen)
{
    ASSERT_EQ(BuildRoomSystem(), 0);
    RunQueue();
    EXPECT_FALSE(SortRoomBuilt());
    EXPECT_EQ(GetFilmstrip(), nullptr);
    SwitchAndRun(kRoomSort);
    ASSERT_TRUE(SortRoomBuilt());
    room = GetSortRoomElement();
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->Visible());
    EXPECT_EQ(dynamic_cast<CImElement*>(GetRoomLabel(2))->ImageIndex(), 1);

    // The big strip with its cells for a 1024-pixel console, in the room
    // with the small one.
    CFilmstrip* big = GetFilmstrip();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->CellCount(), 9u);
    EXPECT_TRUE(big->Container()->Visible());
    EXPECT_TRUE(big->Projector()->Visible());
    EXPECT_EQ(GetNanoFilmstrip()->StripsElement()->Parent(), room);
    EXPECT_GT(GetNanoFilmstrip()->CellCount(), 0u);
    EXPECT_TRUE(GetNanoFilmstrip()->Indicator()->Visible());
    // The two strips share the room's bottom without overlapping.
    const CiRect bigAt = big->Container()->LocalToUlvraDesktop(big->Container()->LocalLocation());
    CElement* small = GetNanoFilmstrip()->Container();
    const CiRect smallAt = small->LocalToUlvraDesktop(small->LocalLocation());
    EXPECT_LE(bigAt.bottom, smallAt.top);
    EXPECT_LE(smallAt.bottom, 768);
    EXPECT_GE(bigAt.left, 0);
    EXPECT_LE(bigAt.right, 1024);

    // The shared pebbles in the room, above the strips; the panels set up;
    // the sizer, the loader and the pointer shapes hidden until wanted.
    CTxElement* pebbles = SharedPebbleContainer();
    ASSERT_NE(pebbles, nullptr);
    EXPECT_EQ(pebbles->Parent(), room);
    EXPECT_EQ(pebbles->Priority(), kSortRoomPebblePriority);
    EXPECT_TRUE(pebbles->Visible());
    ASSERT_NE(GetSortRoomLeftPanel(), nullptr);
    ASSERT_NE(GetSortRoomRightPanel(), nullptr);
    EXPECT_EQ(GetSortRoomLeftPanel()->Panel()->Parent(), room);
    ASSERT_NE(GetPebbleSizer(), nullptr);
    EXPECT_FALSE(GetPebbleSizer()->Panel()->Shown());
    ASSERT_NE(GetLoader(), nullptr);
    EXPECT_FALSE(GetLoader()->Shown());
    ASSERT_NE(GetDropPointer(), nullptr);
    ASSERT_NE(GetDeletePointer(), nullptr);
    EXPECT_FALSE(GetDeletePointer()->Shown());
    ASSERT_NE(GetSortRoomNameTip(), nullptr);
    EXPECT_TRUE(GetSortRoomNameTip()->IsValid());
    // The collapsed mode plate shows nothing, its text neither, until the
    // pointer comes near.
    EXPECT_EQ(GetSortRoomRightPanel()->Plate()->ImOpacity(), 0.0f);
    EXPECT_EQ(GetSortRoomRightPanel()->Plate()->TxOpacity(), 0.0f);

    // A second entry builds nothing again.
    CFilmstrip* first = big;
    SwitchAndRun(kRoomEdit);
    SwitchAndRun(kRoomSort);
    EXPECT_EQ(GetFilmstrip(), first);
    EXPECT_EQ(SharedPebbleContainer()->Parent(), room);
}

// The left panel opened by a press on its plate.
void ExpandLeftPanel(CSortRoomLeftPanel& panel)
{
    CImElement* plate = panel.ColourArea();
    plate->SetImOpacity(1.0f, 0);
    ASSERT_NE(plate->ButtonProc(), nullptr);
    CElement* hit = nullptr;
    plate->ButtonProc()(plate, &hit, C2iVector(80, 20), nullptr);
    EXPECT_EQ(hit, plate);
    EXPECT_TRUE(panel.ExpandedBuilt());
}

TEST_F(SortRoomTest, TakenDownTheRoomLeavesNoneOfItsProceduresAndBuiltAgainItWorks)
{
    Enter();
    // The expanded criteria too: the panel builds them on first use.
    CSortRoomLeftPanel* left = GetSortRoomLeftPanel();
    ASSERT_NE(left, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpandLeftPanel(*left));
    // The room's tree outlives it. The film strips and the pebbles in it
    // keep their own procedures; every other element got its procedures
    // from the room's build.
    const std::vector<CElement*> others = {show->StripsElement(), container};
    std::vector<CElement*> elements;
    TreeOf(room, others, elements);
    const auto holding = std::count_if(elements.begin(), elements.end(), HoldsAProcedure);
    EXPECT_GE(holding, 20) << "the room, its loader and keys, the panels and the size buttons";
    const std::vector<CElement*> parts = {room, GetLoader(), left->ColourArea(), GetPebbleSizer()->Panel(),
                                          GetSortRoomRightPanel()->Plate()};
    for (CElement* e : parts)
        EXPECT_TRUE(HoldsAProcedure(e)) << e->Name();

    RoomServices().rooms[kRoomSort].takeDown();
    EXPECT_FALSE(SortRoomBuilt());
    for (CElement* e : elements)
        EXPECT_FALSE(HoldsAProcedure(e)) << e->Name();
    // The element layer's heartbeats and presses on the panels reach
    // nothing of the room's.
    for (const C2iVector at : {C2iVector(20, 300), C2iVector(1000, 300), C2iVector(500, 200)}) {
        CElSystem::Get().Heartbeat(MainRoot(), at);
        CElement* took = CElSystem::Get().Press(MainRoot(), at, nullptr);
        EXPECT_EQ(std::find(elements.begin(), elements.end(), took), elements.end()) << took->Name();
    }

    // Built and entered again, the room works: its keys, its panels, its
    // size buttons and its loader.
    ASSERT_EQ(RoomServices().rooms[kRoomSort].build(nullptr), 0);
    SwitchAndRun(kRoomEdit);
    SwitchAndRun(kRoomSort);
    ASSERT_EQ(CurrentRoomIndex(), kRoomSort);
    EXPECT_EQ(GetSortRoomElement(), room);
    EXPECT_EQ(GetDropPointer()->Parent(), room);
    EXPECT_EQ(GetDeletePointer()->Parent(), room);
    EXPECT_EQ(container->Parent(), room);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_TAB), room);
    EXPECT_EQ(SortPointerMode(), kPointerAdd);
    EXPECT_EQ(GetPebbleHolder()->UserData(0), kPointerAdd);
    ASSERT_NE(GetSortRoomLeftPanel(), nullptr);
    ExpandLeftPanel(*GetSortRoomLeftPanel());
    CImElement* pebble = Pebble("a", 100, 100);
    ASSERT_NE(pebble, nullptr);
    ops->SetSelected(pebble, 1);
    const long width = pebble->Location().Width();
    EXPECT_EQ(Char('+'), room);
    EXPECT_GT(pebble->Location().Width(), width);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_DELETE), room);
    RunQueue();
    EXPECT_NE(pebble->Parent(), container);
}

TEST_F(SortRoomTest, LeavingParksThePebblesAndKeepsThePointerMode)
{
    Enter();
    CImElement* pebble = Pebble("a", 100, 100);
    ASSERT_NE(pebble, nullptr);
    CycleSelectionMode();  // add
    CycleSelectionMode();  // subtract
    SortRoomPointerProc(room, C2iVector(500, 300));
    CTxElement* holder = GetPebbleHolder();
    EXPECT_EQ(holder->UserData(0), kPointerSubtract);
    ops->InsertPebbleIntoShow(pebble, 1, 0);
    EXPECT_EQ(pebble->Mark(), 1);

    SwitchAndRun(kRoomEdit);
    EXPECT_EQ(container->Parent(), holder);
    EXPECT_FALSE(container->Shown());
    EXPECT_EQ(holder->UserData(0), kPointerStandard) << "a press in another room is a plain one";
    EXPECT_EQ(RememberedPointerMode(), kPointerSubtract);
    EXPECT_EQ(pebble->Mark(), 0) << "the marks go when the room is left";

    SwitchAndRun(kRoomSort);
    EXPECT_EQ(container->Parent(), room);
    EXPECT_TRUE(container->Visible());
    EXPECT_EQ(holder->UserData(0), kPointerSubtract);
}

TEST_F(SortRoomTest, ThePointerModeDecidesWhatAPressOnAPebbleDoes)
{
    Enter();
    CImElement* pebble = Pebble("p", 200, 200);
    ASSERT_NE(pebble, nullptr);
    CTxElement* holder = GetPebbleHolder();
    CUndoData& undo = app->UndoData();
    const struct {
        const char* what;
        long mode;
        int modifier;  // a key held, 0 none
        bool taken;
        unsigned char selected;
        bool inContainer;
        unsigned long slides;  // picture slides afterwards
        unsigned char mark;
    } cases[] = {
        {"standard: left to the container", kPointerStandard, 0, false, 0, true, 0, 0},
        {"standard with Alt deletes", kPointerStandard, VK_MENU, true, 0, false, 0, 0},
        {"standard with Command puts it into the show", kPointerStandard, VK_CONTROL, true, 0, true, 1, 0},
        {"add selects", kPointerAdd, 0, true, 1, true, 0, 0},
        {"subtract deselects", kPointerSubtract, 0, true, 0, true, 0, 0},
        {"delete", kPointerDelete, 0, true, 0, false, 0, 0},
        {"sequence puts it into the show and marks it", kPointerSequence, 0, true, 0, true, 1, 1},
        {"no mode of the room", 7, 0, false, 0, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show->ResetToBlankSlides();
        show->MoveIndicator(0);
        ops->SelectAll(0);
        if (c.mode == kPointerSubtract)
            ops->SetSelected(pebble, 1);
        pebble->SetMark(0);
        holder->SetUserData(0, c.mode);
        CElement* hit = nullptr;
        auto press = [&] { EXPECT_EQ(OnPebblePress(pebble, &hit, C2iVector(2, 2), nullptr), 0); };
        if (c.modifier)
            Holding(c.modifier, press);
        else
            press();
        EXPECT_EQ(hit, c.taken ? pebble : nullptr);
        EXPECT_EQ(pebble->State0(), c.selected);
        EXPECT_EQ(pebble->Parent() == container, c.inContainer);
        EXPECT_EQ(show->SlideCount(), c.slides);
        EXPECT_EQ(pebble->Mark(), c.mark);
        if (!c.inContainer) {
            // A delete is undone.
            EXPECT_EQ(undo.type, CPebbleSysOps::kDeleteUndoType);
            UndoAction(undo);
            ASSERT_EQ(pebble->Parent(), container);
        }
    }
    // A right press is the room's menu's, whatever the mode.
    holder->SetUserData(0, kPointerDelete);
    CPlatformData right(nullptr, WM_RBUTTONDOWN, 0, 0, 0);
    CElement* hit = nullptr;
    EXPECT_EQ(OnPebblePress(pebble, &hit, C2iVector(2, 2), &right), 0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(pebble->Parent(), container);
}

TEST_F(SortRoomTest, TheKeysSwitchThePointerModeAndItReachesThePebbles)
{
    Enter();
    CTxElement* holder = GetPebbleHolder();
    const struct {
        const char* what;
        UINT message;
        WPARAM value;
        long mode;
    } steps[] = {
        {"Tab steps to add", WM_KEYDOWN, VK_TAB, kPointerAdd},
        {"Tab again to subtract", WM_KEYDOWN, VK_TAB, kPointerSubtract},
        {"Space toggles to standard", WM_CHAR, ' ', kPointerStandard},
        {"and back", WM_CHAR, ' ', kPointerSubtract},
        {"Tab to delete", WM_KEYDOWN, VK_TAB, kPointerDelete},
        {"to sequence", WM_KEYDOWN, VK_TAB, kPointerSequence},
        {"and round to standard", WM_KEYDOWN, VK_TAB, kPointerStandard},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(Key(s.message, s.value), room);
        EXPECT_EQ(SortPointerMode(), s.mode);
        EXPECT_EQ(holder->UserData(0), s.mode);
    }
    // The plate names the mode.
    CTxElement* plate = GetSortRoomRightPanel()->Plate();
    CycleSelectionMode();
    SortRoomPointerProc(room, C2iVector(10, 10));
    EXPECT_EQ(holder->UserData(0), kPointerAdd);
    EXPECT_EQ(plate->Text(), std::string("add"));
}

TEST_F(SortRoomTest, TheSortLettersComeFromCharacterMessagesOnly)
{
    Enter();
    std::vector<CImElement*> pebbles = {Pebble("cherry", 100, 100), Pebble("apple", 300, 400),
                                        Pebble("banana", 600, 150)};
    CUndoData& undo = app->UndoData();
    const struct {
        char letter;
        long kind;
    } letters[] = {{'h', 1}, {'W', 2}, {'t', 3}, {'S', 4}, {'n', 5}, {'D', 6}};
    for (const auto& l : letters) {
        SCOPED_TRACE(l.letter);
        DropUndoAction(undo, CUndoData::kRoomSwitch);
        ops->SelectAll(1);
        ASSERT_EQ(ops->SortKind(), 0);
        const WPARAM upper = WPARAM(std::toupper(static_cast<unsigned char>(l.letter)));
        // The key-down of the letter, and the letter with Control held, sort nothing.
        EXPECT_EQ(Key(WM_KEYDOWN, upper), nullptr);
        Holding(VK_CONTROL, [&] { Char(l.letter); });
        EXPECT_EQ(ops->SortKind(), 0);
        EXPECT_NE(undo.type, CPebbleSysOps::kSortUndoType);
        // Its character sorts, with undo; with Alt held in reverse.
        EXPECT_EQ(Char(l.letter), room);
        EXPECT_EQ(ops->SortKind(), l.kind);
        EXPECT_FALSE(ops->Reversed());
        EXPECT_EQ(undo.type, CPebbleSysOps::kSortUndoType);
        Holding(VK_MENU, [&] { Key(WM_SYSCHAR, WPARAM(static_cast<unsigned char>(l.letter))); });
        EXPECT_EQ(ops->SortKind(), l.kind);
        EXPECT_TRUE(ops->Reversed());
    }
    // By name: laid out a to z, in reading order.
    DropUndoAction(undo, CUndoData::kRoomSwitch);
    ops->SelectAll(1);
    Char('n');
    EXPECT_EQ(Names(pebbles), (std::vector<std::string>{"apple.bmp", "banana.bmp", "cherry.bmp"}));
    Holding(VK_MENU, [&] { Key(WM_SYSCHAR, 'n'); });
    EXPECT_EQ(Names(pebbles), (std::vector<std::string>{"cherry.bmp", "banana.bmp", "apple.bmp"}));
}

TEST_F(SortRoomTest, TheRoomsKeysComeBeforeTheFilmStrips)
{
    Enter();
    PictureSlides(3);
    show->MoveIndicator(1);
    CFilmstrip* big = GetFilmstrip();
    big->SetCurrentSlide(1);
    // The strips' current slide is marked, as the room shows it.
    ASSERT_EQ(big->FirstSelectedIndex(), 1);
    CImElement* a = Pebble("a", 100, 100);
    CImElement* b = Pebble("b", 300, 100);
    ops->SetSelected(a, 1);

    // Delete with a pebble selected deletes the pebble, not the slide.
    EXPECT_EQ(Key(WM_KEYDOWN, VK_DELETE), room);
    RunQueue();
    EXPECT_NE(a->Parent(), container);
    EXPECT_EQ(b->Parent(), container);
    EXPECT_EQ(show->SlideCount(), 3u);
    // With none selected it is the strips' key: their marked slides go.
    EXPECT_NE(Key(WM_KEYDOWN, VK_DELETE), room);
    RunQueue();
    EXPECT_EQ(b->Parent(), container);
    EXPECT_EQ(show->SlideCount(), 2u);

    // + and - scale the selection; Home and End move the current slide.
    ops->SetSelected(b, 1);
    const long width = b->Location().Width();
    EXPECT_EQ(Char('+'), room);
    EXPECT_GT(b->Location().Width(), width);
    EXPECT_EQ(Char('-'), room);
    EXPECT_NEAR(b->Location().Width(), width, 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_END), room);
    EXPECT_EQ(show->CurrentIndex(), 1);
    EXPECT_EQ(Key(WM_KEYDOWN, VK_HOME), room);
    EXPECT_EQ(show->CurrentIndex(), 0);
    // Control+A selects every pebble, Control+I inverts.
    Holding(VK_CONTROL, [&] { EXPECT_EQ(Key(WM_KEYDOWN, 'A'), room); });
    EXPECT_EQ(SharedSelectedCount(), 1);  // b alone is left
    Holding(VK_CONTROL, [&] { EXPECT_EQ(Key(WM_KEYDOWN, 'I'), room); });
    EXPECT_EQ(b->State0(), 0);
    // P posts the show's playing; a digit the switch to its room.
    app->AsySysQ().RemoveAll();
    EXPECT_EQ(Char('p'), room);
    EXPECT_EQ(app->AsySysQ().Count(), 1u);
    app->AsySysQ().RemoveAll();
    EXPECT_EQ(Char('3'), room);
    RunQueue();
    EXPECT_EQ(CurrentRoomIndex(), kRoomEdit);
    // Out of the room its keys do nothing.
    EXPECT_EQ(SortRoomKeyProc(room, nullptr, nullptr), 0);
    CElement* hit = nullptr;
    CPlatformData tab(nullptr, WM_KEYDOWN, VK_TAB, 0, 0);
    tab.SetMessage1(VK_TAB);
    EXPECT_EQ(SortRoomKeyProc(room, &hit, &tab), 0);
    EXPECT_EQ(hit, nullptr);
}

TEST_F(SortRoomTest, TheLoaderFollowsTheSelectionEveryQuarterSecond)
{
    Enter();
    CImElement* loader = GetLoader();
    CImElement* a = Pebble("a", 100, 100);
    CImElement* b = Pebble("b", 400, 200);
    Win32SetTestClock(10000);
    Win32SetTestClockAutoStep(0);
    RestartLoaderTimer();
    auto moveAt = [&](unsigned long t) {
        Win32SetTestClock(t);
        SortRoomPointerProc(room, C2iVector(700, 400));
        if (loader->Shown())
            LoaderPointerProc(loader, C2iVector(0, 0));
    };
    auto anchor = [&] {
        C2iVector point(0, 0);
        ops->DiagonalAnchor(point);
        return point;
    };
    // Nothing selected: no loader.
    moveAt(10300);
    EXPECT_FALSE(loader->Shown());
    ops->SetSelected(a, 1);
    ops->SetSelected(b, 1);
    moveAt(10400);
    ASSERT_TRUE(loader->Shown());
    // At the selection's corner, in the coordinates the pebbles have.
    const C2iVector first = anchor();
    EXPECT_EQ(loader->Location().TopLeft().x, first.x);
    EXPECT_EQ(loader->Location().TopLeft().y, first.y);
    // The selection moves: the loader follows only once 250 ms have passed.
    const float w = float(container->Location().Width()), h = float(container->Location().Height());
    SetPebbleAnchor(b, 600 / w, 300 / h, 0, 0, 0);
    moveAt(10500);
    EXPECT_EQ(loader->Location().TopLeft().x, first.x);
    moveAt(10660);
    const C2iVector second = anchor();
    EXPECT_NE(second.x, first.x);
    EXPECT_EQ(loader->Location().TopLeft().x, second.x);
    EXPECT_EQ(loader->Location().TopLeft().y, second.y);
    // In sequence mode, and with nothing selected, it hides.
    GetPebbleHolder()->SetUserData(0, kPointerSequence);
    moveAt(11000);
    EXPECT_FALSE(loader->Shown());
    GetPebbleHolder()->SetUserData(0, kPointerStandard);
    moveAt(11300);
    EXPECT_TRUE(loader->Shown());
    ops->SelectAll(0);
    moveAt(11310);
    EXPECT_FALSE(loader->Shown());

    // Its press puts the selection into the show, after the current slide.
    PictureSlides(2);
    show->MoveIndicator(0);
    ops->SetSelected(a, 1);
    ops->SetSelected(b, 1);
    moveAt(11700);
    ASSERT_TRUE(loader->Shown());
    CElement* hit = nullptr;
    EXPECT_EQ(LoaderButtonProc(loader, &hit, C2iVector(5, 5), nullptr), 0);
    EXPECT_EQ(hit, loader);
    EXPECT_FALSE(loader->Shown());
    EXPECT_EQ(show->SlideCount(), 4u);
    EXPECT_EQ(show->CurrentIndex(), 2);
    EXPECT_EQ(GetFilmstrip()->FirstSelectedIndex(), 2) << "the big strip follows the small one";
}

TEST_F(SortRoomTest, HoldingAnArrowRepeatsFasterAndFaster)
{
    Enter();
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(1);
    std::vector<unsigned long> at;
    unsigned long start = 0, releaseAt = 0;
    onPoll = [&] {
        if (releaseAt && CTimer::MilliSeconds() - start >= releaseAt) {
            releaseAt = 0;
            Win32InjectKey(VK_RIGHT, FALSE);
        }
    };
    auto hold = [&](unsigned long ms) {
        at.clear();
        releaseAt = ms;
        Win32InjectKey(VK_RIGHT, TRUE);
        start = CTimer::MilliSeconds();
        auto record = [](void* context) {
            auto* self = static_cast<std::pair<std::vector<unsigned long>*, unsigned long*>*>(context);
            self->first->push_back(CTimer::MilliSeconds() - *self->second);
        };
        std::pair<std::vector<unsigned long>*, unsigned long*> context(&at, &start);
        const long steps = RepeatWhileHeld(VK_RIGHT, record, &context);
        Win32InjectKey(VK_RIGHT, FALSE);
        EXPECT_EQ(steps, long(at.size()));
    };
    // Let go before the first repeat, or during its gap: one step only.
    for (unsigned long release : {1ul, 200ul, 300ul}) {
        hold(release);
        EXPECT_EQ(at.size(), 1u) << release;
    }
    // Held for ten seconds: the first repeat after 250 ms and one gap,
    // then 100 ms apart; the gap halves (50, 25, 12, then 10 ms however
    // long it is held) at the first step that ends more than a second
    // after the repeat began or last sped up. The clock moves a little
    // each time it is read, so a gap is its delay and a few milliseconds.
    hold(10000);
    ASSERT_GE(at.size(), 100u);
    constexpr unsigned long kSlack = 8;
    EXPECT_GE(at[1], 350u);
    EXPECT_LE(at[1], 350u + 2 * kSlack);  // two waits
    const unsigned long delays[] = {100, 50, 25, 12, 10};
    size_t run = 0;
    unsigned long since = 250;  // the repeat began
    for (size_t i = 2; i < at.size(); ++i) {
        const unsigned long gap = at[i] - at[i - 1];
        // A faster gap starts after the step that ended a second on.
        if (run + 1 < 5 && at[i - 1] - since > 1000) {
            EXPECT_LE(at[i - 2] - since, 1000u) << "the speed-up came late, at step " << i - 1;
            since = at[i - 1];
            ++run;
        }
        EXPECT_GE(gap, delays[run]) << "step " << i;
        EXPECT_LE(gap, delays[run] + kSlack) << "step " << i;
    }
    EXPECT_EQ(run, 4u) << "the fastest gap is reached";
}

TEST_F(SortRoomTest, AnArrowKeyStepsTheCurrentSlideWhileHeldAndTheStripsFollow)
{
    Enter();
    PictureSlides(40);
    show->MoveIndicator(0);
    CFilmstrip* big = GetFilmstrip();
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(1);
    unsigned long start = 0;
    onPoll = [&] {
        if (start && CTimer::MilliSeconds() - start >= 720) {
            start = 0;
            Win32InjectKey(VK_RIGHT, FALSE);
        }
    };
    Win32InjectKey(VK_RIGHT, TRUE);
    start = CTimer::MilliSeconds();
    EXPECT_EQ(Key(WM_KEYDOWN, VK_RIGHT), room);
    onPoll = nullptr;
    // One step at once, then 350, 450, ... 650 ms.
    EXPECT_EQ(show->CurrentIndex(), 5);
    // The big strip shows it, and the keys waiting were dropped.
    EXPECT_LE(big->WindowStart(), 5);
    EXPECT_GT(big->WindowStart() + long(big->CellCount()), 5);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));

    // Shift+Left goes to the first slide, Shift+Right to the last picture.
    Holding(VK_SHIFT, [&] { Key(WM_KEYDOWN, VK_RIGHT); });
    EXPECT_EQ(show->CurrentIndex(), 39);
    Holding(VK_SHIFT, [&] { Key(WM_KEYDOWN, VK_LEFT); });
    EXPECT_EQ(show->CurrentIndex(), 0);
    // A tap steps once; left does not go before the first slide.
    Key(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(show->CurrentIndex(), 1);
    Key(WM_KEYDOWN, VK_LEFT);
    Key(WM_KEYDOWN, VK_LEFT);
    EXPECT_EQ(show->CurrentIndex(), 0);
}

TEST_F(SortRoomTest, PebblesDroppedOnTheBigStripGoInAfterTheCurrentCell)
{
    Enter();
    PictureSlides(3);
    CFilmstrip* big = GetFilmstrip();
    // The current slide in the strip's second cell.
    show->MoveIndicator(1);
    big->SetCurrentSlide(1);
    CImElement* a = Pebble("a", 100, 100);
    CImElement* b = Pebble("b", 300, 100);
    CImElement* c = Pebble("c", 500, 100);
    ops->SetSelected(a, 1);
    ops->SetSelected(b, 1);
    CSeqElement* third = (*show->Sequence())[2];

    // Dragged from the container and dropped on the strip's fourth cell.
    CElement* cell = big->CellAt(3);
    ASSERT_NE(cell, nullptr);
    const CiRect onScreen = cell->LocalToUlvraDesktop(cell->LocalLocation());
    const C2iVector drop(onScreen.left + 20, onScreen.top + 20);
    CElDragRecord drag(CElDragRecord::kPebbles, a, container);
    drag.AddItem(a, container);
    drag.AddItem(b, container);
    drag.Start(MainRoot());
    CElement* taken = drag.Drop(MainRoot(), MainRoot()->UlvraDesktopToLocal(drop));
    EXPECT_EQ(taken, big->Container());
    EXPECT_EQ(show->SlideCount(), 5u);
    // After the current slide, in reading order; the old third slide after them.
    EXPECT_EQ(ValidPebbleInfo(a)->link, (*show->Sequence())[2]->ImLink());
    EXPECT_EQ(ValidPebbleInfo(b)->link, (*show->Sequence())[3]->ImLink());
    EXPECT_EQ((*show->Sequence())[4], third);
    EXPECT_TRUE(drag.Item(0)->accepted);
    EXPECT_EQ(a->Parent(), container) << "the pebbles stay where they were";
    EXPECT_EQ(c->State0(), 0);

    // Dropped beside the strips, the room catches them where they fell.
    CElDragRecord beside(CElDragRecord::kPebbles, c, container);
    beside.AddItem(c, container);
    beside.Start(MainRoot());
    const CiRect roomAt = room->LocalToUlvraDesktop(room->LocalLocation());
    taken = beside.Drop(MainRoot(), MainRoot()->UlvraDesktopToLocal(C2iVector(roomAt.left + 420, roomAt.top + 200)));
    EXPECT_EQ(taken, room);
    EXPECT_EQ(show->SlideCount(), 5u);
    EXPECT_EQ(c->Parent(), container);
}

TEST_F(SortRoomTest, TheStateKeepsTheMemoryDotsAcrossRuns)
{
    Enter();
    CSortRoomLeftPanel* panel = GetSortRoomLeftPanel();
    Pebble("a", 100, 100);
    // Two dots hold arrangements, the second is the current one.
    CElement* hit = nullptr;
    CSortRoomLeftPanel::OnDotPress(panel->CollapsedDot(0), &hit, C2iVector(12, 12), nullptr);
    CSortRoomLeftPanel::OnDotPress(panel->CollapsedDot(3), &hit, C2iVector(12, 12), nullptr);
    ASSERT_EQ(panel->Chosen(), 3);
    ASSERT_EQ(CSortRoomLeftPanel::DotState(panel->CollapsedDot(0)), CSortRoomLeftPanel::kHeld);
    ASSERT_EQ(SaveSortRoomState(nullptr), 0);

    // The dots emptied, then the state read back as the next run reads it
    // at its first entry; entering forgets which arrangement was the
    // current one (the pebbles may have moved in the in room meanwhile).
    for (long i : {0, 3})
        Holding(VK_MENU, [&] { CSortRoomLeftPanel::OnDotPress(panel->CollapsedDot(i), &hit, C2iVector(12, 12), nullptr); });
    ASSERT_EQ(CSortRoomLeftPanel::DotState(panel->CollapsedDot(0)), CSortRoomLeftPanel::kEmpty);
    ASSERT_EQ(LoadSortRoomState(nullptr), 0);
    const long saved[] = {1, 0, 0, 2, 0};
    for (long i = 0; i < CSortRoomLeftPanel::kDots; ++i)
        EXPECT_EQ(CSortRoomLeftPanel::DotState(panel->CollapsedDot(i)), saved[i]) << i;
    EXPECT_EQ(panel->Chosen(), 3);
    SwitchAndRun(kRoomEdit);
    SwitchAndRun(kRoomSort);
    const long entered[] = {1, 0, 0, 1, 0};
    for (long i = 0; i < CSortRoomLeftPanel::kDots; ++i)
        EXPECT_EQ(CSortRoomLeftPanel::DotState(panel->CollapsedDot(i)), entered[i]) << i;
    EXPECT_EQ(panel->Chosen(), -1);
    // The room system's end saves it; without a saved state nothing is read.
    TakeDownRoomSystem();
    CStack stack;
    ASSERT_EQ(stack.LoadFromAtom(nullptr, kSortRoomStateAtom, kMapRoomStateType), 0);
    EXPECT_EQ(stack.Size(), CSortRoomLeftPanel::kStateSize + kStateVersionBytes);
    EXPECT_EQ(app->PersRemove(kMapRoomStateType, kSortRoomStateAtom), 0);
}

TEST_F(SortRoomTest, AStateOfAnotherVersionOrAFaultyRecordLeavesThePanelAsBuilt)
{
    Enter();
    CSortRoomLeftPanel* panel = GetSortRoomLeftPanel();
    auto record = [](long chosen, uint32_t dot0) {
        std::vector<unsigned char> bytes(CSortRoomLeftPanel::kStateSize, 0);
        UlvraPutBE32_(bytes.data(), dot0);
        UlvraPutBE32_(bytes.data() + 20, uint32_t(int32_t(chosen)));
        return bytes;
    };
    auto read = [&](const std::vector<unsigned char>& panelRecord, const char* versionText, bool& matched) {
        CStack stack;
        EXPECT_EQ(stack.Push(panelRecord.data(), static_cast<unsigned long>(panelRecord.size())), 0);
        char version[kStateVersionBytes] = {};
        std::strncpy(version, versionText, sizeof version - 1);
        EXPECT_EQ(stack.Push(version, sizeof version), 0);
        return ReadSortRoomState(stack, *panel, matched);
    };
    const struct {
        const char* what;
        std::vector<unsigned char> panelRecord;
        const char* version;
        long result;  // -1: the stack's error
        bool matched;
        long chosen, dot0;
    } cases[] = {
        {"a good record", record(2, 1), kSortRoomStateVersion, 0, true, 2, 1},
        {"another version", record(2, 2), "version 0.18", 0, false, -1, 0},
        {"a chosen dot past the last", record(5, 1), kSortRoomStateVersion, 2, true, -1, 0},
        {"a dot picture past the highest", record(-1, 3), kSortRoomStateVersion, 2, true, -1, 0},
        {"the record a byte short", std::vector<unsigned char>(CSortRoomLeftPanel::kStateSize - 1, 0),
         kSortRoomStateVersion, -1, true, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool matched = false;
        ASSERT_EQ(read(record(-1, 0), kSortRoomStateVersion, matched), 0);
        const long err = read(c.panelRecord, c.version, matched);
        if (c.result < 0)
            EXPECT_NE(err, 0);
        else
            EXPECT_EQ(err, c.result);
        EXPECT_EQ(matched, c.matched);
        EXPECT_EQ(panel->Chosen(), c.chosen);
        EXPECT_EQ(CSortRoomLeftPanel::DotState(panel->CollapsedDot(0)), c.dot0);
    }
    // What the room writes it reads back.
    CStack stack;
    ASSERT_EQ(WriteSortRoomState(stack, *panel), 0);
    EXPECT_EQ(stack.Size(), CSortRoomLeftPanel::kStateSize + kStateVersionBytes);
    bool matched = false;
    EXPECT_EQ(ReadSortRoomState(stack, *panel, matched), 0);
    EXPECT_TRUE(matched);
    EXPECT_EQ(stack.Size(), 0u);
}

TEST_F(SortRoomTest, APressInTheRoomLetsGoOfTheSelectionButKeepsTheCurrentSlide)
{
    Enter();
    PictureSlides(3);
    show->MoveIndicator(2);
    CFilmstrip* big = GetFilmstrip();
    (*show->Sequence())[0]->state = CSeqElement::kCurrent;
    CImElement* a = Pebble("a", 100, 100);
    ops->SetSelected(a, 1);
    CElement* hit = nullptr;
    CPlatformData left(nullptr, WM_LBUTTONDOWN, 0, 0, 0);
    EXPECT_EQ(SortRoomButtonProc(room, &hit, C2iVector(500, 300), &left), 0);
    EXPECT_EQ(a->State0(), 0);
    EXPECT_EQ((*show->Sequence())[0]->state, CSeqElement::kPlain);
    EXPECT_EQ(big->FirstSelectedIndex(), 2) << "the current slide stays marked";
}

TEST_F(SortRoomTest, QuittingAfterAPebbleDeleteWasUndoneFreesEachPebbleOnce)
{
    // The undo record of the delete still lists the pebble, now back in
    // the container, when the room system goes down: the desktop's pebbles
    // and the record's must each be freed once (the sanitizer watches).
    Enter();
    CImElement* a = Pebble("a", 100, 100);
    Pebble("b", 300, 100);
    ASSERT_EQ(ops->DeletePebble(a), 0);
    UndoAction(app->UndoData());
    ASSERT_EQ(a->Parent(), container);
    TakeDownRoomSystem();
    EXPECT_EQ(SharedPebbleContainer(), nullptr);
    EXPECT_EQ(app->UndoData().release, nullptr);
}

TEST_F(SortRoomTest, QuittingWithAPebbleDeleteStandingFreesThePebbleWithTheRecord)
{
    Enter();
    CImElement* a = Pebble("a", 100, 100);
    ASSERT_EQ(ops->DeletePebble(a), 0);
    ASSERT_EQ(a->Parent(), nullptr);
    TakeDownRoomSystem();
    EXPECT_EQ(GetPebbleSysOps(), nullptr);
    EXPECT_EQ(app->UndoData().release, nullptr);
}

TEST_F(SortRoomTest, PlayingNeedsAPictureSlide)
{
    Enter();
    // An empty show plays nothing: nothing is hidden or covered.
    CCFEntryParms none;
    EXPECT_EQ(PlaySortRoomShow(none), 0);
    EXPECT_TRUE(room->Visible());
    EXPECT_TRUE(container->Visible());
}

}  // namespace
}  // namespace orvane::test
