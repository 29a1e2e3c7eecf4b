#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// First offset that is not zero, or -1.
long FirstNonZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return long(i);
    return -1;
}

// Picture-sized zero-filled blocks take the huge-page path; they must still
// read as zeros everywhere, also where a dirtied block of the same size was
// just given back, and in the tail a moveable block grows by.
TEST(GlobalMemory, LargeZeroFilledBlocksAreZeroEverywhere)
{
    const size_t sizes[] = {size_t(9) << 20, (size_t(16) << 20) + 123};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 2; ++round) {
            auto* fixed = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, n));
            ASSERT_NE(fixed, nullptr);
            EXPECT_EQ(FirstNonZero(fixed, n), -1);
            std::memset(fixed, 0xA5, n);
            GlobalFree(fixed);

            auto* heap = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n));
            ASSERT_NE(heap, nullptr);
            EXPECT_EQ(FirstNonZero(heap, n), -1);
            std::memset(heap, 0x5A, n);
            HeapFree(GetProcessHeap(), 0, heap);
        }

        HGLOBAL handle = GlobalAlloc(GHND, n);
        ASSERT_NE(handle, nullptr);
        auto* data = static_cast<unsigned char*>(GlobalLock(handle));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(FirstNonZero(data, n), -1);
        std::memset(data, 0x11, n);
        GlobalUnlock(handle);
        HGLOBAL grown = GlobalReAlloc(handle, 2 * n, GMEM_MOVEABLE | GMEM_ZEROINIT);
        ASSERT_NE(grown, nullptr);
        data = static_cast<unsigned char*>(GlobalLock(grown));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[n - 1], 0x11);
        EXPECT_EQ(FirstNonZero(data + n, n), -1);
        GlobalUnlock(grown);
        GlobalFree(grown);
    }
}

// A fixed block knows the size it was asked for, without a lookup; it grows
// in place only when the caller lets it move, and then keeps its contents.
TEST(GlobalMemory, FixedBlocksKeepTheirSize)
{
    for (SIZE_T n : {SIZE_T(0), SIZE_T(1), SIZE_T(40), SIZE_T(240), SIZE_T(241), SIZE_T(5000)}) {
        SCOPED_TRACE(n);
        auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(GlobalSize(p), n);
        EXPECT_EQ(GlobalLock(p), p) << "a fixed block is its own handle";
        EXPECT_EQ(GlobalHandle(p), p);
        std::memset(p, 0x77, n);
        EXPECT_EQ(GlobalReAlloc(p, n + 1, GMEM_ZEROINIT), nullptr) << "a fixed block does not move unasked";
        if (n > 0) {
            EXPECT_EQ(GlobalReAlloc(p, n - 1, 0), p) << "shrinks in place";
            EXPECT_EQ(GlobalSize(p), n - 1);
        }
        const SIZE_T kept = GlobalSize(p);
        auto* grown = static_cast<unsigned char*>(GlobalReAlloc(p, kept + 300, GMEM_MOVEABLE | GMEM_ZEROINIT));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(GlobalSize(grown), kept + 300);
        for (SIZE_T i = 0; i < kept; ++i)
            ASSERT_EQ(grown[i], 0x77) << i;
        EXPECT_EQ(FirstNonZero(grown + kept, 300), -1);
        EXPECT_EQ(GlobalFree(grown), nullptr);
    }
}

// Small blocks given back are handed out again; a zero-filled request must
// still read as zeros, whoever dirtied the block before. More blocks than a
// thread keeps of any class, so that kept and passed-on blocks both return.
TEST(GlobalMemory, ReusedSmallBlocksComeBackZeroed)
{
    for (int round = 0; round < 3; ++round)
        for (SIZE_T n : {SIZE_T(8), SIZE_T(24), SIZE_T(56), SIZE_T(200)}) {
            std::vector<void*> blocks;
            for (int i = 0; i < 2100; ++i) {
                auto* p = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, n));
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(FirstNonZero(p, n), -1) << "size " << n << " block " << i;
                std::memset(p, 0xC3, n);
                blocks.push_back(p);
            }
            for (void* p : blocks)
                EXPECT_EQ(GlobalFree(p), nullptr);
        }
    // Blocks made on one thread and given back on another.
    std::vector<void*> made(200);
    for (auto& p : made)
        p = GlobalAlloc(GMEM_ZEROINIT, 32);
    std::thread([&] {
        for (void* p : made)
            EXPECT_EQ(GlobalFree(p), nullptr);
        for (int i = 0; i < 50; ++i) {
            auto* p = static_cast<unsigned char*>(GlobalAlloc(GMEM_ZEROINIT, 32));
            EXPECT_EQ(FirstNonZero(p, 32), -1);
            GlobalFree(p);
        }
    }).join();
}

TEST(GlobalMemory, MoveableHandlesAreTheirOwn)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(handle, nullptr);
    void* data = GlobalLock(handle);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, handle);
    EXPECT_EQ(GlobalHandle(data), handle);
    EXPECT_EQ(GlobalSize(handle), 64u);
    EXPECT_EQ(GlobalUnlock(handle), FALSE);
    EXPECT_EQ(GlobalFree(handle), nullptr);
    EXPECT_EQ(GlobalSize(handle), 0u) << "a freed handle is no block";
    EXPECT_EQ(GlobalFree(handle), handle) << "freeing it again fails with the handle back";
}

}  // namespace
