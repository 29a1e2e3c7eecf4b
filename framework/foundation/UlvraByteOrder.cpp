#include "UlvraByteOrder.h"

#include <cstring>

namespace {
uint16_t Flip16(uint16_t v) { return uint16_t((v << 8) | (v >> 8)); }
uint32_t Flip32(uint32_t v)
{
    return (v << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
uint64_t Flip64(uint64_t v) { return (uint64_t(Flip32(uint32_t(v))) << 32) | Flip32(uint32_t(v >> 32)); }
}

short UlvraByteFlip_(short v) { return short(Flip16(uint16_t(v))); }
unsigned short UlvraByteFlip_(unsigned short v) { return Flip16(v); }
int UlvraByteFlip_(int v) { return int(Flip32(uint32_t(v))); }
unsigned int UlvraByteFlip_(unsigned int v) { return Flip32(v); }
long UlvraByteFlip_(long v) { return long(int32_t(Flip32(uint32_t(v)))); }
unsigned long UlvraByteFlip_(unsigned long v) { return Flip32(uint32_t(v)); }

float UlvraByteFlip_(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = Flip32(bits);
    std::memcpy(&v, &bits, 4);
    return v;
}

double UlvraByteFlip_(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    bits = Flip64(bits);
    std::memcpy(&v, &bits, 8);
    return v;
}

void UlvraByteFlip_X(short& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(unsigned short& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(int& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(unsigned int& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(long& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(unsigned long& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(float& v) { v = UlvraByteFlip_(v); }
void UlvraByteFlip_X(double& v) { v = UlvraByteFlip_(v); }
