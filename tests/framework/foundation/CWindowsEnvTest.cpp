/*
 * Checks the process-wide facts that CWindowsEnv keeps about the system, its table of modules that
 * hold resources, and its DIB row arithmetic. This static state outlives a test, so tests that
 * change it put it back: the version test by hand, the table tests through a fixture that empties
 * the table first and refills it afterwards. The resource test registers entries for two module
 * numbers with the Win32 layer and finds them again through the table.
 */
#include "foundation/CWindowsEnv.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Empties the resource-instance table for a test and puts the library's own
// entries back afterwards.
class CWindowsEnvTable : public testing::Test {
protected:
    // All slots are copied before the first removal, so the copy shows the table as the test found
    // it.
    void SetUp() override
    {
        for (int i = 0; i < CWindowsEnv::kResRefSlots; ++i)
            saved[size_t(i)] = CWindowsEnv::ResReference(i);
        for (intptr_t m : saved)
            if (m)
                CWindowsEnv::RemoveResReference(m);
    }
    void TearDown() override
    {
        for (int i = 0; i < CWindowsEnv::kResRefSlots; ++i)
            if (intptr_t m = CWindowsEnv::ResReference(i))
                CWindowsEnv::RemoveResReference(m);
        // Adding takes the first free slot, so going through the saved entries in slot order keeps
        // their order, which decides which module serves a resource. A gap between them is closed.
        for (intptr_t m : saved)
            if (m)
                CWindowsEnv::AddResReference(m);
        for (intptr_t m : {kLibrary, kProgram})
            Win32RemoveResources(reinterpret_cast<HMODULE>(m));
    }

    // These two are numbers cast to HMODULE, not loaded modules. They must differ from each other
    // and from zero, which marks a free slot.
    static constexpr intptr_t kLibrary = 0x51000;
    static constexpr intptr_t kProgram = 0x52000;
    std::array<intptr_t, CWindowsEnv::kResRefSlots> saved{};
};

// Builds a DIB of a header and zeroed pixel rows, with no colour table, which 24-bit images do not
// need. Bitmap(3, 2, 24) takes 12 bytes a row, so 40 + 24 = 64 bytes.
std::vector<unsigned char> Bitmap(int width, int height, int bits)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    std::vector<unsigned char> bytes(sizeof h + CWindowsEnv::GetDIBRowBytes(h) * size_t(height));
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

}  // namespace

TEST(CWindowsEnv, VersionWordGivesTypeDescriptionAndAllocationMethod)
{
    const unsigned long version = CWindowsEnv::OSGetVersion();
    const CWindowsEnv::EAllocMethod method = CWindowsEnv::AllocMethod();
    // The low byte holds the major version and the next byte the minor one, so 0x80000A03 reads as
    // 3.10. The rows also differ in the top two bits: both clear for Windows NT, only the highest
    // set for Win32s, both set for Windows 95.
    const struct {
        unsigned long version;
        CWindowsEnv::EOSType type;
        const char* description;
        CWindowsEnv::EAllocMethod method;
        unsigned short major, minor;
    } cases[] = {
        {0x05650004, CWindowsEnv::kOSWindowsNT, "Windows NT", CWindowsEnv::kAllocGlobal, 4, 0},
        {0x80000A03, CWindowsEnv::kOSWin32s, "Windows 32s", CWindowsEnv::kAllocGlobalLocked, 3, 10},
        {0xC0000004, CWindowsEnv::kOSWindows95, "Windows 95", CWindowsEnv::kAllocGlobal, 4, 0},
    };
    for (const auto& c : cases) {
        CWindowsEnv::TakeStock(c.version);
        EXPECT_EQ(CWindowsEnv::OSType(), c.type) << std::hex << c.version;
        EXPECT_STREQ(CWindowsEnv::OSDescription(), c.description);
        EXPECT_EQ(CWindowsEnv::AllocMethod(), c.method);
        EXPECT_EQ(CWindowsEnv::OSMajorVersion(), c.major);
        EXPECT_EQ(CWindowsEnv::OSMinorVersion(), c.minor);
    }
    // TakeStock picks an allocation method itself, so the saved one must be set after it, or it
    // would be overwritten.
    CWindowsEnv::TakeStock(version);
    CWindowsEnv::SetAllocMethod(method);
    EXPECT_EQ(CWindowsEnv::OSType(), CWindowsEnv::kOSWindowsNT);
    EXPECT_GE(CWindowsEnv::NumberProcessors(), 1);
    EXPECT_GE(CWindowsEnv::PhysicalMemory(), 8ul << 20);
}

TEST(CWindowsEnv, PaletteScreenOpensADrawDibHandle)
{
    EXPECT_EQ(CWindowsEnv::OSScreenDepth(), 32u);
    EXPECT_EQ(CWindowsEnv::OSDrawDibHandle(), nullptr);
    Win32SetScreenDepth(8);
    CWindowsEnv::TakeScreenStock();
    EXPECT_EQ(CWindowsEnv::OSScreenDepth(), 8u);
    EXPECT_NE(CWindowsEnv::OSDrawDibHandle(), nullptr);
    Win32SetScreenDepth(0);
    CWindowsEnv::TakeScreenStock();
    EXPECT_EQ(CWindowsEnv::OSScreenDepth(), 32u);
    EXPECT_EQ(CWindowsEnv::OSDrawDibHandle(), nullptr);
}

