/*
 * Keeps pebbles, image elements with a CPebbleInfo in user data slot 2, as children of a
 * container: it selects, counts, deletes, catches and saves them. A drop reaches OnDesktopDrop,
 * which passes it to CatchDropped and from there to CatchPebble, where each pebble changes parent
 * and gets a position and size relative to the new one. Flatten pushes the pebbles on a stack and
 * Expand pops them, so the two must mirror each other step by step. The container and the count of
 * selected pebbles kept on it are shared through file-wide functions.
 */
#include "arrange/CPebbleNet.h"

#include "arrange/PebbleCreation.h"
#include "document/CImLinkMgr.h"
#include "document/CPebbleInfo.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <elements/CElDragRecord.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CProgress.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>
#include <frame/OmbrixLittleEndian.h>
#include <links/CImLink.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

CTxElement* gSharedContainer = nullptr;

bool IsImageElement(CElement* element)
{
    // The null and validity tests come before the cast, so callers may pass whatever Descendent
    // returned.
    return element && element->IsValid() && dynamic_cast<CImElement*>(element) != nullptr;
}

// A value read back that would make the pebble vanish or poison its
// geometry is left out.
float Finite(float v, float otherwise) { return std::isfinite(v) ? v : otherwise; }

}  // namespace

CTxElement* SharedPebbleContainer() { return gSharedContainer; }
void SetSharedPebbleContainer(CTxElement* container)
{
    gSharedContainer = container;
    // Pebble geometry is kept in pixels of this container.
    CPebbleInfo::SetReferenceElement(container);
}

// The count lives in slot 3 of the container itself, so it changes with the container. Without one
// it reads 0 and a new value is dropped.
long SharedSelectedCount() { return gSharedContainer ? long(gSharedContainer->UserData(3)) : 0; }
void SetSharedSelectedCount(long n)
{
    if (gSharedContainer)
        gSharedContainer->SetUserData(3, n);
}

CPebbleInfo* GetPebbleInfo(const CElement* element)
{
    // The slot is taken at its word: the caller must know the element is a pebble, or use
    // ValidPebbleInfo.
    return element ? reinterpret_cast<CPebbleInfo*>(element->UserData(2)) : nullptr;
}

void SetPebbleInfo(CPebbleInfo* info, CElement* element)
{
    if (element)
        element->SetUserData(2, reinterpret_cast<intptr_t>(info));
}

CPebbleInfo* ValidPebbleInfo(CElement* element)
{
    // The kind is checked before slot 2 is read, because other elements may keep something else
    // there, as the cells of a film strip do.
    if (!IsImageElement(element))
        return nullptr;
    CPebbleInfo* info = GetPebbleInfo(element);
    return info && info->IsValid() ? info : nullptr;
}

void ScalePebblePositioner(CElement* element, float factor, const CiRect& parentRect)
{
    CPebbleInfo* info = element ? GetPebbleInfo(element) : nullptr;
    if (!info || !info->IsValid())
        return;
    const float w = float(parentRect.Width());
    const float h = float(parentRect.Height());
    // Truncated to whole pixels, then turned into a share of the parent: a width of 200 at scale
    // 0.5 and factor 1 is 100 pixels, or 0.125 of a parent 800 wide.
    const float pixelsW = std::trunc(float(int32_t(info->placementWords[0])) * info->scale * factor);
    const float pixelsH = std::trunc(factor * info->scale * float(int32_t(info->placementWords[1])));
    CPositioner p = PebblePositioner(element);
    // A parent without width or height gives 0 instead of a division by zero.
    p.SetSize(C2Vector(w != 0 ? pixelsW / w : 0.0f, h != 0 ? pixelsH / h : 0.0f));
    // The pixel part is cleared so that the share of the parent alone decides the size.
    p.SetPixels(C2Vector(0, 0));
    element->SetPositioner(p);
}

CPositioner PebblePositioner(const CElement* element)
{
    // This is a copy, or a default one when the element has none; changes to it count only after
    // SetPositioner. The element must not be null.
    CPositioner p = element->Positioner() ? *element->Positioner() : CPositioner();
    for (int i = 0; i < 4; ++i)
        p.SetFlag(i, 1);
    return p;
}

