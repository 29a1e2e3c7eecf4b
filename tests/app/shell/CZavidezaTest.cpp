#include "shell/CZavideza.h"

#include "document/CNanoFilmstrip.h"
#include "shell/AskTablet.h"
#include "shell/CurrentRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/ProgramStart.h"
#include "playback/CUITrans.h"
#include "shell/WinMain.h"

#include "ZavidezaTestSupport.h"

#include <elements/CConsole.h>
#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CProgress.h>
#include <elements/CTxElement.h>

#include <foundation/CCmFunction.h>
#include <foundation/CPlatformData.h>
#include <foundation/CStack.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

constexpr unsigned long MB = 1ul << 20;

TEST(OrvanePools, AreSizedFromThePhysicalMemory)
{
    struct Case {
        unsigned long physical;
        unsigned long objects;
        unsigned long data;
    } cases[] = {
        {8 * MB, 2 * MB + 256 * 1024, 16 * MB},   // the least that starts; Data at its floor
        {32 * MB, 3 * MB, 16 * MB},               // (32 - 3 - 0.5) / 2 is below the floor
        {64 * MB, 4 * MB, 31195136},              // 29.75 MB
        {128 * MB, 6 * MB, 60 * MB + 768 * 1024}, // 60.75 MB
        {1024 * MB, 34 * MB, (1024 * MB - 34 * MB - 512 * 1024) / 2},
    };
    for (const Case& c : cases) {
        CPlatformParms parms = OrvanePlatformParms(c.physical, nullptr);
        EXPECT_EQ(parms.ObjPoolSize(), c.objects) << c.physical;
        EXPECT_EQ(parms.SpObjPoolSize(), 512ul * 1024) << c.physical;
        EXPECT_EQ(parms.DataPoolSize(), c.data) << c.physical;
        EXPECT_STREQ(parms.Name(), "Orvane");
        EXPECT_EQ(parms.IconId(), 101);
        EXPECT_EQ(parms.InstallMenu(), 0);
    }
    EXPECT_FALSE(EnoughPhysicalMemory(8 * MB - 1));
    EXPECT_TRUE(EnoughPhysicalMemory(8 * MB));  // below 8 MB does not start
    EXPECT_FALSE(EnoughPhysicalMemory(0));
}

using ZavidezaApp = ZavidezaTest;

TEST_F(ZavidezaApp, TheDeveloperKeysNeedControlAndNotShiftOrAlt)
{
    CConsole* console = app->Console();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->Visible());
    struct Case {
        std::vector<int> held;
        WPARAM key;
        long expected;
        bool toggles;
        bool tells;
    } cases[] = {
        {{VK_CONTROL}, '1', 26, true, false},
        {{VK_CONTROL}, '3', 26, true, false},
        {{VK_CONTROL}, '1', 26, true, false},  // and back
        {{VK_CONTROL, VK_SHIFT}, '1', 0, false, false},
        {{VK_CONTROL, VK_MENU}, '3', 0, false, false},
        {{}, '1', 0, false, false},
        {{VK_CONTROL}, '2', 26, false, true},
        {{VK_CONTROL, VK_SHIFT}, '2', 26, false, true},  // the location even with Shift
        {{VK_CONTROL}, '4', 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.key)) + " with " + std::to_string(c.held.size()) + " held");
        for (int vk : c.held)
            Win32InjectKey(vk, TRUE);
        messages.clear();
        bool before = console->Visible();
        CPlatformData data(app->AppWindow(), WM_KEYDOWN, c.key, 0, 0);
        EXPECT_EQ(app->DispatchKeyDown(data), c.expected);
        EXPECT_EQ(console->Visible() != before, c.toggles);
        EXPECT_EQ(messages.size(), c.tells ? 1u : 0u);
        if (c.tells && !messages.empty()) {
            EXPECT_EQ(messages[0].rfind("The current ulvra default environments location is \"", 0), 0u)
                << messages[0];
        }
        for (int vk : c.held)
            Win32InjectKey(vk, FALSE);
    }
}

TEST_F(ZavidezaApp, ErrorTextsAreShownInTheSystemsCharactersAndCut)
{
    const std::string long300(300, 'x');
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"The show could not be saved.", "The show could not be saved."},
        {long300, std::string(255, 'x')},
        {"Caf\x8E", "Caf\xE9"},  // the stored (Mac) e acute becomes the system's
        {"", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        app->NotifyError(c.text.c_str());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.shown);
    }
}

