/*
 * Checks how random pebble spots are drawn and how pebbles are placed around them. A copy of the
 * program's generator, taken just before the tested code draws, is stepped here in the same order,
 * so results are compared exactly and not just by range. The number and order of draws are thus
 * part of what is fixed: one draw more or less would shift the values after it. The placing cases
 * also turn on a shared group flag, which a placement clears once it has taken a new spot.
 */
#include "PebbleTestSupport.h"

#include <foundation/UlvraErrors.h>

#include <cmath>

namespace orvane::test {
namespace {

using PebbleScatterTest = PebbleTest;

// The unit form is the low 23 bits over 2^23, so it stays below 1. The top bit picks the sign: set
// gives 1 - unit, clear gives unit - 1. 0x80400000 has low bits 4194304, hence 0.5 and 0.5;
// without the top bit the signed form is -0.5. Zero never comes out of the signed form.
TEST(PebbleScatterValues, UnitAndSignedFormsOfADraw)
{
    const struct {
        uint32_t r;
        float unit, sign;
    } cases[] = {
        {0x00000000u, 0.0f, -1.0f},
        {0x007FFFFFu, 1.0f - 1.0f / 8388608.0f, -1.0f / 8388608.0f},
        {0x80000000u, 0.0f, 1.0f},
        {0x80400000u, 0.5f, 0.5f},
        {0x00400000u, 0.5f, -0.5f},
        {0xFFFFFFFFu, 1.0f - 1.0f / 8388608.0f, 1.0f / 8388608.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScatterUnit(c.r), c.unit) << std::hex << c.r;
        EXPECT_EQ(ScatterSigned(c.r), c.sign) << std::hex << c.r;
    }
}

// What the picks must give, drawn from a twin of the generator.
C2Vector Candidate(CRandSeed& twin)
{
    // The first draw becomes y and the second x. They are named before use because C++ leaves the
    // order of evaluating arguments open.
    const uint32_t r1 = uint32_t(twin.Next());
    const uint32_t r2 = uint32_t(twin.Next());
    return C2Vector(ScatterUnit(r2), ScatterUnit(r1));
}

TEST_F(PebbleScatterTest, TheFirstSpotIsRandomAndEachNextTheFarthestOf200)
{
    CPebbleScatter scatter;
    ASSERT_TRUE(scatter.Init(container)->IsValid());
    CRandSeed twin = ProgramRandSeed();

    C2Vector first;
    ASSERT_EQ(scatter.PickSpot(first), 0);
    const C2Vector want = Candidate(twin);
    EXPECT_EQ(first.x, want.x);
    EXPECT_EQ(first.y, want.y);

    // 40 more spots: past the table's first room of 32.
    for (int n = 1; n <= 40; ++n) {
        float best = 0;
        C2Vector wanted;
        for (int t = 0; t < CPebbleScatter::kTries; ++t) {
            const C2Vector c = Candidate(twin);
            // 10 is more than any distance inside the unit square (at most about 1.414), so the
            // first taken spot always replaces it.
            float nearest = 10.0f;
            for (unsigned long i = 0; i < scatter.TakenCount(); ++i) {
                const C2Vector s = scatter.Taken(i);
                nearest = std::min(nearest, std::sqrt((c.x - s.x) * (c.x - s.x) + (c.y - s.y) * (c.y - s.y)));
            }
            // The strict comparison keeps the earlier of two equally far candidates; the pick must
            // break ties the same way to match exactly.
            if (nearest > best) {
                best = nearest;
                wanted = c;
            }
        }
        C2Vector spot;
        ASSERT_EQ(scatter.PickSpot(spot), 0);
        ASSERT_EQ(spot.x, wanted.x) << n;
        ASSERT_EQ(spot.y, wanted.y) << n;
        ASSERT_GE(spot.x, 0.0f);
        ASSERT_LT(spot.x, 1.0f);
    }
    EXPECT_EQ(scatter.TakenCount(), 41u);
    scatter.Free();
    EXPECT_FALSE(scatter.IsValid());
    EXPECT_EQ(scatter.TakenCount(), 0u);
}

TEST_F(PebbleScatterTest, AGroupLandsWithin40PixelsOfItsSpotAndTheNextGroupElsewhere)
{
    CPebbleScatter scatter;
    scatter.Init(container);
    SetPebbleScatter(&scatter);
    CImLink* link = Picture("a.bmp", 40, 40);
    CImElement* group[3] = {Pebble(link), Pebble(link), Pebble(link)};

    SetPebbleNewGroup(true);
    for (CImElement* pebble : group) {
        ASSERT_NE(pebble, nullptr);
        // The first pebble finds the flag set, takes a spot and clears the flag; the other two
        // reuse that spot, so the scatter holds one entry after three placements.
        ASSERT_EQ(ScatterPlacePebble(nullptr, pebble), 0);
        EXPECT_FALSE(PebbleNewGroup());
    }
    const C2Vector spot = CurrentPebbleSpot();
    ASSERT_EQ(scatter.TakenCount(), 1u);
    EXPECT_EQ(scatter.Taken(0).x, spot.x);
    for (CImElement* pebble : group) {
        const C2Vector anchor = pebble->Positioner()->Anchor();
        // Anchors are fractions of the container, so the difference is multiplied by its 640 or
        // 360 pixels before it is held against the limit of 40.
        EXPECT_LE(std::fabs(anchor.x - spot.x) * 640.0f, 40.0f);
        EXPECT_LE(std::fabs(anchor.y - spot.y) * 360.0f, 40.0f);
        EXPECT_EQ(pebble->Positioner()->Offset().x, 0.0f);
        // The anchor is the top-left corner.
        EXPECT_EQ(pebble->Location().left, long(std::floor(double(anchor.x) * 640.0 + 0.5)));
    }
    EXPECT_NE(group[0]->Positioner()->Anchor().x, group[1]->Positioner()->Anchor().x);

    SetPebbleNewGroup(true);
    CImElement* next = Pebble(link);
    ASSERT_EQ(ScatterPlacePebble(nullptr, next), 0);
    EXPECT_EQ(scatter.TakenCount(), 2u);
    EXPECT_NE(CurrentPebbleSpot().x, spot.x);
}

TEST_F(PebbleScatterTest, WithoutAScatterAGroupSpotLiesBetweenMinusOneAndOne)
{
    CImLink* link = Picture("a.bmp", 40, 40);
    CImElement* pebble = Pebble(link);
    ASSERT_NE(pebble, nullptr);
    CRandSeed twin = ProgramRandSeed();
    SetPebbleNewGroup(true);
    ASSERT_EQ(ScatterPlacePebble(nullptr, pebble), 0);
    // Here x is drawn before y, the other way round from a scatter's candidates. Two more draws
    // follow for the pebble's own shift.
    const float x = ScatterSigned(uint32_t(twin.Next()));
    const float y = ScatterSigned(uint32_t(twin.Next()));
    EXPECT_EQ(CurrentPebbleSpot().x, x);
    EXPECT_EQ(CurrentPebbleSpot().y, y);
    // The shift is at most 100 * 0.4 = 40 pixels either way, written as a fraction of the side:
    // 0.0625 across and about 0.111 down.
    const float jx = ScatterSigned(uint32_t(twin.Next())) * (100.0f / 640.0f) * 0.4f;
    const float jy = ScatterSigned(uint32_t(twin.Next())) * (100.0f / 360.0f) * 0.4f;
    EXPECT_EQ(pebble->Positioner()->Anchor().x, x + jx);
    EXPECT_EQ(pebble->Positioner()->Anchor().y, y + jy);

    // The flag clear: the same spot again.
    CImElement* second = Pebble(link);
    ASSERT_EQ(ScatterPlacePebble(nullptr, second), 0);
    EXPECT_EQ(CurrentPebbleSpot().x, x);
    EXPECT_EQ(CurrentPebbleSpot().y, y);
}

}  // namespace
}  // namespace orvane::test
