#include "links/COmbrix_SaveImage.h"

#include "links/CImLink.h"
#include "frame/OmbrixSettings.h"
#include "services/CFileDialog.h"
#include "services/COmbrix_PSHost.h"
#include "services/COmbrix_PSHostPopup.h"
#include "services/CPrintImage.h"
#include "services/OmbrixImageSave.h"

#include <foundation/UlvraErrors.h>

#include <cstring>

namespace {

constexpr long kJpegType = 0x4A504547;  // 'JPEG'
constexpr long kPluginNameRoom = 256;

long RunSaveAsCommand(void* argument)
{
    return COmbrix_SaveImage::SaveImageViaDialogNoPopup(static_cast<sSaveImageParams*>(argument));
}

long RunAddPluginFolder() { return COmbrix_PSHost::RegisterPluginsInFolder(1); }

// The save popup: save as, the export plug-ins, adding a plug-in folder.
long SaveViaPopup(unsigned char& popup, sSaveImageParams* p)
{
    const SOmbrixSettings& s = OmbrixSettings();
    sPopupMenuSpec spec;
    COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
    int n = 0;
    const bool saveAs = s.popupTexts[3][0] != 0;
    if (saveAs) {
        SetPopupCommand(spec.entries[n++], s.popupTexts[3], &RunSaveAsCommand, p);
        SetPopupSeparator(spec.entries[n++], true);
    }
    if (s.popupTexts[4][0])
        SetPopupPlugins(spec.entries[n++], saveAs ? kPopupPluginSubmenu : kPopupPluginList, kPSKindExport,
                        kPSModeAny, s.popupTexts[4]);
    if (s.pluginPopup[0]) {
        SetPopupSeparator(spec.entries[n++], true);
        SetPopupCommand(spec.entries[n++], s.pluginPopup, &RunAddPluginFolder);
    }
    SetPopupEnd(spec.entries[n]);

    char name[kPluginNameRoom] = {};
    ePlugintype kind = kPlugintypeNone;
    ePluginsubtype subtype = kPluginsubtypeAny;
    long result = COmbrix_PSHostPopup::GetPSPluginChoice(&spec, name, sizeof name, kind, subtype);
    if (result == kUlvraErrQuiet || result == kUlvraErrNotImplemented) {
        popup = 0;
        return result;
    }
    if (result != kUlvraNoError || kind != kPlugintypeExport)
        return result;
    if (p->before)
        if (long err = p->before(p))
            return err;
    long err = COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, kPluginNameRoom,
                                                                          kPSPluginSaveExport, p);
    long after = p->after ? p->after(p) : 0;
    return err ? err : after;
}

}  // namespace

long COmbrix_SaveImage::Construct_SaveImageParams(sSaveImageParams* p, unsigned char preset)
{
    if (!p)
        return kUlvraErrInvalidParameter;
    *p = sSaveImageParams();
    if (preset) {
        p->typeCode = kJpegType;
        p->option = 3;
        std::memcpy(p->extension, ".jpg", 5);
    }
    return kUlvraNoError;
}

long COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(sSaveImageParams* p)
{
    if (!p)
        return kUlvraErrInvalidParameter;
    CImLink::Initialize();
    return SaveImageWithoutDialog(p);
}

long COmbrix_SaveImage::SaveImageDialog(sSaveImageParams* p)
{
    CImLink::Initialize();
    return ::SaveImageDialog(p);
}

long COmbrix_SaveImage::SaveImageViaDialogNoPopup(sSaveImageParams* p)
{
    if (!p)
        return kUlvraErrInvalidParameter;
    CImLink::Initialize();
    if (long err = ::SaveImageDialog(p))
        return err;
    return Save_CImageOrCMrImage_NoDialog(p);
}

long COmbrix_SaveImage::SaveImageViaDialog(unsigned char& popup, sSaveImageParams* p)
{
    if (!popup)
        return SaveImageViaDialogNoPopup(p);
    if (!p)
        return kUlvraErrInvalidParameter;
    CImLink::Initialize();
    return SaveViaPopup(popup, p);
}

long COmbrix_PrintImage::PrintDialogAndPrintCImage(CImage* image, float dpi, unsigned char flag)
{
    CPrintImage printer;
    long err = printer.PrintDialog(nullptr, long(dpi), flag);
    if (err == kUlvraErrCancelled)
        return kUlvraNoError;
    if (err)
        return err;
    return printer.Print(image, nullptr, long(dpi));
}

long COmbrix_PrintImage::PrintDialogAndPrintCMrImage(CMrImage* image, float dpi, unsigned char flag)
{
    CPrintMrImage printer;
    long err = printer.PrintDialog(nullptr, long(dpi), flag);
    if (err == kUlvraErrCancelled)
        return kUlvraNoError;
    if (err)
        return err;
    return printer.Print(image, nullptr, long(dpi));
}
