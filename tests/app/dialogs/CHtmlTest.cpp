/*
 * Exercises a writer that turns a template with markers into HTML pages, together with the
 * pictures and side files those pages need. The fixture writes a template into a temporary folder
 * and returns a writer on it whose question is answered by a scripted function, so the answer and
 * the count travel through two globals. A full run goes PrepareRun, CopyReferencedFiles, then for
 * each page the picture link is set and WritePage called. Tests that need no real picture let
 * WritePage fail, set a picture name by hand and look at FillTemplate or WritePageFile alone.
 */
#include "dialogs/CHtml.h"

#include "WebTestSupport.h"

#include <foundation/UlvraErrors.h>


namespace orvane::test {
namespace {

// The answer the writer's question gets, and how often it was asked.
long gAnswer = 0;
int gAsked = 0;
// Both arguments are ignored; the writer takes a plain function pointer, so there is no object to
// carry the answer and it has to come from the globals.
long ScriptedAsk(const char*, bool)
{
    ++gAsked;
    return gAnswer;
}

class HtmlTest : public WebTest {
protected:
    // The globals outlive a test, so they are reset here; otherwise an answer or a count from one
    // test would reach the next.
    void SetUp() override
    {
        WebTest::SetUp();
        gAnswer = 0;
        gAsked = 0;
        fs::create_directories(out);
        fs::create_directories(templates);
    }
    // The template file is written before the writer is made. A second call with the same name
    // replaces the file on disk, which is why tests that need two templates side by side pass
    // different names.
    std::unique_ptr<CHtml> Writer(const std::string& text, const std::string& name = "t.htm")
    {
        WriteText(templates / name, text);
        auto html = std::make_unique<CHtml>(SpecOf(templates / name));
        html->outputFolder = SpecOf(out.string() + "/");
        html->ask = &ScriptedAsk;
        return html;
    }

