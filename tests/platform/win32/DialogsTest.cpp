/*
 * Runs the Win32 common dialogs (file, message, folder, colour) with no user present. The fixture
 * installs Script::Answer as the dialog script; a test fills in the answer fields, calls the Win32
 * function, and during that call the callback notes the request and writes the answer into it. The
 * test then checks the return value, the caller's buffers and CommDlgExtendedError. Script fields
 * keep their values between calls, so the order of steps inside a test matters. Some tests take
 * the script away again and steer the outcome through PATH, DISPLAY and ORVANE_DIALOGS.
 */
#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Answers every dialog from a table the test fills, and notes what it was asked.
struct Script {
    // OK by default, so a test that only sets a path gets that path accepted.
    int button = IDOK;
    std::string path;
    // Non-zero makes a file dialog fail with this code, even when the button is IDOK.
    DWORD error = 0;
    COLORREF colour = 0;  // a colour chooser's answer
    std::vector<Win32DialogRequest> asked;  // its strings are gone after the call
    // Copies taken while the request is valid. Each call overwrites them, so they tell about the
    // latest dialog, while asked keeps one entry per dialog.
    std::string initialName, selection, text, initialDir;
    // Where the dialog stood when it was answered, thus after a hook had its chance to move it.
    RECT dialogRect{};
    // Stays true for a dialog without an owner, so false means that an owner was really disabled.
    bool ownerEnabled = true;
    // How many WM_USER + 7 messages the test had received by the time the dialog was answered.
    size_t deliveredBefore = 0;
    // Not owned; SetUp points it at the running fixture. While it is null no messages are counted.
    WindowTest* test = nullptr;
    // Runs inside the dialog call, with self being the pointer given to Win32SetDialogScript. It
    // samples first and answers last, so everything recorded shows the state before the dialog
    // closes.
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<Script*>(self);
        s->asked.push_back(*r);
        // A std::string must not be built from a null pointer, so a missing string is recorded as
        // an empty one.
        s->initialName = r->initialName ? r->initialName : "";
        s->initialDir = r->initialDir ? r->initialDir : "";
        s->selection = r->selection ? r->selection : "";
        s->text = r->text ? r->text : "";
        GetWindowRect(r->dialog, &s->dialogRect);
        s->ownerEnabled = r->owner ? IsWindowEnabled(r->owner) != FALSE : true;
        s->deliveredBefore = s->test ? s->test->Got(WM_USER + 7).size() : 0;
        r->button = s->button;
        r->error = s->error;
        // At most sizeof - 1 bytes are written; a shorter path is padded with zeros up to there.
        std::strncpy(r->path, s->path.c_str(), sizeof r->path - 1);
        // Other kinds of request keep whatever colour they came with.
        if (r->kind == kWin32Colour)
            r->colour = s->colour;
    }
};

// Installs the script for the length of one test. GoogleTest builds a new fixture object for each
// test, so answers and recorded requests do not leak from one into the next.
class Dialogs : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Set before the script is installed, so that Answer can count messages from the first
        // dialog on.
        script.test = this;
        Win32SetDialogScript(&Script::Answer, &script);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it has to be withdrawn
        // before the object is destroyed.
        Win32SetDialogScript(nullptr, nullptr);
        WindowTest::TearDown();
    }
    Script script;
    TempDir dir;
};

// Dialog hook that moves the dialog to the middle of the screen when it is initialised. Zero for
// the other messages leaves them to the dialog's own handling.
UINT_PTR CentreHook(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return 0;
    RECT r;
    GetWindowRect(dialog, &r);
    // Half of the space left over goes on each side: with a width of 420 on a screen of 1024, 604
    // >> 1 = 302.
    int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) >> 1;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) >> 1;
    // SWP_NOSIZE and SWP_NOZORDER make the zero sizes and the null window ignored; only the
    // position changes.
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
    return 1;
}

// Builds the request that the file dialog tests share. The buffer stays the caller's and must
// outlive the returned struct: its text on entry is the suggested name, and the chosen path is
// written back to it. The hook is filled in whatever the flags say; in Win32 it takes
// OFN_ENABLEHOOK for a dialog to call it.
OPENFILENAMEA Request(char* buffer, DWORD size, DWORD flags, HWND owner)
{
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // Pairs of label and pattern, each ended by a zero. An empty string ends the list, made here
    // by the last written zero and the literal's own terminator.
    ofn.lpstrFilter = "Pictures\0*.bmp;*.jpg\0All\0*.*\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = size;
    ofn.lpstrTitle = "Open a picture";
    ofn.Flags = flags;
    ofn.lpfnHook = CentreHook;
    return ofn;
}

