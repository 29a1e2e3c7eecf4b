/*
 * Runs the small filmstrip, which is also the show document: its file, its slides, the current
 * position and the cells on screen. The position is not stored but worked out by CurrentIndex from
 * windowStart and the indicator's place in pixels, so whatever scrolls the strip, moves the
 * indicator or changes the pitch also changes the current slide. CreateNanoFilmstrip makes the
 * document, then calls Setup to bind the elements and BuildCells to size them, in that order;
 * DestroyNanoFilmstrip takes it all down, also after a failed start. The element procs reach the
 * strip through the global gShow. UpdateThumbnails rebuilds the cells whenever the number of
 * slides may call for another pitch, and SyncFilmstrip keeps the big strip showing the current
 * slide.
 */
#include "document/CNanoFilmstrip.h"

#include "document/FilmstripProcs.h"

#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "shell/AppString.h"
#include "shell/CGetPutFile.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"
#include "shell/OpenDialogState.h"

#include <links/CImLink.h>
#include <services/COmbrix_Utilities_File.h>

#include <elements/CElement.h>
#include <elements/CElScreen.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CPlatformData.h>
#include <foundation/CSpoolGrid.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>
#include <foundation/CFile.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

constexpr unsigned long kSequenceStep = 8;
constexpr long kDefaultShowText = 28;
constexpr long kDefaultFolderText = 30;
constexpr long kPagePrefixText = 126;
constexpr long kDeleteUndoType = 0;
constexpr long kSequenceUndoType = 29;
// The type of a record that only dropped the one before.
constexpr long kDroppedUndoType = 24;

// Set by CreateShowDocument, not by the constructor. The element procs do nothing while it is null
// or invalid.
CNanoFilmstrip* gShow = nullptr;
CMissingMediaFinder* gFinder = nullptr;
// Both specs are filled by ResetShowFile and handed out by reference through OpenShowSpec and
// SaveShowSpec, so callers can change them in place.
CFileSp gOpenShowSpec;
CFileSp gSaveShowSpec;

// Null without an application; callers then skip the undo record and go on with the change.
CUndoData* UndoRecord()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? &appl->UndoData() : nullptr;
}

CSequence* NewSequence()
{
    auto* table = new CSequence(CDynParms(kSequenceStep, kSequenceStep, 1.0f), CMemPool::Objects());
    if (table && !table->IsValid()) {
        delete table;
        return nullptr;
    }
    return table;
}

// The text's path in the folder given, else in the person's home; the
// program's folder only when the home cannot be told (a person's shows do
// not belong beside the program).
void ResolveText(CFileSp& out, long text, const char* lastFolder)
{
    const char* value = AppString(text);
    const std::string path = value ? value : "";
    // An absolute path is used as it stands, whatever folder was given.
    if (!path.empty() && path[0] == '/') {
        out.Set(path.c_str());
        return;
    }
    std::string folder = lastFolder ? lastFolder : "";
    if (folder.empty())
        folder = CGetPutFile::HomeFolder();
    if (!folder.empty()) {
        // The root folder is replaced by an empty string, so that "/" and "a.shw" give "/a.shw"
        // and not "//a.shw".
        const std::string full = (folder == "/" ? std::string() : folder) + "/" + path;
        if (out.Set(full.c_str()) == 0)
            return;
    }
    // Reached when no folder is known or Set refused the joined path. When the application cannot
    // resolve the text either, the bare text becomes the path.
    CAppl* appl = CAppl::Appl();
    if (!appl || appl->ResolveApplRelative(path.c_str(), out) != 0)
        out.Set(path.c_str());
}

}  // namespace

// ---- construction -----------------------------------------------------------------

CNanoFilmstrip::CNanoFilmstrip(CElement* container, CElement* root, CSequence* slides, CSequence* copy)
    : CFilmstrip(container, root, slides, copy), soundFolders(CDynParms(0, 32, 1.0f), CMemPool::Objects())
{
}

// Clears the global only when it names this strip, so deleting another strip leaves the live show
// in place.
CNanoFilmstrip::~CNanoFilmstrip()
{
    if (gShow == this)
        gShow = nullptr;
}

// ---- the document -------------------------------------------------------------------

long CNanoFilmstrip::SetShowFile(const CFileSp& spec, bool create, const char* creator, const char* type)
{
    CloseSavedFile();
    // Kept before the open is tried: after an error showFile already names the new file, while
    // untitled still has its earlier value.
    showFile = spec;
    const long err = create ? OpenSavedFile(spec, creator, type) : OpenSavedFileReadOnly(spec);
    if (err)
        return err;
    CFileSp folder;
    GetFolderSpec(folder, spec);
    COmbrix_Utilities_File::AddFolderToListOfFavoriteFolders(folder);
    untitled = 0;
    return 0;
}

void CNanoFilmstrip::ResetShowFile()
{
    CloseSavedFile();
    // Where the person last saved or opened, each kind first.
    const char* saved = CGetPutFile::LastSaveFolder();
    const char* opened = CGetPutFile::LastOpenFolder();
    // With both folders empty, ResolveText goes on to the home folder.
    ResolveText(showFile, kDefaultShowText, *saved ? saved : opened);
    gSaveShowSpec = showFile;
    ResolveText(gOpenShowSpec, kDefaultFolderText, *opened ? opened : saved);
    untitled = 1;
}

// The temporary spec supplies the folder and only its name is replaced. The counter goes up on
// each call, even when SetFileName then fails: with the prefix "Page" and the counter at 3 the
// names are "Page3.shp", then "Page4.shp".
long CNanoFilmstrip::MakePageFileSpec(CFileSp& out)
{
    if (long err = CFile::MakeTemporarySpec(out))
        return err;
    const long n = nextPageNumber++;
    const char* prefix = AppString(kPagePrefixText);
    const std::string name = std::string(prefix ? prefix : "") + std::to_string(n) + ".shp";
    return SetFileName(out, name.c_str());
}

void CNanoFilmstrip::ClearSequence()
{
    // The undo record goes first, so that no undo of an earlier order is left once the slides have
    // been replaced.
    if (CUndoData* record = UndoRecord())
        DropUndoAction(*record, kDroppedUndoType);
    ResetToBlankSlides();
    MoveIndicator(0);
    UpdateThumbnails(0);
}

