/*
 * Drives the web page export dialog from setup to finished pages and checks its slots, the files
 * it writes and the messages it shows. The fixture hangs an element from the program's resources
 * in the main canvas, and a test sets a dialog up on it. The slides come from a source function
 * that reads a global list, so a test fills that list before it calls Close(true), which runs the
 * export. The source, the list and the open flag outlive a test, so TearDown resets them. One test
 * puts the show document back as the source, and another opens the written pages in headless
 * Chromium.
 */
#include "dialogs/CWWWDialog.h"

#include "dialogs/CHtmlWalk.h"
#include "dialogs/HtmlText.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"

#include "WebTestSupport.h"

#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/UlvraErrors.h>

#include <unistd.h>

#include <regex>

namespace orvane::test {
namespace {

// The show as the export will see it. It is read when Close(true) runs, so a test may fill it
// after Setup and Show. An entry with a null link stands for a slide without a picture.
std::vector<SWebSlide> gSlides;
// Handed to SetWebSlidesSource as a plain function pointer, which can carry no fixture with it;
// that is why the slides sit in a global. The 0 means success.
long TestSlides(std::vector<SWebSlide>& slides)
{
    slides = gSlides;
    return 0;
}

// Gives an empty string when getcwd fails, as it does when the path and its terminating null need
// more than the 4096 bytes here.
std::string CurrentFolder()
{
    char here[4096] = {};
    return getcwd(here, sizeof here) ? here : "";
}

// Owns the dialog and the resource environments. The element is a raw pointer because the canvas
// root takes it into its tree in SetUp, and TearDown destroys it through that root.
class WebDialogTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure must
        // be asked for here before app is used.
        if (HasFatalFailure())
            return;
        CFileSp spec;
        ASSERT_EQ(app->ResolveApplRelative("keloos/data/webdialog.dat", spec), 0);
        env = std::make_unique<CResourceEnv>(spec);
        ASSERT_TRUE(env->IsValid());
        ASSERT_EQ(CElement::CreateFromRes(element, env.get(), "htmlDialog"), 0);
        ASSERT_EQ(app->MainCanvas()->Root()->AddDescendent(element, 50), 0);
        SetWebSlidesSource(&TestSlides);
        gSlides.clear();
        fs::create_directories(out);
        // The folder chooser is answered with a file path, and the pages land in that file's
        // folder: the listings below hold no file named "a".
        saveAnswer = (out / "a").string();
    }
    void TearDown() override
    {
        // The order matters: the dialog goes while the element it was set up on still exists, and
        // the element goes before the environment it was created from.
        dialog.reset();
        DestroyNanoFilmstrip();
        SetWebSlidesSource(nullptr);
        gSlides.clear();
        // TearDown also runs after a SetUp that stopped early, so either pointer may still be null
        // here.
        if (element && app)
            app->MainCanvas()->Root()->DestroyDescendent(element, 1, 0);
        folders.reset();
        folderEnv.reset();
        env.reset();
        // Some tests show the dialog and never close it, which would leave the flag at 1 for the
        // next test.
        WebDialogIsOpen = 0;
        WebTest::TearDown();
    }

    // A list "win template folders" whose entry 1 is folder.
    CIxText* FolderList(const fs::path& folder)
    {
        const fs::path file = dir.Path() / "folders.dat";
        WriteText(file, "orvane-resources 1\ntexts \"win template folders\" {\n    0 \"\"\n    1 \"" + folder.string() +
                            "\"\n}\n");
        folderEnv = std::make_unique<CResourceEnv>(SpecOf(file));
        // The list is built on folderEnv, which therefore has to stay alive as long as the list;
        // TearDown drops the list first.
        folders = std::make_unique<CIxText>(folderEnv.get(), "win template folders");
        return folders.get();
    }
    // The dialog on the shipped templates, the one named chosen.
    void SetUpShipped(const char* chosen = "plain.htm")
    {
        dialog = std::make_unique<CWWWDialog>();
        ASSERT_EQ(dialog->Setup(element), 0);
        // One step for each template at most, so a name that is not there ends in the failed
        // assertion below instead of an endless loop. With dark.htm showing and plain.htm wanted,
        // the first pass steps on and the second does nothing.
        for (unsigned long i = 0; i < dialog->Templates()->Count(); ++i)
            if (dialog->TemplateSlot()->Text() != chosen)
                dialog->NextTemplate();
        ASSERT_EQ(dialog->TemplateSlot()->Text(), chosen);
    }
    // Puts text into a slot the way a user would: slot 0 is the mail address and slot 1 the link.
    // The text goes into the shared typing box, and suspending the box with 13, the code of
    // Return, makes the dialog copy it to the slot.
    void Type(long slot, const char* text)
    {
        dialog->StartTyping(slot);
        ASSERT_TRUE(dialog->TextEntry()->TeActive());
        dialog->TextEntry()->TeSet(text);
        dialog->TextEntry()->TeSuspend(0, 13, 0);
    }

