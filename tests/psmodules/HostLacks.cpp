// A filter that finds the host lacking a service it needs, whatever it is
// asked.
#include "support/PIModuleSupport.h"

extern "C" PI_EXPORT void PluginMain(int16_t, void*, intptr_t*, int16_t* result) { *result = PI_HOST_INSUFFICIENT; }

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_FILTER, "Needs More", "Orvane Tests")
                  .Resource());
}
