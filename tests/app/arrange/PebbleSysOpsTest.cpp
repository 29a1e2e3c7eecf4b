// The pebble operations over the shared container, with the show document
// (60 blank slides, not on screen) and the application's undo slot.
#include "PebbleCover.h"
#include "PebbleTestSupport.h"

#include "document/CFilmstrip.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/CSorting.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"

#include <links/CImLink.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Adds a show document and the pebble operations to the shared container. The tests reach the
// operations directly, through the procedures installed for the film strips, and through the undo
// slot, which holds one record at a time.
class PebbleSysOpsTest : public PebbleTest {
protected:
    void SetUp() override
    {
        PebbleTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
        // The operations are made after the show and installed for shared use last, once they are
        // known to be valid.
        ops = std::make_unique<CPebbleSysOps>(container);
        ASSERT_TRUE(ops->IsValid());
        SetPebbleSysOps(ops.get());
    }
    void TearDown() override
    {
        // The record's release runs while its pebbles and list are there.
        DropUndoAction(app->UndoData(), CUndoData::kNothing);
        // The shared pointer is cleared while its object still exists; the show goes after the
        // operations that insert into it.
        SetPebbleSysOps(nullptr);
        ops.reset();
        DestroyNanoFilmstrip();
        PebbleTest::TearDown();
    }

    // The file name (without folder and extension) of slide i's picture, ""
    // for a blank slide.
    std::string SlideName(unsigned long i)
    {
        CImLink* link = (*show->Sequence())[i]->ImLink();
        return link ? std::filesystem::path(link->FileSpec().Path()).stem().string() : "";
    }
    // Callers ask for one slide more than they expect to be filled, so that a trailing "" proves
    // nothing further was inserted.
    std::vector<std::string> FirstSlides(unsigned long n)
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < n; ++i)
            names.push_back(SlideName(i));
        return names;
    }
    // Adds to the selection without clearing what was selected before. The states are written
    // directly, and the shared count is brought up to date once at the end.
    static void Select(std::initializer_list<CImElement*> pebbles)
    {
        for (CImElement* p : pebbles)
            p->SetState0(1, 0);
        UpdateSelectedCount(-1);
    }

    // Not owned: it points at the shared show, which TearDown destroys.
    CNanoFilmstrip* show = nullptr;
    std::unique_ptr<CPebbleSysOps> ops;
};

TEST_F(PebbleSysOpsTest, TheSelectedCountFollowsEverySelectionChange)
{
    CImElement* a = PebbleAt("a", CiRect(10, 10, 50, 50));
    CImElement* b = PebbleAt("b", CiRect(10, 60, 50, 100));
    CImElement* c = PebbleAt("c", CiRect(10, 110, 50, 150));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(ops->SelectAll(1), 0);
    EXPECT_EQ(SharedSelectedCount(), 3);
    EXPECT_EQ(ops->SelectAll(0), 0);
    EXPECT_EQ(SharedSelectedCount(), 0);

    EXPECT_EQ(ops->SetSelected(b, 1), 0);
    // Selecting a selected pebble must leave the count alone. If it counted calls instead of
    // changes, the count would be 2 here, and the later repeated deselection would make it drift
    // again.
    EXPECT_EQ(ops->SetSelected(b, 1), 0);  // once only
    EXPECT_EQ(SharedSelectedCount(), 1);
    // With b selected, inverting gives a and c, so the count goes from 1 to 2.
    EXPECT_EQ(ops->InvertSelection(), 0);
    EXPECT_EQ(a->State0(), 1);
    EXPECT_EQ(b->State0(), 0);
    EXPECT_EQ(c->State0(), 1);
    EXPECT_EQ(SharedSelectedCount(), 2);
    EXPECT_EQ(ops->SetSelected(a, 0), 0);
    EXPECT_EQ(ops->SetSelected(a, 0), 0);
    EXPECT_EQ(SharedSelectedCount(), 1);
    EXPECT_EQ(ops->SetSelected(nullptr, 1), 9);

    EXPECT_EQ(ops->SetPebbleMarks(0, 0), 0);
    // The second argument limits the marking to selected pebbles. Just c is selected here, so a
    // keeps its 0; the later call with 0 reaches a as well.
    EXPECT_EQ(ops->SetPebbleMarks(1, 1), 0);
    EXPECT_EQ(a->Mark(), 0);
    EXPECT_EQ(c->Mark(), 1);
    EXPECT_EQ(ops->SetPebbleMarks(2, 0), 0);
    EXPECT_EQ(a->Mark(), 2);

    // The film strips deselect through the installed procedure.
    ASSERT_NE(FilmstripServices().deselectPebbles, nullptr);
    EXPECT_EQ(FilmstripServices().deselectPebbles(), 0);
    EXPECT_EQ(c->State0(), 0);
    EXPECT_EQ(SharedSelectedCount(), 0);
}

