// The packed-image block: a table of images, each stored as its width,
// height and ARLE stream, in the big-endian layout that Show Page archives
// keep glyph images in:
//
//   0          n, the number of images
//   4 + 12k    width, height and stream length of image k
//   12n + 4    a spare word (0)
//   12n + 8    the streams of image 0, 1, ... n-1 back to back
//
// A block from a file is not trusted: the table must lie within the block,
// every stream within it after the table, every side be 1 to 32768 pixels
// and no image larger than a stream of its length could describe.
#pragma once

#include "document/CRefImage.h"

#include <foundation/CDynTable.h>

class CMemBlock;

inline constexpr unsigned long kPackedHeaderSize = 8;
inline constexpr unsigned long kPackedEntrySize = 12;
inline constexpr unsigned long kPackedMaxSide = 32768;
inline constexpr unsigned long kPackedMaxPixels = 1ul << 24;

// Writes the images into the block, which ends up exactly as long as the
// packed data: 0; 0 at once (block untouched) for a null table or one
// without images; 16 for a null or invalid image in the table; 9 when the
// block or the compression buffer cannot be had; ARLECompress's error.
long PackImages(CMemBlock& block, const CDynTable<CImage*>* images);

// Reads the block's images into the table: without append the table's
// images and the table are deleted first and a new one made (also when the
// table is null). 0; 2 for a block shorter than 4 bytes or damaged image
// data; 1 for a table that runs past the block; 9 when an image or the
// table cannot be had; ARLEExpand's error. The images read before an error
// stay in the table. n = 0 adds nothing.
long UnpackImages(CDynTable<CImage*>*& images, const CMemBlock& block, bool append);
// The same into glyph images with use count 0.
long UnpackRefImages(CDynTable<CRefImage*>*& images, const CMemBlock& block, bool append);

// Deletes the table's images and the table, and nulls the pointer.
void DeleteImageTable(CDynTable<CImage*>*& images);
void DeleteImageTable(CDynTable<CRefImage*>*& images);
