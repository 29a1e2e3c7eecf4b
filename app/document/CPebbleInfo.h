// The record a pebble element carries as its user data 2: what the pebble
// shows, its image link, and where it has been placed, with five remembered
// placements (the sort room's memory dots).
//
// Geometry is kept in pixels: the positioner's anchor, and its width and
// height factors times the reference element's width and height (the
// pebble container). Saved as 176 bytes, every value little-endian:
//   0   memory slots 0..4, 16 bytes each (anchor x, anchor y, width, height)
//   80  captured geometry (the same four floats)
//   96  the positioner's anchor x and y at save time
//   104 reference width x width factor, reference height x height factor
//   112 slot flags: 0x01 slot 0, 0x02 slot 1, 0x04 slot 2, 0x10 slot 3,
//       0x20 slot 4
//   116 60 zero bytes
#pragma once

#include <foundation/CBaseObject.h>

#include <cstdint>

class CElement;
class CImElement;
class CImLink;
class CStack;

class CPebbleInfo : public CBaseObject {
public:
    static constexpr unsigned long kSavedSize = 176;
    static constexpr unsigned long kSlots = 5;
    enum EKind : uint32_t { kPicture = 1, kMovie = 2, kShowPage = 4, kShowFile = 5 };

    struct SGeometry {
        float anchorX = 0, anchorY = 0, width = 0, height = 0;
    };

    CPebbleInfo();
    CPebbleInfo(const CPebbleInfo&) = default;
    CPebbleInfo& operator=(const CPebbleInfo&) = default;
    ~CPebbleInfo() override { valid = 0; }

    bool IsValid() const { return valid == 1; }

    // n from 0 to 4; others are ignored (a read gives zeros).
    void SetMemorySlot(unsigned long n, float anchorX, float anchorY, float width, float height);
    void GetMemorySlot(unsigned long n, float& anchorX, float& anchorY, float& width, float& height) const;
    bool SlotPresent(unsigned long n) const { return n < kSlots && present[n] != 0; }
    // The slot's values stay; only its presence goes.
    void ClearMemorySlot(unsigned long n)
    {
        if (n < kSlots)
            present[n] = 0;
    }
    void SetGeometry(float anchorX, float anchorY, float width, float height);
    const SGeometry& Captured() const { return captured; }
    const SGeometry& Placed() const { return placed; }

    // From and to the element's positioner; nothing without an element.
    void CaptureGeometry();
    void ApplyGeometry();

    // Pushes the 176 bytes: the push's error.
    long SaveToStack(CStack& stack) const;
    // Pops 176 bytes (the pop's error leaves the record as it was); with
    // discard the bytes are only consumed. A show file's pebble (kind 5)
    // keeps its size factors.
    long LoadFromStack(CStack& stack, uint32_t kind, bool discard);

    // The pebble container whose size turns factors into pixels; without
    // one the element's parent serves.
    static void SetReferenceElement(CElement* reference);

    uint32_t kind = 0;
    CImLink* link = nullptr;
    CImElement* element = nullptr;
    uint32_t spare = 0;
    uint32_t shadow[3] = {0, 0, 0};
    uint32_t placementWords[2] = {0, 0};
    float scale = 1.0f;

private:
    bool ReferenceSize(float& width, float& height) const;
    void Relocate() const;

    unsigned char valid = 0;
    SGeometry slots[kSlots];
    SGeometry captured;
    SGeometry placed;
    unsigned char present[kSlots] = {};
};
