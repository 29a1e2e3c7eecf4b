#include "CFileSp.h"

#include "UlvraErrors.h"
#include "UlvraSys.h"

#include <win32/Win32.h>

#include <cstring>

CFileSp::CFileSp() : spec() { result = Set(nullptr); }

CFileSp::CFileSp(const char* path, short volume, long directory) : spec() { result = Set(path, volume, directory); }

CFileSp::CFileSp(const FSSpec& record) : spec() { result = Set(record); }

CFileSp::CFileSp(const CFileSp& other) : CBaseObject(other), spec(other.spec), result(other.result) {}

CFileSp& CFileSp::operator=(const CFileSp& other)
{
    spec = other.spec;
    result = other.result;
    return *this;
}

CFileSp::~CFileSp() = default;

long CFileSp::Set(const char* path, short volume, long directory)
{
    unsigned long length = path ? std::strlen(path) : 0;
    if (length > kMaxSetPath)
        return kUlvraErrTooManyEntries;
    FSSpec record{};
    record.vRefNum = volume;
    record.parID = int32_t(directory);
    if (path)
        std::memcpy(record.path, path, length);
    return Set(record);
}

long CFileSp::Set(const FSSpec& record)
{
    // The record may be this spec's own, and may come from a file without
    // its terminator.
    char source[kPathRoom + 1] = {};
    std::memcpy(source, record.path, strnlen(record.path, kPathRoom));
    std::memset(&spec, 0, sizeof spec);
    char full[kPathRoom];
    DWORD length = GetFullPathNameA(source, kPathRoom, full, nullptr);
    if (length == 0 || length >= kPathRoom)
        return kUlvraErrInvalidParameter;
    std::memcpy(spec.path, full, length + 1);
    return 0;
}

long CFileSp::ResolveDirectory(bool& appended)
{
    appended = false;
    unsigned long length = strnlen(spec.path, kPathRoom);
    const char separator = dir_[0];
    if (length == 0)
        return kUlvraErrInvalidParameter;
    // Checked before the length, so that the root folder, a one-character
    // path here, counts as a folder.
    if (spec.path[length - 1] == separator)
        return 0;
    if (length < 2)
        return kUlvraErrInvalidParameter;
    if (length > kMaxSetPath)
        return kUlvraErrTooManyEntries;
    spec.path[length] = separator;
    spec.path[length + 1] = 0;
    appended = true;
    return 0;
}
