// The in room under test: the program's room system on its main canvas at
// 1024 x 768, built with the rooms the program installs, and the in room
// entered as a run enters it. Pictures are BMP files of the test's; the
// dialogs are answered by the test (a file dialog by the path it is given,
// message boxes kept).
#pragma once

#include "../document/DocumentTestSupport.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/PebbleCreation.h"
#include "document/CPebbleInfo.h"
#include "menus/CMainMenu.h"
#include "menus/GlobalMenus.h"
#include "rooms/CInOutRoomButtons.h"
#include "rooms/CRoomData.h"
#include "rooms/CZUBWidget.h"
#include "rooms/DroppedFiles.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "rooms/PebbleGrab.h"
#include "rooms/ProgramRooms.h"
#include "rooms/ProgramStart.h"
#include "playback/CUITrans.h"
#include "shell/AskTablet.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/EditDialogState.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CReceiverData.h>
#include <foundation/UlvraErrors.h>

#include <services/CDragNDrop.h>

#include <win32/Win32.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

// A key as the element layer hands it on: a key-down (its virtual key in
// both values) or a character (no key code), with Control held or not.
class RoomKey : public CReceiverData {
public:
    static RoomKey Down(unsigned long vk, bool control = false) { return RoomKey(vk, true, control); }
    static RoomKey Char(unsigned long c, bool control = false) { return RoomKey(c, false, control); }
    unsigned long CharCode() const override { return code; }
    unsigned long KeyCode() const override { return keyDown ? code : 0; }
    bool ControlWasDown() const override { return control; }

private:
    RoomKey(unsigned long code, bool keyDown, bool control) : code(code), keyDown(keyDown), control(control) {}
    unsigned long code;
    bool keyDown;
    bool control;
};

class InRoomTest : public DocumentTest {
protected:
    // The program starts as a run starts it (RunBegin), with the parts'
    // services installed as its entry installs them, naming these files on
    // its command line.
    virtual std::vector<std::filesystem::path> CommandLineFiles() { return {}; }

    void SetUp() override
    {
        named = CommandLineFiles();
        for (const auto& f : named)
            commandLine += (commandLine.empty() ? "" : " ") + f.string();
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(1024, 768);
        Win32SetDialogScript(&Script, this);
        Win32SetInputHook(&WatchTablet, this);
        SetUITransitionsOn(false);
        RoomServices() = CRoomServices();
        FillProgramServices();
        EditDialogState = kEditDialogNone;
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        Win32UseSystemClock();
        app->onProcess = nullptr;
        RoomServices() = CRoomServices();
        FillProgramServices();
        SetUITransitionsOn(true);
        EditDialogState = kEditDialogNone;
        DocumentTest::TearDown();
        Win32SetDesktopSize(0, 0);
    }

    // A run of the program (CAppl::Run, the splash's wait on the test
    // clock): the body runs from the first pass of its loop, in the in room,
    // and the run ends after it, without a question, unless the body ended
    // it itself.
    void RunProgram(const std::function<void()>& body)
    {
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        bool ran = false;
        app->onProcess = [&] {
            if (ran)
                return;
            ran = true;
            Win32UseSystemClock();
            Enter();
            if (!HasFatalFailure())
                body();
            if (!app->stopped)
                app->CAppl::Stop();
        };
        app->Run();
        Win32UseSystemClock();
        app->onProcess = nullptr;
        EXPECT_TRUE(ran) << (messages.empty() ? std::string("the run did not reach its loop") : messages.back());
    }

