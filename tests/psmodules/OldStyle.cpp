// An old-style file without PiPLs: a format module (the first resource,
// entry 1) and a filter (the second, entry 2), described by their "_8BIF"
// and "_8BFM" names and their "PIMI" resources. Ordinal 1 is the format
// module's entry too.
#include "support/PIModuleSupport.h"

extern "C" PI_EXPORT void ENTRYPOINT1(int16_t, void*, intptr_t*, int16_t* result) { *result = 11; }
extern "C" PI_EXPORT void ENTRYPOINT2(int16_t, void*, intptr_t*, int16_t* result) { *result = 12; }

PI_MODULE_RESOURCES(table)
{
    SPIOldStyleFormat format;
    format.modes = 1 << PI_MODE_RGB | 1 << PI_MODE_GRAYSCALE;
    format.canRead = 1;
    format.canWrite = 1;
    format.maxChannels = 4;
    format.writeType = PI_FOURCC('O', 'L', 'D', 'F');
    format.writeExtension = PI_FOURCC('o', 'l', 'd', ' ');
    format.readTypes = {PI_FOURCC('O', 'L', 'D', 'F'), PI_FOURCC('O', 'L', 'D', 'G')};
    format.readExtensions = {PI_FOURCC('O', 'L', 'D', ' '), PI_FOURCC('o', 'l', 'd', ' '), PI_FOURCC('o', 'l', 'g', ' ')};
    table.AddNamed("_8BIF", "Old Format", PIOldStyleText("Old Format"));
    table.AddNamed("_8BFM", "Old Filter", PIOldStyleText("Old Filter"));
    table.Add("PIMI", 1, PIOldStyleFormatInfo("Old Format", format));
    table.Add("PIMI", 2, PIOldStyleText("Vintage"));
    table.AddOrdinal(1, ENTRYPOINT1);
}
