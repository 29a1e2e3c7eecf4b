/*
 * Runs pop-up menus built from one container element with a child element for each row. User data
 * slots tie the elements to the code: the container holds its menu, a row holds its CMenuItemData
 * record, and the free heartbeat and button functions get back to the menu through them. The
 * container's heartbeat decides when the menu closes, while a row's heartbeat highlights it, arms
 * it and chooses it. Sub-menus are linked through parentMenu and openSubMenu, and Show keeps that
 * link right when either side closes. A primary style has to be in place before rows are given
 * text, since labels are drawn with it.
 */
#include "widgets/CPopUpMenu.h"

#include "document/ProgramImages.h"
#include "playback/CUITrans.h"
#include "shell/CHostUlvraApp.h"
#include "shell/DataResourceEnv.h"

#include <elements/CCoElement.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CResourceSet.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>

namespace {

// User data slots: the first is set on a menu's container, the second on its rows, the third on
// label pictures.
constexpr long kSlotMenu = 0;
constexpr long kSlotRecord = 1;
constexpr long kSlotLabel = 3;
constexpr unsigned long kChooseDelay = 500;  // a press this soon after showing is the opening click

CExSysCreation ChildCreation()
{
    CAppl* appl = CAppl::Appl();
    return CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, 32, 1.0f));
}

bool Inside(const CiRect& r, const C2iVector& p) { return InsideHalfOpen(r, p); }
bool AcceptsInput() { return CPopUpMenu::AcceptsInput(); }
bool ButtonDown() { return CPopUpMenu::AnyButtonDown(); }

// Measured from origin zero, so a caller has to add the style's own text origin to get the width a
// picture needs.
long TextWidth(const CTxElement* style, const char* text)
{
    const CiRect b = style->FoStyle().Bounds(text, C2Vector(0, 0));
    return long(b.right - b.left);
}

// Takes the pointer by reference and clears it, so a row's record doesn't keep the address of a
// destroyed label or mark. Without a parent the child is deleted directly.
void RemoveChild(CElement* parent, CImElement*& child)
{
    if (!child)
        return;
    if (parent)
        parent->DestroyDescendent(child, 1, 0);
    else
        delete child;
    child = nullptr;
}

}  // namespace

// Looks the template up first, because a colour template needs its own creation call. Any other
// kind, and a name that isn't found, goes to the general call, whose error code is handed back.
// The application's environment stands in for a null one during the lookup; the creation calls
// still get env as it came.
long MakeMenuRow(CElement*& out, CResourceEnv* env, const char* templateName)
{
    out = nullptr;
    CResourceEnv* where = env ? env : CResourceEnv::ApplicationEnv();
    const CResElementTemplate* t =
        where && where->IsValid() && templateName ? where->Resources().FindTemplate(templateName) : nullptr;
    if (t && t->kind == EResElementKind::kColour) {
        // The creation call fills a reference to a CCoElement pointer, which a CElement pointer
        // can't bind to, hence the local.
        CCoElement* filled = nullptr;
        const long err = CCoElement::CreateFromRes(filled, env, templateName);
        out = filled;
        return err;
    }
    return CElement::CreateFromRes(out, env, templateName);
}

// The right and bottom edges are left out, so two rows that share an edge can't both claim a point
// on it. A rectangle from 0 to 100 takes 0 through 99.
bool InsideHalfOpen(const CiRect& r, const C2iVector& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool CPopUpMenu::AcceptsInput()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

bool CPopUpMenu::AnyButtonDown()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->EitherButtonDown();
}

