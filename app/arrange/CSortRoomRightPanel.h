// The sort room's right panel: the pointer mode and the selection commands.
// Collapsed it is a plate whose text names the mode; a press on its mode
// band steps to the next mode, elsewhere it opens into the list of
// commands. It comes up over its pavement and fades like the left panel.
//
// The pointer mode tells the sort room what a click on a pebble does; the
// room reads it and the changed flag, and its keys switch the mode through
// ToggleSelectionMode and CycleSelectionMode.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;
class CTxElement;

enum ESortPointerMode : long {
    kPointerStandard = 0,
    kPointerAdd = 1,
    kPointerSubtract = 2,
    kPointerDelete = 3,
    kPointerSequence = 4,
};

class CSortRoomRightPanel : public CBaseObject {
public:
    static constexpr long kItems = 12;
    static constexpr long kModes = 5;

    // Clears the sort room's panel flag and becomes the room's right panel.
    CSortRoomRightPanel();
    CSortRoomRightPanel(const CSortRoomRightPanel&) = delete;
    CSortRoomRightPanel& operator=(const CSortRoomRightPanel&) = delete;
    ~CSortRoomRightPanel() override;

    bool IsValid() const { return valid != 0; }
    // As the left panel's; the pointer mode becomes standard.
    long Setup(CElement* panel, unsigned char show);
    // The item that stands for a mode.
    static long ModeItem(long mode);

    bool ExpandedBuilt() const { return expandedBuilt; }
    CElement* Panel() const { return panel; }
    CElement* Pavement() const { return pavement; }
    CTxElement* Plate() const { return plate; }
    CImElement* PointerIcon() const { return pointerIcon; }
    CImElement* Glass() const { return glass; }
    CImElement* Label() const { return label; }
    CElement* ExpandedPart() const { return expandedPart; }
    CTxElement* Item(long i) const { return i >= 0 && i < kItems ? items[i] : nullptr; }
    bool Lit(long i) const { return i >= 0 && i < kItems && lit[i]; }

    // After a switch of the mode: the list built when needed (a list that
    // cannot be built shows nothing) and the mode shown.
    void ShowCurrentMode();

    static long OnAppear(CElement* element, const C2iVector& point);
    static long OnFade(CElement* element, const C2iVector& point);
    static long OnPanelHeartbeat(CElement* element, const C2iVector& point);
    static long OnPlatePress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnItemPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnItemFade(CElement* element, const C2iVector& point);

private:
    long BuildExpanded();
    bool ExpandedShown() const;
    // The mode's item lit and its text on the plate, the item at full
    // opacity; nothing while the list is not built.
    void ShowMode(long mode);
    void SetMode(long mode);
    void SetPlateLevels(float level);
    static CSortRoomRightPanel* Owner(const CElement* element);

    unsigned char valid = 0;
    CElement* panel = nullptr;
    CElement* pavement = nullptr;
    CTxElement* plate = nullptr;
    CImElement* pointerIcon = nullptr;
    CImElement* glass = nullptr;
    CImElement* label = nullptr;
    CElement* expandedPart = nullptr;
    bool expandedBuilt = false;
    CTxElement* items[kItems] = {};
    bool lit[kItems] = {};
    double fadeStart = 0;
    double itemFadeStarts[kItems] = {};
};

// The pointer mode (ESortPointerMode) and its changed flag, which the room
// clears once it applied the mode to its pointer.
long SortPointerMode();
bool SortPointerModeChanged();
void ClearSortPointerModeChanged();
// Standard and the last other mode in turn.
void ToggleSelectionMode();
// Standard, add, subtract, delete, sequence, standard again.
void CycleSelectionMode();
CSortRoomRightPanel* GetSortRoomRightPanel();
// The sort room's panel flag: set when the program starts, cleared once
// the room has its right panel.
bool SortRoomPanelFlag();
