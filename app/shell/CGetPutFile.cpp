#include "shell/CGetPutFile.h"

#include "shell/AppString.h"
#include "shell/CZavideza.h"

#include <elements/CHoCanvas.h>

#include <services/OmbrixDialogSupport.h>

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstring>
#include <string>

namespace {

constexpr long kDefaultNameText = 144;
constexpr const char* kNoDialogText =
    "The file dialog could not be shown. Orvane shows its file dialogs with zenity or kdialog: install one of them.";

char gLastOpen[CGetPutFile::kFolderRoom] = {};
char gLastSave[CGetPutFile::kFolderRoom] = {};
char gDefaultName[CGetPutFile::kFolderRoom] = {};

void Keep(char* out, const std::string& text)
{
    std::memset(out, 0, CGetPutFile::kFolderRoom);
    std::strncpy(out, text.c_str(), CGetPutFile::kFolderRoom - 1);
}

// Everything up to the last separator, the separator left off (but for the
// root); empty for a path without a folder.
std::string FolderOf(const char* path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? p.substr(0, 1) : p.substr(0, slash);
}

// The name after the last separator, without its extension.
std::string StemOf(const char* path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

CHoCanvas* HostCanvas()
{
    CZavideza* app = CZavideza::Appl();
    return app ? app->MainCanvas() : nullptr;
}

}  // namespace

CGetPutFile::CGetPutFile()
{
    valid = 1;
    const char* text = AppString(kDefaultNameText);
    Keep(gDefaultName, text ? text : "");
}

const char* CGetPutFile::LastOpenFolder() { return gLastOpen; }
const char* CGetPutFile::LastSaveFolder() { return gLastSave; }
const char* CGetPutFile::DefaultSaveName() { return gDefaultName; }

void CGetPutFile::ForgetFolders()
{
    Keep(gLastOpen, "");
    Keep(gLastSave, "");
}

std::string CGetPutFile::HomeFolder()
{
    char folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, folder) != S_OK)
        return {};
    return folder;
}

void CGetPutFile::MakeTypeSpec(char* out, const char* typeCode, const char* ext)
{
    if (!out)
        return;
    std::memset(out, 0, 8);
    for (int i = 0; i < 4 && typeCode && typeCode[i]; ++i)
        out[i] = typeCode[i];
    out[4] = '.';
    const char* e = ext ? (ext[0] == '.' ? ext + 1 : ext) : "";
    for (int i = 0; i < 3 && e[i]; ++i)
        out[5 + i] = e[i];
}

UINT_PTR CGetPutFile::CenterDialogHook(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code != CDN_INITDONE)
        return 0;
    CentreWindowOnScreen(header->hwndFrom);
    return 1;
}

long CGetPutFile::Run(CFileSp& file, bool save, bool* exists, const char* defaultName, const char* defaultExt,
                      const char* filter)
{
    char chosen[MAX_PATH] = {};
    if (save) {
        std::string name = StemOf(file.Path());
        if (name.empty() && defaultName)
            name = defaultName;
        std::strncpy(chosen, name.c_str(), sizeof chosen - 1);
    }
    char* last = save ? gLastSave : gLastOpen;
    std::string folder = FolderOf(file.Path());
    if (folder.empty())
        folder = last;
    if (folder.empty())
        folder = HomeFolder();
    if (!folder.empty())
        SetCurrentDirectoryA(folder.c_str());

    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    CHoCanvas* host = HostCanvas();
    record.hwndOwner = host ? host->DestWindow() : nullptr;
    record.lpstrFilter = filter;
    record.nFilterIndex = 0;
    record.lpstrFile = chosen;
    record.nMaxFile = sizeof chosen;
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    record.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : 0);
    record.lpstrDefExt = defaultExt;
    record.lpfnHook = &CenterDialogHook;

    const BOOL ok = save ? GetSaveFileNameA(&record) : GetOpenFileNameA(&record);
    if (!ok) {
        DWORD error = CommDlgExtendedError();
        // Else the command would seem to do nothing at all.
        if (error == CDERR_DIALOGFAILURE)
            if (CAppl* appl = CAppl::Appl())
                appl->NotifyError(kNoDialogText);
        return error ? UlvraWinError_(long(error)) : long(kUlvraErrCancelled);
    }
    // The folder of the file chosen is the one the next dialog of the kind
    // starts in.
    CFileSp picked;
    if (long err = picked.Set(chosen))
        return err;
    Keep(last, FolderOf(picked.Path()));
    file = picked;
    if (save && exists) {
        HANDLE h = CreateFileA(picked.Path(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            *exists = true;
            CloseHandle(h);
        }
    }
    return kUlvraNoError;
}

long CGetPutFile::RunOpenDialog(CFileSp& file, const char* defaultExt, const char* filter)
{
    return Run(file, false, nullptr, nullptr, defaultExt, filter);
}

long CGetPutFile::RunSaveDialog(CFileSp& file, bool* exists, const char* defaultName, const char* defaultExt,
                                const char* filter)
{
    if (exists)
        *exists = false;
    return Run(file, true, exists, defaultName, defaultExt, filter);
}

long CGetPutFile::GetFile(CFileSp& file, bool* cancelled, long, const char*, const char* filter)
{
    if (cancelled)
        *cancelled = false;
    long err = RunOpenDialog(file, nullptr, filter);
    if (err == kUlvraErrCancelled) {
        if (cancelled)
            *cancelled = true;
        return kUlvraNoError;
    }
    if (CHoCanvas* host = HostCanvas())
        host->Repaint(nullptr);
    return err;
}

long CGetPutFile::PutFile(CFileSp& file, bool* cancelled, bool* exists, const char*, const char* defaultExt,
                          const char* filter)
{
    if (cancelled)
        *cancelled = false;
    long err = RunSaveDialog(file, exists, gDefaultName, defaultExt, filter);
    if (err == kUlvraErrCancelled) {
        if (cancelled)
            *cancelled = true;
        return kUlvraNoError;
    }
    if (CHoCanvas* host = HostCanvas())
        host->Repaint(nullptr);
    return err;
}
