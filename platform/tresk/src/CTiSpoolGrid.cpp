#include "tresk/CTiSpoolGrid.h"

#include <foundation/CImVector.h>
#include <foundation/CSpoolSys.h>

#include <cstring>

namespace {
// More tiles than this is no picture any reader delivers.
constexpr unsigned long long kMaxTiles = 1ull << 24;
}

template <>
CSpoolGrid* CSpoolGridT<CImVector>::NewTile(const CSgCreation& creation, unsigned long width, unsigned long height)
{
    CSgCreation tile(creation.System(), sizeof(uint32_t), width, height);
    CSuParms parms(0, CResRef(), CSmRef(), &CSpoolMem::StorageP, &CSpoolSys::SSCFProc, CSuParms::kDefaultPriority);
    auto* grid = new CSpoolGridT<CImVector>(tile, parms);
    if (grid && !grid->IsValid()) {
        delete grid;
        return nullptr;
    }
    return grid;
}

template <>
bool CSpoolGridT<CImVector>::CopyOverlapFrom(CSpoolGrid* tile, CSpoolGrid* source)
{
    if (!tile || !source)
        return false;
    CiRect to, from;
    if (!CSpoolGrid::SetupAreas(to, *tile, from, *source))
        return true;
    // Two whole grids of one shape at one place: one block copy.
    bool whole = tile->ActiveArea() == tile->TotalArea() && source->ActiveArea() == source->TotalArea() &&
                 tile->LogicalOrigin() == source->LogicalOrigin() && tile->TotalRows() == source->TotalRows() &&
                 tile->UnitsPerRow() == source->UnitsPerRow() && tile->BytesPerRow() == source->BytesPerRow();
    if (whole) {
        unsigned long copied = 0;
        return tile->Copy(*source, &copied) && copied == tile->Size();
    }
    CSgNavigator out(tile, &to, 1);
    CSgNavigator in(source, &from);
    if (!out.IsValid() || !in.IsValid())
        return false;
    unsigned long bytes = (unsigned long)(to.right - to.left) * sizeof(uint32_t);
    for (unsigned long y = 0, rows = (unsigned long)(to.bottom - to.top); y < rows; ++y)
        std::memcpy(out.B_() + y * out.R_(), in.B_() + y * in.R_(), bytes);
    return true;
}

CTiSpoolGrid::CTiSpoolGrid(const CSgCreation& creation, const C2iVector& size, CTileFactory factory)
    : system(creation.System()), width(creation.UnitsPerRow()), height(creation.TotalRows()), tileSize(size)
{
    active = TotalArea();
    if (!factory || !system || width == 0 || height == 0 || size.x <= 0 || size.y <= 0)
        return;
    unsigned long tw = (unsigned long)size.x, th = (unsigned long)size.y;
    across = (width + tw - 1) / tw;
    down = (height + th - 1) / th;
    if ((unsigned long long)across * down > kMaxTiles)
        return;
    tiles.reserve(across * down);
    for (unsigned long ty = 0; ty < down; ++ty) {
        for (unsigned long tx = 0; tx < across; ++tx) {
            unsigned long w = tx + 1 < across ? tw : width - tx * tw;
            unsigned long h = ty + 1 < down ? th : height - ty * th;
            CSpoolGrid* tile = factory(creation, w, h);
            if (!tile)
                return;
            tiles.push_back(tile);
        }
    }
    valid = true;
}

CTiSpoolGrid::~CTiSpoolGrid()
{
    for (CSpoolGrid* tile : tiles)
        delete tile;
    tiles.clear();
    valid = false;
}

C2iVector CTiSpoolGrid::TileOffset(unsigned long i) const
{
    if (across == 0)
        return C2iVector(0, 0);
    return C2iVector(int32_t((i % across) * (unsigned long)tileSize.x), int32_t((i / across) * (unsigned long)tileSize.y));
}

CSpoolGrid* CTiSpoolGrid::PreparedTile(unsigned long i)
{
    if (i >= tiles.size())
        return nullptr;
    CSpoolGrid* tile = tiles[i];
    C2iVector at = TileOffset(i);
    tile->SetLogicalOrigin(C2iVector(origin.x + at.x, origin.y + at.y));
    tile->SetActiveArea(Moved(active, C2iVector(-at.x, -at.y)));
    return tile;
}

bool CTiSpoolGrid::SetActiveArea(const CiRect& r)
{
    active = CiRect(r.top > 0 ? r.top : 0, r.left > 0 ? r.left : 0, r.bottom < long(height) ? r.bottom : long(height),
                    r.right < long(width) ? r.right : long(width));
    return active.NotEmpty();
}

bool CTiSpoolGrid::Touch(const CiRect&) { return true; }

template <>
bool CTiSpoolGridT<CImVector>::CopyIVsFrom(CSpoolGrid* source, unsigned char touch)
{
    if (!source || !IsValid())
        return false;
    CiRect overlap = CiRect::Intersection(LogicalActiveArea(), source->LogicalActiveArea());
    if (overlap.Empty())
        return true;
    CHolder hold(source);
    if (!hold.IsHeld())
        return false;
    for (unsigned long i = 0; i < TileCount(); ++i) {
        CSpoolGrid* tile = PreparedTile(i);
        if (tile->ActiveArea().Empty() || CiRect::Intersection(tile->LogicalActiveArea(), overlap).Empty())
            continue;
        if (!CSpoolGridT<CImVector>::CopyOverlapFrom(tile, source))
            return false;
    }
    if (!touch)
        return true;
    return Touch(Moved(overlap, C2iVector(-LogicalOrigin().x, -LogicalOrigin().y)));
}
