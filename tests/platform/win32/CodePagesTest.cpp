#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Sets the locale variables for a test and restores them.
class Locale {
public:
    explicit Locale(const char* lang)
    {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved[name] = v ? std::string(v) : std::string("\x01");
            unsetenv(name);
        }
        if (lang)
            setenv("LANG", lang, 1);
    }
    ~Locale()
    {
        for (const char* name : kNames) {
            if (saved[name] == "\x01")
                unsetenv(name);
            else
                setenv(name, saved[name].c_str(), 1);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::map<std::string, std::string> saved;
};

}  // namespace

TEST(CodePages, AnsiCodePageFollowsTheLocale)
{
    const struct {
        const char* lang;
        UINT codePage;
    } cases[] = {{nullptr, 1252}, {"C.UTF-8", 1252}, {"de_DE.UTF-8", 1252}, {"ja_JP.UTF-8", 932},
                 {"zh_TW.UTF-8", 950}, {"zh_CN.UTF-8", 936}, {"ko_KR.UTF-8", 949}};
    for (const auto& c : cases) {
        Locale locale(c.lang);
        EXPECT_EQ(GetACP(), c.codePage) << (c.lang ? c.lang : "(none)");
    }
}

TEST(CodePages, LeadBytesOfEachCodePage)
{
    const struct {
        UINT codePage;
        BYTE value;
        BOOL lead;
    } cases[] = {
        {932, 0x80, FALSE}, {932, 0x81, TRUE}, {932, 0x9F, TRUE}, {932, 0xA0, FALSE}, {932, 0xDF, FALSE},
        {932, 0xE0, TRUE},  {932, 0xFC, TRUE}, {932, 0xFD, FALSE}, {950, 0x81, TRUE}, {950, 0xFE, TRUE},
        {950, 0xFF, FALSE}, {950, 0x7F, FALSE}, {936, 0xA1, TRUE}, {949, 0xB0, TRUE}, {1252, 0x81, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDBCSLeadByteEx(c.codePage, c.value), c.lead) << c.codePage << " " << int(c.value);
}

TEST(CodePages, RunTimeTableChangesOnlyToAKnownCodePage)
{
    EXPECT_EQ(_getmbcp(), 0);
    EXPECT_EQ(_ismbblead(0x81), 0);
    ASSERT_EQ(_setmbcp(932), 0);
    EXPECT_EQ(_ismbblead(0x81), 1);
    EXPECT_EQ(_ismbbtrail(0x40), 1);
    EXPECT_EQ(_ismbbtrail(0x7F), 0);
    EXPECT_EQ(_setmbcp(12345), -1);
    EXPECT_EQ(_getmbcp(), 932);
    {
        Locale locale("zh_TW.UTF-8");
        ASSERT_EQ(_setmbcp(_MB_CP_ANSI), 0);
        EXPECT_EQ(_getmbcp(), 950);
        EXPECT_EQ(_ismbbtrail(0x90), 0);
        EXPECT_EQ(_ismbbtrail(0xA1), 1);
    }
    ASSERT_EQ(_setmbcp(_MB_CP_SBCS), 0);
    EXPECT_EQ(_ismbblead(0x81), 0);
}
