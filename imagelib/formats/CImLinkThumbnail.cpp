// Thumbnails of links: from the cache when a good one is stored, else
// rendered from the picture and stored.
#include "CImLink.h"

#include "CImImageFile.h"
#include "OmbrixFileLayer.h"
#include "OmbrixThumbCache.h"
#include "OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <services/OmbrixServices.h>

namespace {

// Smoothing only pays where there are pixels to average.
constexpr unsigned long kSmoothingMinimum = 5;

// A new image of the source fitted into size x size.
long Reduce(CImage* source, long size, CImage*& thumbnail)
{
    thumbnail = nullptr;
    const unsigned long w = source->Width(), h = source->Height();
    const unsigned long box = size > 0 ? static_cast<unsigned long>(size) : 1;
    unsigned long tw = 0, th = 0;
    FitSizeKeepingAspect(w, h, box, box, tw, th);
    tw = tw ? tw : 1;
    th = th ? th : 1;
    const bool smooth = w >= kSmoothingMinimum && h >= kSmoothingMinimum && tw >= kSmoothingMinimum &&
                        th >= kSmoothingMinimum;
    CImage* target = NewOmbrixDiscardImage(long(tw), long(th));
    if (!target)
        return kUlvraErrOutOfMemory;
    if (!target->Resample(source, smooth ? CImage::kBilinear : CImage::kNearest)) {
        delete target;
        return kUlvraErrGeneric;
    }
    thumbnail = target;
    return kUlvraNoError;
}

}  // namespace

long CImLink::RenderThumbnail_(long size, CImage*& thumbnail)
{
    thumbnail = nullptr;
    if (acquireType != kAcquireFile)
        return kUlvraErrUnexpectedStatus;
    CImImageFile file;
    if (!file.IsValid())
        return kUlvraErrOutOfMemory;
    long err = file.Open(fileSpec, 0, 0, 0, 0, CImImageFile::kDefaultRowsPerRead);
    CImage* picture = nullptr;
    if (err == kUlvraNoError)
        err = file.ReadImage(picture);
    if (err == kUlvraNoError) {
        width = file.NativeWidth() ? file.NativeWidth() : file.Width();
        height = file.NativeHeight() ? file.NativeHeight() : file.Height();
        hdpi = file.HDPI();
        vdpi = file.VDPI();
        bitDepth = static_cast<long>(file.StoredBitdepth());
        typeCode = file.FileType();
        SetImageName(fileSpec);
        infoKnown = 1;
        err = Reduce(picture, size, thumbnail);
        delete picture;
        return err;
    }
    delete picture;
    if (err >= kUlvraErrCancelled && err <= kUlvraErrHandled)
        return err;
    if (file.FileMissing())
        return err;
    // A file-format plug-in of the plug-in host would be asked next; the
    // host answers through the services seam that none can serve.
    return OmbrixServiceUnavailable();
}

long CImLink::Thumbnail(CImage*& thumbnail, long size, unsigned char needOnline, unsigned char needUpToDate,
                        unsigned char needSize, unsigned char* upToDate, unsigned char* sizeMatches,
                        unsigned char render)
{
    thumbnail = nullptr;
    if (upToDate)
        *upToDate = 0;
    if (sizeMatches)
        *sizeMatches = 0;
    if (acquireType == kAcquireTwain || acquireType == kAcquireUnsupported)
        return kUlvraErrGeneric;

    sThumbLookup found;
    long result = LookUpThumbnail(fileSpec.FileSpec(), size, needOnline, needUpToDate, needSize, thumbnail, found);
    onlineStatus = found.status;
    if (upToDate)
        *upToDate = found.upToDate;
    if (sizeMatches)
        *sizeMatches = found.sizeMatches;
    if (result == kUlvraNoError || !render)
        return result;
    if (!FSSpecFileExists(fileSpec.FileSpec()))
        return result;

    CImage* rendered = nullptr;
    if (long err = RenderThumbnail_(size, rendered))
        return err;
    thumbnail = rendered;
    // The caller keeps the thumbnail whatever the store gives.
    return StoreThumbnail(rendered, fileSpec.FileSpec());
}
