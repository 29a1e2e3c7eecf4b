// The program's reader of movies: the bytes as an AVI file, parsed as the
// image library parses a picture (frame 0 made opaque), then every row read.
#include "playback/CShowMovieGrabber.h"

#include "FuzzAppl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The frame's images live in the spool environments.
    return FuzzProgramReaderOnFile<CShowMovieGrabber>(data, size, "moviereader fuzz", true);
}
