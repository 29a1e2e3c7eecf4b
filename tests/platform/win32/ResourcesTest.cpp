#include "win32/Win32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

HMODULE FakeModule(int n)
{
    static char modules[4];
    return reinterpret_cast<HMODULE>(&modules[n]);
}

TEST(Resources, FoundByNumberAndByNameInTheirOwnModule)
{
    HMODULE a = FakeModule(0), b = FakeModule(1);
    const char data[] = "pixels";
    ASSERT_TRUE(Win32AddResource(a, RT_BITMAP, MAKEINTRESOURCE(101), data, 6));
    ASSERT_TRUE(Win32AddResource(a, RT_CURSOR, "Hand", "cur", 3));
    ASSERT_TRUE(Win32AddResource(b, RT_BITMAP, MAKEINTRESOURCE(101), "other", 5));
    struct Case {
        HMODULE module;
        LPCSTR name;
        LPCSTR type;
        const char* expected;  // null: not found
    } cases[] = {
        {a, MAKEINTRESOURCE(101), RT_BITMAP, "pixels"},
        {a, "#101", RT_BITMAP, "pixels"},
        {b, MAKEINTRESOURCE(101), RT_BITMAP, "other"},
        {a, "HAND", RT_CURSOR, "cur"},
        {a, "hand", RT_BITMAP, nullptr},
        {a, MAKEINTRESOURCE(102), RT_BITMAP, nullptr},
        {a, "#x", RT_BITMAP, nullptr},
    };
    for (auto& c : cases) {
        HRSRC r = FindResourceA(c.module, c.name, c.type);
        if (!c.expected) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        DWORD size = SizeofResource(c.module, r);
        auto* bytes = static_cast<const char*>(LockResource(LoadResource(c.module, r)));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, size), c.expected);
    }
    EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCE(1), RT_ICON), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCE(1), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // A module's cursor and icon resources load; missing ones do not.
    EXPECT_NE(LoadCursorA(reinterpret_cast<HINSTANCE>(a), "hand"), nullptr);
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(b), "hand"), nullptr);
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(a), MAKEINTRESOURCE(1)), nullptr);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    Win32RemoveResources(a);
    Win32RemoveResources(b);
    EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCE(101), RT_BITMAP), nullptr);
}

}  // namespace
