// A picture of a resource file: a PNG decoded to 32-bit ARGB pixels
// (0xAARRGGBB, rows top down, no padding), which is what the framework's
// images hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CResPicture {
public:
    // Pictures beyond these are refused before any pixel memory is taken.
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = uint64_t(64) << 20;
    static constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

    // 0; -43 missing file, -36 read error, 22 too large, 2 not a PNG or
    // damaged, 9 out of memory. On failure the picture is left empty.
    long Load(const std::string& path);
    long Decode(const uint8_t* bytes, size_t size);

    void Clear();
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    const std::vector<uint32_t>& Pixels() const { return pixels; }
    uint32_t Pixel(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }

private:
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};
