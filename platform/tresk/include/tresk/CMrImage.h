// A multi-resolution tiled image of 32-bit pixels: the full-size picture in
// square tiles, and its lower resolutions kept up to date by Touch.
#pragma once

#include "CMrSpoolGrid.h"

#include <foundation/CImVector.h>

class CTiImage : public CTiSpoolGridT<CImVector> {
public:
    CTiImage(const CSgCreation& creation, const C2iVector& tileSize, CTileFactory factory)
        : CTiSpoolGridT<CImVector>(creation, tileSize, factory ? factory : &CSpoolGridT<CImVector>::NewTile)
    {
    }

    // Copies this image's logical active area into dest at dest's logical
    // origin, within dest's active area. Mode 0 copies whole pixels.
    bool CopyIVsTo(CSpoolGrid* dest, long mode = 0);
};

class CMrImage : public CTiImage {
public:
    // The creation's units per row and rows are the size; tiles are
    // tileSize by tileSize.
    CMrImage(const CSgCreation& creation, unsigned long tileSize, CTileFactory factory = &NewTile);
    ~CMrImage() override;

    static CSpoolGrid* NewTile(const CSgCreation& creation, unsigned long width, unsigned long height)
    {
        return CSpoolGridT<CImVector>::NewTile(creation, width, height);
    }

    bool IsValid() const { return CTiImage::IsValid() && levels && levels->IsValid(); }
    CMrSpoolGrid* Levels() const { return levels; }
    bool Touch(const CiRect& area) override;

    // The whole picture resampled into dest's active area, from the
    // smallest level that is still at least as large; nearest pixel.
    bool ResampleIVsTo(CSpoolGrid* dest);

private:
    CMrSpoolGridT<CImVector>* levels = nullptr;
};
