#include "links/OmbrixLibrary.h"

#include "links/CImLink.h"
#include "links/COmbrix_SaveImage.h"
#include "formats/CImPWPTFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixPreferences.h"
#include "links/OmbrixThumbCache.h"

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>

#include "services/OmbrixPSPluginTable.h"

namespace {

bool gStarted = false;

void LoadPreferences()
{
    sOmbrixPrefs& prefs = OmbrixPrefs();
    CAppl* appl = CAppl::Appl();
    CResourceEnv* env = nullptr;
    CMemBlock* block = nullptr;
    if (!appl || appl->PersAccess(env) != 0 ||
        appl->PersAtom(env, kOmbrixPrefsAtomType, kOmbrixPrefsAtomName, block) != 0 || !block) {
        delete block;
        SetDefaultOmbrixPrefs(prefs);
        return;
    }
    ApplyStoredOmbrixPrefs(reinterpret_cast<const unsigned char*>(block->Get()), block->Size(), prefs);
    delete block;
    // The application's own environment is named by a null one: nothing
    // to free.
}

void StorePreferences()
{
    CMemBlock block(kOmbrixPrefsSize, CMemPool::Objects());
    if (!block.IsValid())
        return;
    sOmbrixPrefs& prefs = OmbrixPrefs();
    PrepareOmbrixPrefsForStoring(prefs);
    OmbrixPrefsToBytes(prefs, reinterpret_cast<unsigned char*>(block.Get()));
    if (CAppl* appl = CAppl::Appl())
        appl->PersAdd(kOmbrixPrefsAtomType, kOmbrixPrefsAtomName, block);
}

}  // namespace

bool IsOmbrixLibraryStarted() { return gStarted; }

void ForgetOmbrixLibraryStart()
{
    gStarted = false;
    // The next start reads its texts again, from its own application folder.
    CloseOmbrixTexts();
}

long CImLink::Initialize()
{
    if (gStarted)
        return 0;
    gStarted = true;
    InitializeOmbrixTexts();
    GetOmbrixBaseFolderName();
    LoadPreferences();
    ResetThumbnailCache();
    COmbrix_InternalRW::BuildFormatRegistry();
    SetPresentationSlideSaver(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog);
    return 0;
}

long CImLink::Terminate()
{
    ResetThumbnailCache();
    TerminatePSHost();
    StorePreferences();
    // The texts' lists live in the application's pools: they are freed
    // now, while the application that goes next still stands.
    CloseOmbrixTexts();
    return 0;
}
