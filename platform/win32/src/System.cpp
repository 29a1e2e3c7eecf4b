#include "win32/Win32Kernel.h"

#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// We report ourselves as Windows NT 4.0: the framework's choices (allocation
// method, dialogs) follow the NT branch.
DWORD GetVersion()
{
    return 4u | (0u << 8) | (1381u << 16);
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info)
        return FALSE;
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 1381;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? DWORD(page) : 4096;
    info->dwAllocationGranularity = 65536;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? DWORD(cpus) : 1;
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0)
                                                                   : (DWORD_PTR(1) << info->dwNumberOfProcessors) - 1;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->wProcessorLevel = 6;
}

BOOL Win32ProcessorHasMMX()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return FALSE;
    return (d & (1u << 23)) ? TRUE : FALSE;
#else
    return FALSE;
#endif
}

HMODULE Win32ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

namespace {
struct ModuleSearch {
    const char* name;
    HMODULE found;
    bool first;
};

// The module base, as dladdr reports it: the load address of the first segment.
HMODULE ModuleBase(const dl_phdr_info* info)
{
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            return reinterpret_cast<HMODULE>(info->dlpi_addr + (info->dlpi_phdr[i].p_vaddr & ~ElfW(Addr)(0xFFF)));
    return reinterpret_cast<HMODULE>(info->dlpi_addr);
}

int FindModule(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    if (search->first) {
        // The first object listed is the executable itself.
        search->found = ModuleBase(info);
        return 1;
    }
    const char* path = info->dlpi_name ? info->dlpi_name : "";
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    if (std::strcmp(base, search->name) == 0 || std::strcmp(path, search->name) == 0) {
        search->found = ModuleBase(info);
        return 1;
    }
    return 0;
}
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    ModuleSearch search{name, nullptr, name == nullptr};
    dl_iterate_phdr(FindModule, &search);
    return search.found;
}

BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

void Sleep(DWORD milliseconds)
{
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}
