// The in-place mirrors and the transpose of the image, over held blocks.
// Mirrors exchange pixel pairs; a middle row or column of odd size is
// exchanged with itself.
#pragma once

#include "CImRowView.h"

class CImGeometry {
public:
    using View = CImRowView;

    static void FlipH(const View& v);
    static void FlipV(const View& v);
    static void Rotate180(const View& v);
    // Writes the transpose of s as packed rows of s.height pixels:
    // out (x, y) = s (y, x). out holds s.width x s.height pixels and does not
    // overlap s.
    static void Transpose(const View& s, uint32_t* out);
    // Moves the rows of `area` (inside the memory at base) to the start of
    // base as packed rows, first row first. The
    // area's rows never lie before their targets, so the walk overwrites only
    // rows it has already moved.
    static void PackRows(char* base, const View& area);
};
