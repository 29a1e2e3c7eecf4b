// The JPEG row of the format registry.
#pragma once

struct sFormatEntry;

void FillJpegEntryHead(sFormatEntry& entry);
void FillJpegReaderEntry(sFormatEntry& entry);
void FillJpegWriterEntry(sFormatEntry& entry);
// The names of the four quality steps (index 1 to 4) for the save dialog;
// false and an empty text for any other index. text holds 256 bytes.
unsigned char JpegOptionName(long index, char* text);
