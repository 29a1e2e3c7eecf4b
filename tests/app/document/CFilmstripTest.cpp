/*
 * Tests the strip that shows a show's slides: its cell layout, the file kinds and file facts, and
 * inserting, marking, scrolling, deleting and restoring slides. The strip tests share one show,
 * which has a table of slide pointers and a second table for undo, while the undo record itself
 * sits on the application object. An edit changes the first table and may leave a record, on which
 * UndoAction and RedoAction then work. The highlighted slide is static state of the strip class,
 * so it has to be forgotten when its slide goes.
 */
#include "DocumentTestSupport.h"

#include "document/CFilmstrip.h"
#include "document/FileKinds.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>

#include <foundation/UlvraErrors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The cell count is the width less 340, divided by 96 with the remainder dropped, and one less if
// that is even. The 340 is the 170 kept free on each side.
TEST(FilmstripGeometry, AnOddNumberOfCells96Apart)
{
    // Each strip width is 96 per cell plus 316: 7 cells give 672 + 316 = 988, 3 cells give 288 +
    // 316 = 604. At 800 the division 460 / 96 yields 4, which drops to 3. At 436 there is room for
    // exactly one cell.
    const struct {
        long width, cells, stripWidth;
    } cases[] = {
        {1024, 7, 988},  // (1024 - 340) / 96 = 7
        {800, 3, 604},   // 4, made odd
        {1280, 9, 1180},
        {436, 1, 412},
    };
    for (const auto& c : cases) {
        long cells = 0, pitch = 0, left = 0, right = 0, width = 0;
        ComputeFilmstripCells(c.width, &cells, &pitch, &left, &right, &width);
        EXPECT_EQ(cells, c.cells) << c.width;
        EXPECT_EQ(width, c.stripWidth) << c.width;
        EXPECT_EQ(pitch, 96);
        EXPECT_EQ(left, 170);
        EXPECT_EQ(right, 170);
    }
}