// Takes the selected and current slides out of the sequence without deleting them. Each is marked
// undoHeld and stays reachable through the order saved for undo; DestroyNanoFilmstrip deletes the
// held slides that are not in the sequence at the end.
long CNanoFilmstrip::DeleteSelectedSlides()
{
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kDeleteUndoType, &ReorderUndoProc, &ReorderUndoFreeProc,
                         reinterpret_cast<intptr_t>(this));
    // Must come before the first removal: the order saved here is the one an undo returns to.
    SaveOrderForUndo();
    // Runs from the end, so that a removal does not shift the slides still to be visited: with
    // slides 2 and 4 selected, 4 goes first and 2 keeps its index.
    if (sequence)
        for (unsigned long i = sequence->Count(); i-- > 0;) {
            CSeqElement* slide = (*sequence)[i];
            if (!slide || (slide->state != CSeqElement::kSelected && slide->state != CSeqElement::kCurrent))
                continue;
            slide->undoHeld = 1;
            // Made plain before it leaves, so that a slide brought back by an undo is not
            // selected.
            slide->state = CSeqElement::kPlain;
            sequence->RemoveItems(i, 1);
        }
    UpdateThumbnails(0);
    refreshPending = true;
    // Checked only after UpdateThumbnails, which may have changed the pitch and with it what
    // CurrentIndex gives. The window and the indicator are then pulled back to the last slide, or
    // to 0 when there is none.
    const long last = LastSlideIndex();
    if (last < 0) {
        windowStart = 0;
        MoveIndicator(0);
    } else {
        if (windowStart > last)
            windowStart = last;
        if (CurrentIndex() > last)
            MoveIndicator(last);
    }
    SyncFilmstrip();
    return 0;
}

// Inserts an empty slide at the current place and copies the source's link, thumbnail, sound,
// transition and speed into it. Both slides then point at the same link, which the link table
// owns. A source without a link pastes nothing and still gives 0.
long CNanoFilmstrip::PasteSlide(CSeqElement* source)
{
    if (!source || !source->ImLink())
        return 0;
    modified = true;
    const long at = CurrentIndex();
    if (long err = InsertSlide(nullptr, at))
        return err;
    // InsertSlide does not tell where the slide went, so its index is worked out from the count
    // after the insertion, in the same way as in InsertLayoutPage.
    const bool appended = at < 0 || static_cast<unsigned long>(at) >= sequence->Count();
    const unsigned long index = appended ? sequence->Count() - 1 : static_cast<unsigned long>(at);
    CSeqElement* slide = (*sequence)[index];
    // Only an empty slide is filled; one that already has a picture is left alone.
    if (slide && !slide->ImLink()) {
        slide->ClearPicture();
        slide->SetPicture(source->ImLink(), source->Thumbnail());
        slide->SetSoundFx(source->SoundFx());
        slide->SetTransitionName(source->TransitionName());
        slide->speed = source->speed;
    }
    refreshPending = true;
    UpdateCounters();
    ScrollChanged();
    if (CFilmstrip* big = GetFilmstrip())
        big->RenumberCells();
    // One place past the last slide is allowed, so that the next paste lands after this one.
    StepCurrent(true, true);
    return 0;
}

// Writes a blank page of the colour to a file, makes a link for it and puts it on a new slide. The
// file and the link come before the slide, so an error in either leaves the sequence as it was.
long CNanoFilmstrip::InsertLayoutPage(const CImVector& colour, long index)
{
    auto write = FilmstripPlaybackServices().writeBlankPage;
    CImLinkMgr* links = GetImLinkMgr();
    if (!write || !links)
        return kUlvraErrOutOfMemory;
    CFileSp page;
    if (long err = write(colour, page))
        return err;
    CImLink* link = nullptr;
    if (CImLink::Acquire(link, page) != 0 || !link)
        return kUlvraErrOutOfMemory;
    if (long err = links->AddLink(link)) {
        delete link;
        return err;
    }
    // The table owns the link by now, so an error here must not delete it; it stays in the table
    // unused.
    if (long err = InsertSlide(nullptr, index))
        return err;
    // An index below 0 or past the end means the slide was appended. With three slides before the
    // call the count is now 4: index 7, like -1, gives slide 3, and index 1 gives slide 1.
    const bool appended = index < 0 || static_cast<unsigned long>(index) >= sequence->Count();
    const unsigned long at = appended ? sequence->Count() - 1 : static_cast<unsigned long>(index);
    if (CSeqElement* slide = (*sequence)[at]; slide && !slide->ImLink())
        slide->SetPicture(link, nullptr);
    StepCurrent(true, true);
    refreshPending = true;
    UpdateCounters();
    ScrollChanged();
    if (CFilmstrip* big = GetFilmstrip()) {
        big->RenumberCells();
        big->Invalidate();
    }
    UpdateThumbnails(0);
    Invalidate();
    return 0;
}

// ---- missing media ---------------------------------------------------------------------

long CNanoFilmstrip::FindMissingMedia() { return gFinder ? gFinder->FindMissingMedia(*this) : 0L; }

// Without an installed finder a sound counts as not found, while FindMissingMedia above gives 0.
long CNanoFilmstrip::LocateSoundFile(CFileSp& spec, bool prompt)
{
    return gFinder ? gFinder->LocateSoundFile(*this, spec, prompt) : long(kUlvraErrFileNotFound);
}

// Only the pointer is kept and nothing here deletes it, so the finder must live until it is
// replaced or set to null.
void SetMissingMediaFinder(CMissingMediaFinder* finder) { gFinder = finder; }

CMissingMediaFinder* GetMissingMediaFinder() { return gFinder; }

// ---- the current slide -------------------------------------------------------------------

long CNanoFilmstrip::CurrentIndex() const
{
    const long count = sequence ? long(sequence->Count()) : 0;
    // The indicator's distance from its home, in whole pitches, is added to the window's first
    // slide. MoveIndicator places it 2 pixels into a pitch and the division drops them: with
    // windowStart 4, pitch 50 and a distance of 102, 102 / 50 = 2 gives slide 6.
    long index = windowStart;
    if (indicator && pitch > 0)
        index += (indicator->Location().left - long(indicator->UserData(0))) / pitch;
    // An empty sequence gives 0 as well, so a result of 0 does not prove that a slide exists;
    // CurrentSlide tests the count first.
    return std::max(0L, std::min(index, count - 1));
}

