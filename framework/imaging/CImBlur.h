// The in-place blur and scroll of a block of pixels, and the line routines
// the blur is made of.
//
// The blur is separable: rows first, then columns, each line through wide
// pixels (CImVector64) with repeated [1 2 1]/4 runs at strides that halve
// from the radius down to 1. BlurIVs filters all four channels with colour
// premultiplied by alpha; between its two passes the block holds colour
// premultiplied in 8 bits, and the column pass divides it out again.
//
// An image member clips to its active area, holds it, takes a scratch
// buffer of BufferBytes (width, height) from the data pool (failing when it
// cannot), and calls BlurIVs or ScrollIVs here.
#pragma once

#include "CImPlane.h"
#include "CImVector64.h"

class CImBlur {
public:
    enum EChannels { kAll, kRGB, kA };

    // The scratch that BlurIVs needs for a block of that size.
    static unsigned long BufferBytes(unsigned long width, unsigned long height);
    // rx and ry 0 skip that pass; wrap makes each line cyclic, else a line's
    // end values stand beyond its ends. buffer holds BufferBytes bytes.
    static void BlurIVs(EChannels channels, const CImPlane& block, unsigned long width, unsigned long height,
                        unsigned long rx, unsigned long ry, unsigned char wrap, void* buffer);

    // Moves the block's pixels by offset; with a fill colour the vacated
    // pixels get it, without they keep what they held. An offset that moves
    // everything out fills the whole block, or changes nothing.
    static void ScrollIVs(const CImPlane& block, unsigned long width, unsigned long height, long dx, long dy,
                          const CImVector* fill);

    // The multi-pass filter of one line, in place.
    static void Blur64Scan(CImVector64* line, unsigned long count, unsigned long radius, unsigned char wrap);
    static void Blur64ScanRGB(CImVector64* line, unsigned long count, unsigned long radius, unsigned char wrap);
    static void Blur64ScanA(CImVector64* line, unsigned long count, unsigned long radius, unsigned char wrap);
    // One [1 2 1]/4 run over count elements step apart, with outer neighbours.
    static void Blur64Scan_(CImVector64* first, unsigned long count, unsigned long step, CImVector64& left,
                            CImVector64& right);
    static void Blur64ScanRGB_(CImVector64* first, unsigned long count, unsigned long step, CImVector64& left,
                               CImVector64& right);
    static void Blur64ScanA_(CImVector64* first, unsigned long count, unsigned long step, CImVector64& left,
                             CImVector64& right);

    // 32-bit pixels step apart to consecutive wide pixels and back.
    // S: premultiplied (alpha A * 257, colour C * A), back by dividing by alpha.
    static void BlurCvt32to64S(CImVector* from, CImVector64* to, unsigned long count, unsigned long step);
    static void BlurCvt64Sto32(CImVector64* from, CImVector* to, unsigned long count, unsigned long step);
    // Expanded (c * 257), back by the high byte of each channel.
    static void BlurCvt32to64(CImVector* from, CImVector64* to, unsigned long count, unsigned long step);
    static void BlurCvt64to32(CImVector64* from, CImVector* to, unsigned long count, unsigned long step);
    // Colour only in (alpha slot 0); colour out, the destination's alpha kept.
    static void BlurCvt32to64RGB(CImVector* from, CImVector64* to, unsigned long count, unsigned long step);
    static void BlurCvt64to32RGB(CImVector64* from, CImVector* to, unsigned long count, unsigned long step);
    // Alpha only in (colour slots 0); alpha out, the destination's colour kept.
    static void BlurCvt32to64A(CImVector* from, CImVector64* to, unsigned long count, unsigned long step);
    static void BlurCvt64to32A(CImVector64* from, CImVector* to, unsigned long count, unsigned long step);
};
