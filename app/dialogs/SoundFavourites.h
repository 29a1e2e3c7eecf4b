// The five favourite sound settings of the edit room's "sound fx" dots, for
// the whole run: stored and recalled by the sound dialog, applied straight
// to the slides by the room while the dialog is closed, and kept with the
// room's state as five sound records (favourite 0 pushed first).
#pragma once

class CSoundFxData;
class CStack;

inline constexpr long kSoundFavCount = 5;

// Favourite n (0..4), null for any other n.
CSoundFxData* GetSoundFav(long n);
// Pushes favourites 0..4; 0 (a failed push is not reported).
long SaveSoundFavs(CStack* stack);
// Pops favourites 4..0; one whose file is gone is looked for again in its
// sound folder. 0 (a failed pop leaves that favourite as it was).
long LoadSoundFavs(CStack* stack);
// Marks the setting as having a sound and plays it: the sound manager's
// result, 9 without a manager.
long PreviewSoundFav(CSoundFxData* setting);
