#include "ShowOnCanvasSupport.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/OpenDialogState.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CTimer.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Input.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The small strip's elements, made as a room's resources would make them:
// the bases leave 800 pixels for the cells (from 40 to 840), the left frame
// is 100 x 80 (the largest pitch and the frame height), and the indicator's
// home is at 40, 100 wide.
class SmallFilmstrip : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        if (HasFatalFailure())
            return;
        auto* strips = Add(MainRoot(), new CElement(CiRect(300, 0, 400, 1000), 1, 1, 0, "filmstrips"), 100);
        AddSmallStrip(strips, CiRect(0, 0, 100, 1000));
        if (HasFatalFailure())
            return;
        picture = dir.Path() / "p.bmp";
        WritePicture(picture, 20, 10);
        Win32ResetInput();
    }
    void TearDown() override
    {
        SetOpenDialogState(kNoDialogOpen);
        ShowOnCanvas::TearDown();
    }
    void OnInput() override
    {
        if (step)
            step();
    }

    // Slides 0 .. n - 1 hold a picture, the others (up to total) none; the
    // cells made again.
    void Pictures(unsigned long n, unsigned long total = 0)
    {
        CImLink* link = nullptr;
        CFileSp spec = SpecOf(picture);
        ASSERT_EQ(GetImLinkMgr()->AcquireFile(link, spec), 0);
        CSequence& s = *show->Sequence();
        while (s.Count() < std::max(n + 1, total))
            ASSERT_EQ(show->InsertSlide(nullptr, -1), 0);
        for (unsigned long i = 0; i < s.Count(); ++i)
            if (i < n)
                s[i]->SetPicture(link, nullptr);
            else
                s[i]->ClearPicture();
        ASSERT_EQ(show->BuildCells(), 0);
    }
    long IndicatorLeft() const { return show->Indicator()->Location().left; }
    C2iVector DesktopOf(CElement* e, long x, long y) const { return e->LocalToUlvraDesktop(C2iVector(x, y)); }

    fs::path picture;
    std::function<void()> step;
};

TEST_F(SmallFilmstrip, ThePitchShrinksUntilEveryPictureAndOneMoreFit)
{
    const struct {
        unsigned long pictures;
        long pitch, height, cells;
        bool arrows;
    } cases[] = {
        {0, 100, 80, 8, false},   // (800 - 100) / 1, held to the largest
        {3, 100, 80, 8, false},   // room for 8 cells: no arrows
        {7, 88, 70, 9, false},    // 700 / 8 = 87.5, half rounded up
        {14, 47, 38, 17, false},  // 700 / 15 = 46.7
        {100, 8, 6, 100, true},   // 700 / 101 < 8: the smallest pitch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        Pictures(c.pictures);
        EXPECT_EQ(show->Pitch(), c.pitch);
        EXPECT_EQ(show->CellHeight(), c.height);
        ASSERT_EQ(long(show->CellCount()), c.cells);
        EXPECT_EQ(show->RightArrow()->Shown(), c.arrows);
        EXPECT_EQ(show->LeftArrow()->Shown(), c.arrows);
        // Cell i is one pitch after cell i - 1, centred under the
        // indicator's place over it, in the middle of the frame height.
        for (unsigned long i = 0; i < show->CellCount(); ++i) {
            const CiRect r = show->Cell(i)->Location();
            EXPECT_EQ(r.left, long(i) * c.pitch + 40 + 50 - c.pitch / 2 + 2) << i;
            EXPECT_EQ(r.Width(), c.pitch);
            EXPECT_EQ(r.Height(), c.height);
            EXPECT_EQ(r.top, 10 + (80 - c.height) / 2);
            EXPECT_EQ(show->Cell(i)->UserData(0), intptr_t(i));
            ASSERT_NE(show->CellImage(i), nullptr);
            EXPECT_EQ(show->CellImage(i)->Width(), static_cast<unsigned long>(c.pitch - 1));
            EXPECT_EQ(show->CellImage(i)->Height(), static_cast<unsigned long>(c.height - 1));
        }
        // Rebuilt, not added to: the container holds this build's cells only.
        long frames = 0;
        for (long k = 0; k < show->Container()->DescendentCount(); ++k)
            frames += std::string(show->Container()->Descendent(k)->Name()) == "nano center frame";
        EXPECT_EQ(frames, c.cells - 1);
    }
}

