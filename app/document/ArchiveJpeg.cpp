/*
 * Turns images into JPEG bytes and back by way of a temporary file. EncodeJpeg saves the image
 * with SaveProgramJpeg and reads the file into the block; DecodeJpeg writes the bytes out, loads
 * them through a link and copies the pixels. Both hold a CJpegScratch and then a CProgressOff on
 * the stack, so each way out restores the displays first and deletes the file last.
 */
#include "document/ArchiveJpeg.h"

#include "document/FileSpecHelpers.h"

#include <frame/OmbrixFrame.h>
#include <frame/sSaveImageParams.h>
#include <links/CImLink.h>
#include <links/COmbrix_SaveImage.h>

#include <foundation/CFile.h>
#include <foundation/CMemBlock.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <cstring>
#include <memory>

namespace {

// Progress displays stay off for the life of the guard: a picture inside a
// page is no save or load the user asked for.
class CProgressOff {
public:
    CProgressOff() { GlobalProgressDisable(1); }
    CProgressOff(const CProgressOff&) = delete;
    CProgressOff& operator=(const CProgressOff&) = delete;
    ~CProgressOff() { GlobalProgressDisable(0); }
};

// A temporary file name ending in ".jpg", its file deleted at the end.
class CJpegScratch {
public:
    CJpegScratch()
    {
        error = CFile::MakeTemporarySpec(spec);
        if (!error)
            error = SetFileExtension(spec, ".jpg");
        // Just the name is wanted: whatever stands under it goes, so that the saver or Create
        // starts without a file there.
        if (!error)
            CFile(spec).Delete();
    }
    CJpegScratch(const CJpegScratch&) = delete;
    CJpegScratch& operator=(const CJpegScratch&) = delete;
    ~CJpegScratch()
    {
        if (!error)
            CFile(spec).Delete();
    }

    long error = 0;
    CFileSp spec;
};

}  // namespace

long SaveProgramJpeg(CImage* image, FSSpec& target)
{
    sSaveImageParams params;
    COmbrix_SaveImage::Construct_SaveImageParams(&params, 0);
    params.image = image;
    params.bits = 32;
    params.hdpi = 72.0f;
    params.vdpi = 72.0f;
    params.typeCode = static_cast<long>(UlvraFourCC_("JPEG"));
    params.option = 3;
    // Five bytes: the four characters and the closing NUL.
    std::memcpy(params.extension, ".jpg", 5);
    params.target = &target;
    return COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&params);
}

long EncodeJpeg(CImage* image, CMemBlock& jpeg)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    CJpegScratch scratch;
    if (scratch.error)
        return scratch.error;
    CProgressOff quiet;
    if (long err = SaveProgramJpeg(image, scratch.spec.PDFileSpec()))
        return err;
    CFile file(scratch.spec);
    if (long err = file.Open(CFile::kRead))
        return err;
    unsigned long size = 0;
    long err = file.GetSize(size);
    if (!err && !jpeg.Resize(size, false))
        err = kUlvraErrOutOfMemory;
    unsigned long count = size;
    if (!err)
        err = file.Read(count, jpeg.Get(), true);
    // A read that ends early without an error still fails here, so that a block with a missing
    // tail is not reported as a picture.
    if (!err && count != size)
        err = kUlvraErrIO;
    // Closed even after a failure; the earlier error wins over the one from closing.
    long closed = file.Close();
    return err ? err : closed;
}

long DecodeJpeg(const unsigned char* bytes, unsigned long length, CImage* image, long alpha)
{
    // A null pointer with length 0 passes: an empty file is written and the loader judges it.
    if (!image || (!bytes && length))
        return kUlvraErrInvalidParameter;
    CJpegScratch scratch;
    if (scratch.error)
        return scratch.error;
    CProgressOff quiet;
    {
        // The inner block ends this file object's life before the link opens the same file.
        CFile file(scratch.spec);
        if (long err = file.Create(UlvraFourCC_("JPEG"), UlvraFourCC_(".ulv")))
            return err;
        if (long err = file.Open(CFile::kReadWrite))
            return err;
        unsigned long count = length;
        long err = length ? file.Write(count, bytes) : 0;
        if (!err && count != length)
            err = kUlvraErrIO;
        long closed = file.Close();
        if (err || closed)
            return err ? err : closed;
    }
    CImLink* acquired = nullptr;
    if (long err = CImLink::Acquire(acquired, scratch.spec))
        return err;
    // Declared after the scratch and so destroyed before it: the file is deleted once the link is
    // gone.
    std::unique_ptr<CImLink> link(acquired);
    CImage* read = nullptr;
    if (long err = link->LoadImage(read))
        return err;
    std::unique_ptr<CImage> loaded(read);
    if (!loaded)
        return kUlvraErrInvalidFormat;
    if ((loaded->Width() != image->Width() || loaded->Height() != image->Height()) &&
        !image->Resize(loaded->Width(), loaded->Height(), 0, 0, 0))
        return kUlvraErrGeneric;
    // The whole picture, whatever the image's origin and active area.
    CImStSaver whole(image, C2iVector(0, 0), 1);
    CImStSaver all(loaded.get(), C2iVector(0, 0), 1);
    if (!image->CopyIVsRGB(loaded.get()))
        return kUlvraErrOutOfMemory;
    // -1 keeps the alpha that the copy left in the image.
    if (alpha != -1 && !image->SetIVsA(static_cast<unsigned char>(alpha)))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}
