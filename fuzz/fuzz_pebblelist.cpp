// A saved pebble list: the bytes go on a byte stack as the map room's state
// gives them to the desktop, which reads its pebbles off it; a list that
// was read is written back once.
#include "arrange/CPebbleNet.h"
#include "document/CImLinkMgr.h"
#include "rooms/ProgramStart.h"

#include "FuzzAppl.h"
#include "FuzzReach.h"

#include <elements/CTxElement.h>

#include <foundation/CSpoolSys.h>
#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CLinkFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        // The program's readers, as the program's start installs them.
        FillProgramServices();
        return new CLinkFuzzAppl("fuzz pebbles");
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
        if (desktop.Expand(stack) == 0) {
            FuzzReached();
            CStack out;
            desktop.Flatten(out);
        }
        desktop.DeleteAll();
    }
    TerminateImLinkMgr();
    return 0;
}
