// One file, two modules: a filter and an acquire module, each with a PiPL
// and an entry of its own. The result word names the entry (1 or 2).
#include "support/PIModuleSupport.h"

extern "C" PI_EXPORT void LeftMain(int16_t, void*, intptr_t*, int16_t* result) { *result = 1; }
extern "C" PI_EXPORT void RightMain(int16_t, void*, intptr_t*, int16_t* result) { *result = 2; }

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16001,
              CPIPropertyList()
                  .Code(PI_PIPL_KIND, PI_KIND_ACQUIRE)
                  .Text(PI_PIPL_NAME, "Right Twin")
                  .CText(PI_PIPL_ENTRY, "RightMain")
                  .Resource());
    table.Add("PIPL", 16000,
              CPIPropertyList()
                  .Code(PI_PIPL_KIND, PI_KIND_FILTER)
                  .Text(PI_PIPL_CATEGORY, "Twins")
                  .Text(PI_PIPL_NAME, "Left Twin")
                  .CText(PI_PIPL_ENTRY, "LeftMain")
                  .Resource());
}
