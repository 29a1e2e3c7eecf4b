// Making links (acquiring) and bringing their pictures into memory (loading).
#include "links/CImLink.h"

#include "formats/CImImageFile.h"
#include "formats/CImMrImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "formats/COmbrix_MemBlockRegistry.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixPreferences.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include "services/CFileDialog.h"
#include "services/COmbrix_PSHost.h"
#include "services/COmbrix_PSHostPopup.h"
#include "services/COmbrix_Utilities_File.h"
#include "services/CTwain.h"
#include "services/OmbrixFolderWalk.h"
#include "services/OmbrixPSPluginTable.h"

#include <foundation/CAppl.h>
#include <foundation/CDeleter.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <cstring>
#include <optional>

namespace {

constexpr long kTablePriority = 0x3FFFFFFF;
constexpr unsigned long kTableStep = 32;
constexpr long kLinkRowsPerRead = 32;
constexpr long kMrRowsPerRead = 256;
// Purges in the order objects were made while a picture is read, so that
// the bands just filled are not the first to go.
constexpr CSpoolSys::ESortBy kInsertionOrder = CSpoolSys::ESortBy(2);

long ChoiceLoadsNothingIsSuccess(long err) { return err == kUlvraErrQuiet ? 0 : err; }

bool IsSilentCode(long err) { return err >= kUlvraErrCancelled && err <= kUlvraErrHandled; }

// The discard environment's purge order for the length of one read.
class CPurgeOrderSaver {
public:
    CPurgeOrderSaver()
    {
        CAppl* appl = CAppl::Appl();
        env = appl ? appl->DiscardEnv() : nullptr;
        if (!env)
            return;
        saved = env->SortBy();
        env->SetSortBy(kInsertionOrder);
    }
    CPurgeOrderSaver(const CPurgeOrderSaver&) = delete;
    CPurgeOrderSaver& operator=(const CPurgeOrderSaver&) = delete;
    ~CPurgeOrderSaver()
    {
        if (env)
            env->SetSortBy(saved);
    }

private:
    CSpoolSys* env = nullptr;
    CSpoolSys::ESortBy saved = CSpoolSys::kSortByAccess;
};

// The busy pointer, when there is an application to show it.
class CBusyWhileLoading {
public:
    CBusyWhileLoading()
    {
        if (CAppl::Appl())
            busy.emplace();
    }

private:
    std::optional<CPointerBusy> busy;
};

// What a plug-in or source tells about the picture it delivered.
struct SPluginPicture {
    long width = 0, height = 0;
    float hdpi = 0, vdpi = 0;
    long bitDepth = 0;
    long typeCode = 0;
};

long LoadThroughPlugin(char* name, long nameLength, void*& image, eInternalImageFormat kind, const FSSpec* file,
                       eLoadMode mode, SPluginPicture& info)
{
    return COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, nameLength, image, kind == kInternalMrImage ? 1 : 0,
                                                          info.width, info.height, info.hdpi, info.vdpi,
                                                          info.bitDepth, info.typeCode, file, mode, 1, 0);
}

long RunSelectTwainSource() { return CImLink::SelectTwainSource(); }
long RunChooseDeliveryFile() { return ChooseDeliveryFile(); }
long RunRegisterPluginsInFolder() { return COmbrix_PSHost::RegisterPluginsInFolder(1); }

