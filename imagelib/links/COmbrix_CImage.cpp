#include "links/COmbrix_CImage.h"

#include "formats/CImImageFile.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixUtilities.h"
#include "links/COmbrix_SaveImage.h"
#include "links/CImLink.h"
#include "services/CFileDialog.h"
#include "services/COmbrix_PSHost.h"
#include "services/COmbrix_Utilities_File.h"

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>

#include <optional>

long COmbrix_CImage::LoadCImageFromFile(CImage*& image, const CFileSp& file)
{
    CImLink::Initialize();
    image = nullptr;
    std::optional<CPointerBusy> busy;
    if (CAppl::Appl())
        busy.emplace();
    // Found elsewhere, the file is read from there; the caller's spec stays.
    CFileSp spec = file;
    if (long err = COmbrix_Utilities_File::FileExists_IfNot_FindIt(spec, nullptr, 1, 1, 1))
        return err;
    CImImageFile imageFile;
    if (!imageFile.IsValid())
        return kUlvraErrOutOfMemory;
    long err = imageFile.Open(spec, CImImageFile::kSourceFile, 0);
    if (err == 0)
        err = imageFile.ReadImage(image);
    if (err == 0 || (err >= kUlvraErrCancelled && err <= kUlvraErrHandled) || imageFile.FileMissing())
        return err;
    char name[256] = {};
    void* loaded = nullptr;
    long width = 0, height = 0, bitDepth = 0, type = 0;
    float hdpi = 0, vdpi = 0;
    err = COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, loaded, 0, width, height, hdpi, vdpi,
                                                         bitDepth, type, &spec.FileSpec(), kLoadFormatPlugin, 1, 0);
    if (err == 0)
        image = static_cast<CImage*>(loaded);
    return err;
}

long COmbrix_CImage::SaveCImagePostDialog(CImage* image, CFileDialog* dialog, unsigned char deleteFirst,
                                          unsigned long bits, float hdpi, float vdpi)
{
    if (!image || !dialog)
        return kUlvraErrInvalidParameter;
    FSSpec target = dialog->FileSpec().FileSpec();
    sSaveImageParams p;
    p.image = image;
    p.multiResolution = 0;
    p.bits = bits == 0 || bits == 32 ? 32 : 24;
    p.hdpi = hdpi;
    p.vdpi = vdpi;
    p.target = &target;
    p.typeCode = long(dialog->Target_FileType());
    p.option = long(dialog->Target_SubTypeB1());
    CopyTextBounded(dialog->Target_Extension(), p.extension, sizeof p.extension);
    p.deleteFirst = deleteFirst;
    return COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p);
}