TEST_F(PebbleSysOpsTest, SelectedPebblesGoIntoTheShowInReadingOrder)
{
    const struct {
        const char* what;
        bool withD;
        std::vector<std::string> want;
    } cases[] = {
        // B lies left of A and reaches A's middle: one row.
        {"one row, then C", false, {"B", "A", "C", ""}},
        // D's top is below A's middle (30): a row of its own.
        {"D starts its own row", true, {"B", "A", "D", "C", ""}},
    };
    // A pebble joins a row when its top is above the middle of the row's first pebble. A spans 10
    // to 50, middle 30: B with top 12 joins it and comes first for its left edge of 50, while D
    // with top 31 does not, although its left edge is 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the show and the container are emptied, because slides and pebbles from the case
        // before would change the order found.
        ASSERT_EQ(show->ResetToBlankSlides(), 0);
        show->MoveIndicator(0);
        CPebbleNet(container, 1, 1).DeleteAll();
        CImElement* a = PebbleAt("A", CiRect(10, 200, 50, 240));
        CImElement* b = PebbleAt("B", CiRect(12, 50, 52, 90));
        CImElement* cp = PebbleAt("C", CiRect(100, 20, 140, 60));
        CImElement* d = c.withD ? PebbleAt("D", CiRect(31, 0, 71, 40)) : nullptr;
        ASSERT_TRUE(a && b && cp);
        Select({a, b, cp});
        if (d)
            Select({d});
        // The unselected one stays out.
        ASSERT_NE(PebbleAt("E", CiRect(5, 300, 45, 340)), nullptr);
        ASSERT_NE(FilmstripServices().addSelectedToShow, nullptr);
        EXPECT_EQ(FilmstripServices().addSelectedToShow(), 0);
        // E has the highest top edge, 5, so it would come out among the first slides if the
        // selection were ignored.
        EXPECT_EQ(FirstSlides(c.want.size()), c.want);
        // The current blank slide was filled; the last inserted is current.
        EXPECT_EQ(show->CurrentIndex(), long(c.want.size()) - 2);
    }
}

