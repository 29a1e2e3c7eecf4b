/*
 * Pins down the byte layout in which page elements are stored, and the way back from it.
 * WriteRecords leaves a 144-byte exit block on a CStack with a 160-byte element block on top;
 * ReadRecords takes the element block first, and a marker inside it decides whether the exit block
 * beneath is read. A text element wraps both blocks in a 372-byte archive entry that also refers
 * to a separate entry for its text. The tests pick fields out of the raw bytes at fixed offsets,
 * so a change of layout fails here even if writing and reading still agree with each other.
 */
#include "playback/CAnimString.h"
#include "playback/CElem.h"
#include "playback/CTxElem.h"

#include "document/CImArchive.h"

#include "ShowPageTestSupport.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using ElemTest = ShowPageTest;

// Pops the whole stack in one piece. The bytes come out in the order they were pushed, so the
// block that was on top stands last in the result.
std::vector<unsigned char> Bytes(CStack& stack)
{
    std::vector<unsigned char> out(stack.Size());
    EXPECT_EQ(stack.Pop(out.data(), static_cast<unsigned long>(out.size())), 0);
    return out;
}
uint32_t At(const std::vector<unsigned char>& b, size_t offset) { return UlvraGetBE32_(b.data() + offset); }
// Takes over the bit pattern and does not convert the number: the stored word 0x3FC00000 is 1.5.
float FloatAt(const std::vector<unsigned char>& b, size_t offset) { return std::bit_cast<float>(At(b, offset)); }
// A name field is 64 bytes wide; the limit keeps the read inside it when no zero byte ends the
// name.
std::string NameAt(const std::vector<unsigned char>& b, size_t offset)
{
    const char* chars = reinterpret_cast<const char*>(b.data() + offset);
    return std::string(chars, strnlen(chars, 64));
}
// Checks the half-open range, from included and to excluded, so neighbouring fields can share a
// boundary offset.
bool ZeroFrom(const std::vector<unsigned char>& b, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (b[i])
            return false;
    return true;
}

// The least that makes CElem a concrete type, so the shared records can be tested without any
// text.
struct SBare final : CElem {
    long Draw(CImage*) override { return 0; }
};

TEST_F(ElemTest, NewElementsAndSettingsHoldTheirStartingValues)
{
    CAnimSpec spec;
    EXPECT_TRUE(spec.IsValid());
    EXPECT_STREQ(spec.Name(), "No Animation");
    EXPECT_EQ(spec.optionA, 0);
    EXPECT_EQ(spec.optionB, 0);
    EXPECT_EQ(spec.speed, 1.0f);
    EXPECT_EQ(spec.delay, 0.0f);
    CTxElem element;
    EXPECT_STREQ(element.EntryName(), "No Animation");
    EXPECT_EQ(element.entryOptionB, 1);
    EXPECT_TRUE(element.AnimationOn());
    EXPECT_TRUE(element.RenewPending());
    EXPECT_FALSE(element.ExitOff());
    EXPECT_TRUE(element.IsTextValid());
    CTxElem editor("", CiRect(1, 2, 3, 4), nullptr);
    EXPECT_STREQ(editor.EntryName(), "No Animation");
    // The 80 characters are cut to 63, which with the closing zero fill the 64 bytes a name takes
    // in the records.
    CTxElem named(std::string(80, 'n').c_str(), CiRect(), nullptr);
    EXPECT_EQ(std::string(named.EntryName()), std::string(63, 'n'));
}

