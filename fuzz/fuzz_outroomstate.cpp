// The out room's saved state: the bytes go on a byte stack as the atom
// gives them back, and the room reads its version and its record off it; a
// record that was read holds values a print preview has, and written back
// it comes out the same.
#include "rooms/OutRoom.h"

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
        return new CFuzzAppl(CApplParms("fuzz out room", 1ul << 20, 1ul << 20, 4ul << 20));
    }();
    if (!appl->IsValid())
        return 0;
    CStack stack;
    if (!stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    SOutRoomRecord record;
    bool matched = false;
    const long err = ReadOutRoomState(stack, record, matched);
    if (err != 0 && matched)
        std::abort();
    if (err != 0 || !matched)
        return 0;
    FuzzReached();
    if (record.grid < 1 || record.grid > 4 || (record.namesOn != 0 && record.namesOn != 1) ||
        (record.numbersOn != 0 && record.numbersOn != 1))
        std::abort();
    CStack out;
    if (WriteOutRoomState(out, record) || out.Size() != kOutRoomRecordBytes + 64)
        std::abort();
    uint8_t written[kOutRoomRecordBytes + 64];
    if (out.Pop(written + kOutRoomRecordBytes, 64) || out.Pop(written, kOutRoomRecordBytes))
        std::abort();
    const uint8_t* record0 = data + size - 64 - kOutRoomRecordBytes;
    if (std::memcmp(written, record0, 12) != 0)
        std::abort();
    return 0;
}
