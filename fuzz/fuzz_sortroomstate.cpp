// The sort room's saved state: the bytes go on a byte stack as the atom
// gives them back, and the room reads its version and then the left
// panel's record off it; a state that was read is written back once and
// must come out as long as it went in.
#include "arrange/CSortRoomLeftPanel.h"
#include "rooms/SortRoom.h"

#include "FuzzAppl.h"
#include "FuzzReach.h"

#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CFuzzAppl(CApplParms("fuzz sort room", 1ul << 20, 1ul << 20, 4ul << 20));
    }();
    if (!appl->IsValid())
        return 0;
    CStack stack;
    if (!stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    CSortRoomLeftPanel panel;
    bool matched = false;
    const long err = ReadSortRoomState(stack, panel, matched);
    // Refused: no dot is chosen.
    if ((err != 0 || !matched) && panel.Chosen() != -1)
        std::abort();
    if (err != 0 || !matched)
        return 0;
    FuzzReached();
    CStack out;
    if (WriteSortRoomState(out, panel) || out.Size() != CSortRoomLeftPanel::kStateSize + 64)
        std::abort();
    bool again = false;
    if (ReadSortRoomState(out, panel, again) || !again || out.Size() != 0)
        std::abort();
    return 0;
}
