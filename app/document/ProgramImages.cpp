#include "document/ProgramImages.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>

CImParms ProgramImageParms()
{
    return CImParms(0, CImResRef(0L, 1), CSmRef(0xFFFFFFFFul, 0xFFFFFFFFul), CImage::StorageP, CSpoolSys::SSCFProc,
                    kProgramImagePriority);
}

CSpoolSys* ProgramImageSystem()
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->SpoolEnv() : nullptr;
}

CImage* NewProgramImage(unsigned long width, unsigned long height)
{
    CSpoolSys* system = ProgramImageSystem();
    if (!system || width == 0 || height == 0)
        return nullptr;
    auto* image = new CImage(CImCreation(system, width, height), ProgramImageParms());
    if (image && !image->IsValid()) {
        delete image;
        image = nullptr;
    }
    return image;
}
