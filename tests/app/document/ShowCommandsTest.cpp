/*
 * Drives saving, opening and starting shows through the real commands and checks what reaches the
 * disk, what the user is asked and what state the show is left in. A test queues answers and
 * dialog paths, calls SaveShow, OpenShow, NewShow or AskSaveChanges, and then compares the
 * questions, dialogs, filters and folders recorded on the way. Both queues must be filled before
 * the call, because the command runs its questions to the end before it returns. Leftover entries
 * would go to the next command, so each step queues just what it uses. FailedSaves builds on the
 * same fixture and repeats one check over a table of file faults.
 */
#include "ShowOnCanvasSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/ShowCommands.h"
#include "document/ShowFile.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/CGetPutFile.h"

#include <elements/CElement.h>
#include <elements/CTxElement.h>

#include <services/OmbrixFitting.h>

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Files.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

const fs::path kInputs = fs::path(ORVANE_TEST_INPUTS) / "show";

// The show's commands on the program's canvas with its ask tablet: the
// tablet is answered from the input hook as a user would (Enter saves,
// Escape cancels, the don't-save button is clicked), the file dialogs by
// the dialog driver's script from a queue of paths (none: cancel).
class ShowCommands : public ShowOnCanvas {
protected:
    enum Answer { kEnter, kEscape, kDontSave };

    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before dir and the show are used.
        if (HasFatalFailure())
            return;
        picturePath = dir.Path() / "p.bmp";
        WritePicture(picturePath, 20, 10);
    }

    CElement* Tablet() const { return RegisteredAskTablet(); }
    bool TabletUp() const { return Tablet() && Tablet()->Visible(); }

    // Answers each question once. Phase 0 means the tablet has not been answered yet and 1 that it
    // has; only a call that finds the tablet down sets it back to 0. Without this the same
    // question would be recorded and answered again on every call while the tablet is still
    // closing.
    void OnInput() override
    {
        if (!TabletUp()) {
            phase = 0;
            return;
        }
        if (phase == 0) {
            auto* text = dynamic_cast<CTxElement*>(Tablet()->FindByPathName("ask tablet text"));
            asked.emplace_back(text && text->TxString() ? text->TxString() : "");
            auto* act = dynamic_cast<CTxElement*>(Tablet()->FindByPathName("ask tablet act"));
            // One entry for each question, empty when the button is hidden, so buttons[i] belongs
            // to asked[i].
            buttons.emplace_back(act && act->Visible() ? std::string(act->Text()) : std::string());
            // With no answer queued the tablet gets Enter. A test therefore queues only the
            // answers that matter, and a message that follows a prompt is confirmed by itself.
            const Answer answer = answers.empty() ? kEnter : answers.front();
            if (!answers.empty())
                answers.pop_front();
            if (answer == kDontSave) {
                CElement* button = Tablet()->FindByPathName("ask tablet dont act");
                const CiRect r = button->LocalLocation();
                // The middle of the button in its own coordinates, turned into desktop coordinates
                // for the injected mouse: edges at 10 and 50 give 30. The move comes before the
                // press so that the click lands on the button.
                const C2iVector p = button->LocalToUlvraDesktop(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2));
                Win32InjectMouseMove(int(p.x), int(p.y));
                Win32InjectMouseButton(0, TRUE);
                Win32InjectMouseButton(0, FALSE);
            } else {
                const int vk = answer == kEnter ? VK_RETURN : VK_ESCAPE;
                Win32InjectKey(vk, TRUE);
                Win32InjectKey(vk, FALSE);
            }
            phase = 1;
        }
    }

    // The first n slides hold the picture; the show is changed.
    void Pictures(unsigned long n)
    {
        CImLink* link = nullptr;
        CFileSp spec = SpecOf(picturePath);
        // An ASSERT here leaves only this helper; the calling test goes on. All n slides share the
        // one link, and the sequence must already have n places.
        ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        for (unsigned long i = 0; i < n; ++i)
            (*show->Sequence())[i]->SetPicture(link, nullptr);
        show->modified = true;
    }
    std::string Path() const { return show->ShowFileSpec().Path(); }
    // Names directly inside the test folder, subfolders included but not entered. Directory
    // iteration has no fixed order, so they are sorted to compare with a literal list.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool FileOpen() const { return GetSavedFile() && GetSavedFile()->IsOpen(); }
    std::string Text(long n) const { return AppString(n) ? AppString(n) : ""; }
    // The save prompt as the user reads it: text 21 with its two characters %s replaced by the
    // name. If the text had no %s, find would return npos and replace would throw.
    std::string Prompt(const std::string& name) const
    {
        std::string t = Text(21);
        return t.replace(t.find("%s"), 2, name);
    }
    // A show of n pictures saved as path, titled and unchanged afterwards.
    void SavedShow(unsigned long n, const fs::path& path)
    {
        Pictures(n);
        // The path goes to the back of the queue, so the queue must be empty here, or the dialog
        // would take an older path first and the path check below would fail.
        paths.push_back(path.string());
        ASSERT_EQ(SaveShow(true), 0);
        ASSERT_EQ(Path(), path.string());
    }

    // Lies in the same folder the shows are saved to, which is why p.bmp turns up in folder
    // listings.
    fs::path picturePath;
    std::deque<Answer> answers;
    std::vector<std::string> asked;
    std::vector<std::string> buttons;
    int phase = 0;
};

