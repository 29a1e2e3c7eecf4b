// The Targa row of the format registry: a reader only.
#pragma once

struct sFormatEntry;

void FillTargaReaderEntry(sFormatEntry& entry);
