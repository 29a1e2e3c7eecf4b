// The edit room's slide previews: one slide's whole picture drawn into a
// preview, the refresh of the three previews from the small strip's
// current slide, the film strips' refresh hook, and a key ending a
// transition preview.
#include "widgets/EditRoomPreviews.h"

#include "../dialogs/TransDlgTestSupport.h"

#include "PictureFixtures.h"

#include "document/CFilmstrip.h"
#include "document/CImLinkMgr.h"
#include "shell/ElementHelpers.h"

#include <foundation/CCmFunction.h>
#include <imaging/CImage.h>
#include <win32/Win32Input.h>
#include <win32/Win32Time.h>
#include <win32/Win32Windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

constexpr uint32_t kClear = 0u, kGrey = 0xFF808080u, kRed = 0xFFC80000u, kGreen = 0xFF00B400u,
                   kBlue = 0xFF0000DCu;

class EditRoomPreviewsTest : public TransDlgTest {
protected:
    void SetUp() override
    {
        TransDlgTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        central = Preview("central imel");
        prev = Preview("prev imel");
        next = Preview("next imel");
        ASSERT_TRUE(central && prev && next);
        for (CImElement* preview : {central, prev, next})
            Fill(preview, 160, 120, kGrey);
    }
    void TearDown() override
    {
        InstallEditRoomPreviews(false);
        SetPreviewBackgroundTile(nullptr);
        // The slides go before the links they point at.
        DestroyNanoFilmstrip();
        TerminateImLinkMgr();
        TransDlgTest::TearDown();
    }

    CImElement* Preview(const char* name) { return dynamic_cast<CImElement*>(room.Find(name)); }
    static void Fill(CImElement* preview, unsigned long w, unsigned long h, uint32_t colour)
    {
        ASSERT_EQ(preview->SetImage(Picture(w, h, [colour](unsigned long, unsigned long) { return colour; }).release(),
                                    0, 1, 1, 1, 0),
                  0);
    }
    static uint32_t At(CImElement* preview, unsigned long x, unsigned long y)
    {
        CImage* image = preview->Image();
        return Pixels(image)[y * image->Width() + x];
    }
    // A one-colour BMP of w x h in the test's folder, as a link of the table.
    CImLink* PictureLink(const std::string& name, int w, int h, uint32_t colour)
    {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        Bytes row(size_t(w) * 3);
        for (size_t x = 0; x < row.size(); x += 3) {
            row[x] = uint8_t(colour);
            row[x + 1] = uint8_t(colour >> 8);
            row[x + 2] = uint8_t(colour >> 16);
        }
        spec.rowsTopDown.assign(size_t(h), row);
        const std::filesystem::path path = dir.Path() / (name + ".bmp");
        WriteBytes(path, BuildBmp(spec));
        CImLink* link = nullptr;
        CFileSp file(path.string().c_str());
        EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, file), 0);
        return link;
    }
    void Give(unsigned long slide, int w, int h, uint32_t colour)
    {
        CImLink* link = PictureLink("slide" + std::to_string(slide), w, h, colour);
        ASSERT_NE(link, nullptr);
        // The previews draw from the picture; the strip's thumbnail is any.
        std::unique_ptr<CImage> thumbnail = Picture(4, 3, [](unsigned long, unsigned long) { return kGrey; });
        Slide(slide)->SetPicture(link, thumbnail.get());
        ASSERT_FALSE(Slide(slide)->IsBlank());
    }
    static CElement* AnimateRoom()
    {
        CElement* found = nullptr;
        EXPECT_EQ(FindAnimateRoom(&found), 0);
        return found;
    }

    CImElement* central = nullptr;
    CImElement* prev = nullptr;
    CImElement* next = nullptr;
};

