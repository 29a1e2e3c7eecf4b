/*
 * Runs the pixel kernels with the MMX switch on and off and checks them against values worked out
 * by hand. The sampling kernels must give identical results both ways, whereas LiquidBlend loses
 * low bits with MMX and has separate expectations. Other tests follow the switch itself and the
 * nesting of CMMXContext, whose outermost close runs EMMS so that the registers MMX shares with
 * the x87 unit are free again. The switch is static state, so tests must leave it on for those
 * that follow.
 */
#include "imaging/CImageMMX.h"
#include "imaging/mmx64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Eight digits with leading zeros put the four channels at fixed places, so a failed comparison
// shows which one is off.
std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Placed in output that a kernel must not touch, so that a write past the end or outside a tile is
// noticed.
constexpr uint32_t kGuardValue() { return 0xDEADBEEF; }

struct Probe : mmx64 {
    using mmx64::HasMMX_;
    using mmx64::HasMMXFrom_;
};

class MMX : public ::testing::Test {
protected:
    // Runs even when a test stops early at a failed ASSERT, so a switch left off does not reach
    // the next test.
    void TearDown() override { mmx64::EnableMMX(); }
};

TEST_F(MMX, DetectionAndSwitch)
{
    EXPECT_EQ(Probe::HasMMXFrom_(false, 0xFFFFFFFF), 0) << "no CPUID, no MMX";
    // 0x800000 is bit 23, the MMX flag among the CPUID feature bits. The next line sets all the
    // other bits and must still get 0.
    EXPECT_EQ(Probe::HasMMXFrom_(true, 0x800000), 1);
    EXPECT_EQ(Probe::HasMMXFrom_(true, ~0x800000u), 0);
    EXPECT_EQ(Probe::HasMMX_(), 1) << "every x86-64 processor has MMX";
    EXPECT_EQ(mmx64::hasmmx_, 1);
    EXPECT_EQ(mmx64::HasMMX(), 1) << "on from the start";

    mmx64::DisableMMX();
    EXPECT_EQ(mmx64::HasMMX(), 0);
    mmx64::EnableMMX();
    EXPECT_EQ(mmx64::HasMMX(), 1);

    // Enabling cannot turn on what the processor lacks.
    const unsigned char had = mmx64::hasmmx_;
    mmx64::hasmmx_ = 0;
    mmx64::EnableMMX();
    EXPECT_EQ(mmx64::HasMMX(), 0);
    // The detected value has to return before the switch is turned on. In the other order
    // EnableMMX would find no MMX and leave the switch off.
    mmx64::hasmmx_ = had;
    mmx64::EnableMMX();

    const mmx64 v(0x11111111, 0x22222222);
    EXPECT_EQ(v.Hi(), 0x11111111u);
    EXPECT_EQ(v.Lo(), 0x22222222u);
    uint32_t words[2];
    // The constructor takes the high half first, but in memory the low half comes first, as in a
    // little-endian 64-bit word.
    std::memcpy(words, &v, 8);
    EXPECT_EQ(words[0], 0x22222222u) << "low word first";
    EXPECT_EQ(mmx64::regmem, nullptr);
    EXPECT_EQ(static_cast<void*>(mmx64::mmx), static_cast<void*>(&mmx64::regmem));
}

TEST_F(MMX, ContextsRunEMMSOnceAfterTheOutermost)
{
    ASSERT_EQ(CMMXContext::refcount, 0);
    // The count keeps running from test to test, so the checks compare it with this starting
    // value.
    const unsigned long before = mmx64::EMMSCount();
    {
        CMMXContext outer;
        {
            CMMXContext inner;
            EXPECT_EQ(CMMXContext::refcount, 2);
        }
        EXPECT_EQ(mmx64::EMMSCount(), before) << "not at the inner close";
    }
    EXPECT_EQ(CMMXContext::refcount, 0);
    EXPECT_EQ(mmx64::EMMSCount(), before + 1);

    // An MMX form is a context of its own, and inside one it does not clear.
    uint32_t d[5] = {}, s[5] = {0xFFFFFFFF, 0x80808080, 0, 1, 2};
    const CImPlane dp{reinterpret_cast<CImVector*>(d), 20}, sp{reinterpret_cast<CImVector*>(s), 20};
    // No context is open here, so the kernel's own one is the outermost and its close adds an
    // EMMS. Inside the context further down, the same call adds none.
    CImageMMX::BlendIVsMMX_(dp, sp, 5, 1);
    EXPECT_EQ(mmx64::EMMSCount(), before + 2);
    {
        CMMXContext around;
        CImageMMX::BlendIVsMMX_(dp, sp, 5, 1);
        CImageMMX::BlendLineMMX_(100, reinterpret_cast<CImVector*>(d), reinterpret_cast<CImVector*>(s), 5);
        EXPECT_EQ(mmx64::EMMSCount(), before + 2);
    }
    EXPECT_EQ(mmx64::EMMSCount(), before + 3);

    // With the switch off a closing context does not execute EMMS.
    mmx64::DisableMMX();
    { CMMXContext off; }
    // Even a direct call is not counted while the switch is off.
    mmx64::EMMS();
    EXPECT_EQ(mmx64::EMMSCount(), before + 3);
}