TEST_F(SmallFilmstrip, TheCurrentSlideIsWhereTheIndicatorIs)
{
    Pictures(3);
    CSequence& s = *show->Sequence();
    EXPECT_EQ(show->CurrentIndex(), 0);
    EXPECT_EQ(show->PreviousSlide(), nullptr);
    EXPECT_EQ(show->NextSlide(), s[1]);
    show->MoveIndicator(-1);  // nothing
    EXPECT_EQ(show->CurrentIndex(), 0);
    show->MoveIndicator(2);
    EXPECT_EQ(IndicatorLeft(), 40 + 2 * 100 + 2);
    EXPECT_EQ(show->CurrentIndex(), 2);
    EXPECT_EQ(show->CountPicturesBefore(), 2);
    EXPECT_EQ(show->PreviousSlide(), s[1]);
    // Past the window: it scrolls first, the indicator on its last cell.
    show->MoveIndicator(20);
    EXPECT_EQ(show->WindowStart(), 20 - 8 + 1);
    EXPECT_EQ(show->CurrentIndex(), 20);
    EXPECT_EQ(show->CountPicturesBefore(), 3);
    show->MoveIndicator(long(s.Count()) - 1);
    EXPECT_EQ(show->NextSlide(), nullptr);
    show->GoToFirst();
    EXPECT_EQ(show->WindowStart(), 0);
    EXPECT_EQ(show->CurrentIndex(), 0);
    show->GoToLast();
    EXPECT_EQ(show->CurrentIndex(), 2);
}

TEST_F(SmallFilmstrip, StepsPastTheNextToLastCellScrollOnlyAtTheSmallestPitch)
{
    Pictures(100);
    ASSERT_EQ(show->Pitch(), 8);
    const long cells = long(show->CellCount());
    show->MoveIndicator(cells - 2);
    EXPECT_EQ(show->CurrentIndex(), cells - 2);
    show->StepCurrent(true, false);
    EXPECT_EQ(show->WindowStart(), 1);
    EXPECT_EQ(show->CurrentIndex(), cells - 1);
    show->StepCurrent(false, false);
    EXPECT_EQ(show->CurrentIndex(), cells - 2);

    // Forward goes up to the last picture, or one past it.
    Pictures(3);
    show->MoveIndicator(2);
    show->StepCurrent(true, false);
    EXPECT_EQ(show->CurrentIndex(), 2);
    show->StepCurrent(true, true);
    EXPECT_EQ(show->CurrentIndex(), 3);
    show->StepCurrent(true, true);
    EXPECT_EQ(show->CurrentIndex(), 3);
}

TEST_F(SmallFilmstrip, AStepBlitsTheShiftedCellImagesAndDrawsOnlyTheIncomingCellAndTheIndicatorsOnes)
{
    Pictures(10);  // pitch 64, 12 cells, 61 slides
    const unsigned long n = show->CellCount();
    ASSERT_EQ(n, 12u);
    app->MainCanvas()->Repaint(nullptr);
    std::vector<CImage*> before;
    for (unsigned long i = 0; i < n; ++i) {
        before.push_back(show->CellImage(i));
        show->CellImage(i)->SetIVs(0xFF000000ul | (0x10 * i) << 16 | 0x0000A0ul);
    }
    ASSERT_EQ(show->StepRight(), 0);
    EXPECT_EQ(show->WindowStart(), 1);
    const ShownDisplay shown = ShownDisplay::Read();
    for (unsigned long i = 0; i < n; ++i) {
        EXPECT_EQ(show->CellImage(i), before[(i + 1) % n]) << i;
        CElement* thumb = reinterpret_cast<CElement*>(show->Cell(i)->UserData(2));
        const uint32_t at = shown.At(DesktopOf(thumb, 5, 5));
        const uint32_t cached = (0x10 * ((i + 1) % n)) << 16 | 0x0000A0u;
        // The cells under the indicator and the one that came in are drawn
        // again from their slides; the others are the cached images.
        const CiRect cell = show->Cell(i)->Location();
        const CiRect under = show->Indicator()->Location();
        const bool overlaps = cell.left < under.right && under.left < cell.right;
        if (overlaps || i == n - 1)
            EXPECT_NE(at, cached) << i;
        else
            EXPECT_EQ(at, cached) << i;
    }
    ASSERT_EQ(show->StepLeft(), 0);
    EXPECT_EQ(show->WindowStart(), 0);
    EXPECT_EQ(show->CellImage(0), before[0]);
    ASSERT_EQ(show->StepLeft(), 0);  // not before the first slide
    EXPECT_EQ(show->WindowStart(), 0);
}

