#include "services/COmbrix_PSHost.h"

#include "services/CFileDialog.h"
#include "services/COmbrix_PSHostPopup.h"
#include "services/CTwain.h"
#include "services/OmbrixImageSave.h"
#include "services/OmbrixPSPluginLoader.h"
#include "services/OmbrixPSPluginRuns.h"
#include "services/OmbrixPSPluginTable.h"

#include "frame/OmbrixDroppedFiles.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixHost.h"
#include "frame/OmbrixPreferences.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <win32/Win32.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr unsigned long kModalMemory = 0x200000;
constexpr unsigned long kModalCanvasSetting = 0x100000;
constexpr long kNameRoom = 256;

struct SModalState {
    long level = 0;
    unsigned long savedSetting = 0;
    std::unique_ptr<COsModality> modality;
    std::unique_ptr<CSelector> selector;
};
SModalState gModal;

// The busy pointer for a scope, when there is an application to show it.
class CBusyScope {
public:
    CBusyScope()
    {
        if (CAppl::Appl())
            busy.emplace();
    }

private:
    std::optional<CPointerBusy> busy;
};

long RescanAskingForFolder() { return COmbrix_PSHost::RegisterPluginsInFolder(1); }

// The popup of a kind's modules with the rescan command: 0 with the chosen
// module's name, 25 when something else or nothing with a name was chosen,
// the popup's 24, 25 and 27 as they are, 26 for any other failure.
long ChooseModule(ePopupEntryType type, uint32_t kind, uint32_t mode, char* name, long nameSize)
{
    sPopupMenuSpec spec;
    COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
    SetPopupPlugins(spec.entries[0], type, kind, mode);
    SetPopupSeparator(spec.entries[1], true);
    SetPopupCommand(spec.entries[2], nullptr, &RescanAskingForFolder);
    SetPopupEnd(spec.entries[3]);
    ePlugintype chosenKind = kPlugintypeNone;
    ePluginsubtype chosenMode = kPluginsubtypeAny;
    const long result = COmbrix_PSHostPopup::GetPSPluginChoice(&spec, name, nameSize, chosenKind, chosenMode);
    if (result == 0)
        return chosenKind == kind && name[0] ? 0 : long(kUlvraErrQuiet);
    if (result == kUlvraErrCancelled || result == kUlvraErrQuiet || result == kUlvraErrNotImplemented)
        return result;
    return kUlvraErrHandled;
}

// The module a caller named, or for an empty name the one chosen from the
// popup, written back into name as well.
long NamedOrChosenModule(char* name, long nameSize, ePopupEntryType type, uint32_t kind, uint32_t mode,
                         char (&chosen)[kNameRoom])
{
    if (name && name[0]) {
        CopyTextBounded(name, chosen, sizeof chosen);
        return 0;
    }
    const long result = ChooseModule(type, kind, mode, chosen, sizeof chosen);
    if (result == 0 && name && nameSize > 0)
        CopyTextBounded(chosen, name, static_cast<unsigned long>(nameSize));
    return result;
}

// The transfer record of one public operation, disposed of however the
// operation ends.
class CTransfer {
public:
    CTransfer()
    {
        InitImageTransfer(&record);
        SetHostImageLayout(&record.source);
    }
    ~CTransfer() { record.dispose(&record); }
    CTransfer(const CTransfer&) = delete;
    CTransfer& operator=(const CTransfer&) = delete;
    sPSImageTransfer* operator->() { return &record; }
    sPSImageTransfer* Get() { return &record; }

private:
    sPSImageTransfer record;
};

void SizeOf(void* image, bool tiled, long& width, long& height)
{
    width = height = 0;
    if (!image)
        return;
    if (tiled) {
        width = long(static_cast<CMrImage*>(image)->Width());
        height = long(static_cast<CMrImage*>(image)->Height());
    } else {
        width = long(static_cast<CImage*>(image)->Width());
        height = long(static_cast<CImage*>(image)->Height());
    }
}

void WholeActive(void* image, bool tiled)
{
    if (!image)
        return;
    if (tiled)
        static_cast<CMrImage*>(image)->ResetActiveArea();
    else
        static_cast<CImage*>(image)->ResetActiveArea();
}

// Its lower resolutions are made again from the whole picture.
void TouchWhole(void* image)
{
    auto* tiled = static_cast<CMrImage*>(image);
    if (!tiled)
        return;
    CBusyScope busy;
    tiled->Touch(tiled->TotalArea());
}

