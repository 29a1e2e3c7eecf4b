// A filter that inverts every pixel; its parameters count the runs.
#include "SelectorLog.h"
#include "support/PIModuleSupport.h"

namespace {

constexpr int32_t kBandRows = 16;

void Invert(const uint8_t* rgb, uint8_t* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(255 - rgb[i]);
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t*, int16_t* result)
{
    LogSelector("invert", selector);
    auto* f = static_cast<PIFilterRecord*>(parameters);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_FILTER_PARAMETERS:
        if (!f->parameters && f->handleProcs)
            f->parameters = f->handleProcs->newHandle(sizeof(int32_t));
        if (f->parameters && f->handleProcs) {
            auto* runs = static_cast<int32_t*>(f->handleProcs->lock(f->parameters, 0));
            if (runs)
                ++*runs;
            f->handleProcs->unlock(f->parameters);
        }
        break;
    case PI_FILTER_START:
        PIFilterAskBand(f, f->filterRect.top, kBandRows);
        break;
    case PI_FILTER_CONTINUE:
        *result = PIFilterBand(f, kBandRows, Invert);
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Invert", "Orvane Tests")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB) | PI_MODE_FLAG(PI_MODE_GRAYSCALE))
                  .Resource());
}