TEST_F(ElemTest, TheTwoBlocksAreBigEndianAtTheirOffsets)
{
    SBare element;
    element.SetEntryName("FadeIn");
    element.SetRect(CiRect(-5, 10, 200, 300));
    element.entryOptionA = 2;
    element.entryOptionB = 3;
    element.entrySpeed = 1.5f;
    element.entryDelay = 0.25f;
    element.ExitSpec().SetName("FlyOutLeft");
    element.ExitSpec().optionA = 4;
    element.ExitSpec().optionB = 5;
    element.ExitSpec().speed = 2.0f;
    element.ExitSpec().delay = 0.5f;
    CStack stack;
    ASSERT_EQ(element.WriteRecords(stack), 0);
    const std::vector<unsigned char> b = Bytes(stack);
    // The exit block is a 64-byte name, four 4-byte fields and 64 zero bytes. The element block is
    // a 64-byte name, nine 4-byte fields and 60 zero bytes.
    ASSERT_EQ(b.size(), 144u + 160u);
    // The exit block first.
    EXPECT_EQ(NameAt(b, 0), "FlyOutLeft");
    // "FlyOutLeft" has 10 characters, so the rest of the name field has to be zero from offset 10
    // on.
    EXPECT_TRUE(ZeroFrom(b, 10, 64));
    EXPECT_EQ(At(b, 64), 4u);
    EXPECT_EQ(At(b, 68), 5u);
    EXPECT_EQ(FloatAt(b, 72), 2.0f);
    EXPECT_EQ(FloatAt(b, 76), 0.5f);
    EXPECT_TRUE(ZeroFrom(b, 80, 144));
    // Then the element block.
    const size_t e = 144;
    EXPECT_EQ(NameAt(b, e), "FadeIn");
    EXPECT_TRUE(ZeroFrom(b, e + 6, e + 64));
    // The word is read unsigned and cast back, since a coordinate may be negative.
    EXPECT_EQ(int32_t(At(b, e + 64)), -5);
    EXPECT_EQ(At(b, e + 68), 10u);
    EXPECT_EQ(At(b, e + 72), 200u);
    EXPECT_EQ(At(b, e + 76), 300u);
    EXPECT_EQ(At(b, e + 80), 2u);
    EXPECT_EQ(At(b, e + 84), 3u);
    EXPECT_EQ(FloatAt(b, e + 88), 1.5f);
    EXPECT_EQ(FloatAt(b, e + 92), 0.25f);
    // The marker: 1 says that an exit block lies beneath this one.
    EXPECT_EQ(At(b, e + 96), 1u);
    EXPECT_TRUE(ZeroFrom(b, e + 100, e + 160));
    EXPECT_EQ(b[e + 68 + 3], 10);  // the low byte last

    // Read back: the same settings, renew set.
    CStack again;
    // Pushing the buffer as it was popped puts the element block back on top, where ReadRecords
    // looks first.
    ASSERT_EQ(again.Push(b.data(), static_cast<unsigned long>(b.size())), 0);
    SBare read;
    ASSERT_EQ(read.ReadRecords(again), 0);
    EXPECT_EQ(again.Size(), 0u);
    EXPECT_STREQ(read.EntryName(), "FadeIn");
    EXPECT_EQ(read.Rect(), CiRect(-5, 10, 200, 300));
    EXPECT_EQ(read.entrySpeed, 1.5f);
    EXPECT_STREQ(read.ExitSpec().Name(), "FlyOutLeft");
    EXPECT_EQ(read.ExitSpec().optionB, 5);
    EXPECT_FALSE(read.ExitOff());
    EXPECT_TRUE(read.RenewPending());
}

TEST_F(ElemTest, AMarkerOtherThanOneLeavesTheExitBlockUnreadAndTurnsTheExitOff)
{
    // 0x01000000 is a 1 with its bytes reversed; code that read the marker in the wrong byte order
    // would take it for 1.
    for (uint32_t marker : {0u, 2u, 0x01000000u}) {
        std::vector<unsigned char> block(160, 0);
        std::memcpy(block.data(), "WaveIn", 6);
        UlvraPutBE32_(block.data() + 96, marker);
        CStack stack;
        // Four bytes under the block show that exactly 160 are consumed: 4 must remain, although
        // no exit block was read.
        const unsigned char below[4] = {1, 2, 3, 4};
        ASSERT_EQ(stack.Push(below, 4), 0);
        ASSERT_EQ(stack.Push(block.data(), 160), 0);
        SBare element;
        ASSERT_EQ(element.ReadRecords(stack), 0) << marker;
        EXPECT_EQ(stack.Size(), 4u) << marker;
        EXPECT_TRUE(element.ExitOff()) << marker;
        EXPECT_STREQ(element.EntryName(), "WaveIn");
        CDynTable<CiRect> dirty(CDynParms(4, 4));
        // No exit animation: nothing is asked of any manager.
        EXPECT_EQ(static_cast<CElem&>(element).Animate(nullptr, 0.5f, &dirty, false), 0);
        CTxElem text;
        CStack again;
        ASSERT_EQ(again.Push(block.data(), 160), 0);
        ASSERT_EQ(text.ReadRecords(again), 0);
        EXPECT_EQ(text.Animate(nullptr, 0.5f, &dirty, false), 0);
    }
    // A marker of 1 with no exit block below: the stack's error, and the
    // element block stays on the stack.
    std::vector<unsigned char> block(160, 0);
    UlvraPutBE32_(block.data() + 96, 1);
    CStack stack;
    ASSERT_EQ(stack.Push(block.data(), 160), 0);
    SBare element;
    EXPECT_NE(element.ReadRecords(stack), 0);
    EXPECT_EQ(stack.Size(), 160u);
    CStack empty;
    EXPECT_NE(element.ReadRecords(empty), 0);
}

