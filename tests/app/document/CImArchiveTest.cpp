// Show Page archives: fixed entries, JPEG pictures through the image
// library, data entries and their headers, freeing with links, compaction
// on close, and damaged pages read as a show reads them.
#include "document/CImArchive.h"

#include "document/CEntryRewrite.h"

#include "ShowPageTestSupport.h"
#include "ShowPageWalk.h"

#include <foundation/CCmFile.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <filesystem>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Works on archives in a temporary folder. Callers use indexes from 1, while the file below counts
// entries from 0 with 64 fixed ones first, so index n is entry n + 63 wherever a test goes to
// CmFile() directly.
class ImArchiveTest : public ShowPageTest {
protected:
    CFileSp Spec(const std::string& name = "page.shp") const { return CFileSp(dir.File(name).c_str()); }
    static CMemBlock Bytes(const std::string& s)
    {
        // The size is that of the text without a closing zero, so expected entry sizes are plain
        // character counts.
        CMemBlock block(static_cast<unsigned long>(s.size()), CMemPool::Objects());
        std::memcpy(block.Get(), s.data(), s.size());
        return block;
    }
    static std::string String(const CMemBlock& block) { return std::string(block.Get(), block.Size()); }
    // Writes a picture or data entry's header as it stands in the file.
    static void PutHeader(CImArchive& archive, long index, uint32_t link, uint32_t kind)
    {
        // Overwrites the first 8 bytes of the 16-byte header and leaves the rest and the payload
        // alone. Both numbers are big-endian, and the link is an entry number, not an index, so
        // callers add 63 to it themselves.
        unsigned char header[8];
        UlvraPutBE32_(header, link);
        UlvraPutBE32_(header + 4, kind);
        ASSERT_EQ(archive.CmFile()->WriteEntryPartial(static_cast<unsigned long>(index) + 63, header, 0, 8), 0);
    }
};

TEST_F(ImArchiveTest, ANewArchiveReservesItsFixedEntriesAndNumbersTheRestFromOne)
{
    CImArchive archive(Spec(), true, UlvraFourCC_("ORVN"), UlvraFourCC_("Kshp"));
    ASSERT_TRUE(archive.IsValid());
    for (unsigned long n = 0; n < 64; ++n) {
        // A fixed entry is in use from the start although it holds nothing. That keeps new data
        // from being given a number below 64.
        EXPECT_TRUE(archive.CmFile()->EntryIsUsed(n)) << n;
        EXPECT_EQ(archive.CmFile()->EntrySize(n), 0u) << n;
    }
    long first = 0, second = 0;
    ASSERT_EQ(archive.AddData(Bytes("abc"), first, 5), 0);
    EXPECT_EQ(first, 1) << "entry 64";
    // A data entry is stored as a 16-byte header followed by its payload, here the 3 bytes of the
    // text.
    EXPECT_EQ(archive.CmFile()->EntrySize(64), 16u + 3u);
    std::unique_ptr<CImage> picture = Picture(8, 8, [](unsigned long, unsigned long) { return 0xFF808080u; });
    ASSERT_EQ(archive.AddPicture(picture.get(), second), 0);
    EXPECT_EQ(second, 2);

    // Opening without create: a missing file leaves the archive invalid.
    EXPECT_FALSE(CImArchive(Spec("none.shp"), false).IsValid());
    EXPECT_FALSE(CImArchive(Spec("none.shp"), CFile::kRead).IsValid());
    // Neither way of opening may leave an empty file behind when it fails.
    EXPECT_FALSE(fs::exists(dir.File("none.shp")));
}