    std::unique_ptr<CResourceEnv> env;
    // A second environment for the folder list, made only by the tests that name their own
    // template folder.
    std::unique_ptr<CResourceEnv> folderEnv;
    std::unique_ptr<CIxText> folders;
    CElement* element = nullptr;
    std::unique_ptr<CWWWDialog> dialog;
    // The base class is built first, so dir is ready here. The blank in the name makes each export
    // deal with a path that holds one.
    fs::path out = dir.Path() / "web pages";
};

// Setup searches folders for templates, so the test first moves to a known working folder and then
// checks that the process is still there.
TEST_F(WebDialogTest, SetsUpOnTheShippedTemplatesAndKeepsTheCurrentFolder)
{
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    const std::string before = CurrentFolder();
    dialog = std::make_unique<CWWWDialog>();
    ASSERT_EQ(dialog->Setup(element), 0);
    EXPECT_EQ(CurrentFolder(), before);
    EXPECT_TRUE(dialog->IsValid());
    ASSERT_EQ(dialog->Templates()->Count(), 2u);
    EXPECT_EQ(dialog->TemplateSlot()->Text(), "dark.htm");
    // The two buttons stay hidden after Setup.
    EXPECT_FALSE(element->FindByPathName("dialog base|ok button")->Visible());
    EXPECT_FALSE(element->FindByPathName("dialog base|cancel button")->Visible());
    // Every element with a handler knows the dialog.
    for (CElement* e : {element, static_cast<CElement*>(dialog->MailSlot()), static_cast<CElement*>(dialog->OkButton())})
        EXPECT_EQ(e->UserData(0), reinterpret_cast<intptr_t>(dialog.get()));

    dialog->Show();
    EXPECT_EQ(WebDialogIsOpen, 1);
    EXPECT_TRUE(element->Visible());
    // Close(false) is the cancel path: the dialog hides, clears the open flag and remembers that
    // it was cancelled.
    dialog->Close(false);
    EXPECT_EQ(WebDialogIsOpen, 0);
    EXPECT_FALSE(element->Visible());
    EXPECT_TRUE(dialog->Cancelled());
}

TEST_F(WebDialogTest, WithoutTemplatesItSaysSoAndIsNotValid)
{
    fs::create_directories(dir.Path() / "empty");
    dialog = std::make_unique<CWWWDialog>();
    // Drops whatever was said earlier, so that the count below covers Setup alone.
    messages.clear();
    EXPECT_EQ(dialog->Setup(element, FolderList(dir.Path() / "empty")), kUlvraErrNotFound);
    EXPECT_FALSE(dialog->IsValid());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No web page templates were found.");
    // Show on a dialog whose Setup failed must do nothing, so the open flag stays 0.
    dialog->Show();
    EXPECT_EQ(WebDialogIsOpen, 0);
}

