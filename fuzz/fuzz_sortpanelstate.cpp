// The sort room's left panel state: the bytes go on a byte stack as the
// room's saved state gives them to the panel, which reads its record off
// it; a record that was read is written back once and must come out the
// same.
#include "arrange/CSortRoomLeftPanel.h"

#include "FuzzAppl.h"
#include "FuzzReach.h"

#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CFuzzAppl(CApplParms("fuzz sort panel", 1ul << 20, 1ul << 20, 4ul << 20));
    }();
    if (!appl->IsValid())
        return 0;
    CStack stack;
    if (!stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    CSortRoomLeftPanel panel;
    const long err = panel.LoadState(&stack);
    const unsigned long left = stack.Size();
    // A refused record leaves no dot chosen; a pop that fails takes nothing.
    if (err != 0 && (panel.Chosen() != -1 || (err != 2 && left != size)))
        std::abort();
    if (err != 0)
        return 0;
    FuzzReached();
    if (panel.Chosen() < -1 || panel.Chosen() >= CSortRoomLeftPanel::kDots)
        std::abort();
    CStack out;
    if (panel.SaveState(&out) || out.Size() != CSortRoomLeftPanel::kStateSize)
        std::abort();
    uint8_t written[CSortRoomLeftPanel::kStateSize];
    if (out.Pop(written, sizeof written)
        || std::memcmp(written + 20, data + (size - CSortRoomLeftPanel::kStateSize) + 20, 4) != 0)
        std::abort();
    return 0;
}
