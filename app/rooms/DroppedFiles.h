// The files dropped on the window or named on the command line, which
// drag and drop hands over one call each.
#pragma once

#include "shell/ProgramServices.h"

class CFileSp;

// Each file dropped on the window (user value 0) or named on the command
// line: a show is opened (at once, or after start-up for the command line)
// and the sort room shown; pictures and folders join the link table, and
// the pebbles of a whole group are made once it is complete. Non-zero
// skips the rest of the files.
long OnDroppedFile(const CFileSp* spec, unsigned char isFolder, long index, unsigned long userValue);
// The pebbles of the links added since MarkLinkCount, made at a fresh spot,
// selected, gathered on a spiral and shrunk to fit a diagonal of 256
// pixels: the first error.
long GatherNewPebbles();
// Forgets an open group of dropped files (its count and flag).
void ResetDroppedGroup();
bool DroppedGroupOpen();
long DroppedGroupCount();