CSeqElement* CNanoFilmstrip::CurrentSlide() const
{
    if (!sequence || sequence->Count() == 0)
        return nullptr;
    return (*sequence)[static_cast<unsigned long>(CurrentIndex())];
}

// Makes slide i the current one and scrolls first when it lies outside the window. A negative i is
// ignored; there is no upper limit here, so callers keep i within the sequence.
void CNanoFilmstrip::MoveIndicator(long i)
{
    if (i < 0)
        return;
    // A strip without cells shows its window's first slide alone.
    const long shown = std::max(1L, long(CellCount()));
    // Scrolls just far enough: with windowStart 0 and 10 cells, slide 12 asks for 12 - 10 + 1 = 3,
    // which puts it in the last cell. The new windowStart is then used for the indicator's place
    // below.
    if (i < windowStart)
        ScrollTo(i);
    else if (i >= windowStart + shown)
        ScrollTo(i - shown + 1);
    if (!indicator)
        return;
    const CiRect at = indicator->Location();
    const long left = long(indicator->UserData(0)) + (i - windowStart) * pitch + 2;
    indicator->SetLocation(CiRect(at.top, left, at.bottom, left + at.Width()), 1);
}

// Goes one slide forward or back. At the edge of the window the strip moves under the indicator
// instead, and only when the pitch is the smallest one; at a larger pitch the step does nothing
// there.
void CNanoFilmstrip::StepCurrent(bool forward, bool pastEnd)
{
    const long current = CurrentIndex();
    const long cells = long(CellCount());
    if (forward) {
        const long count = sequence ? long(sequence->Count()) : 0;
        // With the last slide at 4 and 20 places in the sequence the limit is 5 with pastEnd and 4
        // without. The count keeps it inside the sequence.
        const long limit = std::min(LastSlideIndex() + (pastEnd ? 1 : 0), count - 1);
        long next = current + 1;
        if (limit >= 0)
            next = std::min(next, limit);
        // The last cell is kept free while stepping: with 10 cells from slide 0, a step to 8 moves
        // the indicator and a step to 9 scrolls.
        if (!indicator || next <= windowStart + cells - 2)
            MoveIndicator(next);
        else if (pitch == kSmallestPitch)
            ScrollRight(1);
        return;
    }
    // Without an indicator a step back from slide 0 passes -1, which MoveIndicator ignores.
    if (!indicator || current - 1 >= windowStart)
        MoveIndicator(current - 1);
    else if (pitch == kSmallestPitch)
        ScrollLeft(1);
}

void CNanoFilmstrip::GoToFirst()
{
    ScrollLeft(CurrentIndex());
    MoveIndicator(0);
    if (GetFilmstrip())
        SyncFilmstrip();
}

// Scrolls the big strip only when the current slide is outside its window. Callers run it after
// the indicator has been moved, since it reads CurrentIndex.
void CNanoFilmstrip::SyncFilmstrip()
{
    CFilmstrip* big = GetFilmstrip();
    if (!big || big == this || !big->IsValid())
        return;
    const long d = CurrentIndex();
    const long bws = big->WindowStart();
    const long bc = long(big->CellCount());
    // A slide just outside the window moves the big strip by one, a farther one is centred. With
    // the window at 10 and 6 cells, slide 9 gives 9, slide 16 gives 11 and slide 30 gives 30 - 3 =
    // 27.
    long target = bws == d + 1 ? bws - 1 : d == bws + bc ? bws + 1 : d - bc / 2;
    // Leaves room for one place after the last slide: with the last slide at 20 and 6 cells the
    // highest start is 16, which shows 16 to 21.
    target = std::max(0L, std::min(target, std::max(LastSlideIndex() + 2 - bc, 0L)));
    if (d < bws || d - bws >= bc)
        big->ScrollTo(target);
}

// ---- the one show ---------------------------------------------------------------------------

CNanoFilmstrip* GetNanoFilmstrip() { return gShow; }

// Compares pointers and does not look into the slide, so a pointer kept from earlier can be tested
// before it is used.
bool SlideInShow(const CSeqElement* slide)
{
    const CSequence* sequence = gShow ? gShow->Sequence() : nullptr;
    if (!sequence || !slide)
        return false;
    for (unsigned long i = 0; i < sequence->Count(); ++i)
        if ((*sequence)[i] == slide)
            return true;
    return false;
}

// Makes the document alone, without binding elements or building cells; CreateNanoFilmstrip adds
// those. A second show is refused while one exists.
long CreateShowDocument(CElement* container, CElement* root)
{
    if (gShow)
        return kUlvraErrUnexpectedStatus;
    CSequence* sequence = NewSequence();
    CSequence* undoCopy = NewSequence();
    if (!sequence || !undoCopy) {
        delete sequence;
        delete undoCopy;
        return kUlvraErrOutOfMemory;
    }
    auto* show = new CNanoFilmstrip(container, root, sequence, undoCopy);
    // The two tables are deleted separately from the strip, here as in DestroyNanoFilmstrip.
    if (!show || !show->IsValid()) {
        delete show;
        delete sequence;
        delete undoCopy;
        return kUlvraErrOutOfMemory;
    }
    // Set before the blank slides go in, because DestroyNanoFilmstrip, which cleans up after a
    // failure, works on the global.
    gShow = show;
    if (long err = show->InsertBlankSlides(CNanoFilmstrip::kInitialSlides)) {
        DestroyNanoFilmstrip();
        return err;
    }
    return 0;
}

long CreateNanoFilmstrip(CElement* root)
{
    if (gShow)
        return kUlvraErrUnexpectedStatus;
    // The lookups come before the document is made, so a missing element leaves nothing to undo.
    // After CreateShowDocument has succeeded, each failure goes through DestroyNanoFilmstrip.
    CElement* container = nullptr;
    if (long err = FindElementByPath(root, "filmstrips|nano filmstrip container", &container))
        return err;
    CElement* strips = nullptr;
    if (long err = FindElementByPath(root, "filmstrips", &strips))
        return err;
    CElement* base = nullptr;
    CResourceEnv* env = nullptr;
    long err = FindElementByPath(container, "nano left base", &base);
    if (!err)
        err = base->LastSetupResEnv(env);
    if (!err)
        err = CreateShowDocument(container, root);
    if (err)
        return err;
    // Kept before Setup runs, so that DestroyNanoFilmstrip can remove the strip's elements even
    // when Setup fails.
    gShow->SetStripsElement(strips);
    // The strip on screen: its elements, the indicator's home and the cells.
    if ((err = gShow->Setup(root)) || (err = gShow->BuildCells())) {
        DestroyNanoFilmstrip();
        return err;
    }
    if ((err = LoadSlideCellImages(env))) {
        DestroyNanoFilmstrip();
        return err;
    }
    gShow->HideAnimated(true, false);
    return 0;
}