TEST_F(PebbleSysOpsTest, AfterASortTheShowGetsTheSortedOrderBehindAPictureSlide)
{
    // The pebbles start from left to right in falling name order, so the first case cannot get its
    // result from the starting layout.
    CImElement* z = PebbleAt("zulu", CiRect(10, 10, 50, 50));
    CImElement* m = PebbleAt("mike", CiRect(10, 60, 50, 100));
    CImElement* a = PebbleAt("alpha", CiRect(10, 110, 50, 150));
    ASSERT_TRUE(z && m && a);
    (*show->Sequence())[0]->SetPicture(Picture("first.bmp", 20, 10), nullptr);
    Select({z, m, a});
    struct {
        unsigned char reverse;
        std::vector<std::string> want;
    } cases[] = {
        {0, {"first", "alpha", "mike", "zulu", ""}},
        {1, {"first", "zulu", "mike", "alpha", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reverse));
        // The indicator goes back to the picture slide before each insertion. That slide is not
        // blank, so it is kept and the new ones go in behind it, at 1 to 3.
        show->MoveIndicator(0);
        EXPECT_EQ(ops->Sort(kSortName, c.reverse), 0);
        // The sorted flag is checked before the insertion, since the order of the slides is
        // expected to follow the sort.
        EXPECT_TRUE(ops->Sorted());
        EXPECT_EQ(ops->AddSelectedToShow(), 0);
        EXPECT_EQ(FirstSlides(5), c.want);
        EXPECT_EQ(show->CurrentIndex(), 3);
        // Slides 1 to 3 go again before the next case.
        UndoAction(app->UndoData());
        // One undo takes out the three slides together, and the picture slide set before the
        // insertion stays.
        EXPECT_EQ(FirstSlides(2), (std::vector<std::string>{"first", ""}));
    }
    // The last case sorted in reverse; the direction shared through CSorting must not stay
    // reversed after it.
    EXPECT_FALSE(CSorting::SortDirection());
}

TEST_F(PebbleSysOpsTest, UndoingAFirstSortPutsThePebblesBackAndRedoSortsAgain)
{
    CImElement* z = PebbleAt("zulu", CiRect(200, 400, 240, 440));
    CImElement* a = PebbleAt("alpha", CiRect(300, 20, 340, 60));
    CImElement* other = PebbleAt("other", CiRect(5, 5, 45, 45));
    ASSERT_TRUE(z && a && other);
    Select({z, a});
    // These places are kept to compare with after the undo, which must give back exact rectangles
    // and not merely the old order.
    const CiRect zBefore = z->Location(), aBefore = a->Location();
    EXPECT_EQ(ops->Sort(kSortName, 0), 0);
    EXPECT_EQ(ops->SortKind(), kSortName);
    const CiRect zSorted = z->Location(), aSorted = a->Location();
    EXPECT_NE(zSorted, zBefore);
    EXPECT_LT(aSorted.left, zSorted.left);  // alpha first
    // The sorted pebbles lie above the unselected one.
    EXPECT_GT(a->Priority(), other->Priority());
    EXPECT_GT(z->Priority(), other->Priority());

    CUndoData& slot = app->UndoData();
    EXPECT_EQ(slot.type, CPebbleSysOps::kSortUndoType);
    // The selection is cleared first so that the undo has to bring it back itself; otherwise the
    // checks on the states below would prove nothing.
    ops->SelectAll(0);
    UndoAction(slot);
    EXPECT_EQ(z->Location(), zBefore);
    EXPECT_EQ(a->Location(), aBefore);
    // A kind of 0 means that no sort is in force, as before the first one.
    EXPECT_EQ(ops->SortKind(), 0);
    // The sorted selection is selected again, and counted.
    EXPECT_EQ(z->State0(), 1);
    EXPECT_EQ(a->State0(), 1);
    EXPECT_EQ(other->State0(), 0);
    EXPECT_EQ(SharedSelectedCount(), 2);
    // The flags change places: after an undo the same record can just be redone, and after the
    // redo just undone.
    EXPECT_EQ(slot.canUndo, 0);
    EXPECT_EQ(slot.canRedo, 1);

    RedoAction(slot);
    EXPECT_EQ(z->Location(), zSorted);
    EXPECT_EQ(a->Location(), aSorted);
    EXPECT_EQ(ops->SortKind(), kSortName);
    EXPECT_EQ(slot.canUndo, 1);

    // A second sort undone makes the first one again.
    EXPECT_EQ(ops->Sort(kSortName, 1), 0);
    EXPECT_LT(z->Location().left, a->Location().left);
    // The record of the second sort remembers the kind and direction of the first, so undoing it
    // gives back the sorted layout and not the places from before any sort.
    UndoAction(slot);
    EXPECT_EQ(z->Location(), zSorted);
    EXPECT_EQ(a->Location(), aSorted);
    EXPECT_EQ(ops->SortKind(), kSortName);
    EXPECT_FALSE(ops->Reversed());
}

