// The run's brackets: the scratch location and its record, the three spool
// environments with their scratch files, the cover canvas, and the
// persistent environment file's reset at start.
#include "CAppl.h"

#include "CCanvas.h"
#include "CCmFile.h"
#include "CFile.h"
#include "CFileSp.h"
#include "CMemBlock.h"
#include "CMemRecover.h"
#include "CSpoolSys.h"
#include "UlvraErrors.h"
#include "UlvraSys.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The record's directory sizing.
constexpr unsigned long kRecordPrealloc = 4;
constexpr unsigned long kRecordExpand = 4;

constexpr long kObjectsPriority = 0x3FFFFFFF;
constexpr long kDiscardPriority = 0x3FFFFBFF;
constexpr long kSpoolPriority = 0x400003FF;

// Message texts are composed in a buffer of this size.
constexpr size_t kNoteRoom = 256;

const char* ReasonOf(long code, char (&buffer)[32])
{
    switch (code) {
    case kUlvraErrInvalidPath:
    case kUlvraErrFileNotFound: return "invalid path or directory not found";
    case kUlvraErrPermission: return "volume locked or not enough privileges";
    case kUlvraErrIO: return "disk damaged";
    case kUlvraErrDiskFull: return "disk full";
    default: std::snprintf(buffer, sizeof buffer, "error code %ld", code); return buffer;
    }
}
}

// ---------------------------------------------------------------- the record file

long CAppl::EnvLocWriteTo_(const CFileSp& where, const CMemBlock& block, unsigned long entry, unsigned char create)
{
    CCmFile file(where);
    long err = file.Exists();
    if (err == kUlvraErrFileNotFound && create) {
        err = file.Create(CDynParms(kRecordPrealloc, kRecordExpand), UlvraFourCC_(".ulv"), UlvraFourCC_(".cmf"),
                          nullptr);
        if (err) {
            err_ = err;
            return err;
        }
    } else if (err) {
        return err;
    }
    err = file.Open(CFile::kReadWrite);
    if (!err && !file.EntryIsUsed(entry))
        err = file.UseEntry(entry);
    if (!err)
        err = file.AllocateEntry(entry, block.Size());
    if (!err)
        err = file.WriteEntry(entry, block);
    if (!err)
        err = file.Flush();
    // A close that fails may have lost what the flush left in buffers.
    if (long closed = file.Close(); !err)
        err = closed;
    if (err)
        err_ = err;
    return err;
}

long CAppl::EnvLocRead_(CMemBlock& block, unsigned long entry)
{
    block.Resize(0, false);
    CFileSp spec;
    if (long err = ResolvePersRelative(envloc_, spec)) {
        err_ = err;
        return err;
    }
    CCmFile file(spec);
    if (long err = file.Open(CFile::kRead)) {
        err_ = err;
        return err;
    }
    unsigned long size = file.EntrySize(entry);
    if (size == 0)
        return kUlvraNoError;
    if (!block.Resize(size, false))
        return kUlvraErrOutOfMemory;
    return file.ReadEntry(entry, block);
}

long CAppl::EnvLocWrite_(CMemBlock& block, unsigned long entry, unsigned char create)
{
    CFileSp spec;
    if (long err = ResolvePersRelative(envloc_, spec)) {
        err_ = err;
        return err;
    }
    return EnvLocWriteTo_(spec, block, entry, create);
}

long CAppl::EnvLocReset_()
{
    CFileSp spec;
    if (long err = ResolvePersRelative(envloc_, spec))
        return err;
    CFile file(spec);
    long err = file.Delete();
    return err == kUlvraErrFileNotFound ? kUlvraNoError : err;
}

long CAppl::EnvLocResetRef_()
{
    delete envLoc;
    envLoc = nullptr;
    return kUlvraNoError;
}

// ---------------------------------------------------------------- validation and messages

long CAppl::EnvLocValidate_(const CFileSp& spec, unsigned char notify, unsigned char defaultNote)
{
    CFileSp probe;
    long err = CFile::MakeTemporarySpecSimilarTo(spec, probe);
    if (!err) {
        CFile file(probe);
        err = file.Create(UlvraFourCC_("ulvr"), UlvraFourCC_("temp"));
        if (!err)
            err = file.Delete();
    }
    if (err && notify)
        EnvLocNotify_(err, &spec, defaultNote);
    return err;
}

void CAppl::EnvLocNotify_(long code, const CFileSp* spec, unsigned char defaultNote)
{
    if (code == kUlvraNoError)
        return;
    char number[32];
    const char* reason = ReasonOf(code, number);
    const char* note = defaultNote ? " The default location will be used instead." : "";
    std::string text;
    if (spec) {
        // Each answer lives in a buffer that the next call overwrites.
        std::string directory = EnvLocDirectory_(spec);
        std::string volume = EnvLocVolume_(spec);
        text = "The directory \"" + directory + "\" on volume \"" + volume +
               "\" cannot be used as the ulvra scratch location (" + reason + ")." + note;
    } else {
        text = std::string("The requested directory could not be used as the ulvra scratch location (") + reason +
               ")." + note;
    }
    // The message keeps to the buffer it was always composed in.
    if (text.size() >= kNoteRoom)
        text.resize(kNoteRoom - 1);
    NotifyError(text.c_str());
}

// ---------------------------------------------------------------- the location