long DestroyPebbleElement(CElement* pebble)
{
    if (!pebble)
        return kUlvraNoError;
    CPebbleInfo* info = GetPebbleInfo(pebble);
    // Taken off the element before it is deleted, so nothing that runs while the element goes can
    // find the old pointer.
    SetPebbleInfo(nullptr, pebble);
    delete info;
    // A parent has to drop the child from its list, so the deletion goes through it; only a loose
    // pebble is deleted directly.
    if (CElement* parent = pebble->Parent())
        return parent->DestroyDescendent(pebble, 1, 0);
    delete pebble;
    return kUlvraNoError;
}

void ReplacePebble(CElement* element, unsigned char redraw)
{
    if (!element)
        return;
    const CiRect& at = element->Location();
    // The corner stays the same; setting it again follows a change of positioner or shadow. The
    // reference is to the element's own location, so its two values are copied before the call.
    element->SetLocation(C2iVector(at.left, at.top), redraw);
}

void SPebblePlacement::Write(unsigned char* bytes) const
{
    // The fields start at byte 32; clearing everything first leaves no stray memory in the bytes
    // that are not written.
    std::memset(bytes, 0, kSize);
    OmbrixPutLEFloat(bytes + 32, anchorX);
    OmbrixPutLEFloat(bytes + 36, anchorY);
    OmbrixPutLEFloat(bytes + 40, offsetX);
    OmbrixPutLEFloat(bytes + 44, offsetY);
    // The four sizes take bytes 48 to 63, four each, and the width follows at 64.
    for (int i = 0; i < 4; ++i)
        OmbrixPutLEFloat(bytes + 48 + 4 * i, size[i]);
    OmbrixPutLE32(bytes + 64, uint32_t(width));
    OmbrixPutLE32(bytes + 68, uint32_t(height));
    OmbrixPutLEFloat(bytes + 72, scale);
    OmbrixPutLE32(bytes + 76, kind);
}

SPebblePlacement SPebblePlacement::Read(const unsigned char* bytes)
{
    // Offsets and types must match Write exactly, or records already saved would be read wrongly.
    // The first 32 bytes are ignored.
    SPebblePlacement p;
    p.anchorX = OmbrixGetLEFloat(bytes + 32);
    p.anchorY = OmbrixGetLEFloat(bytes + 36);
    p.offsetX = OmbrixGetLEFloat(bytes + 40);
    p.offsetY = OmbrixGetLEFloat(bytes + 44);
    for (int i = 0; i < 4; ++i)
        p.size[i] = OmbrixGetLEFloat(bytes + 48 + 4 * i);
    // The signed value went out as its unsigned bits, so the cast back restores a negative one.
    p.width = int32_t(OmbrixGetLE32(bytes + 64));
    p.height = int32_t(OmbrixGetLE32(bytes + 68));
    p.scale = OmbrixGetLEFloat(bytes + 72);
    p.kind = OmbrixGetLE32(bytes + 76);
    return p;
}

CPebbleNet::CPebbleNet(CTxElement* container, float positionScale, float shadowScale)
    : container(container), positionScale(positionScale), shadowScale(shadowScale)
{
    valid = 1;
}

CPebbleNet::~CPebbleNet() { valid = 0; }

long CPebbleNet::SelectAll(long flag)
{
    if (!container)
        return kUlvraErrNotFound;
    const long n = container->DescendentCount();
    for (long i = 0; i < n; ++i) {
        CElement* child = container->Descendent(i);
        // Hidden children keep their state, and any flag other than 0 is stored as 1.
        if (child && child->Visible())
            child->SetState0(flag != 0 ? 1 : 0, 1);
    }
    SetSharedSelectedCount(flag == 1 ? n : 0);
    return kUlvraNoError;
}

