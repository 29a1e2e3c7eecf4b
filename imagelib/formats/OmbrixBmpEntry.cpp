#include "formats/OmbrixBmpEntry.h"

#include "formats/CExBitmapFile.h"
#include "formats/CImBitmapFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillBmpEntryHead(sFormatEntry& entry)
{
    // 'BMP '; '.BMP', made canonical by the registry
    FillFormatEntryHead(entry, 0x424D5020, 0x2E424D50, 120);
}

void FillBmpReaderEntry(sFormatEntry& entry)
{
    FillBmpEntryHead(entry);
    entry.readerPresent = 1;
    entry.readerFactory = NewBmpReader;
}

void FillBmpWriterEntry(sFormatEntry& entry)
{
    FillBmpEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = nullptr;
    entry.writerFactory = NewBmpWriter;
}
