#include "shell/AppString.h"

#include "ZavidezaTestSupport.h"

#include <elements/CIxText.h>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

using AppStringTest = ZavidezaTest;

// The printf conversions of a text, in order ("%%" is none).
std::string Conversions(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::string("-+ #0123456789.l").find(*p) != std::string::npos)
            ++p;
        out += *p ? *p : '?';
        if (!*p)
            break;
    }
    return out;
}

TEST_F(AppStringTest, TheTextsAreThereOnlyWhileTheApplicationHoldsItsList)
{
    EXPECT_EQ(AppString(22), nullptr);
    ASSERT_EQ(app->OpenAskStrings(), 0);
    char* first = AppString(22);
    ASSERT_NE(first, nullptr);
    std::string save = first;
    EXPECT_FALSE(save.empty());
    // One buffer: the next call overwrites the text of the one before.
    char* second = AppString(24);
    EXPECT_EQ(second, first);
    EXPECT_NE(std::string(first), save);
    EXPECT_STREQ(AppString(100000), "");
    EXPECT_STREQ(AppString(-1), "");
    app->CloseAskStrings();
    EXPECT_EQ(AppString(22), nullptr);
}

TEST_F(AppStringTest, EveryTextTakesExactlyWhatItsCallersFormatIntoIt)
{
    ASSERT_EQ(app->OpenAskStrings(), 0);
    const struct {
        long entry;
        const char* conversions;
    } formats[] = {
        {21, "s"},   // the save prompt: the show's name
        {82, "d"},   // a CD track's name: its number
        {90, "d"},   // more pictures than a show holds: the limit
        {106, "dd"}, // a missing CD track: the track and the slide
        {107, "sd"}, // a missing sound: its name and the slide
    };
    CIxText* list = app->AskStrings();
    ASSERT_NE(list, nullptr);
    const long count = list->entries_();
    EXPECT_EQ(count, 159);
    for (long n = 0; n < count; ++n) {
        std::string expected;
        for (const auto& f : formats)
            if (f.entry == n)
                expected = f.conversions;
        char* text = AppString(n);
        ASSERT_NE(text, nullptr) << n;
        EXPECT_EQ(Conversions(text), expected) << "entry " << n << ": " << text;
    }
    // Texts that the program shows on their own or joins into messages.
    for (long n : {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 28, 89, 90, 123, 125, 129, 130, 132, 133, 134,
                   135, 144, 145, 148, 155, 158})
        EXPECT_STRNE(AppString(n), "") << n;
    // The labels of the save prompt's and the missing-media question's
    // buttons (22 and 23 serve both) tell themselves apart.
    std::vector<std::string> labels;
    for (long n : {22, 23, 24, 25})
        labels.emplace_back(AppString(n));
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_NE(labels[i], labels[j]);
}

}  // namespace
}  // namespace orvane::test
