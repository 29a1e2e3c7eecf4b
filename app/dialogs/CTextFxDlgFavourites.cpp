// The five text fx favourites: Show Page files "fav0.shp" to "fav4.shp" in
// keloos beside the program, stored from the dialog's page, merged into it
// as templates, and applied to slides from the edit room without the
// dialog. Nothing else records which favourites exist.
#include "dialogs/CTextFxDlg.h"

#include "document/CFilmstrip.h"
#include "document/FileKinds.h"
#include "dialogs/CFiveFavs.h"
#include "document/CImArchive.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/ProgramImages.h"
#include "playback/CLayoutPage.h"
#include "playback/CTxElem.h"
#include "shell/AppString.h"
#include "shell/CZavideza.h"

#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <links/CImLink.h>
#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstdio>
#include <memory>

namespace {

// These two codes mark the file when StoreFavourite creates its archive.
constexpr unsigned long kShowPageCreator = 0x4F52564E;  // 'ORVN'
constexpr unsigned long kShowPageType = 0x4B736870;     // 'Kshp'
constexpr float kPageSpeed = 0.5f;
// Numbers of the messages in the application's string table. Tell looks them up, so each must stay
// in step with its text there.
constexpr long kPictureText = 150;
constexpr long kMergeText = 151;
constexpr long kMovieText = 152;
constexpr long kUseText = 153;
constexpr long kStoreText = 154;

// Shows one of the numbered messages. A missing string becomes an empty one, and without an
// application object nothing is shown.
void Tell(long text)
{
    const char* shown = AppString(text);
    if (CAppl* appl = CAppl::Appl())
        appl->NotifyError(shown ? shown : "");
}

// Shows the message and hands the error back unchanged, so that a failing path can tell and return
// in one statement.
long Told(long text, long err)
{
    Tell(text);
    return err;
}

// Adds a file to the application's list of temporary files. The list is shared, so it is held
// while appending; if the hold fails or there is no list, the file is simply not entered.
void KeepAsTemporary(const CFileSp& spec)
{
    CZavideza* appl = CZavideza::Appl();
    CSpoolDynTable<CFileSp>* files = appl ? appl->TemporaryFiles() : nullptr;
    if (!files)
        return;
    CHolder hold(files, 1);
    if (hold.IsHeld())
        files->Append(&spec, 1);
}

// A dot's look and the index a press reads, set together.
void ShowDot(CImElement* dot, long image)
{
    if (!dot)
        return;
    dot->SetImage(image, 0, 1, 1, 1);
    if (CIxImage* list = dot->IxImage())
        list->SetIndex(image);
}

// Reads back what ShowDot set. The image list's index comes first and the element's own image
// index serves only when there is no list. The dot must not be null.
long DotIndex(const CImElement* dot)
{
    const CIxImage* list = dot->IxImage();
    return list ? list->Index() : dot->ImageIndex();
}

// Makes an empty page of the reference size to load a page file into. Null stands for failure,
// which the callers report as out of memory.
std::unique_ptr<CLayoutPage> ReferencePage()
{
    auto made = std::make_unique<CLayoutPage>(CImVector(0u), CLayoutPage::kReferenceWidth,
                                              CLayoutPage::kReferenceHeight);
    if (!made->IsValid())
        return nullptr;
    return made;
}

// Call this after the slide's picture has changed. A strip that does not exist is skipped; the
// others are marked for refresh rather than refreshed here.
void RedrawInBothStrips(CSeqElement* slide)
{
    CFilmstrip::RedrawSlideEverywhere(slide);
    if (CNanoFilmstrip* small = GetNanoFilmstrip())
        small->refreshPending = true;
    if (CFilmstrip* big = GetFilmstrip())
        big->refreshPending = true;
}

}  // namespace

