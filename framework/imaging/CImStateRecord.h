// The 80-byte record of an image's geometry that its preserved-state entry
// holds: "imge", "iv32", then bytes per unit, width, bytes per row, height,
// the logical origin and the active area as big-endian 32-bit words, and 32
// reserved zero bytes.
#pragma once

#include "foundation/CVector.h"
#include "foundation/CiRect.h"

class CImStateRecord {
public:
    static constexpr unsigned long kSize = 80;

    unsigned long bytesPerUnit = 4;
    unsigned long width = 0;
    unsigned long bytesPerRow = 0;
    unsigned long height = 0;
    C2iVector origin;
    CiRect active;

    // Writes all kSize bytes.
    void Write(unsigned char* out) const;

    // Takes the fields from `length` bytes: 0; 2 when the record is short or
    // not marked "imge" "iv32"; 16 for a geometry that no image can have
    // (bytes per unit other than 4, width 0, rows shorter than width x 4, or
    // more bytes than a 32-bit size holds). Fields change only on 0.
    long Read(const unsigned char* in, unsigned long length);

    // height x bytes per row, or height x width x 4 for packed rows.
    unsigned long long TotalBytes() const;
};
