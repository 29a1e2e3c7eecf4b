// What the sort room's two side panels share: the main pop-up menu they
// give way to, the pointer tests of their heartbeats, and their fades.
//
// The main menu belongs to the room shell, which installs its two
// procedures when it makes the menu; without them no menu is open.
#pragma once

#include <foundation/CVector.h>

class CElement;
class CImElement;

struct CSortRoomPanelServices {
    // The main pop-up menu is showing.
    bool (*mainMenuVisible)() = nullptr;
    // It was opened from a room's menu element (not at the pointer).
    bool (*mainMenuFromButton)() = nullptr;
};
CSortRoomPanelServices& SortRoomPanelServices();
bool SortRoomMainMenuVisible();
bool SortRoomMainMenuFromButton();

// A local point within the element (left and top in, right and bottom out).
bool PanelPointInside(const CElement* element, const C2iVector& local);
// Inside, the application may act, and no main menu is open.
bool PanelHovered(const CElement* element, const C2iVector& local);
// A selected pebble of the shared container has a corner strictly inside
// the pavement (both on the desktop).
bool SelectedPebbleUnder(const CElement* pavement);

// The pavement's heartbeat brings the collapsed plate up: pointed at, the
// plate not fully up yet and no selected pebble under the pavement.
bool PlateAppears(const CElement* pavement, const C2iVector& local, float opacity);
// The plate's own heartbeat: the level it takes now (full while pointed at
// with no selected pebble under the pavement, else its fade), or -1 to
// leave it (the list open, or faded out).
float PlateLevel(const CElement* plate, const C2iVector& local, float opacity, const CElement* pavement,
    const CElement* expanded, double& fadeStart);
// The panel object in user data 0, an index in user data 1.
void SetPanelOwner(CElement* element, const void* owner, long index = -1);

// The panels lose this much opacity per second once they fade.
inline constexpr double kPanelFadePerSecond = 4.0;
// The level of a fade at this moment: it starts (start taken now) when the
// opacity is still exactly 1, or again when the clock went back. Never
// below 0.
float PanelFadeLevel(double& start, float opacity);
// An item of an opened panel: fully lit at once under the pointer, fading
// after it leaves unless it is kept lit; with redraw.
void FadePanelItem(CImElement* item, const C2iVector& local, double& start, bool keepLit);

// The press bands of the panels' plates and items, in local coordinates
// (both ends in).
inline constexpr long kPlateBandTop = 64, kPlateBandBottom = 87;
inline constexpr long kItemBandTop = 44, kItemBandBottom = 67;
inline bool InBand(long y, long top, long bottom) { return y >= top && y <= bottom; }
