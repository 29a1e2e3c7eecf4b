// What the image library asks of the application that loaded it: the
// application folder, the cancel key, error display, the pointer and the host
// canvas. One table, so that the library runs the same under the program and
// under a test that stands in for it.
#pragma once

#include <win32/Win32Types.h>

class CFileSp;

struct SOmbrixHost {
    // spec := the application folder followed by name (an empty name gives
    // the folder itself); 0 or a framework error code.
    long (*resolveApplRelative)(const char* name, CFileSp& spec);
    bool (*userCancelDown)();
    void (*notifyError)(const char* text);
    void (*setPointerBusy)(bool busy);
    void (*repaintHostCanvas)();
    HWND (*hostCanvasWindow)();
    // Sets the host canvas's setting that the plug-in host changes while
    // modules run, giving back the value it had.
    unsigned long (*exchangeHostCanvasSetting)(unsigned long value);
};

// The table in use. By default everything goes to the application object
// (CAppl::Appl()); without one the folder cannot be resolved (16), the
// cancel key is Escape and errors go to the debugger output. The host
// canvas belongs to the program's own application class, which installs
// its entries; until then they do nothing.
const SOmbrixHost& OmbrixHost();
// Installs a table (copied; null entries keep the defaults); null restores
// the defaults.
void SetOmbrixHost(const SOmbrixHost* host);
