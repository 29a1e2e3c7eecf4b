// The user's folder list (user-dirs.dirs): whatever it holds, the desktop
// asked for is a folder that is there. A seed reaches the reader when the
// folder it names is the answer rather than the fallback, the home.
#include <win32/Win32.h>

#include "FuzzReach.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// A home of its own, which is also the configuration folder, with the
// folders the seeds name; removed when the run ends.
struct SHome {
    fs::path root;
    SHome()
    {
        std::random_device random;
        for (int tries = 0; tries < 100 && root.empty(); ++tries) {
            fs::path at = fs::temp_directory_path() / ("fuzz-userdirs-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(at, error))
                root = at;
        }
        if (root.empty())
            std::abort();
        for (const char* folder : {"Named", "Na\"med"})
            fs::create_directory(root / folder);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    ~SHome()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SHome home;
    {
        std::ofstream file(home.root / "user-dirs.dirs", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, 0, path) != S_OK || !fs::is_directory(path))
        __builtin_trap();
    if (home.root.string() != path)
        FuzzReached();
    return 0;
}
