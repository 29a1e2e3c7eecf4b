/*
 * Keeps the process-wide lists of screens, live elements and modal elements, and turns framework
 * callbacks into calls of the elements' procedures. Press, Key and Custom offer an event from
 * front to back until a procedure reports a hit, while Broadcast, Heartbeat and PointerMoved go
 * through the tree from back to front without stopping. Pulse drives the last two for each screen
 * and then flushes the screens. Procedures may delete elements or remove screens, so the loops
 * walk copies and check each entry again before using it.
 */
#include "elements/CElSystem.h"

#include "elements/CElScreen.h"
#include "elements/CElement.h"

#include <foundation/CAppl.h>
#include <foundation/CCanvas.h>
#include <foundation/CPlatformData.h>
#include <foundation/CSpoolSys.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstring>

namespace {

// The element's rectangle in the root's coordinates, cut by its ancestors.
bool Under(const CElement* e, const C2iVector& point)
{
    // Each ancestor cuts the rectangle here, even one marked unclipped, which ClipToAncestors_ in
    // CElement skips when it works out redraw areas.
    CiRect r = e->LocalToRoot(e->LocalLocation());
    for (const CElement* a = e->Parent(); a; a = a->Parent())
        r = CiRect::Intersection(r, a->LocalToRoot(a->LocalLocation()));
    return r.InOpenR(point);
}

C2iVector ToLocal(const CElement* e, const C2iVector& point)
{
    // The element's origin in root coordinates is the whole difference between the two systems:
    // with the origin at (100, 50), root point (120, 80) becomes (20, 30).
    C2iVector zero = e->LocalToRoot(C2iVector(0, 0));
    return C2iVector(point.x - zero.x, point.y - zero.y);
}

// The visible, active elements of a tree in drawing order (back first).
void Collect(CElement* e, std::vector<CElement*>& out)
{
    // A hidden or inactive element takes its whole subtree out of the list. A parent is stored
    // before its children, so a backward walk meets the children first.
    if (!e->Shown() || !e->Active())
        return;
    out.push_back(e);
    for (long i = 0; i < e->DescendentCount(); ++i)
        Collect(e->Descendent(i), out);
}

long PulseProc(intptr_t, const CCFEntryParms*, CCFEntryData*)
{
    CElSystem::Get().Pulse();
    return 0;
}

constexpr intptr_t kPulseIdentity = 0x656C7379;  // 'elsy'
constexpr intptr_t kButtonsIdentity = 0x656C6274;  // 'elbt'

bool IsRelease(const CPlatformData* data)
{
    return data && (data->Message() == WM_LBUTTONUP || data->Message() == WM_RBUTTONUP);
}

// The framework makes a press event of the left button's press only; the
// right button's press, both releases and both double clicks come to the
// receivers as window messages, and go to the elements the same way.
long ButtonsProc(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* data = parms ? reinterpret_cast<CPlatformData*>(parms->Par0()) : nullptr;
    if (!data)
        return 0;
    // Subtracting the base gives the window message number back. The left button's press falls to
    // the default, as it would otherwise reach the elements twice.
    switch (long(parms->Value()) - CAppl::kKindWindowsMessage) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: break;
    default: return 0;
    }
    return CElSystem::Get().Button(*data);
}

}  // namespace

CSpoolSys* CElSystem::ImageSystem()
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return nullptr;
    // Pixels are bulk data, for the Data pool: the spoolable-objects
    // environment takes its memory from the SpObjects pool, whose budget
    // (half a megabyte in the program) is below one screen image, and a
    // canvas whose image cannot be held shows nothing.
    return appl->SpoolEnv();
}

CElSystem& CElSystem::Get()
{
    // Never deleted, so that elements destroyed during program exit can still report to it.
    static auto* system = new CElSystem;
    return *system;
}

// A name that no element bears also returns 0, so callers must test out; only a null or empty name
// gives 16.
long CElSystem::FindByName(const char* name, CElement*& out) const
{
    out = nullptr;
    if (!name || !*name)
        return 16;
    for (CElScreen* screen : screens) {
        std::vector<CElement*> stack{screen->Root()};
        while (!stack.empty()) {
            CElement* e = stack.back();
            stack.pop_back();
            if (std::strcmp(e->Name(), name) == 0) {
                out = e;
                return 0;
            }
            // Pushed in reverse, so the lowest index is popped first and the search runs depth
            // first in child order. With duplicate names the first one met wins.
            for (long i = e->DescendentCount() - 1; i >= 0; --i)
                stack.push_back(e->Descendent(i));
        }
    }
    return 0;
}

CElement* CElSystem::FindByName(const char* name) const
{
    CElement* out = nullptr;
    FindByName(name, out);
    return out;
}

