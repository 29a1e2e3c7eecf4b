#include "document/FileKinds.h"

#include <links/CImLink.h>

#include <foundation/CFileSp.h>

#include <win32/Win32.h>

#include <cctype>
#include <cstring>

bool FileSpecHasExtension(const CFileSp& spec, const char* ext)
{
    if (!ext)
        return false;
    const char* path = spec.Path();
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot) != 4 || std::strlen(ext) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(dot[i])) != ext[i])
            return false;
    return true;
}

bool IsShowSequenceFile(const CFileSp& spec) { return FileSpecHasExtension(spec, ".shw"); }
bool IsStandAloneShowFile(const CFileSp& spec) { return FileSpecHasExtension(spec, ".sas"); }
bool IsShowPageFile(const CFileSp& spec) { return FileSpecHasExtension(spec, ".shp"); }
bool IsMovieFile(const CFileSp& spec) { return FileSpecHasExtension(spec, ".avi"); }
bool IsShowPageLink(CImLink* link) { return link && IsShowPageFile(link->FileSpec()); }
bool IsMovieLink(CImLink* link) { return link && IsMovieFile(link->FileSpec()); }

namespace {

// 1 January 1904 as a file time, in seconds.
constexpr uint64_t k1904Seconds = 9561628800ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

bool FindFacts(const CFileSp& spec, WIN32_FIND_DATAA& data)
{
    const char* path = spec.Path();
    // A name with wildcards would stand for other files.
    if (!path || !*path || std::strpbrk(path, "*?"))
        return false;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

}  // namespace

long FileFacts(const CFileSp& spec, sFileFacts& out)
{
    out = sFileFacts();
    WIN32_FIND_DATAA data;
    if (!FindFacts(spec, data))
        return 0;
    out.creationLow = data.ftCreationTime.dwLowDateTime;
    out.creationHigh = data.ftCreationTime.dwHighDateTime;
    out.writeLow = data.ftLastWriteTime.dwLowDateTime;
    out.writeHigh = data.ftLastWriteTime.dwHighDateTime;
    out.sizeHigh = data.nFileSizeHigh;
    out.sizeLow = data.nFileSizeLow;
    return 0;
}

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
    if (!facts.writeLow && !facts.writeHigh)
        return 0;
    const uint64_t written = (uint64_t(facts.writeHigh) << 32 | facts.writeLow) / kTicksPerSecond;
    // Taken in 32 bits as the sort keys always were; unsigned, so that the
    // wrap is defined.
    return static_cast<int32_t>(static_cast<uint32_t>(k1904Seconds) - static_cast<uint32_t>(written));
}

const char* LinkImageType(CImLink* link) { return link ? link->ImageType() : ""; }

C2iVector& LinkImageSize(C2iVector& out, CImLink* link)
{
    out = link ? link->ImageSize() : C2iVector(0, 0);
    return out;
}
