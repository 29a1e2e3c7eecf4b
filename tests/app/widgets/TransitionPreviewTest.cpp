// The transition previews of the edit room's side panels: the update
// records of a transition painted into an image, and a whole preview,
// which ends on the picture the panel showed before.
#include "widgets/EditRoomPreviews.h"

#include "../dialogs/TransDlgTestSupport.h"

#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// Pixels are 32-bit values with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kGrey = 0xFF808080u;

// A transition that only hands its records over.
class CRecordsOnly : public CBaseTransition {
public:
    CRecordsOnly() { updateTable = new CTransUpdateTable(CDynParms(0, 8, 1.0f)); }
    // Does nothing, so the table holds exactly the records that the test added through Add.
    void SetProgress(float) override {}
    void Add(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour = 0)
    {
        STransUpdateRec r{};
        r.Set(kind, first, second, colour);
        updateTable->AddItems(&r, 1);
    }
};

class TransitionPreviewTest : public TransDlgTest {
protected:
    static std::unique_ptr<CImage> Solid(unsigned long w, unsigned long h, uint32_t colour)
    {
        return Picture(w, h, [colour](unsigned long, unsigned long) { return colour; });
    }
    // Works on the pixels as one row-by-row array, so the index is y times the width plus x; x and
    // y must lie inside the image.
    static uint32_t At(CImage* image, unsigned long x, unsigned long y)
    {
        return Pixels(image)[y * image->Width() + x];
    }
};

// The target starts grey, so a pixel that is still grey afterwards was not painted. The first
// rectangle of a record is the source area and the second is where it lands, both given as top,
// left, bottom, right.
TEST_F(TransitionPreviewTest, UpdateRecordsArePaintedWhereTheySay)
{
    std::unique_ptr<CImage> image = Solid(8, 8, kGrey);
    // A: red left half, blue right half; B: green.
    std::unique_ptr<CImage> a = Picture(8, 8, [](unsigned long x, unsigned long) { return x < 4 ? kRed : kBlue; });
    std::unique_ptr<CImage> b = Solid(8, 8, kGreen);
    CRecordsOnly t;
    // A's blue column 4 to the image's column 0, rows 0..1.
    t.Add(STransUpdateRec::kFrom, CiRect(0, 4, 2, 5), CiRect(0, 0, 2, 1));
    // Copies the whole of row 2 from B, so (3, 2) turns green.
    t.Add(STransUpdateRec::kTo, CiRect(2, 0, 3, 8), CiRect(2, 0, 3, 8));
    // A fill needs no source, hence the empty first rectangle. It covers row 4, columns 4 and 5,
    // and column 6 stays grey.
    t.Add(STransUpdateRec::kFill, CiRect(), CiRect(4, 4, 5, 6), kRed);
    // Covers the whole image and yet must change nothing: (1, 0) is still grey afterwards.
    t.Add(STransUpdateRec::kDestination, CiRect(0, 0, 8, 8), CiRect(0, 0, 8, 8));
    t.Add(9, CiRect(0, 0, 8, 8), CiRect(0, 0, 8, 8));  // ends the table
    // Would turn row 7 green if painting went on past the unknown kind; the check that (0, 7) is
    // grey shows that it does not.
    t.Add(STransUpdateRec::kTo, CiRect(7, 0, 8, 8), CiRect(7, 0, 8, 8));
    ApplyTransitionUpdates(image.get(), a.get(), b.get(), &t);
    struct Case {
        unsigned long x, y;
        uint32_t colour;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, kBlue, "moved from A's column 4"}, {0, 1, kBlue, "both rows"}, {1, 0, kGrey, "one column only"},
        {3, 2, kGreen, "a row of B"},  {4, 4, kRed, "filled"}, {5, 4, kRed, "filled"},
        {6, 4, kGrey, "past the fill"}, {0, 7, kGrey, "after the unknown record"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(image.get(), c.x, c.y), c.colour) << c.why;
    // The sources are left whole, as they were.
    EXPECT_EQ(a->ActiveArea(), a->TotalArea());
    // Painting shares the source images with the caller, so their active area and origin must be
    // as before when it returns.
    EXPECT_EQ(a->LogicalOrigin(), C2iVector(0, 0));
}

