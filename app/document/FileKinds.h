// The kind of a file by its extension: movies, text pages and the two kinds
// of show file. An extension is the part of the name from its last dot; it
// counts only when it is exactly four characters with the dot, compared in
// lower case, so ".AVI" is a movie while ".avi.bak" and ".jpeg" are nothing
// these tests know.
//
// And the facts the sorting reads from the file system: size and dates.
#pragma once

#include <foundation/CVector.h>

#include <cstdint>

class CFileSp;
class CImLink;

// ext is written in lower case with its dot (".avi").
bool FileSpecHasExtension(const CFileSp& spec, const char* ext);
bool IsShowSequenceFile(const CFileSp& spec);
bool IsStandAloneShowFile(const CFileSp& spec);
bool IsShowPageFile(const CFileSp& spec);
bool IsMovieFile(const CFileSp& spec);
// False for no link.
bool IsShowPageLink(CImLink* link);
bool IsMovieLink(CImLink* link);

// Six 32-bit words in this order. The times are file times: 100-nanosecond
// ticks since 1 January 1601.
struct sFileFacts {
    uint32_t creationLow = 0;
    uint32_t creationHigh = 0;
    uint32_t writeLow = 0;
    uint32_t writeHigh = 0;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
};

// A missing file has size 0, date 0 and a record of zeros.
uint32_t FileSizeLow(const CFileSp& spec);
// Seconds from the last write back to 1904, taken in 32 bits: a later file
// gives a smaller value.
int32_t FileDateSeconds(const CFileSp& spec);
long FileFacts(const CFileSp& spec, sFileFacts& out);

// The sort comparators' reading of a link.
const char* LinkImageType(CImLink* link);
C2iVector& LinkImageSize(C2iVector& out, CImLink* link);