TEST_F(EditRoomPreviewsTest, ASlideIsDrawnAtItsScreenSizeOrFitted)
{
    struct Case {
        const char* what;
        int w, h;
        int turns;  // quarter turns of the slide
        CiRect drawn;  // where the picture lands in the 160 x 120 preview
    };
    const Case cases[] = {
        // A quarter of 640: a 320 x 240 picture is 80 x 60, centred.
        {"small", 320, 240, 0, CiRect(30, 40, 90, 120)},
        {"small turned", 320, 240, 1, CiRect(20, 50, 100, 110)},
        {"large", 800, 600, 0, CiRect(0, 0, 120, 160)},
        {"large turned", 800, 600, 1, CiRect(0, 35, 120, 125)},
        // As wide as the screen counts as large: fitted, not shown at size.
        {"screen wide", 640, 120, 0, CiRect(45, 0, 75, 160)},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        Slide(i)->ClearPicture();
        ASSERT_NO_FATAL_FAILURE(Give(i, c.w, c.h, kRed));
        for (int t = 0; t < c.turns; ++t)
            Slide(i)->Rotate90();
        ASSERT_NO_FATAL_FAILURE(Fill(prev, 160, 120, kGrey));
        ASSERT_EQ(RenderSlidePreview(prev, Slide(i)), 0);
        const CiRect& r = c.drawn;
        const struct {
            long x, y;
            bool inside;
        } probes[] = {{r.left, r.top, true},
                      {r.right - 1, r.bottom - 1, true},
                      {(r.left + r.right) / 2, (r.top + r.bottom) / 2, true},
                      {r.left - 1, r.top, r.left == 0},
                      {r.right, r.bottom - 1, r.right == 160},
                      {r.left, r.top - 1, r.top == 0},
                      {r.left, r.bottom, r.bottom == 120}};
        for (const auto& p : probes) {
            if (p.x < 0 || p.y < 0 || p.x >= 160 || p.y >= 120)
                continue;
            EXPECT_EQ(At(prev, p.x, p.y), p.inside ? kRed : kClear) << p.x << "," << p.y;
        }
        CImage* image = prev->Image();
        EXPECT_EQ(image->ActiveArea(), image->TotalArea()) << "the active area is given back";
        EXPECT_EQ(image->LogicalOrigin(), C2iVector(0, 0)) << "the origin is given back";
    }
}

TEST_F(EditRoomPreviewsTest, NoPictureClearsAndAMissingFileKeepsThePreview)
{
    const std::vector<uint32_t> clear(160 * 120, kClear), grey(160 * 120, kGrey);
    EXPECT_EQ(RenderSlidePreview(prev, nullptr), 0);
    EXPECT_EQ(Pixels(prev->Image()), clear) << "no slide";
    ASSERT_NO_FATAL_FAILURE(Fill(prev, 160, 120, kGrey));
    ASSERT_TRUE(Slide(3)->IsBlank());
    EXPECT_EQ(RenderSlidePreview(prev, Slide(3)), 0);
    EXPECT_EQ(Pixels(prev->Image()), clear) << "a slide without a picture";

    ASSERT_NO_FATAL_FAILURE(Give(4, 64, 48, kRed));
    std::filesystem::remove(dir.Path() / "slide4.bmp");
    ASSERT_NO_FATAL_FAILURE(Fill(prev, 160, 120, kGrey));
    EXPECT_NE(RenderSlidePreview(prev, Slide(4)), 0) << "a picture that is nowhere";
    EXPECT_EQ(Pixels(prev->Image()), grey);

    CImElement bare(CiRect(0, 0, 10, 10));
    EXPECT_EQ(RenderSlidePreview(&bare, Slide(3)), kUlvraErrInvalidParameter) << "a preview without an image";
    EXPECT_EQ(RenderSlidePreview(nullptr, Slide(3)), kUlvraErrInvalidParameter);
}

TEST_F(EditRoomPreviewsTest, TheThreePreviewsFollowTheCurrentSlide)
{
    ASSERT_NO_FATAL_FAILURE(Give(0, 64, 48, kRed));
    ASSERT_NO_FATAL_FAILURE(Give(1, 64, 48, kGreen));
    ASSERT_NO_FATAL_FAILURE(Give(2, 64, 48, kBlue));
    struct Case {
        long current;
        uint32_t central, prev, next;
    };
    // The middle of each preview; slide 3 has no picture.
    const Case cases[] = {{0, kRed, kClear, kGreen}, {1, kGreen, kRed, kBlue}, {2, kBlue, kGreen, kClear}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        SetCurrent(c.current);
        ASSERT_EQ(GetNanoFilmstrip()->CurrentIndex(), c.current);
        EXPECT_EQ(RefreshEditRoomPreviews(true), 0);
        EXPECT_EQ(At(central, 80, 60), c.central);
        EXPECT_EQ(At(prev, 80, 60), c.prev);
        EXPECT_EQ(At(next, 80, 60), c.next);
    }
    EXPECT_FALSE(app->PointerBusy()) << "the busy pointer is given back";

    // A hidden room is not drawn.
    SetCurrent(0);
    AnimateRoom()->Hide(0);
    EXPECT_EQ(RefreshEditRoomPreviews(true), 0);
    EXPECT_EQ(At(central, 80, 60), kBlue);
    AnimateRoom()->Show(0);

    // The first preview that fails stops the refresh: the central one is
    // drawn, the previous one fails, the next one keeps its picture.
    SetCurrent(1);
    ASSERT_EQ(prev->SetImage(static_cast<CImage*>(nullptr), 0, 1, 1, 1, 0), 0);
    EXPECT_EQ(RefreshEditRoomPreviews(false), kUlvraErrInvalidParameter);
    EXPECT_EQ(At(central, 80, 60), kGreen);
    EXPECT_EQ(At(next, 80, 60), kClear);
}

