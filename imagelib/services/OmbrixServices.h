// The image services that the format and link half of the library calls.
// Only what that half needs is built here; every other service answers
// through one seam, as the services do when no plug-in or source can serve.
#pragma once

#include <foundation/CFileSp.h>

#include <win32/Win32Types.h>

// The answer of a service that is not available in this build: 26 ("no
// plug-in or source available"), or 24 where the caller cannot tell a
// missing service from the user's cancel.
long OmbrixServiceUnavailable(bool callerTellsCancel = false);

// The target of a shortcut (a ".lnk" file or a symbolic link) into a buffer
// of 260 characters; 0, or 1 on any failure. The owner window and the UNC
// preference have no meaning here.
long ResolveShortcutPath(HWND owner, const char* path, char* target260, unsigned char preferUnc);
