// The drag record of the element layer: the parameter block that custom
// procedures get while elements are dragged. Its class is the drag's kind
// (the four-character 'pebb' for pebbles), its value the phase: 0 when the
// drag starts (told to every visible element with a custom procedure), 1
// while it moves, 2 for the drop (told to the elements under the point,
// front to back, until one takes it). Each item is a dragged element, the
// container it was dragged from, and an accepted byte the receiver sets.
// Items nobody accepted go back to where they were. An element whose
// positioner places it is moved through its positioner's offset. While the
// drag moves, an item whose container has a link (CElement::SetLink)
// floats in that link element; it is back in its container, at the place
// it was dragged to, before the drop is delivered.
#pragma once

#include <foundation/CCmFunction.h>
#include <foundation/CVector.h>

#include <vector>

class CElement;

struct CElDragItem {
    CElement* element = nullptr;
    CElement* container = nullptr;
    unsigned char accepted = 0;
    C2iVector home;  // the element's top-left in its container before the drag
    C2Vector homeOffset;  // and its positioner's offset
    long priority = 0;  // its place among the container's children
    CElement* floatingIn = nullptr;  // the container's link while it floats there
};

class CElDragRecord : public CCFEntryParms {
public:
    static constexpr unsigned long kPebbles = 0x70656262;  // 'pebb'
    enum : long { kPhaseStart = 0, kPhaseMove = 1, kPhaseDrop = 2 };

    CElDragRecord(unsigned long kind, CElement* source, CElement* sourceContainer);
    CElDragRecord(const CElDragRecord&) = default;
    CElDragRecord& operator=(const CElDragRecord&) = default;
    ~CElDragRecord() override = default;

    unsigned long Kind() const { return static_cast<unsigned long>(Class()); }
    long Phase() const { return long(Value()); }
    void SetPhase(long phase) { SetValue(phase); }
    CElement* Source() const { return source; }
    CElement* SourceContainer() const { return sourceContainer; }
    // A source, a source container and at least one item.
    bool IsValid() const { return source && sourceContainer && !items.empty(); }

    void AddItem(CElement* element, CElement* container);
    long ItemCount() const { return long(items.size()); }
    CElDragItem* Item(long i) { return i >= 0 && i < ItemCount() ? &items[size_t(i)] : nullptr; }
    std::vector<CElDragItem>& Items() { return items; }

    // Tells the start, moves the items with the pointer while a button is
    // held (drawing as they go), and delivers the drop at the pointer, in
    // the root's coordinates. The element that took the drop, or null.
    CElement* Run(CElement* root);
    // The same steps for a drag driven by its caller.
    void Start(CElement* root);
    void MoveBy(const C2iVector& delta);
    CElement* Drop(CElement* root, const C2iVector& point);

private:
    // The item moved by delta through its positioner or its location.
    static void MoveItem(CElDragItem& item, const C2iVector& delta);
    // Into the container's link and back, keeping its place on the screen.
    static void FloatItem(CElDragItem& item);
    static void LandItem(CElDragItem& item);

    CElement* source;
    CElement* sourceContainer;
    std::vector<CElDragItem> items;
};
