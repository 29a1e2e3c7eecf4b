// What the slide viewer's programs print: the bytes as pdfinfo's text and as
// a page pdftoppm drew, each read as the viewer reads them.
#include "SlideToolOutput.h"

#include "FuzzReach.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SSlideInfo info;
    bool reached = ReadSlideInfo(bytes, info) == 0 && info.pages > 0;
    // The largest page the viewer asks for is the slide's 640 x 480.
    std::vector<uint32_t> pixels;
    long w = 0, h = 0;
    if (ReadSlidePage(bytes, 640, 480, pixels, w, h) == 0)
        reached = reached || (w > 0 && h > 0 && pixels.size() == size_t(w) * size_t(h));
    if (reached)
        FuzzReached();
    return 0;
}
