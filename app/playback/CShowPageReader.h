// The program's reader of Show Page files for the image library: the page
// drawn at 640 x 480, as pebbles, thumbnails and links show it. The page is
// read through its archive, not through the reader's file. CHeldImageReader
// is what the program's readers share: the whole picture held in one image
// once parsed, handed out row by row.
#pragma once

#include <formats/CImFile.h>

class CImage;

class CHeldImageReader : public CImFile {
public:
    CHeldImageReader(const CFileSp& file, long rowsPerRead, long typeCode);
    CHeldImageReader(const CHeldImageReader&) = delete;
    CHeldImageReader& operator=(const CHeldImageReader&) = delete;
    ~CHeldImageReader() override;

    // 15 after an information-only parse, before a parse or when not valid;
    // n of 0 or less gives 0; 15 when the next row is past the height;
    // otherwise n cut to the rows left.
    long SkipRows(long n) override;
    // The next rows per read (cut to the rows left) as 32-bit pixels, one
    // stride apart: 0 at once when none is left, 15 for no destination or no
    // picture held, 9 when it cannot be held.
    long ReadRows(char* destination, long stride) override;

    CImage* Held() const { return held; }

protected:
    void DropHeld();

    CImage* held = nullptr;
};

class CShowPageReader : public CHeldImageReader {
public:
    static constexpr long kWidth = 640;
    static constexpr long kHeight = 480;

    CShowPageReader(const CFileSp& file, long rowsPerRead);

    // Always 640 x 480; a full parse draws the page (background and every
    // element at rest) into the held image.
    long ParseFile(long mode) override;
};
