// The five transition favourites on the edit room's saved-state stack: the
// block's layout, reading it back into the right places, and what a short
// or damaged block leaves.
#include "dialogs/CTransFav.h"

#include "ZavidezaTestSupport.h"

#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// The application's pools hold the stacks.
class TransFavTest : public ZavidezaTest {
protected:
    // The favourites are reached through a global function and outlive a single test, so they are
    // put back to their defaults both before and after each one.
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        ZavidezaTest::TearDown();
    }
    static void Reset()
    {
        for (long n = 0; n < CTransFav::kCount; ++n) {
            GetInTransFav(n).SetName("Dissolve");
            GetInTransFav(n).speed = 0.5f;
        }
    }
    // Takes the whole content off the stack, which is empty afterwards. An empty stack is not
    // popped at all, since there would be no bytes to read into.
    static std::vector<unsigned char> Bytes(CStack& stack)
    {
        std::vector<unsigned char> out(stack.Size());
        if (!out.empty()) {
            EXPECT_EQ(stack.Pop(out.data(), static_cast<unsigned long>(out.size())), 0);
        }
        return out;
    }
    // One favourite as SaveInTransFavs pushes it.
    static std::vector<unsigned char> Record(const char* name, uint32_t speedBits)
    {
        // The record starts as zeros, so the copied name is terminated and padded without further
        // work, provided it is shorter than the name field. The speed follows with its highest
        // byte first: 0x3E800000 becomes 3E 80 00 00, which is 0.25.
        std::vector<unsigned char> out(CTransFav::kRecordSize, 0);
        std::memcpy(out.data(), name, std::strlen(name));
        for (int i = 0; i < 4; ++i)
            out[CTransFav::kNameSize + i] = static_cast<unsigned char>(speedBits >> (24 - 8 * i));
        return out;
    }
};

TEST_F(TransFavTest, DefaultBlockIsFiveNamesWithBigEndianSpeeds)
{
    // A longer name given before leaves nothing of itself in the field.
    for (long n = 0; n < CTransFav::kCount; ++n) {
        GetInTransFav(n).SetName(std::string(63, 'A').c_str());
        GetInTransFav(n).SetName("Dissolve");
    }
    CStack stack;
    ASSERT_TRUE(stack.IsValid());
    EXPECT_EQ(SaveInTransFavs(&stack), 0);
    const std::vector<unsigned char> block = Bytes(stack);
    // Five records of a 64-byte name and a 4-byte speed make 5 x 68 = 340 bytes.
    ASSERT_EQ(block.size(), 340u);
    for (unsigned long n = 0; n < 5; ++n) {
        const unsigned char* at = block.data() + 68 * n;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(at)), "Dissolve") << n;
        // The name field is NUL-padded to its whole 64 bytes.
        EXPECT_EQ(std::vector<unsigned char>(at + 8, at + 64), std::vector<unsigned char>(56, 0)) << n;
        // The default speed 0.5 is 0x3F000000 as a 32-bit float, so only the first of its four
        // bytes is not zero.
        EXPECT_EQ(std::vector<unsigned char>(at + 64, at + 68), (std::vector<unsigned char>{0x3F, 0, 0, 0})) << n;
    }
}

