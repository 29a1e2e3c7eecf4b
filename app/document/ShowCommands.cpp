#include "document/ShowCommands.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "document/ShowFile.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/CGetPutFile.h"

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kMissingText = 1;
constexpr long kUnreadableText = 2;
constexpr long kDamagedText = 3;
constexpr long kCannotSaveText = 15;
constexpr long kSavePromptText = 21;
constexpr long kSaveText = 22;
constexpr long kDontSaveText = 23;
constexpr long kCancelText = 24;
constexpr long kUntitledText = 145;
constexpr long kTwinText = 158;

char gShowName[kAppStringSize] = {};

std::string Text(long n)
{
    const char* text = AppString(n);
    return text ? text : "";
}

// The busy pointer for the time of a command, and the pointer's heartbeat
// once it is over.
class CommandPointer {
public:
    CommandPointer() = default;
    CommandPointer(const CommandPointer&) = delete;
    CommandPointer& operator=(const CommandPointer&) = delete;
    ~CommandPointer()
    {
        busy.reset();
        if (CAppl* appl = CAppl::Appl())
            appl->PointerHeart(0);
    }
    void Busy()
    {
        if (!busy)
            busy = std::make_unique<CPointerBusy>();
    }

private:
    std::unique_ptr<CPointerBusy> busy;
};

// A dialog filter: one description with its pattern, or (open) both kinds.
std::string Filter(const char* description, const char* patterns)
{
    std::string filter = description;
    filter.push_back('\0');
    filter += patterns;
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

bool ShowFileOpen()
{
    CSavedFile* file = GetSavedFile();
    return file && file->IsOpen();
}

// The first "%s" of a text replaced by the name. The text comes from the
// data file: it is never used as a printf format.
std::string FillName(const std::string& text, const char* name)
{
    const size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + (name ? name : "") + text.substr(at + 2);
}

// The show as it was before an open, taken out of the sequence whole, so
// that a file that cannot be read leaves it as it was.
class KeptShow {
public:
    explicit KeptShow(CNanoFilmstrip& s)
        : show(s), spec(s.ShowFileSpec()), saveSpec(SaveShowSpec()), untitled(s.untitled), standAlone(s.standAlone),
          nextPage(s.nextPageNumber), delay(s.delay), click(s.clickToAdvance), loop(s.loop),
          confirmed(s.settingsConfirmed), modified(s.modified), windowStart(s.WindowStart()), current(s.CurrentIndex())
    {
    }
    KeptShow(const KeptShow&) = delete;
    KeptShow& operator=(const KeptShow&) = delete;
    ~KeptShow()
    {
        for (CSeqElement* slide : slides)
            CFilmstrip::DeleteSlide(slide);
    }

    // The slides out of the sequence. No undo may still name them: the
    // record and the undo copy go first, while the sequence holds them.
    void TakeSlides()
    {
        DropStripUndo(&show);
        show.FreeUndoCopy();
        CSequence* sequence = show.Sequence();
        if (!sequence)
            return;
        for (unsigned long i = 0; i < sequence->Count(); ++i)
            slides.push_back((*sequence)[i]);
        sequence->RemoveAll();
    }

    // Whatever was read goes; the kept slides, settings and file come back.
    void Restore()
    {
        CSequence* sequence = show.Sequence();
        show.FreeUndoCopy();
        if (sequence && (!slides.empty() || taken)) {
            for (unsigned long i = 0; i < sequence->Count(); ++i)
                CFilmstrip::DeleteSlide((*sequence)[i]);
            sequence->RemoveAll();
            unsigned long back = 0;
            while (back < slides.size() && sequence->AddItems(&slides[back], 1))
                ++back;
            slides.erase(slides.begin(), slides.begin() + long(back));
            // Never an empty sequence, even when the old one could not come
            // back.
            if (sequence->Count() == 0)
                show.InsertBlankSlides(CFilmstrip::kResetSlides);
        }
        show.standAlone = standAlone;
        show.nextPageNumber = nextPage;
        show.delay = delay;
        show.clickToAdvance = click;
        show.loop = loop;
        show.settingsConfirmed = confirmed;
        ReopenFile();
        show.modified = modified;
        show.ScrollTo(windowStart);
        show.MoveIndicator(current);
        show.UpdateThumbnails(0);
        RedrawFilmstrips();
    }

    // The file the show had, read-only again; an untitled show gets none.
    void ReopenFile()
    {
        if (untitled) {
            show.ResetShowFile();
        } else {
            show.SetShowFile(spec, false, nullptr, nullptr);
            show.untitled = 0;
        }
        SaveShowSpec() = saveSpec;
    }

    void MarkTaken() { taken = true; }

private:
    CNanoFilmstrip& show;
    CFileSp spec;
    CFileSp saveSpec;
    unsigned char untitled;
    unsigned char standAlone;
    long nextPage;
    float delay;
    unsigned char click;
    unsigned char loop;
    unsigned char confirmed;
    bool modified;
    long windowStart;
    long current;
    bool taken = false;
    std::vector<CSeqElement*> slides;
};

}  // namespace

