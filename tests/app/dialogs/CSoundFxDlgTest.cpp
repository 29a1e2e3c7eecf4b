// The sound dialog: its controls found on the shipped elements, the
// controls as a slide's sound setting and back, the commit into the edited
// slides with its undo, the categories' lists, the keys, the preview sounds
// and the dice.
#include "SoundFxTestSupport.h"

#include "document/CImLinkMgr.h"

#include "OmbrixTestHost.h"
#include "PictureFixtures.h"

#include <imaging/CImage.h>
#include <links/CImLink.h>
#include <services/OmbrixFitting.h>

#include <foundation/CTimer.h>

#include <win32/Win32.h>

#include <algorithm>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Works the sound dialog through presses, keys and direct calls, and checks both directions of its
// data. Controls are built into a setting, which a commit writes into the edited slides together
// with one undo record; a slide's setting in turn is shown on the categories, the list and the
// options. A list is filled when its category is chosen, so a test that needs certain tones writes
// their files first. Tests that wait for time or input use a stepping clock and injected events,
// and return to the system clock before they end.
constexpr unsigned long kBase = CSoundFxData::kCurrentNumbering;
// Slides without a sound are compared with kBase alone, so a wrongly set or missing kHas is caught
// along with the other flags.
constexpr unsigned long kHas = CSoundFxData::kHasSound;

TEST_F(SoundFxTest, SetupFindsEveryControlOnTheShippedDialog)
{
    EXPECT_TRUE(dialog->valid);
    EXPECT_EQ(CSoundFxDlg::s_soundFxDlg, dialog.get());
    EXPECT_FALSE(dialog->okButton->Shown());
    EXPECT_FALSE(dialog->cancelButton->Shown());
    // The lever rests in the middle of its bar.
    EXPECT_EQ(dialog->scrollButton->Location().top,
              (dialog->scrollBar->Location().Height() - dialog->scrollButton->Location().Height()) / 2);
    EXPECT_EQ(dialog->listWindow->Parent(), dialog->dialog);
    EXPECT_EQ(dialog->listWindow->Location(), dialog->scrollBar->Location());
    for (long n = 0; n < CSoundFxDlg::kCategoryCount; ++n) {
        ASSERT_NE(dialog->categoryButtons[n], nullptr);
        // Slot 1 carries the category's number and slot 0 the dialog's address. The label has the
        // same number as its button, so either can choose the category.
        EXPECT_EQ(dialog->categoryButtons[n]->UserData(1), n);
        EXPECT_EQ(dialog->categoryLabels[n]->UserData(1), n);
        EXPECT_EQ(dialog->categoryButtons[n]->UserData(0), reinterpret_cast<intptr_t>(dialog.get()));
    }
    for (long n = 0; n < CSoundFxDlg::kOptionCount; ++n)
        EXPECT_EQ(dialog->optionLabels[n]->UserData(1), n);
    EXPECT_EQ(dialog->speakerOn, 1);
    EXPECT_FLOAT_EQ(dialog->dice->ImOpacity(), 0.3f);
    EXPECT_EQ(dialog->category, CSoundFxData::kNoSound);
    EXPECT_EQ(dialog->list, nullptr) << "the list waits for a category";
    ASSERT_NE(dialog->mixer, nullptr);
    EXPECT_TRUE(dialog->mixer->IsValid());
    EXPECT_EQ(dialog->soundMgr, GetSoundMgr());
}

TEST_F(SoundFxTest, SetupStopsAtTheFirstMissingElement)
{
    for (const char* path : {"category buttons|category 7 button", "option labels|option label 3", "dice"}) {
        CElement* victim = room.Find((std::string("sound fx dialog|") + path).c_str());
        ASSERT_NE(victim, nullptr) << path;
        victim->Parent()->DestroyDescendent(victim, 1, 0);
        CSoundFxDlg other;
        EXPECT_EQ(other.Setup(panel.get()), kUlvraErrUnexpectedType) << path;
    }
}

