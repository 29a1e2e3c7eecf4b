#include "elements/CResPicture.h"

#include "elements/CResErrors.h"

#include <png.h>

#include <bit>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->size - reader->pos < count)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->pos, count);
    reader->pos += count;
}

void SilentError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void SilentWarning(png_structp, png_const_charp) {}

// The part of a decode that runs under libpng's long jump. It keeps no local
// with a destructor, so that a jump out of libpng skips nothing; the pixel
// and row vectors belong to the caller.
long DecodeRows(png_structp png, png_infop info, uint32_t& width, uint32_t& height,
                std::vector<uint32_t>& pixels, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return kResErrFormat;
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0)
        return kResErrFormat;
    if (w > CResPicture::kMaxSide || h > CResPicture::kMaxSide || uint64_t(w) * h > CResPicture::kMaxPixels)
        return kResErrInvalidSize;
    // Deflate packs at most about 1032 bytes into one, so a file too small
    // for its rows is cut short: refuse it before taking the pixel memory.
    int channels = png_get_channels(png, info);
    uint64_t stored = uint64_t(h) * (1 + (uint64_t(w) * uint64_t(channels) * uint64_t(depth) + 7) / 8);
    if (uint64_t(static_cast<MemoryReader*>(png_get_io_ptr(png))->size) * 1100 < stored)
        return kResErrFormat;

    // Everything becomes 8-bit B, G, R, A bytes: a little-endian 0xAARRGGBB
    // word. No gamma is applied: the pixels stay as stored.
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        return kResErrFormat;

    pixels.resize(size_t(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + size_t(y) * w);
    png_read_image(png, rows.data());
    width = w;
    height = h;
    return kResNoError;
}

}  // namespace

void CResPicture::Clear()
{
    width = 0;
    height = 0;
    pixels.clear();
    pixels.shrink_to_fit();
}

long CResPicture::Load(const std::string& path)
{
    Clear();
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT || errno == ENOTDIR)
            return kResErrFileNotFound;
        return errno == EACCES ? kResErrPermission : kResErrIO;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return kResErrIO;
    long end = std::ftell(file.get());
    if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return kResErrIO;
    if (uint64_t(end) > kMaxFileBytes)
        return kResErrInvalidSize;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(end));
    } catch (const std::bad_alloc&) {
        return kResErrOutOfMemory;
    }
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return kResErrIO;
    return Decode(bytes.data(), bytes.size());
}

long CResPicture::Decode(const uint8_t* bytes, size_t size)
{
    Clear();
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return kResErrFormat;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png)
        return kResErrOutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kResErrOutOfMemory;
    }
    // Ancillary chunks may not claim more than this much memory.
    png_set_chunk_malloc_max(png, 8 << 20);
    MemoryReader reader{bytes, size, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);

    uint32_t w = 0, h = 0;
    std::vector<uint32_t> out;
    std::vector<png_bytep> rows;
    long result;
    try {
        result = DecodeRows(png, info, w, h, out, rows);
    } catch (const std::bad_alloc&) {
        result = kResErrOutOfMemory;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (result != kResNoError)
        return result;
    if constexpr (std::endian::native == std::endian::big)
        for (uint32_t& p : out)
            p = __builtin_bswap32(p);
    width = w;
    height = h;
    pixels = std::move(out);
    return kResNoError;
}
