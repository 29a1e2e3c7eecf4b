// The persistent atoms of an application: blocks of bytes keyed by a type
// text and a name text, and the file form they are kept in from run to run.
//
// File form, big-endian: "UPEN", version (32 bits, 1), atom count (32 bits),
// then per atom: type length (16 bits), type, name length (16 bits), name,
// data size (32 bits), data. Texts carry no terminator.
#pragma once

#include "CBaseObject.h"

#include <cstddef>
#include <string>
#include <vector>

class CPersStore : public CBaseObject {
public:
    static constexpr unsigned long kVersion = 1;
    // Keys are short texts; anything longer is a caller's mistake or damage.
    static constexpr size_t kMaxKeyLength = 255;
    // A file larger than this is not taken for a persistent environment.
    static constexpr unsigned long long kMaxFileSize = 64ull << 20;

    CPersStore() = default;
    CPersStore(const CPersStore&) = default;
    CPersStore& operator=(const CPersStore&) = default;
    ~CPersStore() override = default;

    // Replaces the atoms with those of the file image. 2 for a wrong mark,
    // 3 for an unknown version, 8 for damage; the atoms stay as they were on
    // any error.
    long Parse(const unsigned char* bytes, size_t n);
    // The file image of the atoms; 9 when it cannot be made.
    long Serialize(std::vector<unsigned char>& image) const;

    // Null when there is no such atom.
    const std::vector<unsigned char>* Find(const char* type, const char* name) const;
    // Adds the atom or replaces its bytes. 16 for a missing or too long key.
    long Add(const char* type, const char* name, const void* bytes, size_t n);
    // False when there is no such atom.
    bool Remove(const char* type, const char* name);
    size_t Count() const { return atoms.size(); }

    static bool ValidKey(const char* text);

private:
    struct Atom {
        std::string type;
        std::string name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Atom>::const_iterator Locate(const char* type, const char* name) const;

    std::vector<Atom> atoms;
};
