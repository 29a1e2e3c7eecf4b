/*
 * Dialog calls and input-method support are exercised here through the application object, with a
 * scripted Win32 layer in place of a user. The fixture registers Script::Answer, which is called
 * back while a dialog is open: it records the request and the modality state, then fills in the
 * button, error and path that the test chose beforehand. A test therefore sets the answer, calls
 * the dialog method, and compares the returned code, the spec and the recorded request. The
 * callback goes through CAppl::Appl(), so an application object has to exist before a dialog
 * opens.
 */
#include "foundation/CFileSp.h"
#include "foundation/CIntlSupport.h"
#include "foundation/CPlatform.h"
#include "foundation/UlvraSys.h"
#include "TestPlatform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using orvane::test::TempDir;
using orvane::test::TestPlatform;

namespace {

// What the scripted dialog was asked, and how it answers.
struct Script {
    // The answer half: a test sets these before opening the dialog, and Answer reads them without
    // changing them.
    int button = IDOK;
    std::string path;
    DWORD error = 0;

    // Requests pile up across calls, so loops clear this before each case; a size of 1 then proves
    // that exactly one dialog was opened.
    std::vector<Win32DialogRequest> asked;
    std::string text, title, filter, initialName, selection;
    bool centred = false;
    unsigned long osModality = 0, modality = 0;

    // A static function because the hook takes a plain function pointer; the context is the
    // fixture's Script. The strings are copied into members at once, since the copied request
    // holds just pointers that may no longer be valid after the call.
    static void Answer(Win32DialogRequest* r, void* context)
    {
        auto* s = static_cast<Script*>(context);
        s->asked.push_back(*r);
        s->text = r->text ? r->text : "";
        s->title = r->title ? r->title : "";
        // The filter contains embedded zeros, so it is copied by length instead of as a C string.
        // Twelve bytes cover "Pictures", its zero and "*.b"; a filter passed here must be at least
        // that long.
        s->filter = r->filter ? std::string(r->filter, r->filter + 12) : "";
        s->initialName = r->initialName ? r->initialName : "";
        s->selection = r->selection ? r->selection : "";
        RECT w{};
        GetWindowRect(r->dialog, &w);
        // The rectangle's midpoint is compared with the screen's midpoint using integer division
        // on both sides. A window from 200 to 600 has its centre at 400 and matches a screen 800
        // wide.
        s->centred = (w.left + w.right) / 2 == GetSystemMetrics(SM_CXSCREEN) / 2 &&
                     (w.top + w.bottom) / 2 == GetSystemMetrics(SM_CYSCREEN) / 2;
        // The modality counts have to be sampled while the dialog is open, because they are back
        // at 0 by the time the dialog method returns.
        s->osModality = CAppl::Appl()->OsModality();
        s->modality = CAppl::Appl()->Modality();
        r->button = s->button;
        r->error = s->error;
        // At most one byte less than the buffer is copied, so an overlong path is cut and the last
        // byte of the buffer is left as it was.
        std::strncpy(r->path, s->path.c_str(), sizeof r->path - 1);
    }
};

class PlatformDialogs : public testing::Test {
protected:
    // Windows and input are reset before the system is initialised, and the script is installed
    // last, so that a test starts from the same state whatever ran before it.
    void SetUp() override
    {
        Win32ResetWindows();
        Win32ResetInput();
        UlvraSysInitialize_(0, 1);
        Win32SetDialogScript(&Script::Answer, &script);
    }
    void TearDown() override
    {
        // The hook is removed first because it holds the address of a member that disappears with
        // the fixture.
        Win32SetDialogScript(nullptr, nullptr);
        UlvraSysTerminate_(0);
        Win32ResetWindows();
    }

    // A file under the temporary folder whose full path has exactly `length`
    // characters.
    std::string PathOfLength(size_t length)
    {
        // With a folder of 20 characters and a length of 100, eighty 'n' characters are appended.
        // The length must exceed the folder's, or the unsigned subtraction would wrap round to a
        // huge count.
        std::string folder = temp.Path().string() + "/";
        EXPECT_GT(length, folder.size() + 1);
        return folder + std::string(length - folder.size(), 'n');
    }

    Script script;
    TempDir temp;
};

// Description and pattern are separate zero-terminated strings, and a further zero ends the list,
// which is why comparisons of this array use memcmp.
const char kFilter[] = "Pictures\0*.bmp\0\0";

}  // namespace