void DeleteImage(void* image, bool tiled)
{
    if (tiled)
        delete static_cast<CMrImage*>(image);
    else
        delete static_cast<CImage*>(image);
}

// Runs the named module of the kind between its load and unload.
template <typename Run>
long RunNamedModule(const char* name, uint32_t kind, uint32_t mode, Run run)
{
    EnsurePSPluginTable();
    sPSPluginTableHeader* header = nullptr;
    sPSPluginRecord* record = nullptr;
    if (FindPSPluginByName(name, kind, mode, header, record) != 0)
        return kUlvraErrGeneric;
    long result = LoadPSPlugin(record, kind, mode);
    if (result == 0)
        result = UnloadPSPlugin(record, mode, run(record));
    UnlockPSPluginTable();
    return result;
}

}  // namespace

void EnterOsModalState(long bytes)
{
    if (gModal.level == 0) {
        gModal.savedSetting = OmbrixHost().exchangeHostCanvasSetting(kModalCanvasSetting);
        if (CAppl::Appl())
            gModal.modality = std::make_unique<COsModality>();
        if (CMemPool* data = CMemPool::Data()) {
            data->MakeMinimumFreeContiguous(bytes > 0 ? static_cast<unsigned long>(bytes) : kModalMemory);
            gModal.selector = std::make_unique<CSelector>(data);
        }
    }
    ++gModal.level;
}

void LeaveOsModalState()
{
    if (gModal.level <= 0)
        return;
    if (--gModal.level > 0)
        return;
    OmbrixHost().exchangeHostCanvasSetting(gModal.savedSetting);
    gModal.selector.reset();
    gModal.modality.reset();
}

long OsModalLevel() { return gModal.level; }

long COmbrix_PSHost::LoadPSPluginImageInto_AppImage(char* name, long nameSize, void*& image, long tiled, long& width,
                                                    long& height, float& hres, float& vres, long& bitsPerPixel,
                                                    long& typeCode, const FSSpec* file, eLoadMode mode,
                                                    unsigned char wantPixels, unsigned char)
{
    image = nullptr;
    COsModalState modal;
    CTransfer t;
    SetUpLoadTransfer(t.Get(), tiled ? 1 : 0);
    long result = 0;
    bool accepted = true;
    switch (mode) {
    case kLoadAcquirePlugin: {
        char chosen[kNameRoom] = {};
        if ((result = NamedOrChosenModule(name, nameSize, kPopupPluginList, kPSKindAcquire, kPSModeAny, chosen)) != 0)
            break;
        if ((result = t->open(t.Get())) != 0)
            break;
        result = RunNamedModule(chosen, kPSKindAcquire, kPSModeAny, [&](sPSPluginRecord* record) {
            return RunAcquireModule(record, wantPixels != 0, t.Get(), &accepted);
        });
        typeCode = long(kPSKindAcquire);
        break;
    }
    case kLoadFormatPlugin: {
        if ((result = t->open(t.Get())) != 0)
            break;
        uint32_t type = kPSKindFormat;
        result = ReadWithPSFormatPlugin(name, file, t.Get(), wantPixels != 0, &accepted, &type);
        typeCode = long(type);
        break;
    }
    case kLoadTwain:
        if ((result = t->open(t.Get())) != 0)
            break;
        result = TwainAcquireImages(t.Get(), nullptr);
        typeCode = long(kTwainTypeCode);
        break;
    default:
        result = kUlvraErrInvalidParameter;
        break;
    }
    void* taken = nullptr;
    t->takeResult(t.Get(), &taken);
    if (taken || !wantPixels) {
        const sImageInfo& s = t->source;
        bitsPerPixel = s.bitsPerPixel;
        width = s.width;
        height = s.height;
        hres = HorizontalResolution(&s);
        vres = VerticalResolution(&s);
        if (result == 0 && (width < 1 || height < 1))
            result = kUlvraErrCancelled;
    }
    // A failed load hands nothing over: the caller would not free it.
    if (taken && result != 0) {
        DeleteImage(taken, tiled != 0);
        taken = nullptr;
    }
    if (taken) {
        WholeActive(taken, tiled != 0);
        if (tiled)
            TouchWhole(taken);
    }
    image = taken;
    return PSRunResult(result);
}

long COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(char* name, long nameSize,
                                                                  ePSPluginSaveMethod method,
                                                                  sSaveImageParams* params)
{
    if (!params || !params->image)
        return kUlvraErrInvalidParameter;
    COsModalState modal;
    CTransfer t;
    const bool tiled = params->multiResolution != 0;
    sImageInfo& s = t->source;
    long width = 0, height = 0;
    SizeOf(params->image, tiled, width, height);
    s.width = int32_t(width);
    s.height = int32_t(height);
    s.hres = PSFixedResolution(params->hdpi);
    s.vres = PSFixedResolution(params->vdpi);
    s.rowBytes = int32_t(4 * width);
    // A request for 24 bits offers the module no alpha plane.
    s.bitsPerPixel = params->bits > 24 ? 32 : 24;
    const bool format = method == kPSPluginSaveFormat;
    const uint32_t kind = format ? kPSKindFormat : kPSKindExport;
    const uint32_t mode = format ? kPSModeSave : kPSModeAny;
    if (format)
        SetUpFormatWriteTransfer(t.Get(), params->image, tiled ? 1 : 0);
    else
        SetUpExportTransfer(t.Get(), params->image, tiled ? 1 : 0);
    char chosen[kNameRoom] = {};
    long result = NamedOrChosenModule(name, nameSize, kPopupPluginList, kind, mode, chosen);
    if (result == 0)
        result = t->open(t.Get());
    if (result == 0)
        result = RunNamedModule(chosen, kind, mode, [&](sPSPluginRecord* record) -> long {
            // A module that cannot take RGB pictures is not run.
            if (!(record->modes & kPSModesRGB))
                return kUlvraErrInvalidFormat;
            if (format)
                return RunFormatWrite(record, t.Get(), params->target, true, true, true, true, true, true);
            return RunExportModule(record, t.Get());
        });
    WholeActive(params->image, tiled);
    return PSRunResult(result);
}

long COmbrix_PSHost::PSHost_Filter_Name(char* name, long nameSize, void* image, void** newImage, long tiled,
                                        float& hres, float& vres, long& bitsPerPixel, void** parameters)
{
    if (newImage)
        *newImage = nullptr;
    if (!image)
        return kUlvraErrInvalidParameter;
    COsModalState modal;
    CTransfer t;
    const bool isTiled = tiled != 0;
    long width = 0, height = 0;
    SizeOf(image, isTiled, width, height);
    SetUpFilterTransfer(t.Get(), image, isTiled ? 1 : 0);
    char chosen[kNameRoom] = {};
    long result = NamedOrChosenModule(name, nameSize, kPopupPluginCategories, kPSKindFilter, kPSModeAny, chosen);
    if (result == 0)
        result = t->open(t.Get());
    if (result == 0) {
        sImageInfo& s = t->source;
        s.bitsPerPixel = int32_t(bitsPerPixel);
        s.width = int32_t(width);
        s.height = int32_t(height);
        s.rowBytes = int32_t(4 * width);
        s.hres = PSFixedResolution(hres);
        s.vres = PSFixedResolution(vres);
        bool accepted = true;
        result = RunNamedModule(chosen, kPSKindFilter, kPSModeAny, [&](sPSPluginRecord* record) {
            return RunFilterModule(record, t.Get(), &accepted, reinterpret_cast<PIHandle*>(parameters));
        });
    }
    void* filtered = nullptr;
    if (result == 0) {
        t->takeResult(t.Get(), &filtered);
        const sImageInfo& s = t->source;
        bitsPerPixel = s.bitsPerPixel;
        hres = HorizontalResolution(&s);
        vres = VerticalResolution(&s);
        long w = 0, h = 0;
        SizeOf(filtered, isTiled, w, h);
        if (w < 1 || h < 1)
            result = kUlvraErrCancelled;
    }
    if (filtered && filtered != image && result == 0) {
        if (newImage) {
            *newImage = filtered;
            WholeActive(filtered, isTiled);
            WholeActive(image, isTiled);
            if (isTiled)
                TouchWhole(filtered);
        } else if (isTiled) {
            const long copied = CopyMrImageInBands(static_cast<CMrImage*>(filtered), static_cast<CMrImage*>(image));
            DeleteImage(filtered, true);
            WholeActive(image, true);
            if (copied)
                result = copied;
            else
                TouchWhole(image);
        } else {
            auto* source = static_cast<CImage*>(image);
            source->ResetActiveArea();
            static_cast<CImage*>(filtered)->ResetActiveArea();
            if (!source->CopyIVs(static_cast<CImage*>(filtered)))
                result = kUlvraErrOutOfMemory;
            DeleteImage(filtered, false);
            source->ResetActiveArea();
        }
    } else {
        if (filtered && filtered != image)
            DeleteImage(filtered, isTiled);
        WholeActive(image, isTiled);
    }
    return PSRunResult(result);
}

