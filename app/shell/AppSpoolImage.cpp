#include "shell/AppSpoolImage.h"

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

namespace {

// The persistent storage that the application's scratch images have.
CImParms AppStorageParms()
{
    return CImParms(0, CImResRef(0L, 1), CSmRef(CSmRef::kNoEntry, CSmRef::kNoEntry), &CImage::StorageP,
                    &CSpoolSys::SSCFProc, 0x3FFFFFFF);
}

// The subscription's own code, or 13 when it gave none.
long SubscriptionError(CImage* image)
{
    const long err = image->SmResult();
    return err ? err : long(kUlvraErrFailedCreation);
}

bool HoldAndRelease(CImage* image)
{
    CHolder holder(image);
    return holder.IsHeld();
}

}  // namespace

long MakeAppSpoolImage(CImage*& out, const CImCreation& creation, const CImParms& parms)
{
    out = nullptr;
    CSpoolSys* from = creation.System();
    if (!from || !from->IsValid())
        return kUlvraErrUnexpectedStatus;
    if (from->Identify() != CSpoolSys::kResourceEnvId)
        return kUlvraErrUnexpectedType;
    CAppl* appl = CAppl::Appl();
    CSpoolSys* app = appl ? appl->SpoolEnv() : nullptr;
    if (!app || from->Pool() != app->Pool())
        return kUlvraErrInvalidParameter;
    CImage* image = new CImage(creation);
    if (!image)
        return kUlvraErrOutOfMemory;
    long err = 0;
    if (!image->IsValid())
        err = kUlvraErrFailedCreation;
    else if (!image->Subscribe(parms) || !HoldAndRelease(image))
        err = SubscriptionError(image);
    // Out of the resource environment, into the application's, where it is
    // written out and read back like any scratch image.
    else if (!image->Unsubscribe() || !image->MoveToSystem(app) || !image->Subscribe(AppStorageParms()) ||
             !HoldAndRelease(image))
        err = SubscriptionError(image);
    if (err) {
        delete image;
        return err;
    }
    out = image;
    return 0;
}
