// The helpers every run shares, and the acquire and export runs.
#include "services/OmbrixPSPluginRuns.h"

#include "services/OmbrixPSPluginLoader.h"
#include "services/OmbrixPSPluginSuites.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>

#include <cstring>

// ---- shared ----------------------------------------------------------------------------

void FillPSHostSuites(sPSHostSuites& suites)
{
    BuildPSBufferProcs(suites.buffers);
    BuildPSHandleProcs(suites.handles);
}

long PSRunResult(long result) { return result == PI_USER_CANCELED ? long(kUlvraErrCancelled) : result; }

bool SetPSTransferPlanes(sPSImageTransfer* t, int lo, int hi, const int16_t* map)
{
    const int count = hi - lo + 1;
    if (lo < 0 || count < 1 || count > int(sizeof t->planes / sizeof t->planes[0]) || hi > 15)
        return false;
    t->planeCount = int16_t(count);
    for (int i = 0; i < count; ++i)
        t->planes[i] = map ? map[lo + i] : int16_t(lo + i);
    return true;
}

int32_t PSFixedResolution(float dpi)
{
    if (!(dpi > 0.0f) || dpi > 32767.0f)
        dpi = 72.0f;
    return int32_t(dpi * 65536.0f + 0.5f);
}

namespace {

constexpr int32_t kPSDefaultResolution = 0x480000;  // 72 dpi

// ---- acquire -----------------------------------------------------------------------------

struct SAcquireRun {
    PIAcquireRecord block;
    sPSImageTransfer* transfer = nullptr;
};
SAcquireRun gAcquire;

bool RectEmpty(const PIRect& r) { return r.bottom <= r.top || r.right <= r.left; }

sImageRect RectOf(const PIRect& r) { return sImageRect{r.top, r.left, r.bottom, r.right}; }

// The module's buffer into the host's image (also the advance-state
// procedure).
long AcquireTransferStep()
{
    PIAcquireRecord& a = gAcquire.block;
    sPSImageTransfer* t = gAcquire.transfer;
    if (!t || !a.data || RectEmpty(a.theRect))
        return 0;
    sImageInfo& m = t->module;
    const int samples = a.imageMode == PI_MODE_RGB ? a.planes : 1;
    m.rect = RectOf(a.theRect);
    m.width = t->source.width;
    m.height = t->source.height;
    m.columnBytes = a.colBytes;
    m.rowBytes = a.rowBytes;
    m.planeBytes = a.planeBytes;
    m.bitsPerSample = a.depth;
    m.mode = a.imageMode;
    m.samplesPerPixel = samples;
    m.bitsPerPixel = a.depth * samples;
    m.data = a.data;
    m.red = a.redLUT;
    m.green = a.greenLUT;
    m.blue = a.blueLUT;
    CopyPlaneMap(a.planeMap, m.planeMap);
    if (!SetPSTransferPlanes(t, a.loPlane, a.hiPlane, a.planeMap))
        return 1;
    t->direction = 0;
    return HostCodeForPlugin(t->transfer(t));
}

int16_t AcquireAdvance() { return int16_t(AcquireTransferStep()); }

void FillAcquireBlock(PIAcquireRecord& a, sPSPluginRecord* record, sPSHostSuites& suites)
{
    std::memset(&a, 0, sizeof a);
    a.abortProc = PSTestAbort;
    a.progressProc = GetProgressProc(record);
    a.maxData = kPSMaxData;
    a.imageHRes = a.imageVRes = kPSDefaultResolution;
    CToPascalString(OmbrixSettings().acquireName, a.filename, sizeof a.filename - 1);
    a.dirty = 1;
    for (int16_t i = 0; i < 16; ++i)
        a.planeMap[i] = i;
    a.canTranspose = 1;
    a.needTranspose = 0;
    a.diskSpace = kPSDiskSpace;
    a.hostSig = PI_HOST_SIGNATURE;
    a.hostModes = PI_HOST_MODES_ALL;
    a.spaceEstimate = PSSpaceEstimate;
    a.platformData = PSPlatformData();
    a.bufferProcs = &suites.buffers;
    a.handleProcs = &suites.handles;
    a.processEvent = PSProcessEvent;
    a.displayPixels = PSDisplayPixels;
    a.canFinalize = 1;
    a.advanceState = AcquireAdvance;
}

// The module gave a name of its own when its file name is no longer the
// default one (compared without case over its length).
bool NameChanged(const PIAcquireRecord& a)
{
    unsigned char proposed[256] = {};
    CToPascalString(OmbrixSettings().acquireName, proposed, sizeof proposed - 1);
    if (a.filename[0] != proposed[0])
        return true;
    char given[256] = {}, original[256] = {};
    PascalToCString(a.filename, given, sizeof given);
    PascalToCString(proposed, original, sizeof original);
    return CompareTextIgnoringCase(given, original) != 0;
}

// Calls a selector with a result word of its own; a zero result so far
// takes the selector's.
void CallTaking(sPSPluginRecord* record, int16_t selector, void* block, intptr_t* data, long& result)
{
    int16_t own = 0;
    CallPSPlugin(record, selector, block, data, &own);
    if (result == 0)
        result = own;
}

// ---- export --------------------------------------------------------------------------------

struct SExportRun {
    PIExportRecord block;
    sPSImageTransfer* transfer = nullptr;
};
SExportRun gExport;

long ExportTransferStep()
{
    PIExportRecord& e = gExport.block;
    sPSImageTransfer* t = gExport.transfer;
    if (!t || RectEmpty(e.theRect))
        return 0;
    sImageInfo& m = t->module;
    const int columns = e.hiPlane - e.loPlane + 1;
    if (columns < 1 || columns > 4 || !SetPSTransferPlanes(t, e.loPlane, e.hiPlane, nullptr))
        return 1;
    m = sImageInfo();
    m.slot = 0;
    m.rect = RectOf(e.theRect);
    m.width = t->source.width;
    m.height = t->source.height;
    m.columnBytes = columns;
    m.rowBytes = columns * (int32_t(e.theRect.right) - e.theRect.left);
    m.planeBytes = 1;
    m.bitsPerSample = 8;
    m.mode = kImageModeRGB;
    m.samplesPerPixel = columns;
    m.bitsPerPixel = 8 * columns;
    for (int i = 0; i < 4; ++i)
        m.planeMap[i] = int16_t(i < columns ? e.loPlane + i : -1);
    t->direction = 1;
    const long code = t->transfer(t);
    if (code == 0) {
        e.data = m.data;
        e.rowBytes = m.rowBytes;
    }
    return HostCodeForPlugin(code);
}

int16_t ExportAdvance() { return int16_t(ExportTransferStep()); }

}  // namespace

