#include "foundation/CIntlSupport.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

namespace {

// Restores the language and the run-time's multibyte table after a test.
class Intl : public testing::Test {
protected:
    void TearDown() override
    {
        CIntlSupport::SetLanguage(kIntlEuropean);
        _setmbcp(_MB_CP_SBCS);
    }
};

// The standard single-byte equivalent of a character set byte in another,
// or -1 when it has none.
int Standard(const char* from, const char* to, unsigned char byte)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return -2;
    char in[1] = {char(byte)}, out[8] = {};
    char *ip = in, *op = out;
    size_t il = 1, ol = sizeof out;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1) || op - out != 1)
        return -1;
    return static_cast<unsigned char>(out[0]);
}

unsigned char MacToWin(unsigned char c)
{
    char text[2] = {char(c), 0};
    CIntlSupport::CharMacToWin(text, text);
    return static_cast<unsigned char>(text[0]);
}

unsigned char WinToMac(unsigned char c)
{
    char text[2] = {char(c), 0};
    CIntlSupport::CharWinToMac(text, text);
    return static_cast<unsigned char>(text[0]);
}

}  // namespace

TEST_F(Intl, TablesFollowTheStandardCorrespondenceAndRoundTrip)
{
    ASSERT_GE(Standard("MACINTOSH", "CP1252", 0x8E), 0) << "iconv lacks the Mac Roman tables";
    // The non-breaking space and the euro sign keep stand-ins of their own;
    // the middle dot comes back from Windows as the root sign it shares a
    // code with.
    for (int m = 0x80; m <= 0xFF; ++m) {
        int w = Standard("MACINTOSH", "CP1252", static_cast<unsigned char>(m));
        if (w < 0 || m == 0xCA || m == 0xDB)
            continue;
        EXPECT_EQ(MacToWin(static_cast<unsigned char>(m)), w) << std::hex << "Mac " << m;
        if (m != 0xE1) {
            EXPECT_EQ(WinToMac(static_cast<unsigned char>(w)), m) << std::hex << "Windows " << w;
        }
    }
    const struct {
        unsigned char from, mac, win;
    } fixed[] = {
        // Mac codes without a Windows equivalent, and back.
        {0xB6, 0xB6, 0xF0}, {0xC3, 0xC3, 0xB7}, {0xC6, 0xC6, 0xD0}, {0xF0, 0xF0, 0xF0}, {0xCA, 0xCA, 0xCA},
        {0xDB, 0xDB, 0xDB}, {0xFB, 0xFB, 0xBA},
    };
    for (const auto& f : fixed)
        EXPECT_EQ(MacToWin(f.mac), f.win) << std::hex << int(f.mac);
    const struct {
        unsigned char win, mac;
    } back[] = {{0x80, 0x80}, {0x8A, 0x8A}, {0xA0, 0xA0}, {0xB7, 0xC3}, {0xD0, 0xC6}, {0xF0, 0xB6}, {0xA4, 0xD7}};
    for (const auto& b : back)
        EXPECT_EQ(WinToMac(b.win), b.mac) << std::hex << int(b.win);
    for (int c = 0; c < 0x80; ++c) {
        EXPECT_EQ(MacToWin(static_cast<unsigned char>(c)), c);
        EXPECT_EQ(WinToMac(static_cast<unsigned char>(c)), c);
    }
}

TEST_F(Intl, ConversionsCopyInPlaceOrApartAndOnlyForEuropeanTexts)
{
    const char mac[] = "\x8E" "A\xA5";
    char out[8] = "xxxxxxx";
    CIntlSupport::CharMacToWin(out, mac);
    EXPECT_STREQ(out, "\xE9" "A\x95");
    CIntlSupport::ConvertFromSys(out, out);
    EXPECT_STREQ(out, mac);
    CIntlSupport::ConvertToSys(nullptr, mac);  // nothing happens
    CIntlSupport::CharMacToWin(out, nullptr);
    EXPECT_STREQ(out, mac);

    for (EIntlConstants language : {kIntlKanji, kIntlChinese}) {
        CIntlSupport::SetLanguage(language);
        char copy[8] = "xxxxxxx";
        CIntlSupport::ConvertToSys(copy, mac);
        EXPECT_STREQ(copy, mac);
        CIntlSupport::CharWinToMac(copy, copy);
        EXPECT_STREQ(copy, mac);
    }
}

