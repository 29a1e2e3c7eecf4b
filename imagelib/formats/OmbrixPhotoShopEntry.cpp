#include "formats/OmbrixPhotoShopEntry.h"

#include "formats/CExPhotoShopFile.h"
#include "formats/CImPhotoShopFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "frame/OmbrixFrame.h"

void FillPhotoShopEntryHead(sFormatEntry& entry)
{
    // '8BPS'; '.PSD', made canonical by the registry
    FillFormatEntryHead(entry, 0x38425053, 0x2E505344, 123);
}

void FillPhotoShopReaderEntry(sFormatEntry& entry)
{
    FillPhotoShopEntryHead(entry);
    entry.typeCodes[1] = 0x3842494D;  // '8BIM'
    entry.readerPresent = 1;
    entry.readerFactory = NewPhotoShopReader;
}

void FillPhotoShopWriterEntry(sFormatEntry& entry)
{
    FillPhotoShopEntryHead(entry);
    entry.writerPresent = 1;
    entry.optionName = PhotoShopOptionName;
    entry.writerFactory = NewPhotoShopWriter;
}

unsigned char PhotoShopOptionName(long option, char* text)
{
    return FormatOptionName(102, 2, option, text);
}
