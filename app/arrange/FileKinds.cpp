/*
 * Tells file kinds apart by the path text alone, without touching the disk, and compares names
 * without regard to case.
 */
#include "arrange/FileKinds.h"

#include <links/CImLink.h>

#include <foundation/CFileSp.h>

#include <cctype>
#include <cstring>

// The search for the dot starts after the last slash of either kind, so a folder such as "a.avi"
// does not lend its extension to a file "clip" inside it. The length test comes first, which keeps
// the loop within both texts.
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
    // Only the file's side is lower-cased, so an ext with a capital letter would never match.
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

// The copies are local and start as zeros, so a cut text still ends with a zero.
long CompareTextNoCase(const char* a, const char* b)
{
    char x[512] = {};
    char y[512] = {};
    std::strncpy(x, a ? a : "", sizeof x - 1);
    std::strncpy(y, b ? b : "", sizeof y - 1);
    for (char* p = x; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    for (char* p = y; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    const size_t lx = std::strlen(x);
    const size_t ly = std::strlen(y);
    const size_t n = lx < ly ? lx : ly;
    for (size_t i = 0; i < n; ++i) {
        const auto cx = static_cast<signed char>(x[i]);
        const auto cy = static_cast<signed char>(y[i]);
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return lx == ly ? 0 : lx < ly ? -1 : 1;
}
