/*
 * Checks how pebbles come into being in a container of 640 by 360 pixels: singly from a link, in
 * bulk from the links added since a mark, and from a show file with its preview cells. The imports
 * need a fixed order: mark the link count, add pictures, then ask for pebbles. One test sends a
 * show pebble through a saved list and back, and the last follows the hover handler into an info
 * panel. The held key, the input hook and the panel pointer outlive a single call, so the tests
 * that set them also take them back.
 */
#include "PebbleTestSupport.h"

#include "TransitionTestSupport.h"

#include "shell/AppString.h"

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

#include <cmath>
#include <vector>

namespace orvane::test {
namespace {

using PebbleCreationTest = PebbleTest;

// A link whose picture size is whatever the test says.
class CSizedLink : public CImLink {
public:
    // The path need not lead to a file: ImageSize answers with the given numbers, so a test can
    // try a size just past a limit without a movie of that size.
    CSizedLink(const char* path, long width, long height) : size(width, height) { SetFileSpec(CFileSp(path)); }
    C2iVector ImageSize() override { return size; }
    C2iVector size;
};

// The pixels are indexed row by row, y times the width plus x. Nothing checks the range, so x and
// y must lie inside the picture.
uint32_t At(CImage* image, long x, long y)
{
    const std::vector<uint32_t> pixels = Pixels(image);
    return pixels[size_t(y) * image->Width() + size_t(x)];
}

// The longer side gets 5 % of the container's 640 pixels, which is 32, and the other follows the
// picture's proportions, rounded: 32 x 100 / 300 = 10.67 gives 11. A tall picture has its 32 along
// the height, still taken from the container's width.
TEST_F(PebbleCreationTest, APebbleSpansFivePercentOfTheWidthAlongItsLongerSide)
{
    const struct {
        int width, height;
        long wantW, wantH;
    } cases[] = {
        {100, 100, 32, 32},
        {200, 100, 32, 16},
        {100, 200, 16, 32},
        {300, 100, 32, 11},
    };
    // Peeking must not use up a number: the first pebble gets exactly the value read here, and
    // each later one the next.
    long priority = PeekPebblePriority();
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".bmp";
        CImLink* link = Picture(name, c.width, c.height);
        CElement* made = nullptr;
        ASSERT_EQ(CreatePebble(made, container, link, kNewPebbleSize, CPebbleInfo::kPicture, 1), 0) << name;
        auto* pebble = dynamic_cast<CImElement*>(made);
        ASSERT_NE(pebble, nullptr);
        EXPECT_EQ(pebble->Parent(), container);
        EXPECT_EQ(pebble->Location().Width(), c.wantW) << name;
        EXPECT_EQ(pebble->Location().Height(), c.wantH) << name;
        EXPECT_EQ(pebble->Priority(), priority++) << name;
        EXPECT_TRUE(pebble->Shown());
        EXPECT_EQ(pebble->State0(), 0);
        EXPECT_EQ(pebble->Mark(), 1);
        EXPECT_EQ(pebble->ButtonProc(), PebblePressHandler());
        EXPECT_EQ(pebble->PointerProc(), &PebbleHoverHandler);
        CPebbleInfo* info = ValidPebbleInfo(pebble);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->link, link);
        EXPECT_EQ(info->element, pebble);
        EXPECT_EQ(info->kind, 1u);
        // The record keeps the size in whole pixels as unsigned words, hence the casts. Later
        // scaling starts from these words and not from the positioner's fractions.
        EXPECT_EQ(int32_t(info->placementWords[0]), c.wantW);
        EXPECT_EQ(int32_t(info->placementWords[1]), c.wantH);
        // The template's shadow.
        EXPECT_EQ(info->shadow[0], 3u);
        EXPECT_EQ(info->shadow[2], 4u);
        ASSERT_NE(pebble->Image(), nullptr);
    }
    EXPECT_EQ(PeekPebblePriority(), priority);
}