TEST_F(PebbleSysOpsTest, WithNoneSelectedASortArrangesEveryVisiblePebble)
{
    CImElement* z = PebbleAt("zulu", CiRect(20, 20, 60, 60));
    CImElement* m = PebbleAt("mike", CiRect(300, 400, 340, 440));
    CImElement* a = PebbleAt("alpha", CiRect(500, 200, 540, 240));
    CImElement* hidden = PebbleAt("bravo", CiRect(100, 300, 140, 340));
    // In name order bravo would come between alpha and mike, so sorting the hidden pebble would
    // also disturb the places of the visible ones.
    ASSERT_TRUE(z && m && a && hidden);
    hidden->Hide(0);
    const CiRect zBefore = z->Location(), mBefore = m->Location(), aBefore = a->Location();
    const CiRect hiddenBefore = hidden->Location();
    ASSERT_EQ(SharedSelectedCount(), 0);

    EXPECT_EQ(ops->Sort(kSortName, 0), 0);
    // In name order, read row by row, and still none selected.
    auto before = [](const CImElement* x, const CImElement* y) {
        const CiRect p = x->Location(), q = y->Location();
        return p.top < q.top || (p.top == q.top && p.left < q.left);
    };
    EXPECT_TRUE(before(a, m));
    EXPECT_TRUE(before(m, z));
    EXPECT_NE(z->Location(), zBefore);
    EXPECT_EQ(hidden->Location(), hiddenBefore);
    // With no selection the sort works on the visible pebbles but must not leave them selected, or
    // the next sort would take them for the user's choice.
    for (CImElement* p : {z, m, a, hidden})
        EXPECT_EQ(p->State0(), 0) << p->Name();
    EXPECT_EQ(SharedSelectedCount(), 0);
    const CiRect zSorted = z->Location();

    // Undone, every pebble goes back; redone, all are sorted again.
    CUndoData& slot = app->UndoData();
    UndoAction(slot);
    EXPECT_EQ(z->Location(), zBefore);
    EXPECT_EQ(m->Location(), mBefore);
    EXPECT_EQ(a->Location(), aBefore);
    RedoAction(slot);
    EXPECT_EQ(z->Location(), zSorted);

    // Once some are selected, only those move.
    Select({m, z});
    const CiRect aAlone = a->Location();
    // Sorting in reverse puts zulu before mike. Alpha, not selected now, keeps the place that the
    // sort of all visible pebbles gave it.
    EXPECT_EQ(ops->Sort(kSortName, 1), 0);
    EXPECT_EQ(a->Location(), aAlone);
    EXPECT_TRUE(before(z, m));
}

