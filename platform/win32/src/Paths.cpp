#include "win32/Win32Dialogs.h"
#include "win32/Win32Errors.h"
#include "win32/Win32Files.h"
#include "win32/Win32Kernel.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() + 1 > size) {
        std::memcpy(buffer, text.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

std::string ProgramPath()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// $HOME when it is absolute, else the account's folder; empty when neither.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string path;
    if (!module || module == GetModuleHandleA(nullptr)) {
        path = ProgramPath();
    } else {
        Dl_info info{};
        if (dladdr(module, &info) && info.dli_fname && info.dli_fbase == static_cast<void*>(module)) {
            char resolved[PATH_MAX];
            path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
        }
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return CopyOut(path, buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    std::string folder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        folder = (home == "/" ? std::string() : home) + "/.config";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The folder is the user's own: made private when it is not there yet.
    mkdir(folder.c_str(), 0700);
    if (!buffer || folder.size() + 1 > size)
        return UINT(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return UINT(folder.size());
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (!path)
        return E_INVALIDARG;
    path[0] = 0;
    if (folder != CSIDL_PERSONAL)
        return E_FAIL;
    const std::string home = HomeFolder();
    if (home.empty() || home.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, home.c_str(), home.size() + 1);
    return S_OK;
}
