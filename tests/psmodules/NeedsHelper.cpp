// A filter that needs the helper library: it loads only once the helper is
// in memory. Its result word is the helper's answer.
#include "support/PIModuleSupport.h"

extern "C" int PIHelperAnswer();

extern "C" PI_EXPORT void PluginMain(int16_t, void*, intptr_t*, int16_t* result) { *result = int16_t(PIHelperAnswer()); }

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Needs Helper", "Orvane Tests")
                  .Resource());
}