long AskSaveChanges()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || !show->modified || show->SlideCount() == 0)
        return 0;
    const std::string format = Text(kSavePromptText);
    if (!AppString(kSavePromptText))
        return kUlvraErrOutOfMemory;
    // The name first: the next text overwrites the shared buffer.
    const std::string name = CurrentShowName();
    const std::string question = FillName(format, name.c_str());
    const std::string save = Text(kSaveText);
    const std::string dontSave = Text(kDontSaveText);
    const std::string cancel = Text(kCancelText);
    const long answer = AskTabletChoice(question.c_str(), save.c_str(), dontSave.c_str(), cancel.c_str());
    switch (answer) {
    case 0:
        if (SaveShow(false) != 0)
            return kUlvraErrCancelled;
        show->modified = false;
        return 0;
    case 26:
        return 0;
    default:
        // Cancelled, or never asked: the show is kept.
        return kUlvraErrCancelled;
    }
}

long NewShow(bool makeUntitled)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrOutOfMemory;
    if (long err = AskSaveChanges())
        return err;
    show->ClearSequence();
    show->standAlone = 0;
    show->UpdateThumbnails(0);
    // The big strip shows the same sequence, blank now.
    if (CFilmstrip* big = GetFilmstrip(); big && big != show)
        big->Invalidate();
    if (makeUntitled) {
        show->untitled = 1;
        show->ResetShowFile();
    }
    show->modified = true;
    show->GoToFirst();
    if (CFilmstrip* big = GetFilmstrip(); big && big != show)
        big->UpdateCounters();
    return 0;
}

long OpenShow(const CFileSp* spec, CNanoFilmstrip*)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrOutOfMemory;
    CommandPointer pointer;
    if (spec) {
        OpenShowSpec() = *spec;
    } else {
        CGetPutFile dialog;
        if (!dialog.IsValid())
            return kUlvraErrOutOfMemory;
        char types[16];
        CGetPutFile::MakeTypeSpec(types, CNanoFilmstrip::kSequenceType, "shw");
        CGetPutFile::MakeTypeSpec(types + 8, CNanoFilmstrip::kStandAloneType, "sas");
        const std::string filter = Filter(kOpenShowFilter, "*.shw;*.sas");
        bool cancelled = false;
        if (long err = dialog.GetFile(OpenShowSpec(), &cancelled, 2, types, filter.c_str()))
            return err;
        if (cancelled)
            return kUlvraErrCancelled;
    }
    const CFileSp chosen = OpenShowSpec();
    if (!FileExists(chosen)) {
        if (!spec)
            TellShowFileText(kMissingText);
        return kUlvraErrFileNotFound;
    }
    if (long err = AskSaveChanges())
        return err;

    pointer.Busy();
    KeptShow kept(*show);
    show->modified = false;
    show->SetShowFile(chosen, false, nullptr, nullptr);
    SaveShowSpec() = chosen;
    if (!ShowFileOpen()) {
        kept.Restore();
        return kUlvraErrFileNotFound;
    }
    CMemBlock image(0, CMemPool::Data() ? CMemPool::Data() : CMemPool::Objects());
    if (!image.IsValid() || GetSavedFile()->ReadAll(image) != 0) {
        TellShowFileText(kUnreadableText);
        kept.Restore();
        return kUlvraErrOutOfMemory;
    }
    if (image.Size() == 0 || CheckShowFile(image) != 0) {
        TellShowFileText(kDamagedText);
        kept.Restore();
        return kUlvraErrInvalidFormat;
    }
    CStack stack;
    if (!stack.IsValid() || stack.Push(image.Get() + 4, image.Size() - 4) != 0) {
        kept.Restore();
        return kUlvraErrOutOfMemory;
    }
    image.Resize(0, false);

    kept.TakeSlides();
    kept.MarkTaken();
    if (long err = NewShow(false)) {
        kept.Restore();
        return err;
    }
    long err = show->ReadShow(stack, -1, nullptr);
    // The reader may have let go of the file it was given (a trailer of
    // another version makes the show untitled).
    if (!err && !ShowFileOpen())
        err = kUlvraErrInvalidFormat;
    if (err) {
        kept.Restore();
        return err;
    }
    show->untitled = 0;
    show->modified = false;
    show->UpdateThumbnails(0);
    show->GoToFirst();
    if (CFilmstrip* big = GetFilmstrip(); big && big != show)
        big->UpdateCounters();
    RedrawFilmstrips();
    return 0;
}

