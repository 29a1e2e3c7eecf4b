// A filter that needs the helper library: it loads only once the helper is
// in memory. Its result word is the helper's answer.
#include "support/PIModuleSupport.h"

extern "C" int PIHelperAnswer();

extern "C" PI_EXPORT void PluginMain(int16_t, void*, intptr_t*, int16_t* result) { *result = int16_t(PIHelperAnswer()); }

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              CPIPropertyList()
                  .Code(PI_PIPL_KIND, PI_KIND_FILTER)
                  .Text(PI_PIPL_CATEGORY, "Orvane Tests")
                  .Text(PI_PIPL_NAME, "Needs Helper")
                  .CText(PI_PIPL_ENTRY, "PluginMain")
                  .Resource());
}
