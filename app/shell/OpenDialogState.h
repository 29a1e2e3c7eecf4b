// Which editing dialog is open, one value for the whole program: rooms, film
// strips and menus refuse (or beep at) most commands while it is not 0. It
// is the edit room's EditDialogState, read and set by function.
#pragma once

#include "shell/EditDialogState.h"

inline constexpr long kNoDialogOpen = kEditDialogNone;
inline constexpr long kTransitionInDialogOpen = kEditDialogInTransition;
inline constexpr long kTransitionOutDialogOpen = kEditDialogOutTransition;
inline constexpr long kSoundFxDialogOpen = kEditDialogSound;
inline constexpr long kTextFxDialogOpen = kEditDialogTextFx;

long OpenDialogState();
// The dialogs set it when they open and clear it when they close.
void SetOpenDialogState(long state);
