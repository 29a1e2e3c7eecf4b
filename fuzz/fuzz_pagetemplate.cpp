// Show Pages as the text fx dialog merges them as templates: the bytes as a
// file, read into a 320 x 240 page with the texts laid out again from their
// styles (faces looked up), then the stored background picture read and
// resampled to the page's size.
#include "document/ProgramImages.h"
#include "playback/CLayoutPage.h"
#include "FuzzAppl.h"

#include <foundation/CFile.h>
#include <imaging/CImage.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CSpoolFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CSpoolFuzzAppl("pagetemplate fuzz", true);
    }();
    CTmpFile bytes;
    if (!appl || !FuzzWriteClosed(bytes, data, size))
        return 0;
    CLayoutPage page(CImVector(0u), 320, 240);
    if (page.LoadFromFile(bytes.FileSpec(), CFile::kRead, "", 0.5f, true, false) != 0)
        return 0;
    if (page.ElementCount() == 0)
        return 0;
    if (page.PictureIndex() < 1) {
        FuzzReached();
        return 0;
    }
    CImage* read = nullptr;
    if (page.ReadPicture(&read) != 0 || !read)
        return 0;
    std::unique_ptr<CImage> picture(read);
    std::unique_ptr<CImage> sized(NewProgramImage(320, 240));
    if (sized && sized->Resample(picture.get(), CImage::kBilinear))
        FuzzReached();
    return 0;
}