TEST_F(EditRoomPreviewsTest, TheStripsRefreshThroughTheInstalledHook)
{
    ASSERT_NO_FATAL_FAILURE(Give(0, 64, 48, kRed));
    SetCurrent(0);
    CFilmstripServices& strips = FilmstripServices();
    InstallEditRoomPreviews(true);
    ASSERT_NE(strips.refreshEditRoomPreviews, nullptr);
    EXPECT_EQ(strips.refreshEditRoomPreviews(true), 0);
    EXPECT_EQ(At(central, 80, 60), kRed);

    ASSERT_NO_FATAL_FAILURE(Fill(central, 160, 120, kGrey));
    CCFEntryParms parms;
    EXPECT_EQ(EditRoomRefreshProc(parms), 0);
    EXPECT_EQ(At(central, 80, 60), kRed) << "the queued form draws too";

    // Removing leaves another part's procedure alone.
    long (*other)(bool) = [](bool) -> long { return 5; };
    strips.refreshEditRoomPreviews = other;
    InstallEditRoomPreviews(false);
    EXPECT_EQ(strips.refreshEditRoomPreviews, other);
    strips.refreshEditRoomPreviews = nullptr;
    InstallEditRoomPreviews(true);
    InstallEditRoomPreviews(false);
    EXPECT_EQ(strips.refreshEditRoomPreviews, nullptr);
}

TEST_F(EditRoomPreviewsTest, TransitionPreviewsUseTheRoomsTileAndEndOnTheCurrentSlideWhenTheyCannotRun)
{
    // A wide central picture leaves borders above and below it in the
    // panel's 80 x 60 pictures.
    ASSERT_NO_FATAL_FAILURE(Fill(central, 320, 120, kGreen));
    ASSERT_NO_FATAL_FAILURE(Fill(prev, 80, 60, kGrey));
    std::unique_ptr<CImage> tile = Picture(4, 4, [](unsigned long, unsigned long) { return kBlue; });
    SetPreviewBackgroundTile(tile.get());
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(50);
    EXPECT_EQ(PlayTransitionPreview(prev, "Dissolve", 1.0f), 0);
    EXPECT_EQ(Pixels(prev->Image()), std::vector<uint32_t>(80 * 60, kGrey)) << "back on its own picture";
    // No transition can be made: each half only shows its start, so the
    // panel ends on the current slide's picture with the tile on its borders.
    SetTransMgr(nullptr);
    EXPECT_EQ(PlayTransitionPreview(prev, "Dissolve", 1.0f), kUlvraErrNotFound);
    SetTransMgr(manager.get());
    EXPECT_EQ(At(prev, 40, 30), kGreen);
    EXPECT_EQ(At(prev, 40, 2), kBlue);
    EXPECT_EQ(At(prev, 40, 57), kBlue);
}

TEST_F(EditRoomPreviewsTest, AKeyEndsATransitionPreviewAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Fill(prev, 80, 60, kGrey));
    std::unique_ptr<CImage> a = Picture(80, 60, [](unsigned long, unsigned long) { return kRed; });
    std::unique_ptr<CImage> b = Picture(80, 60, [](unsigned long, unsigned long) { return kBlue; });
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1);
    Win32InjectAppActivation(TRUE);
    PostMessageA(app->AppWindow(), WM_KEYDOWN, 'C', 0);
    ASSERT_TRUE(app->InterruptionInQueue());
    // A slow transition: without the key it would take seconds of frames.
    EXPECT_EQ(RunTransitionInElement(prev, "Dissolve", 0.1f, a.get(), b.get()), 0);
    EXPECT_LT(GetTickCount() - 1000, 100u) << "no frames after the key";
    EXPECT_EQ(Pixels(prev->Image()), std::vector<uint32_t>(80 * 60, kBlue));
    app->FlushQueue();
}

}  // namespace
}  // namespace orvane::test
