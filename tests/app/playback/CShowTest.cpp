// The show builder on a show of real slides and pictures, and a show of
// three generated pictures played headless: the screen read back at fixed
// times of the test clock holds each picture as the picture page draws it
// (fitted with its aspect kept, or centred unscaled).
#include "playback/CShow.h"
#include "playback/CLayoutPage.h"
#include "playback/CPage.h"
#include "playback/CPlayer.h"
#include "playback/PreRenderThread.h"

#include "../document/DocumentTestSupport.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/AskTablet.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CMemPool.h>
#include <foundation/CReceiverData.h>

#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstring>

namespace orvane::test {
namespace {

class CShowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        sequence = std::make_unique<CSequence>(CDynParms(8, 8, 1.0f), CMemPool::Objects());
        undo = std::make_unique<CSequence>(CDynParms(8, 8, 1.0f), CMemPool::Objects());
        strip = std::make_unique<CNanoFilmstrip>(nullptr, nullptr, sequence.get(), undo.get());
    }
    void TearDown() override
    {
        SetSlideMediaCheck(nullptr);
        SetLayoutPageMaker(nullptr);
        strip.reset();
        for (unsigned long i = 0; sequence && i < sequence->Count(); ++i)
            delete (*sequence)[i];
        sequence.reset();
        undo.reset();
        DocumentTest::TearDown();
    }
    // A slide of the picture file (blank for an empty name); files that
    // are not there keep their link.
    CSeqElement* AddSlide(const std::string& name, float duration = 5.0f, const char* transition = "")
    {
        auto* slide = new CSeqElement();
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext == ".avi" || ext == ".shp") {
            // The kind of page follows the link's name: a picture's link
            // renamed stands for a movie or a text page.
            const std::filesystem::path path = dir.Path() / name;
            WritePicture(dir.Path() / (name + ".bmp"), 8, 8);
            WritePicture(path, 8, 8);
            CFileSp spec = SpecOf(dir.Path() / (name + ".bmp"));
            CImLink* link = nullptr;
            EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0) << name;
            slide->SetPicture(link, nullptr);
            if (link)
                link->SetFileSpec(SpecOf(path));
        } else if (!name.empty()) {
            const std::filesystem::path path = dir.Path() / name;
            CFileSp spec = SpecOf(path);
            const bool made = std::filesystem::exists(path);
            if (!made)
                WritePicture(path, 8, 8);
            CImLink* link = nullptr;
            EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0) << name;
            slide->SetPicture(link, nullptr);
            if (!made)
                std::filesystem::remove(path);
        }
        slide->duration = duration;
        slide->SetTransitionName(transition);
        sequence->AddItems(&slide, 1);
        return slide;
    }
    std::vector<std::string> PageNames(CShow& show)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < show.PageCount(); ++i) {
            auto* page = dynamic_cast<CImPage*>(show.Page(long(i)));
            out.push_back(page ? std::filesystem::path(page->Link()->FileSpec().Path()).filename().string()
                               : "?");
        }
        return out;
    }

    const long screenSize[2] = {640, 480};
    std::unique_ptr<CSequence> sequence;
    std::unique_ptr<CSequence> undo;
    std::unique_ptr<CNanoFilmstrip> strip;
};

