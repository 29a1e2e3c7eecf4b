// The preserved-state record of an image: read it; what is accepted must
// write back to the same 48 bytes.
#include "imaging/CImStateRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImStateRecord record;
    if (record.Read(data, static_cast<unsigned long>(size)) != 0)
        return 0;
    if (record.TotalBytes() > 0xFFFFFFFFull)
        __builtin_trap();
    unsigned char out[CImStateRecord::kSize];
    record.Write(out);
    if (std::memcmp(out, data, 48) != 0)
        __builtin_trap();
    return 0;
}
