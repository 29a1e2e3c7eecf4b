// Wave files the tests write: a sine tone as 16-bit PCM.
#pragma once

#include "TestSupport.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

inline std::vector<unsigned char> ToneWave(double seconds, int rate = 22050, int channels = 1, double hz = 440.0)
{
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    // Written in place into a block of its final size (GCC's optimiser
    // misreads growing inserts into an empty vector).
    std::vector<unsigned char> out(44 + size_t(dataBytes));
    size_t at = 0;
    auto put = [&out, &at](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = (unsigned char)(v >> (8 * i));
    };
    auto tag = [&out, &at](const char* t) {
        for (int i = 0; i < 4; ++i)
            out[at++] = (unsigned char)t[i];
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(uint32_t(channels), 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * channels * 2), 4);
    put(uint32_t(channels * 2), 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        auto s = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            put(uint16_t(s), 2);
    }
    return out;
}

inline std::string WriteToneWave(const TempDir& dir, const std::string& name, double seconds)
{
    std::string path = dir.File(name);
    WriteBytes(path, ToneWave(seconds));
    return path;
}

}  // namespace orvane::test
