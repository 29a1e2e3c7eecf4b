// The gamma table: entry i is (i / 255) ^ (1 / gamma) scaled to 0..255.
#pragma once

#include "CImRowView.h"

class CImGamma {
public:
    // Fills the 256 entries for the gamma.
    static void ComputeTable(float gamma, unsigned char* table);
    // Red, green and blue through the table; alpha kept.
    static uint32_t Apply(const unsigned char* table, uint32_t v)
    {
        return (v & 0xFF000000u) | (uint32_t(table[(v >> 16) & 0xFF]) << 16) | (uint32_t(table[(v >> 8) & 0xFF]) << 8)
            | table[v & 0xFF];
    }
    static void Apply(const unsigned char* table, const CImRowView& area);
};
