/*
 * Exercises a block of pool storage that holds a prologue followed by its data. Get_ and Size_
 * speak of the whole storage, while Get and Size speak of the data alone, and resizing must keep
 * the two in step. The tests go from creation and failure through resizing, copying and filling to
 * handing the storage from one block to another. Each pool is declared before its blocks, so the
 * blocks are destroyed first and can still return their storage.
 */
#include "foundation/CMemBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Takes a copy by value, so a snapshot outlives a Resize that moves or frees the storage.
std::vector<unsigned char> Bytes(const char* p, unsigned long n) { return {p, p + n}; }

// Writes a rising pattern that wraps after 256 bytes, so a shifted copy shows up as well as a lost
// one.
void Fill(char* p, unsigned long n, unsigned char first)
{
    for (unsigned long i = 0; i < n; ++i)
        p[i] = char(first + i);
}

TEST(CMemBlock, StorageHoldsPrologueThenZeroedData)
{
    CMemPool pool(1 << 20);
    {
        CMemBlock block(100, &pool, 16);
        ASSERT_TRUE(block.IsValid());
        EXPECT_EQ(block.Pool(), &pool);
        EXPECT_EQ(block.Size(), 100u);
        EXPECT_EQ(block.Size_(), 116u);
        EXPECT_EQ(block.Prologue_(), 16u);
        EXPECT_EQ(block.Get(), block.Get_() + 16);
        EXPECT_EQ(Bytes(block.Get_(), 116), std::vector<unsigned char>(116, 0));
        EXPECT_GT(pool.Used(), 0u);
    }
    EXPECT_EQ(pool.Used(), 0u) << "the destructor gives the storage back";
}

TEST(CMemBlock, EmptyBlocks)
{
    CMemPool small(64);
    // The request exceeds the budget of 64, and the failed block keeps neither storage nor pool.
    CMemBlock tooBig(1000, &small);
    EXPECT_FALSE(tooBig.IsValid());
    EXPECT_EQ(tooBig.Get_(), nullptr);
    EXPECT_EQ(tooBig.Pool(), nullptr);

    CMemPool pool(1 << 20);
    // The last argument of 1 puts the allocation off, so nothing is charged to the pool yet.
    CMemBlock deferred(100, &pool, 0, 1);
    EXPECT_FALSE(deferred.IsValid());
    EXPECT_EQ(pool.Used(), 0u);

    CMemBlock noPool(100, nullptr);
    EXPECT_FALSE(noPool.IsValid());
    EXPECT_FALSE(noPool.Resize(10, true));
}