TEST_F(ImArchiveTest, FixedEntriesHoldRawBytes)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    ASSERT_EQ(archive.WriteFixedEntry(Bytes("header"), 0), 0);
    // A second write replaces the whole entry, also when it is longer than the first. Fixed
    // entries have no header, so what is read back is exactly what was written.
    ASSERT_EQ(archive.WriteFixedEntry(Bytes("longer than before"), 0), 0);
    // 63 is the last fixed entry. 64 is refused here because it belongs to the numbered entries
    // with headers.
    EXPECT_EQ(archive.WriteFixedEntry(Bytes("x"), 64), kUlvraErrGeneric);
    CMemBlock read(0, CMemPool::Objects());
    ASSERT_EQ(archive.ReadFixedEntry(read, 0), 0);
    EXPECT_EQ(String(read), "longer than before");
    EXPECT_EQ(archive.ReadFixedEntry(read, 64), kUlvraErrGeneric);

    // Through a stack: the whole content in, the bytes pushed back out.
    CStack stack;
    ASSERT_EQ(stack.Push("ABCD", 4), 0);
    ASSERT_EQ(archive.WriteFixedEntryFromStack(stack, 1), 0);
    // Writing takes everything on the stack and leaves it empty, so a caller must not have
    // unrelated bytes below its own.
    EXPECT_EQ(stack.Size(), 0u);
    ASSERT_EQ(archive.ReadFixedEntryToStack(stack, 1), 0);
    char top[4];
    ASSERT_EQ(stack.Pop(top, 4), 0);
    EXPECT_EQ(std::string(top, 4), "ABCD");

    // An empty fixed entry cannot be read: the user hears of a damaged file.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(archive.ReadFixedEntry(read, 5), kUlvraErrIO);
    // The error code goes to the caller and one message to the user. The list was empty just
    // before, so the message comes from this read.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("damaged"), std::string::npos) << messages[0];
    EXPECT_EQ(archive.ReadFixedEntryToStack(stack, 5), kUlvraErrIO);
    EXPECT_EQ(stack.Size(), 0u) << "nothing is pushed for an empty entry";
}

TEST_F(ImArchiveTest, PicturesAreWholeJpegFilesReadBackOpaque)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    // The source has an alpha of 0x40, which JPEG cannot store, so the 255 read back is set by the
    // archive and not copied. With 64 by 48 pixels the colours reach 63 * 4 = 252 and 47 * 5 = 235
    // and stay within their bytes.
    std::unique_ptr<CImage> picture = Picture(64, 48, [](unsigned long x, unsigned long y) {
        return 0x40000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x80u;
    });
    long index = 0;
    ASSERT_EQ(archive.AddPicture(picture.get(), index), 0);
    // Reads the entry below the archive's own calls, so the header is still in front of the
    // picture: link, kind and 8 zero bytes, then the payload from byte 16.
    CMemBlock stored(archive.CmFile()->EntrySize(index + 63), CMemPool::Objects());
    ASSERT_EQ(archive.CmFile()->ReadEntry(static_cast<unsigned long>(index + 63), stored), 0);
    const auto* s = reinterpret_cast<const unsigned char*>(stored.Get());
    EXPECT_EQ(UlvraGetBE32_(s), 0u) << "no link";
    EXPECT_EQ(UlvraGetBE32_(s + 4), 1u) << "kind 1";
    EXPECT_EQ(UlvraGetBE32_(s + 8) | UlvraGetBE32_(s + 12), 0u);
    EXPECT_EQ(s[16], 0xFF);
    EXPECT_EQ(s[17], 0xD8) << "a JPEG file starts the payload";

    // Read into an image of another size: it takes the picture's size, its
    // colours close to the original, every alpha 255.
    std::unique_ptr<CImage> back(NewProgramImage(5, 5));
    ASSERT_EQ(archive.ReadPicture(back.get(), index), 0);
    ASSERT_EQ(back->Width(), 64u);
    ASSERT_EQ(back->Height(), 48u);
    const std::vector<uint32_t> a = Pixels(picture.get()), b = Pixels(back.get());
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i] >> 24, 0xFFu);
        // Stops before bit 24, so alpha stays out of the comparison; it differs by design and is
        // checked above.
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    }
    // JPEG loses detail, so the colours are compared with a tolerance and not for equality.
    EXPECT_LT(worst, 24) << "JPEG quality";

    // A data entry is no picture; an index below 1 names nothing.
    long data = 0;
    ASSERT_EQ(archive.AddData(Bytes("text"), data, 5), 0);
    EXPECT_EQ(archive.ReadPicture(back.get(), data), kUlvraErrUnexpectedType);
    // For a picture, an entry not in use is a wrong type, whereas ReadData reports such an entry
    // as not found.
    EXPECT_EQ(archive.ReadPicture(back.get(), 40), kUlvraErrUnexpectedType) << "an entry not in use";
    EXPECT_EQ(archive.ReadPicture(back.get(), 0), kUlvraErrGeneric);
    EXPECT_EQ(archive.AddPicture(nullptr, index), kUlvraErrInvalidParameter);
}

