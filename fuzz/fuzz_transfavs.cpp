// Puts the bytes on a byte stack and reads the transition favourites off
// it: every name read stays terminated and every speed within 0..1, and
// what is read is written back and read again unchanged.
#include "dialogs/CTransFav.h"

#include "FuzzReach.h"

#include <foundation/CMemPool.h>
#include <foundation/CStack.h>
#include <foundation/UlvraSys.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pools = CMemPool::Initialize(16 << 20, 1 << 20, 64 << 20);
    CStack stack;
    if (!pools || !stack.IsValid() || stack.Push(data, size))
        return 0;
    LoadInTransFavs(&stack);
    const bool whole = err_ == 0;
    for (long n = 0; n < CTransFav::kCount; ++n) {
        const CTransFav& fav = GetInTransFav(n);
        if (std::memchr(fav.name, 0, sizeof fav.name) == nullptr || !(fav.speed >= 0.0f && fav.speed <= 1.0f))
            std::abort();
    }
    CStack again;
    SaveInTransFavs(&again);
    CTransFav before[CTransFav::kCount];
    for (long n = 0; n < CTransFav::kCount; ++n)
        before[n] = GetInTransFav(n);
    LoadInTransFavs(&again);
    for (long n = 0; n < CTransFav::kCount; ++n)
        if (std::strcmp(before[n].name, GetInTransFav(n).name) != 0 || before[n].speed != GetInTransFav(n).speed)
            std::abort();
    if (whole)
        FuzzReached();
    return 0;
}