long CPebbleNet::DeleteSelected()
{
    if (!container)
        return kUlvraErrNotFound;
    long i = 0;
    // The count is read again on each turn because it shrinks with each deletion.
    while (i < container->DescendentCount()) {
        CElement* child = container->Descendent(i);
        CPebbleInfo* info = IsImageElement(child) ? GetPebbleInfo(child) : nullptr;
        if (info && child->State0() != 0) {
            if (long err = DestroyPebbleElement(child))
                return err;
            // The index stays, as the next child has moved into this place: with A, B, C and B
            // selected, C is at 1 once B has gone.
            continue;
        }
        ++i;
    }
    SetSharedSelectedCount(0);
    container->Invalidated(1);
    return kUlvraNoError;
}

long CPebbleNet::DeleteAll()
{
    if (!container)
        return kUlvraErrNotFound;
    // The number of turns is fixed while the position moves only past what stays. With pebble,
    // text, pebble, the three turns look at places 0, 0 and 1, so each child is seen once.
    const long n = container->DescendentCount();
    long at = 0;
    for (long i = 0; i < n; ++i) {
        CElement* child = container->Descendent(at);
        CPebbleInfo* info = IsImageElement(child) ? GetPebbleInfo(child) : nullptr;
        if (!info) {
            // What is not a pebble stays; the walk goes past it.
            ++at;
            continue;
        }
        if (long err = DestroyPebbleElement(child))
            return err;
    }
    container->Invalidated(1);
    return kUlvraNoError;
}

long CPebbleNet::CountSelected(long& count)
{
    // Cleared before the container is tested, so the caller has a defined count on failure too.
    count = 0;
    if (!container)
        return kUlvraErrNotFound;
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CElement* child = container->Descendent(i);
        if (ValidPebbleInfo(child) && child->State0() != 0)
            ++count;
    }
    return kUlvraNoError;
}

long CPebbleNet::CatchPebble(CElement* pebble, CElement* source)
{
    // Nothing to catch is not an error; CatchDropped finds out from the parent whether the pebble
    // moved.
    if (!container || !source || !ValidPebbleInfo(pebble))
        return kUlvraNoError;
    // Where the source's origin lies in the container; added to a position in the source, it gives
    // the one in the container.
    const C2iVector delta = source->Translate(C2iVector(0, 0), container);
    // Where the pebble stood, in root coordinates. It must be worked out before the pebble is
    // detached, while it still has a root.
    const CiRect old = source->Translate(pebble->PhLocation(), pebble->Root());
    const CiRect was = pebble->Location();

    // Hidden for the whole move, so it is not drawn with its old size in the new parent.
    pebble->Hide(0);
    if (long err = source->DestroyDescendent(pebble, 0, 0))
        return err;
    if (CAppl* appl = CAppl::Appl())
        appl->PointerHeart(1);

    const long width = container->Location().Width();
    const long height = container->Location().Height();
    // The order is top, left, bottom, right, so this rectangle has no size: fitting it simply
    // holds the corner within the container.
    CiRect corner(was.top + delta.y, was.left + delta.x, was.top + delta.y, was.left + delta.x);
    FitRectInside(corner, CiRect(0, 0, height, width));

    CPositioner p = PebblePositioner(pebble);
    // The anchor is a share of the container: a corner at 530 in a width of 800 gives 0.6625, and
    // one at 900 is held at 800 and gives 1.
    p.SetAnchor(C2Vector(width ? float(corner.left) / float(width) : 0.0f,
                         height ? float(corner.top) / float(height) : 0.0f));
    pebble->SetPositioner(p);
    // The size was a share of the old parent and would be wrong in the new one, so it is worked
    // out again from the pixel size.
    ScalePebblePositioner(pebble, positionScale, container->Location());

    if (long err = container->AddDescendent(pebble, kCatchPriority, 0, nullptr, PebbleSysCreation())) {
        // Not lost: it goes back where it came from.
        source->AddDescendent(pebble, kCatchPriority, 0, nullptr, PebbleSysCreation());
        pebble->Show(0);
        return err;
    }
    pebble->SetHighestPriority(1);
    ScalePebbleShadow(shadowScale, pebble);
    pebble->Show(0);

    CElement* root = container->Root();
    const CiRect now = container->Translate(pebble->PhLocation(), root);
    // Overlapping places are redrawn in one go. Places far apart are redrawn singly, which spares
    // everything between them.
    if (CiRect::Intersection(old, now).NotEmpty()) {
        root->Invalidated(CiRect::Union(old, now), 1);
    } else {
        root->Invalidated(old, 1);
        root->Invalidated(now, 1);
    }
    return kUlvraNoError;
}

