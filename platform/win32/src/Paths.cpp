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
#include <fstream>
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

// $XDG_CONFIG_HOME when it is absolute (the base directory rules ignore a
// relative one), else ~/.config; empty when there is no home.
std::string ConfigHome()
{
    std::string folder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        folder = (home == "/" ? std::string() : home) + "/.config";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: "$HOME/..." or an
// absolute path in double quotes, a backslash taking the next character as
// it is; the last line that names it wins. Empty when the file is missing or
// says nothing usable: it is the user's to edit, so any line may be damaged.
std::string XdgDesktopFolder(const std::string& home)
{
    const std::string config = ConfigHome();
    if (config.empty())
        return {};
    std::ifstream file(config + "/user-dirs.dirs");
    if (!file)
        return {};
    constexpr size_t kMostBytes = 64 * 1024;  // a list of a dozen folders
    constexpr const char* kName = "XDG_DESKTOP_DIR";
    std::string found, line;
    size_t read = 0;
    while (read < kMostBytes && std::getline(file, line)) {
        read += line.size() + 1;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line.compare(i, std::strlen(kName), kName) != 0)
            continue;
        i = line.find_first_not_of(" \t", i + std::strlen(kName));
        if (i == std::string::npos || line[i] != '=')
            continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"')
            continue;
        ++i;
        std::string value;
        if (line.compare(i, 5, "$HOME") == 0 && (i + 5 == line.size() || line[i + 5] == '/' || line[i + 5] == '"')) {
            if (home.empty())
                continue;
            value = home == "/" ? std::string() : home;
            i += 5;
        } else if (i >= line.size() || line[i] != '/') {
            continue;  // relative: no folder of the user's
        }
        bool closed = false;
        for (; i < line.size(); ++i) {
            if (line[i] == '"') {
                closed = true;
                break;
            }
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            value += line[i];
        }
        if (!closed || value.find('\0') != std::string::npos)
            continue;
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        found = value.empty() ? "/" : value;
    }
    return found;
}

// The user's desktop folder, one that is there: the one user-dirs.dirs
// names, else ~/Desktop, else the home, else the root.
std::string DesktopFolder()
{
    const std::string home = HomeFolder();
    const std::string named = XdgDesktopFolder(home);
    if (named.size() < MAX_PATH && IsFolder(named))
        return named;
    if (!home.empty()) {
        const std::string desktop = (home == "/" ? std::string() : home) + "/Desktop";
        if (desktop.size() < MAX_PATH && IsFolder(desktop))
            return desktop;
        if (home.size() < MAX_PATH && IsFolder(home))
            return home;
    }
    return "/";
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
    const std::string folder = ConfigHome();
    if (folder.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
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
    if (folder != CSIDL_PERSONAL && folder != CSIDL_DESKTOP)
        return E_FAIL;
    const std::string found = folder == CSIDL_DESKTOP ? DesktopFolder() : HomeFolder();
    if (found.empty() || found.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return S_OK;
}
