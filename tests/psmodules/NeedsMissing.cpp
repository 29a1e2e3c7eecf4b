// A filter that needs a library the loader never finds.
#include "support/PIModuleSupport.h"

extern "C" int PIMissingAnswer();

extern "C" PI_EXPORT void PluginMain(int16_t, void*, intptr_t*, int16_t* result) { *result = int16_t(PIMissingAnswer()); }

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Needs Missing")
                  .Resource());
}
