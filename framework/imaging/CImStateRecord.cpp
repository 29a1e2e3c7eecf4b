#include "CImStateRecord.h"

#include "foundation/UlvraByteOrder.h"
#include "foundation/UlvraErrors.h"

#include <cstring>

namespace {

constexpr unsigned char kTag[8] = { 'i', 'm', 'g', 'e', 'i', 'v', '3', '2' };

} // namespace

void CImStateRecord::Write(unsigned char* out) const
{
    std::memset(out, 0, kSize);
    std::memcpy(out, kTag, sizeof kTag);
    UlvraPutBE32_(out + 8, uint32_t(bytesPerUnit));
    UlvraPutBE32_(out + 12, uint32_t(width));
    UlvraPutBE32_(out + 16, uint32_t(bytesPerRow));
    UlvraPutBE32_(out + 20, uint32_t(height));
    UlvraPutBE32_(out + 24, uint32_t(origin.x));
    UlvraPutBE32_(out + 28, uint32_t(origin.y));
    UlvraPutBE32_(out + 32, uint32_t(active.top));
    UlvraPutBE32_(out + 36, uint32_t(active.left));
    UlvraPutBE32_(out + 40, uint32_t(active.bottom));
    UlvraPutBE32_(out + 44, uint32_t(active.right));
}

unsigned long long CImStateRecord::TotalBytes() const
{
    const unsigned long long row = bytesPerRow ? bytesPerRow : 4ull * width;
    return row * height;
}

long CImStateRecord::Read(const unsigned char* in, unsigned long length)
{
    if (!in || length < kSize || std::memcmp(in, kTag, sizeof kTag) != 0)
        return kUlvraErrInvalidFormat;
    CImStateRecord r;
    r.bytesPerUnit = UlvraGetBE32_(in + 8);
    r.width = UlvraGetBE32_(in + 12);
    r.bytesPerRow = UlvraGetBE32_(in + 16);
    r.height = UlvraGetBE32_(in + 20);
    r.origin = C2iVector(int32_t(UlvraGetBE32_(in + 24)), int32_t(UlvraGetBE32_(in + 28)));
    r.active = CiRect(int32_t(UlvraGetBE32_(in + 32)), int32_t(UlvraGetBE32_(in + 36)), int32_t(UlvraGetBE32_(in + 40)),
        int32_t(UlvraGetBE32_(in + 44)));
    if (r.bytesPerUnit != 4 || r.width == 0)
        return kUlvraErrInvalidParameter;
    if (r.bytesPerRow != 0 && r.bytesPerRow < 4ull * r.width)
        return kUlvraErrInvalidParameter;
    // A size that wraps would give a small block under a large geometry, and
    // every row walk would run past its end.
    if (4ull * r.width > 0xFFFFFFFFull || r.TotalBytes() > 0xFFFFFFFFull)
        return kUlvraErrInvalidParameter;
    *this = r;
    return kUlvraNoError;
}
