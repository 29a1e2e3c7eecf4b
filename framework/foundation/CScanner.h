// A one-dimensional cursor over a memory block. Relative moves and lookups
// come in a wrapping form, a clamping form (trailing underscore) and an
// unchecked form (_f) for inner loops.
#pragma once

#include "CMemBlock.h"

class CiRange;

// The index rules shared by the cursors, for a signed value against a total
// and its limit (total - 1).
struct CCursorIndex {
    static unsigned long Wrap(long v, unsigned long total)
    {
        if (total == 0)
            return 0;
        long t = static_cast<long>(total);
        if (v < 0) {
            long r = v % t;
            return r == 0 ? 0 : static_cast<unsigned long>(t + r);
        }
        if (v >= t)
            return static_cast<unsigned long>(v % t);
        return static_cast<unsigned long>(v);
    }
    static unsigned long Clamp(long v, unsigned long limit)
    {
        if (static_cast<unsigned long>(v) <= limit)
            return static_cast<unsigned long>(v);
        return v < 0 ? 0 : limit;
    }
};

class CScanner : public CBaseObject {
public:
    // With a range, the cursor covers units low to high of the block.
    CScanner(CMemBlock* block, unsigned long bytesPerUnit, const CiRange* range = nullptr);
    CScanner(const CScanner& other);
    CScanner& operator=(const CScanner& other);
    ~CScanner() override;

    CMemBlock* MemBlock() const { return block; }
    char* B_() const { return base; }
    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    unsigned long Total() const { return total; }
    unsigned long TotalUnits() const { return total; }
    unsigned long TotalBytes() const { return total * bytesPerUnit; }
    unsigned long Limit() const { return limit; }
    unsigned long Pos() const { return pos; }
    bool IsValid() const { return valid && block && block->IsValid(); }

    void Home() { pos = 0; }
    void End() { pos = limit; }
    void GoAbs(unsigned long i) { pos = i < limit ? i : limit; }
    void GoAbs_f(unsigned long i) { pos = i; }
    void GoRel(long d) { pos = Map(Rel_(d)); }
    void GoRel_(long d) { pos = Map_(Rel_(d)); }
    void GoRel_f(long d) { pos = static_cast<unsigned long>(Rel_(d)); }

    unsigned long Map(long i) const { return CCursorIndex::Wrap(i, total); }
    unsigned long Map_(long i) const { return CCursorIndex::Clamp(i, limit); }
    unsigned long Offset(long d) const { return Map(Rel_(d)); }
    unsigned long Offset_(long d) const { return Map_(Rel_(d)); }
    unsigned long Offset_f(long d) const { return static_cast<unsigned long>(Rel_(d)); }

    bool Left();
    bool Right();
    bool Left_();
    bool Right_();

    char* At() const { return At(base); }
    char* AtRel(long d) const { return AtRel(d, base); }
    char* AtRel_(long d) const { return AtRel_(d, base); }
    char* AtRel_f(long d) const { return AtRel_f(d, base); }
    char* AtAbs(unsigned long i) const { return AtAbs(i, base); }

    // The same index arithmetic on a parallel buffer of the same layout.
    char* At(char* b) const { return b + pos * bytesPerUnit; }
    char* AtRel(long d, char* b) const { return b + Offset(d) * bytesPerUnit; }
    char* AtRel_(long d, char* b) const { return b + Offset_(d) * bytesPerUnit; }
    char* AtRel_f(long d, char* b) const { return b + Rel_(d) * static_cast<long>(bytesPerUnit); }
    char* AtAbs(unsigned long i, char* b) const { return b + i * bytesPerUnit; }

protected:
    CScanner() = default;
    void Construct_(CMemBlock* block, unsigned long bytesPerUnit, bool hasRange, long low, long high);

private:
    long Rel_(long d) const { return static_cast<long>(pos) + d; }

    CMemBlock* block = nullptr;
    char* base = nullptr;
    unsigned long bytesPerUnit = 0;
    unsigned long total = 0;
    unsigned long limit = 0;
    unsigned long pos = 0;
    bool valid = false;
};
