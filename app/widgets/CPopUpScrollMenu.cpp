/*
 * Runs a scrolling list as two nested menus: the outer one stacks the rows, and the list menu
 * lives in a window element that is one of them. The constructor builds the parts, AddRow fills
 * the list, Open stacks the parts and Close takes them out again. While it is open, heartbeats
 * drive it: the outer container's tracks the pointer, and the arrow rows' move the list through
 * ScrollBy and SnapToRow. Set scrolling before the first AddRow, since AddRow and Open both read
 * it.
 */
#include "widgets/CPopUpScrollMenu.h"

#include "widgets/CPopUpMenu.h"

#include <elements/CCoElement.h>
#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>

#include <algorithm>

namespace {

constexpr long kSlotScrollMenu = 0;
constexpr long kOuterPriority = 0x5000;
constexpr long kListPriority = 4096;
constexpr unsigned long kDragWait = 10;

// Slot 0 carries the scroll menu, while a menu's row records sit in user data 1, so the window can
// be a row of the outer menu and still lead back here.
CPopUpScrollMenu* OfElement(const CElement* e)
{
    return e ? reinterpret_cast<CPopUpScrollMenu*>(e->UserData(kSlotScrollMenu)) : nullptr;
}

// The scroll menu an arrow row serves: the owner pointer of its record.
CPopUpScrollMenu* OfArrowRow(const CElement* row)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    return data ? static_cast<CPopUpScrollMenu*>(data->owner) : nullptr;
}

}  // namespace

// valid is set on the last line, so an early return leaves an object on which Open does nothing;
// the parts made so far stay in their fields for the destructor.
CPopUpScrollMenu::CPopUpScrollMenu(CElement* parent, long priority, CResourceEnv* env, long maxHeight,
                                   const char* upRowTemplate, const char* downRowTemplate,
                                   const char* firstTemplate, const char* otherTemplate, const char* bottom,
                                   const char* upArrowTemplate, const char* downArrowTemplate)
    : environment(env), parentElement(parent), firstRowTemplate(firstTemplate ? firstTemplate : ""),
      otherRowsTemplate(otherTemplate ? otherTemplate : ""), bottomTemplate(bottom ? bottom : ""),
      maxWindowHeight(maxHeight)
{
    outer = new CPopUpMenu(parent, priority);
    if (!outer->IsValid())
        return;
    outer->environment = env;
    outer->Container()->SetUserData(kSlotScrollMenu, reinterpret_cast<intptr_t>(this));
    // This takes the place of the menu's own container heartbeat, so the procedure has to run
    // HeartbeatSteps and TrackPointer itself.
    outer->Container()->SetHeartbeatProc(&ScrollMenuHeartbeat);

    window = new CElement(CiRect(0, 0, 100, 100), 1, 1, 0);
    if (!window->IsValid())
        return;
    window->SetUserData(kSlotScrollMenu, reinterpret_cast<intptr_t>(this));
    window->SetWanted(CElement::kWantHeartbeat, 1);
    window->SetWanted(CElement::kWantButton, 1);
    list = new CPopUpMenu(window, 4096);
    if (!list->IsValid())
        return;
    list->environment = env;

    // Up and down rows with the same template name get their arrows placed alike; otherwise only
    // the down arrow is centred.
    const bool sameRows = upRowTemplate && downRowTemplate && std::string(upRowTemplate) == downRowTemplate;
    upRow = MakeArrowRow_(upRowTemplate, upArrowTemplate, sameRows);
    if (!upRow)
        return;
    downRow = MakeArrowRow_(downRowTemplate, downArrowTemplate, true);
    if (!downRow)
        return;
    if (MakeMenuRow(bottomRow, env, bottomTemplate.c_str()) != 0 || !bottomRow)
        return;
    repeatTimer.RememberMilliSeconds();
    pressTimer.RememberMilliSeconds();
    valid = bottomRow->IsValid() ? 1 : 0;
}

CElement* CPopUpScrollMenu::MakeArrowRow_(const char* rowTemplate, const char* arrowTemplate, bool centred)
{
    CElement* row = nullptr;
    if (!rowTemplate || MakeMenuRow(row, environment, rowTemplate) != 0 || !row)
        return nullptr;
    CImElement* arrow = nullptr;
    if (!arrowTemplate || CImElement::CreateFromRes(arrow, environment, arrowTemplate) != 0 || !arrow) {
        delete row;
        return nullptr;
    }
    arrow->SetPositioner(CPositioner(0.5f, centred ? 0.5f : 1.0f, -5.0f, centred ? -3.0f : -5.0f, 1.0f, 1.0f, 0, 0,
                                     0, 0, 0, 0, 1, 1));
    if (row->AddDescendent(arrow, CPopUpMenu::kLabelPriority) != 0) {
        delete arrow;
        delete row;
        return nullptr;
    }
    arrow->SetLocation(arrow->Location().TopLeft(), 0);
    return row;
}

