#include "services/CTwain.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CAppl.h>
#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

CTwain* CTwain::twain = nullptr;
long CTwain::constructed = 0;

namespace {

constexpr unsigned long kStartMemory = 3145728;
constexpr unsigned long kQueryMemory = 2097152;
constexpr long kLoopPasses = 20;
constexpr uint64_t kLargestStripBuffer = 64ull << 20;

enum ETwainError : long {
    kErrManagerRefused = 1,
    kErrNoManager = 4,
    kErrSourceWouldNotClose = 5,
    kErrSourceOpen = 6,
    kErrNoSource = 7,
    kErrLayout = 14,
    kErrManagerWouldNotClose = 15,
    kErrSourceWouldNotOpen = 16,
    kErrSourceWouldNotEnable = 17,
    kErrSourceWouldNotDisable = 19,
    kErrNoDescription = 20,
    kErrNoBufferSizes = 21,
    kErrNoPalette = 22,
    kErrNoBuffer = 23,
    kErrStripRefused = 24,
    kErrStripFailed = 25,
    kErrStripBadDestination = 26,
    kErrStripBadValue = 27,
    kErrStripOperation = 28,
    kErrStripSequence = 29,
    kErrPictureRefused = 30,
    kErrNoMemory = 31,
};

void CopyIdentityText(TW_STR32& to, const char* text)
{
    std::memset(to, 0, sizeof to);
    if (text)
        std::memcpy(to, text, strnlen(text, 33));
}

// 16.16 fixed from the source's value; a negative whole part means 72.
int32_t FixedResolution(const TW_FIX32& v)
{
    if (v.Whole < 0)
        return 72 << 16;
    return int32_t((uint32_t(uint16_t(v.Whole)) << 16) | v.Frac);
}

// The busy pointer for a scope, when there is an application to show it.
class CBusyPulse {
public:
    CBusyPulse()
    {
        appl = CAppl::Appl();
        if (!appl)
            return;
        wasBusy = appl->PointerBusy();
        if (!wasBusy)
            appl->SetPointerBusy();
        appl->PointerHeart(0);
    }
    CBusyPulse(const CBusyPulse&) = delete;
    CBusyPulse& operator=(const CBusyPulse&) = delete;
    ~CBusyPulse()
    {
        if (appl && !wasBusy)
            appl->SetPointerReady();
        if (appl)
            appl->PointerHeart(0);
    }

private:
    CAppl* appl = nullptr;
    bool wasBusy = false;
};

bool MakeFree(unsigned long bytes)
{
    CMemPool* data = CMemPool::Data();
    return data && data->MakeMinimumFreeContiguous(bytes);
}

}  // namespace

CTwain::CTwain(sPSImageTransfer* transfer, const char* wantedSource)
{
    if (constructed >= 1)
        return;
    ++constructed;
    counted = true;
    appId.Id = 0;
    appId.Version.MajorNum = 1;
    appId.Version.MinorNum = 6;
    appId.Version.Language = TWLG_USA;
    appId.Version.Country = TWCY_USA;
    char text[kOmbrixTextSize] = {};
    if (OmbrixSettings().applicationName[0])
        CopyTextBounded(OmbrixSettings().applicationName, text, sizeof text);
    else
        LoadOmbrixString(text, 127, 8, sizeof text, "");
    CopyIdentityText(appId.Version.Info, text);
    CopyIdentityText(appId.ProductName, text);
    appId.ProtocolMajor = 1;
    appId.ProtocolMinor = 6;
    appId.SupportedGroups = DG_CONTROL | DG_IMAGE;
    LoadOmbrixString(text, 127, 10, sizeof text, "");
    CopyIdentityText(appId.Manufacturer, text);
    LoadOmbrixString(text, 127, 11, sizeof text, "");
    CopyIdentityText(appId.ProductFamily, text);
    window = FindCanvasWindow();
    twain = this;
    record = transfer;
    if (wantedSource && *wantedSource) {
        const size_t n = std::strlen(wantedSource);
        wanted = new char[n + 1];
        std::memcpy(wanted, wantedSource, n + 1);
    }
    if (record) {
        record->lastImage = 1;
        record->imageCounter = -1;
        record->afterCounter = 0;
    }
    if (MakeFree(kStartMemory))
        valid = 1;
    else
        error = kErrNoMemory;
}

