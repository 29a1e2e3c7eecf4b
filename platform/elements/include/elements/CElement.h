// The generic element: a rectangle in its parent with children in order of
// priority (higher priorities lie in front), four user-data slots, a state
// byte, a visibility flag and the procedures the program installs. Made in
// code with a creation rectangle and flags, or from a template of a
// resource environment (SetupFromRes, CreateFromRes); a template's children
// are made with it, or on demand when the template says they are lazy.
//
// Coordinates: Location is the element's rectangle in its parent, a local
// rectangle starts at (0, 0), PhLocation adds what the element draws beyond
// its rectangle (a shadow). Children are clipped to their parent.
//
// A tree whose root belongs to a canvas is composed into that root's screen
// image (BlitImage). A change marks its area; "with redraw" means the area
// is composed and put on the window before the call returns, since many of
// the program's loops never pump messages. Marked areas left over are drawn
// on the next heartbeat.
#pragma once

#include "elements/CExObject.h"

#include <foundation/CCmFunction.h>
#include <foundation/CDynTable.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

#include <memory>
#include <string>

class CCanvas;
class CElement;
class CElScreen;
class CImage;
class CPlatformData;
class CPositioner;
class CReceiverData;
class CResourceEnv;
class CSpoolSys;
struct CResElementTemplate;

