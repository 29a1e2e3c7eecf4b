// The run's brackets: scratch location, spool environments and cover. The
// forms here keep the run going without any of them; the scratch location,
// the environments and the cover canvas replace them as those are built.
#include "CAppl.h"

#include "CFileSp.h"
#include "UlvraErrors.h"

long CAppl::EnvLocRead_(CMemBlock&, unsigned long) { return kUlvraErrNotImplemented; }
long CAppl::EnvLocWrite_(CMemBlock&, unsigned long, unsigned char) { return kUlvraErrNotImplemented; }
long CAppl::EnvLocReset_() { return kUlvraErrNotImplemented; }

long CAppl::EnvLocResetRef_()
{
    delete envLoc;
    envLoc = nullptr;
    return kUlvraNoError;
}

void CAppl::EnvLocNotify_(long, const CFileSp*, unsigned char) {}
long CAppl::EnvLocValidate_(const CFileSp&, unsigned char, unsigned char) { return kUlvraErrNotImplemented; }
void CAppl::BeginEnvironmentsLoc() {}
void CAppl::EndEnvironmentsLoc() { EnvLocResetRef_(); }
void CAppl::CreateEnvironments(const CFileSp*, const CFileSp*, const CFileSp*) {}
void CAppl::DestroyEnvironments() {}
void CAppl::CreateCover() {}
void CAppl::DestroyCover() {}
void CAppl::StartingExtras() {}

CFileSp* CAppl::EnvLoc() { return envLoc; }
long CAppl::SetEnvLoc(const CFileSp*, unsigned char, unsigned char) { return kUlvraErrNotImplemented; }
char* CAppl::EnvLocVolume() { return EnvLocVolume_(envLoc); }
char* CAppl::EnvLocDirectory() { return EnvLocDirectory_(envLoc); }

bool CAppl::Covered() { return false; }
CCanvas* CAppl::UlvraCover() { return cover; }
bool CAppl::HideCover() { return false; }
bool CAppl::ShowCover() { return false; }