CTwain::~CTwain()
{
    if (!counted)
        return;
    if (dsmOpen || manager)
        TWCloseDSM();
    if (error) {
        char text[512] = {};
        LoadOmbrixString(text, 127, error, sizeof text, "");
        if (text[0])
            NotifyAppError(text);
    }
    if (window && IsWindow(window))
        SetFocus(window);
    delete[] wanted;
    twain = nullptr;
    --constructed;
    valid = 0;
}

CTwain* CTwain::Twain() { return constructed == 1 ? twain : nullptr; }

void CTwain::IncomingTwainImage(void*)
{
    if (Twain())
        CBusyPulse pulse;
}

TW_UINT16 CTwain::CallDSM(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!entry)
        return TWRC_FAILURE;
    return entry(&appId, destination, group, dat, msg, data);
}

TW_UINT16 CTwain::Condition(TW_IDENTITY* destination)
{
    TW_STATUS status{};
    if (CallDSM(destination, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS)
        return TWCC_BUMMER;
    return status.ConditionCode;
}

bool CTwain::TWOpenDSM()
{
    if (dsmOpen)
        return false;
    char folder[160] = {};
    const UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    if (n == 0 || n >= sizeof folder)
        return false;
    char name[kOmbrixTextSize] = {};
    LoadOmbrixString(name, 127, 13, sizeof name, "");
    const std::string path = std::string(folder) + "/" + name;
    const DWORD attributes = name[0] ? GetFileAttributesA(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = kErrNoManager;
        return false;
    }
    // The file that was checked is the one loaded, never a namesake found
    // on the loader's path.
    manager = LoadLibraryA(path.c_str());
    if (!manager) {
        error = kErrNoManager;
        return false;
    }
    entry = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(manager, kDsmEntryExport)));
    if (!entry) {
        FreeLibrary(manager);
        manager = nullptr;
        error = kErrNoManager;
        return false;
    }
    HWND parent = window;
    if (CallDSM(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) {
        entry = nullptr;
        FreeLibrary(manager);
        manager = nullptr;
        error = kErrManagerRefused;
        return false;
    }
    dsmOpen = 1;
    return true;
}

void CTwain::TWCloseDSM()
{
    if (dsmOpen) {
        HWND parent = window;
        if (CallDSM(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS) {
            Condition(nullptr);
            if (CallDSM(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent) != TWRC_SUCCESS)
                error = kErrManagerWouldNotClose;
        }
    }
    dsmOpen = 0;
    sourceId.Id = 0;
    std::memset(sourceId.ProductName, 0, sizeof sourceId.ProductName);
    entry = nullptr;
    if (manager)
        FreeLibrary(manager);
    manager = nullptr;
}

bool CTwain::TWHardWiredDS()
{
    if (!wanted || !dsmOpen)
        return false;
    TW_IDENTITY candidate{};
    for (TW_UINT16 msg = MSG_GETFIRST; CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &candidate) == TWRC_SUCCESS;
         msg = MSG_GETNEXT) {
        if (std::strncmp(candidate.ProductName, wanted, sizeof candidate.ProductName - 1) == 0) {
            sourceId = candidate;
            return true;
        }
    }
    return false;
}

bool CTwain::TWGetSourceID()
{
    if (TWHardWiredDS())
        return true;
    if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &sourceId) == TWRC_SUCCESS)
        return true;
    error = kErrNoSource;
    return false;
}

bool CTwain::TWOpenDS()
{
    if (!dsmOpen || dsOpen)
        return false;
    if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &sourceId) != TWRC_SUCCESS) {
        if (Condition(nullptr) != TWCC_OPERATIONERROR)
            error = kErrSourceWouldNotOpen;
        return false;
    }
    dsOpen = 1;
    return true;
}

bool CTwain::TWEnableDS()
{
    ui.ShowUI = 1;
    ui.ModalUI = 0;
    ui.hParent = window;
    if (CallDSM(&sourceId, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
        if (Condition(&sourceId) != TWCC_OPERATIONERROR)
            error = kErrSourceWouldNotEnable;
        return false;
    }
    dsEnabled = 1;
    return true;
}

bool CTwain::TWDisableDS()
{
    ui.hParent = window;
    if (CallDSM(&sourceId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) == TWRC_SUCCESS) {
        dsEnabled = 0;
        return true;
    }
    const TW_UINT16 condition = Condition(&sourceId);
    if (condition == TWCC_SEQERROR && DropToTargetState(4)) {
        dsEnabled = 0;
        return true;
    }
    if (condition != TWCC_OPERATIONERROR)
        error = kErrSourceWouldNotDisable;
    return false;
}

bool CTwain::TWCloseDS()
{
    if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceId) != TWRC_SUCCESS) {
        error = kErrSourceWouldNotClose;
        return false;
    }
    dsOpen = 0;
    return true;
}

