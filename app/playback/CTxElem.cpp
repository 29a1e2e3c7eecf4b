/*
 * Ties an animated text to a page element: it draws and animates the text and moves both to and
 * from an archive. Animators are made at the first frame that needs them and kept, and since they
 * may refer to the text they are deleted before it. The archive code works through a stack, so
 * ReadFromArchive takes the parts off in the opposite order to that in which WriteToArchive pushes
 * them; the two must change together.
 */
#include "playback/CTxElem.h"

#include "document/CImArchive.h"
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/TextLayout.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <memory>

namespace {

long ScaleSide(long v, double factor) { return text_layout::RoundToLong(double(v) * factor); }

}  // namespace

CTxElem::CTxElem() { textValid = 1; }

CTxElem::CTxElem(const CTxElem& other) : CElem(other), sampleText(other.sampleText) { textValid = 1; }

CTxElem::CTxElem(const char* entryName, const CiRect& r, CAnimString* newText) : text(newText)
{
    SetEntryName(entryName && *entryName ? entryName : kNoAnimationName);
    rect = r;
    textValid = 1;
}

CTxElem::~CTxElem()
{
    // The animators may hold on to the text: they go first.
    DeleteAnimators();
    delete text;
    text = nullptr;
    textValid = 0;
}

void CTxElem::SetText(CAnimString* newText)
{
    // Handing in the current text changes nothing; without this test it would be deleted and then
    // kept as a dangling pointer.
    if (newText == text)
        return;
    DeleteAnimators();
    delete text;
    text = newText;
}

long CTxElem::Draw(CImage* image)
{
    if (text)
        text->DrawGlyphs(image);
    return kUlvraNoError;
}

long CTxElem::Animate(CImage* image, float progress, CDynTable<CiRect>* dirty, bool in)
{
    if (exitOff && !in)
        return kUlvraNoError;
    CAnimMgr* manager = GetAnimMgr();
    // Once the old animators are gone, the code below makes new ones from the settings as they now
    // stand.
    if (renewAnimators) {
        DeleteAnimators();
        renewAnimators = 0;
    }
    if (!manager)
        return kUlvraErrNotFound;
    if (in) {
        if (!entryAnimator)
            if (long err = manager->CreateInAnimator(entryAnimator, this, text, entryName, entryOptionB, entryOptionA,
                                                     entrySpeed, entryDelay, exitOff))
                return err;
        return entryAnimator->Animate(image, progress, dirty);
    }
    if (!exitAnimator)
        if (long err = manager->CreateOutAnimator(exitAnimator, this, text, exitSpec))
            return err;
    return exitAnimator->Animate(image, progress, dirty);
}

long CTxElem::MakeReferenceText(CAnimString** out, CiRect* reference, long pageWidth, long pageHeight) const
{
    if (!out || !reference || !text || !text->Style() || !text->Text() || pageWidth <= 0 || pageHeight <= 0)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    std::unique_ptr<CAnimString> copy(new CAnimString(*text->Style(), *text->Text()));
    if (!copy || !copy->IsValid())
        return kUlvraErrOutOfMemory;
    const float scale[2] = {1.0f, 1.0f};
    if (long err = copy->BuildGlyphs(scale, true))
        return err;
    // On a 1280 x 960 page both factors are 0.5, so a left edge at 100 becomes 50 in the reference
    // page.
    const double sx = double(kReferenceWidth) / double(pageWidth);
    const double sy = double(kReferenceHeight) / double(pageHeight);
    *reference = CiRect(ScaleSide(rect.top, sy), ScaleSide(rect.left, sx), ScaleSide(rect.bottom, sy),
                        ScaleSide(rect.right, sx));
    *out = copy.release();
    return kUlvraNoError;
}

long CTxElem::WriteToArchive(long* index, CImArchive* archive, long pageWidth, long pageHeight)
{
    if (!index || !archive)
        return kUlvraErrInvalidParameter;
    CAnimString* made = nullptr;
    CiRect reference;
    if (long err = MakeReferenceText(&made, &reference, pageWidth, pageHeight))
        return err;
    std::unique_ptr<CAnimString> copy(made);
    std::unique_ptr<CStack> stack(new CStack);
    if (!stack || !stack->IsValid())
        return kUlvraErrOutOfMemory;
    const unsigned char reserved[kReservedSize] = {};
    if (long err = stack->Push(reserved, sizeof reserved))
        return err;
    // The records are written while rect holds the reference rectangle; the element's own goes
    // back before the result is looked at, so an error cannot leave the wrong one behind.
    const CiRect own = rect;
    rect = reference;
    const long written = WriteRecords(*stack);
    rect = own;
    if (written)
        return written;
    // The text has to be saved before its index can be pushed, since the index is known only then;
    // pushed last, it is the first thing popped on reading.
    unsigned long textIndex = 0;
    if (long err = copy->SaveToArchive(archive, &textIndex))
        return err;
    unsigned char word[4];
    UlvraPutBE32_(word, uint32_t(textIndex));
    if (long err = stack->Push(word, sizeof word))
        return err;
    return archive->AddDataFromStack(*stack, *index);
}

long CTxElem::ReadFromArchive(CImArchive* archive, long index, bool findFont, bool keepGlyphs, const float scale[2])
{
    if (!archive || !scale)
        return kUlvraErrInvalidParameter;
    std::unique_ptr<CStack> stack(new CStack);
    if (!stack || !stack->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = archive->ReadDataToStack(*stack, index, CImArchive::kKindData))
        return err;
    unsigned char word[4];
    if (long err = stack->Pop(word, sizeof word))
        return err;
    if (long err = ReadRecords(*stack))
        return err;
    unsigned char reserved[kReservedSize];
    if (long err = stack->Pop(reserved, sizeof reserved))
        return err;
    // ReadRecords has just set rect to the stored reference rectangle, so the scaling must follow
    // it: with scale[0] = 2 a left edge at 50 becomes 100.
    rect = CiRect(ScaleSide(rect.top, scale[1]), ScaleSide(rect.left, scale[0]), ScaleSide(rect.bottom, scale[1]),
                  ScaleSide(rect.right, scale[0]));
    std::unique_ptr<CAnimString> read(new CAnimString);
    if (!read || !read->IsValid())
        return kUlvraErrOutOfMemory;
    const long err = read->LoadFromArchive(archive, UlvraGetBE32_(word), findFont, keepGlyphs, scale);
    // The element takes the new text even when loading it failed, and the old text is deleted; the
    // caller learns of the failure from the result.
    SetText(read.release());
    return err;
}
