#include "formats/OmbrixFlashPixEntry.h"

#include "formats/CExFlashPixFile.h"
#include "formats/CImFlashPixFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillFlashPixEntryHead(sFormatEntry& entry)
{
    // 'FPix'; '.FPX', made canonical by the registry
    FillFormatEntryHead(entry, 0x46506978, 0x2E465058, 121);
}

void FillFlashPixReaderEntry(sFormatEntry& entry)
{
    FillFlashPixEntryHead(entry);
    entry.typeCodes[1] = 0x46505820;  // 'FPX '
    entry.readerPresent = 1;
    entry.readerFactory = NewFlashPixReader;
}

void FillFlashPixWriterEntry(sFormatEntry& entry)
{
    FillFlashPixEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = FlashPixOptionName;
    entry.writerFactory = NewFlashPixWriter;
}

unsigned char FlashPixOptionName(long option, char* text)
{
    return FormatOptionName(104, 2, option, text);
}
