// Which editing dialog is open, one value for the whole program: rooms, film
// strips and menus refuse (or beep at) most commands while it is not 0.
#pragma once

inline constexpr long kNoDialogOpen = 0;
inline constexpr long kTransitionInDialogOpen = 1;
inline constexpr long kTransitionOutDialogOpen = 2;
inline constexpr long kSoundFxDialogOpen = 4;
inline constexpr long kTextFxDialogOpen = 16;

long OpenDialogState();
// The dialogs set it when they open and clear it when they close.
void SetOpenDialogState(long state);