// Takes the show down in an order that matters: the undo record, the slides, the tables, the
// elements, then the strip. It does nothing without a show, so it can be called twice.
void DestroyNanoFilmstrip()
{
    CNanoFilmstrip* show = gShow;
    if (!show)
        return;
    // The record holds this strip's address, so it is dropped while the strip and its slides still
    // exist.
    DropStripUndo(show);
    CSequence* sequence = show->Sequence();
    CSequence* undoCopy = show->UndoCopy();
    // A slide may stand in both tables, or in one table twice. The two sets see to it that each is
    // deleted once.
    std::unordered_set<CSeqElement*> inSequence;
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i)
            inSequence.insert((*sequence)[i]);
    if (undoCopy) {
        std::unordered_set<CSeqElement*> gone;
        // Reads undoHeld through the saved pointers, so this pass must run before the sequence's
        // slides are deleted. A slide that is also in the sequence is left to the loop below.
        for (unsigned long i = 0; i < undoCopy->Count(); ++i) {
            CSeqElement* slide = (*undoCopy)[i];
            if (slide && slide->undoHeld && !inSequence.count(slide) && gone.insert(slide).second)
                CFilmstrip::DeleteSlide(slide);
        }
    }
    delete undoCopy;
    for (CSeqElement* slide : inSequence)
        CFilmstrip::DeleteSlide(slide);
    delete sequence;
    if (CElement* strips = show->StripsElement())
        if (CElement* parent = strips->Parent())
            parent->DestroyDescendent(strips, 1, 0);
    gShow = nullptr;
    delete show;
    // Last, when the elements and the strip that used the cell images are gone.
    FreeSlideCellImages();
}

// To be called before the sequence is changed, since the order saved here is what an undo
// restores. The order is saved even when there is no undo record.
void RecordSequenceUndo(CFilmstrip* strip)
{
    if (!strip)
        return;
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kSequenceUndoType, &ReorderUndoProc, &ReorderUndoFreeProc,
                         reinterpret_cast<intptr_t>(strip));
    strip->SaveOrderForUndo();
}

CFileSp& OpenShowSpec() { return gOpenShowSpec; }

CFileSp& SaveShowSpec() { return gSaveShowSpec; }

// ---- moving through the show ------------------------------------------------------------------

CSeqElement* CNanoFilmstrip::PreviousSlide() const
{
    const long i = CurrentIndex();
    if (!sequence || i <= 0)
        return nullptr;
    return (*sequence)[static_cast<unsigned long>(i - 1)];
}

CSeqElement* CNanoFilmstrip::NextSlide() const
{
    const long i = CurrentIndex();
    if (!sequence || i + 1 >= long(sequence->Count()))
        return nullptr;
    return (*sequence)[static_cast<unsigned long>(i + 1)];
}

long CNanoFilmstrip::CountPicturesBefore() const
{
    // The current slide is not counted: with pictures at 0, 2 and 3 and the current slide at 3,
    // the result is 2.
    long n = 0;
    const long current = CurrentIndex();
    for (long i = 0; sequence && i < current && i < long(sequence->Count()); ++i)
        if (CSeqElement* slide = (*sequence)[static_cast<unsigned long>(i)]; slide && slide->ImLink())
            ++n;
    return n;
}

// Moves the indicator to slide i when the window shows it. Otherwise the strip scrolls by one and
// the call returns, so a far slide takes several calls.
void CNanoFilmstrip::GoToSlide(long i)
{
    const long current = CurrentIndex();
    const long count = sequence ? long(sequence->Count()) : 0;
    const long shown = long(CellCount());
    if (i <= current) {
        i = std::max(i, 0L);
        if (i < windowStart) {
            ScrollLeft(1);
            return;
        }
    } else {
        i = std::min(i, count - 1);
        // The last cell is kept free, as in StepCurrent: with 10 cells from slide 0, slide 8 takes
        // the indicator and slide 9 scrolls the strip.
        if (i > windowStart + shown - 2) {
            ScrollRight(1);
            return;
        }
    }
    MoveIndicator(i);
}

void CNanoFilmstrip::GoToLast()
{
    const long count = sequence ? long(sequence->Count()) : 0;
    const long n = std::min(count - 1, LastSlideIndex());
    // The slide in the last cell but one. When the last slide lies beyond it, the indicator goes
    // there and the strip scrolls by the rest: with 10 cells from slide 0 and the last slide at
    // 20, the indicator goes to 8 and a scroll by 12 brings slide 20 under it.
    const long c = windowStart + long(CellCount()) - 2;
    if (n > 0) {
        if (n <= c) {
            MoveIndicator(n);
        } else {
            MoveIndicator(c);
            ScrollRight(n - c);
        }
        SyncFilmstrip();
    }
}

// ---- the strip on screen -------------------------------------------------------------------------

namespace {

constexpr unsigned long kFirstStepDelay = 80;
constexpr long kDropBand = 10000;
constexpr long kStripMark = 1;
constexpr long kKeyBackspace = 8;
constexpr long kKeyDelete = 0x2E;

// Static, so that it still exists when the posted DeleteSelectedDeferred runs; that function reads
// nothing from it.
CCFEntryParms gDeleteParms;

// Each proc asks here first, because elements can call while there is no valid strip.
CNanoFilmstrip* LiveShow() { return gShow && gShow->IsValid() ? gShow : nullptr; }
// The same strip as its base type, in the form the shared CFilmstripProcs template takes.
CFilmstrip* LiveStrip() { return LiveShow(); }
using Procs = CFilmstripProcs<&LiveStrip>;

long ArrowButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CNanoFilmstrip* show = LiveShow();
    if (!show)
        return 0;
    if (hit)
        *hit = element;
    // One proc serves both arrows: an element that is not the right arrow scrolls left.
    return element == show->RightArrow() ? show->HoldScrollRight() : show->HoldScrollLeft();
}