CFileSp* CAppl::EnvLoc() { return envLoc; }

long CAppl::SetEnvLoc(const CFileSp* spec, unsigned char validate, unsigned char notify)
{
    if (!spec) {
        EnvLocReset_();
        EnvLocResetRef_();
        return kUlvraNoError;
    }
    if (validate) {
        if (long err = EnvLocValidate_(*spec, notify, 0)) {
            err_ = err;
            return err;
        }
    }
    return EnvLocSet_(*spec);
}

char* CAppl::EnvLocVolume() { return EnvLocVolume_(envLoc); }
char* CAppl::EnvLocDirectory() { return EnvLocDirectory_(envLoc); }

void CAppl::BeginEnvironmentsLoc()
{
    if (long code = EnvLocRestore_()) {
        EnvLocNotify_(code, nullptr, 1);
        return;
    }
    // The user has seen why; the record stays for the next start.
    if (envLoc && EnvLocValidate_(*envLoc, 1, 1))
        EnvLocResetRef_();
}

void CAppl::EndEnvironmentsLoc() { EnvLocResetRef_(); }

// ---------------------------------------------------------------- the spool environments

void CAppl::CreateEnvironments(const CFileSp* objectsFile, const CFileSp* discardFile, const CFileSp* spoolFile)
{
    // Without a file of its own, each environment takes a fresh name beside
    // the scratch location; without a location it chooses its own.
    CFileSp fresh[3];
    const CFileSp* files[3] = {objectsFile, discardFile, spoolFile};
    for (int i = 0; i < 3; ++i) {
        if (envLoc && !files[i] && CFile::MakeTemporarySpecSimilarTo(*envLoc, fresh[i]) == kUlvraNoError)
            files[i] = &fresh[i];
    }

    spObjectsEnv = new CSpoolEnv(files[0], CMemPool::SpObjects(), CDynParms(128, 128), CSpoolSys::kSortByAccess, 0,
                                 nullptr, kObjectsPriority);
    discardEnv = new CDiscardEnv(files[1], nullptr, CDynParms(128, 128), CSpoolSys::kSortByAccess, 1,
                                 &CSpoolSys::MRCFProc, kDiscardPriority);
    spoolEnv = new CSpoolEnv(files[2], nullptr, CDynParms(256, 128), CSpoolSys::kSortByAccess, 1,
                             &CSpoolSys::MRCFProc, kSpoolPriority);

    if (!spObjectsEnv || !spObjectsEnv->IsValid() || !discardEnv || !discardEnv->IsValid() || !spoolEnv ||
        !spoolEnv->IsValid()) {
        NotifyError("Unexpected error while creating the ulvra virtual memory environments.");
        Stop();
        return;
    }
    if (!SoMemRecoverCF().SubscribeToMRCF(reinterpret_cast<intptr_t>(spObjectsEnv), &CSpoolSys::MRCFProc,
                                          kObjectsPriority)) {
        NotifyError("Failed to register the spoolable objects environment.");
        Stop();
    }
}

void CAppl::DestroyEnvironments()
{
    delete spoolEnv;
    spoolEnv = nullptr;
    delete discardEnv;
    discardEnv = nullptr;
    if (!spObjectsEnv)
        return;
    // Off the list first: a recovery must not reach a deleted environment.
    auto identity = reinterpret_cast<intptr_t>(spObjectsEnv);
    if (SoMemRecoverCF().IsMRCFSubscriber(identity))
        SoMemRecoverCF().RemoveFromMRCF(identity);
    delete spObjectsEnv;
    spObjectsEnv = nullptr;
}

void CAppl::StartingExtras()
{
    if (!ShiftDown())
        return;
    CFileSp spec;
    // A name that did not resolve names no file to delete.
    if (ResolvePersEnv_(spec))
        return;
    CFile file(spec);
    file.Delete();
}

// ---------------------------------------------------------------- the cover

void CAppl::CreateCover()
{
    // Parked off screen and hidden until it is shown over the desktop.
    cover = new CCanvas(CiRect(-2, -2, -1, -1), 0, WS_POPUP, nullptr, kApplPriority);
    if (cover && cover->IsValid()) {
        cover->ToBack();
        return;
    }
    delete cover;
    cover = nullptr;
    NotifyError("Unexpected error while creating the ulvra 'cover' canvas.");
    Stop();
}

void CAppl::DestroyCover()
{
    delete cover;
    cover = nullptr;
}

bool CAppl::Covered() { return cover && cover->Visible(); }
CCanvas* CAppl::UlvraCover() { return cover; }

bool CAppl::ShowCover()
{
    if (!cover)
        return false;
    cover->SetLocation(CiRect(0), CCanvas::kWidthFromReference | CCanvas::kHeightFromReference |
                                      CCanvas::kCentreHorizontally | CCanvas::kCentreVertically,
                       nullptr, C2Vector(0.0f, 0.0f), C2Vector(1.0f, 1.0f));
    cover->ToBack();
    cover->Show(0);
    cover->Repaint(nullptr);
    return true;
}

bool CAppl::HideCover()
{
    if (!cover)
        return false;
    // The windows the cover uncovers get their backgrounds erased.
    const unsigned char saved = EraseOpt() ? 1 : 0;
    SetEraseOpt(0);
    cover->Hide();
    cover->ToBack();
    cover->Repaint(nullptr);
    SetEraseOpt(saved);
    return true;
}
