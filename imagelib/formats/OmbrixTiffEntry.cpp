#include "formats/OmbrixTiffEntry.h"

#include "formats/CExTiffFile.h"
#include "formats/CImTiffFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillTiffEntryHead(sFormatEntry& entry)
{
    // 'TIFF'; '.TIF', made canonical by the registry
    FillFormatEntryHead(entry, 0x54494646, 0x2E544946, 126);
}

void FillTiffReaderEntry(sFormatEntry& entry)
{
    FillTiffEntryHead(entry);
    entry.readerPresent = 1;
    entry.readerFactory = NewTiffReader;
}

void FillTiffWriterEntry(sFormatEntry& entry)
{
    FillTiffEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = nullptr;
    entry.writerFactory = NewTiffWriter;
}
