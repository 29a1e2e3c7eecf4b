#include "services/CFileDialog.h"

#include "services/OmbrixDialogSupport.h"
#include "services/OmbrixFilterLists.h"

#include "formats/COmbrix_InternalRW.h"

#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixHost.h"
#include "frame/OmbrixUtilities.h"
#include "frame/sSaveImageParams.h"

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstring>
#include <string>

namespace {

// What the library remembers of its dialogs while it is loaded.
struct SDialogMemory {
    std::string openFolder;
    std::string saveFolder;
    DWORD filterIndex = 0;
    long option = 1;
};
SDialogMemory gMemory;

// Rebuilt before every use, so that formats switched on or off show at once.
char gOpenList[kOmbrixFilterListRoom];
char gSaveList[kOmbrixFilterListRoom];

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of(dir_[0]);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameWithoutExtension(const std::string& path)
{
    size_t slash = path.find_last_of(dir_[0]);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The extension of a path's file name (a full stop and at most three
// letters), empty when the name has none: a full stop in a folder's name
// is not one.
bool NameExtension(const char* path, char* extension5)
{
    extension5[0] = 0;
    if (!path)
        return false;
    const char* slash = std::strrchr(path, dir_[0]);
    const char* name = slash ? slash + 1 : path;
    return GetExtensionText(name, extension5);
}

// The file's folder, else the one last shown, else the application's.
std::string StartingFolder(const CFileSp& file, const std::string& last)
{
    std::string folder = FolderOf(file.Path());
    if (!folder.empty() && GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        return folder;
    if (!last.empty())
        return last;
    CFileSp app;
    if (OmbrixHost().resolveApplRelative("", app) == 0)
        return app.Path();
    return {};
}

// A dialog that did not give a file: its extended error, else a cancel.
long DialogFailure()
{
    DWORD error = CommDlgExtendedError();
    return error ? UlvraWinError_(long(error)) : long(kUlvraErrCancelled);
}

UINT_PTR CentringHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE)
        CentreWindowOnScreen(GetParent(hook));
    return 0;
}

// ---- the compression box of the save dialog ----------------------------------------

// Lists the options of the pair's format; 15 without the box.
long FillCompression(HWND hook, DWORD filterIndex, unsigned long* subtype)
{
    HWND combo = GetDlgItem(hook, kCompressionComboId);
    if (!combo)
        return kUlvraErrUnexpectedStatus;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const char* label = GetFilterLabel(long(filterIndex), gSaveList, kOmbrixFilterListRoom);
    long format = label ? COmbrix_InternalRW::FindWriterIndexByName(label, 0) : -1;
    long count = 0;
    char name[256];
    for (long option = 1; format >= 0 && option <= 254; ++option) {
        name[0] = 0;
        if (!COmbrix_InternalRW::GetWriterOptionName(format, option, name))
            break;
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
        ++count;
    }
    if (count == 0) {
        EnableWindow(combo, FALSE);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        return 0;
    }
    EnableWindow(combo, TRUE);
    if (subtype && (*subtype < 1 || long(*subtype) > count))
        *subtype = 1;
    SendMessageA(combo, CB_SETCURSEL, WPARAM(subtype ? *subtype - 1 : 0), 0);
    return 0;
}

unsigned long* SubtypeOf(HWND hook)
{
    auto* ofn = reinterpret_cast<OPENFILENAMEA*>(GetWindowLongA(hook, DWL_USER));
    return ofn ? reinterpret_cast<unsigned long*>(ofn->lCustData) : nullptr;
}

UINT_PTR CompressionHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        SetWindowLongA(hook, DWL_USER, lParam);
        long err = FillCompression(hook, ofn ? ofn->nFilterIndex : 0, SubtypeOf(hook));
        return err ? UINT_PTR(err) : 1;
    }
    case WM_DESTROY: {
        unsigned long* subtype = SubtypeOf(hook);
        HWND combo = GetDlgItem(hook, kCompressionComboId);
        if (subtype)
            *subtype = combo && IsWindowEnabled(combo)
                           ? static_cast<unsigned long>(SendMessageA(combo, CB_GETCURSEL, 0, 0) + 1)
                           : 0;
        return 0;
    }
    case WM_NOTIFY: break;
    default: return 0;
    }
    const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
    switch (note->hdr.code) {
    case CDN_INITDONE: CentreWindowOnScreen(GetParent(hook)); return 0;
    case CDN_TYPECHANGE: {
        DWORD index = note->lpOFN->nFilterIndex;
        FillCompression(hook, index, SubtypeOf(hook));
        char chosen[8] = {};
        if (GetFilterExtension(long(index), gSaveList, kOmbrixFilterListRoom, chosen))
            SendMessageA(GetParent(hook), CDM_SETDEFEXT, 0, LPARAM(chosen + 1));
        return 0;
    }
    case CDN_FILEOK: {
        // A typed extension that is not the chosen format's is refused, so
        // that a file never carries an extension that lies about it.
        char chosen[8] = {}, typed[8] = {};
        bool differs = GetFilterExtension(long(note->lpOFN->nFilterIndex), gSaveList, kOmbrixFilterListRoom, chosen) &&
                       NameExtension(note->pszFile, typed) &&
                       CompareTextIgnoringCaseN(typed + 1, chosen + 1, 3) != 0;
        if (!differs)
            return 0;
        NotifyOmbrixStringError(190, 2, "");
        SetWindowLongA(hook, DWL_MSGRESULT, 1);
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

void ResetFileDialogMemory() { gMemory = SDialogMemory(); }

CFileDialog::CFileDialog(HWND owner) : owner(owner), valid(1) {}

CFileDialog::CFileDialog(const CFileDialog& other)
    : CBaseObject(), file(other.file), targetType(other.targetType), targetSubtype(other.targetSubtype),
      owner(other.owner), record(other.record), valid(other.valid)
{
    std::memcpy(extension, other.extension, sizeof extension);
}

CFileDialog& CFileDialog::operator=(const CFileDialog& other)
{
    if (this == &other)
        return *this;
    file = other.file;
    targetType = other.targetType;
    targetSubtype = other.targetSubtype;
    owner = other.owner;
    record = other.record;
    std::memcpy(extension, other.extension, sizeof extension);
    valid = other.valid;
    return *this;
}

long CFileDialog::GetFile(CFileSp& spec, unsigned long& type, unsigned char& cancelled)
{
    type = 0;
    cancelled = 0;
    long result = 0;
    {
        COmbrixDialogModality modality;
        file = spec;
        if (long err = BuildOpenFilterList(gOpenList, kOmbrixFilterListRoom))
            return err;
        result = WinGetFile();
        if (result && result != kUlvraErrCancelled)
            return result;
    }
    cancelled = result == kUlvraErrCancelled;
    if (!cancelled) {
        spec = file;
        type = static_cast<unsigned long>(COmbrix_InternalRW::TypeCodeFromExtension(spec));
    }
    RepaintHostCanvas();
    return 0;
}

long CFileDialog::WinGetFile()
{
    char name[MAX_PATH] = {};
    CopyTextBounded(NameWithoutExtension(file.Path()).c_str(), name, sizeof name);
    std::string folder = StartingFolder(file, gMemory.openFolder);
    record = OPENFILENAMEA{};
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = gOpenList;
    record.nFilterIndex = 0;
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    record.lpstrDefExt = "jpg";
    record.lpfnHook = &CentringHook;
    // The dialog is told where to start rather than the process moved there.
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    BOOL chosen = GetOpenFileNameA(&record);
    record.lpstrInitialDir = nullptr;
    record.lpstrFile = nullptr;
    if (!chosen)
        return DialogFailure();
    // The folder the dialog showed last is the chosen file's.
    gMemory.openFolder = FolderOf(name);
    if (long err = file.Set(name))
        return err;
    return 0;
}

long CFileDialog::PutFile(unsigned char& cancelled, unsigned char& exists)
{
    exists = 0;
    if (long err = BuildSaveFilterList(gSaveList, kOmbrixFilterListRoom))
        return err;
    if (CountFilterPairs(gSaveList, kOmbrixFilterListRoom) == 0) {
        cancelled = 1;
        return kUlvraErrCancelled;
    }
    long result = 0;
    {
        COmbrixDialogModality modality;
        cancelled = 0;
        targetType = 0;
        if (!extension[0])
            NameExtension(file.Path(), extension);
        if (!extension[0]) {
            char remembered[8] = {};
            if (gMemory.filterIndex &&
                GetFilterExtension(long(gMemory.filterIndex), gSaveList, kOmbrixFilterListRoom, remembered))
                CopyTextBounded(remembered, extension, sizeof extension);
            else
                CopyTextBounded(".jpg", extension, sizeof extension);
        }
        gMemory.filterIndex = DWORD(FindFilterIndexOfExtension(extension, gSaveList, kOmbrixFilterListRoom) + 1);
        // The dialog shows the name alone.
        std::string path = file.Path();
        if (NameEndsWithExtension(path.c_str(), extension, '.')) {
            size_t dot = path.rfind('.');
            if (dot != std::string::npos && file.Set(path.substr(0, dot).c_str()) != 0)
                return file.Result();
        }
        result = WinPutFile(exists);
    }
    if (result == kUlvraErrCancelled) {
        cancelled = 1;
        return 0;
    }
    if (result)
        return result;
    RepaintHostCanvas();
    return 0;
}

long CFileDialog::WinPutFile(unsigned char& exists)
{
    exists = 0;
    std::string folder = StartingFolder(file, gMemory.saveFolder);
    char name[MAX_PATH] = {};
    CopyTextBounded(NameWithoutExtension(file.Path()).c_str(), name, sizeof name);
    if (!name[0])
        LoadOmbrixString(name, 150, 0, sizeof name, "");
    COmbrixModuleReference self;
    record = OPENFILENAMEA{};
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.hInstance = self.Module();
    record.lpTemplateName = MAKEINTRESOURCE(kSaveExtrasTemplate);
    record.lpstrFilter = gSaveList;
    record.nFilterIndex = gMemory.filterIndex;
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.lCustData = reinterpret_cast<LPARAM>(&targetSubtype);
    record.lpstrDefExt = extension[0] == '.' ? extension + 1 : extension;
    record.Flags = OFN_EXPLORER | OFN_EXTENSIONDIFFERENT | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                   OFN_OVERWRITEPROMPT;
    record.lpfnHook = &CompressionHook;
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    BOOL chosen = GetSaveFileNameA(&record);
    record.lpstrInitialDir = nullptr;
    record.lpstrFile = nullptr;
    record.lpstrDefExt = nullptr;
    if (!chosen)
        return DialogFailure();
    gMemory.filterIndex = record.nFilterIndex;
    char target[8] = {};
    if (GetFilterExtension(long(record.nFilterIndex), gSaveList, kOmbrixFilterListRoom, target))
        CopyTextBounded(target, extension, sizeof extension);
    // A name whose extension is another format's keeps it and gets the
    // chosen one after it ("photo.bmp.jpg"), within the path's room.
    char typed[8] = {};
    if (NameExtension(name, typed) && CompareTextIgnoringCaseN(typed + 1, extension + 1, 3) != 0 &&
        std::strlen(name) + std::strlen(extension) < 256)
        AppendTextBounded(extension, name, sizeof name);
    gMemory.saveFolder = FolderOf(name);
    if (long err = file.Set(name))
        return err;
    exists = GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
    return 0;
}

long SaveImageDialog(sSaveImageParams* params)
{
    if (!params || !params->target)
        return kUlvraErrInvalidParameter;
    CFileDialog dialog(GetHostCanvasWindow());
    if (!dialog.IsValid())
        return kUlvraErrOutOfMemory;
    dialog.FileSpec().PDFileSpec() = *params->target;
    dialog.Set_Target_FileType(static_cast<unsigned long>(params->typeCode));
    CopyTextBounded(params->extension, dialog.Target_Extension(),
                    static_cast<unsigned long>(CFileDialog::sizeof_Target_Extension()));
    dialog.Set_Target_SubTypeB1(static_cast<unsigned long>(params->option ? params->option : gMemory.option));
    params->deleteFirst = 0;
    unsigned char cancelled = 0;
    long result = 0;
    {
        COmbrixDialogModality modality;
        result = dialog.PutFile(cancelled, params->deleteFirst);
    }
    if (cancelled)
        return kUlvraErrCancelled;
    if (result)
        return result;
    *params->target = dialog.FileSpec().FileSpec();
    params->typeCode = long(dialog.Target_FileType());
    params->option = long(dialog.Target_SubTypeB1());
    gMemory.option = params->option;
    CopyTextBounded(dialog.Target_Extension(), params->extension, sizeof params->extension);
    return 0;
}

long AskPlugInSavePath(FSSpec* spec)
{
    if (!spec)
        return kUlvraErrInvalidParameter;
    COmbrixDialogModality modality;
    char name[MAX_PATH] = {};
    char title[512] = {};
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = FindCanvasWindow();
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn))
        return DialogFailure();
    CopyTextBounded(name, spec->path, kFSSpecPathRoom);
    return 0;
}