// 0 to acquire from the default source; 25 when another entry was chosen.
long TwainPopup()
{
    const SOmbrixSettings& s = OmbrixSettings();
    sPopupMenuSpec spec;
    COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
    int n = 0, acquireEntry = 0;
    if (s.popupTexts[1][0])
        SetPopupCommand(spec.entries[n++], s.popupTexts[1], &RunSelectTwainSource);
    if (s.popupTexts[2][0]) {
        SetPopupItem(spec.entries[n++], s.popupTexts[2]);
        acquireEntry = n;
    }
    if (s.popupTexts[0][0]) {
        SetPopupSeparator(spec.entries[n++], false);
        SetPopupCommand(spec.entries[n++], s.popupTexts[0], &RunChooseDeliveryFile);
    }
    if (n == 0)
        return 0;
    SetPopupEnd(spec.entries[n]);
    char name[256] = {};
    ePlugintype kind = kPlugintypeNone;
    ePluginsubtype subtype = kPluginsubtypeAny;
    if (long err = COmbrix_PSHostPopup::GetPSPluginChoice(&spec, name, sizeof name, kind, subtype))
        return err;
    return acquireEntry && spec.chosenEntry == acquireEntry ? 0 : long(kUlvraErrQuiet);
}

// 0 with the chosen plug-in's name; 25 when something else was chosen.
long AcquirePopup(char* name, long nameLength)
{
    const SOmbrixSettings& s = OmbrixSettings();
    sPopupMenuSpec spec;
    COmbrix_PSHostPopup::Construct_PopupMenuSpec(&spec);
    int n = 0;
    SetPopupPlugins(spec.entries[n++], kPopupPluginList, kPSKindAcquire, kPSModeAny);
    if (s.pluginPopup[0]) {
        SetPopupSeparator(spec.entries[n++], true);
        SetPopupCommand(spec.entries[n++], s.pluginPopup, &RunRegisterPluginsInFolder);
    }
    if (s.popupTexts[0][0]) {
        // Left out only when no plug-in and no command stands above it.
        const bool onlyIfNeeded = n == 1;
        SetPopupSeparator(spec.entries[n++], onlyIfNeeded);
        SetPopupCommand(spec.entries[n++], s.popupTexts[0], &RunChooseDeliveryFile);
    }
    SetPopupEnd(spec.entries[n]);
    ePlugintype kind = kPlugintypeNone;
    ePluginsubtype subtype = kPluginsubtypeAny;
    long err = COmbrix_PSHostPopup::GetPSPluginChoice(&spec, name, nameLength, kind, subtype);
    if (err == 0)
        return kind != kPlugintypeNone && name[0] ? 0 : long(kUlvraErrQuiet);
    if (err == kUlvraErrCancelled || err == kUlvraErrQuiet || err == kUlvraErrNotImplemented)
        return err;
    return kUlvraErrHandled;
}

// The links of a table made here go with it.
void DeleteTableAndLinks(CSpoolDynTable<CImLink*>*& table)
{
    if (!table)
        return;
    {
        CHolder holder(table);
        if (holder.IsHeld())
            for (unsigned long i = 0; i < table->Count(); ++i)
                delete (*table)[i];
    }
    delete table;
    table = nullptr;
}

struct SFolderWalk {
    CSpoolDynTable<CImLink*>* table;
};

unsigned char IsPicturePath(const char* path, void*)
{
    const char* slash = std::strrchr(path, dir_[0]);
    return COmbrix_InternalRW::IsKnownImageFileName(slash ? slash + 1 : path) ? 1 : 0;
}

long AddWalkedFile(const FSSpec* file, void* context)
{
    auto* walk = static_cast<SFolderWalk*>(context);
    CFileSp spec;
    spec.PDFileSpec() = *file;
    if (CImLink::LinkExists(walk->table, &spec))
        return 0;
    CImLink* link = nullptr;
    if (long err = MakeFileLink(spec, link))
        return err;
    // A link the table cannot take is dropped and the walk goes on.
    if (!walk->table->Append(&link, 1))
        delete link;
    return 0;
}

}  // namespace

long MakeFileLink(const CFileSp& file, CImLink*& link)
{
    link = nullptr;
    CImLink* made = new CImLink_Local();
    if (!made)
        return err_ = kUlvraErrOutOfMemory;
    if (made->IsValid()) {
        long err = made->SetFileSpec(file);
        if (err == 0)
            err = made->SetImageName(file);
        if (err) {
            delete made;
            return err_ = err;
        }
    }
    link = made;
    return 0;
}

