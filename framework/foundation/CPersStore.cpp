#include "CPersStore.h"

#include "UlvraByteOrder.h"
#include "UlvraErrors.h"

#include <cstring>
#include <new>

namespace {
constexpr unsigned char kMark[4] = {'U', 'P', 'E', 'N'};
constexpr size_t kHeaderSize = 12;
// Two empty texts and an empty block.
constexpr size_t kSmallestAtom = 2 + 2 + 4;

// Reads fields off a byte image, refusing to step past its end.
class Reader {
public:
    Reader(const unsigned char* p, size_t n) : p(p), left(n) {}
    bool Take16(uint16_t& v) { return Take(2) && (v = UlvraGetBE16_(at), true); }
    bool Take32(uint32_t& v) { return Take(4) && (v = UlvraGetBE32_(at), true); }
    bool TakeBytes(size_t n, const unsigned char*& bytes) { return Take(n) && (bytes = at, true); }
    size_t Left() const { return left; }

private:
    bool Take(size_t n)
    {
        if (uint64_t(n) > uint64_t(left))
            return false;
        at = p;
        p += n;
        left -= n;
        return true;
    }
    const unsigned char* p;
    const unsigned char* at = nullptr;
    size_t left;
};

bool TakeText(Reader& r, std::string& text)
{
    uint16_t n = 0;
    const unsigned char* bytes = nullptr;
    if (!r.Take16(n) || n > CPersStore::kMaxKeyLength || !r.TakeBytes(n, bytes))
        return false;
    text.assign(reinterpret_cast<const char*>(bytes), n);
    // A key with a NUL in it could never be asked for.
    return text.find('\0') == std::string::npos;
}
}

bool CPersStore::ValidKey(const char* text) { return text && std::strlen(text) <= kMaxKeyLength; }

long CPersStore::Parse(const unsigned char* bytes, size_t n)
{
    if (!bytes && n)
        return kUlvraErrInvalidParameter;
    if (uint64_t(n) > kMaxFileSize)
        return kUlvraErrDamaged;
    if (n < kHeaderSize)
        return n >= sizeof kMark && std::memcmp(bytes, kMark, sizeof kMark) == 0 ? kUlvraErrDamaged
                                                                                : kUlvraErrInvalidFormat;
    if (std::memcmp(bytes, kMark, sizeof kMark) != 0)
        return kUlvraErrInvalidFormat;
    Reader r(bytes + sizeof kMark, n - sizeof kMark);
    uint32_t version = 0, count = 0;
    r.Take32(version);
    r.Take32(count);
    if (version != kVersion)
        return kUlvraErrIncorrectVersion;
    if (uint64_t(count) * kSmallestAtom > uint64_t(r.Left()))
        return kUlvraErrDamaged;

    std::vector<Atom> found;
    try {
        found.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Atom atom;
            uint32_t size = 0;
            const unsigned char* data = nullptr;
            if (!TakeText(r, atom.type) || !TakeText(r, atom.name) || !r.Take32(size) || !r.TakeBytes(size, data))
                return kUlvraErrDamaged;
            for (const Atom& other : found)
                if (other.type == atom.type && other.name == atom.name)
                    return kUlvraErrDamaged;
            atom.bytes.assign(data, data + size);
            found.push_back(std::move(atom));
        }
    } catch (const std::bad_alloc&) {
        return kUlvraErrOutOfMemory;
    }
    if (r.Left() != 0)
        return kUlvraErrDamaged;
    atoms.swap(found);
    return kUlvraNoError;
}

long CPersStore::Serialize(std::vector<unsigned char>& image) const
{
    try {
        size_t total = kHeaderSize;
        for (const Atom& atom : atoms)
            total += kSmallestAtom + atom.type.size() + atom.name.size() + atom.bytes.size();
        if (uint64_t(total) > kMaxFileSize)
            return kUlvraErrInvalidSize;
        image.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return kUlvraErrOutOfMemory;
    }
    unsigned char* p = image.data();
    std::memcpy(p, kMark, sizeof kMark);
    UlvraPutBE32_(p + 4, uint32_t(kVersion));
    UlvraPutBE32_(p + 8, uint32_t(atoms.size()));
    p += kHeaderSize;
    auto putText = [&p](const std::string& text) {
        UlvraPutBE16_(p, uint16_t(text.size()));
        std::memcpy(p + 2, text.data(), text.size());
        p += 2 + text.size();
    };
    for (const Atom& atom : atoms) {
        putText(atom.type);
        putText(atom.name);
        UlvraPutBE32_(p, uint32_t(atom.bytes.size()));
        if (!atom.bytes.empty())
            std::memcpy(p + 4, atom.bytes.data(), atom.bytes.size());
        p += 4 + atom.bytes.size();
    }
    return kUlvraNoError;
}

std::vector<CPersStore::Atom>::const_iterator CPersStore::Locate(const char* type, const char* name) const
{
    if (!type || !name)
        return atoms.end();
    for (auto it = atoms.begin(); it != atoms.end(); ++it)
        if (it->type == type && it->name == name)
            return it;
    return atoms.end();
}

const std::vector<unsigned char>* CPersStore::Find(const char* type, const char* name) const
{
    auto it = Locate(type, name);
    return it == atoms.end() ? nullptr : &it->bytes;
}

long CPersStore::Add(const char* type, const char* name, const void* bytes, size_t n)
{
    if (!ValidKey(type) || !ValidKey(name) || (!bytes && n) || uint64_t(n) > kMaxFileSize)
        return kUlvraErrInvalidParameter;
    try {
        const unsigned char* from = static_cast<const unsigned char*>(bytes);
        std::vector<unsigned char> copy(from, from + n);
        auto it = Locate(type, name);
        if (it != atoms.end()) {
            atoms[size_t(it - atoms.begin())].bytes.swap(copy);
            return kUlvraNoError;
        }
        atoms.push_back(Atom{type, name, std::move(copy)});
    } catch (const std::bad_alloc&) {
        return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

bool CPersStore::Remove(const char* type, const char* name)
{
    auto it = Locate(type, name);
    if (it == atoms.end())
        return false;
    atoms.erase(it);
    return true;
}