TEST_F(CWindowsEnvTable, SlotsFillFromTheFirstAndTheLastSlotBlocksAdding)
{
    EXPECT_EQ(CWindowsEnv::AddResReference(0x1000), 1);
    EXPECT_EQ(CWindowsEnv::AddResReference(0x1000), 0);  // already there
    // 0x1000 sits in slot 0, so these five go into slots 1 to 5 and 0x3000 lands in slot 2.
    for (intptr_t m = 0x2000; m <= 0x6000; m += 0x1000)
        EXPECT_EQ(CWindowsEnv::AddResReference(m), 1);
    EXPECT_EQ(CWindowsEnv::ResReference(5), 0x6000);
    EXPECT_EQ(CWindowsEnv::RemoveResReference(0x3000), 1);
    EXPECT_EQ(CWindowsEnv::RemoveResReference(0x3000), 0);
    // Slot three is free, but the last one is taken: the table counts as full.
    EXPECT_EQ(CWindowsEnv::AddResReference(0x7000), 0);
    EXPECT_EQ(CWindowsEnv::ResReference(2), 0);
    EXPECT_EQ(CWindowsEnv::RemoveResReference(0x6000), 1);
    EXPECT_EQ(CWindowsEnv::AddResReference(0x7000), 1);
    EXPECT_EQ(CWindowsEnv::ResReference(2), 0x7000);
}

TEST_F(CWindowsEnvTable, TheNewestModuleThatHasTheResourceServesIt)
{
    auto library = reinterpret_cast<HMODULE>(kLibrary);
    auto program = reinterpret_cast<HMODULE>(kProgram);
    ASSERT_EQ(CWindowsEnv::AddResReference(kLibrary), 1);
    // Added second, the program is asked before the library, so its entry wins where both have the
    // id.
    ASSERT_EQ(CWindowsEnv::AddResReference(kProgram), 1);

    ASSERT_TRUE(Win32AddResource(library, "TEXT", MAKEINTRESOURCE(7), "library", 8));
    ASSERT_TRUE(Win32AddResource(program, "TEXT", MAKEINTRESOURCE(7), "program's", 10));
    ASSERT_TRUE(Win32AddResource(library, "TEXT", MAKEINTRESOURCE(8), "own", 4));
    EXPECT_STREQ(static_cast<const char*>(CWindowsEnv::GetResource("TEXT", 7)), "program's");
    EXPECT_EQ(CWindowsEnv::GetResourceSize("TEXT", 7), 10u);
    // Only the low 16 bits of an id count.
    EXPECT_STREQ(static_cast<const char*>(CWindowsEnv::GetResource("TEXT", 0x10008)), "own");
    EXPECT_EQ(CWindowsEnv::GetResourceSize("TEXT", 8), 4u);
    EXPECT_EQ(CWindowsEnv::GetResource("TEXT", 9), nullptr);
    EXPECT_EQ(CWindowsEnv::GetResourceSize("TEXT", 9), 0u);

    auto small = Bitmap(3, 2, 24), large = Bitmap(5, 4, 24);
    ASSERT_TRUE(Win32AddResource(library, RT_BITMAP, MAKEINTRESOURCE(20), small.data(), DWORD(small.size())));
    ASSERT_TRUE(Win32AddResource(program, RT_BITMAP, MAKEINTRESOURCE(20), large.data(), DWORD(large.size())));
    const BITMAPINFOHEADER* dib = CWindowsEnv::GetDIBResource(20);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, 5);
    HBITMAP ddb = CWindowsEnv::GetDDBResource(20);
    ASSERT_NE(ddb, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(ddb, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 5);
    // The DDB is a GDI object that the test has to free; the DIB pointer above is not freed.
    DeleteObject(ddb);
    EXPECT_EQ(CWindowsEnv::GetDDBResource(21), nullptr);

    // A bitmap resource shorter than its header is refused, not read past.
    ASSERT_TRUE(Win32AddResource(program, RT_BITMAP, MAKEINTRESOURCE(22), small.data(), 12));
    EXPECT_EQ(CWindowsEnv::GetDIBResource(22), nullptr);

    const unsigned char cursor[4] = {};
    ASSERT_TRUE(Win32AddResource(library, RT_GROUP_CURSOR, "HAND", cursor, sizeof cursor));
    ASSERT_TRUE(Win32AddResource(library, RT_CURSOR, MAKEINTRESOURCE(30), cursor, sizeof cursor));
    // Stored as HAND and found as hand: names match without regard to case.
    EXPECT_NE(CWindowsEnv::GetCursorResource("hand"), nullptr);
    EXPECT_NE(CWindowsEnv::GetCursorResource(30), nullptr);
    EXPECT_EQ(CWindowsEnv::GetCursorResource(31), nullptr);
}

TEST(CWindowsEnv, DIBRowsArePaddedToFourBytes)
{
    const struct {
        int bits, width;
        unsigned long bytes;
    } cases[] = {{24, 3, 12}, {1, 33, 8}, {1, 32, 4}, {8, 5, 8}, {32, 7, 28}, {4, 1, 4}, {24, 0, 0}};
    // Bits are rounded up to whole 32-bit words: 33 pixels of 1 bit need two words, 8 bytes, and 3
    // pixels of 24 bits need 72 bits, so three words, 12 bytes.
    for (const auto& c : cases) {
        BITMAPINFOHEADER h{};
        h.biBitCount = WORD(c.bits);
        h.biWidth = c.width;
        EXPECT_EQ(CWindowsEnv::GetDIBRowBytes(h), c.bytes) << c.bits << " bits, " << c.width << " wide";
    }
}