TEST_F(PebbleSysOpsTest, DeletingIsUndoneRedoneAndStandsOnceAnotherChangeIsRecorded)
{
    CImElement* a = PebbleAt("a", CiRect(10, 10, 50, 50));
    CImElement* b = PebbleAt("b", CiRect(10, 60, 50, 100));
    CImElement* c = PebbleAt("c", CiRect(10, 110, 50, 150));
    ASSERT_TRUE(a && b && c);
    // An image element without a pebble record goes and comes back too; once
    // its deletion stands it is deleted like the others (no leak).
    auto* plain = new CImElement(CiRect(200, 200, 220, 220));
    // The container takes the element over here, so the test does not delete it itself.
    ASSERT_EQ(container->AddDescendent(plain, 1), 0);
    Select({a, c, plain});
    CUndoData& slot = app->UndoData();
    EXPECT_EQ(ops->DeleteSelected(), 0);
    // Four elements less the three selected leaves b.
    EXPECT_EQ(container->DescendentCount(), 1);
    EXPECT_EQ(container->Descendent(0), b);
    EXPECT_EQ(SharedSelectedCount(), 0);
    // The pebble is taken out of the container but still exists, held by the operations' list.
    // That is what lets the test read it here and lets the undo put it back.
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(slot.type, CPebbleSysOps::kDeleteUndoType);

    UndoAction(slot);
    EXPECT_EQ(container->DescendentCount(), 4);
    EXPECT_EQ(a->Parent(), container);
    EXPECT_EQ(plain->Parent(), container);
    EXPECT_EQ(SharedSelectedCount(), 3);
    EXPECT_EQ(slot.canUndo, 0);
    EXPECT_EQ(slot.canRedo, 1);
    // The list keeps its three entries after the undo, because a redo needs to know what to remove
    // again.
    EXPECT_EQ(ops->List()->Count(), 3u);

    RedoAction(slot);
    EXPECT_EQ(container->DescendentCount(), 1);
    EXPECT_EQ(SharedSelectedCount(), 0);
    EXPECT_EQ(slot.canUndo, 1);
    EXPECT_EQ(slot.canRedo, 0);

    // One more pebble, unselected, goes alone; then any other change frees
    // the removed pebbles for good (the sanitizers see them go once).
    EXPECT_EQ(ops->DeletePebble(b), 0);
    EXPECT_EQ(container->DescendentCount(), 0);
    EXPECT_EQ(ops->List()->Count(), 1u);
    UndoAction(slot);
    EXPECT_EQ(b->Parent(), container);
    // The redo takes b out of the container again, so that it is held by the list alone when the
    // next record replaces this one.
    RedoAction(slot);
    // Recording a change to the show takes over the shared slot. The release of the delete record
    // empties the list, after which the deletion cannot be undone.
    RecordSequenceUndo(show);
    EXPECT_EQ(ops->List()->Count(), 0u);
    EXPECT_EQ(ops->DeleteSelected(), 0);  // nothing selected, nothing recorded
    // An empty deletion must leave the record in the slot alone, here that of the show, or it
    // would cost the user an undo.
    EXPECT_NE(slot.type, CPebbleSysOps::kDeleteUndoType);
    EXPECT_EQ(ops->DeletePebble(nullptr), 9);
}

TEST_F(PebbleSysOpsTest, ARecallMovesOnlyThePebblesThatStoredTheSlot)
{
    CImElement* a = PebbleAt("a", CiRect(10, 10, 50, 50));
    CImElement* b = PebbleAt("b", CiRect(100, 300, 160, 380));
    ASSERT_TRUE(a && b);
    // The pebbles present now store their places under slot 2; the one added next has nothing
    // stored there.
    EXPECT_EQ(ops->StoreArrangement(2), 0);
    CImElement* late = PebbleAt("late", CiRect(200, 200, 240, 240));
    ASSERT_NE(late, nullptr);
    const CiRect lateAt = late->Location();
    const CiRect aAt = a->Location(), bAt = b->Location();
    Select({a, b});
    EXPECT_EQ(ops->Sort(kSortName, 0), 0);
    // The sort has to have moved a, or the recall below would pass without doing anything.
    ASSERT_NE(a->Location(), aAt);
    const CiRect aSorted = a->Location();

    EXPECT_EQ(ops->RecallArrangement(2), 0);
    EXPECT_EQ(a->Location(), aAt);
    EXPECT_EQ(b->Location(), bAt);
    EXPECT_EQ(late->Location(), lateAt);
    // The geometry from before the recall is what a restore gives back.
    GetPebbleInfo(a)->ApplyGeometry();
    EXPECT_EQ(a->Location(), aSorted);

    // A slot that was not stored is no error and moves nothing. After ClearArrangement slot 2
    // behaves the same way.
    EXPECT_EQ(ops->RecallArrangement(4), 0);  // never stored
    EXPECT_EQ(a->Location(), aSorted);
    EXPECT_EQ(ops->ClearArrangement(2), 0);
    EXPECT_EQ(ops->RecallArrangement(2), 0);
    EXPECT_EQ(a->Location(), aSorted);
}

