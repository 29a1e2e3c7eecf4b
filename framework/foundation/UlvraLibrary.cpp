// The library entry: registers this library's module as a resource instance
// while it is loaded.
#include "CWindowsEnv.h"
#include "UlvraSys.h"

#include <win32/Win32.h>

namespace {
HMODULE gModule = nullptr;

BOOL UlvraLibraryEntry(HMODULE module, DWORD reason)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        gModule = module;
        CWindowsEnv::AddResReference(reinterpret_cast<intptr_t>(module));
        return TRUE;
    case DLL_PROCESS_DETACH:
        CWindowsEnv::RemoveResReference(reinterpret_cast<intptr_t>(gModule));
        gModule = nullptr;
        return TRUE;
    default:
        return TRUE;
    }
}

// After the environment's own stock-taking (priority 200).
__attribute__((constructor(300))) void UlvraAttach()
{
    UlvraLibraryEntry(Win32ModuleFromAddress(reinterpret_cast<const void*>(&UlvraAttach)), DLL_PROCESS_ATTACH);
}

__attribute__((destructor(300))) void UlvraDetach() { UlvraLibraryEntry(gModule, DLL_PROCESS_DETACH); }
}

HMODULE UlvraModule_() { return gModule; }