void CElSystem::AddScreen(CElScreen* screen)
{
    if (std::find(screens.begin(), screens.end(), screen) == screens.end())
        screens.push_back(screen);
    // Tried with each added screen, because CAppl may not have existed when an earlier one was
    // added.
    Subscribe_();
}

void CElSystem::RemoveScreen(CElScreen* screen)
{
    screens.erase(std::remove(screens.begin(), screens.end(), screen), screens.end());
    if (screens.empty() && subscribed) {
        if (CAppl* appl = CAppl::Appl()) {
            appl->RemoveFromHCF(kPulseIdentity);
            appl->RemoveFromRCF(kButtonsIdentity);
        }
        // Cleared even when there is no CAppl any more, so that the next AddScreen subscribes
        // anew.
        subscribed = false;
    }
}

void CElSystem::Subscribe_()
{
    CAppl* appl = CAppl::Appl();
    if (subscribed || !appl)
        return;
    // Each subscription is looked up before it is made. If the first succeeded and the second
    // failed, subscribed stays false and a later call adds just the missing one.
    const bool pulse = appl->IsHCFSubscriber(kPulseIdentity) || appl->SubscribeToHCF(kPulseIdentity, &PulseProc);
    const bool buttons =
        appl->IsRCFSubscriber(kButtonsIdentity) || appl->SubscribeToRCF(kButtonsIdentity, &ButtonsProc, 0);
    subscribed = pulse && buttons;
}

long CElSystem::Button(CPlatformData& data)
{
    // As the framework's press: not while a system dialog is up, and the
    // event's pointer is where the button went.
    CAppl* appl = CAppl::Appl();
    if (!appl || appl->OsModality())
        return 0;
    auto lp = uintptr_t(data.LParam());
    // The SHORT casts keep the sign: a low word of 0xFFF6 is x -10, left of the client area, and
    // not 65526.
    POINT click{LONG(SHORT(LOWORD(lp))), LONG(SHORT(HIWORD(lp)))};
    ClientToScreen(data.Window(), &click);
    data.SetPointerLoc(C2iVector(click));
    std::vector<CElScreen*> now = screens;
    for (CElScreen* screen : now)
        if (screen->Canvas() && screen->Canvas()->DestWindow() == data.Window())
            return screen->Canvas()->HandleButtonDown(&data);
    return 0;
}

// The modal list holds plain pointers that Keyable_ follows, so a dying element must leave it here
// as well as the live set.
void CElSystem::Died(CElement* element)
{
    live.erase(element);
    modal.erase(std::remove_if(modal.begin(), modal.end(), [&](const ModalEntry& m) { return m.element == element; }),
                modal.end());
}

// Remembers the modality level at which an element was shown, for Keyable_. Level 0 needs no
// entry, since keys are not restricted there.
void CElSystem::NoteShown(CElement* element)
{
    CAppl* appl = CAppl::Appl();
    unsigned long level = appl ? appl->Modality() : 0;
    if (level > 0)
        modal.push_back({level, element});
}

// While a modal level is up, keys go to the elements shown at that level and to their descendents.
// If A was shown at level 2 and B before any modal level, then at level 2 A gets keys and B does
// not.
bool CElSystem::Keyable_(CElement* element) const
{
    CAppl* appl = CAppl::Appl();
    unsigned long level = appl ? appl->Modality() : 0;
    if (level == 0)
        return true;
    bool any = false;
    for (const ModalEntry& m : modal) {
        // Entries that are hidden now do not count, so a closed modal element does not keep the
        // keys from the others.
        if (m.level != level || !m.element->Visible())
            continue;
        any = true;
        if (element == m.element || element->IsDescendentOf(m.element))
            return true;
    }
    // A modal level that showed nothing of ours leaves the keys as they are.
    return !any;
}

// The candidates are fixed before any procedure runs, so elements that a procedure adds or
// uncovers do not see the same event.
CElement* CElSystem::Press(CElement* root, const C2iVector& point, CPlatformData* data)
{
    std::vector<CElement*> all;
    Collect(root, all);
    std::vector<CElement*> candidates;
    // Releases only to the elements that asked for them: a procedure that
    // acts on every call would act twice on one click.
    const unsigned long wanted = IsRelease(data) ? CElement::kWantButton | CElement::kWantRelease
                                                 : CElement::kWantButton;
    for (CElement* e : all)
        if (e->ButtonProc() && e->Wants(wanted) && Under(e, point))
            candidates.push_back(e);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        CElement* e = *it;
        // An earlier procedure in this loop may have deleted, hidden or changed this element.
        // Alive comes first because the other tests read the element.
        if (!Alive(e) || !e->Visible() || !e->ButtonProc())
            continue;
        // A procedure that leaves hit null lets the event go on to the next element behind it.
        CElement* hit = nullptr;
        e->ButtonProc()(e, &hit, ToLocal(e, point), data);
        if (hit)
            return hit;
    }
    return nullptr;
}

