// Saving and printing pictures: a save is described by one sSaveImageParams
// record and written through the registry's writer for its type (or a
// file-format plug-in of the image services; the plug-in host's own save
// without a dialog is COmbrix_PSHost::SaveImage_via_PSPlugin_NoDialog). A picture is written to a new
// file beside its target that replaces the target only once it is whole, so
// a failed save never costs the old file.
#pragma once

#include "frame/sSaveImageParams.h"

#include <foundation/CBaseObject.h>

class CImage;
class CMrImage;

class COmbrix_SaveImage : public CBaseObject {
public:
    COmbrix_SaveImage() = default;
    COmbrix_SaveImage(const COmbrix_SaveImage&) : CBaseObject() {}
    COmbrix_SaveImage& operator=(const COmbrix_SaveImage&) { return *this; }
    ~COmbrix_SaveImage() override = default;

    // Clears the record; with preset a JPEG of option 3 (".jpg"). 0.
    static long Construct_SaveImageParams(sSaveImageParams* params, unsigned char preset);
    // Writes the record's image to its target: 0, or the error of before, of
    // the writing or of after. A save with no writer or plug-in for the type
    // or the extension writes nothing and gives 14.
    static long Save_CImageOrCMrImage_NoDialog(sSaveImageParams* params);
    // The save dialog for the record: its target, option and extension
    // become the user's choice (the type code 0: the extension names the
    // format). 0, 24 on cancel, or the dialog's error.
    static long SaveImageDialog(sSaveImageParams* params);
    static long SaveImageViaDialogNoPopup(sSaveImageParams* params);
    // With popup set, the save popup (save as, export plug-ins, plug-in
    // folder); results 25 and 27 of the popup clear the flag.
    static long SaveImageViaDialog(unsigned char& popup, sSaveImageParams* params);
};

class COmbrix_PrintImage : public CBaseObject {
public:
    COmbrix_PrintImage() = default;
    COmbrix_PrintImage(const COmbrix_PrintImage&) : CBaseObject() {}
    COmbrix_PrintImage& operator=(const COmbrix_PrintImage&) { return *this; }
    ~COmbrix_PrintImage() override = default;

    // The print dialog, then the print; the user's cancel gives 0.
    static long PrintDialogAndPrintCImage(CImage* image, float dpi, unsigned char flag);
    static long PrintDialogAndPrintCMrImage(CMrImage* image, float dpi, unsigned char flag);
};
