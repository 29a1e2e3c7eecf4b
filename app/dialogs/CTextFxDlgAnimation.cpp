// The text fx dialog's animation previews: one text's animations, the whole
// page's, and a sample text that shows off an animation when no text is
// being edited. A preview plays into the preview image and leaves it, and
// every text's active byte, as it found them.
#include "dialogs/CTextFxDlg.h"

#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"
#include "shell/CZavideza.h"
#include "shell/DataResourceEnv.h"

#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Starting size of the sample's text block, not a limit: CopyText resizes the block to the text it
// is given.
constexpr unsigned long kSampleBlock = 256;
constexpr const char* kQuotesFile = "anTranString.dat";
constexpr const char* kQuotesList = "quotes";
constexpr const char* kNoSampleText = "abcdefg";

// Hides an element for a scope; shows it again at the end when it was shown.
class CHiddenFor {
public:
    // A null element is allowed: shown is then false and neither end of the scope touches it. The
    // state is read before Hide, so an element that was already hidden stays hidden afterwards.
    explicit CHiddenFor(CElement* element) : element(element), shown(element && element->Shown())
    {
        if (shown)
            element->Hide(0);
    }
    CHiddenFor(const CHiddenFor&) = delete;
    CHiddenFor& operator=(const CHiddenFor&) = delete;
    ~CHiddenFor()
    {
        if (shown)
            element->Show(0);
    }

private:
    CElement* element;
    bool shown;
};

// The page's texts all made active again at the end of a preview. An
// animator made while its text was inactive stands still, so every text's
// animators are made again for the next play.
class CActiveAgain {
public:
    explicit CActiveAgain(CLayoutPage* page) : page(page) {}
    CActiveAgain(const CActiveAgain&) = delete;
    CActiveAgain& operator=(const CActiveAgain&) = delete;
    ~CActiveAgain()
    {
        for (unsigned long i = 0; page && i < page->ElementCount(); ++i)
            if (CElem* text = page->Element(i)) {
                // The flag has to be set before the animators are renewed, since an animator takes
                // its moving or still state from the flag when it is made.
                text->SetAnimationOn(true);
                text->RenewAnimators();
            }
    }

private:
    CLayoutPage* page;
};

// A copy of the preview image, put back at the end.
class CPreviewBackup {
public:
    // The copy has the preview's own size and is taken at construction, so whatever should survive
    // the preview must be in the image by then. A null preview, an invalid copy or a failed pixel
    // copy leaves copy null, which Made() reports.
    explicit CPreviewBackup(CImage* preview) : preview(preview)
    {
        if (!preview)
            return;
        CAppl* appl = CAppl::Appl();
        copy.reset(new CImage(CImCreation(appl ? appl->SpObjectsEnv() : nullptr, preview->Width(), preview->Height())));
        if (!copy || !copy->IsValid()) {
            copy.reset();
            return;
        }
        CImStSaver keepPreview(preview, C2iVector(0, 0), 1);
        if (!copy->CopyIVs(preview))
            copy.reset();
    }
    CPreviewBackup(const CPreviewBackup&) = delete;
    CPreviewBackup& operator=(const CPreviewBackup&) = delete;
    ~CPreviewBackup()
    {
        // Without a copy the preview is left as it is, so a failed backup never overwrites it.
        if (!copy)
            return;
        CImStSaver keepPreview(preview, C2iVector(0, 0), 1);
        preview->CopyIVs(copy.get());
    }
    bool Made() const { return copy != nullptr; }

private:
    CImage* preview;
    std::unique_ptr<CImage> copy;
};

// The canvas's drawing destination and where the preview lies on it.
void PreviewOnCanvas(CElement* preview, HDC& dc, C2iVector& at)
{
    // Both results get defined values first. With no application or main canvas, dc stays null and
    // at stays (0, 0), and PlayPreview passes them on like that.
    dc = nullptr;
    at = C2iVector(0, 0);
    CZavideza* appl = CZavideza::Appl();
    CHoCanvas* canvas = appl ? appl->MainCanvas() : nullptr;
    if (!canvas)
        return;
    dc = canvas->DrawingDest();
    at = preview->Translate(C2iVector(0, 0), static_cast<CCanvas*>(canvas));
}

long CopyText(CMemBlock& block, const char* text)
{
    // The terminating zero is counted and copied too, so the block holds a complete C string; an
    // empty text needs one byte.
    const size_t length = std::strlen(text);
    if (!block.Resize(static_cast<unsigned long>(length + 1), false))
        return kUlvraErrOutOfMemory;
    std::memcpy(block.Get(), text, length + 1);
    return kUlvraNoError;
}

}  // namespace

// Plays into the preview image and passes the canvas destination along with it. The in animations
// come first, and an error there skips the out ones. The callers check page, previewImage and its
// image beforehand and hold the backup that restores the image.
long CTextFxDlg::PlayPreview(unsigned char in, unsigned char out)
{
    HDC dc = nullptr;
    C2iVector at;
    PreviewOnCanvas(previewImage, dc, at);
    CImage* image = previewImage->Image();
    if (in)
        if (long err = page->Play(image, dc, &at, true))
            return err;
    if (out)
        if (long err = page->Play(image, dc, &at, false))
            return err;
    return kUlvraNoError;
}

