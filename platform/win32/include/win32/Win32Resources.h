// Resources of a module: bitmaps, cursors, icons and data, by number or by
// name. Each module has a container of its own that the module fills at
// load (Win32AddResource); FindResourceA and its companions read it.
#pragma once

#include "Win32Types.h"

inline bool IS_INTRESOURCE(LPCSTR name) { return uintptr_t(name) < 0x10000; }
inline LPCSTR MAKEINTRESOURCEA(uintptr_t id) { return reinterpret_cast<LPCSTR>(id & 0xFFFF); }
#define MAKEINTRESOURCE(id) MAKEINTRESOURCEA(uintptr_t(id))

inline const LPCSTR RT_CURSOR = reinterpret_cast<LPCSTR>(uintptr_t(1));
inline const LPCSTR RT_BITMAP = reinterpret_cast<LPCSTR>(uintptr_t(2));
inline const LPCSTR RT_ICON = reinterpret_cast<LPCSTR>(uintptr_t(3));
inline const LPCSTR RT_RCDATA = reinterpret_cast<LPCSTR>(uintptr_t(10));
inline const LPCSTR RT_GROUP_CURSOR = reinterpret_cast<LPCSTR>(uintptr_t(12));
inline const LPCSTR RT_GROUP_ICON = reinterpret_cast<LPCSTR>(uintptr_t(14));

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// A null module is the program itself. Names compare without case; "#12"
// is the number 12. A bitmap resource is a BITMAPINFOHEADER, its colour
// table and its pixel rows, as a BMP file without its 14-byte file header.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

inline const LPCSTR IDI_APPLICATION = reinterpret_cast<LPCSTR>(uintptr_t(32512));
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// Fills a module's container: the bytes are copied. A second resource of
// the same type and name replaces the first.
BOOL Win32AddResource(HMODULE module, LPCSTR type, LPCSTR name, const void* data, DWORD size);
void Win32RemoveResources(HMODULE module);
