// The image services that the format and link half of the library calls.
// Those this build offers are here; every other one answers through one
// seam, with what the services answer when no plug-in or source can serve.
#pragma once

#include <foundation/CFileSp.h>

#include <win32/Win32Types.h>

enum class EOmbrixServiceCaller {
    kTellsUnavailable,  // the caller tells "nothing could serve" from a cancel
    kSilentOnly,        // the caller only knows the silent cancel
};

// 26 ("no plug-in or source available"), or 24 for a caller that cannot
// tell that from the user's cancel.
long OmbrixServiceUnavailable(EOmbrixServiceCaller caller = EOmbrixServiceCaller::kTellsUnavailable);

// The target of a shortcut (a ".lnk" file or a symbolic link) into a buffer
// of 260 characters; 0, or 1 on any failure. The owner window and the UNC
// preference have no meaning here.
long ResolveShortcutPath(HWND owner, const char* path, char* target260, unsigned char preferUnc);

// The mouse in screen coordinates.
void GetCursorScreenPos(int& x, int& y);

// "name NNN.ext" in the folder, counter + 1 raised while such a file exists.
long MakeNumberedFileSpec(const char* name, long unused, const char* extension, long counter, const FSSpec& folder,
                          FSSpec& out);

// Through the seam until the services are built.
long BrowseForFolder(FSSpec& folder, unsigned char flag1, unsigned char flag2);
bool FindPSFormatPluginForRead(unsigned long type, const char* extension, char* name, unsigned long nameLength,
                               unsigned long* foundType, unsigned char onlyActive);
unsigned long FindPSFormatPluginForWrite(unsigned long type, const char* extension, char* name,
                                         unsigned long nameLength);
long ActivatePSFormatReaderMenuitem(unsigned long type, const char* extension, const char* menuName, unsigned char on);
long ActivatePSFormatWriterMenuitem(unsigned long type, const char* extension, const char* menuName, unsigned char on);
long ActivateAllPSFormatReaderMenuitems(unsigned char on);
long ActivateAllPSFormatWriterMenuitems(unsigned char on);
long QueryDefaultTwainSourceName(char* name);
HMENU FindPopupMenuByGroup(long group, long* index);
void TerminatePSHost();

// Appends a file dialog filter pair for a format: the label "NAME (*.EXT)"
// and the pattern "*.ext", each terminated, unless the extension is in the
// buffer already. The caller's extension text is left lower-cased. 1 when
// the pair does not fit (nothing appended), else 0.
long AppendFilterEntry(const char* name, char* extension, char* buffer, long& used, long capacity);
