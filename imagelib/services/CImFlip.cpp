#include "services/CImFlip.h"

#include "services/OmbrixFitting.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <memory>

namespace {

bool IsQuarterTurn(CImFlip::EOrientation o)
{
    return o == CImFlip::kTurnCW || o == CImFlip::kTurnCCW || o == CImFlip::kTurnCWMirrored ||
           o == CImFlip::kTurnCCWMirrored;
}

long TurnAngle(CImFlip::EOrientation o)
{
    switch (o) {
    case CImFlip::kTurnCW:
    case CImFlip::kTurnCWMirrored: return 90;
    case CImFlip::kTurnCCW:
    case CImFlip::kTurnCCWMirrored: return 270;
    default: return 180;
    }
}

bool EndsMirrored(CImFlip::EOrientation o)
{
    return o == CImFlip::kTurnCWMirrored || o == CImFlip::kTurnCCWMirrored || o == CImFlip::kMirror ||
           o == CImFlip::kTopBottom;
}

// A copy of the image's active area, placed where that area lies, so that a
// picture can be drawn from itself.
std::unique_ptr<CImage> CopyOfActiveArea(CImage* image)
{
    const CiRect& area = image->ActiveArea();
    std::unique_ptr<CImage> copy(NewScratchImage(static_cast<unsigned long>(area.Width()),
                                                 static_cast<unsigned long>(area.Height())));
    if (!copy)
        return nullptr;
    copy->SetLogicalOrigin(image->LogicalActiveOrigin());
    if (!copy->CopyIVs(image))
        return nullptr;
    copy->ResetLogicalOrigin();
    return copy;
}

}  // namespace

CImFlip::~CImFlip()
{
    delete work;
    work = nullptr;
    valid = 0;
}

CImFlip::EOrientation CImFlip::OrientationOf(const C22Matrix* matrix)
{
    if (!matrix)
        return kIdentity;
    const long a = RoundToInt(matrix->m00), b = RoundToInt(matrix->m01);
    const long c = RoundToInt(matrix->m10), d = RoundToInt(matrix->m11);
    struct Row {
        long a, b, c, d;
        EOrientation orientation;
    };
    static constexpr Row kTable[] = {
        {1, 0, 0, 1, kIdentity},        {0, 0, 0, 0, kIdentity},        {0, 1, -1, 0, kTurnCW},
        {0, -1, 1, 0, kTurnCCW},        {0, 1, 1, 0, kTurnCWMirrored},  {0, -1, -1, 0, kTurnCCWMirrored},
        {-1, 0, 0, -1, kHalfTurn},      {-1, 0, 0, 1, kMirror},         {1, 0, 0, -1, kTopBottom},
    };
    for (const Row& row : kTable)
        if (row.a == a && row.b == b && row.c == c && row.d == d)
            return row.orientation;
    return kOther;
}

long CImFlip::MakeWorkImage(unsigned long width, unsigned long height, bool exact)
{
    delete work;
    work = nullptr;
    if (!exact)
        width = height = width > height ? width : height;
    work = NewScratchImage(width, height);
    return work ? 0L : long(kUlvraErrOutOfMemory);
}

long CImFlip::TransformInto(CImage* destination, CImage* source, CImVector colour, const C22Matrix* matrix,
                            CImage* background)
{
    if (!destination || !source)
        return kUlvraErrInvalidParameter;
    const EOrientation orientation = OrientationOf(matrix);
    if (orientation == kIdentity)
        return FitCentred(destination, source, colour, background);
    if (orientation == kOther)
        return 0;

    const bool inPlace = destination == source;
    if (inPlace) {
        // The picture is copied whole into the work image and the image
        // becomes the picture turned: its area, exchanged for a quarter turn.
        const CiRect picture = source->ActiveArea();
        const unsigned long pw = static_cast<unsigned long>(picture.Width());
        const unsigned long ph = static_cast<unsigned long>(picture.Height());
        if (long err = MakeWorkImage(pw, ph, true))
            return err;
        if (!work->Resample(source, CImage::kBilinear))
            return kUlvraErrOutOfMemory;
        const unsigned long w = IsQuarterTurn(orientation) ? ph : pw;
        const unsigned long h = IsQuarterTurn(orientation) ? pw : ph;
        if ((destination->Width() != w || destination->Height() != h) && !destination->Resize(w, h, 0, 0, 0))
            return kUlvraErrOutOfMemory;
        destination->ResetActiveArea();
        destination->ResetLogicalOrigin();
    } else {
        if (long err = MakeWorkImage(destination->Width(), destination->Height(), false))
            return err;
        if (long err = FitIntoWorkImage(destination, source, colour, matrix, background))
            return err;
    }

    if (orientation == kMirror) {
        // The destination receives the middle of the work image.
        const CiRect target = destination->LogicalActiveArea();
        const C2iVector kept = work->LogicalOrigin();
        work->SetLogicalOrigin(C2iVector(target.left - (long(work->Width()) - target.Width()) / 2,
                                         target.top - (long(work->Height()) - target.Height()) / 2));
        const bool copied = destination->CopyIVs(work) != 0;
        work->SetLogicalOrigin(kept);
        if (!copied)
            return kUlvraErrOutOfMemory;
    } else if (long err = RotateInto(destination, work, TurnAngle(orientation), inPlace)) {
        return err;
    }
    return EndsMirrored(orientation) ? MirrorRows(destination) : 0L;
}

