#include "services/CPrintImage.h"

#include "services/CMailFileDialog.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <tresk/CMrImage.h>

#include <algorithm>
#include <memory>

namespace {

unsigned char OptionKeyDown()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->OptionDown() ? 1 : 0;
}

// Every copy a page of one job, the picture in bands of at most 128 rows:
// straight from a CImage, or copied band by band out of a tiled picture.
long PrintImageInBands(CPrinter*& slot, CImage* image, CMrImage* tiled, const char* name, long dpi)
{
    if (!slot) {
        if (long err = RunPrinterDialog(slot, name, dpi))
            return err;
        if (!slot)
            return kUlvraErrGeneric;
    }
    CPrinter* printer = slot;
    const long copies = printer->NumCopies();

    long width = 0, height = 0;
    std::unique_ptr<CMrImageStSaver> saver;
    std::unique_ptr<CImage> band;
    CiRect area;
    if (tiled) {
        saver = std::make_unique<CMrImageStSaver>(tiled);
        area = tiled->ActiveArea();
        width = area.right - area.left;
        height = area.bottom - area.top;
        if (width < 1 || height < 1)
            return kUlvraErrInvalidParameter;
        band.reset(NewOmbrixDiscardImage(width, std::min(height, CPrintImage::kBandRows)));
        if (!band)
            return kUlvraErrOutOfMemory;
    } else {
        area = image->ActiveArea();
        width = area.right - area.left;
        height = area.bottom - area.top;
        if (width < 1 || height < 1)
            return kUlvraErrInvalidParameter;
    }

    if (CMemPool* data = CMemPool::Data())
        data->MakeMinimumFreeContiguous(std::max<unsigned long>(static_cast<unsigned long>(width) * 1536ul, 4194304ul));
    CSelector selector(CMemPool::Data());

    if (long err = printer->BeginDoc(width, height))
        return err;
    long result = 0;
    {
        CImNavigator navigator(tiled ? band.get() : image, nullptr, 0, 0, nullptr);
        if (!navigator.IsValid())
            result = kUlvraErrOutOfMemory;
        char* const first = navigator.IsValid() ? navigator.B_() : nullptr;
        const long rowBytes = long(navigator.BytesPerRow());
        for (long copy = 0; copy < copies && result == 0; ++copy) {
            result = printer->BeginPage();
            if (result)
                break;
            sProgressThrottle progress;
            BeginThrottledProgress(progress, height, OmbrixSettings().printingTitle);
            for (long offset = 0; offset < height && result == 0; offset += CPrintImage::kBandRows) {
                const long n = std::min(CPrintImage::kBandRows, height - offset);
                if (tiled) {
                    // The band sits where the rows lie in the picture's
                    // logical coordinates, so the copy lands on its first row.
                    const C2iVector origin = tiled->LogicalOrigin();
                    band->SetLogicalOrigin(C2iVector(origin.x + area.left, int32_t(origin.y + area.top + offset)));
                    if (!tiled->SetActiveArea(CiRect(area.top + offset, area.left, area.top + offset + n, area.right)) ||
                        !tiled->CopyIVsTo(band.get(), 0))
                        result = kUlvraErrGeneric;
                    else
                        result = printer->Print(first, rowBytes, n);
                } else {
                    result = printer->Print(first + offset * rowBytes, rowBytes, n);
                }
                if (result)
                    break;
                progress.currentPosition = offset;
                result = StepThrottledProgress(&progress);
            }
            EndThrottledProgress(&progress);
            long ended = printer->EndPage();
            if (result == 0)
                result = ended;
        }
    }
    long ended = printer->EndDoc();
    if (result == 0)
        result = ended;
    return result;
}

}  // namespace

long RunPrinterDialog(CPrinter*& slot, const char* name, long dpi)
{
    delete slot;
    slot = nullptr;
    auto* printer = new CPrinter(name, dpi);
    if (!printer)
        return kUlvraErrOutOfMemory;
    if (!printer->IsValid()) {
        delete printer;
        return kUlvraErrOutOfMemory;
    }
    long err = printer->Prepare();
    if (err) {
        delete printer;
        return err;
    }
    slot = printer;
    return 0;
}

CPrintImage::CPrintImage() : mailInstead(OptionKeyDown()) {}

CPrintImage::~CPrintImage() { delete printer; }

long CPrintImage::PrintDialog(char* const name, long dpi, unsigned char)
{
    if (mailInstead)
        return 0;
    return RunPrinterDialog(printer, name, dpi);
}

long CPrintImage::Print(CImage* image, char* const name, long dpi)
{
    if (mailInstead) {
        CPointerBusy busy;
        return ShowMailImageDialog(image, GetHostCanvasWindow());
    }
    if (!image || !image->IsValid())
        return kUlvraErrInvalidParameter;
    return PrintImageInBands(printer, image, nullptr, name, dpi);
}

CPrintMrImage::CPrintMrImage() : mailInstead(OptionKeyDown()) {}

CPrintMrImage::~CPrintMrImage() { delete printer; }

long CPrintMrImage::PrintDialog(char* const name, long dpi, unsigned char)
{
    if (mailInstead)
        return 0;
    return RunPrinterDialog(printer, name, dpi);
}

long CPrintMrImage::Print(CMrImage* image, char* const name, long dpi)
{
    if (mailInstead) {
        CPointerBusy busy;
        return ShowMailMrImageDialog(image, GetHostCanvasWindow());
    }
    if (!image || !image->IsValid())
        return kUlvraErrInvalidParameter;
    return PrintImageInBands(printer, nullptr, image, name, dpi);
}
