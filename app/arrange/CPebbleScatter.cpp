/*
 * Picks landing places for new pebbles and sets them through each element's positioner. A raised
 * new-group flag makes the next placement choose a fresh spot, from the registered scatter when it
 * is valid and from two plain random numbers otherwise. The spot then stays in a file-wide
 * variable, so later placements gather around it. The numbers come from the program's shared seed,
 * so the count and order of draws shape the layout.
 */
#include "arrange/CPebbleScatter.h"

#include "arrange/CPebbleNet.h"
#include "playback/CRandSeed.h"

#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <foundation/UlvraErrors.h>

#include <cmath>

namespace {

CPebbleScatter* gScatter = nullptr;
bool gNewGroup = false;
C2Vector gSpot(0, 0);

uint32_t Draw() { return uint32_t(ProgramRandSeed().Next()); }

}  // namespace

float ScatterUnit(uint32_t r) { return CRandSeed::UnitFloat(int32_t(r)) - 1.0f; }

float ScatterSigned(uint32_t r)
{
    const float f = CRandSeed::UnitFloat(int32_t(r));
    return (r & 0x80000000u) ? 2.0f - f : f - 2.0f;
}

// Resets the area to the whole container, so SetArea has to come after it. Returns this even when
// the table failed; IsValid tells success.
CPebbleScatter* CPebbleScatter::Init(CElement* element)
{
    Free();
    container = element;
    area[0] = 0;
    area[1] = 0;
    area[2] = 1;
    area[3] = 1;
    auto table = std::make_unique<CDynTable<C2Vector>>(CDynParms(32, 32, 1.0f));
    if (table->IsValid()) {
        spots = std::move(table);
        valid = 1;
    }
    return this;
}

void CPebbleScatter::Free()
{
    container = nullptr;
    valid = 0;
    spots.reset();
}

long CPebbleScatter::PickSpot(C2Vector& spot)
{
    const float x0 = area[1], x1 = area[3], y0 = area[0], y1 = area[2];
    auto candidate = [&] {
        const uint32_t r1 = Draw();
        const uint32_t r2 = Draw();
        return C2Vector(x0 + ScatterUnit(r2) * (x1 - x0), y0 + ScatterUnit(r1) * (y1 - y0));
    };
    if (TakenCount() == 0) {
        spot = candidate();
    } else {
        float best = 0;
        for (int t = 0; t < kTries; ++t) {
            const C2Vector c = candidate();
            // Above any distance inside the unit square, which is at most about 1.41.
            float nearest = 10.0f;
            for (unsigned long i = 0; i < spots->Count(); ++i) {
                const C2Vector s = (*spots)[i];
                const float d = std::sqrt((c.x - s.x) * (c.x - s.x) + (c.y - s.y) * (c.y - s.y));
                if (d < nearest)
                    nearest = d;
            }
            if (nearest > best) {
                best = nearest;
                spot = c;
            }
        }
    }
    if (!spots || !spots->AddItems(&spot, 1))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

CPebbleScatter* GetPebbleScatter() { return gScatter; }
void SetPebbleScatter(CPebbleScatter* scatter) { gScatter = scatter; }

void SetPebbleNewGroup(bool on) { gNewGroup = on; }
bool PebbleNewGroup() { return gNewGroup; }
C2Vector CurrentPebbleSpot() { return gSpot; }

long ScatterPlacePebble(CImLink*, CElement* element)
{
    if (!element)
        return kUlvraNoError;
    CElement* container = SharedPebbleContainer();
    if (!container)
        container = element->Parent();
    const CiRect local = container ? container->LocalLocation() : CiRect();
    // 100 pixels as a fraction of the width; the 0.4 below brings it to 40. For a width of 800:
    // 0.125 * 0.4 = 0.05.
    const float jitterX = local.Width() ? 100.0f / float(local.Width()) : 0.0f;
    const float jitterY = local.Height() ? 100.0f / float(local.Height()) : 0.0f;
    if (gNewGroup) {
        if (gScatter && gScatter->IsValid()) {
            C2Vector spot(0, 0);
            gScatter->PickSpot(spot);
            gSpot = spot;
        } else {
            const uint32_t r1 = Draw();
            const uint32_t r2 = Draw();
            gSpot = C2Vector(ScatterSigned(r1), ScatterSigned(r2));
        }
    }
    const uint32_t r3 = Draw();
    const uint32_t r4 = Draw();
    const float x = gSpot.x + ScatterSigned(r3) * jitterX * 0.4f;
    const float y = gSpot.y + ScatterSigned(r4) * jitterY * 0.4f;
    CPositioner p = PebblePositioner(element);
    p.SetAnchor(C2Vector(x, y));
    p.SetOffset(C2Vector(0, 0));
    element->SetPositioner(p);
    element->SetLocation(element->Location(), 0);
    // Cleared only after a placement, so a call without an element leaves the group still waiting
    // for its spot.
    gNewGroup = false;
    return kUlvraNoError;
}
