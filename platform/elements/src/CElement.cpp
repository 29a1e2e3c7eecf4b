/*
 * Builds and keeps a tree of elements in which a parent owns its children, holds them by priority
 * from back to front and gives them coordinates relative to itself. Trees come from AddDescendent
 * or from resource templates, whose lazy parts wait for ConstructDescendents. Changes in place,
 * state or visibility mark areas on the CElScreen that the root carries, and the redraw argument
 * decides whether that screen is flushed at once. Birth and death are reported to CElSystem, whose
 * event loops depend on that to recognise dead pointers.
 */
#include "elements/CElement.h"

#include "elements/CCoElement.h"
#include "elements/CElScreen.h"
#include "elements/CElSystem.h"
#include "elements/CImElement.h"
#include "elements/CPositioner.h"
#include "elements/CResourceEnv.h"
#include "elements/CRoomElement.h"
#include "elements/CTxElement.h"

#include <foundation/CCanvas.h>
#include <foundation/UlvraErrors.h>

#include <cstring>
#include <deque>
#include <new>
#include <string_view>

namespace {
// Source of the order numbers: it grows with each element added and each priority set on an
// element that has a parent.
unsigned long gOrder = 0;
}  // namespace

CElement::CElement(const CiRect& rect, unsigned char visible, unsigned char active, unsigned char unclipped,
                   const char* name, const char* className, const char* group)
    : CElement(kTypeCode, rect, visible, active, unclipped, name, className, group)
{
}

CElement::CElement(unsigned long typeCode, const CiRect& rect, unsigned char visible, unsigned char active,
                   unsigned char unclipped, const char* name, const char* className, const char* group)
    : CExObject(typeCode), name(name ? name : ""), className(className ? className : ""), group(group ? group : ""),
      location(rect), shown(visible != 0), active(active != 0), unclipped(unclipped != 0)
{
    CElSystem::Get().Born(this);
    valid = true;
}

CElement::~CElement()
{
    valid = false;
    // With destroy 0, since deletion is already under way. If DestroyDescendent started the
    // deletion, Detach_ has cleared parent and this step is skipped.
    if (parent)
        parent->DestroyDescendent(this, 0, 0);
    if (children) {
        // Children go first, each taken out before it is deleted.
        while (children && children->Count()) {
            // Detach_ frees the table with the last child, which is why the loop tests children
            // each time. It also clears the child's parent, so the child's destructor does not
            // call back into this element.
            CElement* child = (*children)[children->Count() - 1];
            Detach_(child);
            delete child;
        }
    }
    CElSystem::Get().Died(this);
}

// ---------------------------------------------------------------- resources

long CElement::CreateFromRes(CElement*& out, CResourceEnv* env, const char* path)
{
    // On any error out stays null and the half-built element is deleted. On success the caller
    // owns the element.
    out = nullptr;
    auto* element = new CElement(CiRect(), 1, 1, 0);
    if (!element)
        return kUlvraErrOutOfMemory;
    if (long err = element->SetupFromRes(env, path)) {
        delete element;
        return err;
    }
    out = element;
    return kUlvraNoError;
}

long CElement::SetupFromRes(CResourceEnv* resources, const char* path)
{
    // Stays false on every early return, so an element whose setup failed can be told by its flag.
    valid = false;
    if (!resources)
        resources = CResourceEnv::ApplicationEnv();
    if (!resources || !resources->IsValid())
        return kUlvraErrFailedCreation;
    if (!path || !*path)
        return kUlvraErrInvalidParameter;
    const CResElementTemplate* t = resources->Resources().FindTemplate(path);
    if (!t)
        return kUlvraErrNotFound;
    // Kept so that Template() can find the template again when lazy children are built or
    // destroyed ones are restored.
    env = resources;
    templatePath = path;
    try {
        if (long err = ApplyTemplate(*t, resources))
            return err;
        // A lazy template leaves its children unbuilt and just notes that there are some.
        if (t->lazy) {
            lazyPending = !t->children.empty();
        } else if (long err = BuildChildren_(*t, resources, false)) {
            return err;
        }
    } catch (const std::bad_alloc&) {
        return kUlvraErrOutOfMemory;
    }
    valid = true;
    return kUlvraNoError;
}

const CResElementTemplate* CElement::Template() const
{
    if (!env || templatePath.empty())
        return nullptr;
    return env->Resources().FindTemplate(templatePath);
}

