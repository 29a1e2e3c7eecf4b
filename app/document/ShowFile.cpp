/*
 * Packs the current show into one checksummed file image and unpacks such images again, both by
 * way of a byte stack. Saving runs from WriteShowFile through WriteShow, which pushes the records,
 * and MakeShowFileImage, which turns the stack into bytes for the saved file. Loading checks the
 * whole image first, then pops the header with ReadShowHeader and after it the slides with
 * ReadShowSlides; that order is fixed, because the top of the stack is the end of the file.
 * Opening, inserting and the preview share this reading path and differ in the index they pass and
 * in whether header errors are told. A change to any push needs the matching change to its pop.
 */
#include "document/ShowFile.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <frame/OmbrixLittleEndian.h>
#include <links/CImLink.h>

#include <elements/CProgress.h>

#include <foundation/CFile.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr long kVersionText = 5;
constexpr long kUnreadableText = 2;
constexpr long kDamagedText = 3;
constexpr long kTooManyText = 16;
constexpr long kWritingText = 125;
constexpr long kOfText = 123;

// The header after the trailer: three zero words, the page number, loop,
// click to advance, delay and the stand-alone kind.
constexpr unsigned long kSettingsSize = 32;

uint32_t Swapped(uint32_t v) { return uint32_t(UlvraByteFlip_(static_cast<unsigned int>(v))); }

// The data pool when there is one, else the object pool, so file images can still be allocated
// without a separate data pool.
CMemPool* DataPool() { return CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects(); }

long PushBE(CStack& stack, uint32_t value)
{
    unsigned char bytes[4];
    UlvraPutBE32_(bytes, value);
    return stack.Push(bytes, sizeof bytes);
}

// The result of Pop is not looked at, so callers check the stack's size first.
uint32_t PopBE(CStack& stack)
{
    unsigned char bytes[4];
    stack.Pop(bytes, sizeof bytes);
    return UlvraGetBE32_(bytes);
}

std::string Text(long n)
{
    const char* text = AppString(n);
    return text ? text : "";
}

// A file read whole and checked, its content after the checksum on the
// stack. Messages only when tell is set.
long ReadCheckedShowFile(const CFileSp& spec, CStack& stack, bool tell)
{
    if (!FileExists(spec))
        return kUlvraErrFileNotFound;
    // Opened after the existence test, so a missing file gives its own error without a message and
    // one that won't open gives another.
    CSavedFile file(spec, CFile::kRead);
    if (!file.IsOpen()) {
        if (tell)
            TellShowFileText(kUnreadableText);
        return kUlvraErrInvalidFormat;
    }
    CMemBlock image(0, DataPool());
    if (!image.IsValid() || file.ReadAll(image) != 0) {
        if (tell)
            TellShowFileText(kDamagedText);
        return kUlvraErrOutOfMemory;
    }
    if (long err = CheckShowFile(image)) {
        if (tell)
            TellShowFileText(kDamagedText);
        return err;
    }
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    // The subtraction cannot wrap: CheckShowFile has already refused images shorter than
    // kShowFileLeast. The stack gets its own copy, so the image may go when this returns.
    return stack.Push(image.Get() + 4, image.Size() - 4) ? long(kUlvraErrOutOfMemory) : 0L;
}

// The sequence holds bare pointers, so the slides are deleted before the list is emptied;
// afterwards nothing would lead to them.
void DeleteSlides(CSequence& sequence)
{
    for (unsigned long i = 0; i < sequence.Count(); ++i)
        CFilmstrip::DeleteSlide(sequence[i]);
    sequence.RemoveAll();
}

}  // namespace

// ---- the parts of the records ------------------------------------------------------

long PushNativeWord(CStack& stack, uint32_t value)
{
    unsigned char bytes[4];
    OmbrixPutLE32(bytes, value);
    return stack.Push(bytes, sizeof bytes);
}

// A word of 1 is accepted only if recordSize bytes remain beneath it, so the caller can pop the
// record without another size check. A word of 2, or a 1 above too few bytes, is pushed back and
// present stays false.
long PopPresence(CStack& stack, bool& present, unsigned long recordSize)
{
    present = false;
    if (stack.Size() < 4)
        return kUlvraErrInvalidFormat;
    unsigned char bytes[4];
    stack.Pop(bytes, sizeof bytes);
    const uint32_t word = OmbrixGetLE32(bytes);
    if (word > 1 || (word == 1 && stack.Size() < recordSize)) {
        stack.Push(bytes, sizeof bytes);
        return kUlvraErrInvalidFormat;
    }
    present = word == 1;
    return 0;
}

