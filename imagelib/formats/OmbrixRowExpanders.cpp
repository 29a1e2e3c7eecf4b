#include "formats/OmbrixRowExpanders.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

inline unsigned char Expand5(unsigned v) { return static_cast<unsigned char>((v << 3) | (v >> 2)); }

// floor(sum / n) for any sum of n bytes by one multiply: with
// m = floor(2^40 / n) + 1 the product's error stays below 1 / n while
// 255 * n * n < 2^40, so the floor is exact. Thumbnail rows spent 19% of
// their time in four 64-bit divisions per output pixel.
class CByteSumDivider {
public:
    explicit CByteSumDivider(unsigned long n)
        : n(n), m(n <= kExactLimit ? (uint64_t(1) << 40) / n + 1 : 0)
    {
    }
    unsigned char operator()(uint64_t sum) const { return static_cast<unsigned char>(m ? (sum * m) >> 40 : sum / n); }

private:
    static constexpr unsigned long kExactLimit = 65535;
    unsigned long n;
    uint64_t m;
};

// The window size of a shrink by the step, 0 when the step does not shrink.
long WindowSize(long sourceCount, long outputCount, float step)
{
    if (!(step >= 1.0f) || sourceCount <= 0 || outputCount <= 0)
        return 0;
    return step >= static_cast<float>(sourceCount) ? sourceCount : static_cast<long>(step);
}

// Calls visit(k, start) for the window of every output k: floor(p), p a float
// that grows by the step, pulled back to end at the last source pixel.
// Positions are never negative, so truncation is the floor (and far cheaper
// than the library's floor on plain x86-64); a position past the row is not
// converted at all.
template <class Visit>
void ForEachWindow(long sourceCount, long outputCount, float step, long n, Visit visit)
{
    const float end = static_cast<float>(sourceCount);
    float p = 0.0f;
    for (long k = 0; k < outputCount; ++k, p += step) {
        long start = p < end ? static_cast<long>(p) : sourceCount;
        visit(k, start + n > sourceCount ? sourceCount - n : start);
    }
}

template <int kChannels>
inline void AverageWindow(const unsigned char* window, long n, const CByteSumDivider& divide, unsigned char* out)
{
    // Every output lies at or before its window, so writing over the source
    // is safe: the window is read before the store.
    if (n == 1) {
        unsigned char pixel[kChannels];
        std::memcpy(pixel, window, kChannels);
        std::memcpy(out, pixel, kChannels);
        return;
    }
    if constexpr (kChannels == 4) {
        if (n <= 257) {
            // Blue and red, green and alpha: two 16-bit sums to a word.
            uint32_t br = 0, ga = 0;
            for (long i = 0; i < n; ++i) {
                uint32_t v;
                std::memcpy(&v, window + 4 * i, 4);
                br += v & 0x00FF00FFu;
                ga += (v >> 8) & 0x00FF00FFu;
            }
            out[0] = divide(br & 0xFFFFu);
            out[1] = divide(ga & 0xFFFFu);
            out[2] = divide(br >> 16);
            out[3] = divide(ga >> 16);
            return;
        }
    }
    uint64_t sums[kChannels] = {};
    for (long i = 0; i < n; ++i)
        for (int c = 0; c < kChannels; ++c)
            sums[c] += window[i * kChannels + c];
    for (int c = 0; c < kChannels; ++c)
        out[c] = divide(sums[c]);
}

template <int kChannels>
void ResampleRow(long sourceCount, long outputCount, const unsigned char* source, unsigned char* destination,
                 float step)
{
    const long n = WindowSize(sourceCount, outputCount, step);
    if (n == 0)
        return;
    const CByteSumDivider divide(static_cast<unsigned long>(n));
    ForEachWindow(sourceCount, outputCount, step, n, [&](long k, long start) {
        AverageWindow<kChannels>(source + start * kChannels, n, divide, destination + k * kChannels);
    });
}

void SwapRecords(unsigned char* a, unsigned char* b, long size)
{
    for (long i = 0; i < size; ++i) {
        unsigned char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

}  // namespace

void Expand1BitToIndices(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i)
        destination[i] = static_cast<unsigned char>((source[i >> 3] >> (7 - (i & 7))) & 1);
}

void Expand4BitToIndices(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        unsigned char b = source[i >> 1];
        destination[i] = static_cast<unsigned char>((i & 1) ? (b & 0x0F) : (b >> 4));
    }
}

void ExpandIndicesThroughPalette(long count, const unsigned char* palette, const unsigned char* indices,
                                 unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        const unsigned char* entry = palette + 4 * static_cast<unsigned>(indices[i]);
        unsigned char* d = destination + 4 * i;
        unsigned char b = entry[0], g = entry[1], r = entry[2];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
    }
}

