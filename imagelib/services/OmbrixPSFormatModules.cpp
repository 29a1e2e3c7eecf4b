// File-format modules: reading and writing through them, choosing one for a
// file, and what the format registry and the file dialogs ask of them.
#include "services/OmbrixPSFormatModules.h"

#include "services/CFileDialog.h"
#include "services/OmbrixPSPluginLoader.h"
#include "services/OmbrixPSPluginRuns.h"
#include "services/OmbrixPSPluginSuites.h"
#include "services/OmbrixPSPluginTable.h"

#include "formats/COmbrix_InternalRW.h"
#include "formats/OmbrixFilterEntry.h"
#include "frame/COmbrixFileReplacement.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kBlankCode = 0x20202020;
constexpr int32_t kPSDefaultResolution = 0x480000;  // 72 dpi

uint32_t TextCode(const char* text)
{
    long code = 0;
    if (text && *text)
        COmbrix_InternalRW::ExtensionTextToCode(text, code);
    return uint32_t(code);
}

uint32_t Canonical(uint32_t code) { return uint32_t(COmbrix_InternalRW::CanonicalExtensionCode(long(code))); }

bool IsNoType(uint32_t type) { return type == 0 || type == kBlankCode || type == COmbrix_InternalRW::kUndeterminedType; }

long Places(int32_t count) { return std::clamp<long>(count, 0, kPSPluginListPlaces); }

bool ReadsType(const sPSPluginRecord& r, uint32_t type)
{
    for (long i = 0; i < Places(r.readTypeCount); ++i)
        if (r.readTypes[i] == type)
            return true;
    return false;
}

bool ReadsExtension(const sPSPluginRecord& r, uint32_t code)
{
    if (code == 0)
        return false;
    for (long i = 0; i < Places(r.readExtensionCount); ++i)
        if (Canonical(r.readExtensions[i]) == code)
            return true;
    return false;
}

uint32_t FirstReadType(const sPSPluginRecord& r) { return Places(r.readTypeCount) > 0 ? r.readTypes[0] : 0; }

bool IsFormatModule(const sPSPluginRecord& r) { return r.enabled && r.kind == kPSKindFormat; }

bool SameMenuName(const sPSPluginRecord& r, const char* name)
{
    if (!name)
        return false;
    char own[sizeof r.menuName];
    CopyTextBounded(r.menuName, own, sizeof own);
    return CompareTextIgnoringCase(own, name) == 0;
}

void CopyMenuName(const sPSPluginRecord& r, char* out, long size)
{
    if (out && size > 0)
        CopyTextBounded(r.menuName, out, static_cast<unsigned long>(std::min<long>(size, sizeof r.menuName)));
}

// The table held for the length of a scope; empty when there is none.
class CTableHold {
public:
    CTableHold()
    {
        EnsurePSPluginTable();
        held = LockPSPluginTable(&header) == 0;
    }
    ~CTableHold()
    {
        if (held)
            UnlockPSPluginTable();
    }
    CTableHold(const CTableHold&) = delete;
    CTableHold& operator=(const CTableHold&) = delete;
    long Count() const { return held ? header->count : 0; }
    sPSPluginRecord& operator[](long i) const { return header->records[i]; }
    sPSPluginTableHeader* Header() const { return held ? header : nullptr; }

private:
    sPSPluginTableHeader* header = nullptr;
    bool held = false;
};

// ---- the runs' state ------------------------------------------------------------------

struct SFormatRun {
    PIFormatRecord block{};
    sPSImageTransfer* transfer = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    intptr_t data = 0;
    FSSpec asked{};  // a target the user named
    COmbrixFileReplacement replacement;
    bool replacing = false;
};
SFormatRun gFormat;

