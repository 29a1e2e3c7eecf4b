// Crop, mirrors, the transpose and quarter turns, and gamma correction.
#include "CImGamma.h"
#include "CImGeometry.h"
#include "CImage.h"

#include "foundation/CAppl.h"
#include "foundation/CSpoolSys.h"

#include <cstring>
#include <memory>

unsigned char CImage::gtable[256] = {};
float CImage::gcurrent = 1.0f;

unsigned char CImage::Crop()
{
    const CiRect a = ActiveArea();
    if (a.top >= a.bottom || a.left >= a.right)
        return Resize(0, 0, 0, 0, 0);
    const unsigned long w = UnitsPerRow();
    const unsigned long ah = static_cast<unsigned long>(a.bottom - a.top);
    const unsigned long aw = static_cast<unsigned long>(a.right - a.left);
    if (a.top == 0 && a.left == 0 && ah == TotalRows() && aw == w)
        return 1;

    if (a.left == 0 && aw == w) {
        if (a.top == 0) {
            ResetActiveArea();
            return Resize(w, ah, BytesPerRow(), 1, 0);
        }
        CHolder hold(this, 1, 0, nullptr, 1);
        if (!hold.IsHeld())
            return 0;
        SetLogicalOrigin(C2iVector(LogicalOrigin().x, LogicalOrigin().y + a.top));
        std::memmove(Get(), Get() + static_cast<unsigned long>(a.top) * BytesPerRow(), ah * BytesPerRow());
        ResetActiveArea();
        return Resize(w, ah, BytesPerRow(), 1, 0);
    }

    {
        CImNavigator nav(this, nullptr, 1, 0, nullptr);
        if (!nav.IsValid())
            return 0;
        CImGeometry::PackRows(Get(), nav.View());
    }
    SetLogicalOrigin(C2iVector(LogicalOrigin().x + a.left, LogicalOrigin().y + a.top));
    ResetActiveArea();
    // A failed resize leaves the packed rows at the start of the old
    // geometry, with the origin already moved.
    return Resize(aw, ah, aw * 4, 1, 0);
}

unsigned char CImage::FlipDiagonal()
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
    if (!env)
        return 0;
    const unsigned long w = UnitsPerRow(), h = TotalRows();
    std::unique_ptr<CImage> temp(new CImage(CImCreation(env, w, h), CImParms()));
    if (!temp->IsValid())
        return 0;

    const CiRect saved = ActiveArea();
    ResetActiveArea();
    temp->SetLogicalOrigin(LogicalOrigin());
    if (!temp->CopyIVs(this)) {
        SetActiveArea(saved);
        return 0;
    }
    // The hold outlives the cursors so that nothing can purge the image
    // between the transpose and the new geometry.
    CHolder hold(this, 1, 0, nullptr, 1);
    if (!hold.IsHeld()) {
        SetActiveArea(saved);
        return 0;
    }
    {
        const CiRect whole = TotalArea();
        CImNavigator s(temp.get(), &whole, 0, 0, nullptr);
        if (!s.IsValid()) {
            SetActiveArea(saved);
            return 0;
        }
        CImGeometry::Transpose(s.View(), reinterpret_cast<uint32_t*>(Get()));
    }
    return CSpoolGrid::Resize(4, h, w, h * 4, 1, 0);
}

unsigned char CImage::RotateCW()
{
    if (!FlipDiagonal())
        return 0;
    return FlipH(0);
}

unsigned char CImage::RotateCCW()
{
    if (!FlipDiagonal())
        return 0;
    return FlipV(0);
}

template <class Op>
unsigned char CImage::Mirror_(unsigned char areaOnly, Op op, CiRect (*moved)(const CiRect&, long, long))
{
    const CiRect saved = ActiveArea();
    if (!areaOnly)
        ResetActiveArea();
    {
        CImNavigator nav(this, nullptr, 1, 0, nullptr);
        if (!nav.IsValid()) {
            SetActiveArea(saved);
            return 0;
        }
        op(nav.View());
    }
    SetActiveArea(areaOnly ? saved : moved(saved, long(UnitsPerRow()), long(TotalRows())));
    return 1;
}

unsigned char CImage::FlipH(unsigned char areaOnly)
{
    return Mirror_(areaOnly, CImGeometry::FlipH,
        [](const CiRect& a, long w, long) { return CiRect(a.top, w - a.right, a.bottom, w - a.left); });
}

unsigned char CImage::FlipV(unsigned char areaOnly)
{
    return Mirror_(areaOnly, CImGeometry::FlipV,
        [](const CiRect& a, long, long h) { return CiRect(h - a.bottom, a.left, h - a.top, a.right); });
}

unsigned char CImage::Rotate180(unsigned char areaOnly)
{
    return Mirror_(areaOnly, CImGeometry::Rotate180,
        [](const CiRect& a, long w, long h) { return CiRect(h - a.bottom, w - a.right, h - a.top, w - a.left); });
}

void CImage::ComputeGamma(float gamma)
{
    if (gamma == gcurrent)
        return;
    CImGamma::ComputeTable(gamma, gtable);
    gcurrent = gamma;
}

unsigned char CImage::GammaCorrect(float gamma)
{
    if (gamma == 1.0f)
        return 1;
    ComputeGamma(gamma);
    return OnActive_([](const CImRowView& d) { CImGamma::Apply(gtable, d); });
}

void CImage::GammaCorrect(float gamma, CImVector& pixel)
{
    if (gamma == 1.0f)
        return;
    ComputeGamma(gamma);
    pixel = CImGamma::Apply(gtable, pixel.Get());
}
