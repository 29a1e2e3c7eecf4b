// What the format registry asks of the file-format plug-in modules of the
// image services, when no built-in reader or writer serves: finding a
// module for a type or an extension, and switching their menu entries.
// Type codes are four-character codes ('????' and 0 name none); extension
// texts come with or without their dot.
#pragma once

#include <cstdint>

// A module that can read the type (when given) or, failing that, the
// extension (with activeOnly only those whose open-menu entry is on): true
// with its menu name and the type it reads (the type asked for; for an
// extension the module's write type, else its first read type, else the
// extension's code). Without a text code, the type is tried as an
// extension code too.
bool FindPSFormatPluginForRead(uint32_t type, const char* extension, char* menuName, long size, bool activeOnly,
                               uint32_t* typeOut);
// The first module that writes and reads the extension (the text's, else
// code read as an extension): its write type, else its first read type,
// else the extension's code, with its menu name; 0 when none.
uint32_t FindPSFormatPluginForWrite(const char* extension, uint32_t code, char* menuName, long size);
// Open-menu (save-menu) entries of the modules that read the type, read the
// extension or carry the menu name: on takes the module's can-read
// (can-write) flag, off clears it. 0 when any module matched, else 1.
long ActivatePSFormatReaderMenuitem(uint32_t type, const char* extension, const char* menuName, bool on);
long ActivatePSFormatWriterMenuitem(const char* extension, const char* menuName, bool on);
// The same for every module: 0 when there is any file-format module, else 1.
long ActivateAllPSFormatReaderMenuitems(bool on);
long ActivateAllPSFormatWriterMenuitems(bool on);