TEST_F(ElemTest, ATextElementIsA372ByteEntryWithItsRectangleInTheReferencePage)
{
    // A rectangle is stored as if the page were 640 by 480 and scaled again when read. On a 320 by
    // 240 page 10 is stored as 20, and a read scale of 0.5 gives 10 again. On a 1280 by 960 page 3
    // becomes 1.5 and is stored as 2, which reads back as 4, so rounding can move an edge. The
    // last row scales -3 to -1.5 and expects -2, where rounding halves upwards would give -1.
    const float one[2] = {1.0f, 1.0f};
    const struct {
        long pageWidth, pageHeight;
        CiRect rect, stored;
        float readScale[2];
        CiRect readBack;
    } cases[] = {
        {640, 480, CiRect(10, 10, 50, 50), CiRect(10, 10, 50, 50), {1.0f, 1.0f}, CiRect(10, 10, 50, 50)},
        {320, 240, CiRect(10, 10, 50, 50), CiRect(20, 20, 100, 100), {0.5f, 0.5f}, CiRect(10, 10, 50, 50)},
        {1280, 960, CiRect(3, 5, 7, 9), CiRect(2, 3, 4, 5), {2.0f, 2.0f}, CiRect(4, 6, 8, 10)},  // halves away from 0
        {640, 480, CiRect(-3, -5, 7, 9), CiRect(-3, -5, 7, 9), {0.5f, 0.5f}, CiRect(-2, -3, 4, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageWidth);
        // A folder for each case, so that every archive starts from a new page.shp.
        TempDir own;
        CImArchive archive(CFileSp(own.File("page.shp").c_str()), true);
        ASSERT_TRUE(archive.IsValid());
        auto* text = new CAnimString(Style(20), Text("Ab"));
        ASSERT_EQ(text->BuildGlyphs(one, true), 0);
        CTxElem element("FadeIn", c.rect, text);
        element.ExitSpec().SetName("FadeOut");
        long index = 0;
        ASSERT_EQ(element.WriteToArchive(&index, &archive, c.pageWidth, c.pageHeight), 0);
        EXPECT_EQ(element.Rect(), c.rect);  // its own rectangle stays

        CMemBlock payload(0, CMemPool::Objects());
        ASSERT_EQ(archive.ReadData(payload, index, 5), 0);
        // 64 leading zero bytes, the 144-byte exit block, the 160-byte element block and the
        // 4-byte index of the text's entry: 372 in all.
        ASSERT_EQ(payload.Size(), 372u);
        const std::vector<unsigned char> b(payload.Get(), payload.Get() + payload.Size());
        EXPECT_TRUE(ZeroFrom(b, 0, 64));
        EXPECT_EQ(NameAt(b, 64), "FadeOut");
        const size_t e = 64 + 144;
        EXPECT_EQ(NameAt(b, e), "FadeIn");
        // Each word goes through int32_t, so that 0xFFFFFFFD is compared as -3 and not as a large
        // positive number.
        const CiRect stored(int32_t(At(b, e + 64)), int32_t(At(b, e + 68)), int32_t(At(b, e + 72)),
                            int32_t(At(b, e + 76)));
        EXPECT_EQ(stored, c.stored);
        // The last four bytes, at 64 + 144 + 160, lead to the entry that holds the text itself.
        const uint32_t textIndex = At(b, 368);
        CMemBlock textEntry(0, CMemPool::Objects());
        EXPECT_EQ(archive.ReadData(textEntry, long(textIndex), 5), 0) << "the text's index entry";
        EXPECT_EQ(textEntry.Size(), 8u);

        CTxElem read;
        ASSERT_EQ(read.ReadFromArchive(&archive, index, true, false, c.readScale), 0);
        EXPECT_EQ(read.Rect(), c.readBack);
        EXPECT_STREQ(read.EntryName(), "FadeIn");
        EXPECT_STREQ(read.ExitSpec().Name(), "FadeOut");
        ASSERT_NE(read.Text(), nullptr);
        EXPECT_STREQ(read.Text()->Characters(), "Ab");
        EXPECT_EQ(read.Text()->GlyphCount(), 2u);
    }
}

TEST_F(ElemTest, ReadingAnEntryOfAnotherKindOrAShortOneFails)
{
    CImArchive archive(CFileSp(dir.File("page.shp").c_str()), true);
    ASSERT_TRUE(archive.IsValid());
    CStack stack;
    // The entry made from these 100 bytes is too short for the 372 that a text element needs.
    const std::vector<unsigned char> few(100, 0);
    ASSERT_EQ(stack.Push(few.data(), 100), 0);
    long index = 0;
    ASSERT_EQ(archive.AddDataFromStack(stack, index), 0);
    const float one[2] = {1.0f, 1.0f};
    CTxElem element;
    EXPECT_NE(element.ReadFromArchive(&archive, index, true, false, one), 0);
    // The archive has had a single entry added, so an index 40 further on leads to no element
    // either.
    EXPECT_NE(element.ReadFromArchive(&archive, index + 40, true, false, one), 0);
    // After both failures the element still has no text, so a failed read leaves nothing half made
    // behind.
    EXPECT_EQ(element.Text(), nullptr);
}

}  // namespace
}  // namespace orvane::test
