// Puts the bytes on a byte stack and reads slide sound records off its top
// until one fails; every record read is written back once and read again,
// which must give the same record.
#include "document/CSoundFxData.h"

#include "FuzzReach.h"

#include <foundation/CMemPool.h>
#include <foundation/CStack.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pools = CMemPool::Initialize(16 << 20, 1 << 20, 64 << 20);
    CStack stack;
    if (!pools || !stack.IsValid() || stack.Push(data, size))
        return 0;
    bool loaded = false;
    CSoundFxData sound;
    while (sound.Load(stack) == 0) {
        CStack again;
        CSoundFxData copy;
        if (sound.Save(again) || copy.Load(again) || copy.flags != sound.flags || copy.category != sound.category ||
            std::strcmp(copy.FileSp().Path(), sound.FileSp().Path()) != 0 ||
            std::strcmp(copy.MediaFileSp().Path(), sound.MediaFileSp().Path()) != 0)
            std::abort();
        loaded = true;
    }
    if (loaded)
        FuzzReached();
    return 0;
}