TEST_F(ImArchiveTest, ReplacingAPictureMakesItsEntryOrFreesWhatItsLinkNames)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    std::unique_ptr<CImage> picture = Picture(16, 16, [](unsigned long, unsigned long) { return 0xFF204080u; });
    // Never used: the entry is made.
    ASSERT_EQ(archive.ReplacePicture(picture.get(), 3, false), 0);
    EXPECT_TRUE(archive.CmFile()->EntryIsUsed(66));
    EXPECT_FALSE(archive.IsModified());
    std::unique_ptr<CImage> back(NewProgramImage(16, 16));
    EXPECT_EQ(archive.ReadPicture(back.get(), 3), 0);

    // A picture whose link names another entry: that entry goes first.
    long other = 0;
    ASSERT_EQ(archive.AddData(Bytes("belongs to the picture"), other, 5), 0);
    // Turns the picture into one that owns the data entry. Replacing it has to free that entry,
    // since the new header has no link and nothing would name it any more.
    PutHeader(archive, 3, uint32_t(other + 63), 1);
    ASSERT_EQ(archive.ReplacePicture(picture.get(), 3, true), 0);
    EXPECT_FALSE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(other + 63)));
    EXPECT_TRUE(archive.IsModified());
    EXPECT_EQ(archive.ReadPicture(back.get(), 3), 0) << "the new picture has no link";

    // A link to a fixed entry is damage: nothing is freed or written.
    PutHeader(archive, 3, 1, 1);
    ASSERT_EQ(archive.WriteFixedEntry(Bytes("element list"), 1), 0);
    // The link is checked before anything is written. Following it would free entry 1, whose 12
    // bytes of text are still there afterwards.
    EXPECT_EQ(archive.ReplacePicture(picture.get(), 3, true), kUlvraErrDamaged);
    EXPECT_EQ(archive.CmFile()->EntrySize(1), 12u);
    EXPECT_EQ(archive.ReplacePicture(picture.get(), 0, true), kUlvraErrGeneric);
}