TEST_F(SmallFilmstrip, HoldingAnArrowStepsFasterAndFaster)
{
    // Room for 6 cells of the smallest pitch: a step draws little and so
    // takes less than its delay.
    CElement* rightBase = show->Container()->FindByPathName("nano right base");
    rightBase->SetLocation(C2iVector(88, 0), 0);
    Pictures(150, 200);
    ASSERT_EQ(show->Pitch(), 8);
    ASSERT_EQ(show->CellCount(), 6u);
    std::vector<std::pair<unsigned long, long>> steps;  // time, window start
    long lastStart = 0;
    // The clock moves 1 ms each time it is read; with the strip hidden a
    // step itself hardly reads it.
    show->StripsElement()->Hide(0);
    Win32SetTestClock(5000);
    Win32SetTestClockAutoStep(1);
    unsigned long start = 0;
    step = [&] {
        if (show->WindowStart() != lastStart) {
            lastStart = show->WindowStart();
            steps.emplace_back(CTimer::MilliSeconds() - start, lastStart);
        }
        if (steps.size() == 10)
            Win32InjectMouseButton(0, FALSE);
    };
    Win32InjectMouseButton(0, TRUE);
    start = CTimer::MilliSeconds();
    ASSERT_EQ(show->HoldScrollRight(), 0);
    Win32UseSystemClock();
    ASSERT_GE(steps.size(), 10u);
    const unsigned long delays[] = {80, 80, 40, 40, 20, 20, 20, 20, 10};
    for (size_t i = 0; i < 9; ++i) {
        const unsigned long took = steps[i].first - (i ? steps[i - 1].first : 0);
        EXPECT_GE(took, delays[i]) << i;
        EXPECT_LE(took, delays[i] + 8) << i;
        EXPECT_EQ(steps[i].second, long(i) + 1);
    }

    // Stepping right stops once no more than cells - 4 slides are left
    // before the last picture (149 - 147 = 2); left, at the first slide.
    step = nullptr;
    show->ScrollTo(146);
    ASSERT_EQ(show->HoldScrollRight(), 0);  // button up: one step
    EXPECT_EQ(show->WindowStart(), 147);
    ASSERT_EQ(show->HoldScrollRight(), 0);
    EXPECT_EQ(show->WindowStart(), 147);
    show->ScrollTo(0);
    ASSERT_EQ(show->HoldScrollLeft(), 0);
    EXPECT_EQ(show->WindowStart(), 0);

    // With the text fx dialog open the arrows only beep: the strip sees the
    // state the dialog sets.
    EditDialogState = kEditDialogTextFx;
    ASSERT_EQ(show->HoldScrollRight(), 0);
    EXPECT_EQ(show->WindowStart(), 0);
}

TEST_F(SmallFilmstrip, TheDropMarkerGoesBeforeTheCellUnderThePoint)
{
    Pictures(3);  // pitch 100: cell i from 100 i + 42; its band half a cell to the left
    CElement* cell0 = show->Cell(0);
    const struct {
        long x, y;  // desktop, from cell 0's top-left
        long cell;
    } cases[] = {
        {10, 10, 0}, {60, 10, 1}, {-45, 10, 0}, {-55, 10, -1}, {110, -9000, 1},
        {255, 10, 3}, {355, 10, -1},  // only up to the cell after the last picture
        {60, 10100, -1},
    };
    for (const auto& c : cases) {
        long cell = 99;
        const C2iVector p = DesktopOf(cell0, c.x, c.y);
        ASSERT_EQ(show->ShowDropMarker(&cell, p), 0);
        EXPECT_EQ(cell, c.cell) << c.x << "," << c.y;
        EXPECT_TRUE(show->DropMarker()->Shown());
        if (c.cell >= 0) {
            EXPECT_EQ(show->DropMarker()->Location().left,
                      show->Cell(static_cast<unsigned long>(c.cell))->Location().left - 3);
        }
    }
    ASSERT_EQ(show->HideDropMarkers(), 0);
    EXPECT_FALSE(show->DropMarker()->Shown());
}