// Turns a favourite's number into its file, without checking that the file exists. Number 3 gives
// "|keloos|fav3.shp", 16 characters, well inside the buffer. Numbers below 0 or from
// kFavouriteCount upwards are refused before any name is built.
long CTextFxDlg::FavouriteSpec(long n, CFileSp& out)
{
    if (n < 0 || n >= kFavouriteCount)
        return kUlvraErrInvalidParameter;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraErrInvalidParameter;
    char name[32];
    std::snprintf(name, sizeof name, "|keloos|fav%ld.shp", n);
    return appl->ResolveApplRelative(name, out);
}

// A plain callback has no dialog of its own, so it goes through s_textFxDlg. With no dialog open
// the press does nothing and hit stays untouched.
long CTextFxDlg::FavouriteDotProc(CElement* dot, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    if (!s_textFxDlg)
        return kUlvraNoError;
    return s_textFxDlg->OnFavouriteDot(dot, hit, point, data);
}

// A press means one of three things, read from the dot's look: an empty dot stores the page, a
// stored one is merged into the page, and the current one does nothing. With the option key down
// the dot is emptied instead. The value -1 in favourites->current means that no favourite matches
// the page.
long CTextFxDlg::OnFavouriteDot(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    auto* dot = dynamic_cast<CImElement*>(element);
    if (hit)
        *hit = element;
    ResetUndoRecord();
    if (!dot || !dot->LocalLocation().InOpenR(point) || !favourites)
        return kUlvraNoError;
    const long n = long(dot->UserData(0));
    CAppl* appl = CAppl::Appl();
    if (appl && appl->OptionDown()) {
        // Only the dot is emptied: the next plain press stores over the file.
        ShowDot(dot, CFiveFavs::kEmptyImage);
        if (favourites->current == n)
            favourites->current = -1;
        return kUlvraNoError;
    }
    if (favourites->current == n)
        return kUlvraNoError;
    // The old highlight goes before the new favourite is tried. If that then fails, no dot is left
    // highlighted and current is -1.
    if (CImElement* was = favourites->Dot(favourites->current))
        ShowDot(was, CFiveFavs::kStoredImage);
    // The look must be read before ShowDot changes it below, since it decides between storing and
    // merging.
    if (DotIndex(dot) == CFiveFavs::kEmptyImage) {
        // A favourite that could not be stored leaves its dot empty.
        if (long err = StoreFavourite(n)) {
            favourites->current = -1;
            ShowDot(dot, CFiveFavs::kEmptyImage);
            return err;
        }
    } else {
        CPointerBusy busy;
        CFileSp file;
        long err = FavouriteSpec(n, file);
        if (!err)
            err = MergeTemplate(file, 1);
        if (err) {
            favourites->current = -1;
            return Told(kUseText, err);
        }
    }
    ShowDot(dot, CFiveFavs::kHighlightedImage);
    favourites->current = n;
    return kUlvraNoError;
}