// A template is an .htm file in any letter case whose text holds the dialog's markers. c.Htm has
// the ending but no marker and so is left out, while deep.htm is found one folder down.
TEST_F(WebDialogTest, TheTemplateSlotCyclesAndATemplateInASubfolderServes)
{
    const fs::path folder = dir.Path() / "templates";
    WriteText(folder / "a.htm", "a ~~`framenum~");
    WriteText(folder / "b.HTM", "b ~~`framenum~");
    WriteText(folder / "c.Htm", "not a template");
    WriteText(folder / "more" / "deep.htm", "deep ~~`framenum~ ~~`mailto~ <link href=\"deep.css\">");
    WriteText(folder / "more" / "deep.css", "p{}");
    dialog = std::make_unique<CWWWDialog>();
    ASSERT_EQ(dialog->Setup(element, FolderList(folder)), 0);
    std::vector<std::string> shown;
    // Four readings of three templates: the fourth shows a.htm again, which proves that the slot
    // wraps round.
    for (int i = 0; i < 4; ++i) {
        shown.push_back(dialog->TemplateSlot()->Text());
        dialog->NextTemplate();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a.htm", "b.HTM", "deep.htm", "a.htm"}));

    // The loop stepped on four times from a.htm and so stopped at b.HTM; one more step reaches the
    // template in the subfolder.
    dialog->NextTemplate();  // deep.htm
    dialog->Show();
    Type(0, "ren\xE9@example.org");  // typed in the Windows set
    EXPECT_EQ(dialog->MailSlot()->Text(), "ren\x8E@example.org");  // kept in the Mac set
    gSlides = {{Link(dir.Path() / "p" / "one.bmp", 8, 8, 10, 20, 30), C22Matrix()}};
    dialog->Close(true);
    EXPECT_EQ(dialog->LastExportResult(), 0);
    // The stylesheet is looked up beside its template in "more" but written beside the page,
    // because the page's link names it without a folder.
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"deep.css", "one.jpg", "page0001.htm"}));
    // The accented letter has now been through three encodings: byte E9 as typed, 8E in the slot,
    // and the page's own encoding here.
    EXPECT_EQ(ReadText(out / "page0001.htm"), "deep 1 ren\u00E9@example.org <link href=\"deep.css\">");
}

TEST_F(WebDialogTest, TypingFillsTheSlotsAndTheToggleSwitches)
{
    SetUpShipped();
    dialog->Show();
    Type(0, "me@example.org");
    EXPECT_EQ(dialog->MailSlot()->Text(), "me@example.org");
    Type(1, "http://example.org/");
    EXPECT_EQ(dialog->LinkSlot()->Text(), "http://example.org/");
    EXPECT_EQ(dialog->MailSlot()->Text(), "me@example.org");
    // An empty text leaves the slot as it was.
    Type(0, "");
    EXPECT_EQ(dialog->MailSlot()->Text(), "me@example.org");

    EXPECT_EQ(dialog->ScaleToggle()->ImageIndex(), 0);
    dialog->ToggleScale();
    EXPECT_EQ(dialog->ScaleToggle()->ImageIndex(), 1);
    dialog->ToggleScale();
    EXPECT_EQ(dialog->ScaleToggle()->ImageIndex(), 0);
    // A half faded toggle counts as disabled: without that rule this third switch would turn the
    // index to 1.
    dialog->ScaleToggle()->SetImOpacity(0.5f, 0);
    dialog->ToggleScale();
    EXPECT_EQ(dialog->ScaleToggle()->ImageIndex(), 0);
}

// Unlike Type, this sends real key messages to the box, so the box itself has to recognise Return
// and Escape and tell the dialog that typing has ended.
TEST_F(WebDialogTest, TheTypingBoxGoesWithReturnAndWhatIsTypedIsKept)
{
    SetUpShipped();
    dialog->Show();
    CTeCanvas* box = dialog->TextEntry();
    auto keys = [box](const std::string& text) {
        // Taken as unsigned char so that a byte above 127 would not turn into a negative key code.
        for (unsigned char c : text) {
            CPlatformData key(box->DestWindow(), WM_CHAR, c, 0, 0);
            key.SetMessage0(c);
            box->HandleKeyDown(&key);
        }
    };
    // Return ends the typing: the slot shows the text and the box goes.
    dialog->StartTyping(0);
    ASSERT_TRUE(box->TeActive());
    EXPECT_TRUE(box->Visible());
    keys("me@example.org\r");
    EXPECT_FALSE(box->TeActive());
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(dialog->MailSlot()->Text(), "me@example.org");
    // Escape too; an empty text keeps the slot's.
    dialog->StartTyping(0);
    box->TeSet("");
    keys("\x1b");
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(dialog->MailSlot()->Text(), "me@example.org");

    // Going on to the other slot keeps what was typed in the first.
    dialog->StartTyping(0);
    // StartTyping fills the box with the slot's present text, so it is emptied first to make the
    // result just the keys that follow.
    box->TeSet("");
    keys("you@example.org");
    // Both slots share one box. The dialog must store the first text before it loads the second,
    // or the address would be lost or end up in the link slot.
    dialog->StartTyping(1);
    EXPECT_EQ(dialog->MailSlot()->Text(), "you@example.org");
    EXPECT_TRUE(box->TeActive());
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->TeText(), dialog->LinkSlot()->Text());
    // Closing the dialog while typing keeps the text and takes the box away.
    box->TeSet("");
    keys("http://example.org/");
    // Cancelling the dialog gives up the export but not the text being typed.
    dialog->Close(false);
    EXPECT_EQ(dialog->LinkSlot()->Text(), "http://example.org/");
    EXPECT_FALSE(box->TeActive());
    EXPECT_FALSE(box->Visible());
}

