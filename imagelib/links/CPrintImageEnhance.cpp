#include "links/CPrintImageEnhance.h"

#include "formats/CImImageFile.h"
#include "links/CImLink.h"
#include "services/CImFlip.h"
#include "services/CPrintImage.h"
#include "frame/OmbrixFrame.h"

#include <elements/CTxElement.h>
#include <foundation/CAppl.h>
#include <foundation/CDynTable.h>
#include <foundation/CHolder.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

long Width(const CiRect& r) { return r.right - r.left; }
long Height(const CiRect& r) { return r.bottom - r.top; }

std::string CaptionOf(long i, unsigned char withText, unsigned char multiLine, CDynTable<char*>* texts)
{
    return CPrintImageEnhance::GridCaption(i, withText, multiLine, texts);
}

// One copy: its own job, every page composed row by row into the band.
struct SGridCopy {
    CPrinter* printer;
    CSpoolDynTable<CImLink*>* links;
    CImLink** table;
    unsigned long count;
    const char* notFound;
    CImVector background;
    long perRow, perColumn, hBorder, vBorder;
    unsigned char withText, multiLine;
    CTxElement* textTemplate;
    CDynTable<char*>* texts;
    CDynTable<C22Matrix>* matrices;
    float scale;
    bool missing = false;  // a picture could not be loaded

    long Run();
};

