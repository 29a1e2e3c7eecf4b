// What the slide viewer's programs print, read as the outside data it is
// (the presentation, and so the PDF the office makes of it, comes from
// anywhere): pdfinfo's text, for the page count and the first page's size,
// and pdftoppm's pages, binary PPM pictures of 8 bits a sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SSlideInfo {
    long pages = 0;
    double pageWidth = 0;   // points; 0 when the text gives no usable size
    double pageHeight = 0;
};

// 0, or kSccVwErrCannotOpen when the text names no page.
long ReadSlideInfo(const std::string& text, SSlideInfo& info);

// A P6 picture of at most maxWidth x maxHeight pixels, whose largest sample
// is 255 and whose pixels are all there, as rows of 0x00RRGGBB, top row
// first. 0, or kSccVwErrRender for anything else.
long ReadSlidePage(const std::string& bytes, long maxWidth, long maxHeight, std::vector<uint32_t>& pixels, long& width,
                   long& height);
