// The show document on the program's main canvas, as a run has them: the
// room system brought up (its ask tablet registered), the program's texts
// open, the image-link table and the show made. Input given while the
// program waits comes from OnInput, which the layer's input hook calls each
// time the program polls; file dialogs are answered from a queue of paths
// (none left: cancel), message boxes with OK.
#pragma once

#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"

#include <elements/CHoCanvas.h>

#include <deque>
#include <string>
#include <vector>

namespace orvane::test {

class ShowOnCanvas : public DocumentTest {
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
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
        show->ResetShowFile();
        Win32SetInputHook(&Hook, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        DestroyNanoFilmstrip();
        DocumentTest::TearDown();
        Win32UseSystemClock();
        Win32SetDesktopSize(0, 0);
    }

    virtual void OnInput() {}

    static void Hook(void* self) { static_cast<ShowOnCanvas*>(self)->OnInput(); }
    static void Dialogs(Win32DialogRequest* request, void* self)
    {
        auto* t = static_cast<ShowOnCanvas*>(self);
        if (request->kind == kWin32MessageBox) {
            t->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        t->dialogs.push_back(request->kind);
        t->filters.emplace_back(request->filter ? request->filter : "");
        if (t->paths.empty()) {
            request->button = IDCANCEL;
            return;
        }
        std::snprintf(request->path, sizeof request->path, "%s", t->paths.front().c_str());
        t->paths.pop_front();
        request->button = IDOK;
    }

    CElement* MainRoot() const { return app->MainCanvas() ? app->MainCanvas()->Root() : nullptr; }

    CNanoFilmstrip* show = nullptr;
    std::deque<std::string> paths;
    std::vector<std::string> filters;
};

}  // namespace orvane::test