namespace {
unsigned long gMessagesTold = 0;
}  // namespace

// A text that is missing or empty is neither shown nor counted. The count goes up before the
// tablet opens, so it already includes this message while the tablet is up.
void TellShowFileText(long n)
{
    const std::string text = Text(n);
    if (text.empty())
        return;
    CountShowFileMessage();
    AskTablet(text.c_str(), false);
}

unsigned long ShowFileMessagesTold() { return gMessagesTold; }
void CountShowFileMessage() { ++gMessagesTold; }

// ---- the file image ------------------------------------------------------------------

uint32_t ShowChecksum(const CMemBlock& file)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.Get());
    const unsigned long size = bytes ? file.Size() : 0;
    uint32_t sum = 0;
    // The test for size >= 8 comes first because size - 4 would wrap for a tiny image. With 10
    // bytes only the word at 4 counts, since the next would start at 8, past the limit of 6.
    for (unsigned long at = 4; size >= 8 && at <= size - 4; at += 4) {
        const uint32_t w = OmbrixGetLE32(bytes + at);
        sum ^= w ^ Swapped(w);
    }
    return Swapped(sum);
}

long CheckShowFile(const CMemBlock& file)
{
    // Nothing shorter than an empty show is one; the checksum's word count
    // would not even be whole below 4 bytes.
    if (!file.Get() || file.Size() < kShowFileLeast)
        return kUlvraErrInvalidFormat;
    const uint32_t stored = OmbrixGetLE32(reinterpret_cast<const unsigned char*>(file.Get()));
    return stored == ShowChecksum(file) ? 0L : long(kUlvraErrInvalidFormat);
}

long MakeShowFileImage(CStack& stack, CMemBlock& file)
{
    const unsigned long size = stack.Size();
    // The first test keeps size + 4 from wrapping round to a small block that the pop would then
    // overrun.
    if (size > ~0ul - 4 || !file.Resize(size + 4, false) || !file.IsValid())
        return kUlvraErrOutOfMemory;
    // One pop of the whole content keeps the bytes in the order they were pushed, so the trailer
    // pushed last ends the file. The checksum is written afterwards because it is taken over these
    // bytes.
    if (long err = stack.Pop(file.Get() + 4, size))
        return err;
    OmbrixPutLE32(reinterpret_cast<unsigned char*>(file.Get()), ShowChecksum(file));
    return 0;
}

// ---- writing -------------------------------------------------------------------------------

long CNanoFilmstrip::WriteShow(CStack& stack, bool toNewFile, const CFileSp* previousSpec)
{
    if (!stack.IsValid() || !sequence)
        return kUlvraErrOutOfMemory;
    const long last = LastSlideIndex();
    const unsigned long total = SlideCount();
    {
        CProgress progress(total, "", 0);
        // k is the number shown to the user and rises while i falls. With 3 slides and last = 2 it
        // starts at 1 and the labels count 1, 2, 3 of 3.
        long k = long(total) - last;
        // The last slide is pushed first, so that the reader, popping from the end, meets slide 0
        // first and can insert in show order.
        for (long i = last; i >= 0; --i, ++k) {
            const std::string label =
                Text(kWritingText) + " " + std::to_string(k) + " " + Text(kOfText) + " " + std::to_string(total) + ".";
            progress.Advance(label.c_str(), 1);
            CSeqElement* slide = (*sequence)[static_cast<unsigned long>(i)];
            if (!slide)
                return kUlvraErrOutOfMemory;
            // A media copy is resolved against the previous file's spec before the slide is saved,
            // so the record pushed for the new file is made from the resolved link.
            if (toNewFile && slide->UsesCopy())
                if (long err = slide->ResolveMediaCopy(previousSpec))
                    return err;
            if (long err = slide->Save(stack, standAlone != 0, toNewFile))
                return err;
        }
    }
    unsigned char trailer[kShowTrailerSize] = {};
    std::memcpy(trailer, kShowVersion, std::strlen(kShowVersion));
    long first = 0;
    // A braced list is evaluated from left to right, which fixes the layout: the slide count lies
    // deepest and the version trailer on top. All the pushes run even if one fails, and the first
    // error is the one returned.
    for (long err : {PushBE(stack, uint32_t(last + 1)), PushBE(stack, standAlone),
                     PushBE(stack, std::bit_cast<uint32_t>(delay)), PushBE(stack, clickToAdvance), PushBE(stack, loop),
                     PushNativeWord(stack, uint32_t(nextPageNumber)), PushBE(stack, 0), PushBE(stack, 0),
                     PushBE(stack, 0), stack.Push(trailer, sizeof trailer)})
        if (err && !first)
            first = err;
    return first;
}