long CPebbleNet::CatchDropped(CElDragRecord* drag, CElement*)
{
    if (!drag)
        return kUlvraErrInvalidParameter;
    for (CElDragItem& item : drag->Items()) {
        CElement* element = item.element;
        // An item whose element has left the container noted in the drag is out of date and is
        // passed over, as is anything but an image.
        if (!IsImageElement(element) || !item.container || element->Parent() != item.container)
            continue;
        if (long err = CatchPebble(element, item.container))
            return err;
        // CatchPebble also returns no error when it did nothing, so the parent shows whether the
        // pebble was really taken.
        item.accepted = element->Parent() == container ? 1 : 0;
    }
    return kUlvraNoError;
}

long CPebbleNet::CountByLink(CImLink* link)
{
    long n = 0;
    // Without a container the loop does not start and the count is 0; a null link matches no
    // pebble.
    for (long i = 0; container && i < container->DescendentCount(); ++i) {
        CPebbleInfo* info = ValidPebbleInfo(container->Descendent(i));
        if (info && link && info->link == link)
            ++n;
    }
    return n;
}

long CPebbleNet::RemoveByLink(CImLink* link)
{
    if (!container)
        return kUlvraErrNotFound;
    long i = 0;
    // A null link removes nothing, not even pebbles that have no link of their own.
    while (link && i < container->DescendentCount()) {
        CElement* child = container->Descendent(i);
        CPebbleInfo* info = ValidPebbleInfo(child);
        if (info && info->link == link) {
            if (long err = DestroyPebbleElement(child))
                return err;
            continue;
        }
        ++i;
    }
    container->Invalidated(1);
    return kUlvraNoError;
}

long CPebbleNet::Flatten(CStack& stack)
{
    uint32_t written = 0;
    // Last child first, because a stack gives back in reverse: children 0, 1, 2 are pushed as 2,
    // 1, 0 and Expand meets 0 first.
    for (long i = container ? container->DescendentCount() - 1 : -1; i >= 0; --i) {
        CElement* child = container->Descendent(i);
        CPebbleInfo* info = ValidPebbleInfo(child);
        // Only what can be read back is written, and counted.
        if (!info || !info->link)
            continue;
        // For each pebble the info goes first, then the placement, then the link. Expand takes
        // them off the other way round, so a change to this order needs the same change there.
        if (long err = info->SaveToStack(stack))
            return err;
        const CPositioner p = PebblePositioner(child);
        // Sizes are saved without the scale, and Expand multiplies it in again: 0.25 at scale 0.5
        // is saved as 0.5. A scale of 0 counts as 1 to avoid dividing by it.
        const float scale = info->scale != 0.0f ? info->scale : 1.0f;
        SPebblePlacement placement;
        placement.anchorX = p.Anchor().x;
        placement.anchorY = p.Anchor().y;
        placement.offsetX = p.Offset().x;
        placement.offsetY = p.Offset().y;
        placement.size[0] = p.Size().x / scale;
        placement.size[1] = p.Size().y / scale;
        placement.size[2] = p.Pixels().x / scale;
        placement.size[3] = p.Pixels().y / scale;
        placement.width = int32_t(info->placementWords[0]);
        placement.height = int32_t(info->placementWords[1]);
        placement.scale = info->scale;
        placement.kind = info->kind;
        unsigned char bytes[SPebblePlacement::kSize];
        placement.Write(bytes);
        if (long err = stack.Push(bytes, sizeof bytes))
            return err;
        if (long err = CImLink2::ShowFlatten(info->link, stack))
            return err;
        ++written;
    }
    // Pushed last so that Expand reads it first. It is big-endian, unlike the little-endian fields
    // of the placement.
    unsigned char count[4];
    UlvraPutBE32_(count, written);
    return stack.Push(count, sizeof count);
}