long CTextFxDlg::PreviewTextAnimation(CElement* element, unsigned char in, unsigned char out, unsigned char redraw)
{
    CTxElem* text = TextOf(element);
    if (!text || !page || !previewImage || !previewImage->Image())
        return Finish(kUlvraErrInvalidParameter);
    CPointerBusy busy;
    long result = kUlvraNoError;
    {
        // The inner scope sets the order of restoring: its objects end in reverse, so the texts
        // become active, then the pixels return, then the image state, and last the element is
        // shown. Only after that is the preview invalidated, so the redraw sees the restored
        // image.
        CHiddenFor hidden(element);
        CImage* image = previewImage->Image();
        CImStSaver keepPlace(image, image->LogicalOrigin(), 0);
        // The layout comes before the backup and before any active flag is changed; an error here
        // leaves the flags alone.
        if (long err = RelayoutAll(redraw))
            return err;
        CPreviewBackup backup(image);
        if (!backup.Made())
            return Finish(kUlvraErrOutOfMemory);
        // Made only once the backup exists, so the out-of-memory return above leaves the texts'
        // flags and animators untouched.
        CActiveAgain activeAgain(page);
        // Every text is switched off and then the chosen one on, so it alone moves while the
        // others are drawn still.
        for (unsigned long i = 0; i < page->ElementCount(); ++i)
            if (CElem* each = page->Element(i))
                each->SetAnimationOn(false);
        text->SetAnimationOn(true);
        result = PlayPreview(in, out);
    }
    if (redraw)
        previewImage->Invalidated(1);
    return Finish(result);
}

long CTextFxDlg::PreviewPageAnimation(unsigned char relayout, unsigned char in, unsigned char out)
{
    if (!page || !previewImage || !previewImage->Image())
        return Finish(kUlvraErrInvalidParameter);
    CPointerBusy busy;
    if (relayout)
        if (long err = RelayoutAll(1))
            return err;
    long result = kUlvraNoError;
    {
        CHiddenFor hidden(textLayer);
        CImage* image = previewImage->Image();
        CImStSaver keepPlace(image, image->LogicalOrigin(), 0);
        CPreviewBackup backup(image);
        if (!backup.Made())
            return Finish(kUlvraErrOutOfMemory);
        CActiveAgain activeAgain(page);
        // Texts deleted from the page (their elements hidden) stay still.
        for (long i = 0; textLayer && i < textLayer->DescendentCount(); ++i) {
            CElement* shown = textLayer->Descendent(i);
            // Only texts with an element under textLayer are set here; any other text of the page
            // keeps its active flag.
            if (CTxElem* text = TextOf(shown))
                text->SetAnimationOn(shown->Shown());
        }
        result = PlayPreview(in, out);
    }
    if (result)
        return Finish(result);
    // RelayoutAll has also laid out the text being typed, so that text is refreshed from its
    // editing state. Without relayout no layout was changed here, and the result is simply 0.
    if (relayout)
        return RefreshEditedText();
    return kUlvraNoError;
}

long CTextFxDlg::SampleQuote(CMemBlock& block, long n)
{
    CResourceEnv* env = nullptr;
    long err = LoadDataResourceEnv(kDataFolder, kQuotesFile, &env);
    // Takes ownership even when loading reports an error. It is declared before quotes and hold,
    // so the environment outlives both of them.
    std::unique_ptr<CResourceEnv> owned(env);
    if (err)
        return kUlvraErrNotFound;
    CIxText quotes(env, kQuotesList);
    if (!quotes.IsValid() || quotes.entries_() <= 0)
        return kUlvraErrNotFound;
    CIxTxHolder hold(&quotes, 1);
    if (!hold.IsValid())
        return kUlvraErrNotFound;
    const long count = quotes.entries_();
    // Brings any n, negative ones included, into 0 to count - 1. With 5 quotes, n = 7 gives 2, and
    // n = -1 gives (-1 + 5) % 5 = 4. The check above for a positive count keeps the division
    // valid.
    const long entry = ((n % count) + count) % count;
    const char* quote = quotes.Text(entry);
    if (!quote)
        return kUlvraErrNotFound;
    return CopyText(block, quote);
}