TEST_F(PebbleSysOpsTest, GatheringPutsTheSelectedOnASpiralAroundTheirAverage)
{
    std::vector<CImElement*> pebbles;
    for (int i = 0; i < 6; ++i)
        pebbles.push_back(PebbleAt("p" + std::to_string(i), CiRect(20 + 50 * (i % 2), 20 + 100 * i,
                                                                   60 + 50 * (i % 2), 60 + 100 * i)));
    CImElement* loose = PebbleAt("loose", CiRect(300, 600, 340, 640));
    const CiRect looseAt = loose->Location();

    // Nothing selected: nothing moves (the message has no tablet here).
    std::vector<CiRect> before;
    for (CImElement* p : pebbles)
        before.push_back(p->Location());
    EXPECT_EQ(ops->GatherSpiral(1, 1), 0);
    // With an empty selection there is no average to gather around; the call still returns 0 and
    // must leave the places alone.
    for (size_t i = 0; i < pebbles.size(); ++i)
        EXPECT_EQ(pebbles[i]->Location(), before[i]);

    for (CImElement* p : pebbles)
        Select({p});
    C2iVector centre;
    CiRect average;
    ASSERT_EQ(ops->AverageBounds(centre, average, 1), 0);
    // The edges are averaged one by one: tops of 20 and 70 give 45, and lefts from 20 to 520 give
    // 270. The result is 40 x 40, a typical pebble, and not the 540 x 90 that encloses the six.
    EXPECT_EQ(average, CiRect(45, 270, 85, 310));
    EXPECT_EQ(centre, C2iVector(290, 65));
    EXPECT_EQ(ops->GatherSpiral(1, 0), 0);
    EXPECT_EQ(loose->Location(), looseAt);
    // s = 40: step 5.414..; each pebble 1.1 s further along the arc, which
    // on this first turn a chord of about 44 pixels.
    double lastRadius = -1;
    for (size_t i = 0; i < pebbles.size(); ++i) {
        const CiRect at = pebbles[i]->Location();
        // Half of the 40 pixel side is added to turn the corner into the pebble's centre, from
        // which the radius is measured.
        const double dx = (at.left + 20) - centre.x, dy = (at.top + 20) - centre.y;
        const double radius = std::sqrt(dx * dx + dy * dy);
        // The radius grows with each pebble, in the order of selection. The first already lies
        // about 44 pixels out, so the middle of the spiral stays empty.
        EXPECT_GT(radius, lastRadius);
        EXPECT_LT(radius, 80.0);
        lastRadius = radius;
        if (i == 0)
            continue;
        const CiRect before = pebbles[i - 1]->Location();
        // The pebbles are equal in size, so the distance between their corners is also that
        // between their centres. A gap of at least 40 keeps neighbours nearly clear of each other.
        const double gap = std::hypot(double(at.left - before.left), double(at.top - before.top));
        EXPECT_GE(gap, 40.0) << i;
        EXPECT_LE(gap, 48.0) << i;
    }
    // The first one (theta = 1.1 * 40 / step = 8.127) lies at radius step * theta.
    const double step = 40 * 0.85 * 0.1592356687898089;
    const double theta = 1.1 * 40 / step;
    // The radius is 5.414 * 8.127 = 44. The cosine is about -0.27, so the offset across is -11.87,
    // cut to -11, and the left edge is 290 - 11 - 20 = 259. Down, 42.37 is cut to 42, which gives
    // a top of 87.
    EXPECT_EQ(pebbles[0]->Location().left, long(std::trunc(std::cos(theta) * step * theta)) + centre.x - 20);
    EXPECT_EQ(pebbles[0]->Location().top, long(std::trunc(std::sin(theta) * step * theta)) + centre.y - 20);
    // The first selected lies on top of the gathered ones.
    for (size_t i = 1; i < pebbles.size(); ++i)
        EXPECT_GT(pebbles[0]->Priority(), pebbles[i]->Priority());
}

