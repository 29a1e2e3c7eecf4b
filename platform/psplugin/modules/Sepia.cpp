// Sepia: gives a picture the brown tones of an old photograph.
#include "support/PIModuleSupport.h"

namespace {

constexpr int32_t kBandRows = 64;

uint8_t Clamp(int v) { return uint8_t(v > 255 ? 255 : v); }

void Tone(const uint8_t* rgb, uint8_t* out)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    out[0] = Clamp((393 * r + 769 * g + 189 * b) / 1000);
    out[1] = Clamp((349 * r + 686 * g + 168 * b) / 1000);
    out[2] = Clamp((272 * r + 534 * g + 131 * b) / 1000);
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t*, int16_t* result)
{
    auto* f = static_cast<PIFilterRecord*>(parameters);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_FILTER_PREPARE:
        f->bufferSpace = 0;
        break;
    case PI_FILTER_START:
        if (f->imageMode != PI_MODE_RGB || f->planes < 3) {
            *result = PI_HOST_INSUFFICIENT;
            break;
        }
        PIFilterAskBand(f, f->filterRect.top, kBandRows);
        break;
    case PI_FILTER_CONTINUE:
        *result = PIFilterBand(f, kBandRows, Tone);
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Sepia", "Tone")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB))
                  .Resource());
}
