#include "services/OmbrixPSPluginScan.h"

#include "services/COmbrix_PSHost.h"
#include "services/OmbrixFolderWalk.h"
#include "services/OmbrixPSPluginCache.h"
#include "services/OmbrixPSPluginExclusions.h"
#include "services/OmbrixPSPluginPiPL.h"
#include "services/OmbrixPSPluginSuites.h"
#include "services/OmbrixPSPluginTable.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <psplugin/PIModuleResources.h>
#include <psplugin/PIRegistry.h>

#include <win32/Win32.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelperLibraryName = "plugin.so";
constexpr long kScanProgressTotal = 128;

struct SHelper {
    HMODULE module = nullptr;
    bool tried = false;
};
SHelper gHelper;

struct SScan {
    bool cancelled = false;
    bool extraInUse = false;
    FSSpec extraFolder{};
    sProgressThrottle progress;
    bool progressRunning = false;
};
SScan gScan;

// Frees a module loaded for registration however the registration ends.
class CLibraryGuard {
public:
    explicit CLibraryGuard(HMODULE m) : module(m) {}
    ~CLibraryGuard()
    {
        if (module)
            FreeLibrary(module);
    }
    CLibraryGuard(const CLibraryGuard&) = delete;
    CLibraryGuard& operator=(const CLibraryGuard&) = delete;

private:
    HMODULE module;
};

void StepScanProgress(const sPSPluginRecord& record, long count)
{
    if (!gScan.progressRunning)
        return;
    CopyTextBounded(PSPluginShortName(record), gScan.progress.labelBuffer, sizeof gScan.progress.labelBuffer);
    gScan.progress.currentLabel = gScan.progress.labelBuffer;
    gScan.progress.currentPosition = count % kScanProgressTotal;
    if (StepThrottledProgress(&gScan.progress) == kUlvraErrCancelled)
        gScan.cancelled = true;
}

// Both registration paths end here: the record goes into the scan buffer,
// takes the place of an older duplicate, or is dropped.
void CompletePSPluginRecord(const FSSpec& file, const CPIModuleResources& resources, sPSPluginRecord& r)
{
    r.enabled = 1;
    r.fileSpec = file;
    unsigned long time = 0;
    GetFSSpecModDosTime(file, time);
    r.fileTime = uint32_t(time);
    if (r.kind == kPSKindFormat && !r.canRead && !r.canWrite) {
        SPIResourceView info;
        if (!resources.At("PIMI", 0, info) || ReadOldStyleFormatInfo(info.data, info.size, r) != 0)
            return;
    }
    r.compareStamp = int32_t(r.fileTime);
    if (r.modes == 0)
        r.modes = kPSModesRGB;
    if (r.modes <= 0xFFFFFFFu)
        return;
    if (r.canWrite && !(r.modes & kPSModesRGB))
        r.canWrite = r.writerMenuActive = 0;
    if (!IsPSPluginAllowed(&r))
        return;
    char printable[sizeof r.menuName];
    MakePrintableText(r.menuName, printable);
    CopyTextBounded(printable, r.menuName, sizeof r.menuName);

    sPSPluginRecord* records = PSPluginScanRecords();
    const long count = PSPluginScanCount();
    for (long i = 0; i < count; ++i) {
        sPSPluginRecord& old = records[i];
        if (!old.enabled || old.kind != r.kind || CompareTextIgnoringCase(old.menuName, r.menuName) != 0)
            continue;
        if (r.compareStamp > old.compareStamp)
            old = r;
        return;
    }
    if (ReservePSPluginScanRecords(count + 1) != 0)
        return;
    PSPluginScanRecords()[count] = r;
    SetPSPluginScanCount(count + 1);
    StepScanProgress(r, count + 1);
}

