#include "services/OmbrixFitting.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <cmath>

namespace {

// Sides beyond any picture's: a rounded value is kept within a long.
constexpr double kLargestSide = 1e9;

bool RoundsToZeroMatrix(const C22Matrix& m)
{
    return RoundToInt(m.m00) == 0 && RoundToInt(m.m01) == 0 && RoundToInt(m.m10) == 0 && RoundToInt(m.m11) == 0;
}

// The fitted rectangle of the source in the destination's active area.
CiRect FittedInActiveArea(CImage* destination, CImage* source)
{
    const CiRect& box = destination->ActiveArea();
    const CiRect& picture = source->ActiveArea();
    long width = box.Width(), height = box.Height();
    FitSizeKeepAspect(width, height, picture.Width(), picture.Height());
    CiRect fitted(0, 0, height, width);
    fitted.CenterV(box);
    fitted.CenterH(box);
    return fitted;
}

template <class Fill> long EachBorder(CImage* image, Fill fill)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    const CiRect saved = image->ActiveArea();
    const long w = long(image->Width()), h = long(image->Height());
    const CiRect strips[] = {
        CiRect(saved.top, 0, saved.bottom, saved.left),
        CiRect(saved.top, saved.right, saved.bottom, w),
        CiRect(0, saved.left, saved.top, saved.right),
        CiRect(saved.bottom, saved.left, h, saved.right),
    };
    long result = 0;
    for (const CiRect& strip : strips) {
        if (!image->SetActiveArea(strip))
            continue;  // nothing of this strip lies on the image
        if (!fill())
            result = kUlvraErrOutOfMemory;
    }
    image->SetActiveArea(saved);
    return result;
}

long FitInto(CImage* destination, CImage* source, long filter)
{
    if (!destination || !source)
        return kUlvraErrInvalidParameter;
    if (destination == source)
        return 0;
    if (destination->Width() == source->Width() && destination->Height() == source->Height())
        return destination->CopyIVs(source) ? 0L : long(kUlvraErrOutOfMemory);
    if (filter != CImage::kNearest && filter != CImage::kBilinear)
        return kUlvraErrOutOfMemory;
    destination->SetActiveArea(FittedInActiveArea(destination, source));
    return destination->Resample(source, CImage::EFilter(filter)) ? 0L : long(kUlvraErrOutOfMemory);
}

}  // namespace

long RoundToInt(double v)
{
    if (!(v > -kLargestSide))
        return long(-kLargestSide);
    if (!(v < kLargestSide))
        return long(kLargestSide);
    return std::lround(v);
}

void FitSizeKeepAspect(long& width, long& height, long pictureWidth, long pictureHeight)
{
    if (pictureWidth > 0 && pictureHeight > 0) {
        const float w = float(pictureWidth), h = float(pictureHeight);
        const float across = w / h * float(height);
        if (across < float(width))
            width = RoundToInt(across);
        else
            height = RoundToInt(float(width) * h / w);
    }
    if (width < 2)
        width = 2;
    if (height < 2)
        height = 2;
}

void FitRectForMatrix(CiRect& out, const CiRect& box, const CiRect& picture, const C22Matrix* matrix)
{
    long width = box.Width(), height = box.Height();
    const bool quarter = matrix && RoundToInt(matrix->m00) == 0 && !RoundsToZeroMatrix(*matrix);
    long rectWidth = 0, rectHeight = 0;
    if (quarter) {
        FitSizeKeepAspect(width, height, picture.Height(), picture.Width());
        rectWidth = height;
        rectHeight = width;
    } else {
        FitSizeKeepAspect(width, height, picture.Width(), picture.Height());
        rectWidth = width;
        rectHeight = height;
    }
    const long top = box.top + box.Height() / 2 - rectHeight / 2;
    const long left = box.left + box.Width() / 2 - rectWidth / 2;
    out = CiRect(top, left, top + rectHeight, left + rectWidth);
}

long ResampleToFit(CImage* destination, CImage* source, unsigned char fill, const CImVector* colour, long filter)
{
    if (long err = FitInto(destination, source, filter))
        return err;
    if (fill && colour)
        return FillBorders(destination, *colour);
    return 0;
}

long ResampleToFitTiled(CImage* destination, CImage* source, CImage* tile, long filter)
{
    if (long err = FitInto(destination, source, filter))
        return err;
    return TileBorders(destination, tile);
}

long FitScaledCentred(CImage* destination, CImage* source, const CImVector& colour, float scale)
{
    if (!destination || !source)
        return kUlvraErrInvalidParameter;
    destination->ResetActiveArea();
    if (!destination->SetIVs(colour.Get()))
        return kUlvraErrOutOfMemory;
    const double factor = std::isfinite(scale) && scale > 0 ? double(scale) : 0.0;
    const long width = long(std::min(kLargestSide, std::trunc(double(source->ActiveArea().Width()) * factor)));
    const long height = long(std::min(kLargestSide, std::trunc(double(source->ActiveArea().Height()) * factor)));
    CiRect rect(0, 0, height, width);
    rect.Center(destination->TotalArea());
    destination->SetLogicalOrigin(rect.TopLeft());
    destination->SetActiveArea(rect);
    return ResampleToFit(destination, source, 1, &colour, CImage::kBilinear);
}

long FillBorders(CImage* image, const CImVector& colour)
{
    const unsigned long value = colour.Get();
    return EachBorder(image, [&] { return image->SetIVs(value) != 0; });
}

long TileBorders(CImage* image, CImage* tile)
{
    return EachBorder(image, [&] { return image->BlendTiledIVs(255, tile, nullptr, 0) != 0; });
}

CImage* NewScratchImage(unsigned long width, unsigned long height, CSpoolSys* system)
{
    if (!system) {
        CAppl* appl = CAppl::Appl();
        system = appl ? appl->SpoolEnv() : nullptr;
    }
    if (!system || width == 0 || height == 0)
        return nullptr;
    const CImParms parms(0, CImResRef(0L, 1), CSmRef(CSmRef::kNoEntry, CSmRef::kNoEntry), &CImage::StorageP,
                         &CSpoolSys::SSCFProc, 0x3FFFFFFF);
    CImage* image = new CImage(CImCreation(system, width, height), parms);
    if (!image || image->IsValid())
        return image;
    delete image;
    return nullptr;
}
