#include "elements/CMacRoman.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CMacRoman, KnownCharacters)
{
    struct Case {
        unsigned char mac;
        char32_t unicode;
    } cases[] = {
        {0x41, U'A'},     {0x7F, 0x7F},      {0x80, U'Ä'},     {0x8E, U'é'},     {0xA5, U'•'},
        {0xA9, U'©'},     {0xAA, U'™'},      {0xC9, U'…'},     {0xCA, 0x00A0},   {0xD2, U'“'},
        {0xD5, U'’'},     {0xDB, U'€'},      {0xDE, 0xFB01},   {0xF0, 0xF8FF},   {0xF5, U'ı'},
        {0xFF, U'ˇ'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMacRoman::ToUnicode(c.mac), c.unicode) << int(c.mac);
        EXPECT_EQ(CMacRoman::FromUnicode(c.unicode), int(c.mac)) << int(c.mac);
    }
    // Latin-1 characters the Mac set lacks.
    for (char32_t missing : {char32_t(0x00A4), char32_t(0x00A6), char32_t(0x00BD), char32_t(0x0100), char32_t(0x1F600)})
        EXPECT_EQ(CMacRoman::FromUnicode(missing), -1) << unsigned(missing);
}

TEST(CMacRoman, TableIsOneToOne)
{
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        char32_t u = CMacRoman::ToUnicode(static_cast<unsigned char>(b));
        EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its character";
        EXPECT_EQ(CMacRoman::FromUnicode(u), b);
        if (b >= 0x80) {
            EXPECT_GE(u, char32_t(0xA0)) << "byte " << b << " maps into the control range";
        }
    }
}

TEST(CMacRoman, WholeTextsRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    std::string utf8 = CMacRoman::MacToUtf8(all);
    std::string back;
    ASSERT_TRUE(CMacRoman::Utf8ToMac(utf8, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(CMacRoman::MacToUtf8("Caf\x8E"), "Café");
}

TEST(CMacRoman, RefusesBadUtf8)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t failedAt;
    } cases[] = {
        {"lone continuation", "ab\x80", 2},
        {"cut sequence", "a\xC3", 1},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three bytes", "x\xE0\x80\xAF", 1},
        {"surrogate", "\xED\xA0\x80", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0},
        {"no Mac form", "ok \xE2\x82\xAC\xC4\x80", 6},  // the euro is there, U+0100 is not
    };
    for (const auto& c : cases) {
        std::string mac;
        size_t at = 99;
        EXPECT_FALSE(CMacRoman::Utf8ToMac(c.bytes, mac, &at)) << c.name;
        EXPECT_EQ(at, c.failedAt) << c.name;
    }
}

}  // namespace