TEST_F(PlatformDialogs, OpenDialogGivesThePathACancelOrAnError)
{
    TestPlatform app;
    const std::string present = temp.File("present.bmp");
    orvane::test::WriteBytes(present, {1, 2, 3});
    // These paths sit at the limit, one past it and, with the "x" added below, two past it. The
    // files are really created, so that length and not absence decides the result.
    const std::string longest = PathOfLength(CFileSp::kMaxSetPath);
    const std::string tooLong = PathOfLength(CFileSp::kMaxSetPath + 1);
    orvane::test::WriteBytes(longest, {1});
    orvane::test::WriteBytes(tooLong, {1});
    orvane::test::WriteBytes(tooLong + "x", {1});
    // This file is never created. It is just the value a spec starts with, so a refused choice can
    // be recognised by the spec still holding it.
    const std::string old = temp.File("old.bmp");

    const struct {
        const char* name;
        int button;
        std::string path;
        DWORD error;
        long result;
        std::string spec;
    } cases[] = {
        {"chosen", IDOK, present, 0, 0, present},
        {"longest path", IDOK, longest, 0, 0, longest},
        {"cancelled", IDCANCEL, present, 0, kUlvraErrCancelled, old},
        {"missing file", IDOK, temp.File("missing.bmp"), 0, kUlvraErrCancelled, old},
        {"dialog failure", IDOK, present, CDERR_DIALOGFAILURE, UlvraWinE_(long(CDERR_DIALOGFAILURE)), old},
        // One character more than a spec holds: the spec's error, and the
        // spec keeps what it had.
        {"path too long", IDOK, tooLong, 0, kUlvraErrTooManyEntries, old},
        {"path beyond the buffer", IDOK, tooLong + "x", 0, UlvraWinE_(long(FNERR_BUFFERTOOSMALL)), old},
    };
    // The spec is built anew from the old path in each round, so a path accepted by one case
    // cannot hide a failure in the next. In the "path beyond the buffer" case script.error is 0,
    // so the expected error does not come from the script.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.button = c.button;
        script.path = c.path;
        script.error = c.error;
        script.asked.clear();
        CFileSp spec(old.c_str());
        EXPECT_EQ(app.GetFile(spec, kFilter, "Open a picture", "start.bmp"), c.result);
        EXPECT_STREQ(spec.Path(), c.spec.c_str());
        ASSERT_EQ(script.asked.size(), 1u);
        const Win32DialogRequest& r = script.asked[0];
        EXPECT_EQ(r.kind, kWin32OpenFile);
        EXPECT_EQ(r.owner, app.AppMenuBar());
        EXPECT_EQ(r.style, 0x1824u);
        EXPECT_EQ(script.title, "Open a picture");
        EXPECT_EQ(script.initialName, "start.bmp");
        EXPECT_EQ(std::memcmp(script.filter.data(), kFilter, 12), 0);
        EXPECT_TRUE(script.centred);
        EXPECT_EQ(script.osModality, 1u);
        EXPECT_EQ(script.modality, 1u);
    }
    // The loop included cancelled and failed dialogs, so zero here shows that those ways out also
    // undo the modality they began.
    EXPECT_EQ(app.OsModality(), 0u);
    EXPECT_EQ(app.Modality(), 0u);

    // The last case left IDOK and no error in the script, so the path is all that has to change.
    // Answer turns a null title or name into an empty string, hence the comparisons with "".
    script.path = present;
    CFileSp spec;
    EXPECT_EQ(app.GetFile(spec, kFilter, nullptr, nullptr), 0);
    EXPECT_EQ(script.title, "");
    EXPECT_EQ(script.initialName, "");
}

