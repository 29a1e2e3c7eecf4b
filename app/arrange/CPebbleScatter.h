// Where new pebbles land. Pebbles come in groups (one drop, one import):
// each group gets a spot of its own on the pebble container, picked as far
// from the spots taken before as 200 random tries allow, and the group's
// pebbles are scattered within 40 pixels of it. Spots are fractions of the
// container's width and height; the anchor placed is the pebble's top-left.
#pragma once

#include <foundation/CDynTable.h>
#include <foundation/CVector.h>

#include <cstdint>
#include <memory>

class CElement;
class CImLink;
class CRandSeed;

class CPebbleScatter {
public:
    static constexpr int kTries = 200;

    CPebbleScatter() = default;
    CPebbleScatter(const CPebbleScatter&) = delete;
    CPebbleScatter& operator=(const CPebbleScatter&) = delete;
    ~CPebbleScatter() { Free(); }

    CPebbleScatter* Init(CElement* container);
    void Free();
    bool IsValid() const { return valid != 0; }

    // A spot, recorded among the taken ones: 0, or 9 when the table cannot
    // grow (the spot is still given).
    long PickSpot(C2Vector& spot);
    // Where spots are picked: fractions of the container, top, left, bottom
    // and right ((0, 0, 1, 1) the whole container).
    void SetArea(float top, float left, float bottom, float right)
    {
        area[0] = top;
        area[1] = left;
        area[2] = bottom;
        area[3] = right;
    }
    unsigned long TakenCount() const { return spots ? spots->Count() : 0; }
    C2Vector Taken(unsigned long i) const { return (*spots)[i]; }

private:
    int32_t valid = 0;
    std::unique_ptr<CDynTable<C2Vector>> spots;
    CElement* container = nullptr;
    // top, left, bottom, right
    float area[4] = {0, 0, 1, 1};
};

// The in room's scatter; null while there is none.
CPebbleScatter* GetPebbleScatter();
void SetPebbleScatter(CPebbleScatter* scatter);

// Set before each group; the next placement picks a new spot and clears it.
void SetPebbleNewGroup(bool on);
bool PebbleNewGroup();
C2Vector CurrentPebbleSpot();

// Places a new pebble of the shared container by its group's spot. The
// link is not used. 0.
long ScatterPlacePebble(CImLink* link, CElement* element);

// A value in [0, 1) from the low 23 bits.
float ScatterUnit(uint32_t r);
// A value in (0, 1] when the top bit is set, else in [-1, 0).
float ScatterSigned(uint32_t r);
