// PNG: reads and writes Portable Network Graphics files with libpng. Every
// PNG is read as 8-bit RGB (with its alpha when it has one); pictures are
// written as 8-bit RGB, their resolution kept.
#include "support/PIModuleFiles.h"
#include "support/PIModuleSupport.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace {

constexpr int32_t kBandRows = 64;
constexpr uint64_t kMaxPixelBytes = 1ull << 30;  // a picture the host could hold
constexpr double kInchesPerMetre = 0.0254;

struct SPngRead {
    SPIImageRows image;
    int32_t next = 0;
};

struct SPngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> band;
    int32_t planes = 3;
    int32_t next = 0;
    ~SPngWrite() { png_destroy_write_struct(&png, &info); }
};

void ReadFromFork(png_structp png, png_bytep data, size_t length)
{
    if (length > 0xFFFFFFFFu || !PIForkRead(png_get_io_ptr(png), data, uint32_t(length)))
        png_error(png, "the file ends early");
}

void WriteToFork(png_structp png, png_bytep data, size_t length)
{
    if (length > 0xFFFFFFFFu || !PIForkWrite(png_get_io_ptr(png), data, uint32_t(length)))
        png_error(png, "the file cannot be written");
}

void FlushFork(png_structp) {}

// libpng's own handler would print the message: this one only jumps back.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void Quiet(png_structp, png_const_charp) {}

// The decoder and what it fills, outside the frame that calls setjmp, so
// that a jump back leaves nothing of it half-made.
struct SDecoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
    ~SDecoder() { png_destroy_read_struct(&png, &info, nullptr); }
};

bool DecodeRows(SDecoder& d, void* fork, SPIImageRows& image, double& dpiX, double& dpiY)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, fork, ReadFromFork);
    png_read_info(d.png, d.info);
    png_uint_32 width = png_get_image_width(d.png, d.info), height = png_get_image_height(d.png, d.info);
    if (width == 0 || height == 0 || width > 32767 || height > 32767)
        return false;
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const int planes = png_get_channels(d.png, d.info);
    if (planes != 3 && planes != 4)
        return false;
    if (uint64_t(width) * height * uint64_t(planes) > kMaxPixelBytes)
        return false;
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(d.png, d.info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY) {
        dpiX = resX * kInchesPerMetre;
        dpiY = resY * kInchesPerMetre;
    }
    image.width = int32_t(width);
    image.height = int32_t(height);
    image.planes = planes;
    image.pixels.assign(image.RowBytes() * height, 0);
    d.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        d.rows[y] = image.pixels.data() + size_t(y) * image.RowBytes();
    png_read_image(d.png, d.rows.data());
    png_read_end(d.png, nullptr);
    return true;
}

int16_t ReadStart(PIFormatRecord* f, intptr_t* data)
{
    auto* state = new (std::nothrow) SPngRead;
    if (!state)
        return PI_MEMORY_FULL;
    *data = reinterpret_cast<intptr_t>(state);
    SDecoder d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    d.info = d.png ? png_create_info_struct(d.png) : nullptr;
    if (!d.info)
        return PI_MEMORY_FULL;
    double dpiX = 72, dpiY = 72;
    try {
        if (!DecodeRows(d, f->dataFork, state->image, dpiX, dpiY))
            return 1;
    } catch (const std::bad_alloc&) {
        return PI_MEMORY_FULL;
    }
    f->imageMode = PI_MODE_RGB;
    f->imageSize = PIPoint{int16_t(state->image.height), int16_t(state->image.width)};
    f->depth = 8;
    f->planes = int16_t(state->image.planes);
    f->imageHRes = PIFixedFromDpi(dpiX);
    f->imageVRes = PIFixedFromDpi(dpiY);
    return PI_NO_ERROR;
}

int16_t ReadContinue(PIFormatRecord* f, intptr_t* data)
{
    auto* state = reinterpret_cast<SPngRead*>(*data);
    if (!state)
        return 1;
    PIFormatGiveBand(f, state->image, state->next, kBandRows);
    state->next += kBandRows;
    return PI_NO_ERROR;
}

void ReadFinish(intptr_t* data)
{
    delete reinterpret_cast<SPngRead*>(*data);
    *data = 0;
}

bool BeginEncoding(SPngWrite& w, PIFormatRecord* f)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, f->dataFork, WriteToFork, FlushFork);
    png_set_IHDR(w.png, w.info, png_uint_32(f->imageSize.h), png_uint_32(f->imageSize.v), 8,
                 w.planes == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (f->imageHRes > 0 && f->imageVRes > 0)
        png_set_pHYs(w.png, w.info, png_uint_32(f->imageHRes / 65536.0 / kInchesPerMetre + 0.5),
                     png_uint_32(f->imageVRes / 65536.0 / kInchesPerMetre + 0.5), PNG_RESOLUTION_METER);
    png_write_info(w.png, w.info);
    return true;
}