TEST_F(ImArchiveTest, DataEntriesAreCheckedForTheirKind)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    long three = 0, five = 0, empty = 0, unused = 0;
    ASSERT_EQ(archive.AddData(Bytes("kind three"), three, 3), 0);
    ASSERT_EQ(archive.AddData(Bytes("kind five"), five, 5), 0);
    ASSERT_EQ(archive.AddData(Bytes(""), empty, 5), 0);
    // The kind is checked on writing too: 3 and 5 are accepted here, 6 is not. Kind 1 is left to
    // AddPicture.
    EXPECT_EQ(archive.AddData(Bytes("x"), unused, 6), kUlvraErrUnexpectedType);
    EXPECT_EQ(archive.AddData(Bytes("x"), unused, 1), kUlvraErrUnexpectedType) << "a picture is no data";
    CMemBlock read(0, CMemPool::Objects());
    ASSERT_EQ(archive.ReadData(read, three, 3), 0);
    EXPECT_EQ(String(read), "kind three");
    EXPECT_EQ(archive.ReadData(read, three, 5), kUlvraErrUnexpectedType);
    EXPECT_EQ(archive.ReadData(read, five, 7), kUlvraErrUnexpectedType);
    // An entry with a header and no payload is valid and reads as 0 bytes, unlike an empty fixed
    // entry, which is an error.
    ASSERT_EQ(archive.ReadData(read, empty, 5), 0);
    EXPECT_EQ(read.Size(), 0u);
    EXPECT_EQ(archive.ReadData(read, 50, 5), kUlvraErrNotFound);
    EXPECT_EQ(archive.ReadData(read, -1, 5), kUlvraErrGeneric);
    // An entry too short for its header holds no payload.
    ASSERT_EQ(archive.CmFile()->AllocateEntry(static_cast<unsigned long>(five + 63), 10), 0);
    EXPECT_EQ(archive.ReadData(read, five, 5), kUlvraErrDamaged);

    CStack stack;
    ASSERT_EQ(stack.Push("12345678", 8), 0);
    long fromStack = 0;
    // No kind is passed here; the entry is stored as kind 5, as the read below confirms.
    ASSERT_EQ(archive.AddDataFromStack(stack, fromStack), 0);
    EXPECT_EQ(stack.Size(), 0u);
    ASSERT_EQ(archive.ReadDataToStack(stack, fromStack, 5), 0);
    EXPECT_EQ(stack.Size(), 8u);
}

TEST_F(ImArchiveTest, FreeingFollowsLinksThatNameLaterEntriesOnly)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    ASSERT_EQ(archive.WriteFixedEntry(Bytes("page header"), 0), 0);
    ASSERT_EQ(archive.WriteFixedEntry(Bytes("element list"), 1), 0);
    long a = 0, b = 0, c = 0, picture = 0;
    ASSERT_EQ(archive.AddData(Bytes("a"), a, 5), 0);
    ASSERT_EQ(archive.AddData(Bytes("b"), b, 5), 0);
    ASSERT_EQ(archive.AddData(Bytes("c"), c, 5), 0);
    std::unique_ptr<CImage> image = Picture(8, 8, [](unsigned long, unsigned long) { return 0xFF000000u; });
    ASSERT_EQ(archive.AddPicture(image.get(), picture), 0);

    // a names b: both go.
    PutHeader(archive, a, uint32_t(b + 63), 5);
    ASSERT_EQ(archive.FreeEntry(a, false), 0);
    EXPECT_FALSE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(a + 63)));
    EXPECT_FALSE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(b + 63)));
    EXPECT_FALSE(archive.IsModified());

    // Stands in the table for the entry's own number, which is not known until the entry has been
    // added; the loop puts d + 63 in its place.
    constexpr uint32_t kItself = 0xFFFFFFFFu;
    const struct {
        const char* fault;
        uint32_t link;
        long expected;
    } links[] = {
        {"no link", 0, 0},
        {"a link to the element list", 1, kUlvraErrDamaged},
        {"a link to the last fixed entry", 63, kUlvraErrDamaged},
        {"a link to the entry itself", kItself, kUlvraErrDamaged},
        {"a link to an entry not in use", uint32_t(b + 63), kUlvraErrGeneric},
        {"a link past the directory", 100000, kUlvraErrGeneric},
    };
    // A refused link must leave the entry itself in use, so a failed free changes nothing. Links
    // below 64 or to the entry itself are damage; links to entries that are free or do not exist
    // give the general error.
    for (const auto& l : links) {
        long d = 0;
        ASSERT_EQ(archive.AddData(Bytes("d"), d, 5), 0);
        PutHeader(archive, d, l.link == kItself ? uint32_t(d + 63) : l.link, 5);
        EXPECT_EQ(archive.FreeEntry(d, true), l.expected) << l.fault;
        EXPECT_EQ(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(d + 63)), l.expected != 0) << l.fault;
        if (l.expected) {
            // Clears the bad link so that the entry can be freed. If it stayed, entries would pile
            // up, and a later one could take the place of b, which the case of an unused entry
            // needs free.
            PutHeader(archive, d, 0, 5);
            ASSERT_EQ(archive.FreeEntry(d, false), 0) << l.fault;
        }
    }
    // Comes from the case without a link, which was freed with true; the frees before the loop and
    // inside this cleanup pass false.
    EXPECT_TRUE(archive.IsModified());
    EXPECT_EQ(archive.CmFile()->EntrySize(1), 12u) << "the element list is never freed";
    EXPECT_EQ(archive.FreeEntry(0, false), kUlvraErrGeneric);
    EXPECT_EQ(archive.FreeEntry(200, false), kUlvraErrGeneric);

    // Freeing a kind leaves pictures and fixed entries.
    ASSERT_EQ(archive.FreeAllOfKind(5), 0);
    EXPECT_FALSE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(c + 63)));
    EXPECT_TRUE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(picture + 63)));
    for (unsigned long n = 0; n < 64; ++n)
        EXPECT_TRUE(archive.CmFile()->EntryIsUsed(n)) << n;
    EXPECT_EQ(archive.CmFile()->EntrySize(0), 11u);
}