TEST_F(ZavidezaApp, WithoutADialogProgramAnErrorIsShownOnTheAskTabletToo)
{
    BringUp();
    TempDir empty;
    std::vector<std::string> shown;
    app->onNested = [&] {
        CElement* tablet = RegisteredAskTablet();
        if (!tablet || !tablet->Visible())
            return;
        auto* text = dynamic_cast<CTxElement*>(tablet->FindByPathName("ask tablet text"));
        shown.emplace_back(text && text->TxString() ? text->TxString() : "");
        app->StopNested();
    };
    // With a dialog program (the test's script stands for one) the box
    // alone tells it.
    app->NotifyError("The show could not be saved.");
    EXPECT_EQ(messages, std::vector<std::string>{"The show could not be saved."});
    EXPECT_TRUE(shown.empty());
    // On a display without one the box reaches only stderr: the tablet shows it.
    Win32SetDialogScript(nullptr, nullptr);
    const ScopedEnv path("PATH", empty.Path().c_str());
    const ScopedEnv display("DISPLAY", ":65000");
    const ScopedEnv wanted("ORVANE_DIALOGS", nullptr);
    app->NotifyError("The show could not be saved.");
    EXPECT_EQ(shown, std::vector<std::string>{"The show could not be saved."});
    EXPECT_FALSE(RegisteredAskTablet()->Visible());
}

