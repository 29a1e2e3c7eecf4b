// Thumbnails of links: from the cache when a good one is stored, else
// rendered from the picture and stored.
#include "links/CImLink.h"

#include "formats/CImImageFile.h"
#include "formats/CImMrImageFile.h"
#include "frame/OmbrixFileLayer.h"
#include "links/OmbrixThumbCache.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include "services/COmbrix_PSHost.h"
#include <tresk/CMrImage.h>

#include <type_traits>

namespace {

// Smoothing only pays where there are pixels to average.
constexpr unsigned long kSmoothingMinimum = 5;

constexpr long kPluginNameRoom = 256;

// A new image of the source (w x h) fitted into size x size.
template <class Source>
long Reduce(Source* source, long sourceWidth, long sourceHeight, long size, CImage*& thumbnail)
{
    thumbnail = nullptr;
    if (sourceWidth < 1 || sourceHeight < 1)
        return kUlvraErrUnexpectedStatus;
    const unsigned long w = static_cast<unsigned long>(sourceWidth), h = static_cast<unsigned long>(sourceHeight);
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
    bool done;
    if constexpr (std::is_same_v<Source, CImage>)
        done = target->Resample(source, smooth ? CImage::kBilinear : CImage::kNearest);
    else
        done = source->ResampleIVsTo(target);  // the tiled image picks its level
    if (!done) {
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
    // Read reduced to a box of four times the size, so that a large picture
    // is never held whole; only that image is resampled to the thumbnail.
    CImTileImageFile file(4 * (size > 0 ? size : 1));
    if (!file.IsValid())
        return kUlvraErrOutOfMemory;
    long err = file.Open(fileSpec, 0, 0, 0, 0, 1);
    CImage* reduced = nullptr;
    if (err == kUlvraNoError)
        err = file.ReadReducedImage(reduced);
    if (err == kUlvraNoError) {
        width = file.NativeWidth() ? file.NativeWidth() : file.Width();
        height = file.NativeHeight() ? file.NativeHeight() : file.Height();
        hdpi = file.HDPI();
        vdpi = file.VDPI();
        bitDepth = static_cast<long>(file.StoredBitdepth());
        typeCode = file.FileType();
        SetImageName(fileSpec);
        infoKnown = 1;
        err = Reduce(reduced, long(reduced->Width()), long(reduced->Height()), size, thumbnail);
        delete reduced;
        return err;
    }
    if (err >= kUlvraErrCancelled && err <= kUlvraErrHandled)
        return err;
    if (file.FileMissing())
        return err;

    // A file-format plug-in reads what no reader takes, into a
    // multi-resolution image.
    char name[kPluginNameRoom] = {};
    void* loaded = nullptr;
    long w = 0, h = 0, depth = 0;
    float hd = 0, vd = 0;
    long type = 0;
    err = COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, loaded, 1, w, h, hd, vd, depth, type,
                                                         &fileSpec.FileSpec(), kLoadFormatPlugin, 1, 0);
    CMrImage* picture = static_cast<CMrImage*>(loaded);
    if (err == kUlvraNoError && !picture)
        err = kUlvraErrUnexpectedStatus;
    if (err == kUlvraNoError) {
        width = w;
        height = h;
        hdpi = hd;
        vdpi = vd;
        bitDepth = depth;
        typeCode = type;
        SetImageName(fileSpec);
        infoKnown = 1;
        err = Reduce(picture, w, h, size, thumbnail);
    }
    delete picture;
    return err;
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
