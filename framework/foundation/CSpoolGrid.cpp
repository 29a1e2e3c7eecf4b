/*
 * Lays rows of units over spooled memory and restricts work to an active area within them. An
 * origin shifts active coordinates to logical ones, so SetupAreas can intersect several grids in
 * the shared logical space and hand each its part in its own coordinates. The savers change a
 * grid's origin or area and put the old values back on destruction, so the grid must outlive them
 * and nested savers must end in reverse order. CSgNavigator passes the grid's geometry and a
 * clipped area to its base cursor.
 */
#include "CSpoolGrid.h"

#include "UlvraSys.h"

#include <algorithm>
#include <utility>

namespace {

// An explicit row size wins, so rows may carry padding; 0 means packed rows, for instance 3 bytes
// times 10 units = 30.
unsigned long RowBytes(unsigned long bytesPerRow, unsigned long bytesPerUnit, unsigned long unitsPerRow)
{
    return bytesPerRow ? bytesPerRow : bytesPerUnit * unitsPerRow;
}

// The larger top and left, the smaller bottom and right.
CiRect Intersect(const CiRect& a, const CiRect& b)
{
    return CiRect(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                  std::min(a.right, b.right));
}

}  // namespace

CSpoolGrid::CSpoolGrid(const CSgCreation& creation)
    : CSubscriber(creation), bytesPerUnit(creation.BytesPerUnit()), unitsPerRow(creation.UnitsPerRow()),
      bytesPerRow(RowBytes(creation.BytesPerRow(), creation.BytesPerUnit(), creation.UnitsPerRow())),
      totalRows(creation.TotalRows()), active(TotalArea())
{
}

CSpoolGrid::CSpoolGrid(const CSgCreation& creation, const CSuParms& parms)
    : CSubscriber(creation, parms), bytesPerUnit(creation.BytesPerUnit()), unitsPerRow(creation.UnitsPerRow()),
      bytesPerRow(RowBytes(creation.BytesPerRow(), creation.BytesPerUnit(), creation.UnitsPerRow())),
      totalRows(creation.TotalRows()), active(TotalArea())
{
}

CSpoolGrid::CSpoolGrid(const CSpoolGrid& other) : CSubscriber(other) {}

CSpoolGrid& CSpoolGrid::operator=(const CSpoolGrid&)
{
    Fatality_(__FILE__, __LINE__, "CSpoolMem: illegal operator=()");
}

CSpoolGrid::~CSpoolGrid() = default;

// Geometry changes only after the memory has been resized, so a refused size or a failed resize
// leaves the old geometry in force.
unsigned char CSpoolGrid::Resize(unsigned long newBytesPerUnit, unsigned long newUnitsPerRow,
                                 unsigned long newTotalRows, unsigned long newBytesPerRow, unsigned char keep,
                                 unsigned char noLoad)
{
    // In full width: a product that wraps would resize to a small block
    // while the geometry claims a large one.
    unsigned __int128 row = newBytesPerRow ? newBytesPerRow : (unsigned __int128)newBytesPerUnit * newUnitsPerRow;
    unsigned __int128 bytes = row * newTotalRows;
    if (bytes > ~0ul || newTotalRows > 0x7FFFFFFFul || newUnitsPerRow > 0x7FFFFFFFul) {
        SetSmResult(kUlvraErrInvalidSize);
        return 0;
    }
    if (!CSpoolMem::Resize(static_cast<unsigned long>(bytes), keep, noLoad))
        return 0;
    bytesPerUnit = newBytesPerUnit;
    unitsPerRow = newUnitsPerRow;
    totalRows = newTotalRows;
    bytesPerRow = static_cast<unsigned long>(row);
    // Comes after the new counts are stored, because SetActiveArea clips against them. The origin
    // is kept.
    SetActiveArea(TotalArea());
    return 1;
}

// Resizing by a bare byte count would leave rows and units out of step with the memory, so it is
// fatal.
unsigned char CSpoolGrid::Resize(unsigned long, unsigned char, unsigned char)
{
    Fatality_(__FILE__, __LINE__, "CSpoolGrid::Resize(): illegal call to overloaded method");
}

// The base goes first; if it refuses, neither grid's geometry has been exchanged.
unsigned char CSpoolGrid::Swap(CSpoolGrid& other)
{
    if (!CSubscriber::Swap(other))
        return 0;
    std::swap(bytesPerUnit, other.bytesPerUnit);
    std::swap(unitsPerRow, other.unitsPerRow);
    std::swap(bytesPerRow, other.bytesPerRow);
    std::swap(totalRows, other.totalRows);
    std::swap(origin, other.origin);
    std::swap(active, other.active);
    return 1;
}

// Adds the origin: with origin (10, 20), active (1, 2) is logical (11, 22). LogicalToActive undoes
// it.
C2iVector CSpoolGrid::ActiveToLogical(const C2iVector& p) const
{
    return C2iVector(vector_::Add(p.x, origin.x), vector_::Add(p.y, origin.y));
}

