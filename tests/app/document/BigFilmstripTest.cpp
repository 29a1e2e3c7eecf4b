// The big film strip on the program's main canvas (1024 wide), beside the
// small strip, built from resources as a room's file would hold them.
#include "ShowOnCanvasSupport.h"

#include "KeptAsFound.h"

#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "document/CSeqElement.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/OpenDialogState.h"

#include <links/CImLink.h>

#include <elements/CElDragRecord.h>
#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CPlatformData.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Input.h>
#include <win32/Win32Kernel.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// One statement a line, as the resource files have them.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Nesting comes from passing finished elements as the last argument. That text must be empty or
// end in a newline, since the closing brace follows it directly.
std::string Element(const std::string& name, const std::string& kind, const std::string& rect,
                    const std::string& more = "")
{
    return Lines({"element \"" + name + "\" {", "kind " + kind, "rect " + rect}) + more + "}\n";
}

// The one text entry, number 0, starts empty, so whatever a test reads there later was written by
// the strip.
std::string Text(const std::string& name, const std::string& rect)
{
    return Element(name, "text", rect, Lines({"texts {", "0 \"\"", "}"}));
}

// A cell: its thumbnail 88 x 66 at (4, 4), the frame number under it, the
// badges, the time panel and the drop marker at its right edge.
std::string Cell(const char* name, long left)
{
    // The size is fixed at 96 x 100 and only the place varies: a left of 67 gives the rect 67 10
    // 163 110.
    const std::string rect = std::to_string(left) + " 10 " + std::to_string(left + 96) + " 110";
    // The two badges start hidden but the drop marker does not, so a marker found hidden later was
    // hidden by the strip.
    return Element(name, "image", rect,
                   Element("thumb container", "element", "4 4 92 70") + Text("frame number", "4 72 40 90") +
                       Element("movie", "image", "60 72 74 86", "hidden\n") +
                       Element("sound", "image", "76 72 90 86", "hidden\n") +
                       Element("time panel", "element", "40 88 92 100", Text("time panel text", "0 0 52 12")) +
                       Element("huge glue", "image", "92 0 96 100"));
}

// Gives two top-level elements: the centre frame, a cell standing alone, and the band that holds
// the container. The container lists only its two end cells. With the left one at 67 and seven
// centre cells of 96 after it, the last cell belongs at 67 + 8 x 96 = 835, which is also the right
// frame's -7 moved by 842.
std::string StripResources()
{
    // The left box ends at 66, one pixel before the first cell.
    const std::string leftBox = Element("min left arrow", "element", "0 0 66 120",
                                        Text("left arrow", "4 40 40 60") +
                                            Element("reset button", "image", "4 70 30 90") +
                                            Element("huge left glue", "image", "62 0 66 120"));
    // The right box begins at 940, past the last cell's edge at 835 + 96 = 931, and ends at 1012,
    // the full width of the container.
    const std::string rightBox = Element("min right arrow", "element", "940 0 1012 120",
                                         Text("right arrow", "4 40 40 60") +
                                             Element("projector", "image", "4 70 30 90"));
    // The right frame is moved into place by 7 x 96 + 170 = 842.
    const std::string box = Element("filmstrip container", "element", "6 0 1018 120",
                                    "lazy\n" + leftBox + Cell("left frame", 67) + Cell("right frame", -7) + rightBox +
                                        Element("drag element", "image", "0 14 88 80", "hidden\n"));
    return "orvane-resources 1\n" + Cell("center frame", 0) + Element("filmstrips", "element", "0 300 1024 520", box);
}

// Tallies the strip's calls to the stub services and keeps the last position given to the edit
// menu. The one instance is global, so SetUp has to zero it for each test.
struct Calls {
    int closeMenus = 0, deselect = 0, sizer = 0, addToShow = 0, previews = 0;
    long menuX = 0, menuBottom = 0;
};
Calls gCalls;

