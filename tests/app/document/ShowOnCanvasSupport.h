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
#include <elements/CImElement.h>

#include <gtest/gtest.h>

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
        t->folders.emplace_back(request->initialDir ? request->initialDir : "");
        if (t->paths.empty()) {
            request->button = IDCANCEL;
            return;
        }
        std::snprintf(request->path, sizeof request->path, "%s", t->paths.front().c_str());
        t->paths.pop_front();
        request->button = IDOK;
    }

    CElement* MainRoot() const { return app->MainCanvas() ? app->MainCanvas()->Root() : nullptr; }

    template <class T> static T* Add(CElement* parent, T* child, long priority)
    {
        EXPECT_EQ(parent->AddDescendent(child, priority), 0) << child->Name();
        return child;
    }
    // The small strip's elements in a box of strips, 1000 wide and 100 high
    // (cells 100 x 80, the indicator's home at 40), the drag element on the
    // main root; the strip set up on them with its cells made.
    void AddSmallStrip(CElement* strips, const CiRect& box)
    {
        auto* container = Add(strips, new CElement(box, 1, 1, 0, "nano filmstrip container"), 0);
        auto* leftBase = Add(container, new CElement(CiRect(0, 0, 100, 40), 1, 1, 0, "nano left base"), 0);
        Add(leftBase, new CImElement(CiRect(30, 5, 70, 35), 1, 1, 0, "nano left arrow"), 0);
        Add(container, new CElement(CiRect(0, 40, 100, 840), 1, 1, 0, "nano center base"), 0);
        auto* rightBase = Add(container, new CElement(CiRect(0, 840, 100, 880), 1, 1, 0, "nano right base"), 0);
        Add(rightBase, new CImElement(CiRect(30, 5, 70, 35), 1, 1, 0, "nano right arrow"), 0);
        auto* frame = Add(container, new CImElement(CiRect(10, 40, 90, 140), 1, 1, 0, "nano left frame"), 1);
        Add(frame, new CElement(CiRect(0, 0, 80, 100), 1, 1, 0, "nano thumb container"), 0);
        Add(container, new CImElement(CiRect(10, 880, 90, 900), 1, 1, 0, "nano right frame"), 1);
        Add(container, new CElement(CiRect(0, 0, 100, 4), 1, 1, 0, "nano glue"), 3);
        Add(container, new CElement(CiRect(5, 40, 95, 140), 1, 1, 0, "indicator container"), 2);
        Add(MainRoot(), new CImElement(CiRect(0, 0, 10, 10), 0, 1, 0, "drag element"), 0);
        show->SetStripsElement(strips);
        ASSERT_EQ(show->Setup(MainRoot()), 0);
        ASSERT_EQ(show->BuildCells(), 0);
    }

    CNanoFilmstrip* show = nullptr;
    std::deque<std::string> paths;
    std::vector<std::string> filters;
    std::vector<std::string> folders;  // where each file dialog started
};

}  // namespace orvane::test
