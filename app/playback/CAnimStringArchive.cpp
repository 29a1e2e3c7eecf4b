/*
 * Stores a text in an archive as linked entries and rebuilds it from them. Both directions go
 * through a stack, so whatever is pushed last is popped first, and the push order in SaveToArchive
 * and the pop order in LoadFromArchive must be changed together. Entries are written before those
 * that hold their indexes, which makes the index entry the last one written and the first one
 * read. While a save runs, a guard object holds the indexes of the entries made so far and frees
 * them if any step fails. A load either takes the stored glyph images or hands the restored text
 * and style to BuildGlyphs.
 */
#include "playback/CAnimString.h"

#include "document/CImArchive.h"
#include "document/PackedImages.h"
#include "playback/TextLayout.h"

#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstring>
#include <memory>

using namespace text_layout;

namespace {

constexpr unsigned long kIndexEntrySize = 8;

// Words go on the stack as four big-endian bytes whatever the machine's own order, so 258 is
// stored as 00 00 01 02.
long PushWord(CStack& stack, unsigned long v)
{
    unsigned char word[4];
    UlvraPutBE32_(word, uint32_t(v));
    return stack.Push(word, 4);
}

// Leaves v unchanged when the stack cannot supply four bytes.
long PopWord(CStack& stack, unsigned long& v)
{
    unsigned char word[4];
    if (long err = stack.Pop(word, 4))
        return err;
    v = UlvraGetBE32_(word);
    return kUlvraNoError;
}

// The cast through int32_t keeps the sign where long is wider than 32 bits: FF FF FF FF reads as
// -1, not 4294967295.
long AsLong(const unsigned char* p) { return static_cast<long>(static_cast<int32_t>(UlvraGetBE32_(p))); }

// The entries a write made, freed again when it fails.
class CMadeEntries {
public:
    explicit CMadeEntries(CImArchive* archive) : archive(archive), indexes(CDynParms(0, 8, 1.0f)) {}
    CMadeEntries(const CMadeEntries&) = delete;
    CMadeEntries& operator=(const CMadeEntries&) = delete;
    // Runs on every return from SaveToArchive, so the error paths there need no cleanup of their
    // own. Only Keep turns the freeing off.
    ~CMadeEntries()
    {
        if (!kept)
            archive->FreeEntries(indexes, false);
    }
    // Adds the entry and keeps its index.
    long Add(const CMemBlock& block, long& index)
    {
        if (long err = archive->AddData(block, index, CImArchive::kKindData))
            return err;
        return indexes.AddItems(&index, 1) ? kUlvraNoError : RemoveLast(index);
    }
    long AddFromStack(CStack& stack, long& index)
    {
        if (long err = archive->AddDataFromStack(stack, index))
            return err;
        return indexes.AddItems(&index, 1) ? kUlvraNoError : RemoveLast(index);
    }
    void Keep() { kept = true; }

private:
    // Reached when the entry is in the archive but its index could not be recorded. The destructor
    // would not know of it, so it is freed here at once.
    long RemoveLast(long index)
    {
        archive->FreeEntry(index, false);
        return kUlvraErrOutOfMemory;
    }

    CImArchive* archive;
    CDynTable<long> indexes;
    bool kept = false;
};

}  // namespace