// Puts a nine-cell big strip beside the small one, both on the same document's slides. What the
// strip asks of the rest of the program goes to stubs that count in gCalls. Tests call its methods
// directly; where a method runs its own loop until the mouse button is up, they first store a
// function in step, and OnInput runs it from inside that loop to move the pointer or let the
// button go.
class BigFilmstrip : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        if (HasFatalFailure())
            return;
        gCalls = Calls();
        CFilmstripServices& services = FilmstripServices();
        // Starting from a fresh table drops any service wired earlier, so just the stubs below are
        // in place.
        services = CFilmstripServices();
        services.closeMainMenus = [] { ++gCalls.closeMenus; };
        // The comma counts the call and then returns 0, the result for success.
        services.deselectPebbles = []() -> long { return ++gCalls.deselect, 0; };
        services.hidePebbleSizer = [] { ++gCalls.sizer; };
        services.addSelectedToShow = []() -> long { return ++gCalls.addToShow, 0; };
        services.refreshEditRoomPreviews = [](bool) -> long { return ++gCalls.previews, 0; };
        services.openEditMenu = [](long x, long bottom) -> long {
            gCalls.menuX = x;
            gCalls.menuBottom = bottom;
            return 0;
        };

        const std::string text = StripResources();
        const std::string path = resDir.File("strips.dat");
        WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        env = std::make_unique<CResourceEnv>(SpecOf(path));
        ASSERT_TRUE(env->IsValid());
        CElement* strips = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(strips, env.get(), "filmstrips"), 0);
        ASSERT_EQ(MainRoot()->AddDescendent(strips, 100), 0);
        // The small strip beside it, as its own tests make it.
        AddSmallStrip(strips, CiRect(130, 0, 230, 1000));
        // A fatal failure inside AddSmallStrip ends that function alone, so it has to be looked
        // for here.
        if (HasFatalFailure())
            return;
        // The big strip is given the document's own sequence and undo copy, not copies of its own,
        // so a change to the slides concerns both strips.
        ASSERT_EQ(CreateFilmstrip(nullptr, show->Sequence(), show->UndoCopy()), 0);
        big = GetFilmstrip();
        ASSERT_NE(big, nullptr);
        picture = dir.Path() / "p.bmp";
        WritePicture(picture, 20, 10);
        link = LinkTo(picture);
        ASSERT_NE(link, nullptr);
        // Clears keys, buttons and events left from before, since several tests depend on which
        // modifier is down.
        Win32ResetInput();
    }
    void TearDown() override
    {
        // Tests change the open dialog and the current room, which are both shared state, so they
        // are put back here.
        SetOpenDialogState(kNoDialogOpen);
        SetCurrentRoomIndex(kInRoomIndex);
        // The big strip was built on the document's sequence and on elements below the strips, so
        // it goes before either of them.
        DeleteFilmstrip();
        // The strips go before the environment they were made from.
        DestroyNanoFilmstrip();
        env.reset();
        ShowOnCanvas::TearDown();
    }
    void OnInput() override
    {
        // An empty step is normal: it is filled only while a press or a held button is being
        // played.
        if (step)
            step();
    }
    CSequence& Seq() { return *show->Sequence(); }
    CSeqElement* Slide(unsigned long i) { return Seq()[i]; }
    // The first n slides hold a picture, the others none.
    void Pictures(unsigned long n)
    {
        // All picture slides share one link, so they look alike and can be told apart only by
        // address, which is how Order knows them. The slides are changed directly here, so the
        // cells are built again at the end.
        for (unsigned long i = 0; i < Seq().Count(); ++i)
            if (i < n)
                Slide(i)->SetPicture(link, nullptr);
            else
                Slide(i)->ClearPicture();
        ASSERT_EQ(show->BuildCells(), 0);
    }
    // Letters for the picture slides in their first order, '.' for blanks.
    std::string Order()
    {
        std::string s;
        for (unsigned long i = 0; i < Seq().Count(); ++i) {
            // The letters are tied to slide addresses, so a letter travels with its slide. A slide
            // made after Name was called has no letter and shows as '.', just like a blank.
            auto it = names.find(Slide(i));
            s += it == names.end() ? '.' : it->second;
        }
        return s;
    }
    // Call this before the move under test. Four slides become ABCD in their present order, and
    // addresses from an earlier round are forgotten.
    void Name(unsigned long n)
    {
        names.clear();
        for (unsigned long i = 0; i < n; ++i)
            names[Slide(i)] = char('A' + i);
    }
    // A cell keeps its thumbnail in user data slot 2 and its frame number text in slot 3; this
    // cast and the one in Number depend on that.
    CElement* Thumb(unsigned long cell) const { return reinterpret_cast<CElement*>(big->CellAt(cell)->UserData(2)); }
    std::string Number(unsigned long cell) const
    {
        return reinterpret_cast<CTxElement*>(big->CellAt(cell)->UserData(3))->Text();
    }
    C2iVector Desk(CElement* e, long x, long y) const { return e->LocalToUlvraDesktop(C2iVector(x, y)); }
    CUndoData& Undo() { return CZavideza::Appl()->UndoData(); }
    // A press on a cell's thumbnail held while the pointer goes to a desktop
    // point, then released there (none: released at once, a click).
    void Press(unsigned long cell, const C2iVector* to)
    {
        // The point (40, 30) lies well inside the 88 x 66 thumbnail. The same point is passed to
        // OnThumbPress below, so the pointer and the reported press agree.
        const C2iVector from = Desk(Thumb(cell), 40, 30);
        Win32InjectMouseMove(int(from.x), int(from.y));
        int turns = 0;
        // Without a target the button is never put down, so the strip finds it already up and
        // takes the press as a click.
        if (to) {
            Win32InjectMouseButton(0, TRUE);
            step = [&, to] {
                ++turns;
                // ShowCursor returns the changed counter, so adding one and taking it off again
                // reads it without altering it. A visible pointer at 0 reads as 1 and waits; a
                // hidden one at -1 reads as 0 and goes on to the move.
                const int shown = ShowCursor(TRUE);
                ShowCursor(FALSE);
                if (shown > 0)
                    return;  // the press delay: the pointer is still shown
                // The pointer is held at the target until the 39th turn, so the drag can take
                // notice of it, and from the 40th turn the button goes up, which lets the drag
                // end.
                if (turns < 40)
                    Win32InjectMouseMove(int(to->x), int(to->y));
                else
                    Win32InjectMouseButton(0, FALSE);
            };
        }
        CElement* out = nullptr;
        CPlatformData data;
        // The call returns only when the press is over, so step had to be in place before it.
        EXPECT_EQ(big->OnThumbPress(Thumb(cell), out, C2iVector(40, 30), data), 0);
        EXPECT_EQ(out, Thumb(cell));
        // The function refers to local variables of this call, so it must not remain set once they
        // are gone.
        step = nullptr;
        // Covers a press that ended before step let go, such as one refused with a beep; otherwise
        // the button would still be down for the next one.
        Win32InjectMouseButton(0, FALSE);
    }

    TempDir resDir;
    std::unique_ptr<CResourceEnv> env;
    CFilmstrip* big = nullptr;
    fs::path picture;
    CImLink* link = nullptr;
    std::function<void()> step;
    std::map<CSeqElement*, char> names;
    // The strips' table comes back as the test found it, whatever it wired.
    KeptAsFound<CFilmstripServices> keptStrips{FilmstripServices()};
};

