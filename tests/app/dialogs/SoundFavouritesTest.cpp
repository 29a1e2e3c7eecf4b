// The five sound favourites: kept with the room's state, found again when
// their file moved, and stored, recalled and cleared from the "sound fx"
// dots while the sound dialog is open; each dot press commits the controls.
#include "dialogs/SoundFavourites.h"

#include "SoundFxTestSupport.h"

#include <foundation/CStack.h>

#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class SoundFavouritesTest : public SoundFxTest {
protected:
    void SetUp() override
    {
        ResetFavourites();
        SoundFxTest::SetUp();
    }
    void TearDown() override
    {
        SoundFxTest::TearDown();
        ResetFavourites();
    }
    static void ResetFavourites()
    {
        for (long n = 0; n < kSoundFavCount; ++n)
            *GetSoundFav(n) = CSoundFxData();
    }
    static void SetDot(CImElement* dot, long look)
    {
        dot->SetImage(look, 0, 1, 1, 0);
        dot->IxImage()->SetIndex(look);
    }
    long DotPress(long n, C2iVector at = C2iVector(2, 2))
    {
        CElement* hit = nullptr;
        const long err = dialog->OnFavouriteDot(panel->Dot(n), &hit, at, nullptr);
        EXPECT_EQ(hit, panel->Dot(n)) << "the dot takes every press";
        return err;
    }
};

TEST_F(SoundFavouritesTest, TheFavouritesGoOnAStackAsFiveRecords)
{
    EXPECT_EQ(GetSoundFav(5), nullptr);
    EXPECT_EQ(GetSoundFav(-1), nullptr);
    CStack stack;
    ASSERT_EQ(SaveSoundFavs(&stack), 0);
    EXPECT_EQ(stack.Size(), 5320u);
    for (long n = 0; n < kSoundFavCount; ++n) {
        GetSoundFav(n)->category = 7;
        GetSoundFav(n)->cdTrack = 9;
    }
    ASSERT_EQ(LoadSoundFavs(&stack), 0);
    for (long n = 0; n < kSoundFavCount; ++n) {
        EXPECT_EQ(GetSoundFav(n)->category, CSoundFxData::kNoSound) << n;
        EXPECT_EQ(GetSoundFav(n)->flags, CSoundFxData::kCurrentNumbering) << n;
        EXPECT_EQ(GetSoundFav(n)->cdTrack, 0) << n;
        EXPECT_EQ(GetSoundFav(n)->masterLevel, 127) << n;
    }
    EXPECT_EQ(stack.Size(), 0u);

    // Favourite 0 goes first, so the reader takes favourite 4 first.
    for (long n = 0; n < kSoundFavCount; ++n)
        GetSoundFav(n)->cdTrack = n + 1;
    ASSERT_EQ(SaveSoundFavs(&stack), 0);
    ResetFavourites();
    ASSERT_EQ(LoadSoundFavs(&stack), 0);
    for (long n = 0; n < kSoundFavCount; ++n)
        EXPECT_EQ(GetSoundFav(n)->cdTrack, n + 1) << n;

    // A stack of one record fills favourite 4 and leaves the rest.
    GetSoundFav(0)->cdTrack = 11;
    CSoundFxData one;
    one.cdTrack = 44;
    ASSERT_EQ(one.Save(stack), 0);
    ASSERT_EQ(LoadSoundFavs(&stack), 0);
    EXPECT_EQ(GetSoundFav(4)->cdTrack, 44);
    EXPECT_EQ(GetSoundFav(0)->cdTrack, 11);

    // A record a byte short is no record: every favourite stays, and so
    // does the stack.
    ASSERT_EQ(one.Save(stack), 0);
    std::vector<unsigned char> record(CSoundFxData::kRecordSize);
    ASSERT_EQ(stack.Pop(record.data(), CSoundFxData::kRecordSize), 0);
    GetSoundFav(4)->cdTrack = 4;
    ASSERT_EQ(stack.Push(record.data() + 1, CSoundFxData::kRecordSize - 1), 0);
    ASSERT_EQ(LoadSoundFavs(&stack), 0);
    EXPECT_EQ(GetSoundFav(4)->cdTrack, 4);
    EXPECT_EQ(stack.Size(), CSoundFxData::kRecordSize - 1);
}