TEST_F(ImArchiveTest, ARewriteFreesTheOldEntriesOfItsKindOnlyOnceCommitted)
{
    CImArchive archive(Spec(), true);
    ASSERT_TRUE(archive.IsValid());
    long old1 = 0, old2 = 0, other = 0;
    ASSERT_EQ(archive.AddData(Bytes("old 1"), old1, 5), 0);
    ASSERT_EQ(archive.AddData(Bytes("old 2"), old2, 5), 0);
    ASSERT_EQ(archive.AddData(Bytes("kind 3"), other, 3), 0);
    CMemBlock read(0, CMemPool::Objects());
    // Each call overwrites read, so the text may be compared only after the call for the same
    // entry. The && in the checks below keeps that order.
    const auto readable = [&](long index, long kind) { return archive.ReadData(read, index, kind) == 0; };

    // Ended without Commit, as a write that failed part way: the entries of
    // the kind made meanwhile go, the old ones and other kinds stay.
    long failed = 0, otherMeanwhile = 0;
    {
        // The entries of kind 5 present now are noted as the old ones. What is added later is told
        // apart from them by that list, so the rewrite has to be created before the first new
        // entry.
        CEntryRewrite rewrite(archive, 5);
        ASSERT_EQ(rewrite.Error(), 0);
        ASSERT_EQ(rewrite.OldEntries().Count(), 2u);
        ASSERT_EQ(archive.AddData(Bytes("half"), failed, 5), 0);
        ASSERT_EQ(archive.AddData(Bytes("kind 3 too"), otherMeanwhile, 3), 0);
    }
    // Leaving the block without a commit removes the new entry of kind 5. The new one of kind 3 is
    // none of the rewrite's business and stays readable.
    EXPECT_FALSE(readable(failed, 5));
    EXPECT_TRUE(readable(old1, 5) && String(read) == "old 1");
    EXPECT_TRUE(readable(old2, 5) && String(read) == "old 2");
    EXPECT_TRUE(readable(other, 3) && readable(otherMeanwhile, 3));

    long fresh = 0;
    {
        CEntryRewrite rewrite(archive, 5);
        ASSERT_EQ(archive.AddData(Bytes("new"), fresh, 5), 0);
        EXPECT_TRUE(readable(old1, 5)) << "the old entries stay until the commit";
        // The old entries are freed here and not before, so at each earlier moment a complete set
        // of the kind is in the archive.
        ASSERT_EQ(rewrite.Commit(), 0);
        // A second commit returns 0 and changes nothing. After a commit the end of the block must
        // not remove the new entries either, as the read of fresh shows.
        EXPECT_EQ(rewrite.Commit(), 0);
    }
    EXPECT_TRUE(archive.IsModified());
    EXPECT_EQ(archive.ReadData(read, old1, 5), kUlvraErrNotFound);
    EXPECT_EQ(archive.ReadData(read, old2, 5), kUlvraErrNotFound);
    EXPECT_TRUE(readable(fresh, 5) && String(read) == "new");
    EXPECT_TRUE(readable(other, 3) && readable(otherMeanwhile, 3));
}

