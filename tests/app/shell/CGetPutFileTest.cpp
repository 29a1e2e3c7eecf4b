/*
 * Checks the open and save file dialogs with a script in place of the user. A test sets the answer
 * or error, calls GetFile or PutFile, and then compares the returned code, the flags, the file
 * spec and the record of what the dialog was asked. The folders remembered for opening and saving
 * are static and outlive a dialog object, so the fixture forgets them before and after each of its
 * tests. The type spec and the centring hook are static functions, tested directly without the
 * fixture.
 */
#include "shell/CGetPutFile.h"

#include "shell/AppString.h"

#include "ZavidezaTestSupport.h"

#include <elements/CHoCanvas.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The dialogs answered by the test: what each was asked, and the path (or
// cancel, or an error) to answer with.
class GetPutFileTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        // The proposed save name is AppString(144), and AppString gives null until the application
        // holds its string list.
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetDialogScript(&Script, this);
        CGetPutFile::ForgetFolders();
        // Kept so that TearDown can put the process's current folder back, whatever a dialog did
        // to it.
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        start = cwd;
    }
    void TearDown() override
    {
        CGetPutFile::ForgetFolders();
        SetCurrentDirectoryA(start.c_str());
        ZavidezaTest::TearDown();
    }

    // Holds copies of the request's strings, so a test can look at them after the dialog call has
    // returned.
    struct SAsked {
        Win32DialogKind kind;
        std::string folder, name, filter;
        DWORD flags;
        HWND owner;
        bool centred;
    };
    static void Script(Win32DialogRequest* r, void* self)
    {
        auto* t = static_cast<GetPutFileTest*>(self);
        // Message boxes are kept apart from the file dialogs, so the indexes into asked count file
        // dialogs only. They are answered with OK and take no error.
        if (r->kind == kWin32MessageBox) {
            t->told.emplace_back(r->text ? r->text : "");
            r->button = IDOK;
            return;
        }
        // The filter is copied as a C string and so ends at its first null character: only the
        // description is recorded, not the pattern after it.
        SAsked asked{r->kind, r->initialDir ? r->initialDir : "", r->initialName ? r->initialName : "",
                     r->filter ? r->filter : "", r->style, r->owner, false};
        // Compares the dialog's corner with the place that centres it on the screen: a 400 by 300
        // box on a 640 by 480 screen belongs at (120, 90). Without a window rectangle, centred
        // stays false.
        RECT box{};
        if (GetWindowRect(r->dialog, &box))
            asked.centred = box.left == (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2 &&
                            box.top == (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2;
        t->asked.push_back(asked);
        // Set before the answer is looked at, so an error can come together with either an OK or a
        // cancel.
        r->error = t->error;
        if (t->answer.empty()) {
            r->button = IDCANCEL;
            return;
        }
        r->button = IDOK;
        std::snprintf(r->path, sizeof r->path, "%s", t->answer.c_str());
    }
    std::vector<SAsked> asked;
    std::vector<std::string> told;  // the message boxes' texts
    std::string answer;
    DWORD error = 0;
    std::string start;
    TempDir dir;
    // The person's home, where a dialog starts when nothing else says where.
    TempDir home;
    // Declared after home because it uses that path; being destroyed in reverse order, it also
    // ends before the folder does.
    ScopedEnv homeVariable{"HOME", home.Path().c_str()};
};

// Pairs of description and pattern, each ended by a null; the literal's own terminator supplies
// the second null that closes the list.
constexpr char kShowFilter[] = "Show Sequence (*.SHW)\0*.shw\0";

TEST(CGetPutFile, TypeSpecsAreEightCharacters)
{
    // Four characters of type, a dot and three of extension: "WAVE" with "wavefile" is cut to
    // "WAVE.wav".
    const struct {
        const char* type;
        const char* ext;
        const char* spec;
    } cases[] = {
        {"Kshw", "shw", "Kshw.shw"},
        {"Ksas", ".sas", "Ksas.sas"},  // the dot is skipped
        {"WAVE", "wavefile", "WAVE.wav"},
    };
    for (const auto& c : cases) {
        // The ninth character is a guard. MakeTypeSpec writes no terminator, which is why the
        // result is read with a length of 8.
        char out[9] = {'#', '#', '#', '#', '#', '#', '#', '#', '#'};
        CGetPutFile::MakeTypeSpec(out, c.type, c.ext);
        EXPECT_EQ(std::string(out, 8), c.spec);
        EXPECT_EQ(out[8], '#') << "nothing after the eighth character";
    }
}

TEST_F(GetPutFileTest, ASaveOfAnUnnamedShowProposesText144InTheHome)
{
    CGetPutFile dialogs;
    EXPECT_STREQ(CGetPutFile::DefaultSaveName(), AppString(144));
    CFileSp file;
    // Both flags start as true, so the false values expected below prove that PutFile sets them.
    bool cancelled = true, exists = true;
    answer = dir.File("First.shw");
    ASSERT_EQ(dialogs.PutFile(file, &cancelled, &exists, "Kshw", "shw", kShowFilter), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, kWin32SaveFile);
    EXPECT_EQ(asked[0].name, "Untitled");
    EXPECT_EQ(asked[0].folder, home.Path().string());
    EXPECT_EQ(asked[0].filter, "Show Sequence (*.SHW)");
    // Only a save asks before overwriting; the open dialog's flags in the next test lack
    // OFN_OVERWRITEPROMPT.
    EXPECT_EQ(asked[0].flags, DWORD(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    EXPECT_TRUE(asked[0].centred);
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(exists);
    EXPECT_STREQ(file.Path(), dir.File("First.shw").c_str());
    // The folder remembered is that of the chosen file, not the home folder where the dialog
    // started.
    EXPECT_EQ(CGetPutFile::LastSaveFolder(), dir.Path().string());
    EXPECT_STREQ(CGetPutFile::LastOpenFolder(), "");
}

TEST_F(GetPutFileTest, OpeningAndSavingRememberTheirFoldersApart)
{
    CGetPutFile dialogs;
    TempDir other;
    { std::ofstream(other.File("kept.shw")) << "show"; }
    CFileSp file;
    bool cancelled = false, exists = false;
    // A save into the folder; then an open elsewhere.
    answer = dir.File("a.shw");
    ASSERT_EQ(dialogs.PutFile(file, &cancelled, &exists, "Kshw", "shw", kShowFilter), 0);
    CFileSp opened;
    answer = other.File("kept.shw");
    ASSERT_EQ(dialogs.GetFile(opened, &cancelled, 1, "Kshw.shw", kShowFilter), 0);
    // The open did not start in the save's folder.
    EXPECT_EQ(asked[1].kind, kWin32OpenFile);
    EXPECT_EQ(asked[1].folder, home.Path().string());
    EXPECT_EQ(asked[1].name, "");
    EXPECT_EQ(asked[1].flags, DWORD(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY));
    EXPECT_STREQ(opened.Path(), other.File("kept.shw").c_str());
    // A save of an unnamed show starts in the last save's folder, not the open's.
    CFileSp unnamed;
    answer = dir.File("b.shw");
    ASSERT_EQ(dialogs.PutFile(unnamed, &cancelled, &exists, "Kshw", "shw", kShowFilter), 0);
    EXPECT_EQ(asked[2].folder, dir.Path().string());
    // A second open starts in the folder of the file opened.
    CFileSp again;
    // The answer is still the save's "b.shw", so the starting folder can only come from the
    // earlier open of "kept.shw".
    ASSERT_EQ(dialogs.GetFile(again, &cancelled, 1, "Kshw.shw", kShowFilter), 0);
    EXPECT_EQ(asked[3].folder, other.Path().string());
    // A spec that names a file: its folder and its name without extension.
    answer = other.File("kept.shw");
    // The last save went to dir, yet the dialog starts in other: a folder named by the spec wins
    // over the remembered one. The file is on disk, hence exists.
    ASSERT_EQ(dialogs.PutFile(opened, &cancelled, &exists, "Kshw", "shw", kShowFilter), 0);
    EXPECT_EQ(asked[4].folder, other.Path().string());
    EXPECT_EQ(asked[4].name, "kept");
    EXPECT_TRUE(exists);
}

TEST_F(GetPutFileTest, ACancelIsAFlagAndLeavesTheFileAsItWas)
{
    CGetPutFile dialogs;
    CFileSp file(dir.File("before.shw").c_str());
    bool cancelled = false, exists = true;
    // An empty answer makes the script press Cancel.
    answer.clear();
    EXPECT_EQ(dialogs.GetFile(file, &cancelled, 0, nullptr, kShowFilter), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs.PutFile(file, &cancelled, &exists, "Kshw", "shw", kShowFilter), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(exists);
    EXPECT_STREQ(file.Path(), dir.File("before.shw").c_str());
    // RunOpenDialog has no flag to report a cancel with, so it returns 24 where GetFile returns 0
    // and sets the flag.
    EXPECT_EQ(dialogs.RunOpenDialog(file, nullptr, kShowFilter), 24);
    EXPECT_STREQ(CGetPutFile::LastOpenFolder(), "");
}

TEST_F(GetPutFileTest, ADialogThatFailsGivesItsErrorAndNoCancel)
{
    CGetPutFile dialogs;
    CFileSp file(dir.File("before.shw").c_str());
    bool cancelled = true;
    // The script gives this error along with OK and a path; the error must win and the path must
    // not reach the file spec.
    error = FNERR_INVALIDFILENAME;
    answer = dir.File("x.shw");
    EXPECT_EQ(dialogs.GetFile(file, &cancelled, 0, nullptr, kShowFilter), UlvraWinError_(long(FNERR_INVALIDFILENAME)));
    EXPECT_FALSE(cancelled);
    EXPECT_STREQ(file.Path(), dir.File("before.shw").c_str());
}

TEST_F(GetPutFileTest, ADialogThatCannotBeShownTellsTheUserWhy)
{
    CGetPutFile dialogs;
    CFileSp file(dir.File("before.shw").c_str());
    bool cancelled = true, exists = true;
    // What the dialog layer answers on a display without a dialog program.
    error = CDERR_DIALOGFAILURE;
    // The answer is empty, so the script cancels as well, but with an error set the flag must
    // still come back false.
    EXPECT_EQ(dialogs.GetFile(file, &cancelled, 0, nullptr, kShowFilter), UlvraWinError_(long(CDERR_DIALOGFAILURE)));
    EXPECT_EQ(dialogs.PutFile(file, &cancelled, &exists, "Kshw", "shw", kShowFilter),
              UlvraWinError_(long(CDERR_DIALOGFAILURE)));
    EXPECT_FALSE(cancelled);
    // One message box for each of the two calls.
    ASSERT_EQ(told.size(), 2u);
    for (const std::string& text : told)
        EXPECT_NE(text.find("zenity or kdialog"), std::string::npos) << text;
    EXPECT_STREQ(file.Path(), dir.File("before.shw").c_str());
    // Any other failure is the caller's to tell.
    told.clear();
    error = FNERR_INVALIDFILENAME;
    EXPECT_NE(dialogs.GetFile(file, &cancelled, 0, nullptr, kShowFilter), 0);
    EXPECT_TRUE(told.empty());
}

TEST_F(GetPutFileTest, TheDialogBelongsToTheMainCanvas)
{
    // Brings up the main canvas, whose window is the owner expected below. Even with an owner, the
    // dialog is centred on the screen.
    BringUp();
    CGetPutFile dialogs;
    CFileSp file;
    bool cancelled = false;
    answer = dir.File("x.shw");
    ASSERT_EQ(dialogs.GetFile(file, &cancelled, 0, nullptr, kShowFilter), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, app->MainCanvas()->DestWindow());
    EXPECT_TRUE(asked[0].centred);
}

TEST(CGetPutFile, TheHookCentresOnlyWhenTheDialogIsReady)
{
    // The hook finds the notification code through the NMHDR that lParam points to. Only
    // CDN_INITDONE returns 1; WM_INITDIALOG comes before the dialog has its final layout and is
    // passed over.
    NMHDR other{};
    other.code = CDN_FILEOK;
    EXPECT_EQ(CGetPutFile::CenterDialogHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 0u);
    EXPECT_EQ(CGetPutFile::CenterDialogHook(nullptr, WM_INITDIALOG, 0, 0), 0u);
    NMHDR ready{};
    ready.code = CDN_INITDONE;
    EXPECT_EQ(CGetPutFile::CenterDialogHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ready)), 1u);
}

}  // namespace
}  // namespace orvane::test