// Calls the button procedures directly, as a mouse press would reach them, and checks that each
// finds its dialog through the element alone.
TEST_F(WebDialogTest, PressesReachTheirParts)
{
    SetUpShipped("dark.htm");
    dialog->Show();
    auto press = [](CElement* e) {
        // Starts as null, so the procedure itself has to name the element as the one hit.
        CElement* hit = nullptr;
        ASSERT_NE(e->ButtonProc(), nullptr);
        EXPECT_EQ(e->ButtonProc()(e, &hit, C2iVector(5, 5), nullptr), 0);
        EXPECT_EQ(hit, e);  // every press is taken
    };
    press(dialog->TemplateSlot());
    EXPECT_EQ(dialog->TemplateSlot()->Text(), "plain.htm");
    EXPECT_EQ(dialog->TemplateSlot()->UserData(1), 1);
    press(dialog->ScaleToggle());
    EXPECT_EQ(dialog->ScaleToggle()->ImageIndex(), 1);
    press(dialog->MailSlot());
    EXPECT_TRUE(dialog->TextEntry()->TeActive());
    // Ends the typing with 27, the code of Escape, so that the next press meets no open box.
    dialog->TextEntry()->TeSuspend(0, 27, 0);
    // A press on the dialog's background is taken, so it reaches nothing behind, but it does not
    // close the dialog.
    press(element);
    EXPECT_TRUE(element->Visible());
    // From the keyboard (no button held) a button flashes and counts.
    press(dialog->CancelButton());
    EXPECT_FALSE(element->Visible());
    EXPECT_EQ(WebDialogIsOpen, 0);
    EXPECT_TRUE(dialog->Cancelled());
    EXPECT_EQ(dialog->CancelButton()->ImageIndex(), 0);
    EXPECT_TRUE(dialogs.empty());  // no export
}

// The pages as headless Chromium sees them: every picture decoded, every
// stylesheet loaded, and every link's target.
struct SBrowserView {
    // badImages also collects lines of an unknown kind, such as NODOC for a page that could not be
    // opened, so an empty list means that each page was readable too.
    std::vector<std::string> badImages, badSheets, links;
    int images = 0, sheets = 0;
};

// Writes a checker page that loads the pages one after another in an iframe and lists what it
// finds in a pre element. Chromium prints the finished DOM, and the lines between BEGIN and END
// are sorted into view. False means that the markers never appeared, as when the browser did not
// start or ran out of time.
bool LookInBrowser(const fs::path& work, const std::vector<fs::path>& pages, SBrowserView& view)
{
    std::string list;
    for (const fs::path& p : pages)
        list += "\"file://" + PercentEncodeUrl(p.string()) + "\",";
    const fs::path checker = work / "check.html";
    WriteText(checker, R"(<!DOCTYPE html><html><body><pre id="out"></pre><script>
const pages = [)" + list + R"(];
const lines = [];
let i = 0;
function next() {
  if (i >= pages.length) { document.getElementById('out').textContent = 'BEGIN\n' + lines.join('\n') + '\nEND'; return; }
  const f = document.createElement('iframe');
  f.onload = () => {
    const d = f.contentDocument;
    if (!d) { lines.push('NODOC ' + pages[i]); } else {
      for (const img of d.images) lines.push('IMG ' + (img.complete && img.naturalWidth > 0 ? 'ok ' : 'bad ') + img.src);
      for (const l of d.querySelectorAll('link[rel=stylesheet]')) lines.push('CSS ' + (l.sheet ? 'ok ' : 'bad ') + l.href);
      for (const a of d.querySelectorAll('a[href]')) lines.push('A ' + a.href);
    }
    f.remove(); ++i; next();
  };
  f.src = pages[i];
  document.body.appendChild(f);
}
next();
</script></body></html>)");
    // Without --allow-file-access-from-files the checker could not look into a frame that shows
    // another local file, and each page would come back as NODOC. The profile goes into the work
    // folder, apart from the user's own.
    std::string command = "chromium --headless --disable-gpu --disable-quic --no-first-run "
                          "--disable-background-networking --disable-component-update --disable-sync "
                          "--allow-file-access-from-files --virtual-time-budget=20000 --user-data-dir='" +
                          (work / "profile").string() + "' ";
    // Chromium refuses to start as root while its sandbox is on.
    if (geteuid() == 0)
        command += "--no-sandbox ";
    command += "--dump-dom 'file://" + checker.string() + "'";
    int status = 0;
    // The dump is HTML, so an & in an address arrives as &amp; and has to be turned back before
    // the links are compared.
    const std::string dom = HtmlUnescape(RunTool(command, status));
    // The dump also contains the script's source, but there the line breaks are written as a
    // backslash and an n. Only the real output has a true line break next to the markers.
    const size_t begin = dom.find("BEGIN\n"), end = dom.find("\nEND");
    if (begin == std::string::npos || end == std::string::npos)
        return false;
    // 6 is the length of "BEGIN\n". With nothing listed the two markers meet and the length comes
    // out as 0.
    std::istringstream lines(dom.substr(begin + 6, end - begin - 6));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("IMG ", 0) == 0) {
            ++view.images;
            if (line.rfind("IMG ok ", 0) != 0)
                view.badImages.push_back(line);
        } else if (line.rfind("CSS ", 0) == 0) {
            ++view.sheets;
            if (line.rfind("CSS ok ", 0) != 0)
                view.badSheets.push_back(line);
        } else if (line.rfind("A ", 0) == 0) {
            view.links.push_back(line.substr(2));
        } else {
            view.badImages.push_back(line);
        }
    }
    return true;
}