TEST_F(ImArchiveTest, ClosingCompactsOnlyAnArchiveMarkedModified)
{
    {
        CImArchive archive(Spec(), true);
        ASSERT_TRUE(archive.IsValid());
        // The four entries get the indexes 1 to 4 and hold 20000 times a, b, c and d. The archive
        // closes at the end of the block, so the bytes are read from a finished file.
        long index = 0;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(archive.AddData(Bytes(std::string(20000, char('a' + i))), index, 5), 0);
        ASSERT_EQ(archive.WriteFixedEntry(Bytes("header"), 0), 0);
    }
    const std::vector<unsigned char> written = ReadBytes(dir.File("page.shp"));
    {
        // Read, and an entry deferred: the file stays as it was.
        CImArchive archive(Spec(), CFile::kReadWrite);
        ASSERT_TRUE(archive.IsValid());
        CMemBlock read(0, CMemPool::Objects());
        ASSERT_EQ(archive.ReadData(read, 2, 5), 0);
        // Deferring only puts the entry on a list, by entry number: index 2 becomes 65. It is
        // neither freed nor a change, so closing leaves the file byte for byte the same.
        ASSERT_EQ(archive.DeferFree(2), 0);
        ASSERT_NE(archive.Pending(), nullptr);
        EXPECT_EQ(archive.Pending()->Count(), 1u);
        EXPECT_EQ((*archive.Pending())[0], 65);
        EXPECT_TRUE(archive.CmFile()->EntryIsUsed(65));
    }
    EXPECT_EQ(ReadBytes(dir.File("page.shp")), written);
    {
        CImArchive archive(Spec(), CFile::kReadWrite);
        // One call marks the archive modified, and that is enough: closing also gives back the
        // space of index 3, which was freed without a mark.
        ASSERT_EQ(archive.FreeEntry(1, true), 0);
        ASSERT_EQ(archive.FreeEntry(3, false), 0);
    }
    const std::vector<unsigned char> compacted = ReadBytes(dir.File("page.shp"));
    // Two entries of 20000 bytes are gone. The check asks for more than 30000, which needs both of
    // them and leaves room for other changes in the file's layout.
    EXPECT_LT(compacted.size() + 30000, written.size()) << "the freed space is gone";
    CImArchive archive(Spec(), CFile::kRead);
    ASSERT_TRUE(archive.IsValid());
    CMemBlock read(0, CMemPool::Objects());
    // Indexes survive compaction: 2 and 4 are still read under their old numbers, although the
    // data before them has gone.
    ASSERT_EQ(archive.ReadData(read, 2, 5), 0);
    EXPECT_EQ(String(read), std::string(20000, 'b'));
    ASSERT_EQ(archive.ReadData(read, 4, 5), 0);
    ASSERT_EQ(archive.ReadFixedEntry(read, 0), 0);
    EXPECT_EQ(String(read), "header");
}

TEST_F(ImArchiveTest, EntriesAreCopiedBetweenArchivesInPieces)
{
    CImArchive from(Spec("from.shp"), true), to(Spec("to.shp"), true);
    ASSERT_TRUE(from.IsValid() && to.IsValid());
    std::string big(150000, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 65536);
    long index = 0;
    ASSERT_EQ(from.AddData(Bytes(big), index, 5), 0);
    // The copy is given the same index in the target, which had no such entry until now, and it
    // keeps its kind.
    ASSERT_EQ(to.CopyEntryFrom(from, index), 0);
    CMemBlock read(0, CMemPool::Objects());
    ASSERT_EQ(to.ReadData(read, index, 5), 0);
    EXPECT_EQ(String(read), big);
    EXPECT_EQ(to.CopyEntryFrom(from, index + 1), kUlvraErrInvalidFormat) << "an entry not in use";
    EXPECT_EQ(to.CopyEntryFrom(from, 0), kUlvraErrGeneric);
}