long CTextFxDlg::SampleParameters(CMemBlock& block, float& size, float& letterSpacing, float& lineSpacing,
    C2Vector& position, const char* name)
{
    CAnimMgr* animations = GetAnimMgr();
    if (!animations || !name)
        return kUlvraErrNotFound;
    CAnimator* sample = nullptr;
    // A temporary in animator, made without a text just to read its sample values. It is used for
    // out previews as well, and is deleted below whether or not the text could be copied.
    if (long err = animations->CreateInAnimator(sample, nullptr, nullptr, name, 0, 0, 1.0f, 0.0f, 0))
        return err;
    position = sample->samplePosition;
    // The fraction is cut off, so a suggested 36.7 becomes 36.
    size = float(long(sample->sampleFontSize));
    letterSpacing = sample->sampleLetterSpacing;
    lineSpacing = sample->sampleLineSpacing;
    long err = kUlvraNoError;
    const long index = animations->IndexOfName(name);
    // Any failure to get a quote, not just a missing one, falls back to the animator's own text.
    if (index < 0 || SampleQuote(block, index) != kUlvraNoError) {
        char own[CAnimator::kSampleTextSize] = {};
        // The last byte is left out of the copy and stays zero from the initialiser, so the text
        // is terminated even when sampleText fills its whole array.
        std::memcpy(own, sample->sampleText, sizeof own - 1);
        err = CopyText(block, own);
    }
    if (!err)
        err = AddLineFeedsAfterCR(block);
    const long deleted = CAnimMgr::DeleteAnimator(sample);
    // An error from preparing the text takes precedence over one from deleting the animator.
    return err ? err : deleted;
}

long CTextFxDlg::ShowAnimationSample(CElement** out, const char* name, unsigned char in, unsigned char redraw)
{
    if (out)
        *out = nullptr;
    if (!page || !previewImage || !previewImage->Image() || !textStyle || !textLayer)
        return Finish(kUlvraErrInvalidParameter);
    CMemBlock block(kSampleBlock, CMemPool::Data());
    if (!block.IsValid())
        return Finish(kUlvraErrOutOfMemory);
    // Earlier samples go; a sample the user selected is an ordinary text.
    for (long i = textLayer ? textLayer->DescendentCount() - 1 : -1; i >= 0; --i)
        if (CTxElem* text = TextOf(textLayer->Descendent(i)); text && text->sampleText)
            if (long err = RemoveTextElement(text))
                return err;
    C2Vector position(0.5f, 0.5f);
    // A null name, an empty name and the "no animation" name all count as none and get the plain
    // sample text in the middle.
    const bool animated = name && name[0] && std::strcmp(name, kNoAnimationName) != 0;
    if (animated) {
        float size = float(textStyle->size);
        float letterSpacing = textStyle->letterSpacing, lineSpacing = textStyle->lineSpacing;
        if (long err = SampleParameters(block, size, letterSpacing, lineSpacing, position, name))
            return Finish(err);
        // The style changes only after SampleParameters has succeeded, and each old value is kept
        // beside the new one. The suggested size and spacings stay in textStyle, so they also
        // apply to text made later.
        textStyle->previousSize = textStyle->size;
        textStyle->size = long(size);
        textStyle->previousLetterSpacing = textStyle->letterSpacing;
        textStyle->letterSpacing = letterSpacing;
        textStyle->previousLineSpacing = textStyle->lineSpacing;
        textStyle->lineSpacing = lineSpacing;
    } else if (long err = CopyText(block, kNoSampleText)) {
        return Finish(err);
    }
    CImage* image = previewImage->Image();
    const long width = long(image->Width()), height = long(image->Height());
    CTxElem* sample = nullptr;
    const char* animation = name ? name : "";
    // The name goes into the slot for the chosen direction and the other slot is empty. The
    // element is made unshown, and the last line shows it once the preview has ended.
    if (long err = MakeTextElement(&sample, textStyle, block, in ? animation : "", in ? "" : animation, width, height, 0))
        return err;
    sample->sampleText = 1;
    CElement* shown = ElementOf(sample);
    const CiRect r = shown->LocalLocation();
    const long w = r.Width(), h = r.Height();
    // The position is a fraction of the preview and marks the sample's centre. For a width of 640,
    // position.x = 0.5 and w = 101, w / 2 is 50 and x = 320 - 50 = 270.
    const long x = long(float(width) * position.x - float(w / 2));
    const long y = long(float(height) * position.y - float(h / 2));
    if (CPositioner* placing = shown->Positioner())
        placing->SetOffset(C2Vector(float(x), float(y)));
    // The computed place is given only to the positioner, as its offset; this call passes the
    // element's own current top-left, so an element without a positioner keeps its place.
    shown->SetLocation(shown->Location().TopLeft(), redraw);
    for (long i = 0; i < textLayer->DescendentCount(); ++i) {
        CElement* each = textLayer->Descendent(i);
        if (CTxElem* text = TextOf(each)) {
            // Each text takes over its element's rectangle, the new sample's included, after the
            // sample is placed and before anything plays. MoveRect takes top, left, bottom, right.
            const CiRect& at = each->Location();
            text->MoveRect(at.top, at.left, at.bottom, at.right);
        }
    }
    // Set before the preview runs, so the caller receives the new element even when playing it
    // fails.
    if (out)
        *out = shown;
    if (long err = PreviewTextAnimation(shown, in, in ? 0 : 1, redraw))
        return err;
    return Finish(shown->Show(redraw));
}