// The limits themselves are allowed, so the cases go one pixel past either one. Too large is
// refused with a message; a zero side counts as unknown size and gives the same error code
// silently.
TEST_F(PebbleCreationTest, MoviesLargerThan640By480OrOfUnknownSizeAreRefused)
{
    const std::string refused = AppString(155);
    const struct {
        long width, height;
        bool told;
    } cases[] = {
        {641, 480, true},
        {640, 481, true},
        {0, 100, false},
        {100, 0, false},
    };
    for (const auto& c : cases) {
        messages.clear();
        CSizedLink movie((dir.Path() / "clip.avi").string().c_str(), c.width, c.height);
        CElement* made = nullptr;
        EXPECT_EQ(CreatePebble(made, container, &movie, kNewPebbleSize, CPebbleInfo::kMovie, 0), kUlvraErrInvalidFormat)
            << c.width << "x" << c.height;
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(messages.size(), c.told ? 1u : 0u) << c.width << "x" << c.height;
        if (c.told && !messages.empty()) {
            EXPECT_NE(messages[0].find(refused), std::string::npos);
        }
    }
    // 640 by 480 passes the test: what stops it here is the missing file.
    messages.clear();
    CSizedLink movie((dir.Path() / "clip.avi").string().c_str(), 640, 480);
    CElement* made = nullptr;
    const long result = CreatePebble(made, container, &movie, kNewPebbleSize, CPebbleInfo::kMovie, 0);
    // Which error comes back is left open; it only must not be the one for a refused size. The
    // failed attempt may leave nothing in the container.
    EXPECT_NE(result, kUlvraErrInvalidFormat);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(container->DescendentCount(), 0);
}

