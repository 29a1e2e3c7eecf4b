// The orientation object: a picture drawn under a slide's 2x2 orientation
// matrix, fitted into its box. The entries are taken in memory order a, b,
// c, d, each rounded to the nearest integer (halves away from zero):
//
//   a  b  c  d    drawing
//   1  0  0  1    identity (also 0 0 0 0): fitted and centred
//   0  1 -1  0    quarter turn clockwise
//   0 -1  1  0    quarter turn counter-clockwise
//   0  1  1  0    quarter turn clockwise, then left-right mirror
//   0 -1 -1  0    quarter turn counter-clockwise, then left-right mirror
//  -1  0  0 -1    half turn
//  -1  0  0  1    left-right mirror
//   1  0  0 -1    half turn, then left-right mirror (top-bottom mirror)
//   any other     nothing is drawn; 0
//
// The program draws every slide's picture through it, and the library's
// printing orients pictures in place with it. One object serves one drawing.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CImVector.h>
#include <foundation/CMatrix.h>

class CImage;

class CImFlip : public CBaseObject {
public:
    enum EOrientation {
        kIdentity,
        kTurnCW,
        kTurnCCW,
        kTurnCWMirrored,
        kTurnCCWMirrored,
        kHalfTurn,
        kMirror,
        kTopBottom,
        kOther,
    };

    CImFlip() : valid(1) {}
    CImFlip(const CImFlip&) = delete;
    CImFlip& operator=(const CImFlip&) = delete;
    ~CImFlip() override;

    unsigned char IsValid() const { return valid; }
    CImage* WorkImage() const { return work; }

    // The row of the table the matrix rounds to; no matrix is the identity.
    static EOrientation OrientationOf(const C22Matrix* matrix);

    // Draws the source's active area into the destination under the matrix.
    // The identity fits the picture into the destination's active area and
    // fills the borders with the background tiled, or with the colour when
    // there is none; the destination's origin and active area stay. A turn
    // or mirror fits the picture into the work image first. Destination and
    // source may be one image: it then holds the whole picture turned (a
    // quarter turn exchanges its sides), with its whole area active and its
    // origin at (0, 0). 0, 9 when an image cannot be made or held (the
    // destination may be partly drawn), 16 without an image.
    long TransformInto(CImage* destination, CImage* source, CImVector colour, const C22Matrix* matrix,
                       CImage* background);
    // A new image (the caller's) holding the source's active area turned by
    // the matrix, not fitted; a matrix off the table leaves it blank. 0, or
    // 9 with out null when it cannot be made.
    long CreateTransformed(CImage*& out, CImage* source, const C22Matrix* matrix);
    // Replaces the work image by one of that size, or, unless exact, a square
    // of the larger side; 9 when it cannot be made.
    long MakeWorkImage(unsigned long width, unsigned long height, bool exact);
    // Turns the source's active area into the destination's (h rows, w
    // columns): 90 puts source pixel (x, y) at column w - 1 - y, row x; 180
    // at column w - 1 - x, row h - 1 - y; 270 at column y, row h - 1 - x.
    // Unless exact, the window needed is taken from the middle of a larger
    // source. Pixels the source does not cover stay. 9 when an image cannot
    // be held, 16 for another angle or one image as both.
    long RotateInto(CImage* destination, CImage* source, long angle, bool exact);
    // Reverses every row of the active area; 9 when it cannot be held.
    long MirrorRows(CImage* image);

private:
    long FitCentred(CImage* destination, CImage* source, CImVector colour, CImage* background);
    long FitIntoWorkImage(CImage* destination, CImage* source, CImVector colour, const C22Matrix* matrix,
                          CImage* background);

    CImage* work = nullptr;
    unsigned char valid = 0;
};