long SGridCopy::Run()
{
    const float xs = printer->XScale(), ys = printer->YScale();
    if (!(xs > 0) || !(ys > 0))
        return kUlvraErrOutOfMemory;
    const long W = long(float(printer->PrinterWidth()) / xs * scale);
    const long H = long(float(printer->PrinterHeight()) / ys * scale);
    std::unique_ptr<CImage> band(NewOmbrixDiscardImage(W, 1));
    if (!band)
        return kUlvraErrOutOfMemory;
    const long cw = W / perRow, ch = H / perColumn;
    const long aw = cw - 2 * hBorder, ah = ch - 2 * vBorder;
    const long captionHeight = 2 * vBorder;
    // Borders that leave no picture box leave the cells empty; captions
    // need a band to sit in.
    const bool pictures = aw >= 1 && ah >= 1;
    bool captions = (withText || multiLine) && captionHeight >= 1 && cw >= 1;
    unsigned char text = withText;
    if (hBorder < 1 || vBorder < 1)
        text = 0;

    std::vector<std::unique_ptr<CImage>> cells(static_cast<size_t>(perRow));
    std::vector<std::unique_ptr<CImage>> captionImages(static_cast<size_t>(perRow));
    for (auto& cell : cells) {
        cell.reset(NewOmbrixDiscardImage(std::max(aw, 1L), std::max(captionHeight, 1L)));
        if (!cell)
            return kUlvraErrOutOfMemory;
    }
    CFoStyle style;
    if (captions) {
        captions = CPrintImageEnhance::FitGridCaptions(textTemplate, style, cw, captionHeight, count, text, multiLine, texts) > 0;
        for (auto& image : captionImages) {
            image.reset(NewOmbrixDiscardImage(cw, captionHeight));
            if (!image)
                return kUlvraErrOutOfMemory;
        }
    }

    if (long err = printer->BeginDoc(W, H))
        return err;
    const unsigned long perPage = static_cast<unsigned long>(perRow * perColumn);
    const unsigned long pages = std::max(1ul, (count + perPage - 1) / perPage);
    long result = 0;
    bool dropped = false;
    for (unsigned long p = 0; p < pages && result == 0 && !dropped; ++p) {
        CImNavigator navigator(band.get(), nullptr, 1, 0, nullptr);
        if (!navigator.IsValid()) {
            result = kUlvraErrOutOfMemory;
            break;
        }
        if ((result = printer->BeginPage()) != 0)
            break;
        for (long r = 0; r < perColumn && result == 0 && !dropped; ++r) {
            std::vector<bool> shows(size_t(perRow), false);
            for (long c = 0; c < perRow && result == 0; ++c) {
                const unsigned long index = p * perPage + static_cast<unsigned long>(r * perRow + c);
                CImLink* link = index < count ? table[index] : nullptr;
                if (!link)
                    continue;
                if (CAppl* appl = CAppl::Appl())
                    appl->PointerHeart(0);
                CImage* loaded = nullptr;
                link->LoadImage(loaded);
                std::unique_ptr<CImage> picture(loaded);
                if (!picture || !picture->IsValid()) {
                    if (CAppl* appl = CAppl::Appl())
                        appl->NotifyError(notFound ? notFound : "");
                    missing = dropped = true;
                    break;
                }
                CImFlip flip;
                const C22Matrix identity;
                const C22Matrix* m = matrices && index < matrices->Count() ? &matrices->Item(index) : &identity;
                if (long err = flip.TransformInto(picture.get(), picture.get(), CImVector(0xFFFFFFFFu), m, nullptr)) {
                    result = err;
                    break;
                }
                picture->ResetActiveArea();
                picture->ResetLogicalOrigin();
                picture->SetIVsA(255);
                if (!pictures)
                    continue;
                const double w = double(picture->Width()), h = double(picture->Height());
                long newHeight = std::max(1L, long(std::lround(double(aw) * h / w)));
                long newWidth = aw;
                if (newHeight > ah) {
                    newWidth = std::max(1L, aw * ah / newHeight);
                    newHeight = ah;
                }
                CImage* cell = cells[size_t(c)].get();
                cell->ResetLogicalOrigin();
                if (!cell->Resize(static_cast<unsigned long>(newWidth), static_cast<unsigned long>(newHeight), 0, 0, 0) ||
                    !cell->Resample(picture.get(), CImage::kBilinear)) {
                    result = kUlvraErrOutOfMemory;
                    break;
                }
                cell->SetLogicalOrigin(C2iVector(int32_t(c * cw + (cw - newWidth) / 2),
                                                 int32_t(newHeight < ah ? (ah - newHeight) / 2 : 0)));
                shows[size_t(c)] = true;
            }
            if (result || dropped)
                break;
            const bool anyShown = std::find(shows.begin(), shows.end(), true) != shows.end();
            if (captions && anyShown) {
                for (long c = 0; c < perRow; ++c) {
                    if (!shows[size_t(c)])
                        continue;
                    const unsigned long index = p * perPage + static_cast<unsigned long>(r * perRow + c);
                    const std::string caption = CaptionOf(long(index), text, multiLine, texts);
                    CImage* image = captionImages[size_t(c)].get();
                    image->ResetLogicalOrigin();
                    image->ResetActiveArea();
                    image->SetIVs(background.Get());
                    CiRect b = style.Bounds(caption.c_str(), C2Vector(0, 0));
                    style.Draw(image, caption.c_str(), C2Vector(float(cw) / 2, float(-b.top)));
                    image->SetLogicalOrigin(
                        C2iVector(int32_t(c * cw), int32_t(ch - captionHeight + (captionHeight - Height(b)) / 2)));
                }
            }
            sProgressThrottle progress;
            BeginThrottledProgress(progress, H, nullptr);
            for (long y = 0; y < ch && result == 0; ++y) {
                band->ResetLogicalOrigin();
                band->ResetActiveArea();
                band->SetIVs(background.Get());
                band->SetLogicalOrigin(C2iVector(0, int32_t(y)));
                for (long c = 0; c < perRow; ++c)
                    if (shows[size_t(c)] && pictures)
                        band->BlendIVs(cells[size_t(c)].get());
                if (captions && y >= ch - captionHeight)
                    for (long c = 0; c < perRow; ++c)
                        if (shows[size_t(c)])
                            band->BlendIVs(captionImages[size_t(c)].get());
                result = printer->Print(navigator.B_(), long(navigator.BytesPerRow()), 1);
                if (result)
                    break;
                progress.currentPosition = r * ch + y;
                result = StepThrottledProgress(&progress);
            }
            EndThrottledProgress(&progress);
        }
        long ended = printer->EndPage();
        if (result == 0)
            result = ended;
    }
    long ended = printer->EndDoc();
    if (result == 0)
        result = ended;
    return result;
}

}  // namespace

std::string CPrintImageEnhance::GridCaption(long i, unsigned char withText, unsigned char multiLine,
                                            CDynTable<char*>* texts)
{
    std::string caption;
    if (multiLine)
        caption = std::to_string(i + 1) + "\r";
    if (withText && texts && i >= 0 && static_cast<unsigned long>(i) < texts->Count() && texts->Item(i))
        caption += texts->Item(i);
    return caption + "\n";
}

