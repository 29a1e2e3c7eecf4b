// Animated text in a Show Page archive: the entries a text writes, reading
// it back with its glyphs or laid out again, glyphs without shadows, the
// character set, line feeds after carriage returns, and a write that fails
// part way through.
#include "playback/CAnimString.h"

#include "document/CEntryRewrite.h"
#include "document/CImArchive.h"
#include "ShowPageTestSupport.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <filesystem>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The cases here check two things apart: the raw bytes of the entries a text writes, and the text
// that comes back from them. Payload and At serve the first; Glyphs serves the second by reducing
// a text to plain numbers that can be compared in one go.
class AnimStringArchiveTest : public ShowPageTest {
protected:
    static const float kOne[2];
    CFileSp Spec(const std::string& name = "page.shp") const { return CFileSp(dir.File(name).c_str()); }
    // Failures are reported with EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns one. A caller therefore gets a text even when its
    // layout failed.
    std::unique_ptr<CAnimString> Laid(const std::string& s, const CTextInfo& style)
    {
        auto text = std::make_unique<CAnimString>(style, Text(s));
        EXPECT_EQ(text->BuildGlyphs(kOne, true), 0);
        return text;
    }
    // The block starts with size 0 and takes the entry's size from ReadData, so the length of the
    // result is the length of the entry, which the cases compare with worked-out layouts.
    static std::vector<unsigned char> Payload(CImArchive& archive, unsigned long index)
    {
        CMemBlock block(0, CMemPool::Objects());
        EXPECT_EQ(archive.ReadData(block, long(index), 5), 0) << index;
        return std::vector<unsigned char>(block.Get(), block.Get() + block.Size());
    }
    // The entries hold their numbers in big-endian order. The offset counts bytes, not words, and
    // four bytes must remain behind it.
    static uint32_t At(const std::vector<unsigned char>& b, size_t offset) { return UlvraGetBE32_(b.data() + offset); }
    // The glyphs' codes, places and pixels, and their shadows' origins and pixels.
    static std::vector<std::vector<uint32_t>> Glyphs(const CAnimString& text)
    {
        std::vector<std::vector<uint32_t>> out;
        for (unsigned long i = 0; i < text.GlyphCount(); ++i) {
            const CAnimChar* g = text.Glyph(i);
            uint32_t x, y;
            // The places are compared by their bits, so a float must come back exactly and not
            // just nearly.
            const float fx = g->X(), fy = g->Y();
            std::memcpy(&x, &fx, 4);
            std::memcpy(&y, &fy, 4);
            out.push_back({uint32_t(g->Code()), x, y});
            out.push_back(Pixels(g->Glyph()));
            if (CImage* s = g->GlyphWithShadow()) {
                out.push_back({uint32_t(s->LogicalOrigin().x), uint32_t(s->LogicalOrigin().y)});
                out.push_back(Pixels(s));
            } else {
                // The empty list marks a glyph without a shadow. Such a glyph adds three lists and
                // one with a shadow adds four, so a lost or invented shadow makes two texts
                // unequal.
                out.push_back({});
            }
        }
        return out;
    }
};
const float AnimStringArchiveTest::kOne[2] = {1.0f, 1.0f};