TEST_F(WebDialogTest, AShowBecomesLinkedPagesThatABrowserShowsWhole)
{
    // Two pictures of one name, one whose name holds blanks, quotes, '#'
    // and '&', and a blank slide among them that gets no page.
    CImLink* first = Link(dir.Path() / "a" / "Sun.bmp", 800, 600, 250, 0, 0);
    CImLink* second = Link(dir.Path() / "b" / "Sun.bmp", 300, 600, 0, 250, 0);
    CImLink* third = Link(dir.Path() / "c" / "my pic's \"best\" #1 & more.bmp", 64, 48, 0, 0, 250);
    gSlides = {{first, C22Matrix()}, {nullptr, C22Matrix()}, {second, C22Matrix()}, {third, C22Matrix()}};
    SetUpShipped("plain.htm");
    dialog->Show();
    Type(1, "http://example.org/my site");
    // From here pictures are fitted into 320 x 240, keeping their proportions.
    dialog->ToggleScale();  // small pictures
    messages.clear();
    dialog->Close(true);
    ASSERT_EQ(dialog->LastExportResult(), 0);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(saveTitle, "Choose output folder");
    EXPECT_EQ(saveName, "a");

    // Blanks become underscores in the file name, while quotes, # and & stay and are escaped only
    // inside the page.
    const std::string odd = "my_pic's_\"best\"_#1_&_more.jpg";
    // The second Sun.bmp gets "-2" so that it does not overwrite the first. The blank slide leaves
    // no gap in the page numbers.
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"Sun-2.jpg", "Sun.jpg", odd, "page0001.htm",
                                                         "page0002.htm", "page0003.htm", "styles/plain.css"}));
    // The sizes follow from the fit: 800 x 600 shrinks to 320 x 240, 300 x 600 is limited by its
    // height and becomes 120 x 240, and 64 x 48 is enlarged five times to 320 x 240.
    const struct {
        const char* page;
        const char* picture;
        bool back, forward;
        long w, h;
        uint8_t r, g, b;
    } expected[] = {
        {"page0001.htm", "Sun.jpg", false, true, 320, 240, 250, 0, 0},
        {"page0002.htm", "Sun-2.jpg", true, true, 120, 240, 0, 250, 0},
        {"page0003.htm", "my_pic%27s_%22best%22_%231_%26_more.jpg", true, false, 320, 240, 0, 0, 250},
    };
    for (long i = 0; i < 3; ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.page);
        const std::string page = ReadText(out / e.page);
        EXPECT_NE(page.find(std::string("<img src=\"") + e.picture + "\""), std::string::npos);
        EXPECT_NE(page.find("Picture " + std::to_string(i + 1) + " of 3"), std::string::npos);
        // Page i + 1 links back to page i and on to page i + 2. At the ends those would be
        // page0000 and page0004, which must not appear; the two checks after these rule out links
        // to other pages there as well.
        EXPECT_EQ(page.find("rel=\"prev\" href=\"page000" + std::to_string(i) + ".htm\"") != std::string::npos, e.back);
        EXPECT_EQ(page.find("rel=\"next\" href=\"page000" + std::to_string(i + 2) + ".htm\"") != std::string::npos,
                  e.forward);
        EXPECT_EQ(page.find("rel=\"prev\"") != std::string::npos, e.back);
        EXPECT_EQ(page.find("rel=\"next\"") != std::string::npos, e.forward);
        EXPECT_EQ(page.find("mailto"), std::string::npos);  // no address given
        EXPECT_NE(page.find("href=\"http://example.org/my%20site\""), std::string::npos);
        // A "~~" left over would be a template marker that was not filled in.
        EXPECT_EQ(page.find("~~"), std::string::npos);
        std::string file;
        // Decoding the src must give the name of the file on disk, which ties the page to the
        // picture it shows.
        ASSERT_TRUE(PercentDecode(e.picture, file));
        long w = 0, h = 0;
        uint32_t middle = 0;
        ASSERT_TRUE(ReadPicture(out / file, w, h, middle));
        EXPECT_EQ(w, e.w);
        EXPECT_EQ(h, e.h);
        // JPEG is lossy, so the colour is compared with some tolerance.
        EXPECT_TRUE(Near(middle, e.r, e.g, e.b)) << std::hex << middle;
    }
    // The odd name is escaped where it is text.
    EXPECT_NE(ReadText(out / "page0003.htm").find("<figcaption>my_pic&#39;s_&quot;best&quot;_#1_&amp;_more.jpg"),
              std::string::npos);

    // The browser part comes last, after the checks that need only the files.
    ORVANE_NEED_TOOL("chromium", "chromium");
    TempDir work;
    SBrowserView view;
    ASSERT_TRUE(LookInBrowser(work.Path(), {out / "page0001.htm", out / "page0002.htm", out / "page0003.htm"}, view));
    EXPECT_EQ(view.images, 3);
    EXPECT_EQ(view.sheets, 3);
    EXPECT_TRUE(view.badImages.empty()) << view.badImages.front();
    EXPECT_TRUE(view.badSheets.empty()) << view.badSheets.front();
    int local = 0;
    for (const std::string& href : view.links) {
        if (href.rfind("file://", 0) != 0) {
            EXPECT_EQ(href, "http://example.org/my%20site");
            continue;
        }
        ++local;
        std::string path;
        ASSERT_TRUE(PercentDecode(href.substr(7, href.find_first_of("?#") - 7), path)) << href;
        EXPECT_TRUE(fs::exists(path)) << href;
    }
    EXPECT_EQ(local, 4);  // 1 -> 2, 2 -> 1, 2 -> 3, 3 -> 2
}

