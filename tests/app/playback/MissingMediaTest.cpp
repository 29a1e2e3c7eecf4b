/*
 * Checks how slides find pictures and sounds whose stored paths no longer exist, and how a slide
 * reports missing media before it plays. The fixture builds a folder tree in a temporary
 * directory, makes a show document and installs the global media finder. Tests fill slides through
 * PictureSlide and WaveSound, then call FindMissingMedia or CheckMedia and look at the code
 * returned, the path the slide now holds and the messages shown. Most searches need OpenMovedShow
 * first, because the media folder is looked for beside the show file.
 */
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"

#include "../document/DocumentTestSupport.h"
#include "TestCdDrive.h"
#include "WaveFixtures.h"
#include "playback/CSoundMgr.h"

#include <services/COmbrix_Utilities_File.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A show that was moved: its slides name files under old/, which is gone;
// the show file now lies in moved/ with its media folder beside it.
class MissingMedia : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
        // The finder and the list of favourite folders are global. The list is cleared here as
        // well as in TearDown, so folders left by an earlier test cannot satisfy a search.
        SetMissingMediaFinder(ShowMediaFinder());
        COmbrix_Utilities_File::ClearFavourites();
        for (const char* folder : {"moved/TripMedia", "old", "here", "found"})
            fs::create_directories(tree.Path() / folder);
    }
    void TearDown() override
    {
        SetMissingMediaFinder(nullptr);
        COmbrix_Utilities_File::ClearFavourites();
        // This also runs after tests that made no sound manager, or that destroyed it themselves.
        DestroySoundMgr();
        DestroyNanoFilmstrip();
        DocumentTest::TearDown();
    }
    fs::path At(const std::string& relative) const { return tree.Path() / relative; }
    void OpenMovedShow()
    {
        ASSERT_EQ(show->SetShowFile(SpecOf(At("moved/Trip.shw")), true, nullptr, nullptr), 0);
        ASSERT_NE(GetSavedFile(), nullptr);
    }
    // Slide i showing the picture at where, which is written there first
    // and removed afterwards when gone.
    CSeqElement* PictureSlide(unsigned long i, const std::string& where, bool gone)
    {
        // The file has to exist while AcquireFile links it. Deleting it afterwards leaves the
        // slide with a link whose path leads nowhere, which is the state of a moved show.
        WritePicture(At(where), 8, 6);
        CImLink* link = nullptr;
        CFileSp spec = SpecOf(At(where));
        EXPECT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        CSeqElement* slide = (*show->Sequence())[i];
        slide->SetPicture(link, nullptr);
        if (gone)
            fs::remove(At(where));
        return slide;
    }
    // Only the path is stored and the file need not exist, so a missing sound is made by not
    // writing one.
    static void WaveSound(CSeqElement* slide, const fs::path& path, long category = 0)
    {
        CSoundFxData sound(category, path.string().c_str());
        sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kSoundFile;
        slide->SetSoundFx(sound);
    }

    TempDir tree;
    CNanoFilmstrip* show = nullptr;
};

TEST_F(MissingMedia, APictureInTheMediaFolderOrAFavouriteFolderIsFoundAndOneNowhereEmptiesItsSlide)
{
    OpenMovedShow();
    WritePicture(At("moved/TripMedia/beach.bmp"), 8, 6);
    CSeqElement* inMedia = PictureSlide(0, "old/beach.bmp", true);
    WritePicture(At("favourite/hills.bmp"), 8, 6);
    CFileSp favourite = SpecOf(At("favourite/hills.bmp"));
    ASSERT_EQ(COmbrix_Utilities_File::AddFolderToListOfFavoriteFolders(favourite), 0);
    CSeqElement* inFavourite = PictureSlide(1, "old/hills.bmp", true);
    // Kept only to see that the link was replaced. It should not be dereferenced after the search,
    // which may have released it.
    CImLink* before = inFavourite->ImLink();

    EXPECT_EQ(inMedia->FindMissingMedia(), 0);
    // The stored path stays the old one and the show is not marked as modified, so a picture of
    // the media folder does not make the user save. A picture found in a favourite folder gets a
    // new link and does mark the show.
    EXPECT_EQ(std::string(inMedia->ImLink()->FileSpec().Path()), At("old/beach.bmp").string())
        << "the loader relinks a picture of the media folder itself";
    EXPECT_FALSE(show->modified);

    // Cleared again so that the flag read below can only come from the second search.
    show->modified = false;
    EXPECT_EQ(inFavourite->FindMissingMedia(), 0);
    ASSERT_NE(inFavourite->ImLink(), nullptr);
    EXPECT_NE(inFavourite->ImLink(), before);
    EXPECT_EQ(std::string(inFavourite->ImLink()->FileSpec().Path()), At("favourite/hills.bmp").string());
    EXPECT_TRUE(show->modified);

    // Nowhere, and the user cancels the library's open dialog.
    CSeqElement* lost = PictureSlide(2, "old/lost.bmp", true);
    // 24 is the result when the user gives up. The slide loses its picture and becomes blank.
    EXPECT_EQ(lost->FindMissingMedia(), 24);
    EXPECT_TRUE(lost->IsBlank());
}

TEST_F(MissingMedia, TheSearchOfTheShowStopsAtTheSlideTheUserGaveUp)
{
    OpenMovedShow();
    CSeqElement* lost = PictureSlide(0, "old/lost.bmp", true);
    CSeqElement* later = PictureSlide(1, "old/later.bmp", true);
    // This file lies in the media folder and could be found, so the 24 below comes from the first
    // slide.
    WritePicture(At("moved/TripMedia/later.bmp"), 8, 6);
    (void)later;
    EXPECT_EQ(show->FindMissingMedia(), 24);
    EXPECT_TRUE(lost->IsBlank());
    // An untitled show looks for no pictures at all.
    show->ResetShowFile();
    // With no show file the search returns 0 straight away, and the slide keeps its dead link
    // instead of being emptied.
    CSeqElement* untitled = PictureSlide(2, "old/gone.bmp", true);
    EXPECT_EQ(untitled->FindMissingMedia(), 0);
    EXPECT_FALSE(untitled->IsBlank());
}

