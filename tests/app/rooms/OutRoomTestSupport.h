// The out room under test: the room system on the program's main canvas
// (1024 x 768) with the out room's procedures alone installed, the room
// entered, and the show document of the run. File dialogs are answered
// from a queue of paths (none left: cancel), the print dialog by a print
// script, the mail dialog by a function, message boxes with OK. Input the
// program polls for while it waits (the settings dialog's modal run, a
// held button) comes from a queue of steps, one step each time the layer
// takes in input; a step may wait for its moment by returning false.
#pragma once

#include "../document/DocumentTestSupport.h"

#include "PrintScript.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CRandSeed.h"
#include "rooms/CRoomData.h"
#include "rooms/CSettingsDialog2.h"
#include "rooms/MapRoom.h"
#include "rooms/OutRoom.h"
#include "shell/CurrentRoom.h"
#include "shell/EditDialogState.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>

#include <foundation/CAppl.h>

#include <win32/Win32.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

class OutRoomTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(1024, 768);
        Win32SetDialogScript(&Dialogs, this);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        RoomServices() = CRoomServices();
        InstallOutRoomServices();
        EditDialogState = kEditDialogNone;
        BuildRooms();
        Win32SetInputHook(&Hook, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        Win32InjectMouseButton(0, FALSE);
        Win32InjectKey(VK_MENU, FALSE);
        TakeDownRoomSystem();
        EditDialogState = kEditDialogNone;
        if (app)
            app->ReleaseCodeFragments();
        DocumentTest::TearDown();
        Win32UseSystemClock();
        Win32SetDesktopSize(0, 0);
    }

    // The room system with the out room entered (the in room is not there:
    // the start's switch to it is refused).
    void BuildRooms()
    {
        ASSERT_EQ(BuildRoomSystem(), 0);
        RunQueue();
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
        show->ResetShowFile();
        ASSERT_EQ(SwitchToRoom(kRoomOut), 0);
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomOut);
    }
    void RunQueue()
    {
        while (!app->AsySysQ().Empty())
            app->ProcessASQOne();
    }

    static void Hook(void* self)
    {
        auto* t = static_cast<OutRoomTest*>(self);
        if (t->feed)
            t->feed();
        // The layer does not call the hook again while it runs: a step
        // never waits for input of its own.
        if (t->steps.empty())
            return;
        if (t->steps.front()())
            t->steps.pop_front();
    }
    static void Dialogs(Win32DialogRequest* request, void* self)
    {
        auto* t = static_cast<OutRoomTest*>(self);
        if (request->kind == kWin32MessageBox) {
            t->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        if (request->kind == kWin32DialogBox) {
            const std::string title = request->title ? request->title : "";
            if (title == "Email Dialog" && t->mailAnswer) {
                ++t->mailDialogs;
                t->mailAnswer(request);
            } else if (title == "Print") {
                SPrintScript::Answer(request, &t->print);
            } else {
                request->button = IDCANCEL;
            }
            return;
        }
        t->dialogs.push_back(request->kind);
        // The plug-in folder asked for with Alt held is not given.
        if (request->kind == kWin32Folder) {
            request->button = IDCANCEL;
            return;
        }
        // The whole filter list, one text a line.
        std::string all;
        for (const char* f = request->filter; f && *f; f += std::string(f).size() + 1)
            all.append(f).push_back('\n');
        t->filters.push_back(all);
        t->hidden.assign(request->hiddenControls, request->hiddenControls + (request->hiddenControls ? request->hiddenCount : 0));
        t->initialNames.emplace_back(request->initialName ? request->initialName : "");
        if (t->paths.empty()) {
            request->button = IDCANCEL;
            return;
        }
        std::snprintf(request->path, sizeof request->path, "%s", t->paths.front().c_str());
        t->paths.pop_front();
        request->filterIndex = t->filterIndex ? t->filterIndex : TypeOfPath(request->filter, request->path);
        request->button = IDOK;
    }

    // The 1-based entry of a filter list whose patterns hold the path's
    // extension, as a person picks the type for the name typed; 0 for none.
    static DWORD TypeOfPath(const char* filter, const std::string& path)
    {
        const size_t dot = path.rfind('.');
        if (!filter || dot == std::string::npos)
            return 0;
        std::string ext = path.substr(dot);
        for (char& ch : ext)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        DWORD index = 0;
        for (const char* f = filter; *f;) {
            f += std::string(f).size() + 1;  // the label
            if (!*f)
                break;
            std::string patterns = f;
            f += patterns.size() + 1;
            ++index;
            for (char& ch : patterns)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if ((patterns + ";").find("*" + ext + ";") != std::string::npos)
                return index;
        }
        return 0;
    }

    // n picture slides at the start of the show, each its own BMP of w x h
    // in a colour of its own.
    void AddSlides(int n, int w = 64, int h = 48)
    {
        for (int i = 0; i < n; ++i) {
            const auto path = dir.Path() / ("slide" + std::to_string(files.size()) + ".bmp");
            WritePicture(path, w, h, uint8_t(30 + 40 * i), 90, uint8_t(200 - 30 * i));
            files.push_back(path);
            CSeqElement source;
            source.SetPicture(LinkTo(path), nullptr);
            ASSERT_EQ(show->PasteSlide(&source), 0);
        }
    }
    // A press where a person's press counts: on the lit button's picture.
    long PressButton(long i, C2iVector at = C2iVector(44, 40))
    {
        CElement* strips = GetOutRoomElement() ? GetOutRoomElement()->FindByPathName("outButtonsContainer") : nullptr;
        const std::string name = "bigButtons|button" + std::to_string(i + 1);
        auto* button = strips ? dynamic_cast<CImElement*>(strips->FindByPathName(name.c_str())) : nullptr;
        EXPECT_NE(button, nullptr) << name;
        if (!button || !button->ButtonProc())
            return -1;
        button->SetImOpacity(1.0f, 0);
        CElement* hit = nullptr;
        const long err = button->ButtonProc()(button, &hit, at, nullptr);
        button->SetImOpacity(0.0f, 0);
        return err;
    }
    // A press on an element's procedure, as the element layer makes it.
    static void Press(CElement* element, C2iVector at = C2iVector(3, 3))
    {
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->ButtonProc(), nullptr) << element->Name();
        CElement* hit = nullptr;
        element->ButtonProc()(element, &hit, at, nullptr);
        EXPECT_EQ(hit, element) << element->Name();
    }
    CSettingsDialog2* Settings() const { return GetSettingsDialog(); }
    // Steps once the settings dialog is up: the presses, then OK (or Cancel).
    void WhenSettingsOpen(std::function<void(CSettingsDialog2&)> presses, bool ok = true)
    {
        steps.push_back([this, presses, ok] {
            // Up, and its modal run going.
            CSettingsDialog2* d = Settings();
            if (!d || !d->IsVisible() || app->Nesting() == 0)
                return false;
            ++settingsOpened;
            if (presses)
                presses(*d);
            Press(ok ? static_cast<CElement*>(d->OkButton()) : static_cast<CElement*>(d->CancelButton()));
            return true;
        });
    }

    // The program's rooms come back after the test: the tests after it in
    // the same program start as the program does.
    KeptAsFound<CRoomServices> keptRooms{RoomServices()};
    CNanoFilmstrip* show = nullptr;
    std::vector<std::filesystem::path> files;
    std::deque<std::string> paths;
    std::vector<std::string> filters;
    std::vector<std::string> initialNames;
    std::vector<int> hidden;
    // The type a save chooses from its list (1-based); 0 leaves it.
    DWORD filterIndex = 0;
    SPrintScript print;
    std::function<void(Win32DialogRequest*)> mailAnswer;
    int mailDialogs = 0;
    int settingsOpened = 0;
    std::deque<std::function<bool()>> steps;
    // Called at every look at the input: a drag's moves.
    std::function<void()> feed;
};

}  // namespace orvane::test