long CAnimString::SaveToArchive(CImArchive* archive, unsigned long* index)
{
    if (!archive || !index || !style || !text)
        return kUlvraErrInvalidParameter;
    // Declared before the first entry is made, so that each later return passes through its
    // destructor.
    CMadeEntries made(archive);

    // The header entry: the layout figures, the text in the stored character
    // set, the style (read back in the reverse order).
    long headerIndex = 0;
    {
        CStack stack;
        if (!stack.IsValid())
            return kUlvraErrOutOfMemory;
        // Only the first 16 of the 80 bytes carry figures; the rest are written as zeros. The load
        // pops the full 80 bytes, so the size must stay the same on both sides.
        unsigned char header[kTextHeaderSize] = {};
        UlvraPutBE32_(header, uint32_t(widestLine));
        UlvraPutBE32_(header + 4, uint32_t(lastLineTop));
        UlvraPutBE32_(header + 8, uint32_t(lineHeight));
        UlvraPutBE32_(header + 12, uint32_t(lineCount));
        if (long err = stack.Push(header, kTextHeaderSize))
            return err;
        // strnlen stops at the block's end if no terminator is found. Only the characters and one
        // NUL are stored: "abcde" in a 64-byte block takes 6 bytes.
        const unsigned long length = static_cast<unsigned long>(strnlen(text->Get(), text->Size()));
        CMemBlock stored(length + 1, TextPool());
        if (!stored.IsValid())
            return kUlvraErrOutOfMemory;
        std::memcpy(stored.Get(), text->Get(), length);
        stored.Get()[length] = 0;
        // Converts the copy in place, so the text in memory keeps the system character set.
        CIntlSupport::ConvertFromSys(stored.Get(), stored.Get());
        if (long err = stack.PushBlock(stored))
            return err;
        if (long err = style->Write(stack))
            return err;
        if (long err = made.AddFromStack(stack, headerIndex))
            return err;
    }

    // The glyph entry: the records from the last glyph to the first, the
    // count, and the two packed-image entries listed in the same order. A
    // glyph without a shadow stores its glyph image in the shadow list and
    // says so in its record, so that every list holds one image per glyph.
    long glyphIndex = 0;
    {
        CStack stack;
        CDynTable<CImage*> glyphImages(CDynParms(0, 32, 1.0f)), shadowImages(CDynParms(0, 32, 1.0f));
        if (!stack.IsValid() || !glyphImages.IsValid() || !shadowImages.IsValid())
            return kUlvraErrOutOfMemory;
        const unsigned long n = GlyphCount();
        // Pushing the last glyph first lets the load pop glyph 0 first. The test before the
        // decrement suits an unsigned counter: n = 3 visits 2, 1, 0, and n = 0 visits nothing.
        for (unsigned long i = n; i-- > 0;) {
            CAnimChar* glyph = Glyph(i);
            CImage* own = glyph->Glyph();
            CImage* withShadow = glyph->GlyphWithShadow() ? glyph->GlyphWithShadow() : own;
            // A glyph without an image has nothing to put in either list and would upset the
            // one-image-per-glyph rule, so the whole save is refused and the header entry already
            // made is freed.
            if (!own)
                return kUlvraErrInvalidParameter;
            if (long err = glyph->Write(stack))
                return err;
            if (!glyphImages.AddItems(&own, 1) || !shadowImages.AddItems(&withShadow, 1))
                return kUlvraErrOutOfMemory;
        }
        // The count lies above the records, because the load must know it before it can tell how
        // many records to pop.
        if (long err = PushWord(stack, n))
            return err;
        long packed[2] = {0, 0};
        CDynTable<CImage*>* lists[2] = {&glyphImages, &shadowImages};
        for (int k = 0; k < 2; ++k) {
            CMemBlock block(0, TextPool());
            if (!block.IsValid())
                return kUlvraErrOutOfMemory;
            if (long err = PackImages(block, lists[k]))
                return err;
            if (long err = made.Add(block, packed[k]))
                return err;
        }
        // The glyph list's index is pushed before the shadow list's, so the load pops the shadow
        // index first.
        if (long err = PushWord(stack, static_cast<unsigned long>(packed[0])))
            return err;
        if (long err = PushWord(stack, static_cast<unsigned long>(packed[1])))
            return err;
        if (long err = made.AddFromStack(stack, glyphIndex))
            return err;
    }

    // A complete save makes five entries: header, glyph images, shadow images, glyph entry and
    // this one, which ties the header and glyph entries together.
    CMemBlock entry(kIndexEntrySize, TextPool());
    if (!entry.IsValid())
        return kUlvraErrOutOfMemory;
    auto* bytes = reinterpret_cast<unsigned char*>(entry.Get());
    UlvraPutBE32_(bytes, uint32_t(headerIndex));
    UlvraPutBE32_(bytes + 4, uint32_t(glyphIndex));
    long indexEntry = 0;
    if (long err = made.Add(entry, indexEntry))
        return err;
    // Nothing after this point can fail. The caller's index is written only now, so a failed save
    // leaves it as it was.
    made.Keep();
    *index = static_cast<unsigned long>(indexEntry);
    return kUlvraNoError;
}

