// The text fx dialog's animation previews: the sample text an animation is
// shown off on, the quotes, and what a preview leaves behind.
#include "TextFxTestSupport.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Adds a stepping clock and three readers to the base fixture: the sample texts on the canvas, the
// characters of a text, and the preview's pixels. The tests call the dialog, then compare what
// these readers return before and after.
class TextFxPreviewTest : public TextFxAnimationsTest {
protected:
    void SetUp() override
    {
        TextFxAnimationsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The page's play loop runs on the clock: each read moves it on.
        Win32SetTestClock(1000);
        // The start time is set first, then the step. A test that needs a slower play sets a
        // smaller step later, which replaces this one.
        Win32SetTestClockAutoStep(40);
    }
    // Walks the text layer and keeps the texts whose sampleText flag is set. Descendents for which
    // TextOf gives null are skipped. A sample that has been through a text edit loses the flag and
    // so drops out of this list.
    std::vector<CTxElem*> Samples() const
    {
        std::vector<CTxElem*> found;
        for (long i = 0; i < dialog->textLayer->DescendentCount(); ++i)
            if (CTxElem* text = CTextFxDlg::TextOf(dialog->textLayer->Descendent(i)); text && text->sampleText)
                found.push_back(text);
        return found;
    }
    // Reads the block as a C string, so the result stops at the first zero byte and the block has
    // to hold one.
    static std::string Characters(const CTxElem* text)
    {
        const CMemBlock* block = text->Text()->Text();
        return std::string(static_cast<const char*>(block->Get()));
    }
    // Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a
    // value; the index is printed on failure.
    static std::string Quote(long n)
    {
        CMemBlock block(1, CMemPool::Data());
        EXPECT_EQ(CTextFxDlg::SampleQuote(block, n), 0) << n;
        return std::string(static_cast<const char*>(block.Get()));
    }
    std::vector<uint32_t> Preview() const { return Pixels(dialog->previewImage->Image()); }
};

TEST_F(TextFxPreviewTest, WithoutAnAnimationTheSampleIsAbcdefgInTheMiddleAndTheStyleStays)
{
    const long size = dialog->textStyle->size;
    // The second pass starts with the first pass's sample still on the layer, so a count of one
    // there shows that it was replaced and not added to.
    for (const char* name : {"", kNoAnimationName}) {
        SCOPED_TRACE(name);
        CElement* shown = nullptr;
        ASSERT_EQ(dialog->ShowAnimationSample(&shown, name, 1, 0), 0);
        ASSERT_NE(shown, nullptr);
        const std::vector<CTxElem*> samples = Samples();
        ASSERT_EQ(samples.size(), 1u) << "the earlier sample is replaced";
        EXPECT_EQ(Characters(samples[0]), "abcdefg");
        EXPECT_TRUE(shown->Shown());
        const CiRect r = shown->LocalLocation();
        const CiRect at = shown->Location();
        const CiRect layer = dialog->textLayer->Location();
        // Half the width is taken in whole pixels before it is subtracted: a sample 101 wide gives
        // 160 - 50 = 110. Measuring from the layer's corner keeps the layer's own position out of
        // the result.
        EXPECT_EQ(at.left - layer.left, long(320.0f * 0.5f - float(r.Width() / 2)));
        EXPECT_EQ(at.top - layer.top, long(240.0f * 0.5f - float(r.Height() / 2)));
        EXPECT_EQ(dialog->textStyle->size, size);
    }
}

TEST_F(TextFxPreviewTest, AnAnimationsSampleIsTheQuoteOfItsDisplayIndexInItsSuggestedSize)
{
    // Quotes repeat by their count; the data file holds eight.
    EXPECT_EQ(Quote(3), Quote(3 + 8));
    EXPECT_NE(Quote(3), Quote(4));
    // A negative index wraps from the end: -1 + 8 = 7. The plain C++ remainder of -1 by 8 would be
    // -1.
    EXPECT_EQ(Quote(-1), Quote(7));

    const long index = 2;
    const std::string name = Internal(index);
    CElement* shown = nullptr;
    ASSERT_EQ(dialog->ShowAnimationSample(&shown, name.c_str(), 1, 0), 0);
    const std::vector<CTxElem*> samples = Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(Characters(samples[0]), Quote(index));
    EXPECT_EQ(std::string(samples[0]->EntryName()), name);
    // With 1 as the third argument the name goes to the entry and the exit stays unnamed. The next
    // test passes 0 and finds the name in the exit.
    EXPECT_STREQ(samples[0]->ExitSpec().Name(), "");
    // The suggested size becomes the dialog's style, the old one kept as its
    // previous value.
    EXPECT_EQ(dialog->textStyle->size, 48);
    EXPECT_EQ(dialog->textStyle->previousSize, 24);

    // A line break of a quote gets its line feed.
    CMemBlock block(1, CMemPool::Data());
    float size = 0, letter = 0, line = 0;
    C2Vector position;
    ASSERT_EQ(dialog->SampleParameters(block, size, letter, line, position, Internal(7).c_str()), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(block.Get())), "Merry Christmas\r\nand a Happy New Year");
    // An unknown name is reported through the return value, and the exact code is part of what is
    // checked.
    EXPECT_EQ(dialog->SampleParameters(block, size, letter, line, position, "no such animation"), 6);
}