TEST_F(PebbleSysOpsTest, GatheredPebblesLieOnlyAsFarUnderEachOtherAsTheRingsAllow)
{
    const struct {
        int count;
        int width, height;  // every other pebble turned
        const char* why;
    } cases[] = {
        {2, 40, 40, "two: side by side on the arc"},
        {5, 53, 40, "five landscape and portrait, as a command line brings them"},
        {12, 40, 40, "twelve: the first ring closes"},
        {30, 60, 45, "thirty: three rings"},
    };
    for (const auto& c : cases) {
        std::vector<CImElement*> pebbles;
        for (int i = 0; i < c.count; ++i) {
            // Every second pebble has its sides swapped, so that the spacing is tried with
            // landscape and portrait pictures side by side.
            const int w = i % 2 ? c.height : c.width, h = i % 2 ? c.width : c.height;
            // All piled on one spot, as new pebbles of one group arrive.
            const int x = 300 + i % 3, y = 160 + i % 2;
            pebbles.push_back(PebbleAt("g" + std::to_string(i), CiRect(y, x, y + h, x + w)));
            ASSERT_NE(pebbles.back(), nullptr) << c.why;
        }
        ASSERT_EQ(ops->SelectAll(1), 0);
        ASSERT_EQ(ops->GatherSpiral(1, 0), 0) << c.why;
        std::vector<CiRect> at;
        for (CImElement* p : pebbles)
            at.push_back(p->Location());
        // Finds the pebble that the others hide most and holds its share against the common limit,
        // so one badly buried pebble fails the case even if the rest lie open.
        const WorstCover worst = MostCovered(at);
        EXPECT_LE(worst.share, kMostCovered) << c.why << ": " << worst.Describe();
        // SelectAll takes whatever is in the container, so pebbles left from this case would join
        // the next spiral and change its count.
        CPebbleNet(container, 1, 1).DeleteAll();
    }
}

TEST_F(PebbleSysOpsTest, OnePebbleGoesIntoTheShowAndSinksBelowTheOthers)
{
    CImElement* a = PebbleAt("a", CiRect(10, 10, 50, 50));
    CImElement* b = PebbleAt("b", CiRect(10, 60, 50, 100));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(ops->SetPebbleMarks(0, 0), 0);
    EXPECT_EQ(ops->ScanPriorities(), 0);
    const long lowest = ops->Lowest();
    // The lowest priority is not reported below 1, even if a pebble lies lower.
    EXPECT_EQ(lowest, std::max(1L, std::min(a->Priority(), b->Priority())));
    EXPECT_EQ(ops->InsertPebbleIntoShow(b, 1, 1), 0);
    EXPECT_EQ(SlideName(0), "b");
    EXPECT_EQ(b->Mark(), 1);
    // The inserted pebble goes one under the lowest found by the scan. If that was 1 it lands on
    // 0, while the reported lowest stays at 1.
    EXPECT_EQ(b->Priority(), lowest - 1);
    EXPECT_EQ(ops->Lowest(), std::max(lowest - 1, 1L));
    EXPECT_EQ(ops->InsertPebbleIntoShow(a, 0, 0), 0);
    // The first insertion filled the blank slide 0, so the second picture goes in behind it and
    // becomes current. With both flags 0 the pebble keeps its mark of 0.
    EXPECT_EQ(FirstSlides(3), (std::vector<std::string>{"b", "a", ""}));
    EXPECT_EQ(show->CurrentIndex(), 1);
    EXPECT_EQ(a->Mark(), 0);
    EXPECT_EQ(ops->InsertPebbleIntoShow(nullptr, 0, 0), 9);
}

