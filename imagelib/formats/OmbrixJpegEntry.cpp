#include "formats/OmbrixJpegEntry.h"

#include "formats/CExJpegFile.h"
#include "formats/CImJpegFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillJpegEntryHead(sFormatEntry& entry)
{
    // 'JPEG'; '.JPG', made canonical by the registry
    FillFormatEntryHead(entry, 0x4A504547, 0x2E4A5047, 122);
}

void FillJpegReaderEntry(sFormatEntry& entry)
{
    FillJpegEntryHead(entry);
    entry.readerPresent = 1;
    entry.readerFactory = NewJpegReader;
    entry.memoryReaderFactory = NewJpegReaderFromMemory;
}

void FillJpegWriterEntry(sFormatEntry& entry)
{
    FillJpegEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = JpegOptionName;
    entry.writerFactory = NewJpegWriter;
}

unsigned char JpegOptionName(long option, char* text)
{
    return FormatOptionName(101, 4, option, text);
}
