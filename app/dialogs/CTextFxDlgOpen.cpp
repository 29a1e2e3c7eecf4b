// The text fx dialog opened on the current slide, and what OK writes back:
// the page as the slide's Show Page, its thumbnail, and an undo record that
// puts the slide's picture (and, for a page slide, its old page) back.
// Cancel leaves the slide as it was. Also the style new texts start with.
#include "dialogs/CTextFxDlg.h"

#include "document/CFilmstrip.h"
#include "document/FileKinds.h"
#include "dialogs/CFiveFavs.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/ProgramImages.h"
#include "playback/CFontScanner.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CUITrans.h"
#include "shell/AppString.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/EditDialogState.h"
#include "widgets/EditRoomPreviews.h"

#include <elements/CImElement.h>
#include <elements/CTeCanvas.h>

#include <links/CImLink.h>
#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <cstring>
#include <memory>

namespace {

// Both numbers are indices that Tell passes to AppString, for a page that cannot be saved and an
// undo that cannot be completed.
constexpr long kSaveFailedText = 37;
constexpr long kUndoFailedText = 149;

// New texts: 40 points, centred, with a soft shadow.
constexpr long kDefaultSize = 40;
constexpr float kDefaultLineSpacing = 1.2f;
constexpr long kDefaultStyleValue = 256;
constexpr long kDefaultShadowOffset = 4;
constexpr long kDefaultShadowBlur = 5;
constexpr float kDefaultShadowOpacity = 0.6f;

// A missing string is shown as an empty message rather than passed on as null, and without an
// application object nothing is shown.
void Tell(long text)
{
    const char* shown = AppString(text);
    if (CAppl* appl = CAppl::Appl())
        appl->NotifyError(shown ? shown : "");
}

// The file an application temporary file, deleted when the program ends.
void KeepAsTemporary(const CFileSp& spec)
{
    CZavideza* appl = CZavideza::Appl();
    CSpoolDynTable<CFileSp>* files = appl ? appl->TemporaryFiles() : nullptr;
    if (!files)
        return;
    // The table is appended to only while it is held. If the hold fails, or there is no table, the
    // file simply goes unlisted and the caller is not told.
    CHolder hold(files, 1);
    if (hold.IsHeld())
        files->Append(&spec, 1);
}

// The active area is widened to the whole image and the origin reset first, so an area left over
// from earlier drawing cannot limit the fill. CiRect takes top, left, bottom, right, hence height
// before width.
void FillImage(CImage* image, const CImVector& colour)
{
    if (!image)
        return;
    image->SetActiveArea(CiRect(0, 0, long(image->Height()), long(image->Width())));
    image->ResetLogicalOrigin();
    image->SetIVs(static_cast<unsigned long>(colour.Get()));
}

// The slide is redrawn at once, and both strips are also flagged for a later refresh. Either strip
// may be absent.
void RedrawInBothStrips(CSeqElement* slide)
{
    CFilmstrip::RedrawSlideEverywhere(slide);
    if (CNanoFilmstrip* small = GetNanoFilmstrip())
        small->refreshPending = true;
    if (CFilmstrip* big = GetFilmstrip())
        big->refreshPending = true;
}

}  // namespace

// ---- the default style ------------------------------------------------------------------------