long CAnimString::LoadFromArchive(CImArchive* archive, unsigned long index, bool findFont, bool keepGlyphs,
                                  const float* scale)
{
    if (!archive)
        return kUlvraErrInvalidParameter;
    CMemBlock entry(0, TextPool());
    if (!entry.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = archive->ReadData(entry, static_cast<long>(index), CImArchive::kKindData))
        return err;
    // Exactly 8 bytes are required before the two links are read from the block.
    if (entry.Size() != kIndexEntrySize)
        return kUlvraErrInvalidFormat;
    const auto* links = reinterpret_cast<const unsigned char*>(entry.Get());
    const long headerIndex = static_cast<long>(UlvraGetBE32_(links));
    const long glyphIndex = static_cast<long>(UlvraGetBE32_(links + 4));

    {
        CStack stack;
        if (!stack.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = archive->ReadDataToStack(stack, headerIndex, CImArchive::kKindData))
            return err;
        auto* newStyle = new CTextInfo;
        if (!newStyle)
            return kUlvraErrOutOfMemory;
        delete style;
        style = newStyle;
        // The style was pushed last and comes off first, followed by the text and then the header
        // record.
        if (long err = style->Read(stack, findFont))
            return err;
        auto* newText = new CMemBlock(0, TextPool());
        if (!newText || !newText->IsValid()) {
            delete newText;
            return kUlvraErrOutOfMemory;
        }
        delete text;
        text = newText;
        if (long err = stack.PopBlock(*text))
            return err;
        // A text from a file ends where its block does, terminated or not.
        const unsigned long length = static_cast<unsigned long>(strnlen(text->Get(), text->Size()));
        // strnlen returns the block size when there is no NUL inside, and the block then needs one
        // more byte to hold the terminator written below.
        if (length == text->Size() && !text->Resize(length + 1, true))
            return kUlvraErrOutOfMemory;
        text->Get()[length] = 0;
        CIntlSupport::ConvertToSys(text->Get(), text->Get());
        // Runs after the conversion and may enlarge the block: "a\rb" becomes "a\r\nb".
        if (long err = AddLineFeedsAfterCR(*text))
            return err;
        unsigned char header[kTextHeaderSize];
        if (long err = stack.Pop(header, kTextHeaderSize))
            return err;
        widestLine = AsLong(header);
        lastLineTop = AsLong(header + 4);
        lineHeight = AsLong(header + 8);
        lineCount = AsLong(header + 12);
    }

    // On this path the glyph entry is never read and the text is rendered anew. With keepGlyphs
    // the scale goes unused.
    if (!keepGlyphs)
        return BuildGlyphs(scale, true);

    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = archive->ReadDataToStack(stack, glyphIndex, CImArchive::kKindData))
        return err;
    unsigned long shadowsAt = 0, glyphsAt = 0, n = 0;
    if (long err = PopWord(stack, shadowsAt))
        return err;
    if (long err = PopWord(stack, glyphsAt))
        return err;
    CDynTable<CRefImage*>* glyphImages = nullptr;
    CDynTable<CImage*>* shadowImages = nullptr;
    // Holds references to the two table pointers, so it sees the tables that the unpack calls
    // create later. It frees them on every return together with the images still in them; images
    // handed to a glyph have had their slots cleared.
    struct SDropTables {
        CDynTable<CRefImage*>*& glyphs;
        CDynTable<CImage*>*& shadows;
        ~SDropTables()
        {
            DeleteImageTable(glyphs);
            DeleteImageTable(shadows);
        }
    } drop{glyphImages, shadowImages};
    {
        CMemBlock block(0, TextPool());
        if (!block.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = archive->ReadData(block, static_cast<long>(glyphsAt), CImArchive::kKindData))
            return err;
        if (long err = UnpackRefImages(glyphImages, block, false))
            return err;
        if (long err = archive->ReadData(block, static_cast<long>(shadowsAt), CImArchive::kKindData))
            return err;
        if (long err = UnpackImages(shadowImages, block, false))
            return err;
    }
    if (long err = PopWord(stack, n))
        return err;
    // Every glyph takes one image of each list: a count that disagrees with
    // them is damage.
    if (n != glyphImages->Count() || n != shadowImages->Count())
        return kUlvraErrInvalidFormat;

    // The old glyphs are destroyed only once the new images are unpacked and the count has been
    // checked, so damage found before this point leaves them in place.
    DeleteGlyphTable(glyphs);
    glyphs = new CDynTable<CAnimChar*>(CDynParms(8, 8, 1.0f));
    if (!glyphs || !glyphs->IsValid()) {
        DeleteGlyphTable(glyphs);
        return kUlvraErrOutOfMemory;
    }
    lineWidths.RemoveAll();
    for (unsigned long i = 0; i < n; ++i) {
        // The image lists run from the last glyph to the first while the records pop from the
        // first: with n = 3, glyph 0 takes image 2 and glyph 2 takes image 0.
        const unsigned long k = n - 1 - i;
        auto* glyph = new CAnimChar((*glyphImages)[k], (*shadowImages)[k], 0, 0, 0, 0);
        if (!glyph)
            return kUlvraErrOutOfMemory;
        (*glyphImages)[k] = nullptr;
        (*shadowImages)[k] = nullptr;
        CAnimChar* added = glyph;
        if (!glyphs->AddItems(&added, 1)) {
            delete glyph;
            return kUlvraErrOutOfMemory;
        }
        // Read after the glyph has joined the table, so that a failure here leaves it owned by the
        // table and not lost.
        if (long err = glyph->Read(stack))
            return err;
        // The shadow list held a second copy of the plain glyph image, stored only to keep the
        // lists equally long. It is dropped, and the glyph is again without a shadow.
        if (glyph->StoredWithoutShadow()) {
            delete glyph->GlyphWithShadow();
            glyph->SetImages(glyph->Glyph(), nullptr);
        } else {
            // The logical origin of the shadow image comes from the glyph's record, so it can be
            // set only after Read.
            glyph->GlyphWithShadow()->SetLogicalOrigin(
                C2iVector(int32_t(glyph->StoredOriginX()), int32_t(glyph->StoredOriginY())));
        }
    }
    // The boxes are not among the stored figures and are worked out from the images and their
    // places.
    return ComputeBounds(layoutBox, inkBox);
}