// The hook's move, the disabled owner and the delivered message can only be seen while the dialog
// is up, so Answer samples them and the checks follow after the call.
TEST_F(Dialogs, OpenReturnsTheChosenPathAfterTheHookAndTheQueueRan)
{
    HWND owner = Make(WS_POPUP | WS_VISIBLE);
    std::string file = dir.File("picture.bmp");
    WriteBytes(file, {1, 2, 3});
    script.path = file;
    char name[260] = "start.bmp";
    OPENFILENAMEA ofn = Request(name, sizeof name, 0x1824, owner);
    // Still in the queue when the dialog starts, so it can reach the owner early only if the
    // dialog call itself handles messages.
    PostMessageA(owner, WM_USER + 7, 0, 0);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(name), file);
    // Both offsets count from the start of the buffer. For "/x/picture.bmp" the name would start
    // at 3 and the extension, without its dot, at 11.
    EXPECT_EQ(std::string(name + ofn.nFileOffset), "picture.bmp");
    EXPECT_EQ(std::string(name + ofn.nFileExtension), "bmp");
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].kind, kWin32OpenFile);
    EXPECT_STREQ(script.asked[0].title, "Open a picture");
    EXPECT_EQ(script.initialName, "start.bmp");
    EXPECT_EQ(script.asked[0].style, 0x1824u);
    // The hook centred the 420 x 320 dialog on the 1024 x 768 screen.
    EXPECT_EQ(script.dialogRect.left, (1024 - 420) / 2);
    EXPECT_EQ(script.dialogRect.top, (768 - 320) / 2);
    // The owner is disabled while the dialog is up and must be usable again once the call has
    // returned.
    EXPECT_FALSE(script.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(script.deliveredBefore, 1u);  // the owner's message got through while the dialog was up
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// Each row is one file dialog without an owner. FALSE with error 0 reads as a cancel, and that is
// also how a missing file or folder comes back; a real failure carries an error code.
TEST_F(Dialogs, CancelsRefusalsAndErrors)
{
    // Only the file's existence and the length of its path matter here, not its content.
    std::string existing = dir.File("there.jpg");
    WriteBytes(existing, {0});
    struct Case {
        const char* what;
        bool save;
        DWORD flags;
        int button;
        std::string path;
        DWORD scriptError;
        // Given as nMaxFile, which counts the terminator: a path of 30 characters fails with 30
        // and fits with 31.
        DWORD bufferSize;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"cancelled", false, 0x1824, IDCANCEL, existing, 0, 260, FALSE, 0},
        {"missing file", false, 0x1824, IDOK, dir.File("nothing.jpg"), 0, 260, FALSE, 0},
        {"missing folder", true, 0x826, IDOK, dir.File("no/such.jpg"), 0, 260, FALSE, 0},
        {"too long for the buffer", false, 0x1824, IDOK, existing, 0, DWORD(existing.size()), FALSE,
         FNERR_BUFFERTOOSMALL},
        {"the buffer's size exactly", false, 0x1824, IDOK, existing, 0, DWORD(existing.size() + 1), TRUE, 0},
        {"dialog failure", false, 0x1824, IDOK, existing, CDERR_DIALOGFAILURE, 260, FALSE, CDERR_DIALOGFAILURE},
        {"save of a new file", true, 0x826, IDOK, dir.File("new.jpg"), 0, 260, TRUE, 0},
    };
    for (auto& c : cases) {
        script.button = c.button;
        script.path = c.path;
        script.error = c.scriptError;
        // Exactly as large as the dialog is told, and zeroed so that the suggested name is empty.
        std::vector<char> buffer(c.bufferSize, 0);
        OPENFILENAMEA ofn = Request(buffer.data(), c.bufferSize, c.flags, nullptr);
        BOOL got = c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        EXPECT_EQ(got, c.result) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
        if (c.error == FNERR_BUFFERTOOSMALL) {
            // When the path does not fit, the first two bytes of the buffer hold the size needed,
            // terminator included. They are copied out because a char buffer need not be aligned
            // for a WORD.
            WORD need;
            std::memcpy(&need, buffer.data(), 2);
            EXPECT_EQ(need, existing.size() + 1);
        }
    }
    // A zeroed struct has lStructSize 0, which is refused as an error and not taken for a cancel.
    OPENFILENAMEA bad{};
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The steps build on each other: each dialog's starting folder depends on how the earlier ones
// ended.
TEST_F(Dialogs, WithoutAFolderADialogStartsWhereTheLastEndedElseInTheHome)
{
    TempDir home;
    // Points the fallback at a folder the test knows, apart from both the current folder and the
    // one chosen below.
    ScopedEnv homeVariable("HOME", home.Path().c_str());
    // The current folder is not where a dialog starts.
    struct Kept {
        fs::path folder = fs::current_path();
        // Also runs when an ASSERT leaves the test early. As kept is declared after home, and dir
        // belongs to the fixture, the process leaves the temporary folder before either is
        // destroyed.
        ~Kept() { fs::current_path(folder); }
    } kept;
    fs::current_path(dir.Path());
    std::string asked;
    // Opens one dialog and keeps the folder it started in, since the next dialog overwrites
    // script.initialDir.
    auto open = [&](const char* initialDir) {
        char name[260] = "";
        OPENFILENAMEA ofn = Request(name, sizeof name, 0x826, nullptr);
        ofn.lpstrInitialDir = initialDir;
        const BOOL got = GetOpenFileNameA(&ofn);
        asked = script.initialDir;
        return got;
    };
    // A dialog that ends in a folder: the next one without a folder starts there.
    const fs::path pictures = dir.Path() / "pictures";
    fs::create_directory(pictures);
    WriteBytes(pictures / "p.bmp", {0});
    script.path = (pictures / "p.bmp").string();
    // The given folder wins for this dialog; the folder of the accepted file is what the next one
    // goes by.
    ASSERT_TRUE(open(home.Path().c_str()));
    EXPECT_EQ(asked, home.Path().string());
    // From here on the dialogs are cancelled. Answer still records the starting folder, but no new
    // folder is chosen.
    script.button = IDCANCEL;
    EXPECT_FALSE(open(nullptr));
    EXPECT_EQ(asked, pictures.string());
    // A cancel changes nothing; the folder browser goes there too.
    EXPECT_FALSE(open(nullptr));
    EXPECT_EQ(asked, pictures.string());
    BROWSEINFOA bi{};
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    EXPECT_EQ(script.initialDir, pictures.string());
    // That folder gone, the home.
    fs::remove_all(pictures);
    // The remembered folder is checked when it is used, so one that has been deleted gives way to
    // HOME.
    EXPECT_FALSE(open(nullptr));
    EXPECT_EQ(asked, home.Path().string());
}

// The chosen name "show" has no extension, so the default one is added with a dot. The title
// buffer gets the name without its folder.
TEST_F(Dialogs, SaveAddsTheDefaultExtension)
{
    script.path = dir.File("show");
    char name[260] = "";
    OPENFILENAMEA ofn = Request(name, sizeof name, 0x826, nullptr);
    ofn.lpstrDefExt = "shw";
    // "show.shw" needs 9 bytes with its terminator; 8 bytes leave room for 7 characters.
    char title[8];
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(name), dir.File("show.shw"));
    EXPECT_STREQ(title, "show.sh");  // cut to its buffer
    EXPECT_EQ(script.asked.at(0).kind, kWin32SaveFile);
    char whole[9];
    // The buffer still holds the first result, which would otherwise go in as the suggested name.
    name[0] = 0;
    ofn.lpstrFileTitle = whole;
    ofn.nMaxFileTitle = sizeof whole;
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_STREQ(whole, "show.shw");  // a buffer of its size and the terminator
}