// Makes the label in two passes: the text is drawn in black with the wanted alpha on a zeroed
// image, then the colour is laid over the RGB part alone. The letter shapes therefore live in the
// alpha, and ColourLabel can change the colour later without drawing the text again.
CImElement* MakeLabelPicture(const char* text, const CiRect& rect, float originX, float originY,
                             const CFoStyle& style, unsigned long colour, float opacity)
{
    // At least one pixel each way, so an empty text still gets a picture.
    const long width = std::max<long>(rect.Width(), 1);
    const long height = std::max<long>(rect.Height(), 1);
    CImage* image = NewProgramImage((unsigned long)width, (unsigned long)height);
    if (!image)
        return nullptr;
    image->ResetActiveArea();
    image->SetIVs(0ul);
    CFoStyle drawing(style);
    // The alpha goes into the top byte with RGB zero: opacity 0.5 gives 127.5, cut to 127, and a
    // colour of 0x7F000000. The clamp keeps the product within 0 to 255 before the narrowing cast.
    const auto alpha = (unsigned long)(unsigned char)(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    drawing.SetColor(CImVector(uint32_t(alpha << 24)));
    drawing.SetDrawFlag(1);
    drawing.Draw(image, text ? text : "", C2Vector(originX, originY));
    image->SetIVsRGB(colour & 0xFFFFFFul);
    auto* label = new CImElement(CiRect(0, 0, height, width), 1, 1, 0);
    // The image hasn't been handed to the label yet, so both are deleted here.
    if (!label->IsValid()) {
        delete label;
        delete image;
        return nullptr;
    }
    label->SetImage(image, 0, 1, 1, 1, 1);
    label->SetImUseAlpha(1, 1);
    label->SetUserData(kSlotLabel, 1);
    return label;
}

// Recolours the RGB part and leaves the text's alpha alone. A null label is accepted, so callers
// can pass a row's hot key label without checking that it has one.
void ColourLabel(CImElement* label, unsigned long colour, float opacity, unsigned char redraw)
{
    if (!label)
        return;
    if (CImage* image = label->Image()) {
        image->ResetActiveArea();
        image->SetIVsRGB(colour & 0xFFFFFFul);
        label->ImChanged(1, 0);
    }
    label->SetImOpacity(opacity, redraw);
}

// ---- construction and rows ------------------------------------------------------------

CPopUpMenu::CPopUpMenu(CElement* parent, long priority) : parentElement(parent)
{
    container = new CCoElement(CiRect(0, 0, 100, 100), 0, 1, 0);
    if (!container->IsValid()) {
        delete container;
        container = nullptr;
        return;
    }
    container->SetUserData(kSlotMenu, reinterpret_cast<intptr_t>(this));
    container->SetWanted(CElement::kWantHeartbeat, 1);
    container->SetWanted(CElement::kWantButton, 1);
    container->SetHeartbeatProc(&MenuHeartbeat);
    if (parent && parent->AddDescendent(container, priority, 0, nullptr, ChildCreation()) != 0) {
        delete container;
        container = nullptr;
        return;
    }
    shownTimer.RememberMilliSeconds();
    subMenuTimer.RememberMilliSeconds();
    activityTimer.RememberMilliSeconds();
    valid = 1;
}

CPopUpMenu::~CPopUpMenu()
{
    valid = 0;
    FreeTextTemplates();
    if (!container)
        return;
    // Runs from the last row to the first, because detaching a row moves the ones after it down.
    // Records are plain heap objects the elements know only as a number, so they are deleted here.
    // Rows the caller added are detached with the destroy flag off before the container goes, or
    // they would go with it.
    for (long i = ItemCount() - 1; i >= 0; --i) {
        CElement* row = Item(i);
        CMenuItemData* data = ItemData(row);
        const bool theirs = data && data->callerAdded;
        delete data;
        row->SetUserData(kSlotRecord, 0);
        if (theirs)
            container->DestroyDescendent(row, 0, 0);
    }
    // Otherwise the parent would later call Show on a menu that no longer exists.
    if (parentMenu && parentMenu->openSubMenu == this)
        parentMenu->openSubMenu = nullptr;
    if (CElement* parent = container->Parent())
        parent->DestroyDescendent(container, 1, 1);
    else
        delete container;
    container = nullptr;
}

CPopUpMenu* CPopUpMenu::OfContainer(const CElement* element)
{
    return element ? reinterpret_cast<CPopUpMenu*>(element->UserData(kSlotMenu)) : nullptr;
}

// A null name leaves its slot as it was. The first template that can't be made stops the loop with
// 9, and slots filled before it keep their new elements.
long CPopUpMenu::LoadTextTemplates(const char* topText, const char* middleText, const char* topHotKey,
                                   const char* middleHotKey)
{
    const char* names[4] = {topText, middleText, topHotKey, middleHotKey};
    for (int i = 0; i < 4; ++i) {
        if (!names[i])
            continue;
        delete templates[i];
        templates[i] = CreateTextElementFromRes(names[i], environment);
        if (!templates[i])
            return 9;
    }
    return 0;
}

void CPopUpMenu::FreeTextTemplates()
{
    for (CTxElement*& t : templates) {
        // The style pointers may refer to one of these templates, so they are dropped before it is
        // deleted.
        if (primaryStyle == t)
            primaryStyle = nullptr;
        if (secondaryStyle == t)
            secondaryStyle = nullptr;
        delete t;
        t = nullptr;
    }
}

long CPopUpMenu::ItemCount() const { return container ? container->DescendentCount() : 0; }

CElement* CPopUpMenu::Item(long index) const
{
    if (!container || index < 0 || index >= ItemCount())
        return nullptr;
    return container->Descendent(index);
}

CMenuItemData* CPopUpMenu::ItemData(const CElement* row)
{
    return row ? reinterpret_cast<CMenuItemData*>(row->UserData(kSlotRecord)) : nullptr;
}

long CPopUpMenu::IndexOf(const CElement* row) const
{
    for (long i = 0; i < ItemCount(); ++i)
        if (Item(i) == row)
            return i;
    return -1;
}

// Appends a row and returns it, or null if it couldn't be made or added. The row joins the
// container before its labels are made, because SetItemLabels looks it up by index. A label that
// fails, or a null text, still leaves a working row.
CElement* CPopUpMenu::AddItem(const char* templateName, const char* text, const char* hotKeyText, unsigned char fit)
{
    if (!container || !templateName)
        return nullptr;
    CElement* row = nullptr;
    if (MakeMenuRow(row, environment, templateName) != 0 || !row)
        return nullptr;
    auto* data = new CMenuItemData(this);
    row->SetUserData(kSlotRecord, reinterpret_cast<intptr_t>(data));
    const long index = ItemCount();
    if (container->AddDescendent(row, index, 0, nullptr, ChildCreation()) != 0) {
        delete data;
        delete row;
        return nullptr;
    }
    SetItemLabels(index, text, hotKeyText, fit);
    row->SetHeartbeatProc(&ItemHeartbeat);
    row->SetButtonProc(&ItemButton);
    LayOut();
    return row;
}

// The element stays the caller's: on failure the record is taken off again and the element is not
// deleted. No row handlers are installed here; SetItemHandlers does that.
long CPopUpMenu::AddElementItem(CElement* element, long priority)
{
    if (!container || !element)
        return 16;
    auto* data = new CMenuItemData(this);
    data->callerAdded = 1;
    element->SetUserData(kSlotRecord, reinterpret_cast<intptr_t>(data));
    const CiRect mine = container->Location();
    const CiRect theirs = element->Location();
    // Evens out the widths. With a container 100 wide, an element 60 wide at left 5 is stretched
    // to end at 105, while one 140 wide makes the container 140 instead.
    if (theirs.Width() < mine.Width())
        element->SetLocation(CiRect(theirs.top, theirs.left, theirs.bottom, theirs.left + mine.Width()), 0);
    else if (mine.Width() < theirs.Width())
        Widen_(theirs.Width());
    if (long err = container->AddDescendent(element, priority, 0, nullptr, ChildCreation())) {
        element->SetUserData(kSlotRecord, 0);
        delete data;
        return err;
    }
    LayOut();
    return 0;
}

// Only ever grows the container, to the right. LayOut applies the width limits afterwards.
void CPopUpMenu::Widen_(long width)
{
    const CiRect r = container->Location();
    if (width <= r.Width())
        return;
    container->SetLocation(CiRect(r.top, r.left, r.bottom, r.left + width), 0);
}

CImElement* CPopUpMenu::MakeLabel_(CElement* row, const char* text, CTxElement* style, long width)
{
    const C2Vector origin = style->TextOrigin();
    CImElement* label = MakeLabelPicture(text, CiRect(0, 0, row->Location().Height(), width), float(origin.x),
                                         float(origin.y), style->FoStyle(), labelColour, labelOpacity);
    return label;
}

// Replaces a row's label and, if one is given, its hot key label, then makes room for them. A null
// text changes nothing and counts as success; a missing row, record or primary style gives 9.
long CPopUpMenu::SetItemLabels(long index, const char* text, const char* hotKeyText, unsigned char fit)
{
    CElement* row = Item(index);
    CMenuItemData* data = ItemData(row);
    if (!row || !data)
        return 9;
    if (!text)
        return 0;
    CTxElement* style = primaryStyle;
    if (!style)
        return 9;
    RemoveChild(row, data->label);
    const long textWidth = TextWidth(style, text);
    const long originX = long(style->TextOrigin().x);
    CImElement* label = MakeLabel_(row, text, style, textWidth + originX);
    if (!label)
        return 9;
    if (row->AddDescendent(label, kLabelPriority, 0, nullptr, ChildCreation()) != 0) {
        delete label;
        return 9;
    }
    data->label = label;
    // Disabled rows show their labels at half strength, so a labelOpacity of 0.8 becomes 0.4.
    ColourLabel(label, labelColour, data->enabled ? labelOpacity : labelOpacity * 0.5f, 0);
    const bool hotKey = hotKeyText && secondaryStyle;
    if (hotKey) {
        RemoveChild(row, data->hotKeyLabel);
        // The hot key picture gets a fixed 40 plus its text origin whatever the text's length, and
        // the same 40 is set aside in the row's needed width below.
        const long width = 40 + long(secondaryStyle->TextOrigin().x);
        CImElement* second = MakeLabel_(row, hotKeyText, secondaryStyle, width);
        if (!second)
            return 9;
        second->SetPositioner(CPositioner(1.0f, 0.0f, -18.0f, 0.0f, 1.0f, 1.0f, 0, 0, 1.0f, 0, 0, 0, 1, 1));
        if (row->AddDescendent(second, kLabelPriority, 0, nullptr, ChildCreation()) != 0) {
            delete second;
            return 9;
        }
        second->SetLocation(second->Location().TopLeft(), 0);
        data->hotKeyLabel = second;
        ColourLabel(second, labelColour, data->enabled ? labelOpacity : labelOpacity * 0.5f, 0);
    }
    // With fit, a text 80 wide at origin 10, a rowMargin of 12 and a hot key need 80 + 10 + 12 +
    // 40 = 142. Without fit the row's own width counts, however long the text is.
    const long needed = fit ? textWidth + originX + rowMargin + (hotKey ? 40 : 0) : row->Location().Width();
    Widen_(needed);
    LayOut();
    return 0;
}

void CPopUpMenu::RemoveItems(unsigned char destroy)
{
    if (!container)
        return;
    const long n = ItemCount();
    // Takes row 0 each time, since the rest move down after a removal. The count is read once
    // beforehand because ItemCount shrinks on the way. The current row is forgotten first, so
    // currentItem can't point at a removed element.
    for (long i = 0; i < n; ++i) {
        CElement* row = Item(0);
        if (!row)
            break;
        CMenuItemData* data = ItemData(row);
        if (row == currentItem)
            currentItem = nullptr;
        delete data;
        row->SetUserData(kSlotRecord, 0);
        container->DestroyDescendent(row, destroy, 0);
    }
    container->Invalidated(0);
}

// With all set the index is ignored and the result is 0 even for an empty menu.
long CPopUpMenu::SetItemAction(long index, CMenuItemProc action, unsigned char all)
{
    if (all) {
        for (long i = 0; i < ItemCount(); ++i)
            if (CMenuItemData* data = ItemData(Item(i)))
                data->action = action;
        return 0;
    }
    CMenuItemData* data = ItemData(Item(index));
    if (!data)
        return 9;
    data->action = action;
    return 0;
}

// The three procedures are replaced together, so passing null for one brings back the menu's own
// behaviour for it. In ItemHeartbeat the hit test is asked only for points already inside the row,
// so there it can narrow the row but not extend it.
long CPopUpMenu::SetItemProcs(long index, CMenuItemProc highlight, CMenuItemProc unhighlight,
                              CMenuHitTestProc hitTest, unsigned char all)
{
    const auto set = [&](CMenuItemData* data) {
        data->highlight = highlight;
        data->unhighlight = unhighlight;
        data->hitTest = hitTest;
    };
    if (all) {
        for (long i = 0; i < ItemCount(); ++i)
            if (CMenuItemData* data = ItemData(Item(i)))
                set(data);
        return 0;
    }
    CMenuItemData* data = ItemData(Item(index));
    if (!data)
        return 9;
    set(data);
    return 0;
}

long CPopUpMenu::SetItemButtonProc(long index, CMenuButtonProc procedure)
{
    CElement* row = Item(index);
    if (!row)
        return 9;
    row->SetButtonProc(procedure);
    return 0;
}

// Switching on installs the standard handlers, which also replaces a procedure set through
// SetItemButtonProc. Switched off, the row neither highlights nor answers clicks.
long CPopUpMenu::SetItemHandlers(long index, unsigned char on)
{
    CElement* row = Item(index);
    if (!row)
        return 9;
    row->SetHeartbeatProc(on ? &ItemHeartbeat : nullptr);
    row->SetButtonProc(on ? &ItemButton : nullptr);
    return 0;
}

// Returns the record that was changed; null tells the caller that the index has no row or the row
// has no record.
CMenuItemData* CPopUpMenu::SetItemOwner(long index, void* pointer)
{
    CMenuItemData* data = ItemData(Item(index));
    if (data)
        data->owner = pointer;
    return data;
}

CMenuItemData* CPopUpMenu::SetItemValue(long index, long value)
{
    CMenuItemData* data = ItemData(Item(index));
    if (data)
        data->value = value;
    return data;
}

CMenuItemData* CPopUpMenu::SetItemContext(long index, void* pointer)
{
    CMenuItemData* data = ItemData(Item(index));
    if (data)
        data->context = pointer;
    return data;
}

// The flag is what ItemHeartbeat, Choose_ and ItemButton go by; the halved opacity only shows it.
long CPopUpMenu::SetItemEnabled(long index, unsigned char enabled)
{
    CMenuItemData* data = ItemData(Item(index));
    if (!data)
        return 9;
    data->enabled = enabled ? 1 : 0;
    const float opacity = enabled ? labelOpacity : labelOpacity * 0.5f;
    if (data->label)
        data->label->SetImOpacity(opacity, 1);
    if (data->hotKeyLabel)
        data->hotKeyLabel->SetImOpacity(opacity, 1);
    return 0;
}

long CPopUpMenu::SetItemCheck(long index, unsigned char checked)
{
    CElement* row = Item(index);
    CMenuItemData* data = ItemData(row);
    if (!data)
        return 9;
    // The check is made on first use and afterwards just shown or hidden. It sits in the record's
    // mark field, which SetItemSubMenu uses for its arrow, so a row has one or the other.
    if (!data->mark) {
        CImElement* mark = nullptr;
        if (CImElement::CreateFromRes(mark, environment, "check") != 0 || !mark)
            return 9;
        if (row->AddDescendent(mark, kLabelPriority, 0, nullptr, ChildCreation()) != 0) {
            delete mark;
            return 9;
        }
        const CiRect t = mark->Location();
        const long rowHeight = row->Location().Height();
        const long left = t.left + 15;
        mark->SetLocation(CiRect(rowHeight - t.Height() - 3, left, rowHeight, left + t.Width()), 0);
        data->mark = mark;
    }
    data->checked = checked ? 1 : 0;
    if (checked)
        data->mark->Show(1);
    else
        data->mark->Hide(1);
    return 0;
}

long CPopUpMenu::SetItemSubMenu(CPopUpMenu* subMenu, long index, const char* arrowTemplate, long arrowOffset)
{
    CElement* row = Item(index);
    CMenuItemData* data = ItemData(row);
    if (!data || !subMenu)
        return 9;
    // Linked both ways: the row's record opens the sub-menu, and the sub-menu uses parentItem to
    // keep that row highlighted while the pointer is inside it. The links are made before the
    // arrow, so they stand even when the arrow fails and 9 is returned.
    data->subMenu = subMenu;
    subMenu->parentMenu = this;
    subMenu->parentItem = row;
    RemoveChild(row, data->mark);
    CImElement* arrow = nullptr;
    if (CImElement::CreateFromRes(arrow, environment, arrowTemplate ? arrowTemplate : "right arrow") != 0 || !arrow)
        return 9;
    arrow->SetPositioner(
        CPositioner(1.0f, 0.5f, -22.0f, float(arrowOffset), 1.0f, 1.0f, 0, 0, 1.0f, 0, 0, 0, 1, 1));
    if (row->AddDescendent(arrow, kLabelPriority, 0, nullptr, ChildCreation()) != 0) {
        delete arrow;
        return 9;
    }
    arrow->SetLocation(arrow->Location().TopLeft(), 0);
    data->mark = arrow;
    return 0;
}

// ---- layout and placing -----------------------------------------------------------------

void CPopUpMenu::LayOut()
{
    if (!container)
        return;
    const long n = ItemCount();
    long y = 0;
    for (long i = 0; i < n; ++i) {
        CElement* row = Item(i);
        const CiRect r = row->Location();
        row->SetLocation(C2iVector(0, int32_t(y)), 0);
        const long h = r.Height();
        y += i + 1 < n ? std::min(h, maxRowHeight) : h;
    }
    const CiRect c = container->Location();
    // std::clamp needs its low bound no greater than its high one, so minWidth wins if maxWidth is
    // smaller.
    const long width = std::clamp<long>(c.Width(), minWidth, std::max(minWidth, maxWidth));
    container->SetLocation(CiRect(c.top, c.left, c.top + y, c.left + width), 0);
    container->Invalidated(0);
}

// Prefers the main canvas's root element, then the application's desktop. With no application it
// falls back to a rectangle 640 wide and 480 high.
CiRect CPopUpMenu::Desktop()
{
    if (auto* host = dynamic_cast<CHostUlvraApp*>(CAppl::Appl()))
        if (CHoCanvas* canvas = host->MainCanvas())
            if (CElement* root = canvas->Root())
                return root->LocalToUlvraDesktop(root->LocalLocation());
    CAppl* appl = CAppl::Appl();
    return appl ? appl->UlvraDesktop() : CiRect(0, 0, 480, 640);
}

CiRect CPopUpMenu::DesktopRect() const
{
    return container ? container->LocalToUlvraDesktop(container->LocalLocation()) : CiRect();
}

// Without absolute, x and y are a shift from where the menu is now. With it they are a desktop
// point, and the menu is kept from running past the right and bottom edges of the desktop.
void CPopUpMenu::PlaceAt(long x, long y, unsigned char absolute, unsigned char flipLeft)
{
    if (!container)
        return;
    const CiRect now = container->Location();
    if (!absolute) {
        container->SetLocation(C2iVector(int32_t(now.left + x), int32_t(now.top + y)), 1);
        return;
    }
    const CiRect desk = Desktop();
    const long w = now.Width();
    const long h = now.Height();
    long left = x + 1;
    long top = y + 1;
    // For x 600, a menu 100 wide and a desktop ending at 640, the menu would end at 701. Flipping
    // puts its left at 499, on the other side of the point; otherwise it is pushed back to 540.
    if (left + w > desk.right)
        left = flipLeft ? x - 1 - w : desk.right - w;
    if (top + h > desk.bottom)
        top = desk.bottom - h;
    CiRect at(int32_t(top), int32_t(left), int32_t(top + h), int32_t(left + w));
    // The sums above are in desktop coordinates, but a location is relative to the parent.
    if (CElement* parent = container->Parent())
        at = parent->UlvraDesktopToLocal(at);
    container->SetLocation(at, 1);
}

void CPopUpMenu::GetLocation(CiRect& out) const { out = container ? container->Location() : CiRect(); }

// ---- showing and hiding -------------------------------------------------------------------

void CPopUpMenu::ClearPressed_()
{
    for (long i = 0; i < ItemCount(); ++i)
        if (CMenuItemData* data = ItemData(Item(i)))
            data->pressed = 0;
}

// Opening restarts both timers, which gives the menu its full hideDelay and lets ItemHeartbeat
// tell the opening click from a choice. Hiding without force does nothing until hideDelay has
// passed since the last activity.
void CPopUpMenu::Show(unsigned char show, unsigned char force)
{
    if (!container)
        return;
    if (show) {
        open = 1;
        if (!container->Shown())
            container->Show(1);
        ClearPressed_();
        activityTimer.RememberMilliSeconds();
        shownTimer.RememberMilliSeconds();
        return;
    }
    if (!force && activityTimer.DeltaMilliSeconds() <= hideDelay)
        return;
    if (openSubMenu) {
        // The link is cleared before the call, so the sub-menu's own Show finds nothing left to
        // unlink.
        CPopUpMenu* sub = openSubMenu;
        openSubMenu = nullptr;
        sub->Show(0, 1);
    }
    if (currentItem)
        UnhighlightItem(currentItem);
    currentItem = nullptr;
    if (parentMenu && parentMenu->openSubMenu == this)
        parentMenu->openSubMenu = nullptr;
    // A menu kept open still loses its sub-menu and highlight, but stays on screen with open set
    // and its timers started afresh.
    if (keepOpen) {
        ClearPressed_();
        activityTimer.RememberMilliSeconds();
        shownTimer.RememberMilliSeconds();
        return;
    }
    // Cleared before the transition starts, so the heartbeats ignore the menu while it dissolves.
    open = 0;
    if (!container->Shown())
        return;
    if (fade)
        HideElementWithTransition(container, "Dissolve", UITransitionDurations().hide);
    else
        container->Hide(1);
}

// ---- tracking -------------------------------------------------------------------------------

void CPopUpMenu::HighlightItem(CElement* row)
{
    CMenuItemData* data = ItemData(row);
    if (!data)
        return;
    // Has to come before the test for the same row: a sub-menu opens on a later heartbeat over the
    // row that is already current, and returning first would keep it shut. It also relies on
    // currentItem still naming the previous row.
    CheckSubMenu_(row, data);
    if (row == currentItem)
        return;
    if (currentItem) {
        if (data->unhighlight)
            data->unhighlight(currentItem);
        else
            UnhighlightItem(currentItem);
    }
    // The labels are changed without redraw, and the row is invalidated once at the end.
    ColourLabel(data->label, highlightLabelColour, highlightLabelOpacity, 0);
    ColourLabel(data->hotKeyLabel, highlightLabelColour, highlightLabelOpacity, 0);
    currentItem = row;
    row->Invalidated(1);
}

void CPopUpMenu::UnhighlightItem(CElement* row)
{
    CMenuItemData* data = ItemData(row);
    if (!data)
        return;
    const float opacity = data->enabled ? labelOpacity : labelOpacity * 0.5f;
    ColourLabel(data->label, labelColour, opacity, 0);
    ColourLabel(data->hotKeyLabel, labelColour, opacity, 0);
    if (row == currentItem)
        currentItem = nullptr;
    row->Invalidated(1);
}

// Works over several heartbeats. The first one over a new row only starts the timer, and later
// ones wait until subMenuDelay has passed, then close any other sub-menu and open this one. Once
// it is open, each call just renews its activity so that it doesn't time out.
void CPopUpMenu::CheckSubMenu_(CElement* row, CMenuItemData* data)
{
    if (data->subMenu && data->subMenu == openSubMenu) {
        openSubMenu->RestartActivity();
        return;
    }
    if (!data->subMenu)
        return;
    if (row != currentItem) {
        subMenuTimer.RememberMilliSeconds();
        return;
    }
    if (subMenuTimer.DeltaMilliSeconds() <= subMenuDelay)
        return;
    if (openSubMenu) {
        CPopUpMenu* old = openSubMenu;
        openSubMenu = nullptr;
        old->Show(0, 1);
    }
    PlaceSubMenu_(data->subMenu, row);
    data->subMenu->Show(1, 0);
    openSubMenu = data->subMenu;
}

void CPopUpMenu::PlaceSubMenu_(CPopUpMenu* sub, CElement* row)
{
    CCoElement* box = sub->Container();
    if (!box)
        return;
    const CiRect r = row->LocalToUlvraDesktop(row->LocalLocation());
    const CiRect desk = Desktop();
    const long w = box->Location().Width();
    const long h = box->Location().Height();
    long left = r.right + sub->subMenuOffsetH;
    // A row from 100 to 200, an offset of 5 and a sub-menu 80 wide would end at 285. If the
    // desktop ends at 260, the sub-menu goes to the left of the row instead, at 100 - 5 - 80 = 15.
    if (left + w > desk.right)
        left = r.left - sub->subMenuOffsetH - w;
    long top = r.top + sub->subMenuOffsetV;
    if (top + h > desk.bottom)
        top = desk.bottom - h;
    CiRect at(int32_t(top), int32_t(left), int32_t(top + h), int32_t(left + w));
    if (CElement* parent = box->Parent())
        at = parent->UlvraDesktopToLocal(at);
    box->SetLocation(at, 0);
}

// Hiding the parent takes this menu down too, as the parent's open sub-menu.
void CPopUpMenu::CloseAll_()
{
    if (parentMenu)
        parentMenu->Show(0, 1);
    else
        Show(0, 1);
}

// Handles a completed press and release. The pressed flag goes first, so one release counts once.
// A disabled row with an action beeps and closes this menu without running it.
void CPopUpMenu::Choose_(CElement* row, CMenuItemData* data)
{
    data->pressed = 0;
    if (!data->enabled && data->action) {
        UlvraBeep_();
        Show(0, 1);
        return;
    }
    // A row that only opens a sub-menu is not a choice: the sub-menu stays.
    if (data->subMenu && !data->action)
        return;
    // The action runs while the menu is still up, and it must leave the menu alive because
    // CloseAll_ follows.
    if (data->action)
        data->action(row);
    CloseAll_();
}

// Closes the menu once the pointer has left it, and returns true if it asked for that. A pointer
// inside, or an open sub-menu, renews the activity time instead.
bool CPopUpMenu::TrackPointer(const C2iVector& point)
{
    if (!container)
        return false;
    if (Inside(container->LocalLocation(), point) || openSubMenu) {
        activityTimer.RememberMilliSeconds();
        return false;
    }
    const bool topLevel = parentMenu == nullptr;
    // A top-level menu goes by the time since it was shown. With a hideDelay of 400, one shown
    // 2000 ms ago closes on the first heartbeat with the pointer outside and no button down, while
    // a sub-menu waits until 400 ms have passed since its last activity.
    if (topLevel && !ButtonDown() && shownTimer.DeltaMilliSeconds() > hideDelay) {
        // closes now
    } else if (activityTimer.DeltaMilliSeconds() <= hideDelay) {
        return false;
    }
    if (topLevel) {
        Show(0, 1);
        return true;
    }
    // Back over the parent, only this sub-menu closes and the user can go on there; anywhere else
    // the parent is closed along with it.
    const C2iVector onDesk = container->LocalToUlvraDesktop(point);
    if (Inside(parentMenu->DesktopRect(), onDesk))
        Show(0, 1);
    else
        parentMenu->Show(0, 1);
    return true;
}

bool CPopUpMenu::HeartbeatSteps(const C2iVector& point)
{
    if (!open || !container || !container->Visible() || !AcceptsInput())
        return false;
    // A held button keeps a top-level menu alive, so the user can press, drag outside and come
    // back.
    if (!parentMenu && ButtonDown())
        activityTimer.RememberMilliSeconds();
    // Highlighting the parent's row also passes through CheckSubMenu_, which renews this
    // sub-menu's activity.
    if (parentMenu && Inside(container->LocalLocation(), point))
        parentMenu->HighlightItem(parentItem);
    return true;
}

long MenuHeartbeat(CElement* element, const C2iVector& point)
{
    CPopUpMenu* menu = CPopUpMenu::OfContainer(element);
    if (menu && menu->Container() == element && menu->HeartbeatSteps(point))
        menu->TrackPointer(point);
    return 0;
}

// Follows the pointer over one row: highlights it, arms it while a button is down, and chooses it
// when the button comes up.
long ItemHeartbeat(CElement* row, const C2iVector& point)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    CPopUpMenu* menu = data ? data->ownerMenu : nullptr;
    if (!menu || !menu->Container() || !menu->Container()->Visible() || !menu->IsOpen() || !AcceptsInput())
        return 0;
    bool inside = Inside(row->LocalLocation(), point);
    if (inside && data->hitTest)
        inside = data->hitTest(row, point);
    // A sub-menu may lie over this row. The point then belongs to the sub-menu, and the row keeps
    // its state.
    if (CPopUpMenu* sub = menu->OpenSubMenu())
        if (Inside(sub->DesktopRect(), row->LocalToUlvraDesktop(point)))
            return 0;
    if (!inside) {
        // Leaving the row disarms it, so releasing the button elsewhere doesn't choose it.
        data->pressed = 0;
        if (row == menu->CurrentItem()) {
            if (data->unhighlight)
                data->unhighlight(row);
            else
                menu->UnhighlightItem(row);
        }
        return 0;
    }
    const bool down = ButtonDown();
    // A button down 200 ms after showing doesn't arm the row. If it is still down at 600 ms the
    // row is armed, and the next heartbeat with the button up chooses it.
    if (down && menu->shownTimer.DeltaMilliSeconds() > kChooseDelay)
        data->pressed = 1;
    // A disabled row isn't highlighted, yet it can still be armed, and Choose_ then answers with
    // the beep.
    if (data->enabled) {
        if (data->highlight)
            data->highlight(row);
        else
            menu->HighlightItem(row);
    }
    if (!down && data->pressed)
        menu->Choose_(row, data);
    return 0;
}

// Handles a click at the press, without waiting for the release. A disabled row beeps and closes
// the menu.
long ItemButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    CPopUpMenu* menu = data ? data->ownerMenu : nullptr;
    if (!menu || !menu->IsOpen())
        return 0;
    // A row its hit test refuses (cut by a scrolling window) cannot be
    // chosen by a click either.
    if (data->hitTest && !data->hitTest(row, point))
        return 0;
    if (hit)
        *hit = row;
    if (!data->enabled) {
        UlvraBeep_();
        menu->Show(0, 1);
        return 0;
    }
    data->pressed = 1;
    // A row with a sub-menu stays armed, and the release reaches Choose_ through ItemHeartbeat,
    // which leaves the menu up if the row has no action of its own.
    if (data->subMenu)
        return 0;
    // The press itself is the choice here, so the flag is dropped before the action runs and not
    // left for the heartbeat to act on.
    data->pressed = 0;
    if (data->action)
        data->action(row);
    menu->CloseAll_();
    return 0;
}
