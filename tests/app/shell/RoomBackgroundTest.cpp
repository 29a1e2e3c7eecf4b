// The room background: the grain generator's recurrence, and the gradient
// stretched over the canvas and its margin, multiplied by the texture tile.
#include "shell/RoomBackground.h"

#include "shell/AppSpoolImage.h"

#include "KeptAsFound.h"
#include "TransitionTestSupport.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>

#include <cmath>
#include <cstdlib>

namespace orvane::test {
namespace {

TEST(RoomBackgroundGrain, TheGrainFollowsTheShiftRegisterRecurrenceAndRepeatsItsSeed)
{
    // Seeded here; the tests after this one draw on as before.
    KeptStdRand kept;
    std::srand(11);
    SeedBackgroundGrain();
    std::vector<uint32_t> drawn;
    for (int n = 0; n < 700; ++n)
        drawn.push_back(DrawBackgroundGrain());
    for (size_t n = 250; n < drawn.size(); ++n)
        ASSERT_EQ(drawn[n], drawn[n - 250] ^ drawn[n - 147]) << n;
    std::srand(11);
    SeedBackgroundGrain();
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(DrawBackgroundGrain(), drawn[size_t(n)]);
}

class RoomBackgroundTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        BringUp();
        background = dynamic_cast<CImElement*>(app->MainCanvas()->Root()->FindByPathName("zavideza background"));
        ASSERT_NE(background, nullptr);
        CImage* made = nullptr;
        ASSERT_EQ(MakeAppSpoolImage(made, CImCreation(CResourceEnv::ApplicationEnv(), 0, 0),
                                    CImParms(1, CImResRef(1009, 1))),
                  0);
        gradient.reset(made);
        grey = Pixels(gradient.get());
        ASSERT_FALSE(grey.empty());
    }
    void TearDown() override
    {
        FreeRoomBackground();
        gradient.reset();
        ZavidezaTest::TearDown();
    }
    // The gradient's grey, bilinear between its pixels (edges repeated).
    double Sample(double u, double w) const
    {
        const long sw = long(gradient->Width()), sh = long(gradient->Height());
        auto at = [&](long x, long y) {
            x = std::min(std::max(x, 0L), sw - 1);
            y = std::min(std::max(y, 0L), sh - 1);
            return double(grey[size_t(y * sw + x)] & 0xFF);
        };
        const long ix = long(std::floor(u)), iy = long(std::floor(w));
        const double fx = u - double(ix), fy = w - double(iy);
        const double top = at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx;
        const double bottom = at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }
    static std::unique_ptr<CImage> Filled(unsigned long w, unsigned long h, uint32_t colour)
    {
        auto image = NewImage(w, h);
        if (image)
            image->SetIVs(colour);
        return image;
    }
    // Paints area of a canvas-sized image with element as the background.
    static std::vector<uint32_t> Paint(CElement* element, const CiRect& area, long* result = nullptr)
    {
        auto image = Filled(640, 480, 0x12345678u);
        image->SetActiveArea(area);
        const long err = RenderRoomBackground(element, 0, image.get());
        if (result)
            *result = err;
        EXPECT_EQ(image->ActiveArea(), area) << "the active area is given back";
        return Pixels(image.get());
    }

    CImElement* background = nullptr;
    std::unique_ptr<CImage> gradient;
    std::vector<uint32_t> grey;
};

TEST_F(RoomBackgroundTest, TheGradientSpansTheCanvasAndItsMarginTimesTheTile)
{
    // A render of a later phase loads the gradient but paints nothing.
    auto untouched = Filled(640, 480, 0x12345678u);
    EXPECT_EQ(RenderRoomBackground(background, 1, untouched.get()), 0);
    EXPECT_EQ(Pixels(untouched.get()), std::vector<uint32_t>(640 * 480, 0x12345678u));

    // Tiles smaller than 256 x 256 repeat by their own size.
    struct Case {
        const char* what;
        uint32_t tile;
        double scale;
    } cases[] = {
        {"white tile", 0xFFFFFFFFu, 255.0 / 256.0},
        {"half tile", 0xFF808080u, 128.0 / 256.0},
        // Where the grain exceeds the value the grey is black, not white.
        {"black tile", 0xFF000000u, 0.0},
    };
    const double sx = 690.0 / double(gradient->Width()), sy = 480.0 / double(gradient->Height());
    for (const Case& c : cases) {
        auto tile = Filled(7, 5, c.tile);
        CImElement element(CiRect(0, 0, 480, 640));
        ASSERT_EQ(element.SetImage(tile.get(), 1, 0, 0, 0, 0), 0);
        long err = -1;
        const std::vector<uint32_t> shown = Paint(&element, CiRect(0, 0, 480, 640), &err);
        ASSERT_EQ(err, 0);
        // The grey is cut to whole levels twice, the grain takes up to 3 and
        // the row's slope is stepped in whole 1/256 levels.
        long below = 0, above = 0;
        for (long y = 0; y < 480; y += 7)
            for (long x = 0; x < 640; x += 5) {
                const uint32_t p = shown[size_t(y * 640 + x)];
                ASSERT_EQ(p >> 24, 0u) << c.what;
                ASSERT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF)) << c.what;
                const double expected = Sample((double(x) + 25.0) / sx, double(y) / sy) * c.scale;
                const double off = expected - double(p & 0xFF);
                below = std::max(below, long(std::ceil(off)));
                above = std::max(above, long(std::ceil(-off)));
            }
        EXPECT_LE(below, 6) << c.what;
        EXPECT_LE(above, 1) << c.what;
        element.SetImage(static_cast<CImage*>(nullptr), 1, 0, 0, 0, 0);
    }
}

TEST_F(RoomBackgroundTest, APaintedRectangleMatchesTheWholeCanvasUpToTheGrain)
{
    const std::vector<uint32_t> whole = Paint(background, CiRect(0, 0, 480, 640));
    const CiRect middle(130, 210, 300, 470);
    const std::vector<uint32_t> part = Paint(background, middle);
    long worst = 0;
    for (long y = 0; y < 480; ++y)
        for (long x = 0; x < 640; ++x) {
            const uint32_t p = part[size_t(y * 640 + x)];
            if (y < middle.top || y >= middle.bottom || x < middle.left || x >= middle.right) {
                ASSERT_EQ(p, 0x12345678u) << "outside the rectangle at " << x << "," << y;
                continue;
            }
            worst = std::max(worst, long(std::abs(int(p & 0xFF) - int(whole[size_t(y * 640 + x)] & 0xFF))));
        }
    // Each paint draws its own grain (0 to 3), and a row's slope is stepped
    // from where the paint starts: a level more.
    EXPECT_LE(worst, 4);
}

TEST_F(RoomBackgroundTest, TheMainCanvasShowsTheBackgroundBehindTheRooms)
{
    EXPECT_EQ(background->RenderProc(), &RenderRoomBackground);
    EXPECT_EQ(background->ImOpacity(), 0.0f);
    ShownDisplay shown = ShownDisplay::Read();
    ASSERT_EQ(shown.width, 640);
    const uint32_t corner = shown.At(C2iVector(4, 470));
    EXPECT_TRUE((corner & 0xFF) == ((corner >> 8) & 0xFF) && (corner & 0xFF) == ((corner >> 16) & 0xFF)) << corner;
    EXPECT_NE(corner, 0x1E2430u);
}

}  // namespace
}  // namespace orvane::test
