// Little-endian fields of picture files, read from and written to byte
// buffers whatever the machine's order (the big-endian ones are the
// framework's, in UlvraByteOrder.h).
#pragma once

#include <cstdint>

inline uint16_t OmbrixGetLE16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t OmbrixGetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void OmbrixPutLE16(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void OmbrixPutLE32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
