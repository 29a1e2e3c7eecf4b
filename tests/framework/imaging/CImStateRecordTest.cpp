/*
 * Checks the 80-byte state record in both directions, and what makes Read refuse one. A
 * CImStateRecord is written to a buffer, compared byte by byte with a hand-made image and read
 * back. Records with chosen size words, some of them damaged, then go to Read, which has to return
 * the expected code and, on failure, keep the width set beforehand. Malformed files from the test
 * inputs come last.
 */
#include "imaging/CImStateRecord.h"

#include "foundation/UlvraByteOrder.h"
#include "foundation/UlvraErrors.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using Bytes = std::vector<unsigned char>;

namespace {

// Bytes 8 to 23 hold four big-endian words: unit, width, row bytes and height. Everything after
// them stays zero, so the origin and the active area of these records are zero too.
Bytes Record(uint32_t unit, uint32_t width, uint32_t rowBytes, uint32_t height)
{
    Bytes b(80, 0);
    const char tag[] = "imgeiv32";
    std::copy(tag, tag + 8, b.begin());
    UlvraPutBE32_(&b[8], unit);
    UlvraPutBE32_(&b[12], width);
    UlvraPutBE32_(&b[16], rowBytes);
    UlvraPutBE32_(&b[20], height);
    return b;
}

} // namespace

TEST(CImStateRecord, WritesTheBigEndianEightyByteRecord)
{
    CImStateRecord r;
    r.width = 7;
    r.bytesPerRow = 32;
    r.height = 3;
    // The negative x shows that signed values are stored in two's complement, as FF FF FF FE, and
    // the four different bytes of y would give away a swapped byte order.
    r.origin = C2iVector(-2, 0x01020304);
    r.active = CiRect(1, 2, 3, 5);
    // The buffer starts as 0xEE so that a byte Write skips shows up. The last 32 bytes carry no
    // field and still have to come out as zero.
    Bytes out(80, 0xEE);
    r.Write(out.data());
    const Bytes expected = {
        'i',
        'm',
        'g',
        'e',
        'i',
        'v',
        '3',
        '2', //
        0,
        0,
        0,
        4,
        0,
        0,
        0,
        7,
        0,
        0,
        0,
        32,
        0,
        0,
        0,
        3, //
        0xFF,
        0xFF,
        0xFF,
        0xFE,
        1,
        2,
        3,
        4, //
        0,
        0,
        0,
        1,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        3,
        0,
        0,
        0,
        5,
    };
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 48), expected);
    EXPECT_EQ(Bytes(out.begin() + 48, out.end()), Bytes(32, 0));

    CImStateRecord back;
    ASSERT_EQ(back.Read(out.data(), 80), kUlvraNoError);
    EXPECT_EQ(back.width, 7ul);
    EXPECT_EQ(back.bytesPerRow, 32ul);
    EXPECT_EQ(back.height, 3ul);
    EXPECT_EQ(back.origin.x, -2);
    EXPECT_EQ(back.origin.y, 0x01020304);
    EXPECT_EQ(back.active, CiRect(1, 2, 3, 5));
}

TEST(CImStateRecord, RefusesDamagedRecordsAndLeavesTheFieldsAlone)
{
    auto retag = [](Bytes b, size_t at, char c) {
        b[at] = static_cast<unsigned char>(c);
        return b;
    };
    const Bytes good = Record(4, 10, 0, 5);
    // Row bytes of 0 mean packed rows, so width 10 needs 4 x 10 = 40 and 39 is refused. The
    // largest size accepted is 4 x 0x3FFFFFFF = 0xFFFFFFFC. One step on, 0x40000 x 0x4000 is
    // exactly 2^32 and would wrap to 0. A width of 0x40000000 is refused even with no rows,
    // because its row size alone wraps.
    struct Case {
        const char* name;
        Bytes record;
        long code;
    } cases[] = {
        { "packed rows", Record(4, 10, 0, 5), kUlvraNoError },
        { "padded rows", Record(4, 10, 48, 5), kUlvraNoError },
        { "no rows", Record(4, 10, 0, 0), kUlvraNoError },
        { "largest 32-bit size", Record(4, 1, 4, 0x3FFFFFFF), kUlvraNoError },
        { "short", Bytes(good.begin(), good.begin() + 79), kUlvraErrInvalidFormat },
        { "not imge", retag(Record(4, 10, 0, 5), 0, 'I'), kUlvraErrInvalidFormat },
        { "not iv32", retag(Record(4, 10, 0, 5), 7, '4'), kUlvraErrInvalidFormat },
        { "three bytes per unit", Record(3, 10, 0, 5), kUlvraErrInvalidParameter },
        { "width 0", Record(4, 0, 0, 5), kUlvraErrInvalidParameter },
        { "rows shorter than the width", Record(4, 10, 39, 5), kUlvraErrInvalidParameter },
        { "height x row bytes wraps 32 bits", Record(4, 0x10000, 0x40000, 0x4001), kUlvraErrInvalidParameter },
        { "packed size wraps 32 bits", Record(4, 0x10000, 0, 0x4000), kUlvraErrInvalidParameter },
        { "width x 4 wraps 32 bits", Record(4, 0x40000000, 0, 0), kUlvraErrInvalidParameter },
        { "height beyond any size", Record(4, 1, 0, 0xFFFFFFFF), kUlvraErrInvalidParameter },
    };
    for (auto& c : cases) {
        CImStateRecord r;
        // No record in the table has width 99, so finding it afterwards shows that a refused Read
        // did not store the width.
        r.width = 99;
        const long code = r.Read(c.record.data(), c.record.size());
        EXPECT_EQ(code, c.code) << c.name;
        if (code != kUlvraNoError) {
            EXPECT_EQ(r.width, 99ul) << c.name;
        }
    }
}

TEST(CImStateRecord, NamedDamagedRecordsAreRefused)
{
    size_t seen = 0;
    for (auto& entry : std::filesystem::directory_iterator(orvane::test::InputDir("imagestate") / "malformed")) {
        const Bytes file = orvane::test::ReadBytes(entry.path());
        CImStateRecord r;
        EXPECT_NE(r.Read(file.data(), file.size()), kUlvraNoError) << entry.path().filename();
        ++seen;
    }
    // Without this count an empty directory would let the test pass with nothing read.
    EXPECT_GT(seen, 0u);
}