TEST_F(MissingMedia, MissingSoundsAreFoundInTheMediaFolderTheirCategoryAndFoldersFoundBefore)
{
    ASSERT_EQ(CreateSoundMgr(), 0);
    OpenMovedShow();
    WriteBytes(At("moved/TripMedia/waves.wav"), ToneWave(0.05));
    // The slides of this test have pictures that exist, so the results come from their sounds
    // alone.
    CSeqElement* media = PictureSlide(0, "moved/a.bmp", false);
    WaveSound(media, At("old/waves.wav"));
    EXPECT_EQ(media->FindMissingMedia(), 0);
    EXPECT_EQ(std::string(media->SoundFx().FileSp().Path()), At("old/waves.wav").string()) << "played from the media folder";

    // A sound of the bells category, found again among the shipped bells.
    CSeqElement* bells = PictureSlide(1, "moved/b.bmp", false);
    WaveSound(bells, At("old/Bell.wav"), 1);
    EXPECT_EQ(bells->FindMissingMedia(), 0);
    EXPECT_EQ(fs::path(bells->SoundFx().FileSp().Path()).parent_path().filename(), "Bells");

    // The first missing sound of a folder is asked for; the second of the
    // same folder is found there without asking.
    WriteBytes(At("found/one.wav"), ToneWave(0.05));
    WriteBytes(At("found/two.wav"), ToneWave(0.05));
    CFileSp located = SpecOf(At("old/one.wav"));
    // With false the search ends in -43, file not found, and nobody is asked. The check that
    // messages is empty further down covers this call too.
    EXPECT_EQ(show->LocateSoundFile(located, false), -43);
    CFileSp folder;
    GetFolderSpec(folder, SpecOf(At("found/one.wav")));
    // The folder is added by hand, in place of the user's answer to an earlier dialog.
    show->soundFolders.AddItems(&folder, 1);
    CSeqElement* second = PictureSlide(2, "moved/c.bmp", false);
    WaveSound(second, At("old/two.wav"));
    EXPECT_EQ(second->FindMissingMedia(), 0);
    EXPECT_EQ(std::string(second->SoundFx().FileSp().Path()), At("found/two.wav").string());
    EXPECT_TRUE(messages.empty()) << "nobody was asked";

    // Nowhere at all: the user is told, the dialog is cancelled.
    CSeqElement* nowhere = PictureSlide(3, "moved/d.bmp", false);
    WaveSound(nowhere, At("old/never.wav"));
    EXPECT_EQ(nowhere->FindMissingMedia(), 24);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file \"never.wav\" cannot be found.  Please locate it in the next dialog.");
    // Unlike a lost picture, a lost sound stays on its slide with its old path after the user
    // cancels.
    EXPECT_EQ(std::string(nowhere->SoundFx().FileSp().Path()), At("old/never.wav").string());
}

TEST_F(MissingMedia, ASlideIsCheckedBeforePlayingForItsPictureSoundAndTrack)
{
    TestCdDrive drive(TestCdDrive::AudioTracks(10));
    CdDriveStandIn standIn(&drive);
    ASSERT_EQ(CreateSoundMgr(), 0);
    WriteBytes(At("here/tone.wav"), ToneWave(0.05));
    CSeqElement* present = PictureSlide(0, "here/a.bmp", false);
    WaveSound(present, At("here/tone.wav"));
    CSeqElement* noPicture = PictureSlide(1, "old/b.bmp", true);
    CSeqElement* noSound = PictureSlide(2, "here/c.bmp", false);
    WaveSound(noSound, At("old/tone.wav"));
    CSeqElement* trackTwelve = PictureSlide(3, "here/d.bmp", false);
    CSoundFxData cd(7);
    cd.flags |= CSoundFxData::kHasSound | CSoundFxData::kCDTrack;
    cd.cdTrack = 12;
    trackTwelve->SetSoundFx(cd);
    CSeqElement* trackTen = PictureSlide(4, "here/e.bmp", false);
    // The same record is changed and used again. The slide before keeps track 12, as its result of
    // 3 shows.
    cd.cdTrack = 10;
    trackTen->SetSoundFx(cd);
    // The results tell what is missing: 0 nothing, 1 the picture, 2 the sound, 3 the CD track. The
    // disc has ten tracks, so track 10 is the last that passes and track 12 fails.
    const struct {
        CSeqElement* slide;
        long result;
    } cases[] = {{present, 0}, {noPicture, 1}, {noSound, 2}, {trackTwelve, 3}, {trackTen, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.slide->CheckMedia(nullptr), c.result) << c.result;
    OpenMovedShow();
    WriteBytes(At("moved/TripMedia/tone.wav"), ToneWave(0.05));
    // The slide still names old/tone.wav, but with the show file given the copy in the media
    // folder counts. No b.bmp was put there, so the missing picture still gives 1.
    EXPECT_EQ(noSound->CheckMedia(GetSavedFile()), 0) << "in the media folder";
    EXPECT_EQ(noPicture->CheckMedia(GetSavedFile()), 1);
    EXPECT_EQ(trackTwelve->CheckMedia(GetSavedFile()), 3);
    // The manager's CD controller goes before the drive it uses; its closing
    // fades pass on a test clock.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(100);
    DestroySoundMgr();
    Win32UseSystemClock();
}

}  // namespace
}  // namespace orvane::test