// Slides and cells count from 0 while the frame numbers shown count from 1, so cell i reads i + 1
// as long as the window starts at 0.
TEST_F(BigFilmstrip, NineCellsOn1024PixelsWithTheirNumbersAndCounters)
{
    ASSERT_EQ(big->CellCount(), 9u);
    EXPECT_EQ(big->Container()->Location().Width(), 1012);
    const long lefts[] = {67, 163, 259, 355, 451, 547, 643, 739, 835};
    for (unsigned long i = 0; i < 9; ++i) {
        EXPECT_EQ(big->CellAt(i)->Location().left, lefts[i]) << i;
        EXPECT_EQ(big->CellAt(i)->UserData(0), intptr_t(i));
        ASSERT_NE(big->CellImageAt(i), nullptr);
        EXPECT_EQ(big->CellImageAt(i)->Width(), 88u);
        EXPECT_EQ(big->CellImageAt(i)->Height(), 66u);
        EXPECT_EQ(Number(i), std::to_string(i + 1));
        EXPECT_FALSE(big->CellAt(i)->FindByPathName("huge glue")->Shown());
    }
    // Nine cells have the indices 0 to 8; the first index past them gives null.
    EXPECT_EQ(big->CellImageAt(9), nullptr);

    // The counters: slides before the window, picture slides after it.
    const struct {
        // With 20 pictures and start 5 the cells show slides 5 .. 13. Five slides lie before the
        // window, the pictures 14 .. 19 make six after it, and cell 0 reads "6". Blank slides
        // after the window are not counted, hence "0" on the right for 3 pictures.
        unsigned long pictures;
        long start;
        const char *left, *right, *first;
    } cases[] = {
        {3, 0, "0", "0", "1"},    // the last picture inside the window
        {20, 0, "0", "11", "1"},  // pictures 9 .. 19 after it
        {20, 5, "5", "6", "6"},
        {20, 11, "11", "0", "12"},
    };
    for (const auto& c : cases) {
        Pictures(c.pictures);
        big->ScrollTo(c.start);
        big->UpdateCounters();
        EXPECT_EQ(big->LeftCounter()->Text(), c.left) << c.pictures << "@" << c.start;
        EXPECT_EQ(big->RightCounter()->Text(), c.right) << c.pictures << "@" << c.start;
        EXPECT_EQ(Number(0), c.first) << c.pictures << "@" << c.start;
    }
}

TEST_F(BigFilmstrip, TheSlideAtAPointOfTheContainer)
{
    Pictures(3);
    big->ScrollTo(2);
    // The window starts at 2, so the index is the cell's number plus 2. Neighbouring cells meet at
    // x 163, and as both edges count, that column goes to the left one of the two. Cells reach
    // from y 10 to 110, so 111 is just below them, and x 30 lies on the left arrow box.
    const struct {
        long x, y;
        long result, index;
    } cases[] = {
        {67, 10, 0, 2},     // cell 0's top-left corner
        {163, 110, 0, 2},   // cell 0's right and bottom edges count too
        {164, 50, 0, 3},    // cell 1
        {30, 50, kUlvraErrNotFound, -1},
        {500, 111, kUlvraErrNotFound, -1},
    };
    for (const auto& c : cases) {
        CSeqElement* slide = nullptr;
        // Starts at -1 so that a failed lookup can be seen to leave no usable index behind.
        long index = -1;
        EXPECT_EQ(big->SlideAtPoint(&slide, &index, c.x, c.y), c.result) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index) << c.x << "," << c.y;
        if (c.result == 0) {
            EXPECT_EQ(slide, Slide(static_cast<unsigned long>(c.index)));
        }
    }
}

