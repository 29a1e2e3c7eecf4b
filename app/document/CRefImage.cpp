/*
 * Builds glyph images in the program's image system and hands out just those that pass their
 * validity check.
 */
#include "document/CRefImage.h"

#include "document/ProgramImages.h"

CRefImage::CRefImage(const CImCreation& creation, const CImParms& parms) : CImage(creation, parms) {}

CRefImage::~CRefImage() = default;

CRefImage* CRefImage::New(unsigned long width, unsigned long height)
{
    CSpoolSys* system = ProgramImageSystem();
    if (!system || width == 0 || height == 0)
        return nullptr;
    auto* image = new CRefImage(CImCreation(system, width, height), ProgramImageParms());
    // A failed image is freed here, so the caller gets null and owns nothing.
    if (image && !image->IsValid()) {
        delete image;
        image = nullptr;
    }
    return image;
}