long CImFlip::FitCentred(CImage* destination, CImage* source, CImVector colour, CImage* background)
{
    const C2iVector origin = destination->LogicalOrigin();
    const CiRect area = destination->ActiveArea();
    const CiRect picture = source->ActiveArea();
    long width = area.Width(), height = area.Height();
    FitSizeKeepAspect(width, height, picture.Width(), picture.Height());
    CiRect fitted(0, 0, height, width);
    fitted.CenterV(area);
    fitted.CenterH(area);

    // Drawn from itself, a picture needs a copy unless it stays as it is.
    std::unique_ptr<CImage> copy;
    CImage* from = source;
    if (source == destination) {
        if (fitted == picture) {
            from = nullptr;
        } else {
            copy = CopyOfActiveArea(source);
            if (!copy)
                return kUlvraErrOutOfMemory;
            from = copy.get();
        }
    }
    destination->SetActiveArea(fitted);
    long result = 0;
    if (from && !destination->Resample(from, CImage::kBilinear))
        result = kUlvraErrOutOfMemory;
    if (!result)
        result = background ? TileBorders(destination, background) : FillBorders(destination, colour);
    destination->SetLogicalOrigin(origin);
    destination->SetActiveArea(area);
    return result;
}

long CImFlip::FitIntoWorkImage(CImage* destination, CImage* source, CImVector colour, const C22Matrix* matrix,
                               CImage* background)
{
    CiRect fitted;
    FitRectForMatrix(fitted, destination->ActiveArea(), source->ActiveArea(), matrix);
    const C2iVector origin = work->LogicalOrigin();
    const CiRect area = work->ActiveArea();
    fitted.CenterV(area);
    fitted.CenterH(area);
    work->SetActiveArea(fitted);
    long result = work->Resample(source, CImage::kBilinear) ? 0L : long(kUlvraErrOutOfMemory);
    if (!result)
        result = background ? TileBorders(work, background) : FillBorders(work, colour);
    work->SetLogicalOrigin(origin);
    work->SetActiveArea(area);
    return result;
}

long CImFlip::RotateInto(CImage* destination, CImage* source, long angle, bool exact)
{
    if (!destination || !source || destination == source || (angle != 90 && angle != 180 && angle != 270))
        return kUlvraErrInvalidParameter;
    if (!destination->ActiveArea().NotEmpty() || !source->ActiveArea().NotEmpty())
        return 0;
    CImNavigator to(destination, nullptr, 1, 0, nullptr);
    if (!to.IsValid())
        return kUlvraErrOutOfMemory;
    CImNavigator from(source, nullptr, 0, 0, nullptr);
    if (!from.IsValid())
        return kUlvraErrOutOfMemory;
    const CImRowView d = to.View(), s = from.View();
    const long w = long(d.width), h = long(d.height);
    const long sw = long(s.width), sh = long(s.height);
    long ox = 0, oy = 0;
    if (!exact) {
        const long neededWidth = angle == 180 ? w : h;
        const long neededHeight = angle == 180 ? h : w;
        ox = (sw - neededWidth) >> 1;
        oy = (sh - neededHeight) >> 1;
    }
    for (long row = 0; row < h; ++row) {
        uint32_t* out = d.Words(static_cast<unsigned long>(row));
        for (long column = 0; column < w; ++column) {
            long x = 0, y = 0;
            switch (angle) {
            case 90:
                x = row;
                y = w - 1 - column;
                break;
            case 180:
                x = w - 1 - column;
                y = h - 1 - row;
                break;
            default:
                x = h - 1 - row;
                y = column;
                break;
            }
            x += ox;
            y += oy;
            if (x < 0 || y < 0 || x >= sw || y >= sh)
                continue;
            out[column] = s.Words(static_cast<unsigned long>(y))[x];
        }
    }
    return 0;
}

long CImFlip::MirrorRows(CImage* image)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    return image->FlipH(1) ? 0L : long(kUlvraErrOutOfMemory);
}

long CImFlip::CreateTransformed(CImage*& out, CImage* source, const C22Matrix* matrix)
{
    out = nullptr;
    if (!source)
        return kUlvraErrInvalidParameter;
    const EOrientation orientation = OrientationOf(matrix);
    const CiRect& picture = source->ActiveArea();
    const unsigned long pw = static_cast<unsigned long>(picture.Width());
    const unsigned long ph = static_cast<unsigned long>(picture.Height());
    // A matrix off the table keeps the rule of its first entry.
    const bool exchanged =
        IsQuarterTurn(orientation) || (orientation == kOther && matrix && RoundToInt(matrix->m00) == 0);
    std::unique_ptr<CImage> made(NewScratchImage(exchanged ? ph : pw, exchanged ? pw : ph));
    if (!made)
        return kUlvraErrOutOfMemory;

    long result = 0;
    switch (orientation) {
    case kIdentity:
    case kMirror:
        made->SetLogicalOrigin(source->LogicalActiveOrigin());
        result = made->CopyIVs(source) ? 0L : long(kUlvraErrOutOfMemory);
        made->ResetLogicalOrigin();
        break;
    case kOther: break;
    default: result = RotateInto(made.get(), source, TurnAngle(orientation), false); break;
    }
    if (!result && orientation != kOther && EndsMirrored(orientation))
        result = MirrorRows(made.get());
    if (result)
        return result;
    out = made.release();
    return 0;
}