TEST_F(BigFilmstrip, AMissingElementLeavesNoBigStrip)
{
    // The strip made by SetUp is deleted first, because the elements it uses are about to be
    // destroyed.
    DeleteFilmstrip();
    CElement* box = show->StripsElement()->FindByPathName("filmstrip container");
    ASSERT_EQ(box->DestroyDescendents(0), 0);
    // The container's children made again, but the projector taken away.
    ASSERT_EQ(box->ConstructDescendents(0, 0), 0);
    CElement* projector = box->FindByPathName("projector");
    // Removed through its parent, so the rest of the right box stays and the projector is the one
    // thing lacking.
    projector->Parent()->DestroyDescendent(projector, 1, 0);
    // One absent element fails the whole creation, and the shared pointer is then null, not set to
    // a half-built strip.
    EXPECT_EQ(CreateFilmstrip(nullptr, show->Sequence(), show->UndoCopy()), kUlvraErrUnexpectedType);
    EXPECT_EQ(GetFilmstrip(), nullptr);
}

TEST_F(BigFilmstrip, AStepShiftsTheCachedImagesAndStopsAtEitherEnd)
{
    Pictures(20);
    // Gives each cached image a red of its own, 0x10 times its cell: cell 3 gets 0xFF300000. These
    // colours are in no slide's picture, so finding one on the screen a cell further left proves
    // that the image was moved and not drawn again.
    for (unsigned long i = 0; i < 9; ++i)
        big->CellImageAt(i)->SetIVs(0xFF000000ul | (0x10 * i) << 16);
    ASSERT_EQ(big->StepRight(), 0);
    EXPECT_EQ(big->WindowStart(), 1);
    // Cell i shows what cell i + 1 showed; the last one is drawn anew.
    const ShownDisplay shown = ShownDisplay::Read();
    // Stops before the last cell, which has no right neighbour to take an image from. Cell 2 must
    // now show 0x300000, the colour given to cell 3.
    for (unsigned long i = 0; i + 1 < 9; ++i)
        EXPECT_EQ(shown.At(Desk(Thumb(i), 10, 10)), (0x10 * (i + 1)) << 16) << i;
    EXPECT_EQ(Number(0), "2");
    EXPECT_EQ(big->LeftCounter()->Text(), "1");
    ASSERT_EQ(big->StepLeft(), 0);
    EXPECT_EQ(big->WindowStart(), 0);
    // A step at the end of the way still returns 0 but leaves the window where it is; the same is
    // checked at MaxScroll below.
    ASSERT_EQ(big->StepLeft(), 0);
    EXPECT_EQ(big->WindowStart(), 0);
    big->ScrollTo(big->MaxScroll());
    const long end = big->WindowStart();
    ASSERT_EQ(big->StepRight(), 0);
    EXPECT_EQ(big->WindowStart(), end);
}

TEST_F(BigFilmstrip, BadgesShowTheSlidesSoundAndMovie)
{
    const fs::path second = dir.Path() / "m.bmp";
    WritePicture(second, 20, 10);
    CImLink* movie = LinkTo(second);
    ASSERT_NE(movie, nullptr);
    // The link was made from a real bitmap and is now given a film's name. No such file is written
    // here, so the movie badge has to follow from the name, capital extension included.
    ASSERT_EQ(movie->SetFileSpec(CFileSp((dir.Path() / "clip.AVI").string().c_str())), 0);
    Pictures(2);
    Slide(1)->ClearPicture();
    Slide(1)->SetPicture(movie, nullptr);
    Slide(0)->SoundFx().flags |= CSoundFxData::kHasSound;
    Slide(2)->SoundFx().flags |= CSoundFxData::kHasSound;  // blank: no badge
    const struct {
        unsigned long cell;
        bool sound, movie;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}};
    for (const auto& c : cases) {
        CElement* cell = big->CellAt(c.cell);
        // Called for the blank slide too, where it succeeds and leaves both badges hidden although
        // the sound flag is set.
        EXPECT_EQ(big->UpdateBadges(Thumb(c.cell), C2iVector(0, 0)), 0);
        EXPECT_EQ(cell->FindByPathName("sound")->Shown(), c.sound) << c.cell;
        EXPECT_EQ(cell->FindByPathName("movie")->Shown(), c.movie) << c.cell;
    }
}