TEST_F(PlatformDialogs, SaveDialogTellsWhetherTheFileIsThereAndFree)
{
    TestPlatform app;
    const std::string present = temp.File("present.bmp");
    const std::string held = temp.File("held.bmp");
    orvane::test::WriteBytes(present, {1});
    orvane::test::WriteBytes(held, {1});
    // The handle shares reading but not writing and stays open through the loop. The file is
    // there, yet the expected flag for it is 0, unlike the existing file that nobody holds.
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string old = temp.File("old.bmp");

    const struct {
        const char* name;
        int button;
        std::string path;
        long result;
        unsigned char exists;
        std::string spec;
    } cases[] = {
        {"new file", IDOK, temp.File("new.bmp"), 0, 0, temp.File("new.bmp")},
        {"existing file", IDOK, present, 0, 1, present},
        {"file held open elsewhere", IDOK, held, 0, 0, held},
        {"cancelled", IDCANCEL, present, kUlvraErrCancelled, 0, old},
        {"folder missing", IDOK, temp.File("no/such.bmp"), kUlvraErrCancelled, 0, old},
        {"path too long", IDOK, PathOfLength(CFileSp::kMaxSetPath + 1), kUlvraErrTooManyEntries, 0, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.button = c.button;
        script.path = c.path;
        script.asked.clear();
        CFileSp spec(old.c_str());
        // Starting from 7, a value no case expects, proves that PutFile writes the flag even when
        // the choice is cancelled or refused.
        unsigned char exists = 7;
        EXPECT_EQ(app.PutFile(spec, exists, kFilter, "Save", "picture.bmp"), c.result);
        EXPECT_EQ(exists, c.exists);
        EXPECT_STREQ(spec.Path(), c.spec.c_str());
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].kind, kWin32SaveFile);
        EXPECT_EQ(script.asked[0].style, 0x826u);
        EXPECT_TRUE(script.centred);
        EXPECT_EQ(script.osModality, 1u);
    }
    CloseHandle(holder);
}

TEST_F(PlatformDialogs, FolderBrowserEndsTheChoiceWithTheSeparator)
{
    TestPlatform app;
    std::string deep = temp.Path().string();
    // A folder whose path with its separator is one character too long.
    while (deep.size() < CFileSp::kMaxSetPath - 40)
        deep += "/" + std::string(30, 'd');
    // The loop adds 31 characters at a time and stops between 40 and 10 short of the limit, so
    // this last name gets 9 to 39 letters. The size is read before the append, which makes the
    // total exactly kMaxSetPath.
    deep += "/" + std::string(CFileSp::kMaxSetPath - deep.size() - 1, 'e');
    ASSERT_EQ(deep.size(), CFileSp::kMaxSetPath);
    // The long folder must exist, or its case would end as "not a folder" before the length of the
    // path mattered.
    std::filesystem::create_directories(deep);
    std::filesystem::create_directories(temp.File("ab"));
    const std::string old = temp.File("old/");

    const struct {
        const char* name;
        int button;
        std::string path;
        long result;
        std::string spec;
    } cases[] = {
        {"root", IDOK, "/", 0, "/"},
        {"folder", IDOK, temp.Path().string(), 0, temp.Path().string() + "/"},
        {"short folder", IDOK, temp.File("ab"), 0, temp.File("ab") + "/"},
        {"already ends with the separator", IDOK, temp.File("ab") + "/", 0, temp.File("ab") + "/"},
        {"cancelled", IDCANCEL, "/", kUlvraErrCancelled, old},
        {"not a folder", IDOK, temp.File("none"), kUlvraErrCancelled, old},
        {"no room for the separator", IDOK, deep, kUlvraErrTooManyEntries, old},
    };
    // The directory is read once before the loop: each case expects the browser to open with it
    // selected, whatever the spec held.
    char current[CFileSp::kPathRoom];
    ASSERT_NE(GetCurrentDirectoryA(sizeof current, current), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.button = c.button;
        script.path = c.path;
        script.asked.clear();
        CFileSp spec(old.c_str());
        EXPECT_EQ(app.GetDirectory(spec, "Choose a folder"), c.result);
        EXPECT_STREQ(spec.Path(), c.spec.c_str());
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].kind, kWin32Folder);
        EXPECT_EQ(script.asked[0].owner, app.AppMenuBar());
        EXPECT_EQ(script.asked[0].style, UINT(BIF_RETURNONLYFSDIRS));
        EXPECT_EQ(script.title, "Choose a folder");
        EXPECT_EQ(script.selection, current);
        EXPECT_TRUE(script.centred);
        EXPECT_EQ(script.osModality, 1u);
    }
}

namespace {
// A global, because the receiver is a plain function; the test clears it before subscribing.
std::vector<std::pair<long, unsigned long>> gModalityEvents;
// Pairs each modality kind with the Message0 it arrived with, skips other kinds, and answers 0 so
// that it takes no event.
long ModalityReceiver(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    long kind = long(parms->Value());
    if (kind == CAppl::kKindModality || kind == CAppl::kKindOsModality)
        gModalityEvents.push_back({kind, reinterpret_cast<CReceiverData*>(parms->Par0())->Message0()});
    return 0;
}
}

