// A format module for the tests' raw pictures (".raw"): "ORAW", then width,
// height and planes as little-endian 32-bit values, then the rows of
// interleaved 8-bit samples. ORVANE_TEST_RAW_FAIL_AT_ROW names a row at
// which its writing fails, after the rows before it were written.
#include "support/PIModuleFiles.h"
#include "SelectorLog.h"
#include "support/PIModuleSupport.h"

#include <cstdlib>
#include <new>

namespace {

constexpr int32_t kBandRows = 8;
constexpr uint32_t kMaxSide = 4096;

struct SRead {
    SPIImageRows image;
    int32_t next = 0;
};

struct SWrite {
    std::vector<uint8_t> band;
    int32_t planes = 3;
};

uint32_t Le32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

void PutLe32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

int16_t ReadStart(PIFormatRecord* f, intptr_t* data)
{
    uint8_t head[16];
    if (!PIForkRead(f->dataFork, head, sizeof head) || std::memcmp(head, "ORAW", 4) != 0)
        return 1;
    const uint32_t width = Le32(head + 4), height = Le32(head + 8), planes = Le32(head + 12);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || planes < 1 || planes > 4)
        return 1;
    auto* state = new (std::nothrow) SRead;
    if (!state)
        return PI_MEMORY_FULL;
    *data = reinterpret_cast<intptr_t>(state);
    state->image.width = int32_t(width);
    state->image.height = int32_t(height);
    state->image.planes = int32_t(planes);
    state->image.pixels.resize(state->image.RowBytes() * height);
    if (!PIForkRead(f->dataFork, state->image.pixels.data(), uint32_t(state->image.pixels.size())))
        return 1;
    f->imageMode = planes >= 3 ? PI_MODE_RGB : PI_MODE_GRAYSCALE;
    f->imageSize = PIPoint{int16_t(height), int16_t(width)};
    f->depth = 8;
    f->planes = int16_t(planes);
    return PI_NO_ERROR;
}

int16_t WriteStart(PIFormatRecord* f, intptr_t* data)
{
    if (f->planes < 1 || f->planes > 4 || f->imageSize.h <= 0 || f->imageSize.v <= 0)
        return PI_HOST_INSUFFICIENT;
    uint8_t head[16];
    std::memcpy(head, "ORAW", 4);
    PutLe32(head + 4, uint32_t(f->imageSize.h));
    PutLe32(head + 8, uint32_t(f->imageSize.v));
    PutLe32(head + 12, uint32_t(f->planes));
    if (!PIForkWrite(f->dataFork, head, sizeof head))
        return 1;
    auto* state = new (std::nothrow) SWrite;
    if (!state)
        return PI_MEMORY_FULL;
    *data = reinterpret_cast<intptr_t>(state);
    state->planes = f->planes;
    PIFormatAskBand(f, state->band, state->planes, 0, kBandRows);
    return PI_NO_ERROR;
}

bool FailsAt(int32_t row)
{
    const char* at = std::getenv("ORVANE_TEST_RAW_FAIL_AT_ROW");
    return at && *at && row >= std::atoi(at);
}

int16_t WriteContinue(PIFormatRecord* f, intptr_t* data)
{
    auto* state = reinterpret_cast<SWrite*>(*data);
    bool written = state && !PIRectEmpty(f->theRect) && !FailsAt(f->theRect.top) &&
                   PIForkWrite(f->dataFork, state->band.data(), uint32_t(f->rowBytes * PIFormatBandRows(f)));
    if (!written) {
        delete state;
        *data = 0;
        return 1;
    }
    PIFormatAskBand(f, state->band, state->planes, f->theRect.bottom, kBandRows);
    return PI_NO_ERROR;
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t* data, int16_t* result)
{
    LogSelector("raw", selector);
    auto* f = static_cast<PIFormatRecord*>(parameters);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_FORMAT_READ_START:
        *result = ReadStart(f, data);
        break;
    case PI_FORMAT_READ_CONTINUE: {
        auto* state = reinterpret_cast<SRead*>(*data);
        if (!state) {
            *result = 1;
            break;
        }
        PIFormatGiveBand(f, state->image, state->next, kBandRows);
        state->next += kBandRows;
        break;
    }
    case PI_FORMAT_READ_FINISH:
        delete reinterpret_cast<SRead*>(*data);
        *data = 0;
        break;
    case PI_FORMAT_WRITE_START:
        *result = WriteStart(f, data);
        break;
    case PI_FORMAT_WRITE_CONTINUE:
        *result = WriteContinue(f, data);
        break;
    case PI_FORMAT_WRITE_FINISH:
        delete reinterpret_cast<SWrite*>(*data);
        *data = 0;
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FORMAT, "Raw Test Picture")
                  .Code(PI_PIPL_FORMAT_FLAGS, PI_FORMAT_CAN_READ | PI_FORMAT_CAN_WRITE)
                  .Codes(PI_PIPL_READ_TYPES, {PI_FOURCC('O', 'R', 'A', 'W')}, true)
                  .Codes(PI_PIPL_READ_EXTENSIONS, {PI_FOURCC('R', 'A', 'W', ' ')})
                  .Resource());
}
