/*
 * Runs a panel that is either a fading plate with five dots or an open list with a second copy of
 * those dots. Setup finds the plate's elements and hooks static procedures on them, and each
 * procedure gets back to its panel through the element's user data. Pressing the plate builds the
 * list on first need and copies the dot pictures into it; collapsing copies them back. A dot's
 * picture index doubles as its stored state, and chosen names the dot whose arrangement is
 * current.
 */
#include "arrange/CSortRoomLeftPanel.h"

#include "arrange/CPebbleSysOps.h"
#include "arrange/CSorting.h"
#include "arrange/SortRoomPanels.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <cstdint>
#include <cstring>

namespace {

// An item's position here is stored in its user data and later indexes kItemSorts, so the two
// arrays must keep the same order. The position picks the sort, not the name: index 4 gives
// kSortFittedWidth.
constexpr const char* kItemNames[CSortRoomLeftPanel::kItems]
    = { "recallColor", "nameColor", "dateColor", "sizeColor", "typeColor", "widthColor", "memDotContainerColor" };
constexpr const char* kCollapsedDotPaths[CSortRoomLeftPanel::kDots]
    = { "sortColorMemDotContainer|memDot1", "sortColorMemDotContainer|memDot2", "sortColorMemDotContainer|memDot3",
          "sortColorMemDotContainer|memDot4", "sortColorMemDotContainer|memDot5" };
constexpr const char* kExpandedDotPaths[CSortRoomLeftPanel::kDots]
    = { "memDotContainerColor|memDot1", "memDotContainerColor|memDot2", "memDotContainerColor|memDot3",
          "memDotContainerColor|memDot4", "memDotContainerColor|memDot5" };
// The sort of each criterion item below its first; the first sorts by
// name in its band and collapses the panel elsewhere.
constexpr long kItemSorts[CSortRoomLeftPanel::kItems]
    = { kSortName, kSortDate, kSortSize, kSortTypeAndName, kSortFittedWidth, kSortFittedHeight, 0 };
constexpr float kLabelShare = 0.5f;

bool OptionDown()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->OptionDown();
}

} // namespace

CSortRoomLeftPanel::CSortRoomLeftPanel() { valid = 1; }

CSortRoomLeftPanel::~CSortRoomLeftPanel() { valid = 0; }

CSortRoomLeftPanel* CSortRoomLeftPanel::Owner(const CElement* element)
{
    auto* owner = element ? reinterpret_cast<CSortRoomLeftPanel*>(element->UserData(0)) : nullptr;
    return owner && owner->valid ? owner : nullptr;
}

// The state is read from the image list's current index, so a dot without an image list counts as
// empty and a plain press on it stores rather than recalls.
long CSortRoomLeftPanel::DotState(const CImElement* dot)
{
    return dot && dot->IxImage() ? dot->IxImage()->Index() : kEmpty;
}

// Moves the list's index as well as the drawn image, because DotState reads the index back. A null
// dot is ignored, which lets callers pass expanded dots before the list is built.
void CSortRoomLeftPanel::SetDot(CImElement* dot, long state)
{
    if (!dot)
        return;
    if (CIxImage* list = dot->IxImage())
        list->SetIndex(state);
    dot->SetImage(state, 0, 1, 1, 1);
}