bool RectEmpty(const PIRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The module's buffer and the plane list, as the block describes them.
bool DescribeModuleBuffer(sPSImageTransfer* t, const PIFormatRecord& f, int32_t mode, int32_t samples, int32_t depth)
{
    sImageInfo& m = t->module;
    m.rect = sImageRect{f.theRect.top, f.theRect.left, f.theRect.bottom, f.theRect.right};
    m.width = t->source.width;
    m.height = t->source.height;
    m.columnBytes = f.colBytes;
    m.rowBytes = f.rowBytes;
    m.planeBytes = f.planeBytes ? f.planeBytes : 1;
    m.bitsPerSample = depth;
    m.mode = mode;
    m.samplesPerPixel = samples;
    m.bitsPerPixel = depth * samples;
    m.data = f.data;
    m.red = const_cast<unsigned char*>(f.redLUT);
    m.green = const_cast<unsigned char*>(f.greenLUT);
    m.blue = const_cast<unsigned char*>(f.blueLUT);
    if (!SetPSTransferPlanes(t, f.loPlane, f.hiPlane, f.planeMap))
        return false;
    if (f.colBytes == 1) {
        // One plane a call: the map names the planes of the list only.
        for (int i = 0; i < 4; ++i)
            m.planeMap[i] = i < t->planeCount ? t->planes[i] : int16_t(-1);
    } else {
        CopyPlaneMap(f.planeMap, m.planeMap);
    }
    return true;
}

long ReadTransferStep()
{
    const PIFormatRecord& f = gFormat.block;
    sPSImageTransfer* t = gFormat.transfer;
    if (!t || RectEmpty(f.theRect))
        return 0;
    const int32_t samples = f.imageMode == PI_MODE_RGB ? f.planes : 1;
    if (!DescribeModuleBuffer(t, f, f.imageMode, samples, f.depth))
        return 1;
    t->direction = 0;
    return HostCodeForPlugin(t->transfer(t));
}

long WriteTransferStep()
{
    const PIFormatRecord& f = gFormat.block;
    sPSImageTransfer* t = gFormat.transfer;
    if (!t || !f.data || RectEmpty(f.theRect))
        return 0;
    if (!DescribeModuleBuffer(t, f, kImageModeRGB, f.planes, 8))
        return 1;
    t->direction = 1;
    return HostCodeForPlugin(t->transfer(t));
}

int16_t ReadAdvance() { return int16_t(ReadTransferStep()); }
int16_t WriteAdvance() { return int16_t(WriteTransferStep()); }

void FillFixedFields(PIFormatRecord& f, sPSPluginRecord* record, sPSHostSuites& suites, bool reading)
{
    std::memset(&f, 0, sizeof f);
    f.abortProc = PSTestAbort;
    f.progressProc = GetProgressProc(record);
    f.maxData = kPSMaxData;
    for (int16_t i = 0; i < 16; ++i)
        f.planeMap[i] = i;
    f.canTranspose = reading ? 1 : 0;
    f.hostSig = PI_HOST_SIGNATURE;
    f.hostModes = PI_HOST_MODES_ALL;
    f.hostNewHandle = suites.handles.newHandle;
    f.hostDisposeHandle = suites.handles.disposeHandle;
    f.handleProcs = &suites.handles;
    f.bufferProcs = &suites.buffers;
    f.platformData = PSPlatformData();
    f.processEvent = PSProcessEvent;
    f.displayPixels = PSDisplayPixels;
    f.advanceState = reading ? ReadAdvance : WriteAdvance;
    if (reading)
        f.imageHRes = f.imageVRes = kPSDefaultResolution;
}

void Call(sPSPluginRecord* record, int16_t selector, long& result)
{
    int16_t word = 0;
    CallPSPlugin(record, selector, &gFormat.block, &gFormat.data, &word);
    result = word;
}

void CallTaking(sPSPluginRecord* record, int16_t selector, long& result)
{
    int16_t own = 0;
    CallPSPlugin(record, selector, &gFormat.block, &gFormat.data, &own);
    if (result == 0)
        result = own;
}

// One phase of the write run: prepare, start, the exchanges, finish.
long RunWritePhase(sPSPluginRecord* record, sPSImageTransfer* t, int16_t prepare, bool repaint, bool progress)
{
    PIFormatRecord& f = gFormat.block;
    if (progress)
        record->progressAllowed = 1;
    long result = 0;
    Call(record, prepare, result);
    if (result != 0)
        return result;
    Call(record, int16_t(prepare + 1), result);
    if (repaint)
        RepaintHostCanvas();
    while (result == 0 && f.data) {
        if (long code = WriteTransferStep()) {
            result = code;
            break;
        }
        if (RectEmpty(f.theRect))
            break;
        Call(record, int16_t(prepare + 2), result);
    }
    CallTaking(record, int16_t(prepare + 3), result);
    if (result == 0)
        result = t->end(t, 0);
    return result;
}

// The new file beside the target, opened for the module.
long OpenWrittenFile(FSSpec* target)
{
    FSSpec* file = target ? target : &gFormat.asked;
    if (!file->path[0])
        if (long err = AskPlugInSavePath(file))
            return err;
    if (long err = gFormat.replacement.Begin(*file))
        return err;
    gFormat.replacing = true;
    if (long err = CreateFSSpecFile(gFormat.replacement.NewFile().FileSpec(), gFormat.file, gFormat.block.fileType,
                                    OmbrixSettings().signatureCode, 0)) {
        gFormat.replacement.Abandon();
        gFormat.replacing = false;
        gFormat.file = INVALID_HANDLE_VALUE;
        return err;
    }
    gFormat.block.dataFork = gFormat.file;
    gFormat.block.resourceFork = nullptr;
    gFormat.block.fileSpec = file;
    return 0;
}

// Closes the written file; it takes the target's place only when all went
// well.
long CloseWrittenFile(long result)
{
    if (gFormat.file != INVALID_HANDLE_VALUE) {
        FSSpec none{};
        CloseFSSpecFile(none, gFormat.file);
    }
    gFormat.file = INVALID_HANDLE_VALUE;
    gFormat.block.dataFork = nullptr;
    if (gFormat.replacing) {
        gFormat.replacing = false;
        if (result == 0)
            return gFormat.replacement.Commit();
        gFormat.replacement.Abandon();
    }
    return result;
}

}  // namespace

