// The one element system of the application: every tree that a canvas
// shows, the lookup of elements by name across them, and the delivery of
// the application's events to the elements' procedures.
//
// Presses go to the visible elements under the point, front to back: the
// first whose procedure stores an element in *hit takes it, an unclaimed
// press falls through to the elements below and to the parents. Presses of
// either button and double clicks come so, the Windows message in the
// record (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
// WM_RBUTTONDBLCLK); releases (WM_LBUTTONUP, WM_RBUTTONUP) likewise, but
// only to the elements that want them (CElement::kWantRelease). Keys go to
// the visible elements with key procedures, front to back, until one takes
// the key; while the application is modal, only to the elements shown since
// the innermost modal level began (and their children). Heartbeats go to
// every visible element on every pass of the run loop; pointer moves to
// every visible element with a pointer procedure, the pointer inside it or
// not. A procedure may destroy elements: an element destroyed meanwhile is
// not called.
#pragma once

#include <foundation/CCmFunction.h>
#include <foundation/CVector.h>

#include <unordered_set>
#include <vector>

class CElement;
class CSpoolSys;
class CElScreen;
class CPlatformData;
class CReceiverData;

class CElSystem {
public:
    static CElSystem& Get();

    // The first element of that name in any tree (depth first, trees in the
    // order they came); 16 for a null or empty name, out null when none.
    long FindByName(const char* name, CElement*& out) const;
    CElement* FindByName(const char* name) const;

    // Where the layer's own pictures live: the application's spool
    // environment, on the Data pool; null before it exists.
    static CSpoolSys* ImageSystem();

    // Trees that are composed (a canvas's root).
    void AddScreen(CElScreen* screen);
    void RemoveScreen(CElScreen* screen);
    const std::vector<CElScreen*>& Screens() const { return screens; }

    // Delivery, with points in the root's coordinates. Each gives the
    // element that took the event, or null.
    CElement* Press(CElement* root, const C2iVector& point, CPlatformData* data);
    // A button message other than the left press, which the framework
    // sends as a window message: to the canvas of its window as a press.
    // Nonzero when an element took it.
    long Button(CPlatformData& data);
    CElement* Key(CElement* root, CReceiverData* data);
    // A custom message to the elements under the point, front to back, until
    // one takes it; Broadcast hands it to every visible one.
    CElement* Custom(CElement* root, const C2iVector& point, CCFEntryParms& parms);
    void Broadcast(CElement* root, CCFEntryParms& parms);
    void Heartbeat(CElement* root, const C2iVector& pointer);
    void PointerMoved(CElement* root, const C2iVector& pointer);
    // One pass over every tree: heartbeats, pointer moves when the pointer
    // moved since the last pass, then the marked areas drawn.
    void Pulse();
    // Draws every tree's marked areas.
    void FlushAll();

    // Modal levels: the elements shown while a level is open take its keys.
    void NoteShown(CElement* element);

    // Live elements, so that a delivery skips those destroyed under it.
    void Born(CElement* element) { live.insert(element); }
    void Died(CElement* element);
    bool Alive(const CElement* element) const { return live.count(const_cast<CElement*>(element)) != 0; }

private:
    CElSystem() = default;
    bool Keyable_(CElement* element) const;
    void Subscribe_();

    std::vector<CElScreen*> screens;
    std::unordered_set<CElement*> live;
    struct ModalEntry {
        unsigned long level;
        CElement* element;
    };
    std::vector<ModalEntry> modal;
    bool subscribed = false;
};