long CImLink::SelectTwainSource() { return SelectTwainSourceFromManager(); }

long CImLink::Acquire(CImLink*& out, CFileSp& file)
{
    Initialize();
    return MakeFileLink(file, out);
}

long CImLink::Acquire(CImLink*& out, HWND owner, EAcquireType type, CMemBlock* block, unsigned long typeCode)
{
    out = nullptr;
    Initialize();
    switch (type) {
    case kAcquireFile: {
        CFileDialog dialog(owner);
        if (!dialog.IsValid())
            return kUlvraErrOutOfMemory;
        sStoredFSSpec& place = OmbrixPrefs().records[kPrefsOpenFile];
        CFileSp spec;
        if (place.valid)
            spec.PDFileSpec() = place.spec;
        unsigned long chosenType = 0;
        unsigned char cancelled = 0;
        long err = dialog.GetFile(spec, chosenType, cancelled);
        if (cancelled)
            return kUlvraErrCancelled;
        if (err)
            return err;
        place.spec = spec.FileSpec();
        place.valid = 1;
        return MakeFileLink(spec, out);
    }
    case kAcquireTwain:
    case kAcquirePlugin: {
        CImLink* link = new CImLink_Local();
        if (!link)
            return kUlvraErrOutOfMemory;
        char name[kImageNameRoom] = {};
        LoadOmbrixString(name, 152, 3, sizeof name, "");
        link->SetImageName(name);
        link->infoKnown = 0;
        link->acquireType = type;
        out = link;
        return 0;
    }
    case kAcquireMemBlock: {
        if (!block)
            return kUlvraErrInvalidParameter;
        CImLink* link = new CImLink_Local();
        if (!link)
            return kUlvraErrOutOfMemory;
        CDeleter<CImLink*> deleter(&link);
        // The block is named by a key of the registry: a name read back is
        // looked up there, never taken for an address.
        long key = 0;
        if (long err = COmbrix_MemBlockRegistry::Register(block, key))
            return err;
        if (long err = COmbrix_MemBlockRegistry::MakeNameSpec(key, typeCode, link->fileSpec)) {
            COmbrix_MemBlockRegistry::Unregister(key);
            return err;
        }
        char code[5];
        FourCharCodeToText(typeCode, code);
        char suffix[kImageNameRoom] = {};
        LoadOmbrixString(suffix, 152, 2, sizeof suffix, "");
        char name[2 * kImageNameRoom] = {};
        CopyTextBounded(code, name, sizeof name);
        AppendTextBounded(" ", name, sizeof name);
        AppendTextBounded(suffix, name, sizeof name);
        link->SetImageName(name);
        link->infoKnown = 0;
        link->acquireType = kAcquireMemBlock;
        deleter.Disarm();
        out = link;
        return 0;
    }
    default:
        return kUlvraErrUnexpectedStatus;
    }
}

