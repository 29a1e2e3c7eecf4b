#include "win32/Win32Errors.h"
#include "win32/Win32Shell.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT infoSize, UINT flags)
{
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    struct stat st;
    if (::stat(path, &st) != 0) {
        SetLastErrorFromErrno();
        return 0;
    }
    if (!(flags & SHGFI_DISPLAYNAME))
        return 1;
    if (!info || infoSize < sizeof(SHFILEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos && name.size() > 1)
        name = name.substr(slash + 1);
    if (name.size() >= sizeof info->szDisplayName)
        name.resize(sizeof info->szDisplayName - 1);
    std::memcpy(info->szDisplayName, name.c_str(), name.size() + 1);
    return 1;
}

namespace {

// The shell-link binary format: a 76-byte little-endian header, an optional
// item list (a 16-bit size, then its bytes), then an optional LinkInfo
// whose local base path and common path suffix are ANSI texts at offsets
// within it.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kHasTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x01;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// A shortcut is a small file; anything larger is not one.
constexpr long kMaxLinkFile = 1 << 20;

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool ReadSmallFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* f = ::fopen(path, "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t chunk[4096];
    size_t got;
    bool ok = true;
    while ((got = ::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + got > size_t(kMaxLinkFile)) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::fclose(f);
    return ok;
}

// A NUL-terminated text at [start, end); false when it runs past the end.
bool TextAt(const std::vector<uint8_t>& b, uint64_t start, uint64_t end, std::string& out)
{
    if (start >= end || end > b.size())
        return false;
    for (uint64_t i = start; i < end; ++i) {
        if (b[i] == 0) {
            out.assign(reinterpret_cast<const char*>(b.data() + start), size_t(i - start));
            return true;
        }
    }
    return false;
}

bool ParseShellLink(const std::vector<uint8_t>& b, std::string& target)
{
    if (b.size() < kHeaderSize || U32(b, 0) != kHeaderSize || std::memcmp(b.data() + 4, kLinkClsid, 16) != 0)
        return false;
    uint32_t flags = U32(b, 20);
    uint64_t at = kHeaderSize;
    if (flags & kHasTargetIdList) {
        if (at + 2 > b.size())
            return false;
        at += 2 + (uint64_t(b[at]) | uint64_t(b[at + 1]) << 8);
    }
    if (!(flags & kHasLinkInfo) || at + 28 > b.size())
        return false;
    uint64_t infoSize = U32(b, size_t(at));
    uint64_t headerSize = U32(b, size_t(at + 4));
    uint32_t infoFlags = U32(b, size_t(at + 8));
    uint64_t baseOffset = U32(b, size_t(at + 16));
    uint64_t suffixOffset = U32(b, size_t(at + 24));
    uint64_t end = at + infoSize;
    if (infoSize < 28 || headerSize < 28 || headerSize > infoSize || end > b.size())
        return false;
    if (!(infoFlags & kVolumeIdAndLocalBasePath))
        return false;
    std::string base, suffix;
    if (!TextAt(b, at + baseOffset, end, base) || base.empty())
        return false;
    if (suffixOffset && !TextAt(b, at + suffixOffset, end, suffix))
        return false;
    target = base + suffix;
    return true;
}

}  // namespace

BOOL Win32ParseShellLink(const void* bytes, SIZE_T count, LPSTR target, DWORD size)
{
    if (!bytes || !target || size == 0 || count > SIZE_T(kMaxLinkFile)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> copy(first, first + count);
    std::string result;
    if (!ParseShellLink(copy, result)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return FALSE;
    }
    if (result.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(target, result.c_str(), result.size() + 1);
    return TRUE;
}

BOOL Win32ResolveShellLink(LPCSTR path, LPSTR target, DWORD size)
{
    if (!path || !*path || !target || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string result;
    struct stat st;
    if (::lstat(path, &st) != 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    if (S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path, nullptr);
        if (!resolved) {
            SetLastError(ERROR_BAD_PATHNAME);
            return FALSE;
        }
        result = resolved;
        ::free(resolved);
    } else {
        std::vector<uint8_t> bytes;
        if (!S_ISREG(st.st_mode) || !ReadSmallFile(path, bytes) || !ParseShellLink(bytes, result)) {
            SetLastError(ERROR_BAD_PATHNAME);
            return FALSE;
        }
    }
    if (result.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(target, result.c_str(), result.size() + 1);
    return TRUE;
}