    // The in room entered by the deferred switch of the start.
    void Enter()
    {
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomIn);
        buttons = GetInRoomButtons();
        ASSERT_NE(buttons, nullptr);
        pebbles = SharedPebbleContainer();
        ASSERT_NE(pebbles, nullptr);
        room = GetInRoomElement();
        ASSERT_NE(room, nullptr);
    }
    void RunQueue()
    {
        while (!app->AsySysQ().Empty())
            app->ProcessASQOne();
    }
    size_t Queued() { return app->AsySysQ().Count(); }

    // Files as the command line names them, handed over as the room's build
    // hands them.
    long NameOnCommandLine(const std::vector<std::filesystem::path>& files)
    {
        std::string line = Line(files);
        CDragNDrop drop(line.data(), nullptr, nullptr, &OnDroppedFile, nullptr);
        return drop.HandleDroppedFiles_From_StringOfPathnames(nullptr, kCommandLineDrop);
    }
    // Files dropped together on the running program's window.
    long Drop(const std::vector<std::filesystem::path>& files)
    {
        CZavideza* program = CZavideza::Appl();
        CDragNDrop* drop = program ? program->DragNDrop() : nullptr;
        if (!drop)
            return kUlvraErrNotFound;
        std::string line = Line(files);
        return drop->HandleDroppedFiles_From_StringOfPathnames(line.data(), 0);
    }
    static std::string Line(const std::vector<std::filesystem::path>& files)
    {
        std::string line;
        for (const auto& f : files)
            line += (line.empty() ? "" : " ") + f.string();
        return line;
    }
    std::vector<std::filesystem::path> Pictures(int n)
    {
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < n; ++i) {
            files.push_back(std::filesystem::path(dir.Path()) / ("picture" + std::to_string(i + 1) + ".bmp"));
            WritePicture(files.back(), 40 + 8 * i, 30, uint8_t(40 * i), 120, 200);
        }
        return files;
    }
    std::vector<CImElement*> Pebbles() const
    {
        std::vector<CImElement*> out;
        for (long i = 0; pebbles && i < pebbles->DescendentCount(); ++i)
            if (auto* p = dynamic_cast<CImElement*>(pebbles->Descendent(i)); p && GetPebbleInfo(p))
                out.push_back(p);
        return out;
    }
    long Selected() const
    {
        long n = 0;
        for (CImElement* p : Pebbles())
            n += p->State0() ? 1 : 0;
        return n;
    }
    long Key(const RoomKey& key)
    {
        CElement* hit = nullptr;
        RoomKey copy = key;
        InRoomKeyProc(room, &hit, &copy);
        return hit == room ? 1 : 0;
    }
    // Pumps the program's messages, as its loop does between events.
    void Pump(int passes = 3)
    {
        for (int i = 0; i < passes; ++i)
            app->Dispatch();
    }
    // Lights a large button as the pointer resting on its small one does,
    // then presses it through the element layer.
    void Press(CElement* element, int dx = -1, int dy = -1)
    {
        const CiRect r = element->LocalToUlvraDesktop(element->LocalLocation());
        const int x = dx >= 0 ? r.left + dx : (r.left + r.right) / 2;
        const int y = dy >= 0 ? r.top + dy : (r.top + r.bottom) / 2;
        Win32InjectMouseMove(x, y);
        Pump();
        Win32InjectMouseButton(0, TRUE);
        Pump();
        Win32InjectMouseButton(0, FALSE);
        Pump();
    }
    // The quick show-setup panel shown as the ZUB button shows it, in its
    // container.
    void OpenPanel()
    {
        buttons->ZUBContainer()->Show(0);
        buttons->ZUBWidget()->Show(true);
    }
    void LightButton(long i)
    {
        buttons->ClearHighlights(-1);
        buttons->Button(i)->Show(0);
        SetLabelOpacity(buttons->VerboseLabel(i), 1.0f, 0);
        buttons->Button(i)->SetImOpacity(1.0f, 1);
    }

    // The program's ask tablet, answered as a person answers it: its text
    // kept with the other messages, then the key (Enter unless a test says
    // otherwise), once for each time it comes up.
    static void WatchTablet(void* self)
    {
        auto* test = static_cast<InRoomTest*>(self);
        CElement* tablet = RegisteredAskTablet();
        const bool up = tablet && tablet->Visible();
        if (!up) {
            test->tabletAnswered = false;
            return;
        }
        if (test->tabletAnswered)
            return;
        test->tabletAnswered = true;
        auto* text = dynamic_cast<CTxElement*>(tablet->FindByPathName("ask tablet text"));
        test->messages.push_back(text ? text->Text() : std::string());
        Win32InjectKey(test->tabletKey, TRUE);
        Win32InjectKey(test->tabletKey, FALSE);
    }

    static void Script(Win32DialogRequest* request, void* self)
    {
        auto* test = static_cast<InRoomTest*>(self);
        test->dialogs.push_back(request->kind);
        if (request->kind == kWin32MessageBox) {
            test->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        if (!test->answers.empty()) {
            const std::string answer = test->answers.front();
            test->answers.pop_front();
            if (!answer.empty()) {
                std::snprintf(request->path, sizeof request->path, "%s", answer.c_str());
                request->button = IDOK;
                return;
            }
        }
        request->button = IDCANCEL;
    }

    std::vector<std::filesystem::path> named;
    CInOutRoomButtons* buttons = nullptr;
    CTxElement* pebbles = nullptr;
    CElement* room = nullptr;
    bool tabletAnswered = false;
    int tabletKey = VK_RETURN;
    // The next file dialogs' answers; an empty one cancels.
    std::deque<std::string> answers;
};

}  // namespace orvane::test