TEST_F(ShowCommands, SaveOfAnUntitledShowAsksForAFileAndLeavesItTitledAndOpenReadOnly)
{
    Pictures(2);
    // Cancelled: nothing written, still changed and untitled.
    EXPECT_EQ(SaveShow(false), kUlvraErrCancelled);
    // Fatal, since the lines below index the first entry.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], kWin32SaveFile);
    EXPECT_EQ(filters[0], "Show Sequence (*.SHW)");
    EXPECT_TRUE(show->modified);
    EXPECT_EQ(show->untitled, 1);
    EXPECT_FALSE(FileOpen());
    EXPECT_STREQ(CurrentShowName(), Text(145).c_str());

    const fs::path file = dir.Path() / "trip.shw";
    paths.push_back(file.string());
    ASSERT_EQ(SaveShow(false), 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(show->modified);
    EXPECT_EQ(show->untitled, 0);
    EXPECT_EQ(Path(), file.string());
    EXPECT_EQ(std::string(OpenShowSpec().Path()), file.string());
    EXPECT_TRUE(FileOpen());
    EXPECT_STREQ(CurrentShowName(), "trip.shw");
    // A plain save of a titled show asks nothing.
    show->modified = true;
    ASSERT_EQ(SaveShow(false), 0);
    // Still the cancelled dialog and the one that chose trip.shw; a third would mean that the
    // plain save had asked.
    EXPECT_EQ(dialogs.size(), 2u);
    // Save As of a stand-alone show offers its own kind.
    show->standAlone = 1;
    // The path queue is empty, so the dialog is cancelled, but its filter has been recorded by
    // then.
    EXPECT_EQ(SaveShow(true), kUlvraErrCancelled);
    EXPECT_EQ(filters.back(), "Stand-Alone Show(*.SAS)");
    EXPECT_TRUE(asked.empty());
}

TEST_F(ShowCommands, ATwinOfTheOtherKindSendsTheUserBackToTheDialog)
{
    Pictures(1);
    // Three bytes are no readable show, so it is the file's presence under the same stem that
    // counts, not its content.
    WriteBytes(dir.Path() / "a.sas", Bytes{1, 2, 3});
    paths = {(dir.Path() / "a.shw").string(), (dir.Path() / "b.shw").string()};
    ASSERT_EQ(SaveShow(true), 0);
    EXPECT_EQ(dialogs.size(), 2u);
    // One question for two dialogs: a.shw is refused because a.sas exists, Enter confirms the
    // message, and the second dialog takes b.shw.
    EXPECT_EQ(asked, std::vector<std::string>{Text(158)});
    EXPECT_FALSE(fs::exists(dir.Path() / "a.shw"));
    EXPECT_TRUE(fs::exists(dir.Path() / "b.shw"));
    EXPECT_EQ(Path(), (dir.Path() / "b.shw").string());
}

TEST_F(ShowCommands, TheSavePromptNamesTheShowAndItsAnswersDecide)
{
    const fs::path file = dir.Path() / "holiday.shw";
    SavedShow(2, file);
    // An hour back, so that a save is sure to change the time even where file times are coarse or
    // the save follows at once.
    const auto before = fs::last_write_time(file) - std::chrono::hours(1);
    const struct {
        const char* what;
        Answer answer;
        long result;
        bool saved;
    } cases[] = {
        {"cancel", kEscape, kUlvraErrCancelled, false},
        {"don't save", kDontSave, 0, false},
        {"save", kEnter, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts changed again, because the save case clears the flag. Slide 5 also
        // gets a picture, so the show really differs from its file, and loses it again at the end
        // of the round.
        show->modified = true;
        (*show->Sequence())[5]->SetPicture((*show->Sequence())[0]->ImLink(), nullptr);
        asked.clear();
        buttons.clear();
        answers = {c.answer};
        // Set anew for each case, so that any other time afterwards can only come from a write in
        // this case.
        fs::last_write_time(file, before);
        EXPECT_EQ(AskSaveChanges(), c.result);
        EXPECT_EQ(asked, std::vector<std::string>{Prompt("holiday.shw")});
        EXPECT_EQ(buttons, std::vector<std::string>{Text(22)});
        EXPECT_EQ(fs::last_write_time(file) != before, c.saved);
        // Don't save returns 0 like a save does, so the caller may go on, yet it leaves the show
        // marked changed. Only the save clears the mark.
        EXPECT_EQ(show->modified, !c.saved);
        (*show->Sequence())[5]->ClearPicture();
    }
    // Nothing to ask: unchanged, or changed with blank slides only.
    asked.clear();
    show->modified = false;
    EXPECT_EQ(AskSaveChanges(), 0);
    ASSERT_EQ(NewShow(true), 0);
    // A new show is marked changed although it is blank, so the flag alone must not raise the
    // prompt: the next call returns 0 without asking.
    EXPECT_TRUE(show->modified);
    EXPECT_EQ(AskSaveChanges(), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ShowCommands, TheShowDialogsStartInTheHomeAndThenWhereTheUserLastWent)
{
    TempDir home;
    ScopedEnv homeVariable("HOME", home.Path().c_str());
    // The remembered folders outlive a single test. They are dropped on entry, so that earlier
    // tests do not decide where the dialogs start, and again by the destructor, which also runs
    // when an ASSERT leaves the test early.
    struct Forget {
        Forget() { CGetPutFile::ForgetFolders(); }
        ~Forget() { CGetPutFile::ForgetFolders(); }
    } forget;
    // Done after HOME is changed, so that the default path is worked out again from the temporary
    // home.
    show->ResetShowFile();
    EXPECT_EQ(Path(), (home.Path() / Text(28)).string());

    // The first save starts in the home, not beside the program; the open
    // after it in the folder of the show saved.
    Pictures(2);
    paths = {(dir.Path() / "saved.shw").string()};
    ASSERT_EQ(SaveShow(false), 0);
    EXPECT_EQ(OpenShow(nullptr, nullptr), kUlvraErrCancelled);
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], home.Path().string());
    EXPECT_EQ(folders[1], dir.Path().string());

    // A new show: both dialogs start where the last show went, none having
    // been opened yet.
    ASSERT_EQ(NewShow(true), 0);
    Pictures(1);
    EXPECT_EQ(SaveShow(false), kUlvraErrCancelled);
    // Pictures marked the show changed; with the flag left on, opening would ask about saving
    // first.
    show->modified = false;
    EXPECT_EQ(OpenShow(nullptr, nullptr), kUlvraErrCancelled);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[2], dir.Path().string());
    EXPECT_EQ(folders[3], dir.Path().string());

    // A show opened from elsewhere: after the next new show, opening starts
    // there and saving still where the last save went.
    TempDir other;
    const fs::path elsewhere = other.Path() / "elsewhere.shw";
    fs::copy_file(dir.Path() / "saved.shw", elsewhere);
    paths = {elsewhere.string()};
    ASSERT_EQ(OpenShow(nullptr, nullptr), 0);
    ASSERT_EQ(NewShow(true), 0);
    EXPECT_EQ(OpenShow(nullptr, nullptr), kUlvraErrCancelled);
    // Filled only after the open dialog. A changed show with a picture would have raised the save
    // prompt before it.
    Pictures(1);
    EXPECT_EQ(SaveShow(false), kUlvraErrCancelled);
    // Entries 0 to 3 are from above, 4 is the open that read elsewhere.shw, 5 the cancelled open
    // and 6 the cancelled save.
    ASSERT_EQ(folders.size(), 7u);
    EXPECT_EQ(folders[5], other.Path().string());
    EXPECT_EQ(folders[6], dir.Path().string());
}

