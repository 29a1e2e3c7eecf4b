#include "OmbrixTestPools.h"
#include "PictureFixtures.h"

#include "formats/CTiffLZWDecode.h"

#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using orvane::test::Bytes;
using orvane::test::LzwEncode;

Bytes Noise(size_t n, unsigned seed, int levels = 256)
{
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& v : b)
        v = uint8_t(random() % unsigned(levels));
    return b;
}

// Codes packed most significant bit first at the widths given.
Bytes PackCodes(const std::vector<std::pair<long, int>>& codes)
{
    Bytes out;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
        acc = (acc << width) | uint64_t(code);
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(acc >> (bits - 8)));
            bits -= 8;
        }
    }
    if (bits)
        out.push_back(uint8_t(acc << (8 - bits)));
    return out;
}

class LzwDecode : public ::testing::Test {
protected:
    // The table takes its memory from the pools when it is made.
    struct Pools {
        Pools() { orvane::test::EnsureOmbrixPools(); }
    } pools;

    // Decodes into a buffer of exactly capacity bytes, so that the
    // sanitizer sees any write past it.
    long Decode(const Bytes& compressed, size_t capacity, Bytes& output)
    {
        Bytes input(compressed);
        output.assign(capacity, 0);
        size_t decoded = 0;
        long err = decoder.Decode(input.empty() ? nullptr : input.data(), input.size(), output.data(), capacity,
                                  &decoded, table);
        output.resize(decoded);
        return err;
    }

    CTiffStringTable table;
    CTiffLZWDecode decoder;
};

TEST_F(LzwDecode, RoundTripsStreamsOfEveryCodeWidth)
{
    Bytes repeated(5000, 'A');  // every code is the one being defined
    Bytes smooth(70000);
    for (size_t i = 0; i < smooth.size(); ++i)
        smooth[i] = uint8_t((i / 7) % 256);
    struct Case {
        const char* name;
        Bytes data;
        bool clearFirst;
        bool clearWhenFull;
    } cases[] = {
        {"empty", {}, true, true},
        {"one byte", {0x42}, true, true},
        {"repeated byte", repeated, true, true},
        {"alternating", Bytes{'A', 'B', 'A', 'B', 'A', 'B', 'A', 'B', 'A'}, true, true},
        {"noise to 12 bits", Noise(3000, 1), true, true},
        {"noise through several clears", Noise(40000, 2), true, true},
        // More than 64 KB of codes: positions past 16 bits.
        {"long strip", Noise(100000, 3, 200), true, true},
        {"smooth", smooth, true, true},
        {"no leading clear", Noise(500, 4), false, true},
        {"table full, no clear", Noise(12000, 5), true, false},
    };
    for (const auto& c : cases) {
        Bytes compressed = LzwEncode(c.data, c.clearFirst, c.clearWhenFull);
        Bytes output;
        EXPECT_EQ(Decode(compressed, c.data.size() + 16, output), 0) << c.name;
        EXPECT_TRUE(output == c.data) << c.name << ": " << output.size() << " of " << c.data.size();
    }
    EXPECT_GT(LzwEncode(Noise(100000, 3, 200)).size(), 65535u);
}

