/*
 * Checks the pebble record, a 176-byte block holding memory slots, captured geometry and the
 * element's current placement, as it is pushed to and popped from a CStack. SPebble puts an
 * element with a known positioner into a container of a chosen width, so that fractions and pixels
 * can be converted both ways, and Saved with LE32 and LEFloat exposes the resulting bytes by
 * offset. The record holds sizes in pixels while the positioner holds fractions, so several tests
 * save at one container width and read at another. Loading takes one record off the top of the
 * stack, which lets two records or a marker lie there together.
 */
#include "document/CPebbleInfo.h"

#include "ZavidezaTestSupport.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>

#include <foundation/CStack.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

using PebbleInfoTest = ZavidezaTest;

// Pops the whole record in one call, so index 0 of the result is offset 0 of the record. The
// checks are EXPECT because the ASSERT forms need a function returning void.
std::vector<unsigned char> Saved(const CPebbleInfo& info)
{
    CStack stack;
    EXPECT_EQ(info.SaveToStack(stack), 0);
    std::vector<unsigned char> bytes(stack.Size());
    EXPECT_EQ(stack.Size(), CPebbleInfo::kSavedSize);
    EXPECT_EQ(stack.Pop(bytes.data(), static_cast<unsigned long>(bytes.size())), 0);
    return bytes;
}

// Built byte by byte, so the result doesn't depend on the host's byte order. The caller must make
// sure that at + 3 is inside the vector.
uint32_t LE32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
float LEFloat(const std::vector<unsigned char>& b, size_t at) { return std::bit_cast<float>(LE32(b, at)); }

// A pebble in a container of the given width (height 300), with a
// positioner anchored at (0.25, 0.5), a quarter of the width wide and a
// third of the height high.
struct SPebble {
    explicit SPebble(long width)
    {
        container = std::make_unique<CElement>(CiRect(0, 0, 300, width));
        auto* made = new CImElement(CiRect(0, 0, 10, 10));
        EXPECT_EQ(container->AddDescendent(made, 1), 0);
        element = made;
        // Offset and pixels are non-zero so that a test can see whether loading or applying clears
        // them. They don't enter the saved size: at width 1024 the record holds 0.25 x 1024 = 256,
        // not 261, and a height of 300 / 3 = 100.
        CPositioner p;
        p.SetAnchor(C2Vector(0.25f, 0.5f));
        p.SetSize(C2Vector(0.25f, 1.0f / 3.0f));
        p.SetOffset(C2Vector(3, 4));
        p.SetPixels(C2Vector(5, 6));
        element->SetPositioner(p);
        info.element = element;
    }
    // Declared before info, hence destroyed after it: the element pointer that info holds outlives
    // info.
    std::unique_ptr<CElement> container;
    CImElement* element = nullptr;
    CPebbleInfo info;
};

TEST_F(PebbleInfoTest, ANewRecordIsEmptyBesideItsScale)
{
    CPebbleInfo info;
    EXPECT_TRUE(info.IsValid());
    EXPECT_EQ(info.kind, 0u);
    EXPECT_EQ(info.scale, 1.0f);
    // A scale of 1.0f has non-zero bits, so an all-zero record also shows that the scale isn't
    // written. Without an element the placement part stays zero too.
    const std::vector<unsigned char> bytes = Saved(info);
    EXPECT_EQ(bytes, std::vector<unsigned char>(CPebbleInfo::kSavedSize, 0));
}