TEST_F(BigFilmstrip, ClicksSelectByTheirModifiers)
{
    Pictures(6);
    SetCurrentRoomIndex(1);
    CElement* out = nullptr;
    CPlatformData data;
    // Each row starts from the states the row before left, so the order matters. In the digits 0
    // is plain and 2 selected. After the two Ctrl clicks slide 4 is still the current one, so
    // Shift on cell 1 selects 1 .. 4. Six pictures fill slides 0 .. 5, which makes slide 6 the
    // first blank and slide 7 out of reach.
    const struct {
        const char* what;
        int key;  // held during the click, 0 for none
        unsigned long cell;
        long result;
        const char* states;  // of slides 0 .. 7 afterwards
    } cases[] = {
        {"a click selects one", 0, 2, 0, "00200000"},
        {"another click moves it", 0, 4, 0, "00002000"},
        {"ctrl adds", VK_CONTROL, 1, 0, "02002000"},
        {"ctrl again takes it out", VK_CONTROL, 1, 0, "00002000"},
        {"shift takes the range from the current slide", VK_SHIFT, 1, 0, "02222000"},
        {"the first blank slide can be clicked", 0, 6, 0, "00000020"},
        {"a click past it is refused", 0, 7, kUlvraErrNotFound, "00000020"},
    };
    for (const auto& c : cases) {
        // The modifier has to be down while ClickSlide runs and up again straight after, or it
        // would change the meaning of the next row's click.
        if (c.key)
            Win32InjectKey(c.key, TRUE);
        EXPECT_EQ(big->ClickSlide(Thumb(c.cell)), c.result) << c.what;
        if (c.key)
            Win32InjectKey(c.key, FALSE);
        // Work that a click has queued is done here, before the states are read.
        app->ProcessASQ();
        std::string states;
        for (unsigned long i = 0; i < 8; ++i)
            states += char('0' + Slide(i)->state);
        EXPECT_EQ(states, c.states) << c.what;
        // The current slide is compared for plain clicks that were accepted; rows with a modifier
        // or a refusal are judged by their states alone.
        if (c.key == 0 && c.result == 0) {
            EXPECT_EQ(show->CurrentIndex(), long(c.cell)) << c.what;
        }
    }
    EXPECT_GT(gCalls.previews, 0);
    // A click on the container outside the cells clears the selection;
    // with Shift it does nothing.
    Win32InjectKey(VK_SHIFT, TRUE);
    EXPECT_EQ(big->OnBackgroundClick(big->Container(), out, C2iVector(0, 0), data), 0);
    Win32InjectKey(VK_SHIFT, FALSE);
    EXPECT_EQ(Slide(6)->state, 2);
    EXPECT_EQ(big->OnBackgroundClick(big->Container(), out, C2iVector(0, 0), data), 0);
    EXPECT_EQ(out, big->Container());
    // Both traces of a selection are gone: no slide is selected, hence -1, and no slide is
    // highlighted.
    EXPECT_EQ(show->FirstSelectedIndex(), -1);
    EXPECT_EQ(CFilmstrip::HighlightedSlide(), nullptr);
}

// A slide can be highlighted, selected in its own right, or both. The Ctrl click selects the slide
// that already has the highlight, and the flag remembers it, so that slide 1 keeps its state 2
// when the highlight goes to slide 3.
TEST_F(BigFilmstrip, CtrlClickOnTheHighlightedSlideKeepsItWhenTheHighlightMoves)
{
    Pictures(4);
    big->SetCurrentSlide(1);
    EXPECT_EQ(big->HighlightedCell(), 1);
    Win32InjectKey(VK_CONTROL, TRUE);
    EXPECT_EQ(big->ClickSlide(Thumb(1)), 0);
    Win32InjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(Slide(1)->state, 2);
    EXPECT_TRUE(CFilmstrip::HighlightWasSelected());
    big->SetCurrentSlide(3);
    EXPECT_EQ(Slide(1)->state, 2);
    EXPECT_EQ(big->HighlightedCell(), 3);
}

TEST_F(BigFilmstrip, MovingASlideKeepsTheLengthAndSendsADisplacedBlankToTheEnd)
{
    // The target is the place in front of which the slide goes. Moving right, its own removal
    // shifts the later slides down by one, so it lands at target - 1: A from 0 to 2 lands at 1.
    // Moving left nothing shifts, and D from 3 to 0 lands at 0.
    const struct {
        unsigned long pictures;
        long from, target, landed;
        const char* order;  // of the first 8 slides
    } cases[] = {
        {4, 0, 2, 1, "BACD...."},  // left to right: in front of the slide after the marker
        {4, 3, 0, 0, "DABC...."},
        {4, 0, 4, 3, "BCDA...."},  // after the last picture: the first blank's place
        {4, 1, 6, 5, "ACD..B.."},  // among the blanks
    };
    for (const auto& c : cases) {
        Pictures(c.pictures);
        // The letters are given anew for each row, since the row before has changed the order.
        Name(c.pictures);
        const unsigned long count = Seq().Count();
        // Taken before the move, while the target still names the slide standing there.
        const CSeqElement* displaced = Slide(static_cast<unsigned long>(c.target));
        // MoveSlide takes the target in and writes the landing place back through the same
        // variable, so the row's own value is copied first.
        long target = c.target;
        ASSERT_EQ(big->MoveSlide(&target, c.from), 0);
        EXPECT_EQ(target, c.landed);
        EXPECT_EQ(Order().substr(0, 8), c.order) << c.from << "->" << c.target;
        EXPECT_EQ(Seq().Count(), count);
        // A blank at the target gives up its place instead of moving along by one, and is found
        // again at count - 2. This is why the third row still has its blanks directly after A.
        if (c.target >= long(c.pictures)) {
            EXPECT_EQ(Slide(count - 2), displaced);
        }
    }
    // Count() is one past the last slide. It is refused, even though a place in front of it could
    // be imagined for an insertion.
    long outside = long(Seq().Count());
    EXPECT_EQ(big->MoveSlide(&outside, 0), kUlvraErrInvalidParameter);
}