TEST_F(LzwDecode, DamagedStreamsStopInsideTheirBuffers)
{
    struct Case {
        const char* name;
        Bytes compressed;
        size_t capacity;
        long result;
        Bytes expected;
    } cases[] = {
        {"first code is a string", PackCodes({{300, 9}, {257, 9}}), 16, kUlvraErrDamaged, {}},
        {"string right after clear", PackCodes({{256, 9}, {'A', 9}, {256, 9}, {258, 9}}), 16, kUlvraErrDamaged,
         {'A'}},
        {"code past the table ends", PackCodes({{256, 9}, {'A', 9}, {'B', 9}, {400, 9}, {'C', 9}, {257, 9}}), 16, 0,
         {'A', 'B'}},
        {"code one past the next free", PackCodes({{256, 9}, {'A', 9}, {'B', 9}, {260, 9}, {257, 9}}), 16, 0,
         {'A', 'B'}},
        {"no end code", PackCodes({{256, 9}, {'A', 9}, {'B', 9}}), 16, 0, {'A', 'B'}},
        {"end at once", PackCodes({{256, 9}, {257, 9}}), 16, 0, {}},
        {"nothing", {}, 16, 0, {}},
        {"output past the buffer", LzwEncode(Bytes(1000, 'x')), 10, 0, Bytes(10, 'x')},
        {"no output buffer", LzwEncode(Bytes{'a', 'b'}), 0, 0, {}},
    };
    for (const auto& c : cases) {
        Bytes output;
        EXPECT_EQ(Decode(c.compressed, c.capacity, output), c.result) << c.name;
        EXPECT_TRUE(output == c.expected) << c.name << ": " << output.size() << " bytes";
    }
}

TEST_F(LzwDecode, TruncatedStreamGivesItsPrefix)
{
    Bytes data = Noise(4000, 6);
    Bytes compressed = LzwEncode(data);
    compressed.resize(compressed.size() / 2);
    Bytes output;
    EXPECT_EQ(Decode(compressed, data.size(), output), 0);
    ASSERT_GT(output.size(), 1000u);
    ASSERT_LT(output.size(), data.size());
    EXPECT_TRUE(std::equal(output.begin(), output.end(), data.begin()));
}

TEST_F(LzwDecode, TableStopsGrowingWhenFull)
{
    for (long i = 0; i < CTiffStringTable::kEntries; ++i)
        table.AddString('a', 'b');
    EXPECT_EQ(table.NextFreeEntry(), CTiffStringTable::kEntries);
    EXPECT_FALSE(table.AddString('a', 'b'));
    EXPECT_FALSE(table.IsInTable(CTiffStringTable::kEntries));
    EXPECT_FALSE(table.IsInTable(CTiffStringTable::kClear));
    unsigned char out[2] = {};
    EXPECT_EQ(table.WriteString(4095, out, 2), 2);
    table.Reset();
    EXPECT_EQ(table.NextFreeEntry(), CTiffStringTable::kFirstFree);
    EXPECT_FALSE(table.IsInTable(258));
}

TEST_F(LzwDecode, GetCodeReadsMostSignificantBitFirstAcrossBytes)
{
    Bytes bytes = PackCodes({{0x1FF, 9}, {0x001, 10}, {0x5A5, 12}, {0x3, 2}});
    CTiffGetCode codes(bytes.data(), bytes.size());
    long code = 0;
    ASSERT_TRUE(codes.GetCode(code, 9));
    EXPECT_EQ(code, 0x1FF);
    ASSERT_TRUE(codes.GetCode(code, 10));
    EXPECT_EQ(code, 0x001);
    ASSERT_TRUE(codes.GetCode(code, 12));
    EXPECT_EQ(code, 0x5A5);
    ASSERT_TRUE(codes.GetCode(code, 2));
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(codes.GetCode(code, 9));  // only the final pad bits are left
}

TEST_F(LzwDecode, PredictorAddsTheSampleOfThePixelBefore)
{
    struct Case {
        long width, rows, samples;
        Bytes in, out;
    } cases[] = {
        {1, 2, 3, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {3, 1, 1, {10, 5, 250}, {10, 15, 9}},
        {2, 2, 3, {1, 2, 3, 1, 1, 1, 200, 0, 0, 100, 1, 2}, {1, 2, 3, 2, 3, 4, 200, 0, 0, 44, 1, 2}},
    };
    for (auto& c : cases) {
        Bytes data = c.in;
        EXPECT_EQ(decoder.UndoPredictor(data.data(), c.width, c.rows, c.samples), 0);
        EXPECT_EQ(data, c.out) << c.width << "x" << c.rows;
    }
}

}  // namespace