// An existing page0001.htm makes the export ask first. Escape must leave the folder exactly as it
// was, and Return replaces the page.
TEST_F(WebDialogTest, TheQuestionComesBeforeAnythingIsWritten)
{
    gSlides = {{Link(dir.Path() / "p" / "one.bmp", 8, 8, 10, 20, 30), C22Matrix()}};
    SetUpShipped("dark.htm");
    WriteText(out / "page0001.htm", "an earlier page");
    const std::vector<std::string> before = FilesBelow(out);

    AnswerTabletWith(VK_ESCAPE);
    dialog->Close(true);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(dialog->LastExportResult(), kUlvraErrCancelled);
    EXPECT_EQ(FilesBelow(out), before);
    EXPECT_EQ(ReadText(out / "page0001.htm"), "an earlier page");

    AnswerTabletWith(VK_RETURN);
    // The same dialog can be closed with an export again, and the counter shows that the question
    // is asked anew each time.
    dialog->Close(true);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(dialog->LastExportResult(), 0);
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"one.jpg", "page0001.htm", "styles/dark.css"}));
    EXPECT_NE(ReadText(out / "page0001.htm"), "an earlier page");
}

TEST_F(WebDialogTest, FailuresReachTheUser)
{
    SetUpShipped();
    // One row for each way an export can end without pages. Having no pictures is told to the user
    // but still counts as result 0, while a cancelled chooser is an error code without a message.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message;  // the start of what is told; null: nothing
        long result;
    } cases[] = {
        {"no picture slide", [] { gSlides = {{nullptr, C22Matrix()}}; }, "The show has no pictures", 0},
        {"the folder chooser cancelled",
         [this] {
             gSlides = {{Link(dir.Path() / "p" / "ok.bmp", 8, 8, 1, 2, 3), C22Matrix()}};
             saveAnswer.clear();
         },
         nullptr, kUlvraErrCancelled},
        {"a picture that is gone",
         [this] {
             // The link has to be made while the file exists; removing the file afterwards gives
             // the export a valid link to a missing picture.
             CImLink* gone = Link(dir.Path() / "p" / "gone.bmp", 8, 8, 1, 2, 3);
             fs::remove(dir.Path() / "p" / "gone.bmp");
             gSlides = {{gone, C22Matrix()}};
         },
         "The picture gone.bmp could not be read.", kUlvraErrFileNotFound},
        {"a page that cannot be written",
         [this] {
             gSlides = {{Link(dir.Path() / "p" / "ok.bmp", 8, 8, 1, 2, 3), C22Matrix()}};
             // The first write of the run fails.
             Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL, 0);
         },
         "", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before arrange, because the cancelled case empties it. The output folder is then
        // emptied so that no earlier page brings up the overwrite question; the pictures lie in
        // "p", outside it.
        saveAnswer = (out / "a").string();
        c.arrange();
        fs::remove_all(out);
        fs::create_directories(out);
        messages.clear();
        dialog->Close(true);
        // Disarms the write fault so that it cannot reach later file work.
        Win32ClearFileFaults();
        // This case is judged here by any nonzero result and the full message, not by its table
        // row.
        if (std::string(c.what) == "a page that cannot be written") {
            EXPECT_NE(dialog->LastExportResult(), 0);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "A disk error has occurred (disk full).");
            EXPECT_FALSE(fs::exists(out / "page0001.htm"));
            continue;
        }
        EXPECT_EQ(dialog->LastExportResult(), c.result);
        if (!c.message) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        // Compares only the beginning, since rfind from position 0 can match nowhere else.
        EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
    }
}

