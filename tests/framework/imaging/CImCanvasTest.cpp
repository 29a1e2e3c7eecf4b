#include "imaging/CImCanvas.h"

#include "TestPlatform.h"

#include "foundation/CMemPool.h"
#include "foundation/CSpoolSys.h"

#include <gtest/gtest.h>

#include <win32/Win32.h>

#include <memory>
#include <string>
#include <vector>

namespace {

uint32_t Colour(long x, long y) { return 0xFF000000u | uint32_t(0x102030 + x + (y << 8)); }

CSpoolSys*& TheSpoolSystem()
{
    static CSpoolSys* system = nullptr;
    return system;
}

// An image that tells when it is deleted.
class Watched : public CImage {
public:
    Watched(unsigned long w, unsigned long h, bool* gone)
        : CImage(CImCreation(TheSpoolSystem(), w, h))
        , gone(gone)
    {
    }
    ~Watched() override
    {
        if (gone)
            *gone = true;
    }
    bool* gone;
};

Watched* NewImage(unsigned long w, unsigned long h, bool* gone = nullptr)
{
    auto* image = new Watched(w, h, gone);
    CiRect whole = image->TotalArea();
    CImNavigator nav(image, &whole, 1, 0, nullptr);
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x)
            v.Words(y)[x] = Colour(long(x), long(y));
    return image;
}

// A canvas that writes down what it is asked to repaint and invalidate.
class Recorder : public CImCanvas {
public:
    explicit Recorder(const CImVector* background)
        : CImCanvas(CiRect(0, 0, 10, 20), 1, WS_POPUP, background, 100)
    {
    }
    std::vector<std::string> calls;
    bool Repaint(const CiRect* area) override
    {
        calls.push_back("repaint " + Text(area));
        return CImCanvas::Repaint(area);
    }
    bool Invalidate(const CiRect* area) override
    {
        calls.push_back("invalidate " + Text(area));
        return CImCanvas::Invalidate(area);
    }
    static std::string Text(const CiRect* r)
    {
        if (!r)
            return "all";
        return std::to_string(r->top) + " " + std::to_string(r->left) + " " + std::to_string(r->bottom) + " "
            + std::to_string(r->right);
    }
    // The window's pixels, 0x00RRGGBB, row by row.
    std::vector<uint32_t> Shown()
    {
        int w = 0, h = 0;
        const DWORD* p = Win32WindowPixels(DestWindow(), &w, &h);
        return p ? std::vector<uint32_t>(p, p + size_t(w) * size_t(h)) : std::vector<uint32_t>();
    }
};

class ImCanvasTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32ResetWindows();
        Win32SetDesktopSize(800, 600);
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<orvane::test::TestPlatform>();
        env = std::make_unique<CSpoolEnv>(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        ASSERT_TRUE(env->IsValid());
        TheSpoolSystem() = env.get();
    }
    void TearDown() override
    {
        TheSpoolSystem() = nullptr;
        env.reset();
        app.reset();
        UlvraSysTerminate_(0);
        Win32SetDesktopSize(0, 0);
        Win32ResetWindows();
    }
    std::unique_ptr<orvane::test::TestPlatform> app;
    std::unique_ptr<CSpoolEnv> env;
    const CImVector blue { 0xFF0000FFu };
    const CImVector red { 0xFFFF0000u };
};

// What the canvas should show with a 6 x 4 image at the origin, background
// elsewhere, inside area only (outside: the colour before).
std::vector<uint32_t> Expected(C2iVector at, const CiRect& area, uint32_t background, uint32_t before)
{
    std::vector<uint32_t> want(20 * 10);
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 20; ++x) {
            const long ix = x - at.x, iy = y - at.y;
            uint32_t v = ix >= 0 && iy >= 0 && ix < 6 && iy < 4 ? Colour(ix, iy) & 0xFFFFFF : background;
            if (!area.InOpenR(C2iVector(x, y)))
                v = before;
            want[size_t(y * 20 + x)] = v;
        }
    return want;
}

} // namespace