TEST_F(Intl, LanguageChoosesTheFontCharacterSet)
{
    const struct {
        EIntlConstants language;
        unsigned char charSet;
        bool european, kanji, chinese;
    } cases[] = {
        {kIntlEuropean, 0, true, false, false},
        {kIntlKanji, 128, false, true, false},
        {kIntlChinese, 136, false, false, true},
    };
    for (const auto& c : cases) {
        CIntlSupport::SetLanguage(c.language);
        EXPECT_EQ(CIntlSupport::CharSet(), c.charSet);
        EXPECT_EQ(CIntlSupport::IsEuropean(), c.european);
        EXPECT_EQ(CIntlSupport::IsKanji(), c.kanji);
        EXPECT_EQ(CIntlSupport::IsChinese(), c.chinese);
    }
}

TEST_F(Intl, ByteTypesAreReadFromTheStartOfTheText)
{
    // Shift-JIS: 0x82 0xA0 is a character whose trail byte is not a lead byte;
    // 0x88 0x9F has a trail byte that could open a character by itself.
    const char kanji[] = "A\x82\xA0\x88\x9F" "B\x9F";
    const struct {
        EIntlConstants language;
        const char* text;
        unsigned long index;
        int type;
    } cases[] = {
        {kIntlKanji, kanji, 0, CIntlSupport::kSingleByte},
        {kIntlKanji, kanji, 1, CIntlSupport::kLeadByte},
        {kIntlKanji, kanji, 2, CIntlSupport::kTrailByte},
        {kIntlKanji, kanji, 3, CIntlSupport::kLeadByte},
        {kIntlKanji, kanji, 4, CIntlSupport::kTrailByte},  // 0x9F after a lead
        {kIntlKanji, kanji, 5, CIntlSupport::kSingleByte},
        {kIntlKanji, kanji, 6, CIntlSupport::kLeadByte},   // 0x9F on its own
        {kIntlKanji, "\x9F\x40", 0, CIntlSupport::kLeadByte},
        {kIntlKanji, "\x40\x9F", 0, CIntlSupport::kSingleByte},  // could trail, but opens the text
        // Big5: 0xA4 0x40 is a character; 0x40 alone is a letter.
        {kIntlChinese, "\xA4\x40\x40", 1, CIntlSupport::kTrailByte},
        {kIntlChinese, "\xA4\x40\x40", 2, CIntlSupport::kSingleByte},
        {kIntlChinese, "\xA4\x40\xA4\xA4", 3, CIntlSupport::kTrailByte},
        {kIntlEuropean, kanji, 1, CIntlSupport::kSingleByte},
        {kIntlEuropean, kanji, 2, CIntlSupport::kSingleByte},
    };
    for (const auto& c : cases) {
        CIntlSupport::SetLanguage(c.language);
        EXPECT_EQ(CIntlSupport::CharByteType(c.text, c.index), c.type) << c.language << " at " << c.index;
    }
}

TEST_F(Intl, NextAndPreviousStepOverWholeCharacters)
{
    char text[] = "A\x88\x9F\x88\x9F" "B";
    char* const end = text + std::strlen(text);
    CIntlSupport::SetLanguage(kIntlKanji);
    std::string forward;
    for (char* p = text; *p; p = CIntlSupport::CharNextA(p))
        forward += std::to_string(p - text) + " ";
    EXPECT_EQ(forward, "0 1 3 5 ");
    EXPECT_EQ(CIntlSupport::CharNextA(end), end);
    std::string backward;
    for (char* p = end; p; p = CIntlSupport::CharPrevA(text, p))
        backward += std::to_string(p - text) + " ";
    EXPECT_EQ(backward, "6 5 3 1 0 ");
    // From inside a character the step goes to that character's start.
    EXPECT_EQ(CIntlSupport::CharPrevA(text, text + 4), text + 3);
    // A lead byte before the terminator stands alone.
    char cut[] = "\x88";
    EXPECT_EQ(CIntlSupport::CharNextA(cut), cut + 1);

    CIntlSupport::SetLanguage(kIntlEuropean);
    EXPECT_EQ(CIntlSupport::CharNextA(text + 1), text + 2);
    EXPECT_EQ(CIntlSupport::CharPrevA(text, text + 3), text + 2);
    EXPECT_EQ(CIntlSupport::CharPrevA(text, text), nullptr);
}

TEST_F(Intl, EuropeanTextsFollowTheRunTimesTable)
{
    const char text[] = "\x88\x9F";
    EXPECT_EQ(CIntlSupport::CharByteType(text, 0), CIntlSupport::kSingleByte);
    ASSERT_EQ(_setmbcp(932), 0);
    EXPECT_EQ(CIntlSupport::CharByteType(text, 0), CIntlSupport::kLeadByte);
    EXPECT_EQ(CIntlSupport::CharByteType(text, 1), CIntlSupport::kTrailByte);
}
