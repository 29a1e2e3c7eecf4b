#include "FlipFixtures.h"

#include "services/CImFlip.h"

#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kP = 0xFF000000u | 15, kQ = 0xFF000000u | 16;

// The 3 x 2 picture ABC/DEF under every row of the table, drawn by hand.
const struct Turn {
    C22Matrix m;
    unsigned long width, height;
    const char* letters;
    const char* why;
} kTurns[] = {
    {C22Matrix(1, 0, 0, 1), 3, 2, "ABC/DEF", "identity"},
    {C22Matrix(0, 0, 0, 0), 3, 2, "ABC/DEF", "the zero matrix is the identity"},
    {C22Matrix(0, 1, -1, 0), 2, 3, "DA/EB/FC", "clockwise: the top row is the right column, top to bottom"},
    {C22Matrix(0, -1, 1, 0), 2, 3, "CF/BE/AD", "counter-clockwise"},
    {C22Matrix(0, 1, 1, 0), 2, 3, "AD/BE/CF", "clockwise, then mirrored"},
    {C22Matrix(0, -1, -1, 0), 2, 3, "FC/EB/DA", "counter-clockwise, then mirrored"},
    {C22Matrix(-1, 0, 0, -1), 3, 2, "FED/CBA", "half turn"},
    {C22Matrix(-1, 0, 0, 1), 3, 2, "CBA/FED", "left-right mirror"},
    {C22Matrix(1, 0, 0, -1), 3, 2, "DEF/ABC", "top-bottom mirror"},
    {C22Matrix(0.6f, -0.4f, 0.4f, 0.5f), 3, 2, "ABC/DEF", "0.6 and 0.5 count as 1, -0.4 and 0.4 as 0"},
    {C22Matrix(-0.4f, 0.6f, -0.5f, 0.49f), 2, 3, "DA/EB/FC", "halves away from zero: -0.5 is -1"},
};

using Flip = FlipTest;

TEST_F(Flip, EveryTurnAndMirrorInPlace)
{
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.why);
        auto image = Lettered(3, 2);
        ASSERT_TRUE(image);
        image->SetLogicalOrigin(C2iVector(5, 7));
        CImFlip flip;
        ASSERT_TRUE(flip.IsValid());
        ASSERT_EQ(flip.TransformInto(image.get(), image.get(), CImVector(0u), &t.m, nullptr), 0);
        EXPECT_EQ(image->Width(), t.width);
        EXPECT_EQ(image->Height(), t.height);
        EXPECT_EQ(Letters(*image), t.letters);
    }
}

TEST_F(Flip, AWideMirrorInPlaceKeepsItsRows)
{
    // The work image is as wide as the picture and no higher: the centred
    // window of a square would move a wide picture's rows up.
    auto image = Lettered(5, 2);
    C22Matrix mirror(-1, 0, 0, 1);
    CImFlip flip;
    ASSERT_EQ(flip.TransformInto(image.get(), image.get(), CImVector(0u), &mirror, nullptr), 0);
    EXPECT_EQ(Letters(*image), "EDCBA/JIHGF");
}

TEST_F(Flip, EveryTurnAndMirrorIntoAnotherImage)
{
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.why);
        auto source = Lettered(3, 2);
        auto destination = Solid(t.width, t.height, kRed);
        ASSERT_TRUE(source && destination);
        CImFlip flip;
        ASSERT_EQ(flip.TransformInto(destination.get(), source.get(), CImVector(0u), &t.m, nullptr), 0);
        EXPECT_EQ(Letters(*destination), t.letters);
        EXPECT_EQ(Letters(*source), "ABC/DEF");
        EXPECT_EQ(destination->ActiveArea(), destination->TotalArea());
    }
}

TEST_F(Flip, MatricesOffTheTableDrawNothing)
{
    const C22Matrix others[] = {C22Matrix(2, 0, 0, 2), C22Matrix(1, 1, 0, 1), C22Matrix(0, 1, 0, 0),
                                C22Matrix(1e30f, 0, 0, 1), C22Matrix(-1, 0, 0, 0)};
    for (const C22Matrix& m : others) {
        auto source = Lettered(3, 2);
        auto destination = Solid(3, 2, kRed);
        CImFlip flip;
        EXPECT_EQ(flip.TransformInto(destination.get(), source.get(), CImVector(0u), &m, nullptr), 0);
        EXPECT_EQ(Letters(*destination), "###/###");
        EXPECT_EQ(flip.TransformInto(source.get(), source.get(), CImVector(0u), &m, nullptr), 0);
        EXPECT_EQ(Letters(*source), "ABC/DEF");
        EXPECT_EQ(CImFlip::OrientationOf(&m), CImFlip::kOther);
    }
    CImFlip flip;
    auto image = Lettered(3, 2);
    EXPECT_EQ(flip.TransformInto(nullptr, image.get(), CImVector(0u), nullptr, nullptr), kUlvraErrInvalidParameter);
    EXPECT_EQ(CImFlip::OrientationOf(nullptr), CImFlip::kIdentity);
}

