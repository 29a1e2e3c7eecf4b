// The LZW strip decoder of the TIFF reader: the string table, the code
// reader and the decoder with the horizontal predictor.
//
// Every bound comes from the caller's buffers: a damaged strip can end the
// decoding or fail it, but never reach outside the compressed bytes, the
// output buffer or the table.
#pragma once

#include "foundation/CBaseObject.h"

#include <cstddef>
#include <cstdint>

class CMemBlock;

class CTiffStringTable : public CBaseObject {
public:
    static constexpr long kEntries = 4096;
    static constexpr long kClear = 256;
    static constexpr long kEnd = 257;
    static constexpr long kFirstFree = 258;
    // Room for the longest strings 4096 entries can build, one byte longer
    // each than the one before.
    static constexpr unsigned long kPoolBytes = 7369218;

    CTiffStringTable();
    CTiffStringTable(const CTiffStringTable&) = delete;
    CTiffStringTable& operator=(const CTiffStringTable&) = delete;
    ~CTiffStringTable() override;

    virtual bool IsValid() const { return valid; }
    virtual long NextFreeEntry() const { return nextFree; }
    virtual void Reset();
    // A code with a string: below the next free entry, and neither Clear
    // nor End.
    virtual bool IsInTable(long code) const;
    // Copies at most room bytes of the entry's string; gives its length.
    virtual long WriteString(long code, unsigned char* destination, long room) const;
    // Appends old's string and the first byte of code's as the next entry.
    // False, and nothing added, once the table or its pool is full.
    virtual bool AddString(long old, long code);
    virtual const unsigned char* StringOf(long code) const;
    virtual unsigned long StartOf(long code) const;

    long LengthOf(long code) const;

private:
    bool valid = false;
    long nextFree = kFirstFree;
    unsigned long nextPool = kFirstFree;
    CMemBlock* pool = nullptr;     // owned
    CMemBlock* lengths = nullptr;  // owned, 16-bit lengths
    CMemBlock* starts = nullptr;   // owned, 32-bit pool positions
};

// Codes of a strip, most significant bit first.
class CTiffGetCode : public CBaseObject {
public:
    CTiffGetCode(const unsigned char* bytes, size_t length);

    // False when fewer than width bits are left: the strip has ended.
    virtual bool GetCode(long& code, long width);

    size_t BytePosition() const { return bytePosition; }

private:
    const unsigned char* bytes;
    size_t length;
    // A full-width position: strips of more than 64 KB are common.
    size_t bytePosition = 0;
    long bitOffset = 0;
};

class CTiffLZWDecode : public CBaseObject {
public:
    // Decodes one strip into at most capacity bytes and stores the count
    // written. An End code, the end of the compressed bytes, a code beyond
    // the table and a full output buffer all end the strip: 0. A string
    // code where no string precedes (at the start or right after Clear) is
    // damage: 8. 9 when the table is not valid.
    virtual long Decode(const unsigned char* compressed, size_t compressedLength, unsigned char* output,
                        size_t capacity, size_t* decoded, CTiffStringTable& table);
    // Horizontal differencing undone row by row: each sample adds the same
    // sample of the pixel before it, modulo 256.
    virtual long UndoPredictor(unsigned char* data, long width, long rows, long samples);
};
