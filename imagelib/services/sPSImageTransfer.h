// Pixels between a module's buffers (plug-ins, scanner sources) and the
// host's 32-bit images. A run fills the module-side description and calls
// the record's procedures; they convert between the module's layouts and
// the host's pixels through one temporary image per slot.
#pragma once

#include <win32/Win32Types.h>

#include <cstdint>

class CImage;
class CImNavigator;
class CMrImage;
struct sSaveImageParams;

// Modes of a description.
enum : int32_t { kImageModeBitmap = 0, kImageModeGray = 1, kImageModeIndexed = 2, kImageModeRGB = 3 };

struct sImageRect {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};

// One image as one side sees it. `data` points at the pixel at the
// rectangle's top left; width and height bound the rectangle.
struct sImageInfo {
    int32_t slot = 0;
    void* data = nullptr;
    int32_t mode = 0;
    int32_t width = 0, height = 0;
    int32_t hres = 0, vres = 0;  // 16.16 fixed
    unsigned char* red = nullptr;
    unsigned char* green = nullptr;
    unsigned char* blue = nullptr;
    int32_t bitsPerPixel = 0, samplesPerPixel = 0, bitsPerSample = 0;
    int32_t columnBytes = 0, rowBytes = 0, planeBytes = 0;
    int16_t planeMap[4] = {0, 0, 0, 0};  // entry i: the plane at byte i x planeBytes of a pixel
    sImageRect rect;
};

struct sPSImageSlot {
    CImage* image = nullptr;
    CImNavigator* navigator = nullptr;
    sImageInfo info;
    sImageRect held;  // what the image holds
    HGLOBAL buffer = nullptr;
    void* locked = nullptr;
    long capacityRowBytes = 0, capacityRows = 0;
};

struct sPSImagePair {
    CMrImage* sourceMr = nullptr;
    CMrImage* resultMr = nullptr;
    CImage* source = nullptr;
    CImage* result = nullptr;
    unsigned char resultMade = 0;  // the result was made by begin or open
    sPSImageSlot slots[2];
    unsigned char tiled = 0;
    unsigned char hostBuffer = 0;
};

struct sPSImageTransfer;
using ImageTransferProc = long (*)(sPSImageTransfer* transfer);
using ImageTransferEndProc = long (*)(sPSImageTransfer* transfer, long status);
using ImageTransferTakeProc = long (*)(sPSImageTransfer* transfer, void** image);

struct sPSImageTransfer {
    sImageInfo source;  // the caller's image as the module should see it
    sImageInfo module;  // the buffer being exchanged
    int16_t planeCount = 0;
    int16_t planes[8] = {};
    unsigned char direction = 0;  // 1 host to module, 0 module to host
    unsigned char copySource = 0;
    unsigned char newImage = 0;
    sPSImagePair* pair = nullptr;
    unsigned char lastImage = 0;
    long imageCounter = 0;
    long afterCounter = 0;  // the pictures delivered: numbers the saved files
    sSaveImageParams* deliverTo = nullptr;
    char moduleName[21] = {};
    ImageTransferProc open = nullptr;
    ImageTransferProc begin = nullptr;
    ImageTransferProc transfer = nullptr;
    ImageTransferEndProc end = nullptr;
    ImageTransferProc deliver = nullptr;
    ImageTransferTakeProc takeResult = nullptr;
    ImageTransferProc dispose = nullptr;
    sPSImagePair pairStorage;  // what pair points at once set up
};

// Clears the record; every procedure answers 0 until a set-up installs its own.
void InitImageTransfer(sPSImageTransfer* transfer);

// The set-ups: each fills the pair from the source image (a CImage, or a
// CMrImage when tiled) and installs the procedures of its use.
void SetUpFilterTransfer(sPSImageTransfer* transfer, void* source, unsigned char tiled);
void SetUpExportTransfer(sPSImageTransfer* transfer, void* source, unsigned char tiled);
void SetUpFormatWriteTransfer(sPSImageTransfer* transfer, void* source, unsigned char tiled);
// Acquire, format read and TWAIN: no source, a new result of the source
// description's size, slot 1 on both sides, last image 1, counter -1; each
// picture is delivered to the application (DeliverImportedImage).
void SetUpLoadTransfer(sPSImageTransfer* transfer, unsigned char tiled);

// Copies the overlap of two tiled images in bands of 100 rows, without
// marking it touched: 0, or 9.
long CopyMrImageInBands(CMrImage* from, CMrImage* to);

// 0 when the transfer handles the layout, else 1.
long IsAcceptedImageFormat(const sImageInfo* info);
void SetPlaneMapRGBA(int16_t* map);
void SetPlaneMapBGRA(int16_t* map);
void SetPlaneMapARGB(int16_t* map);
void CopyPlaneMap(const int16_t* from, int16_t* to);
// The host's own layout: RGB, 32 bits in 4 samples, blue first.
void SetHostImageLayout(sImageInfo* info);
float HorizontalResolution(const sImageInfo* info);
float VerticalResolution(const sImageInfo* info);

// Converts the overlap of the two rectangles (each clipped to its image)
// from the source layout into the target's, which must be RGB; for an RGB
// source only the listed planes. 0, or 1 when it cannot be done.
long ConvertImageRect(const sImageInfo* source, const sImageRect& sourceRect, const sImageInfo* target,
                      const sImageRect& targetRect, long planeCount, const int16_t* planes);