TEST_F(MMX, EachThreadCountsItsOwnContexts)
{
    // The pixel kernels run on several threads at once (the transitions'
    // bands): one thread's open work neither holds back nor runs another's
    // EMMS.
    CMMXContext held;
    ASSERT_EQ(CMMXContext::refcount, 1);
    // Read on the main thread, whose count stays the same although the other thread runs an EMMS:
    // the counter belongs to the thread, like the nesting count.
    const unsigned long before = mmx64::EMMSCount();
    // -1 cannot be a real nesting count, so it would show that the thread never stored its
    // findings.
    long seen = -1, inside = -1;
    unsigned long emms = 0;
    std::thread other([&] {
        seen = CMMXContext::refcount;
        const unsigned long start = mmx64::EMMSCount();
        {
            CMMXContext own;
            inside = CMMXContext::refcount;
        }
        emms = mmx64::EMMSCount() - start;
    });
    // The results may be read only after the join, which orders the thread's writes before the
    // checks.
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(emms, mmx64::HasMMX() ? 1u : 0u) << "the other thread's outermost close runs its EMMS";
    EXPECT_EQ(CMMXContext::refcount, 1);
    EXPECT_EQ(mmx64::EMMSCount(), before);
}

TEST_F(MMX, BiLine)
{
    uint32_t row0[3] = {0x00000000, 0xFFFFFFFF, 0x10203040};
    uint32_t row1[3] = {0xFFFFFFFF, 0x00000000, 0x50607080};
    for (int mmx = 0; mmx < 2; ++mmx) {
        mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
        // Fraction 64/256 across: top 0x3F, bottom 255 + floor(-63.75) = 0xBF.
        struct Case {
            uint32_t fy;
            const char* want;
        };
        // fy weighs the two rows in 256ths, from 0 for the upper to 256 for the lower. At 128 the
        // value is 63 + (191 - 63) / 2 = 127, or 0x7F.
        for (const Case& c : {Case{0, "3F3F3F3F"}, Case{128, "7F7F7F7F"}, Case{256, "BFBFBFBF"}}) {
            uint32_t out[2] = {0, kGuardValue()};
            mmx64::BiLine(row0, row1, c.fy, 0x4000, 0, out, 1);
            EXPECT_EQ(Hex(out[0]), c.want) << "fy " << c.fy;
            EXPECT_EQ(out[1], kGuardValue());
        }
        uint32_t out[3] = {1, 2, 3};
        mmx64::BiLine(row0, row1, 0, 0, 0x10000, out, 0);
        EXPECT_EQ(out[0], 1u) << "count 0 writes nothing";
        // Positions have 16 fraction bits, so a step of 0x10000 is one whole pixel. With both
        // fractions at zero the source words come through unchanged.
        mmx64::BiLine(row0, row1, 0, 0, 0x10000, out, 2);
        EXPECT_EQ(out[0], row0[0]);
        EXPECT_EQ(out[1], row0[1]);
        EXPECT_EQ(out[2], 3u);
    }
}

TEST_F(MMX, TransLineSamplesBilinearly)
{
    // A 3 x 2 source: pixel (x, y) at data + y * 12 + x * 4.
    uint32_t data[6] = {0x00000000, 0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x00000000, 0x0000FF00};
    char* bytes = reinterpret_cast<char*>(data);
    for (int mmx = 0; mmx < 2; ++mmx) {
        mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
        uint32_t out[3] = {kGuardValue(), kGuardValue(), kGuardValue()};
        // Unlike BiLine's count, the last argument is one less than the number of pixels written.
        mmx64::TransLine(out, bytes, 12, 0, 0, 0, 0, 0);
        EXPECT_EQ(out[0], data[0]);
        EXPECT_EQ(out[1], kGuardValue()) << "n = 0 writes one pixel";

        // Half a pixel right (fx 128) then a step of a quarter down.
        mmx64::TransLine(out, bytes, 12, 0x800, 0, 0x800, 0x400, 2);
        EXPECT_EQ(Hex(out[0]), "7F7F7F7F");
        // x 1.0, y 0.25: top = row 0 at x 1 (white, fx 0), bottom = black; 255 + floor(-63.75).
        EXPECT_EQ(Hex(out[1]), "BFBFBFBF");
        // x 1.5, y 0.5: top 7F7F7FFF, bottom 00007F00, halfway with floors.
        EXPECT_EQ(Hex(out[2]), "3F3F7F7F");
    }
}