TEST_F(BigFilmstrip, DropMarkersFollowThePictureSlidesInView)
{
    Pictures(3);
    // A marker covers 92 .. 96 of its 96 pixel cell, so 94 is the middle of the first, and the one
    // after cell 2 is at 2 x 96 + 94 = 286. The number found is the place a dropped slide would
    // take: 3 after cell 2, 0 at the left marker, and -1 where there is no marker.
    const struct {
        long x;  // from cell 0's left, desktop
        long found;
    } cases[] = {
        {-8, 0},   // the left marker, 20 pixels wide of it
        {94, 1},   // after cell 0
        {286, 3},  // after cell 2, the last picture
        {382, -1}, // after cell 3: no marker past the cell of the last picture
        {40, -1},
    };
    CElement* cell0 = big->CellAt(0);
    for (const auto& c : cases) {
        // No row expects 99, so a result that was never written would be noticed.
        long found = 99;
        // The point is far above the strip on purpose: only its x decides which marker is meant.
        ASSERT_EQ(big->ShowDropMarker(&found, Desk(cell0, c.x, -5000)), 0);
        EXPECT_EQ(found, c.found) << c.x;
        // Place n is shown by the marker in cell n - 1. Place 0 has no cell before it, so it is
        // left out here.
        if (c.found > 0) {
            EXPECT_TRUE(big->CellAt(static_cast<unsigned long>(c.found - 1))->FindByPathName("huge glue")->Shown());
        }
    }
    ASSERT_EQ(big->HideDropMarkers(), 0);
    for (unsigned long i = 0; i < big->CellCount(); ++i)
        EXPECT_FALSE(big->CellAt(i)->FindByPathName("huge glue")->Shown());
}

TEST_F(BigFilmstrip, ADragReordersWithUndoAndRedo)
{
    Pictures(4);
    Name(4);
    // Cleared after the slides were prepared, so that the check below can only see what the drag
    // did.
    show->modified = false;
    // Slide A dragged onto the marker after cell 2: in front of D.
    const C2iVector marker = Desk(big->CellAt(2), 94, 30);
    Press(0, &marker);
    EXPECT_EQ(Order().substr(0, 5), "BCAD.");
    EXPECT_EQ(Undo().type, CFilmstrip::kReorderUndoType);
    EXPECT_TRUE(Undo().canUndo);
    EXPECT_TRUE(show->modified);
    // The drag's traces are cleared as well: the moved slide no longer counts as dragged and the
    // picture that followed the pointer is hidden.
    EXPECT_EQ(Slide(2)->dragged, 0);
    EXPECT_FALSE(big->DragElement()->Shown());
    EXPECT_EQ(show->CurrentIndex(), 2);
    EXPECT_EQ(gCalls.closeMenus, 1);
    EXPECT_EQ(gCalls.deselect, 1);

    UndoAction(Undo());
    EXPECT_EQ(Order().substr(0, 5), "ABCD.");
    // After an undo the strip must still work on the document's sequence and not on the undo copy.
    EXPECT_EQ(big->Sequence(), show->Sequence());
    EXPECT_TRUE(Undo().canRedo);
    RedoAction(Undo());
    EXPECT_EQ(Order().substr(0, 5), "BCAD.");
    // The finished record is dropped, so the one looked at after the next press is that press's
    // own.
    DropUndoAction(Undo(), CUndoData::kRoomSwitch);

    // Released on its own place: no move, but the record is written.
    const C2iVector own = Desk(big->CellAt(0), 94, 30);
    Press(1, &own);
    EXPECT_EQ(Order().substr(0, 5), "BCAD.");
    EXPECT_EQ(Undo().type, CFilmstrip::kReorderUndoType);

    // A quick press is a click: in the sort room the slide becomes the
    // current one, nothing moves.
    SetCurrentRoomIndex(1);
    Press(3, nullptr);
    app->ProcessASQ();
    EXPECT_EQ(Order().substr(0, 5), "BCAD.");
    EXPECT_EQ(Slide(3)->state, 2);

    // With an editing dialog open a press only beeps.
    SetOpenDialogState(kSoundFxDialogOpen);
    const unsigned long beeps = Win32BeepCount();
    Press(0, &marker);
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    EXPECT_EQ(Order().substr(0, 5), "BCAD.");
}

