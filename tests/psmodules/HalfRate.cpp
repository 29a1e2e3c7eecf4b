// A filter that works on the picture seen at half its size: it asks for its
// input at the rate 2.0 and copies it into the top left quarter of the
// output, in one exchange. With ORVANE_TEST_HALFRATE_ROW it asks for the one
// row of that number (at the same rate) instead.
#include "SelectorLog.h"
#include "support/PIModuleSupport.h"

#include <cstdlib>
#include <cstring>

namespace {

void Ask(PIFilterRecord* f)
{
    f->inputRate = 0x20000;
    int32_t bottom = f->filterRect.bottom / 2, right = f->filterRect.right / 2;
    int32_t top = 0;
    if (const char* row = std::getenv("ORVANE_TEST_HALFRATE_ROW"); row && *row) {
        top = std::atoi(row);
        bottom = top + 1;
        right = 1;
    }
    f->inRect = PIRect{int16_t(top), 0, int16_t(bottom), int16_t(right)};
    f->outRect = PIRect{0, 0, int16_t(bottom - top), int16_t(right)};
    f->inLoPlane = f->outLoPlane = 0;
    f->inHiPlane = f->outHiPlane = 2;
}

int16_t Copy(PIFilterRecord* f)
{
    if (PIRectEmpty(f->outRect))
        return PI_NO_ERROR;
    if (!f->inData || !f->outData)
        return 1;
    const int32_t rows = f->outRect.bottom - f->outRect.top, columns = f->outRect.right - f->outRect.left;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(f->outData) + intptr_t(y) * f->outRowBytes,
                    static_cast<const uint8_t*>(f->inData) + intptr_t(y) * f->inRowBytes, size_t(columns) * 3);
    f->inRect = f->outRect = PIRect{0, 0, 0, 0};
    return PI_NO_ERROR;
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t*, int16_t* result)
{
    LogSelector("halfrate", selector);
    auto* f = static_cast<PIFilterRecord*>(parameters);
    *result = PI_NO_ERROR;
    if (selector == PI_FILTER_START)
        Ask(f);
    else if (selector == PI_FILTER_CONTINUE)
        *result = Copy(f);
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Half Rate", "Orvane Tests")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB))
                  .Resource());
}