CPopUpScrollMenu::~CPopUpScrollMenu()
{
    valid = 0;
    // The outer menu takes its rows out (they are ours), the list menu goes
    // with its rows, then the elements themselves.
    delete outer;
    outer = nullptr;
    if (list)
        list->RemoveItems(1);
    // The list menu's container was made under the window, so the list goes first.
    delete list;
    list = nullptr;
    delete window;
    delete upRow;
    delete downRow;
    delete bottomRow;
}

CElement* CPopUpScrollMenu::AddRow(CTxElement* firstStyle, CTxElement* otherStyle, const char* text, long rowMargin)
{
    if (!list)
        return nullptr;
    list->environment = environment;
    list->rowMargin = rowMargin;
    // A scrolling list has the up-arrow row above it, so even its first row uses the other rows'
    // template and style.
    const bool first = list->ItemCount() == 0 && !scrolling;
    list->primaryStyle = first ? firstStyle : otherStyle;
    list->secondaryStyle = nullptr;
    CElement* row = list->AddItem(first ? firstRowTemplate.c_str() : otherRowsTemplate.c_str(), text, nullptr, 1);
    if (row)
        list->SetItemContext(list->IndexOf(row), this);
    return row;
}

// Add the rows before this: the window takes its size from the list, and the hit test is put on
// the rows present now.
long CPopUpScrollMenu::Open(unsigned char withBottom)
{
    if (open || !valid)
        return 0;
    const CiRect l = list->Container()->Location();
    // Ten rows of 18 make a list 180 high; with maxWindowHeight 90 the window shows five of them.
    const long height = scrolling ? std::min<long>(l.Height(), maxWindowHeight) : l.Height();
    window->SetLocation(CiRect(0, 0, height, l.Width()), 0);
    // Our element layer stacks a menu's rows by priority: the priorities
    // rise in the order the rows are stacked.
    long priority = kOuterPriority;
    if (scrolling) {
        outer->AddElementItem(upRow, priority++);
        // IndexOf needs the row in the menu, and the arrow procedures do nothing until the owner
        // pointer is set.
        outer->SetItemOwner(outer->IndexOf(upRow), this);
        upRow->SetHeartbeatProc(&UpArrowHeartbeat);
        upRow->SetButtonProc(&UpArrowButton);
    }
    list->Show(1, 0);
    list->keepOpen = 1;
    list->SetItemProcs(0, nullptr, nullptr, &ScrollRowHitTest, 1);
    outer->AddElementItem(window, scrolling ? priority++ : kListPriority);
    if (scrolling) {
        outer->AddElementItem(downRow, priority++);
        outer->SetItemOwner(outer->IndexOf(downRow), this);
        downRow->SetHeartbeatProc(&DownArrowHeartbeat);
        downRow->SetButtonProc(&DownArrowButton);
    }
    if (withBottom && list->ItemCount() > 0)
        outer->AddElementItem(bottomRow, scrolling ? priority : kListPriority + 1);
    open = 1;
    return 0;
}

void CPopUpScrollMenu::Close()
{
    if (!open)
        return;
    list->keepOpen = 0;
    // Forced, because an unforced hide is refused for 1500 ms after activity.
    list->Show(0, 1);
    list->RemoveItems(1);
    list->Container()->SetLocation(C2iVector(0, 0), 0);
    outer->RemoveItems(0);
    // A flag left on would make the opposite arrow's heartbeat return early when the menu is
    // opened again.
    upScrolling = downScrolling = 0;
    open = 0;
}

void CPopUpScrollMenu::Show(unsigned char show, unsigned char force)
{
    if (!outer)
        return;
    outer->Show(show, force);
    if (list)
        list->SetOpen(show ? 1 : 0);
}

void CPopUpScrollMenu::SetKeepOpen(unsigned char on)
{
    if (outer)
        outer->keepOpen = on;
}

long CPopUpScrollMenu::ListTop() const { return list ? list->Container()->Location().top : 0; }

bool CPopUpScrollMenu::ScrollBy(long dy)
{
    if (!list || !window)
        return false;
    const CiRect l = list->Container()->Location();
    const long windowHeight = window->Location().Height();
    long top = l.top;
    if (dy < 0) {
        if (l.bottom <= windowHeight)
            return false;
        // Both directions stop at the list's ends: with a window of 90 and a list of 180 the top
        // stays between -90 and 0.
        top = std::max<long>(l.top + dy, windowHeight - l.Height());
    } else {
        if (l.top >= 0)
            return false;
        top = std::min<long>(l.top + dy, 0);
    }
    if (top == l.top)
        return false;
    list->Container()->SetLocation(C2iVector(0, int32_t(top)), 1);
    return true;
}

void CPopUpScrollMenu::SnapToRow()
{
    const long top = ListTop();
    if (top >= 0)
        return;
    const long r = (-top) % kRowStep;
    if (r == 0)
        return;
    // With the top at -25, r is 7: after scrolling up the list goes to -18, otherwise to -36.
    const long to = upScrolling ? top + r : top - (kRowStep - r);
    list->Container()->SetLocation(C2iVector(0, int32_t(to)), 1);
}

