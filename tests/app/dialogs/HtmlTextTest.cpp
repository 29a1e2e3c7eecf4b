/*
 * Checks the text helpers behind the exported pages with tables of inputs and results. They cover
 * which file a template's reference names, what kind of place in the HTML a value lands in, and
 * how text, addresses and picture names are escaped. The helpers keep no state between calls; only
 * CHtmlContext does, so each case starts with a fresh one.
 */
#include "dialogs/HtmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

// Entities are decoded first, then the query and fragment are cut off, and percent escapes are
// decoded last. So &#35; cuts the name short, while %23 gives a real # in it. The check for ".."
// comes after decoding, which is why %2e%2e is refused. A colon marks a scheme only before the
// first slash, so dir/a:b.png is a file.
TEST(HtmlText, ReferencedPathsStayInsideTheFolder)
{
    const struct {
        const char* value;
        const char* path;  // null: names no file there
    } cases[] = {
        {"logo.png", "logo.png"},
        {"./img/./logo.png", "img/logo.png"},
        {"img//logo.png", "img/logo.png"},
        {"img\\logo.png", "img/logo.png"},
        {"my%20logo.png", "my logo.png"},
        {"a&amp;b.png", "a&b.png"},
        {"a&#35;b.png", "a"},  // a # starts the fragment however it is written
        {"a%23b.png", "a#b.png"},
        {"style.css?v=3#x", "style.css"},
        {"  spaced.png ", "spaced.png"},
        {"", nullptr},
        {"#top", nullptr},
        {"img/", nullptr},
        {"../up.png", nullptr},
        {"img/../../up.png", nullptr},
        {"%2e%2e/up.png", nullptr},
        {"..\\up.png", nullptr},
        {"/etc/passwd", nullptr},
        {"//host/x.png", nullptr},
        {"http://host/x.png", nullptr},
        {"HTTPS://host/x.png", nullptr},
        {"mailto:me@x.org", nullptr},
        {"data:image/png;base64,AA", nullptr},
        {"javascript:alert(1)", nullptr},
        {"~~`image~", nullptr},
        {"bad%zzescape.png", nullptr},
        {"nul%00.png", nullptr},
        {"dir/a:b.png", "dir/a:b.png"},
    };
    for (const auto& c : cases) {
        std::string path;
        // The message names the input, since all cases share this one line.
        EXPECT_EQ(HtmlReferencedPath(c.value, path), c.path != nullptr) << c.value;
        if (c.path) {
            EXPECT_EQ(path, c.path) << c.value;
        }
    }
    std::string path;
    // A reference of 511 characters is still accepted and one of 600 is not.
    EXPECT_FALSE(HtmlReferencedPath(std::string(600, 'a'), path));
    EXPECT_TRUE(HtmlReferencedPath(std::string(511, 'a'), path));
}

// The place decides how a value must be escaped. A > inside quotes does not end a tag, a <
// followed by a blank starts none, and comments, scripts and styles count as text until they are
// closed.
TEST(HtmlText, TheContextTellsWhereAValueLands)
{
    const struct {
        const char* before;
        CHtmlContext::EPlace place;
    } cases[] = {
        {"<p>", CHtmlContext::kText},
        {"<img src=\"", CHtmlContext::kUrlAttribute},
        {"<IMG SRC='", CHtmlContext::kUrlAttribute},
        {"<a title=\"x\" href = \"", CHtmlContext::kUrlAttribute},
        {"<img alt=\"", CHtmlContext::kAttribute},
        {"<img src=", CHtmlContext::kUnquotedUrl},
        {"<img src=a", CHtmlContext::kUnquotedUrl},
        {"<td width=", CHtmlContext::kUnquoted},
        {"<img ", CHtmlContext::kUnquoted},
        {"<img src=\"a\">", CHtmlContext::kText},
        {"<img alt=\"a > b\" ", CHtmlContext::kUnquoted},
        {"<!-- <img src=\"", CHtmlContext::kText},
        {"<!-- x --><a href=\"", CHtmlContext::kUrlAttribute},
        {"<!DOCTYPE html><a href='", CHtmlContext::kUrlAttribute},
        {"<script>if (a<b) x = \"", CHtmlContext::kText},
        {"<script>x</script><a href=\"", CHtmlContext::kUrlAttribute},
        {"<style>p{}</STYLE><img alt='", CHtmlContext::kAttribute},
        {"a < b ", CHtmlContext::kText},
        {"</p><body background=\"", CHtmlContext::kUrlAttribute},
    };
    for (const auto& c : cases) {
        CHtmlContext context;
        context.Feed(c.before);
        EXPECT_EQ(context.Place(), c.place) << c.before;
    }
}

TEST(HtmlText, EscapesAndEncodings)
{
    EXPECT_EQ(HtmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
    EXPECT_EQ(PercentEncodeSegment("Sun day #1?&%/\"é.jpg"), "Sun%20day%20%231%3F%26%25%2F%22%C3%A9.jpg");
    // A whole address keeps its / ? & and its valid escapes: %41 stays, but the % of %zz is no
    // escape and becomes %25. A segment, as above, has all of these encoded.
    EXPECT_EQ(PercentEncodeUrl("http://x.org/a b?q=1&r=%41%zz\"<>"), "http://x.org/a%20b?q=1&r=%41%25zz%22%3C%3E");
    // An encoded ? cannot start a list of mail headers such as cc.
    EXPECT_EQ(PercentEncodeMailAddress("first.last+tag@x.org?cc=y#z"), "first.last+tag@x.org%3Fcc=y%23z");
    // Unknown or empty entities are left exactly as written.
    EXPECT_EQ(HtmlUnescape("&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&bogus;&#;"), "&<>\"'AB&bogus;&#;");
    std::string out;
    EXPECT_TRUE(PercentDecode("a%20b%2f", out));
    EXPECT_EQ(out, "a b/");
    // Refused: an escape cut short, and next an encoded null byte.
    EXPECT_FALSE(PercentDecode("a%2", out));
    EXPECT_FALSE(PercentDecode("a%00", out));
    // The name is cut at its first dot, so ".profile.png" leaves nothing and falls back to
    // "picture".
    EXPECT_EQ(HtmlPictureName("my.trip.bmp"), "my.jpg");
    EXPECT_EQ(HtmlPictureName("Summer Day.TIF"), "Summer_Day.jpg");
    EXPECT_EQ(HtmlPictureName("noext"), "noext.jpg");
    EXPECT_EQ(HtmlPictureName(".profile.png"), "picture.jpg");
    EXPECT_EQ(HtmlPictureName(""), "picture.jpg");
}

}  // namespace
}  // namespace orvane::test