TEST_F(CShowTest, SlidesBecomePages)
{
    const std::filesystem::path a = dir.Path() / "a.bmp", b = dir.Path() / "b.bmp", c = dir.Path() / "c.bmp";
    WritePicture(a, 8, 8);
    WritePicture(b, 8, 8);
    WritePicture(c, 8, 8);
    CSeqElement* first = AddSlide("a.bmp", 3.0f, "Wipe Left");
    first->orientation = C22Matrix(0, 1, -1, 0);
    first->SoundFx().flags = CSoundFxData::kHasSound | CSoundFxData::kFade;
    // A blank slide in between: the pages go on behind it.
    AddSlide("");
    AddSlide("b.bmp", 4.0f, "");
    // The last entry never becomes a page.
    AddSlide("c.bmp");
    CShow show(strip.get(), "Iris", screenSize);
    ASSERT_TRUE(show.IsValid());
    ASSERT_EQ(PageNames(show), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    auto* p0 = static_cast<CImPage*>(show.Page(0));
    auto* p1 = static_cast<CImPage*>(show.Page(1));
    EXPECT_STREQ(p0->TransitionName(), "Wipe Left");
    EXPECT_STREQ(p1->TransitionName(), "Iris");  // the default for an empty name
    EXPECT_EQ(p0->duration, 3.0f);
    EXPECT_EQ(p1->duration, 4.0f);
    EXPECT_EQ(p0->orientation.m01, 1.0f);
    EXPECT_EQ(p0->Sound().flags, CSoundFxData::kHasSound | CSoundFxData::kFade);
    EXPECT_EQ(p0->speed, 0.5f);
}

TEST_F(CShowTest, SequenceEdges)
{
    WritePicture(dir.Path() / "a.bmp", 8, 8);
    // One entry: valid with no pages, even a picture.
    AddSlide("a.bmp");
    {
        CShow show(strip.get(), "Dissolve", screenSize);
        EXPECT_TRUE(show.IsValid());
        EXPECT_EQ(show.PageCount(), 0u);
    }
    // A movie file becomes a movie page of 1 s.
    AddSlide("m.avi", 7.0f);
    std::swap((*sequence)[0], (*sequence)[1]);
    AddSlide("");
    {
        CShow show(strip.get(), "Dissolve", screenSize);
        ASSERT_TRUE(show.IsValid());
        ASSERT_EQ(show.PageCount(), 2u);
        EXPECT_TRUE(show.Page(0)->IsMovie());
        EXPECT_EQ(show.Page(0)->duration, 1.0f);
        EXPECT_FALSE(show.Page(1)->IsMovie());
    }
}

TEST_F(CShowTest, ATextPageIsALayoutPageAndOneThatCannotBeMadeGivesUpTheShow)
{
    WritePicture(dir.Path() / "a.bmp", 8, 8);
    AddSlide("a.bmp");
    AddSlide("t.shp");
    AddSlide("");
    SetLayoutPageMaker([](CImLink*, const char*, float, const long*) -> CPage* { return nullptr; });
    CShow without(strip.get(), "Dissolve", screenSize);
    EXPECT_FALSE(without.IsValid());
    SetLayoutPageMaker([](CImLink* link, const char* name, float speed, const long*) -> CPage* {
        return new CImPage(link, name, speed);
    });
    CShow with(strip.get(), "Dissolve", screenSize);
    ASSERT_TRUE(with.IsValid());
    EXPECT_EQ(with.PageCount(), 2u);
    // The layout page takes the slide's duration.
    EXPECT_EQ(with.Page(1)->duration, 5.0f);
    // Without a maker of its own the show makes the program's layout page.
    SetLayoutPageMaker(nullptr);
    CShow shipped(strip.get(), "Dissolve", screenSize);
    ASSERT_TRUE(shipped.IsValid());
    ASSERT_EQ(shipped.PageCount(), 2u);
    EXPECT_NE(dynamic_cast<CLayoutPage*>(shipped.Page(1)), nullptr);
}

TEST_F(CShowTest, MissingPictures)
{
    WritePicture(dir.Path() / "a.bmp", 8, 8);
    WritePicture(dir.Path() / "c.bmp", 8, 8);
    AddSlide("a.bmp");
    AddSlide("gone.bmp");
    AddSlide("c.bmp");
    AddSlide("");
    // Without the application's texts nobody can be asked: the build gives
    // up.
    CShow unasked(strip.get(), "Dissolve", screenSize);
    EXPECT_FALSE(unasked.IsValid());
    // A check that finds everything: all three are pages.
    SetSlideMediaCheck([](CSeqElement*, CSavedFile*) -> long { return 0; });
    CShow all(strip.get(), "Dissolve", screenSize);
    ASSERT_TRUE(all.IsValid());
    EXPECT_EQ(all.PageCount(), 3u);
}

// ---- the questions about missing media ---------------------------------------------

// The room system up, so that the ask tablet answers the questions; each
// question is answered by a key once the tablet is up.
class CShowAskedTest : public CShowTest {
protected:
    void SetUp() override
    {
        CShowTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(640, 480);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        Win32UseSystemClock();
        ASSERT_EQ(app->OpenAskStrings(), 0);
        ASSERT_NE(RegisteredAskTablet(), nullptr);
        Win32SetInputHook(&Step, this);
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        if (app) {
            app->CloseAskStrings();
            app->TakeDownRoomSystem();
            app->ReleaseResEnv();
        }
        Win32SetDesktopSize(0, 0);
        CShowTest::TearDown();
    }
    static void Step(void* self)
    {
        auto* t = static_cast<CShowAskedTest*>(self);
        CElement* tablet = RegisteredAskTablet();
        const bool up = tablet && tablet->Visible();
        if (!up) {
            t->answered = false;
            return;
        }
        if (t->pressing) {
            // The don't-act button: released once it shows pressed.
            auto* button = dynamic_cast<CImElement*>(tablet->FindByPathName("ask tablet dont act"));
            if (button && button->IxImage() && button->IxImage()->Index() == 1) {
                Win32InjectMouseButton(0, FALSE);
                t->pressing = false;
            }
            return;
        }
        if (t->answered || t->questions >= t->answers.size())
            return;
        t->answered = true;
        const int vk = t->answers[t->questions++];
        if (vk == kDontAct) {
            CElement* button = tablet->FindByPathName("ask tablet dont act");
            if (!button)
                return;
            const CiRect r = button->LocalLocation();
            const C2iVector at =
                button->LocalToUlvraDesktop(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            Win32InjectMouseMove(int(at.x), int(at.y));
            Win32InjectMouseButton(0, TRUE);
            t->pressing = true;
            return;
        }
        Win32InjectKey(vk, TRUE);
        Win32InjectKey(vk, FALSE);
    }
    static constexpr int kDontAct = -1;
    bool pressing = false;
    std::vector<int> answers;
    size_t questions = 0;
    bool answered = false;
};

TEST_F(CShowAskedTest, TheAnswersDecideWhatPlays)
{
    WritePicture(dir.Path() / "a.bmp", 8, 8);
    WritePicture(dir.Path() / "d.bmp", 8, 8);
    AddSlide("a.bmp");
    AddSlide("gone1.bmp");
    AddSlide("gone2.bmp");
    AddSlide("d.bmp");
    AddSlide("");
    const struct {
        std::vector<int> answers;
        size_t questions;
        bool valid;
        const char* why;
    } cases[] = {
        // Enter acts: no more questions, the missing slides left out.
        {{VK_RETURN}, 1, true, "go on and ask no more"},
        // Escape cancels: nothing plays.
        {{VK_ESCAPE}, 1, false, "cancel"},
        // Don't act asks about the next slide; both are still left out.
        {{kDontAct, kDontAct}, 2, true, "ask on"},
        {{kDontAct, VK_ESCAPE}, 2, false, "ask on, then cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        answers = c.answers;
        questions = 0;
        CShow show(strip.get(), "Dissolve", screenSize);
        EXPECT_EQ(questions, c.questions);
        ASSERT_EQ(show.IsValid(), c.valid);
        if (c.valid) {
            EXPECT_EQ(PageNames(show), (std::vector<std::string>{"a.bmp", "d.bmp"}));
        }
    }
}

// ---- played headless ----------------------------------------------------------------

constexpr int kW = 640;
constexpr int kH = 480;

class CShowPlayedTest : public CShowTest {
protected:
    void SetUp() override
    {
        CShowTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(kW, kH);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "player screen";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "player screen", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        gTest = this;
        ASSERT_TRUE(app->SubscribeToHCF(kHook, &Beat));
    }
    void TearDown() override
    {
        if (app)
            app->RemoveFromHCF(kHook);
        gTest = nullptr;
        player.reset();
        if (window)
            DestroyWindow(window);
        Win32UseSystemClock();
        Win32SetDesktopSize(0, 0);
        CShowTest::TearDown();
    }
    static long Beat(intptr_t, const CCFEntryParms*, CCFEntryData*)
    {
        CShowPlayedTest* t = gTest;
        if (!t || !t->player)
            return 0;
        const long now = long(timeGetTime() - t->start);
        if (t->frames.size() < t->captureAt.size() && now >= t->captureAt[t->frames.size()]) {
            std::vector<DWORD> desk(size_t(kW) * kH);
            Win32ReadDesktop(desk.data(), desk.size());
            t->frames.push_back(std::move(desk));
        }
        if (t->frames.size() == t->captureAt.size() || now > 60000) {
            CReceiverData data;
            data.SetMessage0('q');
            t->player->HandleKey(&data);
        }
        return 0;
    }
    static inline CShowPlayedTest* gTest = nullptr;
    static constexpr intptr_t kHook = 30;
    HWND window = nullptr;
    std::unique_ptr<CPlayer> player;
    DWORD start = 0;
    std::vector<long> captureAt;
    std::vector<std::vector<DWORD>> frames;
};

// A picture of two colours in squares of 10.
void WriteChecker(const std::filesystem::path& path, int width, int height)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            const bool dark = ((x / 10) + (y / 10)) % 2 != 0;
            row.push_back(dark ? 40 : 250);   // blue
            row.push_back(dark ? 20 : 240);   // green
            row.push_back(dark ? 120 : 10);   // red
        }
        spec.rowsTopDown.push_back(row);
    }
    WriteBytes(path, BuildBmp(spec));
}