TEST_F(ZavidezaApp, TheUndoRecordFreesWhatItHeldExactlyOnce)
{
    static std::vector<std::string> calls;
    calls.clear();
    auto undoProc = [](CUndoData* r) {
        calls.push_back("undo " + std::to_string(r->data[0]));
        std::swap(r->canUndo, r->canRedo);
    };
    auto freeProc = [](CUndoData* r) { calls.push_back("free " + std::to_string(r->data[0])); };
    CUndoData& undo = app->UndoData();
    DropUndoAction(undo, CUndoData::kNothing);  // an empty record: nothing called
    EXPECT_TRUE(calls.empty());

    RecordUndoAction(undo, "", 7, undoProc, freeProc, 1);
    EXPECT_EQ(undo.canUndo, 1);
    EXPECT_EQ(undo.canRedo, 0);
    RedoAction(undo);  // nothing to redo yet
    UndoAction(undo);
    UndoAction(undo);  // undone already
    RedoAction(undo);
    RecordUndoAction(undo, "a label longer than sixty-three characters, which the record cuts short", 8, undoProc,
                     freeProc, 2);
    EXPECT_EQ(std::string(undo.label).size(), 63u);
    EXPECT_EQ(calls, (std::vector<std::string>{"undo 1", "undo 1", "free 1"}));

    // Stopping drops the record: type -1, no procedures, its data freed.
    calls.clear();
    app->Stop();
    EXPECT_EQ(calls, std::vector<std::string>{"free 2"});
    EXPECT_EQ(undo.type, CUndoData::kNothing);
    EXPECT_EQ(undo.undo, nullptr);
    EXPECT_EQ(undo.release, nullptr);
    EXPECT_EQ(undo.label[0], 0);
    DropUndoAction(undo, CUndoData::kRoomSwitch);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ZavidezaApp, ARunBringsTheProgramUpAndTakesItDownAgain)
{
    ScopedFolders folders;
    // The splash's two seconds on the test clock.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1);
    bool checked = false;
    app->onProcess = [&] {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(app->RoomSystemUp());
        EXPECT_NE(app->AskStrings(), nullptr);
        EXPECT_NE(RegisteredAskTablet(), nullptr);
        EXPECT_NE(app->SpoolEnv(), nullptr);
        // AutoPlay is cancelled while the program runs.
        UINT autoPlay = RegisterWindowMessageA("QueryCancelAutoPlay");
        EXPECT_EQ(app->AutoPlayCancelMessage(), autoPlay);
        EXPECT_EQ(SendMessageA(app->AppWindow(), autoPlay, 0, 0), 1);
        // The room system stands, with no room shown: the in room is not
        // there to enter.
        EXPECT_NE(GetMapRoom(), nullptr);
        EXPECT_NE(app->DragNDrop(), nullptr);
        EXPECT_NE(app->TemporaryFiles(), nullptr);
        // WM_USER without an acquisition running goes to the platform.
        CPlatformData user(app->AppWindow(), WM_USER, 0, 0, 0);
        EXPECT_EQ(app->DispatchWindowsMessage(user), 0);
        // Closed as the user closes the window.
        PostMessageA(app->AppMenuBar(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    app->Run();
    Win32UseSystemClock();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(app->stopped);
    EXPECT_FALSE(app->RoomSystemUp());
    EXPECT_EQ(GetMapRoom(), nullptr);
    EXPECT_EQ(app->DragNDrop(), nullptr);
    EXPECT_EQ(app->MainCanvas(), nullptr);
    EXPECT_EQ(app->AskStrings(), nullptr);
    EXPECT_EQ(RegisteredAskTablet(), nullptr);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(folders.Left(), std::vector<std::string>{});
}

// A program started with a command line.
class CommandLineApp : public TestZavideza {
public:
    CommandLineApp() : TestZavideza(Line().c_str()) {}
    static std::string& Line()
    {
        static std::string line;
        return line;
    }
};
class ZavidezaCommandLine : public ZavidezaTestOf<CommandLineApp> {
protected:
    void SetUp() override
    {
        showPath = dir.Path() / "my trip.shw";
        std::filesystem::copy_file(InputDir("show") / "empty.shw", showPath);
        CommandLineApp::Line() = "\"" + showPath.string() + "\"";
        // The parts' services as the program's entry installs them, whatever
        // the tests before this one left in the tables.
        FillProgramServices();
        ZavidezaTestOf<CommandLineApp>::SetUp();
    }
    TempDir dir;
    std::filesystem::path showPath;
};

TEST_F(ZavidezaCommandLine, AShowNamedOnTheCommandLineIsOpenedOnceTheProgramRuns)
{
    ScopedFolders folders;
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1);
    bool opened = false;
    long room = kRoomNone;
    long passes = 0;
    app->onProcess = [&] {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        if (!opened && show && !show->untitled && std::string(show->ShowFileSpec().Path()) == showPath.string())
            opened = true;
        // The open goes on to the sort room once the switch it asked for ran.
        const bool settled = opened && PendingRoomSwitch() == kRoomNone;
        if ((settled || ++passes == 500) && passes >= 0) {
            passes = -1;
            room = CurrentRoomIndex();
            PostMessageA(app->AppMenuBar(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    };
    app->Run();
    Win32UseSystemClock();
    EXPECT_TRUE(opened);
    EXPECT_EQ(room, kRoomSort);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(folders.Left(), std::vector<std::string>{});
}

// The start's extras called as a run calls them.
class StartingApp : public TestZavideza {
public:
    using CZavideza::StartingExtras;
};
using ZavidezaStart = ZavidezaTestOf<StartingApp>;

TEST_F(ZavidezaStart, ShiftForgetsTheSavedStatesAndSpaceSwitchesTheTransitionsOff)
{
    ScopedFolders folders;
    struct Case {
        bool shift, space;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shift) + std::to_string(c.space));
        CStack saved;
        const char word[4] = {0, 0, 0, 3};
        ASSERT_EQ(saved.Push(word, sizeof word), 0);
        ASSERT_EQ(saved.SaveToAtom(nullptr, kMapRoomStateAtom, kMapRoomStateType), 0);
        Win32InjectKey(VK_SHIFT, c.shift ? TRUE : FALSE);
        Win32InjectKey(VK_SPACE, c.space ? TRUE : FALSE);
        app->StartingExtras();
        Win32InjectKey(VK_SHIFT, FALSE);
        Win32InjectKey(VK_SPACE, FALSE);
        CStack again;
        EXPECT_EQ(again.LoadFromAtom(nullptr, kMapRoomStateAtom, kMapRoomStateType), c.shift ? 6 : 0);
        EXPECT_EQ(UITransitionsOn(), !c.space);
    }
    SetUITransitionsOn(true);
}

TEST_F(ZavidezaApp, EscapeAsksToCancelAndAStopSignalClosesTheProgram)
{
    EXPECT_FALSE(app->UserCancelDown());
    Win32InjectKey(VK_ESCAPE, TRUE);
    EXPECT_TRUE(app->UserCancelDown());
    Win32InjectKey(VK_ESCAPE, FALSE);

    EXPECT_TRUE(StopOnConsoleSignal(CTRL_C_EVENT));
    EXPECT_FALSE(app->stopped);  // it arrives as the window's close, through the queue
    app->Dispatch();
    EXPECT_TRUE(app->stopped);
    app.reset();
    EXPECT_FALSE(StopOnConsoleSignal(CTRL_CLOSE_EVENT));  // no program: the default course
}

TEST_F(ZavidezaApp, TheRoomSystemComesUpAfterTheSplashAndGoesDownWithItsTablets)
{
    EXPECT_FALSE(app->RoomSystemUp());
    BringUp();
    ASSERT_TRUE(app->RoomSystemUp());
    CHoCanvas* canvas = app->MainCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->Visible());
    EXPECT_EQ(canvas->Destination(), app->UlvraDesktop());
    ASSERT_NE(RegisteredAskTablet(), nullptr);
    EXPECT_TRUE(RegisteredAskTablet()->IsDescendentOf(canvas->Root()));
    // Once up, it is not brought up a second time over itself.
    EXPECT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 17);
    EXPECT_EQ(app->MainCanvas(), canvas);
    app->TakeDownRoomSystem();
    EXPECT_FALSE(app->RoomSystemUp());
    EXPECT_EQ(app->MainCanvas(), nullptr);
    EXPECT_EQ(RegisteredAskTablet(), nullptr);
    // A resource that is not there: its error, and no canvas.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1);
    EXPECT_EQ(app->BringUpRoomSystem("no such canvas", "splash screen"), 6);
    EXPECT_EQ(app->MainCanvas(), nullptr);
    EXPECT_EQ(app->BringUpRoomSystem("zavideza", "no such splash"), 6);
    Win32UseSystemClock();
}

// What the display showed while the splash was up: read when the bring-up
// opens its progress, after the splash's wait and before the main canvas.
struct SplashSeen {
    bool read = false;
    uint32_t pictureTop = 0, pictureBottom = 0, background = 0;
    long title = 0;

    static long Listener(intptr_t self, const CCFEntryParms* parms, CCFEntryData*)
    {
        auto* seen = reinterpret_cast<SplashSeen*>(self);
        CElement* panel = CElSystem::Get().FindByName("splash panel");
        CElement* title = CElSystem::Get().FindByName("splash title");
        if (parms->Value() != CProgress::kListenStarted || seen->read || !panel || !title)
            return 0;
        seen->read = true;
        // What reached the display during the wait: the program took no
        // message since.
        ShownDisplay shown = ShownDisplay::AsItIs();
        seen->pictureTop = shown.At(panel->LocalToUlvraDesktop(C2iVector(220, 10)));
        seen->pictureBottom = shown.At(panel->LocalToUlvraDesktop(C2iVector(220, 250)));
        seen->background = shown.At(panel->LocalToUlvraDesktop(C2iVector(-40, 130)));
        seen->title = shown.CountNear(DesktopRect(title), 0xF0F4FF);
        return 0;
    }
};

// What the display showed once the run's main loop began.
struct RoomSeen {
    bool read = false;
    int width = 0, height = 0;
    uint32_t centre = 0, corner = 0;
    long labels = 0, name = 0;
};

TEST_F(ZavidezaApp, ARunShowsTheSplashAndThenTheFirstRoomOnTheDisplay)
{
    ScopedFolders folders;
    SplashSeen splash;
    CCmFunction* listeners = CProgress::ThreadListenersCF();
    ASSERT_NE(listeners, nullptr);
    const auto identity = reinterpret_cast<intptr_t>(&splash);
    ASSERT_TRUE(listeners->AddMember(CCFEntry(identity, &SplashSeen::Listener)));
    struct Unlisten {
        CCmFunction* list;
        intptr_t identity;
        ~Unlisten()
        {
            CCFEntry entry(identity);
            list->RemoveMember(&entry);
        }
    } unlisten{listeners, identity};

    // The run's own environments and start-up, the splash's two seconds on
    // the test clock.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1);
    RoomSeen room;
    app->onProcess = [&] {
        if (room.read)
            return;
        room.read = true;
        CElement* root = app->MainCanvas() ? app->MainCanvas()->Root() : nullptr;
        CElement* labels = root ? root->FindByPathName("map room|roomLabelShadows") : nullptr;
        CElement* name = root ? root->FindByPathName("map room|applicationName") : nullptr;
        if (labels && name) {
            ShownDisplay shown = ShownDisplay::Read();
            room.width = shown.width;
            room.height = shown.height;
            room.centre = shown.At(C2iVector(320, 240));
            // Above the in room's button strip.
            room.corner = shown.At(C2iVector(20, 400));
            room.labels = shown.CountNear(DesktopRect(labels), 0xF0F2F8);
            room.name = shown.CountNear(DesktopRect(name), 0xE8ECF4);
        }
        PostMessageA(app->AppMenuBar(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    app->Run();
    Win32UseSystemClock();

    // The splash: its picture centred on its background, the title on it.
    ASSERT_TRUE(splash.read);
    EXPECT_EQ(splash.pictureTop, 0x335489u);  // the picture's own pixels, opaque
    EXPECT_EQ(splash.pictureBottom, 0x13203Du);
    EXPECT_EQ(splash.background, 0x10141Cu);
    EXPECT_GT(splash.title, 500) << "the splash's title in its text colour";

    // Then the main canvas alone with the map room: the program's name and
    // the four room labels in the top bar over the room background.
    ASSERT_TRUE(room.read);
    ASSERT_EQ(room.width, 640);
    ASSERT_EQ(room.height, 480);
    // The room background: grey, not the splash.
    for (uint32_t c : {room.centre, room.corner}) {
        EXPECT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF)) << std::hex << c;
        EXPECT_NE(c, 0x10141Cu) << "the splash is gone";
    }
    EXPECT_GT(room.name, 60) << "the program's name in its text colour";
    EXPECT_GT(room.labels, 120) << "the room labels' names";
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace orvane::test