// Modules without a PiPL: the resources "_8BIF", "_8BAM", "_8BEM" and
// "_8BFM", counted 1, 2, ... across the four types. 1 when the buffer
// cannot grow.
long RegisterOldStyleModules(const FSSpec& file, const CPIModuleResources& resources)
{
    static const char* const kTypes[] = {"_8BIF", "_8BAM", "_8BEM", "_8BFM"};
    uint16_t k = 0;
    for (const char* type : kTypes) {
        const uint32_t count = resources.Count(type);
        for (uint32_t n = 0; n < count; ++n) {
            ++k;
            if (ReservePSPluginScanRecords(PSPluginScanCount() + 1) != 0)
                return 1;
            SPIResourceView view;
            if (!resources.At(type, n, view))
                break;
            sPSPluginRecord r;
            ClearPSPluginRecord(r);
            r.maxChannels = 3;
            char name[256];
            ReadOldStyleText(view.data, view.size, name, sizeof name);
            switch (type[3]) {  // "_8BFM": its fourth character
            case 'A': r.kind = kPSKindAcquire; break;
            case 'E': r.kind = kPSKindExport; break;
            case 'F': r.kind = kPSKindFilter; break;
            default: r.kind = kPSKindFormat; break;
            }
            if (r.kind == kPSKindFilter) {
                char category[256] = {};
                SPIResourceView pimi;
                if (resources.At("PIMI", uint32_t(k - 1), pimi))
                    ReadOldStyleText(pimi.data, pimi.size, category, sizeof category);
                if (!category[0])
                    LoadOmbrixString(category, 185, 3, sizeof category, OmbrixSettings().unnamedPluginName);
                JoinPSPluginMenuName(category, name, r.menuName, sizeof r.menuName);
            } else {
                CopyTextBounded(name, r.menuName, sizeof r.menuName);
            }
            r.resourceIndex = k;
            r.resourceKind = PI_FOURCC(type[1], type[2], type[3], type[4]);
            std::snprintf(r.entryName, sizeof r.entryName, "ENTRYPOINT%d", int(k));
            CompletePSPluginRecord(file, resources, r);
        }
    }
    return 0;
}

long RegisterFileProc(const FSSpec* file, void*) { return RegisterPSPluginFile(file); }

void NotifyMissingLibrary(const FSSpec& file)
{
    char text[512];
    LoadOmbrixString(text, 185, 5, sizeof text, nullptr);
    AppendTextBounded(file.path, text, sizeof text);
    NotifyAppError(text);
}

long WalkForModules(const FSSpec& folder)
{
    return WalkFolderFiles(&folder, PSPluginFileFilter, RegisterFileProc, nullptr, 1);
}

}  // namespace

unsigned char PSPluginFileFilter(const char* path, void*)
{
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    return IsPSPluginFileName(slash ? slash + 1 : path) ? 1 : 0;
}

bool IsPSPluginFileName(const char* name)
{
    if (!name)
        return false;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot) < 4 || dot[1] != '8' || (dot[2] != 'B' && dot[2] != 'b'))
        return false;
    switch (dot[3]) {
    case 'A': case 'a': case 'E': case 'e': case 'I': case 'i': case 'P': case 'p':
        return true;
    case 'F': case 'f':
        return OmbrixOptions().enablePSFilterPlugins != 0;
    default:
        return false;
    }
}

long RegisterPSPluginFile(const FSSpec* file)
{
    if (!file)
        return 0;
    if (ReservePSPluginScanRecords(PSPluginScanCount() + 1) != 0)
        return 1;
    HMODULE module = nullptr;
    if (LoadPSPluginLibrary(*file, module) != 0 || !module)
        return 0;
    CLibraryGuard guard(module);
    CPIModuleResources resources;
    resources.Open(module);
    const uint32_t pipls = resources.Count("PIPL");
    if (pipls == 0)
        return RegisterOldStyleModules(*file, resources);
    for (uint32_t n = 0; n < pipls; ++n) {
        if (ReservePSPluginScanRecords(PSPluginScanCount() + 1) != 0)
            return 1;
        SPIResourceView view;
        if (!resources.At("PIPL", n, view))
            break;
        sPSPluginRecord record;
        if (ReadPiPLRecord(view.data, view.size, record) == 0)
            CompletePSPluginRecord(*file, resources, record);
    }
    return 0;
}

long LoadPSPluginLibrary(const FSSpec& file, HMODULE& module)
{
    module = nullptr;
    long error = LoadFSSpecLibrary(file, module);
    if (error == 0 && module)
        return 0;
    // A module that needs the helper loads once the helper is in memory.
    if (LoadPluginHelperLibrary(&file, nullptr) != 0)
        return error ? error : long(kUlvraErrGeneric);
    error = LoadFSSpecLibrary(file, module);
    if (error == long(ERROR_DLL_NOT_FOUND))
        NotifyMissingLibrary(file);
    return error == 0 && module ? 0 : (error ? error : long(kUlvraErrGeneric));
}

