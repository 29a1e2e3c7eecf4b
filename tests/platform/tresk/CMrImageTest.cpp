#include "tresk/CMrImage.h"

#include "TestAppl.h"

#include <foundation/CSpoolSys.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using orvane::test::TestAppl;

namespace {

// A picture as plain words, for building sources and checking results.
struct Picture {
    long w = 0, h = 0;
    std::vector<uint32_t> px;
    Picture(long w, long h) : w(w), h(h), px(size_t(w * h)) {}
    uint32_t& at(long x, long y) { return px[size_t(y * w + x)]; }
    uint32_t at(long x, long y) const { return px[size_t(y * w + x)]; }
};

uint32_t Pattern(long x, long y) { return uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ uint32_t((x + y) << 24); }

uint32_t Average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 255) + ((b >> s) & 255) + ((c >> s) & 255) + ((d >> s) & 255)) / 4) << s;
    return out;
}

// The next level of a picture: 2 x 2 blocks, the edge repeated.
Picture Halve(const Picture& p)
{
    Picture q((p.w + 1) / 2, (p.h + 1) / 2);
    for (long y = 0; y < q.h; ++y)
        for (long x = 0; x < q.w; ++x) {
            long x0 = 2 * x, x1 = std::min(2 * x + 1, p.w - 1), y0 = 2 * y, y1 = std::min(2 * y + 1, p.h - 1);
            q.at(x, y) = Average(p.at(x0, y0), p.at(x1, y0), p.at(x0, y1), p.at(x1, y1));
        }
    return q;
}

class MrImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<TestAppl>(CApplParms("tresk test", 16ul << 20, 32ul << 20, 16ul << 20));
        env = std::make_unique<CSpoolEnv>(nullptr, CMemPool::SpObjects());
        ASSERT_TRUE(env->IsValid());
    }
    void TearDown() override
    {
        env.reset();
        app.reset();
        UlvraSysTerminate_(0);
    }
    std::unique_ptr<CSpoolGrid> Grid(long w, long h)
    {
        auto grid = std::make_unique<CSpoolGrid>(CSgCreation(env.get(), 4, (unsigned long)w, (unsigned long)h));
        EXPECT_TRUE(grid->IsValid());
        return grid;
    }
    static void Put(CSpoolGrid& grid, const Picture& p, long x0 = 0, long y0 = 0)
    {
        CSgNavigator n(&grid, nullptr, 1);
        ASSERT_TRUE(n.IsValid());
        for (long y = 0; y < long(grid.TotalRows()); ++y)
            for (long x = 0; x < long(grid.UnitsPerRow()); ++x)
                std::memcpy(n.B_() + y * n.R_() + x * 4, &p.px[size_t((y + y0) * p.w + x + x0)], 4);
    }
    static Picture Get(CSpoolGrid& grid)
    {
        Picture p(long(grid.UnitsPerRow()), long(grid.TotalRows()));
        CiRect all = grid.TotalArea();
        CSgNavigator n(&grid, &all);
        EXPECT_TRUE(n.IsValid());
        for (long y = 0; y < p.h; ++y)
            std::memcpy(&p.at(0, y), n.B_() + y * n.R_(), size_t(p.w) * 4);
        return p;
    }
    // Reads a picture into the image band by band, as the readers do.
    void Fill(CMrImage& image, const Picture& p, long rows)
    {
        auto band = Grid(p.w, rows);
        for (long g = 0; g < p.h; g += rows) {
            Picture part(p.w, rows);
            for (long y = 0; y < rows && g + y < p.h; ++y)
                std::memcpy(&part.at(0, y), &p.px[size_t((g + y) * p.w)], size_t(p.w) * 4);
            Put(*band, part);
            band->SetLogicalOrigin(C2iVector(0, int32_t(g)));
            image.SetActiveArea(CiRect(g, 0, g + std::min(rows, p.h - g), p.w));
            ASSERT_TRUE(image.CopyIVsFrom(band.get(), 0));
        }
        image.ResetActiveArea();
        ASSERT_TRUE(image.Touch(image.TotalArea()));
    }
    Picture ReadBack(CMrImage& image)
    {
        auto all = Grid(long(image.Width()), long(image.Height()));
        EXPECT_TRUE(image.CopyIVsTo(all.get(), 0));
        return Get(*all);
    }
    static Picture Make(long w, long h)
    {
        Picture p(w, h);
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                p.at(x, y) = Pattern(x, y);
        return p;
    }

    std::unique_ptr<TestAppl> app;
    std::unique_ptr<CSpoolEnv> env;
};