bool CTwain::DropToTargetState(int state)
{
    if (state > 6)
        return true;
    TW_PENDINGXFERS pending{};
    if (CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS)
        Condition(&sourceId);
    if (state == 6)
        return true;
    if (CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) != TWRC_SUCCESS)
        Condition(&sourceId);
    if (state == 5)
        return true;
    if (CallDSM(&sourceId, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui) != TWRC_SUCCESS) {
        Condition(&sourceId);
        return false;
    }
    dsEnabled = 0;
    if (state == 4)
        return true;
    if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &sourceId) != TWRC_SUCCESS) {
        Condition(nullptr);
        return false;
    }
    dsOpen = 0;
    return true;
}

bool CTwain::SetSingleCapability(TW_UINT16 capability, TW_UINT16 type, long value)
{
    if (type > TWTY_BOOL)
        return false;
    HGLOBAL container = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
    if (!container)
        return false;
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(container));
    if (!one) {
        GlobalFree(container);
        return false;
    }
    one->ItemType = type;
    // The value in its type's width, at the item's place.
    if (type == TWTY_INT8 || type == TWTY_UINT8) {
        const uint8_t v = uint8_t(value);
        std::memcpy(&one->Item, &v, 1);
    } else if (type == TWTY_INT16 || type == TWTY_UINT16 || type == TWTY_BOOL) {
        const uint16_t v = uint16_t(value);
        std::memcpy(&one->Item, &v, 2);
    } else {
        const uint32_t v = uint32_t(value);
        std::memcpy(&one->Item, &v, 4);
    }
    GlobalUnlock(container);
    TW_CAPABILITY cap{capability, TWON_ONEVALUE, container};
    const bool ok = CallDSM(&sourceId, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap) == TWRC_SUCCESS;
    GlobalFree(container);
    return ok;
}

bool CTwain::GetCurrentCapability(TW_UINT16 capability, long& value)
{
    TW_CAPABILITY cap{capability, 0, nullptr};
    if (CallDSM(&sourceId, DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, &cap) != TWRC_SUCCESS)
        return false;
    if (!cap.hContainer)
        return false;
    bool ok = false;
    if (cap.ConType == TWON_ONEVALUE && GlobalSize(cap.hContainer) >= sizeof(TW_ONEVALUE)) {
        if (const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(cap.hContainer))) {
            uint8_t bytes[4];
            std::memcpy(bytes, &one->Item, 4);
            int8_t s8;
            int16_t s16;
            uint16_t u16;
            int32_t s32;
            uint32_t u32;
            std::memcpy(&s8, bytes, 1);
            std::memcpy(&s16, bytes, 2);
            std::memcpy(&u16, bytes, 2);
            std::memcpy(&s32, bytes, 4);
            std::memcpy(&u32, bytes, 4);
            ok = true;
            switch (one->ItemType) {
            case TWTY_INT8: value = s8; break;
            case TWTY_UINT8: value = bytes[0]; break;
            case TWTY_INT16: value = s16; break;
            case TWTY_UINT16:
            case TWTY_BOOL: value = u16; break;
            case TWTY_INT32: value = s32; break;
            case TWTY_UINT32: value = long(u32); break;
            default: ok = false; break;
            }
            GlobalUnlock(cap.hContainer);
        }
    }
    GlobalFree(cap.hContainer);
    return ok;
}

long CTwain::TWAcquire()
{
    if (!TWOpenDSM())
        return 1;
    long result = 1;
    if (TWGetSourceID() && error == 0 && TWOpenDS()) {
        const SOmbrixOptions& options = OmbrixOptions();
        if (!SetSingleCapability(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY))
            Condition(&sourceId);
        if (error == 0) {
            SetSingleCapability(ICAP_TILES, TWTY_BOOL, 0);
            SetSingleCapability(CAP_XFERCOUNT, TWTY_INT16, options.acceptFirstImageAndIgnoreTheRest ? 1 : -1);
        }
        if (TWEnableDS()) {
            countdown = kLoopPasses;
            done = 0;
            transfersHappened = 0;
            transferResult = 0;
            RunLoop();
            result = transferResult;
            TWDisableDS();
        }
        TWCloseDS();
    }
    TWCloseDSM();
    return result;
}

