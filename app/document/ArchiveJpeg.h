// Pictures inside Show Page archives are whole JPEG files. They are made and
// read by the image library's own JPEG writer and reader, through a
// temporary file each time, with the library's progress displays off.
#pragma once

class CImage;
class CMemBlock;
struct FSSpec;

// The picture saved as a JPEG file (32 bits, 72 dpi, option 3), the way the
// program writes every JPEG of its own: 0 or the saver's error.
long SaveProgramJpeg(CImage* image, FSSpec& target);

// The picture as a JPEG file (32 bits, 72 dpi, option 3) into the block,
// which is resized to it: 0 or the first error of saving or reading back.
long EncodeJpeg(CImage* image, CMemBlock& jpeg);
// The JPEG file in bytes[0..length) into the image, which is resized to the
// picture's size when it differs; its alpha becomes `alpha` unless that is
// -1. The loader's error leaves the image as it was; 1 when it cannot be
// resized.
long DecodeJpeg(const unsigned char* bytes, unsigned long length, CImage* image, long alpha);