// Writes the dialog's page as favourite n in four steps: make an empty archive, copy background,
// picture and visible texts into a second page, save that page, then move the file over the old
// favourite. A failure before the move leaves the old favourite as it was.
long CTextFxDlg::StoreFavourite(long n)
{
    if (!page)
        return Finish(kUlvraErrInvalidParameter);
    if (favourites)
        favourites->Highlight(n);
    CFileSp target;
    if (long err = FavouriteSpec(n, target))
        return Told(kStoreText, Finish(err));
    // The page goes to a new file beside the favourite, which takes the old
    // favourite's place only once it is whole.
    CFileSp folder;
    CFileSp written;
    // The temporary file is made in the favourite's own folder, so the final move stays on one
    // volume. MoveFileExA without the copy flag cannot cross volumes.
    long made = CFile::FolderOf(target, folder);
    if (!made)
        made = CFile::MakeTemporarySpecSimilarTo(folder, written);
    if (made)
        return Told(kStoreText, Finish(made));
    // Common exit once the temporary file has a name: it removes what was written and tells the
    // user. An error of 0 is turned into a generic one, so that a failed store can never be
    // returned as success.
    auto fail = [&](long err) {
        CFile scrap(written);
        if (scrap.Exists() == kUlvraNoError)
            scrap.Delete();
        return Told(kStoreText, Finish(err ? err : long(kUlvraErrGeneric)));
    };
    {
        // The inner scope destroys the archive object before the page below is given the same file
        // to save to.
        std::unique_ptr<CImArchive> archive(new CImArchive(written, true, kShowPageCreator, kShowPageType));
        if (!archive || !archive->IsValid())
            return fail(kUlvraErrGeneric);
    }
    std::unique_ptr<CLayoutPage> copy(new CLayoutPage(page->BackgroundColour(), page->Width(), page->Height()));
    if (!copy || !copy->IsValid())
        return fail(kUlvraErrOutOfMemory);
    copy->SetArchiveSpec(written);
    // Only the first source that applies is used: a picture waiting to be stored, then a linked
    // picture, then one already in the page's file. A page with none of them keeps just its
    // background colour.
    if (page->PictureToStore()) {
        if (long err = copy->SetPictureToStore(page->PictureToStore()))
            return fail(err);
    } else if (page->PictureLink()) {
        copy->SetPictureLink(page->PictureLink());
        // The picture as the page shows it, turned.
        copy->orientation = page->orientation;
    } else if (page->PictureIndex() >= 1) {
        if (long err = copy->CopyPicture(*page))
            return fail(err);
    }
    copy->SetColour(page->BackgroundColour());
    for (unsigned long i = 0; i < page->ElementCount(); ++i) {
        auto* text = dynamic_cast<CTxElem*>(page->Element(i));
        // A text hidden on the canvas (deleted, or replaced by a merge) is
        // not part of the page the user sees.
        const CElement* shown = ElementOf(text);
        if (!text || (shown && !shown->Shown()))
            continue;
        CTxElem* made = nullptr;
        if (CopyTextElem(&made, text) || !made)
            continue;
        // The copy is owned here until the page accepts it. If AddElement refuses, the holder
        // deletes it and the loop goes on with the next text.
        std::unique_ptr<CTxElem> held(made);
        if (copy->AddElement(held.get()) == kUlvraNoError)
            held.release();
    }
    if (long err = copy->Save())
        return fail(err);
    // The page object goes before the move, because Windows can refuse to replace or rename a file
    // that is still open.
    copy.reset();
    if (!MoveFileExA(written.Path(), target.Path(), MOVEFILE_REPLACE_EXISTING))
        return fail(kUlvraErrIO);
    return kUlvraNoError;
}

// Works on the slide and its file alone, with no dialog needed. A movie slide is refused, a Show
// Page slide has the favourite merged into its own file, and any other slide gets a fresh copy of
// the favourite with its picture placed inside.
long CTextFxDlg::ApplyFavourite(CSeqElement* slide, long n)
{
    CPointerBusy busy;
    if (!slide)
        return kUlvraErrInvalidParameter;
    CFileSp favourite;
    if (long err = FavouriteSpec(n, favourite))
        return err;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (slide->IsBlank() && show)
        show->InsertSlide(nullptr, -1);
    CImLink* link = slide->ImLink();
    if (link && IsMovieLink(link))
        return Told(kMovieText, kUlvraErrUnexpectedType);
    if (link && IsShowPageLink(link)) {
        // It tells its own failures.
        MergePageFile(favourite, slide);
    } else {
        // The slide is linked to a copy of its own, so later changes to the slide do not reach the
        // favourite file.
        CFileSp copy;
        if (long err = CFile::MakeTemporarySpec(copy))
            return err;
        SetShpExtension(copy);
        KeepAsTemporary(copy);
        if (long err = CopyFileData(copy, favourite))
            return err;
        CImLink* fresh = nullptr;
        if (long err = CImLink::Acquire(fresh, copy))
            return err;
        // Until the link manager has accepted the link it belongs to this function, which is why
        // it is deleted on failure, also when there is no manager at all.
        if (long err = GetImLinkMgr() ? GetImLinkMgr()->AddLink(fresh) : kUlvraErrOutOfMemory) {
            delete fresh;
            return err;
        }
        slide->SetUseCopy(false);
        if (slide->PictureLink()) {
            AddSlidePictureToPageFile(copy, slide);
            // The page holds the turned picture now.
            slide->orientation = C22Matrix();
        }
        link = fresh;
    }
    slide->ClearPicture();
    CImage* thumbnail = nullptr;
    // The thumbnail is loaded anew even when the slide keeps its old link, since the merge has
    // changed the file behind that link.
    LoadLinkThumbnail(thumbnail, link);
    std::unique_ptr<CImage> keep(thumbnail);
    slide->SetPicture(link, thumbnail);
    RedrawInBothStrips(slide);
    return kUlvraNoError;
}

