// What the edit room's two files share: the room's one state, its elements
// and objects, and the corners' fixed names. Only EditRoom*.cpp include it.
#pragma once

#include "rooms/EditRoom.h"

#include <elements/CElement.h>

#include <foundation/CCmFunction.h>

class CImElement;

// One corner: its container, button, dots, dialog and the preview panel
// the dialog works with (none for the sound dialog).
struct SEditCornerKind {
    const char* container;
    const char* button;
    const char* dotPanel;
    const char* dialog;
    const char* favourites;
    const char* previewPanel;
    long state;
};
extern const SEditCornerKind kEditCorners[kCornerCount];
// The corner whose dialog has this open-dialog state, -1 for none.
long CornerOfState(long state);

struct SEditRoom {
    bool built = false;
    CElement* room = nullptr;
    CElement* centralPanel = nullptr;
    CElement* prevPanel = nullptr;
    CElement* nextPanel = nullptr;
    CImElement* central = nullptr;
    CImElement* prev = nullptr;
    CImElement* next = nullptr;
    CElement* containers[kCornerCount] = {};
    CImElement* buttons[kCornerCount] = {};
    CInTransDlg* inDlg = nullptr;
    COutTransDlg* outDlg = nullptr;
    CSoundFxDlg* soundDlg = nullptr;
    CTextFxDlg* textDlg = nullptr;
    // The text fx dialog may be made bare, to apply a favourite, before
    // its corner first opens it.
    bool textSetUp = false;
    CFiveFavs* favourites[kCornerCount] = {};
    CImage* tile = nullptr;
    // The small strip's procedures while the room replaces them.
    bool stripProcsTaken = false;
    CElButtonProc savedCellsProc = nullptr;
    CElButtonProc savedIndicatorProc = nullptr;
};
SEditRoom& EditRoomParts();