TEST_F(ImCanvasTest, RepaintBlitsTheImageAtItsOriginAndErasesTheRest)
{
    Recorder canvas(&blue);
    ASSERT_TRUE(canvas.IsValid());
    EXPECT_STREQ(kCImCanvasResType, "imca");
    // Without an image the canvas erases.
    ASSERT_TRUE(canvas.Repaint(nullptr));
    EXPECT_EQ(canvas.Shown(), std::vector<uint32_t>(200, 0x0000FF));

    auto* image = NewImage(6, 4);
    image->SetLogicalOrigin(C2iVector(-7, 9)); // the canvas's own origin rules
    image->SetActiveArea(CiRect(1, 1, 2, 2));
    ASSERT_EQ(canvas.SetImage(image, 0, 1, 0), 0);
    ASSERT_EQ(canvas.SetImLogicalOrigin(C2iVector(3, 2), 0), 0);
    ASSERT_TRUE(canvas.Repaint(nullptr));
    EXPECT_EQ(canvas.Shown(), Expected(C2iVector(3, 2), CiRect(0, 0, 10, 20), 0x0000FF, 0));
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(-7, 9)) << "restored";
    EXPECT_EQ(image->ActiveArea(), CiRect(1, 1, 2, 2)) << "restored";

    // A part: only it changes.
    canvas.SetBkColor(red);
    canvas.Erase(nullptr);
    canvas.SetBkColor(blue);
    const CiRect part(1, 1, 5, 5);
    ASSERT_TRUE(canvas.Repaint(&part));
    EXPECT_EQ(canvas.Shown(), Expected(C2iVector(3, 2), part, 0x0000FF, 0xFF0000));
}

TEST_F(ImCanvasTest, MovingTheImageRepaintsTheOldAndNewPlacesOrTheirUnion)
{
    struct Case {
        C2iVector to;
        unsigned char now;
        std::vector<std::string> calls;
    } cases[] = {
        { C2iVector(10, 0), 1, { "repaint 0 0 4 6", "repaint 0 10 4 16" } },
        { C2iVector(2, 1), 1, { "repaint 0 0 5 8" } },
        { C2iVector(10, 0), 0, { "invalidate 0 0 4 6", "invalidate 0 10 4 16" } },
        { C2iVector(2, 1), 0, { "invalidate 0 0 5 8" } },
        // Touching edges do not overlap.
        { C2iVector(6, 0), 1, { "repaint 0 0 4 6", "repaint 0 6 4 12" } },
    };
    for (auto& c : cases) {
        Recorder canvas(&blue);
        auto* image = NewImage(6, 4);
        image->SetLogicalOrigin(C2iVector(5, 5));
        canvas.SetImage(image, 0, 1, 0);
        canvas.calls.clear();
        EXPECT_EQ(canvas.SetImLogicalOrigin(c.to, c.now), 0);
        EXPECT_EQ(canvas.calls, c.calls) << c.to.x << "," << c.to.y;
        EXPECT_EQ(canvas.ImLogicalOrigin(), c.to);
        if (!c.now)
            continue;
        // The new place shows the image, the rest of the old one background.
        const std::vector<uint32_t> shown = canvas.Shown();
        const CiRect old(0, 0, 4, 6), now(c.to.y, c.to.x, c.to.y + 4, c.to.x + 6);
        for (long y = 0; y < 10; ++y)
            for (long x = 0; x < 20; ++x) {
                const C2iVector p(x, y);
                const uint32_t got = shown[size_t(y * 20 + x)];
                if (now.InOpenR(p)) {
                    EXPECT_EQ(got, Colour(x - c.to.x, y - c.to.y) & 0xFFFFFF) << x << "," << y;
                } else if (old.InOpenR(p)) {
                    EXPECT_EQ(got, 0x0000FFu) << x << "," << y;
                }
            }
    }
    // Without an image only the origin is kept.
    Recorder empty(&blue);
    EXPECT_EQ(empty.SetImLogicalOrigin(C2iVector(4, 4), 1), 0);
    EXPECT_TRUE(empty.calls.empty());
    EXPECT_EQ(empty.ImLogicalOrigin(), C2iVector(4, 4));
}

TEST_F(ImCanvasTest, SettingTheImageOwnsDeletesAndInvalidatesAsAsked)
{
    bool firstGone = false, secondGone = false, thirdGone = false;
    auto* first = NewImage(2, 2, &firstGone);
    auto* second = NewImage(2, 2, &secondGone);
    auto* third = NewImage(2, 2, &thirdGone);
    {
        Recorder canvas(&blue);
        EXPECT_EQ(canvas.SetImage(first, 0, 1, 1), 0);
        EXPECT_EQ(canvas.calls, std::vector<std::string> { "repaint all" });
        canvas.calls.clear();
        EXPECT_EQ(canvas.SetImage(first, 1, 1, 1), 0);
        EXPECT_TRUE(canvas.calls.empty()) << "the same image: nothing";
        EXPECT_FALSE(firstGone);
        EXPECT_EQ(canvas.ImIsSharedRes(), 0);

        EXPECT_EQ(canvas.SetImage(second, 1, 1, 0), 0);
        EXPECT_TRUE(firstGone);
        EXPECT_EQ(canvas.ImIsSharedRes(), 1);
        EXPECT_EQ(canvas.calls, std::vector<std::string> { "invalidate all" });

        EXPECT_EQ(canvas.SetImage(third, 0, 0, 0), 0);
        EXPECT_FALSE(secondGone) << "not destroyed when asked not to";
        EXPECT_EQ(canvas.Image(), third);
        EXPECT_EQ(canvas.SetImAutoDestroy(0), 0);
        EXPECT_EQ(canvas.ImAutoDestroy(), 0);
    }
    EXPECT_FALSE(thirdGone) << "auto destroy off";
    delete second;
    delete third;
    bool gone = false;
    auto canvas = std::make_unique<Recorder>(&blue);
    canvas->SetImage(NewImage(2, 2, &gone), 0, 1, 0);
    EXPECT_TRUE(canvas->IsValid());
    canvas.reset();
    EXPECT_TRUE(gone) << "auto destroy on";
}