long COmbrix_PSHost::SaveImage_via_PSPlugin_NoDialog(void* image, eInternalImageFormat kind, unsigned long bits,
                                                     float hdpi, float vdpi, char* name, long nameLength,
                                                     ePSPluginSaveMethod method, FSSpec* target)
{
    sSaveImageParams p;
    p.image = image;
    p.multiResolution = kind == kInternalMrImage;
    p.bits = bits == 32 ? 32 : 24;
    p.hdpi = hdpi == 0.0f ? 72.0f : hdpi;
    p.vdpi = vdpi == 0.0f ? 72.0f : vdpi;
    p.target = target;
    return Save_AppImage_via_PSExportOrFormatSavePlugIn(name, nameLength, method, &p);
}

long DeliverImportedImage(sPSImageTransfer* t)
{
    if (!t)
        return kUlvraErrGeneric;
    sOmbrixPrefs& prefs = OmbrixPrefs();
    sSaveImageParams& request = prefs.importRequest;
    sStoredFSSpec& folder = prefs.records[kPrefsImportFolder];
    sStoredFSSpec& named = prefs.records[kPrefsImportFile];
    SetOmbrixPrefsTargets(prefs);
    const bool tiled = t->pair && t->pair->tiled;
    void* image = nullptr;
    t->takeResult(t, &image);
    if (!image)
        return kUlvraErrGeneric;
    request.image = image;
    request.multiResolution = tiled ? 1 : 0;
    request.bits = static_cast<unsigned long>(t->source.bitsPerPixel > 24 ? 32 : 24);
    request.hdpi = HorizontalResolution(&t->source);
    request.vdpi = VerticalResolution(&t->source);
    char directory[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof directory, directory);
    long result = 0;
    {
        CBusyScope busy;
        WholeActive(image, tiled);
        if (tiled)
            TouchWhole(image);
        CAppl* appl = CAppl::Appl();
        if (appl && appl->ControlDown()) {
            char module[21] = {};
            CopyTextBounded(t->moduleName, module, sizeof module);
            FSSpec place = folder.valid ? folder.spec : named.spec;
            FSSpec proposed{};
            MakeNumberedFileSpec(module, nullptr, request.extension, t->afterCounter, place, proposed);
            named.spec = proposed;
            named.valid = 1;
            request.target = &named.spec;
            // Whatever the dialog answers, the picture is saved as the
            // request now stands.
            SaveImageDialog(&request);
            if (GetFSSpecParentFolder(named.spec, folder.spec) == 0)
                folder.valid = 1;
        } else {
            // A request that names no file yet takes the default name.
            char fileName[kNameRoom] = {};
            GetFSSpecFileName(named.spec, fileName, sizeof fileName);
            if (!fileName[0] && GetImportFolderFSSpec(&named.spec) == 0)
                MakeNumberedFileSpec(OmbrixSettings().defaultFileName, nullptr, request.extension, 0, named.spec,
                                     named.spec);
            FSSpec parent{};
            if (GetFSSpecParentFolder(named.spec, parent) != 0 || !IsFSSpecFolder(parent)) {
                FSSpec imports{};
                result = GetImportFolderFSSpec(&imports);
                if (result == 0) {
                    char fileName[kNameRoom] = {};
                    GetFSSpecFileName(named.spec, fileName, sizeof fileName);
                    FSSpec moved = imports;
                    SetFSSpecFileName(fileName, moved);
                    named.spec = moved;
                }
            }
            if (result == 0)
                result = MakeFSSpecNameUnique(named.spec);
            named.valid = 1;
        }
        ++t->afterCounter;
        if (result == 0) {
            request.target = &named.spec;
            result = SaveImageWithoutDialog(&request);
        }
        if (result == 0)
            result = PostDropFilesToCanvas(named.spec);
    }
    if (directory[0])
        SetCurrentDirectoryA(directory);
    DeleteImage(image, tiled);
    request.image = nullptr;
    return result;
}

long ChooseDeliveryFile()
{
    sOmbrixPrefs& prefs = OmbrixPrefs();
    SetOmbrixPrefsTargets(prefs);
    sStoredFSSpec& named = prefs.records[kPrefsImportFile];
    sStoredFSSpec& folder = prefs.records[kPrefsImportFolder];
    MakeFSSpecNameUnique(named.spec);
    prefs.importRequest.target = &named.spec;
    SaveImageDialog(&prefs.importRequest);
    named.valid = 1;
    const long result = GetFSSpecParentFolder(named.spec, folder.spec);
    if (result == 0)
        folder.valid = 1;
    return result;
}