TEST_F(WebDialogTest, TheShowDocumentsPictureSlidesBecomePages)
{
    // The link manager must be there before AcquireFile is called on it below.
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
    CNanoFilmstrip* show = GetNanoFilmstrip();
    ASSERT_NE(show, nullptr);
    // Only slides 1 and 4 get pictures, so there are empty slides before and between them. The
    // second picture is turned a quarter.
    const struct {
        unsigned long slide;
        const char* name;
        C22Matrix orientation;
    } pictures[] = {{1, "first.bmp", C22Matrix()}, {4, "second.bmp", C22Matrix(0, 1, -1, 0)}};
    for (const auto& p : pictures) {
        WritePicture(dir.Path() / "p" / p.name, 60, 30);
        CFileSp spec = SpecOf(dir.Path() / "p" / p.name);
        CImLink* link = nullptr;
        ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        CSeqElement* slide = (*show->Sequence())[p.slide];
        slide->SetPicture(link, nullptr);
        slide->orientation = p.orientation;
    }
    std::vector<SWebSlide> slides;
    ASSERT_EQ(ShowDocumentSlides(slides), 0);
    // Empty slides are passed on with a null link, one entry for each slide; it is the export that
    // leaves them out.
    ASSERT_EQ(slides.size(), show->Sequence()->Count());
    EXPECT_EQ(slides[1].link, (*show->Sequence())[1]->ImLink());
    EXPECT_EQ(slides[0].link, nullptr);

    // With no source set the dialog falls back to the show document. This has to come before
    // Close, as SetUp installed the test's list.
    SetWebSlidesSource(nullptr);
    SetUpShipped("dark.htm");
    dialog->Close(true);
    EXPECT_EQ(dialog->LastExportResult(), 0);
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"first.jpg", "page0001.htm", "page0002.htm", "second.jpg",
                                                         "styles/dark.css"}));
    long w = 0, h = 0;
    uint32_t middle = 0;
    ASSERT_TRUE(ReadPicture(out / "second.jpg", w, h, middle));
    // 60 x 30 turned is 30 x 60, which enlarged eight times gives 240 x 480. Fitted without the
    // turn, it would come out wider than high.
    EXPECT_EQ(w, 240);  // turned a quarter before the fit
    EXPECT_EQ(h, 480);
}

}  // namespace
}  // namespace orvane::test