long SaveShow(bool saveAs)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrOutOfMemory;
    CommandPointer pointer;
    const CFileSp previous = show->ShowFileSpec();
    const bool wasUntitled = show->untitled != 0;
    const bool standAlone = show->standAlone != 0;
    const char* type = standAlone ? CNanoFilmstrip::kStandAloneType : CNanoFilmstrip::kSequenceType;
    const char* creator = standAlone ? CNanoFilmstrip::kStandAloneCreator : CNanoFilmstrip::kSequenceCreator;
    bool asNew = saveAs || wasUntitled;

    if (asNew) {
        CGetPutFile dialog;
        if (!dialog.IsValid())
            return kUlvraErrOutOfMemory;
        const std::string filter = standAlone ? Filter(kStandAloneFilter, "*.sas") : Filter(kShowSequenceFilter, "*.shw");
        const char* ext = standAlone ? kStandAloneExt : kShowSequenceExt;
        const char* twinExt = standAlone ? kShowSequenceExt : kStandAloneExt;
        for (;;) {
            bool cancelled = false, exists = false;
            if (long err = dialog.PutFile(SaveShowSpec(), &cancelled, &exists, type, ext + 1, filter.c_str()))
                return err;
            if (cancelled)
                return kUlvraErrCancelled;
            // A show's media folder is named without the extension: a twin
            // of the other kind would share it.
            CFileSp twin = SaveShowSpec();
            if (SetFileExtension(twin, twinExt) == 0 && FileExists(twin)) {
                TellShowFileText(kTwinText);
                continue;
            }
            break;
        }
        if (EqualFileSpecs(SaveShowSpec(), previous))
            asNew = false;
    } else {
        SaveShowSpec() = previous;
    }

    pointer.Busy();
    // The copies that an edit replaced go only once the show is written:
    // until then the file on disk still names them.
    std::vector<CFileSp> replaced;
    if (CSavedFile* file = GetSavedFile(); file && file->IsOpen() && EqualFileSpecs(previous, SaveShowSpec()))
        for (unsigned long i = 0; i < file->FilesToDelete().Count(); ++i)
            replaced.push_back(file->FilesToDelete()[i]);
    const auto listAgain = [&replaced] {
        if (CSavedFile* file = GetSavedFile())
            for (const CFileSp& copy : replaced)
                file->ListForDeletion(copy);
    };

    // The show goes back to the file it had (none when untitled).
    const auto reopenPrevious = [&]() -> long {
        if (wasUntitled) {
            show->ResetShowFile();
            return 0;
        }
        const long result = show->SetShowFile(previous, false, nullptr, nullptr);
        listAgain();
        return result;
    };

    // Opening the target makes it when it is missing: a save that fails
    // takes that empty file away again.
    const CFileSp target = SaveShowSpec();
    const bool made = !FileExists(target);
    show->SetShowFile(target, true, creator, type);
    if (!ShowFileOpen()) {
        TellShowFileText(kCannotSaveText);
        const long result = reopenPrevious();
        return result ? result : long(kUlvraErrCancelled);
    }
    listAgain();
    const CFileSp openSpec = OpenShowSpec();
    OpenShowSpec() = target;
    const unsigned long told = ShowFileMessagesTold();
    if (long err = show->WriteShowFile(asNew, &previous)) {
        // A save that fails never passes as done: the user hears of it
        // (once), and the show stays changed under the file it had.
        if (err != kUlvraErrCancelled && ShowFileMessagesTold() == told)
            TellShowFileText(kCannotSaveText);
        reopenPrevious();
        if (made) {
            CFile empty(target);
            empty.Delete();
        }
        OpenShowSpec() = openSpec;
        show->modified = true;
        return err;
    }
    show->modified = false;
    return show->SetShowFile(target, false, nullptr, nullptr);
}

const char* CurrentShowName()
{
    if (CNanoFilmstrip* show = GetNanoFilmstrip(); show && ShowFileOpen()) {
        char name[CFileSp::kPathRoom] = {};
        GetFileName(show->ShowFileSpec(), name);
        std::strncpy(gShowName, name, sizeof gShowName - 1);
    } else {
        std::strncpy(gShowName, Text(kUntitledText).c_str(), sizeof gShowName - 1);
    }
    gShowName[sizeof gShowName - 1] = 0;
    return gShowName;
}

void RedrawFilmstrips()
{
    if (CFilmstrip* big = GetFilmstrip(); big && big->IsValid())
        big->Invalidate();
    if (CNanoFilmstrip* show = GetNanoFilmstrip())
        show->Invalidate();
}
