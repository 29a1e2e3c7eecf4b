/*
 * Pins down the bytes in which a set of pebbles goes onto a stack and comes back, and what a net
 * does with pebbles it catches. The round trips run Flatten, DeleteAll and Expand on one
 * container, so what is checked at the end was rebuilt from the stack. Hand-built stacks try an
 * empty set, too large a count, missing bytes and a pebble without a file. The other tests cover
 * selection and removal, the scaling and clamping of a caught pebble, and the start and drop
 * phases of a drag.
 */
#include "PebbleTestSupport.h"

#include <elements/CElDragRecord.h>

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>

#include <bit>
#include <cstring>
#include <vector>

namespace orvane::test {
namespace {

using PebbleNetTest = PebbleTest;

// Only whole blocks come off in reverse order; the bytes within a block keep the order in which
// they were pushed. Too short a stack records a failure and the test goes on.
std::vector<unsigned char> PopBytes(CStack& stack, unsigned long n)
{
    std::vector<unsigned char> bytes(n);
    EXPECT_EQ(stack.Pop(bytes.data(), n), 0);
    return bytes;
}
// Lowest byte first, as inside the placement block; the count on top of the stack is highest byte
// first. The casts come before the shifts so that a byte of 0x80 or more does not run into the
// sign of an int. The vector must reach to at + 3.
uint32_t LE32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float LEFloat(const std::vector<unsigned char>& b, size_t at) { return std::bit_cast<float>(LE32(b, at)); }

// The positioner is copied, changed and set again. ReplacePebble comes last, so that the pebble is
// placed by the new anchor.
void Anchor(CElement* pebble, float x, float y)
{
    CPositioner p = *pebble->Positioner();
    p.SetAnchor(C2Vector(x, y));
    pebble->SetPositioner(p);
    ReplacePebble(pebble, 0);
}

// Highest byte first, the form Flatten leaves on top: 2 becomes 00 00 00 02.
void PushCount(CStack& stack, uint32_t n)
{
    const unsigned char b[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    ASSERT_EQ(stack.Push(b, 4), 0);
}

// From the top down the stack holds the count, then for each pebble its link, 120 bytes of
// placement and kSavedSize bytes of record. Pushing the last child first and the count at the very
// end makes the reading run in child order.
TEST_F(PebbleNetTest, FlattenWritesTheLastChildFirstWithItsPlacementAndTheCountOnTop)
{
    CImLink* a = Picture("a.bmp", 100, 100);
    CImLink* b = Picture("b.bmp", 200, 100);
    CImElement* first = Pebble(a);
    CImElement* second = Pebble(b);
    ASSERT_TRUE(first && second);
    Anchor(first, 0.25f, 0.5f);
    Anchor(second, 0.75f, 0.125f);
    CPebbleInfo* info = GetPebbleInfo(second);
    // Only the record changes; the pebble is not placed anew, so its positioner and location keep
    // their size. The stored size is divided by the scale: 0.05 at scale 2 would go out as 0.025.
    info->scale = 2.0f;
    const C2Vector size = second->Positioner()->Size();

    CDesktop desktop(container);
    CStack stack;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    const std::vector<unsigned char> count = PopBytes(stack, 4);
    EXPECT_EQ(count, (std::vector<unsigned char>{0, 0, 0, 2}));

    // The first child comes off first: it was pushed last.
    const struct {
        CImElement* pebble;
        CImLink* link;
        float scale;
        float anchorX, anchorY;
    } expected[] = {{first, a, 1.0f, 0.25f, 0.5f}, {second, b, 2.0f, 0.75f, 0.125f}};
    for (const auto& e : expected) {
        CImLink read;
        ASSERT_EQ(CImLink2::ShowExpand(&read, stack), 0);
        EXPECT_STREQ(read.FileSpec().Path(), e.link->FileSpec().Path());
        // Within the block lie the anchor at 32 and 36, the size without its scale at 48 and 52,
        // the pixel size at 64 and 68, the scale at 72 and a 1 at 76. The first 32 bytes and the
        // last 40 are zero.
        const std::vector<unsigned char> placement = PopBytes(stack, 120);
        for (size_t i = 0; i < 32; ++i)
            ASSERT_EQ(placement[i], 0) << i;
        for (size_t i = 80; i < 120; ++i)
            ASSERT_EQ(placement[i], 0) << i;
        const CPositioner* p = e.pebble->Positioner();
        EXPECT_EQ(LEFloat(placement, 32), e.anchorX);
        EXPECT_EQ(LEFloat(placement, 36), e.anchorY);
        EXPECT_EQ(LEFloat(placement, 48), p->Size().x / e.scale);
        EXPECT_EQ(LEFloat(placement, 52), p->Size().y / e.scale);
        EXPECT_EQ(int32_t(LE32(placement, 64)), e.pebble->Location().Width());
        EXPECT_EQ(int32_t(LE32(placement, 68)), e.pebble->Location().Height());
        EXPECT_EQ(LEFloat(placement, 72), e.scale);
        EXPECT_EQ(LE32(placement, 76), 1u);
        PopBytes(stack, CPebbleInfo::kSavedSize);
    }
    EXPECT_EQ(stack.Size(), 0u);
    // Dividing by the scale must not touch the live pebble, only what is written.
    EXPECT_EQ(second->Positioner()->Size().x, size.x);
}

TEST_F(PebbleNetTest, ExpandBringsThePebblesBackInTheirOrderWithTheirPlaceAndScale)
{
    CImLink* a = Picture("a.bmp", 100, 100);
    CImLink* b = Picture("b.bmp", 200, 100);
    CImLink* c = Picture("c.bmp", 100, 200);
    CImElement* pebbles[3] = {Pebble(a), Pebble(b), Pebble(c)};
    const float anchors[3][2] = {{0.1f, 0.2f}, {0.5f, 0.25f}, {0.75f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pebbles[i], nullptr);
        Anchor(pebbles[i], anchors[i][0], anchors[i][1]);
    }
    // Dividing by 2 on the way out and multiplying by 2 on the way in loses no bits, so the sizes
    // can be compared exactly below.
    GetPebbleInfo(pebbles[1])->scale = 2.0f;
    C2Vector sizes[3];
    int32_t pixels[3][2];
    // Sizes, pixels and paths are copied now because DeleteAll takes the pebbles away.
    for (int i = 0; i < 3; ++i) {
        sizes[i] = pebbles[i]->Positioner()->Size();
        pixels[i][0] = int32_t(GetPebbleInfo(pebbles[i])->placementWords[0]);
        pixels[i][1] = int32_t(GetPebbleInfo(pebbles[i])->placementWords[1]);
    }
    const std::string paths[3] = {a->FileSpec().Path(), b->FileSpec().Path(), c->FileSpec().Path()};

    CDesktop desktop(container);
    CStack stack;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    ASSERT_EQ(desktop.DeleteAll(), 0);
    ASSERT_EQ(container->DescendentCount(), 0);
    const unsigned long links = TableCount();

    ASSERT_EQ(desktop.Expand(stack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    ASSERT_EQ(container->DescendentCount(), 3);
    // Each pebble read back adds one link to the table, counted from after the deletion.
    EXPECT_EQ(TableCount(), links + 3);
    for (int i = 0; i < 3; ++i) {
        CImElement* pebble = Child(i);
        CPebbleInfo* info = ValidPebbleInfo(pebble);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->element, pebble);
        EXPECT_EQ(info->kind, 1u);
        EXPECT_STREQ(info->link->FileSpec().Path(), paths[i].c_str()) << i;
        EXPECT_EQ(info->scale, i == 1 ? 2.0f : 1.0f);
        EXPECT_EQ(pebble->Positioner()->Anchor().x, anchors[i][0]) << i;
        EXPECT_EQ(pebble->Positioner()->Anchor().y, anchors[i][1]) << i;
        EXPECT_EQ(pebble->Positioner()->Size().x, sizes[i].x) << i;
        EXPECT_EQ(pebble->Positioner()->Size().y, sizes[i].y) << i;
        EXPECT_EQ(int32_t(info->placementWords[0]), pixels[i][0]) << i;
        EXPECT_EQ(int32_t(info->placementWords[1]), pixels[i][1]) << i;
        EXPECT_EQ(pebble->ButtonProc(), PebblePressHandler());
        EXPECT_EQ(pebble->PointerProc(), &PebbleHoverHandler);
    }
    EXPECT_LT(Child(0)->Priority(), Child(1)->Priority());
    EXPECT_LT(Child(1)->Priority(), Child(2)->Priority());
}

// A set without pebbles still writes its four-byte count. Reading that zero and reading a stack
// with nothing on it both succeed, while a stack that ends inside the count is damaged, as the
// next test shows.
TEST_F(PebbleNetTest, AnEmptySetIsOneZeroCountAndReadsBackAsNothing)
{
    CDesktop desktop(container);
    CStack stack;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    ASSERT_EQ(stack.Size(), 4u);
    CStack copy;
    const std::vector<unsigned char> bytes = PopBytes(stack, 4);
    EXPECT_EQ(bytes, std::vector<unsigned char>(4, 0));
    ASSERT_EQ(copy.Push(bytes.data(), 4), 0);
    EXPECT_EQ(desktop.Expand(copy), 0);
    EXPECT_EQ(desktop.Expand(stack), 0);  // nothing at all
    EXPECT_EQ(container->DescendentCount(), 0);
}

// A count that can be read but is above 10000 is an invalid format; missing bytes are damage.
// 0x2710 is 10000 and passes the limit, 0x2711 does not. A 1 written lowest byte first reads as
// 0x01000000, 16777216, so the limit catches the wrong byte order too.
TEST_F(PebbleNetTest, CountsAboveTheLimitAndShortStacksAreRefused)
{
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        long expected;
    } cases[] = {
        // The count is read; the missing pebble then ends the reading.
        {"ten thousand", {0x00, 0x00, 0x27, 0x10}, kUlvraErrDamaged},
        {"one more", {0x00, 0x00, 0x27, 0x11}, kUlvraErrInvalidFormat},
        {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, kUlvraErrInvalidFormat},
        {"little-endian one", {0x01, 0x00, 0x00, 0x00}, kUlvraErrInvalidFormat},
        {"three bytes", {0x00, 0x00, 0x01}, kUlvraErrDamaged},
        {"count without placement", {0x00, 0x00, 0x00, 0x01}, kUlvraErrDamaged},
    };
    CDesktop desktop(container);
    for (const auto& c : cases) {
        CStack stack;
        ASSERT_EQ(stack.Push(c.bytes.data(), static_cast<unsigned long>(c.bytes.size())), 0);
        EXPECT_EQ(desktop.Expand(stack), c.expected) << c.name;
        EXPECT_EQ(container->DescendentCount(), 0) << c.name;
    }
}

// The lost pebble is the first child and so comes off first. Its placement and record must still
// be taken off, or the next pebble would be read from the wrong place. Expand returns 0 in spite
// of the loss.
TEST_F(PebbleNetTest, APebbleWhosePictureIsGoneIsSkippedAndTheRestLoad)
{
    CImLink* kept = Picture("kept.bmp", 60, 40);
    CImLink* gone = Picture("gone.bmp", 60, 40);
    ASSERT_NE(Pebble(gone), nullptr);
    ASSERT_NE(Pebble(kept), nullptr);
    CDesktop desktop(container);
    CStack stack;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    ASSERT_EQ(desktop.DeleteAll(), 0);
    std::filesystem::remove(dir.Path() / "gone.bmp");

    EXPECT_EQ(desktop.Expand(stack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    ASSERT_EQ(container->DescendentCount(), 1);
    EXPECT_STREQ(GetPebbleInfo(Child(0))->link->FileSpec().Path(), kept->FileSpec().Path());

    char text[600];
    // The 2 is handed in directly and does not come from the one picture lost above.
    CPebbleNet::FailedPebblesText(text, sizeof text, 2);
    EXPECT_STREQ(text, "Of the pictures of this collection, 2 could not be read.");
}

TEST_F(PebbleNetTest, AnEmptyPathIsSkippedWithItsRecord)
{
    CImLink* kept = Picture("kept.bmp", 60, 40);
    ASSERT_NE(Pebble(kept), nullptr);
    CDesktop desktop(container);
    CStack stack;
    // One pebble with no file before the good one: count 2.
    CImLink empty;
    CPebbleInfo record;
    ASSERT_EQ(desktop.Flatten(stack), 0);
    // The old count makes way for a second pebble on top of the good one. Its parts are pushed in
    // the reverse of the reading order: record, placement, link, and then the new count.
    PopBytes(stack, 4);
    ASSERT_EQ(record.SaveToStack(stack), 0);
    unsigned char placement[120] = {};
    placement[76] = 1;
    ASSERT_EQ(stack.Push(placement, 120), 0);
    ASSERT_EQ(CImLink2::ShowFlatten(&empty, stack), 0);
    PushCount(stack, 2);

    EXPECT_EQ(desktop.Expand(stack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    EXPECT_EQ(container->DescendentCount(), 1);
}

// One element without a record lies among four pebbles. SelectAll marks it as well, so the shared
// count is 5, but CountSelected reports 4, and the deletions leave it in place.
TEST_F(PebbleNetTest, SelectingCountingAndDeletingTouchOnlyPebbles)
{
    CImLink* a = Picture("a.bmp", 50, 50);
    CImLink* b = Picture("b.bmp", 50, 50);
    CImElement* pebbles[4] = {Pebble(a), Pebble(b), Pebble(a), Pebble(b)};
    auto* plain = new CImElement(CiRect(0, 0, 10, 10));
    ASSERT_EQ(container->AddDescendent(plain, 1), 0);  // at the back, no record
    CDesktop desktop(container);

    ASSERT_EQ(desktop.SelectAll(1), 0);
    EXPECT_EQ(SharedSelectedCount(), 5);
    long selected = 0;
    ASSERT_EQ(desktop.CountSelected(selected), 0);
    EXPECT_EQ(selected, 4);
    EXPECT_EQ(plain->State0(), 1);
    ASSERT_EQ(desktop.SelectAll(0), 0);
    EXPECT_EQ(SharedSelectedCount(), 0);
    ASSERT_EQ(desktop.CountSelected(selected), 0);
    EXPECT_EQ(selected, 0);

    EXPECT_EQ(desktop.CountByLink(a), 2);
    EXPECT_EQ(desktop.CountByLink(nullptr), 0);
    // Two neighbours selected: neither is passed over.
    pebbles[1]->SetState0(1, 0);
    pebbles[2]->SetState0(1, 0);
    // The states were set on the elements directly, so the shared count is brought into line by
    // hand.
    SetSharedSelectedCount(2);
    // The children are plain and then pebbles 0 to 3. Removing index 2 moves pebble 2 into that
    // index, where a loop that simply stepped on would miss it.
    ASSERT_EQ(desktop.DeleteSelected(), 0);
    EXPECT_EQ(SharedSelectedCount(), 0);
    ASSERT_EQ(container->DescendentCount(), 3);
    EXPECT_EQ(container->Descendent(0), plain);
    EXPECT_EQ(Child(1), pebbles[0]);
    EXPECT_EQ(Child(2), pebbles[3]);

    ASSERT_EQ(desktop.RemoveByLink(b), 0);
    ASSERT_EQ(container->DescendentCount(), 2);
    EXPECT_EQ(desktop.CountByLink(b), 0);
    EXPECT_EQ(desktop.CountByLink(a), 1);

    ASSERT_EQ(desktop.DeleteAll(), 0);
    ASSERT_EQ(container->DescendentCount(), 1);
    EXPECT_EQ(container->Descendent(0), plain);
}

// The new corner is the old one plus the source's origin: 20 + 100 = 120 and 10 + 50 = 60. Past
// the net it is held at the edge: 700 + 100 = 800 becomes 640. Only the corner is clamped, not the
// whole rectangle, so it may come to lie on the far edge itself.
TEST_F(PebbleNetTest, ACaughtPebbleKeepsItsPlaceOnTheScreenClampedIntoTheNet)
{
    CImLink* link = Picture("a.bmp", 80, 40);
    // The source's origin lies at (100, 50) of the net's container.
    const struct {
        const char* name;
        long left, top;            // in the source
        long wantLeft, wantTop;    // in the net
    } cases[] = {
        {"inside", 20, 10, 120, 60},
        {"left and above", -500, -80, 0, 0},
        {"right and below", 700, 400, 640, 360},
        {"on the left edge", -100, 5, 0, 55},
    };
    CTxElement* source = Other(CiRect(50, 100, 250, 400));
    CDesktop desktop(container);
    for (const auto& c : cases) {
        CImElement* pebble = Pebble(link, source);
        ASSERT_NE(pebble, nullptr);
        CPositioner p = *pebble->Positioner();
        // Anchors are shares of the parent, here 300 wide and 200 high; once caught, the pebble is
        // measured against 640 by 360.
        p.SetAnchor(C2Vector(float(c.left) / 300.0f, float(c.top) / 200.0f));
        pebble->SetPositioner(p);
        ReplacePebble(pebble, 0);
        ASSERT_EQ(pebble->Location().left, c.left) << c.name;
        ASSERT_EQ(pebble->Location().top, c.top) << c.name;

        ASSERT_EQ(desktop.CatchPebble(pebble, source), 0) << c.name;
        EXPECT_EQ(pebble->Parent(), container) << c.name;
        EXPECT_EQ(pebble->Positioner()->Anchor().x, float(c.wantLeft) / 640.0f) << c.name;
        EXPECT_EQ(pebble->Positioner()->Anchor().y, float(c.wantTop) / 360.0f) << c.name;
        EXPECT_TRUE(pebble->Shown()) << c.name;
        // Brought to the front.
        EXPECT_EQ(container->Descendent(container->DescendentCount() - 1), pebble) << c.name;
    }
    EXPECT_EQ(source->DescendentCount(), 0);
}

TEST_F(PebbleNetTest, TheNetScalesTheSizeAndTheShadowOfWhatItCatches)
{
    CImLink* link = Picture("a.bmp", 80, 40);
    CTxElement* source = Other(CiRect(0, 0, 200, 300));
    CImElement* pebble = Pebble(link, source);
    ASSERT_NE(pebble, nullptr);
    CPebbleInfo* info = GetPebbleInfo(pebble);
    info->placementWords[0] = 33;
    info->placementWords[1] = 17;
    info->scale = 1.5f;
    info->shadow[0] = 3;
    info->shadow[1] = uint32_t(-3);
    info->shadow[2] = 5;

    // The first factor works on the size together with the pebble's own scale, the second on the
    // shadow alone. The scale stays out of the shadow: with it the offset of -3 would come to -3 x
    // 1.5 x 0.5 = -2.25 and round to -2, not -1.
    CPebbleNet net(container, 2.0f, 0.5f);
    ASSERT_EQ(net.CatchPebble(pebble, source), 0);
    // trunc(33 x 1.5 x 2) = 99, trunc(17 x 1.5 x 2) = 51
    EXPECT_EQ(pebble->Positioner()->Size().x, 99.0f / 640.0f);
    EXPECT_EQ(pebble->Positioner()->Size().y, 51.0f / 360.0f);
    EXPECT_EQ(pebble->Location().Width(), 99);
    EXPECT_EQ(pebble->Location().Height(), 51);
    ASSERT_NE(pebble->ImShadowData(), nullptr);
    // 1.5 rounds up to 2, -1.5 up to -1, 2.5 up to 3.
    EXPECT_EQ(pebble->ImShadowData()->Offset().x, 2);
    EXPECT_EQ(pebble->ImShadowData()->Offset().y, -1);
    EXPECT_EQ(pebble->ImShadowData()->BlurRadius(), 3u);
    // The record keeps the unscaled shadow: a second catch does not compound.
    EXPECT_EQ(info->shadow[0], 3u);
}

TEST_F(PebbleNetTest, ScalingThePositionerTruncatesThePixelsFirst)
{
    CImElement* pebble = Pebble(Picture("a.bmp", 20, 20));
    ASSERT_NE(pebble, nullptr);
    CPebbleInfo* info = GetPebbleInfo(pebble);
    const struct {
        int32_t width, height;
        float scale, factor;
        float wantW, wantH;  // pixels before the division
    } cases[] = {
        {33, 17, 1.5f, 1.0f, 49, 25},
        {100, 50, 1.0f, 0.5f, 50, 25},
        {7, 9, 0.3f, 1.0f, 2, 2},
        {0, 0, 1.0f, 1.0f, 0, 0},
    };
    for (const auto& c : cases) {
        info->placementWords[0] = uint32_t(c.width);
        info->placementWords[1] = uint32_t(c.height);
        info->scale = c.scale;
        CPositioner p = *pebble->Positioner();
        // A pixel offset other than zero at the start lets the check see that scaling clears it,
        // while the anchor must come through unchanged.
        p.SetPixels(C2Vector(4, 4));
        p.SetAnchor(C2Vector(0.3f, 0.4f));
        pebble->SetPositioner(p);
        ScalePebblePositioner(pebble, c.factor, CiRect(0, 0, 200, 400));
        EXPECT_EQ(pebble->Positioner()->Size().x, c.wantW / 400.0f) << c.width;
        EXPECT_EQ(pebble->Positioner()->Size().y, c.wantH / 200.0f) << c.width;
        EXPECT_EQ(pebble->Positioner()->Pixels().x, 0.0f);
        EXPECT_EQ(pebble->Positioner()->Anchor().x, 0.3f);
    }
}

// The rectangles are top, left, bottom, right. One that sticks out is moved, not cut: 95 to 105
// against a bound of 100 becomes 90 to 100. A side longer than the bounds shrinks to them, and a
// point beyond them lands on the far corner.
TEST(PebbleRects, FitInsideKeepsTheSizeWhenItFitsAndClampsWhenItDoesNot)
{
    const struct {
        CiRect rect, want;
    } cases[] = {
        {CiRect(10, 10, 20, 30), CiRect(10, 10, 20, 30)},
        {CiRect(-5, -10, 5, 10), CiRect(0, 0, 10, 20)},
        {CiRect(95, 190, 105, 210), CiRect(90, 180, 100, 200)},
        {CiRect(-10, -10, 150, 250), CiRect(0, 0, 100, 200)},  // larger than the bounds
        {CiRect(300, 300, 300, 300), CiRect(100, 200, 100, 200)},  // a point
    };
    for (const auto& c : cases) {
        CiRect r = c.rect;
        CPebbleNet::FitRectInside(r, CiRect(0, 0, 100, 200));
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.bottom, c.want.bottom);
        EXPECT_EQ(r.right, c.want.right);
    }
}

TEST_F(PebbleNetTest, TheDesktopCatchesADropOnlyInsideItsElement)
{
    CImLink* link = Picture("a.bmp", 80, 40);
    CTxElement* source = Other(CiRect(0, 0, 200, 300));
    CImElement* pebble = Pebble(link, source);
    ASSERT_NE(pebble, nullptr);
    CDesktop desktop(container);
    CElDragRecord drag(CElDragRecord::kPebbles, pebble, source);
    drag.AddItem(pebble, source);

    drag.SetPhase(CElDragRecord::kPhaseStart);
    CElement* hit = nullptr;
    // The start phase only captures where the pebble was and hits nothing. The width is captured
    // in pixels of the 640 wide desktop, although the parent is still the 300 wide source.
    EXPECT_EQ(OnDesktopDrop(&desktop, container, &hit, C2iVector(10, 10), &drag), 0);
    const CPositioner* p = pebble->Positioner();
    EXPECT_EQ(GetPebbleInfo(pebble)->Captured().anchorX, p->Anchor().x);
    EXPECT_EQ(GetPebbleInfo(pebble)->Captured().width, p->Size().x * 640.0f);
    EXPECT_EQ(hit, nullptr);

    drag.SetPhase(CElDragRecord::kPhaseDrop);
    // The right and bottom edges do not belong to the element: x runs from 0 to 639 and y from 0
    // to 359. A drop outside also returns 0, so only hit and the parent tell that nothing was
    // caught.
    for (const C2iVector& outside : {C2iVector(640, 10), C2iVector(-1, 10), C2iVector(10, 360)}) {
        EXPECT_EQ(OnDesktopDrop(&desktop, container, &hit, outside, &drag), 0);
        EXPECT_EQ(hit, nullptr);
        EXPECT_EQ(pebble->Parent(), source);
    }
    EXPECT_EQ(OnDesktopDrop(&desktop, container, &hit, C2iVector(639, 359), &drag), 0);
    EXPECT_EQ(hit, container);
    EXPECT_EQ(pebble->Parent(), container);
    EXPECT_EQ(drag.Item(0)->accepted, 1);
}

}  // namespace
}  // namespace orvane::test