TEST(FileKinds, ExtensionsOfExactlyFourCharactersInAnyCase)
{
    // The four characters include the dot, so .jpeg is too long with five. Only the end of the
    // whole path counts: .avi before .bak or in a folder name is ignored. An empty path matches no
    // kind and is no error.
    const struct {
        const char* path;
        bool movie, page, sequence, standAlone;
    } cases[] = {
        {"/a/clip.avi", true, false, false, false},   {"/a/CLIP.AVI", true, false, false, false},
        {"/a/clip.avi.bak", false, false, false, false}, {"/a/text.shp", false, true, false, false},
        {"/a/trip.shw", false, false, true, false},   {"/a/trip.SAS", false, false, false, true},
        {"/a.avi/clip", false, false, false, false},  {"/a/photo.jpeg", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        const CFileSp spec(c.path);
        EXPECT_EQ(IsMovieFile(spec), c.movie) << c.path;
        EXPECT_EQ(IsShowPageFile(spec), c.page) << c.path;
        EXPECT_EQ(IsShowSequenceFile(spec), c.sequence) << c.path;
        EXPECT_EQ(IsStandAloneShowFile(spec), c.standAlone) << c.path;
    }
    // The link variants take null and answer false, so a slide without a link can be asked
    // directly.
    EXPECT_FALSE(IsMovieLink(nullptr));
    EXPECT_FALSE(IsShowPageLink(nullptr));
}

TEST(FileKinds, FactsComeFromTheFileSystemAndZeroForAMissingFile)
{
    TempDir dir;
    const std::string small = dir.File("small.bmp"), large = dir.File("large.avi");
    WriteBytes(small, std::vector<unsigned char>(123, 7));
    // 4 GiB and 10 bytes, sparse: the low word is 10.
    {
        std::ofstream out(large, std::ios::binary);
        // One byte written at offset 4294967305 ends the file at 4294967306 bytes, which splits
        // into 1 in the high word and 10 in the low.
        out.seekp(std::streamoff(4294967296LL + 9));
        out.put(0);
    }
    // utimensat takes the access time first and the write time second. Both are set alike here,
    // and the checks below use the write time.
    const struct timespec older[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
    const struct timespec newer[2] = {{1700000000, 0}, {1700000000, 0}};  // 2023
    ASSERT_EQ(utimensat(AT_FDCWD, small.c_str(), older, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, large.c_str(), newer, 0), 0);

    EXPECT_EQ(FileSizeLow(CFileSp(small.c_str())), 123u);
    EXPECT_EQ(FileSizeLow(CFileSp(large.c_str())), 10u);
    sFileFacts facts;
    ASSERT_EQ(FileFacts(CFileSp(large.c_str()), facts), 0);
    EXPECT_EQ(facts.sizeHigh, 1u);
    EXPECT_EQ(facts.sizeLow, 10u);
    // The last write of 2023 as a file time: seconds since 1601.
    const uint64_t ticks = uint64_t(facts.writeHigh) << 32 | facts.writeLow;
    // File times count units of 100 nanoseconds, 10,000,000 to the second. 11644473600 seconds lie
    // between the starts of 1601 and 1970.
    EXPECT_EQ(ticks / 10000000ull, 1700000000ull + 11644473600ull);
    // Later is smaller: seconds back to 1904, in 32 bits.
    const int32_t early = FileDateSeconds(CFileSp(small.c_str()));
    const int32_t late = FileDateSeconds(CFileSp(large.c_str()));
    EXPECT_LT(late, early);
    // Both terms are cut to 32 bits before the subtraction, so it wraps: 9561628800 - 12644473600
    // = -3082844800, and adding 2^32 gives 1212122496. The file of 2023 comes to 512122496 in the
    // same way, hence the smaller value.
    EXPECT_EQ(early, int32_t(uint32_t(9561628800ull) - uint32_t(1000000000ull + 11644473600ull)));

    const CFileSp missing(dir.File("gone.bmp").c_str());
    EXPECT_EQ(FileSizeLow(missing), 0u);
    EXPECT_EQ(FileDateSeconds(missing), 0);
    // A missing file still returns 0. The struct held the large file's values until now, so the
    // zeros show that FileFacts clears it, and a caller has to recognise a missing file by them.
    ASSERT_EQ(FileFacts(missing, facts), 0);
    EXPECT_EQ(facts.writeLow | facts.writeHigh | facts.sizeLow | facts.sizeHigh | facts.creationLow, 0u);
}

// Gives each test a show and one picture link. Slides are reached by index, and an index has to be
// looked up again after an insert or a delete.
class Filmstrip : public ShowTest {
protected:
    void SetUp() override
    {
        ShowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would run on a show that was not fully set up.
        if (HasFatalFailure())
            return;
        const fs::path path = dir.Path() / "p.bmp";
        WritePicture(path, 20, 10);
        picture = LinkTo(path);
        ASSERT_NE(picture, nullptr);
    }
    void TearDown() override
    {
        // Comes before the base teardown because a big strip uses the tables of the show. It also
        // runs when a test has set no strip or deleted it already, so a repeated call must do no
        // harm.
        DeleteFilmstrip();
        ShowTest::TearDown();
    }
    // Asked of the show at each call and not kept, so the result is the table the show holds now,
    // also after an undo or a reset.
    CSequence& Sequence() { return *show->Sequence(); }
    // The sequence as letters: P for a picture, . for a blank slide.
    std::string Shape()
    {
        std::string s;
        for (unsigned long i = 0; i < Sequence().Count(); ++i)
            s += Slide(i)->IsBlank() ? '.' : 'P';
        return s;
    }
    // The first n slides made pictures (marked true) or left blank.
    void Pictures(const std::vector<bool>& marks)
    {
        // A false mark leaves its slide as it is and does not clear it, so the pattern holds only
        // for slides that were blank before. There must be at least as many slides as marks.
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i])
                Slide(i)->SetPicture(picture, nullptr);
    }
    // The record belongs to the application and not to the show, which is why resetting a show has
    // to drop it as a separate step.
    CUndoData& Undo() { return CZavideza::Appl()->UndoData(); }

    // One link serves all slides that Pictures fills, so deleting one of them must leave it usable
    // for the others.
    CImLink* picture = nullptr;
};

