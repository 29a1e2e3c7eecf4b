/*
 * Gathers facts about the operating system, processor and screen into static members, and finds
 * resources in a small table of module handles. The file-scope object gWindowsEnv fills the facts
 * when it is constructed, and its destructor closes the DrawDib handle that the screen check may
 * have opened. TakeStock and TakeScreenStock can be called again to refresh their part of this
 * shared state. The resource lookups walk the table from the highest slot down and take the first
 * module that can supply the item, so modules must be added before anything is looked up.
 */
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
unsigned long CWindowsEnv::envOSScreenDepth = 24;
void* CWindowsEnv::envOSDrawDibHandle = nullptr;
// Zero marks a free slot, so the table starts out empty.
intptr_t CWindowsEnv::resrefs[CWindowsEnv::kResRefSlots] = {};

namespace {
// The names are string literals, so the returned pointer stays valid without an owner. A type
// outside the list, such as 8664, gets the default text.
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
    TakeScreenStock();
}

CWindowsEnv::~CWindowsEnv()
{
    // The handle is static and shared, so destroying an instance closes it for all users of the
    // class. Null afterwards prevents a second close.
    if (envOSDrawDibHandle)
        DrawDibClose(envOSDrawDibHandle);
    envOSDrawDibHandle = nullptr;
}

void CWindowsEnv::TakeScreenStock()
{
    // This depth stands if no screen device context can be had, and it also leads to no DrawDib
    // handle.
    envOSScreenDepth = 24;
    if (HDC screen = GetDC(nullptr)) {
        envOSScreenDepth = static_cast<unsigned long>(GetDeviceCaps(screen, BITSPIXEL));
        ReleaseDC(nullptr, screen);
    }
    if (envOSScreenDepth == 8) {
        // A handle that is already open is kept, so repeated calls on an 8-bit screen do not open
        // more of them.
        if (!envOSDrawDibHandle)
            envOSDrawDibHandle = DrawDibOpen();
    } else if (envOSDrawDibHandle) {
        DrawDibClose(envOSDrawDibHandle);
        envOSDrawDibHandle = nullptr;
    }
}

unsigned long CWindowsEnv::PhysicalMemory()
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return static_cast<unsigned long>(status.dwTotalPhys);
}

void CWindowsEnv::TakeStock(unsigned long version)
{
    envOSVersion = version;
    envOSMajorVersion = static_cast<unsigned short>(version & 0xFF);
    envOSMinorVersion = static_cast<unsigned short>((version >> 8) & 0xFF);
    // A clear top bit means NT. Otherwise the major version decides: 0xC0000004 has major 4 and
    // gives kOSWindows95, while 0x80000A03 is version 3.10 and gives kOSWin32s.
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
    // A later call of TakeStock replaces a method chosen through SetAllocMethod.
    envAllocMethod = envOSType == kOSWin32s ? kAllocGlobalLocked : kAllocGlobal;
}

int CWindowsEnv::AddResReference(intptr_t module)
{
    if (resrefs[kResRefSlots - 1] != 0)
        return 0;
    for (int i = 0; i < kResRefSlots; ++i) {
        // This test comes before the one for a free slot, so a module value of 0 matches the first
        // free slot and is refused instead of being reported as added.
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
            // The other modules keep their slots. The lookups skip the gap, and a later add can
            // fill it.
            resrefs[i] = 0;
            return 1;
        }
    }
    return 0;
}

namespace {
HMODULE SlotModule(int slot) { return reinterpret_cast<HMODULE>(CWindowsEnv::ResReference(slot)); }

// The newest module that has the resource, with the resource itself.
HMODULE FindNewest(const char* type, long id, HRSRC& found)
{
    for (int i = CWindowsEnv::kResRefSlots - 1; i >= 0; --i) {
        HMODULE module = SlotModule(i);
        if (!module)
            continue;
        // MAKEINTRESOURCE takes a 16-bit number, so the id is masked first: 0x12345 looks up
        // 0x2345.
        if (HRSRC res = FindResourceA(module, MAKEINTRESOURCE(id & 0xFFFF), type)) {
            found = res;
            return module;
        }
    }
    found = nullptr;
    return nullptr;
}
}

void* CWindowsEnv::GetResource(const char* type, long id)
{
    HRSRC res;
    HMODULE module = FindNewest(type, id, res);
    if (!module)
        return nullptr;
    HGLOBAL data = LoadResource(module, res);
    // The pointer refers to data inside the loaded module. It must not be freed, and it is good
    // only while that module stays loaded.
    return data ? LockResource(data) : nullptr;
}

unsigned long CWindowsEnv::GetResourceSize(const char* type, long id)
{
    HRSRC res;
    HMODULE module = FindNewest(type, id, res);
    return module ? SizeofResource(module, res) : 0;
}

BITMAPINFOHEADER* CWindowsEnv::GetDIBResource(long id)
{
    HRSRC res;
    HMODULE module = FindNewest(RT_BITMAP, id, res);
    // A bitmap shorter than its header would be read past its end.
    if (!module || SizeofResource(module, res) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    HGLOBAL data = LoadResource(module, res);
    return data ? static_cast<BITMAPINFOHEADER*>(LockResource(data)) : nullptr;
}

HBITMAP CWindowsEnv::GetDDBResource(long id)
{
    for (int i = kResRefSlots - 1; i >= 0; --i) {
        HMODULE module = SlotModule(i);
        if (!module)
            continue;
        // Loading is itself the test here, so a module whose bitmap fails to load is passed over
        // for the next one down. The caller owns the returned bitmap and releases it with
        // DeleteObject.
        if (HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCE(id & 0xFFFF)))
            return bitmap;
    }
    return nullptr;
}

HCURSOR CWindowsEnv::GetCursorResource(long id) { return GetCursorResource(MAKEINTRESOURCE(id & 0xFFFF)); }

HCURSOR CWindowsEnv::GetCursorResource(const char* name)
{
    for (int i = kResRefSlots - 1; i >= 0; --i) {
        HMODULE module = SlotModule(i);
        if (!module)
            continue;
        // LoadCursor returns a shared cursor, which the caller must not destroy.
        if (HCURSOR cursor = LoadCursorA(module, name))
            return cursor;
    }
    return nullptr;
}

unsigned long CWindowsEnv::GetDIBRowBytes(const BITMAPINFOHEADER& header)
{
    // Unsigned, as the callers compute it; 64-bit here, so no wrap.
    unsigned long bits = static_cast<unsigned long>(header.biBitCount) * static_cast<unsigned long>(uint32_t(header.biWidth));
    // Rows are padded to whole 32-bit units. A width of 10 at 24 bits needs 240 bits; (240 + 31) /
    // 32 is 8, so a row takes 32 bytes.
    return ((bits + 31) / 32) * 4;
}