    // These initialisers run while the fixture is constructed, before SetUp, so they form paths
    // and create nothing.
    fs::path out = dir.Path() / "out";
    fs::path templates = dir.Path() / "templates";
};

// A marker is two tildes, a prefix, a backquote, a keyword, a suffix and a closing tilde. With a
// value, prefix, value and suffix are written: "~~[`back]~" gives "[page0001.htm]". Without one,
// all three vanish. The keyword is matched at the start of what follows the backquote, so in
// "`imagefile</b>" the word is image and "file</b>" is suffix.
TEST_F(HtmlTest, MarkersFollowTheirGrammar)
{
    // Rows that leave the frame out get 2; the row with 0 shows that a frame number of zero counts
    // as an absent value.
    struct Case {
        const char* what;
        const char* text;
        const char* page;  // null: the page fails with 1
        long frame = 2;
    } cases[] = {
        {"no marker", "<p>plain ~ text</p>", "<p>plain ~ text</p>"},
        {"image", "~~`image~", "Summer_Day.jpg"},
        {"image with suffix", "~~<b>`imagefile</b>~", "<b>Summer_Day.jpgfile</b>"},
        {"back present", "~~[`back]~", "[page0001.htm]"},
        {"forward absent drops prefix and suffix", "a~~[`forward]~b", "ab"},
        {"mailto present", "~~(`mailto)~", "(me@example.org)"},
        {"link absent", "~~<a>`link</a>~", ""},
        {"framenum without prefix", "~~`framenum~", "2"},
        {"framenum 0 gives nothing", "x~~`framenum~y", "xy", 0},
        {"totalframes", "~~of `totalframes~", "of 3"},
        {"total alone is no keyword", "~~`total~", ""},
        {"unknown keyword", "a~~pre`nothing~b", "ab"},
        {"two markers", "~~`framenum~/~~`totalframes~", "2/3"},
        {"no closing tilde", "before ~~`image", nullptr},
        {"no backquote", "~~no tick~", nullptr},
        {"backquote after the closing tilde", "~~ab~`image~", nullptr},
        {"text after a broken marker is not written", "ok~~`framenum~ ~~broken", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto html = Writer(c.text);
        std::snprintf(html->backPage, sizeof html->backPage, "page0001.htm");
        // The flag decides whether a value is there, not the text: forwardPage is filled below and
        // still counts as absent because forwardPresent is 0.
        html->backPresent = 1;
        std::snprintf(html->forwardPage, sizeof html->forwardPage, "page0003.htm");
        html->forwardPresent = 0;
        std::snprintf(html->mailAddress, sizeof html->mailAddress, "me@example.org");
        html->mailPresent = 1;
        std::snprintf(html->webLink, sizeof html->webLink, "http://example.org/");
        html->linkPresent = 0;
        html->totalFrames = 3;
        // The frame number comes with the page.
        std::string page;
        // Known old content makes it visible whether a failing call touched the page.
        WriteText(out / "p.htm", "old");
        // The call is expected to fail, yet it is needed: it leaves the frame number in the writer
        // for FillTemplate and WritePageFile below.
        const long err = html->WritePage("p.htm", c.frame);
        // A link to no file: the picture fails before the page is touched.
        EXPECT_NE(err, 0);
        EXPECT_EQ(ReadText(out / "p.htm"), "old");
        // Supplies by hand the name that a written picture would have given. It comes after
        // WritePage, so the failed attempt cannot disturb it.
        html->SetPictureName("Summer_Day.jpg");
        EXPECT_EQ(html->FillTemplate(page), c.page ? 0 : 1);
        if (c.page) {
            EXPECT_EQ(page, c.page);
        }
        EXPECT_EQ(html->WritePageFile(), c.page ? 0 : 1);
        // A broken page leaves the old file as it was.
        EXPECT_EQ(ReadText(out / "p.htm"), c.page ? c.page : "old");
    }
}

// The same value is written differently by place. In text and plain attributes it gets entities,
// so & becomes &amp;. In src and href a file name is percent-encoded, so & becomes %26 and #
// becomes %23. A web link is already an address: it keeps its : / ? and =, while a space becomes
// %20 and & becomes &amp;. The place is judged with the marker's prefix included, and quotes
// inside comments or scripts do not open an attribute.
TEST_F(HtmlTest, ValuesAreEscapedForWhereTheyLand)
{
    struct Case {
        const char* what;
        const char* text;
        const char* page;
    } cases[] = {
        {"picture in text", "<p>~~`image~</p>", "<p>a&amp;b #1 &quot;q&quot;&#39;s%.jpg</p>"},
        {"picture in a plain attribute", "<img alt=\"~~`image~\">", "<img alt=\"a&amp;b #1 &quot;q&quot;&#39;s%.jpg\">"},
        {"picture in src", "<img src=\"~~`image~\">", "<img src=\"a%26b%20%231%20%22q%22%27s%25.jpg\">"},
        {"picture in single-quoted src", "<img src='~~`image~'>", "<img src='a%26b%20%231%20%22q%22%27s%25.jpg'>"},
        {"picture in unquoted src", "<img src=~~`image~>", "<img src=a%26b%20%231%20%22q%22%27s%25.jpg>"},
        {"prefix opens the attribute", "~~<a href=\"`back\">back</a>~", "<a href=\"pa%20ge%231.htm\">back</a>"},
        {"mail in href", "~~<a href=\"mailto:`mailto\">m</a>~", "<a href=\"mailto:a%26b@x.org%3Fcc=z\">m</a>"},
        {"mail in text", "~~<i>`mailto</i>~", "<i>a&amp;b@x.org?cc=z</i>"},
        {"link in href", "<a href=\"~~`link~\">", "<a href=\"http://x.org/a%20b?c=1&amp;d=%3C2%3E\">"},
        {"link in text", "~~`link~", "http://x.org/a b?c=1&amp;d=&lt;2&gt;"},
        {"after a comment with a quote", "<!-- \" --><p>~~`mailto~</p>", "<!-- \" --><p>a&amp;b@x.org?cc=z</p>"},
        {"script text stays text", "<script>var s = \"</script><p>~~`framenum~</p>", "<script>var s = \"</script><p>4</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto html = Writer(c.text);
        std::snprintf(html->backPage, sizeof html->backPage, "pa ge#1.htm");
        html->backPresent = 1;
        std::snprintf(html->mailAddress, sizeof html->mailAddress, "a&b@x.org?cc=z");
        html->mailPresent = 1;
        std::snprintf(html->webLink, sizeof html->webLink, "http://x.org/a b?c=1&d=<2>");
        html->linkPresent = 1;
        html->totalFrames = 4;
        // The result is ignored because no picture is linked; the call is here for the frame
        // number 4, which the script row prints.
        html->WritePage("p.htm", 4);
        // The name mixes both kinds of quote, which could end an attribute, with &, #, % and a
        // space, which carry meaning in HTML or in an address.
        html->SetPictureName("a&b #1 \"q\"'s%.jpg");
        std::string page;
        ASSERT_EQ(html->FillTemplate(page), 0);
        EXPECT_EQ(page, c.page);
    }
}

// An empty template gives 1 and a missing one gives the file-not-found code, so a caller can tell
// them apart.
TEST_F(HtmlTest, TemplateLoadsOnceAndRefusesEmptyOrMissingFiles)
{
    auto empty = Writer("", "empty.htm");
    EXPECT_EQ(empty->LoadTemplate(), 1);
    // Asked again, the failed load gives the same answer instead of passing as loaded.
    EXPECT_EQ(empty->LoadTemplate(), 1);
    // Copying and page writing report the load's failure themselves, so a caller that skips
    // LoadTemplate still learns of it.
    EXPECT_EQ(empty->CopyReferencedFiles(), 1);
    EXPECT_EQ(empty->WritePageFile(), 1);

    CHtml missing(SpecOf(templates / "none.htm"));
    EXPECT_EQ(missing.LoadTemplate(), kUlvraErrFileNotFound);

    // Loaded once: a change of the file afterwards is not seen.
    auto html = Writer("first");
    EXPECT_EQ(html->LoadTemplate(), 0);
    WriteText(templates / "t.htm", "second");
    std::string page;
    EXPECT_EQ(html->FillTemplate(page), 0);
    EXPECT_EQ(page, "first");

    // The largest template is read whole; a byte more is refused before
    // anything is read.
    for (const unsigned long extra : {0ul, 1ul}) {
        // With extra 0 the file has exactly kMaxTemplateSize bytes and loads; with extra 1 it is
        // one byte over and gives the size error.
        auto large = Writer(std::string(CHtml::kMaxTemplateSize + extra, 'x'), "large.htm");
        EXPECT_EQ(large->LoadTemplate(), extra ? long(kUlvraErrInvalidSize) : 0L) << extra;
    }
}

// Two steps are checked: which names are collected from the template, and which of those are
// really copied. Names that climb out of the folder, absolute paths and addresses are dropped in
// the first step, a link that leads outside in the second.
TEST_F(HtmlTest, CopiesOnlyFilesInsideTheTemplateFolder)
{
    WriteText(templates / "styles" / "site.css", "body{}");
    WriteText(templates / "logo one.png", "png");
    WriteText(templates / "back.gif", "gif");
    WriteText(templates / "later.png", "later");
    WriteText(dir.Path() / "secret.txt", "secret");
    // By its name this file lies in the template folder, but it resolves to one outside, so
    // looking at the name alone would let it through.
    fs::create_symlink(dir.Path() / "secret.txt", templates / "escape.png");
    // A query such as ?v=2 is cut off and %20 is decoded, so "logo%20one.png" and "logo one.png"
    // are one file. Decoding also turns "%2e%2e" into "..", which is then refused like the plain
    // form. A reference made by a marker is no file of the template, and class="background" or
    // data-src must not be mistaken for the attributes that name files.
    const std::string text =
        "<link rel=\"stylesheet\" href=\"styles/site.css?v=2\">\n"
        "<a href=\"page0002.htm\">not there: not listed</a> <a href='#top'>top</a>\n"
        "<img src=\"logo%20one.png\"><img SRC = 'logo one.png'>\n"
        "<body background=\"back.gif\">\n"
        "<img src=\"../secret.txt\"><img src=\"/etc/hostname\"><img src=\"%2e%2e/secret.txt\">\n"
        "<img src=\"sub/../../secret.txt\"><img src=\"http://example.org/x.png\"><img src=\"//host/x.png\">\n"
        "<img src=\"data:image/png;base64,AAAA\"><img src=\"escape.png\">\n"
        "<img src=\"missing.png\"><img src=\"~~`image~\"><img src=\"later.png\">\n"
        "<p class=\"background\">a class is no file</p><div data-src=\"styles/site.css\"></div>\n";
    auto html = Writer(text);
    // The names come in order of first appearance, each listed once.
    EXPECT_EQ(html->ReferencedFiles(), (std::vector<std::string>{"styles/site.css", "logo one.png", "back.gif",
                                                                  "escape.png", "missing.png", "later.png"}));
    // Cleared so that the count below covers the copying alone.
    messages.clear();
    // The missing one is told and does not stop those after it.
    EXPECT_EQ(html->CopyReferencedFiles(), kUlvraErrFileNotFound);
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"back.gif", "later.png", "logo one.png", "styles/site.css"}));
    // One message for two files that were not copied: the missing one is told, the link leading
    // outside is left out silently.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("missing.png"), std::string::npos);
    EXPECT_EQ(ReadText(dir.Path() / "secret.txt"), "secret");
}

// Output names come from the part before the first dot, with spaces turned into underscores:
// "Summer Day.TIF.bmp" gives "Summer_Day.jpg". The second picture of that name gets "-2", a name
// with nothing before its first dot becomes "picture.jpg", and t.bmp becomes "t-2.jpg" because the
// template already refers to t.jpg.
TEST_F(HtmlTest, PicturesGetNamesOfTheirOwnAndAreFitted)
{
    CImLink* wide = Link(dir.Path() / "a" / "Summer Day.TIF.bmp", 1000, 500, 250, 0, 0);
    CImLink* tall = Link(dir.Path() / "b" / "Summer Day.bmp", 500, 1000, 0, 0, 250);
    CImLink* hidden = Link(dir.Path() / "c" / ".hidden.bmp", 10, 10, 0, 250, 0);
    CImLink* clash = Link(dir.Path() / "d" / "t.bmp", 20, 10, 250, 250, 0);
    auto html = Writer("<img src=\"~~`image~\"><img src=\"t.jpg\">");
    WriteText(templates / "t.jpg", "the template's own picture");
    const std::vector<std::string> pages = {"page0001.htm", "page0002.htm", "page0003.htm", "page0004.htm"};
    // The names are settled here for the whole run, so each picture has to be handed over before
    // the first page is written.
    ASSERT_EQ(html->PrepareRun(pages, {wide, tall, hidden, clash}), 0);
    EXPECT_EQ(gAsked, 0);  // nothing there yet
    ASSERT_EQ(html->CopyReferencedFiles(), 0);
    const struct {
        CImLink* link;
        const char* name;
        long w, h;
        uint8_t r, g, b;
    } expected[] = {
        {wide, "Summer_Day.jpg", 640, 320, 250, 0, 0},
        {tall, "Summer_Day-2.jpg", 240, 480, 0, 0, 250},
        {hidden, "picture.jpg", 480, 480, 0, 250, 0},
        {clash, "t-2.jpg", 640, 320, 250, 250, 0},
    };
    for (long i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        // WritePage takes the picture from this member, so it has to be set before each page.
        html->pictureLink = *expected[i].link;
        ASSERT_EQ(html->WritePage(pages[size_t(i)].c_str(), i + 1), 0);
        EXPECT_EQ(html->PictureName(), expected[i].name);
        EXPECT_EQ(ReadText(out / pages[size_t(i)]),
                  std::string("<img src=\"") + expected[i].name + "\"><img src=\"t.jpg\">");
        long w = 0, h = 0;
        uint32_t middle = 0;
        ASSERT_TRUE(ReadPicture(out / expected[i].name, w, h, middle));
        EXPECT_EQ(w, expected[i].w);
        EXPECT_EQ(h, expected[i].h);
        // JPEG does not keep colours exactly, hence a near match. The colour of the middle shows
        // that the file holds the right source picture and not another one with a similar name.
        EXPECT_TRUE(Near(middle, expected[i].r, expected[i].g, expected[i].b)) << std::hex << middle;
    }
    EXPECT_EQ(ReadText(out / "t.jpg"), "the template's own picture");

    // A quarter turn exchanges the sides before the fit.
    auto turned = Writer("~~`image~");
    // The 1000 by 500 picture is fitted as 500 by 1000: 480/1000 is 0.48, which gives 240 by 480
    // where the unturned one gave 640 by 320.
    turned->orientation = C22Matrix(0, 1, -1, 0);
    turned->pictureLink = *wide;
    // There was no PrepareRun for this writer, so the picture gets its plain name and replaces the
    // Summer_Day.jpg written above.
    ASSERT_EQ(turned->WritePage("turned.htm", 1), 0);
    long w = 0, h = 0;
    uint32_t middle = 0;
    ASSERT_TRUE(ReadPicture(out / "Summer_Day.jpg", w, h, middle));
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 480);
}