TEST_F(MrImageTest, TilesAndLevelsFollowTheSize)
{
    CMrImage image(CSgCreation(env.get(), 4, 1000, 700), 32);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.TilesAcross(), 32u);
    EXPECT_EQ(image.TilesDown(), 22u);
    CSpoolGrid* corner = image.PreparedTile(image.TileCount() - 1);
    EXPECT_EQ(corner->UnitsPerRow(), 8u);
    EXPECT_EQ(corner->TotalRows(), 28u);

    const unsigned long sizes[][2] = {{500, 350}, {250, 175}, {125, 88}, {63, 44}, {32, 22}};
    ASSERT_EQ(image.Levels()->LevelCount(), 5u);
    for (unsigned long k = 0; k < 5; ++k) {
        EXPECT_EQ(image.Levels()->Level(k + 1)->UnitsPerRow(), sizes[k][0]) << k;
        EXPECT_EQ(image.Levels()->Level(k + 1)->TotalRows(), sizes[k][1]) << k;
    }

    EXPECT_FALSE(CMrImage(CSgCreation(nullptr, 4, 10, 10), 32).IsValid());
    EXPECT_FALSE(CMrImage(CSgCreation(env.get(), 4, 0, 10), 32).IsValid());
    EXPECT_FALSE(CMrImage(CSgCreation(env.get(), 4, 10, 10), 0).IsValid());
}

TEST_F(MrImageTest, BandsCopiedInReadBackWhole)
{
    const struct {
        long w, h, tile, rows;
    } cases[] = {{1000, 700, 32, 32}, {77, 45, 16, 7}, {64, 64, 32, 32}, {5, 3, 256, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " tile " << c.tile << " rows " << c.rows);
        Picture p = Make(c.w, c.h);
        CMrImage image(CSgCreation(env.get(), 4, (unsigned long)c.w, (unsigned long)c.h), (unsigned long)c.tile);
        ASSERT_TRUE(image.IsValid());
        Fill(image, p, c.rows);
        EXPECT_TRUE(ReadBack(image).px == p.px);
    }
}

TEST_F(MrImageTest, AlignedWholeTilesAndOffsetSourcesCopyTheSame)
{
    Picture p = Make(96, 64);
    CMrImage image(CSgCreation(env.get(), 4, 96, 64), 32);
    // Whole tile-shaped sources at tile places: the block copy.
    for (long ty = 0; ty < 2; ++ty)
        for (long tx = 0; tx < 3; ++tx) {
            auto src = Grid(32, 32);
            Put(*src, p, tx * 32, ty * 32);
            src->SetLogicalOrigin(C2iVector(int32_t(tx * 32), int32_t(ty * 32)));
            ASSERT_TRUE(image.CopyIVsFrom(src.get(), 0));
        }
    EXPECT_TRUE(ReadBack(image).px == p.px);

    // A source off the tile grid, with the image moved by its logical origin:
    // only the overlap of the two logical areas changes.
    Picture q(20, 10);
    for (uint32_t& v : q.px)
        v = 0xA5A5A5A5;
    auto src = Grid(20, 10);
    Put(*src, q);
    src->SetLogicalOrigin(C2iVector(100 + 85, 200 + 58));
    image.SetLogicalOrigin(C2iVector(100, 200));
    ASSERT_TRUE(image.CopyIVsFrom(src.get(), 0));
    image.SetLogicalOrigin(C2iVector(0, 0));
    Picture got = ReadBack(image);
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x) {
            bool inside = x >= 85 && y >= 58;
            ASSERT_EQ(got.at(x, y), inside ? 0xA5A5A5A5u : p.at(x, y)) << x << "," << y;
        }
}

