// A pixel buffer for the raster kernel tests, with optional row padding so
// that kernels which confuse width and row stride show it.
#pragma once

#include "imaging/CImRowView.h"

#include <cstdint>
#include <vector>

namespace orvane::test {

struct Raster {
    unsigned long width = 0;
    unsigned long height = 0;
    unsigned long stride = 0; // in pixels
    std::vector<uint32_t> words;

    Raster(unsigned long w, unsigned long h, unsigned long pad = 0, uint32_t fill = 0)
        : width(w)
        , height(h)
        , stride(w + pad)
        , words(stride * h, fill)
    {
    }

    uint32_t& at(unsigned long x, unsigned long y) { return words[y * stride + x]; }
    uint32_t at(unsigned long x, unsigned long y) const { return words[y * stride + x]; }

    CImRowView View() { return CImRowView(reinterpret_cast<CImVector*>(words.data()), stride * 4, width, height); }

    // A deterministic pseudo-random fill.
    Raster& Noise(uint32_t seed)
    {
        uint32_t s = seed;
        for (auto& w : words) {
            s = s * 1664525u + 1013904223u;
            w = s;
        }
        return *this;
    }
    // Each pixel from a function of its position.
    template <class F> Raster& Fill(F f)
    {
        for (unsigned long y = 0; y < height; ++y)
            for (unsigned long x = 0; x < width; ++x)
                at(x, y) = f(x, y);
        return *this;
    }
};

} // namespace orvane::test