TEST_F(ShowCommands, NewShowAsksFirstAndEmptiesTheShowUntitled)
{
    const fs::path file = dir.Path() / "one.shw";
    SavedShow(3, file);
    show->modified = true;
    // Cancelled at the prompt: the show stays.
    answers = {kEscape};
    EXPECT_EQ(NewShow(true), kUlvraErrCancelled);
    EXPECT_EQ(show->SlideCount(), 3u);
    EXPECT_EQ(Path(), file.string());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Prompt("one.shw"));

    answers = {kDontSave};
    // Set beforehand so that the return to 0 below can be seen.
    show->standAlone = 1;
    ASSERT_EQ(NewShow(true), 0);
    EXPECT_EQ(show->SlideCount(), 0u);
    // SlideCount counts filled slides, the sequence counts places: an emptied show has 0 of the
    // one and kResetSlides of the other.
    EXPECT_EQ(show->Sequence()->Count(), CFilmstrip::kResetSlides);
    EXPECT_EQ(show->untitled, 1);
    EXPECT_EQ(show->standAlone, 0);
    EXPECT_FALSE(FileOpen());
    EXPECT_EQ(show->CurrentIndex(), 0);
    EXPECT_STREQ(CurrentShowName(), Text(145).c_str());
}

TEST_F(ShowCommands, OpenReadsTheChosenFileAndAChangedShowIsAskedAbout)
{
    const fs::path first = dir.Path() / "first.shw";
    SavedShow(2, first);
    ASSERT_EQ(NewShow(true), 0);
    const fs::path second = dir.Path() / "second.shw";
    SavedShow(4, second);

    // Through the dialog, which offers both kinds.
    show->modified = true;
    answers = {kDontSave};
    paths.push_back(first.string());
    ASSERT_EQ(OpenShow(nullptr, nullptr), 0);
    EXPECT_EQ(dialogs.back(), kWin32OpenFile);
    EXPECT_EQ(filters.back(), "Show Sequence (*.SHW *.SAS)");
    EXPECT_EQ(asked, std::vector<std::string>{Prompt("second.shw")});
    EXPECT_EQ(show->SlideCount(), 2u);
    EXPECT_EQ(Path(), first.string());
    // The spec for saving must follow the opened file too, or the next save would go to
    // second.shw.
    EXPECT_EQ(std::string(SaveShowSpec().Path()), first.string());
    EXPECT_FALSE(show->modified);
    EXPECT_EQ(show->untitled, 0);
    EXPECT_TRUE(FileOpen());

    // Cancelled dialog, cancelled prompt, a file that is not there.
    EXPECT_EQ(OpenShow(nullptr, nullptr), kUlvraErrCancelled);
    show->modified = true;
    answers = {kEscape};
    const CFileSp secondSpec = SpecOf(second);
    // A given spec skips the dialog but not the prompt, so a changed show can still stop the open.
    EXPECT_EQ(OpenShow(&secondSpec, nullptr), kUlvraErrCancelled);
    EXPECT_EQ(show->SlideCount(), 2u);
    asked.clear();
    const CFileSp none = SpecOf(dir.Path() / "none.shw");
    // The show is still changed here, yet no save prompt appears either: a missing file ends the
    // open before the user is asked to decide about the changes.
    EXPECT_EQ(OpenShow(&none, nullptr), kUlvraErrFileNotFound);
    EXPECT_TRUE(asked.empty());  // no message for a given spec
    paths.push_back((dir.Path() / "none.shw").string());
    EXPECT_EQ(OpenShow(nullptr, nullptr), kUlvraErrFileNotFound);
    EXPECT_EQ(asked, std::vector<std::string>{Text(1)});
    EXPECT_EQ(Path(), first.string());
}