TEST_F(AnimStringArchiveTest, ATextIsAnIndexEntryLinkingItsHeaderAndItsGlyphs)
{
    CTextInfo style = Style(18);
    style.shadowOffset = C2iVector(3, 3);
    style.shadowBlur = 1;
    std::unique_ptr<CAnimString> text = Laid("ab", style);
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    unsigned long index = 0;
    ASSERT_EQ(text->SaveToArchive(&archive, &index), 0);

    // The index entry is two words: the header's index at 0 and the glyph entry's index at 4. The
    // other entries are reached from here, so a caller needs to keep just this one index.
    const std::vector<unsigned char> links = Payload(archive, index);
    ASSERT_EQ(links.size(), 8u);
    // Expected layout: 16 bytes of figures, 64 zero bytes, the text padded to 4 bytes, its length
    // word and the 368-byte style, 456 bytes in all.
    const std::vector<unsigned char> header = Payload(archive, At(links, 0));
    const std::vector<unsigned char> glyphs = Payload(archive, At(links, 4));
    // The header entry: the figures, the text in a block frame, the style.
    ASSERT_EQ(header.size(), 80u + 4 + 4 + 368);
    EXPECT_EQ(At(header, 0), uint32_t(text->WidestLine()));
    EXPECT_EQ(At(header, 4), 0u);
    EXPECT_EQ(At(header, 8), 20u) << "the line height";
    EXPECT_EQ(At(header, 12), 1u) << "the line count";
    EXPECT_EQ(std::vector<unsigned char>(header.begin() + 16, header.begin() + 80), std::vector<unsigned char>(64, 0));
    // "ab" and its terminator take 3 bytes and are padded to 4. The length word behind them still
    // says 3, so it stands at 84 and not at 83.
    EXPECT_EQ(std::string(header.begin() + 80, header.begin() + 84), std::string("ab\0\0", 4));
    EXPECT_EQ(At(header, 84), 3u) << "the frame's length: the text and its terminator";
    // The expected record comes from the style's own Write, so this checks where the record sits
    // in the entry, not what its fields mean.
    CStack stack;
    ASSERT_EQ(style.Write(stack), 0);
    std::vector<unsigned char> record(368);
    ASSERT_EQ(stack.Pop(record.data(), 368), 0);
    EXPECT_EQ(std::vector<unsigned char>(header.begin() + 88, header.end()), record);

    // The glyph entry: b's record, a's record, the count and two indexes.
    ASSERT_EQ(glyphs.size(), 2u * 36 + 12);
    // The records stand last glyph first, 36 bytes apart, and the count follows them. It is found
    // 12 bytes before the end: 84 - 12 = 72.
    EXPECT_EQ(At(glyphs, 0), uint32_t('b'));
    EXPECT_EQ(At(glyphs, 36), uint32_t('a'));
    const CImage* bShadow = text->Glyph(1)->GlyphWithShadow();
    EXPECT_EQ(int32_t(At(glyphs, 12)), bShadow->LogicalOrigin().x);
    EXPECT_EQ(int32_t(At(glyphs, 16)), bShadow->LogicalOrigin().y);
    // The flag is 0 for a glyph that has a shadow and 1 for one that has none.
    EXPECT_EQ(At(glyphs, 20), 0u) << "it has its shadow";
    EXPECT_EQ(At(glyphs, 72), 2u);
    // Both image lists start with their count and keep the order of the records, so the width at
    // offset 4 belongs to b.
    const std::vector<unsigned char> glyphImages = Payload(archive, At(glyphs, 76));
    const std::vector<unsigned char> shadowImages = Payload(archive, At(glyphs, 80));
    EXPECT_EQ(At(glyphImages, 0), 2u);
    EXPECT_EQ(At(glyphImages, 4), text->Glyph(1)->Glyph()->Width()) << "b's image first";
    EXPECT_EQ(At(shadowImages, 4), bShadow->Width());
}