bool EncodeBand(SPngWrite& w, const PIFormatRecord* f)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    const int32_t rows = PIFormatBandRows(f);
    for (int32_t y = 0; y < rows; ++y)
        png_write_row(w.png, w.band.data() + size_t(y) * size_t(f->rowBytes));
    return true;
}

bool EndEncoding(SPngWrite& w)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_write_end(w.png, nullptr);
    return true;
}

// A failed phase is not finished by the host: the writer goes with it.
void DropWriter(intptr_t* data)
{
    delete reinterpret_cast<SPngWrite*>(*data);
    *data = 0;
}

int16_t WriteStart(PIFormatRecord* f, intptr_t* data)
{
    if (f->imageMode != PI_MODE_RGB || (f->planes != 3 && f->planes != 4) || f->imageSize.h <= 0 ||
        f->imageSize.v <= 0)
        return PI_HOST_INSUFFICIENT;
    auto* w = new (std::nothrow) SPngWrite;
    if (!w)
        return PI_MEMORY_FULL;
    *data = reinterpret_cast<intptr_t>(w);
    w->planes = f->planes;
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    w->info = w->png ? png_create_info_struct(w->png) : nullptr;
    if (!w->info || !BeginEncoding(*w, f)) {
        DropWriter(data);
        return 1;
    }
    PIFormatAskBand(f, w->band, w->planes, 0, kBandRows);
    return PI_NO_ERROR;
}

int16_t WriteContinue(PIFormatRecord* f, intptr_t* data)
{
    auto* w = reinterpret_cast<SPngWrite*>(*data);
    if (!w || PIRectEmpty(f->theRect) || !EncodeBand(*w, f)) {
        DropWriter(data);
        return 1;
    }
    w->next = f->theRect.bottom;
    PIFormatAskBand(f, w->band, w->planes, w->next, kBandRows);
    return PI_NO_ERROR;
}

int16_t WriteFinish(intptr_t* data)
{
    auto* w = reinterpret_cast<SPngWrite*>(*data);
    *data = 0;
    if (!w)
        return 1;
    bool complete = w->next >= 1 && EndEncoding(*w);
    delete w;
    return complete ? PI_NO_ERROR : 1;
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t* data, int16_t* result)
{
    auto* f = static_cast<PIFormatRecord*>(parameters);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_FORMAT_READ_START:
        *result = ReadStart(f, data);
        break;
    case PI_FORMAT_READ_CONTINUE:
        *result = ReadContinue(f, data);
        break;
    case PI_FORMAT_READ_FINISH:
        ReadFinish(data);
        break;
    case PI_FORMAT_ESTIMATE_START: {
        int64_t bytes = int64_t(f->imageSize.h) * f->imageSize.v * (f->planes > 0 ? f->planes : 3);
        f->minDataBytes = int32_t(bytes / 4 < 0x7FFFFFFF ? bytes / 4 : 0x7FFFFFFF);
        f->maxDataBytes = int32_t(bytes < 0x7FFFFFFF ? bytes + 1024 : 0x7FFFFFFF);
        f->data = nullptr;
        break;
    }
    case PI_FORMAT_WRITE_START:
        *result = WriteStart(f, data);
        break;
    case PI_FORMAT_WRITE_CONTINUE:
        *result = WriteContinue(f, data);
        break;
    case PI_FORMAT_WRITE_FINISH:
        *result = WriteFinish(data);
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    int16_t channels[16] = {};
    channels[PI_MODE_RGB] = 3;  // RGB pictures are written without their alpha
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FORMAT, "PNG")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB))
                  .Code(PI_PIPL_FORMAT_FLAGS, PI_FORMAT_CAN_READ | PI_FORMAT_CAN_WRITE)
                  .Codes(PI_PIPL_READ_TYPES, {PI_FOURCC('P', 'N', 'G', 'f')}, true)
                  .Codes(PI_PIPL_READ_EXTENSIONS, {PI_FOURCC('p', 'n', 'g', ' ')})
                  .Codes(PI_PIPL_WRITE_TYPE, {PI_FOURCC('P', 'N', 'G', 'f')}, true)
                  .Codes(PI_PIPL_WRITE_EXTENSION, {PI_FOURCC('p', 'n', 'g', ' ')})
                  .Bytes(PI_PIPL_MAX_CHANNELS, channels, sizeof channels)
                  .Resource());
}