TEST_F(TextFxPreviewTest, ASelectedSampleIsAnOrdinaryTextThatTheNextSampleLeaves)
{
    ASSERT_EQ(dialog->MakeTextCanvas(), 0);
    CElement* first = nullptr;
    ASSERT_EQ(dialog->ShowAnimationSample(&first, Internal(1).c_str(), 1, 0), 0);
    // Opening and closing the edit without changing a character is enough to clear sampleText.
    ASSERT_EQ(dialog->BeginTextEdit(first), 0);
    ASSERT_EQ(dialog->EndTextEdit(), 0);
    EXPECT_FALSE(CTextFxDlg::TextOf(first)->sampleText);
    CElement* second = nullptr;
    ASSERT_EQ(dialog->ShowAnimationSample(&second, Internal(2).c_str(), 0, 0), 0);
    // The layer now holds two texts, but the first has lost its flag, so the one counted is the
    // second.
    EXPECT_EQ(Samples().size(), 1u);
    EXPECT_NE(CTextFxDlg::TextOf(first), nullptr) << "the selected sample stays";
    EXPECT_EQ(std::string(CTextFxDlg::TextOf(second)->ExitSpec().Name()), Internal(2));
}

TEST_F(TextFxPreviewTest, APreviewPlaysOneTextAloneAndLeavesThePreviewAsItWas)
{
    CTxElem* played = Make("Played", CTextInfo::kLeft, 1, Internal(1).c_str());
    CTxElem* still = Make("Still", CTextInfo::kLeft, 1, Internal(1).c_str());
    ASSERT_TRUE(played && still);
    MoveTo(still, 10, 150);
    const std::vector<uint32_t> before = Preview();
    CImage* image = dialog->previewImage->Image();
    // Both values differ from a plain zero origin and a full area, so a preview that merely reset
    // them would fail below.
    image->SetLogicalOrigin(C2iVector(3, 4));
    image->SetActiveArea(CiRect(10, 10, 50, 50));

    ASSERT_EQ(dialog->PreviewTextAnimation(ElementOf(played), 1, 0, 1), 0);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole pixel vectors.
    EXPECT_TRUE(Preview() == before);
    EXPECT_EQ(image->LogicalOrigin(), C2iVector(3, 4));
    EXPECT_EQ(image->ActiveArea(), CiRect(10, 10, 50, 50));
    EXPECT_TRUE(ElementOf(played)->Shown()) << "shown again after the preview";
    // The played text animated, the other stood still, and both are active
    // again, their animators to be made anew.
    ASSERT_NE(played->EntryAnimator(), nullptr);
    ASSERT_NE(still->EntryAnimator(), nullptr);
    // The animator's sampleText holds the internal name of the animation that ran, and is empty
    // for a text that stood still. That is how the two are told apart after the play.
    EXPECT_EQ(std::string(played->EntryAnimator()->sampleText), Internal(1));
    EXPECT_STREQ(still->EntryAnimator()->sampleText, "");
    for (CTxElem* text : {played, still}) {
        EXPECT_TRUE(text->AnimationOn());
        EXPECT_TRUE(text->RenewPending());
    }
}

TEST_F(TextFxPreviewTest, AClickEndsThePreviewEarlyWithThePreviewAsItWas)
{
    CTxElem* text = Make("Clicked", CTextInfo::kLeft, 1, Internal(1).c_str());
    ASSERT_NE(text, nullptr);
    const std::vector<uint32_t> before = Preview();
    // Slow enough that the play is still running when the button goes down.
    Win32SetTestClockAutoStep(1);
    // The hook is a plain function with a context pointer, so its lambda cannot capture and the
    // state travels in this struct.
    struct SScript {
        CLayoutPage* page;
        bool pressed = false;
    } script{dialog->page};
    // The button goes down once the play is under way, and stays down until
    // the preview is over.
    Win32SetInputHook(
        [](void* context) {
            auto* s = static_cast<SScript*>(context);
            // The hook can run many times during the play; the flag limits it to one press, and
            // the progress test holds that press back until the page has moved.
            if (!s->pressed && s->page->Progress() > 0.0f) {
                s->pressed = true;
                Win32InjectMouseButton(0, TRUE);
            }
        },
        &script);
    const long result = dialog->PreviewPageAnimation(0, 1, 0);
    // The hook is removed and the button released before the result is checked, because script is
    // a local and neither may carry over into another test.
    Win32SetInputHook(nullptr, nullptr);
    Win32InjectMouseButton(0, FALSE);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(script.pressed);
    // Without this check a play that ignored the click and ran to its end would pass as well.
    EXPECT_LT(dialog->page->Progress(), 1.0f) << "the click ended the play";
    EXPECT_TRUE(Preview() == before);
    EXPECT_TRUE(text->AnimationOn());
    EXPECT_TRUE(dialog->textLayer->Shown());
}

TEST_F(TextFxPreviewTest, AHiddenTextStaysStillInThePagePreview)
{
    CTxElem* shown = Make("Shown", CTextInfo::kLeft, 1, Internal(1).c_str());
    CTxElem* hidden = Make("Hidden", CTextInfo::kLeft, 1, Internal(1).c_str());
    ASSERT_TRUE(shown && hidden);
    ElementOf(hidden)->Hide(0);
    ASSERT_EQ(dialog->PreviewPageAnimation(1, 1, 0), 0);
    ASSERT_TRUE(shown->EntryAnimator() && hidden->EntryAnimator());
    EXPECT_EQ(std::string(shown->EntryAnimator()->sampleText), Internal(1));
    // The hidden text still gets an animator, but one with no animation name, so it took part
    // without moving.
    EXPECT_STREQ(hidden->EntryAnimator()->sampleText, "");
    EXPECT_TRUE(hidden->AnimationOn());
}

}  // namespace
}  // namespace orvane::test
