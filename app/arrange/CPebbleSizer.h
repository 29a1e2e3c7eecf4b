// The sort room's three size buttons ("pebbleBig", "pebbleMedium",
// "pebbleSmall"): the selected pebbles grow, go back to their base size, or
// shrink. The panel shows only while a pebble is selected; a button lights
// fully under the pointer and fades out in half a second after it leaves.
//
// A pebble's scale (its record's) is the factor between its size and its
// base size; the positioner's size fractions always hold the current size.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;
class CTxElement;

class CPebbleSizer : public CBaseObject {
public:
    static constexpr unsigned long kButtons = 3;
    static constexpr float kGrow = 1.25f;
    static constexpr float kShrink = 0.8f;
    // A relative step that would leave these pixel sizes changes nothing.
    static constexpr long kMaxWidth = 320, kMaxHeight = 240, kMinWidth = 8, kMinHeight = 6;
    // Opacity lost per second once the pointer left a button.
    static constexpr float kFadePerSecond = 2.0f;

    CPebbleSizer();
    CPebbleSizer(const CPebbleSizer&) = delete;
    CPebbleSizer& operator=(const CPebbleSizer&) = delete;
    ~CPebbleSizer() override { valid = 0; }

    bool IsValid() const { return valid != 0; }
    CElement* Panel() const { return panel; }
    CImElement* Button(unsigned long i) const { return i < kButtons ? buttons[i] : nullptr; }

    // Finds the buttons under the panel and installs the procedures: 9 for
    // no panel, the environment's or a lookup's error, 6 for a panel
    // without children, 14 for a button that is missing.
    long Setup(CElement* panel, unsigned char show);
    void Hide();

    static long OnButtonPress(CElement* button, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnButtonPointer(CElement* button, const C2iVector& point);
    static long OnPanelPointer(CElement* panel, const C2iVector& point);

    // The clock of the fades, in seconds.
    static double Now();

private:
    unsigned char valid = 0;
    CElement* panel = nullptr;
    CImElement* buttons[kButtons] = {};
    double fadeStart[kButtons] = {};
};

// Every selected pebble of the container scaled about their common centre:
// relative multiplies its scale by the factor (within the pixel limits),
// absolute sets it (factor 1 gives the base size back). Nothing selected:
// 0 with nothing changed; an element-layer error is returned.
long ScalePebbles(CTxElement* container, float factor, unsigned char relative);

// The sizer of the sort room, null when there is none; setting it installs
// the film strips' procedure that hides it.
CPebbleSizer* GetPebbleSizer();
void SetPebbleSizer(CPebbleSizer* sizer);
