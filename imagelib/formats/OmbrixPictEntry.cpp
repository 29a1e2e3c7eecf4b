#include "formats/OmbrixPictEntry.h"

#include "formats/CExPICTFile.h"
#include "formats/CImPICTFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

namespace {

// The format has one packing: no option is offered.
unsigned char PictOptionName(long, char*) { return 0; }

}  // namespace

void FillPictEntryHead(sFormatEntry& entry)
{
    // 'PICT'; '.PCT', made canonical by the registry
    FillFormatEntryHead(entry, 0x50494354, 0x2E504354, 124);
}

void FillPictReaderEntry(sFormatEntry& entry)
{
    FillPictEntryHead(entry);
    entry.readerPresent = 0;
    entry.readerFactory = NewPictPlaceholderReader;
}

void FillPictWriterEntry(sFormatEntry& entry)
{
    FillPictEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = PictOptionName;
    entry.writerFactory = NewPictWriter;
}

void FillPhotoCDEntry(sFormatEntry& entry)
{
    // 'PCDI'; '.PCD'
    FillFormatEntryHead(entry, 0x50434449, 0x2E504344, 124, 1);
    entry.readerPresent = 0;
    entry.readerFactory = NewPictPlaceholderReader;
}
