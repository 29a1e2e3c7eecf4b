// Spoolable two-dimensional arrays: rows of fixed-size units. A grid sits in
// a shared coordinate space at its logical origin, and operations work on its
// active area, which is always clipped to the grid. Images are grids of
// 4-byte pixels and follow these rules.
#pragma once

#include "CHolder.h"
#include "CSubscriber.h"
#include "CVector.h"
#include "CiRect.h"

class CSgCreation : public CSuCreation {
public:
    // bytesPerRow 0 means packed rows.
    CSgCreation(CSpoolSys* system, unsigned long bytesPerUnit, unsigned long unitsPerRow, unsigned long totalRows,
                unsigned long bytesPerRow = 0)
        : CSuCreation(system, 0, 0), bytesPerUnit(bytesPerUnit), unitsPerRow(unitsPerRow), totalRows(totalRows),
          bytesPerRow(bytesPerRow)
    {
        UpdateSize();
    }
    CSgCreation(const CSgCreation&) = default;
    CSgCreation& operator=(const CSgCreation&) = default;
    ~CSgCreation() override = default;

    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    unsigned long UnitsPerRow() const { return unitsPerRow; }
    unsigned long TotalRows() const { return totalRows; }
    unsigned long BytesPerRow() const { return bytesPerRow; }
    void SetBytesPerUnit(unsigned long n)
    {
        bytesPerUnit = n;
        UpdateSize();
    }
    void SetUnitsPerRow(unsigned long n)
    {
        unitsPerRow = n;
        UpdateSize();
    }
    void SetTotalRows(unsigned long n)
    {
        totalRows = n;
        UpdateSize();
    }
    void SetBytesPerRow(unsigned long n)
    {
        bytesPerRow = n;
        UpdateSize();
    }

protected:
    void UpdateSize()
    {
        SetPrologue(0);
        SetSize(totalRows * (bytesPerRow ? bytesPerRow : unitsPerRow * bytesPerUnit));
    }

private:
    unsigned long bytesPerUnit;
    unsigned long unitsPerRow;
    unsigned long totalRows;
    unsigned long bytesPerRow;
};

class CSpoolGrid : public CSubscriber {
public:
    // Not subscribed, so never purged.
    explicit CSpoolGrid(const CSgCreation& creation);
    CSpoolGrid(const CSgCreation& creation, const CSuParms& parms);
    CSpoolGrid(const CSpoolGrid&);
    CSpoolGrid& operator=(const CSpoolGrid&);
    ~CSpoolGrid() override;

    // The new geometry with the whole grid active; the origin stays. With
    // keep, bytes keep their positions: rows are not laid out again.
    unsigned char Resize(unsigned long newBytesPerUnit, unsigned long newUnitsPerRow, unsigned long newTotalRows,
                         unsigned long newBytesPerRow, unsigned char keep, unsigned char noLoad);
    [[noreturn]] unsigned char Resize(unsigned long size, unsigned char keep, unsigned char noLoad);
    unsigned char Swap(CSpoolGrid& other);

    unsigned long TotalRows() const { return totalRows; }
    unsigned long UnitsPerRow() const { return unitsPerRow; }
    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    unsigned long BytesPerRow() const { return bytesPerRow; }
    unsigned long TotalBytes() const { return totalRows * bytesPerRow; }
    unsigned long TotalUnits() const { return totalRows * unitsPerRow; }

    CiRect TotalArea() const { return CiRect(0, 0, long(totalRows), long(unitsPerRow)); }
    CiRect LogicalTotalArea() const { return ActiveToLogical(TotalArea()); }
    const CiRect& ActiveArea() const { return active; }
    CiRect LogicalActiveArea() const { return ActiveToLogical(active); }
    const C2iVector& LogicalOrigin() const { return origin; }
    C2iVector LogicalActiveOrigin() const { return ActiveToLogical(active.TopLeft()); }

    C2iVector ActiveToLogical(const C2iVector& p) const;
    CiRect ActiveToLogical(const CiRect& r) const;
    C2iVector LogicalToActive(const C2iVector& p) const;
    CiRect LogicalToActive(const CiRect& r) const;

    void SetLogicalOrigin(const C2iVector& p) { origin = p; }
    void ResetLogicalOrigin() { origin = C2iVector(0, 0); }
    // Clips to the grid and stores the result even when it is empty; true
    // when it is not.
    unsigned char SetActiveArea(const CiRect& r);
    unsigned char SetLogicalActiveArea(const CiRect& r) { return SetActiveArea(LogicalToActive(r)); }
    unsigned char ResetActiveArea() { return SetActiveArea(TotalArea()); }

    // The overlap of the grids' logical active areas, each part in its own
    // grid's coordinates; 0, with the parts untouched, when they do not
    // overlap.
    static unsigned char SetupAreas(CiRect& a, const CSpoolGrid& g, CiRect& b, const CSpoolGrid& h);
    static unsigned char SetupAreas(CiRect& a, const CSpoolGrid& g, CiRect& b, const CSpoolGrid& h, CiRect& c,
                                    const CSpoolGrid& k);
    unsigned char SetupAreas(CiRect& a, CiRect& b, const CSpoolGrid& h) const { return SetupAreas(a, *this, b, h); }
    unsigned char SetupAreas(CiRect& a, CiRect& b, const CSpoolGrid& h, CiRect& c, const CSpoolGrid& k) const
    {
        return SetupAreas(a, *this, b, h, c, k);
    }

private:
    unsigned long bytesPerUnit;
    unsigned long unitsPerRow;
    unsigned long bytesPerRow;
    unsigned long totalRows;
    C2iVector origin;
    CiRect active;
};

// Sets a grid's origin, and with whole its whole area active, for the saver's
// life.
class CSgStSaver : public CBaseObject {
public:
    CSgStSaver(CSpoolGrid* grid, const C2iVector& origin, unsigned char whole);
    CSgStSaver(const CSgStSaver&) = default;
    CSgStSaver& operator=(const CSgStSaver&) = default;
    ~CSgStSaver() override;

    CSpoolGrid* SpoolGrid() const { return grid; }
    const C2iVector& LogicalOrigin() const { return savedOrigin; }
    const CiRect& ActiveArea() const { return savedArea; }

private:
    CSpoolGrid* grid;
    C2iVector savedOrigin;
    CiRect savedArea;
};

// Narrows a grid's active area to a logical area for the saver's life; an
// empty area leaves it as it is.
class CSgAcSaver : public CBaseObject {
public:
    CSgAcSaver(CSpoolGrid* grid, const CiRect& logicalArea);
    CSgAcSaver(const CSgAcSaver&) = default;
    CSgAcSaver& operator=(const CSgAcSaver&) = default;
    ~CSgAcSaver() override;

    CSpoolGrid* SpoolGrid() const { return grid; }
    const CiRect& ActiveArea() const { return savedArea; }

private:
    CSpoolGrid* grid;
    CiRect savedArea;
};

// A 2-D cursor that holds its grid. A null area means the active area at
// construction, in the grid's own coordinates.
class CSgNavigator : public CSmNavigator {
public:
    CSgNavigator(CSpoolGrid* grid, const CiRect* area = nullptr, unsigned char changed = 0, unsigned char write = 0,
                 CHolderErrorProc error = nullptr);
    CSpoolGrid* SpoolGrid() const { return static_cast<CSpoolGrid*>(SpoolMem()); }
};
