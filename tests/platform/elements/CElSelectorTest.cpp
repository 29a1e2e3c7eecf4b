// Children selected and dragged with the pointer: the selection a press
// makes, Shift's toggle, a drag of every selected child through the
// container's link, and positioned children moved by their offsets.
#include "ElementsTestSupport.h"

#include "elements/CElDragRecord.h"
#include "elements/CElSelector.h"
#include "elements/CElSystem.h"
#include "elements/CPositioner.h"

#include <vector>

namespace orvane::test {
namespace {

constexpr unsigned long kKind = 0x74657374;  // 'test'

// A container at (50, 50) with three 20 x 10 children side by side, placed
// by positioners as the program places its texts, and a floater over the
// whole root for the container's link.
class SelectorTest : public ElementsTest {
protected:
    void SetUp() override
    {
        ElementsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(MakeCanvas(), nullptr);
        root = canvas->Root();
        container = new CElement(CiRect(50, 50, 250, 150), 1, 1, 0, "container");
        floater = new CElement(CiRect(0, 0, 240, 320), 1, 1, 1, "floater");
        ASSERT_EQ(root->AddDescendent(container, 100), 0);
        ASSERT_EQ(root->AddDescendent(floater, 200), 0);
        for (int i = 0; i < 3; ++i) {
            auto* child = new CElement(CiRect(0, 0, 10, 20), 1, 1, 0, "child");
            CPositioner placing;
            placing.SetOffset(C2Vector(float(10 + 30 * i), 10.0f));
            placing.SetPixels(C2Vector(20, 10));
            for (int f = 0; f < 4; ++f)
                placing.SetFlag(f, 1);
            child->SetPositioner(placing);
            child->SetStateProc(&Told);
            ASSERT_EQ(container->AddDescendent(child, 1), 0);
            child->SetLocation(child->Location().TopLeft(), 0);
            children.push_back(child);
        }
        container->SetLink(floater);
        changes.clear();
    }
    void TearDown() override
    {
        Win32SetInputHook(nullptr, nullptr);
        Win32ResetInput();
        ElementsTest::TearDown();
    }

    static long Told(CElement* element, long old)
    {
        changes.push_back({element, old, long(element->State0())});
        return 0;
    }
    static std::vector<long> States(const std::vector<CElement*>& of)
    {
        std::vector<long> out;
        for (CElement* e : of)
            out.push_back(e->State0());
        return out;
    }
    // The button goes down at a desktop point, its message taken off the
    // queue (a waiting press would end the program's loops at once).
    static void PressAt(int x, int y)
    {
        Win32InjectMouseMove(x, y);
        Win32InjectMouseButton(0, TRUE);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
        }
    }
    // While the program polls: the pointer moves by step each time, for
    // steps times, then the button goes up.
    struct Moves {
        int x, y, dx, dy, steps;
        int done = 0;
    };
    static void Hook(void* self)
    {
        auto* m = static_cast<Moves*>(self);
        if (m->done > m->steps)
            return;
        if (m->done++ < m->steps) {
            m->x += m->dx;
            m->y += m->dy;
            Win32InjectMouseMove(m->x, m->y);
            return;
        }
        Win32InjectMouseButton(0, FALSE);
    }

    struct Change {
        CElement* element;
        long before, after;
    };
    static inline std::vector<Change> changes;
    CElement* root = nullptr;
    CElement* container = nullptr;
    CElement* floater = nullptr;
    std::vector<CElement*> children;
};

TEST_F(SelectorTest, APressSelectsOneShiftTogglesAndAPressBesideDeselects)
{
    // Each press is let go at once: no drag.
    struct Step {
        C2iVector at;  // in the container
        bool shift;
        std::vector<long> states;
        bool claimed;
    } steps[] = {
        {{15, 15}, false, {1, 0, 0}, true},
        {{45, 15}, false, {0, 1, 0}, true},   // another child alone
        {{75, 15}, true, {0, 1, 1}, true},    // Shift adds
        {{45, 15}, true, {0, 0, 1}, true},    // and takes away
        {{75, 15}, false, {0, 0, 1}, true},   // a selected child stays as it is
        {{150, 80}, true, {0, 0, 1}, false},  // Shift beside them keeps the selection
        {{150, 80}, false, {0, 0, 0}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at.x) + (s.shift ? " shift" : ""));
        if (s.shift)
            Win32InjectKey(VK_SHIFT, TRUE);
        CElement* hit = nullptr;
        EXPECT_EQ(CElSelector::Press(container, s.at, kKind, &hit), 0);
        if (s.shift)
            Win32InjectKey(VK_SHIFT, FALSE);
        EXPECT_EQ(States(children), s.states);
        EXPECT_EQ(hit, s.claimed ? container : nullptr);
    }
    // Every change was told with the state before it.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes[0].before, 0);
    EXPECT_EQ(changes[0].after, 1);
}