long CElement::ApplyTemplate(const CResElementTemplate& t, CResourceEnv*)
{
    // A name given at construction wins over the template's, while class and group are always
    // taken from the template.
    if (name.empty())
        name = t.name;
    className = t.className;
    group = t.group;
    // CiRect takes top, left, bottom, right, in that order.
    location = CiRect(t.rect.top, t.rect.left, t.rect.bottom, t.rect.right);
    for (long slot = 0; slot < kUserSlots; ++slot)
        SetUserData(slot, intptr_t(t.userData[slot]));
    priority = long(t.priority);
    // Set directly and not through SetState0 or Show, so loading runs no state procedure and makes
    // no modal entry.
    state0 = t.state;
    shown = !t.hidden;
    if (t.hasPositioner)
        positioner = std::make_unique<CPositioner>(t.positioner);
    return kUlvraNoError;
}

CElement* CElement::MakeForTemplate(const CResElementTemplate& t)
{
    switch (t.kind) {
    case EResElementKind::kImage: return new CImElement();
    case EResElementKind::kText: return new CTxElement();
    case EResElementKind::kColour: return new CCoElement();
    case EResElementKind::kRoom: return new CRoomElement();
    // Both kinds become a plain CElement, as does any value not listed.
    case EResElementKind::kElement:
    case EResElementKind::kCanvas: break;
    }
    return new CElement();
}

long CElement::BuildChildren_(const CResElementTemplate& t, CResourceEnv* resources, bool all)
{
    // Cleared before the work starts, so a second ConstructDescendents does not build the same
    // children again. This also holds after an error, when the children added so far stay.
    lazyPending = false;
    for (const CResElementTemplate& c : t.children) {
        CElement* child = MakeForTemplate(c);
        if (!child)
            return kUlvraErrOutOfMemory;
        child->valid = false;
        child->env = resources;
        // Extends the parent's path by one part: "room|desk" and a child "lamp" give
        // "room|desk|lamp".
        child->templatePath = templatePath + "|" + c.name;
        long err = child->ApplyTemplate(c, resources);
        if (!err) {
            // A lazy child is only marked as pending, unless all is set, in which case the whole
            // subtree is built now.
            if (c.lazy && !all)
                child->lazyPending = !c.children.empty();
            else
                err = child->BuildChildren_(c, resources, all);
        }
        if (!err)
            err = AddDescendent(child, child->priority);
        // Here the child was not taken into the table, so deleting it leaves this element's other
        // children as they are.
        if (err) {
            delete child;
            return err;
        }
        child->valid = true;
    }
    return kUlvraNoError;
}

// The nearest environment counts, starting with the element itself and going up through its
// parents.
long CElement::LastSetupResEnv(CResourceEnv*& out) const
{
    out = nullptr;
    for (const CElement* e = this; e; e = e->parent)
        if (e->env) {
            out = e->env;
            return kUlvraNoError;
        }
    return kUlvraErrNotFound;
}

// The first direct child with an environment decides; only if there is none does the search turn
// to this element and its parents.
CResourceEnv* CElement::DescendencyRes() const
{
    for (long i = 0; i < DescendentCount(); ++i)
        if (CResourceEnv* e = Descendent(i)->env)
            return e;
    CResourceEnv* own = nullptr;
    LastSetupResEnv(own);
    return own;
}

// ---------------------------------------------------------------- children

CElement* CElement::Descendent(long index) const
{
    if (!children || index < 0 || index >= long(children->Count()))
        return nullptr;
    return (*children)[static_cast<unsigned long>(index)];
}

long CElement::ConstructDescendents(unsigned char all, unsigned char redraw)
{
    long err = kUlvraNoError;
    if (lazyPending) {
        const CResElementTemplate* t = Template();
        if (!t)
            return kUlvraErrNotFound;
        try {
            err = BuildChildren_(*t, env, all != 0);
        } catch (const std::bad_alloc&) {
            err = kUlvraErrOutOfMemory;
        }
    } else if (all) {
        // Children that exist already may have pending ones below them, so the call goes down the
        // tree and stops at the first error. Redraw is 0 because the Changed below serves them
        // all.
        for (long i = 0; i < DescendentCount() && !err; ++i)
            err = Descendent(i)->ConstructDescendents(1, 0);
    }
    Changed(redraw);
    return err;
}