long CSortRoomLeftPanel::Setup(CElement* panelElement, unsigned char show)
{
    if (!panelElement)
        return kUlvraErrOutOfMemory;
    CResourceEnv* env = nullptr;
    if (long err = panelElement->LastSetupResEnv(env))
        return err;
    // Cleared before the lookups, so a Setup that fails further on leaves no dot chosen even
    // though the earlier element pointers stay in place.
    chosen = -1;
    if (panelElement->DescendentCount() == 0)
        return kUlvraErrNotFound;
    // Found first, kept only when every part is there: procedures installed
    // before must never meet a half-found panel.
    CImElement* foundColour = nullptr;
    CImElement* foundGlass = nullptr;
    CImElement* foundLabel = nullptr;
    CElement* foundExpanded = nullptr;
    CElement* foundPavement = nullptr;
    CImElement* foundDots[kDots] = {};
    if (long err = FindElementOfType(panelElement, "sortColor", foundColour))
        return err;
    if (long err = FindElementOfType(panelElement, "sortGlass", foundGlass))
        return err;
    if (long err = FindElementOfType(foundGlass, "sortLabel", foundLabel))
        return err;
    if (long err = FindElementByPath(panelElement, "leftPanelExpandedContainer", &foundExpanded))
        return err;
    for (long i = 0; i < kDots; ++i)
        if (long err = FindElementOfType(foundColour, kCollapsedDotPaths[i], foundDots[i]))
            return err;
    if (!panelElement->Parent())
        return kUlvraErrUnexpectedType;
    if (long err = FindElementByPath(panelElement->Parent(), "sortPavement", &foundPavement))
        return err;
    panel = panelElement;
    colourArea = foundColour;
    glass = foundGlass;
    label = foundLabel;
    expandedPart = foundExpanded;
    pavement = foundPavement;
    for (long i = 0; i < kDots; ++i)
        collapsedDots[i] = foundDots[i];
    // List items found by an earlier Setup no longer count; the next expansion looks them up again
    // under the new expandedPart.
    expandedBuilt = false;

    // Owners go in before the procedures, since a procedure finds its panel only through them.
    SetPanelOwner(panel, this);
    SetPanelOwner(pavement, this);
    SetPanelOwner(colourArea, this);
    SetPanelOwner(expandedPart, this);
    panel->SetHeartbeatProc(&OnMenuWatch);
    pavement->SetHeartbeatProc(&OnAppear);
    colourArea->SetButtonProc(&OnExpand);
    colourArea->SetHeartbeatProc(&OnFade);
    for (long i = 0; i < kDots; ++i) {
        SetPanelOwner(collapsedDots[i], this, i);
        collapsedDots[i]->SetButtonProc(&OnDotPress);
        collapsedDots[i]->SetKeyProc(&OnDotKey);
    }
    if (show)
        panel->Show(1);
    return kUlvraNoError;
}

// Creates the list's elements on first use and does nothing once they are built. Pointers are
// gathered in locals and copied to the members only when all seven items and five dots are found;
// on an error expandedBuilt stays false and the next call tries again.
long CSortRoomLeftPanel::BuildExpanded()
{
    if (expandedBuilt)
        return kUlvraNoError;
    if (!expandedPart)
        return kUlvraErrNotFound;
    expandedPart->ConstructDescendents(1, 1);
    if (expandedPart->DescendentCount() == 0)
        return kUlvraErrOutOfMemory;
    CImElement* foundItems[kItems] = {};
    CImElement* foundDots[kDots] = {};
    for (long i = 0; i < kItems; ++i)
        if (long err = FindElementOfType(expandedPart, kItemNames[i], foundItems[i]))
            return err;
    for (long i = 0; i < kDots; ++i)
        if (long err = FindElementOfType(expandedPart, kExpandedDotPaths[i], foundDots[i]))
            return err;
    for (long i = 0; i < kItems; ++i)
        items[i] = foundItems[i];
    for (long i = 0; i < kDots; ++i)
        expandedDots[i] = foundDots[i];
    for (long i = 0; i < kItems; ++i) {
        SetPanelOwner(items[i], this, i);
        items[i]->SetButtonProc(&OnCriterionPress);
        items[i]->SetHeartbeatProc(&OnItemFade);
        itemFadeStarts[i] = 0;
    }
    for (long i = 0; i < kDots; ++i) {
        SetPanelOwner(expandedDots[i], this, i);
        expandedDots[i]->SetButtonProc(&OnMirroredDotPress);
        expandedDots[i]->SetImOpacity(1.0f, 0);
    }
    expandedBuilt = true;
    items[kItems - 1]->Invalidated(1);
    return kUlvraNoError;
}

