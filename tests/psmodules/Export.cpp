// An export module that sums the pixels it is given and writes
// "width height planes sum" to the file named by ORVANE_TEST_EXPORT_FILE.
#include "SelectorLog.h"
#include "support/PIModuleSupport.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr int16_t kBandRows = 8;

struct SState {
    uint64_t sum = 0;
};

void Ask(PIExportRecord* e, int32_t top)
{
    if (top >= e->imageSize.v) {
        e->theRect = PIRect{0, 0, 0, 0};
        return;
    }
    int32_t bottom = top + kBandRows < e->imageSize.v ? top + kBandRows : e->imageSize.v;
    e->theRect = PIRect{int16_t(top), 0, int16_t(bottom), e->imageSize.h};
    e->loPlane = 0;
    e->hiPlane = int16_t(e->planes - 1);
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t* data, int16_t* result)
{
    LogSelector("export", selector);
    auto* e = static_cast<PIExportRecord*>(parameters);
    auto* s = reinterpret_cast<SState*>(*data);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_EXPORT_PREPARE:
        if (!s) {
            s = new (std::nothrow) SState;
            *data = reinterpret_cast<intptr_t>(s);
        }
        if (!s)
            *result = PI_MEMORY_FULL;
        break;
    case PI_EXPORT_START:
        if (e->planes < 1)
            *result = PI_HOST_INSUFFICIENT;
        else
            Ask(e, 0);
        break;
    case PI_EXPORT_CONTINUE: {
        if (!s || !e->data) {
            *result = 1;
            break;
        }
        const int32_t rows = e->theRect.bottom - e->theRect.top;
        const int32_t bytes = (e->theRect.right - e->theRect.left) * (e->hiPlane - e->loPlane + 1);
        for (int32_t y = 0; y < rows; ++y) {
            const auto* row = static_cast<const uint8_t*>(e->data) + intptr_t(y) * e->rowBytes;
            for (int32_t i = 0; i < bytes; ++i)
                s->sum += row[i];
        }
        Ask(e, e->theRect.bottom);
        break;
    }
    case PI_EXPORT_FINISH:
        if (const char* path = std::getenv("ORVANE_TEST_EXPORT_FILE")) {
            if (FILE* out = std::fopen(path, "w")) {
                std::fprintf(out, "%d %d %d %llu\n", e->imageSize.h, e->imageSize.v, e->planes,
                             static_cast<unsigned long long>(s ? s->sum : 0));
                std::fclose(out);
            }
        }
        delete s;
        *data = 0;
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_EXPORT, "Pixel Sum")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB))
                  .Resource());
}