void CTwain::RunLoop()
{
    while (!transferResult && countdown > 0 && dsmOpen && dsOpen) {
        MSG message{};
        const bool got = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        // Until the source has sent its pictures the loop sleeps on the
        // queue; afterwards its passes run down without waiting.
        if (!got && !transfersHappened) {
            WaitMessage();
            continue;
        }
        if (got && message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));  // for the application's own loop
            done = 1;
        } else if (got && !ProcessTWMessage(&message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (!dsEnabled)
            done = 1;
        if (transfersHappened)
            --countdown;
        if (done)
            break;
    }
}

unsigned char CTwain::WaitImage()
{
    while (!done && !transferResult && countdown > 0 && dsmOpen && dsOpen) {
        const long before = countdown;
        RunLoop();
        if (countdown == before && !done && !transferResult)
            break;
    }
    return transferResult == 0;
}

bool CTwain::ProcessTWMessage(MSG* message)
{
    if (!dsmOpen || !dsOpen)
        return false;
    TW_EVENT event{message, MSG_NULL};
    const TW_UINT16 rc = CallDSM(&sourceId, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
    const SOmbrixOptions& options = OmbrixOptions();
    if (event.TWMessage == MSG_XFERREADY) {
        TW_PENDINGXFERS pending{1, 0};
        for (;;) {
            RepaintHostCanvas();
            ++imagesStarted;
            transferResult = MemoryStripTransfer();
            pending = TW_PENDINGXFERS{};
            if (CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
                Condition(&sourceId);
                pending.Count = 0;
            }
            bool stop = false;
            if (record) {
                ++record->imageCounter;
                record->lastImage = pending.Count == 0;
                const char* product = sourceId.ProductName[0] ? sourceId.ProductName : "TWAIN";
                CopyTextBounded(product, record->moduleName, sizeof record->moduleName);
                if (!options.acceptFirstImageAndIgnoreTheRest || options.alwaysSavePSImportedImagesToTempFile)
                    stop = record->deliver && record->deliver(record) != 0;
            }
            if (stop || pending.Count == 0 || options.acceptFirstImageAndIgnoreTheRest) {
                if (pending.Count != 0 &&
                    CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending) != TWRC_SUCCESS)
                    Condition(&sourceId);
                break;
            }
        }
        transfersHappened = 1;
        imagesRead = record ? record->imageCounter + 1 : imagesStarted;
    } else if (event.TWMessage == MSG_CLOSEDSREQ) {
        if (imagesStarted == 0) {
            transferResult = kUlvraErrCancelled;
        } else {
            TW_PENDINGXFERS pending{};
            if (CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS) {
                if (pending.Count != 0)
                    CallDSM(&sourceId, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            } else {
                Condition(&sourceId);
            }
        }
        done = 1;
    }
    return rc == TWRC_DSEVENT;
}

long CTwain::MemoryStripTransfer()
{
    if (!record)
        return 1;
    TW_IMAGEINFO info{};
    if (CallDSM(&sourceId, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS || info.ImageWidth < 1 ||
        info.ImageLength < 1) {
        error = kErrNoDescription;
        return 1;
    }
    sImageInfo& source = record->source;
    source.width = info.ImageWidth;
    source.height = info.ImageLength;
    source.hres = FixedResolution(info.XResolution);
    source.vres = FixedResolution(info.YResolution);

    sImageInfo& module = record->module;
    const bool planar = info.Planar != 0;
    const int samples = std::clamp<int>(info.SamplesPerPixel, 0, 8);
    module.bitsPerSample = info.BitsPerSample[0];
    module.mode = info.PixelType == TWPT_RGB       ? kImageModeRGB
                  : info.PixelType == TWPT_GRAY    ? kImageModeGray
                  : info.PixelType == TWPT_PALETTE ? kImageModeIndexed
                                                   : kImageModeBitmap;
    module.samplesPerPixel = info.SamplesPerPixel;
    module.columnBytes = planar ? 1 : info.SamplesPerPixel;
    module.bitsPerPixel = info.BitsPerPixel;
    if (!planar && samples == 3 && info.BitsPerSample[0] == 24 && info.BitsPerSample[1] == 24 &&
        info.BitsPerSample[2] == 24 && info.BitsPerPixel == 24)
        module.bitsPerSample = 8;
    module.red = red;
    module.green = green;
    module.blue = blue;
    if (samples == 4)
        SetPlaneMapARGB(module.planeMap);
    else
        SetPlaneMapRGBA(module.planeMap);
    if (info.PixelType == TWPT_BW) {
        long flavor = -1;
        const bool chocolate = GetCurrentCapability(ICAP_PIXELFLAVOR, flavor) && flavor == TWPF_CHOCOLATE;
        red[0] = chocolate ? 0 : 255;
        red[1] = chocolate ? 255 : 0;
    }
    if (IsAcceptedImageFormat(&module)) {
        error = kErrLayout;
        return 1;
    }
    TW_SETUPMEMXFER setup{};
    if (CallDSM(&sourceId, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
        error = kErrNoBufferSizes;
        return 1;
    }
    if (info.PixelType == TWPT_PALETTE) {
        if (CallDSM(&sourceId, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) != TWRC_SUCCESS ||
            palette.NumColors > 256 || (palette.PaletteType != TWPA_RGB && palette.PaletteType != TWPA_GRAY)) {
            error = kErrNoPalette;
            return 1;
        }
        std::memset(red, 0, sizeof red);
        std::memset(green, 0, sizeof green);
        std::memset(blue, 0, sizeof blue);
        for (int i = 0; i < palette.NumColors; ++i) {
            const TW_ELEMENT8& c = palette.Colors[i];
            red[c.Index] = c.Channel1;
            green[c.Index] = c.Channel2;
            blue[c.Index] = c.Channel3;
        }
    }
    uint64_t size = setup.Preferred;
    if (size == TWON_DONTCARE32)
        size = setup.MinBufSize;
    if (size == TWON_DONTCARE32)
        size = info.ImageWidth == -1 ? 131072
                                     : uint64_t(std::min<int32_t>(info.ImageLength, 128)) * uint64_t(samples) *
                                           uint64_t(info.ImageWidth);
    size = (size + 1) & ~uint64_t(1);
    if (size == 0 || size > kLargestStripBuffer) {
        error = kErrNoBuffer;
        return kUlvraErrOutOfMemory;
    }
    CMemBlock block(static_cast<unsigned long>(size + 512), CMemPool::Data());
    if (!block.IsValid() || !block.Get()) {
        error = kErrNoBuffer;
        return kUlvraErrOutOfMemory;
    }
    long result = record->begin ? record->begin(record) : 0;
    if (result)
        error = kErrPictureRefused;
    else
        result = StripLoop(reinterpret_cast<unsigned char*>(block.Get()), uint32_t(size), planar);
    return record->end ? record->end(record, result) : result;
}

long CTwain::StripLoop(unsigned char* block, uint32_t length, bool planar)
{
    sImageInfo& module = record->module;
    const sImageInfo& source = record->source;
    const int samples = std::clamp<int>(module.samplesPerPixel, 1, 8);
    const uint64_t bitsAcross = planar ? uint64_t(module.bitsPerSample) : uint64_t(module.bitsPerPixel);
    long refusal = 0;
    for (;;) {
        TW_IMAGEMEMXFER strip{};
        strip.Compression = 0xFFFF;
        strip.BytesPerRow = strip.Columns = strip.Rows = strip.XOffset = strip.YOffset = strip.BytesWritten =
            TWON_DONTCARE32;
        strip.Memory = {TWMF_APPOWNS | TWMF_POINTER, length, block};
        const TW_UINT16 rc = CallDSM(&sourceId, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &strip);
        if (rc == TWRC_CANCEL)
            return kUlvraErrCancelled;
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
            switch (Condition(&sourceId)) {
            case TWCC_OPERATIONERROR: error = kErrStripOperation; break;
            case TWCC_BADVALUE: error = kErrStripBadValue; break;
            case TWCC_SEQERROR: error = kErrStripSequence; break;
            case TWCC_BADDEST: error = kErrStripBadDestination; break;
            default: error = kErrStripFailed; break;
            }
            return 1;
        }
        // A compressed strip cannot be read here, the last one no more than
        // the others: the picture would come out with a band missing.
        if (strip.Compression != TWCP_NONE) {
            error = kErrLayout;
            return 1;
        }
        // The source's sizes are checked against the block and the picture
        // before a byte of the strip is read.
        const uint64_t rows = strip.Rows, perRow = strip.BytesPerRow, columns = strip.Columns;
        const uint64_t needed = perRow * rows * (planar ? uint64_t(samples) : 1);
        const bool fits = needed <= length && (columns * bitsAcross + 7) / 8 <= perRow &&
                          uint64_t(strip.XOffset) + columns <= uint64_t(source.width) &&
                          uint64_t(strip.YOffset) + rows <= uint64_t(source.height) &&
                          (strip.BytesWritten == TWON_DONTCARE32 || strip.BytesWritten <= length) &&
                          perRow <= 0x7FFFFFFF;
        if (rows > 0 && !fits) {
            error = kErrStripFailed;
            return 1;
        }
        if (rows > 0 && columns > 0) {
            // The strip lands at its offsets in the picture: the rectangle is
            // in picture coordinates, the data its first pixel.
            module.width = source.width;
            module.height = source.height;
            module.rect = {int32_t(strip.YOffset), int32_t(strip.XOffset), int32_t(strip.YOffset + rows),
                           int32_t(strip.XOffset + columns)};
            module.rowBytes = int32_t(perRow);
            module.planeBytes = planar ? int32_t(rows * perRow) : 1;
            module.data = block;
            record->planeCount = int16_t(samples);
            for (int i = 0; i < samples && i < 4; ++i)
                record->planes[i] = module.planeMap[i];
            if (!refusal && record->transfer) {
                if (long r = record->transfer(record)) {
                    error = kErrStripRefused;
                    refusal = r;
                }
            }
        }
        if (rc == TWRC_XFERDONE)
            return refusal;
    }
}

long CTwain::SelectSource()
{
    if (!TWOpenDSM())
        return 1;
    long result = 0;
    if (dsOpen) {
        error = kErrSourceOpen;
        result = 1;
    } else {
        UserSelect();
    }
    TWCloseDSM();
    return result;
}

long CTwain::UserSelect()
{
    const TW_UINT16 rc = CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &sourceId);
    if (rc == TWRC_SUCCESS || rc == TWRC_CANCEL)
        return rc == TWRC_SUCCESS ? 0 : long(kUlvraErrCancelled);
    std::memset(&sourceId, 0, sizeof sourceId);
    error = kErrNoSource;
    return 1;
}

long CTwain::DefaultSourceName(char* name, unsigned long size)
{
    if (CallDSM(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &sourceId) != TWRC_SUCCESS) {
        error = kErrNoSource;
        return 1;
    }
    if (name && size)
        CopyTextBounded(sourceId.ProductName, name, size);
    return 0;
}

long CTwain::TWGetDefaultSourceName(char* name)
{
    if (!TWOpenDSM())
        return 1;
    long result = DefaultSourceName(name, sizeof sourceId.ProductName);
    TWCloseDSM();
    return result;
}

long TwainAcquireImages(sPSImageTransfer* transfer, const char* wantedSource)
{
    std::optional<COsModality> modality;
    if (CAppl::Appl())
        modality.emplace();
    auto* object = new CTwain(transfer, wantedSource);
    if (!object)
        return kUlvraErrHandled;
    long result = kUlvraErrHandled;
    if (object->IsValid()) {
        MakeFree(kStartMemory);
        CSelector selector(CMemPool::Data());
        const long acquired = object->TWAcquire();
        result = acquired != 0 || object->GetNumImagesReadIn() > 1 ? long(kUlvraErrHandled) : 0;
    }
    delete object;
    return result;
}

long QueryDefaultTwainSourceName(char* name)
{
    if (name)
        name[0] = 0;
    CTwain object(nullptr, nullptr);
    if (!object.IsValid())
        return kUlvraErrHandled;
    MakeFree(kQueryMemory);
    CSelector selector(CMemPool::Data());
    if (!object.OpenManager())
        return kUlvraErrHandled;
    const long result = object.DefaultSourceName(name, sizeof(TW_STR32)) == 0 ? 0 : long(kUlvraErrHandled);
    object.CloseManager();
    return result;
}

long SelectTwainSourceFromManager()
{
    std::optional<COsModality> modality;
    if (CAppl::Appl())
        modality.emplace();
    CTwain object(nullptr, nullptr);
    if (!object.IsValid())
        return kUlvraErrHandled;
    if (!object.OpenManager())
        return kUlvraErrHandled;
    object.UserSelect();
    object.CloseManager();
    return 0;
}
