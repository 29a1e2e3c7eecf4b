// What the player brings on screen from a transition's records, on a window
// that the screen image fills: after every frame the window holds the
// records laid over what it held, the display shows what the windows hold,
// and the screen image keeps what the transition drew. Frames that bring
// the whole image as it stands let the window show the image's own pixels;
// any other frame, a window that covers it, moves or is resized, must not
// change what is seen.
#include "playback/CPlayer.h"

#include "DisplayReadBack.h"
#include "TransitionTestSupport.h"

#include <foundation/CMemPool.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr long kW = 48;
constexpr long kH = 30;

// A transition whose frames the test draws and records itself.
class CScriptedTransition : public CBaseTransition {
public:
    CScriptedTransition()
    {
        updateTable = new CTransUpdateTable(CDynParms(8, 8, 1.0f), CMemPool::Selected());
        valid = 1;
    }
    void SetProgress(float) override {}
};

STransUpdateRec Record(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour = 0)
{
    STransUpdateRec r;
    r.Set(kind, first, second, colour);
    return r;
}

// Pattern pixels of a seed over an area of the image.
void Draw(CImage* image, const CiRect& area, uint32_t seed)
{
    CiRect a = area;
    CImNavigator nav(image, &a, 1);
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x)
            v.Words(y)[x] = 0xFF000000u | ((uint32_t(x) * 2654435761u + uint32_t(y) * 40503u + seed * 97u) & 0xFFFFFFu);
}

void FillArea(CImage* image, const CiRect& area, uint32_t colour)
{
    CImStSaver keep(image, C2iVector(0, 0), 1);
    image->SetActiveArea(area);
    image->SetIVs(static_cast<unsigned long>(colour));
}

std::vector<uint32_t> Rgb(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

std::vector<uint32_t> WindowRgb(HWND window)
{
    int w = 0, h = 0;
    const DWORD* p = Win32WindowPixels(window, &w, &h);
    return p ? Rgb(std::vector<uint32_t>(p, p + size_t(w) * size_t(h))) : std::vector<uint32_t>{};
}

std::vector<uint32_t> DisplayRgb()
{
    const std::vector<DWORD> shown = ReadWholeDisplay();
    return std::vector<uint32_t>(shown.begin(), shown.end());
}

std::vector<uint32_t> ComposedRgb()
{
    std::vector<DWORD> desk(size_t(GetSystemMetrics(SM_CXSCREEN)) * size_t(GetSystemMetrics(SM_CYSCREEN)));
    if (!Win32ReadDesktop(desk.data(), desk.size()))
        return {};
    return std::vector<uint32_t>(desk.begin(), desk.end());
}

void Pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

HWND MakeWindow(const RECT& r)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "player screen test";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "player screen test", "", WS_POPUP | WS_VISIBLE, int(r.left), int(r.top),
                           int(r.right - r.left), int(r.bottom - r.top), nullptr, nullptr, nullptr, nullptr);
}

// A window of the screen image's size at the desktop's top left, showing
// it as a transition begins; null when it cannot be made.
HWND ShowScreen(CImage* screen, HDC& dc)
{
    HWND window = MakeWindow(RECT{0, 0, kW, kH});
    if (!window)
        return nullptr;
    dc = GetDC(window);
    screen->Blit(dc, screen->TotalArea(), screen->TotalArea());
    Pump();
    return window;
}

// A red window over part of the desktop.
HWND MakeCover(const RECT& at)
{
    HWND cover = MakeWindow(at);
    HDC c = GetDC(cover);
    RECT r{0, 0, at.right - at.left, at.bottom - at.top};
    HBRUSH b = CreateSolidBrush(RGB(250, 10, 10));
    FillRect(c, &r, b);
    DeleteObject(b);
    ReleaseDC(cover, c);
    return cover;
}

using CPlayerScreenTest = TransitionTest;