long RunFormatRead(const FSSpec* file, sPSPluginRecord* record, bool wantPixels, sPSImageTransfer* t,
                   bool* formatAccepted)
{
    if (formatAccepted)
        *formatAccepted = true;
    if (!file || !t)
        return kUlvraErrInvalidParameter;
    if (long err = LoadPSPlugin(record, kPSKindFormat, kPSModeRead))
        return err;
    PIFormatRecord& f = gFormat.block;
    gFormat.transfer = t;
    gFormat.data = 0;
    sPSHostSuites suites;
    FillPSHostSuites(suites);
    FillFixedFields(f, record, suites, true);
    HANDLE handle = INVALID_HANDLE_VALUE;
    long result = OpenFSSpecFile(*file, handle, 0);
    if (result == 0) {
        f.dataFork = handle;
        f.fileSpec = file;
        Call(record, PI_FORMAT_READ_PREPARE, result);
        if (result == 0)
            Call(record, PI_FORMAT_READ_START, result);
        if (result == 0)
            DescribePSModuleImage(f, t->source);
        if (result == 0 && wantPixels) {
            if (long refused = IsAcceptedImageFormat(&t->source)) {
                if (formatAccepted)
                    *formatAccepted = false;
                result = refused;
            } else if (t->source.width < 1 || t->source.height < 1) {
                result = kUlvraErrInvalidSize;
            } else {
                t->begin(t);
                record->progressAllowed = 1;
                for (;;) {
                    Call(record, PI_FORMAT_READ_CONTINUE, result);
                    if (!f.data || result != 0)
                        break;
                    if (!RectEmpty(f.theRect))
                        if ((result = ReadTransferStep()) != 0)
                            break;
                }
            }
        }
        CallTaking(record, PI_FORMAT_READ_FINISH, result);
        if (result == 0 && record->cancelled)
            result = kUlvraErrCancelled;
        RepaintHostCanvas();
        result = t->end(t, result);
        CloseFSSpecFile(*file, handle);
    }
    if (f.revertInfo)
        GlobalFree(static_cast<HGLOBAL>(f.revertInfo));
    f.revertInfo = nullptr;
    f.dataFork = nullptr;
    gFormat.transfer = nullptr;
    return UnloadPSPlugin(record, kPSModeRead, result);
}

