// Reads a Show Page as a show reads one, as far as the archive and the
// texts go: the archive opened read-only, the 80-byte page header, the
// element list (indexes, then their count, last), each element's entry with
// its text entry's index as its last word, each text with its stored glyphs
// drawn onto a 640 x 480 page, and the background picture. For the program's
// tests and the Show Page fuzz harness.
#pragma once

#include "document/CImArchive.h"
#include "document/ProgramImages.h"
#include "playback/CAnimString.h"

#include <foundation/CFile.h>
#include <foundation/CMemBlock.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <memory>

namespace orvane::test {

struct SShowPageRead {
    unsigned long elements = 0;
    unsigned long texts = 0;  // texts read whole
    unsigned long glyphs = 0;
    bool picture = false;     // a background picture was read
};

inline long PopShowPageWord(CStack& stack, unsigned long& v)
{
    unsigned char word[4];
    if (long err = stack.Pop(word, 4))
        return err;
    v = UlvraGetBE32_(word);
    return kUlvraNoError;
}

// The first error, or 0 once every part was read.
inline long ReadShowPage(const CFileSp& spec, SShowPageRead& read)
{
    read = SShowPageRead{};
    CImArchive archive(spec, CFile::kRead);
    if (!archive.IsValid())
        return kUlvraErrGeneric;
    CMemPool* pool = CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects();
    CMemBlock header(0, pool);
    if (long err = archive.ReadFixedEntry(header, 0))
        return err;
    if (header.Size() < 80)
        return kUlvraErrInvalidFormat;
    const long picture =
        static_cast<long>(static_cast<int32_t>(UlvraGetBE32_(reinterpret_cast<unsigned char*>(header.Get()) + 12)));
    CStack list;
    if (long err = archive.ReadFixedEntryToStack(list, 1))
        return err;
    unsigned long count = 0;
    if (long err = PopShowPageWord(list, count))
        return err;
    if (count > 1000)
        return kUlvraErrInvalidFormat;
    std::unique_ptr<CImage> page(NewProgramImage(640, 480));
    if (!page)
        return kUlvraErrOutOfMemory;
    const float scale[2] = {1.0f, 1.0f};
    for (unsigned long i = 0; i < count; ++i) {
        unsigned long element = 0;
        if (long err = PopShowPageWord(list, element))
            return err;
        CStack entry;
        if (long err = archive.ReadDataToStack(entry, static_cast<long>(element), CImArchive::kKindData))
            return err;
        ++read.elements;
        unsigned long textIndex = 0;
        if (long err = PopShowPageWord(entry, textIndex))
            return err;
        CAnimString text;
        if (long err = text.LoadFromArchive(&archive, textIndex, false, true, scale))
            return err;
        if (long err = text.DrawGlyphs(page.get()))
            return err;
        ++read.texts;
        read.glyphs += text.GlyphCount();
    }
    if (picture >= 1) {
        if (long err = archive.ReadPicture(page.get(), picture))
            return err;
        read.picture = true;
    }
    return kUlvraNoError;
}

}  // namespace orvane::test