// Names and speeds differ from place to place, so a favourite loaded into the wrong one would
// show. These speeds are exact in binary and can be compared without a tolerance.
TEST_F(TransFavTest, LoadingPutsEveryFavouriteBackInItsOwnPlace)
{
    const char* names[5] = {"Cut", "Wipe Left", "Bubbles", "Fade Through Black", "Dissolve"};
    const float speeds[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (long n = 0; n < 5; ++n) {
        GetInTransFav(n).SetName(names[n]);
        GetInTransFav(n).speed = speeds[n];
    }
    CStack stack;
    SaveInTransFavs(&stack);
    // The state record holds the block twice; the second is read first.
    SaveInTransFavs(&stack);
    Reset();
    EXPECT_EQ(LoadInTransFavs(&stack), 0);
    // One load takes exactly one block of the two and leaves the other 340 bytes for the next.
    EXPECT_EQ(stack.Size(), 340u);
    EXPECT_EQ(LoadInTransFavs(&stack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    for (long n = 0; n < 5; ++n) {
        EXPECT_STREQ(GetInTransFav(n).name, names[n]) << n;
        EXPECT_EQ(GetInTransFav(n).speed, speeds[n]) << n;
    }
}

// Loading begins at the top of the stack, with favourite 4 and its speed ahead of its name. A
// short block therefore reaches favourite 4 first, and favourite 0 shows that the rest kept their
// defaults.
TEST_F(TransFavTest, ShortOrDamagedBlocks)
{
    struct Case {
        const char* why;
        std::vector<unsigned char> bytes;
        // The load itself returns 0 in these cases; that the block was short can be seen in err_
        // alone.
        long lastError;  // err_ after the load
        const char* name4;
        float speed4;
        const char* name0;
        float speed0;
    };
    // These bits are a float that is not a number. It fails ordinary comparisons with 0 and 1, so
    // limiting the range would not catch it by itself.
    std::vector<unsigned char> nan = Record("Cut", 0x7FC00000u);
    std::vector<unsigned char> big = Record("Cut", std::bit_cast<uint32_t>(3.5f));
    std::vector<unsigned char> negative = Record("Cut", std::bit_cast<uint32_t>(-1.0f));
    std::vector<unsigned char> unterminated(64, 'A');
    unterminated.insert(unterminated.end(), {0x3E, 0x80, 0, 0});
    // Four bytes are enough for a speed of 1.0 but leave nothing for the name, so the speed
    // changes and the name does not.
    std::vector<unsigned char> speedOnly = {0x3F, 0x80, 0, 0};
    // The nearest floats beyond 1 and 0 test the limits themselves, where 3.5 and -1.0 lie well
    // outside.
    std::vector<unsigned char> justAbove = Record("Cut", std::bit_cast<uint32_t>(std::nextafter(1.0f, 2.0f)));
    std::vector<unsigned char> justBelow = Record("Cut", std::bit_cast<uint32_t>(std::nextafter(0.0f, -1.0f)));
    // 63 letters, the terminator and four speed bytes make a full record of 68, the longest name
    // the field can hold.
    std::vector<unsigned char> longest(63, 'A');
    longest.insert(longest.end(), {0, 0x3E, 0x80, 0, 0});
    const Case cases[] = {
        {"a speed just above 1 is the fastest", justAbove, 8, "Cut", 1.0f, "Dissolve", 0.5f},
        {"a speed just below 0 is the slowest", justBelow, 8, "Cut", 0.0f, "Dissolve", 0.5f},
        {"a name of 63 characters and its terminator is kept whole", longest, 8, "", 0.25f, "Dissolve", 0.5f},
        {"empty stack: nothing changes", {}, 8, "Dissolve", 0.5f, "Dissolve", 0.5f},
        {"one record: favourite 4 only", Record("Cut", 0x3E800000u), 8, "Cut", 0.25f, "Dissolve", 0.5f},
        {"a speed without its name keeps the old name", speedOnly, 8, "Dissolve", 1.0f, "Dissolve", 0.5f},
        {"a speed that is not a number keeps the default", nan, 8, "Cut", 0.5f, "Dissolve", 0.5f},
        {"a speed above 1 is the fastest", big, 8, "Cut", 1.0f, "Dissolve", 0.5f},
        {"a negative speed is the slowest", negative, 8, "Cut", 0.0f, "Dissolve", 0.5f},
        {"a name without terminator is cut to 63 characters", unterminated, 8, "", 0.25f, "Dissolve", 0.5f},
    };
    for (const Case& c : cases) {
        Reset();
        CStack stack;
        if (!c.bytes.empty()) {
            ASSERT_EQ(stack.Push(c.bytes.data(), static_cast<unsigned long>(c.bytes.size())), 0);
        }
        EXPECT_EQ(LoadInTransFavs(&stack), 0) << c.why;
        EXPECT_EQ(err_, c.lastError) << c.why;
        // An empty name in the table stands for the 63 letters A, which both the longest name and
        // the one without a terminator must give.
        const std::string name4 = *c.name4 ? c.name4 : std::string(63, 'A');
        EXPECT_EQ(std::string(GetInTransFav(4).name), name4) << c.why;
        EXPECT_EQ(GetInTransFav(4).speed, c.speed4) << c.why;
        EXPECT_STREQ(GetInTransFav(0).name, c.name0) << c.why;
        EXPECT_EQ(GetInTransFav(0).speed, c.speed0) << c.why;
    }
}

// The valid numbers are 0 to 4. The nearest ones outside, -1 and 5, give favourite 0, while the
// check on 4 shows that the last valid number still has a place of its own.
TEST_F(TransFavTest, NumbersOutsideTheSetReachFavouriteZero)
{
    EXPECT_EQ(&GetInTransFav(-1), &GetInTransFav(0));
    EXPECT_EQ(&GetInTransFav(5), &GetInTransFav(0));
    EXPECT_NE(&GetInTransFav(4), &GetInTransFav(0));
}

}  // namespace
}  // namespace orvane::test