TEST_F(AnimStringArchiveTest, ReadWithItsGlyphsATextComesBackAsItWasWritten)
{
    CTextInfo style = Style(24);
    style.shadowOffset = C2iVector(-2, 4);
    style.shadowBlur = 2;
    style.alignment = CTextInfo::kCentre;
    std::unique_ptr<CAnimString> text = Laid("Wave\r\nto me", style);
    CImArchive archive(Spec(), true);
    unsigned long index = 0;
    ASSERT_EQ(text->SaveToArchive(&archive, &index), 0);

    CAnimString back;
    // The fourth argument chooses the way of reading: true takes the stored glyph images and
    // places, false builds the glyphs again from the characters and the style.
    ASSERT_EQ(back.LoadFromArchive(&archive, index, false, true, kOne), 0);
    EXPECT_STREQ(back.Characters(), "Wave\r\nto me");
    EXPECT_EQ(Glyphs(back), Glyphs(*text));
    EXPECT_EQ(back.LayoutBox(), text->LayoutBox());
    EXPECT_EQ(back.InkBox(), text->InkBox());
    EXPECT_EQ(back.WidestLine(), text->WidestLine());
    EXPECT_EQ(back.LineHeight(), text->LineHeight());
    EXPECT_EQ(back.LineCount(), 2);
    EXPECT_EQ(back.LineWidths().Count(), 0u) << "line widths are not stored";
    // Advances are not stored either, so a text read this way has its places but not the figures a
    // new layout of the lines starts from.
    for (unsigned long i = 0; i < back.GlyphCount(); ++i)
        EXPECT_EQ(back.Glyph(i)->Advance(), 0.0f);
    EXPECT_EQ(back.Style()->alignment, CTextInfo::kCentre);
    EXPECT_EQ(back.Style()->size, 24);

    // Laid out again instead, the text gets the same glyphs.
    CAnimString again;
    // The glyphs are compared with those of the text that was saved, so the stored style and
    // characters must be enough to build the same images and places.
    ASSERT_EQ(again.LoadFromArchive(&archive, index, false, false, kOne), 0);
    EXPECT_EQ(Glyphs(again), Glyphs(*text));
    ASSERT_EQ(again.LineWidths().Count(), 2u);
}

TEST_F(AnimStringArchiveTest, GlyphsWithoutShadowsAreWrittenSoThatTheFileReadsBack)
{
    CAnimString text(Style(18), Text(""));
    // ReplaceText makes no glyphs until the offscreen has been prepared, and still returns 0, so
    // leaving this out would show up only later.
    ASSERT_EQ(text.PrepareOffscreen(kOne, Text("no")), 0);
    // With Alt down, "n" and "o" are made without shadows. After its release "now" reuses those
    // two and renders just "w" with a shadow, so one text holds both kinds.
    Win32InjectKey(VK_MENU, TRUE);
    ASSERT_EQ(text.ReplaceText(kOne, Text("no"), false), 0);
    Win32InjectKey(VK_MENU, FALSE);
    ASSERT_EQ(text.ReplaceText(kOne, Text("now"), false), 0);
    ASSERT_EQ(text.Glyph(0)->GlyphWithShadow(), nullptr);
    ASSERT_NE(text.Glyph(2)->GlyphWithShadow(), nullptr);
    CImArchive archive(Spec(), true);
    unsigned long index = 0;
    ASSERT_EQ(text.SaveToArchive(&archive, &index), 0);
    // Every glyph has an image in both lists; the record says which ones
    // stand in for a shadow.
    const std::vector<unsigned char> links = Payload(archive, index);
    const std::vector<unsigned char> glyphs = Payload(archive, At(links, 4));
    // The records are w at 0, o at 36 and n at 72, each with its flag at offset 20.
    EXPECT_EQ(At(glyphs, 20), 0u) << "w, the last glyph, has its shadow";
    EXPECT_EQ(At(glyphs, 36 + 20), 1u);
    EXPECT_EQ(At(glyphs, 72 + 20), 1u);
    // Three records take 108 bytes. The count follows at 108, the glyph images' index at 112 and
    // the shadows' index at 116, which is 3 * 36 + 8.
    EXPECT_EQ(At(Payload(archive, At(glyphs, 3 * 36 + 8)), 0), 3u);

    CAnimString back;
    ASSERT_EQ(back.LoadFromArchive(&archive, index, false, true, kOne), 0);
    EXPECT_EQ(Glyphs(back), Glyphs(text));
    EXPECT_EQ(back.Glyph(0)->GlyphWithShadow(), nullptr);
    EXPECT_EQ(back.Glyph(1)->GlyphWithShadow(), nullptr);
    EXPECT_NE(back.Glyph(2)->GlyphWithShadow(), nullptr);
}

