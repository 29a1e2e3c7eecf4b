/*
 * Checks the show document that GetNanoFilmstrip returns: its starting values, page file naming,
 * slide pasting, and the change between an untitled show and one with its own file. The tests
 * reach the document through the fixture's show pointer and read its fields and sequence directly.
 * One document exists at a time, so the last test destroys the current one before creating
 * another.
 */
#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"

#include <elements/CElement.h>

#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>

#include <string>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using ShowDocument = ShowTest;

TEST_F(ShowDocument, ANewShowIsUntitledWith60BlankSlidesAndTheDefaults)
{
    EXPECT_EQ(show->Sequence()->Count(), 60u);
    EXPECT_EQ(show->SlideCount(), 0u);
    EXPECT_EQ(show->untitled, 1);
    EXPECT_EQ(show->standAlone, 0);
    EXPECT_FLOAT_EQ(show->delay, 2.0f);
    EXPECT_EQ(show->clickToAdvance, 1);
    EXPECT_EQ(show->loop, 0);
    EXPECT_EQ(show->settingsConfirmed, 0);
    EXPECT_EQ(show->nextPageNumber, 0);
    EXPECT_FALSE(show->modified);
    EXPECT_EQ(show->CurrentIndex(), 0);
    // Only one show at a time.
    EXPECT_NE(CreateShowDocument(nullptr, nullptr), 0);
    EXPECT_EQ(GetNanoFilmstrip(), show);
}

TEST_F(ShowDocument, PageFilesAreNumberedFromTheNextPageNumber)
{
    // AppString may give null, and a std::string must not be built from a null pointer, hence the
    // empty fallback.
    const std::string prefix = AppString(126) ? AppString(126) : "";
    // Each call uses the counter and then advances it: the names end in 0.shp and 1.shp, and the
    // counter is left at 2.
    for (int n = 0; n < 2; ++n) {
        CFileSp spec;
        ASSERT_EQ(show->MakePageFileSpec(spec), 0);
        EXPECT_EQ(fs::path(spec.Path()).filename().string(), prefix + std::to_string(n) + ".shp");
    }
    EXPECT_EQ(show->nextPageNumber, 2);
}

TEST_F(ShowDocument, PastingCopiesPictureSoundAndTransitionButNotTiming)
{
    const fs::path path = dir.Path() / "p.bmp";
    WritePicture(path, 20, 10);
    CImLink* link = nullptr;
    CFileSp spec = SpecOf(path);
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);

    // A blank source changes nothing.
    CSeqElement blank;
    ASSERT_EQ(show->PasteSlide(&blank), 0);
    EXPECT_FALSE(show->modified);
    EXPECT_EQ(show->Sequence()->Count(), 60u);

    CSeqElement source;
    source.SetPicture(link, nullptr);
    source.SetTransitionName("Iris");
    source.speed = 0.2f;
    // Differs from the 5 seconds expected on the pasted slide, so a copied duration would show up;
    // speed, in contrast, must arrive as 0.2.
    source.duration = 9.0f;
    source.Rotate90();
    CSoundFxData sound(2, "/sounds/x.wav");
    sound.flags |= CSoundFxData::kHasSound;
    source.SetSoundFx(sound);
    ASSERT_EQ(show->PasteSlide(&source), 0);
    EXPECT_TRUE(show->modified);
    // Pasting inserts a slide and uses up no blank one: 60 becomes 61, with the new slide at index
    // 0.
    ASSERT_EQ(show->Sequence()->Count(), 61u);
    CSeqElement* pasted = Slide(0);
    EXPECT_EQ(pasted->ImLink(), link);
    ASSERT_NE(pasted->Thumbnail(), nullptr);
    // The link is shared between both slides, but the thumbnail must be a separate image.
    EXPECT_NE(pasted->Thumbnail(), source.Thumbnail());
    EXPECT_STREQ(pasted->TransitionName(), "Iris");
    EXPECT_FLOAT_EQ(pasted->speed, 0.2f);
    EXPECT_FLOAT_EQ(pasted->duration, 5.0f);
    // The identity matrix: the source's quarter turn is not carried over.
    EXPECT_EQ(pasted->orientation, C22Matrix(1, 0, 0, 1));
    EXPECT_TRUE(pasted->SoundFx().flags & CSoundFxData::kHasSound);
    // The current slide stepped on, to the blank slide after the picture.
    EXPECT_EQ(show->CurrentIndex(), 1);
}

TEST_F(ShowDocument, TheUntitledShowIsNamedAfterTheDefaultShow)
{
    // Cleared first, so that the 1 checked below can only come from ResetShowFile.
    show->untitled = 0;
    show->ResetShowFile();
    EXPECT_EQ(show->untitled, 1);
    EXPECT_EQ(GetSavedFile(), nullptr);
    EXPECT_STREQ(SaveShowSpec().Path(), show->ShowFileSpec().Path());

    // A show file of its own: open read-only, titled.
    const fs::path file = dir.Path() / "trip.shw";
    WriteBytes(file, Bytes(4, 0));
    ASSERT_EQ(show->SetShowFile(SpecOf(file), false, nullptr, nullptr), 0);
    EXPECT_EQ(show->untitled, 0);
    ASSERT_NE(GetSavedFile(), nullptr);
    EXPECT_TRUE(GetSavedFile()->IsOpen());
    EXPECT_EQ(fs::path(show->ShowFileSpec().Path()), file);
}

TEST_F(ShowDocument, TheOnScreenShowNeedsItsContainer)
{
    // The fixture's show has to go first, or creation would fail for that reason and not for the
    // root's type.
    DestroyNanoFilmstrip();
    CElement root;
    EXPECT_EQ(CreateNanoFilmstrip(&root), kUlvraErrUnexpectedType);
    EXPECT_EQ(GetNanoFilmstrip(), nullptr);
    ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
    // The old pointer refers to the destroyed document, so it is replaced with the new one.
    show = GetNanoFilmstrip();
}

}  // namespace
}  // namespace orvane::test
