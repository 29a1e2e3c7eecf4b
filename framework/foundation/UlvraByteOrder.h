// Byte order. Stored data is big-endian; UlvraByteFlip_ gives a value with
// its bytes reversed and UlvraByteFlip_X reverses a variable in place. A
// long is a 32-bit value in stored records: its low four bytes are reversed,
// and the result is widened back as a 32-bit value of the same signedness.
#pragma once

#include <bit>
#include <cstdint>

short UlvraByteFlip_(short v);
unsigned short UlvraByteFlip_(unsigned short v);
int UlvraByteFlip_(int v);
unsigned int UlvraByteFlip_(unsigned int v);
long UlvraByteFlip_(long v);
unsigned long UlvraByteFlip_(unsigned long v);
float UlvraByteFlip_(float v);
double UlvraByteFlip_(double v);

void UlvraByteFlip_X(short& v);
void UlvraByteFlip_X(unsigned short& v);
void UlvraByteFlip_X(int& v);
void UlvraByteFlip_X(unsigned int& v);
void UlvraByteFlip_X(long& v);
void UlvraByteFlip_X(unsigned long& v);
void UlvraByteFlip_X(float& v);
void UlvraByteFlip_X(double& v);

// Field access for records that leave memory: big-endian values read from
// and written to byte buffers, independent of the machine's order.
inline uint16_t UlvraGetBE16_(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t UlvraGetBE32_(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void UlvraPutBE16_(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void UlvraPutBE32_(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
// An IEEE float as its 32 bits, big-endian.
inline float UlvraGetBEFloat_(const unsigned char* p) { return std::bit_cast<float>(UlvraGetBE32_(p)); }
inline void UlvraPutBEFloat_(unsigned char* p, float v) { UlvraPutBE32_(p, std::bit_cast<uint32_t>(v)); }
