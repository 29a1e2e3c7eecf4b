// Which edit dialog of the edit room is open. Each dialog sets its number
// when it opens and 0 when it closes; the film strips, the rooms, the menus
// and the favourite dots read it to refuse or redirect what would disturb
// the open dialog.
#pragma once

enum : long {
    kEditDialogNone = 0,
    // The show settings dialog uses the in-transition number too.
    kEditDialogInTransition = 1,
    kEditDialogOutTransition = 2,
    kEditDialogSound = 4,
    kEditDialogTextFx = 16,
};

extern long EditDialogState;