void ExpandIndicesThroughPalette3(long count, const unsigned char* palette, const unsigned char* indices,
                                  unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        const unsigned char* entry = palette + 3 * static_cast<unsigned>(indices[i]);
        unsigned char* d = destination + 4 * i;
        unsigned char b = entry[0], g = entry[1], r = entry[2];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
    }
}

void ExpandGreyToQuads(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        unsigned char g = source[i];
        unsigned char* d = destination + 4 * i;
        d[0] = g;
        d[1] = g;
        d[2] = g;
        d[3] = 0;
    }
}

void Expand555ToTriplets(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        unsigned v = source[2 * i] | (unsigned(source[2 * i + 1]) << 8);
        unsigned char* d = destination + 3 * i;
        d[0] = Expand5(v & 0x1F);
        d[1] = Expand5((v >> 5) & 0x1F);
        d[2] = Expand5((v >> 10) & 0x1F);
    }
}

void Expand555ToQuads(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        unsigned v = source[2 * i] | (unsigned(source[2 * i + 1]) << 8);
        unsigned char* d = destination + 4 * i;
        d[0] = Expand5(v & 0x1F);
        d[1] = Expand5((v >> 5) & 0x1F);
        d[2] = Expand5((v >> 10) & 0x1F);
        d[3] = (v & 0x8000) ? 0xFF : 0;
    }
}

void ExpandTripletsToQuads(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        const unsigned char* s = source + 3 * i;
        unsigned char b = s[0], g = s[1], r = s[2];
        unsigned char* d = destination + 4 * i;
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
    }
}

void ExpandTripletsToQuadsReversed(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = count - 1; i >= 0; --i) {
        const unsigned char* s = source + 3 * i;
        unsigned char r = s[0], g = s[1], b = s[2];
        unsigned char* d = destination + 4 * i;
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
    }
}

void CompactQuadsToTriplets(long count, const unsigned char* source, unsigned char* destination)
{
    for (long i = 0; i < count; ++i) {
        const unsigned char* s = source + 4 * i;
        unsigned char b = s[0], g = s[1], r = s[2];
        unsigned char* d = destination + 3 * i;
        d[0] = b;
        d[1] = g;
        d[2] = r;
    }
}

void CopyQuads(long count, const unsigned char* source, unsigned char* destination)
{
    if (count > 0)
        std::memmove(destination, source, static_cast<size_t>(count) * 4);
}

void ResampleRow32(long sourceCount, long outputCount, const unsigned char* source, unsigned char* destination,
                   float step)
{
    ResampleRow<4>(sourceCount, outputCount, source, destination, step);
}

CRowShrinker32::CRowShrinker32(long sourceCount, long outputCount, float step)
    : n(WindowSize(sourceCount, outputCount, step)), outputs(n ? outputCount : 0),
      starts(n ? new (std::nothrow) long[static_cast<size_t>(outputCount)] : nullptr)
{
    if (!starts) {
        n = outputs = 0;
        return;
    }
    long* at = starts.get();
    ForEachWindow(sourceCount, outputCount, step, n, [at](long k, long start) { at[k] = start; });
}

void CRowShrinker32::Shrink(const unsigned char* source, unsigned char* destination) const
{
    if (n == 0)
        return;
    const long* at = starts.get();
    if (n == 1) {
        // Steps below 2 only pick pixels (a thumbnail's 1/4 decode to its
        // box: 3% of its time through the general window).
        for (long k = 0; k < outputs; ++k) {
            uint32_t pixel;  // loaded before the store: the rows may be one
            std::memcpy(&pixel, source + at[k] * 4, 4);
            std::memcpy(destination + k * 4, &pixel, 4);
        }
        return;
    }
    const CByteSumDivider divide(static_cast<unsigned long>(n));
    for (long k = 0; k < outputs; ++k)
        AverageWindow<4>(source + at[k] * 4, n, divide, destination + k * 4);
}

void ResampleRow24(long sourceCount, long outputCount, const unsigned char* source, unsigned char* destination,
                   float step)
{
    ResampleRow<3>(sourceCount, outputCount, source, destination, step);
}

void HeapSortRecords(void* base, long count, long recordSize, HeapSortCompare compare)
{
    if (count < 2 || recordSize <= 0 || !base || !compare)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(base);
    // Records are numbered from 1, as the heap arithmetic wants.
    auto record = [&](long i) { return bytes + (i - 1) * recordSize; };
    auto sift = [&](long i, long m) {
        while (2 * i <= m) {
            long j = 2 * i;
            if (j < m && compare(record(j), record(j + 1)) < 0)
                ++j;
            if (compare(record(i), record(j)) >= 0)
                return;
            SwapRecords(record(i), record(j), recordSize);
            i = j;
        }
    };
    for (long l = count / 2; l >= 1; --l)
        sift(l, count);
    for (long r = count; r >= 2; --r) {
        SwapRecords(record(1), record(r), recordSize);
        sift(1, r - 1);
    }
}