long CNanoFilmstrip::WriteShowFile(bool toNewFile, const CFileSp* previousSpec)
{
    CSavedFile* file = GetSavedFile();
    if (!file || !file->IsOpen())
        return kUlvraErrFileNotFound;
    CMemBlock image(0, DataPool());
    {
        CStack stack;
        if (!stack.IsValid() || !image.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = WriteShow(stack, toNewFile, previousSpec))
            return err;
        if (long err = MakeShowFileImage(stack, image))
            return err;
    }
    const bool standAloneShow = standAlone != 0;
    // The creator and type codes follow the show's stand-alone setting. On an error the function
    // leaves here, with modified still set and the media copies untouched.
    if (long err = file->Rewrite(image, standAloneShow ? kStandAloneCreator : kSequenceCreator,
                                 standAloneShow ? kStandAloneType : kSequenceType))
        return err;
    // The copies an edit replaced go only now that the show no longer needs
    // them: a failed save keeps the old show whole.
    file->DeleteMediaCopies();
    modified = false;
    return 0;
}

// ---- reading --------------------------------------------------------------------------------

long ReadShowHeader(CStack& stack, unsigned long& loop, unsigned long& click, float& delay, unsigned long& standAlone,
                    unsigned long& pageNumber, bool tell)
{
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    // The extra byte stays zero, so strcmp stops even when the 64 bytes read contain no NUL.
    // Whatever follows the first NUL in the trailer is not compared.
    char trailer[kShowTrailerSize + 1] = {};
    if (stack.Pop(trailer, kShowTrailerSize) != 0 || std::strcmp(trailer, kShowVersion) != 0) {
        if (tell)
            TellShowFileText(kVersionText);
        return kUlvraErrInvalidFormat;
    }
    // The 32 bytes are 12 of zeros and five 4-byte words, and this one check covers all the pops
    // below. The slide count beneath them is left for ReadShowSlides.
    if (stack.Size() < kSettingsSize)
        return kUlvraErrInvalidFormat;
    unsigned char zeros[12];
    stack.Pop(zeros, sizeof zeros);
    unsigned char page[4];
    stack.Pop(page, sizeof page);
    const uint32_t storedLoop = PopBE(stack);
    const uint32_t storedClick = PopBE(stack);
    const float storedDelay = std::bit_cast<float>(PopBE(stack));
    const uint32_t storedKind = PopBE(stack);
    // An infinite or NaN delay is refused before any output is assigned, so a failed header leaves
    // the caller's values as they were.
    if (!std::isfinite(storedDelay))
        return kUlvraErrInvalidFormat;
    pageNumber = OmbrixGetLE32(page);
    loop = storedLoop;
    click = storedClick;
    delay = storedDelay;
    standAlone = storedKind;
    return 0;
}

long ReadShowSlides(CStack& stack, CSequence& sequence, long index, const CFileSp* showSpec)
{
    if (stack.Size() < 4)
        return kUlvraErrInvalidFormat;
    // Going through int32_t makes the top bit a sign where long is wider: 0xFFFFFFFF becomes -1
    // and is refused below, not taken as 4294967295. The 64-bit product in that test cannot
    // overflow, as n is at most 100000 by then.
    const long n = long(int32_t(PopBE(stack)));
    if (n == 0)
        return 0;
    // A count no writer makes, or more slides than the bytes left can hold.
    if (n < 0 || n > kMaxShowSlides || uint64_t(n) * CSeqElement::kLeastRecord > stack.Size()) {
        TellShowFileText(kTooManyText);
        return kUlvraErrInvalidFormat;
    }
    const bool resolve = index != -1;
    unsigned long position = index < 0 ? 0 : static_cast<unsigned long>(index);
    CProgress progress(static_cast<unsigned long>(n), "", 0);
    for (long k = 0; k < n; ++k) {
        CSeqElement* slide = nullptr;
        if (long err = CFilmstrip::NewBlankSlide(&slide))
            return err;
        // A position beyond the end means append. Inserting 3 slides at index 2 of a longer show
        // puts them at 2, 3 and 4, since position moves on after each success.
        const unsigned long at = std::min(position, sequence.Count());
        if (!sequence.InsertItems(at, &slide, 1)) {
            CFilmstrip::DeleteSlide(slide);
            return kUlvraErrOutOfMemory;
        }
        // The slide is already in the sequence while it loads, so a failure has to take it out of
        // the list before deleting it, or a dangling pointer would stay behind.
        long err = slide->Load(stack);
        if (!err && resolve && slide->UsesCopy())
            err = slide->ResolveMediaCopy(showSpec);
        if (err) {
            sequence.RemoveItems(at, 1);
            CFilmstrip::DeleteSlide(slide);
            return err;
        }
        position = at + 1;
        progress.Advance("", 1);
    }
    return 0;
}

