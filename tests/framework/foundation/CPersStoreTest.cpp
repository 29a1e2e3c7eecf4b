#include "foundation/CPersStore.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Bytes = std::vector<unsigned char>;

Bytes Image(const CPersStore& store)
{
    Bytes image;
    EXPECT_EQ(store.Serialize(image), 0);
    return image;
}

// A file image built field by field: the header, then each atom.
struct Builder {
    Bytes b;
    Builder& U8(unsigned v) { return b.push_back(uint8_t(v)), *this; }
    Builder& U16(unsigned v) { return U8(v >> 8).U8(v); }
    Builder& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    Builder& Text(const std::string& s) { return U16(unsigned(s.size())).Raw(s); }
    Builder& Raw(const std::string& s) { return b.insert(b.end(), s.begin(), s.end()), *this; }
    Builder& Header(uint32_t count, uint32_t version = 1) { return Raw("UPEN").U32(version).U32(count); }
};
}

TEST(CPersStore, AtomsRoundTripThroughTheFileImage)
{
    CPersStore store;
    const unsigned char blob[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(store.Add("ombrixIO", "ombrixPaths", blob, sizeof blob), 0);
    ASSERT_EQ(store.Add("CStack", "sort room", nullptr, 0), 0);
    ASSERT_EQ(store.Add("CStack", "in room", "xyz", 3), 0);
    ASSERT_EQ(store.Add("CStack", "in room", "new", 3), 0);  // replaces
    EXPECT_EQ(store.Count(), 3u);

    Bytes image = Image(store);
    // The layout is fixed: header, then the first atom's type text.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 14),
              (Bytes{'U', 'P', 'E', 'N', 0, 0, 0, 1, 0, 0, 0, 3, 0, 8}));

    CPersStore back;
    ASSERT_EQ(back.Parse(image.data(), image.size()), 0);
    ASSERT_NE(back.Find("ombrixIO", "ombrixPaths"), nullptr);
    EXPECT_EQ(*back.Find("ombrixIO", "ombrixPaths"), Bytes(blob, blob + sizeof blob));
    EXPECT_EQ(*back.Find("CStack", "in room"), (Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(back.Find("CStack", "sort room")->empty());
    EXPECT_EQ(back.Find("cstack", "in room"), nullptr);  // keys are exact
    EXPECT_EQ(Image(back), image);

    EXPECT_TRUE(back.Remove("CStack", "in room"));
    EXPECT_FALSE(back.Remove("CStack", "in room"));
    EXPECT_EQ(back.Count(), 2u);
}

TEST(CPersStore, KeysMustBeShortTexts)
{
    CPersStore store;
    EXPECT_EQ(store.Add(nullptr, "n", "x", 1), 16);
    EXPECT_EQ(store.Add("t", nullptr, "x", 1), 16);
    EXPECT_EQ(store.Add("t", std::string(256, 'n').c_str(), "x", 1), 16);
    EXPECT_EQ(store.Add("t", std::string(255, 'n').c_str(), "x", 1), 0);
    EXPECT_EQ(store.Find(nullptr, nullptr), nullptr);
}

TEST(CPersStore, MalformedImagesAreRefusedAndChangeNothing)
{
    const struct {
        const char* fault;
        Bytes image;
        long code;
    } cases[] = {
        {"empty", {}, 2},
        {"wrong mark", Builder().Raw("UPEX").U32(1).U32(0).b, 2},
        {"short header", Builder().Raw("UPEN").U32(1).b, 8},
        {"unknown version", Builder().Header(0, 2).b, 3},
        {"count beyond the data", Builder().Header(0x7FFFFFFF).b, 8},
        {"truncated text", Builder().Header(1).U16(10).Raw("abc").b, 8},
        {"text too long", Builder().Header(1).U16(300).Raw(std::string(300, 'a')).Text("n").U32(0).b, 8},
        {"NUL in a key", Builder().Header(1).Text(std::string("a\0b", 3)).Text("n").U32(0).b, 8},
        {"data beyond the end", Builder().Header(1).Text("t").Text("n").U32(0xFFFFFFF0).Raw("ab").b, 8},
        {"trailing bytes", Builder().Header(1).Text("t").Text("n").U32(0).Raw("!").b, 8},
        {"duplicate key", Builder().Header(2).Text("t").Text("n").U32(0).Text("t").Text("n").U32(0).b, 8},
    };
    for (const auto& c : cases) {
        CPersStore store;
        store.Add("kept", "atom", "1", 1);
        EXPECT_EQ(store.Parse(c.image.data(), c.image.size()), c.code) << c.fault;
        EXPECT_EQ(store.Count(), 1u) << c.fault;
        EXPECT_NE(store.Find("kept", "atom"), nullptr) << c.fault;
    }
}

TEST(CPersStore, NamedMalformedInputsAreRefused)
{
    for (const char* name : {"count_beyond_data.dat", "data_size_beyond_end.dat"}) {
        Bytes image = orvane::test::ReadBytes(orvane::test::InputDir("persenv") / "malformed" / name);
        ASSERT_FALSE(image.empty()) << name;
        CPersStore store;
        EXPECT_EQ(store.Parse(image.data(), image.size()), 8) << name;
    }
}