TEST_F(SoundFavouritesTest, AFavouriteWhoseFileMovedIsFoundInItsFolder)
{
    CStack stack;
    *GetSoundFav(1) = CSoundFxData(1, "/nowhere/old/Bell.wav");
    GetSoundFav(1)->flags |= CSoundFxData::kSoundFile | CSoundFxData::kHasSound;
    *GetSoundFav(2) = CSoundFxData(2, "/nowhere/old/Never.wav");
    ASSERT_EQ(SaveSoundFavs(&stack), 0);
    ASSERT_EQ(LoadSoundFavs(&stack), 0);
    EXPECT_TRUE(fs::exists(GetSoundFav(1)->FileSp().Path())) << GetSoundFav(1)->FileSp().Path();
    EXPECT_EQ(fs::path(GetSoundFav(1)->FileSp().Path()).parent_path().filename(), "Bells");
    EXPECT_EQ(std::string(GetSoundFav(2)->FileSp().Path()), "/nowhere/old/Never.wav") << "not found: kept";
}

TEST_F(SoundFavouritesTest, APreviewedFavouriteCountsAsASound)
{
    CSoundFxData* favourite = GetSoundFav(3);
    *favourite = CSoundFxData(0, tones.File("bell.wav").c_str());
    favourite->flags |= CSoundFxData::kSoundFile;
    ASSERT_EQ(PreviewSoundFav(favourite), 0);
    EXPECT_TRUE(favourite->flags & CSoundFxData::kHasSound);
    EXPECT_TRUE(Win32WaveSoundPlaying());
}

TEST_F(SoundFavouritesTest, DotsStoreRecallAndClearWhileTheDialogIsOpen)
{
    ASSERT_EQ(dialog->Open(), 0);
    dialog->speakerOn = 0;
    for (long n = 0; n < kSoundFavCount; ++n)
        SetDot(panel->Dot(n), CFiveFavs::kEmptyImage);
    CSoundFxData stored(7);
    stored.flags |= CSoundFxData::kCDTrack | CSoundFxData::kHasSound | CSoundFxData::kLoop;
    stored.cdTrack = 4;
    stored.masterLevel = 30;
    *GetSoundFav(3) = stored;
    SetDot(panel->Dot(3), CFiveFavs::kStoredImage);

    // An empty dot takes the controls, then they are committed.
    ASSERT_EQ(dialog->SelectCategory(0), 0);
    dialog->list->SelectIndex(2);
    GetSoundFav(1)->masterLevel = 60;
    ASSERT_EQ(DotPress(1), 0);
    EXPECT_EQ(GetSoundFav(1)->category, 0);
    EXPECT_EQ(FileName(*GetSoundFav(1)), "chime.wav");
    EXPECT_EQ(GetSoundFav(1)->masterLevel, 60) << "the favourite keeps its levels";
    EXPECT_EQ(panel->current, 1);
    EXPECT_EQ(Look(panel->Dot(1)), CFiveFavs::kHighlightedImage);
    EXPECT_EQ(FileName(SoundOf(0)), "chime.wav");
    EXPECT_EQ(Undo().type, CSoundFxDlg::kUndoType);

    // The highlighted dot again: the controls are committed, the favourite stays.
    dialog->list->SelectIndex(0);
    ASSERT_EQ(DotPress(1), 0);
    EXPECT_EQ(FileName(*GetSoundFav(1)), "chime.wav");
    EXPECT_EQ(FileName(SoundOf(0)), "alarm.wav");

    // A stored dot is recalled onto the controls and committed.
    ASSERT_EQ(DotPress(3), 0);
    EXPECT_EQ(dialog->category, 7);
    EXPECT_EQ(dialog->list->SelectedIndex(), 3);
    EXPECT_EQ(Look(dialog->optionButtons[0]), 1);
    EXPECT_EQ(SoundOf(0).cdTrack, 4);
    EXPECT_EQ(SoundOf(0).flags, stored.flags);
    EXPECT_EQ(Look(panel->Dot(1)), CFiveFavs::kStoredImage);
    EXPECT_EQ(Look(panel->Dot(3)), CFiveFavs::kHighlightedImage);
    EXPECT_EQ(panel->current, 3);

    // Option clears the dot's look alone.
    Win32InjectKey(VK_MENU, TRUE);
    ASSERT_EQ(DotPress(3), 0);
    Win32InjectKey(VK_MENU, FALSE);
    EXPECT_EQ(Look(panel->Dot(3)), CFiveFavs::kEmptyImage);
    EXPECT_EQ(panel->current, -1);
    EXPECT_EQ(GetSoundFav(3)->cdTrack, 4);

    // Outside the dot nothing but the taking.
    dialog->list->SelectIndex(0);
    ASSERT_EQ(DotPress(2, C2iVector(-3, 50)), 0);
    EXPECT_EQ(panel->current, -1);
    EXPECT_EQ(SoundOf(0).cdTrack, 4);
}

}  // namespace
}  // namespace orvane::test
