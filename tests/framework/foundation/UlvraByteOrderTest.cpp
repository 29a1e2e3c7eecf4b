/*
 * Checks that byte reversal works on the stored bytes of integers and floats, and that the
 * big-endian functions lay out and read back the expected bytes. The plain flip functions return
 * the flipped value; those ending in _X change their argument in place.
 */
#include "foundation/UlvraByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(UlvraByteOrder, IntegersReverseTheirStoredWidth)
{
    EXPECT_EQ(UlvraByteFlip_((unsigned short)0x1234), 0x3412);
    EXPECT_EQ(UlvraByteFlip_((short)0x00FF), (short)0xFF00);
    EXPECT_EQ(UlvraByteFlip_(0x11223344UL), 0x44332211UL);
    // The flipped 32 bits, 0xFF000000, have the sign bit set, so the long comes back negative,
    // even where long has 64 bits.
    EXPECT_EQ(UlvraByteFlip_(0x000000FFL), long(int32_t(0xFF000000u))) << "a long is a 32-bit value";
    EXPECT_EQ(UlvraByteFlip_(0x80UL), 0x80000000UL);
    long v = 0x01020304L;
    UlvraByteFlip_X(v);
    EXPECT_EQ(v, 0x04030201L);
    UlvraByteFlip_X(v);
    EXPECT_EQ(v, 0x01020304L);
}

TEST(UlvraByteOrder, FloatsReverseTheirRepresentation)
{
    double one = 1.0;
    unsigned char before[8], after[8];
    std::memcpy(before, &one, 8);
    double flipped = UlvraByteFlip_(one);
    std::memcpy(after, &flipped, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(after[i], before[7 - i]);
    UlvraByteFlip_X(flipped);
    EXPECT_EQ(flipped, 1.0);

    float f = 2.5f;
    uint32_t bits;
    float g = UlvraByteFlip_(f);
    std::memcpy(&bits, &g, 4);
    uint32_t original;
    std::memcpy(&original, &f, 4);
    // Flipping the float must give the same bits as flipping its bit pattern as an integer.
    EXPECT_EQ(bits, UlvraByteFlip_((unsigned int)original));
}

TEST(UlvraByteOrder, BigEndianFields)
{
    unsigned char b[6] = {};
    UlvraPutBE32_(b, 0x0A0B0C0Du);
    // The 16-bit field starts at offset 4, right behind the 32-bit one.
    UlvraPutBE16_(b + 4, 0xF00D);
    const unsigned char expected[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0xF0, 0x0D};
    EXPECT_EQ(std::memcmp(b, expected, 6), 0);
    EXPECT_EQ(UlvraGetBE32_(b), 0x0A0B0C0Du);
    EXPECT_EQ(UlvraGetBE16_(b + 4), 0xF00D);

    // A float is stored as its IEEE bits, most significant byte first.
    UlvraPutBEFloat_(b, -1.5f);
    const unsigned char minusOneAndAHalf[4] = {0xBF, 0xC0, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(b, minusOneAndAHalf, 4), 0);
    EXPECT_EQ(UlvraGetBEFloat_(b), -1.5f);
}

}  // namespace
