// The public face of the plug-in host: the static class through which the
// program and the rest of the image library load pictures through acquire
// and file-format modules (and TWAIN), save them through export and
// file-format modules, and filter them through filter modules. Every
// operation runs in the nested OS-modal state, and acquired pictures are
// handed to the application as files dropped on its window.
#pragma once

#include "frame/sSaveImageParams.h"
#include "services/sPSImageTransfer.h"

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>

#include <cstdint>

// Where LoadPSPluginImageInto_AppImage takes its picture from.
enum eLoadMode : long {
    kLoadAcquirePlugin = 0,  // the acquire module named (or chosen in a popup)
    kLoadFormatPlugin = 1,   // a file-format module that reads the file
    kLoadTwain = 2,          // the default TWAIN source
};
enum ePSPluginSaveMethod : long { kPSPluginSaveExport = 0, kPSPluginSaveFormat = 1 };
// What the untyped image of an operation is.
enum eInternalImageFormat : long { kInternalCImage = 0, kInternalMrImage = 1 };

inline constexpr uint32_t kTwainTypeCode = 0x5457414E;  // 'TWAN'

class COmbrix_PSHost : public CBaseObject {
public:
    COmbrix_PSHost() = default;
    COmbrix_PSHost(const COmbrix_PSHost&) : CBaseObject() {}
    COmbrix_PSHost& operator=(const COmbrix_PSHost&) { return *this; }
    ~COmbrix_PSHost() override = default;

    // Scans the plug-in folder and its subfolders (and the extra folder the
    // user chose, asked for with askForFolder or the Option key) and
    // rebuilds the plug-in table and its cache. 0; 24 when the user cancels
    // the folder chooser; an error of the folder layer or the walk. While
    // the table is locked the scan waits for the last unlock.
    static long RegisterPluginsInFolder(unsigned char askForFolder);

    // A picture from an acquire module (its menu or file name in name, or
    // chosen from a popup when name is empty), a file-format module reading
    // file (chosen by the file's extension when name is empty) or TWAIN.
    // With wantPixels, image receives a new CMrImage (tiled) or CImage that
    // the caller owns; without, only the header values are given. 0; 24 on
    // cancel (and for a picture of no size); 25 when no module was chosen;
    // 26 when none served; 1 when the named module is not there; 2 when no
    // format module reads the file.
    static long LoadPSPluginImageInto_AppImage(char* name, long nameSize, void*& image, long tiled, long& width,
                                               long& height, float& hres, float& vres, long& bitsPerPixel,
                                               long& typeCode, const FSSpec* file, eLoadMode mode,
                                               unsigned char wantPixels, unsigned char unused);
    // The request's image through an export module or a file-format module
    // (named, or chosen from a popup). A format module writes the request's
    // target: a new file that replaces it only once the module succeeded.
    static long Save_AppImage_via_PSExportOrFormatSavePlugIn(char* name, long nameSize, ePSPluginSaveMethod method,
                                                             sSaveImageParams* params);
    // Filters the image in place, or, with newImage, gives the filtered
    // result there and leaves the image as it was. parameters as the filter
    // run takes them (null: the module's parameters are freed afterwards).
    static long PSHost_Filter_Name(char* name, long nameSize, void* image, void** newImage, long tiled, float& hres,
                                   float& vres, long& bitsPerPixel, void** parameters);
    // A request made for the image (bits 32 or 24, a resolution of 0 read
    // as 72) handed to the module of that name.
    static long SaveImage_via_PSPlugin_NoDialog(void* image, eInternalImageFormat kind, unsigned long bits,
                                                float hdpi, float vdpi, char* name, long nameLength,
                                                ePSPluginSaveMethod method, FSSpec* target);
};

// The nested OS-modal state every public operation runs in: on the first
// level the application becomes modal for the system, bytes (0: 2 MB) of
// contiguous memory are made free in the Data pool, and that pool is
// selected; the last leave restores all of it.
void EnterOsModalState(long bytes);
void LeaveOsModalState();
long OsModalLevel();

class COsModalState {
public:
    explicit COsModalState(long bytes = 0) { EnterOsModalState(bytes); }
    ~COsModalState() { LeaveOsModalState(); }
    COsModalState(const COsModalState&) = delete;
    COsModalState& operator=(const COsModalState&) = delete;
};

// The deliver step of the load transfer: saves the picture the transfer
// record holds with the delivery request (in the import folder, numbered
// on from the request's name; with Control held the save dialog is shown
// first) and posts it to the application as a dropped file. 1 when the
// record holds no picture.
long DeliverImportedImage(sPSImageTransfer* transfer);
// The command of the acquire popups: the save dialog on the delivery
// request, whose folder becomes the one acquired pictures are saved in.
long ChooseDeliveryFile();
