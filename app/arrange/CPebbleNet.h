// The pebbles of one container as a set. A pebble is an image element, a
// child of the container, that carries its CPebbleInfo in user data 2; its
// state byte 0 marks it selected. The rooms share one container ("pebbles|
// in pebbles"), whose user data 3 counts the selected pebbles; the desktop
// is the net over it, and its pebbles travel in the map room's saved state
// in the form Flatten writes:
//
//   per pebble, last child first: the 176-byte record, the 120-byte
//   placement, the link's show record; then the number of children as a
//   big-endian 32-bit word. The placement holds, little-endian: 32 zero
//   bytes, the positioner's anchor and offset (four floats), its four size
//   terms divided by the pebble's scale, the pixel width and height, the
//   scale, the kind, and 40 zero bytes.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CiRect.h>

#include <cstdint>

class CElDragRecord;
class CElement;
class CImElement;
class CImLink;
class CPebbleInfo;
class CPositioner;
class CStack;
class CTxElement;

inline constexpr const char* kSharedPebbleContainerPath = "pebbles|in pebbles";

// The container the rooms share; null until the room shell names it.
CTxElement* SharedPebbleContainer();
void SetSharedPebbleContainer(CTxElement* container);
// The number of selected pebbles kept in the shared container (0 without it).
long SharedSelectedCount();
void SetSharedSelectedCount(long n);

// User data 2, whatever it holds; null for no element.
CPebbleInfo* GetPebbleInfo(const CElement* element);
void SetPebbleInfo(CPebbleInfo* info, CElement* element);
// The record of a valid image element when it is there and valid, else null.
CPebbleInfo* ValidPebbleInfo(CElement* element);
// The pebble's size terms from its pixel size times its scale times the
// factor, as fractions of the parent's rectangle; anchor and offset stay.
void ScalePebblePositioner(CElement* element, float factor, const CiRect& parentRect);
// The pebble's positioner (a new one when it has none), setting its size
// and its place.
CPositioner PebblePositioner(const CElement* element);
// The record taken off and deleted, then the element destroyed (out of its
// parent when it has one).
long DestroyPebbleElement(CElement* pebble);
// The element placed again by its positioner at its own top-left.
void ReplacePebble(CElement* element, unsigned char redraw);

struct SPebblePlacement {
    static constexpr unsigned long kSize = 120;
    float anchorX = 0, anchorY = 0, offsetX = 0, offsetY = 0;
    float size[4] = {0, 0, 0, 0};  // divided by the scale
    int32_t width = 0, height = 0;
    float scale = 1.0f;
    uint32_t kind = 0;

    void Write(unsigned char* bytes) const;
    static SPebblePlacement Read(const unsigned char* bytes);
};

class CPebbleNet : public CBaseObject {
public:
    // Larger counts are refused as damage.
    static constexpr uint32_t kMaxSavedPebbles = 10000;
    // Priority of a caught pebble before it is brought to the front.
    static constexpr long kCatchPriority = 8192;

    CPebbleNet(CTxElement* container, float positionScale, float shadowScale);
    CPebbleNet(const CPebbleNet&) = delete;
    CPebbleNet& operator=(const CPebbleNet&) = delete;
    ~CPebbleNet() override;

    bool IsValid() const { return valid != 0; }
    CTxElement* Container() const { return container; }

    virtual long SelectAll(long flag);
    virtual long DeleteSelected();
    virtual long DeleteAll();
    virtual long CountSelected(long& count);
    virtual long CatchPebble(CElement* pebble, CElement* source);
    virtual long CatchDropped(CElDragRecord* drag, CElement* source);
    virtual long CountByLink(CImLink* link);
    virtual long RemoveByLink(CImLink* link);
    virtual long Flatten(CStack& stack);
    virtual long Expand(CStack& stack);

    // The record's unscaled shadow times the factor, rounded halves up.
    static long ScalePebbleShadow(float factor, CElement* element);
    // Moved by whole pixels to lie inside the bounds, keeping its size
    // when it fits; each edge then clamped into them.
    static void FitRectInside(CiRect& rect, const CiRect& bounds);

    // The one message after pebbles could not be made again, around their
    // number; empty when a text is missing.
    static void FailedPebblesText(char* out, unsigned long room, long failures);

protected:
    unsigned char valid = 0;
    CTxElement* container = nullptr;
    float positionScale = 1.0f;
    float shadowScale = 1.0f;
};

// The net over the shared container.
class CDesktop : public CPebbleNet {
public:
    explicit CDesktop(CTxElement* container);
    ~CDesktop() override;

    bool IsReady() const { return ready != 0; }

private:
    unsigned char ready = 0;
};

// The drop procedure for pebble drags over the desktop's element: the
// start captures the dragged pebbles' geometry, a drop inside the element
// catches them and names the element as hit. Always 0.
long OnDesktopDrop(CDesktop* desktop, CElement* element, CElement** hit, const C2iVector& point,
                   CElDragRecord* drag);
