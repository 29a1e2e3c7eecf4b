#include "frame/OmbrixPreferences.h"

#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixLittleEndian.h"
#include "frame/OmbrixSettings.h"

#include <foundation/UlvraErrors.h>


#include <cstring>
#include <initializer_list>

namespace {

constexpr unsigned long kOffRecords = 8;
constexpr unsigned long kOffImportValid = kOffRecords + kPrefsRecordCount * kStoredFSSpecSize;
constexpr unsigned long kOffImportRequest = kOffImportValid + 4;
constexpr unsigned long kOffSaveValid = kOffImportRequest + kSaveImageParamsSize;
constexpr unsigned long kOffSaveRequest = kOffSaveValid + 4;
static_assert(kOffImportValid == 3760 && kOffSaveRequest == 3816);
static_assert(kOffSaveRequest + kSaveImageParamsSize == kOmbrixPrefsSize);

constexpr uint32_t kJpegType = 0x4A504547;  // 'JPEG'

void InitialRequest(sSaveImageParams& request)
{
    request = sSaveImageParams();
    request.bits = 32;
    request.hdpi = 72.0f;
    request.vdpi = 72.0f;
    request.typeCode = long(kJpegType);
    request.option = 3;
    std::memcpy(request.extension, ".jpg", 5);
}

// The place a record names still exists: the folder itself, or the folder
// a file record's file would be in.
bool PlaceExists(const sStoredFSSpec& record, bool file)
{
    if (!file)
        return IsFSSpecFolder(record.spec);
    FSSpec folder{};
    GetFSSpecParentFolder(record.spec, folder);
    return IsFSSpecFolder(folder);
}

}  // namespace

sOmbrixPrefs& OmbrixPrefs()
{
    static sOmbrixPrefs prefs;
    return prefs;
}

bool IsOmbrixPrefsFileRecord(int index) { return index == kPrefsImportFile || index == kPrefsSaveFile; }

void OmbrixPrefsToBytes(const sOmbrixPrefs& prefs, unsigned char* b)
{
    std::memset(b, 0, kOmbrixPrefsSize);
    OmbrixPutLE32(b, prefs.marker);
    OmbrixPutLE32(b + 4, prefs.version);
    for (int i = 0; i < kPrefsRecordCount; ++i)
        StoredFSSpecToBytes(prefs.records[i], b + kOffRecords + i * kStoredFSSpecSize);
    OmbrixPutLE32(b + kOffImportValid, uint32_t(prefs.importRequestValid));
    SaveImageParamsToBytes(prefs.importRequest, b + kOffImportRequest);
    OmbrixPutLE32(b + kOffSaveValid, uint32_t(prefs.saveRequestValid));
    SaveImageParamsToBytes(prefs.saveRequest, b + kOffSaveRequest);
}

void OmbrixPrefsFromBytes(const unsigned char* b, sOmbrixPrefs& prefs)
{
    prefs.marker = OmbrixGetLE32(b);
    prefs.version = OmbrixGetLE32(b + 4);
    for (int i = 0; i < kPrefsRecordCount; ++i)
        StoredFSSpecFromBytes(b + kOffRecords + i * kStoredFSSpecSize, prefs.records[i]);
    prefs.importRequestValid = int32_t(OmbrixGetLE32(b + kOffImportValid));
    SaveImageParamsFromBytes(b + kOffImportRequest, prefs.importRequest);
    prefs.saveRequestValid = int32_t(OmbrixGetLE32(b + kOffSaveValid));
    SaveImageParamsFromBytes(b + kOffSaveRequest, prefs.saveRequest);
}

void SetOmbrixPrefsTargets(sOmbrixPrefs& prefs)
{
    prefs.importRequest.target = &prefs.records[kPrefsImportFile].spec;
    prefs.saveRequest.target = &prefs.records[kPrefsSaveFile].spec;
}

void SetDefaultOmbrixPrefs(sOmbrixPrefs& prefs)
{
    prefs = sOmbrixPrefs();
    const SOmbrixSettings& texts = OmbrixSettings();

    FSSpec pictures{};
    if (GetPictureFolderFSSpec(pictures) == 0) {
        for (int i : {kPrefsOpenFile, kPrefsAcquireFolder, kPrefsSaveFolder}) {
            prefs.records[i].spec = pictures;
            prefs.records[i].valid = 1;
        }
        sStoredFSSpec& file = prefs.records[kPrefsSaveFile];
        file.spec = pictures;
        if (SetFSSpecFileName(texts.defaultFileName, file.spec) == 0)
            file.valid = 1;
    }

    InitialRequest(prefs.importRequest);
    InitialRequest(prefs.saveRequest);
    prefs.importRequestValid = 1;
    prefs.saveRequestValid = 1;

    sStoredFSSpec& imports = prefs.records[kPrefsImportFolder];
    if (texts.importFolder[0] && GetImportFolderFSSpec(&imports.spec) == 0)
        imports.valid = 1;
    sStoredFSSpec& numbered = prefs.records[kPrefsImportFile];
    if (imports.valid &&
        MakeNumberedFileSpec(texts.defaultFileName, 0, prefs.importRequest.extension, 0, imports.spec,
                             numbered.spec) == 0)
        numbered.valid = 1;
    SetOmbrixPrefsTargets(prefs);
}

bool ApplyStoredOmbrixPrefs(const unsigned char* bytes, unsigned long size, sOmbrixPrefs& prefs)
{
    if (!bytes || size != kOmbrixPrefsSize) {
        SetDefaultOmbrixPrefs(prefs);
        return false;
    }
    OmbrixPrefsFromBytes(bytes, prefs);
    if (prefs.marker != kOmbrixPrefsMarker || prefs.version != kOmbrixPrefsVersion) {
        SetDefaultOmbrixPrefs(prefs);
        return false;
    }
    for (int i = 0; i < kPrefsRecordCount; ++i) {
        sStoredFSSpec& record = prefs.records[i];
        const bool file = IsOmbrixPrefsFileRecord(i);
        if (file)
            RestoreFileRecord(record);
        else
            RestoreFolderRecord(record);
        if (record.valid && !PlaceExists(record, file)) {
            record.valid = 0;
            ClearFSSpec(record.spec);
        }
    }
    SetOmbrixPrefsTargets(prefs);
    return true;
}

void PrepareOmbrixPrefsForStoring(sOmbrixPrefs& prefs)
{
    prefs.marker = kOmbrixPrefsMarker;
    prefs.version = kOmbrixPrefsVersion;
    for (int i = 0; i < kPrefsRecordCount; ++i) {
        if (!prefs.records[i].valid)
            continue;
        if (IsOmbrixPrefsFileRecord(i))
            StoreFileRecord(prefs.records[i]);
        else
            StoreFolderRecord(prefs.records[i]);
    }
}

long GetImportFolderFSSpec(FSSpec* spec)
{
    if (!spec)
        return kUlvraErrInvalidParameter;
    const char* name = OmbrixSettings().importFolder;
    if (!name[0])
        return kUlvraErrInvalidPath;
    return MakeAppFolderFSSpec(name, *spec);
}