long CElement::DestroyDescendents(unsigned char redraw)
{
    Changed(0);
    // Taking the last child each time spares the table from moving the remaining entries.
    while (DescendentCount())
        DestroyDescendent(Descendent(DescendentCount() - 1), 1, 0);
    const CResElementTemplate* t = Template();
    // Puts an element made from a template back into the pending state, so ConstructDescendents
    // can build the children again. Without a template it just stays empty.
    lazyPending = t && !t->children.empty();
    Changed(redraw);
    return kUlvraNoError;
}

long CElement::AddDescendent(CElement* child, long childPriority, long value, CElLinkProc procedure,
                             const CExSysCreation& creation)
{
    // Adding an element to itself or below its own descendent would close a ring, and the walks up
    // to the root would never end.
    if (!child || child == this || IsDescendentOf(child))
        return kUlvraErrInvalidParameter;
    // An element has one owner at most; it must leave its parent before it can join another.
    if (child->parent)
        return kUlvraErrUnexpectedStatus;
    if (!children) {
        CDynParms parms = creation.Parms();
        if (parms.ExpandF() == 0)
            parms.SetExpandF(16);
        // An empty block is not a valid one: start with one step of room.
        if (parms.Prealloc() == 0)
            parms.SetPrealloc(parms.ExpandF());
        // Held locally until it proves valid, so a failed allocation leaves children null, which
        // means no children.
        auto table = std::make_unique<CDescendency>(parms);
        if (!table->IsValid())
            return kUlvraErrOutOfMemory;
        children = std::move(table);
    }
    // After every sibling of the same or a lower priority.
    unsigned long at = children->Count();
    // With priorities 0, 5, 5, 9 and a new 5, the position goes from 4 to 3, between the second 5
    // and the 9.
    while (at > 0 && (*children)[at - 1]->priority > childPriority)
        --at;
    CElement* item = child;
    // The child's fields are touched only after this succeeds, so on failure it is unchanged and
    // still belongs to the caller.
    if (!children->InsertItems(at, &item, 1))
        return kUlvraErrOutOfMemory;
    child->parent = this;
    child->priority = childPriority;
    child->order = ++gOrder;
    child->linkValue = value;
    child->linkProc = procedure;
    // The positioner works from the parent's rectangle, so it can first be applied here.
    if (child->positioner)
        child->location = child->positioner->Place(child->location, LocalLocation());
    child->Changed(0);
    return kUlvraNoError;
}

void CElement::Detach_(CElement* child)
{
    for (unsigned long i = 0; children && i < children->Count(); ++i)
        if ((*children)[i] == child) {
            children->RemoveItems(i, 1);
            break;
        }
    if (children && children->Count() == 0)
        children.reset();
    child->parent = nullptr;
    // A room must drop what it remembers of the child. When ~CElement of a room calls this, the
    // derived part is already gone, the cast gives null and Forget is not called.
    if (auto* room = dynamic_cast<CRoomElement*>(this))
        room->Forget(child);
}

long CElement::DestroyDescendent(CElement* child, unsigned char destroy, unsigned char redraw)
{
    if (!child || child->parent != this)
        return kUlvraErrUnexpectedType;
    // Marked while the child is still linked, because the way to the screen and to the clipping
    // ancestors leads through its parent.
    child->Changed(0);
    CElScreen* screenBefore = Screen_();
    Detach_(child);
    // Runs after the child has left the table but before any deletion, so the procedure can still
    // read the child. With destroy 0 the child then belongs to the caller.
    if (child->linkProc)
        child->linkProc(this, child, child->linkValue);
    child->linkProc = nullptr;
    if (destroy)
        delete child;
    // Uses the screen fetched earlier, as the child may no longer exist.
    if (redraw && screenBefore)
        screenBefore->Flush();
    return kUlvraNoError;
}

CElement* CElement::Root() const
{
    const CElement* e = this;
    while (e->parent)
        e = e->parent;
    return const_cast<CElement*>(e);
}

bool CElement::IsDescendentOf(const CElement* ancestor) const
{
    for (const CElement* e = parent; e; e = e->parent)
        if (e == ancestor)
            return true;
    return false;
}

