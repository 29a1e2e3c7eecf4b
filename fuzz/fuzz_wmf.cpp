// Windows drawings: the bytes as a file, opened as an enhanced metafile or
// converted from a Windows metafile (through a block of the application's
// discard environment), rendered small, every row read, then the whole
// picture read again as a reduced one.
#include "formats/CImWMFFile.h"

#include "FuzzReader.h"
#include "FuzzAppl.h"

#include <foundation/UlvraSys.h>

#include <cstdlib>
#include <vector>

namespace {

// The application whose discard environment holds the converted bytes.
class CDrawingFuzzAppl : public CFuzzAppl {
public:
    CDrawingFuzzAppl() : CFuzzAppl(CApplParms("fuzz wmf", 16ul << 20, 16ul << 20, 64ul << 20)) {}
};

CDrawingFuzzAppl* Appl()
{
    static CDrawingFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        auto* made = new CDrawingFuzzAppl;
        std::atexit([] {
            delete Appl();
            UlvraSysTerminate_(0);
        });
        return made;
    }();
    return appl;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTmpFile bytes;
    if (!Appl()->IsValid() || !FuzzWriteClosed(bytes, data, size))
        return 0;
    // One row at a time: the drawing is fitted into a 48-pixel square.
    CImWMFFile reader(bytes.FileSpec(), 1);
    reader.SetFitSize(48);
    if (!reader.IsValid() || !FuzzReadEveryRow(reader))
        return 0;
    std::vector<char> whole(static_cast<size_t>(reader.Width()) * 4 * static_cast<size_t>(reader.Height()));
    if (reader.ReadInScaledImage(whole.data(), reader.Width() * 4, reader.Width(), reader.Height()) == 0)
        FuzzReached();
    return 0;
}
