// The lower resolutions of a tiled grid: level 1 is half the size of the
// full-size grid (rounded up), each further level half the one above, down to
// the first level that fits in one tile. Touching an area of the full-size
// grid rebuilds the part of every level made from it.
#pragma once

#include "CTiSpoolGrid.h"

class CMrSpoolGrid : public CBaseObject {
public:
    CMrSpoolGrid(CTiSpoolGrid* object, const CSgCreation& creation, const C2iVector& tileSize);
    CMrSpoolGrid(const CMrSpoolGrid&) = delete;
    CMrSpoolGrid& operator=(const CMrSpoolGrid&) = delete;
    ~CMrSpoolGrid() override;

    bool IsValid() const { return valid; }
    // Levels below the full size; Level(1) is the first of them.
    unsigned long LevelCount() const { return static_cast<unsigned long>(levels.size()); }
    CSpoolGrid* Level(unsigned long k) const { return k >= 1 && k <= levels.size() ? levels[k - 1] : nullptr; }

    // Rebuilds every level from the area (full-size coordinates) down.
    virtual bool Touch(const CiRect& area);

protected:
    // One 2 x 2 reduction from larger into smaller over smaller's active
    // area, both taken in their logical coordinates.
    virtual bool ReduceLevel(CSpoolGrid* smaller, CSpoolGrid* larger) = 0;

private:
    CTiSpoolGrid* object;
    std::vector<CSpoolGrid*> levels;
    bool valid = false;
};

template <typename T>
class CMrSpoolGridT : public CMrSpoolGrid {
public:
    CMrSpoolGridT(CTiSpoolGrid* object, const CSgCreation& creation, const C2iVector& tileSize)
        : CMrSpoolGrid(object, creation, tileSize)
    {
    }
    // Each pixel of the smaller grid's active area from the 2 x 2 block of
    // the larger at twice its logical coordinates; a block that runs past the
    // larger grid's edge repeats its last row or column.
    static bool Reduce(CSpoolGrid* smaller, CSpoolGrid* larger);

protected:
    bool ReduceLevel(CSpoolGrid* smaller, CSpoolGrid* larger) override { return Reduce(smaller, larger); }
};

// Per channel: the four values are averaged and rounded down, so carries
// never run from one channel into the next.
template <>
bool CMrSpoolGridT<CImVector>::Reduce(CSpoolGrid* smaller, CSpoolGrid* larger);