// Takes the child out and inserts it by the same rule as AddDescendent, behind all siblings of the
// same or a lower priority in the list, so in front of them on screen.
void CElement::Resort_(CElement* child)
{
    if (!children)
        return;
    for (unsigned long i = 0; i < children->Count(); ++i)
        if ((*children)[i] == child) {
            children->RemoveItems(i, 1);
            break;
        }
    unsigned long at = children->Count();
    while (at > 0 && (*children)[at - 1]->priority > child->priority)
        --at;
    CElement* item = child;
    children->InsertItems(at, &item, 1);
}

long CElement::SetPriority(long value, unsigned char redraw)
{
    priority = value;
    if (parent) {
        // Setting the same value again is not idle: the element moves to the front of its equals.
        order = ++gOrder;
        parent->Resort_(this);
    }
    Changed(redraw);
    return kUlvraNoError;
}

long CElement::SetHighestPriority(unsigned char redraw)
{
    if (!parent)
        return kUlvraNoError;
    long highest = priority;
    bool front = true;
    for (long i = 0; i < parent->DescendentCount(); ++i) {
        CElement* sibling = parent->Descendent(i);
        if (sibling == this)
            continue;
        // An equal priority counts as being in front, whatever the actual order. With own priority
        // 3 and siblings at 3 and 7, highest becomes 7 and the element gets 8.
        if (sibling->priority >= highest) {
            highest = sibling->priority;
            front = false;
        }
    }
    if (front)
        return kUlvraNoError;
    // The largest value cannot be raised without overflow. Keeping it is enough, since Resort_
    // puts the element after its equals.
    return SetPriority(highest == 0x7FFFFFFF ? highest : highest + 1, redraw);
}

// ---------------------------------------------------------------- lookup

CElement* CElement::FindChild(const char* childName) const
{
    for (long i = 0; childName && i < DescendentCount(); ++i)
        if (std::strcmp(Descendent(i)->Name(), childName) == 0)
            return Descendent(i);
    return nullptr;
}

// Each part is searched at any depth below the previous match, so "room|lamp" finds a lamp several
// levels down. A path that leads nowhere returns kUlvraNoError with out null; callers must test
// out.
long CElement::FindByPathName(const char* path, CElement*& out) const
{
    out = nullptr;
    if (!path || !*path)
        return kUlvraErrInvalidParameter;
    std::string_view rest(path);
    const CElement* at = this;
    while (true) {
        size_t bar = rest.find('|');
        std::string_view part = rest.substr(0, bar);
        // Breadth first below the element found so far.
        const CElement* found = nullptr;
        std::deque<const CElement*> queue;
        for (long i = 0; i < at->DescendentCount(); ++i)
            queue.push_back(at->Descendent(i));
        while (!queue.empty() && !found) {
            const CElement* e = queue.front();
            queue.pop_front();
            if (std::string_view(e->name) == part) {
                found = e;
                break;
            }
            for (long i = 0; i < e->DescendentCount(); ++i)
                queue.push_back(e->Descendent(i));
        }
        // Only the first match of each part is followed: if the next part is missing below it,
        // other elements of the same name are not tried.
        if (!found)
            return kUlvraNoError;
        if (bar == std::string_view::npos) {
            out = const_cast<CElement*>(found);
            return kUlvraNoError;
        }
        at = found;
        rest.remove_prefix(bar + 1);
    }
}

CElement* CElement::FindByPathName(const char* path) const
{
    CElement* out = nullptr;
    FindByPathName(path, out);
    return out;
}

// ---------------------------------------------------------------- state

long CElement::SetState0(unsigned char value, unsigned char redraw)
{
    unsigned char old = state0;
    state0 = value;
    if (old != value)
        Changed(redraw);
    // The procedure gets the old value and can read the new one from the element. It is called
    // last because it may delete this element.
    if (old != value && stateProc)
        return stateProc(this, old);
    return kUlvraNoError;
}

// Asks the ancestors too: an element that is shown inside a hidden parent is not visible.
bool CElement::Visible() const
{
    for (const CElement* e = this; e; e = e->parent)
        if (!e->shown)
            return false;
    return true;
}

long CElement::Show(unsigned char redraw)
{
    if (!shown) {
        shown = true;
        // Reported only on the change from hidden to shown, so repeated calls add no further modal
        // entries.
        CElSystem::Get().NoteShown(this);
        Changed(redraw);
    } else if (redraw) {
        Changed(redraw);
    }
    return kUlvraNoError;
}

