// The program's text-editor canvas: the framework's text-entry canvas whose
// edit window has no margins, so that typed text starts at its left edge.
// The room system makes the one instance and deletes it at teardown.
#pragma once

#include <elements/CTeCanvas.h>

class CResourceEnv;

class CExTeCanvas : public CTeCanvas {
public:
    CExTeCanvas() = default;
    CExTeCanvas(const CExTeCanvas&) = delete;
    CExTeCanvas& operator=(const CExTeCanvas&) = delete;
    ~CExTeCanvas() override = default;

    // Both margins go to 0 before the canvas is shown.
    bool Show(unsigned char toFront) override;
};

// The one instance, its editing opened on env under "text editor": 0, the
// opening's error, or 9 when it cannot be made or is not valid (no canvas
// then). Null before and after.
long MakeTextEditorCanvas(CResourceEnv* env);
void DeleteTextEditorCanvas();
CExTeCanvas* GetTextEditorCanvas();