long CPebbleNet::Expand(CStack& stack)
{
    uint32_t count = 0;
    // An empty stack means no pebbles, not an error.
    if (stack.Size() > 0) {
        unsigned char bytes[4];
        if (long err = stack.Pop(bytes, sizeof bytes))
            return err;
        count = UlvraGetBE32_(bytes);
    }
    // Checked before the loop, so a damaged count cannot drive it through a huge number of turns.
    if (count > kMaxSavedPebbles)
        return kUlvraErrInvalidFormat;
    if (!container)
        return count ? long(kUlvraErrNotFound) : long(kUlvraNoError);
    CProgress progress(count, "", 0);
    long failures = 0;
    for (uint32_t i = 0; i < count; ++i) {
        progress.Advance("", 1);
        // Held here until the link manager has taken it, so each early way out of this turn frees
        // it.
        std::unique_ptr<CImLink> link(new CImLink());
        if (!link->IsValid())
            return kUlvraErrOutOfMemory;
        CImLink2::ShowExpand(link.get(), stack);
        unsigned char bytes[SPebblePlacement::kSize];
        if (long err = stack.Pop(bytes, sizeof bytes))
            return err;
        const SPebblePlacement placement = SPebblePlacement::Read(bytes);

        CElement* pebble = nullptr;
        // One pebble that cannot be made does not stop the rest; it is counted for the message at
        // the end.
        if (RecreatePebble(pebble, container, link.get(), placement.kind, stack) || !pebble) {
            ++failures;
            continue;
        }
        CImLinkMgr* manager = GetImLinkMgr();
        const long added = manager ? manager->AddLink(link.get()) : long(kUlvraErrOutOfMemory);
        if (added) {
            // The pebble would point at a link that goes with it.
            DestroyPebbleElement(pebble);
            return added;
        }
        // The table owns it from here.
        static_cast<void>(link.release());

        CPebbleInfo* info = GetPebbleInfo(pebble);
        // A scale that is infinite, not a number, 0 or negative becomes 1, so the pebble keeps a
        // visible size.
        float scale = Finite(placement.scale, 1.0f);
        if (scale <= 0.0f)
            scale = 1.0f;
        CPositioner p = PebblePositioner(pebble);
        // The product is tested, not the factors: two finite values can still overflow to infinity
        // when multiplied.
        p.SetSize(C2Vector(Finite(placement.size[0] * scale, 0), Finite(placement.size[1] * scale, 0)));
        p.SetPixels(C2Vector(Finite(placement.size[2] * scale, 0), Finite(placement.size[3] * scale, 0)));
        pebble->SetPositioner(p);
        ReplacePebble(pebble, 1);
        if (info) {
            info->scale = scale;
            // The pixel size travels with the placement, so a pebble caught
            // later is sized as it was.
            info->placementWords[0] = uint32_t(placement.width);
            info->placementWords[1] = uint32_t(placement.height);
        }
    }
    if (failures > 0) {
        char text[3 * kAppStringSize];
        FailedPebblesText(text, sizeof text, failures);
        // The text is left empty when one of its strings is not there, and then nothing is shown.
        if (text[0])
            AskTablet(text, false);
    }
    return kUlvraNoError;
}

void CPebbleNet::FailedPebblesText(char* out, unsigned long room, long failures)
{
    if (!out || room == 0)
        return;
    // Emptied first, so each early return leaves a proper empty string.
    out[0] = 0;
    const char* first = AppString(127);
    if (!first)
        return;
    // Copied before AppString is called again, so the first part does not depend on its pointer
    // outliving that call.
    const std::string before = first;
    const char* second = AppString(128);
    if (!second)
        return;
    std::snprintf(out, room, "%s %ld %s", before.c_str(), failures, second);
}