TEST_F(PebbleSysOpsTest, BoundsOfTheSelectionAndTheDiagonalAnchor)
{
    CImElement* a = PebbleAt("a", CiRect(10, 20, 50, 60));
    CImElement* b = PebbleAt("b", CiRect(100, 200, 150, 260));
    ASSERT_TRUE(a && b);
    CiRect bounds;
    EXPECT_EQ(ops->SelectionBounds(bounds, 1, 0), 0);
    // An empty selection is not reported as an error, so a caller has to notice for itself that
    // the top lies below the bottom.
    EXPECT_GT(bounds.top, bounds.bottom);  // none selected: inside out
    // With these arguments the unselected pebbles count too, so the bounds run from a's top left
    // corner to b's bottom right one.
    EXPECT_EQ(ops->SelectionBounds(bounds, 0, 1), 0);
    EXPECT_EQ(bounds, CiRect(10, 20, 150, 260));
    Select({a, b});
    C2iVector at;
    EXPECT_EQ(ops->DiagonalAnchor(at), 0);
    // a = 150 + 260 = 410 on the line through (260, 150).
    EXPECT_EQ(at, C2iVector((410 + 260 - 150) / 2, (410 + 150 - 260) / 2));
}

TEST_F(PebbleSysOpsTest, BoundsOfPebblesBeyondAnEdgeOfTheContainerAreTheirsAlone)
{
    // The container is 640 by 360 at the origin.
    struct Case {
        const char* where;
        CiRect a;
        CiRect b;
        CiRect bounds;
    } cases[] = {
        {"left", CiRect(10, -300, 40, -260), CiRect(50, -250, 80, -210), CiRect(10, -300, 80, -210)},
        {"above", CiRect(-120, 10, -90, 50), CiRect(-80, 60, -50, 100), CiRect(-120, 10, -50, 100)},
        {"right", CiRect(10, 700, 40, 740), CiRect(50, 750, 80, 790), CiRect(10, 700, 80, 790)},
        {"below", CiRect(400, 10, 430, 50), CiRect(440, 60, 470, 100), CiRect(400, 10, 470, 100)},
    };
    // The bounds must start from the pebbles themselves. If zero or the container's own edges took
    // part, the pebbles on the left would get a right edge of at least 0 in place of -210.
    for (const auto& c : cases) {
        CImElement* a = PebbleAt(std::string("a-") + c.where, c.a);
        CImElement* b = PebbleAt(std::string("b-") + c.where, c.b);
        ASSERT_TRUE(a && b) << c.where;
        Select({a, b});
        CiRect bounds;
        EXPECT_EQ(ops->SelectionBounds(bounds, 1, 0), 0);
        EXPECT_EQ(bounds, c.bounds) << c.where;
        EXPECT_EQ(ops->SelectionBounds(bounds, 0, 1), 0);
        EXPECT_EQ(bounds, c.bounds) << c.where;
        // The second call of each case takes in unselected pebbles as well, so those of an earlier
        // case would widen the bounds.
        CPebbleNet(container, 1, 1).DeleteAll();
    }
}

TEST_F(PebbleSysOpsTest, AnUndoRecordOfAGoneObjectIsDroppedWithIt)
{
    CImElement* a = PebbleAt("a", CiRect(10, 10, 50, 50));
    ASSERT_NE(a, nullptr);
    Select({a});
    // Leaves a delete record in the slot whose procedures belong to the operations object
    // destroyed next.
    EXPECT_EQ(ops->DeleteSelected(), 0);
    SetPebbleSysOps(nullptr);
    ops.reset();
    CUndoData& slot = app->UndoData();
    // The slot belongs to the application and outlives the object, so its procedures must be
    // cleared with it; otherwise the next undo or record would call into an object that is gone.
    EXPECT_EQ(slot.undo, nullptr);
    EXPECT_EQ(slot.release, nullptr);
    EXPECT_EQ(FilmstripServices().addSelectedToShow, nullptr);
    // Undoing with an empty slot must do nothing, and recording the next change must find nothing
    // to release.
    UndoAction(slot);
    RecordSequenceUndo(show);
}

}  // namespace
}  // namespace orvane::test
