/*
 * Converts a pebble's placement between the element's positioner, which holds its size as factors
 * of a reference element, and pixels, and moves the record to and from a stack as a fixed run of
 * bytes. Capturing multiplies the factors by the reference size and applying divides by it, so a
 * pixel size survives a change of reference. Saving reads the live positioner, and loading puts
 * that saved placement back on the element. The reference is one pointer shared by all records, so
 * set it before geometry is captured, applied, saved or loaded.
 */
#include "document/CPebbleInfo.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>

#include <bit>
#include <cstring>

namespace {

// Not owned: nothing here deletes it, so it has to be replaced or cleared before that element goes
// away.
CElement* gReference = nullptr;

// Slot n's bit; 0x08 is never used.
constexpr unsigned char kSlotBits[CPebbleInfo::kSlots] = {0x01, 0x02, 0x04, 0x10, 0x20};

void PutLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutFloat(unsigned char* p, float v) { PutLE32(p, std::bit_cast<uint32_t>(v)); }
float GetFloat(const unsigned char* p) { return std::bit_cast<float>(GetLE32(p)); }

void PutGeometry(unsigned char* p, const CPebbleInfo::SGeometry& g)
{
    PutFloat(p, g.anchorX);
    PutFloat(p + 4, g.anchorY);
    PutFloat(p + 8, g.width);
    PutFloat(p + 12, g.height);
}
CPebbleInfo::SGeometry GetGeometry(const unsigned char* p)
{
    return {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8), GetFloat(p + 12)};
}

// A factor from pixels; a reference without size gives 0 rather than a
// division by zero.
float Factor(float pixels, float reference) { return reference != 0.0f ? pixels / reference : 0.0f; }

}  // namespace

void CPebbleInfo::SetReferenceElement(CElement* reference) { gReference = reference; }

CPebbleInfo::CPebbleInfo() { valid = 1; }

void CPebbleInfo::SetMemorySlot(unsigned long n, float anchorX, float anchorY, float width, float height)
{
    if (n >= kSlots)
        return;
    slots[n] = {anchorX, anchorY, width, height};
    present[n] = 1;
}

// A cleared slot still returns its old values, since presence isn't looked at; ask SlotPresent
// first.
void CPebbleInfo::GetMemorySlot(unsigned long n, float& anchorX, float& anchorY, float& width, float& height) const
{
    const SGeometry g = n < kSlots ? slots[n] : SGeometry{};
    anchorX = g.anchorX;
    anchorY = g.anchorY;
    width = g.width;
    height = g.height;
}

void CPebbleInfo::SetGeometry(float anchorX, float anchorY, float width, float height)
{
    captured = {anchorX, anchorY, width, height};
}

// On false the outputs stay untouched; callers start them at 0, so a missing reference gives sizes
// of 0.
bool CPebbleInfo::ReferenceSize(float& width, float& height) const
{
    const CElement* reference = gReference ? gReference : (element ? element->Parent() : nullptr);
    if (!reference)
        return false;
    width = float(reference->Location().Width());
    height = float(reference->Location().Height());
    return true;
}

// Needs a non-null element, which both callers check.
void CPebbleInfo::Relocate() const
{
    const CiRect& at = element->Location();
    element->SetLocation(C2iVector(at.left, at.top), 1);
}

void CPebbleInfo::CaptureGeometry()
{
    if (!element)
        return;
    float w = 0, h = 0;
    ReferenceSize(w, h);
    const CPositioner p = element->Positioner() ? *element->Positioner() : CPositioner();
    captured = {p.Anchor().x, p.Anchor().y, w * p.Size().x, h * p.Size().y};
}

// The inverse of CaptureGeometry: 200 pixels captured on a reference 800 wide (factor 0.25) become
// factor 0.2 on one 1000 wide. Offset and pixels are zeroed so that they add nothing to the anchor
// and factors.
void CPebbleInfo::ApplyGeometry()
{
    if (!element)
        return;
    float w = 0, h = 0;
    ReferenceSize(w, h);
    CPositioner p = element->Positioner() ? *element->Positioner() : CPositioner();
    p.SetAnchor(C2Vector(captured.anchorX, captured.anchorY));
    p.SetSize(C2Vector(Factor(captured.width, w), Factor(captured.height, h)));
    p.SetOffset(C2Vector(0, 0));
    p.SetPixels(C2Vector(0, 0));
    element->SetPositioner(p);
    Relocate();
}

long CPebbleInfo::SaveToStack(CStack& stack) const
{
    unsigned char bytes[kSavedSize] = {};
    for (unsigned long n = 0; n < kSlots; ++n)
        PutGeometry(bytes + 16 * n, slots[n]);
    PutGeometry(bytes + 80, captured);
    // Kept in a local because saving is const and must not alter placed; without an element it
    // stays all zero.
    SGeometry now;
    if (element) {
        float w = 0, h = 0;
        ReferenceSize(w, h);
        const CPositioner p = element->Positioner() ? *element->Positioner() : CPositioner();
        now = {p.Anchor().x, p.Anchor().y, w * p.Size().x, h * p.Size().y};
    }
    PutGeometry(bytes + 96, now);
    uint32_t flags = 0;
    for (unsigned long n = 0; n < kSlots; ++n)
        if (present[n])
            flags |= kSlotBits[n];
    PutLE32(bytes + 112, flags);
    return stack.Push(bytes, sizeof bytes);
}

long CPebbleInfo::LoadFromStack(CStack& stack, uint32_t loadKind, bool discard)
{
    unsigned char bytes[kSavedSize];
    if (long err = stack.Pop(bytes, sizeof bytes))
        return err;
    if (discard)
        return kUlvraNoError;
    for (unsigned long n = 0; n < kSlots; ++n)
        slots[n] = GetGeometry(bytes + 16 * n);
    const uint32_t flags = GetLE32(bytes + 112);
    // Holds the masked bit, not 1: a set slot 3 reads back as 0x10, so test it against 0.
    for (unsigned long n = 0; n < kSlots; ++n)
        present[n] = static_cast<unsigned char>(flags & kSlotBits[n]);
    captured = GetGeometry(bytes + 80);
    placed = GetGeometry(bytes + 96);
    if (!element)
        return kUlvraNoError;
    float w = 0, h = 0;
    ReferenceSize(w, h);
    CPositioner p = element->Positioner() ? *element->Positioner() : CPositioner();
    p.SetAnchor(C2Vector(placed.anchorX, placed.anchorY));
    p.SetOffset(C2Vector(0, 0));
    // The test uses the argument, not the kind member. For a show file both size and pixels keep
    // the positioner's present values.
    if (loadKind != kShowFile) {
        p.SetSize(C2Vector(Factor(placed.width, w), Factor(placed.height, h)));
        p.SetPixels(C2Vector(0, 0));
    }
    element->SetPositioner(p);
    Relocate();
    return kUlvraNoError;
}
