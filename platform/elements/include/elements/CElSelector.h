// How the user selects and drags the children of a container with the
// pointer, for a container whose button procedure asks for it: a press on
// a child selects it alone (state 1; a selected child stays selected with
// the others), Shift toggles it, a press beside every child deselects them
// all; holding the button and moving drags the selected children with a
// drag record of the given kind (CElDragRecord), through the container's
// link when it has one. Every change of a child's state goes through
// SetState0, so its state procedure hears of it.
#pragma once

#include <foundation/CVector.h>

class CElement;

class CElSelector {
public:
    // Before the pointer has moved this far the press is not yet a drag.
    static constexpr long kDragSlop = 3;

    // point in the container's coordinates. A press on a child is claimed
    // (*hit = the container); one beside them is not. 0.
    static long Press(CElement* container, const C2iVector& point, unsigned long dragKind, CElement** hit);
    // The front-most shown child whose rectangle holds the point, or null.
    static CElement* ChildAt(const CElement* container, const C2iVector& point);
    // Every shown child in a state other than 0 set to 0, except keep.
    static void DeselectAll(CElement* container, const CElement* keep);
    // Drags the shown selected children from the pointer's place at start
    // (desktop coordinates) while a button is held; the element that took
    // the drop, or null.
    static CElement* DragSelected(CElement* container, const C2iVector& start, unsigned long dragKind,
                                  CElement* source);
};