TEST_F(PlatformDialogs, ErrorMessageIsATaskModalBoxCaptionedWithTheName)
{
    TestPlatform app(TestPlatform::DefaultParms("Notifier"));
    gModalityEvents.clear();
    ASSERT_TRUE(app.SubscribeToRCF(1, &ModalityReceiver, 0));
    // Hidden and busy are both set beforehand, so that the checks after the box can tell a
    // restored pointer from one left in the state the box needed.
    app.HidePointer();
    app.SetPointerBusy();
    script.button = IDOK;
    app.NotifyError("Something failed.");
    ASSERT_EQ(script.asked.size(), 1u);
    const Win32DialogRequest& r = script.asked[0];
    EXPECT_EQ(r.kind, kWin32MessageBox);
    // The box has no owner, unlike the file and folder dialogs. With MB_TASKMODAL, a null owner
    // makes Windows disable the thread's top-level windows instead.
    EXPECT_EQ(r.owner, nullptr);
    EXPECT_EQ(script.text, "Something failed.");
    EXPECT_EQ(script.title, "Notifier");
    EXPECT_EQ(r.style, UINT(MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND));
    EXPECT_EQ(script.osModality, 1u);
    EXPECT_EQ(script.modality, 1u);
    // The two kinds nest: the modality event with 0 comes before the OS modality event with 0, and
    // the events with 1 follow in reverse order.
    const std::vector<std::pair<long, unsigned long>> expected = {
        {CAppl::kKindModality, 0}, {CAppl::kKindOsModality, 0}, {CAppl::kKindOsModality, 1},
        {CAppl::kKindModality, 1}};
    EXPECT_EQ(gModalityEvents, expected);
    // The pointer was shown and made ready for the box, and is as it was after.
    EXPECT_TRUE(app.PointerHidden());
    EXPECT_TRUE(app.PointerBusy());
}

TEST_F(PlatformDialogs, InputMethodOfTheApplicationWindow)
{
    TestPlatform app;
    HWND probe = CreateWindowExA(0, CPlatform::classname, "probe", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 app.AppWindow(), nullptr, app.AppInstance(), &app);
    // The composition injected below is read back from this window's queue, so the probe has to
    // hold the focus first.
    SetFocus(probe);
    // Without an IME window the status answers yes and nothing resolves.
    EXPECT_EQ(CIntlSupport::SetImeShowStatus(1), 1);
    EXPECT_EQ(CIntlSupport::ResolveIme(), 0);

    CIntlSupport::Initialize();
    ASSERT_NE(CIntlSupport::ImeWindow(), nullptr);
    EXPECT_EQ(CIntlSupport::ImeWindow(), ImmGetDefaultIMEWnd(app.AppWindow()));
    EXPECT_EQ(CIntlSupport::SetImeShowStatus(1), 1);
    HIMC context = ImmGetContext(CIntlSupport::ImeWindow());
    EXPECT_TRUE(ImmGetOpenStatus(context));
    ImmReleaseContext(CIntlSupport::ImeWindow(), context);

    // A pending composition arrives as characters once resolved.
    Win32InjectComposition("ok");
    EXPECT_EQ(CIntlSupport::ResolveIme(), 1);
    std::string typed;
    MSG msg;
    // The filter takes just the WM_CHAR messages of the probe, in order, and leaves whatever else
    // is queued.
    while (PeekMessageA(&msg, probe, WM_CHAR, WM_CHAR, PM_REMOVE))
        typed += char(msg.wParam);
    EXPECT_EQ(typed, "ok");

    // The answer is 1 for switching off as well as on, so the real state has to be read from the
    // input context.
    EXPECT_EQ(CIntlSupport::SetImeShowStatus(0), 1);
    context = ImmGetContext(CIntlSupport::ImeWindow());
    EXPECT_FALSE(ImmGetOpenStatus(context));
    ImmReleaseContext(CIntlSupport::ImeWindow(), context);
    CIntlSupport::Terminate();
    EXPECT_EQ(CIntlSupport::ImeWindow(), nullptr);
    // Code page and locale belong to the whole process, so they are set to plain values for the
    // tests that follow.
    _setmbcp(_MB_CP_SBCS);
    std::setlocale(LC_ALL, "C");
}