TEST_F(Filmstrip, QueriesCountPictureSlidesAndMarks)
{
    EXPECT_EQ(Sequence().Count(), CNanoFilmstrip::kInitialSlides);
    EXPECT_EQ(show->SlideCount(), 0u);
    EXPECT_EQ(show->LastSlideIndex(), -1);
    EXPECT_EQ(show->FirstSelectedIndex(), -1);
    // Pictures at 1 and 3 make a count of 2 but a last index of 3: blank slides take up a place
    // without being counted.
    Pictures({false, true, false, true});
    EXPECT_EQ(show->SlideCount(), 2u);
    EXPECT_EQ(show->LastSlideIndex(), 3);
    // Slide 5 is blank and is found all the same. Slide 2, marked current below, then wins because
    // it comes earlier, so both states count as selected.
    Slide(5)->state = CSeqElement::kSelected;
    EXPECT_EQ(show->FirstSelectedIndex(), 5);
    Slide(2)->state = CSeqElement::kCurrent;
    EXPECT_EQ(show->FirstSelectedIndex(), 2);
    // A strip without cells: the window shows from 0, cells at 0 onwards.
    EXPECT_EQ(show->CellSlideIndex(nullptr), 0);
    EXPECT_EQ(show->MaxScroll(), long(CNanoFilmstrip::kInitialSlides));

    // An empty sequence.
    for (unsigned long i = 0; i < Sequence().Count(); ++i)
        CFilmstrip::DeleteSlide(Slide(i));
    // The table holds plain pointers, so the slides are deleted first; once it is emptied nothing
    // here would name them.
    Sequence().RemoveAll();
    EXPECT_EQ(show->SlideCount(), 0u);
    EXPECT_EQ(show->LastSlideIndex(), -1);
    EXPECT_EQ(show->FirstSelectedIndex(), -1);
    EXPECT_EQ(show->MaxScroll(), 0);
}

TEST_F(Filmstrip, BlankSlidesGoInAtTheStartAndANewShowHas32)
{
    // Both flags are cleared so that the checks below see what the inserts do: refreshPending is
    // set, modified is left alone. The reset further down does set modified.
    show->modified = false;
    show->refreshPending = false;
    Pictures({true});
    ASSERT_EQ(show->InsertBlankSlides(3), 0);
    EXPECT_EQ(Shape().substr(0, 5), "...P.");
    EXPECT_TRUE(show->refreshPending);
    EXPECT_FALSE(show->modified);

    // Inserted where asked, appended for -1 or past the end.
    const struct {
        long index;
        unsigned long at;
    } cases[] = {{0, 0}, {2, 2}, {-1, 63}, {1000, 64}};
    // A null first argument makes a blank slide. The inserts pile up from case to case, which
    // gives 3 + 4 = 7 extra slides at the end.
    for (const auto& c : cases) {
        ASSERT_EQ(show->InsertSlide(nullptr, c.index), 0);
        EXPECT_TRUE(Slide(c.at)->IsBlank()) << c.index;
    }
    EXPECT_EQ(Sequence().Count(), CNanoFilmstrip::kInitialSlides + 7);
    EXPECT_FALSE(show->modified);

    Slide(0)->state = CSeqElement::kCurrent;
    // Makes slide 0 the highlighted one, so that the reset has a static pointer to forget. If it
    // were kept, it would name a deleted slide.
    show->SetCurrentSlide(0);
    ASSERT_EQ(show->ResetToBlankSlides(), 0);
    EXPECT_EQ(Sequence().Count(), CFilmstrip::kResetSlides);
    EXPECT_EQ(show->SlideCount(), 0u);
    EXPECT_TRUE(show->modified);
    EXPECT_EQ(CFilmstrip::HighlightedSlide(), nullptr);
}

