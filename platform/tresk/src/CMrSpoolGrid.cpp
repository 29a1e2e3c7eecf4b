#include "tresk/CMrSpoolGrid.h"

#include <foundation/CImVector.h>
#include <foundation/CSpoolSys.h>

#include <algorithm>
#include <memory>

namespace {

long Half(long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
long HalfUp(long v) { return Half(v + 1); }

CiRect Halved(const CiRect& r) { return CiRect(Half(r.top), Half(r.left), HalfUp(r.bottom), HalfUp(r.right)); }

uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
        out |= (sum >> 2) << shift;
    }
    return out;
}

// Rows of full-size pixels gathered for one strip of level 1, so that a 2 x 2
// block never has to be read across tiles.
constexpr long kStripRows = 64;

}  // namespace

template <>
bool CMrSpoolGridT<CImVector>::Reduce(CSpoolGrid* smaller, CSpoolGrid* larger)
{
    if (!smaller || !larger)
        return false;
    CiRect area = smaller->ActiveArea();
    if (area.Empty())
        return true;
    CiRect whole = larger->TotalArea();
    if (whole.Empty())
        return false;
    CSgNavigator out(smaller, &area, 1);
    CSgNavigator in(larger, &whole);
    if (!out.IsValid() || !in.IsValid())
        return false;
    const long lw = whole.right, lh = whole.bottom;
    const C2iVector so = smaller->LogicalOrigin(), lo = larger->LogicalOrigin();
    auto clampX = [&](long x) { return std::clamp(x, 0l, lw - 1); };
    auto clampY = [&](long y) { return std::clamp(y, 0l, lh - 1); };
    for (long y = area.top; y < area.bottom; ++y) {
        long ly = 2 * (y + so.y) - lo.y;
        auto* row0 = reinterpret_cast<const uint32_t*>(in.B_() + clampY(ly) * in.R_());
        auto* row1 = reinterpret_cast<const uint32_t*>(in.B_() + clampY(ly + 1) * in.R_());
        auto* dst = reinterpret_cast<uint32_t*>(out.B_() + (y - area.top) * out.R_());
        for (long x = area.left; x < area.right; ++x) {
            long lx = 2 * (x + so.x) - lo.x;
            long x0 = clampX(lx), x1 = clampX(lx + 1);
            dst[x - area.left] = Average4(row0[x0], row0[x1], row1[x0], row1[x1]);
        }
    }
    return true;
}

CMrSpoolGrid::CMrSpoolGrid(CTiSpoolGrid* object, const CSgCreation& creation, const C2iVector& tileSize)
    : object(object)
{
    if (!object || !object->IsValid() || tileSize.x <= 0 || tileSize.y <= 0)
        return;
    unsigned long w = object->Width(), h = object->Height();
    CSuParms parms(0, CResRef(), CSmRef(), &CSpoolMem::StorageP, &CSpoolSys::SSCFProc, CSuParms::kDefaultPriority);
    while (w > (unsigned long)tileSize.x || h > (unsigned long)tileSize.y) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        auto* level = new CSpoolGrid(CSgCreation(creation.System(), creation.BytesPerUnit(), w, h), parms);
        if (!level)
            return;
        if (!level->IsValid()) {
            delete level;
            return;
        }
        levels.push_back(level);
    }
    valid = true;
}

CMrSpoolGrid::~CMrSpoolGrid()
{
    for (CSpoolGrid* level : levels)
        delete level;
    levels.clear();
    valid = false;
}

bool CMrSpoolGrid::Touch(const CiRect& area)
{
    if (!valid)
        return false;
    CiRect changed = CiRect::Intersection(area, object->TotalArea());
    if (changed.Empty() || levels.empty())
        return true;

    // Level 1, strip by strip: the full-size pixels of a strip are gathered
    // into one grid first, then halved.
    CiRect first = Halved(changed);
    CSpoolGrid* level1 = levels[0];
    level1->ResetLogicalOrigin();
    C2iVector savedOrigin = object->LogicalOrigin();
    CiRect savedActive = object->ActiveArea();
    object->SetLogicalOrigin(C2iVector(0, 0));
    object->ResetActiveArea();
    bool ok = true;
    for (long top = first.top; ok && top < first.bottom; top += kStripRows) {
        long bottom = std::min(long(first.bottom), top + kStripRows);
        CiRect part = CiRect::Intersection(
            CiRect(2 * top, 2 * first.left, 2 * bottom, 2 * first.right), object->TotalArea());
        CSgCreation gather(object->System(), level1->BytesPerUnit(), (unsigned long)(part.right - part.left),
                           (unsigned long)(part.bottom - part.top));
        std::unique_ptr<CSpoolGrid> strip(new CSpoolGrid(gather));
        if (!strip || !strip->IsValid()) {
            ok = false;
            break;
        }
        strip->SetLogicalOrigin(C2iVector(part.left, part.top));
        for (unsigned long i = 0; ok && i < object->TileCount(); ++i) {
            CSpoolGrid* tile = object->PreparedTile(i);
            if (!CiRect::Intersection(tile->LogicalActiveArea(), strip->LogicalTotalArea()).Empty())
                ok = CSpoolGridT<CImVector>::CopyOverlapFrom(strip.get(), tile);
        }
        level1->SetActiveArea(CiRect(top, first.left, bottom, first.right));
        ok = ok && ReduceLevel(level1, strip.get());
    }
    object->SetLogicalOrigin(savedOrigin);
    object->SetActiveArea(savedActive);
    level1->ResetActiveArea();

    CiRect r = first;
    for (size_t k = 1; ok && k < levels.size(); ++k) {
        r = Halved(r);
        levels[k]->ResetLogicalOrigin();
        levels[k]->SetActiveArea(r);
        ok = ReduceLevel(levels[k], levels[k - 1]);
        levels[k]->ResetActiveArea();
    }
    return ok;
}
