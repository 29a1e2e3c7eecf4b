#include "CExImageFile.h"

#include "CExFile.h"
#include "COmbrix_InternalRW.h"
#include "OmbrixFrame.h"

#include "foundation/UlvraErrors.h"
#include "imaging/CImage.h"

CExImageFile::CExImageFile(const CFileSp& target, long typeCode, long option) : target(target)
{
    writer = COmbrix_InternalRW::CreateWriterForType(this->target, typeCode, option);
    valid = writer && writer->IsValid();
}

CExImageFile::~CExImageFile() { delete writer; }

long CExImageFile::Begin(CImage* newImage, unsigned char moreThan24Bits, float hdpi, float vdpi)
{
    if (!newImage || !newImage->IsValid() || !valid)
        return kUlvraErrUnexpectedStatus;
    image = newImage;
    width = long(newImage->Width());
    height = long(newImage->Height());
    long err = writer->Begin(width, height, moreThan24Bits, hdpi, vdpi);
    if (err == 0)
        ready = 1;
    return err;
}

long CExImageFile::WriteRows()
{
    if (!ready || !image)
        return kUlvraErrUnexpectedStatus;
    CImNavigator navigator(image, nullptr, 0, 0, nullptr);
    if (!navigator.IsValid() || long(navigator.TotalX()) < width || long(navigator.TotalY()) < height)
        return kUlvraErrUnexpectedStatus;
    const long stride = long(navigator.BytesPerRow());
    char* const base = navigator.B_();

    const long passes = writer->PassCount();
    sProgressThrottle progress;
    MakeWritingLabel(target.FileSpec(), progress.labelBuffer, sizeof progress.labelBuffer);
    BeginThrottledProgress(progress, passes * height, progress.labelBuffer);
    progress.currentLabel = progress.labelBuffer;
    long result = 0;
    for (long pass = 0; pass < passes && result == 0; ++pass) {
        writer->SetRowCounter(0);
        writer->SetPassIndex(pass);
        const bool topDown = writer->TopDown();
        for (long i = 0; i < height && result == 0; ++i) {
            long row = topDown ? i : height - 1 - i;
            result = writer->WriteRow(base + row * stride);
            if (result)
                break;
            ++progress.currentPosition;
            result = StepThrottledProgress(&progress);
        }
    }
    EndThrottledProgress(&progress);
    if (result == 0)
        result = writer->Finish();
    return result;
}

long CExImageFile::TypeCodeOfFileSpec(const CFileSp& file) { return COmbrix_InternalRW::TypeCodeFromExtension(file); }