uint32_t CheckerAt(int x, int y) { return ((x / 10) + (y / 10)) % 2 != 0 ? 0x781428u : 0x0AF0FAu; }

TEST_F(CShowPlayedTest, ThreePicturesFillTheScreenAsTheirPagesDrawThem)
{
    // Larger than the screen with its proportions, wider than it, and small.
    WritePicture(dir.Path() / "big.bmp", 1280, 960, 200, 30, 40);
    WritePicture(dir.Path() / "wide.bmp", 1600, 400, 20, 180, 60);
    WriteChecker(dir.Path() / "small.bmp", 200, 100);
    AddSlide("big.bmp", 2.0f, "Cut");
    AddSlide("wide.bmp", 2.0f, "Cut");
    AddSlide("small.bmp", 2.0f, "Cut");
    AddSlide("");
    CShow show(strip.get(), "Cut", screenSize);
    ASSERT_TRUE(show.IsValid());
    ASSERT_EQ(show.PageCount(), 3u);

    auto screen = std::make_unique<CImage>(CImCreation(app->SpObjectsEnv(), kW, kH));
    ASSERT_TRUE(screen->IsValid());
    HDC dc = GetDC(window);
    player = std::make_unique<CPlayer>(&show, dc, 0, 0, false, false);
    captureAt = {1000, 3000, 5000};
    Win32SetTestClock(50000);
    Win32SetTestClockAutoStep(1);
    start = timeGetTime();
    EXPECT_EQ(player->Play(nullptr, screen.get(), nullptr, 0), 0);
    EXPECT_EQ(GetPlaybackState().stopCode, 24);
    ASSERT_EQ(frames.size(), 3u);

    // Rows where a fitted picture meets its border may blend.
    auto mismatches = [](const std::vector<DWORD>& frame, auto expected, std::vector<int> skipRows) {
        long bad = 0;
        for (int y = 0; y < kH; ++y) {
            if (std::find(skipRows.begin(), skipRows.end(), y) != skipRows.end())
                continue;
            for (int x = 0; x < kW; ++x)
                bad += frame[size_t(y) * kW + size_t(x)] != expected(x, y);
        }
        return bad;
    };
    // The big picture fills the screen.
    EXPECT_EQ(mismatches(frames[0], [](int, int) { return 0xC81E28u; }, {}), 0);
    // The wide one fits 640 x 160 in the middle, black strips above and
    // below.
    EXPECT_EQ(mismatches(frames[1], [](int, int y) { return y >= 160 && y < 320 ? 0x14B43Cu : 0u; },
                         {159, 160, 319, 320}),
              0);
    // The small one is centred unscaled, pixel for pixel.
    EXPECT_EQ(mismatches(frames[2],
                         [](int x, int y) {
                             return x >= 220 && x < 420 && y >= 190 && y < 290 ? CheckerAt(x - 220, y - 190) : 0u;
                         },
                         {}),
              0);
    ReleaseDC(window, dc);
}

}  // namespace
}  // namespace orvane::test