float CPrintImageEnhance::FitGridCaptions(CTxElement* textTemplate, CFoStyle& style, long cw, long bandHeight,
                                          unsigned long count, unsigned char withText, unsigned char multiLine,
                                          CDynTable<char*>* texts)
{
    if (textTemplate) {
        textTemplate->SetLocation(CiRect(0, 0, bandHeight, cw), 0);
        textTemplate->SetTextOrigin(C2Vector(float(cw) / 2, 0), 0);
        style = textTemplate->FoStyle();
    }
    style.SetAlign(CFoStyle::kCentre);
    float size = float(bandHeight);
    // The largest whole size at which every caption fits its band.
    for (unsigned long i = 0; i < count && size > 0; ++i) {
        const std::string caption = GridCaption(long(i), withText, multiLine, texts);
        for (;;) {
            style.SetSize(size);
            CiRect b = style.Bounds(caption.c_str(), C2Vector(0, 0));
            if (Width(b) <= cw && Height(b) <= bandHeight)
                break;
            size -= 1;
            if (size <= 0)
                break;
        }
    }
    if (size > 0) {
        style.SetSize(size);
        if (textTemplate)
            textTemplate->FoStyle().SetSize(size);
    }
    return size > 0 ? size : 0;
}

long CPrintImageEnhance::PrintImages(CPrintImage* printImage, CSpoolDynTable<CImLink*>* links, char* notFound,
                                     unsigned char, CImVector background, long perRow, long perColumn,
                                     long hBorder, long vBorder, unsigned char withText, unsigned char multiLine,
                                     CTxElement* textTemplate, CDynTable<char*>* texts, char* const documentName,
                                     long, unsigned long, float scale, unsigned char, unsigned char runDialog,
                                     CDynTable<C22Matrix>* matrices)
{
    CPointerBusy busy;
    if (!links)
        return 0;
    CHolder holder(links);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    const unsigned long count = links->Count();
    if (count == 0)
        return 0;
    if (runDialog && printImage) {
        long err = printImage->PrintDialog(documentName, 72, 0);
        if (err == kUlvraErrCancelled)
            return 0;
        if (err)
            return err;
    }
    CPrinter* printer = printImage ? printImage->Printer() : nullptr;
    if (!printer)
        return kUlvraErrOutOfMemory;
    perRow = std::min(perRow, kMostPerLine);
    perColumn = std::min(perColumn, kMostPerLine);
    if (perRow < 1 || perColumn < 1 || !(scale > 0))
        return kUlvraErrInvalidParameter;

    SGridCopy copy{printer, links, links->GetT(), count, notFound, background, perRow, perColumn, hBorder, vBorder,
                   withText, multiLine, textTemplate, texts, matrices, scale};
    long result = 0;
    const long copies = printer->NumCopies();
    for (long i = 0; i < copies && result == 0; ++i)
        result = copy.Run();
    // The message was shown; the caller learns that not everything printed.
    if (result == 0 && copy.missing)
        result = kUlvraErrHandled;
    return result;
}

long CPrintImageEnhance::PrintImages(CPrintImage* printImage, CPrintGridRecord* r)
{
    if (!r)
        return kUlvraErrInvalidParameter;
    return PrintImages(printImage, r->ImLinkList(), r->NotFoundMessage(), r->Landscape(), r->BackgroundColor(),
                       r->ImagesPerRow(), r->ImagesPerColumn(), r->HorizontalBorder(), r->VerticalBorder(),
                       r->WithText(), r->MultiLine(), r->TextTemplate(), r->TextList(), r->DocumentName(), r->DPI(),
                       0, 1.0f, 0, 1, nullptr);
}

void CPrintImageEnhance::ConstrainAspectRatio(C2iVector& size, unsigned long a, unsigned long b)
{
    if (a == 0 || b == 0)
        return;
    const double x = size.x, y = size.y;
    if (y * double(a) / double(b) >= x)
        size.y = int32_t(std::lround(x * double(b) / double(a)));
    else
        size.x = int32_t(std::lround(y * double(a) / double(b)));
}
