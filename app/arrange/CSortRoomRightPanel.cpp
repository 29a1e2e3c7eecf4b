/*
 * Keeps the pointer mode and shows it on a plate that opens into a list of twelve items. The mode
 * lives in one file-wide state rather than in the panel, so toggling and cycling work without a
 * panel and redraw one if it is registered. The list is built on first need, because the plate
 * takes its mode text from the list items. Presses, toggles and cycles drop sequence marks first,
 * while the old mode is still stored. Apart from the reset in Setup, a mode change raises a flag
 * that stays up until ClearSortPointerModeChanged is called.
 */
#include "arrange/CSortRoomRightPanel.h"

#include "arrange/CPebbleSysOps.h"
#include "arrange/SortRoomPanels.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <cstdint>
#include <string>

namespace {

struct SPointerModeState {
    long mode = kPointerStandard;
    bool changed = false;
    // ToggleSelectionMode has gone from `remembered` to standard.
    bool toggled = false;
    // Means something only while toggled is true: the mode the next toggle goes back to.
    long remembered = kPointerStandard;
    CSortRoomRightPanel* panel = nullptr;
    bool panelFlag = true;
};
SPointerModeState gState;

constexpr const char* kItemNames[CSortRoomRightPanel::kItems]
    = { "standardColor", "allColor", "noneColor", "inverseColor", "addColor", "subtractColor", "deleteColor",
          "sequenceColor", "groupColor", "separator1Color", "separator2Color", "separator3Color" };
// Maps a mode to the list item that stands for it: mode 3 is item 6. OnItemPress searches it the
// other way round, so an item may appear only once.
constexpr long kModeItems[CSortRoomRightPanel::kModes] = { 0, 4, 5, 6, 7 };
constexpr float kDimShare = 0.5f;

// Called when a mode is picked by cycling or pressing, so the next toggle starts from the mode in
// force rather than returning to an older one.
void ClearToggle()
{
    gState.toggled = false;
    gState.remembered = kPointerStandard;
}

// Sequence mode marks the pebbles it put into the show; leaving it or
// acting on the selection drops the marks.
void ClearSequenceMarks()
{
    if (gState.mode != kPointerSequence)
        return;
    if (CPebbleSysOps* ops = GetPebbleSysOps())
        ops->SetPebbleMarks(0, 0);
}

// Switches between standard and the mode last left by a toggle. From mode 3 the first call
// remembers 3 and goes to standard; the second returns to 3. The value of next is worked out
// before toggled flips, and the marks go first because ClearSequenceMarks looks at the mode being
// left.
void ToggleOn(CSortRoomRightPanel* panel)
{
    ClearSequenceMarks();
    const long next = gState.toggled ? gState.remembered : kPointerStandard;
    if (!gState.toggled)
        gState.remembered = gState.mode;
    gState.toggled = !gState.toggled;
    gState.mode = next;
    gState.changed = true;
    if (panel)
        panel->ShowCurrentMode();
}

void CycleOn(CSortRoomRightPanel* panel)
{
    ClearSequenceMarks();
    ClearToggle();
    // Wraps from the last mode to the first: (4 + 1) % 5 is 0.
    gState.mode = (gState.mode + 1) % CSortRoomRightPanel::kModes;
    gState.changed = true;
    if (panel)
        panel->ShowCurrentMode();
}

} // namespace

long SortPointerMode() { return gState.mode; }
bool SortPointerModeChanged() { return gState.changed; }
void ClearSortPointerModeChanged() { gState.changed = false; }
CSortRoomRightPanel* GetSortRoomRightPanel() { return gState.panel; }
bool SortRoomPanelFlag() { return gState.panelFlag; }
void ToggleSelectionMode() { ToggleOn(gState.panel); }
void CycleSelectionMode() { CycleOn(gState.panel); }

CSortRoomRightPanel::CSortRoomRightPanel()
{
    valid = 1;
    gState.panelFlag = false;
    gState.panel = this;
}

CSortRoomRightPanel::~CSortRoomRightPanel()
{
    // A newer panel may have registered itself meanwhile; destroying the older one must not remove
    // it.
    if (gState.panel == this)
        gState.panel = nullptr;
    valid = 0;
}

CSortRoomRightPanel* CSortRoomRightPanel::Owner(const CElement* element)
{
    auto* owner = element ? reinterpret_cast<CSortRoomRightPanel*>(element->UserData(0)) : nullptr;
    return owner && owner->valid ? owner : nullptr;
}