TEST(CMemBlock, ResizeRules)
{
    CMemPool pool(1 << 20);
    struct Case {
        const char* name;
        unsigned long newSize;
        bool keep;
        unsigned long keptData;  // leading data bytes that survive
    };
    const Case cases[] = {
        {"grow keep", 40, true, 20},
        {"shrink keep", 8, true, 8},
        {"grow drop", 40, false, 0},
        {"shrink drop", 8, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemBlock block(20, &pool, 4);
        ASSERT_TRUE(block.IsValid());
        // The prologue gets 1 to 4 and the data 5 to 24, hence the 5 + i expected below. After
        // growing to 40 with keep, data byte 19 is 24 and byte 20 is 0.
        Fill(block.Get_(), 24, 1);
        ASSERT_TRUE(block.Resize(c.newSize, c.keep));
        EXPECT_EQ(block.Size(), c.newSize);
        EXPECT_EQ(block.Prologue_(), 4u);
        EXPECT_EQ(block.Get(), block.Get_() + 4);
        // The prologue survives in all four cases, even when the data is dropped.
        for (unsigned long i = 0; i < 4; ++i)
            EXPECT_EQ((unsigned char)block.Get_()[i], 1 + i) << "prologue byte " << i;
        for (unsigned long i = 0; i < c.newSize; ++i) {
            unsigned char expected = i < c.keptData ? (unsigned char)(5 + i) : 0;
            EXPECT_EQ((unsigned char)block.Get()[i], expected) << "data byte " << i;
        }
    }
}

TEST(CMemBlock, ResizeToSameSize)
{
    CMemPool pool(1 << 20);
    CMemBlock block(16, &pool);
    std::memset(block.Get(), 0x5A, 16);
    char* before = block.Get();
    // An equal size keeps the storage where it is; without keep the data is still cleared in
    // place.
    ASSERT_TRUE(block.Resize(16, true));
    EXPECT_EQ(block.Get(), before);
    EXPECT_EQ((unsigned char)block.Get()[15], 0x5A);
    ASSERT_TRUE(block.Resize(16, false));
    EXPECT_EQ(block.Get(), before);
    EXPECT_EQ(Bytes(block.Get(), 16), std::vector<unsigned char>(16, 0));
}

TEST(CMemBlock, ResizeThroughTheDiskWhenNoSecondCopyFits)
{
    // Room for either the old or the new storage, never for both at once.
    CMemPool pool(2500);
    CMemBlock block(1200, &pool, 8);
    ASSERT_TRUE(block.IsValid());
    Fill(block.Get_(), 1208, 3);
    std::vector<unsigned char> before = Bytes(block.Get_(), 1208);
    // Guards the premise: 1208 bytes held plus 1408 wanted is 2616, above 2500. If both fitted,
    // the test would pass without taking the path it is meant for.
    ASSERT_GT(pool.Used() + 1400 + 8, pool.Size());

    ASSERT_TRUE(block.Resize(1400, true));
    EXPECT_EQ(block.Size(), 1400u);
    EXPECT_EQ(Bytes(block.Get_(), 1208), before);
    EXPECT_EQ(Bytes(block.Get() + 1200, 200), std::vector<unsigned char>(200, 0));

    ASSERT_TRUE(block.Resize(1300, false));
    EXPECT_EQ(Bytes(block.Get_(), 8), std::vector<unsigned char>(before.begin(), before.begin() + 8));
    EXPECT_EQ(Bytes(block.Get(), 1300), std::vector<unsigned char>(1300, 0));

    // No room even for the new storage alone: contents and size stay.
    Fill(block.Get(), 1300, 9);
    std::vector<unsigned char> kept = Bytes(block.Get_(), 1308);
    // 3000 + 8 bytes exceed the pool even when it is empty, so the old contents must still be
    // there after the failure.
    EXPECT_FALSE(block.Resize(3000, true));
    ASSERT_TRUE(block.IsValid());
    EXPECT_EQ(block.Size(), 1300u);
    EXPECT_EQ(Bytes(block.Get_(), 1308), kept);
}

TEST(CMemBlock, CopiesAndComparisons)
{
    CMemPool pool(1 << 20);
    CMemBlock a(10, &pool, 2);
    Fill(a.Get_(), 12, 10);
    CMemBlock b(a);
    ASSERT_TRUE(b.IsValid());
    EXPECT_NE(b.Get_(), a.Get_());
    EXPECT_EQ(Bytes(b.Get_(), 12), Bytes(a.Get_(), 12));
    EXPECT_EQ(b.Prologue_(), 2u);

    CMemBlock shorter(4, &pool);
    // Returns the number of bytes copied, the smaller of 4 and 10, and does not resize the target.
    EXPECT_EQ(shorter.Copy(a), 4u);
    EXPECT_EQ(Bytes(shorter.Get(), 4), Bytes(a.Get(), 4));
    // Blocks that agree over the shorter length compare equal.
    EXPECT_EQ(shorter.Compare(a), 0);
    EXPECT_EQ(a.Compare(shorter), 0);
    // The matching byte in a is 15. Read as unsigned, 0x80 is 128 and greater; read as signed it
    // would be -128 and the result would flip.
    shorter.Get()[3] = char(0x80);
    EXPECT_EQ(shorter.Compare(a), 1);
    EXPECT_EQ(a.Compare(shorter), -1);

    CMemBlock c(1, &pool);
    // Assignment, unlike Copy, takes over the size of the source: 1 byte becomes 10.
    c = a;
    EXPECT_EQ(c.Size(), 10u);
    EXPECT_EQ(c.Compare_(a), 0);
    EXPECT_EQ(c.Copy_(shorter), 4u);
}

TEST(CMemBlock, WordFillWritesWholeWordsOnly)
{
    CMemPool pool(1 << 20);
    // Seven data bytes hold one whole word, so the last three must keep the earlier 0x11.
    CMemBlock block(7, &pool, 4);
    block.Set(0x11);
    block.Set32(0xA1B2C3D4u);
    uint32_t word;
    std::memcpy(&word, block.Get(), 4);
    EXPECT_EQ(word, 0xA1B2C3D4u);
    EXPECT_EQ(Bytes(block.Get() + 4, 3), std::vector<unsigned char>(3, 0x11));
    EXPECT_EQ((unsigned char)block.Get_()[0], 0) << "the data fill leaves the prologue";
    // Covers the prologue too: 4 + 7 = 11 bytes.
    block.Zero_();
    EXPECT_EQ(Bytes(block.Get_(), 11), std::vector<unsigned char>(11, 0));
}

TEST(CMemBlock, DetachAttachSwap)
{
    CMemPool pool(1 << 20);
    CMemBlock a(32, &pool, 8);
    char* raw;
    unsigned long total;
    CMemPool* from;
    char* data;
    unsigned long size;
    // Ownership passes to these five variables. The pool stays charged until Attach_ gives the
    // storage to another block.
    a.Detach_(data, size, raw, total, from);
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(data, raw + 8);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(total, 40u);
    EXPECT_EQ(from, &pool);

    CMemBlock b(0, nullptr, 0, 1);
    b.Attach_(data, size, raw, total, from);
    ASSERT_TRUE(b.IsValid());
    // The prologue length is not handed over but follows from the other values: 40 - 32 = 8.
    EXPECT_EQ(b.Prologue_(), 8u);

    CMemBlock c(4, &pool);
    char* cData = c.Get();
    // The blocks trade storage without moving bytes, so addresses, data sizes and total sizes
    // change hands together.
    EXPECT_TRUE(b.Swap(c));
    EXPECT_EQ(b.Get(), cData);
    EXPECT_EQ(b.Size(), 4u);
    EXPECT_EQ(c.Get(), data);
    EXPECT_EQ(c.Size_(), 40u);
}

}  // namespace
