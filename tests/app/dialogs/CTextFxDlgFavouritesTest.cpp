// The five text fx favourites: stored from the dialog's page, merged into
// it from a dot, emptied with Option, written so that an earlier favourite
// survives a store that fails, and applied to slides without the dialog.
#include "dialogs/CTextFxDlg.h"

#include "document/FileKinds.h"
#include "shell/AppString.h"

#include "AviFixtures.h"
#include "TextFxShowSupport.h"

#include <elements/CIxImage.h>

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

class TextFxFavouritesTest : public TextFxShowTest {
protected:
    void SetUp() override
    {
        TextFxShowTest::SetUp();
        if (HasFatalFailure())
            return;
        // At start-up every dot is empty.
        for (long i = 0; i < CFiveFavs::kDotCount; ++i)
            SetDot(i, CFiveFavs::kEmptyImage);
    }
    void TearDown() override
    {
        Win32ClearFileFaults();
        Win32InjectKey(VK_MENU, FALSE);
        TextFxShowTest::TearDown();
    }
    CImElement* Dot(long n) const { return favourites->Dot(n); }
    void SetDot(long n, long look)
    {
        Dot(n)->SetImage(look, 0, 1, 1, 0);
        Dot(n)->IxImage()->SetIndex(look);
    }
    long Look(long n) const { return Dot(n)->IxImage()->Index(); }
    long Press(long n)
    {
        CElement* hit = nullptr;
        return CTextFxDlg::FavouriteDotProc(Dot(n), &hit, C2iVector(2, 2), nullptr);
    }
    CFileSp Favourite(long n) const
    {
        CFileSp spec;
        EXPECT_EQ(CTextFxDlg::FavouriteSpec(n, spec), 0);
        return spec;
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        for (long i = 0; i < dialog->textLayer->DescendentCount(); ++i) {
            CElement* element = dialog->textLayer->Descendent(i);
            if (CTxElem* text = CTextFxDlg::TextOf(element); text && element->Shown())
                out.emplace_back(text->Text()->Characters());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // A favourite page with one text, stored through the dialog.
    void StoreText(long n, const char* text)
    {
        ASSERT_NO_FATAL_FAILURE(OpenAndType(0, text));
        ASSERT_EQ(dialog->EndTextEdit(), 0);
        ASSERT_EQ(dialog->StoreFavourite(n), 0);
        ASSERT_EQ(dialog->OnCancel(), 0);
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(favouriteFolder.Path()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(TextFxFavouritesTest, FavouritesAreNumberedByTheirDotsFromTheTop)
{
    for (long n = 0; n < 5; ++n)
        EXPECT_EQ(std::filesystem::path(Favourite(n).Path()).filename(), "fav" + std::to_string(n) + ".shp");
    CFileSp none;
    EXPECT_EQ(CTextFxDlg::FavouriteSpec(5, none), kUlvraErrInvalidParameter);
    EXPECT_EQ(CTextFxDlg::FavouriteSpec(-1, none), kUlvraErrInvalidParameter);
}

TEST_F(TextFxFavouritesTest, AnEmptyDotStoresTheStoredOneMergesAndOptionEmptiesWithoutDeleting)
{
    ASSERT_NO_FATAL_FAILURE(OpenAndType(0, "Kept"));
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    ASSERT_EQ(Press(3), 0);
    EXPECT_EQ(TextsOf(Favourite(3)), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(Look(3), CFiveFavs::kHighlightedImage);
    EXPECT_EQ(favourites->current, 3);
    // The dot in use again: nothing.
    ASSERT_EQ(Press(3), 0);

    // Another page stored under dot 1, then dot 3 merged back into it.
    dialog->SelectEveryText(2);
    ASSERT_EQ(dialog->DeleteSelection(), 0);
    dialog->elementKeys = 1;
    ASSERT_NO_FATAL_FAILURE(Type("Other"));
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    ASSERT_EQ(Press(1), 0);
    EXPECT_EQ(TextsOf(Favourite(1)), (std::vector<std::string>{"Other"}));
    EXPECT_EQ(Dot(3)->ImageIndex(), CFiveFavs::kStoredImage);
    ASSERT_EQ(Press(3), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(favourites->current, 3);
    EXPECT_EQ(CTextFxDlg::UndoRecord()->type, CTextFxDlg::kUndoTemplate);

    // Option empties the dot; the file stays until a plain press stores over it.
    Win32InjectKey(VK_MENU, TRUE);
    ASSERT_EQ(Press(3), 0);
    Win32InjectKey(VK_MENU, FALSE);
    EXPECT_EQ(Look(3), CFiveFavs::kEmptyImage);
    EXPECT_EQ(favourites->current, -1);
    EXPECT_TRUE(std::filesystem::exists(Favourite(3).Path()));
    ASSERT_EQ(Press(3), 0);
    EXPECT_EQ(TextsOf(Favourite(3)), (std::vector<std::string>{"Kept"}));
    EXPECT_EQ(Look(3), CFiveFavs::kHighlightedImage);
}

TEST_F(TextFxFavouritesTest, AStoreThatFailsKeepsTheEarlierFavouriteAndItsDotEmpty)
{
    ASSERT_NO_FATAL_FAILURE(StoreText(2, "Earlier"));
    const Bytes earlier = ReadBytes(Favourite(2).Path());
    ASSERT_NO_FATAL_FAILURE(OpenAndType(0, "Later"));
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    messages.clear();
    // The disk fills while the new page is written.
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL, 2);
    EXPECT_NE(Press(2), 0);
    Win32ClearFileFaults();
    EXPECT_EQ(ReadBytes(Favourite(2).Path()), earlier);
    EXPECT_EQ(TextsOf(Favourite(2)), (std::vector<std::string>{"Earlier"}));
    // Nothing is left beside it.
    EXPECT_EQ(Files(), (std::vector<std::string>{"fav2.shp"}));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), AppString(154));
    EXPECT_EQ(Look(2), CFiveFavs::kEmptyImage);
    EXPECT_EQ(favourites->current, -1);
    // Written whole, it takes the earlier one's place.
    ASSERT_EQ(Press(2), 0);
    EXPECT_EQ(TextsOf(Favourite(2)), (std::vector<std::string>{"Later"}));
}

TEST_F(TextFxFavouritesTest, AFavouriteAppliedToSlidesKeepsTheirPictureOrTheirTexts)
{
    ASSERT_NO_FATAL_FAILURE(StoreText(0, "Fav"));

    // A picture slide becomes a page: the favourite's texts on its picture.
    CSeqElement* picture = PictureSlide(1, "photo.bmp", 64, 48);
    picture->state = CSeqElement::kCurrent;
    ASSERT_EQ(dialog->ApplyFavourite(picture, 0), 0);
    ASSERT_TRUE(IsShowPageLink(picture->ImLink()));
    EXPECT_EQ(TextsOf(picture->ImLink()->FileSpec()), (std::vector<std::string>{"Fav"}));
    CLayoutPage page(CImVector(0u), 640, 480);
    ASSERT_EQ(page.LoadFromFile(picture->ImLink()->FileSpec(), CFile::kRead, "", 0.5f, true, false), 0);
    EXPECT_GE(page.PictureIndex(), 1);
    EXPECT_EQ(picture->state, CSeqElement::kPlain);
    EXPECT_NE(picture->Thumbnail(), nullptr);
    // The favourite itself is not changed.
    EXPECT_EQ(TextsOf(Favourite(0)), (std::vector<std::string>{"Fav"}));

    // A page slide takes the favourite's texts in place of its own...
    ASSERT_NO_FATAL_FAILURE(OpenAndType(2, "Own"));
    ASSERT_EQ(dialog->OnOk(), 0);
    CSeqElement* pageSlide = Slide(2);
    ASSERT_EQ(dialog->ApplyFavourite(pageSlide, 0), 0);
    EXPECT_EQ(TextsOf(pageSlide->ImLink()->FileSpec()), (std::vector<std::string>{"Fav"}));
    // ...but keeps them when the favourite has none, taking its colour.
    ASSERT_NO_FATAL_FAILURE(OpenAndType(3, "x"));
    dialog->SelectEveryText(2);
    ASSERT_EQ(dialog->DeleteSelection(), 0);
    ASSERT_EQ(dialog->SetBackgroundColour(CImVector(0xFF112233u)), 0);
    ASSERT_EQ(dialog->StoreFavourite(4), 0);
    ASSERT_EQ(dialog->OnCancel(), 0);
    EXPECT_EQ(TextsOf(Favourite(4)), (std::vector<std::string>{}));
    ASSERT_EQ(dialog->ApplyFavourite(pageSlide, 4), 0);
    EXPECT_EQ(TextsOf(pageSlide->ImLink()->FileSpec()), (std::vector<std::string>{"Fav"}));
    CLayoutPage coloured(CImVector(0u), 640, 480);
    ASSERT_EQ(coloured.LoadFromFile(pageSlide->ImLink()->FileSpec(), CFile::kRead, "", 0.5f, true, false), 0);
    EXPECT_EQ(coloured.BackgroundColour().Get(), 0xFF112233u);

    // The last blank slide gets the page and a blank slide follows it.
    const unsigned long slides = SlideCount();
    CSeqElement* last = Slide(slides - 1);
    ASSERT_EQ(dialog->ApplyFavourite(last, 0), 0);
    EXPECT_TRUE(IsShowPageLink(last->ImLink()));
    EXPECT_EQ(SlideCount(), slides + 1);

    // A movie slide is refused; a favourite never stored is missing.
    const std::filesystem::path movie = pictures.Path() / "clip.avi";
    ASSERT_TRUE(WriteAvi(movie.string(), AviSpec{}));
    CImLink* clip = nullptr;
    CFileSp clipSpec(movie.string().c_str());
    ASSERT_EQ(GetImLinkMgr()->AcquireFile(clip, clipSpec), 0);
    Slide(5)->SetPicture(clip, nullptr);
    messages.clear();
    EXPECT_NE(dialog->ApplyFavourite(Slide(5), 0), 0);
    EXPECT_EQ(Slide(5)->ImLink(), clip);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), AppString(152));
    CSeqElement* other = PictureSlide(6, "other.bmp", 32, 24);
    CImLink* otherPicture = other->ImLink();
    EXPECT_EQ(dialog->ApplyFavourite(other, 3), kUlvraErrFileNotFound);
    EXPECT_EQ(other->ImLink(), otherPicture);
}

}  // namespace
}  // namespace orvane::test
