// The sort room's left panel: a glass plate with five memory dots that
// comes up while the pointer is over its pavement and fades out after it
// leaves, and opens into the list of sort criteria. A dot's first click
// stores the arrangement of every pebble, later clicks recall it; Option
// or Delete empties it. The dot's picture is its state: 0 empty, 1 holds
// an arrangement, 2 holds the current one (the chosen dot).
//
// The dots' pictures and the chosen dot are kept with the room as one
// 88-byte big-endian record: five 32-bit picture indexes, the chosen dot
// (-1 none), 64 zero bytes.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;
class CReceiverData;
class CStack;

class CSortRoomLeftPanel : public CBaseObject {
public:
    static constexpr long kDots = 5;
    static constexpr long kItems = 7;
    static constexpr unsigned long kStateSize = 88;
    // Dot pictures.
    static constexpr long kEmpty = 0, kHeld = 1, kCurrent = 2;
    // Keys that empty the dot under the pointer.
    static constexpr unsigned long kDeleteKey = 46, kBackspaceKey = 8;

    CSortRoomLeftPanel();
    CSortRoomLeftPanel(const CSortRoomLeftPanel&) = delete;
    CSortRoomLeftPanel& operator=(const CSortRoomLeftPanel&) = delete;
    ~CSortRoomLeftPanel() override;

    bool IsValid() const { return valid != 0; }
    // Finds the parts and installs the procedures: 9 for no panel, the
    // environment's error, 6 for a panel without children, 14 (or the
    // lookup's error) for a missing part; what was installed before stays.
    long Setup(CElement* panel, unsigned char show);
    long SaveState(CStack* stack) const;
    // 2 for a record that does not hold dot pictures 0..2 and a chosen dot
    // -1..4: nothing is changed then but that no dot is chosen.
    long LoadState(CStack* stack);
    // The pebbles were moved by other means: the chosen dot only holds an
    // arrangement now.
    void ResetChoice();

    long Chosen() const { return chosen; }
    bool ExpandedBuilt() const { return expandedBuilt; }
    CElement* Panel() const { return panel; }
    CElement* Pavement() const { return pavement; }
    CImElement* ColourArea() const { return colourArea; }
    CImElement* Glass() const { return glass; }
    CImElement* Label() const { return label; }
    CElement* ExpandedPart() const { return expandedPart; }
    CImElement* CollapsedDot(long i) const { return i >= 0 && i < kDots ? collapsedDots[i] : nullptr; }
    CImElement* ExpandedDot(long i) const { return i >= 0 && i < kDots ? expandedDots[i] : nullptr; }
    CImElement* Item(long i) const { return i >= 0 && i < kItems ? items[i] : nullptr; }
    // A dot's picture index; 0 without a dot.
    static long DotState(const CImElement* dot);

    // The element procedures.
    static long OnMenuWatch(CElement* element, const C2iVector& point);
    static long OnAppear(CElement* element, const C2iVector& point);
    static long OnFade(CElement* element, const C2iVector& point);
    static long OnExpand(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnMirroredDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnDotKey(CElement* element, CElement** hit, CReceiverData* data);
    static long OnCriterionPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long OnItemFade(CElement* element, const C2iVector& point);

private:
    long BuildExpanded();
    bool ExpandedShown() const;
    void SetCollapsedLevels(float level);
    void DotPress(long i, bool mirrored);
    void ShowDot(long i, long state, bool mirrored);
    void Collapse();
    static void SetDot(CImElement* dot, long state);
    static CSortRoomLeftPanel* Owner(const CElement* element);

    unsigned char valid = 0;
    CElement* panel = nullptr;
    CElement* pavement = nullptr;
    CImElement* colourArea = nullptr;
    CImElement* glass = nullptr;
    CImElement* label = nullptr;
    CImElement* collapsedDots[kDots] = {};
    CImElement* expandedDots[kDots] = {};
    long chosen = -1;
    CElement* expandedPart = nullptr;
    bool expandedBuilt = false;
    CImElement* items[kItems] = {};
    double fadeStart = 0;
    double itemFadeStarts[kItems] = {};
    bool expandedHiddenByMenu = false;
    bool collapsedHiddenByMenu = false;
};
