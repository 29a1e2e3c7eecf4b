// The web pages under test: the show document's storage fixture with the
// room system up (for the ask tablet), the save dialog answered with an
// output folder, picture files as links, and what a written picture holds.
#pragma once

#include "../document/DocumentTestSupport.h"

#include "shell/AskTablet.h"

#include <elements/CElement.h>

#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every file below a folder, relative, sorted.
inline std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> out;
    if (!fs::exists(folder))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), folder).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

class WebTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDialogScript(&AnswerWeb, this);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
        Win32SetInputHook(&Step, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        links.clear();
        DocumentTest::TearDown();
    }

    static void AnswerWeb(Win32DialogRequest* request, void* self)
    {
        auto* test = static_cast<WebTest*>(self);
        if (request->kind == kWin32MessageBox) {
            test->messages.emplace_back(request->text ? request->text : "");
            request->button = IDOK;
            return;
        }
        test->dialogs.push_back(request->kind);
        if (request->kind == kWin32SaveFile && !test->saveAnswer.empty()) {
            test->saveTitle = request->title ? request->title : "";
            test->saveName = request->initialName ? request->initialName : "";
            std::snprintf(request->path, sizeof request->path, "%s", test->saveAnswer.c_str());
            request->button = IDOK;
            return;
        }
        request->button = IDCANCEL;
    }
    // The ask tablet answered by a key while it is up: VK_RETURN for OK,
    // VK_ESCAPE for no; 0 leaves it (the test's loop guard ends it).
    static void Step(void* self)
    {
        auto* test = static_cast<WebTest*>(self);
        CElement* tablet = RegisteredAskTablet();
        if (!tablet || !tablet->Visible() || test->answered)
            return;
        test->answered = true;
        ++test->questions;
        if (test->tabletKey) {
            Win32InjectKey(test->tabletKey, TRUE);
            Win32InjectKey(test->tabletKey, FALSE);
        }
    }
    void AnswerTabletWith(int key)
    {
        tabletKey = key;
        answered = false;
    }

    // A link to a BMP picture of one colour written at path.
    CImLink* Link(const fs::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b)
    {
        WritePicture(path, width, height, r, g, b);
        CFileSp spec = SpecOf(path);
        CImLink* made = nullptr;
        EXPECT_EQ(CImLink::Acquire(made, spec), 0);
        links.emplace_back(made);
        return made;
    }
    // The size of a written picture and its middle pixel (0xAARRGGBB).
    static bool ReadPicture(const fs::path& path, long& width, long& height, uint32_t& middle)
    {
        CFileSp spec = SpecOf(path);
        CImLink* made = nullptr;
        if (CImLink::Acquire(made, spec) != 0 || !made)
            return false;
        std::unique_ptr<CImLink> link(made);
        CImage* loaded = nullptr;
        if (LoadLinkImage(loaded, link.get()) != 0 || !loaded)
            return false;
        std::unique_ptr<CImage> image(loaded);
        width = long(image->Width());
        height = long(image->Height());
        CiRect all = image->TotalArea();
        CImNavigator nav(image.get(), &all, 0);
        if (!nav.IsValid())
            return false;
        middle = nav.View().Words(static_cast<unsigned long>(height / 2))[width / 2];
        return true;
    }
    // Close to the colour, as JPEG gives it back.
    static bool Near(uint32_t pixel, uint8_t r, uint8_t g, uint8_t b)
    {
        auto d = [](int x, int y) { return x > y ? x - y : y - x; };
        return d(int((pixel >> 16) & 0xFF), r) < 12 && d(int((pixel >> 8) & 0xFF), g) < 12 &&
               d(int(pixel & 0xFF), b) < 12;
    }

    std::vector<std::unique_ptr<CImLink>> links;
    std::string saveAnswer;
    std::string saveTitle;
    std::string saveName;
    int tabletKey = 0;
    bool answered = true;
    int questions = 0;
};

}  // namespace orvane::test