// A hook that refuses the names it is given a number of times.
int gRefusalsLeft = 0;

// Answers CDN_FILEOK, the notice sent before a chosen name is accepted. A refusal is given both as
// the return value and in DWL_MSGRESULT, where a dialog procedure leaves its result.
UINT_PTR RefusingHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    // The message has to be tested first: lParam points to an OFNOTIFYA only for WM_NOTIFY.
    if (message != WM_NOTIFY || reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code != CDN_FILEOK)
        return 0;
    // Compared before it is lowered: starting from 7, calls one to seven refuse and the eighth
    // sees 0 and accepts. Below zero it goes on accepting.
    const bool refuse = gRefusalsLeft-- > 0;
    SetWindowLongA(hook, DWL_MSGRESULT, refuse ? 1 : 0);
    return refuse ? 1 : 0;
}

// A refused name is asked for again, eight times in all: the eighth answer
// may still be taken, a ninth is never asked for.
TEST_F(Dialogs, RefusedNamesAreAskedForAgainEightTimesAtMost)
{
    script.path = dir.File("again.jpg");
    // Both rows ask eight times. After 7 refusals the eighth name is taken; after 8 the dialog
    // gives up and returns FALSE.
    for (const auto& [refusals, taken] : {std::pair{7, true}, std::pair{8, false}}) {
        // Emptied so that the count below covers this round alone.
        script.asked.clear();
        gRefusalsLeft = refusals;
        char name[260] = "";
        OPENFILENAMEA ofn = Request(name, sizeof name, OFN_EXPLORER | OFN_ENABLEHOOK | 0x800, nullptr);
        ofn.lpfnHook = RefusingHook;
        EXPECT_EQ(GetSaveFileNameA(&ofn) != FALSE, taken) << refusals;
        EXPECT_EQ(script.asked.size(), 8u) << refusals;
        if (taken) {
            EXPECT_EQ(std::string(name), script.path);
        }
    }
    // The counter is global and outlives the test, so it is put back.
    gRefusalsLeft = 0;
}