TEST_F(Flip, AFitLeavesBordersOfTheColourOrTheTile)
{
    // 300 x 200 into 64 x 48 is 64 x 43 (42.67 rounded): 3 rows above, 2 below.
    {
        auto source = Solid(300, 200, kRed);
        auto destination = Solid(64, 48, 0xFF123456u);
        CImFlip flip;
        ASSERT_EQ(flip.TransformInto(destination.get(), source.get(), CImVector(0u), nullptr, nullptr), 0);
        const std::string rows = Letters(*destination);
        const std::string border(64, '.'), picture(64, '#');
        for (unsigned long y = 0; y < 48; ++y)
            EXPECT_EQ(rows.substr(y * 65, 64), (y < 3 || y >= 46) ? border : picture) << "row " << y;
        EXPECT_EQ(destination->ActiveArea(), destination->TotalArea());
    }
    // A 4 x 2 picture in 4 x 4 with a 2 x 1 tile laid from the origin.
    {
        auto source = Solid(4, 2, kRed);
        auto destination = Solid(4, 4, 0);
        auto tile = Picture(2, 1, {kP, kQ});
        CImFlip flip;
        ASSERT_EQ(flip.TransformInto(destination.get(), source.get(), CImVector(0u), nullptr, tile.get()), 0);
        EXPECT_EQ(Letters(*destination), "PQPQ/####/####/PQPQ");
    }
    // A quarter turn into a square: the picture is fitted unturned into the
    // work image and the window turned from its middle, so the turned
    // picture lies to the left of the border.
    {
        auto source = Solid(3, 2, kRed);
        auto destination = Solid(4, 4, kRed);
        C22Matrix cw(0, 1, -1, 0);
        CImFlip flip;
        ASSERT_EQ(flip.TransformInto(destination.get(), source.get(), CImVector(0u), &cw, nullptr), 0);
        EXPECT_EQ(Letters(*destination), "###./###./###./###.");
        ASSERT_NE(flip.WorkImage(), nullptr);
        EXPECT_EQ(flip.WorkImage()->Width(), 4u);
        EXPECT_EQ(flip.WorkImage()->Height(), 4u);
    }
}

TEST_F(Flip, AQuarterTurnInPlaceExchangesTheSides)
{
    auto image = Solid(300, 200, 0xFF000000u);
    ASSERT_TRUE(image);
    // A mark at the top-left goes to the top-right corner.
    image->SetActiveArea(CiRect(0, 0, 1, 1));
    image->SetIVs(0xFF000001ul);
    image->ResetActiveArea();
    C22Matrix cw(0, 1, -1, 0);
    CImFlip flip;
    ASSERT_EQ(flip.TransformInto(image.get(), image.get(), CImVector(0u), &cw, nullptr), 0);
    ASSERT_EQ(image->Width(), 200u);
    ASSERT_EQ(image->Height(), 300u);
    std::vector<uint32_t> pixels = GridPixels(*image);
    EXPECT_EQ(pixels[199], 0xFF000001u);
    EXPECT_EQ(pixels[0], 0xFF000000u);
}

TEST_F(Flip, AnImageTurnedAndNotFitted)
{
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.why);
        auto source = Lettered(3, 2);
        CImage* made = nullptr;
        CImFlip flip;
        ASSERT_EQ(flip.CreateTransformed(made, source.get(), &t.m), 0);
        std::unique_ptr<CImage> out(made);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->Width(), t.width);
        EXPECT_EQ(out->Height(), t.height);
        EXPECT_EQ(Letters(*out), t.letters);
    }
    // Only the source's active area, wherever its origin places it.
    auto source = Lettered(3, 2);
    source->SetLogicalOrigin(C2iVector(-4, 9));
    source->SetActiveArea(CiRect(0, 1, 2, 3));
    C22Matrix half(-1, 0, 0, -1);
    CImage* made = nullptr;
    CImFlip flip;
    ASSERT_EQ(flip.CreateTransformed(made, source.get(), &half), 0);
    std::unique_ptr<CImage> out(made);
    EXPECT_EQ(Letters(*out), "FE/CB");
    // Off the table: blank, with the sides of its first entry's rule.
    C22Matrix other(0, 3, 0, 0);
    ASSERT_EQ(flip.CreateTransformed(made, Lettered(3, 2).get(), &other), 0);
    out.reset(made);
    EXPECT_EQ(Letters(*out), "../../..");
}

TEST_F(Flip, RotatingTakesTheWindowFromTheMiddleOfALargerSource)
{
    // 4 x 4 source, 2 x 2 destination: the middle 2 x 2 (F G / J K).
    auto source = Lettered(4, 4);
    auto destination = Solid(2, 2, kRed);
    CImFlip flip;
    const struct {
        long angle;
        bool exact;
        const char* letters;
    } cases[] = {
        {90, false, "JF/KG"},
        {180, false, "KJ/GF"},
        {270, false, "GK/FJ"},
        {90, true, "EA/FB"},  // exact: the top-left corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flip.RotateInto(destination.get(), source.get(), c.angle, c.exact), 0) << c.angle;
        EXPECT_EQ(Letters(*destination), c.letters) << c.angle << (c.exact ? " exact" : "");
    }
    EXPECT_EQ(flip.RotateInto(destination.get(), source.get(), 45, false), kUlvraErrInvalidParameter);
    EXPECT_EQ(flip.RotateInto(source.get(), source.get(), 90, true), kUlvraErrInvalidParameter);
    // Rows of the active area only.
    auto image = Lettered(3, 2);
    image->SetActiveArea(CiRect(0, 1, 2, 3));
    EXPECT_EQ(flip.MirrorRows(image.get()), 0);
    image->ResetActiveArea();
    EXPECT_EQ(Letters(*image), "ACB/DFE");
}

}  // namespace
}  // namespace orvane::test
