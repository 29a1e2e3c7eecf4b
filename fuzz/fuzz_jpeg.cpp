// JPEG pictures: parse from memory, then read every row.
#include "formats/CImJpegFile.h"

#include "foundation/CMemPool.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A 64 MB data budget keeps every accepted picture small enough to fuzz.
    static bool pools = CMemPool::Data() || CMemPool::Initialize(1 << 24, 1 << 24, 1 << 26);
    if (!pools || size == 0)
        return 0;
    CImJpegFile reader(CFileSp(), 16, size, data);
    if (reader.ParseFile(0) != 0)
        return 0;
    std::vector<char> rows(static_cast<size_t>(reader.Width()) * 4 * 16);
    while (reader.NextScanLine() < reader.Height())
        if (reader.ReadRows(rows.data(), reader.Width() * 4) != 0)
            break;
    return 0;
}