long ArrowPointerProc(CElement* element, const C2iVector& point)
{
    if (LiveShow())
        SetArrowOpacity(dynamic_cast<CImElement*>(element), point, element->Visible());
    return 0;
}

long StripKeyProc(CElement*, CElement** hit, CReceiverData* data)
{
    CNanoFilmstrip* show = LiveShow();
    return show ? show->OnStripKey(hit, data) : 0L;
}

long IndicatorButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CNanoFilmstrip* show = LiveShow();
    if (!show)
        return 0;
    if (hit)
        *hit = element;
    return show->DragIndicator();
}

// Runs from the application's queue after OnStripKey has returned, so it looks the show up again
// instead of relying on a pointer from then.
long DeleteSelectedDeferred(CCFEntryParms&)
{
    CNanoFilmstrip* show = LiveShow();
    if (!show)
        return 0;
    show->DeleteSelectedSlides();
    // The indicator is pulled back when it stands past the big strip's last slide. Without a
    // separate big strip, the check in DeleteSelectedSlides is the only one.
    CFilmstrip* big = GetFilmstrip();
    if (big && big != show && show->CurrentIndex() > big->LastSlideIndex())
        show->MoveIndicator(big->LastSlideIndex());
    if (big && big != show)
        big->UpdateCounters();
    show->ScrollChanged();
    show->modified = true;
    if (big && big != show && big->IsValid())
        big->Invalidate();
    show->Invalidate();
    return 0;
}

// The comparisons are strict: rectangles that only share an edge, such as 0 to 10 and 10 to 20, do
// not overlap.
bool Overlap(const CiRect& a, const CiRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A left or right edge of an element in another's coordinates.
long EdgeIn(const CElement* e, bool right, const CElement* in)
{
    // Without a target element the answer is in the parent's coordinates.
    const C2iVector p(right ? e->Location().Width() : 0, 0);
    return in ? e->Translate(p, in).x : e->LocalToParent(p).x;
}

}  // namespace

long CNanoFilmstrip::Setup(CElement* root)
{
    if (!root)
        return kUlvraErrInvalidParameter;
    // Found first, kept only when every one is there.
    CElement *foundStrips = nullptr, *foundContainer = nullptr, *foundIndicator = nullptr;
    CElement *foundLeftBase = nullptr, *foundCenterBase = nullptr, *foundRightBase = nullptr;
    CElement *foundGlue = nullptr, *foundThumb = nullptr;
    CImElement* foundDrag = nullptr;
    CImElement *foundLeftFrame = nullptr, *foundRightFrame = nullptr, *foundLeftArrow = nullptr,
               *foundRightArrow = nullptr;
    // The error is carried through the chain: after the first failed lookup the others are
    // skipped, and the strip's own fields are still untouched when it returns.
    long err = FindElementOfType(root, "filmstrips", foundStrips);
    if (!err)
        err = FindElementOfType(foundStrips, "nano filmstrip container", foundContainer);
    const struct {
        const char* path;
        CElement** out;
    } parts[] = {
        {"nano left base", &foundLeftBase}, {"nano center base", &foundCenterBase},
        {"nano right base", &foundRightBase}, {"nano glue", &foundGlue},
        {"indicator container", &foundIndicator},
    };
    for (const auto& part : parts)
        if (!err)
            err = FindElementOfType(foundContainer, part.path, *part.out);
    if (!err)
        err = FindElementOfType(foundContainer, "nano left frame", foundLeftFrame);
    if (!err)
        err = FindElementOfType(foundContainer, "nano right frame", foundRightFrame);
    if (!err)
        err = FindElementOfType(foundLeftFrame, "nano thumb container", foundThumb);
    if (!err)
        err = FindElementOfType(foundLeftBase, "nano left arrow", foundLeftArrow);
    if (!err)
        err = FindElementOfType(foundRightBase, "nano right arrow", foundRightArrow);
    if (!err)
        err = FindElementOfType(root, "drag element", foundDrag);
    if (err)
        return err;

    // The cells built so far go before the fields change, because ClearCells works on the old
    // ones. From here on nothing can fail.
    ClearCells();
    strips = foundStrips;
    container = foundContainer;
    indicator = foundIndicator;
    leftBase = foundLeftBase;
    centerBase = foundCenterBase;
    rightBase = foundRightBase;
    glue = foundGlue;
    leftThumb = foundThumb;
    dragElement = foundDrag;
    leftFrame = foundLeftFrame;
    rightFrame = foundRightFrame;
    leftArrow = foundLeftArrow;
    rightArrow = foundRightArrow;
    // The indicator's home is where the strip was made.
    if (indicator->UserData(0) == 0)
        indicator->SetUserData(0, indicator->Location().left);
    // The frame as the resources made it: every build resizes it to a cell.
    frameTop = leftFrame->Location().top;
    largestPitch = leftFrame->Location().Width();
    frameHeight = leftFrame->Location().Height();
    for (CImElement* arrow : {leftArrow, rightArrow}) {
        arrow->SetButtonProc(&ArrowButtonProc);
        arrow->SetPointerProc(&ArrowPointerProc);
    }
    container->SetKeyProc(&StripKeyProc);
    container->SetButtonProc(&Procs::ContainerPress);
    container->SetPointerProc(&Procs::ContainerPointer);
    container->SetCustomProc(&Procs::ContainerDrop);
    indicator->SetButtonProc(&IndicatorButtonProc);
    for (CElement* part : {container, static_cast<CElement*>(leftFrame), static_cast<CElement*>(rightFrame),
                           static_cast<CElement*>(leftArrow), static_cast<CElement*>(rightArrow), glue})
        part->SetMark(kStripMark);
    // The drop marker; ShowDropMarker shows it during a drag and HideDropMarkers hides it again.
    glue->Hide(0);
    return 0;
}

// Needs Setup first, which measures largestPitch and frameHeight. Widens the container for the
// desktop and builds the first cells.
long CNanoFilmstrip::BuildCells()
{
    if (!container || !leftFrame)
        return kUlvraErrNotFound;
    CElement* desk = container->Root();
    long width = 0;
    ComputeFilmstripCells(desk ? desk->Location().Width() : 0, nullptr, nullptr, nullptr, nullptr, &width);
    const CiRect at = container->Location();
    container->SetLocation(CiRect(at.top, at.left, at.bottom, at.left + width + 32), 0);
    smallestPitch = kSmallestPitch;
    // A starting value only: UpdateThumbnails takes it off the free space when it works out the
    // real pitch.
    pitch = largestPitch;
    cellHeight = frameHeight;
    return UpdateThumbnails(0);
}