TEST_F(SoundFxTest, TheControlsBecomeASetting)
{
    // Row -1 means no row is chosen. A track is its row plus 1, so row 4 gives track 5. kHas
    // appears once there is a file, a track or a switched option: category 0 without a row lacks
    // it, but gains it from looping alone.
    const struct {
        long category;
        long row;
        bool options[3];
        unsigned long flags;
        long track;
        const char* file;
    } cases[] = {
        {0, 1, {false, false, false}, kBase | CSoundFxData::kSoundFile | kHas, 0, "bell.wav"},
        {0, -1, {false, false, false}, kBase | CSoundFxData::kSoundFile, 0, ""},
        {0, -1, {true, false, false}, kBase | CSoundFxData::kSoundFile | CSoundFxData::kLoop | kHas, 0, ""},
        {7, 0, {false, false, false}, kBase | CSoundFxData::kCDTrack | kHas, 1, ""},
        {7, 4, {false, true, false}, kBase | CSoundFxData::kCDTrack | CSoundFxData::kPlayOn | kHas, 5, ""},
        // No category, yet a sound: the fade of what plays before.
        {5, -1, {false, false, true}, kBase | CSoundFxData::kFade | kHas, 0, ""},
        {5, -1, {false, false, false}, kBase, 0, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(dialog->SelectCategory(c.category), 0);
        ASSERT_NE(dialog->list, nullptr);
        dialog->list->SelectIndex(c.row);
        for (long n = 0; n < 3; ++n)
            SetOption(n, c.options[n]);
        CSoundFxData s;
        // Three different values are put in beforehand, so a level that is overwritten or swapped
        // while the setting is built would show.
        s.cdLevel = 3;
        s.waveLevel = 4;
        s.masterLevel = 5;
        ASSERT_EQ(dialog->BuildSetting(s), 0);
        const std::string what = std::to_string(c.category) + " row " + std::to_string(c.row);
        EXPECT_EQ(s.flags, c.flags) << what;
        EXPECT_EQ(s.category, c.category) << what;
        EXPECT_EQ(s.cdTrack, c.track) << what;
        EXPECT_EQ(FileName(s), c.file) << what;
        if (*c.file) {
            EXPECT_EQ(fs::path(s.FileSp().Path()).parent_path(), tones.Path()) << what;
        }
        // The levels belong to the mixer panel.
        EXPECT_EQ(s.cdLevel, 3);
        EXPECT_EQ(s.waveLevel, 4);
        EXPECT_EQ(s.masterLevel, 5);
    }
    // The list shows the category's tones by name, then the CD's tracks.
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    EXPECT_EQ(RowNames(), ToneNames());
    ASSERT_EQ(dialog->SelectCategory(7), 0);
    EXPECT_EQ(RowCount(), 5);
    EXPECT_EQ(RowNames()[0], "Track 1");
    ASSERT_EQ(dialog->SelectCategory(5), 0);
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(SoundFxTest, ASettingShowsOnTheControls)
{
    // An empty path is passed to the constructor as null. The flags are then assigned and not
    // added, so each case holds exactly the flags it names on top of kBase.
    auto make = [](long category, unsigned long flags, long track, const std::string& path) {
        CSoundFxData s(category, path.empty() ? nullptr : path.c_str());
        s.flags = kBase | flags;
        s.cdTrack = track;
        return s;
    };
    const std::string chime = tones.File("chime.wav");
    // Rows count from 0 in name order, so alarm, bell and chime put chime.wav at row 2, and track
    // 3 is row 2 as well. The disc has five tracks, so track 6 finds no row. Category 42 is out of
    // range and falls back to 5, the one without a sound.
    const struct {
        const char* what;
        CSoundFxData setting;
        long category;
        long row;
        long options[3];
    } cases[] = {
        {"a tone, looping", make(0, CSoundFxData::kSoundFile | kHas | CSoundFxData::kLoop, 0, chime), 0, 2, {1, 0, 0}},
        {"track 3, fading", make(7, CSoundFxData::kCDTrack | kHas | CSoundFxData::kFade, 3, ""), 7, 2, {0, 0, 1}},
        {"a track the disc lacks", make(7, CSoundFxData::kCDTrack | kHas, 6, ""), 7, -1, {0, 0, 0}},
        {"a file not in the folder", make(0, CSoundFxData::kSoundFile | kHas, 0, tones.File("gone.wav")), 0, -1,
         {0, 0, 0}},
        {"nothing, playing on", make(5, CSoundFxData::kPlayOn | kHas, 0, ""), 5, -1, {0, 1, 0}},
        {"a damaged category", make(42, CSoundFxData::kCDTrack | kHas, 1, ""), 5, -1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // A row chosen before must not survive the slide's own setting.
        ASSERT_EQ(dialog->SelectCategory(c.category), 0);
        // Without this choice the cases expecting -1 could pass just because nothing had been
        // selected.
        dialog->list->SelectIndex(0);
        ASSERT_EQ(dialog->ShowSetting(c.setting), 0) << c.what;
        EXPECT_EQ(dialog->category, c.category) << c.what;
        EXPECT_EQ(dialog->list->SelectedIndex(), c.row) << c.what;
        // Exactly one category button is lit, and with no sound that is button 5, so going through
        // all of them also catches an old one left on.
        for (long n = 0; n < CSoundFxDlg::kCategoryCount; ++n)
            EXPECT_EQ(Look(dialog->categoryButtons[n]), n == c.category ? 1 : 0) << c.what << " " << n;
        for (long n = 0; n < 3; ++n)
            EXPECT_EQ(Look(dialog->optionButtons[n]), c.options[n]) << c.what << " " << n;
    }
    // The current slide's setting, or none without a show.
    Slide(3)->SetSoundFx(cases[0].setting);
    show->MoveIndicator(3);
    ASSERT_EQ(dialog->LoadFromCurrentSlide(), 0);
    EXPECT_EQ(dialog->list->SelectedIndex(), 2);
    // This ends the show, so neither show nor the slides may be used in the rest of the test.
    DestroyNanoFilmstrip();
    ASSERT_EQ(dialog->LoadFromCurrentSlide(), 0);
    EXPECT_EQ(dialog->category, CSoundFxData::kNoSound);
}

TEST_F(SoundFxTest, ACommitWritesTheEditedSlidesAndUndoTurnsItRound)
{
    Slide(1)->state = CSeqElement::kCurrent;
    // The edited slides are those marked kCurrent and the one at the indicator, here 1, 2 and 3.
    // Slides 0 and 4 are the control group that must keep drum.wav.
    Slide(3)->state = CSeqElement::kCurrent;
    show->MoveIndicator(2);
    CSoundFxData before(0, tones.File("drum.wav").c_str());
    before.flags |= CSoundFxData::kSoundFile | kHas;
    // A level of 10 differs from the 127 a commit writes, so the test can tell the new setting
    // from the one an undo brings back.
    before.cdLevel = 10;
    for (unsigned long i = 0; i < 5; ++i)
        Slide(i)->SetSoundFx(before);

    ASSERT_EQ(dialog->SelectCategory(0), 0);
    dialog->list->SelectIndex(1);
    SetOption(0, true);
    ASSERT_EQ(dialog->ApplySetting(), 0);
    for (unsigned long i : {1ul, 2ul, 3ul}) {
        EXPECT_EQ(FileName(SoundOf(i)), "bell.wav") << i;
        EXPECT_EQ(SoundOf(i).flags, kBase | CSoundFxData::kSoundFile | CSoundFxData::kLoop | kHas) << i;
        EXPECT_EQ(SoundOf(i).cdLevel, 127) << "every commit writes the middle levels";
    }
    for (unsigned long i : {0ul, 4ul})
        EXPECT_EQ(FileName(SoundOf(i)), "drum.wav") << i;
    EXPECT_EQ(Undo().type, CSoundFxDlg::kUndoType);
    EXPECT_EQ(Undo().data[0], reinterpret_cast<intptr_t>(dialog.get()));
    EXPECT_EQ(Undo().canUndo, 1);
    EXPECT_EQ(Undo().canRedo, 0);
    // One earlier setting is kept for each slide written, which is what lets the undo give every
    // slide its own back.
    EXPECT_EQ(dialog->undoTable->Count(), 3u);

    // Ctrl+Z and Ctrl+Y go through the application's record.
    Key('Z', 'Z', true);
    for (unsigned long i : {1ul, 2ul, 3ul}) {
        EXPECT_EQ(FileName(SoundOf(i)), "drum.wav") << i;
        EXPECT_EQ(SoundOf(i).cdLevel, 10) << i;
    }
    EXPECT_EQ(Undo().canUndo, 0);
    EXPECT_EQ(Undo().canRedo, 1);
    EXPECT_EQ(dialog->list->SelectedIndex(), 3) << "the controls show the current slide again";
    Key('y', 'Y', true);
    for (unsigned long i : {1ul, 2ul, 3ul})
        EXPECT_EQ(FileName(SoundOf(i)), "bell.wav") << i;
    EXPECT_EQ(Undo().canUndo, 1);
    EXPECT_EQ(Undo().canRedo, 0);

    // Controls without a sound give the slides the default setting.
    SetOption(0, false);
    // With no row and no option left, the built setting lacks kHas. The slides then get the plain
    // default, including the category for no sound, while the dialog itself stays on category 0.
    dialog->list->SelectIndex(-1);
    ASSERT_EQ(dialog->ApplySetting(), 0);
    for (unsigned long i : {1ul, 2ul, 3ul}) {
        EXPECT_EQ(SoundOf(i).flags, kBase) << i;
        EXPECT_EQ(SoundOf(i).category, CSoundFxData::kNoSound) << i;
        EXPECT_EQ(std::string(SoundOf(i).FileSp().Path()), "") << i;
    }
    EXPECT_EQ(dialog->currentSetting.category, 0) << "the controls as they were, for redo";

    // Another owner's record frees the dialog's kept settings; a slide gone
    // from the show is not written by an undo.
    RecordUndoAction(Undo(), "", 3, nullptr, nullptr);
    EXPECT_EQ(dialog->undoTable->Count(), 0u);
}

TEST_F(SoundFxTest, AnUndoSkipsSlidesThatLeftTheShowAndEndsWithTheDialog)
{
    show->MoveIndicator(4);
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    dialog->list->SelectIndex(0);
    ASSERT_EQ(dialog->ApplySetting(), 0);
    // The slide survives its removal from the sequence; this pointer is used to look at it from
    // outside the show and then to put it back.
    CSeqElement* gone = Slide(4);
    show->Sequence()->RemoveItems(4, 1);
    UndoAction(Undo());
    EXPECT_EQ(FileName(gone->SoundFx()), "alarm.wav") << "the slide out of the show is left alone";
    // The slide is back in its place before the redo, so the action applies to a slide the show
    // knows again. The record is then still held when the dialog is destroyed.
    show->Sequence()->InsertItems(4, &gone, 1);
    RedoAction(Undo());
    dialog.reset();
    EXPECT_EQ(Undo().undo, nullptr) << "the record must not reach a dialog that is gone";
    EXPECT_EQ(Undo().release, nullptr);
}

TEST_F(SoundFxTest, ACommitMarksTheShowModifiedOnceItHasTwoPictures)
{
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    dialog->list->SelectIndex(0);
    ASSERT_EQ(dialog->ApplySetting(), 0);
    // The commit did write the slide, yet the show counts as modified only from two pictures on.
    EXPECT_FALSE(show->modified) << "a show of blank slides";

    CTestOmbrixHost host;
    host.InstallDataFile();
    // The link class is started before the link manager that hands out links, and the end of the
    // test takes them down in the opposite order.
    CImLink::Initialize();
    ASSERT_EQ(InitializeImLinkMgr(), 0);
    BmpSpec picture;
    picture.width = 4;
    picture.height = 2;
    // Two rows of 12 bytes each: 4 pixels of 3 bytes, which fills a row to a multiple of four
    // without padding.
    picture.rowsTopDown.assign(2, Bytes(12, 0x80));
    for (unsigned long i : {0ul, 1ul}) {
        const std::string path = tones.File("picture " + std::to_string(i) + ".bmp");
        WriteBytes(path, BuildBmp(picture));
        CImLink* link = nullptr;
        CFileSp spec(path.c_str());
        ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        // The thumbnail is given: the slide reads no picture file.
        std::unique_ptr<CImage> thumbnail(NewScratchImage(4, 2));
        ASSERT_NE(thumbnail, nullptr);
        Slide(i)->SetPicture(link, thumbnail.get());
        if (i == 0) {
            // The commit is repeated after the first picture alone, to pin the limit between one
            // and two.
            ASSERT_EQ(dialog->ApplySetting(), 0);
            EXPECT_FALSE(show->modified) << "one picture";
        }
    }
    ASSERT_EQ(dialog->ApplySetting(), 0);
    EXPECT_TRUE(show->modified);
    // The slides hold links to the pictures, so the show goes first, then the link manager, then
    // the link class.
    DestroyNanoFilmstrip();
    TerminateImLinkMgr();
    CImLink::Terminate();
}

TEST_F(SoundFxTest, ACategoryListIsBuiltOnlyWhenTheCategoryChanges)
{
    // Numbers on either side of the range are refused with an error, and the category chosen
    // before stays as it was.
    EXPECT_EQ(dialog->SelectCategory(9), kUlvraErrOutOfMemory);
    EXPECT_EQ(dialog->SelectCategory(-1), kUlvraErrOutOfMemory);
    EXPECT_EQ(dialog->category, CSoundFxData::kNoSound);
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    // The list's address is kept to compare it later: a rebuilt list would be another object and
    // would have lost the chosen row.
    CTabScrollMenu* first = dialog->list;
    dialog->list->SelectIndex(2);
    show->MoveIndicator(0);
    ASSERT_EQ(SoundFxDlgPress(dialog->categoryButtons[0]), 0);
    EXPECT_EQ(dialog->list, first) << "the same category keeps its list";
    EXPECT_EQ(FileName(SoundOf(0)), "chime.wav") << "and the press still commits";
    EXPECT_EQ(dialog->changed, 1);
    EXPECT_EQ(Look(dialog->categoryButtons[0]), 1);

    // A label press chooses as well, without counting as a change.
    dialog->changed = 0;
    ASSERT_EQ(SoundFxDlgPress(dialog->categoryLabels[7]), 0);
    EXPECT_EQ(dialog->category, 7);
    EXPECT_EQ(dialog->changed, 0);
    EXPECT_EQ(Look(dialog->categoryButtons[0]), 0);
    EXPECT_EQ(Look(dialog->categoryButtons[7]), 1);
    // The press on the label committed too, and that replaced chime.wav: category 7 without a
    // chosen row gives no track, so the slide falls back to the default.
    EXPECT_EQ(SoundOf(0).flags, kBase) << "a track category without a track is no sound";
    EXPECT_EQ(SoundOf(0).category, CSoundFxData::kNoSound);

    // The show's media folder lies beside its file.
    const fs::path file = tones.Path() / "trip.v1" / "Trip.show";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(show->SetShowFile(CFileSp(file.string().c_str()), true, "ORVN", "Kshw"), 0);
    fs::create_directories(tones.Path() / "trip.v1" / "TripMedia");
    // The tone is written before category 8 is chosen, because the list takes up the folder's
    // files at that moment.
    WriteBytes((tones.Path() / "trip.v1" / "TripMedia" / "voice.wav").string(), ToneWave(0.05));
    ASSERT_EQ(dialog->SelectCategory(8), 0);
    // The dialog's category 8 is folder 6 of the sound manager. The folder's name is the show
    // file's name without its extension plus "Media"; the dot in "trip.v1" must not be taken for
    // that extension.
    EXPECT_EQ(fs::path(GetSoundMgr()->CategoryFolder(6).Path()), tones.Path() / "trip.v1" / "TripMedia");
    EXPECT_EQ(RowNames(), std::vector<std::string>{"voice"});
    CloseSavedFile();
    show->ResetShowFile();
}

TEST_F(SoundFxTest, OptionsAndTheirLabelsSwitchAndCommit)
{
    show->MoveIndicator(1);
    ASSERT_EQ(dialog->SelectCategory(5), 0);
    ASSERT_EQ(SoundFxDlgPress(dialog->optionButtons[2]), 0);
    EXPECT_EQ(Look(dialog->optionButtons[2]), 1);
    EXPECT_EQ(SoundOf(1).flags, kBase | CSoundFxData::kFade | kHas) << "a fade alone is a sound";
    // The label switches the same option as its button, so this press turns the fade off again.
    // With it goes the only reason for kHas, and the slide is left with kBase.
    ASSERT_EQ(SoundFxDlgPress(dialog->optionLabels[2]), 0);
    EXPECT_EQ(Look(dialog->optionButtons[2]), 0);
    EXPECT_EQ(SoundOf(1).flags, kBase);
    // Outside the label's rectangle nothing happens.
    EXPECT_EQ(dialog->OnOptionLabelPress(0, C2iVector(-1, 2)), 0);
    EXPECT_EQ(Look(dialog->optionButtons[0]), 0);
}

TEST_F(SoundFxTest, KeysMoveThroughTheListAndCloseTheDialog)
{
    // Twenty more tones make the list longer than its window; without them it could not scroll and
    // the paging checks would have nothing to move.
    for (int i = 10; i < 30; ++i)
        WriteBytes(tones.File("more " + std::to_string(i) + ".wav"), ToneWave(0.05));
    ASSERT_EQ(dialog->Open(), 0);
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    ASSERT_TRUE(dialog->list->IsScrollable());
    CElement* rows = dialog->list->ListMenu()->Container();
    const long top = rows->Location().top;
    Key(34, 34);
    // The rows' container moves, not the window, so going down the list lowers its top: 8 x 21 =
    // 168.
    EXPECT_EQ(rows->Location().top, top - 168) << "eight rows of 21";
    Key(33, 33);
    EXPECT_EQ(rows->Location().top, top);

    // A letter picks the first row of the letter and commits it.
    show->MoveIndicator(2);
    // With the speaker off, the commits made by the keys below start no preview sound.
    dialog->speakerOn = 0;
    Key('C', 'C');
    EXPECT_EQ(FileName(SoundOf(2)), "chime.wav");
    EXPECT_EQ(dialog->changed, 1);
    Key(40, 40);
    // From chime the next row is drum. The two presses that follow go back over chime to bell,
    // each one committing the row it lands on.
    EXPECT_EQ(FileName(SoundOf(2)), "drum.wav");
    Key(38, 38);
    Key(38, 38);
    EXPECT_EQ(FileName(SoundOf(2)), "bell.wav");
    // Double-byte interfaces leave letters to the input method.
    CIntlSupport::SetLanguage(kIntlKanji);
    Key('A', 'A');
    // Had the letter been taken, alarm.wav would have been picked and committed.
    EXPECT_EQ(FileName(SoundOf(2)), "bell.wav");
    // The language is set for the whole class and not for this dialog, so it has to be put back
    // for what runs afterwards.
    CIntlSupport::SetLanguage(kIntlEuropean);

    // Left goes to the slide before and shows its setting.
    CSoundFxData track(7);
    // The flags are added to those the constructor set, which keeps the numbering mark that kBase
    // stands for.
    track.flags |= CSoundFxData::kCDTrack | kHas;
    track.cdTrack = 5;
    Slide(1)->SetSoundFx(track);
    Key(37, 37);
    EXPECT_EQ(show->CurrentIndex(), 1);
    EXPECT_EQ(dialog->category, 7);
    EXPECT_EQ(dialog->list->SelectedIndex(), 4);
    EXPECT_EQ(SoundOf(1).cdTrack, 5) << "moving applies nothing";
    show->MoveIndicator(2);
    ASSERT_EQ(dialog->SelectCategory(0), 0);

    // Escape closes without applying; the category stays.
    dialog->list->SelectIndex(0);
    // The row was selected on the list directly, which commits nothing. Escape must therefore
    // leave the slide with bell.wav, while Enter further down writes the same row as alarm.wav.
    Key(27, 27);
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_FALSE(dialog->dialog->Shown());
    EXPECT_EQ(panel->dialogProc, nullptr);
    EXPECT_EQ(FileName(SoundOf(2)), "bell.wav");
    EXPECT_EQ(dialog->category, 0);
    // Enter applies first.
    ASSERT_EQ(dialog->Open(), 0);
    dialog->list->SelectIndex(0);
    Key(13, 13);
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_EQ(FileName(SoundOf(2)), "alarm.wav");
    EXPECT_EQ(dialog->category, 0);
}

TEST_F(SoundFxTest, OpenShowsTheCurrentSlideAndCloseLeavesNoCategory)
{
    CSoundFxData track(7);
    track.flags |= CSoundFxData::kCDTrack | kHas;
    // Track 2 appears as row 1 once the dialog opens.
    track.cdTrack = 2;
    Slide(0)->SetSoundFx(track);
    ASSERT_EQ(dialog->Open(), 0);
    EXPECT_EQ(EditDialogState, kEditDialogSound);
    EXPECT_TRUE(dialog->dialog->Visible());
    EXPECT_EQ(panel->dialogProc, &SoundFavouriteDotProc);
    EXPECT_EQ(dialog->category, 7);
    EXPECT_EQ(dialog->list->SelectedIndex(), 1);
    // The mixer panel is opened on purpose, to see that closing the dialog takes it down as well.
    ASSERT_EQ(dialog->mixer->Show(), 0);
    ASSERT_EQ(SoundFxDlgPress(dialog->done), 0);
    EXPECT_EQ(Look(dialog->done), 0);
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    EXPECT_FALSE(dialog->dialog->Visible());
    EXPECT_FALSE(dialog->mixer->IsVisible());
    EXPECT_EQ(panel->dialogProc, nullptr);
    // "Done" drops the category and empties the list, whereas Escape and Enter keep the category.
    EXPECT_EQ(dialog->category, CSoundFxData::kNoSound);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(SoundOf(0).cdTrack, 2) << "closing applies nothing";
}

TEST_F(SoundFxTest, PreviewsPlayOnlyWithTheSpeakerOnAndEscapeFadesThem)
{
    // The tone is replaced by one of five seconds, so it is still sounding when the test asks and
    // cannot have ended by itself before Escape.
    WriteBytes(tones.File("bell.wav"), ToneWave(5.0));
    Win32SetTestClock(1000);
    // The clock moves on by itself in steps of 100 ms, so the fade, which waits for time to pass,
    // comes to its end without a real delay.
    Win32SetTestClockAutoStep(100);
    ASSERT_EQ(dialog->Open(), 0);
    ASSERT_EQ(dialog->SelectCategory(0), 0);

    // Off: the press commits silently.
    const C2iVector middle(dialog->speaker->LocalLocation().Width() / 2, dialog->speaker->LocalLocation().Height() / 2);
    ASSERT_EQ(SoundFxDlgPress(dialog->speaker), 0) << "the speaker's opaque middle takes the press";
    EXPECT_EQ(dialog->speakerOn, 0);
    EXPECT_FLOAT_EQ(dialog->speaker->ImOpacity(), 0.5f);
    ASSERT_EQ(SoundFxDlgPress(Row(1)), 0);
    EXPECT_EQ(dialog->list->SelectedIndex(), 1);
    // The press selects and commits the row as usual; only the preview is left out.
    EXPECT_EQ(dialog->previewKind, CSoundFxDlg::kPreviewNone);
    EXPECT_FALSE(Win32WaveSoundPlaying());
    EXPECT_EQ(FileName(SoundOf(0)), "bell.wav");

    // On: the row plays, Enter leaves it playing, Escape fades it out.
    ASSERT_EQ(dialog->OnSpeakerPress(middle), 0);
    EXPECT_EQ(dialog->speakerOn, 1);
    ASSERT_EQ(dialog->OnRowPress(Row(1)), 0);
    EXPECT_EQ(dialog->previewKind, CSoundFxDlg::kPreviewWave);
    EXPECT_TRUE(Win32WaveSoundPlaying());
    Key(13, 13);
    EXPECT_TRUE(Win32WaveSoundPlaying());
    ASSERT_EQ(dialog->Open(), 0);
    // Opening again and pressing the row starts the preview once more, this time for Escape to
    // fade.
    ASSERT_EQ(dialog->OnRowPress(Row(1)), 0);
    EXPECT_TRUE(Win32WaveSoundPlaying());
    // The time is read before the key because the fade runs inside the key's handling: when Key
    // returns the sound has already stopped.
    const unsigned long before = CTimer::MilliSeconds();
    Key(27, 27);
    EXPECT_FALSE(Win32WaveSoundPlaying());
    EXPECT_GE(CTimer::MilliSeconds() - before, 900ul) << "over a second, in 100 ms steps";
    EXPECT_EQ(dialog->previewKind, CSoundFxDlg::kPreviewNone);
    // The test clock is shared by the process, so it is handed back before the next test.
    Win32UseSystemClock();
}

TEST_F(SoundFxTest, TheDicePicksARowUntilInputArrives)
{
    ASSERT_EQ(dialog->Open(), 0);
    dialog->speakerOn = 0;
    const unsigned long beeps = Win32BeepCount();
    ASSERT_EQ(SoundFxDlgPress(dialog->dice), 0);
    EXPECT_EQ(Win32BeepCount(), beeps + 1) << "no category: a beep";
    EXPECT_EQ(Undo().type, 0) << "and nothing committed";
    // Category 6 has no tones, which makes it the case of a chosen category with an empty list;
    // the dice then leave the undo record untouched.
    ASSERT_EQ(dialog->SelectCategory(6), 0);
    ASSERT_EQ(RowCount(), 0);
    ASSERT_EQ(dialog->OnDice(), 0);
    EXPECT_EQ(Undo().type, 0) << "an empty list: nothing";

    ASSERT_EQ(dialog->SelectCategory(0), 0);
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(100);
    // A key waiting ends the dice after its first pick.
    Win32InjectKey(VK_SHIFT, TRUE);
    Win32InjectKey(VK_SHIFT, FALSE);
    ASSERT_EQ(dialog->OnDice(), 0);
    Win32UseSystemClock();
    EXPECT_GE(dialog->list->SelectedIndex(), 0);
    // The pick is random, so the expected file is looked up from the selected row. List names lack
    // the extension, hence the added ".wav".
    EXPECT_EQ(FileName(SoundOf(0)), ToneNames()[size_t(dialog->list->SelectedIndex())] + ".wav");
    EXPECT_EQ(Undo().type, CSoundFxDlg::kUndoType);
}

TEST_F(SoundFxTest, TheLeverScrollsTheListWhileHeldAndSpringsBack)
{
    for (int i = 10; i < 30; ++i)
        WriteBytes(tones.File("more " + std::to_string(i) + ".wav"), ToneWave(0.05));
    ASSERT_EQ(dialog->Open(), 0);
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    CElement* rows = dialog->list->ListMenu()->Container();
    // The list is first taken two pages down, so that it has room to go back up when the lever is
    // pulled.
    Key(34, 34);
    Key(34, 34);
    const long top = rows->Location().top;
    // The resting place is half the lever's free travel. A bar of 100 with a lever of 20 would
    // rest it at 40, and the bar's end would be at 80, twice as far; the check on the lowest point
    // uses this.
    const long rest = dialog->scrollButton->Location().top;
    const C2iVector at = dialog->scrollButton->LocalToUlvraDesktop(C2iVector(2, 2));
    Win32InjectMouseMove(int(at.x), int(at.y));
    // The button is pressed before the procedure is called, so the procedure finds it held and
    // stays in its loop until the hook lets go.
    Win32InjectMouseButton(0, TRUE);
    // Pulled down far past its reach, held for some steps, then let go.
    struct SPull {
        C2iVector at;
        int queries = 0;
        long lowest = 0;
        CElement* button = nullptr;
        static void Hook(void* self)
        {
            auto* pull = static_cast<SPull*>(self);
            ++pull->queries;
            // The pointer jumps only at the second call, after the press has begun with the
            // pointer on the lever. The 400 pixels lie far beyond the bar's end.
            if (pull->queries == 2)
                Win32InjectMouseMove(int(pull->at.x), int(pull->at.y) + 400);
            // Positions grow downwards, so the lowest point the lever reached is the largest top
            // seen.
            pull->lowest = std::max(pull->lowest, long(pull->button->Location().top));
            // Only this release ends the call: without it the lever would count as held and the
            // test would not return.
            if (pull->queries == 400)
                Win32InjectMouseButton(0, FALSE);
        }
    } pull{at, 0, 0, dialog->scrollButton};
    Win32SetTestClock(1000);
    // Short steps of 5 ms give the list time to scroll repeatedly during the calls the button is
    // held for.
    Win32SetTestClockAutoStep(5);
    Win32SetInputHook(&SPull::Hook, &pull);
    CElement* hit = nullptr;
    EXPECT_EQ(dialog->scrollButton->ButtonProc()(dialog->scrollButton, &hit, C2iVector(2, 2), nullptr), 0);
    Win32SetInputHook(nullptr, nullptr);
    Win32UseSystemClock();
    EXPECT_EQ(hit, dialog->scrollButton);
    EXPECT_EQ(pull.lowest, rest * 2) << "the lever stops at the bar's end";
    EXPECT_EQ(dialog->scrollButton->Location().top, rest);
    // The lever pulled down goes back up the list, by a quarter of its pull each step.
    EXPECT_GT(rows->Location().top, top) << "the list moved";
    // The lever is let go at an arbitrary moment, so the list has to settle itself: its total
    // movement must be a whole number of row heights.
    EXPECT_EQ((rows->Location().top - top) % CSoundFxDlg::kRowHeight, 0) << "and came to rest on a row";
}

TEST_F(SoundFxTest, TheDiceLightsUnderThePointerOnlyWithACategory)
{
    const C2iVector inside(2, 2);
    const C2iVector outside(-5, 2);
    // Without a category the pointer changes nothing, though it is inside the dice: the opacity
    // keeps its resting value of 0.3.
    ASSERT_EQ(SoundDiceHoverProc(dialog->dice, inside), 0);
    EXPECT_FLOAT_EQ(dialog->dice->ImOpacity(), 0.3f);
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    ASSERT_EQ(SoundDiceHoverProc(dialog->dice, inside), 0);
    EXPECT_FLOAT_EQ(dialog->dice->ImOpacity(), 0.6f);
    // Leaving has to be noticed by the same procedure, which gets the pointer's position even when
    // it lies outside, and dims the dice again.
    ASSERT_EQ(SoundDiceHoverProc(dialog->dice, outside), 0);
    EXPECT_FLOAT_EQ(dialog->dice->ImOpacity(), 0.3f);
}

}  // namespace
}  // namespace orvane::test
