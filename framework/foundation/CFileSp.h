// File specifications: a volume and a directory number, both always 0 here,
// beside an absolute path.
#pragma once

#include "CBaseObject.h"

#include <cstdint>

// The stored form of a file spec: 268 bytes.
struct FSSpec {
    int16_t vRefNum;
    uint16_t filler;
    int32_t parID;
    char path[260];
};
static_assert(sizeof(FSSpec) == 268, "FSSpec is a 268-byte record");

class CFileSp : public CBaseObject {
public:
    // The longest path Set accepts, and the room for a path with its
    // terminator.
    static constexpr unsigned long kMaxSetPath = 258;
    static constexpr unsigned long kPathRoom = 260;

    CFileSp();
    explicit CFileSp(const char* path, short volume = 0, long directory = 0);
    explicit CFileSp(const FSSpec& spec);
    CFileSp(const CFileSp& other);
    CFileSp& operator=(const CFileSp& other);
    ~CFileSp() override;

    const FSSpec& FileSpec() const { return spec; }
    FSSpec& PDFileSpec() { return spec; }
    const char* Path() const { return spec.path; }
    // The result of the Set the constructor made; 0 when the spec is usable.
    long Result() const { return result; }

    long Set(const char* path, short volume = 0, long directory = 0);
    long Set(const FSSpec& record);
    long ResolveDirectory(bool& appended);
    long Resolve() { return 0; }

private:
    FSSpec spec;
    long result = 0;
};
