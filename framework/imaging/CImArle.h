// ARLE, the lossless run-length code of ARGB images. Green and blue are first
// replaced by their differences from red; the alpha, red, green and blue bytes
// of all pixels are then coded as four planes, one after the other, of runs
// (n, value: n from 1 to 127) and literals (0x80 + n, n values).
//
// These work on packed pixel memory the caller holds. The decorrelation
// covers the active area while the planes cover every pixel; streams are
// expanded correctly into an image with the active area they were made with.
#pragma once

#include "CImRowView.h"

#include <cstddef>

class CImArle {
public:
    // A bound that no stream of that many pixels exceeds: pixels * 65 / 16 + 16.
    static unsigned long MaxBytes(unsigned long pixels);

    // Codes the N pixels (packed, row order); `active` is the active area, a
    // view into the same memory. Writes at most MaxBytes(N) bytes and gives the
    // count. The pixels end as they began.
    static unsigned long Compress(CImVector* pixels, unsigned long count, const CImRowView& active, unsigned char* out);

    // Decodes the four planes of N pixels from the first `length` bytes of the
    // stream, then undoes the decorrelation over `active`. Gives 0, or 2 when a
    // packet is longer than the rest of its plane or the stream ends before the
    // fourth plane is complete (the planes already decoded stay, untransformed).
    // Bytes after the fourth plane are ignored.
    static long Expand(CImVector* pixels, unsigned long count, const CImRowView& active, const unsigned char* stream,
        unsigned long length);

    // Expand without the inverse transform, for callers that hold the
    // active area only afterwards.
    static long ExpandPlanes(CImVector* pixels, unsigned long count, const unsigned char* stream, unsigned long length);

    // One plane: the bytes plane[0], plane[stride], ... of n values.
    static size_t EncodePlane(const unsigned char* plane, size_t stride, size_t n, unsigned char* out);
    // Fills n values at stride from the input, advancing `in`; 0 or 2.
    static long DecodePlane(
        const unsigned char*& in, const unsigned char* end, unsigned char* plane, size_t stride, size_t n);

    // green -= red, blue -= red (mod 256), and back.
    static void Decorrelate(const CImRowView& area);
    static void Recorrelate(const CImRowView& area);
};
