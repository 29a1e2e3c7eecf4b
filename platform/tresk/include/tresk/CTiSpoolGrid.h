// A large two-dimensional array cut into tiles, each a spool grid of its own,
// so that only the tiles in use need memory. Like a plain grid it has a
// logical origin and an active area that copies work on.
#pragma once

#include <foundation/CSpoolGrid.h>

#include <vector>

// Makes one tile of the given size in the creation's spool system; null when
// memory fails.
using CTileFactory = CSpoolGrid* (*)(const CSgCreation& creation, unsigned long width, unsigned long height);

// The typed grid that tiles and resolution levels are made of.
template <typename T>
class CSpoolGridT : public CSpoolGrid {
public:
    explicit CSpoolGridT(const CSgCreation& creation) : CSpoolGrid(creation) {}
    CSpoolGridT(const CSgCreation& creation, const CSuParms& parms) : CSpoolGrid(creation, parms) {}

    // A spooled grid of T, subscribed so that it can be written out under
    // memory pressure.
    static CSpoolGrid* NewTile(const CSgCreation& creation, unsigned long width, unsigned long height);
    // Copies the overlap of the two grids' logical active areas from source
    // into tile; true when there is none.
    static bool CopyOverlapFrom(CSpoolGrid* tile, CSpoolGrid* source);
};

class CTiSpoolGrid : public CBaseObject {
public:
    // The creation gives the spool system and the whole size; the tiles are
    // tileSize.x by tileSize.y, the last ones cut to the size.
    CTiSpoolGrid(const CSgCreation& creation, const C2iVector& tileSize, CTileFactory factory);
    CTiSpoolGrid(const CTiSpoolGrid&) = delete;
    CTiSpoolGrid& operator=(const CTiSpoolGrid&) = delete;
    ~CTiSpoolGrid() override;

    bool IsValid() const { return valid; }
    CSpoolSys* System() const { return system; }
    unsigned long Width() const { return width; }
    unsigned long Height() const { return height; }
    const C2iVector& TileSize() const { return tileSize; }
    unsigned long TilesAcross() const { return across; }
    unsigned long TilesDown() const { return down; }
    unsigned long TileCount() const { return static_cast<unsigned long>(tiles.size()); }
    // Tile i in row order, with its logical origin and active area set to
    // its share of this grid's.
    CSpoolGrid* PreparedTile(unsigned long i);
    // Where tile i lies in this grid's own coordinates.
    C2iVector TileOffset(unsigned long i) const;

    CiRect TotalArea() const { return CiRect(0, 0, long(height), long(width)); }
    CiRect LogicalTotalArea() const { return Moved(TotalArea(), origin); }
    const CiRect& ActiveArea() const { return active; }
    CiRect LogicalActiveArea() const { return Moved(active, origin); }
    const C2iVector& LogicalOrigin() const { return origin; }
    void SetLogicalOrigin(const C2iVector& p) { origin = p; }
    // Clipped to the grid; false when the result is empty.
    bool SetActiveArea(const CiRect& r);
    bool ResetActiveArea() { return SetActiveArea(TotalArea()); }

    // Marks an area (own coordinates) changed; lower resolutions, when there
    // are any, are brought up to date.
    virtual bool Touch(const CiRect& area);

    static CiRect Moved(const CiRect& r, const C2iVector& by)
    {
        return CiRect(r.top + by.y, r.left + by.x, r.bottom + by.y, r.right + by.x);
    }

private:
    CSpoolSys* system = nullptr;
    unsigned long width = 0;
    unsigned long height = 0;
    C2iVector tileSize;
    unsigned long across = 0;
    unsigned long down = 0;
    std::vector<CSpoolGrid*> tiles;
    C2iVector origin;
    CiRect active;
    bool valid = false;
};

template <typename T>
class CTiSpoolGridT : public CTiSpoolGrid {
public:
    CTiSpoolGridT(const CSgCreation& creation, const C2iVector& tileSize, CTileFactory factory)
        : CTiSpoolGrid(creation, tileSize, factory)
    {
    }
    // Copies the overlap of this grid's active area and the source's area
    // into the tiles; with touch the copied area is marked changed.
    bool CopyIVsFrom(CSpoolGrid* source, unsigned char touch);
};

// Defined for 32-bit pixels.
class CImVector;
template <>
CSpoolGrid* CSpoolGridT<CImVector>::NewTile(const CSgCreation& creation, unsigned long width, unsigned long height);
template <>
bool CSpoolGridT<CImVector>::CopyOverlapFrom(CSpoolGrid* tile, CSpoolGrid* source);
template <>
bool CTiSpoolGridT<CImVector>::CopyIVsFrom(CSpoolGrid* source, unsigned char touch);
