// A text-entry canvas: a one-line editor on its own window. Between
// TeResume and TeSuspend it takes the keystrokes (it sees them before the
// element canvases): printable characters replace the selection or go in at
// the caret, Backspace and Delete remove, Left, Right, Home and End move,
// Enter and Escape suspend it. A press on it resumes it and puts the caret
// at the press; dragging with the button held selects from there to the
// pointer, Shift with a press extends the selection, and a double click
// selects the word under the pointer (or the run of blanks or of other
// signs). Resuming tells its notification procedure 1025, suspending 1026;
// every change of its text tells its change procedure 4. EM_SETMARGINS sent
// to its window sets the left and right margins. Texts are in the Windows
// set.
#pragma once

#include <foundation/CCanvas.h>

#include <string>

class CResourceEnv;
class CTeCanvas;

struct CTeNotice {
    CTeCanvas* canvas;
    long code;
    intptr_t userData;
};
using CTeProc = long (*)(const CTeNotice& notice);

class CTeCanvas : public CCanvas {
public:
    enum : long { kResumed = 1025, kSuspended = 1026, kTextChanged = 4 };
    static constexpr long kPriority = -0x100000;

    CTeCanvas();
    CTeCanvas(const CTeCanvas&) = delete;
    CTeCanvas& operator=(const CTeCanvas&) = delete;
    ~CTeCanvas() override;

    // Takes its place, font and colours from a text template of the
    // environment (rect, font, colour, and the attribute "background"), or
    // from rect when one is given: 0, 13, 6 or 9.
    long TeBegin(CResourceEnv* env, long id, const char* name, const CiRect* rect);
    void TeEnd();
    bool TeBegun() const { return begun; }
    long Id() const { return id; }

    long TeSet(const char* text);
    // At most size - 1 characters and a terminator; 16 for no buffer.
    long TeTextCopy(char* out, long size) const;
    long TeLength() const { return long(text.size()); }
    const std::string& TeText() const { return text; }
    // Positions past the end mean the end; the caret is at end.
    long TeSetSelection(long start, long end);
    long SelectionStart() const { return selStart; }
    long SelectionEnd() const { return selEnd; }
    // The place between two characters nearest to x (local coordinates).
    long PlaceAt(long x);
    // Selected by the mouse: the button went down here and is still held.
    bool Dragging() const { return dragging; }
    long TeResume();
    // code travels with the notice as its user value is the procedure's.
    long TeSuspend(long flags, long code, long more);
    bool TeActive() const { return active; }
    long TeRefresh();
    long LeftMargin() const { return leftMargin; }
    long RightMargin() const { return rightMargin; }

    void SetChangeProc(CTeProc procedure, intptr_t userData);
    void SetNotifyProc(CTeProc procedure, intptr_t userData);

    bool Repaint(const CiRect* rect) override;
    long HandleKeyDown(CPlatformData* data) override;
    long HandleButtonDown(CPlatformData* data) override;
    long HandleMouseMove(CPlatformData* data) override;

private:
    static long OsProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data);
    void Tell_(CTeProc procedure, intptr_t userData, long code);
    void Replace_(const std::string& with);
    // From the anchor to place, the anchor kept.
    void SelectTo_(long place);
    // The character under x: the first or the last one beyond the text.
    long CharAt_(long x);
    // The run of one kind (letters, blanks, other signs) around a character.
    void SelectWord_(long at);
    void EndDrag_();
    long Width_(HDC dc, long count) const;

    std::string text;
    long selStart = 0;
    long selEnd = 0;
    long anchor = 0;
    bool dragging = false;
    long id = 0;
    long leftMargin = 2;
    long rightMargin = 2;
    bool begun = false;
    bool active = false;
    bool subscribed = false;
    HFONT font = nullptr;
    COLORREF textColour = 0;
    COLORREF background = 0xFFFFFF;
    CTeProc changeProc = nullptr;
    intptr_t changeData = 0;
    CTeProc notifyProc = nullptr;
    intptr_t notifyData = 0;
};