bool CSortRoomLeftPanel::ExpandedShown() const { return expandedPart && expandedPart->Shown(); }

long CSortRoomLeftPanel::SaveState(CStack* stack) const
{
    if (!stack)
        return kUlvraErrInvalidParameter;
    // The two dot sets can differ while the list is open: a criterion press or LoadState then
    // changes only the expanded dots. Saving the shown set keeps the newer pictures.
    const bool expanded = ExpandedShown() && expandedBuilt;
    unsigned char record[kStateSize] = {};
    for (long i = 0; i < kDots; ++i)
        UlvraPutBE32_(record + 4 * i, uint32_t(DotState(expanded ? expandedDots[i] : collapsedDots[i])));
    // The five states fill bytes 0 to 19, so chosen sits at bytes 20 to 23 and the rest stays
    // zero. With none chosen, -1 is written as FF FF FF FF and LoadState's signed cast brings it
    // back.
    UlvraPutBE32_(record + 4 * kDots, uint32_t(int32_t(chosen)));
    return stack->Push(record, kStateSize);
}

long CSortRoomLeftPanel::LoadState(CStack* stack)
{
    if (!stack)
        return kUlvraErrInvalidParameter;
    unsigned char record[kStateSize];
    if (long err = stack->Pop(record, kStateSize))
        return err;
    long states[kDots];
    bool sound = true;
    for (long i = 0; i < kDots; ++i) {
        const uint32_t state = UlvraGetBE32_(record + 4 * i);
        // Compared unsigned, so a negative state turns into a huge number and fails the same test
        // as 3 or more. The flag accumulates over all five, and no dot is touched until the whole
        // record has passed.
        sound = sound && state <= uint32_t(kCurrent);
        states[i] = long(state);
    }
    const int32_t dot = int32_t(UlvraGetBE32_(record + 4 * kDots));
    if (!sound || dot < -1 || dot >= kDots) {
        chosen = -1;
        return kUlvraErrInvalidFormat;
    }
    chosen = dot;
    const bool expanded = ExpandedShown() && expandedBuilt;
    // Only the shown set is written; OnExpand or Collapse carries the pictures to the other set
    // when the view changes.
    for (long i = 0; i < kDots; ++i)
        SetDot(expanded ? expandedDots[i] : collapsedDots[i], states[i]);
    return kUlvraNoError;
}

void CSortRoomLeftPanel::ResetChoice()
{
    if (chosen < 0)
        return;
    // No arrangement is cleared here, so a later plain press on this dot recalls it. Both sets are
    // written because either may be the shown one.
    SetDot(expandedDots[chosen], kHeld);
    SetDot(collapsedDots[chosen], kHeld);
    chosen = -1;
}

// Sets the plate's parts together, with the label at half strength: a level of 0.8 gives the label
// 0.4. Needs a successful Setup, as no pointer is tested; the procedures check colourArea, which
// is set together with the rest.
void CSortRoomLeftPanel::SetCollapsedLevels(float level)
{
    colourArea->SetImOpacity(level, 0);
    glass->SetImOpacity(level, 0);
    label->SetImOpacity(level * kLabelShare, 0);
    for (CImElement* dot : collapsedDots)
        dot->SetImOpacity(level, 0);
}

// A press on the plate's own dots updates just those, since OnExpand copies them over later; a
// press in the open list updates both sets.
void CSortRoomLeftPanel::ShowDot(long i, long state, bool mirrored)
{
    SetDot(collapsedDots[i], state);
    if (mirrored)
        SetDot(expandedDots[i], state);
}