TEST_F(ImArchiveTest, AFileThatIsNoCompositeFileGivesErrorsNotData)
{
    WriteBytes(dir.File("text.shp"), std::vector<unsigned char>(2000, 'x'));
    EXPECT_FALSE(CImArchive(Spec("text.shp"), CFile::kRead).IsValid());
    // Opened for writing it stays valid, and every operation fails.
    CImArchive archive(Spec("text.shp"), false);
    // A valid archive is therefore no proof of readable contents. Code that opens a file for
    // writing has to check the result of each call that follows.
    ASSERT_TRUE(archive.IsValid());
    CMemBlock read(0, CMemPool::Objects());
    long index = 0;
    EXPECT_NE(archive.ReadData(read, 1, 5), 0);
    EXPECT_NE(archive.AddData(Bytes("x"), index, 5), 0);
    EXPECT_NE(archive.WriteFixedEntry(Bytes("x"), 0), 0);
    CDynTable<long> indexes(CDynParms(0, 8, 1.0f));
    // The search for a kind fails as well, so a broken file is not mistaken for one that has no
    // entries of the kind.
    EXPECT_NE(archive.CollectEntriesOfKind(5, indexes), 0);
}

// ---- whole pages, good and damaged ---------------------------------------------

TEST_F(ImArchiveTest, GoodPagesReadWhole)
{
    const struct {
        const char* file;
        unsigned long texts, glyphs;
        bool picture;
    } pages[] = {
        {"two_texts.shp", 2, 4, false},
        {"picture_and_text.shp", 1, 3, true},
        {"glyphs_without_shadows.shp", 1, 9, false},
        {"text_without_terminator.shp", 1, 1, false},
    };
    for (const auto& p : pages) {
        // A new result for each page, so that counts from one page do not add to the next.
        SShowPageRead read;
        EXPECT_EQ(ReadShowPage(CFileSp((InputDir("showpage") / p.file).c_str()), read), 0) << p.file;
        EXPECT_EQ(read.texts, p.texts) << p.file;
        EXPECT_EQ(read.glyphs, p.glyphs) << p.file;
        EXPECT_EQ(read.picture, p.picture) << p.file;
    }
}