TEST_F(MrImageTest, ReduceAveragesEachChannel)
{
    const struct {
        uint32_t a, b, c, d, out;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // whole-number sums would overflow
        {0x00000003, 0x00000000, 0x00000000, 0x00000000, 0x00000000},  // rounded down
        {0x000000FF, 0x000000FF, 0x00000001, 0x00000000, 0x0000007F},  // no carry into green
        {0x80FF0000, 0x80000000, 0x7F000000, 0x7F00FF00, 0x7F3F3F00},
        {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x0708090A},
    };
    for (const auto& c : cases) {
        auto large = Grid(2, 2);
        Picture p(2, 2);
        p.px = {c.a, c.b, c.c, c.d};
        Put(*large, p);
        auto small = Grid(1, 1);
        ASSERT_TRUE(CMrSpoolGridT<CImVector>::Reduce(small.get(), large.get()));
        EXPECT_EQ(Get(*small).px[0], c.out) << std::hex << c.a;
    }
}

TEST_F(MrImageTest, TouchRebuildsEveryLevelFromTheFullSize)
{
    Picture p = Make(131, 77);
    CMrImage image(CSgCreation(env.get(), 4, 131, 77), 16);
    ASSERT_TRUE(image.IsValid());
    Fill(image, p, 16);
    Picture expect = p;
    for (unsigned long k = 1; k <= image.Levels()->LevelCount(); ++k) {
        expect = Halve(expect);
        EXPECT_TRUE(Get(*image.Levels()->Level(k)).px == expect.px) << "level " << k;
    }

    // A touched corner changes only the pixels made from it.
    Picture before1 = Get(*image.Levels()->Level(1));
    auto patch = Grid(10, 6);
    Picture white(10, 6);
    for (uint32_t& v : white.px)
        v = 0xFFFFFFFF;
    Put(*patch, white);
    patch->SetLogicalOrigin(C2iVector(40, 20));
    ASSERT_TRUE(image.CopyIVsFrom(patch.get(), 1));
    Picture after1 = Get(*image.Levels()->Level(1));
    for (long y = 0; y < after1.h; ++y)
        for (long x = 0; x < after1.w; ++x) {
            bool made = x >= 20 && x < 25 && y >= 10 && y < 13;
            ASSERT_EQ(after1.at(x, y), made ? 0xFFFFFFFFu : before1.at(x, y)) << x << "," << y;
        }
}

TEST_F(MrImageTest, ResampleTakesTheSmallestLevelThatIsLargeEnough)
{
    Picture p(256, 128);
    for (long y = 0; y < 128; ++y)
        for (long x = 0; x < 256; ++x)
            p.at(x, y) = (x < 128 ? 0xFF000000u : 0xFFFFFFFFu) ^ (y < 64 ? 0u : 0x00FF0000u);
    CMrImage image(CSgCreation(env.get(), 4, 256, 128), 32);
    Fill(image, p, 32);
    for (long w : {4l, 50l, 256l}) {
        auto thumb = Grid(w, w / 2);
        ASSERT_TRUE(image.ResampleIVsTo(thumb.get()));
        Picture t = Get(*thumb);
        EXPECT_EQ(t.at(0, 0), 0xFF000000u) << w;
        EXPECT_EQ(t.at(w - 1, 0), 0xFFFFFFFFu) << w;
        EXPECT_EQ(t.at(0, w / 2 - 1), 0xFFFF0000u) << w;
        EXPECT_EQ(t.at(w - 1, w / 2 - 1), 0xFF00FFFFu) << w;
    }
}

}  // namespace