// A mode outside 0 to 4 falls back to item 0, so the result can always index items.
long CSortRoomRightPanel::ModeItem(long mode) { return mode >= 0 && mode < kModes ? kModeItems[mode] : kModeItems[0]; }

long CSortRoomRightPanel::Setup(CElement* panelElement, unsigned char show)
{
    if (!panelElement)
        return kUlvraErrOutOfMemory;
    CResourceEnv* env = nullptr;
    if (long err = panelElement->LastSetupResEnv(env))
        return err;
    if (panelElement->DescendentCount() == 0)
        return kUlvraErrNotFound;
    if (!panelElement->Parent())
        return kUlvraErrUnexpectedType;
    // Kept only when every part is there, as for the left panel.
    CElement* foundPavement = nullptr;
    CTxElement* foundPlate = nullptr;
    CImElement* foundIcon = nullptr;
    CImElement* foundGlass = nullptr;
    CImElement* foundLabel = nullptr;
    CElement* foundExpanded = nullptr;
    if (long err = FindElementByPath(panelElement->Parent(), "selectPavement", &foundPavement))
        return err;
    if (long err = FindElementOfType(panelElement, "selectColor", foundPlate))
        return err;
    if (long err = FindElementOfType(foundPlate, "singlePointer", foundIcon))
        return err;
    if (long err = FindElementOfType(panelElement, "selectGlass", foundGlass))
        return err;
    if (long err = FindElementOfType(foundGlass, "selectLabel", foundLabel))
        return err;
    if (long err = FindElementByPath(panelElement, "rightPanelExpandedContainer", &foundExpanded))
        return err;
    panel = panelElement;
    pavement = foundPavement;
    plate = foundPlate;
    pointerIcon = foundIcon;
    glass = foundGlass;
    label = foundLabel;
    expandedPart = foundExpanded;
    expandedBuilt = false;
    SetPanelOwner(panel, this);
    SetPanelOwner(pavement, this);
    SetPanelOwner(plate, this);
    SetPanelOwner(expandedPart, this);
    pavement->SetHeartbeatProc(&OnAppear);
    plate->SetButtonProc(&OnPlatePress);
    plate->SetHeartbeatProc(&OnFade);
    panel->SetHeartbeatProc(&OnPanelHeartbeat);
    // A new panel starts at standard with no mode to toggle back to.
    gState.mode = kPointerStandard;
    ClearToggle();
    if (show)
        panel->Show(1);
    return kUlvraNoError;
}

long CSortRoomRightPanel::BuildExpanded()
{
    if (expandedBuilt)
        return kUlvraNoError;
    if (!expandedPart)
        return kUlvraErrNotFound;
    expandedPart->ConstructDescendents(1, 1);
    if (expandedPart->DescendentCount() == 0)
        return kUlvraErrOutOfMemory;
    CTxElement* found[kItems] = {};
    for (long i = 0; i < kItems; ++i)
        if (long err = FindElementOfType(expandedPart, kItemNames[i], found[i]))
            return err;
    for (long i = 0; i < kItems; ++i)
        items[i] = found[i];
    for (long i = 0; i < kItems; ++i) {
        SetPanelOwner(items[i], this, i);
        items[i]->SetButtonProc(&OnItemPress);
        items[i]->SetHeartbeatProc(&OnItemFade);
        lit[i] = false;
        itemFadeStarts[i] = 0;
    }
    // Matches the standard mode that Setup leaves; ShowMode moves the light when another mode is
    // shown.
    lit[0] = true;
    expandedBuilt = true;
    return kUlvraNoError;
}

bool CSortRoomRightPanel::ExpandedShown() const { return expandedPart && expandedPart->Shown(); }

// Copies the item's text onto the plate and makes it the single lit item, which OnItemFade passes
// on to the fade. Without a built list there is no text to copy, and the plate keeps its old one.
void CSortRoomRightPanel::ShowMode(long mode)
{
    if (!expandedBuilt)
        return;
    const long k = ModeItem(mode);
    const std::string text = items[k]->Text();
    plate->SetTxLocalString(text.c_str(), 0, 1, 0, 0, 0);
    plate->TxChanged(1, 1, 1);
    for (bool& on : lit)
        on = false;
    lit[k] = true;
    items[k]->SetImOpacity(1.0f, 1);
}

// The mode takes effect even if the list is not built; only the display is skipped then.
void CSortRoomRightPanel::SetMode(long mode)
{
    gState.mode = mode;
    gState.changed = true;
    ShowMode(mode);
}

// A failed build needs no handling here: expandedBuilt stays false and ShowMode returns at once.
void CSortRoomRightPanel::ShowCurrentMode()
{
    BuildExpanded();
    ShowMode(gState.mode);
}

