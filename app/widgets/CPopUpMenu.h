// The program's one menu widget. A menu is a container element whose
// children are its rows, one under the other; each row is an element made
// from a template of the menu's resource environment, with up to two label
// pictures (the item text on the left, its hot-key text on the right), an
// optional mark picture (a check mark, or a sub-menu's arrow) and a
// CMenuItemData record in its user data 1. The menu follows the pointer on
// the element layer's heartbeat: it highlights the row under the pointer,
// opens sub-menus after a short rest, runs a row's action on a click or on
// the release that ends a press-and-drag, and closes itself 1500 ms after
// the pointer left it.
//
// A concrete menu makes a CPopUpMenu under its parent element, sets the
// environment and the plain fields, loads its text templates and uses one
// of them as the primary style, adds its rows, places it and shows it:
//
//   CPopUpMenu menu(parent, 0x7000);
//   menu.environment = env;
//   menu.LoadTextTemplates(nullptr, "menu text", nullptr, "menu hot key");
//   menu.primaryStyle = menu.MiddleText(); menu.secondaryStyle = menu.MiddleHotKey();
//   menu.AddItem("Solid Menu Middle Container", "Open...", "Ctrl+O", 1);
//   menu.SetItemAction(0, OpenShow, 0);
//   menu.PlaceAt(x, y, 1, 1);
//   menu.Show(1, 0);
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CTimer.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

class CCoElement;
class CElement;
class CFoStyle;
class CImElement;
class CPlatformData;
class CPopUpMenu;
class CResourceEnv;
class CTxElement;