TEST_F(Filmstrip, TheCurrentSlideMarkMovesAndKeepsTheUsersSelection)
{
    Pictures({true, true, true});
    // Marking a slide as current overwrites its state, so the strip remembers beside the slide
    // whether it was selected before.
    show->SetCurrentSlide(1);
    EXPECT_EQ(CFilmstrip::HighlightedSlide(), Slide(1));
    EXPECT_FALSE(CFilmstrip::HighlightWasSelected());
    EXPECT_EQ(Slide(1)->state, CSeqElement::kCurrent);
    // Moving on makes it plain again.
    show->SetCurrentSlide(2);
    EXPECT_EQ(Slide(1)->state, CSeqElement::kPlain);
    EXPECT_EQ(Slide(2)->state, CSeqElement::kCurrent);
    // A slide the user had selected stays selected when the mark leaves.
    Slide(0)->state = CSeqElement::kSelected;
    show->SetCurrentSlide(0);
    EXPECT_TRUE(CFilmstrip::HighlightWasSelected());
    EXPECT_EQ(Slide(2)->state, CSeqElement::kPlain);
    // With -1 no other slide takes the mark. Slide 0 does not turn plain, since it was selected
    // before, and it stays the highlighted slide until ClearSelection forgets it.
    show->SetCurrentSlide(-1);
    EXPECT_NE(Slide(0)->state, CSeqElement::kPlain);
    EXPECT_EQ(CFilmstrip::HighlightedSlide(), Slide(0));

    show->ClearSelection(true);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(Slide(i)->state, CSeqElement::kPlain) << i;
    EXPECT_EQ(CFilmstrip::HighlightedSlide(), nullptr);
}

TEST_F(Filmstrip, ScrollingStaysWithinTheSequence)
{
    const struct {
        const char* what;
        // A pointer to member lets one loop run all three operations. 3 - 10 is held at 0, while
        // 60 + 1 and 100 are held at 60, the furthest start in this sequence.
        long (CFilmstrip::*op)(long);
        long from, by, to;
    } cases[] = {
        {"left past the start", &CFilmstrip::ScrollLeft, 3, 10, 0},
        {"left", &CFilmstrip::ScrollLeft, 10, 4, 6},
        {"right", &CFilmstrip::ScrollRight, 0, 5, 5},
        {"right at the end", &CFilmstrip::ScrollRight, 60, 1, 60},
        {"to beyond the end", &CFilmstrip::ScrollTo, 0, 100, 60},
        {"to before the start", &CFilmstrip::ScrollTo, 5, -3, 0},
    };
    for (const auto& c : cases) {
        show->ScrollTo(c.from);
        // The start is set with ScrollTo, which is itself under test. If it were held at another
        // value, the result of the move would prove nothing.
        ASSERT_EQ(show->WindowStart(), c.from) << c.what;
        (show->*c.op)(c.by);
        EXPECT_EQ(show->WindowStart(), c.to) << c.what;
    }
}

