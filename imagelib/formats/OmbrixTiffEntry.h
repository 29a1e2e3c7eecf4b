// The TIFF row of the format registry.
#pragma once

struct sFormatEntry;

void FillTiffEntryHead(sFormatEntry& entry);
void FillTiffReaderEntry(sFormatEntry& entry);
void FillTiffWriterEntry(sFormatEntry& entry);
