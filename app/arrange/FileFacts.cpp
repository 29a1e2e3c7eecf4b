/*
 * Reads a file's directory entry through FindFirstFileA, without opening the file, and reduces it
 * to the values the sorts compare.
 */
#include "arrange/FileFacts.h"

#include <foundation/CFileSp.h>
#include <links/CImLink.h>
#include <win32/Win32.h>

namespace {

// 1 January 1904 as a Windows file time.
constexpr uint64_t k1904 = 95616288000000000ull;

// The high word is widened before the shift; in 32 bits the shift would be undefined.
uint64_t Join(uint32_t high, uint32_t low) { return uint64_t(high) << 32 | low; }

}  // namespace

// Returns 0 even when the file is not found; the cleared out is the only sign of that.
long FileFacts(const CFileSp& spec, sFileFacts& out)
{
    out = sFileFacts();
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(spec.Path(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    out.creationLow = data.ftCreationTime.dwLowDateTime;
    out.creationHigh = data.ftCreationTime.dwHighDateTime;
    out.writeLow = data.ftLastWriteTime.dwLowDateTime;
    out.writeHigh = data.ftLastWriteTime.dwHighDateTime;
    out.sizeHigh = data.nFileSizeHigh;
    out.sizeLow = data.nFileSizeLow;
    return 0;
}

// The high word is dropped, so a file of 4 GB and 1 byte gives 1.
uint32_t FileSizeLow(const CFileSp& spec)
{
    sFileFacts facts;
    FileFacts(spec, facts);
    return facts.sizeLow;
}

int32_t FileDateSeconds(const CFileSp& spec)
{
    sFileFacts facts;
    FileFacts(spec, facts);
    const uint64_t written = Join(facts.writeHigh, facts.writeLow);
    if (written == 0)
        return 0;
    // Both counts are cut to 32 bits and the difference may wrap, so compare two results by their
    // wrapped difference, as CompareByDate does.
    return int32_t(uint32_t(k1904 / 10000000ull) - uint32_t(written / 10000000ull));
}

const char* LinkImageType(CImLink* link)
{
    const char* type = link ? link->ImageType() : nullptr;
    return type ? type : "";
}

C2iVector& LinkImageSize(C2iVector& out, CImLink* link)
{
    out = link ? link->ImageSize() : C2iVector(0, 0);
    return out;
}