TEST_F(CPlayerScreenTest, WhatAFrameBringsOnScreenIsWhatItsRecordsSay)
{
    Win32SetDesktopSize(int(kW), int(kH));
    auto screen = PatternImage(kW, kH, 1), from = PatternImage(kW, kH, 2), to = PatternImage(kW, kH, 3);
    auto seen = PatternImage(kW, kH, 1);  // the records laid on in order: what the window must hold
    ASSERT_TRUE(screen && from && to && seen);
    HDC dc = nullptr;
    HWND window = ShowScreen(screen.get(), dc);
    ASSERT_TRUE(window);
    HWND cover = nullptr;
    {
        CPlayer player(nullptr, dc, 0, 0, false, false);
        player.UsePages(from.get(), to.get());
        CScriptedTransition transition;
        const CiRect whole(0, 0, kH, kW), part(3, 5, 17, 29), other(20, 30, 28, 46);
        const CiRect moved(10, 1, 24, 25);  // part's size elsewhere
        struct SStep {
            const char* what;
            std::function<void()> before;  // windows moved about first
            std::vector<CiRect> drawn;     // what the transition draws into the screen image
            std::vector<STransUpdateRec> records;
            bool lent;  // the window shows the screen image's own pixels
        };
        const std::vector<SStep> steps = {
            {"a whole frame", nullptr, {whole}, {Record(0, whole, whole)}, true},
            {"a part", nullptr, {part}, {Record(0, part, part)}, true},
            {"two parts", nullptr, {part, other}, {Record(0, part, part), Record(0, other, other)}, true},
            {"nothing", nullptr, {}, {}, true},
            {"from and to pages", nullptr, {},
             {Record(1, part, moved), Record(2, other, other)}, false},
            {"a part while the window has its own", nullptr, {other}, {Record(0, other, other)}, false},
            {"whole again", nullptr, {whole}, {Record(0, whole, whole)}, true},
            {"a fill", [&] { FillArea(screen.get(), other, 0xFF2040C0u); }, {},
             {Record(3, other, other, 0xFF2040C0u)}, false},
            {"a part moved", nullptr, {part}, {Record(0, part, moved)}, false},
            {"whole after a move", nullptr, {whole}, {Record(0, whole, whole)}, true},
            {"covered by a window", [&] { cover = MakeCover(RECT{10, 4, 40, 20}); }, {whole},
             {Record(0, whole, whole)}, true},
            {"a part under the cover", nullptr, {part}, {Record(0, part, part)}, true},
            {"the cover moved", [&] { MoveWindow(cover, 2, 12, 30, 16, FALSE); }, {other}, {Record(0, other, other)}, true},
            {"the cover gone", [&] { DestroyWindow(cover); }, {part}, {Record(0, part, part)}, true},
            {"the window moved", [&] { MoveWindow(window, 4, 3, int(kW), int(kH), FALSE); }, {whole},
             {Record(0, whole, whole)}, true},
            {"moved back", [&] { MoveWindow(window, 0, 0, int(kW), int(kH), FALSE); }, {part},
             {Record(0, part, part)}, true},
            // A resize keeps what the window's top-left held; the rest is
            // new, and black.
            {"resized and back", [&] {
                 MoveWindow(window, 0, 0, int(kW) - 8, int(kH), FALSE);
                 Pump();
                 MoveWindow(window, 0, 0, int(kW), int(kH), FALSE);
                 CImStSaver keep(seen.get(), C2iVector(0, 0), 1);
                 seen->SetActiveArea(CiRect(0, kW - 8, kH, kW));
                 seen->SetIVs(0ul);
             }, {part}, {Record(0, part, part)}, false},
            {"whole after the resize", nullptr, {whole}, {Record(0, whole, whole)}, true},
        };
        uint32_t seed = 10;
        for (const SStep& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.before)
                step.before();
            for (const CiRect& r : step.drawn)
                Draw(screen.get(), r, ++seed);
            transition.updateTable->RemoveAll();
            for (const STransUpdateRec& r : step.records)
                ASSERT_TRUE(transition.updateTable->AddItems(&r, 1));
            const std::vector<uint32_t> drawn = Pixels(screen.get());
            screen->ResetActiveArea();
            player.DrawTransitionUpdates(screen.get(), &transition);
            Pump();
            std::string fault;
            ASSERT_TRUE(ApplyRecords(seen.get(), screen.get(), from.get(), to.get(), transition, &fault)) << fault;
            EXPECT_EQ(WindowRgb(window), Rgb(Pixels(seen.get())));
            EXPECT_EQ(DisplayRgb(), ComposedRgb());
            // Bringing a frame on screen changes nothing of the image, its
            // alpha included.
            EXPECT_EQ(Pixels(screen.get()), drawn);
            EXPECT_EQ(Win32LentPixels(dc) != nullptr, step.lent);
        }
        // Afterwards the window has its own pixels, holding the last frame.
        player.EndTransitionUpdates();
        EXPECT_EQ(Win32LentPixels(dc), nullptr);
        EXPECT_EQ(WindowRgb(window), Rgb(Pixels(seen.get())));
        const std::vector<uint32_t> kept = Pixels(screen.get());
        RECT r{0, 0, kW, kH};
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EXPECT_EQ(Pixels(screen.get()), kept);
        player.UsePages(nullptr, nullptr);
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

// A transition drawn afresh: each frame writes the areas it names from a
// seed and the place alone, as the promise says, never reading the
// destination.
class CAfreshTransition : public CScriptedTransition {
public:
    explicit CAfreshTransition(CImage* destination) : destination(destination) {}
    void SetProgress(float) override
    {
        updateTable->RemoveAll();
        for (const STransUpdateRec& r : records) {
            if (r.Kind() == STransUpdateRec::kDestination)
                Draw(destination, r.First(), seed);
            if (r.Kind() == STransUpdateRec::kFill)
                FillArea(destination, r.First(), r.Colour());
            updateTable->AddItems(&r, 1);
        }
    }
    CImage* destination;
    std::vector<STransUpdateRec> records;
    uint32_t seed = 0;
};

// Where an image's pixels lie now.
const void* PixelsOf(CImage* image)
{
    const CiRect all = image->TotalArea();
    CImNavigator nav(image, &all, 0);
    return nav.IsValid() ? nav.View().Words(0) : nullptr;
}

TEST_F(CPlayerScreenTest, ATransitionDrawnAfreshTakesTurnsWithASecondImageAndShowsEveryFrame)
{
    // While the headless display holds one frame where it lies, the next is
    // drawn into the other screen image; the display shows each frame
    // presented, and the screen image always holds the last one drawn.
    Win32SetDesktopSize(int(kW), int(kH));
    auto screen = PatternImage(kW, kH, 1), from = PatternImage(kW, kH, 2), to = PatternImage(kW, kH, 3);
    auto drawn = PatternImage(kW, kH, 1);  // every frame drawn, laid on in order
    auto seen = PatternImage(kW, kH, 1);   // every frame's records laid on
    ASSERT_TRUE(screen && from && to && drawn && seen);
    HDC dc = nullptr;
    HWND window = ShowScreen(screen.get(), dc);
    ASSERT_TRUE(window);
    HWND cover = nullptr;
    {
        CPlayer player(nullptr, dc, 0, 0, false, false);
        player.UsePages(from.get(), to.get());
        CAfreshTransition transition(screen.get());
        const CiRect whole(0, 0, kH, kW), part(3, 5, 17, 29), other(20, 30, 28, 46), over(10, 20, 25, 40);
        const CiRect moved(10, 1, 24, 25);  // part's size elsewhere
        struct SStep {
            const char* what;
            std::function<void()> before;
            std::vector<STransUpdateRec> records;
            bool pumped;  // presented before the next frame
            bool turned;  // drawn into the other screen image
            bool laid = false;  // the pictures' areas laid into the screen image
        };
        const std::vector<SStep> steps = {
            {"a whole frame", nullptr, {Record(0, whole, whole)}, true, false},
            {"a part", nullptr, {Record(0, part, part)}, true, true},
            {"a part not presented", nullptr, {Record(0, over, over)}, false, true},
            {"another part", nullptr, {Record(0, other, other)}, true, false},
            {"two parts", nullptr, {Record(0, part, part), Record(0, other, other)}, true, true},
            {"nothing", nullptr, {}, true, true},
            {"a part after nothing", nullptr, {Record(0, over, over)}, true, false},
            {"covered by a window", [&] { cover = MakeCover(RECT{4, 2, 20, 12}); }, {Record(0, part, part)}, true,
             true},
            {"a part under the cover", nullptr, {Record(0, other, other)}, true, false},
            {"the cover gone", [&] { DestroyWindow(cover); }, {Record(0, over, over)}, true, false},
            {"held again", nullptr, {Record(0, part, part)}, true, true},
            // The pictures' areas are laid into the screen image, moved
            // or not, and the frame is shown where it lies.
            {"the incoming page", nullptr, {Record(2, other, other)}, true, true, true},
            {"a part of the outgoing page moved", nullptr, {Record(1, part, moved)}, true, true, true},
            {"a fill and both pages", nullptr, {Record(3, over, over, 0xFF2040C0u), Record(1, part, part),
                                               Record(2, other, CiRect(0, 0, 8, 16))}, true, true, true},
            // The screen image's own after a page's cannot be laid in order:
            // drawn after a turn, as the frame before was held, then shown
            // from the window's own pixels.
            {"a page, then the screen image", nullptr, {Record(2, other, other), Record(0, part, part)}, true, true},
            // Records that cover it all together are whole: shown where it
            // lies again.
            {"both pages moved, covering it all", nullptr,
             {Record(1, CiRect(0, 0, kH, 20), CiRect(0, 28, kH, kW)), Record(2, CiRect(0, 20, kH, kW), CiRect(0, 0, kH, 28))},
             true, false, true},
            {"whole again", nullptr, {Record(0, whole, whole)}, true, true},
            {"a part after the page", nullptr, {Record(0, part, part)}, true, true},
            {"the whole incoming page", nullptr, {Record(2, whole, whole)}, true, true, true},
            {"a part after the whole page", nullptr, {Record(0, over, over)}, true, true},
        };
        std::vector<const void*> storages;
        uint32_t seed = 40;
        for (const SStep& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.before)
                step.before();
            transition.records = step.records;
            transition.seed = ++seed;
            const void* before = PixelsOf(screen.get());
            player.DrawTransitionFrame(screen.get(), &transition, 0.5f, true);
            const void* now = PixelsOf(screen.get());
            EXPECT_EQ(now != before, step.turned);
            if (std::find(storages.begin(), storages.end(), now) == storages.end())
                storages.push_back(now);
            for (const STransUpdateRec& r : step.records) {
                if (r.Kind() == STransUpdateRec::kDestination)
                    Draw(drawn.get(), r.First(), seed);
                if (r.Kind() == STransUpdateRec::kFill)
                    FillArea(drawn.get(), r.First(), r.Colour());
                if (step.laid && (r.Kind() == STransUpdateRec::kFrom || r.Kind() == STransUpdateRec::kTo)) {
                    // The page's area where the record brings it.
                    const std::vector<uint32_t> page = Pixels(r.Kind() == STransUpdateRec::kFrom ? from.get() : to.get());
                    const CiRect f = r.First(), a = r.Second();
                    for (long y = 0; y < f.Height(); ++y)
                        for (long x = 0; x < f.Width(); ++x)
                            FillArea(drawn.get(), CiRect(a.top + y, a.left + x, a.top + y + 1, a.left + x + 1),
                                     page[size_t(f.top + y) * kW + size_t(f.left + x)]);
                }
            }
            EXPECT_EQ(Pixels(screen.get()), Pixels(drawn.get()));
            std::string fault;
            ASSERT_TRUE(ApplyRecords(seen.get(), drawn.get(), from.get(), to.get(), transition, &fault)) << fault;
            EXPECT_EQ(WindowRgb(window), Rgb(Pixels(seen.get())));
            if (!step.pumped)
                continue;
            Pump();
            EXPECT_EQ(DisplayRgb(), ComposedRgb());
        }
        EXPECT_EQ(storages.size(), 2u);
        player.EndTransitionUpdates();
        EXPECT_EQ(Win32LentPixels(dc), nullptr);
        for (const void* p : storages)
            EXPECT_FALSE(Win32DisplayHolds(static_cast<const DWORD*>(p)));
        Pump();
        EXPECT_EQ(DisplayRgb(), Rgb(Pixels(seen.get())));
        // Pictures smaller than the screen image never make it take turns.
        auto small = PatternImage(kW - 1, kH, 5);
        ASSERT_TRUE(small);
        player.UsePages(small.get(), to.get());
        for (const CiRect& r : {whole, part}) {
            transition.records = {Record(0, r, r)};
            transition.seed = ++seed;
            const void* before = PixelsOf(screen.get());
            player.DrawTransitionFrame(screen.get(), &transition, 0.5f, true);
            Pump();
            EXPECT_EQ(PixelsOf(screen.get()), before);
            EXPECT_FALSE(Win32DisplayHolds(static_cast<const DWORD*>(before)));
        }
        player.EndTransitionUpdates();
        player.UsePages(nullptr, nullptr);
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

TEST_F(CPlayerScreenTest, AWindowGoneWhileShowingTheImageLeavesTheImageAlone)
{
    // The window goes in the middle of a transition: the player lets go of
    // the image without touching a window that is no more.
    Win32SetDesktopSize(int(kW), int(kH));
    auto screen = PatternImage(kW, kH, 4), from = PatternImage(kW, kH, 5), to = PatternImage(kW, kH, 6);
    ASSERT_TRUE(screen && from && to);
    HWND window = MakeWindow(RECT{0, 0, kW, kH});
    ASSERT_TRUE(window);
    HDC dc = GetDC(window);
    CPlayer player(nullptr, dc, 0, 0, false, false);
    player.UsePages(from.get(), to.get());
    CScriptedTransition transition;
    const STransUpdateRec whole = Record(0, CiRect(0, 0, kH, kW), CiRect(0, 0, kH, kW));
    ASSERT_TRUE(transition.updateTable->AddItems(&whole, 1));
    player.DrawTransitionUpdates(screen.get(), &transition);
    ASSERT_NE(Win32LentPixels(dc), nullptr);
    const std::vector<uint32_t> kept = Pixels(screen.get());
    ReleaseDC(window, dc);
    DestroyWindow(window);
    player.DrawTransitionUpdates(screen.get(), &transition);
    player.EndTransitionUpdates();
    EXPECT_EQ(Pixels(screen.get()), kept);
    player.UsePages(nullptr, nullptr);
}

}  // namespace
}  // namespace orvane::test