long RunAcquireModule(sPSPluginRecord* record, bool wantPixels, sPSImageTransfer* t, bool* formatAccepted)
{
    if (formatAccepted)
        *formatAccepted = true;
    if (!record || !t)
        return kUlvraErrInvalidParameter;
    const SOmbrixOptions& options = OmbrixOptions();
    PIAcquireRecord& a = gAcquire.block;
    t->imageCounter = -1;
    gAcquire.transfer = t;
    sPSHostSuites suites;
    FillPSHostSuites(suites);
    FillAcquireBlock(a, record, suites);
    SetPSSpaceEstimateBlock(&a);
    intptr_t data = 0;
    int16_t word = 0;
    CallPSPlugin(record, PI_ACQUIRE_PREPARE, &a, &data, &word);
    long result = word;
    RepaintHostCanvas();
    while (result == 0) {
        record->progressAllowed = 0;
        word = 0;
        CallPSPlugin(record, PI_ACQUIRE_START, &a, &data, &word);
        result = word;
        EndPSPluginProgress(record);
        record->progressAllowed = 1;
        RepaintHostCanvas();
        if (result != 0)
            break;
        const bool renamed = NameChanged(a);
        DescribePSModuleImage(a, t->source);
        if (wantPixels) {
            if (long refused = IsAcceptedImageFormat(&t->source)) {
                if (formatAccepted)
                    *formatAccepted = false;
                result = refused;
            } else if (t->source.width > kPSMaxImageSide || t->source.width < 1 || t->source.height < 1 ||
                       t->source.height > kPSMaxImageSide) {
                result = kUlvraErrInvalidSize;
            } else {
                t->begin(t);
                EndPSPluginProgress(record);
                for (;;) {
                    if (long code = AcquireTransferStep()) {
                        result = code;
                        break;
                    }
                    word = 0;
                    CallPSPlugin(record, PI_ACQUIRE_CONTINUE, &a, &data, &word);
                    result = word;
                    if (!a.data || result != 0)
                        break;
                }
            }
        }
        CallTaking(record, PI_ACQUIRE_FINISH, &a, &data, result);
        RepaintHostCanvas();
        result = t->end(t, result);
        if (result < 0 && result != PI_USER_CANCELED)
            break;
        ++t->imageCounter;
        t->lastImage = !(a.data == nullptr && a.acquireAgain && a.canFinalize);
        CopyTextBounded(record->menuName, t->moduleName, sizeof t->moduleName);
        if (options.acceptFirstImageAndIgnoreTheRest && !options.alwaysSavePSImportedImagesToTempFile)
            break;
        // A single picture the module named itself stays with the caller.
        const bool keep = t->lastImage && t->imageCounter == 0 && renamed &&
                          !options.alwaysSavePSImportedImagesToTempFile;
        if (!keep)
            if (long code = t->deliver(t)) {
                result = code;
                break;
            }
        if (t->lastImage || options.acceptFirstImageAndIgnoreTheRest || result != 0)
            break;
        EndPSPluginProgress(record);
    }
    if (a.canFinalize && (a.wantFinalize || a.acquireAgain)) {
        CallTaking(record, PI_ACQUIRE_FINALIZE, &a, &data, result);
        RepaintHostCanvas();
    }
    SetPSSpaceEstimateBlock(nullptr);
    gAcquire.transfer = nullptr;
    return PSRunResult(result);
}

