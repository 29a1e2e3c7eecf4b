// The file-format plug-in modules beside the format registry: what the
// registry asks of them is declared in frame/OmbrixFormatPlugins.h, their
// runs in services/OmbrixPSPluginRuns.h. Here, what the file dialogs ask.
#pragma once

#include "frame/OmbrixFormatPlugins.h"

// Appends to a dialog's type list a pair for each extension that a module
// reads (writes) and no built-in reader (writer) claims, labelled with the
// module's menu name, while the list has room: 1 for an empty plug-in
// table, else 0.
long AppendPSFormatReaderFilters(char* list, long& used, long capacity);
long AppendPSFormatWriterFilters(char* list, long& used, long capacity);
