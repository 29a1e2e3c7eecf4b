#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win32/Win32Kernel.h>

namespace orvane::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Tests make folders read-only on purpose; give the owner rights back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

std::filesystem::path InputDir(const std::string& kind) { return std::filesystem::path(ORVANE_TEST_INPUTS) / kind; }

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int RunUnprivileged(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // No capabilities: root then passes no permission it is not given,
        // as the owner of the test's own folders.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        if (geteuid() == 0 && syscall(SYS_capset, &header, none) != 0)
            _exit(125);
        const int result = body();
        std::fflush(nullptr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

DebugCapture::DebugCapture() { Win32SetDebugSink(&DebugCapture::Sink, this); }

DebugCapture::~DebugCapture() { Win32SetDebugSink(nullptr, nullptr); }

void DebugCapture::Sink(const char* text, void* self) { static_cast<DebugCapture*>(self)->text += text; }

ScopedEnv::ScopedEnv(const char* variable, const char* value) : name(variable)
{
    const char* was = std::getenv(variable);
    wasSet = was != nullptr;
    saved = wasSet ? was : "";
    if (value)
        setenv(variable, value, 1);
    else
        unsetenv(variable);
}

ScopedEnv::~ScopedEnv()
{
    if (wasSet)
        setenv(name.c_str(), saved.c_str(), 1);
    else
        unsetenv(name.c_str());
}

}  // namespace orvane::test