TEST_F(ShowCommands, AFileThatCannotBeReadLeavesThePreviousShowWholeUnderItsFile)
{
    const struct {
        const char* what;
        fs::path file;
        long result;
        long text;  // the message, 0 for none
    } cases[] = {
        {"bad checksum", kInputs / "malformed" / "wrong_checksum.shw", kUlvraErrInvalidFormat, 3},
        {"empty file", kInputs / "malformed" / "empty_file.shw", kUlvraErrInvalidFormat, 3},
        // These pass the checksum and fail only once the show was emptied.
        {"truncated slides", kInputs / "malformed" / "truncated_slide_records.shw", kUlvraErrInvalidFormat, 0},
        {"another version", kInputs / "malformed" / "wrong_version.shw", kUlvraErrInvalidFormat, 5},
    };
    // Run for a show with a file and for one without, since a failed open has to restore the open
    // file and its specs in the first case and the lack of them in the second.
    for (bool titled : {true, false}) {
        SCOPED_TRACE(titled ? "titled" : "untitled");
        ASSERT_EQ(NewShow(true), 0);
        show->modified = false;
        const fs::path mine = dir.Path() / "mine.shw";
        if (titled)
            SavedShow(3, mine);
        else
            Pictures(3);
        // Set after the save, so mine.shw does not hold this delay yet. Reading 7 back at the end
        // shows that the later save wrote the restored settings.
        show->delay = 7.0f;
        show->modified = true;
        // Kept to compare the pointer: the very same slide objects must come back, not equal ones
        // read again from disk.
        CSeqElement* slide0 = (*show->Sequence())[0];
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            asked.clear();
            // Only the prompt gets a queued answer; an error message after it falls back to Enter.
            answers = {kDontSave};
            const CFileSp spec = SpecOf(c.file);
            EXPECT_EQ(OpenShow(&spec, nullptr), c.result);
            std::vector<std::string> expected = {Prompt(titled ? "mine.shw" : Text(145))};
            if (c.text)
                expected.push_back(Text(c.text));
            EXPECT_EQ(asked, expected);
            // The same slides, settings, file and flags.
            EXPECT_EQ((*show->Sequence())[0], slide0);
            EXPECT_EQ(show->SlideCount(), 3u);
            EXPECT_EQ(show->Sequence()->Count(), CFilmstrip::kResetSlides);
            EXPECT_FLOAT_EQ(show->delay, 7.0f);
            // Choosing don't save gives up the changes only if the open succeeds; after a failure
            // they are still there and still unsaved.
            EXPECT_TRUE(show->modified);
            EXPECT_EQ(show->untitled, titled ? 0 : 1);
            EXPECT_EQ(FileOpen(), titled);
            if (titled) {
                EXPECT_EQ(Path(), mine.string());
                EXPECT_EQ(std::string(SaveShowSpec().Path()), mine.string());
            }
        }
        // A later save goes to the show's own file, not the damaged one.
        if (titled) {
            // Entry 2 is the truncated file, which fails after the show was emptied, so a spec
            // left pointing at it would let the next save overwrite it.
            const auto damaged = fs::file_size(cases[2].file);
            ASSERT_EQ(SaveShow(false), 0);
            EXPECT_EQ(fs::file_size(cases[2].file), damaged);
            show->modified = false;
            CFileSp saved = SpecOf(mine);
            ASSERT_EQ(OpenShow(&saved, nullptr), 0);
            EXPECT_FLOAT_EQ(show->delay, 7.0f);
            EXPECT_EQ(show->SlideCount(), 3u);
        }
    }
}

