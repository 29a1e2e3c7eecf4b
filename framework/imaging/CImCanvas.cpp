#include "CImCanvas.h"

#include "foundation/UlvraSys.h"

const char* const kCImCanvasResType = "imca";

CImCanvas::CImCanvas(
    const CiRect& destination, unsigned char visible, EStyle style, const CImVector* background, long priority)
    : CCanvas(destination, visible, style, background, priority)
{
}

CImCanvas::~CImCanvas() { ResetImage(autoDestroy); }

bool CImCanvas::IsValid() const { return CCanvas::IsValid() && (!image || image->IsValid()); }

long CImCanvas::SetImAutoDestroy(unsigned char on)
{
    autoDestroy = on;
    return 0;
}

void CImCanvas::ResetImage(unsigned char destroy)
{
    if (!image)
        return;
    if (destroy)
        delete image;
    shared = 0;
    image = nullptr;
}

long CImCanvas::SetImage(CImage* newImage, unsigned char sharedRes, unsigned char destroyOld, unsigned char repaintNow)
{
    if (newImage == image)
        return 0;
    ResetImage(destroyOld);
    image = newImage;
    shared = sharedRes;
    if (repaintNow)
        return Repaint(nullptr) ? 0 : 1;
    Invalidate(nullptr);
    return 0;
}

CiRect CImCanvas::Placed(const C2iVector& at) const
{
    // The image's own logical origin plays no part: Repaint draws the whole
    // image at the canvas's image origin, so that is what moves.
    CiRect r = image->TotalArea();
    r.Offset(at);
    return r;
}

long CImCanvas::SetImLogicalOrigin(const C2iVector& o, unsigned char repaintNow)
{
    if (!image) {
        origin = o;
        return 0;
    }
    const CiRect before = Placed(origin);
    const CiRect after = Placed(o);
    const bool apart = CiRect::Intersection(before, after).Empty();
    const CiRect both = CiRect::Union(before, after);
    origin = o;
    if (repaintNow) {
        if (apart) {
            const bool first = Repaint(&before);
            const bool second = Repaint(&after);
            return first && second ? 0 : 1;
        }
        return Repaint(&both) ? 0 : 1;
    }
    if (apart) {
        Invalidate(&before);
        Invalidate(&after);
    } else {
        Invalidate(&both);
    }
    return 0;
}

bool CImCanvas::Repaint(const CiRect* area)
{
    if (!image)
        return Erase(area);
    CImStSaver saver(image, origin, 1);
    const CiRect t = area ? CiRect::Intersection(*area, Local()) : Local();
    const CiRect q = CiRect::Intersection(t, image->LogicalTotalArea());
    CiRect p = q;
    p.Offset(-origin.x, -origin.y);
    if (!image->Blit(DrawingDest(), p, q))
        return false;
    CiRect uncovered[4];
    const int n = CiRect::Difference(t, q, uncovered);
    for (int i = 0; i < n; ++i)
        Erase(&uncovered[i]);
    return true;
}

long CImCanvas::RasterizeOnto(CImage* target)
{
    if (!target)
        return 0;
    CImStSaver saver(image, origin, 1);
    const CImVector c = BkColor();
    const CiRect t = target->LogicalActiveArea();
    const CiRect r = image ? CiRect::Intersection(t, image->LogicalTotalArea()) : CiRect();
    if (r.Empty())
        return target->SetIVs(c.Get()) ? 0 : UlvraError_(target->SmResult());
    if (!target->CopyIVs(image))
        return UlvraError_(target->SmResult());
    const CiRect active = target->ActiveArea();
    const C2iVector at = target->LogicalOrigin();
    CiRect rest[4];
    const int n = CiRect::Difference(t, r, rest);
    long result = 0;
    for (int i = 0; i < n && result == 0; ++i) {
        CiRect d = rest[i];
        d.Offset(-at.x, -at.y);
        target->SetActiveArea(d);
        if (!target->SetIVs(c.Get()))
            result = UlvraError_(target->SmResult());
    }
    target->SetActiveArea(active);
    return result;
}
