// A file's size and dates as the file system gives them, and the two image
// link facts the sorts read. A file that cannot be found gives zeros.
#pragma once

#include <foundation/CVector.h>

#include <cstdint>

class CFileSp;
class CImLink;

// Windows file times (100 ns since 1601) as low and high words, then the
// size as high and low words.
struct sFileFacts {
    uint32_t creationLow = 0, creationHigh = 0;
    uint32_t writeLow = 0, writeHigh = 0;
    uint32_t sizeHigh = 0, sizeLow = 0;
};

uint32_t FileSizeLow(const CFileSp& spec);
// Seconds of 1904 minus seconds of the last write: later files give
// smaller values.
int32_t FileDateSeconds(const CFileSp& spec);
long FileFacts(const CFileSp& spec, sFileFacts& out);

// Empty text for no link.
const char* LinkImageType(CImLink* link);
C2iVector& LinkImageSize(C2iVector& out, CImLink* link);