// The larger size that fits the box is taken, so small pictures grow: 10 by 10 in 320 by 240
// becomes 240 by 240. For 4000 by 3 the height would be 3 * 320 / 4000 = 0.24 and is raised to 1.
// A source with a zero side has no proportion and gets the whole box.
TEST_F(HtmlTest, FitKeepsProportions)
{
    // Each row holds the source size, the box and the expected result.
    const struct {
        long w, h, bw, bh, ow, oh;
    } cases[] = {
        {1000, 500, 640, 480, 640, 320}, {500, 1000, 640, 480, 240, 480}, {640, 480, 640, 480, 640, 480},
        {4000, 3, 320, 240, 320, 1},     {10, 10, 320, 240, 240, 240},    {0, 10, 320, 240, 320, 240},
    };
    for (const auto& c : cases) {
        long w = 0, h = 0;
        CHtml::FitSize(c.w, c.h, c.bw, c.bh, w, h);
        EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
    }
}

// PrepareRun looks for everything the run would replace, meaning pages, pictures under their
// output names and copied files, and asks one question for all of them.
TEST_F(HtmlTest, ARunAsksOnceBeforeItWritesAndThenReplacesItsFiles)
{
    CImLink* red = Link(dir.Path() / "pics" / "Sun.bmp", 40, 30, 250, 0, 0);
    WriteText(templates / "style.css", "new style");
    const std::vector<std::string> pages = {"page0001.htm"};
    struct Case {
        const char* what;
        std::vector<std::string> there;  // in the output folder before the run
        // 0 accepts. 24 and 26 both come back from PrepareRun as 24, while 15 is passed on
        // unchanged, so an unanswered question is not taken for a cancelled one.
        long answer;
        long prepared;  // PrepareRun's result
        int asked;
    } cases[] = {
        {"nothing there", {}, 0, 0, 0},
        {"a page there, OK", {"page0001.htm"}, 0, 0, 1},
        {"a page there, Cancel", {"page0001.htm"}, 24, 24, 1},
        {"a picture there, Escape", {"Sun.jpg"}, 26, 24, 1},
        {"a copy there, OK", {"style.css"}, 0, 0, 1},
        {"a question nobody answered", {"page0001.htm"}, 15, 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        for (const std::string& f : c.there)
            WriteText(out / f, "old");
        gAnswer = c.answer;
        gAsked = 0;
        auto html = Writer("<link href=\"style.css\" rel=\"stylesheet\"><img src=\"~~`image~\">");
        html->askBeforeOverwrite = 1;
        const std::vector<std::string> before = FilesBelow(out);
        EXPECT_EQ(html->PrepareRun(pages, {red}), c.prepared);
        EXPECT_EQ(gAsked, c.asked);
        // Nothing is written by the question.
        EXPECT_EQ(FilesBelow(out), before);
        for (const std::string& f : c.there)
            EXPECT_EQ(ReadText(out / f), "old");
        if (c.prepared)
            continue;
        // Accepting clears the flag, so the writes that follow do not ask again. Where nothing was
        // in the way, no question came and the flag stays set.
        EXPECT_EQ(html->askBeforeOverwrite, c.asked ? 0 : 1);
        ASSERT_EQ(html->CopyReferencedFiles(), 0);
        html->pictureLink = *red;
        ASSERT_EQ(html->WritePage("page0001.htm", 1), 0);
        EXPECT_EQ(gAsked, c.asked);  // asked once at most
        EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"Sun.jpg", "page0001.htm", "style.css"}));
        EXPECT_EQ(ReadText(out / "style.css"), "new style");
        EXPECT_EQ(ReadText(out / "page0001.htm"), "<link href=\"style.css\" rel=\"stylesheet\"><img src=\"Sun.jpg\">");
        long w = 0, h = 0;
        uint32_t middle = 0;
        ASSERT_TRUE(ReadPicture(out / "Sun.jpg", w, h, middle));
        EXPECT_TRUE(Near(middle, 250, 0, 0));
    }

    // A second export of a changed picture replaces the first one's.
    WritePicture(dir.Path() / "pics" / "Sun.bmp", 40, 30, 0, 0, 250);
    // The last row left 15 as the answer and its page in the output folder, so this run will be
    // asked and needs an OK.
    gAnswer = 0;
    auto again = Writer("<img src=\"~~`image~\">");
    again->askBeforeOverwrite = 1;
    ASSERT_EQ(again->PrepareRun(pages, {red}), 0);
    again->pictureLink = *red;
    ASSERT_EQ(again->WritePage("page0001.htm", 1), 0);
    long w = 0, h = 0;
    uint32_t middle = 0;
    ASSERT_TRUE(ReadPicture(out / "Sun.jpg", w, h, middle));
    EXPECT_TRUE(Near(middle, 0, 0, 250)) << std::hex << middle;
}

// A page write that fails must leave the former page complete and no partly written file beside
// it, which the folder listing at the end checks.
TEST_F(HtmlTest, APageThatCannotBeWrittenLeavesTheOldOne)
{
    auto html = Writer("new ~~`framenum~");
    WriteText(out / "page0001.htm", "old");
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL);
    html->SetPictureName("x.jpg");
    const long err = html->WritePageFile();
    // Cleared before the checks, so that a failing one cannot leave the fault armed for later file
    // work.
    Win32ClearFileFaults();
    EXPECT_NE(err, 0);
    EXPECT_EQ(ReadText(out / "page0001.htm"), "old");
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"page0001.htm"}));
}

}  // namespace
}  // namespace orvane::test
