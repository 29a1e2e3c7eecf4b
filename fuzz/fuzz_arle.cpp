// ARLE streams: the first two bytes give the image's width and height less
// one, the rest is the stream. Expand it; what expands must compress and
// expand back to the same pixels.
#include "imaging/CImArle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned long w = data[0] + 1ul, h = data[1] + 1ul, n = w * h;
    std::vector<uint32_t> pixels(n);
    const CImRowView all(reinterpret_cast<CImVector*>(pixels.data()), w * 4, w, h);
    if (CImArle::Expand(all.first, n, all, data + 2, static_cast<unsigned long>(size - 2)) != 0)
        return 0;
    std::vector<unsigned char> stream(CImArle::MaxBytes(n));
    stream.resize(CImArle::Compress(all.first, n, all, stream.data()));
    std::vector<uint32_t> again(n);
    const CImRowView back(reinterpret_cast<CImVector*>(again.data()), w * 4, w, h);
    if (CImArle::Expand(back.first, n, back, stream.data(), static_cast<unsigned long>(stream.size())) != 0
        || again != pixels)
        __builtin_trap();
    return 0;
}