CiRect CSpoolGrid::ActiveToLogical(const CiRect& r) const
{
    return CiRect(vector_::Add(r.top, origin.y), vector_::Add(r.left, origin.x), vector_::Add(r.bottom, origin.y),
                  vector_::Add(r.right, origin.x));
}

C2iVector CSpoolGrid::LogicalToActive(const C2iVector& p) const
{
    return C2iVector(vector_::Sub(p.x, origin.x), vector_::Sub(p.y, origin.y));
}

CiRect CSpoolGrid::LogicalToActive(const CiRect& r) const
{
    return CiRect(vector_::Sub(r.top, origin.y), vector_::Sub(r.left, origin.x), vector_::Sub(r.bottom, origin.y),
                  vector_::Sub(r.right, origin.x));
}

// The clipped area is stored even when nothing is left and 0 is returned. On 10 rows of 8 units,
// (-2, 3, 20, 5) becomes (0, 3, 10, 5).
unsigned char CSpoolGrid::SetActiveArea(const CiRect& r)
{
    long top = r.top > 0 ? r.top : 0;
    long left = r.left > 0 ? r.left : 0;
    long bottom = std::min<long>(r.bottom, long(totalRows));
    long right = std::min<long>(r.right, long(unitsPerRow));
    active = CiRect(top, left, bottom, right);
    return top < bottom && left < right;
}

// Both results cover the same logical region. With horizontal spans 0..10 and 5..15 and origins 0
// and 5, the common 5..10 becomes 5..10 in a and 0..5 in b. Without overlap a and b stay
// untouched.
unsigned char CSpoolGrid::SetupAreas(CiRect& a, const CSpoolGrid& g, CiRect& b, const CSpoolGrid& h)
{
    CiRect common = Intersect(g.LogicalActiveArea(), h.LogicalActiveArea());
    if (common.Empty())
        return 0;
    a = g.LogicalToActive(common);
    b = h.LogicalToActive(common);
    return 1;
}

unsigned char CSpoolGrid::SetupAreas(CiRect& a, const CSpoolGrid& g, CiRect& b, const CSpoolGrid& h, CiRect& c,
                                     const CSpoolGrid& k)
{
    CiRect common = Intersect(Intersect(g.LogicalActiveArea(), h.LogicalActiveArea()), k.LogicalActiveArea());
    if (common.Empty())
        return 0;
    a = g.LogicalToActive(common);
    b = h.LogicalToActive(common);
    c = k.LogicalToActive(common);
    return 1;
}

// ---------------------------------------------------------------- savers

CSgStSaver::CSgStSaver(CSpoolGrid* grid, const C2iVector& newOrigin, unsigned char whole) : grid(grid)
{
    if (!grid)
        return;
    savedOrigin = grid->LogicalOrigin();
    savedArea = grid->ActiveArea();
    grid->SetLogicalOrigin(newOrigin);
    if (whole)
        grid->SetActiveArea(grid->TotalArea());
}

CSgStSaver::~CSgStSaver()
{
    if (!grid)
        return;
    grid->SetLogicalOrigin(savedOrigin);
    // SetActiveArea clips again, so if the grid shrank meanwhile the area still fits.
    grid->SetActiveArea(savedArea);
}

CSgAcSaver::CSgAcSaver(CSpoolGrid* grid, const CiRect& logicalArea) : grid(grid)
{
    if (!grid)
        return;
    savedArea = grid->ActiveArea();
    // An empty area means keep the current one.
    if (logicalArea.NotEmpty())
        grid->SetLogicalActiveArea(logicalArea);
}

CSgAcSaver::~CSgAcSaver()
{
    if (grid)
        grid->SetActiveArea(savedArea);
}

// ---------------------------------------------------------------- cursor

namespace {

// The cursor's area: the one given or the active area, and never more than
// the grid, whose memory is all the cursor may reach.
CiRect NavigatorArea(const CSpoolGrid* grid, const CiRect* area)
{
    if (!grid)
        return CiRect();
    CiRect r = Intersect(area ? *area : grid->ActiveArea(), grid->TotalArea());
    // An inverted intersection is flattened to zeros, so the cursor gets no negative extents.
    return r.Empty() ? CiRect(0, 0, 0, 0) : r;
}

// The temporary behind the pointer lives until the base constructor call ends, so the base must
// not keep the pointer.
const CiRect* Pass(const CiRect& r) { return &r; }

}  // namespace

CSgNavigator::CSgNavigator(CSpoolGrid* grid, const CiRect* area, unsigned char changed, unsigned char write,
                           CHolderErrorProc error)
    : CSmNavigator(grid, grid ? grid->BytesPerUnit() : 0, grid ? grid->UnitsPerRow() : 0,
                   Pass(NavigatorArea(grid, area)),
                   grid ? grid->BytesPerRow() : 0, changed, write, error)
{
}
