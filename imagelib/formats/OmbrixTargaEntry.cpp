#include "formats/OmbrixTargaEntry.h"

#include "formats/CImTargaFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillTargaReaderEntry(sFormatEntry& entry)
{
    // 'TPIC'; '.TGA', made canonical by the registry
    FillFormatEntryHead(entry, 0x54504943, 0x2E544741, 125);
    entry.readerPresent = 1;
    entry.readerFactory = NewTargaReader;
}