TEST_F(AnimStringArchiveTest, ATextWithoutGlyphsReadsBackOnlyLaidOutAgain)
{
    std::unique_ptr<CAnimString> text = Laid("", Style(18));
    CImArchive archive(Spec(), true);
    unsigned long index = 0;
    ASSERT_EQ(text->SaveToArchive(&archive, &index), 0);
    const std::vector<unsigned char> glyphs = Payload(archive, At(Payload(archive, index), 4));
    // With no records, what remains is the count at 0 and the two indexes at 4 and 8.
    ASSERT_EQ(glyphs.size(), 12u);
    EXPECT_EQ(At(glyphs, 0), 0u);
    EXPECT_TRUE(Payload(archive, At(glyphs, 4)).empty()) << "packed images without data";
    CAnimString kept;
    // Asking for the stored glyphs of an empty text is an error and not an empty result, so a
    // caller that may meet one has to lay the text out again.
    EXPECT_EQ(kept.LoadFromArchive(&archive, index, false, true, kOne), kUlvraErrInvalidFormat);
    CAnimString laid;
    ASSERT_EQ(laid.LoadFromArchive(&archive, index, false, false, kOne), 0);
    EXPECT_EQ(laid.GlyphCount(), 0u);
    EXPECT_EQ(laid.LineCount(), 0);
}

TEST_F(AnimStringArchiveTest, TextIsStoredInTheStoredCharacterSetAndGetsItsLineFeeds)
{
    // Windows 0xE9 (e acute) is 0x8E in the stored set; "\r" gains a "\n".
    std::unique_ptr<CAnimString> text = Laid("caf\xE9\rok", Style(18));
    CImArchive archive(Spec(), true);
    unsigned long index = 0;
    ASSERT_EQ(text->SaveToArchive(&archive, &index), 0);
    const std::vector<unsigned char> header = Payload(archive, At(Payload(archive, index), 0));
    // The seven stored bytes still have the bare "\r". The line feed is added on reading, which
    // makes eight characters of them.
    EXPECT_EQ(std::string(header.begin() + 80, header.begin() + 87), "caf\x8E\rok");
    CAnimString back;
    ASSERT_EQ(back.LoadFromArchive(&archive, index, false, true, kOne), 0);
    EXPECT_STREQ(back.Characters(), "caf\xE9\r\nok");
}

TEST_F(AnimStringArchiveTest, LineFeedsFollowEveryCarriageReturn)
{
    // The lengths are given so that a zero byte inside a case counts: in the fourth one the
    // terminator must move along, from offset 3 to offset 4. A "\r" that already has its "\n" gets
    // no second one.
    const struct {
        std::string in, out;
    } cases[] = {
        {std::string("a\rb\r", 4), std::string("a\r\nb\r\n", 6)},
        {std::string("a\r\nb\r\n", 6), std::string("a\r\nb\r\n", 6)},
        {std::string("\r\r", 2), std::string("\r\n\r\n", 4)},
        {std::string("a\rb\0", 4), std::string("a\r\nb\0", 5)},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The block has exactly the input's size, so AddLineFeedsAfterCR has to grow it. The
        // result is therefore read through Get and Size again after the call.
        CMemBlock block(static_cast<unsigned long>(c.in.size()), CMemPool::Objects());
        std::memcpy(block.Get(), c.in.data(), c.in.size());
        ASSERT_EQ(AddLineFeedsAfterCR(block), 0);
        EXPECT_EQ(std::string(block.Get(), block.Size()), c.out);
    }
}

