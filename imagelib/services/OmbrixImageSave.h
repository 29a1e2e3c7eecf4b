// Writing a save request without a dialog: through the registry's writer for
// its type or extension, else through a file-format plug-in module that
// writes the extension. Every picture goes to a new file beside its target,
// which replaces the target only once it is whole.
#pragma once

#include "frame/sSaveImageParams.h"

// 0, or the error of before, of the writing or of after. A request that no
// writer and no module can write writes nothing and gives 14; with Control
// held the built-in writers are passed over.
long SaveImageWithoutDialog(sSaveImageParams* params);
