// Text styles: the 368-byte big-endian record, what reading it checks, and
// the font found again from the face name, or replaced with a message.
#include "playback/CTextInfo.h"

#include "ShowPageTestSupport.h"

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>

namespace orvane::test {
namespace {

using TextInfoTest = ShowPageTest;

// The stack starts empty, so its size after the write is the length of the record. EXPECT is used
// because ASSERT cannot leave a function that returns a value.
std::vector<unsigned char> RecordOf(const CTextInfo& style)
{
    CStack stack;
    EXPECT_EQ(style.Write(stack), 0);
    std::vector<unsigned char> bytes(stack.Size());
    EXPECT_EQ(stack.Pop(bytes.data(), stack.Size()), 0);
    return bytes;
}

// Overwrites four bytes, highest first: 0x3FC00000 becomes 3F C0 00 00. The caller must keep at +
// 4 within the record.
void Put(std::vector<unsigned char>& r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[at + size_t(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

TEST_F(TextInfoTest, TheRecordHoldsTheCurrentValuesBigEndianAtTheirOffsets)
{
    CTextInfo style;
    std::strcpy(style.faceName, "Liberation Serif");
    style.bold = 1;
    style.fourthStyle = 0;
    style.italic = 1;
    style.underline = 0;
    style.size = 36;
    style.colour = 0x80FF2010;
    style.styleValue = 301;
    style.alignment = CTextInfo::kRight;
    style.letterSpacing = 1.5f;    // 0x3FC00000
    style.lineSpacing = 0.75f;     // 0x3F400000
    style.styleFactor = 2.0f;      // 0x40000000
    style.shadowOffset = C2iVector(-3, 4);
    style.shadowBlur = 5;
    style.shadowOpacity = 0.25f;   // 0x3E800000
    style.previousSize = 99;       // previous values are not stored
    // Starting from zeros, the lines below set only what is not zero. The two flags that are off,
    // at 257 and 259, the rest of the name field and everything from 304 on stay as they are.
    std::vector<unsigned char> expected(368, 0);
    std::memcpy(expected.data(), "Liberation Serif", 16);
    expected[256] = 1;
    expected[258] = 1;
    Put(expected, 260, 36);
    Put(expected, 264, 0x80FF2010);
    Put(expected, 268, 301);
    Put(expected, 272, 2);
    Put(expected, 276, 0x3FC00000);
    Put(expected, 280, 0x3F400000);
    Put(expected, 284, 0x40000000);
    // The offset of -3 is stored in two's complement, so it reads as 0xFFFFFFFD.
    Put(expected, 288, 0xFFFFFFFD);
    Put(expected, 292, 4);
    Put(expected, 296, 5);
    Put(expected, 300, 0x3E800000);
    // Comparing whole records also catches a value written where zeros belong, such as the
    // previous size of 99.
    EXPECT_EQ(RecordOf(style), expected);

    CStack stack;
    ASSERT_EQ(style.Write(stack), 0);
    CTextInfo back;
    ASSERT_EQ(back.Read(stack, false), 0);
    EXPECT_EQ(RecordOf(back), expected);
    EXPECT_EQ(back.previousSize, 0) << "a read sets the current values only";
    // Reading takes its record off the stack and nothing more.
    EXPECT_EQ(stack.Size(), 0u);
}

TEST_F(TextInfoTest, TheDefaultStyleReadsBackWithItsDefaults)
{
    CTextInfo fresh;
    EXPECT_EQ(fresh.colour, 0xFF000000ul);
    EXPECT_EQ(fresh.previousColour, 0ul);
    const std::vector<unsigned char> record = RecordOf(fresh);
    ASSERT_EQ(record.size(), 368u);
    // The fields end at 304, and the 64 bytes left up to 368 are written as zeros.
    EXPECT_EQ(std::vector<unsigned char>(record.begin() + 304, record.end()), std::vector<unsigned char>(64, 0));
    CStack stack;
    ASSERT_EQ(stack.Push(record.data(), 368), 0);
    CTextInfo back;
    // Differs from the default, so the 300 expected below can only come from the record.
    back.styleValue = 7;
    ASSERT_EQ(back.Read(stack, false), 0);
    EXPECT_EQ(back.styleValue, 300);
    EXPECT_EQ(back.shadowOpacity, 1.0f);
    EXPECT_EQ(back.letterSpacing, 1.0f);
    EXPECT_EQ(back.lineSpacing, 1.0f);
    EXPECT_EQ(back.styleFactor, 1.0f);

    CTextInfo copy(fresh);
    copy.previousFontIndex = 4;
    CTextInfo again(copy);
    EXPECT_EQ(again.previousFontIndex, 4) << "copies carry the previous values";
    EXPECT_TRUE(again.IsValid());
}

TEST_F(TextInfoTest, ReadingChecksTheFlagsAndTheStack)
{
    // Each flag has a byte of its own, and only 0 and 1 are accepted there. One byte changes per
    // case, so a refusal points to that flag.
    const struct {
        const char* change;
        size_t at;
        unsigned char value;
        long expected;
    } cases[] = {
        {"bold 2", 256, 2, kUlvraErrInvalidFormat},
        {"fourth style 3", 257, 3, kUlvraErrInvalidFormat},
        {"italic 255", 258, 255, kUlvraErrInvalidFormat},
        {"underline 2", 259, 2, kUlvraErrInvalidFormat},
        {"every flag 1", 256, 1, 0},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> record = RecordOf(CTextInfo());
        record[c.at] = c.value;
        CStack stack;
        ASSERT_EQ(stack.Push(record.data(), 368), 0);
        CTextInfo style;
        EXPECT_EQ(style.Read(stack, false), c.expected) << c.change;
        // Writing the style again shows what the refused read left in it. A caller that gets the
        // error must not take the style as unchanged.
        EXPECT_EQ(RecordOf(style)[c.at], c.value) << "the values are set even so: " << c.change;
    }
    // A style value of 0 reads as 128.
    std::vector<unsigned char> record = RecordOf(CTextInfo());
    Put(record, 268, 0);
    CStack stack;
    ASSERT_EQ(stack.Push(record.data(), 368), 0);
    CTextInfo style;
    ASSERT_EQ(style.Read(stack, false), 0);
    EXPECT_EQ(style.styleValue, 128);
    // A stack shorter than a record gives the stack's error and stays whole.
    ASSERT_EQ(stack.Push(record.data(), 367), 0);
    EXPECT_EQ(style.Read(stack, false), kUlvraErrDamaged);
    EXPECT_EQ(stack.Size(), 367u);
}

TEST_F(TextInfoTest, TheFaceIsFoundAgainOrReplacedByHelveticaWithAMessage)
{
    CTextInfo style = Style(20, "DejaVu Sans");
    style.fontIndex = 3;
    CStack stack;
    ASSERT_EQ(style.Write(stack), 0);
    CTextInfo found;
    // Preset so that the move can be seen: the lookup puts the old index into previousFontIndex
    // before the found one takes its place.
    found.fontIndex = 3;
    ASSERT_EQ(found.Read(stack, true), 0);
    EXPECT_EQ(found.fontIndex, fonts->FindFace("DejaVu Sans"));
    EXPECT_EQ(found.previousFontIndex, 3);
    EXPECT_TRUE(messages.empty());

    std::strcpy(style.faceName, "Gone Sans");
    // The stack is used again without clearing, which works because each read removes the whole
    // record.
    ASSERT_EQ(style.Write(stack), 0);
    CTextInfo replaced;
    ASSERT_EQ(replaced.Read(stack, true), 0);
    EXPECT_STREQ(replaced.faceName, "Helvetica");
    EXPECT_EQ(replaced.fontIndex, fonts->FindFace("Helvetica"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The font Gone Sans is not installed; the text uses Helvetica");

    // Without findFont the index is left as it was, whatever the name.
    ASSERT_EQ(style.Write(stack), 0);
    CTextInfo kept;
    kept.fontIndex = 7;
    ASSERT_EQ(kept.Read(stack, false), 0);
    EXPECT_EQ(kept.fontIndex, 7);
    // The missing face is still in the record, yet no second message comes: without the lookup
    // nothing is searched, replaced or reported.
    EXPECT_EQ(messages.size(), 1u);

    // A name as long as its field is cut to keep its terminator.
    std::vector<unsigned char> record = RecordOf(CTextInfo());
    // Fills all 256 bytes of the name, leaving no terminator; the read gives up the last character
    // for one, hence 255.
    std::memset(record.data(), 'x', 256);
    ASSERT_EQ(stack.Push(record.data(), 368), 0);
    ASSERT_EQ(kept.Read(stack, false), 0);
    EXPECT_EQ(std::strlen(kept.faceName), 255u);
}

}  // namespace
}  // namespace orvane::test
