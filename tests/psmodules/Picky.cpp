// A second reader of the tests' raw pictures (".raw"), found before the raw
// format module: it reads only pictures at most 8 pixels wide, as grey
// pictures of their first plane, and refuses the others. It claims .jpg
// too, which a built-in reader serves first.
#include "SelectorLog.h"
#include "support/PIModuleFiles.h"
#include "support/PIModuleSupport.h"

#include <new>

namespace {

constexpr int32_t kMaxWidth = 8;

uint32_t Le32(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

struct SRead {
    SPIImageRows image;
    bool given = false;
};

int16_t ReadStart(PIFormatRecord* f, intptr_t* data)
{
    uint8_t head[16];
    if (!PIForkRead(f->dataFork, head, sizeof head) || std::memcmp(head, "ORAW", 4) != 0)
        return 1;
    const uint32_t width = Le32(head + 4), height = Le32(head + 8), planes = Le32(head + 12);
    if (width == 0 || width > kMaxWidth || height == 0 || height > 64 || planes < 1 || planes > 4)
        return 1;
    auto* state = new (std::nothrow) SRead;
    if (!state)
        return PI_MEMORY_FULL;
    *data = reinterpret_cast<intptr_t>(state);
    SPIImageRows* image = &state->image;
    std::vector<uint8_t> all(size_t(width) * planes * height);
    if (!PIForkRead(f->dataFork, all.data(), uint32_t(all.size())))
        return 1;
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->planes = 1;
    image->pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = all[i * planes];
    f->imageMode = PI_MODE_GRAYSCALE;
    f->imageSize = PIPoint{int16_t(height), int16_t(width)};
    f->depth = 8;
    f->planes = 1;
    return PI_NO_ERROR;
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t* data, int16_t* result)
{
    LogSelector("picky", selector);
    auto* f = static_cast<PIFormatRecord*>(parameters);
    auto* state = reinterpret_cast<SRead*>(*data);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_FORMAT_READ_START:
        *result = ReadStart(f, data);
        break;
    case PI_FORMAT_READ_CONTINUE:
        if (!state) {
            *result = 1;
            break;
        }
        // All rows in the first call, none in the next.
        PIFormatGiveBand(f, state->image, state->given ? state->image.height : 0, state->image.height);
        state->given = true;
        break;
    case PI_FORMAT_READ_FINISH:
        delete state;
        *data = 0;
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FORMAT, "Picky Raw Reader")
                  .Code(PI_PIPL_FORMAT_FLAGS, PI_FORMAT_CAN_READ)
                  .Codes(PI_PIPL_READ_TYPES, {PI_FOURCC('P', 'I', 'C', 'K')}, true)
                  .Codes(PI_PIPL_READ_EXTENSIONS, {PI_FOURCC('R', 'A', 'W', ' '), PI_FOURCC('J', 'P', 'G', ' ')})
                  .Modes(PI_MODE_FLAG(PI_MODE_GRAYSCALE) | PI_MODE_FLAG(PI_MODE_RGB))
                  .Resource());
}