CElement* CNanoFilmstrip::Cell(unsigned long i) const
{
    return cells && i < cells->Count() ? (*cells)[i] : nullptr;
}

CImage* CNanoFilmstrip::CellImage(unsigned long i) const
{
    return cellImages && i < cellImages->Count() ? (*cellImages)[i] : nullptr;
}

// The same sum as in MoveIndicator, and the two must stay equal. With home 100, pitch 50 and
// windowStart 4, slide 6 gives 100 + 2 * 50 + 2 = 202.
long CNanoFilmstrip::IndicatorLeft(long i) const
{
    return indicator ? long(indicator->UserData(0)) + (i - windowStart) * pitch + 2 : 0;
}

void CNanoFilmstrip::ClearCells()
{
    if (cells) {
        // Starts at 1 because cell 0 is leftFrame, an element of the resources that every build
        // uses again. Only the frames made by CreateCell are destroyed.
        for (unsigned long i = 1; i < cells->Count(); ++i)
            if (CElement* cell = (*cells)[i]; cell && cell->Parent())
                cell->Parent()->DestroyDescendent(cell, 1, 0);
        cells->RemoveAll();
    }
    if (cellImages) {
        for (unsigned long i = 0; i < cellImages->Count(); ++i)
            delete (*cellImages)[i];
        cellImages->RemoveAll();
    }
}

// The thumbnail is one pixel smaller than its cell in each direction, which is also the size of
// the cell images made in UpdateThumbnails; the two sizes must agree.
void CNanoFilmstrip::PlaceThumb(CElement* thumb) const
{
    thumb->SetLocation(CiRect(0, 0, cellHeight - 1, pitch - 1), 0);
    thumb->SetButtonProc(&Procs::ThumbPress);
    thumb->SetRenderProc(&Procs::ThumbRender);
    thumb->Show(0);
}

long CNanoFilmstrip::CreateCell(unsigned long i, long home, long indicatorWidth, long top)
{
    // Centres the cell on the place the indicator takes for it. With home 100, pitch 50 and an
    // indicator 60 wide, cell 2 starts at 100 + 100 + 30 - 25 + 2 = 207 and has its middle at 232,
    // as has the indicator, which runs from 202 to 262.
    const long left = long(i) * pitch + home + indicatorWidth / 2 - pitch / 2 + 2;
    auto* frame = new CImElement(CiRect(top, left, top + cellHeight, left + pitch), 1, 1, 0, "nano center frame");
    auto* thumb = new CElement(CiRect(), 1, 1, 0, "nano thumb container");
    if (!frame || !frame->IsValid() || !thumb || !thumb->IsValid()) {
        delete frame;
        delete thumb;
        return kUlvraErrOutOfMemory;
    }
    // Until this succeeds the frame and the thumbnail are separate and both must be deleted;
    // afterwards the thumbnail belongs to the frame and goes with it.
    if (frame->AddDescendent(thumb, 0) != 0) {
        delete frame;
        delete thumb;
        return kUlvraErrOutOfMemory;
    }
    // Slot 0 holds the cell's number and slot 2 its thumbnail element. UpdateThumbnails fills the
    // same slots of leftFrame, so that cell 0 can be treated like the others.
    frame->SetUserData(0, intptr_t(i));
    frame->SetUserData(2, reinterpret_cast<intptr_t>(thumb));
    PlaceThumb(thumb);
    frame->SetImOpacity(0.0f, 0);
    CElement* parent = leftFrame->Parent();
    if (!parent || parent->AddDescendent(frame, leftFrame->Priority()) != 0) {
        delete frame;
        return kUlvraErrOutOfMemory;
    }
    // The frame is in the element tree by now, so on failure it is removed through its parent and
    // not simply deleted.
    if (!cells->AddItems(&frame, 1)) {
        parent->DestroyDescendent(frame, 1, 0);
        return kUlvraErrOutOfMemory;
    }
    // leftFrame is cell 0 and is placed once, one pitch to the left of cell 1.
    if (i == 1)
        leftFrame->SetLocation(CiRect(top, left - pitch, top + cellHeight, left), 0);
    return 0;
}

// Rebuilds every cell and its image for the present number of slides, and chooses the pitch.
// Before Setup it does nothing and gives 0. An error may leave fewer cells or images than planned,
// which is why Cell and CellImage check their index. The argument is not read.
long CNanoFilmstrip::UpdateThumbnails(long)
{
    if (!leftFrame || !cells || !cellImages || !indicator)
        return 0;
    CPointerBusy busy;
    CElement* parent = container->Parent();
    const bool parentShown = parent && parent->Shown();
    // Hidden while the cells are replaced, and shown again below even after an error.
    if (parentShown)
        parent->Hide(0);
    ClearCells();

    CElement* cellParent = leftFrame->Parent();
    const long space = EdgeIn(rightBase, false, cellParent) - EdgeIn(leftBase, true, cellParent);
    const long last = LastSlideIndex();
    // The pitch at which the slides up to the last and one place more fill the strip. A space of
    // 1040, an old pitch of 40 and the last slide at 8 give 1000 / 10 = 100. More slides make the
    // cells smaller.
    float wanted = float(space - pitch) / float(last + 2);
    // The upper bound is never below the lower one, even when the resource frame is narrower than
    // the smallest pitch.
    wanted = std::min(std::max(wanted, float(smallestPitch)), float(std::max(largestPitch, smallestPitch)));
    pitch = std::lround(wanted);
    // A cell is four fifths as high as it is wide: pitch 100 gives 80.
    cellHeight = std::lround(0.8 * double(pitch));
    const long count = std::max(1L, space / pitch);

    const long home = long(indicator->UserData(0));
    const long indicatorWidth = indicator->Location().Width();
    // Centres the lower cell in the height of the original frame: a frame of 80 and a cell of 40
    // put it 20 below frameTop.
    const long top = frameTop + (frameHeight - cellHeight) / 2;
    // Must be the first item, since ClearCells and CreateCell both count on leftFrame being cell
    // 0.
    long err = cells->AddItems(&leftFrame, 1) ? 0L : long(kUlvraErrOutOfMemory);
    for (unsigned long i = 1; !err && i < static_cast<unsigned long>(count); ++i)
        err = CreateCell(i, home, indicatorWidth, top);
    // With more cells CreateCell places leftFrame while it makes cell 1; a single cell has to be
    // placed here.
    if (!err && count == 1) {
        const long left = home + indicatorWidth / 2 - pitch / 2 + 2;
        leftFrame->SetLocation(CiRect(top, left, top + cellHeight, left + pitch), 0);
    }
    if (!err) {
        leftFrame->SetUserData(0, 0);
        leftFrame->SetUserData(2, reinterpret_cast<intptr_t>(leftThumb));
        PlaceThumb(leftThumb);
    }
    // The cell images hold pixels: the spool environment, on the Data pool.
    CAppl* appl = CAppl::Appl();
    CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
    // One image for each cell, in the cells' order, so that one index serves both tables.
    for (unsigned long i = 0; !err && i < cells->Count(); ++i) {
        auto* image = new CImage(CImCreation(env, static_cast<unsigned long>(pitch - 1),
                                             static_cast<unsigned long>(cellHeight - 1)));
        if (!image || !image->IsValid() || !cellImages->AddItems(&image, 1)) {
            delete image;
            err = kUlvraErrOutOfMemory;
        }
    }
    if (!err) {
        // The arrows are hidden when the last slide and one place after it fit: with 10 cells the
        // last slide may be 8, and at 9 they appear. DragIndicator reads whether they are shown to
        // decide if it may scroll.
        const bool fit = last + 1 < long(cells->Count());
        for (CImElement* arrow : {leftArrow, rightArrow})
            fit ? arrow->Hide(0) : arrow->Show(0);
    }
    if (parentShown)
        parent->Show(0);
    container->Show(0);
    container->Invalidated(1);
    return err;
}