CElement* CElSystem::Key(CElement* root, CReceiverData* data)
{
    // Modal entries of levels that have ended are dropped.
    CAppl* appl = CAppl::Appl();
    unsigned long level = appl ? appl->Modality() : 0;
    // With entries at levels 1 and 2 and the level back at 1, the entry for 2 goes. Left in, it
    // could claim the keys of a later level 2.
    modal.erase(std::remove_if(modal.begin(), modal.end(), [&](const ModalEntry& m) { return m.level > level; }),
                modal.end());
    std::vector<CElement*> all;
    Collect(root, all);
    std::vector<CElement*> candidates;
    for (CElement* e : all)
        if (e->KeyProc() && e->Wants(CElement::kWantKey) && Keyable_(e))
            candidates.push_back(e);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        CElement* e = *it;
        if (!Alive(e) || !e->Visible() || !e->KeyProc())
            continue;
        CElement* hit = nullptr;
        e->KeyProc()(e, &hit, data);
        if (hit)
            return hit;
    }
    return nullptr;
}

CElement* CElSystem::Custom(CElement* root, const C2iVector& point, CCFEntryParms& parms)
{
    std::vector<CElement*> all;
    Collect(root, all);
    std::vector<CElement*> candidates;
    for (CElement* e : all)
        if (e->CustomProc() && e->Wants(CElement::kWantCustom) && Under(e, point))
            candidates.push_back(e);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        CElement* e = *it;
        if (!Alive(e) || !e->Visible() || !e->CustomProc())
            continue;
        CElement* hit = nullptr;
        e->CustomProc()(e, &hit, ToLocal(e, point), &parms);
        if (hit)
            return hit;
    }
    return nullptr;
}

// Position plays no part here: elements get the call wherever they lie, with (0, 0) as the point,
// and a reported hit does not end the round.
void CElSystem::Broadcast(CElement* root, CCFEntryParms& parms)
{
    std::vector<CElement*> all;
    Collect(root, all);
    for (CElement* e : all) {
        if (!Alive(e) || !e->Visible() || !e->CustomProc() || !e->Wants(CElement::kWantCustom))
            continue;
        CElement* hit = nullptr;
        e->CustomProc()(e, &hit, C2iVector(0, 0), &parms);
    }
}

// The pointer is not tested against the element's rectangle, so a procedure can receive
// coordinates that are negative or beyond its size.
void CElSystem::Heartbeat(CElement* root, const C2iVector& pointer)
{
    std::vector<CElement*> all;
    Collect(root, all);
    for (CElement* e : all) {
        if (!Alive(e) || !e->HeartbeatProc() || !e->Wants(CElement::kWantHeartbeat) || !e->Visible())
            continue;
        e->HeartbeatProc()(e, ToLocal(e, pointer));
    }
}

void CElSystem::PointerMoved(CElement* root, const C2iVector& pointer)
{
    std::vector<CElement*> all;
    Collect(root, all);
    for (CElement* e : all) {
        if (!Alive(e) || !e->PointerProc() || !e->Wants(CElement::kWantPointer) || !e->Visible())
            continue;
        e->PointerProc()(e, ToLocal(e, pointer));
    }
}

void CElSystem::Pulse()
{
    CAppl* appl = CAppl::Appl();
    // A procedure may take a screen away: walk a copy.
    std::vector<CElScreen*> now = screens;
    for (CElScreen* screen : now) {
        // Looked up by pointer value before anything is read from it, as a procedure on an earlier
        // screen may have removed this one.
        if (std::find(screens.begin(), screens.end(), screen) == screens.end())
            continue;
        CElement* root = screen->Root();
        C2iVector pointer = appl ? appl->PointerLoc() : C2iVector(0, 0);
        if (screen->Canvas())
            pointer = screen->Canvas()->UlvraDesktopToLocal(pointer);
        Heartbeat(root, pointer);
        // The heartbeat procedures may have removed this very screen, and the next lines read its
        // fields.
        if (std::find(screens.begin(), screens.end(), screen) == screens.end())
            continue;
        // The first pulse of a screen reports the pointer even if it rests, because pointerKnown
        // is still false.
        if (!screen->pointerKnown || screen->lastPointer.x != pointer.x || screen->lastPointer.y != pointer.y) {
            screen->pointerKnown = true;
            // Stored before PointerMoved, since a procedure called there may take the screen away.
            screen->lastPointer = pointer;
            PointerMoved(root, pointer);
        }
    }
    // Flushing once at the end draws what all procedures of this pulse changed in one go.
    FlushAll();
}

void CElSystem::FlushAll()
{
    std::vector<CElScreen*> now = screens;
    for (CElScreen* screen : now)
        if (std::find(screens.begin(), screens.end(), screen) != screens.end())
            screen->Flush();
}