// First the script decides; then, with the script gone and dialogs turned off, the box type alone
// decides.
TEST_F(Dialogs, MessageBoxAnswersWithTheScriptsButtonAndHeadlessWithTheDefault)
{
    script.button = IDNO;
    EXPECT_EQ(MessageBoxA(nullptr, "Save the show?", "Orvane", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.text, "Save the show?");
    EXPECT_STREQ(script.asked[0].title, "Orvane");
    // From here the script's IDNO has no effect, since Answer is no longer called.
    Win32SetDialogScript(nullptr, nullptr);
    ScopedEnv noTool("ORVANE_DIALOGS", "none");
    struct Case {
        // The type selects both the buttons and the default one: MB_DEFBUTTON2 on OK and Cancel
        // gives IDCANCEL, and MB_YESNO without such a flag gives its first button, IDYES.
        UINT type;
        int expected;
    } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_YESNO, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_RETRYCANCEL, IDRETRY},
    };
    for (auto& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.expected) << c.type;
    char name[260] = "";
    OPENFILENAMEA ofn = Request(name, sizeof name, 0x1824, nullptr);
    // A file dialog has no default answer to fall back on, so it ends like a cancel, with error 0.
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// Goes through the states one after another, each built on the environment left by the one before.
// What counts is whether the caller sees a failure or a cancel.
TEST_F(Dialogs, OnADisplayWithoutADialogProgramAFileDialogFailsSoThatTheCallerCanSayWhy)
{
    Win32SetDialogScript(nullptr, nullptr);
    // A display is named (never opened here) and the path holds no dialog
    // program: nothing can be shown.
    const ScopedEnv path("PATH", dir.Path().c_str());
    const ScopedEnv display("DISPLAY", ":65000");
    const ScopedEnv wanted("ORVANE_DIALOGS", nullptr);
    EXPECT_TRUE(Win32DialogProgramMissing());
    char name[260] = "";
    OPENFILENAMEA ofn = Request(name, sizeof name, OFN_EXPLORER, nullptr);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
    // A message box still gets its default answer (told on stderr).
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO), IDYES);
    {
        // Dialogs turned off: a file dialog is cancelled, as before.
        const ScopedEnv off("ORVANE_DIALOGS", "none");
        EXPECT_FALSE(Win32DialogProgramMissing());
        EXPECT_FALSE(GetOpenFileNameA(&ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
    // A test's script answers, whatever is installed.
    Win32SetDialogScript(&Script::Answer, &script);
    // An installed script comes before the search for a program, even with a display and nothing
    // on the path.
    EXPECT_FALSE(Win32DialogProgramMissing());
    Win32SetDialogScript(nullptr, nullptr);
    // A dialog program on the path (only looked for, never started).
    WriteBytes(dir.File("zenity"), {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 'e', 'x', 'i', 't', ' ', '1', '\n'});
    // Made executable, as a program found through PATH has to be.
    ASSERT_EQ(chmod(dir.File("zenity").c_str(), 0755), 0);
    EXPECT_FALSE(Win32DialogProgramMissing());
    const ScopedEnv noDisplay("DISPLAY", nullptr);
    const ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    // With both display variables unset, taking the program away again must not count as a lack.
    fs::remove(dir.File("zenity"));
    EXPECT_FALSE(Win32DialogProgramMissing()) << "without a display nothing is missing: dialogs answer headless";
}

// Here a real child process answers. The window loses the foreground before the dialog starts, so
// having it back afterwards is the work of the dialog call.
TEST_F(Dialogs, TheProgramTakesTheFocusBackWhenTheDialogProgramEnds)
{
    Win32SetDialogScript(nullptr, nullptr);
    // A dialog program of the test's own, which answers at once.
    const std::string chosen = dir.File("chosen.shw");
    // The tool answers by printing the chosen path and ending with status 0. It needs nothing from
    // PATH, which is about to hold the test folder alone: /bin/sh is named in full and echo is
    // built into the shell.
    const std::string tool = "#!/bin/sh\necho '" + chosen + "'\n";
    WriteBytes(dir.File("zenity"), std::vector<unsigned char>(tool.begin(), tool.end()));
    ASSERT_EQ(chmod(dir.File("zenity").c_str(), 0755), 0);
    const ScopedEnv path("PATH", dir.Path().c_str());
    const ScopedEnv display("DISPLAY", ":65000");
    const ScopedEnv wanted("ORVANE_DIALOGS", nullptr);
    HWND owner = Make(WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(SetForegroundWindow(owner));
    // The tool's window takes the focus from the program.
    Win32InjectAppActivation(FALSE);
    // Shows that the focus was really lost; without this the last check could pass with nothing
    // done.
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    char name[260] = "";
    OPENFILENAMEA ofn = Request(name, sizeof name, OFN_EXPLORER, owner);
    ofn.lpfnHook = nullptr;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(name), chosen);
    EXPECT_EQ(GetForegroundWindow(), owner);
}

// Selects the start folder as soon as the browser is ready. data is the lParam of the BROWSEINFOA,
// and TRUE says that it is a path and not an item list.
int BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED)
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

// Follows item lists through their whole life: the root made by the shell, the choice returned by
// the browser, their translation into paths, and their release.
TEST_F(Dialogs, FolderBrowserGivesAFolderPathThroughTheShellAllocator)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IMalloc* shell = nullptr;
    ASSERT_EQ(SHGetMalloc(&shell), S_OK);
    LPITEMIDLIST root = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &root), S_OK);
    char path[260];
    ASSERT_TRUE(SHGetPathFromIDListA(root, path));
    EXPECT_STREQ(path, "/");
    // bi.lParam keeps a bare pointer into this string, so it must live, unchanged, through the
    // last browse below.
    std::string start = dir.Path().string();
    BROWSEINFOA bi{};
    bi.pidlRoot = root;
    bi.lpszTitle = "Choose a folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    script.path = start;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&bi);
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
    EXPECT_EQ(std::string(path), start);
    ASSERT_EQ(script.asked.size(), 1u);
    // The selection came from BrowseCallback, which shows that the callback ran before the dialog
    // was answered.
    EXPECT_EQ(script.selection, start);
    // The returned list belongs to the caller and goes back through the shell's allocator, not
    // through free or delete.
    shell->Free(chosen);
    // A file is not a folder; a cancel gives nothing.
    script.path = dir.File("file");
    WriteBytes(script.path, {0});
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    script.button = IDCANCEL;
    // A good folder again, so that the cancel alone explains the null result.
    script.path = start;
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    // The root was used by each browse above, so it goes last of the lists, but before the
    // allocator that frees it.
    shell->Free(root);
    shell->Release();
    CoUninitialize();
}

// One struct serves all the calls, so each step starts from the rgbResult the one before left.
TEST_F(Dialogs, ColourChooserStartsFromTheGivenColourAndGivesTheChoice)
{
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(10, 20, 30);
    // ChooseColor expects room for 16 custom colours behind this pointer.
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    script.colour = RGB(200, 100, 50);
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].kind, kWin32Colour);
    EXPECT_EQ(script.asked[0].colour, RGB(10, 20, 30));
    // Without CC_RGBINIT the chooser starts at black; a cancel keeps the colour.
    cc.Flags = CC_FULLOPEN;
    script.button = IDCANCEL;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
    // rgbResult still holds RGB(200, 100, 50) at this point, yet it is not offered without the
    // flag.
    EXPECT_EQ(script.asked[1].colour, 0u);
    cc.lStructSize = 0;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

}  // namespace
}  // namespace orvane::test