long CTextFxDlg::SetupFontDefaults()
{
    // The new style is built aside and replaces textStyle only in the last lines, so a failure on
    // the way leaves the style in use untouched.
    std::unique_ptr<CTextInfo> style(new CTextInfo);
    if (!style || !style->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    CFontScanner* fonts = GetFontScanner();
    long index = -1;
    if (fonts) {
        // The face is chosen in steps: the double-byte font on a Kanji system if one is named,
        // otherwise Helvetica, then Arial, then whatever the scanner lists. With 12 fonts and no
        // match the index is 1; with a single font it is 0.
        const bool kanji = CIntlSupport::Language() == kIntlKanji;
        index = fonts->FindFace(kanji && s_dbcsFontName[0] ? s_dbcsFontName : "Helvetica");
        if (index < 0)
            index = fonts->FindFace("Arial");
        if (index < 0)
            index = fonts->Count() > 1 ? 1 : 0;
    }
    LOGFONTA font{};
    if (!fonts || !fonts->Font(index, font))
        return Finish(kUlvraErrNotFound);
    CTextInfo& s = *style;
    // Each value is written together with its "previous" twin, so a new style starts with no
    // difference between the two. A field added here needs both set.
    s.fontIndex = s.previousFontIndex = index;
    std::strncpy(s.faceName, font.lfFaceName, CTextInfo::kFaceSize - 1);
    std::memcpy(s.previousFaceName, s.faceName, sizeof s.faceName);
    s.size = s.previousSize = kDefaultSize;
    s.colour = s.previousColour = s_defaultTextColour;
    s.bold = s.previousBold = 0;
    s.italic = s.previousItalic = 0;
    s.underline = s.previousUnderline = 0;
    s.fourthStyle = s.previousFourthStyle = 0;
    s.alignment = s.previousAlignment = CTextInfo::kCentre;
    s.letterSpacing = s.previousLetterSpacing = 1.0f;
    s.lineSpacing = s.previousLineSpacing = kDefaultLineSpacing;
    s.styleValue = s.previousStyleValue = kDefaultStyleValue;
    s.styleFactor = s.previousStyleFactor = 1.0f;
    s.shadowOffset = s.previousShadowOffset = C2iVector(kDefaultShadowOffset, kDefaultShadowOffset);
    s.shadowBlur = s.previousShadowBlur = kDefaultShadowBlur;
    s.shadowOpacity = s.previousShadowOpacity = kDefaultShadowOpacity;
    delete textStyle;
    textStyle = style.release();
    return kUlvraNoError;
}

// ---- opening -----------------------------------------------------------------------------------

bool CTextFxDlg::IsOpen() const { return dialogElement && dialogElement->Shown() && page; }

// Opens on the small strip's current slide. A missing text layer or a dialog already on screen is
// not an error: the call returns at once and changes nothing.
long CTextFxDlg::Open()
{
    if (!textLayer || (dialogElement && dialogElement->Shown()))
        return kUlvraNoError;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CSeqElement* slide = show ? show->CurrentSlide() : nullptr;
    if (!slide)
        return Finish(kUlvraErrInvalidParameter);
    // The state and the favourites' handler are claimed before the page is built, so the error
    // branch below has to hand both back along with the panel frame.
    EditDialogState = kEditDialogTextFx;
    CPointerBusy busy;
    if (favourites)
        favourites->dialogProc = &FavouriteDotProc;
    ShowPanelFrame(0);
    // Both pointers may refer to text elements that are about to be destroyed, so they are cleared
    // before the layer is emptied.
    s_editedText = nullptr;
    s_lastPressElement = nullptr;
    textLayer->DestroyDescendents(0);

    // A movie slide has no page: 2, without a message (the room refuses it first).
    constexpr long kMovieSlide = 2;
    // The kind of slide decides how the page is made. Blank is tested first, so the link is looked
    // at only for slides that have content.
    long err = kUlvraNoError;
    if (slide->IsBlank())
        err = NewBlankPage(slide);
    else if (IsShowPageLink(slide->ImLink()))
        err = EditPageSlide(slide);
    else if (IsMovieLink(slide->ImLink()))
        err = kMovieSlide;
    else
        err = NewPictureSlidePage(slide);
    if (err) {
        EditDialogState = kEditDialogNone;
        // The dots go back to the room while the dialog stays closed.
        if (favourites)
            favourites->dialogProc = nullptr;
        ShowPanelFrame(1);
        if (CElement* parent = previewImage ? previewImage->Parent() : nullptr)
            parent->Invalidated(1);
        // The movie code goes back to the caller as it is, bypassing Finish; every other error
        // passes through it.
        return err == kMovieSlide ? err : Finish(err);
    }

    textLayer->Show(0);
    if (dialogElement)
        ShowElementWithTransition(dialogElement, "Dissolve", UITransitionDurations().show);
    if (CIntlSupport::Language() == kIntlKanji)
        CIntlSupport::SetImeShowStatus(1);
    // The edit canvas starts empty and hidden, as no text is being edited when the dialog appears.
    if (textCanvas) {
        textCanvas->TeSet("");
        textCanvas->Show(0);
    }
    elementKeys = 0;
    if (textCanvas)
        textCanvas->TeResume();
    if (favourites) {
        favourites->ClearHighlight();
        favourites->current = -1;
    }
    return kUlvraNoError;
}

// The slide is not needed: a blank page takes its colour from the default background and its size
// from the preview image, so page and preview match pixel for pixel.
long CTextFxDlg::NewBlankPage(CSeqElement*)
{
    CImage* canvas = previewImage ? previewImage->Image() : nullptr;
    if (!canvas)
        return Finish(kUlvraErrInvalidParameter);
    auto* made = new CLayoutPage(CImVector(static_cast<uint32_t>(s_defaultBackgroundColour)), long(canvas->Width()),
                                 long(canvas->Height()));
    if (!made || !made->IsValid()) {
        delete made;
        return Finish(kUlvraErrOutOfMemory);
    }
    // The old page is given up only once the new one has proved valid.
    delete page;
    page = made;
    FillImage(canvas, page->BackgroundColour());
    previewImage->ImChanged(0, 1);
    return kUlvraNoError;
}

// Makes a page that refers to the slide's picture and carries its orientation, then paints that
// picture, turned, into the preview. The member page is replaced last, so an error keeps the old
// page, though the preview may already have been filled with the background colour.
long CTextFxDlg::NewPictureSlidePage(CSeqElement* slide)
{
    CImage* canvas = previewImage ? previewImage->Image() : nullptr;
    if (!canvas || !slide)
        return Finish(kUlvraErrInvalidParameter);
    const CImVector colour(static_cast<uint32_t>(s_defaultBackgroundColour));
    FillImage(canvas, colour);
    std::unique_ptr<CLayoutPage> made(new CLayoutPage(colour, long(canvas->Width()), long(canvas->Height())));
    if (!made || !made->IsValid())
        return Finish(kUlvraErrOutOfMemory);
    made->SetPictureLink(slide->ImLink());
    made->orientation = slide->orientation;

    CImage* loaded = nullptr;
    if (long err = LoadLinkImage(loaded, slide->ImLink()))
        return Finish(err);
    std::unique_ptr<CImage> picture(loaded);
    if (!picture)
        return Finish(kUlvraErrOutOfMemory);
    CImFlip flip;
    // One side reaching the reference size is enough to have the picture fitted to the canvas.
    // Only a picture smaller in both directions takes the other branch.
    if (picture->Width() >= unsigned(CLayoutPage::kReferenceWidth) ||
        picture->Height() >= unsigned(CLayoutPage::kReferenceHeight)) {
        if (long err = flip.TransformInto(canvas, picture.get(), colour, &made->orientation, nullptr))
            return Finish(err);
    } else {
        // A small picture keeps its size on a 640 x 480 page.
        CImage* turned = nullptr;
        if (long err = flip.CreateTransformed(turned, picture.get(), &made->orientation))
            return Finish(err);
        std::unique_ptr<CImage> keep(turned);
        // The factor 0.0015625 is 1/640, so the scale is the canvas width over the reference
        // width. On a canvas 320 wide it is 0.5, and a 200 x 100 picture takes up 100 x 50.
        if (long err = FitScaledCentred(canvas, turned, colour, float(canvas->Width()) * 0.0015625f))
            return Finish(err);
    }
    canvas->SetActiveArea(CiRect(0, 0, long(canvas->Height()), long(canvas->Width())));
    canvas->ResetLogicalOrigin();
    delete page;
    page = made.release();
    previewImage->ImChanged(0, 1);
    return kUlvraNoError;
}

// Reads the page back from the slide's file, paints its background into the preview and then lays
// out its texts on top. The background has to come first, or it would cover them.
long CTextFxDlg::EditPageSlide(CSeqElement* slide)
{
    CImage* canvas = previewImage ? previewImage->Image() : nullptr;
    CImLink* link = slide ? slide->ImLink() : nullptr;
    if (!canvas || !link)
        return Finish(kUlvraErrInvalidParameter);
    if (long err = LoadPageFile(link->FileSpec()))
        return err;
    // A page loaded without a background image has one made here. If there is still none
    // afterwards, the plain background colour is used below.
    if (!page->Background())
        if (long err = page->MakeBackground())
            return Finish(err);
    canvas->SetActiveArea(CiRect(0, 0, long(canvas->Height()), long(canvas->Width())));
    canvas->ResetLogicalOrigin();
    if (CImage* background = page->Background()) {
        CImStSaver from(background, C2iVector(0, 0), 1);
        ResampleToFitTiled(canvas, background, backdropTile, CImage::kBilinear);
    } else {
        canvas->SetIVs(static_cast<unsigned long>(page->BackgroundColour().Get()));
    }
    canvas->SetActiveArea(CiRect(0, 0, long(canvas->Height()), long(canvas->Width())));
    canvas->ResetLogicalOrigin();
    if (long err = RelayoutAll(0))
        return err;
    previewImage->ImChanged(0, 1);
    return kUlvraNoError;
}

// ---- applying ----------------------------------------------------------------------------------

long CTextFxDlg::MakeThumbnail(CImage** out)
{
    // The caller owns the image handed out, and gets null on failure. Without an overlay image the
    // call still succeeds, with a thumbnail nothing has been drawn into.
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    CImage* source = overlayImage ? overlayImage->Image() : nullptr;
    std::unique_ptr<CImage> thumbnail(NewProgramImage(kThumbnailWidth, kThumbnailHeight));
    if (!thumbnail)
        return Finish(kUlvraErrOutOfMemory);
    if (source) {
        CImStSaver from(source, C2iVector(0, 0), 1);
        if (!thumbnail->Resample(source, CImage::kBilinear))
            return Finish(kUlvraErrOutOfMemory);
    }
    *out = thumbnail.release();
    return kUlvraNoError;
}

// Writes the page into the slide. The order matters: drop the old undo record, keep the slide's
// picture, back up the old page file, settle which file and link to use, save, and only then set
// the picture and record the undo.
long CTextFxDlg::Apply(CSeqElement* slide)
{
    if (!slide || !page)
        return Finish(kUlvraErrInvalidParameter);
    // There is one tempPageSpec for the whole dialog, and freeing a record deletes the file it
    // names. The old record must therefore go before the spec is pointed at a new backup.
    ResetUndoRecord();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // The strip keeps a blank slide at its end.
    if (slide->IsBlank() && show)
        show->InsertSlide(nullptr, -1);
    SelectEveryText(0);
    RelayoutAll(0);

    // This has to happen before any SetPicture or ClearPicture below, as UndoApply relies on the
    // kept picture.
    slide->KeepPictureForUndo();
    CImLink* link = slide->ImLink();
    // Becomes 1 only when the old page file was really copied. It travels in the undo record and
    // tells UndoApply and ApplyFreeProc whether there is a backup to use or delete.
    unsigned char backup = 0;
    if (link && IsShowPageLink(link)) {
        CFileSp before;
        if (CFile::MakeTemporarySpec(before) == kUlvraNoError) {
            tempPageSpec = before;
            KeepAsTemporary(tempPageSpec);
            // The copy is taken before Save runs, while the archive file still holds the old page.
            backup = CopyFileData(tempPageSpec, page->ArchiveSpec()) == kUlvraNoError ? 1 : 0;
        }
        // A page the show keeps in its media folder is not written into: it
        // gets a file of its own, and the copy goes at the next save.
        const CFileSp readFrom = page->ArchiveSpec();
        bool ownFile = false;
        // CreateArchiveFile gives the page a new archive spec, which is why the old one was put in
        // readFrom: it is the source of the copy, and the spec to return to if copying fails.
        if (slide->UsesCopy() && page->CreateArchiveFile() == kUlvraNoError) {
            ownFile = CopyFileData(page->ArchiveSpec(), readFrom) == kUlvraNoError;
            if (!ownFile)
                page->SetArchiveSpec(readFrom);
        }
        if (ownFile) {
            KeepAsTemporary(page->ArchiveSpec());
            CImLink* fresh = nullptr;
            CFileSp spec = page->ArchiveSpec();
            if (long err = CImLink::Acquire(fresh, spec))
                return Finish(err);
            // Until the link manager has accepted the link it belongs to this function, which
            // deletes it on failure. A missing manager is treated as out of memory.
            if (long err = GetImLinkMgr() ? GetImLinkMgr()->AddLink(fresh) : kUlvraErrOutOfMemory) {
                delete fresh;
                return Finish(err);
            }
            slide->SetPicture(fresh, nullptr);
            // Here link is still the old one, so it is the former media file that gets listed.
            // UndoApply takes it off the list again.
            if (CSavedFile* saved = GetSavedFile())
                saved->ListForDeletion(link->FileSpec());
            slide->SetUseCopy(false);
            slide->SetMediaLink(nullptr, nullptr);
            link = fresh;
        }
    } else {
        // A blank or picture slide has no page file yet, so one is created and there is nothing to
        // back up; backup stays 0.
        if (long err = page->CreateArchiveFile())
            return Finish(err);
        KeepAsTemporary(page->ArchiveSpec());
        CImLink* fresh = nullptr;
        CFileSp spec = page->ArchiveSpec();
        if (long err = CImLink::Acquire(fresh, spec))
            return Finish(err);
        if (long err = GetImLinkMgr() ? GetImLinkMgr()->AddLink(fresh) : kUlvraErrOutOfMemory) {
            delete fresh;
            return Finish(err);
        }
        slide->SetUseCopy(false);
        link = fresh;
    }

    if (long err = page->Save()) {
        Tell(kSaveFailedText);
        return Finish(err);
    }
    slide->ClearPicture();
    // The page holds the turned picture now.
    slide->orientation = C22Matrix();

    CImage* thumbnail = nullptr;
    // A failed capture or thumbnail does not stop the operation: the slide is then given the link
    // with a null thumbnail.
    if (CaptureUnderOverlay() == kUlvraNoError)
        MakeThumbnail(&thumbnail);
    // The thumbnail stays owned here and is freed when the function returns.
    std::unique_ptr<CImage> keep(thumbnail);
    slide->SetPicture(link, thumbnail);
    RedrawInBothStrips(slide);
    if (CImage* composed = overlayImage ? overlayImage->Image() : nullptr)
        if (CImage* canvas = previewImage ? previewImage->Image() : nullptr) {
            CImStSaver to(canvas, C2iVector(0, 0), 1);
            CImStSaver from(composed, C2iVector(0, 0), 1);
            canvas->CopyIVs(composed);
            previewImage->ImChanged(0, 1);
        }
    // The record's data[0] holds the slide as a bare pointer and data[1] the backup flag. The
    // slide must still exist when the undo runs.
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoApply, &ApplyUndoProc, &ApplyFreeProc, reinterpret_cast<intptr_t>(slide),
                         backup);
    return kUlvraNoError;
}