TEST_F(Filmstrip, DeletedSlidesComeBackWithUndoAndGoWithTheRecord)
{
    Pictures({true, true, true, true});
    // Pointers are kept because the indexes shift with the deletion, and the test has to tell
    // which slide comes back.
    CSeqElement* a = Slide(0);
    CSeqElement* b = Slide(1);
    CSeqElement* c = Slide(2);
    Slide(1)->state = CSeqElement::kSelected;
    Slide(3)->state = CSeqElement::kSelected;
    ASSERT_EQ(show->DeleteSelectedSlides(), 0);
    EXPECT_EQ(Sequence().Count(), CNanoFilmstrip::kInitialSlides - 2);
    EXPECT_EQ(Slide(0), a);
    EXPECT_EQ(Slide(1), c);
    EXPECT_EQ(show->LastSlideIndex(), 1);
    // The removed slide stays alive while undo holds it. Its selection is dropped at once, so it
    // returns as a plain slide.
    EXPECT_EQ(b->undoHeld, 1);
    EXPECT_EQ(b->state, CSeqElement::kPlain);
    EXPECT_EQ(Undo().type, 0);
    EXPECT_TRUE(Undo().canUndo);

    // Undo puts the order back, redo takes it away again.
    UndoAction(Undo());
    EXPECT_EQ(Sequence().Count(), CNanoFilmstrip::kInitialSlides);
    EXPECT_EQ(Slide(1), b);
    EXPECT_FALSE(Undo().canUndo);
    EXPECT_TRUE(Undo().canRedo);
    EXPECT_TRUE(show->modified);
    RedoAction(Undo());
    EXPECT_EQ(Slide(1), c);
    EXPECT_TRUE(Undo().canUndo);

    // Dropping the record frees the slides only it held; the sanitizer
    // sees any slide freed twice or left behind.
    DropUndoAction(Undo(), 24);
    // The two deleted slides are gone from here on, so b must not be read again. c lives on
    // because the sequence still holds it.
    EXPECT_EQ(show->UndoCopy()->Count(), 0u);
    EXPECT_EQ(Slide(1), c);

    // A new show takes the undo of the old one's deletion with it: an undo
    // afterwards has nothing to put back.
    Slide(0)->state = CSeqElement::kSelected;
    ASSERT_EQ(show->DeleteSelectedSlides(), 0);
    ASSERT_NE(Undo().undo, nullptr);
    ASSERT_EQ(show->ResetToBlankSlides(), 0);
    EXPECT_EQ(Undo().undo, nullptr);
    // Without a record this must do nothing; acting on the old one would bring slides of the
    // former show into the new one.
    UndoAction(Undo());
    EXPECT_EQ(show->Sequence()->Count(), CFilmstrip::kResetSlides);
    EXPECT_EQ(show->UndoCopy()->Count(), 0u);
}

TEST_F(Filmstrip, DeletingEveryPictureLeavesTheWindowAtTheStart)
{
    Pictures({true, true});
    // One slide is selected and the other current, and both go: the deletion takes the current
    // slide too.
    Slide(0)->state = CSeqElement::kSelected;
    Slide(1)->state = CSeqElement::kCurrent;
    // Moves the window off 0, so that finding it at 0 afterwards is an effect of the deletion.
    show->ScrollTo(1);
    ASSERT_EQ(show->DeleteSelectedSlides(), 0);
    EXPECT_EQ(show->LastSlideIndex(), -1);
    EXPECT_EQ(show->WindowStart(), 0);
    EXPECT_EQ(show->CurrentIndex(), 0);
}

TEST_F(Filmstrip, TheOrderSavedForUndoIsTheSequenceAsItWas)
{
    Pictures({true, true});
    // Has to come before the reorder, because it copies the order as it is at this moment.
    RecordSequenceUndo(show);
    EXPECT_EQ(Undo().type, 29);
    ASSERT_EQ(show->UndoCopy()->Count(), Sequence().Count());
    // A reorder: the first two change places.
    CSeqElement* first = Slide(0);
    Sequence()[0] = Sequence()[1];
    Sequence()[1] = first;
    UndoAction(Undo());
    EXPECT_EQ(Slide(0), first);
    RedoAction(Undo());
    EXPECT_EQ(Slide(1), first);
    // A new show while an undo copy is kept: no slide is left to it.
    show->ClearSequence();
    EXPECT_EQ(show->UndoCopy()->Count(), 0u);
    EXPECT_EQ(Sequence().Count(), CFilmstrip::kResetSlides);
    EXPECT_EQ(Undo().undo, nullptr);
}

