#include "shell/EditDialogState.h"

long EditDialogState = kEditDialogNone;