long RunFormatWrite(sPSPluginRecord* record, sPSImageTransfer* t, FSSpec* file, bool clearBlock, bool options,
                    bool estimate, bool write, bool closeFile, bool repaint)
{
    if (!record || !t)
        return kUlvraErrInvalidParameter;
    PIFormatRecord& f = gFormat.block;
    sPSHostSuites suites;
    FillPSHostSuites(suites);
    if (clearBlock) {
        CloseWrittenFile(kUlvraErrGeneric);
        gFormat.data = 0;
        gFormat.asked = FSSpec{};
        FillFixedFields(f, record, suites, false);
    } else {
        // The suites of this call: the last call's are gone with it.
        f.handleProcs = &suites.handles;
        f.bufferProcs = &suites.buffers;
    }
    gFormat.transfer = t;
    long result = t->begin(t);
    const sImageInfo& s = t->source;
    if (result == 0 && (s.width < 1 || s.height < 1 || s.width > kPSMaxImageSide || s.height > kPSMaxImageSide))
        result = kUlvraErrInvalidSize;
    if (result == 0) {
        const int maxChannels = record->maxChannels ? record->maxChannels : 3;
        f.fileType = record->writeType;
        f.imageMode = int16_t(s.mode);
        f.imageSize = PIPoint{int16_t(s.height), int16_t(s.width)};
        f.depth = 8;
        f.planes = int16_t(std::min(s.bitsPerPixel / 8, maxChannels));
        f.imageHRes = s.hres;
        f.imageVRes = s.vres;
    }
    if (result == 0 && options)
        result = RunWritePhase(record, t, PI_FORMAT_OPTIONS_PREPARE, repaint, false);
    if (result == 0 && estimate)
        result = RunWritePhase(record, t, PI_FORMAT_ESTIMATE_PREPARE, repaint, repaint);
    if (result == 0 && write) {
        if (gFormat.file == INVALID_HANDLE_VALUE)
            result = OpenWrittenFile(file);
        if (result == 0)
            result = RunWritePhase(record, t, PI_FORMAT_WRITE_PREPARE, repaint, repaint);
    }
    // A failed run keeps nothing it wrote.
    if (result != 0 || closeFile)
        result = CloseWrittenFile(result);
    gFormat.transfer = nullptr;
    return PSRunResult(result);
}

long ReadWithPSFormatPlugin(const char* moduleName, const FSSpec* file, sPSImageTransfer* t, bool wantPixels,
                            bool* formatAccepted, uint32_t* typeOut)
{
    if (typeOut)
        *typeOut = kPSKindFormat;
    if (!file || !t)
        return kUlvraErrInvalidParameter;
    EnsurePSPluginTable();
    if (moduleName && moduleName[0]) {
        sPSPluginTableHeader* header = nullptr;
        sPSPluginRecord* record = nullptr;
        if (FindPSPluginByName(moduleName, kPSKindFormat, kPSModeRead, header, record) != 0)
            return kUlvraErrGeneric;
        const long result = RunFormatRead(file, record, wantPixels, t, formatAccepted);
        if (result == 0 && typeOut) {
            const uint32_t type = FirstReadType(*record);
            const uint32_t extension = Places(record->readExtensionCount) > 0 ? record->readExtensions[0] : 0;
            *typeOut = type ? type : extension ? extension : kPSKindFormat;
        }
        UnlockPSPluginTable();
        return result;
    }
    CTableHold table;
    ClearPSPluginTriedFlags(table.Header());
    char extension[5] = {};
    const uint32_t code = GetFSSpecExtension(*file, extension) ? TextCode(extension) : 0;
    if (code == 0 || Canonical(code) == 0)
        return kUlvraErrInvalidFormat;
    long result = kUlvraErrInvalidFormat;
    for (long i = 0; i < table.Count(); ++i) {
        sPSPluginRecord& r = table[i];
        if (!r.enabled || r.kind != kPSKindFormat || !r.canRead || r.tried || !ReadsExtension(r, code))
            continue;
        result = RunFormatRead(file, &r, wantPixels, t, formatAccepted);
        if (result == 0) {
            if (typeOut)
                *typeOut = FirstReadType(r) ? FirstReadType(r) : code;
            return 0;
        }
        // A cancel the host saw ends the search; a module's own failure,
        // its own cancel too, lets the next one try.
        if (result == kUlvraErrCancelled)
            return result;
    }
    return kUlvraErrInvalidFormat;
}

bool FindPSFormatPluginForRead(uint32_t type, const char* extension, char* menuName, long size, bool activeOnly,
                               uint32_t* typeOut)
{
    uint32_t code = TextCode(extension);
    if (code == 0)
        code = Canonical(type);
    const bool typeGiven = !IsNoType(type);
    uint32_t result = 0;
    {
        CTableHold table;
        for (long i = 0; i < table.Count() && result == 0; ++i) {
            const sPSPluginRecord& r = table[i];
            if (!IsFormatModule(r) || !r.canRead || (activeOnly && !r.readerMenuActive))
                continue;
            if (typeGiven && ReadsType(r, type))
                result = type;
            else if (ReadsExtension(r, code))
                result = r.writeType ? r.writeType : FirstReadType(r) ? FirstReadType(r) : code;
            if (result)
                CopyMenuName(r, menuName, size);
        }
    }
    if (result && typeOut)
        *typeOut = result;
    return result != 0;
}

