// A list of rows that may be longer than the room it is given: an outer
// menu stacks an up-arrow row, a window that clips a second menu with the
// list rows, a down-arrow row and a closing bottom row. Holding the button
// on an arrow scrolls with an accelerating repeat (or, with drag scrolling,
// at a speed that grows with the pointer's distance); on release the list
// snaps to whole rows. Rows cut by the window's edges do not respond.
//
//   CPopUpScrollMenu list(parent, 0x7000, env, 90, "scroll up row", "scroll down row",
//                         "Solid Menu Middle Container", "Solid Menu Middle Container",
//                         "scroll bottom row", "up arrow", "down arrow");
//   list.scrolling = tracks > 4;
//   for (...) list.AddRow(style, style, name, 18);   // then SetItemAction on ListMenu()
//   list.Open(1); list.OuterMenu()->PlaceAt(x, y, 1, 1); list.Show(1, 0);
//   ... list.Close();
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CTimer.h>
#include <foundation/CVector.h>

#include <string>

class CElement;
class CImElement;
class CPlatformData;
class CPopUpMenu;
class CResourceEnv;
class CTxElement;

class CPopUpScrollMenu : public CBaseObject {
public:
    static constexpr long kRowStep = 18;

    CPopUpScrollMenu(CElement* parent, long priority, CResourceEnv* env, long maxWindowHeight,
                     const char* upRowTemplate, const char* downRowTemplate, const char* firstRowTemplate,
                     const char* otherRowsTemplate, const char* bottomTemplate, const char* upArrowTemplate,
                     const char* downArrowTemplate);
    CPopUpScrollMenu(const CPopUpScrollMenu&) = delete;
    CPopUpScrollMenu& operator=(const CPopUpScrollMenu&) = delete;
    ~CPopUpScrollMenu() override;

    bool IsValid() const { return valid != 0; }
    bool IsOpen() const { return open != 0; }
    CPopUpMenu* OuterMenu() const { return outer; }
    CPopUpMenu* ListMenu() const { return list; }
    CElement* ListWindow() const { return window; }
    CElement* UpArrowRow() const { return upRow; }
    CElement* DownArrowRow() const { return downRow; }
    CElement* BottomRow() const { return bottomRow; }

    // A list row: on the first-row template in its style when it is the
    // first and the list does not scroll, else on the other rows'.
    CElement* AddRow(CTxElement* firstStyle, CTxElement* otherStyle, const char* text, long rowMargin);
    // Sizes the window and stacks the outer menu's rows; 0 (also when open).
    long Open(unsigned char withBottom);
    // The list rows are destroyed; the outer rows are taken out.
    void Close();
    void Show(unsigned char show, unsigned char force);
    void SetKeepOpen(unsigned char on);
    // Moves the list inside the window (dy < 0 shows later rows); true
    // when it moved.
    bool ScrollBy(long dy);
    // A whole row onto the window's top: back down after scrolling up,
    // further up otherwise.
    void SnapToRow();
    // The list's top in the window (0 or less).
    long ListTop() const;

    // Owners may change these before Open.
    unsigned char scrolling = 1;
    unsigned char dragScroll = 0;
    unsigned long firstRepeatDelay = 250;
    unsigned long minRepeatInterval = 10;
    // The state of the arrows.
    unsigned char upScrolling = 0;
    unsigned char downScrolling = 0;
    unsigned long repeatInterval = 250;

private:
    friend long UpArrowHeartbeat(CElement* row, const C2iVector& point);
    friend long DownArrowHeartbeat(CElement* row, const C2iVector& point);

    CElement* MakeArrowRow_(const char* rowTemplate, const char* arrowTemplate, bool centred);
    long ArrowHeartbeat_(CElement* row, const C2iVector& point, bool up);

    unsigned char valid = 0;
    unsigned char open = 0;
    CResourceEnv* environment;
    CElement* window = nullptr;
    CElement* upRow = nullptr;
    CElement* downRow = nullptr;
    CElement* bottomRow = nullptr;
    CElement* parentElement;
    std::string firstRowTemplate;
    std::string otherRowsTemplate;
    std::string bottomTemplate;
    long maxWindowHeight;
    CTimer repeatTimer;
    CTimer pressTimer;
    CPopUpMenu* outer = nullptr;
    CPopUpMenu* list = nullptr;
};

// The procedures the scroll menu installs.
long ScrollMenuHeartbeat(CElement* container, const C2iVector& point);
long UpArrowHeartbeat(CElement* row, const C2iVector& point);
long DownArrowHeartbeat(CElement* row, const C2iVector& point);
long UpArrowButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);
long DownArrowButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);
bool ScrollRowHitTest(CElement* row, const C2iVector& point);
