// A packed device-independent bitmap (the header, its colour table and its
// rows in one block, as the movie frame decoder delivers frames) turned
// into a new ARGB image, opaque, top row first. Depths 1, 4 and 8 through
// the colour table, 16 (5-5-5, the fields shifted up), 24 and 32; bottom-up
// BI_RGB rows only.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32Gdi.h>

class CImage;

class CBitMapRead : public CBaseObject {
public:
    // The block stays its provider's and must outlive the converter. With a
    // size, the converter refuses a block too short for its header, colour
    // table or rows; without, the provider vouches for it.
    explicit CBitMapRead(const BITMAPINFOHEADER* dib, unsigned long blockSize = 0);
    CBitMapRead(const CBitMapRead&) = delete;
    CBitMapRead& operator=(const CBitMapRead&) = delete;
    ~CBitMapRead() override;

    bool IsValid() const { return valid != 0; }

    // A new image of the bitmap's size in the application's discard
    // environment, which the caller owns: 0, 9 when it cannot be made or
    // held, 2 for a bitmap that is not valid. A depth without a converter
    // gives the image unconverted.
    long Convert(CImage** out);

    long Convert1(CImage* image);
    long Convert4(CImage* image);
    long Convert8(CImage* image);
    long Convert16(CImage* image);
    long Convert24(CImage* image);
    long Convert32(CImage* image);

    // Bytes of one row: ((width x depth + 31) / 32) x 4.
    static unsigned long RowBytes(long width, unsigned depth);
    // The colour table's entries: 2^depth below 8 bits, else biClrUsed; an
    // 8-bit table of biClrUsed 0 has its full 256.
    static unsigned long TableEntries(const BITMAPINFOHEADER& header);

    const unsigned char* PixelData() const { return pixels; }
    const unsigned char* ColourTable() const { return colours; }

private:
    // Runs the row converter over every row, DIB row i to image row
    // height - 1 - i.
    template <class RowOp> long EachRow(CImage* image, RowOp op);
    unsigned long Colour(unsigned index) const;

    unsigned char valid = 0;
    const unsigned char* pixels = nullptr;
    const unsigned char* colours = nullptr;
    long width = 0;
    long height = 0;
    unsigned short depth = 0;
    unsigned long tableEntries = 0;
};