TEST_F(ImCanvasTest, RasterizeOntoGivesWhatTheCanvasShowsAtTheTargetsPlace)
{
    Recorder canvas(&blue);
    auto* image = NewImage(6, 4);
    image->SetActiveArea(CiRect(0, 0, 1, 1));
    canvas.SetImage(image, 0, 1, 0);
    canvas.SetImLogicalOrigin(C2iVector(1, 1), 0);

    CImage target(CImCreation(nullptr, 10, 8));
    target.SetLogicalOrigin(C2iVector(-2, -1));
    target.SetActiveArea(CiRect(1, 1, 7, 9)); // logical (0, -1)-(6, 7)
    ASSERT_EQ(canvas.RasterizeOnto(&target), 0);
    EXPECT_EQ(target.ActiveArea(), CiRect(1, 1, 7, 9));
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(0, 0));
    EXPECT_EQ(image->ActiveArea(), CiRect(0, 0, 1, 1));
    {
        CiRect whole = target.TotalArea();
        CImNavigator nav(&target, &whole, 0, 0, nullptr);
        const CImRowView v = nav.View();
        for (long y = 0; y < 8; ++y)
            for (long x = 0; x < 10; ++x) {
                const long lx = x - 2, ly = y - 1; // logical
                const long ix = lx - 1, iy = ly - 1; // in the image
                uint32_t want = 0;
                if (y >= 1 && y < 7 && x >= 1 && x < 9)
                    want = ix >= 0 && iy >= 0 && ix < 6 && iy < 4 ? Colour(ix, iy) : blue.Get();
                EXPECT_EQ(v.Words(y)[x], want) << x << "," << y;
            }
    }
    // A target away from the image, or a canvas without one: background.
    CImage away(CImCreation(nullptr, 3, 2));
    away.SetLogicalOrigin(C2iVector(50, 50));
    ASSERT_EQ(canvas.RasterizeOnto(&away), 0);
    Recorder bare(&red);
    CImage plain(CImCreation(nullptr, 3, 2));
    ASSERT_EQ(bare.RasterizeOnto(&plain), 0);
    for (CImage* t : { &away, &plain }) {
        CImNavigator nav(t, nullptr, 0, 0, nullptr);
        for (unsigned long y = 0; y < 2; ++y)
            for (unsigned long x = 0; x < 3; ++x)
                EXPECT_EQ(nav.View().Words(y)[x], t == &away ? blue.Get() : red.Get());
    }
    // A target that cannot be held gives its result code.
    CMemPool small(64ul << 10);
    CSpoolEnv tight(nullptr, &small, CDynParms(4, 4), CSpoolSys::kSortByAccess, 0);
    CImage big(CImCreation(&tight, 512, 512));
    EXPECT_EQ(canvas.RasterizeOnto(&big), kUlvraErrOutOfMemory);
    big.SetLogicalOrigin(C2iVector(900, 900));
    EXPECT_EQ(canvas.RasterizeOnto(&big), kUlvraErrOutOfMemory);
}

TEST_F(ImCanvasTest, AnImageThatCannotBeHeldFailsTheRepaintWithoutErasing)
{
    CMemPool small(64ul << 10);
    CSpoolEnv tight(nullptr, &small, CDynParms(4, 4), CSpoolSys::kSortByAccess, 0);
    ASSERT_TRUE(tight.IsValid());
    Recorder canvas(&blue);
    canvas.SetBkColor(red);
    canvas.Erase(nullptr);
    canvas.SetBkColor(blue);
    auto* big = new CImage(CImCreation(&tight, 512, 512));
    EXPECT_EQ(canvas.SetImage(big, 0, 1, 1), 1);
    EXPECT_FALSE(canvas.Repaint(nullptr));
    EXPECT_EQ(canvas.Shown(), std::vector<uint32_t>(200, 0xFF0000)) << "nothing erased";
    EXPECT_EQ(canvas.SetImLogicalOrigin(C2iVector(3, 3), 1), 1);
    EXPECT_EQ(canvas.SetImLogicalOrigin(C2iVector(900, 3), 1), 1);
    canvas.SetImage(nullptr, 0, 1, 0);
}