uint32_t FindPSFormatPluginForWrite(const char* extension, uint32_t given, char* menuName, long size)
{
    if (menuName && size > 0)
        menuName[0] = 0;
    uint32_t code = TextCode(extension);
    if (code == 0)
        code = Canonical(given);
    if (code == 0)
        return 0;
    CTableHold table;
    for (long i = 0; i < table.Count(); ++i) {
        const sPSPluginRecord& r = table[i];
        if (!IsFormatModule(r) || !r.canWrite || !ReadsExtension(r, code))
            continue;
        CopyMenuName(r, menuName, size);
        return r.writeType ? r.writeType : FirstReadType(r) ? FirstReadType(r) : code;
    }
    return 0;
}

namespace {

// Switches the reader (or writer) entry of every format module that matches
// on or off; an entry is never on for what its module cannot do. 1 when no
// module matched.
template <typename Matches>
long ActivateFormatMenuitems(bool readers, bool on, Matches matches)
{
    bool matched = false;
    CTableHold table;
    for (long i = 0; i < table.Count(); ++i) {
        sPSPluginRecord& r = table[i];
        if (!IsFormatModule(r) || !matches(r))
            continue;
        if (readers)
            r.readerMenuActive = on ? r.canRead : 0;
        else
            r.writerMenuActive = on ? r.canWrite : 0;
        matched = true;
    }
    return matched ? 0 : 1;
}

bool EveryModule(const sPSPluginRecord&) { return true; }

}  // namespace

long ActivatePSFormatReaderMenuitem(uint32_t type, const char* extension, const char* menuName, bool on)
{
    const uint32_t code = TextCode(extension);
    return ActivateFormatMenuitems(true, on, [&](const sPSPluginRecord& r) {
        return r.canRead &&
               ((!IsNoType(type) && ReadsType(r, type)) || ReadsExtension(r, code) || SameMenuName(r, menuName));
    });
}

long ActivatePSFormatWriterMenuitem(const char* extension, const char* menuName, bool on)
{
    const uint32_t code = TextCode(extension);
    return ActivateFormatMenuitems(false, on,
        [&](const sPSPluginRecord& r) { return r.canWrite && (ReadsExtension(r, code) || SameMenuName(r, menuName)); });
}

long ActivateAllPSFormatReaderMenuitems(bool on) { return ActivateFormatMenuitems(true, on, EveryModule); }

long ActivateAllPSFormatWriterMenuitems(bool on) { return ActivateFormatMenuitems(false, on, EveryModule); }

namespace {

long AppendFilters(bool readers, char* list, long& used, long capacity)
{
    CTableHold table;
    if (table.Count() == 0)
        return 1;
    for (long i = 0; i < table.Count(); ++i) {
        const sPSPluginRecord& r = table[i];
        const bool offered = readers ? r.canRead && r.readerMenuActive : r.canWrite && r.writerMenuActive;
        if (!IsFormatModule(r) || !offered)
            continue;
        char name[sizeof r.menuName];
        CopyTextBounded(r.menuName, name, sizeof name);
        for (long e = 0; e < Places(r.readExtensionCount); ++e) {
            const long code = long(Canonical(r.readExtensions[e]));
            if (code == 0)
                continue;
            const bool builtIn = readers ? COmbrix_InternalRW::HasReaderForExtension(code)
                                         : COmbrix_InternalRW::HasWriterForExtension(code);
            if (builtIn)
                continue;
            char text[5];
            COmbrix_InternalRW::ExtensionCodeToText(code, text);
            if (AppendFilterEntry(name, text, list, used, capacity))
                return 0;  // the list is full
        }
    }
    return 0;
}

} // namespace

long AppendPSFormatReaderFilters(char* list, long& used, long capacity)
{
    return AppendFilters(true, list, used, capacity);
}

long AppendPSFormatWriterFilters(char* list, long& used, long capacity)
{
    return AppendFilters(false, list, used, capacity);
}