// Repaints the cells after a step, when the images have already moved by one place. Most cells
// only need their image copied to the screen, which spares a full render.
void CNanoFilmstrip::ShowSteppedCells(unsigned long incoming)
{
    const CiRect under = indicator ? indicator->Location() : CiRect();
    for (unsigned long i = 0; i < CellCount(); ++i) {
        CElement* cell = (*cells)[i];
        CElement* thumb = ThumbOf(cell);
        if (!thumb)
            continue;
        // The incoming cell has the image of the slide that left the window, so it must be
        // rendered again. Cells under the indicator are rendered too, since a plain copy would
        // paint over it.
        if (i == incoming || Overlap(cell->Location(), under))
            thumb->Invalidated(1);
        else
            BlitThumbnail(thumb, CellImage(i));
    }
}

long CNanoFilmstrip::StepRight()
{
    if (windowStart >= MaxScroll())
        return 0;
    // The indicator stays where it is, so the current slide goes up by one with the window.
    ++windowStart;
    const unsigned long n = cellImages ? cellImages->Count() : 0;
    if (n > 1) {
        // The images move one cell to the left with their slides and the first is used again at
        // the end: A B C D becomes B C D A. Only pointers move, so no image is made or deleted.
        CImage* first = (*cellImages)[0];
        for (unsigned long i = 0; i + 1 < n; ++i)
            (*cellImages)[i] = (*cellImages)[i + 1];
        (*cellImages)[n - 1] = first;
    }
    ShowSteppedCells(CellCount() ? CellCount() - 1 : 0);
    ScrollChanged();
    return 0;
}

long CNanoFilmstrip::StepLeft()
{
    if (windowStart <= 0)
        return 0;
    --windowStart;
    const unsigned long n = cellImages ? cellImages->Count() : 0;
    if (n > 1) {
        // The other way round: A B C D becomes D A B C, and cell 0 is the one to render again.
        CImage* last = (*cellImages)[n - 1];
        for (unsigned long i = n - 1; i > 0; --i)
            (*cellImages)[i] = (*cellImages)[i - 1];
        (*cellImages)[0] = last;
    }
    ShowSteppedCells(0);
    ScrollChanged();
    return 0;
}

// Scrolls for as long as the mouse button is held, and by one step at least when the strip can
// move. While the text effects dialog is open it only beeps.
long CNanoFilmstrip::HoldScroll(bool right)
{
    if (OpenDialogState() == kTextFxDialogOpen) {
        UlvraBeep_();
        return 0;
    }
    CAppl* appl = CAppl::Appl();
    unsigned long delay = kFirstStepDelay;
    for (unsigned long steps = 1;; ++steps) {
        CTimer timer;
        timer.RememberMilliSeconds();
        // To the right it stops before the end of the slides: with 10 cells and the last slide at
        // 20 it steps while 20 - windowStart is above 6, so windowStart ends at 14 at the latest.
        // StepRight and StepLeft add their own limits.
        if (!right)
            StepLeft();
        else if (LastSlideIndex() - windowStart > long(CellCount()) - 4)
            StepRight();
        // The time spent on drawing counts towards the delay, so a slow step is not made slower
        // still.
        const unsigned long spent = timer.DeltaMilliSeconds();
        if (spent < delay)
            timer.DelayMilliSeconds(delay - spent);
        // The delay is 80 for steps 1 and 2, 40 for 3 and 4, 20 for 5 to 8, and 10 from then on.
        if (steps == 2 || steps == 4 || steps == 8)
            delay /= 2;
        if (!appl || !appl->ButtonDown())
            break;
    }
    // The big strip follows once, after the button is released, and not at each step.
    FollowWithBigStrip();
    return 0;
}

long CNanoFilmstrip::HoldScrollRight() { return HoldScroll(true); }

long CNanoFilmstrip::HoldScrollLeft() { return HoldScroll(false); }

// Unlike SyncFilmstrip it scrolls even when the current slide is already in view, so the slide
// ends up centred: with 6 cells, slide 30 and the last slide at 40 the big strip starts at 27.
void CNanoFilmstrip::FollowWithBigStrip()
{
    CFilmstrip* big = GetFilmstrip();
    if (!big || big == this || !big->IsValid())
        return;
    const long bc = long(big->CellCount());
    big->ScrollTo(std::min(std::max(LastSlideIndex() + 2 - bc, 0L), std::max(CurrentIndex() - bc / 2, 0L)));
    big->Invalidate();
}

