// The action strip of the in room and the out room: six large buttons with
// long ("verbose") labels in the strip "bigButtons", the same six small
// with short labels in "smallButtons", and the ZUB button. A large button
// lights up (full opacity, with its label) while the pointer rests on it or
// on its small button and fades out in half a second once the pointer has
// left; one button at a time is lit. The ZUB button hides the large
// buttons and opens the room's ZUB panel: in the in room the quick
// show-setup panel this object owns, in the out room the print preview.
//
// The rooms install the six large buttons' actions themselves; every large
// button, short label and verbose label carries this object in user data 0
// and its index (0..5) in user data 1, the ZUB button and its short label
// the object in user data 0.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CResourceEnv;
class CZUBWidget;

class CInOutRoomButtons : public CBaseObject {
public:
    static constexpr long kButtons = 6;
    // The ZUB button counts as button 6.
    static constexpr long kZUB = 6;
    // Where the in room's panel places its menus, on the desktop.
    static constexpr long kMenuX = 27, kMenuY = 59;
    // The strips move this far left on a container wider than 640 pixels.
    static constexpr long kWideOffset = -100;
    static constexpr long kWideFrom = 640;
    // The pebble container's priority in the strip container.
    static constexpr long kPebblePriority = 0x5500;
    // A button's picture counts where its alpha is above this.
    static constexpr long kOpaqueEnough = 191;

    CInOutRoomButtons();
    CInOutRoomButtons(const CInOutRoomButtons&) = delete;
    CInOutRoomButtons& operator=(const CInOutRoomButtons&) = delete;
    // The pebble container, when still in the strip container, is taken
    // out (not destroyed); the panel and the data file go.
    ~CInOutRoomButtons() override;

    bool IsValid() const { return valid != 0; }
    // The procedures and user data taken off the strip's elements, for a
    // room whose elements outlive this object: call while they still live.
    void Unhook();

    // Finds the strips, the buttons and their labels below container, opens
    // the room's data file ("zubin.dat", out room "zubout.dat"), makes the
    // in room's panel and installs the procedures: 0, 9 without a
    // container, 6 for one without children, 14 for a missing element, or
    // the data file's error.
    long Setup(CElement* container, long outRoom, long show);
    // Every large button (and its label) but index's dark; the ZUB button
    // too unless index is 6. 0.
    long ClearHighlights(long index);
    // The in room's panel, or the out room's print preview, hidden.
    void CloseZUBPanel();
    // The room data's shared pebble container into the strip container,
    // and out again (returned).
    void AttachPebbles(CElement* pebbles);
    CElement* DetachPebbles();

    CZUBWidget* ZUBWidget() const { return zub; }
    CResourceEnv* DataEnv() const { return env; }
    CElement* Container() const { return container; }
    CElement* SmallButtons() const { return smallButtons; }
    CElement* BigButtons() const { return bigButtons; }
    CElement* ZUBContainer() const { return zubContainer; }
    // Button i (0..5; 6 the ZUB button) and its labels.
    CImElement* Button(long i) const;
    CImElement* VerboseLabel(long i) const;
    CImElement* ShortLabel(long i) const;
    CElement* AttachedPebbles() const { return pebbles; }
    bool IsOutRoom() const { return outRoom != 0; }

    // The heartbeats would leave every button alone now: the in room's
    // panel is up, or in the out room the web page dialog or the print
    // preview.
    bool Blocked() const;
    // In the in room, a selected pebble lies over button i's short label
    // (a corner strictly inside it) or under the pointer.
    bool Covered(long i) const;

    // The element procedures.
    static long LargeButtonHeartbeat(CElement* element, const C2iVector& point);
    static long ShortLabelHeartbeat(CElement* element, const C2iVector& point);
    static long ZUBHeartbeat(CElement* element, const C2iVector& point);
    static long ZUBShortLabelHeartbeat(CElement* element, const C2iVector& point);
    static long ZUBButtonProc(CElement* element, CElement** hit, const C2iVector& point, class CPlatformData* data);

    // The clock the fades run on, in seconds (the system time, kept to 32
    // bits of microseconds as the fades have always read it).
    static float Now();

private:
    // What the heartbeats share: button i's look now, and its fade.
    void Light(long i);
    void Fade(long i, float opacity);
    bool AnyLit() const;
    bool Inside(const CElement* element, const C2iVector& point) const;
    void SetLook(long i, float opacity, unsigned char redraw);

    unsigned char valid = 1;
    CElement* container = nullptr;
    CElement* smallButtons = nullptr;
    CElement* bigButtons = nullptr;
    CElement* zubContainer = nullptr;
    CImElement* shortLabels[kButtons + 1] = {};
    CImElement* large[kButtons + 1] = {};
    CImElement* verbose[kButtons + 1] = {};
    CResourceEnv* env = nullptr;
    CZUBWidget* zub = nullptr;
    float fadeStart[kButtons + 1] = {};
    CElement* pebbles = nullptr;
    long outRoom = 0;
};

// A label's level: its picture's opacity and, for a text label, its text's.
void SetLabelOpacity(CImElement* label, float opacity, unsigned char redraw);