TEST_F(Filmstrip, TheBigStripSharesTheTablesAndFollowsAnUndo)
{
    // Built on the show's own two tables, so it has no slides of its own. SetFilmstrip makes it
    // the strip that DeleteFilmstrip later removes.
    auto* big = new CFilmstrip(nullptr, nullptr, show->Sequence(), show->UndoCopy());
    ASSERT_TRUE(big->IsValid());
    SetFilmstrip(big);
    Pictures({true, true});
    Slide(0)->state = CSeqElement::kSelected;
    ASSERT_EQ(show->DeleteSelectedSlides(), 0);
    EXPECT_EQ(big->Sequence(), show->Sequence());
    // Delete and undo go through the show alone. The big strip must still point to the same tables
    // afterwards, or it would go on showing an order that no longer holds.
    UndoAction(Undo());
    EXPECT_EQ(big->Sequence(), show->Sequence());
    EXPECT_EQ(big->UndoCopy(), show->UndoCopy());
    EXPECT_EQ(big->SlideCount(), 2u);
    DeleteFilmstrip();
    EXPECT_EQ(GetFilmstrip(), nullptr);
}

TEST_F(Filmstrip, TheStripsMoveBetweenRoomsAndKeepTheirVisibility)
{
    CElement desk;
    auto* sortRoom = new CElement();
    auto* editRoom = new CElement();
    auto* strips = new CElement();
    ASSERT_EQ(desk.AddDescendent(sortRoom, 1), 0);
    ASSERT_EQ(desk.AddDescendent(editRoom, 1), 0);
    ASSERT_EQ(sortRoom->AddDescendent(strips, 1), 0);
    show->SetStripsElement(strips);

    ASSERT_EQ(show->MoveToRoom(editRoom), 0);
    EXPECT_EQ(strips->Parent(), editRoom);
    EXPECT_TRUE(strips->Shown());
    // The strips were added with priority 1; the move gives them 8192 in the new room.
    EXPECT_EQ(strips->Priority(), 8192);
    EXPECT_FALSE(strips->IsDescendentOf(sortRoom));
    // Hidden, it stays hidden in the next room.
    ASSERT_EQ(show->HideAnimated(false, true), 0);
    EXPECT_FALSE(strips->Shown());
    ASSERT_EQ(show->MoveToRoom(sortRoom), 0);
    EXPECT_EQ(strips->Parent(), sortRoom);
    EXPECT_FALSE(strips->Shown());
    EXPECT_EQ(show->MoveToRoom(sortRoom), 0);  // already there
    EXPECT_EQ(strips->Parent(), sortRoom);
    ASSERT_EQ(show->ShowAnimated(false, false), 0);
    EXPECT_TRUE(strips->Shown());
    // desk is destroyed at the end of this test, before TearDown runs, so the show must let go of
    // the element first.
    show->SetStripsElement(nullptr);
}

TEST_F(Filmstrip, AnArrowLightsUpOnlyWhileActiveAndUnderThePointer)
{
    // The rectangle is given as top, left, bottom, right: 30 - 10 is the height of 20 and 60 - 20
    // the width of 40. The last point inside is therefore (39, 19).
    CImElement arrow(CiRect(10, 20, 30, 60));
    // Local coordinates: 40 wide, 20 high; the right and bottom edges are
    // outside.
    const bool front = app->CanActivate(0);
    const struct {
        C2iVector pointer;
        bool active;
        float opacity;
    } cases[] = {
        {C2iVector(0, 0), true, front ? 0.6f : 0.3f},
        {C2iVector(39, 19), true, front ? 0.6f : 0.3f},
        {C2iVector(40, 5), true, 0.3f},
        {C2iVector(5, 20), true, 0.3f},
        {C2iVector(-1, 5), true, 0.3f},
        {C2iVector(5, 5), false, 0.3f},
    };
    for (const auto& c : cases) {
        SetArrowOpacity(&arrow, c.pointer, c.active);
        EXPECT_FLOAT_EQ(arrow.ImOpacity(), c.opacity) << c.pointer.x << "," << c.pointer.y;
    }
    EXPECT_TRUE(front) << "the test application is the front process";
}

}  // namespace
}  // namespace orvane::test
