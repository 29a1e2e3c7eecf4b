// The filter run: parameters, prepare, start, the continue loop in which
// the host hands over the input and output areas the module asks for and
// writes each output back, and finish.
#include "services/OmbrixPSPluginRuns.h"

#include "services/OmbrixPSPluginLoader.h"
#include "services/OmbrixPSPluginSuites.h"

#include "formats/OmbrixRowExpanders.h"
#include "frame/OmbrixFrame.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>

namespace {

struct SFilterRun {
    PIFilterRecord block;
    sPSImageTransfer* transfer = nullptr;
    bool outputPending = false;
    sPSImageTransfer saved;  // the record as it stood when the output went out
    bool firstPass = false;
    bool repaintPending = false;
};
SFilterRun gFilter;

bool RectEmpty(const PIRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Describes an area of the working image in the module description, every
// plane of the list side by side in one byte each.
bool Describe(sPSImageTransfer* t, const sImageRect& area, int lo, int hi, int32_t slot)
{
    const int columns = hi - lo + 1;
    if (columns < 1 || columns > 4 || !SetPSTransferPlanes(t, lo, hi, nullptr))
        return false;
    sImageInfo& m = t->module;
    m = sImageInfo();
    m.slot = slot;
    m.rect = area;
    m.width = t->source.width;
    m.height = t->source.height;
    m.mode = kImageModeRGB;
    m.columnBytes = columns;
    m.rowBytes = columns * (area.right - area.left);
    m.planeBytes = 1;
    m.bitsPerSample = 8;
    m.samplesPerPixel = columns;
    m.bitsPerPixel = 8 * columns;
    for (int i = 0; i < 4; ++i)
        m.planeMap[i] = int16_t(i < columns ? lo + i : -1);
    t->direction = 1;
    return true;
}

// The module sees the input at 1 / rate of its size: every rate-th row of
// the area fetched, each row resampled to the input's width, in place.
void ShrinkInput(const sImageInfo& fetched, const PIRect& in, int rate)
{
    const long width = long(in.right) - in.left, height = long(in.bottom) - in.top;
    const long fetchedWidth = long(fetched.rect.right) - fetched.rect.left;
    auto* base = static_cast<unsigned char*>(fetched.data);
    float position = 0.0f;
    for (long i = 0; i < height; ++i, position += float(rate)) {
        const unsigned char* from = base + long(position) * fetched.rowBytes;
        unsigned char* to = base + i * fetched.rowBytes;
        if (fetched.columnBytes == 4)
            ResampleRow32(fetchedWidth, width, from, to, float(rate));
        else if (fetched.columnBytes == 3)
            ResampleRow24(fetchedWidth, width, from, to, float(rate));
        else if (from != to)
            std::memmove(to, from, size_t(width) * size_t(fetched.columnBytes));
    }
}

// The areas the module asked for (also the advance-state procedure).
long FilterTransferStep()
{
    PIFilterRecord& f = gFilter.block;
    sPSImageTransfer* t = gFilter.transfer;
    if (!t)
        return 1;
    long code = 0;
    if (gFilter.outputPending) {
        gFilter.outputPending = false;
        gFilter.saved.direction = 0;
        code = gFilter.saved.transfer(&gFilter.saved);
        if (gFilter.firstPass) {
            gFilter.firstPass = false;
            gFilter.repaintPending = true;
        }
        if (code)
            return HostCodeForPlugin(code);
    }
    if (!RectEmpty(f.inRect)) {
        int rate = int((int64_t(f.inputRate) + 0x8000) >> 16);
        if (rate <= 0)
            rate = 1;
        // The area fetched is worked out in 32 bits: 16-bit coordinates
        // times the rate would wrap round. The whole area must lie in the
        // image for the rows to be picked from it.
        const sImageRect area{int32_t(f.inRect.top) * rate, int32_t(f.inRect.left) * rate,
                              int32_t(f.inRect.bottom) * rate, int32_t(f.inRect.right) * rate};
        if (rate != 1 && (area.top < 0 || area.left < 0 || area.bottom > t->source.height ||
                          area.right > t->source.width))
            return 1;
        if (!Describe(t, area, f.inLoPlane, f.inHiPlane, 0))
            return 1;
        if ((code = t->transfer(t)) != 0)
            return HostCodeForPlugin(code);
        if (rate != 1)
            ShrinkInput(t->module, f.inRect, rate);
        f.inData = t->module.data;
        f.inRowBytes = t->module.rowBytes;
        f.inColumnBytes = t->module.columnBytes;
        f.inPlaneBytes = t->module.planeBytes;
    }
    if (!RectEmpty(f.outRect)) {
        const sImageRect area{f.outRect.top, f.outRect.left, f.outRect.bottom, f.outRect.right};
        if (!Describe(t, area, f.outLoPlane, f.outHiPlane, 1))
            return 1;
        if ((code = t->transfer(t)) != 0)
            return HostCodeForPlugin(code);
        f.outData = t->module.data;
        f.outRowBytes = t->module.rowBytes;
        f.outColumnBytes = t->module.columnBytes;
        f.outPlaneBytes = t->module.planeBytes;
        gFilter.outputPending = true;
        gFilter.saved = *t;
    }
    return 0;
}

int16_t FilterAdvance() { return int16_t(FilterTransferStep()); }

void FillFilterBlock(PIFilterRecord& f, sPSPluginRecord* record, const sImageInfo& s, PIHandle parameters,
                     sPSHostSuites& suites)
{
    std::memset(&f, 0, sizeof f);
    f.abortProc = PSTestAbort;
    f.progressProc = GetProgressProc(record);
    f.parameters = parameters;
    f.imageSize = f.wholeSize = PIPoint{int16_t(s.height), int16_t(s.width)};
    f.planes = 3;
    f.filterRect = PIRect{0, 0, int16_t(s.height), int16_t(s.width)};
    f.background = PIRGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    f.foreground = PIRGBColor{0, 0, 0};
    std::memset(f.backColor, 255, sizeof f.backColor);
    f.maxSpace = kPSMaxData;
    f.imageMode = int16_t(s.mode);
    f.imageHRes = s.hres;
    f.imageVRes = s.vres;
    f.hostSig = PI_HOST_SIGNATURE;
    f.monitor = PIMonitor{0x1CCCC, 0xA000, 0x5709, 0x47AE, 0x9851, 0x27AE, 0x11EB, 0x500D, 0x5439, 0x8000};
    f.platformData = PSPlatformData();
    f.bufferProcs = &suites.buffers;
    f.handleProcs = &suites.handles;
    f.processEvent = PSProcessEvent;
    f.displayPixels = PSDisplayPixels;
    f.advanceState = FilterAdvance;
    f.colorServices = PSColorServices;
}

void Call(sPSPluginRecord* record, int16_t selector, intptr_t* data, long& result)
{
    int16_t word = 0;
    CallPSPlugin(record, selector, &gFilter.block, data, &word);
    result = word;
}

}  // namespace

long RunFilterModule(sPSPluginRecord* record, sPSImageTransfer* t, bool* accepted, PIHandle* parameters)
{
    if (accepted)
        *accepted = true;
    if (!record || !t)
        return kUlvraErrInvalidParameter;
    const sImageInfo& s = t->source;
    if (s.width < 1 || s.height < 1 || s.width > kPSMaxImageSide || s.height > kPSMaxImageSide)
        return kUlvraErrInvalidSize;
    PIFilterRecord& f = gFilter.block;
    gFilter.transfer = t;
    gFilter.outputPending = false;
    sPSHostSuites suites;
    FillPSHostSuites(suites);
    FillFilterBlock(f, record, s, parameters ? *parameters : nullptr, suites);
    intptr_t data = 0;
    long result = 0;
    Call(record, PI_FILTER_PARAMETERS, &data, result);
    if (result == 0) {
        record->filterParameters = f.parameters;
        Call(record, PI_FILTER_PREPARE, &data, result);
        RepaintHostCanvas();
        record->progressAllowed = 1;
    }
    if (result == 0) {
        t->begin(t);
        gFilter.outputPending = false;
        Call(record, PI_FILTER_START, &data, result);
        RepaintHostCanvas();
        if (result == 0) {
            EndPSPluginProgress(record);
            record->progressAllowed = 1;
            gFilter.firstPass = true;
            while (result == 0) {
                if (RectEmpty(f.inRect) && RectEmpty(f.outRect) && RectEmpty(f.maskRect)) {
                    result = FilterTransferStep();
                    break;
                }
                if ((result = FilterTransferStep()) != 0)
                    break;
                Call(record, PI_FILTER_CONTINUE, &data, result);
                if (gFilter.repaintPending) {
                    RepaintHostCanvas();
                    gFilter.repaintPending = false;
                }
            }
            int16_t own = 0;
            CallPSPlugin(record, PI_FILTER_FINISH, &f, &data, &own);
            if (result == 0)
                result = own;
            RepaintHostCanvas();
            result = t->end(t, result);
        }
    }
    gFilter.outputPending = false;
    gFilter.transfer = nullptr;
    // The handle is the caller's from now on, or nobody's.
    if (parameters) {
        *parameters = f.parameters;
    } else if (f.parameters) {
        GlobalFree(static_cast<HGLOBAL>(f.parameters));
        if (record->filterParameters == f.parameters)
            record->filterParameters = nullptr;
    }
    f.parameters = nullptr;
    return PSRunResult(result);
}