TEST_F(BigFilmstrip, DroppedPebblesAreTakenOnlyInsideAndOfTheirKind)
{
    CElement source, sourceBox, pebble;
    // The container is 1012 wide, so x 1012 is the first column outside it. Phase 2 is the drop
    // itself and 1 the movement before it. Each refused row differs from the first in a single
    // value, so it shows which condition turned it down.
    const struct {
        const char* what;
        unsigned long kind;
        long phase;
        C2iVector point;
        bool taken;
    } cases[] = {
        {"pebbles dropped inside", CFilmstrip::kPebbleDrag, 2, C2iVector(500, 50), true},
        {"outside on the right", CFilmstrip::kPebbleDrag, 2, C2iVector(1012, 50), false},
        {"while moving", CFilmstrip::kPebbleDrag, 1, C2iVector(500, 50), false},
        {"another kind", 0x66696c65, 2, C2iVector(500, 50), false},
    };
    for (const auto& c : cases) {
        gCalls.addToShow = 0;
        CElDragRecord record(c.kind, &source, &sourceBox);
        record.AddItem(&pebble, &sourceBox);
        record.SetPhase(c.phase);
        CElement* out = nullptr;
        // A refusal is no error: the result is 0 either way, and it shows only in the item not
        // being accepted and in out staying null.
        EXPECT_EQ(big->OnDrop(big->Container(), out, c.point, record), 0);
        EXPECT_EQ(gCalls.addToShow, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(record.Item(0)->accepted, c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(out, c.taken ? big->Container() : nullptr) << c.what;
    }
    // Left set by the accepted drop in the first row, and not cleared by the refused ones; ending
    // the drop is what clears it.
    EXPECT_TRUE(big->refreshPending);
    EXPECT_EQ(big->OnDropEnd(big->Container(), C2iVector(0, 0)), 0);
    EXPECT_FALSE(big->refreshPending);
}

TEST_F(BigFilmstrip, APebblesPictureBecomesASlideThatAnUndoneInsertionTakesAway)
{
    Pictures(2);
    CPebbleInfo picturePebble;
    picturePebble.kind = CPebbleInfo::kPicture;
    picturePebble.link = link;
    // Index 1 inserts before slide 1 and -1 appends at the end. A pebble of the kind 3 brings no
    // slide, yet the call succeeds and reports 0 added.
    const struct {
        uint32_t kind;
        long index, added;
    } cases[] = {{CPebbleInfo::kPicture, 1, 1}, {CPebbleInfo::kShowPage, -1, 1}, {3, 0, 0}};
    for (const auto& c : cases) {
        picturePebble.kind = c.kind;
        const unsigned long count = Seq().Count();
        long added = -1;
        ASSERT_EQ(show->InsertPebbleSlides(&added, c.index, &picturePebble, nullptr, true), 0);
        EXPECT_EQ(added, c.added) << c.kind;
        EXPECT_EQ(Seq().Count(), count + static_cast<unsigned long>(c.added));
        if (c.added) {
            // An appended slide has to be looked up from the end, since its index was given as -1.
            CSeqElement* made = c.index < 0 ? Slide(Seq().Count() - 1) : Slide(static_cast<unsigned long>(c.index));
            EXPECT_EQ(made->ImLink(), link);
            EXPECT_EQ(made->undoHeld, 1);
        }
    }
    // A show file's pebble brings all of that show's slides: here the show
    // as it stands, saved.
    const fs::path shw = dir.Path() / "saved.shw";
    ASSERT_EQ(show->SetShowFile(SpecOf(shw), true, nullptr, nullptr), 0);
    ASSERT_EQ(show->WriteShowFile(false, nullptr), 0);
    ASSERT_EQ(show->SetShowFile(SpecOf(shw), false, nullptr, nullptr), 0);
    // Counted before the insertion. The saved file holds these same slides, so inserting it into
    // the show must double the number.
    const unsigned long pictures = show->SlideCount();
    CPebbleInfo showPebble;
    showPebble.kind = CPebbleInfo::kShowFile;
    showPebble.link = link;
    // The slides inserted above use this link too, so its file is changed just for the one call
    // and then put back.
    const CFileSp keep = link->FileSpec();
    ASSERT_EQ(link->SetFileSpec(SpecOf(shw)), 0);
    long fromShow = 0;
    ASSERT_EQ(show->InsertPebbleSlides(&fromShow, 1, &showPebble, nullptr, true), 0);
    link->SetFileSpec(keep);
    EXPECT_EQ(fromShow, long(pictures));
    EXPECT_EQ(show->SlideCount(), 2 * pictures);
    EXPECT_FALSE(Slide(1)->IsBlank());

    // The insertion recorded and undone, then the record dropped: the new
    // slide goes with the undo copy (the sanitizer sees a leak or a double
    // free).
    RecordSequenceUndo(show);
    Slide(0)->state = 0;
    long added = 0;
    picturePebble.kind = CPebbleInfo::kPicture;
    const unsigned long before = Seq().Count();
    ASSERT_EQ(show->InsertPebbleSlides(&added, 0, &picturePebble, nullptr, false), 0);
    UndoAction(Undo());
    EXPECT_EQ(Seq().Count(), before);
    DropUndoAction(Undo(), CUndoData::kRoomSwitch);
    EXPECT_EQ(show->UndoCopy()->Count(), 0u);
}

// A step is taken while 19 - start is more than 7. At start 11 that is 8, so one more step
// follows; at 12 it is 7 and the scrolling ends by itself, with slide 19 in cell 7, the eighth of
// nine.
TEST_F(BigFilmstrip, HoldingTheRightCounterStepsFasterUntilTheLastPictureIsNextToLast)
{
    Pictures(20);
    show->StripsElement()->Hide(0);
    std::vector<std::pair<unsigned long, long>> steps;
    long lastStart = 0;
    // The test clock moves on by itself, so the waits take no real time and the measured intervals
    // can be compared with fixed numbers.
    Win32SetTestClock(5000);
    Win32SetTestClockAutoStep(1);
    unsigned long start = CTimer::MilliSeconds();
    step = [&] {
        // Notes the time whenever the window has moved since the last turn, which gives one entry
        // for each step.
        if (big->WindowStart() != lastStart) {
            lastStart = big->WindowStart();
            steps.emplace_back(CTimer::MilliSeconds() - start, lastStart);
        }
        // A way out if the scrolling does not stop by itself: after 4000 ms the button is let go,
        // and the window start then shows how far it came.
        if (CTimer::MilliSeconds() - start > 4000)
            Win32InjectMouseButton(0, FALSE);
    };
    // The button has to be down before the call, which scrolls for as long as it is held.
    Win32InjectMouseButton(0, TRUE);
    ASSERT_EQ(big->HoldScrollRight(), 0);
    step = nullptr;
    Win32UseSystemClock();
    // 19 - start > 9 - 2: it stops at window start 12.
    EXPECT_EQ(big->WindowStart(), 12);
    ASSERT_GE(steps.size(), 5u);
    // Each step is seen after the wait that follows it.
    const unsigned long delays[] = {500, 375, 281, 210, 158};
    // The waits shrink to three quarters each time: 500, 375, 281.25 and so on, in whole
    // milliseconds. Nothing precedes the first step, so delays[0] is left out, and up to 40 ms
    // more is allowed for the turns in between.
    for (size_t i = 1; i < 5; ++i) {
        const unsigned long took = steps[i].first - steps[i - 1].first;
        EXPECT_GE(took, delays[i]) << i;
        EXPECT_LE(took, delays[i] + 40) << i;
    }
    // The frame numbers must be visible again once the hold is over, and right for the new window:
    // cell 0 shows slide 12 as "13".
    EXPECT_FALSE(CFilmstrip::NumbersHidden());
    EXPECT_EQ(Number(0), "13");
    EXPECT_EQ(big->RightCounter()->Text(), "0");
}

TEST_F(BigFilmstrip, TheCountersBeepWhileTheTextDialogIsOpenAndTheProjectorWhileAnyIs)
{
    SetOpenDialogState(kTextFxDialogOpen);
    CElement* hit = nullptr;
    const unsigned long beeps = Win32BeepCount();
    // The element's own button procedure is called as a press would call it. The press counts as
    // taken even when it only beeps, so hit is set.
    big->RightCounter()->ButtonProc()(big->RightCounter(), &hit, C2iVector(0, 0), nullptr);
    EXPECT_EQ(hit, big->RightCounter());
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    // A different dialog for the projector, which refuses while any is open; the beeps are still
    // counted from the first reading, hence + 2.
    SetOpenDialogState(kSoundFxDialogOpen);
    big->Projector()->ButtonProc()(big->Projector(), &hit, C2iVector(0, 0), nullptr);
    EXPECT_EQ(Win32BeepCount(), beeps + 2);
    // The rollovers stay dim meanwhile.
    auto* projector = dynamic_cast<CImElement*>(big->Projector());
    // The same heartbeat with the same point gives 0.3 while a dialog is open and 0.6 once it is
    // closed, so the open dialog alone makes the difference.
    projector->HeartbeatProc()(projector, C2iVector(1, 1));
    EXPECT_FLOAT_EQ(projector->ImOpacity(), 0.3f);
    SetOpenDialogState(kNoDialogOpen);
    projector->HeartbeatProc()(projector, C2iVector(1, 1));
    EXPECT_FLOAT_EQ(projector->ImOpacity(), 0.6f);

    // The menu button opens the edit menu at its right edge less 17.
    big->MenuButton()->ButtonProc()(big->MenuButton(), &hit, C2iVector(0, 0), nullptr);
    // The button's rect is turned into desktop coordinates, the ones the stub was given for the
    // menu.
    const CiRect at = big->MenuButton()->LocalToUlvraDesktop(big->MenuButton()->LocalLocation());
    EXPECT_EQ(gCalls.menuX, at.right - 17);
    EXPECT_EQ(gCalls.menuBottom, at.bottom + 35);
}

}  // namespace
}  // namespace orvane::test