TEST_F(ShowCommands, AReadFaultIsToldAndKeepsTheShow)
{
    const fs::path mine = dir.Path() / "mine.shw";
    SavedShow(2, mine);
    const CFileSp other = SpecOf(kInputs / "two_slides.shw");
    Win32FailFileOp(Win32FileOp::Read, ERROR_READ_FAULT);
    // A read fault comes back as kUlvraErrOutOfMemory, with text 2 as its message. The show is
    // unchanged, so no prompt precedes it.
    EXPECT_EQ(OpenShow(&other, nullptr), kUlvraErrOutOfMemory);
    Win32ClearFileFaults();
    EXPECT_EQ(asked, std::vector<std::string>{Text(2)});
    EXPECT_EQ(show->SlideCount(), 2u);
    EXPECT_EQ(Path(), mine.string());
    EXPECT_TRUE(FileOpen());
}

TEST_F(ShowCommands, ReplacedMediaCopiesGoOnlyOnceTheNewFileIsInPlace)
{
    const fs::path mine = dir.Path() / "mine.shw";
    SavedShow(2, mine);
    const fs::path copy = dir.Path() / "mineMedia" / "1old.jpg";
    fs::create_directories(copy.parent_path());
    WriteBytes(copy, Bytes{1, 2, 3});
    // Puts the copy on the saved file's list of media to delete. The list is to be worked off only
    // by a save that succeeds, because until then the show on disk may still need the copy.
    ASSERT_EQ(GetSavedFile()->ListForDeletion(SpecOf(copy)), 0);
    const auto size = fs::file_size(mine);

    // The new file cannot be written: the copy and the old show stay.
    show->modified = true;
    (*show->Sequence())[2]->SetPicture((*show->Sequence())[0]->ImLink(), nullptr);
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL);
    EXPECT_NE(SaveShow(false), 0);
    Win32ClearFileFaults();
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(fs::file_size(mine), size);
    EXPECT_TRUE(show->modified);

    ASSERT_EQ(SaveShow(false), 0);
    EXPECT_FALSE(fs::exists(copy));
    // The retry writes the third picture's record as well, so the file must have grown. An equal
    // size would mean that the old file was still there.
    EXPECT_GT(fs::file_size(mine), size);
}