TEST_F(ImArchiveTest, DamagedPagesGiveErrorsNamedForTheirFaults)
{
    // Each case pins the exact code, so a check that moves or disappears shows up as a different
    // error even if the page is still refused.
    const struct {
        const char* file;
        long expected;
    } pages[] = {
        {"composite_truncated.shp", kUlvraErrGeneric},  // the archive does not open
        {"not_composite.shp", kUlvraErrGeneric},
        {"page_header_entry_empty.shp", kUlvraErrIO},
        {"data_entry_shorter_than_header.shp", kUlvraErrDamaged},
        {"text_index_entry_short.shp", kUlvraErrInvalidFormat},
        {"text_header_entry_missing.shp", kUlvraErrNotFound},
        {"text_header_wrong_kind.shp", kUlvraErrUnexpectedType},
        {"style_flag_above_one.shp", kUlvraErrInvalidFormat},
        {"text_frame_past_stack.shp", kUlvraErrDamaged},
        {"glyph_entry_truncated.shp", kUlvraErrDamaged},
        {"glyph_records_missing.shp", kUlvraErrDamaged},
        {"glyph_count_above_images.shp", kUlvraErrInvalidFormat},
        {"glyph_count_below_images.shp", kUlvraErrInvalidFormat},
        {"glyph_count_huge.shp", kUlvraErrInvalidFormat},
        {"packed_block_empty.shp", kUlvraErrInvalidFormat},
        {"packed_table_past_block.shp", kUlvraErrGeneric},
        {"packed_stream_past_block.shp", kUlvraErrInvalidFormat},
        {"packed_width_zero.shp", kUlvraErrInvalidFormat},
        {"packed_side_too_large.shp", kUlvraErrInvalidFormat},
        {"packed_pixels_beyond_stream.shp", kUlvraErrInvalidFormat},
        {"packed_stream_cut_short.shp", kUlvraErrInvalidFormat},
        {"picture_link_to_fixed_entry.shp", kUlvraErrUnexpectedType},
        {"picture_link_to_itself.shp", kUlvraErrUnexpectedType},
        // A style whose shadow lies far off: read, its places held.
        {"glyph_shadow_origin_far_off.shp", kUlvraNoError},
    };
    // Counts the pages tried, for comparison with the folder at the end.
    size_t seen = 0;
    for (const auto& p : pages) {
        SShowPageRead read;
        EXPECT_EQ(ReadShowPage(CFileSp((InputDir("showpage") / "malformed" / p.file).c_str()), read), p.expected)
            << p.file;
        ++seen;
    }
    // A picture that the library cannot decode gives the loader's error.
    SShowPageRead read;
    // Checked for failure only, since the code comes from the image loader. The text of the page
    // is still counted, so an error does not mean that nothing was read.
    EXPECT_NE(ReadShowPage(CFileSp((InputDir("showpage") / "malformed" / "picture_jpeg_damaged.shp").c_str()), read),
              0);
    EXPECT_EQ(read.texts, 1u);
    ++seen;
    size_t files = 0;
    // Each regular file adds 1 and a folder adds 0. A damaged page put into the folder without a
    // case here makes the test fail.
    for (auto& f : fs::directory_iterator(InputDir("showpage") / "malformed"))
        files += f.is_regular_file();
    EXPECT_EQ(seen, files) << "every damaged page has its case";
}

TEST_F(ImArchiveTest, LinksToFixedEntriesInDamagedPagesFreeNothing)
{
    for (const char* file : {"picture_link_to_fixed_entry.shp", "picture_link_to_itself.shp"}) {
        // The archive is opened for writing, so the test works on a copy and the input file stays
        // as it is.
        fs::copy_file(InputDir("showpage") / "malformed" / file, dir.File(file));
        CImArchive archive(Spec(file), CFile::kReadWrite);
        ASSERT_TRUE(archive.IsValid()) << file;
        CMemBlock header(0, CMemPool::Objects());
        ASSERT_EQ(archive.ReadFixedEntry(header, 0), 0);
        // The page header in entry 0 holds the index of the picture as a big-endian number at byte
        // 12. As an index it needs 63 added to give the entry.
        const long picture = long(UlvraGetBE32_(reinterpret_cast<unsigned char*>(header.Get()) + 12));
        const unsigned long listSize = archive.CmFile()->EntrySize(1);
        // Reading these pages reports an unexpected type; freeing and replacing call the same link
        // damaged. Both stop before the picture or the element list is touched.
        EXPECT_EQ(archive.FreeEntry(picture, false), kUlvraErrDamaged) << file;
        EXPECT_TRUE(archive.CmFile()->EntryIsUsed(static_cast<unsigned long>(picture + 63))) << file;
        EXPECT_EQ(archive.CmFile()->EntrySize(1), listSize) << file;
        std::unique_ptr<CImage> image = Picture(4, 4, [](unsigned long, unsigned long) { return 0u; });
        // Replacing would first free what the link names, so it has to refuse for the same reason.
        // The new image is valid, which leaves the link as the cause.
        EXPECT_EQ(archive.ReplacePicture(image.get(), picture, false), kUlvraErrDamaged) << file;
    }
}

}  // namespace
}  // namespace orvane::test