long CTextFxDlg::UndoApply(CUndoData* record)
{
    auto* slide = record ? reinterpret_cast<CSeqElement*>(record->data[0]) : nullptr;
    if (!slide)
        return kUlvraErrInvalidParameter;
    // The picture comes back first, because the checks that follow look at the media link and copy
    // setting the slide has after the restore.
    slide->RestoreKeptPicture();
    // The media copy the slide shows again must outlive the next save.
    if (slide->UsesCopy() && slide->MediaLink())
        if (CSavedFile* saved = GetSavedFile())
            saved->UnlistForDeletion(slide->MediaLink()->FileSpec());
    // Runs only for a slide that was already a page and whose backup still exists. For other
    // slides the restored picture is all there is to undo.
    if (record->data[1] && CFile(tempPageSpec).Exists() == kUlvraNoError) {
        if (MergePageFile(tempPageSpec, slide)) {
            Tell(kUndoFailedText);
            return kUlvraNoError;
        }
    }
    // The thumbnail is rebuilt after the merge so that it shows the old page, and the strips and
    // previews are refreshed from it.
    slide->BuildThumbnail(nullptr, nullptr);
    CFilmstrip::RedrawSlideEverywhere(slide);
    if (CFilmstrip* big = GetFilmstrip())
        big->refreshPending = true;
    RefreshEditRoomPreviews(true);
    // No redo: clearing the record also deletes the backup.
    ResetUndoRecord();
    return kUlvraNoError;
}

