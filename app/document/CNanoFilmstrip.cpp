#include "document/CNanoFilmstrip.h"

#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "shell/AppString.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"

#include <services/COmbrix_Utilities_File.h>

#include <elements/CElement.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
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

CNanoFilmstrip* gShow = nullptr;
CMissingMediaFinder* gFinder = nullptr;
CFileSp gOpenShowSpec;
CFileSp gSaveShowSpec;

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

// An application-relative spec of the text's path, or the text as it is.
void ResolveText(CFileSp& out, long text)
{
    const char* value = AppString(text);
    const std::string path = value ? value : "";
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

CNanoFilmstrip::~CNanoFilmstrip()
{
    if (gShow == this)
        gShow = nullptr;
}

// ---- the document -------------------------------------------------------------------

long CNanoFilmstrip::SetShowFile(const CFileSp& spec, bool create, const char* creator, const char* type)
{
    CloseSavedFile();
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
    ResolveText(showFile, kDefaultShowText);
    gSaveShowSpec = showFile;
    ResolveText(gOpenShowSpec, kDefaultFolderText);
    untitled = 1;
}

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
    if (CUndoData* record = UndoRecord())
        DropUndoAction(*record, kDroppedUndoType);
    ResetToBlankSlides();
    MoveIndicator(0);
    UpdateThumbnails(0);
}

long CNanoFilmstrip::DeleteSelectedSlides()
{
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kDeleteUndoType, &ReorderUndoProc, &ReorderUndoFreeProc,
                         reinterpret_cast<intptr_t>(this));
    SaveOrderForUndo();
    if (sequence)
        for (unsigned long i = sequence->Count(); i-- > 0;) {
            CSeqElement* slide = (*sequence)[i];
            if (!slide || (slide->state != CSeqElement::kSelected && slide->state != CSeqElement::kCurrent))
                continue;
            slide->undoHeld = 1;
            slide->state = CSeqElement::kPlain;
            sequence->RemoveItems(i, 1);
        }
    UpdateThumbnails(0);
    refreshPending = true;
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

long CNanoFilmstrip::PasteSlide(CSeqElement* source)
{
    if (!source || !source->ImLink())
        return 0;
    modified = true;
    const long at = CurrentIndex();
    if (long err = InsertSlide(nullptr, at))
        return err;
    const unsigned long index =
        at < 0 || static_cast<unsigned long>(at) >= sequence->Count() ? sequence->Count() - 1 : static_cast<unsigned long>(at);
    CSeqElement* slide = (*sequence)[index];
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
    StepCurrent(true, true);
    return 0;
}

// ---- missing media ---------------------------------------------------------------------

long CNanoFilmstrip::FindMissingMedia() { return gFinder ? gFinder->FindMissingMedia(*this) : 0L; }

long CNanoFilmstrip::LocateSoundFile(CFileSp& spec, bool prompt)
{
    return gFinder ? gFinder->LocateSoundFile(*this, spec, prompt) : long(kUlvraErrFileNotFound);
}

void SetMissingMediaFinder(CMissingMediaFinder* finder) { gFinder = finder; }

CMissingMediaFinder* GetMissingMediaFinder() { return gFinder; }

// ---- the current slide -------------------------------------------------------------------

long CNanoFilmstrip::CurrentIndex() const
{
    const long count = sequence ? long(sequence->Count()) : 0;
    long index = windowStart;
    if (indicator && pitch > 0)
        index += (indicator->Location().left - long(indicator->UserData(0))) / pitch;
    return std::max(0L, std::min(index, count - 1));
}

CSeqElement* CNanoFilmstrip::CurrentSlide() const
{
    if (!sequence || sequence->Count() == 0)
        return nullptr;
    return (*sequence)[static_cast<unsigned long>(CurrentIndex())];
}

void CNanoFilmstrip::MoveIndicator(long i)
{
    if (i < 0)
        return;
    // A strip without cells shows its window's first slide alone.
    const long shown = std::max(1L, long(CellCount()));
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

void CNanoFilmstrip::StepCurrent(bool forward, bool pastEnd)
{
    const long current = CurrentIndex();
    const long cells = long(CellCount());
    if (forward) {
        const long count = sequence ? long(sequence->Count()) : 0;
        const long limit = std::min(LastSlideIndex() + (pastEnd ? 1 : 0), count - 1);
        long next = current + 1;
        if (limit >= 0)
            next = std::min(next, limit);
        if (!indicator || next <= windowStart + cells - 2)
            MoveIndicator(next);
        else if (pitch == kSmallestPitch)
            ScrollRight(1);
        return;
    }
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

void CNanoFilmstrip::SyncFilmstrip()
{
    CFilmstrip* big = GetFilmstrip();
    if (!big || big == this || !big->IsValid())
        return;
    const long d = CurrentIndex();
    const long bws = big->WindowStart();
    const long bc = long(big->CellCount());
    long target = bws == d + 1 ? bws - 1 : d == bws + bc ? bws + 1 : d - bc / 2;
    target = std::max(0L, std::min(target, std::max(LastSlideIndex() + 2 - bc, 0L)));
    if (d < bws || d - bws >= bc)
        big->ScrollTo(target);
}

// ---- the one show ---------------------------------------------------------------------------

CNanoFilmstrip* GetNanoFilmstrip() { return gShow; }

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
    if (!show || !show->IsValid()) {
        delete show;
        delete sequence;
        delete undoCopy;
        return kUlvraErrOutOfMemory;
    }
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
    gShow->SetStripsElement(strips);
    if ((err = LoadSlideCellImages(env))) {
        DestroyNanoFilmstrip();
        return err;
    }
    gShow->HideAnimated(true, false);
    return 0;
}

void DestroyNanoFilmstrip()
{
    CNanoFilmstrip* show = gShow;
    if (!show)
        return;
    DropStripUndo(show);
    CSequence* sequence = show->Sequence();
    CSequence* undoCopy = show->UndoCopy();
    std::unordered_set<CSeqElement*> inSequence;
    if (sequence)
        for (unsigned long i = 0; i < sequence->Count(); ++i)
            inSequence.insert((*sequence)[i]);
    if (undoCopy) {
        std::unordered_set<CSeqElement*> gone;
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
    FreeSlideCellImages();
}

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