TEST_F(SmallFilmstrip, ADraggedIndicatorSnapsToTheNearestCellUpToTheOneAfterThePictures)
{
    Pictures(3);
    const struct {
        long moveBy;
        long index;
    } cases[] = {
        {160, 2},    // 1.6 pitches: the next cell
        {140, 1},    // 1.4: back
        {1000, 3},   // the cell after the last picture at most
        {-500, 0},   // not left of its home
        {48, 0},     // half a pitch exactly stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moveBy);
        show->MoveIndicator(0);
        const C2iVector from = DesktopOf(show->Indicator(), 10, 10);
        Win32InjectMouseMove(int(from.x), int(from.y));
        Win32InjectMouseButton(0, TRUE);
        // The pointer moves once the drag hid it, and the button goes up
        // once the indicator followed.
        bool moved = false;
        step = [&] {
            const int shown = ShowCursor(TRUE);
            ShowCursor(FALSE);
            if (!moved && shown <= 0) {
                Win32InjectMouseMove(int(from.x + c.moveBy), int(from.y));
                moved = true;
            } else if (moved && IndicatorLeft() != 42) {
                Win32InjectMouseButton(0, FALSE);
            }
        };
        ASSERT_EQ(show->DragIndicator(), 0);
        step = nullptr;
        EXPECT_EQ(show->CurrentIndex(), c.index);
        EXPECT_EQ(IndicatorLeft(), 40 + 100 * c.index + 2);
    }
    // With Shift held it goes to the first slide at once.
    show->MoveIndicator(2);
    Win32InjectKey(VK_SHIFT, TRUE);
    ASSERT_EQ(show->DragIndicator(), 0);
    Win32InjectKey(VK_SHIFT, FALSE);
    EXPECT_EQ(show->CurrentIndex(), 0);
}

TEST_F(SmallFilmstrip, DeleteAndBackspaceDeleteTheSelectionOnceAndCharactersNever)
{
    CUndoData& undo = CZavideza::Appl()->UndoData();
    const struct {
        const char* what;
        std::vector<std::pair<UINT, WPARAM>> messages;
        unsigned long left;  // picture slides afterwards
    } cases[] = {
        {"'.' typed", {{WM_CHAR, '.'}}, 4},
        {"Delete", {{WM_KEYDOWN, 0x2E}}, 3},
        {"Backspace with its character", {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}, 3},
        {"a key that is no delete", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pictures(4);
        CSeqElement* second = (*show->Sequence())[1];
        second->state = CSeqElement::kSelected;
        for (const auto& [message, wParam] : c.messages) {
            CPlatformData data(nullptr, message, wParam, 0, 0);
            data.SetMessage0(wParam);
            data.SetMessage1(wParam);
            CElement* hit = nullptr;
            EXPECT_EQ(show->OnStripKey(&hit, &data), 0);
            if (message == WM_KEYDOWN && (wParam == 0x2E || wParam == VK_BACK)) {
                EXPECT_EQ(hit, show->Container());
            }
        }
        app->ProcessASQ();
        EXPECT_EQ(show->SlideCount(), c.left);
        if (c.left == 3) {
            // The one deletion is the one the record undoes.
            EXPECT_NE((*show->Sequence())[1], second);
            UndoAction(undo);
            EXPECT_EQ((*show->Sequence())[1], second);
            EXPECT_EQ(show->SlideCount(), 4u);
        }
        second->state = CSeqElement::kPlain;
        DropUndoAction(undo, 24);
    }
    // With an editing dialog open it only beeps, and the key is taken.
    Pictures(4);
    (*show->Sequence())[1]->state = CSeqElement::kSelected;
    SetOpenDialogState(kSoundFxDialogOpen);
    CPlatformData data(nullptr, WM_KEYDOWN, 0x2E, 0, 0);
    data.SetMessage1(0x2E);
    CElement* hit = nullptr;
    EXPECT_EQ(show->OnStripKey(&hit, &data), 0);
    EXPECT_EQ(hit, show->Container());
    app->ProcessASQ();
    EXPECT_EQ(show->SlideCount(), 4u);
}

TEST_F(SmallFilmstrip, AMissingElementStopsTheSetup)
{
    CElement* glue = show->Container()->FindByPathName("nano glue");
    ASSERT_NE(glue, nullptr);
    show->Container()->DestroyDescendent(glue, 1, 0);
    EXPECT_EQ(show->Setup(MainRoot()), kUlvraErrUnexpectedType);
}

}  // namespace
}  // namespace orvane::test