long CNanoFilmstrip::HideDropMarkers() { return glue ? glue->Hide(1) : long(kUlvraErrUnexpectedType); }

// Puts the marker at the gap nearest to the point, which is in desktop coordinates. The index
// given back counts cells from the window's first, not slides, and is -1 when no cell matches.
long CNanoFilmstrip::ShowDropMarker(long* found, const C2iVector& point)
{
    long unused = -1;
    long& cellIndex = found ? *found : unused;
    cellIndex = -1;
    if (!glue)
        return kUlvraErrUnexpectedType;
    glue->Show(1);
    const long count = sequence ? long(sequence->Count()) : 0;
    // Cells up to one place after the last slide can take a drop: with the last slide at 5 and
    // windowStart 0 that is 7 cells, if the strip has as many.
    const long k = std::min(LastSlideIndex() + 2 - windowStart, long(CellCount()));
    for (long i = 0; i < k; ++i) {
        if (windowStart + i >= count)
            break;
        CElement* cell = (*cells)[static_cast<unsigned long>(i)];
        CiRect band = cell->LocalToUlvraDesktop(cell->LocalLocation());
        const long half = band.Width() / 2;
        // The band is moved left by half a cell, so it runs from the middle of the cell before to
        // the middle of this one: a cell from 100 to 150 answers from 75 to 125. It reaches far
        // above and below, so that in practice only x decides.
        band = CiRect(band.top - kDropBand, band.left - half, band.bottom + kDropBand, band.right - half);
        if (point.x < band.left || point.x >= band.right || point.y < band.top || point.y >= band.bottom)
            continue;
        CElement* parent = glue->Parent();
        const long left = EdgeIn(cell, false, parent) - 3;
        const CiRect at = glue->Location();
        glue->SetLocation(CiRect(at.top, left, at.bottom, left + at.Width()), 1);
        cellIndex = i;
        break;
    }
    return 0;
}

// Follows the pointer in a loop of its own until the button is released, scrolling at the ends,
// then snaps to a cell. A press with Shift goes to the first slide instead.
long CNanoFilmstrip::DragIndicator()
{
    CAppl* appl = CAppl::Appl();
    if (!indicator || !appl || !cells || CellCount() == 0)
        return 0;
    const long home = long(indicator->UserData(0));
    const long n = long(CellCount());
    const long last = LastSlideIndex();
    const bool arrowsShown = rightArrow && rightArrow->Shown();
    CElement* parent = indicator->Parent();
    long limit = EdgeIn((*cells)[static_cast<unsigned long>(n - 1)], true, parent);
    if (!arrowsShown) {
        // Without arrows the strip does not scroll, so the indicator may go no farther than the
        // cell after the last slide: cell 6 when the last slide is 5 and windowStart is 0.
        const long after = std::max(0L, std::min(last + 1 - windowStart, n - 1));
        limit = EdgeIn((*cells)[static_cast<unsigned long>(after)], true, parent);
    }
    if (appl->ShiftDown()) {
        GoToFirst();
        return 0;
    }
    const long width = indicator->Location().Width();
    // Where in the indicator it was grabbed; taken off the pointer's place at each turn, it keeps
    // the indicator from jumping under the pointer.
    const long grab = parent->UlvraDesktopToLocal(appl->PointerLoc()).x - indicator->Location().left;
    appl->HidePointer();
    while (appl->ButtonDown()) {
        // No dispatch: the press that started the drag must not start another.
        appl->Heartbeat(0, 1, 0);
        long left = parent->UlvraDesktopToLocal(appl->PointerLoc()).x - grab;
        // Held at its home, the indicator stays and the slides move under it, one on each turn of
        // the loop.
        if (left < home) {
            left = home;
            if (windowStart > 0 && arrowsShown)
                StepLeft();
        }
        if (left + width > limit) {
            left = limit - width;
            // The same stopping point as in HoldScroll.
            if (arrowsShown && last - windowStart > n - 4)
                StepRight();
        }
        const CiRect at = indicator->Location();
        if (left != at.left)
            indicator->SetLocation(CiRect(at.top, left, at.bottom, left + width), 1);
    }
    appl->ShowPointer();

    // Snapped to whole pitches: a fraction above one half goes to the next.
    const double cellsOff = double(indicator->Location().left - home) / double(pitch);
    // With pitch 50, a distance of 130 is 2.6 cells and goes to 3, while 120 is 2.4 and goes back
    // to 2.
    long k = long(cellsOff);
    const double fraction = cellsOff - double(k);
    if (fraction > 0.5)
        ++k;
    else if (fraction < -0.5)
        --k;
    // Not past the last cell, nor past the place after the last slide. That second bound is
    // negative when the window starts beyond it, which is why the next line limits the result to 0
    // again.
    k = std::min(std::max(k, 0L), std::min(n - 1, last + 1 - windowStart));
    MoveIndicator(windowStart + std::max(k, 0L));
    SyncFilmstrip();
    return 0;
}

long CNanoFilmstrip::OnThumbPress(CElement* thumb, CElement*& out, const C2iVector& point, CPlatformData& data)
{
    const long err = CFilmstrip::OnThumbPress(thumb, out, point, data);
    // After the base class has handled the press, which may have changed the current slide; done
    // even when it gave an error.
    SyncFilmstrip();
    return err;
}

long CNanoFilmstrip::OnStripKey(CElement** hit, CReceiverData* data)
{
    // Delete and Backspace are keys: the character '.' shares Delete's
    // code, and Backspace's own character must not delete a second time.
    auto* message = dynamic_cast<CPlatformData*>(data);
    if (!message || !message->IsKeyMsg())
        return 0;
    const unsigned long key = message->Message1();
    // Other keys, and these two when no slide is selected, are left for someone else: hit stays
    // unset and the message is not changed.
    if ((key != kKeyDelete && key != kKeyBackspace) || !valid || FirstSelectedIndex() < 0)
        return 0;
    // From here on the key counts as handled, even when an open dialog refuses it with a beep.
    if (hit)
        *hit = container;
    message->SetRemoveWmChar(1);
    if (OpenDialogState() != kNoDialogOpen) {
        UlvraBeep_();
        return 0;
    }
    // Posted and not called, because the deletion destroys and rebuilds the strip's elements while
    // the container is still handling this key.
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&DeleteSelectedDeferred, gDeleteParms);
    return 0;
}