long LoadPluginHelperLibrary(const FSSpec*, HMODULE* out)
{
    if (out)
        *out = gHelper.module;
    if (gHelper.module)
        return 0;
    if (gHelper.tried)
        return 1;
    gHelper.tried = true;
    char key[256];
    LoadOmbrixString(key, 151, 8, sizeof key, nullptr);
    char path[kFSSpecPathRoom];
    if (!key[0] || PIQueryClassesRootDefault(key, path, sizeof path) != LONG(ERROR_SUCCESS) || !path[0])
        return 1;
    FSSpec helper{};
    if (SetFSSpecPath(path, helper) != 0 || SetFSSpecFileName(kHelperLibraryName, helper) != 0)
        return 1;
    HMODULE module = nullptr;
    if (LoadFSSpecLibrary(helper, module) != 0 || !module)
        return 1;
    gHelper.module = module;
    if (out)
        *out = module;
    return 0;
}

void EnsurePluginHelperLibrary()
{
    if (!gHelper.module && !gHelper.tried)
        LoadPluginHelperLibrary(nullptr, nullptr);
}

HMODULE PluginHelperLibrary() { return gHelper.module; }

bool PSPluginScanCancelled() { return gScan.cancelled; }

void ForgetPSHostProcessState()
{
    if (gHelper.module)
        FreeLibrary(gHelper.module);
    gHelper = SHelper{};
    gScan.extraInUse = false;
    gScan.extraFolder = FSSpec{};
    gScan.cancelled = false;
    FreePSPluginExclusions();
    ForgetPSPluginTableProcessState();
    ForgetPSPluginSuitesProcessState();
}

long COmbrix_PSHost::RegisterPluginsInFolder(unsigned char askForFolder)
{
    // The table's block must not go while a caller holds it: the scan runs
    // at the last unlock.
    if (PSPluginTableLocked()) {
        SetPSPluginRescanRequest();
        return 0;
    }
    FSSpec folder{};
    if (long error = GetPSPluginFolderSpec(folder))
        return error;
    CAppl* appl = CAppl::Appl();
    if (askForFolder || (appl && appl->OptionDown())) {
        FSSpec chosen = gScan.extraInUse ? gScan.extraFolder : folder;
        long error = BrowseForFolder(&chosen, 1);
        RepaintHostCanvas();
        if (error)
            return error;
        gScan.extraFolder = chosen;
        gScan.extraInUse = true;
    }
    // A cancel of an earlier folder walk would end this scan's walks at once.
    ClearFolderWalkCancelled();
    gScan.cancelled = false;
    DropPSPluginTable();
    FSSpec exclusions{};
    if (GetPSPluginExclusionsSpec(exclusions) == 0)
        ParsePSPluginExclusions(&exclusions);
    else
        FreePSPluginExclusions();
    SetAppPointerBusy(1);
    char title[256];
    LoadOmbrixString(title, 185, 2, sizeof title, nullptr);
    gScan.progress = sProgressThrottle{};
    gScan.progressRunning = BeginThrottledProgress(gScan.progress, kScanProgressTotal, title) == 0;
    if (IsWindowsNT())
        EnsurePluginHelperLibrary();

    long result = WalkForModules(folder);
    if (result == kUlvraErrCancelled)
        gScan.cancelled = true;
    if (gScan.cancelled) {
        result = kUlvraErrCancelled;
    } else if (result == 0 && gScan.extraInUse) {
        long extra = WalkForModules(gScan.extraFolder);
        if (extra == kUlvraErrCancelled)
            gScan.cancelled = true;
        result = gScan.cancelled ? long(kUlvraErrCancelled) : 0;
    }
    SetAppPointerBusy(0);
    if (result == 0 || result == kUlvraErrCancelled) {
        // A cancelled scan keeps what it found for this process, but is not
        // cached: the next process must not take it for the whole folder.
        if (PSPluginScanCount() > 0 && !gScan.cancelled) {
            FSSpec cache{};
            if (GetPSPluginCacheSpec(cache) == 0)
                WritePSPluginCache(cache, PSPluginScanRecords(), PSPluginScanCount());
        }
        result = CommitPSPluginScanBuffer();
    } else {
        FreePSPluginScanBuffer();
    }
    if (gScan.progressRunning)
        EndThrottledProgress(&gScan.progress);
    gScan.progressRunning = false;
    RepaintHostCanvas();
    return result;
}