long CImLink::Acquire(CSpoolDynTable<CImLink*>*& table, EAcquireType type, unsigned char dialog, CFileSp* folder)
{
    Initialize();
    CSpoolDynTable<CImLink*>* made = nullptr;
    if (!table) {
        CAppl* appl = CAppl::Appl();
        CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
        if (!env)
            return kUlvraErrOutOfMemory;
        made = new CSpoolDynTable<CImLink*>(
            CSdtCreation<CImLink*>(env, CDynParms(kTableStep, kTableStep, 1.0f)), CSdtParms<CImLink*>(kTablePriority));
        if (!made)
            return kUlvraErrOutOfMemory;
        if (!made->IsValid()) {
            delete made;
            return kUlvraErrOutOfMemory;
        }
    } else if (!table->IsValid()) {
        return kUlvraErrUnexpectedStatus;
    }
    CSpoolDynTable<CImLink*>* target = made ? made : table;

    long result = 0;
    {
        CHolder holder(target);
        if (!holder.IsHeld()) {
            result = kUlvraErrOutOfMemory;
        } else if (type == kAcquireFile) {
            FSSpec place{};
            if (dialog) {
                sStoredFSSpec& chosen = OmbrixPrefs().records[kPrefsAcquireFolder];
                if (chosen.valid)
                    place = chosen.spec;
                result = BrowseForFolder(&place, 1);
                if (result == 0) {
                    chosen.spec = place;
                    chosen.valid = 1;
                }
            } else if (folder) {
                place = folder->FileSpec();
            } else {
                result = GetPictureFolderFSSpec(place);
            }
            if (result == 0) {
                SFolderWalk walk{target};
                // The walk asks the plug-in table about every name: it is
                // built before, not by a walk of its own inside this one.
                EnsurePSPluginTable();
                // The user asks afresh: a cancel of an earlier walk is over.
                ClearFolderWalkCancelled();
                result = WalkFolderFiles(&place, &IsPicturePath, &AddWalkedFile, &walk, 0);
            }
        } else if (type == kAcquireTwain) {
            char product[64] = {};
            if (QueryDefaultTwainSourceName(product) != 0 || !product[0]) {
                result = kUlvraErrUnexpectedStatus;
            } else {
                CImLink* link = new CImLink_Local();
                if (!link) {
                    result = kUlvraErrOutOfMemory;
                } else {
                    link->SetImageName(product);  // cut to the name's room
                    link->infoKnown = 0;
                    link->acquireType = kAcquireTwain;
                    if (!target->Append(&link, 1)) {
                        delete link;
                        result = kUlvraErrOutOfMemory;
                    }
                }
            }
        } else if (type == kAcquirePlugin) {
            result = kUlvraErrGeneric;
        } else {
            result = kUlvraErrUnexpectedStatus;
        }
    }
    if (result) {
        DeleteTableAndLinks(made);
        return result;
    }
    if (made)
        table = made;
    return 0;
}

long CImLink::LoadImage(CImage*& image)
{
    image = nullptr;
    if (!IsValid())
        return kUlvraErrUnexpectedStatus;
    CBusyWhileLoading busy;
    CImImageFile file;
    switch (acquireType) {
    case kAcquireFile: {
        long err = COmbrix_Utilities_File::FileExists_IfNot_FindIt(fileSpec, nullptr, 1, 1, 1);
        if (err)
            return ChoiceLoadsNothingIsSuccess(err);
        if (!file.IsValid())
            return kUlvraErrOutOfMemory;
        err = file.Open(fileSpec, CImImageFile::kSourceFile, 0, 0, 0, kLinkRowsPerRead);
        if (err == 0)
            break;
        if (IsSilentCode(err) || file.FileMissing())
            return ChoiceLoadsNothingIsSuccess(err);
        char name[256] = {};
        void* loaded = nullptr;
        if (long failed = LoadFromPlugin_(name, sizeof name, kInternalCImage, &fileSpec.FileSpec(), kLoadFormatPlugin,
                                          loaded))
            return ChoiceLoadsNothingIsSuccess(failed);
        image = static_cast<CImage*>(loaded);
        return 0;
    }
    case kAcquireTwain:
    case kAcquirePlugin: {
        void* loaded = nullptr;
        if (long err = LoadFromSource_(kInternalCImage, loaded))
            return ChoiceLoadsNothingIsSuccess(err);
        image = static_cast<CImage*>(loaded);
        return 0;
    }
    case kAcquireUnsupported:
        return file.Open(fileSpec, 2, 0);
    case kAcquireMemBlock: {
        if (!file.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = file.Open(fileSpec, CImImageFile::kSourceMemoryBlock, 0, 0, 0, kLinkRowsPerRead))
            return ChoiceLoadsNothingIsSuccess(err);
        break;
    }
    default:
        return kUlvraErrUnexpectedStatus;
    }

    CImage* read = nullptr;
    long err = 0;
    {
        CPurgeOrderSaver order;
        err = file.ReadImage(read);
    }
    if (err)
        return ChoiceLoadsNothingIsSuccess(err);
    // Taken once the picture is in: a failed load keeps what was known.
    CopyImageInfoFromImImageFile(file);
    image = read;
    return 0;
}

