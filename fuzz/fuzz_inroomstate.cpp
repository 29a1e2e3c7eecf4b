// The in room's saved state: the bytes go on a byte stack as the atom gives
// them back, the in room reads its version and the quick show-setup panel's
// record off it; a record that was read is written back once.
#include "rooms/CZUBWidget.h"
#include "rooms/InRoom.h"

#include "FuzzAppl.h"
#include "FuzzReach.h"

#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The byte stack takes its memory from the application's pools.
    static CFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        return new CFuzzAppl(CApplParms("fuzz in room", 1ul << 20, 1ul << 20, 4ul << 20));
    }();
    if (!appl->IsValid())
        return 0;
    CStack stack;
    if (!stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    CZUBRecord record;
    bool matched = false;
    if (ReadInRoomState(stack, record, matched) == 0 && matched) {
        FuzzReached();
        CStack out;
        WriteInRoomState(out, record);
    }
    return 0;
}