// Option empties the dot; otherwise its picture decides between storing and recalling. With dot 1
// chosen, pressing empty dot 3 turns dot 1 to kHeld, stores arrangement 3, turns dot 3 to kCurrent
// and sets chosen to 3. Pressing dot 1 next finds kHeld and recalls arrangement 1.
void CSortRoomLeftPanel::DotPress(long i, bool mirrored)
{
    CPebbleSysOps* ops = GetPebbleSysOps();
    CImElement* dot = mirrored ? expandedDots[i] : collapsedDots[i];
    if (OptionDown()) {
        ShowDot(i, kEmpty, mirrored);
        if (i == chosen) {
            if (ops)
                ops->ClearArrangement(static_cast<unsigned long>(i));
            chosen = -1;
        }
        return;
    }
    if (i == chosen)
        return;
    if (chosen >= 0)
        ShowDot(chosen, kHeld, mirrored);
    if (ops) {
        // Must be read before ShowDot marks the dot kCurrent; afterwards an empty dot would look
        // filled and be recalled instead of stored.
        if (DotState(dot) != kEmpty)
            ops->RecallArrangement(static_cast<unsigned long>(i));
        else
            ops->StoreArrangement(static_cast<unsigned long>(i));
    }
    ShowDot(i, kCurrent, mirrored);
    chosen = i;
}

// The expanded dots hold the latest pictures, so they are copied back before the plate reappears.
// The list must have been built, or every dot would read as empty.
void CSortRoomLeftPanel::Collapse()
{
    for (long i = 0; i < kDots; ++i)
        SetDot(collapsedDots[i], DotState(expandedDots[i]));
    colourArea->Show(0);
    expandedPart->Hide(0);
    panel->Invalidated(1);
}

