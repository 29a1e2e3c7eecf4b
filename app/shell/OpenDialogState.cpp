#include "shell/OpenDialogState.h"

long OpenDialogState() { return EditDialogState; }

void SetOpenDialogState(long state) { EditDialogState = state; }