// Plate and glass get the full level, the text, icon and label half of it, so level 1 shows those
// at 0.5. The plate's image opacity is therefore the unscaled value that the procedures read back
// as the current level.
void CSortRoomRightPanel::SetPlateLevels(float level)
{
    plate->SetImOpacity(level, 0);
    plate->SetTxOpacity(level * kDimShare, 0);
    pointerIcon->SetImOpacity(level * kDimShare, 0);
    glass->SetImOpacity(level, 0);
    label->SetImOpacity(level * kDimShare, 0);
}

long CSortRoomRightPanel::OnAppear(CElement* element, const C2iVector& point)
{
    CSortRoomRightPanel* self = Owner(element);
    if (!self || !self->plate || !PlateAppears(element, point, self->plate->ImOpacity()))
        return kUlvraNoError;
    self->SetPlateLevels(1.0f);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomRightPanel::OnFade(CElement* element, const C2iVector& point)
{
    CSortRoomRightPanel* self = Owner(element);
    if (!self || !self->plate)
        return kUlvraNoError;
    const float level
        = PlateLevel(element, point, self->plate->ImOpacity(), self->pavement, self->expandedPart, self->fadeStart);
    if (level < 0.0f)
        return kUlvraNoError;
    self->SetPlateLevels(level);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomRightPanel::OnPanelHeartbeat(CElement*, const C2iVector&) { return kUlvraNoError; }

long CSortRoomRightPanel::OnPlatePress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSortRoomRightPanel* self = Owner(element);
    if (!self || !self->plate || self->plate->ImOpacity() < 0.99f)
        return kUlvraNoError;
    if (hit)
        *hit = element;
    const bool opaque = self->plate->TestOpacity(point, 255);
    const bool band = InBand(point.y, kPlateBandTop, kPlateBandBottom);
    // The band names the mode from the list's texts: it needs the list too.
    if (opaque || band)
        self->BuildExpanded();
    ClearToggle();
    ClearSequenceMarks();
    // The band wins over the opaque area: a press there steps the mode and never opens the list.
    if (band) {
        self->SetMode((gState.mode + 1) % kModes);
        return kUlvraNoError;
    }
    if (!opaque)
        return kUlvraNoError;
    if (CAppl* appl = CAppl::Appl())
        appl->FlushQueue();
    // If the build failed the plate stays up, since hiding it would leave no list in its place.
    if (!self->expandedBuilt)
        return kUlvraNoError;
    self->plate->Hide(0);
    self->expandedPart->Show(0);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomRightPanel::OnItemPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSortRoomRightPanel* self = Owner(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || !self->expandedBuilt || i < 0 || i >= kItems)
        return kUlvraNoError;
    if (hit)
        *hit = element;
    ClearToggle();
    // Done before the switch, because SetMode replaces the mode that ClearSequenceMarks tests. It
    // happens for all items, so select all, invert and even a separator press drop any sequence
    // marks.
    ClearSequenceMarks();
    CPebbleSysOps* ops = GetPebbleSysOps();
    switch (i) {
    case 0:
        if (InBand(point.y, kItemBandTop, kItemBandBottom)) {
            if (gState.mode != kPointerStandard)
                self->SetMode(kPointerStandard);
            break;
        }
        self->plate->Show(0);
        self->expandedPart->Hide(0);
        self->panel->Invalidated(1);
        break;
    case 1:
    case 2:
        if (ops)
            ops->SelectAll(i == 1 ? 1 : 0);
        break;
    case 3:
        if (ops)
            ops->InvertSelection();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        // Finds the mode whose item was pressed: item 6 matches mode 3. A mode that is already set
        // is skipped, so the changed flag is not raised for nothing.
        for (long mode = 0; mode < kModes; ++mode)
            if (kModeItems[mode] == long(i) && gState.mode != mode)
                self->SetMode(mode);
        break;
    case 8:
        if (ops)
            ops->GatherSpiral(1, 1);
        break;
    default:
        break;
    }
    return kUlvraNoError;
}

long CSortRoomRightPanel::OnItemFade(CElement* element, const C2iVector& point)
{
    CSortRoomRightPanel* self = Owner(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || i < 0 || i >= kItems)
        return kUlvraNoError;
    // Passes on whether this item is the one ShowMode lit, unlike the left panel, which passes
    // false for its items.
    FadePanelItem(self->items[i], point, self->itemFadeStarts[i], self->lit[i]);
    return kUlvraNoError;
}