long CImLink::LoadImage(CMrImage*& image)
{
    image = nullptr;
    if (!IsValid())
        return kUlvraErrUnexpectedStatus;
    CImMrImageFile file;
    switch (acquireType) {
    case kAcquireFile: {
        CAppl* appl = CAppl::Appl();
        bool pluginsOnly = appl && appl->ControlDown();
        if (!pluginsOnly) {
            long err = COmbrix_Utilities_File::FileExists_IfNot_FindIt(fileSpec, nullptr, 1, 1, 1);
            if (err)
                return ChoiceLoadsNothingIsSuccess(err);
            if (!file.IsValid())
                return kUlvraErrOutOfMemory;
            err = file.Open(fileSpec, CImImageFile::kSourceFile, 0, 0, 0, kMrRowsPerRead);
            if (err == 0)
                break;
            if (IsSilentCode(err) || file.FileMissing())
                return ChoiceLoadsNothingIsSuccess(err);
        }
        char name[256] = {};
        void* loaded = nullptr;
        if (long err = LoadFromPlugin_(name, sizeof name, kInternalMrImage, &fileSpec.FileSpec(), kLoadFormatPlugin,
                                       loaded))
            return ChoiceLoadsNothingIsSuccess(err);
        image = static_cast<CMrImage*>(loaded);
        return 0;
    }
    case kAcquireTwain:
    case kAcquirePlugin: {
        void* loaded = nullptr;
        if (long err = LoadFromSource_(kInternalMrImage, loaded))
            return ChoiceLoadsNothingIsSuccess(err);
        image = static_cast<CMrImage*>(loaded);
        return 0;
    }
    case kAcquireUnsupported:
        return ChoiceLoadsNothingIsSuccess(file.Open(fileSpec, 2, 0));
    case kAcquireMemBlock: {
        if (!file.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = file.Open(fileSpec, CImImageFile::kSourceMemoryBlock, 0, 0, 0, kMrRowsPerRead))
            return ChoiceLoadsNothingIsSuccess(err);
        break;
    }
    default:
        return kUlvraErrUnexpectedStatus;
    }

    CMrImage* read = nullptr;
    long err = 0;
    {
        CPurgeOrderSaver order;
        err = file.ReadMrImage(read);
    }
    if (err)
        return ChoiceLoadsNothingIsSuccess(err);
    CopyImageInfoFromImImageFile(file);
    image = read;
    return 0;
}

long CImLink::LoadFromPlugin_(char* name, long nameLength, eInternalImageFormat kind, const FSSpec* file, eLoadMode mode,
                              void*& loaded)
{
    SPluginPicture info;
    if (long err = LoadThroughPlugin(name, nameLength, loaded, kind, file, mode, info))
        return err;
    TakePluginInfo(info.width, info.height, info.hdpi, info.vdpi, info.bitDepth,
                   static_cast<unsigned long>(info.typeCode));
    return 0;
}

long CImLink::LoadFromSource_(eInternalImageFormat kind, void*& loaded)
{
    char name[256] = {};
    long err = acquireType == kAcquireTwain ? TwainPopup() : AcquirePopup(name, sizeof name);
    if (err)
        return err;
    return LoadFromPlugin_(name, sizeof name, kind, nullptr, acquireType == kAcquireTwain ? kLoadTwain : kLoadAcquirePlugin,
                           loaded);
}

void CImLink::TakePluginInfo(long w, long h, float hd, float vd, long depth, unsigned long type)
{
    width = w;
    height = h;
    hdpi = hd == 0.0f ? 72.0f : hd;
    vdpi = vd == 0.0f ? 72.0f : vd;
    bitDepth = depth;
    typeCode = static_cast<long>(static_cast<uint32_t>(type));
    infoKnown = 1;
}
