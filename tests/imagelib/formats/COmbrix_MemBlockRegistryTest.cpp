#include "OmbrixTestPools.h"

#include "formats/COmbrix_MemBlockRegistry.h"

#include "foundation/CMemBlock.h"
#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using Registry = COmbrix_MemBlockRegistry;

TEST(MemBlockRegistry, NamesResolveOnlyToRegisteredBlocks)
{
    orvane::test::EnsureOmbrixPools();
    CMemBlock block(16, CMemPool::Data());
    COmbrix_MemBlockKey key(&block);
    ASSERT_NE(key.Key(), 0);

    char name[Registry::kNameRoom];
    ASSERT_EQ(Registry::MakeName(key.Key(), 0x4A504547, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), std::to_string(key.Key()) + " 1246774599");

    // The block's address written as text, as names once were, is only a
    // number that no block was registered under.
    char address[64];
    std::snprintf(address, sizeof address, "%ld %ld", long(reinterpret_cast<intptr_t>(&block)), 1246774599L);

    struct Case {
        std::string text;
        long result;
        unsigned long type;
    } const cases[] = {
        {name, 0, 0x4A504547},
        {std::to_string(key.Key()) + " -1", 0, 0xFFFFFFFF},  // codes written signed
        {"  " + std::to_string(key.Key()) + "   7  ", 0, 7},
        {address, kUlvraErrNotFound, 0},
        {"999999 1246774599", kUlvraErrNotFound, 0},
        {std::to_string(key.Key()), kUlvraErrInvalidParameter, 0},
        {std::to_string(key.Key()) + " 1 2", kUlvraErrInvalidParameter, 0},
        {"0x10 5", kUlvraErrInvalidParameter, 0},
        {std::to_string(key.Key()) + " JPEG", kUlvraErrInvalidParameter, 0},
        {"99999999999999999999 1", kUlvraErrInvalidParameter, 0},
        {std::to_string(key.Key()) + " 99999999999", kUlvraErrInvalidParameter, 0},
        {"", kUlvraErrInvalidParameter, 0},
    };
    for (const auto& c : cases) {
        CMemBlock* found = reinterpret_cast<CMemBlock*>(1);
        unsigned long type = 1;
        EXPECT_EQ(Registry::ResolveName(c.text.c_str(), found, type), c.result) << c.text;
        EXPECT_EQ(found, c.result ? nullptr : &block) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
    }
    CMemBlock* found = nullptr;
    unsigned long type = 0;
    EXPECT_EQ(Registry::ResolveName(nullptr, found, type), kUlvraErrInvalidParameter);
}

TEST(MemBlockRegistry, KeysAreNeverReused)
{
    orvane::test::EnsureOmbrixPools();
    CMemBlock a(8, CMemPool::Data()), b(8, CMemPool::Data());
    long first = 0, second = 0, third = 0;
    ASSERT_EQ(Registry::Register(&a, first), 0);
    ASSERT_EQ(Registry::Register(&b, second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(Registry::Find(first), &a);
    EXPECT_EQ(Registry::Unregister(first), 0);
    EXPECT_EQ(Registry::Unregister(first), kUlvraErrNotFound);
    EXPECT_EQ(Registry::Find(first), nullptr);

    // A key freed and a new block registered: the old key still names nothing.
    ASSERT_EQ(Registry::Register(&a, third), 0);
    EXPECT_NE(third, first);
    EXPECT_EQ(Registry::Find(first), nullptr);

    Registry::UnregisterBlock(&a);
    EXPECT_EQ(Registry::Find(third), nullptr);
    EXPECT_EQ(Registry::Find(second), &b);
    EXPECT_EQ(Registry::Unregister(second), 0);

    long none = -1;
    EXPECT_EQ(Registry::Register(nullptr, none), kUlvraErrInvalidParameter);
    EXPECT_EQ(none, 0);
    {
        COmbrix_MemBlockKey scoped(&b);
        EXPECT_EQ(Registry::Find(scoped.Key()), &b);
        second = scoped.Key();
    }
    EXPECT_EQ(Registry::Find(second), nullptr);

    char small[4];
    EXPECT_EQ(Registry::MakeName(123456, 1246774599, small, sizeof small), kUlvraErrBufferSize);
    EXPECT_STREQ(small, "");
}

}  // namespace