// Puts the texts, colour and picture of the source page into the slide's page file. The source is
// opened for reading only; the slide's file is the one saved.
long MergePageFile(const CFileSp& source, CSeqElement* slide)
{
    CImLink* link = slide ? slide->ImLink() : nullptr;
    if (!link)
        return kUlvraErrInvalidParameter;
    std::unique_ptr<CLayoutPage> from = ReferencePage();
    std::unique_ptr<CLayoutPage> into = ReferencePage();
    if (!from || !into)
        return kUlvraErrOutOfMemory;
    if (long err = from->LoadFromFile(source, CFile::kRead, "", kPageSpeed, true, false))
        return err;
    if (long err = into->LoadFromFile(link->FileSpec(), CFile::kReadWrite, "", kPageSpeed, true, false))
        return err;
    // A source without texts leaves the slide's own texts in place. Otherwise the slide's texts
    // are replaced, not added to.
    if (from->ElementCount() > 0) {
        into->DeleteAllElements();
        for (unsigned long i = 0; i < from->ElementCount(); ++i)
            if (into->AddElement(from->Element(i)) != kUlvraNoError)
                delete from->Element(i);
        // The elements now belong to the target page, or were deleted above when it refused them.
        // The source page must let go of them, or they would be deleted twice.
        from->ReleaseAllElements();
    }
    into->SetColour(from->BackgroundColour());
    // The background colour is always taken over, but a picture only when the source has one;
    // otherwise the slide's page keeps its own picture.
    if (from->PictureIndex() >= 1)
        if (long err = into->CopyPicture(*from))
            return err;
    if (long err = into->Save())
        return Told(kMergeText, err);
    return kUlvraNoError;
}

// ApplyFavourite calls this on the slide's fresh copy of the favourite, before the slide's old
// picture is cleared, because the picture is read through the slide's link.
long AddSlidePictureToPageFile(const CFileSp& pageFile, CSeqElement* slide)
{
    CImLink* picture = slide ? slide->PictureLink() : nullptr;
    if (!picture)
        return kUlvraErrInvalidParameter;
    std::unique_ptr<CLayoutPage> page = ReferencePage();
    if (!page)
        return kUlvraErrOutOfMemory;
    if (long err = page->LoadFromFile(pageFile, CFile::kReadWrite, "", kPageSpeed, true, false))
        return err;
    // A favourite with a picture of its own keeps it.
    if (page->PictureIndex() < 1) {
        CImage* loaded = nullptr;
        if (long err = LoadLinkImage(loaded, picture))
            return err;
        std::unique_ptr<CImage> full(loaded);
        // The picture is resampled to the reference page size before the page takes it, so the
        // page does not hold the full-size image.
        std::unique_ptr<CImage> fitted(NewProgramImage(CLayoutPage::kReferenceWidth, CLayoutPage::kReferenceHeight));
        if (!full || !fitted)
            return kUlvraErrOutOfMemory;
        const CImVector black(0u);
        if (long err = ResampleToFit(fitted.get(), full.get(), 1, &black, CImage::kBilinear))
            return err;
        // From here the page owns the fitted image. The link and the slide's turn are stored with
        // it.
        page->AdoptBackground(fitted.release());
        page->SetPictureLink(picture);
        page->orientation = slide->orientation;
    }
    if (long err = page->Save())
        return Told(kPictureText, err);
    return kUlvraNoError;
}
