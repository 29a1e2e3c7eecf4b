// The format registry: one table of every picture format the library reads
// or writes, built in or registered by the program. Readers are chosen by
// the file's extension; a format's own header check then accepts the file.
// File-format plug-ins of the image services are asked whenever the table
// has no answer.
#pragma once

#include "foundation/CBaseObject.h"

#include <cstdint>

class CExFile;
class CFileSp;
class CImFile;
class CImImageFile;
class CMemBlock;

using ReaderFactory = CImFile* (*)(const CFileSp& file, long rowsPerRead, long mode);
using MemoryReaderFactory = CImFile* (*)(CMemBlock* block, long rowsPerRead, long mode);
using OptionNameCallback = unsigned char (*)(long option, char* text);
using WriterFactory = CExFile* (*)(const CFileSp& file, long option);

struct sFormatEntry {
    uint32_t typeCodes[4];       // the first is the format's main code; unused slots 0
    uint32_t extensionCodes[4];  // canonical: '.', then three lower-case characters
    char name[64];
    unsigned char readerPresent;
    unsigned char readerMenuActive;
    ReaderFactory readerFactory;
    MemoryReaderFactory memoryReaderFactory;
    unsigned char writerPresent;
    unsigned char writerMenuActive;
    OptionNameCallback optionName;
    WriterFactory writerFactory;
};

// The head every built-in entry starts from: the main type and extension
// codes, and the name, the library's text at index of the list, cut to the
// entry's room.
void FillFormatEntryHead(sFormatEntry& entry, uint32_t type, uint32_t extension, long list, long index = 0);
// A writer's option name: the list's text option - 1 for options 1 to count,
// into text (256 bytes); 0 and an empty text for other options.
unsigned char FormatOptionName(long list, long count, long option, char* text);

class COmbrix_InternalRW : public CBaseObject {
public:
    static constexpr long kMaxEntries = 50;
    static constexpr uint32_t kUndeterminedType = 0x3F3F3F3F;  // '????'

    // ---- registration and the dialogs' menus ----
    static long InitializeReader_Custom(long typeCode, long extensionCode, const char* name, ReaderFactory factory);
    static long InitializeReader_Custom(long typeCode, const char* extension, const char* name,
                                        ReaderFactory factory);
    static long InitializeWriter_Custom(long typeCode, const char* extension, const char* name,
                                        WriterFactory factory, OptionNameCallback optionName);
    static long ActivateReaderMenuitem(long typeCode, const char* extension, const char* menuName, unsigned char on);
    static long ActivateWriterMenuitem(long typeCode, const char* extension, const char* menuName, unsigned char on);
    static long ActivateAllReaderMenuitems(unsigned char on);
    static long ActivateAllWriterMenuitems(unsigned char on);

    // ---- the library's own use ----
    // Loads the "TurnedOffFeatures" texts and looks for the slide viewer's
    // folder, then builds the table.
    static void BuildFormatRegistry();
    // The same with the two turned-off lists and the slide viewer's
    // presence given.
    static void BuildFormatRegistry(const char* readersOff, const char* writersOff, bool slideViewerPresent);
    static long FindReaderIndexByType(long typeCode, long from);
    static long FindWriterIndexByType(long typeCode, long from);
    static long FindReaderIndexByExtension(long extensionCode, long from);
    static bool HasReaderForExtension(long extensionCode);
    static bool HasWriterForType(long typeCode);
    static bool HasWriterForExtension(long extensionCode);
    static bool WriterTypeFromExtensionText(const char* extension, long& typeCode);
    static long FindWriterIndexByName(const char* text, long from);
    static long GetFormatName(long typeCode, char* buffer, long length);
    static long TypeCodeFromExtension(const CFileSp& file);
    static bool IsKnownImageFileName(const char* name);
    static bool ExtensionTextToCode(const char* text, long& code);
    static void ExtensionCodeToText(long code, char* buffer5);
    static long CanonicalExtensionCode(long code);
    static unsigned char GetWriterOptionName(long index, long option, char* text);
    static long BuildReaderFilterText(char* buffer, long& length, long capacity);
    static long BuildWriterFilterText(char* buffer, long& length, long capacity);
    // Makes the reader of the first entry that reads the type: from the
    // memory block when one is given and valid, else from the file. 2 when
    // no entry or no factory of the needed kind, 9 when the factory made no
    // reader or an invalid one; reader is null then.
    static long CreateReader(const CFileSp& file, long typeCode, CMemBlock* block, long rowsPerRead, long mode,
                             CImFile*& reader);
    // The same for an image file: with its reader mode, and the reader (or
    // none) given to it.
    static long CreateReaderForImageFile(const CFileSp& file, CImImageFile* imageFile, long typeCode,
                                         CMemBlock* block, long rowsPerRead);
    static CExFile* CreateWriterForType(const CFileSp& file, long typeCode, long option);

    static bool IsNamedInFeatureList(const char* list, const char* name);
    static long Count();
    static const sFormatEntry* Entry(long index);
    // The entry being filled by a format's fill procedures.
    static sFormatEntry* MutableEntry(long index);
};