// A link counts as new when it joined the table after MarkLinkCount, so the old picture is made
// before the mark and the others after it. The old pebble starts out selected to show that the
// import takes the selection away from it.
TEST_F(PebbleCreationTest, AnImportMakesSelectedPebblesForTheNewLinksOnly)
{
    CImElement* old = Pebble(Picture("old.bmp", 50, 50));
    ASSERT_NE(old, nullptr);
    old->SetState0(1, 0);

    MarkLinkCount();
    const unsigned long before = TableCount();
    EXPECT_EQ(MarkedLinkCount(), before);
    CImLink* a = Picture("a.bmp", 60, 40);
    CImLink* b = Picture("b.bmp", 40, 60);
    // A link whose picture cannot be read is passed over.
    CImLink* broken = new CImLink();
    broken->SetFileSpec(CFileSp((dir.Path() / "nothing.bmp").string().c_str()));
    // Adding the link succeeds although its file does not exist. The import still returns 0 and
    // leaves three children: old, a and b.
    ASSERT_EQ(GetImLinkMgr()->AddLink(broken), 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    SetPebbleNewGroup(true);
    ASSERT_EQ(CreatePebblesForNewLinks(1), 0);
    ASSERT_EQ(container->DescendentCount(), 3);
    EXPECT_EQ(old->State0(), 0);
    EXPECT_EQ(GetPebbleInfo(Child(1))->link, a);
    EXPECT_EQ(GetPebbleInfo(Child(2))->link, b);
    EXPECT_EQ(Child(1)->State0(), 1);
    EXPECT_EQ(Child(2)->State0(), 1);
    // One group: both near one spot.
    EXPECT_FALSE(PebbleNewGroup());
    for (long i : {1L, 2L}) {
        const C2Vector anchor = Child(i)->Positioner()->Anchor();
        // Anchors are shares of the container's width, so the difference times 640 is in pixels:
        // at most 40 to either side of the current spot.
        EXPECT_LE(std::fabs(anchor.x - CurrentPebbleSpot().x) * 640.0f, 40.0f);
    }

    // Nothing new since the mark was moved on.
    MarkLinkCount();
    ASSERT_EQ(CreatePebblesForNewLinks(1), 0);
    EXPECT_EQ(container->DescendentCount(), 3);
}

// With the argument 0 the new pebble stays unselected. In the second half Escape is already down
// when the import starts, so it makes nothing, yet returns 0: cancelling is no error. The second
// mark keeps a.bmp from being imported again.
TEST_F(PebbleCreationTest, AnImportWithoutSelectingOrCancelledAtOnce)
{
    MarkLinkCount();
    Picture("a.bmp", 60, 40);
    ASSERT_EQ(CreatePebblesForNewLinks(0), 0);
    ASSERT_EQ(container->DescendentCount(), 1);
    EXPECT_EQ(Child(0)->State0(), 0);

    MarkLinkCount();
    Picture("b.bmp", 60, 40);
    Win32InjectKey(VK_ESCAPE, TRUE);
    EXPECT_EQ(CreatePebblesForNewLinks(1), 0);
    // Without the release the key would still count as held for the next import.
    Win32InjectKey(VK_ESCAPE, FALSE);
    EXPECT_EQ(container->DescendentCount(), 1);
}

TEST_F(PebbleCreationTest, CancellingDuringAnImportKeepsThePebblesMadeBeforeIt)
{
    MarkLinkCount();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        ASSERT_NE(Picture(name, 30, 30), nullptr);
    // Escape goes down once two pebbles are there.
    struct SCancel {
        CElement* container;
        bool pressed = false;
    } cancel{container};
    // The lambda captures nothing and reaches the container through the context pointer. Escape
    // goes down at two pebbles of four, and finding exactly two afterwards shows that the import
    // looks at the key between one pebble and the next.
    Win32SetInputHook(
        [](void* context) {
            auto* c = static_cast<SCancel*>(context);
            if (!c->pressed && c->container->DescendentCount() >= 2) {
                c->pressed = true;
                Win32InjectKey(VK_ESCAPE, TRUE);
            }
        },
        &cancel);
    EXPECT_EQ(CreatePebblesForNewLinks(1), 0);
    // The hook holds the address of the local cancel, so it must come off before the test returns.
    Win32SetInputHook(nullptr, nullptr);
    Win32InjectKey(VK_ESCAPE, FALSE);
    EXPECT_TRUE(cancel.pressed);
    ASSERT_EQ(container->DescendentCount(), 2);
    EXPECT_EQ(Child(0)->State0(), 1);
    EXPECT_EQ(Child(1)->State0(), 1);
}

// A show file of one slide whose picture is 120 by 60 and red.
std::filesystem::path WriteOneSlideShow(const std::filesystem::path& file, CImLink* picture)
{
    // ASSERT cannot be used in a function that returns a value, so the checks are EXPECT and a
    // missing show is left by hand. The path is returned in that case too.
    EXPECT_EQ(CreateShowDocument(nullptr, nullptr), 0);
    CNanoFilmstrip* show = GetNanoFilmstrip();
    EXPECT_NE(show, nullptr);
    if (!show)
        return file;
    EXPECT_EQ(show->ResetToBlankSlides(), 0);
    (*show->Sequence())[0]->SetPicture(picture, nullptr);
    EXPECT_EQ(show->SetShowFile(CFileSp(file.string().c_str()), true, nullptr, nullptr), 0);
    EXPECT_EQ(show->WriteShowFile(false, nullptr), 0);
    CloseSavedFile();
    // With the global show gone, the pebble made later has to get its preview from the file.
    DestroyNanoFilmstrip();
    return file;
}

// The pebble is moved, saved, deleted and read back, so the checks see the rebuilt one. Anchor
// 0.5, 0.25 in 640 by 360 puts its corner at 320, 90.
TEST_F(PebbleCreationTest, AShowPebbleComesBackFromTheSavedListWithItsPreviews)
{
    const auto file = WriteOneSlideShow(dir.Path() / "one.shw", Picture("wide.bmp", 120, 60, 255, 0, 0));
    CElement* made = nullptr;
    ASSERT_EQ(CreateShowPebble(made, container, SpecOf(file), kNewPebbleSize, CPebbleInfo::kShowFile, 1), 0);
    CPositioner p = *made->Positioner();
    p.SetAnchor(C2Vector(0.5f, 0.25f));
    made->SetPositioner(p);
    ReplacePebble(made, 0);
    const C2Vector size = made->Positioner()->Size();

    CDesktop desktop(container);
    CStack stack;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    ASSERT_EQ(desktop.DeleteAll(), 0);
    ASSERT_EQ(desktop.Expand(stack), 0);
    ASSERT_EQ(container->DescendentCount(), 1);
    auto* pebble = dynamic_cast<CImElement*>(container->Descendent(0));
    CPebbleInfo* info = ValidPebbleInfo(pebble);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 5u);
    EXPECT_STREQ(info->link->FileSpec().Path(), file.string().c_str());
    EXPECT_EQ(pebble->Positioner()->Anchor().x, 0.5f);
    EXPECT_EQ(pebble->Positioner()->Anchor().y, 0.25f);
    EXPECT_EQ(pebble->Positioner()->Size().x, size.x);
    EXPECT_EQ(pebble->Location().left, 320);
    EXPECT_EQ(pebble->Location().top, 90);
    const CiRect first = ShowPreviewCell(0);
    EXPECT_EQ(At(pebble->Image(), first.left + 3, first.top + 3), 0xFFFF0000u);
}