// The undo system calls a plain function, so this passes the record on to the one dialog object,
// and does nothing once that is gone.
void CTextFxDlg::ApplyUndoProc(CUndoData* record)
{
    if (s_textFxDlg)
        s_textFxDlg->UndoApply(record);
}

void CTextFxDlg::ApplyFreeProc(CUndoData* record)
{
    if (!record || !record->data[1] || !s_textFxDlg)
        return;
    CFile backup(s_textFxDlg->tempPageSpec);
    if (backup.Exists() == kUlvraNoError)
        backup.Delete();
    // Clearing the flag makes a second call for the same record harmless, as the test at the top
    // then returns early.
    record->data[1] = 0;
}

// ---- OK and Cancel -----------------------------------------------------------------------------

void CTextFxDlg::Close()
{
    ShowPanelFrame(1);
    if (textCanvas) {
        textCanvas->TeSuspend(0, 26, 0);
        textCanvas->Hide();
    }
    ShowTextFxMenu(0, nullptr);
    if (favourites)
        favourites->dialogProc = nullptr;
    if (CIntlSupport::Language() == kIntlKanji)
        CIntlSupport::SetImeShowStatus(0);
    if (dialogElement)
        HideElementWithTransition(dialogElement, "Dissolve", UITransitionDurations().hide);
    EditDialogState = kEditDialogNone;
}

