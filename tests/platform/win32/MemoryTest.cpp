#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
