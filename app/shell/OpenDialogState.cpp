#include "shell/OpenDialogState.h"

namespace {

long gOpenDialog = kNoDialogOpen;

}  // namespace

long OpenDialogState() { return gOpenDialog; }

void SetOpenDialogState(long state) { gOpenDialog = state; }
