// The map room's saved state: the bytes go on a byte stack as the atom
// gives them back, and the room system reads its version, the desktop's
// pebbles and the room word off it; a state that was read is written back
// once.
#include "arrange/CPebbleNet.h"
#include "document/CImLinkMgr.h"
#include "rooms/MapRoom.h"
#include "rooms/ProgramStart.h"

#include "FuzzAppl.h"
#include "FuzzReach.h"

#include <elements/CTxElement.h>

#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CLinkFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        // The program's readers, as the program's start installs them.
        FillProgramServices();
        return new CLinkFuzzAppl("fuzz map room");
    }();
    if (!appl->IsValid())
        return 0;
    CStack stack;
    if (!stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    if (InitializeImLinkMgr()) {
        TerminateImLinkMgr();
        return 0;
    }
    {
        CTxElement container(CiRect(0, 0, 360, 640));
        CDesktop desktop(&container);
        long room = -1;
        bool matched = false;
        if (ReadMapRoomState(stack, &desktop, room, matched) == 0 && matched) {
            FuzzReached();
            CStack out;
            WriteMapRoomState(out, &desktop, room);
        }
        desktop.DeleteAll();
    }
    TerminateImLinkMgr();
    return 0;
}