long CPebbleNet::ScalePebbleShadow(float factor, CElement* element)
{
    CPebbleInfo* info = element ? GetPebbleInfo(element) : nullptr;
    auto* image = dynamic_cast<CImElement*>(element);
    if (!info || !info->IsValid() || !image)
        return kUlvraNoError;
    // Only the offset and blur are replaced below; the rest of an existing shadow is kept.
    CShadowData copy = image->ImShadowData()
                           ? *image->ImShadowData()
                           : CShadowData(C2iVector(0, 0), 0, 1.0f, CiRect(), 0, CShadowData::kComposite, 0);
    auto offset = [factor](uint32_t v) {
        // Adding 1024.5 before truncating rounds small negative values properly too: -7 at 0.25 is
        // -1.75, then 1022.75, cut to 1022, which gives -2. Adding only 0.5 would give -1. This
        // holds while the product stays above -1024.5.
        return int32_t(std::trunc(float(int32_t(v)) * factor + 1024.5f) - 1024.0f);
    };
    const float blur = std::trunc(float(int32_t(info->shadow[2])) * factor + 0.5f);
    // Worked out from the values in the info, not from the current shadow, so repeated calls do
    // not add up.
    copy.SetOffset(C2iVector(offset(info->shadow[0]), offset(info->shadow[1])));
    // A negative float must not be cast to an unsigned type, so it becomes 0.
    copy.SetBlurRadius(blur > 0 ? static_cast<unsigned long>(blur) : 0);
    if (long err = image->SetImShadowData(copy, 0))
        return err;
    if (long err = image->ResetImShadow(0))
        return err;
    if (long err = image->ResizeAroundIm(1, 0, 0, C2iVector(0, 0), C2iVector(0, 0)))
        return err == kUlvraErrNotFound ? long(kUlvraNoError) : err;
    // The positioner, not the picture, gives the pebble its size.
    ReplacePebble(element, 0);
    return kUlvraNoError;
}

void CPebbleNet::FitRectInside(CiRect& rect, const CiRect& bounds)
{
    // Moved first, to keep the size if possible: within 0 to 100, a rectangle from 90 to 120
    // becomes 70 to 100.
    if (rect.left < bounds.left)
        rect.Offset(bounds.left - rect.left, 0);
    if (rect.right > bounds.right)
        rect.Offset(bounds.right - rect.right, 0);
    if (rect.top < bounds.top)
        rect.Offset(0, bounds.top - rect.top);
    if (rect.bottom > bounds.bottom)
        rect.Offset(0, bounds.bottom - rect.bottom);
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
    // Only a rectangle larger than the bounds is still outside here. One from -10 to 140 was moved
    // to 0 to 150 and then to -50 to 100, and is now cut to 0 to 100.
    rect.left = clamp(rect.left, bounds.left, bounds.right);
    rect.right = clamp(rect.right, bounds.left, bounds.right);
    rect.top = clamp(rect.top, bounds.top, bounds.bottom);
    rect.bottom = clamp(rect.bottom, bounds.top, bounds.bottom);
}

// Both factors are 1, so pebbles caught here keep their own size and shadow.
CDesktop::CDesktop(CTxElement* container) : CPebbleNet(container, 1.0f, 1.0f) { ready = 1; }

CDesktop::~CDesktop() { ready = 0; }

long OnDesktopDrop(CDesktop* desktop, CElement* element, CElement** hit, const C2iVector& point,
                   CElDragRecord* drag)
{
    if (!desktop || !element || !drag || drag->Kind() != CElDragRecord::kPebbles)
        return kUlvraNoError;
    // The start of a drag only records the geometry of the pebbles; the catching waits for the
    // drop, and other phases do nothing.
    if (drag->Phase() == CElDragRecord::kPhaseStart) {
        for (CElDragItem& item : drag->Items()) {
            CPebbleInfo* info = ValidPebbleInfo(item.element);
            if (!info)
                break;
            info->CaptureGeometry();
        }
        return kUlvraNoError;
    }
    if (drag->Phase() != CElDragRecord::kPhaseDrop)
        return kUlvraNoError;
    const CiRect local = element->LocalLocation();
    // The point is compared in the element's own coordinates, with the right and bottom edges
    // outside.
    if (point.x < local.left || point.x >= local.right || point.y < local.top || point.y >= local.bottom)
        return kUlvraNoError;
    desktop->CatchDropped(drag, drag->SourceContainer());
    // The hit names the element whatever became of the single pebbles; which ones were taken is in
    // each item's accepted field.
    if (hit)
        *hit = element;
    return kUlvraNoError;
}
