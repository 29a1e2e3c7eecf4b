#include "FlipFixtures.h"

#include "services/OmbrixFitting.h"

#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kP = 0xFF000000u | 15, kQ = 0xFF000000u | 16, kR = 0xFF000000u | 17;

TEST(Fitting, SizesKeepTheirProportions)
{
    const struct {
        long boxW, boxH, w, h, wantW, wantH;
        const char* why;
    } cases[] = {
        {640, 480, 3000, 2000, 640, 427, "426.67 rounded: the whole width"},
        {640, 480, 1000, 3000, 160, 480, "the whole height"},
        {640, 480, 1, 1000, 2, 480, "each side at least 2"},
        {640, 480, 1000, 1, 640, 2, "each side at least 2"},
        {640, 480, 4, 3, 640, 480, "an exact fit takes the whole width"},
        {100, 100, 3, 2, 100, 67, "66.67 rounded"},
        {101, 100, 2, 1, 101, 51, "50.5: halves away from zero"},
        {3, 2, 3, 2, 3, 2, "the same size"},
        {640, 480, 0, 200, 640, 480, "no width: the box stays"},
        {640, 480, 200, 0, 640, 480, "no height: the box stays"},
        {1, 0, 0, 0, 2, 2, "at least 2 even then"},
    };
    for (const auto& c : cases) {
        long w = c.boxW, h = c.boxH;
        FitSizeKeepAspect(w, h, c.w, c.h);
        EXPECT_EQ(w, c.wantW) << c.why;
        EXPECT_EQ(h, c.wantH) << c.why;
    }
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.49), 2);
}

TEST(Fitting, RectanglesForTheMatrixAreUnturnedFootprintsCentredInTheBox)
{
    const CiRect box(10, 20, 490, 660);  // 640 x 480
    const struct {
        C22Matrix m;
        CiRect picture;
        CiRect want;
        const char* why;
    } cases[] = {
        {C22Matrix(1, 0, 0, 1), CiRect(0, 0, 2000, 3000), CiRect(37, 20, 464, 660), "640 x 427 centred"},
        {C22Matrix(0, 1, -1, 0), CiRect(0, 0, 2000, 3000), CiRect(90, 100, 410, 580),
         "turned, 2000 x 3000 fits as 320 x 480: the footprint is 480 x 320"},
        {C22Matrix(0, 0, 0, 0), CiRect(0, 0, 2000, 3000), CiRect(37, 20, 464, 660), "the zero matrix is no turn"},
        {C22Matrix(-1, 0, 0, 1), CiRect(5, 5, 305, 405), CiRect(10, 20, 490, 660), "4 x 3 fills the box"},
    };
    for (const auto& c : cases) {
        CiRect out;
        FitRectForMatrix(out, box, c.picture, &c.m);
        EXPECT_EQ(out, c.want) << c.why;
    }
}

using FittingImages = FlipTest;

TEST_F(FittingImages, BordersAreTheFourStripsAroundTheActiveArea)
{
    // A 5 x 4 image with active area rows 1..3, columns 1..3: the corners
    // stay, the area itself stays.
    const CiRect area(1, 1, 3, 3);
    const struct {
        bool tile;
        const char* want;
    } cases[] = {
        {false, "#PP##/P##PP/P##PP/#PP##"},
        {true, "#QR##/Q##QR/R##RP/#QR##"},
    };
    for (const auto& c : cases) {
        auto image = Solid(5, 4, kRed);
        image->SetActiveArea(area);
        if (c.tile) {
            // Tile pixel (x mod 3, y mod 3) at (x, y): laid from the origin.
            auto tile = Picture(3, 3, {kP, kQ, kR, kQ, kR, kP, kR, kP, kQ});
            EXPECT_EQ(TileBorders(image.get(), tile.get()), 0);
        } else {
            EXPECT_EQ(FillBorders(image.get(), CImVector(kP)), 0);
        }
        EXPECT_EQ(image->ActiveArea(), area);
        image->ResetActiveArea();
        EXPECT_EQ(Letters(*image), c.want) << (c.tile ? "tiled" : "filled");
    }
    // An active area against the edges leaves no strip there.
    auto image = Solid(3, 2, kRed);
    EXPECT_EQ(FillBorders(image.get(), CImVector(kP)), 0);
    EXPECT_EQ(Letters(*image), "###/###");
}

TEST_F(FittingImages, ResamplingToFitCentresTheFitAndKeepsItActive)
{
    // 4 x 2 into a 4 x 4 cell of a 6 x 6 image at columns 1..5, rows 2..6:
    // 4 x 2 centred at rows 3..5; the strips reach the image's edges.
    auto source = Solid(4, 2, kRed);
    auto image = Solid(6, 6, 0);
    image->SetActiveArea(CiRect(2, 1, 6, 5));
    const CImVector colour(kP);
    ASSERT_EQ(ResampleToFit(image.get(), source.get(), 1, &colour, 1), 0);
    EXPECT_EQ(image->ActiveArea(), CiRect(3, 1, 5, 5));
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), ".PPPP./.PPPP./.PPPP./P####P/P####P/.PPPP.");
    // Without fill the strips stay; an unknown filter fails.
    image = Solid(6, 6, 0);
    image->SetActiveArea(CiRect(2, 1, 6, 5));
    ASSERT_EQ(ResampleToFit(image.get(), source.get(), 0, &colour, 0), 0);
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), "....../....../....../.####./.####./......");
    EXPECT_EQ(ResampleToFit(image.get(), source.get(), 0, &colour, 7), kUlvraErrOutOfMemory);
    // Equal total sizes are copied, whatever the active areas.
    auto letters = Lettered(3, 2);
    auto same = Solid(3, 2, 0);
    ASSERT_EQ(ResampleToFit(same.get(), letters.get(), 1, &colour, 1), 0);
    EXPECT_EQ(Letters(*same), "ABC/DEF");
    // The tiled form lays the tile over the strips.
    image = Solid(4, 4, 0);
    auto tile = Picture(2, 1, {kP, kQ});
    ASSERT_EQ(ResampleToFitTiled(image.get(), source.get(), tile.get(), 1), 0);
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), "PQPQ/####/####/PQPQ");
}

TEST_F(FittingImages, AScaledFitIsCentredOverTheColour)
{
    // 4 x 2 at 0.5 is 2 x 1, centred in 6 x 4 at row 2 (4 / 2 - 1 / 2),
    // column 2; the fit in it has the least height, 2, centred at row 1.
    auto source = Solid(4, 2, kRed);
    auto image = Solid(6, 4, 0);
    ASSERT_EQ(FitScaledCentred(image.get(), source.get(), CImVector(kP), 0.5f), 0);
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(2, 2));
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), "PPPPPP/PP##PP/PP##PP/PPPPPP");
    // A scale of nothing still draws the least fit of 2 x 2.
    image = Solid(6, 4, 0);
    ASSERT_EQ(FitScaledCentred(image.get(), source.get(), CImVector(kP), -3.0f), 0);
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), "PPPPPP/PP##PP/PP##PP/PPPPPP");
}

TEST_F(FittingImages, ScratchImagesAreBlankAndNeedASize)
{
    std::unique_ptr<CImage> image(NewScratchImage(3, 2));
    ASSERT_TRUE(image);
    EXPECT_EQ(Letters(*image), ".../...");
    EXPECT_EQ(NewScratchImage(0, 2), nullptr);
    EXPECT_EQ(NewScratchImage(2, 0), nullptr);
}

}  // namespace
}  // namespace orvane::test