TEST_F(ShowCommands, SaveAsOfTheShowsOwnFileIsASaveAndAnotherFileKeepsTheCopies)
{
    const fs::path mine = dir.Path() / "mine.shw";
    SavedShow(1, mine);
    const fs::path copy = dir.Path() / "mineMedia" / "1old.jpg";
    fs::create_directories(copy.parent_path());
    WriteBytes(copy, Bytes{1});
    ASSERT_EQ(GetSavedFile()->ListForDeletion(SpecOf(copy)), 0);
    // To another file: the old show still needs its copies.
    const fs::path other = dir.Path() / "other.shw";
    paths.push_back(other.string());
    // This moves the show to other.shw, so the GetSavedFile call below has to fetch the saved file
    // anew to list the copy for it.
    ASSERT_EQ(SaveShow(true), 0);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(Path(), other.string());
    // Its own file again: a save.
    ASSERT_EQ(GetSavedFile()->ListForDeletion(SpecOf(copy)), 0);
    paths.push_back(other.string());
    ASSERT_EQ(SaveShow(true), 0);
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(ShowCommands, ATargetThatCannotBeOpenedIsToldAndTheShowKeepsItsFile)
{
    const fs::path mine = dir.Path() / "mine.shw";
    SavedShow(1, mine);
    show->modified = true;
    paths.push_back((dir.Path() / "no such folder" / "x.shw").string());
    // The failure reaches the caller as a cancel; the reason is told only by the message.
    EXPECT_EQ(SaveShow(true), kUlvraErrCancelled);
    EXPECT_EQ(asked, std::vector<std::string>{Text(15)});
    EXPECT_EQ(Path(), mine.string());
    EXPECT_TRUE(FileOpen());
    EXPECT_TRUE(show->modified);
    // Untitled, it stays untitled.
    answers = {kDontSave};
    ASSERT_EQ(NewShow(true), 0);
    Pictures(1);
    asked.clear();
    paths.push_back((dir.Path() / "no such folder" / "y.shw").string());
    EXPECT_EQ(SaveShow(false), kUlvraErrCancelled);
    EXPECT_EQ(asked, std::vector<std::string>{Text(15)});
    EXPECT_EQ(show->untitled, 1);
    EXPECT_FALSE(FileOpen());
}

// A save, or save as, that fails on the file layer's fault: told with text
// 15, no new file left, the show changed under the file it had.
struct SFailedSave {
    const char* what;
    bool saveAs;
    Win32FileOp op;
    DWORD error;
    long result;
};
// The write and flush rows fail while the new file is being made, the move rows once it is
// complete but cannot be put in place. Both stages must clean up after themselves.
const SFailedSave kFailedSaves[] = {
    {"save, disk full", false, Win32FileOp::Write, ERROR_DISK_FULL, kUlvraErrDiskFull},
    {"save, a flush that fails", false, Win32FileOp::Flush, ERROR_WRITE_FAULT, kUlvraErrIO},
    {"save, a target it cannot replace", false, Win32FileOp::Move, ERROR_ACCESS_DENIED, kUlvraErrPermission},
    {"save as, disk full", true, Win32FileOp::Write, ERROR_DISK_FULL, kUlvraErrDiskFull},
    {"save as, a target it cannot put in place", true, Win32FileOp::Move, ERROR_ACCESS_DENIED, kUlvraErrPermission},
};

class FailedSaves : public ShowCommands {
protected:
    // Runs one row and checks that the show, its file and the folder are as before. As nothing may
    // change, the rows can follow each other on the same show.
    void Fail(const SFailedSave& c, bool titled)
    {
        SCOPED_TRACE(c.what);
        const Bytes saved = titled ? ReadBytes(mine) : Bytes{};
        show->modified = true;
        asked.clear();
        const std::string openSpec = OpenShowSpec().Path();
        // A path is queued only if a dialog will come. For a plain save of a titled show it would
        // stay in the queue and be taken by a later row.
        if (c.saveAs || !titled)
            paths.push_back(other.string());
        Win32FailFileOp(c.op, c.error);
        EXPECT_EQ(SaveShow(c.saveAs), c.result);
        Win32ClearFileFaults();
        EXPECT_EQ(asked, std::vector<std::string>{Text(15)});
        EXPECT_TRUE(show->modified);
        // Nothing left of the new file, and the old one as it was.
        EXPECT_FALSE(fs::exists(other));
        // The whole folder is compared, so a temporary file left under any other name is caught
        // too.
        const std::vector<std::string> kept =
            titled ? std::vector<std::string>{"mine.shw", "p.bmp"} : std::vector<std::string>{"p.bmp"};
        EXPECT_EQ(FolderNames(), kept);
        EXPECT_EQ(std::string(OpenShowSpec().Path()), openSpec);
        if (titled) {
            EXPECT_EQ(ReadBytes(mine), saved);
            EXPECT_EQ(Path(), mine.string());
            EXPECT_TRUE(FileOpen());
            // The save needs write access for a while; after a failure the old file must be open
            // for reading only, as it is after a good save.
            EXPECT_EQ(GetSavedFile()->Permission(), CFile::kRead);
        } else {
            EXPECT_EQ(show->untitled, 1);
            EXPECT_FALSE(FileOpen());
        }
    }
    fs::path mine = dir.Path() / "mine.shw";
    fs::path other = dir.Path() / "other.shw";
};

TEST_F(FailedSaves, ASaveThatFailsIsToldAndTheShowStaysChangedUnderItsOwnFile)
{
    SavedShow(2, mine);
    for (const auto& c : kFailedSaves)
        Fail(c, true);
}

TEST_F(FailedSaves, AnUntitledShowThatCannotBeSavedStaysUntitledAndAFailureIsToldOnce)
{
    Pictures(2);
    for (const auto& c : kFailedSaves)
        if (c.saveAs)  // an untitled show is always saved as
            Fail(c, false);
    // Told once: a text page that cannot be copied has its own messages.
    const fs::path page = dir.Path() / "text.shp";
    WriteBytes(page, Bytes(200, 0x33));
    // The page's look is handed over with the link. The test still owns the image after SetPicture
    // and deletes it itself.
    CImage* look = NewScratchImage(100, 75, app->SpoolEnv());
    ASSERT_NE(look, nullptr);
    (*show->Sequence())[0]->SetPicture(LinkTo(page), look);
    delete look;
    // Removed once it is linked, so that copying the page into the media folder fails during the
    // save.
    fs::remove(page);
    show->modified = true;
    asked.clear();
    messages.clear();
    paths.push_back((dir.Path() / "pages.shw").string());
    // The failed copy is reported as kUlvraErrDiskFull, though no disk fault is set here. Text 15
    // must not follow, since the page's own message has already told the user.
    EXPECT_EQ(SaveShow(true), kUlvraErrDiskFull);
    EXPECT_EQ(asked, std::vector<std::string>{Text(55)});
    EXPECT_EQ(messages, std::vector<std::string>{Text(132) + " " + page.string() + " " + Text(133)});
    EXPECT_FALSE(fs::exists(dir.Path() / "pages.shw"));
    EXPECT_TRUE(show->modified);
    // Clears away any media folder the failed save made; remove_all does nothing if there is none.
    fs::remove_all(dir.Path() / "pagesMedia");
}

}  // namespace
}  // namespace orvane::test
