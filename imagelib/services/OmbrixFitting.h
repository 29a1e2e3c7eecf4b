// Fitting pictures into boxes: the proportional fit that every drawing of a
// slide's picture shares (thumbnails, previews, pages, prints), the border
// strips a fit leaves, and the scratch images the drawing code works in.
// A fit keeps the picture's proportions and centres it; each side of a fitted
// picture is at least 2 pixels.
#pragma once

#include <foundation/CImVector.h>
#include <foundation/CMatrix.h>
#include <foundation/CiRect.h>

class CImage;
class CSpoolSys;

// To the nearest integer, halves away from zero.
long RoundToInt(double v);

// The picture's size fitted into the box (width, height in and out): the
// whole box height when w / h x H < W (float arithmetic), else the whole
// width, each side rounded and at least 2. A picture without area leaves the
// box as it is (at least 2 a side).
void FitSizeKeepAspect(long& width, long& height, long pictureWidth, long pictureHeight);

// The picture fitted into the box under the matrix and centred in it; for a
// quarter turn (a rounds to 0) the fit is made with the picture's sides
// exchanged and the result is the unturned footprint (its sides exchanged
// again). A matrix that rounds to all zeros counts as the identity, as it
// does when a picture is drawn.
void FitRectForMatrix(CiRect& out, const CiRect& box, const CiRect& picture, const C22Matrix* matrix);

// Resamples the source's active area into the destination's active area,
// fitted and centred (filter 0 nearest, 1 bilinear); the destination's
// active area stays the fitted rectangle. Images of equal total size are
// copied instead. With fill and a colour the border strips get the colour.
// 0, or 9 when an image cannot be held or the filter is not known.
long ResampleToFit(CImage* destination, CImage* source, unsigned char fill, const CImVector* colour, long filter);
// The same with the tile blended over the border strips.
long ResampleToFitTiled(CImage* destination, CImage* source, CImage* tile, long filter);
// Fills the whole destination with the colour, then fits the source into a
// centred rectangle of the source's size times the scale (truncated); the
// destination's origin is that rectangle's top-left corner afterwards.
long FitScaledCentred(CImage* destination, CImage* source, const CImVector& colour, float scale);

// The four strips between the active area (t, l, b, r) and the edges of the
// image (W x H): rows t..b of columns 0..l and r..W, columns l..r of rows
// 0..t and b..H; the corners are left alone. The active area is restored.
// 0, or 9 when the image cannot be held.
long FillBorders(CImage* image, const CImVector& colour);
// The tile laid over the strips from the image's logical origin.
long TileBorders(CImage* image, CImage* tile);

// A zero-filled spooled image for drawing in, in the given spool system, or
// the application's spool environment when none is given; null when it
// cannot be made or there is no spool system.
CImage* NewScratchImage(unsigned long width, unsigned long height, CSpoolSys* system = nullptr);
