// The page's background (a colour or a picture) and the Show Page files
// whose texts are merged into the page, or which become the page.
#include "dialogs/CTextFxDlg.h"

#include "document/CImLinkMgr.h"
#include "document/ProgramImages.h"
#include "playback/CAnimString.h"
#include "playback/CElem.h"
#include "playback/CLayoutPage.h"
#include "playback/CTxElem.h"
#include "shell/CUndoData.h"

#include <elements/CImElement.h>
#include <elements/CTeCanvas.h>

#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <memory>
#include <vector>

namespace {

constexpr float kPageSpeed = 0.5f;

// An empty page of the preview's size, for a file to be read into.
std::unique_ptr<CLayoutPage> NewPreviewPage(const CImElement* preview)
{
    const CiRect r = preview ? preview->Location() : CiRect(0, 0, CLayoutPage::kReferenceHeight,
                                                            CLayoutPage::kReferenceWidth);
    auto made = std::make_unique<CLayoutPage>(CImVector(0u), long(r.Width()), long(r.Height()));
    if (!made->IsValid())
        return nullptr;
    return made;
}

// The page's elements, taken out of its table: whatever is not handed on
// is deleted with the list.
std::vector<std::unique_ptr<CElem>> TakeElements(CLayoutPage& from)
{
    std::vector<std::unique_ptr<CElem>> out;
    for (unsigned long i = 0; i < from.ElementCount(); ++i)
        out.emplace_back(from.Element(i));
    from.ReleaseAllElements();
    return out;
}

}  // namespace

long CTextFxDlg::AddPageTexts(std::vector<std::unique_ptr<CElem>>& texts)
{
    for (std::unique_ptr<CElem>& held : texts) {
        auto* text = dynamic_cast<CTxElem*>(held.get());
        if (!text)
            continue;
        held.release();
        if (long err = AddPageText(text))
            return err;
    }
    return kUlvraNoError;
}

long CTextFxDlg::SetBackgroundPicture(CImLink* link)
{
    if (!page || !link)
        return Finish(kUlvraErrInvalidParameter);
    // A picture that does not read must not become the background: the page
    // could not be saved with it, and the stored picture would be gone.
    CImage* loaded = nullptr;
    if (long err = LoadLinkImage(loaded, link))
        return Finish(err);
    std::unique_ptr<CImage> picture(loaded);
    if (!picture)
        return Finish(kUlvraErrOutOfMemory);
    if (long err = page->RemovePicture(true))
        return Finish(err);
    page->SetPictureLink(link);
    if (CImage* canvas = previewImage ? previewImage->Image() : nullptr) {
        CSgStSaver keep(canvas, C2iVector(0, 0), 1);
        const CImVector colour = page->BackgroundColour();
        ResampleToFit(canvas, picture.get(), 1, &colour, CImage::kBilinear);
    }
    if (previewImage)
        previewImage->ImChanged(0, 1);
    return kUlvraNoError;
}

long CTextFxDlg::SetBackgroundColour(const CImVector& colour)
{
    if (!page)
        return Finish(kUlvraErrInvalidParameter);
    page->RemovePicture(true);
    page->SetColour(colour);
    if (CImage* canvas = previewImage ? previewImage->Image() : nullptr) {
        canvas->SetActiveArea(CiRect(0, 0, long(canvas->Height()), long(canvas->Width())));
        canvas->ResetLogicalOrigin();
        canvas->SetIVs(static_cast<unsigned long>(colour.Get()));
        previewImage->ImChanged(0, 1);
    }
    return kUlvraNoError;
}

long CTextFxDlg::AddPageText(CTxElem* text)
{
    if (long err = page->AddElement(text)) {
        delete text;
        return Finish(err);
    }
    const CiRect at = text->Rect();
    if (long err = AttachTextElement(text, at.left, at.top)) {
        page->DeleteElement(text);
        return Finish(err);
    }
    CElement* element = ElementOf(text);
    CAppl* appl = CAppl::Appl();
    const CExSysCreation creation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, kTextChildStep, 1.0f));
    if (long err = textLayer->AddDescendent(element, kTextPriority, 0, nullptr, creation)) {
        text->SetEditorElement(nullptr);
        delete element;
        page->DeleteElement(text);
        return Finish(err);
    }
    return Finish(element->Show(1));
}