// A row's procedures; each is given the row element.
using CMenuItemProc = long (*)(CElement* row);
// Whether a point of the row (in its coordinates) counts as inside.
using CMenuHitTestProc = bool (*)(CElement* row, const C2iVector& point);
using CMenuButtonProc = long (*)(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

class CMenuItemData : public CBaseObject {
public:
    explicit CMenuItemData(CPopUpMenu* owner) : ownerMenu(owner) {}
    CMenuItemData(const CMenuItemData&) = delete;
    CMenuItemData& operator=(const CMenuItemData&) = delete;
    ~CMenuItemData() override = default;

    CPopUpMenu* ownerMenu;
    CPopUpMenu* subMenu = nullptr;
    CImElement* label = nullptr;
    CImElement* hotKeyLabel = nullptr;
    CImElement* mark = nullptr;
    CMenuItemProc action = nullptr;
    // When set they replace the menu's own highlighting of the row.
    CMenuItemProc highlight = nullptr;
    CMenuItemProc unhighlight = nullptr;
    CMenuHitTestProc hitTest = nullptr;
    unsigned char pressed = 0;
    unsigned char enabled = 1;
    unsigned char checked = 0;
    // The element is the caller's: it is taken out, never destroyed.
    unsigned char callerAdded = 0;
    // Free for the menus built on this one.
    void* owner = nullptr;
    long value = 0;
    void* context = nullptr;
};

// A row made from its template, of the template's kind: a colour row fills
// its area (a plain element would draw nothing under the labels). 0, or the
// error of making it.
long MakeMenuRow(CElement*& out, CResourceEnv* env, const char* templateName);

// Half-open, as rows meet: a point on a row's bottom edge is the next row's.
bool InsideHalfOpen(const CiRect& r, const C2iVector& p);

// A label: the text drawn in the style at its origin into a transparent
// picture of the rectangle's size, at the opacity, then coloured (RGB) with
// its alpha kept. A new image element, or null.
CImElement* MakeLabelPicture(const char* text, const CiRect& rect, float originX, float originY,
                             const CFoStyle& style, unsigned long colour, float opacity);
// A label's colour (RGB) and opacity.
void ColourLabel(CImElement* label, unsigned long colour, float opacity, unsigned char redraw);

class CPopUpMenu : public CBaseObject {
public:
    static constexpr long kLabelPriority = 0x6000;

    // The container is made under parent at the priority, hidden.
    CPopUpMenu(CElement* parent, long priority);
    CPopUpMenu(const CPopUpMenu&) = delete;
    CPopUpMenu& operator=(const CPopUpMenu&) = delete;
    ~CPopUpMenu() override;

    // Follows the pointer (in the container's coordinates); true when it
    // closed this menu or its parent.
    virtual bool TrackPointer(const C2iVector& point);
    // Shows, or hides (unforced: not while the menu was active in the last
    // 1500 ms).
    virtual void Show(unsigned char show, unsigned char force);

    bool IsValid() const { return valid != 0; }
    CCoElement* Container() const { return container; }
    // The menu a container element belongs to, or null.
    static CPopUpMenu* OfContainer(const CElement* container);

    // The four templates that are not null, made from the environment: 0, or
    // 9 at the first that cannot be made.
    long LoadTextTemplates(const char* topText, const char* middleText, const char* topHotKey,
                           const char* middleHotKey);
    void FreeTextTemplates();
    CTxElement* TopText() const { return templates[0]; }
    CTxElement* MiddleText() const { return templates[1]; }
    CTxElement* TopHotKey() const { return templates[2]; }
    CTxElement* MiddleHotKey() const { return templates[3]; }
    void SetLabelColour(unsigned long rgb) { labelColour = rgb & 0xFFFFFFul; }
    void SetHighlightLabelColour(unsigned long rgb) { highlightLabelColour = rgb & 0xFFFFFFul; }

    // Rows.
    CElement* AddItem(const char* templateName, const char* text, const char* hotKeyText, unsigned char fit);
    long AddElementItem(CElement* element, long priority);
    long SetItemLabels(long index, const char* text, const char* hotKeyText, unsigned char fit);
    void RemoveItems(unsigned char destroy);
    long ItemCount() const;
    CElement* Item(long index) const;
    static CMenuItemData* ItemData(const CElement* row);
    long IndexOf(const CElement* row) const;
    long SetItemAction(long index, CMenuItemProc action, unsigned char all);
    long SetItemProcs(long index, CMenuItemProc highlight, CMenuItemProc unhighlight, CMenuHitTestProc hitTest,
                      unsigned char all);
    long SetItemButtonProc(long index, CMenuButtonProc procedure);
    long SetItemHandlers(long index, unsigned char on);
    CMenuItemData* SetItemOwner(long index, void* pointer);
    CMenuItemData* SetItemValue(long index, long value);
    CMenuItemData* SetItemContext(long index, void* pointer);
    long SetItemEnabled(long index, unsigned char enabled);
    long SetItemCheck(long index, unsigned char checked);
    long SetItemSubMenu(CPopUpMenu* subMenu, long index, const char* arrowTemplate, long arrowOffset);

    // Absolute: the top-left corner to (x + 1, y + 1) on the desktop, kept
    // on it. Relative: moved by (x, y).
    void PlaceAt(long x, long y, unsigned char absolute, unsigned char flipLeft);
    void GetLocation(CiRect& out) const;
    void LayOut();

    // Tracking.
    // What the container's heartbeat does before tracking: false when the
    // menu is closed, hidden or the program takes no input now.
    bool HeartbeatSteps(const C2iVector& point);
    void HighlightItem(CElement* row);
    void UnhighlightItem(CElement* row);
    // The container's rectangle on the desktop.
    CiRect DesktopRect() const;
    // The desktop: the main canvas root's rectangle, else the work area.
    static CiRect Desktop();
    // The program takes input now; a mouse button is down.
    static bool AcceptsInput();
    static bool AnyButtonDown();

    CPopUpMenu* ParentMenu() const { return parentMenu; }
    CElement* ParentItem() const { return parentItem; }
    CPopUpMenu* OpenSubMenu() const { return openSubMenu; }
    CElement* CurrentItem() const { return currentItem; }
    CElement* ParentElement() const { return parentElement; }
    bool IsOpen() const { return open != 0; }
    void SetOpen(unsigned char on) { open = on; }
    unsigned long ActivityMilliSeconds() const { return activityTimer.DeltaMilliSeconds(); }
    void RestartActivity() { activityTimer.RememberMilliSeconds(); }

    // Plain fields the concrete menus set after construction.
    unsigned char keepOpen = 0;
    float labelOpacity = 0.4f;
    float highlightLabelOpacity = 0.8f;
    long maxWidth = 480;
    long minWidth = 30;
    long maxRowHeight = 600;
    unsigned long subMenuDelay = 250;
    unsigned long hideDelay = 1500;
    long subMenuOffsetH = 10;
    long subMenuOffsetV = 10;
    unsigned char fade = 0;
    CTxElement* primaryStyle = nullptr;
    CTxElement* secondaryStyle = nullptr;
    long rowMargin = 0;
    CResourceEnv* environment = nullptr;

    unsigned long LabelColour() const { return labelColour; }
    unsigned long HighlightLabelColour() const { return highlightLabelColour; }

protected:
    // For the menus built on this one: valid only when their own rows were made.
    void MarkInvalid() { valid = 0; }
    // For menus whose rows draw their own highlight.
    void SetCurrentItem(CElement* row) { currentItem = row; }

private:
    friend long MenuHeartbeat(CElement* container, const C2iVector& point);
    friend long ItemHeartbeat(CElement* row, const C2iVector& point);
    friend long ItemButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);

    void CheckSubMenu_(CElement* row, CMenuItemData* data);
    void PlaceSubMenu_(CPopUpMenu* sub, CElement* row);
    // The row was chosen: its action, then the whole menu closes.
    void Choose_(CElement* row, CMenuItemData* data);
    void CloseAll_();
    void ClearPressed_();
    CImElement* MakeLabel_(CElement* row, const char* text, CTxElement* style, long width);
    void Widen_(long width);

    unsigned char valid = 0;
    unsigned char open = 1;
    CElement* parentElement;
    CPopUpMenu* parentMenu = nullptr;
    CElement* parentItem = nullptr;
    CPopUpMenu* openSubMenu = nullptr;
    CElement* currentItem = nullptr;
    unsigned long labelColour = 0x7E7E7E;
    unsigned long highlightLabelColour = 0xFFFFFF;
    CTimer shownTimer;
    CTimer subMenuTimer;
    CTimer activityTimer;
    CTxElement* templates[4] = {};
    CCoElement* container = nullptr;
};

// The procedures the menu installs on its container and its rows.
long MenuHeartbeat(CElement* container, const C2iVector& point);
long ItemHeartbeat(CElement* row, const C2iVector& point);
long ItemButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data);