long CElement::Hide(unsigned char redraw)
{
    if (shown) {
        // VisibleArea does not depend on this flag, so the area can still be marked after it is
        // cleared.
        shown = false;
        Changed(redraw);
    }
    return kUlvraNoError;
}

// Stored inverted: a bit set in unwanted refuses that kind of call, so switching a kind on clears
// its bit.
void CElement::SetWanted(unsigned long kind, unsigned char on)
{
    if (on)
        unwanted &= ~kind;
    else
        unwanted |= kind;
}

// ---------------------------------------------------------------- redraw

CElScreen* CElement::Screen_() const { return Root()->screen; }

void CElement::Changed(unsigned char redraw)
{
    CElScreen* s = Screen_();
    if (!s)
        return;
    s->Mark(VisibleArea());
    if (redraw)
        s->Flush();
}

long CElement::Invalidated(unsigned char redraw)
{
    Changed(redraw);
    return kUlvraNoError;
}

long CElement::Invalidated(const CiRect& local, unsigned char redraw)
{
    CElScreen* s = Screen_();
    if (!s)
        return kUlvraNoError;
    CiRect area = LocalToRoot(local);
    // An unclipped element may draw outside its own rectangle, so its area is not cut by it here;
    // the ancestors still cut below.
    if (!unclipped)
        area = CiRect::Intersection(area, LocalToRoot(LocalLocation()));
    s->Mark(ClipToAncestors_(area));
    if (redraw)
        s->Flush();
    return kUlvraNoError;
}

// Going through the parent means the area is cut by the parent and not by this element's own
// rectangle. A root takes the rectangle as local.
long CElement::InvalidatedPr(const CiRect& inParent, unsigned char redraw)
{
    if (parent)
        return parent->Invalidated(inParent, redraw);
    return Invalidated(inParent, redraw);
}

// ---------------------------------------------------------------- geometry

CiRect CElement::PhLocation() const
{
    // The deltas shift the corners separately: top 10 and bottom 50 with an upper y of -2 and a
    // lower y of 3 give 8 and 53.
    return CiRect(location.top + deltaUpper.y, location.left + deltaUpper.x, location.bottom + deltaLower.y,
                  location.right + deltaLower.x);
}

long CElement::SetPhysicalDelta(const C2iVector& upper, const C2iVector& lower)
{
    // Both the area drawn so far and the new one must be composed again.
    Changed(0);
    deltaUpper = upper;
    deltaLower = lower;
    Changed(0);
    return kUlvraNoError;
}

void CElement::MoveTo_(const CiRect& rect)
{
    // Children have coordinates relative to this element, so a pure move carries them along. A new
    // size requires positioned children to be placed again, and this must be compared before
    // location is overwritten.
    bool resized = rect.Width() != location.Width() || rect.Height() != location.Height();
    Changed(0);
    location = rect;
    Changed(0);
    if (resized)
        PlaceChildren_();
}

void CElement::PlaceChildren_()
{
    for (long i = 0; i < DescendentCount(); ++i) {
        CElement* child = Descendent(i);
        if (child->positioner)
            child->MoveTo_(child->positioner->Place(child->location, LocalLocation()));
    }
}

long CElement::SetLocation(const CiRect& rect, unsigned char redraw)
{
    CiRect r = rect;
    // The positioner has the last word, so the final rectangle may differ from the one passed in.
    if (positioner && parent)
        r = positioner->Place(rect, parent->LocalLocation());
    MoveTo_(r);
    if (redraw)
        if (CElScreen* s = Screen_())
            s->Flush();
    return kUlvraNoError;
}

long CElement::SetLocation(const C2iVector& topLeft, unsigned char redraw)
{
    CiRect r = location;
    r.Offset(topLeft.x - r.left, topLeft.y - r.top);
    return SetLocation(r, redraw);
}

// Does not move the element by itself; the positioner takes effect at the next SetLocation, when
// the parent is resized or when the element is added to a parent.
void CElement::SetPositioner(const CPositioner& value) { positioner = std::make_unique<CPositioner>(value); }
void CElement::RemovePositioner() { positioner.reset(); }

C2iVector CElement::LocalToParent(const C2iVector& p) const
{
    return C2iVector(p.x + location.left, p.y + location.top);
}