TEST_F(PebbleCreationTest, AShowPebbleShowsItsOnePictureInAllThreeCells)
{
    const auto file = WriteOneSlideShow(dir.Path() / "one.shw", Picture("wide.bmp", 120, 60, 255, 0, 0));

    const unsigned long links = TableCount();
    CElement* made = nullptr;
    ASSERT_EQ(CreateShowPebble(made, container, SpecOf(file), kNewPebbleSize, CPebbleInfo::kShowFile, 1), 0);
    auto* pebble = dynamic_cast<CImElement*>(made);
    ASSERT_NE(pebble, nullptr);
    // The show file gets one link of its own; the slide's picture adds no further one to the
    // table.
    EXPECT_EQ(TableCount(), links + 1);
    CPebbleInfo* info = ValidPebbleInfo(pebble);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 5u);
    EXPECT_STREQ(info->link->FileSpec().Path(), file.string().c_str());
    // The resource's size.
    EXPECT_EQ(pebble->Location().Width(), 118);
    EXPECT_EQ(pebble->Location().Height(), 52);

    CImage* image = pebble->Image();
    ASSERT_NE(image, nullptr);
    const uint32_t red = 0xFFFF0000u, black = 0xFF000000u;
    // The first cell filled edge to edge.
    const CiRect first = ShowPreviewCell(0);
    for (long y = first.top; y < first.bottom; ++y)
        for (long x = first.left; x < first.right; ++x)
            ASSERT_EQ(At(image, x, y), red) << x << "," << y;
    // The others keep the 2:1 picture on black: 34 by 17, centred.
    for (int n : {1, 2}) {
        const CiRect cell = ShowPreviewCell(n);
        EXPECT_EQ(At(image, cell.left, cell.top), black) << n;
        EXPECT_EQ(At(image, cell.right - 1, cell.bottom - 1), black) << n;
        EXPECT_EQ(At(image, cell.left + 17, cell.top + 12), red) << n;
        // The picture takes the cell's full width, so even the left column is red at mid height
        // and the black lies only above and below.
        EXPECT_EQ(At(image, cell.left, cell.top + 12), red) << n;
    }
    // Outside the cells the pebble's own look.
    EXPECT_EQ(At(image, 1, 1), 0xFF3A4150u);
}

TEST_F(PebbleCreationTest, TheDetailsOfAPebbleFillTheInfoPanelOncePerHover)
{
    CElement panel(CiRect(0, 0, 200, 300));
    const char* names[] = {"filename text", "filesize text", "filechannels text", "filemode text"};
    CTxElement* texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = new CTxElement(CiRect(30 * i, 0, 30 * i + 20, 300), 1, 1, 0, names[i]);
        ASSERT_EQ(panel.AddDescendent(texts[i], i), 0);
    }
    SetPebbleInfoPanel(&panel);
    CImLink* link = Picture("details.bmp", 300, 200);
    CImElement* pebble = Pebble(link);
    ASSERT_NE(pebble, nullptr);

    ASSERT_EQ(PebbleHoverHandler(pebble, C2iVector(5, 5)), 0);
    EXPECT_TRUE(PebbleDetailsShown());
    EXPECT_STREQ(texts[0]->TxString(), link->ImageName());
    // Whole kilobytes, cut off and not rounded: 180000 bytes / 1024 = 175.8 would read as 175.
    const uintmax_t kb = std::filesystem::file_size(dir.Path() / "details.bmp") / 1024;
    const std::string width = AppString(140), height = AppString(141), kilobytes = AppString(142);
    const std::string size = width + ": 300, " + height + ": 200, " + kilobytes + ": " + std::to_string(kb);
    EXPECT_EQ(std::string(texts[1]->TxString()), size);
    EXPECT_EQ(std::string(texts[2]->TxString()), std::string(AppString(143)) + ": 3");
    EXPECT_STREQ(texts[3]->TxString(), link->ImageType());

    // Shown once: the next hover leaves the panel alone.
    texts[0]->SetTxLocalString("kept", 0, 1, 0, 0, 0);
    ASSERT_EQ(PebbleHoverHandler(pebble, C2iVector(5, 5)), 0);
    EXPECT_STREQ(texts[0]->TxString(), "kept");

    // A hidden panel is not filled.
    SetPebbleDetailsShown(false);
    panel.Hide(0);
    ASSERT_EQ(PebbleHoverHandler(pebble, C2iVector(5, 5)), 0);
    EXPECT_STREQ(texts[0]->TxString(), "kept");
    // The panel is a local of this test, so the shared pointer must not outlast it.
    SetPebbleInfoPanel(nullptr);
}

}  // namespace
}  // namespace orvane::test
