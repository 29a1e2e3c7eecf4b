// The table of memory blocks that hold picture files. A picture in memory is
// named by a text "<key> <type code>", both decimal; the key is looked up
// here, so a text from a file or a caller never becomes an address.
#pragma once

#include "foundation/CBaseObject.h"

class CFileSp;
class CMemBlock;

class COmbrix_MemBlockRegistry : public CBaseObject {
public:
    // Room for a name text: two decimal longs, a blank and the terminator.
    static constexpr unsigned long kNameRoom = 48;

    // Enters the block under a new key (never 0, never reused); 16 for a
    // null block, 9 when the table cannot grow.
    static long Register(CMemBlock* block, long& key);
    // 0, or 6 when the key names no block.
    static long Unregister(long key);
    // Removes every key of the block; the owner calls it before deleting it.
    static void UnregisterBlock(const CMemBlock* block);
    // The block of a key, or null.
    static CMemBlock* Find(long key);

    // Writes "<key> <type code>" into a buffer of kNameRoom bytes or more.
    static long MakeName(long key, unsigned long typeCode, char* text, unsigned long room);
    // Reads a name text: exactly two decimal numbers separated by blanks.
    // 16 for any other text, 6 for a key that names no block.
    static long ResolveName(const char* text, CMemBlock*& block, unsigned long& typeCode);
    // The same through a file spec whose file name is the name text: a spec
    // keeps its path absolute, so the name is what follows the last
    // separator.
    static long MakeNameSpec(long key, unsigned long typeCode, CFileSp& spec);
    static long ResolveSpec(const CFileSp& spec, CMemBlock*& block, unsigned long& typeCode);
};

// Keeps a block registered for the guard's life.
class COmbrix_MemBlockKey : public CBaseObject {
public:
    explicit COmbrix_MemBlockKey(CMemBlock* block);
    COmbrix_MemBlockKey(const COmbrix_MemBlockKey&) = delete;
    COmbrix_MemBlockKey& operator=(const COmbrix_MemBlockKey&) = delete;
    ~COmbrix_MemBlockKey() override;

    // 0 when registration failed.
    long Key() const { return key; }

private:
    long key = 0;
};
