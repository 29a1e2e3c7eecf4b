/*
 * Keeps a fixed table of sound settings for the whole run and moves it to and from a stack.
 * GetSoundFav is the bounds-checked way in; SaveSoundFavs pushes the table and LoadSoundFavs pops
 * it and relinks missing files, so the two must keep mirrored orders.
 */
#include "dialogs/SoundFavourites.h"

#include "document/FileSpecHelpers.h"
#include "document/CSoundFxData.h"
#include "playback/CSoundMgr.h"

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>

namespace {

// Made at first use rather than before main: nothing the settings' base
// needs can be missing then.
CSoundFxData* Favourites()
{
    static CSoundFxData favourites[kSoundFavCount];
    return favourites;
}

}  // namespace

CSoundFxData* GetSoundFav(long n)
{
    if (n < 0 || n >= kSoundFavCount)
        return nullptr;
    return &Favourites()[n];
}

long SaveSoundFavs(CStack* stack)
{
    if (!stack)
        return kUlvraNoError;
    for (long n = 0; n < kSoundFavCount; ++n)
        Favourites()[n].Save(*stack);
    return kUlvraNoError;
}

long LoadSoundFavs(CStack* stack)
{
    if (!stack)
        return kUlvraNoError;
    // The stack gives back last what was pushed first: SaveSoundFavs pushes 0, 1, 2, 3, 4, so the
    // first record popped belongs to favourite 4.
    for (long n = kSoundFavCount - 1; n >= 0; --n) {
        CSoundFxData& favourite = Favourites()[n];
        favourite.Load(*stack);
        CSoundMgr* mgr = GetSoundMgr();
        if (mgr && !FileExists(favourite.SoundFileSp()))
            mgr->RelinkSoundFile(favourite);
    }
    return kUlvraNoError;
}

long PreviewSoundFav(CSoundFxData* setting)
{
    CSoundMgr* mgr = GetSoundMgr();
    if (!setting || !mgr)
        return kUlvraErrOutOfMemory;
    setting->flags |= CSoundFxData::kHasSound;
    return mgr->PlaySoundFx(*setting, true);
}
