// A wave file played through the sound layer on SDL's silent driver, then
// stopped; a file the layer accepts has gone all the way through its reader.
#include "FuzzReader.h"

#include <win32/Win32Multimedia.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;
    CTmpFile bytes;
    if (!quiet || !FuzzPools() || !FuzzWriteClosed(bytes, data, size))
        return 0;
    if (PlaySoundA(bytes.FileSpec().Path(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
        FuzzReached();
    sndPlaySoundA(nullptr, SND_ASYNC);
    return 0;
}
