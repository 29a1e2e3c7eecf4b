// What the framework knows of the machine it runs on, the memory allocation
// method of the pools, and the table of module instances that resources are
// looked up in.
#pragma once

#include <win32/Win32.h>

#include <cstdint>

class CWindowsEnv {
public:
    enum EOSType : int { kOSUnknown = 0, kOSWindowsNT = 1, kOSWin32s = 2, kOSWindows95 = 3 };
    enum EAllocMethod : int { kAllocGlobal = 1, kAllocGlobalLocked = 2, kAllocHeap = 3 };

    static constexpr int kResRefSlots = 6;

    CWindowsEnv();
    ~CWindowsEnv();
    CWindowsEnv(const CWindowsEnv&) = delete;
    CWindowsEnv& operator=(const CWindowsEnv&) = delete;

    static unsigned long OSGetVersion() { return envOSVersion; }
    static unsigned short OSMajorVersion() { return envOSMajorVersion; }
    static unsigned short OSMinorVersion() { return envOSMinorVersion; }
    static EOSType OSType() { return envOSType; }
    static const char* OSDescription() { return envOSDescription; }
    static unsigned short NumberProcessors() { return envNumberProcessors; }
    static unsigned long ProcessorType() { return envProcessorType; }
    static const char* ProcessorDescription() { return envProcessorDescription; }
    static unsigned long OSScreenDepth() { return envOSScreenDepth; }
    // A DrawDib handle on a palette (8-bit) screen, else null.
    static void* OSDrawDibHandle() { return envOSDrawDibHandle; }
    // The machine's physical memory in bytes.
    static unsigned long PhysicalMemory();

    static EAllocMethod AllocMethod() { return envAllocMethod; }
    static void SetAllocMethod(EAllocMethod method) { envAllocMethod = method; }

    // Module handles are carried as pointer-wide values.
    static int AddResReference(intptr_t module);
    static int RemoveResReference(intptr_t module);
    static intptr_t ResReference(int slot) { return slot >= 0 && slot < kResRefSlots ? resrefs[slot] : 0; }

    // Resource lookups take the most recently registered module that has
    // the resource; ids are numbers of which the low 16 bits count.
    static void* GetResource(const char* type, long id);
    static unsigned long GetResourceSize(const char* type, long id);
    static BITMAPINFOHEADER* GetDIBResource(long id);
    static HBITMAP GetDDBResource(long id);
    static HCURSOR GetCursorResource(long id);
    static HCURSOR GetCursorResource(const char* name);
    static unsigned long GetDIBRowBytes(const BITMAPINFOHEADER& header);

    // Takes stock of a given version word (the constructor's rule), so that
    // every branch can be checked.
    static void TakeStock(unsigned long version);
    // Asks the screen for its depth again, and opens or closes the DrawDib
    // handle to match.
    static void TakeScreenStock();

private:
    static unsigned long envOSVersion;
    static EOSType envOSType;
    static unsigned short envOSMajorVersion;
    static unsigned short envOSMinorVersion;
    static const char* envOSDescription;
    static EAllocMethod envAllocMethod;
    static unsigned short envNumberProcessors;
    static unsigned long envProcessorType;
    static const char* envProcessorDescription;
    static unsigned long envOSScreenDepth;
    static void* envOSDrawDibHandle;
    static intptr_t resrefs[kResRefSlots];
};
