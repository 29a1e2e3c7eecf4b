/*
 * Checks the two cursors over a CMemBlock: CScanner steps along a line of units, CNavigator over
 * units arranged in rows. Plain move names wrap round at the ends, names with a trailing
 * underscore clamp, and the result tells whether the step stayed inside. A valid cursor is counted
 * by its block from construction to destruction. Expected addresses are worked out from unit size,
 * row length and the start of the range or area.
 */
#include "foundation/CNavigator.h"
#include "foundation/CScanner.h"
#include "foundation/CiRect.h"

#include <gtest/gtest.h>

namespace {

// As a fixture member the pool outlives the blocks, which are locals of the test bodies.
struct CursorTest : ::testing::Test {
    CMemPool pool{1 << 20};
};

TEST_F(CursorTest, ScannerIndexRules)
{
    CMemBlock block(5, &pool);
    CScanner s(&block, 1);
    ASSERT_TRUE(s.IsValid());
    ASSERT_EQ(s.Total(), 5u);
    struct Case {
        long v;
        unsigned long wrap;
        unsigned long clamp;
    };
    // With 5 units, Map takes the remainder and keeps it non-negative, so -6 gives 4, while Map_
    // cuts to 0..4.
    const Case cases[] = {
        {-1, 4, 0}, {-3, 2, 0}, {-5, 0, 0}, {-6, 4, 0}, {-10, 0, 0},
        {0, 0, 0}, {4, 4, 4}, {5, 0, 4}, {7, 2, 4}, {9, 4, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Map(c.v), c.wrap) << "Map(" << c.v << ")";
        EXPECT_EQ(s.Map_(c.v), c.clamp) << "Map_(" << c.v << ")";
    }
}

TEST_F(CursorTest, ScannerMoves)
{
    CMemBlock block(10, &pool);
    CScanner s(&block, 4);
    EXPECT_EQ(s.Total(), 2u) << "10 bytes hold two whole 4-byte units";
    EXPECT_EQ(s.Limit(), 1u);
    EXPECT_EQ(s.TotalBytes(), 8u);

    EXPECT_TRUE(s.Right());
    EXPECT_FALSE(s.Right_());
    EXPECT_EQ(s.Pos(), 1u) << "the clamping step stays at the end";
    // False means the step crossed the end, not that the cursor stayed: it has moved to 0.
    EXPECT_FALSE(s.Right());
    EXPECT_EQ(s.Pos(), 0u) << "the wrapping step goes round";
    EXPECT_FALSE(s.Left_());
    EXPECT_EQ(s.Pos(), 0u);
    EXPECT_FALSE(s.Left());
    EXPECT_EQ(s.Pos(), 1u);

    // With two units, 7 wraps to 1; then 1 + 3 = 4 wraps to 0.
    s.GoAbs(7);
    EXPECT_EQ(s.Pos(), 1u);
    s.GoRel(3);
    EXPECT_EQ(s.Pos(), 0u);
    s.GoRel_(-3);
    EXPECT_EQ(s.Pos(), 0u);
    s.End();
    EXPECT_EQ(s.At(), block.Get() + 4);
    EXPECT_EQ(s.AtRel(1), block.Get());
    EXPECT_EQ(s.AtRel_(1), block.Get() + 4);
    // The _f form neither wraps nor clamps: unit 2 is at byte 8, past the last whole unit. AtAbs
    // does not wrap either: 5 * 4 = 20.
    EXPECT_EQ(s.AtRel_f(1), block.Get() + 8);
    EXPECT_EQ(s.AtAbs(5), block.Get() + 20);
    char other[16];
    EXPECT_EQ(s.At(other), other + 4);
}

TEST_F(CursorTest, CursorsRegisterForTheirLifetime)
{
    CMemBlock block(64, &pool);
    {
        CScanner a(&block, 1);
        EXPECT_EQ(block.Navigators(), 1u);
        {
            // Copies register too: a, b, n and m make four.
            CScanner b(a);
            CNavigator n(&block, 4, 4);
            CNavigator m(n);
            EXPECT_EQ(block.Navigators(), 4u);
        }
        EXPECT_EQ(block.Navigators(), 1u);
    }
    EXPECT_EQ(block.Navigators(), 0u);

    // Without a block or a unit size the cursor is invalid and is not counted.
    CScanner empty(nullptr, 1);
    EXPECT_FALSE(empty.IsValid());
    CScanner zeroUnits(&block, 0);
    EXPECT_FALSE(zeroUnits.IsValid());
    EXPECT_EQ(block.Navigators(), 0u);
}

TEST_F(CursorTest, NavigatorGeometry)
{
    // 3 rows of 4 units of 2 bytes, padded to 10 bytes a row.
    CMemBlock block(34, &pool);
    // 34 bytes hold three rows of 10; the 4 bytes left over do not make a fourth.
    CNavigator n(&block, 2, 4, nullptr, 10);
    ASSERT_TRUE(n.IsValid());
    EXPECT_EQ(n.TotalX(), 4u);
    EXPECT_EQ(n.TotalY(), 3u);
    EXPECT_EQ(n.TotalBytes(), 30u);
    EXPECT_EQ(n.TotalUnits(), 12u);

    n.GoAbsX(2);
    n.GoAbsY(1);
    char* b = block.Get();
    EXPECT_EQ(n.At(), b + 14);
    // From column 2, row 1 the target is column 4, row 3. Wrapping gives 0, 0; clamping gives 3,
    // 2.
    EXPECT_EQ(n.AtRel(2, 2), b + 0 * 2 + 0 * 10) << "both directions wrap";
    EXPECT_EQ(n.AtRel_(2, 2), b + 3 * 2 + 2 * 10) << "both directions clamp";
    EXPECT_EQ(n.AtRel_f(-1, -1), b + 1 * 2);
    EXPECT_EQ(n.AtAbs(3, 2), b + 26);
    char other[64];
    // The same position in a buffer with 20 bytes a row.
    EXPECT_EQ(n.At(other, 20), other + 2 * 2 + 20);

    EXPECT_TRUE(n.Down());
    EXPECT_FALSE(n.Down_());
    EXPECT_EQ(n.PosY(), 2u);
    EXPECT_FALSE(n.Down());
    EXPECT_EQ(n.PosY(), 0u);
    EXPECT_FALSE(n.Up());
    EXPECT_EQ(n.PosY(), 2u);
    n.End();
    EXPECT_EQ(n.PosX(), 3u);
    n.Home();
    EXPECT_EQ(n.At(), b);

    // Without a row length, rows are 4 * 2 = 8 bytes, and 34 / 8 gives four.
    CNavigator packed(&block, 2, 4);
    EXPECT_EQ(packed.BytesPerRow(), 8u);
    EXPECT_EQ(packed.TotalY(), 4u);
    CNavigator noRows(&block, 0, 4);
    EXPECT_EQ(noRows.TotalY(), 0u);
}

TEST_F(CursorTest, RangesAndAreasNarrowTheCursor)
{
    CMemBlock block(100, &pool);
    CiRange range(3, 7);
    CScanner s(&block, 4, &range);
    // The high end is excluded: units 3 to 6, starting at byte 3 * 4 = 12. Positions count from
    // the start of the range, so -1 maps to 3.
    EXPECT_EQ(s.Total(), 4u);
    EXPECT_EQ(s.B_(), block.Get() + 12);
    EXPECT_EQ(s.Map(-1), 3u);
    CiRange inverted(7, 3);
    EXPECT_EQ(CScanner(&block, 4, &inverted).Total(), 0u) << "an inverted range is empty";

    // Rows of 10 bytes; the area is rows 1 to 3 and units 2 to 5 of 2 bytes.
    CiRect area(1, 2, 4, 5);
    CNavigator n(&block, 2, 5, &area, 10);
    EXPECT_EQ(n.TotalX(), 3u);
    EXPECT_EQ(n.TotalY(), 3u);
    EXPECT_EQ(n.B_(), block.Get() + 10 + 4);
    n.End();
    // The area starts at byte 1 * 10 + 2 * 2 = 14; its last unit is two rows and two units further
    // on.
    EXPECT_EQ(n.At(), block.Get() + 14 + 2 * 10 + 2 * 2);
    EXPECT_EQ(n.AtRel(1, 1), n.B_()) << "wrapping stays inside the area";
}

}  // namespace