TEST_F(AnimStringArchiveTest, AWriteThatFailsPartWayLeavesTheOldTextReadable)
{
    // The old page's text, then two new ones written under a failure at
    // every write in turn, as a page's rewrite does: the old entries stay
    // until both new texts are whole, and a rewrite that fails takes away
    // what it made, the first new text included.
    {
        // The scope closes the archive before the loop copies its file.
        CImArchive archive(Spec("old.shp"), true);
        unsigned long old = 0;
        ASSERT_EQ(Laid("old", Style(18))->SaveToArchive(&archive, &old), 0);
        ASSERT_EQ(old, 5u) << "the header, two packed-image entries, the glyphs, then the index entry";
    }
    std::unique_ptr<CAnimString> first = Laid("new text", Style(18)), second = Laid("more", Style(18));
    int failures = 0;
    // Each round lets one more write through before the failure, until both texts are saved and
    // the loop breaks. The limit of 500 ends a run that would never succeed.
    for (unsigned skip = 0;; ++skip) {
        ASSERT_LT(skip, 500u);
        const std::string name = "try" + std::to_string(skip) + ".shp";
        // A fresh copy gives each round the same intact starting file, whatever the round before
        // left behind.
        fs::copy_file(dir.File("old.shp"), dir.File(name));
        long err = 0;
        unsigned long indexes[2] = {0, 0};
        unsigned long before = 0;
        {
            CImArchive archive(Spec(name), false);
            ASSERT_TRUE(archive.IsValid());
            // The rewrite is set up before anything new is written, so that its old entries are
            // those of the old text alone. Being declared after the archive, it is also destroyed
            // first, while the archive is still open.
            CEntryRewrite rewrite(archive, CImArchive::kKindData);
            ASSERT_EQ(rewrite.Error(), 0);
            before = rewrite.OldEntries().Count();
            Win32FailFileOp(Win32FileOp::Write, ERROR_WRITE_FAULT, skip);
            err = first->SaveToArchive(&archive, &indexes[0]);
            if (!err)
                err = second->SaveToArchive(&archive, &indexes[1]);
            // The fault is lifted before Commit and before the destructors run, so the failure
            // hits the saving of the texts and not the clean-up after it.
            Win32ClearFileFaults();
            if (!err) {
                ASSERT_EQ(rewrite.Commit(), 0);
            }
        }
        // The file is opened anew, so the checks see what reached the disk and not what the first
        // archive object held.
        CImArchive archive(Spec(name), CFile::kRead);
        ASSERT_TRUE(archive.IsValid()) << skip;
        CDynTable<long> now(CDynParms(0, 8, 1.0f));
        // This 5 is a kind of entry, while the 5 given to LoadFromArchive below is the index of
        // the old text.
        ASSERT_EQ(archive.CollectEntriesOfKind(5, now), 0);
        CAnimString back;
        if (err) {
            ++failures;
            ASSERT_EQ(back.LoadFromArchive(&archive, 5, false, true, kOne), 0) << "skip " << skip;
            EXPECT_STREQ(back.Characters(), "old");
            EXPECT_EQ(back.GlyphCount(), 3u);
            EXPECT_EQ(now.Count(), before) << "the entries of the failed write are freed: skip " << skip;
            continue;
        }
        ASSERT_EQ(back.LoadFromArchive(&archive, indexes[0], false, true, kOne), 0);
        EXPECT_STREQ(back.Characters(), "new text");
        CAnimString more;
        ASSERT_EQ(more.LoadFromArchive(&archive, indexes[1], false, true, kOne), 0);
        EXPECT_STREQ(more.Characters(), "more");
        // A text takes the same number of entries whatever its length, five as counted above. One
        // old text gone and two new ones written makes twice the old count.
        EXPECT_EQ(now.Count(), 2 * before) << "the old text's entries are gone, the new ones' are there";
        CAnimString gone;
        EXPECT_NE(gone.LoadFromArchive(&archive, 5, false, true, kOne), 0);
        break;
    }
    EXPECT_GT(failures, 10) << "the failures reached the writes of both texts";
}

}  // namespace
}  // namespace orvane::test
