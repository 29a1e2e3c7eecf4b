#include "CImGamma.h"

#include <cmath>

void CImGamma::ComputeTable(float gamma, unsigned char* table)
{
    // The exponent and the running base are single precision, the base
    // stepping by the float nearest 1/255 so that it reaches exactly 1.0 at
    // the last entry; the power itself is the run-time library's double pow.
    // The stored tables and their test values depend on these roundings.
    const float e = 1.0f / gamma;
    float b = 0.0f;
    for (int i = 0; i < 256; ++i) {
        const double t = std::pow(double(b), double(e)) * 255.0 + 0.5;
        if (t > 255.0)
            table[i] = 255;
        else if (t < 0.0 || std::isnan(t))
            table[i] = 0;
        else
            table[i] = static_cast<unsigned char>(static_cast<int>(t));
        b = b + 0.003921569f;
    }
}

void CImGamma::Apply(const unsigned char* table, const CImRowView& area)
{
    for (unsigned long y = 0; y < area.height; ++y) {
        uint32_t* row = area.Words(y);
        for (unsigned long x = 0; x < area.width; ++x)
            row[x] = Apply(table, row[x]);
    }
}
