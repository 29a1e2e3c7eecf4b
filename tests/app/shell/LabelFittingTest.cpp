#include "shell/LabelFitting.h"

#include "../widgets/MenuTestSupport.h"

#include <foundation/CIntlSupport.h>

#include <cstring>
#include <memory>
#include <string>

namespace orvane::test {
namespace {

TEST(LabelFittingCopies, CutsAtTheLastBlankWhenTheCutFallsInsideAWord)
{
    struct Case {
        const char* text;
        long n;
        const char* word;   // CopyTruncatedAtWord
        const char* chars;  // CopyChars
    } cases[] = {
        {"Summer holiday 1999", 10, "Summer", "Summer hol"},  // inside "holiday"
        {"Summer holiday 1999", 7, "Summer ", "Summer "},     // the last one kept is the blank
        {"Summer holiday 1999", 14, "Summer", "Summer holiday"},  // only the last character kept is looked at
        {"Photographs", 4, "Phot", "Phot"},                   // no blank: a hard cut
        {"Photographs", 11, "Photographs", "Photographs"},
        {"Photographs", 40, "Photographs", "Photographs"},
        {"Photographs", 0, "", ""},
        {"", 5, "", ""},
    };
    for (const Case& c : cases) {
        char word[64];
        std::memset(word, 'x', sizeof word);
        CopyTruncatedAtWord(word, c.text, c.n);
        EXPECT_STREQ(word, c.word) << c.text << " / " << c.n;
        char chars[64];
        CopyChars(chars, c.text, c.n);
        EXPECT_STREQ(chars, c.chars) << c.text << " / " << c.n;
    }
    EXPECT_EQ(CharCount("Summer holiday 1999"), 19);
    EXPECT_EQ(CharCount(""), 0);
    EXPECT_EQ(CharCount(nullptr), 0);
}

TEST(LabelFittingCopies, DoubleByteCharactersAreCountedAndCopiedWhole)
{
    // Five Shift-JIS hiragana, two bytes each, and a mixed text.
    const char kana[] = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8";
    const char mixed[] = "a\x82\xA0 b\x82\xA2";
    struct Restore {
        EIntlConstants was = CIntlSupport::Language();
        ~Restore() { CIntlSupport::SetLanguage(was); }
    } restore;
    CIntlSupport::SetLanguage(kIntlKanji);
    EXPECT_EQ(CharCount(kana), 5);
    EXPECT_EQ(CharCount(mixed), 5);
    char out[64];
    CopyChars(out, kana, 3);
    EXPECT_EQ(std::string(out), std::string(kana, 6));
    CopyTruncatedAtWord(out, kana, 3);
    EXPECT_EQ(std::string(out), std::string(kana, 6));
    CopyTruncatedAtWord(out, mixed, 4);  // inside "b\x82\xA2": cut at the blank
    EXPECT_EQ(std::string(out), std::string(mixed, 3));
    CIntlSupport::SetLanguage(kIntlEuropean);
    EXPECT_EQ(CharCount(kana), 10) << "a byte is a character";
}

class LabelFittingTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        if (HasFatalFailure())
            return;
        style.reset(CreateTextElementFromRes("menu text", env.get()));
        ASSERT_NE(style, nullptr);
        ASSERT_GT(style->TextOrigin().x, 0);
    }
    void TearDown() override
    {
        style.reset();
        MenuTest::TearDown();
    }
    long Width(const char* text) const { return MeasuredTextWidth(style.get(), text); }
    std::unique_ptr<CTxElement> style;
};

TEST_F(LabelFittingTest, TextsAreShortenedUntilTheyFitTheWidth)
{
    const char* text = "Summer holiday 1999";
    EXPECT_EQ(Width(""), long(style->TextOrigin().x));
    EXPECT_GT(Width(text), Width("Summer holiday"));
    struct Case {
        long width;
        bool byWord;
        long settled;  // the count returned
        const char* fitted;
    } cases[] = {
        {Width(text), true, 19, "Summer holiday 1999"},
        {Width("Summer holiday"), true, 18, "Summer holiday"},  // the first n whose cut fits
        {Width("Summer holi"), true, 14, "Summer"},  // 14 characters end inside "holiday"
        {Width("Summer holi"), false, 11, "Summer holi"},
        {Width("S"), false, 1, "S"},
        {long(style->TextOrigin().x) - 1, true, 0, ""},  // not even the empty text fits
        {long(style->TextOrigin().x) - 1, false, 0, ""},
    };
    for (const Case& c : cases) {
        char out[kLabelBufferSize];
        const long n = c.byWord ? FitTextToWidth(style.get(), out, text, c.width)
                                : FitTextToWidthByChar(style.get(), out, text, c.width);
        EXPECT_EQ(n, c.settled) << c.width << (c.byWord ? " by word" : " by char");
        EXPECT_STREQ(out, c.fitted) << c.width << (c.byWord ? " by word" : " by char");
        if (*c.fitted) {
            EXPECT_LE(Width(out), c.width);
        }
    }
}

TEST_F(LabelFittingTest, TextsLongerThanTheBuffersAreTakenUpToTheirLimit)
{
    const std::string huge(3000, 'w');
    char out[kLabelBufferSize];
    const long n = FitTextToWidthByChar(style.get(), out, huge.c_str(), 1000000);
    EXPECT_EQ(n, kLabelBufferSize - 1);
    EXPECT_EQ(std::strlen(out), size_t(kLabelBufferSize - 1));
    const long byWord = FitTextToWidth(style.get(), out, huge.c_str(), 40);
    EXPECT_GT(byWord, 0);
    EXPECT_EQ(byWord, CharCount(out)) << "no blank: the cut is hard";
    EXPECT_LE(Width(out), 40);
}

}  // namespace
}  // namespace orvane::test
