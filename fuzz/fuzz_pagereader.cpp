// The program's reader of text pages: the bytes as a Show Page file, parsed
// as the image library parses a picture (the page read and drawn at
// 640 x 480), then every row read.
#include "playback/CShowPageReader.h"

#include "FuzzAppl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzProgramReaderOnFile<CShowPageReader>(data, size, "pagereader fuzz", false);
}