// An index of -1 opens a show and takes over its settings; another index inserts the slides and
// keeps the settings of the show at hand, which then counts as modified. A failed header resets
// the show file in the first case and marks the show modified in the second.
long CNanoFilmstrip::ReadShow(CStack& stack, long index, const CFileSp* showSpec)
{
    unsigned long storedLoop = 0, storedClick = 0, storedKind = 0, storedPage = 0;
    float storedDelay = 0;
    if (long err = ReadShowHeader(stack, storedLoop, storedClick, storedDelay, storedKind, storedPage)) {
        // What precedes a trailer of another version is not a slide count:
        // nothing more is read.
        if (index == -1)
            ResetShowFile();
        else
            modified = true;
        return err;
    }
    // The page number only ever rises: with 12 here and 7 in the file it stays 12, so inserting a
    // show cannot bring back numbers already passed.
    if (storedPage > static_cast<unsigned long>(nextPageNumber))
        nextPageNumber = long(storedPage);
    if (index == -1) {
        clickToAdvance = static_cast<unsigned char>(storedClick);
        loop = static_cast<unsigned char>(storedLoop);
        standAlone = static_cast<unsigned char>(storedKind);
        settingsConfirmed = 1;
        delay = storedDelay;
        modified = false;
        untitled = 0;
    } else {
        modified = true;
    }
    if (!sequence)
        return kUlvraErrOutOfMemory;
    if (long err = ReadShowSlides(stack, *sequence, index, showSpec))
        return err;
    // Looked up once all slides are in; the result is returned after the redraws, so a value other
    // than 0 from here does not mean that reading stopped.
    const long found = FindMissingMedia();
    Invalidate();
    if (CFilmstrip* big = GetFilmstrip())
        if (big != this && big->IsValid())
            big->Invalidate();
    return found;
}

long CNanoFilmstrip::LoadShowFile(const CFileSp& spec, long index)
{
    CStack stack;
    if (long err = ReadCheckedShowFile(spec, stack, true))
        return err;
    return ReadShow(stack, index, &spec);
}

// Loads the slides into a scratch sequence and copies up to three links out of it. Outputs passed
// in must be null or made with new, since a blank slide deletes its output. After an error,
// outputs already filled stay with the caller.
long ReadShowPreviewLinks(const CFileSp& spec, CImLink*& first, CImLink*& second, CImLink*& third)
{
    CStack stack;
    if (long err = ReadCheckedShowFile(spec, stack, false))
        return err;
    unsigned long loop = 0, click = 0, kind = 0, page = 0;
    float delay = 0;
    if (ReadShowHeader(stack, loop, click, delay, kind, page, false) != 0)
        return kUlvraErrInvalidFormat;
    CSequence scratch(CDynParms(32, 32, 1.0f), CMemPool::Objects());
    if (!scratch.IsValid())
        return kUlvraErrOutOfMemory;
    // Index 0, not -1, makes ReadShowSlides resolve media copies against this file, so the links
    // copied out do not depend on the scratch slides.
    long err = ReadShowSlides(stack, scratch, 0, &spec);
    if (!err && scratch.Count() == 0)
        err = kUlvraErrInvalidFormat;
    CImLink** outputs[] = {&first, &second, &third};
    for (unsigned long i = 0; !err && i < 3; ++i) {
        CImLink*& out = *outputs[i];
        if (!out) {
            out = new CImLink();
            if (!out || !out->IsValid()) {
                delete out;
                out = nullptr;
                err = kUlvraErrOutOfMemory;
                break;
            }
        }
        // The remainder wraps short shows: two slides give 0, 1, 0 and a single slide gives 0
        // three times. The count is not zero here, as an empty show has already set err.
        CImLink* shown = scratch[i % scratch.Count()]->ImLink();
        if (shown) {
            *out = *shown;
        } else {
            delete out;
            out = nullptr;
        }
    }
    // Reached after failures too, because slides read before a bad one are still in the sequence
    // and belong to this function.
    DeleteSlides(scratch);
    return err;
}
