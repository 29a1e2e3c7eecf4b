// What the JPEG reader's rows are compared with: libjpeg's own decode of a
// file (plain RGB or grey rows, at a scale), and the sampled reduction of a
// full-size picture (source row floor(k * stepY), shrunk across by
// ResampleRow32).
#pragma once

#include "JpegTestHelpers.h"

#include "formats/OmbrixRowExpanders.h"

#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {

// Blue-first words with alpha 0; an empty picture when the file cannot be
// read.
inline Picture ReferenceJpeg(const std::string& path, unsigned scaleDenominator = 1)
{
    Picture p;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return p;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = scaleDenominator;
    // As the reader decodes at a reduced scale: colour widened by repeating.
    info.do_fancy_upsampling = scaleDenominator > 1 ? FALSE : TRUE;
    jpeg_start_decompress(&info);
    p.width = long(info.output_width);
    p.height = long(info.output_height);
    p.pixels.resize(size_t(p.width * p.height));
    const int n = info.output_components;
    std::vector<unsigned char> row(size_t(p.width * n));
    for (long y = 0; y < p.height; ++y) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&info, rows, 1);
        for (long x = 0; x < p.width; ++x) {
            const unsigned char* s = &row[size_t(x * n)];
            uint32_t r = s[0], g = n == 3 ? s[1] : s[0], b = n == 3 ? s[2] : s[0];
            p.At(x, y) = r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return p;
}

inline Picture SampleRows(const Picture& full, long w, long h)
{
    Picture out { w, h, std::vector<uint32_t>(size_t(w * h)) };
    const float stepX = float(full.width) / float(w), stepY = float(full.height) / float(h);
    for (long k = 0; k < h; ++k) {
        long y = std::min(full.height - 1, long(std::floor(float(k) * stepY)));
        ResampleRow32(full.width, w, reinterpret_cast<const unsigned char*>(&full.pixels[size_t(y * full.width)]),
            reinterpret_cast<unsigned char*>(&out.pixels[size_t(k * w)]), stepX);
    }
    return out;
}

} // namespace orvane::test