TEST_F(PebbleInfoTest, TheSavedFormIsLittleEndianAtItsOffsets)
{
    SPebble pebble(1024);
    // The arguments after the slot number are x, y, width and height, four floats of 4 bytes. Slot
    // n therefore starts at 16 x n: slot 3 at 48, slot 4 at 64.
    pebble.info.SetMemorySlot(0, 1.5f, 2.5f, 30, 40);
    pebble.info.SetMemorySlot(3, -1, -2, -3, -4);
    pebble.info.SetMemorySlot(4, 9, 8, 7, 6);
    pebble.info.SetMemorySlot(5, 1, 1, 1, 1);  // no such slot
    pebble.info.SetGeometry(0.125f, 0.75f, 256, 100);
    const std::vector<unsigned char> bytes = Saved(pebble.info);
    ASSERT_EQ(bytes.size(), 176u);
    const struct {
        size_t at;
        float value;
    } floats[] = {
        {0, 1.5f},   {4, 2.5f},   {8, 30},    {12, 40},   // slot 0
        {16, 0},     {48, -1},    {60, -4},   {64, 9},    // slots 1 (empty), 3 and 4
        {80, 0.125f}, {84, 0.75f}, {88, 256},  {92, 100}, // captured
        {96, 0.25f}, {100, 0.5f}, {104, 256}, {108, 100}, // the positioner now, in pixels
    };
    for (const auto& f : floats)
        EXPECT_EQ(LEFloat(bytes, f.at), f.value) << f.at;
    EXPECT_EQ(bytes[0], 0x00);  // 1.5f is 0x3FC00000, lowest byte first
    EXPECT_EQ(bytes[3], 0x3F);
    // Slots 0 to 2 use bits 0 to 2, but slots 3 and 4 use bits 4 and 5, as bit 3 is skipped. Slots
    // 0, 3 and 4 thus give 0x31, and the refused slot 5 adds no bit.
    EXPECT_EQ(LE32(bytes, 112), 0x01u | 0x10u | 0x20u);
    for (size_t i = 116; i < 176; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(PebbleInfoTest, SlotFlagsRoundTripAndTheUnusedBitMarksNothing)
{
    const struct {
        uint32_t flags;
        std::vector<bool> present;
    } cases[] = {
        {0x30, {false, false, false, true, true}},
        {0x08, {false, false, false, false, false}},
        {0x3F, {true, true, true, true, true}},
        {0x05, {true, false, true, false, false}},
    };
    for (const auto& c : cases) {
        // Only the flags are filled in. The slot floats stay zero, so presence must come from the
        // flags and not from the values.
        std::vector<unsigned char> bytes(176, 0);
        for (int i = 0; i < 4; ++i)
            bytes[112 + i] = static_cast<unsigned char>(c.flags >> (8 * i));
        CStack stack;
        ASSERT_EQ(stack.Push(bytes.data(), 176), 0);
        CPebbleInfo info;
        ASSERT_EQ(info.LoadFromStack(stack, CPebbleInfo::kPicture, false), 0);
        for (unsigned long n = 0; n < 5; ++n)
            EXPECT_EQ(info.SlotPresent(n), c.present[n]) << std::hex << c.flags << " slot " << n;
        // Bit 3 is dropped on the way through: 0x3F is saved again as 0x37, and 0x08 as 0.
        EXPECT_EQ(LE32(Saved(info), 112), c.flags & 0x37u) << std::hex << c.flags;
    }
}

TEST_F(PebbleInfoTest, LoadingSetsThePositionerFromTheStoredPixels)
{
    SPebble saved(1024);
    saved.info.SetMemorySlot(2, 1, 2, 3, 4);
    CStack stack;
    // Two equal records, one for each kind in the loop below, so the order in which they come off
    // doesn't matter.
    ASSERT_EQ(saved.info.SaveToStack(stack), 0);
    ASSERT_EQ(saved.info.SaveToStack(stack), 0);

    // A half-wide container: the pixel width stays, the factor doubles.
    for (uint32_t kind : {CPebbleInfo::kPicture, CPebbleInfo::kShowFile}) {
        // The stored 256 pixels over a width of 512 give the factor 0.5. The height is 300 in both
        // containers, so 100 / 300 is a third again.
        SPebble loaded(512);
        ASSERT_EQ(loaded.info.LoadFromStack(stack, kind, false), 0);
        const CPositioner* p = loaded.element->Positioner();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Anchor(), C2Vector(0.25f, 0.5f));
        EXPECT_EQ(p->Offset(), C2Vector(0, 0));
        if (kind == CPebbleInfo::kShowFile) {
            // A show's pebble keeps its own size.
            EXPECT_EQ(p->Size(), C2Vector(0.25f, 1.0f / 3.0f));
            EXPECT_EQ(p->Pixels(), C2Vector(5, 6));
        } else {
            EXPECT_EQ(p->Size(), C2Vector(0.5f, 1.0f / 3.0f));
            EXPECT_EQ(p->Pixels(), C2Vector(0, 0));
        }
        EXPECT_TRUE(loaded.info.SlotPresent(2));
        // The record keeps the stored width for both kinds, even for kShowFile, whose element is
        // really 0.25 x 512 = 128 wide.
        EXPECT_EQ(loaded.info.Placed().width, 256.0f);
    }
    EXPECT_EQ(stack.Size(), 0u);
}

TEST_F(PebbleInfoTest, DiscardConsumesTheRecordAndAShortStackChangesNothing)
{
    CPebbleInfo info;
    info.SetMemorySlot(1, 1, 2, 3, 4);
    CStack stack;
    const unsigned char marker[3] = {7, 8, 9};
    ASSERT_EQ(stack.Push(marker, 3), 0);
    // Filled with ones, so that reading it instead of skipping it would overwrite slot 1 and its
    // values.
    std::vector<unsigned char> other(176, 0xFF);
    ASSERT_EQ(stack.Push(other.data(), 176), 0);
    ASSERT_EQ(info.LoadFromStack(stack, CPebbleInfo::kPicture, true), 0);
    EXPECT_EQ(stack.Size(), 3u);
    EXPECT_TRUE(info.SlotPresent(1));
    float x, y, w, h;
    info.GetMemorySlot(1, x, y, w, h);
    EXPECT_EQ(w, 3.0f);
    // Only the 3 marker bytes are left, fewer than a record: the load must fail before it takes
    // any of them.
    EXPECT_NE(info.LoadFromStack(stack, CPebbleInfo::kPicture, false), 0);
    EXPECT_EQ(stack.Size(), 3u);
    EXPECT_TRUE(info.SlotPresent(1));
}

TEST_F(PebbleInfoTest, CaptureAndApplyGoThroughPixels)
{
    SPebble a(1024);
    a.info.CaptureGeometry();
    EXPECT_EQ(a.info.Captured().width, 256.0f);
    EXPECT_EQ(a.info.Captured().height, 100.0f);
    // At width 2048 the same 256 pixels become 0.125, and 150 of the 300 rows become 0.5.
    SPebble b(2048);
    b.info.SetGeometry(0.5f, 0.25f, 256, 150);
    b.info.ApplyGeometry();
    const CPositioner* p = b.element->Positioner();
    EXPECT_EQ(p->Anchor(), C2Vector(0.5f, 0.25f));
    EXPECT_EQ(p->Size(), C2Vector(0.125f, 0.5f));
    EXPECT_EQ(p->Pixels(), C2Vector(0, 0));
    EXPECT_EQ(p->Offset(), C2Vector(0, 0));
    // Without an element nothing happens.
    CPebbleInfo lone;
    lone.CaptureGeometry();
    lone.ApplyGeometry();
    EXPECT_EQ(lone.Captured().width, 0.0f);
}

}  // namespace
}  // namespace orvane::test