CiRect CElement::LocalToParent(const CiRect& r) const
{
    CiRect out = r;
    return out.Offset(location.left, location.top);
}

C2iVector CElement::LocalToRoot(const C2iVector& p) const
{
    C2iVector q = p;
    // Stops before the root, whose own location is not added: root coordinates start at the root's
    // top left corner.
    for (const CElement* e = this; e->parent; e = e->parent)
        q = e->LocalToParent(q);
    return q;
}

CiRect CElement::LocalToRoot(const CiRect& r) const
{
    C2iVector d = LocalToRoot(C2iVector(0, 0));
    CiRect out = r;
    return out.Offset(d);
}

CiRect CElement::VisibleArea() const
{
    // A root has no parent to convert through, so its rectangle is shifted to start from its own
    // origin.
    if (!parent)
        return PhLocation().Offset(-location.left, -location.top);
    return ClipToAncestors_(parent->LocalToRoot(PhLocation()));
}

CiRect CElement::ClipToAncestors_(const CiRect& area) const
{
    CiRect out = area;
    // Only the ancestors' unclipped flags matter here; this element's own flag is not consulted.
    for (const CElement* e = parent; e; e = e->parent)
        if (!e->unclipped)
            out = CiRect::Intersection(out, e->LocalToRoot(e->LocalLocation()));
    return out;
}

C2iVector CElement::LocalToUlvraDesktop(const C2iVector& p) const
{
    C2iVector q = LocalToRoot(p);
    const CElement* root = Root();
    if (root->screen && root->screen->Canvas())
        return root->screen->Canvas()->LocalToUlvraDesktop(q);
    // Without a canvas the root's location is taken as its position on the desktop.
    return C2iVector(q.x + root->location.left, q.y + root->location.top);
}

CiRect CElement::LocalToUlvraDesktop(const CiRect& r) const
{
    C2iVector tl = LocalToUlvraDesktop(r.TopLeft());
    return CiRect(tl.y, tl.x, tl.y + r.Height(), tl.x + r.Width());
}

C2iVector CElement::UlvraDesktopToLocal(const C2iVector& p) const
{
    // Both systems differ only by an offset, so converting the origin is enough: with it at (300,
    // 200), desktop point (310, 225) becomes (10, 25).
    C2iVector zero = LocalToUlvraDesktop(C2iVector(0, 0));
    return C2iVector(p.x - zero.x, p.y - zero.y);
}

CiRect CElement::UlvraDesktopToLocal(const CiRect& r) const
{
    C2iVector tl = UlvraDesktopToLocal(r.TopLeft());
    return CiRect(tl.y, tl.x, tl.y + r.Height(), tl.x + r.Width());
}

C2iVector CElement::Translate(const C2iVector& p, const CElement* to) const
{
    if (!to)
        return LocalToUlvraDesktop(p);
    // Within one tree the root serves as the common system, so neither a screen nor a canvas is
    // needed. Elements of different trees meet on the desktop.
    if (to->Root() == Root()) {
        C2iVector a = LocalToRoot(p), b = to->LocalToRoot(C2iVector(0, 0));
        return C2iVector(a.x - b.x, a.y - b.y);
    }
    return to->UlvraDesktopToLocal(LocalToUlvraDesktop(p));
}

CiRect CElement::Translate(const CiRect& r, const CElement* to) const
{
    C2iVector tl = Translate(r.TopLeft(), to);
    return CiRect(tl.y, tl.x, tl.y + r.Height(), tl.x + r.Width());
}

C2iVector CElement::Translate(const C2iVector& p, CCanvas* to) const
{
    C2iVector d = LocalToUlvraDesktop(p);
    return to ? to->UlvraDesktopToLocal(d) : d;
}

// ---------------------------------------------------------------- screen

CImage* CElement::BlitImage() const
{
    CElScreen* s = Screen_();
    return s ? s->Image() : nullptr;
}

bool CElement::HoldScreen() const
{
    CElScreen* s = Screen_();
    return s && s->Held();
}

void CElement::SetHoldScreen(unsigned char on)
{
    if (CElScreen* s = Screen_())
        s->SetHeld(on != 0);
}

// A plain element has no picture of its own.
void CElement::DrawSelf(CImage*, const CiRect&, const C2iVector&) {}