TEST_F(SelectorTest, HoldingAndMovingDragsTheSelectedChildrenThroughTheLink)
{
    static std::vector<std::string> seen;
    seen.clear();
    static CElement* floaterSeen = nullptr;
    floaterSeen = floater;
    container->SetCustomProc([](CElement* e, CElement** hit, const C2iVector& p, CCFEntryParms* parms) -> long {
        auto* drag = static_cast<CElDragRecord*>(parms);
        std::string line = std::to_string(drag->Phase()) + ":";
        for (CElDragItem& item : drag->Items())
            line += item.element->Parent() == floaterSeen ? " floating" : " home";
        seen.push_back(line);
        if (drag->Phase() == CElDragRecord::kPhaseDrop && e->LocalLocation().InOpenR(p)) {
            for (CElDragItem& item : drag->Items())
                item.accepted = 1;
            *hit = e;
        }
        return 0;
    });
    children[2]->SetState0(2, 0);
    // Pressed on the first child at desktop (65, 65), then 10 steps of (2, 1).
    PressAt(65, 65);
    Moves moves{65, 65, 2, 1, 10};
    Win32SetInputHook(&Hook, &moves);
    CElement* hit = nullptr;
    EXPECT_EQ(CElSelector::Press(container, C2iVector(15, 15), kKind, &hit), 0);
    Win32SetInputHook(nullptr, nullptr);
    EXPECT_EQ(hit, container);
    // The press made the first child the only selected one.
    EXPECT_EQ(States(children), (std::vector<long>{1, 0, 0}));
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), "0: home");
    // Back in their container before the drop is told.
    EXPECT_EQ(seen.back(), "2: home");
    EXPECT_EQ(children[0]->Parent(), container);
    // Moved by all of the pointer's way, its positioner's offset with it.
    EXPECT_EQ(children[0]->Location().TopLeft(), C2iVector(30, 20));
    EXPECT_EQ(children[0]->Positioner()->Offset().x, 30.0f);
    EXPECT_EQ(children[0]->Positioner()->Offset().y, 20.0f);
    EXPECT_EQ(children[1]->Location().TopLeft(), C2iVector(40, 10));
    // Laying the container out again keeps it there.
    container->SetLocation(CiRect(50, 50, 250, 151), 0);
    EXPECT_EQ(children[0]->Location().TopLeft(), C2iVector(30, 20));
}

TEST_F(SelectorTest, ADropNobodyTakesPutsPositionedChildrenBackHome)
{
    CElDragRecord drag(kKind, children[0], container);
    drag.AddItem(children[0], container);
    drag.AddItem(children[1], container);
    drag.Start(root);
    EXPECT_EQ(children[0]->Parent(), floater);
    // Where it was on the screen, now in the floater's coordinates.
    EXPECT_EQ(children[0]->Location().TopLeft(), C2iVector(60, 60));
    drag.MoveBy(C2iVector(7, -3));
    EXPECT_EQ(children[1]->Location().TopLeft(), C2iVector(97, 57));
    EXPECT_EQ(drag.Drop(root, C2iVector(5, 5)), nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(children[size_t(i)]->Parent(), container);
        EXPECT_EQ(children[size_t(i)]->Location().TopLeft(), C2iVector(10 + 30 * i, 10));
        EXPECT_EQ(children[size_t(i)]->Positioner()->Offset().x, float(10 + 30 * i));
    }
    // Without a link they are dragged where they are.
    container->SetLink(nullptr);
    CElDragRecord plain(kKind, children[2], container);
    plain.AddItem(children[2], container);
    plain.Start(root);
    EXPECT_EQ(children[2]->Parent(), container);
}

}  // namespace
}  // namespace orvane::test
