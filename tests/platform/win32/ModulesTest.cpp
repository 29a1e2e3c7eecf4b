/*
 * Loads shared libraries through the Win32 module calls and checks handle identity, symbol lookup
 * and load counting. The second test puts a copy of the maths library in a temporary folder and
 * loads it by bare name, before and after that folder becomes the current one.
 */
#include "TestSupport.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using orvane::test::TempDir;

// The C maths library: always there, and it keeps no state, so a second copy
// of it is harmless.
std::string MathLibraryPath()
{
    Dl_info info{};
    double (*cosine)(double) = std::cos;
    EXPECT_TRUE(dladdr(reinterpret_cast<void*>(cosine), &info));
    return info.dli_fname ? info.dli_fname : "";
}

TEST(Modules, LoadLibraryGivesTheModuleBaseAndCountsItsLoads)
{
    HMODULE m = LoadLibraryA("libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, GetModuleHandleA("libm.so.6"));
    using Cos = double (*)(double);
    auto cosine = reinterpret_cast<Cos>(reinterpret_cast<void*>(GetProcAddress(m, "cos")));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // A second load returns the same handle but adds a count, so two frees succeed and the third
    // fails.
    EXPECT_EQ(LoadLibraryA("libm.so.6"), m);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_FALSE(FreeLibrary(m));  // one free too many
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Modules, BareNameIsLookedForInTheCurrentFolderFirst)
{
    TempDir dir;
    std::filesystem::copy_file(MathLibraryPath(), dir.Path() / "mathcopy.so");
    char before[4096];
    GetCurrentDirectoryA(sizeof before, before);
    // The load must fail here, or the later success would prove nothing about the current folder.
    ASSERT_EQ(LoadLibraryA("mathcopy.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    HMODULE m = LoadLibraryA("mathcopy.so");
    // Restored before the assertion, which returns from the test when it fails.
    SetCurrentDirectoryA(before);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m, GetModuleHandleA("libm.so.6"));
    EXPECT_NE(GetProcAddress(m, "sqrt"), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

}  // namespace
