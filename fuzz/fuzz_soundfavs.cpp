// Puts the bytes on a byte stack and reads the five sound favourites off
// it; every path read fits its record, and what is read is written back
// and read again unchanged.
#include "dialogs/SoundFavourites.h"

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
    for (long n = 0; n < kSoundFavCount; ++n)
        *GetSoundFav(n) = CSoundFxData();
    const bool whole = stack.Size() >= kSoundFavCount * CSoundFxData::kRecordSize;
    LoadSoundFavs(&stack);
    CStack again;
    SaveSoundFavs(&again);
    CSoundFxData before[kSoundFavCount];
    for (long n = 0; n < kSoundFavCount; ++n)
        before[n] = *GetSoundFav(n);
    LoadSoundFavs(&again);
    for (long n = 0; n < kSoundFavCount; ++n) {
        const CSoundFxData& fav = *GetSoundFav(n);
        if (fav.flags != before[n].flags || fav.category != before[n].category || fav.cdTrack != before[n].cdTrack
            || fav.cdLevel != before[n].cdLevel || fav.waveLevel != before[n].waveLevel
            || fav.masterLevel != before[n].masterLevel
            || std::strcmp(fav.FileSp().Path(), before[n].FileSp().Path()) != 0
            || std::strlen(fav.FileSp().Path()) >= CSoundFxData::kPathField)
            std::abort();
    }
    if (whole)
        FuzzReached();
    return 0;
}