// Contrasts the two entry points: PlayTransitionPreview puts the panel's own picture back at the
// end, while RunTransitionInElement leaves the panel showing B.
TEST_F(TransitionPreviewTest, APreviewEndsOnThePanelsOwnPicture)
{
    auto* panel = dynamic_cast<CImElement*>(room.Find("prev trans panel|prev imel"));
    auto* central = dynamic_cast<CImElement*>(room.Find("central imel"));
    ASSERT_TRUE(panel && central);
    // The panel is 80 x 60 and the central picture 320 x 240, so the preview has to cope with
    // sources of another size than the panel.
    ASSERT_EQ(panel->SetImage(Solid(80, 60, kGrey).release(), 0, 0, 1, 1, 0), 0);
    ASSERT_EQ(central->SetImage(Solid(320, 240, kGreen).release(), 0, 0, 1, 1, 0), 0);
    Win32SetTestClock(1000);
    // The test clock moves on by itself, so a transition timed by it finishes without real
    // waiting.
    Win32SetTestClockAutoStep(50);
    EXPECT_EQ(PlayTransitionPreview(panel, "Dissolve", 1.0f), 0);
    EXPECT_EQ(Pixels(panel->Image()), std::vector<uint32_t>(80 * 60, kGrey));
    // One run alone ends on its B.
    std::unique_ptr<CImage> a = Solid(80, 60, kRed);
    std::unique_ptr<CImage> b = Solid(80, 60, kBlue);
    EXPECT_EQ(RunTransitionInElement(panel, "Dissolve", 0.5f, a.get(), b.get()), 0);
    EXPECT_EQ(Pixels(panel->Image()), std::vector<uint32_t>(80 * 60, kBlue));
    // Both pictures are required for a single run; a null one is reported as an invalid parameter.
    EXPECT_EQ(RunTransitionInElement(panel, "Dissolve", 0.5f, nullptr, b.get()), kUlvraErrInvalidParameter);
    EXPECT_EQ(PlayTransitionPreview(nullptr, "Dissolve", 1.0f), 0) << "a panel without a picture plays nothing";
}

TEST_F(TransitionPreviewTest, TheDialogsPreviewInTheirOwnPanel)
{
    auto* prev = dynamic_cast<CImElement*>(room.Find("prev trans panel|prev imel"));
    auto* next = dynamic_cast<CImElement*>(room.Find("next trans panel|next imel"));
    auto* central = dynamic_cast<CImElement*>(room.Find("central imel"));
    ASSERT_TRUE(prev && next && central);
    // The two panels get different colours, so a preview that ended with the wrong panel's picture
    // would show up in the checks below.
    ASSERT_EQ(prev->SetImage(Solid(80, 60, kGrey).release(), 0, 0, 1, 1, 0), 0);
    ASSERT_EQ(next->SetImage(Solid(80, 60, kRed).release(), 0, 0, 1, 1, 0), 0);
    ASSERT_EQ(central->SetImage(Solid(320, 240, kGreen).release(), 0, 0, 1, 1, 0), 0);
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(50);
    EXPECT_EQ(in->PreviewTransition("Cut", 0.5f), 0);
    EXPECT_EQ(out->PreviewTransition("Cut", 0.5f), 0);
    // A null transition name is accepted and reported as success.
    EXPECT_EQ(in->PreviewTransition(nullptr, 0.5f), 0);
    EXPECT_EQ(Pixels(prev->Image()), std::vector<uint32_t>(80 * 60, kGrey));
    EXPECT_EQ(Pixels(next->Image()), std::vector<uint32_t>(80 * 60, kRed));
    // Without its panel the preview reports the lookup.
    room.Find("prev trans panel|prev imel")->SetName("gone");
    EXPECT_EQ(in->PreviewTransition("Cut", 0.5f), kUlvraErrUnexpectedType);
    // Checked after the failing preview, so the pointer must be released on the error path as well
    // as after a full run.
    EXPECT_FALSE(app->PointerBusy()) << "the busy pointer is given back";
}

}  // namespace
}  // namespace orvane::test