TEST_F(MMX, TransLineBlendLaysSamplesOnByTheirAlpha)
{
    uint32_t data[4] = {0x00FFFFFF, 0xFF102030, 0x80FFFFFF, 0};  // one row of 4
    char* bytes = reinterpret_cast<char*>(data);
    for (int mmx = 0; mmx < 2; ++mmx) {
        mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
        uint32_t out[3] = {0xC0000000, 0xC0000000, 0xC0000000};
        // With a stride of 0 the row below is the same row, so one row of data is enough for the
        // vertical blend. The fourth word is the right neighbour of the last sample.
        mmx64::TransLineBlend(out, bytes, 0, 0, 0, 0x1000, 0, 2);
        EXPECT_EQ(Hex(out[0]), "C0000000") << "transparent sample leaves";
        EXPECT_EQ(Hex(out[1]), "FF102030") << "opaque sample replaces";
        // 255 * 128 / 256 gives 127, or 0x7F, on black. The 0xC0 alpha that was there is not kept.
        EXPECT_EQ(Hex(out[2]), "007F7F7F") << "colour by alpha 128, alpha 0";
    }
}

TEST_F(MMX, LiquidTile)
{
    constexpr uint32_t W = 12, H = 12;
    std::vector<uint32_t> src(W * H);
    // The top byte is the pixel's index, since i * 0x10203 stays below 0x01000000 for all 144
    // pixels. Each pixel is therefore different, and a sample from the wrong place shows.
    for (uint32_t i = 0; i < W * H; ++i)
        src[i] = 0x01000000u * (i & 0xFF) + i * 0x10203;
    for (int mmx = 0; mmx < 2; ++mmx) {
        mmx ? mmx64::EnableMMX() : mmx64::DisableMMX();
        // A zero grid copies the tile's block of the source.
        std::vector<int32_t> grid(2 * 8, 0);
        std::vector<uint32_t> out(W * H, kGuardValue());
        // The output pointer is already moved to the tile's first pixel, (4, 4), while the source
        // is passed from its start and located by the tile numbers 1, 1.
        mmx64::LiquidTileAAI(W, out.data() + 4 * W + 4, src.data(), 1, 1, H, grid.data(), 8);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const bool inTile = y >= 4 && y < 8 && x >= 4 && x < 8;
                ASSERT_EQ(out[y * W + x], inTile ? src[y * W + x] : kGuardValue()) << x << "," << y;
            }

        // Every point displaced half a pixel right: each sample lies halfway
        // between a pixel and its right neighbour.
        for (size_t i = 0; i < grid.size(); i += 2)
            grid[i] = 128;
        // Displacements are in 256ths of a pixel, and only the even, horizontal entries were set
        // to 128. The grid's vertical entries remain zero.
        mmx64::LiquidTileAAI(W, out.data(), src.data(), 0, 0, H, grid.data(), 8);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                const uint32_t d = src[y * W + x], s = src[y * W + x + 1];
                uint32_t want = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int a = int((d >> shift) & 0xFF), b = int((s >> shift) & 0xFF);
                    const int diff = (b - a) * 128;
                    // Integer division cuts towards zero, but the kernel rounds down, so negative
                    // differences are handled apart. For a = 1 and b = 0 the difference is -128,
                    // which must give -1 and not 0.
                    want |= uint32_t(a + (diff >= 0 ? diff / 256 : -((-diff + 255) / 256))) << shift;
                }
                ASSERT_EQ(Hex(out[y * W + x]), Hex(want)) << x << "," << y;
            }
    }
}

TEST_F(MMX, LiquidBlend)
{
    C2iVector p0[3] = {{1000, 77}, {-100, 63}, {12345, -1}};
    C2iVector p1[3] = {{4000, 0}, {0, 0}, {0, 0}};
    C2iVector zero[3] = {};
    C2iVector out[3];
    mmx64::DisableMMX();
    mmx64::LiquidBlend(p0, zero, zero, zero, out, 256, 0, 0, 0, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].x, p0[i].x);
        EXPECT_EQ(out[i].y, p0[i].y);
    }
    mmx64::LiquidBlend(p0, p1, zero, zero, out, 128, 128, 0, 0, 1);
    // Weights are in 256ths: (1000 * 128 + 4000 * 128) / 256 = 2500. For y, 77 * 128 / 256 = 38.5
    // is cut to 38.
    EXPECT_EQ(out[0].x, 2500);
    EXPECT_EQ(out[0].y, 38);

    mmx64::EnableMMX();
    mmx64::LiquidBlend(p0, zero, zero, zero, out, 256, 0, 0, 0, 3);
    for (int i = 0; i < 3; ++i) {
        // Clearing the bits rounds down for negative values too: 1000 becomes 960, -100 becomes
        // -128 and -1 becomes -64.
        EXPECT_EQ(out[i].x, p0[i].x & ~63) << "the 6 low bits are lost";
        EXPECT_EQ(out[i].y, p0[i].y & ~63);
    }
}

}  // namespace
