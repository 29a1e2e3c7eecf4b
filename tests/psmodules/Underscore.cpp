// A filter whose PiPL names an entry it does not export: only
// "_ENTRYPOINT1" is there. Its result word tells that it ran (7).
#include "support/PIModuleSupport.h"

extern "C" PI_EXPORT void _ENTRYPOINT1(int16_t selector, void*, intptr_t* data, int16_t* result)
{
    *data = selector;
    *result = 7;
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              CPIPropertyList()
                  .Code(PI_PIPL_KIND, PI_KIND_FILTER)
                  .Text(PI_PIPL_NAME, "Underscore")
                  .CText(PI_PIPL_ENTRY, "NotThere")
                  .Resource());
}
