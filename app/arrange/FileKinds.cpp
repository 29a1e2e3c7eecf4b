#include "arrange/FileKinds.h"

#include <links/CImLink.h>

#include <foundation/CFileSp.h>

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