long CPopUpScrollMenu::ArrowHeartbeat_(CElement* row, const C2iVector& point, bool up)
{
    const CiRect r = row->LocalLocation();
    const bool inside = InsideHalfOpen(r, point);
    const bool beyond = up ? point.y < r.top : point.y >= r.bottom;
    unsigned char& mine = up ? upScrolling : downScrolling;
    const unsigned char other = up ? downScrolling : upScrolling;
    // While the opposite arrow is active this one must not reach the idle part below: it would
    // restart the shared pressTimer on its beats, and a hold would never outlast firstRepeatDelay.
    if (!CPopUpMenu::AcceptsInput() || other)
        return 0;
    const bool down = CPopUpMenu::AnyButtonDown();
    // A drag past the row's outer edge scrolls without the first delay, wherever the pointer is
    // horizontally.
    if (dragScroll && down && (inside || beyond)) {
        mine = 1;
        if (inside && pressTimer.DeltaMilliSeconds() <= firstRepeatDelay)
            return 0;
        repeatTimer.DelayMilliSeconds(kDragWait);
        const long edge = up ? r.bottom : r.top;
        // The step is a quarter of the distance from the row's inner edge: 40 pixels above the up
        // row's bottom move the list down by 10, and fewer than 4 move nothing.
        ScrollBy(long(float(edge - point.y) * 0.25f));
        return 0;
    }
    if (!dragScroll && inside && down) {
        mine = 1;
        if (pressTimer.DeltaMilliSeconds() <= firstRepeatDelay)
            return 0;
        repeatTimer.DelayMilliSeconds(repeatInterval);
        ScrollBy(up ? kRowStep : -kRowStep);
        // The wait shrinks by a quarter at each step, 250, 187, 140, 105 ms and so on, down to
        // minRepeatInterval.
        if (repeatInterval > minRepeatInterval)
            repeatInterval = std::max<unsigned long>((unsigned long)(float(repeatInterval) * 0.75f), minRepeatInterval);
        return 0;
    }
    // SnapToRow reads upScrolling to choose its direction, so the flag is cleared only after it.
    // Idle beats keep restarting both timers, which makes pressTimer measure from about the moment
    // of the press.
    SnapToRow();
    mine = 0;
    repeatTimer.RememberMilliSeconds();
    pressTimer.RememberMilliSeconds();
    repeatInterval = firstRepeatDelay;
    return 0;
}

long ScrollMenuHeartbeat(CElement* container, const C2iVector& point)
{
    CPopUpScrollMenu* scroll = OfElement(container);
    CPopUpMenu* outer = scroll ? scroll->OuterMenu() : nullptr;
    if (!outer || outer->Container() != container || !outer->HeartbeatSteps(point))
        return 0;
    const bool closed = outer->TrackPointer(point);
    if (scroll->ListMenu())
        scroll->ListMenu()->SetOpen(closed ? 0 : 1);
    return 0;
}

long UpArrowHeartbeat(CElement* row, const C2iVector& point)
{
    CPopUpScrollMenu* scroll = OfArrowRow(row);
    return scroll ? scroll->ArrowHeartbeat_(row, point, true) : 0;
}

long DownArrowHeartbeat(CElement* row, const C2iVector& point)
{
    CPopUpScrollMenu* scroll = OfArrowRow(row);
    return scroll ? scroll->ArrowHeartbeat_(row, point, false) : 0;
}

long UpArrowButton(CElement* row, CElement** hit, const C2iVector&, CPlatformData*)
{
    CPopUpScrollMenu* scroll = OfArrowRow(row);
    if (!scroll)
        return 0;
    if (hit)
        *hit = row;
    // One whole row, apart from the heartbeat's repeat, which waits for firstRepeatDelay; a short
    // press therefore moves a single row.
    scroll->ScrollBy(CPopUpScrollMenu::kRowStep);
    return 0;
}

long DownArrowButton(CElement* row, CElement** hit, const C2iVector&, CPlatformData*)
{
    CPopUpScrollMenu* scroll = OfArrowRow(row);
    if (!scroll)
        return 0;
    if (hit)
        *hit = row;
    scroll->ScrollBy(-CPopUpScrollMenu::kRowStep);
    return 0;
}

bool ScrollRowHitTest(CElement* row, const C2iVector& point)
{
    if (!InsideHalfOpen(row->LocalLocation(), point))
        return false;
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    auto* scroll = data ? static_cast<CPopUpScrollMenu*>(data->context) : nullptr;
    CElement* window = scroll ? scroll->ListWindow() : nullptr;
    CElement* listBox = row->Parent();
    if (!window || !listBox)
        return false;
    // In a window of 90 with the list at -10, the row at 0 to 18 lands at -10 to 8 and is refused,
    // the next lands at 8 to 26 and responds, and the row at 90 to 108 ends at 98 and is refused
    // too.
    const CiRect inWindow = listBox->LocalToParent(row->Location());
    return inWindow.top >= 0 && inWindow.bottom <= window->Location().Height();
}