long RunExportModule(sPSPluginRecord* record, sPSImageTransfer* t)
{
    if (!record || !t)
        return kUlvraErrInvalidParameter;
    PIExportRecord& e = gExport.block;
    gExport.transfer = t;
    sPSHostSuites suites;
    FillPSHostSuites(suites);
    std::memset(&e, 0, sizeof e);
    e.abortProc = PSTestAbort;
    e.progressProc = GetProgressProc(record);
    e.maxData = kPSMaxData;
    e.hostSig = PI_HOST_SIGNATURE;
    e.platformData = PSPlatformData();
    e.bufferProcs = &suites.buffers;
    e.handleProcs = &suites.handles;
    e.processEvent = PSProcessEvent;
    e.displayPixels = PSDisplayPixels;
    e.currentPlane = -2;
    e.advanceState = ExportAdvance;
    long result = t->begin(t);
    const sImageInfo& s = t->source;
    if (result == 0 && (s.width < 1 || s.height < 1 || s.width > kPSMaxImageSide || s.height > kPSMaxImageSide))
        result = kUlvraErrInvalidSize;
    if (result != 0) {
        gExport.transfer = nullptr;
        return result;
    }
    const int maxChannels = record->maxChannels ? record->maxChannels : 3;
    e.imageMode = int16_t(s.mode);
    e.imageSize = PIPoint{int16_t(s.height), int16_t(s.width)};
    e.depth = int16_t(s.bitsPerSample ? s.bitsPerSample : 8);
    e.planes = int16_t(s.bitsPerPixel / 8 < maxChannels ? s.bitsPerPixel / 8 : maxChannels);
    e.imageHRes = s.hres;
    e.imageVRes = s.vres;
    intptr_t data = 0;
    int16_t word = 0;
    CallPSPlugin(record, PI_EXPORT_PREPARE, &e, &data, &word);
    if (word == 0)
        CallPSPlugin(record, PI_EXPORT_START, &e, &data, &word);
    result = word;
    if (result == 0) {
        record->progressAllowed = 1;
        RepaintHostCanvas();
        for (;;) {
            if (long code = ExportTransferStep()) {
                result = code;
                break;
            }
            if (RectEmpty(e.theRect))
                break;
            word = 0;
            CallPSPlugin(record, PI_EXPORT_CONTINUE, &e, &data, &word);
            if ((result = word) != 0)
                break;
        }
        CallTaking(record, PI_EXPORT_FINISH, &e, &data, result);
        if (result == 0)
            result = t->end(t, 0);
    }
    gExport.transfer = nullptr;
    return PSRunResult(result);
}
