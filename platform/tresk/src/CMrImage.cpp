#include "tresk/CMrImage.h"

#include <algorithm>
#include <cstring>

bool CTiImage::CopyIVsTo(CSpoolGrid* dest, long)
{
    if (!dest || !IsValid())
        return false;
    CiRect overlap = CiRect::Intersection(LogicalActiveArea(), dest->LogicalActiveArea());
    if (overlap.Empty())
        return true;
    CHolder hold(dest, 1);
    if (!hold.IsHeld())
        return false;
    for (unsigned long i = 0; i < TileCount(); ++i) {
        CSpoolGrid* tile = PreparedTile(i);
        if (tile->ActiveArea().Empty() || CiRect::Intersection(tile->LogicalActiveArea(), overlap).Empty())
            continue;
        if (!CSpoolGridT<CImVector>::CopyOverlapFrom(dest, tile))
            return false;
    }
    return true;
}

CMrImage::CMrImage(const CSgCreation& creation, unsigned long tileSize, CTileFactory factory)
    : CTiImage(creation, C2iVector(int32_t(tileSize), int32_t(tileSize)), factory)
{
    if (!CTiImage::IsValid())
        return;
    levels = new CMrSpoolGridT<CImVector>(this, creation, TileSize());
}

CMrImage::~CMrImage()
{
    delete levels;
    levels = nullptr;
}

bool CMrImage::Touch(const CiRect& area) { return levels && levels->Touch(area); }

bool CMrImage::ResampleIVsTo(CSpoolGrid* dest)
{
    if (!dest || !IsValid())
        return false;
    CiRect to = dest->ActiveArea();
    if (to.Empty())
        return true;
    const long w = to.right - to.left, h = to.bottom - to.top;
    // The smallest level that still has at least the destination's size.
    unsigned long k = 0;
    while (k < levels->LevelCount()) {
        CSpoolGrid* next = levels->Level(k + 1);
        if (long(next->UnitsPerRow()) < w || long(next->TotalRows()) < h)
            break;
        ++k;
    }
    CSgNavigator out(dest, &to, 1);
    if (!out.IsValid())
        return false;
    const long sw = k ? long(levels->Level(k)->UnitsPerRow()) : long(Width());
    const long sh = k ? long(levels->Level(k)->TotalRows()) : long(Height());
    // One source grid at a time (the level, or each tile of the full size),
    // each held once.
    auto sample = [&](CSpoolGrid* grid, C2iVector at) {
        CiRect all = grid->TotalArea();
        CSgNavigator in(grid, &all);
        if (!in.IsValid())
            return false;
        const long gw = long(grid->UnitsPerRow()), gh = long(grid->TotalRows());
        for (long y = 0; y < h; ++y) {
            long sy = std::min(sh - 1, (2 * y + 1) * sh / (2 * h)) - at.y;
            if (sy < 0 || sy >= gh)
                continue;
            auto* src = reinterpret_cast<const uint32_t*>(in.B_() + sy * in.R_());
            auto* dst = reinterpret_cast<uint32_t*>(out.B_() + y * out.R_());
            for (long x = 0; x < w; ++x) {
                long sx = std::min(sw - 1, (2 * x + 1) * sw / (2 * w)) - at.x;
                if (sx >= 0 && sx < gw)
                    dst[x] = src[sx];
            }
        }
        return true;
    };
    if (k)
        return sample(levels->Level(k), C2iVector(0, 0));
    for (unsigned long i = 0; i < TileCount(); ++i) {
        if (!sample(PreparedTile(i), TileOffset(i)))
            return false;
    }
    return true;
}
