/*
 * Keeps the one text-editor canvas for the program and clears the margins of its edit window at
 * each show.
 */
#include "playback/CExTeCanvas.h"

#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

namespace {
CExTeCanvas* gTextEditor = nullptr;
}  // namespace

bool CExTeCanvas::Show(unsigned char toFront)
{
    SendMessageA(DestWindow(), EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(0, 0));
    SendMessageA(DestWindow(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    return CCanvas::Show(toFront);
}

long MakeTextEditorCanvas(CResourceEnv* env)
{
    // The old canvas goes first, so a failure below leaves the pointer null.
    DeleteTextEditorCanvas();
    auto* canvas = new CExTeCanvas;
    if (!canvas)
        return kUlvraErrOutOfMemory;
    long err = canvas->IsValid() ? canvas->TeBegin(env, 0, "text editor", nullptr) : kUlvraErrOutOfMemory;
    // An opening that returns 0 counts only when the canvas is still valid after it.
    if (!err && !canvas->IsValid())
        err = kUlvraErrOutOfMemory;
    if (err) {
        delete canvas;
        return err;
    }
    gTextEditor = canvas;
    return kUlvraNoError;
}

void DeleteTextEditorCanvas()
{
    delete gTextEditor;
    gTextEditor = nullptr;
}

CExTeCanvas* GetTextEditorCanvas() { return gTextEditor; }