// Hides the plate or the list while the main menu opened from the button is up, and brings back
// what it hid. The two flags record which one that was: a plate already hidden by OnExpand has no
// flag set, so only the list returns.
long CSortRoomLeftPanel::OnMenuWatch(CElement* element, const C2iVector&)
{
    CSortRoomLeftPanel* self = Owner(element);
    if (!self || !self->colourArea)
        return kUlvraNoError;
    if (SortRoomMainMenuVisible() && SortRoomMainMenuFromButton()) {
        if (self->colourArea->Shown()) {
            self->SetCollapsedLevels(0.0f);
            self->colourArea->Hide(0);
            self->glass->Hide(0);
            self->collapsedHiddenByMenu = true;
            self->panel->Invalidated(1);
        }
        if (self->ExpandedShown()) {
            self->expandedPart->Hide(0);
            self->glass->Hide(0);
            self->expandedHiddenByMenu = true;
            self->panel->Invalidated(1);
        }
        return kUlvraNoError;
    }
    if (!self->colourArea->Shown() && self->collapsedHiddenByMenu) {
        // At no opacity: the pointer over the pavement brings it up.
        self->colourArea->Show(0);
        self->glass->Show(0);
        self->collapsedHiddenByMenu = false;
        self->panel->Invalidated(1);
    }
    if (!self->ExpandedShown() && self->expandedHiddenByMenu) {
        self->expandedPart->Show(0);
        self->glass->Show(0);
        self->expandedHiddenByMenu = false;
        self->panel->Invalidated(1);
    }
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnAppear(CElement* element, const C2iVector& point)
{
    CSortRoomLeftPanel* self = Owner(element);
    if (!self || !self->colourArea || !PlateAppears(element, point, self->colourArea->ImOpacity()))
        return kUlvraNoError;
    self->SetCollapsedLevels(1.0f);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnFade(CElement* element, const C2iVector& point)
{
    CSortRoomLeftPanel* self = Owner(element);
    if (!self || !self->colourArea)
        return kUlvraNoError;
    const float level = PlateLevel(
        element, point, self->colourArea->ImOpacity(), self->pavement, self->expandedPart, self->fadeStart);
    if (level < 0.0f)
        return kUlvraNoError;
    self->SetCollapsedLevels(level);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnExpand(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSortRoomLeftPanel* self = Owner(element);
    if (!self || !self->colourArea || self->colourArea->ImOpacity() < 0.99f)
        return kUlvraNoError;
    // A press has to pass the opacity test outside the plate band; one that does not leaves hit
    // alone, so it is not claimed here.
    if (!self->colourArea->TestOpacity(point, 255) || InBand(point.y, kPlateBandTop, kPlateBandBottom))
        return kUlvraNoError;
    if (hit)
        *hit = element;
    if (self->BuildExpanded())
        return kUlvraNoError;
    for (long i = 0; i < kDots; ++i)
        SetDot(self->expandedDots[i], DotState(self->collapsedDots[i]));
    self->colourArea->Hide(0);
    self->expandedPart->Show(0);
    self->panel->Invalidated(1);
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (hit)
        *hit = element;
    CSortRoomLeftPanel* self = Owner(element);
    auto* dot = dynamic_cast<CImElement*>(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || !dot || i < 0 || i >= kDots || !dot->TestOpacity(point, 255))
        return kUlvraNoError;
    self->DotPress(long(i), false);
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnMirroredDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    if (hit)
        *hit = element;
    CSortRoomLeftPanel* self = Owner(element);
    auto* dot = dynamic_cast<CImElement*>(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || !dot || i < 0 || i >= kDots || !self->expandedBuilt || !dot->TestOpacity(point, 255))
        return kUlvraNoError;
    self->DotPress(long(i), true);
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnDotKey(CElement* element, CElement** hit, CReceiverData* data)
{
    CSortRoomLeftPanel* self = Owner(element);
    CAppl* appl = CAppl::Appl();
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || !appl || i < 0 || i >= kDots)
        return kUlvraNoError;
    // The application's pointer location decides whether this dot is meant. The dot is claimed
    // through hit for any key while the pointer is on it, not just for the two that empty it.
    if (!PanelPointInside(element, element->UlvraDesktopToLocal(appl->PointerLoc())))
        return kUlvraNoError;
    if (hit)
        *hit = element;
    const unsigned long key = data ? data->Message1() : 0;
    if (key != kDeleteKey && key != kBackspaceKey)
        return kUlvraNoError;
    SetDot(self->collapsedDots[i], kEmpty);
    if (CPebbleSysOps* ops = GetPebbleSysOps())
        ops->ClearArrangement(static_cast<unsigned long>(i));
    // Emptying another dot leaves the current arrangement current.
    if (self->chosen == long(i))
        self->chosen = -1;
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnCriterionPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSortRoomLeftPanel* self = Owner(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || !self->expandedBuilt || i < 0 || i >= kItems)
        return kUlvraNoError;
    if (hit)
        *hit = element;
    // Any item press drops the chosen dot to kHeld, even one that only closes the list. This comes
    // before Collapse so that the copied picture is already kHeld, not kCurrent.
    if (self->chosen >= 0) {
        SetDot(self->expandedDots[self->chosen], kHeld);
        self->chosen = -1;
    }
    if (i == 0 && !InBand(point.y, kItemBandTop, kItemBandBottom)) {
        self->Collapse();
        return kUlvraNoError;
    }
    const long kind = kItemSorts[i];
    // Item 6, the dot container, has no sort of its own.
    if (kind == 0)
        return kUlvraNoError;
    if (CPebbleSysOps* ops = GetPebbleSysOps()) {
        ops->CaptureGeometry();
        ops->Sort(kind, OptionDown() ? 1 : 0);
    }
    return kUlvraNoError;
}

long CSortRoomLeftPanel::OnItemFade(CElement* element, const C2iVector& point)
{
    CSortRoomLeftPanel* self = Owner(element);
    const intptr_t i = element ? element->UserData(1) : -1;
    if (!self || i < 0 || i >= kItems)
        return kUlvraNoError;
    FadePanelItem(self->items[i], point, self->itemFadeStarts[i], false);
    return kUlvraNoError;
}