long CTextFxDlg::MergeTemplate(const CFileSp& file, unsigned char takePicture)
{
    ResetUndoRecord();
    if (!page || !textLayer)
        return Finish(kUlvraErrInvalidParameter);
    std::unique_ptr<CLayoutPage> loaded = NewPreviewPage(previewImage);
    if (!loaded)
        return Finish(kUlvraErrOutOfMemory);
    // A file that does not read was told to the user by the page.
    if (loaded->LoadFromFile(file, CFile::kRead, "", kPageSpeed, true, false) != kUlvraNoError)
        return kUlvraNoError;

    std::vector<std::unique_ptr<CElem>> texts = TakeElements(*loaded);
    // Once texts were swapped an undo action is recorded, also when a later
    // step fails: the replaced texts must not be lost behind the new ones.
    bool swapped = false;
    const auto recorded = [&](long result) {
        if (swapped)
            if (CUndoData* record = UndoRecord())
                RecordUndoAction(*record, "", kUndoTemplate, &TemplateUndoProc, &TemplatePurgeProc);
        return result;
    };
    if (!texts.empty()) {
        swapped = true;
        page->HideAllElements();
        long err = kUlvraNoError;
        for (long i = 0; i < textLayer->DescendentCount() && !err; ++i) {
            CElement* element = textLayer->Descendent(i);
            if (TextOf(element))
                err = element->Hide(1);
        }
        if (!err) {
            s_editedText = nullptr;
            if (textCanvas) {
                textCanvas->TeSet("");
                textCanvas->TeRefresh();
            }
        }
    }
    if (long err = AddPageTexts(texts))
        return recorded(err);

    if (takePicture && loaded->PictureIndex() >= 1) {
        CImage* read = nullptr;
        if (long err = loaded->ReadPicture(&read))
            return recorded(Finish(err));
        std::unique_ptr<CImage> picture(read);
        if (picture) {
            std::unique_ptr<CImage> sized(NewProgramImage(static_cast<unsigned long>(std::max(1L, page->Width())),
                                                          static_cast<unsigned long>(std::max(1L, page->Height()))));
            if (!sized)
                return recorded(Finish(kUlvraErrOutOfMemory));
            {
                CSgStSaver to(sized.get(), C2iVector(0, 0), 1);
                CSgStSaver from(picture.get(), C2iVector(0, 0), 1);
                if (!sized->Resample(picture.get(), CImage::kBilinear))
                    return recorded(Finish(kUlvraErrOutOfMemory));
            }
            page->RemovePicture(true);
            page->AdoptBackground(sized.release());
            page->SetPictureLink(nullptr);
            if (CImage* canvas = previewImage ? previewImage->Image() : nullptr) {
                CSgStSaver to(canvas, C2iVector(0, 0), 1);
                CSgStSaver from(picture.get(), C2iVector(0, 0), 1);
                canvas->Resample(picture.get(), CImage::kBilinear);
            }
            page->AdoptPictureToStore(picture.release());
        }
    }

    if (long err = RelayoutAll(1))
        return recorded(err);
    if (previewImage)
        previewImage->ImChanged(0, 1);
    // Without texts there is nothing to swap back: undoing would only hide
    // the page's own texts, and a later purge would delete them.
    return recorded(RefreshEditedText());
}

void CTextFxDlg::TemplateUndoProc(CUndoData* record)
{
    if (CTextFxDlg* dialog = s_textFxDlg) {
        // The merged texts and the ones they replaced change places.
        if (dialog->page)
            dialog->page->ToggleElementsHidden();
        for (long i = 0; dialog->textLayer && i < dialog->textLayer->DescendentCount(); ++i) {
            CElement* element = dialog->textLayer->Descendent(i);
            if (!TextOf(element))
                continue;
            if (element->Shown())
                element->Hide(1);
            else
                element->Show(1);
        }
    }
    if (record)
        SwapUndoFlags(record);
}

void CTextFxDlg::TemplatePurgeProc(CUndoData*)
{
    if (s_textFxDlg)
        s_textFxDlg->PurgeHiddenTexts();
}

long CTextFxDlg::LoadPageFile(const CFileSp& file)
{
    if (!textLayer)
        return Finish(kUlvraErrInvalidParameter);
    std::unique_ptr<CLayoutPage> loaded = NewPreviewPage(previewImage);
    if (!loaded)
        return Finish(kUlvraErrOutOfMemory);
    if (long err = loaded->LoadFromFile(file, CFile::kReadWrite, "", kPageSpeed, true, false))
        return Finish(err);
    // The elements point at the old page's texts: they go first.
    s_editedText = nullptr;
    s_lastPressElement = nullptr;
    textLayer->DestroyDescendents(1);
    delete page;
    page = loaded.release();
    std::vector<std::unique_ptr<CElem>> texts = TakeElements(*page);
    if (long err = AddPageTexts(texts))
        return err;
    return kUlvraNoError;
}
