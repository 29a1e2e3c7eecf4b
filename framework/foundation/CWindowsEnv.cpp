#include "CWindowsEnv.h"

#include <win32/Win32.h>

unsigned long CWindowsEnv::envOSVersion = 0;
CWindowsEnv::EOSType CWindowsEnv::envOSType = CWindowsEnv::kOSUnknown;
unsigned short CWindowsEnv::envOSMajorVersion = 0;
unsigned short CWindowsEnv::envOSMinorVersion = 0;
const char* CWindowsEnv::envOSDescription = "Unknown System";
CWindowsEnv::EAllocMethod CWindowsEnv::envAllocMethod = CWindowsEnv::kAllocGlobal;
unsigned short CWindowsEnv::envNumberProcessors = 1;
unsigned long CWindowsEnv::envProcessorType = 0;
const char* CWindowsEnv::envProcessorDescription = "Unknown Processor";
intptr_t CWindowsEnv::resrefs[CWindowsEnv::kResRefSlots] = {};

namespace {
const char* ProcessorName(unsigned long type)
{
    switch (type) {
    case 386: return "Intel i386";
    case 486: return "Intel i486";
    case 586: return "Intel Pentium";
    case 4000: return "MIPS R4000";
    case 21064: return "DEC Alpha 21064";
    default: return "Unknown Processor";
    }
}

// Runs while the library is loaded, before its entry registers the module.
CWindowsEnv gWindowsEnv __attribute__((init_priority(200)));
}

CWindowsEnv::CWindowsEnv()
{
    TakeStock(GetVersion());
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    envNumberProcessors = static_cast<unsigned short>(info.dwNumberOfProcessors & 0xFFFF);
    envProcessorType = info.dwProcessorType;
    envProcessorDescription = ProcessorName(envProcessorType);
}

void CWindowsEnv::TakeStock(unsigned long version)
{
    envOSVersion = version;
    envOSMajorVersion = static_cast<unsigned short>(version & 0xFF);
    envOSMinorVersion = static_cast<unsigned short>((version >> 8) & 0xFF);
    if ((version & 0x80000000UL) == 0)
        envOSType = kOSWindowsNT;
    else
        envOSType = envOSMajorVersion >= 4 ? kOSWindows95 : kOSWin32s;
    switch (envOSType) {
    case kOSWindowsNT: envOSDescription = "Windows NT"; break;
    case kOSWin32s: envOSDescription = "Windows 32s"; break;
    case kOSWindows95: envOSDescription = "Windows 95"; break;
    default: envOSDescription = "Unknown System"; break;
    }
    envAllocMethod = envOSType == kOSWin32s ? kAllocGlobalLocked : kAllocGlobal;
}

int CWindowsEnv::AddResReference(intptr_t module)
{
    if (resrefs[kResRefSlots - 1] != 0)
        return 0;
    for (int i = 0; i < kResRefSlots; ++i) {
        if (resrefs[i] == module)
            return 0;
        if (resrefs[i] == 0) {
            resrefs[i] = module;
            return 1;
        }
    }
    return 0;
}

int CWindowsEnv::RemoveResReference(intptr_t module)
{
    for (int i = kResRefSlots - 1; i >= 0; --i) {
        if (resrefs[i] == module) {
            resrefs[i] = 0;
            return 1;
        }
    }
    return 0;
}