long CTextFxDlg::OnOk()
{
    CPointerBusy busy;
    // Text still being edited is finished first, so that it is part of the page Apply saves.
    if (s_editedText)
        EndTextEdit();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CSeqElement* slide = show ? show->CurrentSlide() : nullptr;
    // On an error the dialog stays open with its page intact. Apply also rejects a null slide, so
    // slide can be used without a test below.
    if (long err = Apply(slide))
        return err;
    slide->state = CSeqElement::kCurrent;
    if (textLayer)
        textLayer->Hide(0);
    Close();
    // The page's texts go with it: no element may point at them afterwards.
    if (textLayer)
        textLayer->DestroyDescendents(0);
    delete page;
    page = nullptr;
    if (favourites)
        favourites->ClearHighlight();
    if (CFilmstrip* big = GetFilmstrip())
        big->Invalidate();
    return kUlvraNoError;
}

long CTextFxDlg::OnCancel()
{
    // Nothing is written to the slide on this path; dropping the record also deletes any backup
    // page file from an earlier OK.
    ResetUndoRecord();
    EndTextEdit();
    if (textLayer) {
        textLayer->Hide(0);
        textLayer->DestroyDescendents(0);
    }
    // The text elements were destroyed just above, so none is left pointing into the page when it
    // is deleted.
    delete page;
    page = nullptr;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // The preview still shows the abandoned page, so it is drawn again from the slide itself.
    if (long err = RenderSlidePreview(previewImage, show ? show->CurrentSlide() : nullptr))
        return Finish(err);
    if (previewImage)
        previewImage->ImChanged(0, 1);
    Close();
    if (favourites) {
        favourites->ClearHighlight();
        favourites->current = -1;
    }
    ResetUndoRecord();
    return kUlvraNoError;
}
