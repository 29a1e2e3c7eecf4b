// The BMP row of the format registry.
#pragma once

struct sFormatEntry;

void FillBmpEntryHead(sFormatEntry& entry);
void FillBmpReaderEntry(sFormatEntry& entry);
void FillBmpWriterEntry(sFormatEntry& entry);
