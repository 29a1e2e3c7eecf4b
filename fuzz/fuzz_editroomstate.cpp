// The edit room's saved state: the bytes go on a byte stack as the atom
// gives them back and the room reads its version and its favourites off
// it; a state that was read is written back and read again to the same
// favourites.
#include "dialogs/CTransFav.h"
#include "dialogs/SoundFavourites.h"
#include "document/CSoundFxData.h"
#include "rooms/EditRoom.h"

#include "FuzzReach.h"

#include <foundation/CMemPool.h>
#include <foundation/CStack.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct SFavourites {
    CTransFav transitions[CTransFav::kCount];
    CSoundFxData sounds[kSoundFavCount];
};

SFavourites Take()
{
    SFavourites f;
    for (long n = 0; n < CTransFav::kCount; ++n)
        f.transitions[n] = GetInTransFav(n);
    for (long n = 0; n < kSoundFavCount; ++n)
        f.sounds[n] = *GetSoundFav(n);
    return f;
}

bool Same(const SFavourites& a, const SFavourites& b)
{
    for (long n = 0; n < CTransFav::kCount; ++n)
        if (std::memcmp(a.transitions[n].name, b.transitions[n].name, CTransFav::kNameSize) != 0 ||
            a.transitions[n].speed != b.transitions[n].speed || !(a.transitions[n].speed >= 0.0f) ||
            a.transitions[n].speed > 1.0f)
            return false;
    for (long n = 0; n < kSoundFavCount; ++n) {
        const CSoundFxData& x = a.sounds[n];
        const CSoundFxData& y = b.sounds[n];
        if (x.flags != y.flags || x.category != y.category || x.cdTrack != y.cdTrack || x.cdLevel != y.cdLevel ||
            x.waveLevel != y.waveLevel || x.masterLevel != y.masterLevel ||
            std::strcmp(x.FileSp().Path(), y.FileSp().Path()) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pools = CMemPool::Initialize(16 << 20, 1 << 20, 64 << 20);
    CStack stack;
    if (!pools || !stack.IsValid() || stack.Push(data, static_cast<unsigned long>(size)))
        return 0;
    for (long n = 0; n < CTransFav::kCount; ++n)
        GetInTransFav(n) = CTransFav();
    for (long n = 0; n < kSoundFavCount; ++n)
        *GetSoundFav(n) = CSoundFxData();
    bool matched = false;
    if (ReadEditRoomState(stack, matched) != 0 || !matched)
        return 0;
    const SFavourites read = Take();
    CStack again;
    if (WriteEditRoomState(again) != 0 || ReadEditRoomState(again, matched) != 0 || !matched || !Same(read, Take()))
        std::abort();
    FuzzReached();
    return 0;
}