// The procedures the program installs. Points are in the element's local
// coordinates. A press or key procedure that takes the event stores its
// element in *hit; every procedure answers a framework code (0).
using CElButtonProc = long (*)(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
using CElKeyProc = long (*)(CElement* element, CElement** hit, CReceiverData* data);
// Heartbeat: every pass of the run loop while the element is visible.
// Pointer: every time the pointer moved, inside the element or not.
using CElHeartbeatProc = long (*)(CElement* element, const C2iVector& point);
using CElPointerProc = long (*)(CElement* element, const C2iVector& point);
// Custom messages, drops among them (the drag record is the parameter block).
using CElCustomProc = long (*)(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms);
// Render: the screen image, its logical origin on the element's top-left
// corner, its active area the part to paint (in the image's own pixels).
using CElRenderProc = long (*)(CElement* element, long phase, CImage* image);
// Told after SetState0 changed the state, with the state before.
using CElStateProc = long (*)(CElement* element, long oldState);
// Told when a child added with it is taken out again (destroyed or not).
using CElLinkProc = long (*)(CElement* parent, CElement* child, long value);

// The record that goes with a child that is added: the spool system that
// holds what the element makes for it (its pictures) and the sizing of the
// table of children.
class CExSysCreation : public CBaseObject {
public:
    explicit CExSysCreation(CSpoolSys* system = nullptr, const CDynParms& parms = CDynParms(0, 32))
        : system(system), parms(parms)
    {
    }
    CExSysCreation(const CExSysCreation&) = default;
    CExSysCreation& operator=(const CExSysCreation&) = default;
    ~CExSysCreation() override = default;

    CSpoolSys* System() const { return system; }
    const CDynParms& Parms() const { return parms; }

private:
    CSpoolSys* system;
    CDynParms parms;
};

// The children in drawing order: index 0 lies at the back.
using CDescendency = CDynTable<CElement*>;

class CElement : public CExObject {
public:
    static constexpr unsigned long kTypeCode = ElTypeCode("elem");

    // Render phases: under the element's own drawing, over it, after its children.
    enum : long { kPhaseUnder = 0, kPhaseOver = 1, kPhaseAfterChildren = 2 };
    // Message kinds for SetWanted; an element with a procedure wants its
    // kind, except button releases, which its button procedure hears only
    // when it asks for them.
    enum : unsigned long {
        kWantButton = 1,
        kWantKey = 2,
        kWantCustom = 4,
        kWantPointer = 8,
        kWantHeartbeat = 16,
        kWantRelease = 32,
    };

    // The creation flags: shown at once; takes events; lets its children
    // draw outside its rectangle (0: they are clipped to it).
    CElement(const CiRect& rect = CiRect(), unsigned char visible = 1, unsigned char active = 1,
             unsigned char unclipped = 0, const char* name = nullptr, const char* className = nullptr,
             const char* group = nullptr);
    ~CElement() override;

    // Made and set up from a template; null with the error when it cannot be.
    static long CreateFromRes(CElement*& out, CResourceEnv* env, const char* path);
    // Takes the template's properties and children (unless lazy): 0, 13 for
    // an environment that is not valid, 6 for a missing template, 9 when
    // memory runs out. env null: the application's environment.
    virtual long SetupFromRes(CResourceEnv* env, const char* path);
    bool IsValid() const { return valid; }
    // The environment this element, or the nearest ancestor, was set up
    // from: 0, or 6 when there is none.
    long LastSetupResEnv(CResourceEnv*& out) const;
    const char* Name() const { return name.c_str(); }
    const char* ClassName() const { return className.c_str(); }
    const char* Group() const { return group.c_str(); }
    void SetName(const char* value) { name = value ? value : ""; }

    // Children.
    CDescendency* Descendency() const { return children.get(); }
    // The environment the children come from (of their template).
    CResourceEnv* DescendencyRes() const;
    long DescendentCount() const { return children ? long(children->Count()) : 0; }
    CElement* Descendent(long index) const;
    // The template's children that were not made yet; all: also the lazy
    // ones below them. 0 when there is nothing to make.
    long ConstructDescendents(unsigned char all, unsigned char redraw);
    // Destroys every child (a lazy template makes them again on demand).
    long DestroyDescendents(unsigned char redraw);
    // The parent takes ownership; 16 for null or self, 15 for an element
    // that has a parent, 9 when the table cannot grow.
    long AddDescendent(CElement* child, long priority, long value = 0, CElLinkProc procedure = nullptr,
                       const CExSysCreation& creation = CExSysCreation());
    // Takes a child out; destroy deletes it, otherwise it is the caller's.
    long DestroyDescendent(CElement* child, unsigned char destroy, unsigned char redraw);
    CElement* Parent() const { return parent; }
    CElement* Root() const;
    bool IsDescendentOf(const CElement* ancestor) const;

    // Priorities: drawing order among siblings, equal ones in order of addition.
    long Priority() const { return priority; }
    long SetPriority(long value, unsigned char redraw);
    // In front of every sibling.
    long SetHighestPriority(unsigned char redraw);

    // Lookup: '|'-joined names, each found at any depth below the previous
    // one (breadth first, so the shallowest match wins). 16 for a null or
    // empty path; out null when nothing matches.
    long FindByPathName(const char* path, CElement*& out) const;
    CElement* FindByPathName(const char* path) const;
    // A child of this name, direct only.
    CElement* FindChild(const char* childName) const;

    // State and visibility.
    unsigned char State0() const { return state0; }
    long SetState0(unsigned char value, unsigned char redraw);
    unsigned char Mark() const { return mark; }
    void SetMark(unsigned char value) { mark = value; }
    // Shown, and every ancestor too.
    bool Visible() const;
    bool Shown() const { return shown; }
    bool Active() const { return active; }
    void SetActive(unsigned char on) { active = on; }
    long Show(unsigned char redraw);
    long Hide(unsigned char redraw);
    void SetWanted(unsigned long kind, unsigned char on);
    bool Wants(unsigned long kind) const { return (unwanted & kind) == 0; }

    // Marks for redraw: the whole element, a local rectangle, or a rectangle
    // in the parent's coordinates; redraw composes and shows it now.
    long Invalidated(unsigned char redraw);
    long Invalidated(const CiRect& local, unsigned char redraw);
    long InvalidatedPr(const CiRect& inParent, unsigned char redraw);

    // Geometry.
    const CiRect& Location() const { return location; }
    CiRect LocalLocation() const { return CiRect(0, 0, location.Height(), location.Width()); }
    virtual CiRect PhLocation() const;
    // What the element's own drawing reaches beyond its rectangle, given by
    // the program: upper is added to the top-left corner (0 or less), lower
    // to the bottom-right corner (0 or more). PhLocation includes it.
    long SetPhysicalDelta(const C2iVector& upper, const C2iVector& lower);
    const C2iVector& PhysicalDeltaUpper() const { return deltaUpper; }
    const C2iVector& PhysicalDeltaLower() const { return deltaLower; }
    // The rectangle or the top-left corner; a positioner places it again.
    long SetLocation(const CiRect& rect, unsigned char redraw);
    long SetLocation(const C2iVector& topLeft, unsigned char redraw);
    CPositioner* Positioner() const { return positioner.get(); }
    void SetPositioner(const CPositioner& value);
    void RemovePositioner();
    C2iVector LocalToParent(const C2iVector& p) const;
    CiRect LocalToParent(const CiRect& r) const;
    // Through the root to its canvas and the desktop.
    C2iVector LocalToUlvraDesktop(const C2iVector& p) const;
    CiRect LocalToUlvraDesktop(const CiRect& r) const;
    C2iVector UlvraDesktopToLocal(const C2iVector& p) const;
    CiRect UlvraDesktopToLocal(const CiRect& r) const;
    // From this element's coordinates into another's of the same tree, or
    // into a canvas's.
    C2iVector Translate(const C2iVector& p, const CElement* to) const;
    CiRect Translate(const CiRect& r, const CElement* to) const;
    C2iVector Translate(const C2iVector& p, CCanvas* to) const;
    // In the root's (the screen image's) coordinates.
    C2iVector LocalToRoot(const C2iVector& p) const;
    CiRect LocalToRoot(const CiRect& r) const;
    // The part of the root's coordinates the element may draw into: its
    // physical rectangle cut by every ancestor that clips.
    CiRect VisibleArea() const;

    // Procedures.
    CElButtonProc ButtonProc() const { return buttonProc; }
    void SetButtonProc(CElButtonProc p) { buttonProc = p; }
    CElKeyProc KeyProc() const { return keyProc; }
    void SetKeyProc(CElKeyProc p) { keyProc = p; }
    CElHeartbeatProc HeartbeatProc() const { return heartbeatProc; }
    void SetHeartbeatProc(CElHeartbeatProc p) { heartbeatProc = p; }
    CElPointerProc PointerProc() const { return pointerProc; }
    void SetPointerProc(CElPointerProc p) { pointerProc = p; }
    CElCustomProc CustomProc() const { return customProc; }
    void SetCustomProc(CElCustomProc p) { customProc = p; }
    CElRenderProc RenderProc() const { return renderProc; }
    void SetRenderProc(CElRenderProc p) { renderProc = p; }
    CElStateProc StateProc() const { return stateProc; }
    void SetStateProc(CElStateProc p) { stateProc = p; }

    // The element this element's children float in while they are dragged
    // (CElDragRecord): in front of everything, not clipped by this one.
    CElement* Link() const { return link; }
    void SetLink(CElement* element) { link = element; }

    // The screen image of the tree's root (null off a canvas) and the root's
    // hold-screen flag: while it is set the tree is composed into the image
    // but not put on the window; clearing it puts what changed there.
    CImage* BlitImage() const;
    bool HoldScreen() const;
    void SetHoldScreen(unsigned char on);

    // Draws the element's own look (not its children) into the screen image
    // at its place; clip is in the image's coordinates. For the compositor.
    virtual void DrawSelf(CImage* screen, const CiRect& clip, const C2iVector& at);
    // Its own look goes over its children rather than under them.
    virtual bool DrawsOverChildren() const { return false; }
    // The template the element was set up from, while its environment lives.
    const CResElementTemplate* Template() const;

protected:
    CElement(unsigned long typeCode, const CiRect& rect, unsigned char visible, unsigned char active,
             unsigned char unclipped, const char* name, const char* className, const char* group);
    // The template's properties, applied to this kind of element.
    virtual long ApplyTemplate(const CResElementTemplate& t, CResourceEnv* env);
    // Makes the element a template describes, of the template's kind.
    static CElement* MakeForTemplate(const CResElementTemplate& t);
    // Its area changed or will: mark it (and redraw now).
    void Changed(unsigned char redraw);
    void SetValid(bool on) { valid = on; }
    // A new place in the parent; the area before and after is marked.
    void MoveTo_(const CiRect& rect);

private:
    friend class CElScreen;
    friend class CElSystem;
    friend class CHoCanvas;
    friend class COfCanvas;

    long BuildChildren_(const CResElementTemplate& t, CResourceEnv* env, bool all);
    void Detach_(CElement* child);
    void Resort_(CElement* child);
    void PlaceChildren_();
    CElScreen* Screen_() const;
    CiRect ClipToAncestors_(const CiRect& area) const;

    std::string name;
    std::string className;
    std::string group;
    CiRect location;
    C2iVector deltaUpper{0, 0};
    C2iVector deltaLower{0, 0};
    std::unique_ptr<CPositioner> positioner;
    CElement* parent = nullptr;
    std::unique_ptr<CDescendency> children;
    long priority = 0;
    unsigned long order = 0;  // order of addition, for equal priorities
    long linkValue = 0;
    CElLinkProc linkProc = nullptr;
    CResourceEnv* env = nullptr;  // the environment set up from
    std::string templatePath;     // and the template's path in it
    bool lazyPending = false;     // the template's children are still to be made
    unsigned char state0 = 0;
    unsigned char mark = 0;
    bool shown = true;
    bool active = true;
    bool unclipped = false;
    bool valid = false;
    unsigned long unwanted = kWantRelease;
    CElButtonProc buttonProc = nullptr;
    CElKeyProc keyProc = nullptr;
    CElHeartbeatProc heartbeatProc = nullptr;
    CElPointerProc pointerProc = nullptr;
    CElCustomProc customProc = nullptr;
    CElRenderProc renderProc = nullptr;
    CElStateProc stateProc = nullptr;
    CElement* link = nullptr;
    // Set on a root that a canvas composes.
    CElScreen* screen = nullptr;
};
