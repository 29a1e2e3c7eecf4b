#include "formats/COmbrix_InternalRW.h"

#include "formats/CExFile.h"
#include "formats/CImFile.h"
#include "formats/CImImageFile.h"
#include "formats/OmbrixBmpEntry.h"
#include "formats/OmbrixDrawingEntry.h"
#include "formats/OmbrixFilterEntry.h"
#include "formats/OmbrixFlashPixEntry.h"
#include "formats/OmbrixJpegEntry.h"
#include "formats/OmbrixPhotoShopEntry.h"
#include "formats/OmbrixPictEntry.h"
#include "formats/OmbrixPresentationEntry.h"
#include "formats/OmbrixTargaEntry.h"
#include "formats/OmbrixTiffEntry.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixFormatPlugins.h"

#include "foundation/CFileSp.h"
#include "foundation/CMemBlock.h"
#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

sFormatEntry gEntries[COmbrix_InternalRW::kMaxEntries];
long gCount = 0;

constexpr uint32_t Code(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

inline unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
inline unsigned char LowerByte(uint32_t code, int shift) { return Lower(static_cast<unsigned char>(code >> shift)); }

// The registration rule: a code that starts with '.' keeps it, any other
// code becomes '.' and its first three characters; letters lower-cased.
uint32_t CanonicalFromRegistration(uint32_t code)
{
    if (code == 0)
        return 0;
    if ((code >> 24) == '.')
        return Code('.', char(LowerByte(code, 16)), char(LowerByte(code, 8)), char(LowerByte(code, 0)));
    return Code('.', char(LowerByte(code, 24)), char(LowerByte(code, 16)), char(LowerByte(code, 8)));
}

void ClearEntry(sFormatEntry& e)
{
    std::memset(&e, 0, sizeof e);
    e.readerMenuActive = 1;
    e.writerMenuActive = 1;
}

void CopyName(sFormatEntry& e, const char* name)
{
    e.name[0] = 0;
    if (!name)
        return;
    size_t n = strnlen(name, sizeof e.name - 1);
    std::memcpy(e.name, name, n);
    e.name[n] = 0;
}

bool HoldsCode(const uint32_t (&slots)[4], uint32_t code)
{
    for (uint32_t slot : slots) {
        if (slot == 0)
            return false;
        if (slot == code)
            return true;
    }
    return false;
}

long Clamp(long from) { return from < 0 ? 0 : from; }

// An entry whose name text is missing would otherwise be the prefix of
// every menu name.
bool NamePrefixOf(const char* name, const char* text)
{
    if (!text || !*name)
        return false;
    for (; *name; ++name, ++text)
        if (!*text || Lower(static_cast<unsigned char>(*name)) != Lower(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

enum class ReaderKind { none, yes, placeholder, slideViewer };

// One built-in format. Formats whose reader or writer is not in this
// library yet carry no factory: the registry then answers 2 for them.
struct SBuiltIn {
    const char* listName;
    uint32_t type;
    uint32_t readerOnlyType;  // second type code, reader part only
    uint32_t extension;
    long textList;
    long textEntry;
    const char* fixedName;  // instead of a text
    ReaderKind reader;
    bool writer;
    void (*fillReader)(sFormatEntry&);
    void (*fillWriter)(sFormatEntry&);
};

// NOTE: the order is the table's order and so the dialogs' order.
const SBuiltIn kBuiltIns[] = {
    {"BMP", Code('B', 'M', 'P', ' '), 0, Code('.', 'B', 'M', 'P'), 120, 0, nullptr, ReaderKind::yes, true,
     FillBmpReaderEntry, FillBmpWriterEntry},
    {"TIF", Code('T', 'I', 'F', 'F'), 0, Code('.', 'T', 'I', 'F'), 126, 0, nullptr, ReaderKind::yes, true,
     FillTiffReaderEntry, FillTiffWriterEntry},
    {"PSD", Code('8', 'B', 'P', 'S'), Code('8', 'B', 'I', 'M'), Code('.', 'P', 'S', 'D'), 123, 0, nullptr,
     ReaderKind::yes, true, FillPhotoShopReaderEntry, FillPhotoShopWriterEntry},
    {"JPG", Code('J', 'P', 'E', 'G'), 0, Code('.', 'J', 'P', 'G'), 122, 0, nullptr, ReaderKind::yes, true,
     FillJpegReaderEntry, FillJpegWriterEntry},
    {"TGA", Code('T', 'P', 'I', 'C'), 0, Code('.', 'T', 'G', 'A'), 125, 0, nullptr, ReaderKind::yes, false,
     FillTargaReaderEntry, nullptr},
    {"FPX", Code('F', 'P', 'i', 'x'), Code('F', 'P', 'X', ' '), Code('.', 'F', 'P', 'X'), 121, 0, nullptr,
     ReaderKind::yes, true, FillFlashPixReaderEntry, FillFlashPixWriterEntry},
    {"PCT", Code('P', 'I', 'C', 'T'), 0, Code('.', 'P', 'C', 'T'), 124, 0, nullptr, ReaderKind::placeholder, true,
     FillPictReaderEntry, FillPictWriterEntry},
    {"PCD", Code('P', 'C', 'D', 'I'), 0, Code('.', 'P', 'C', 'D'), 124, 1, nullptr, ReaderKind::placeholder, false,
     FillPhotoCDEntry, nullptr},
    {"QT", 0, 0, 0, 0, 0, nullptr, ReaderKind::none, false, nullptr, nullptr},
    {"PPT", Code('S', 'L', 'D', '3'), 0, Code('.', 'P', 'P', 'T'), 128, 0, nullptr, ReaderKind::slideViewer, false,
     FillPresentationReaderEntry, nullptr},
    {"EMF", Code(0, 'E', 'M', 'F'), 0, Code('.', 'E', 'M', 'F'), 0, 0, "Enh-Windows MetaFile", ReaderKind::yes,
     false, FillDrawingFileReaderEntry, nullptr},
};

void FillHead(sFormatEntry& e, const SBuiltIn& format)
{
    e.typeCodes[0] = format.type;
    e.extensionCodes[0] = format.extension;
    if (format.fixedName) {
        CopyName(e, format.fixedName);
    } else {
        char text[256] = {};
        LoadOmbrixString(text, format.textList, format.textEntry, sizeof text, nullptr);
        CopyName(e, text);
    }
}

sFormatEntry* AppendEntry()
{
    if (gCount >= COmbrix_InternalRW::kMaxEntries)
        return nullptr;
    sFormatEntry* e = &gEntries[gCount++];
    ClearEntry(*e);
    return e;
}

}  // namespace

// ---- building ---------------------------------------------------------------

void COmbrix_InternalRW::BuildFormatRegistry()
{
    char readersOff[256] = {};
    char writersOff[256] = {};
    LoadNamedOmbrixString(readersOff, "TurnedOffFeatures", 0, sizeof readersOff, "");
    LoadNamedOmbrixString(writersOff, "TurnedOffFeatures", 1, sizeof writersOff, "");
    BuildFormatRegistry(readersOff, writersOff, SlideViewerPresent());
}

void COmbrix_InternalRW::BuildFormatRegistry(const char* readersOff, const char* writersOff,
                                             bool slideViewerPresent)
{
    gCount = 0;
    for (auto& e : gEntries)
        ClearEntry(e);
    for (const auto& format : kBuiltIns) {
        bool reader = format.reader != ReaderKind::none && !IsNamedInFeatureList(readersOff, format.listName);
        if (format.reader == ReaderKind::slideViewer && !slideViewerPresent)
            reader = false;
        bool writer = format.writer && !IsNamedInFeatureList(writersOff, format.listName);
        if (!reader && !writer)
            continue;
        sFormatEntry* e = AppendEntry();
        if (!e)
            return;
        FillHead(*e, format);
        if (reader) {
            e->readerPresent = format.reader == ReaderKind::placeholder ? 0 : 1;
            e->typeCodes[1] = format.readerOnlyType;
            if (format.fillReader)
                format.fillReader(*e);
        }
        if (writer) {
            e->writerPresent = 1;
            if (format.fillWriter)
                format.fillWriter(*e);
        }
        for (auto& code : e->extensionCodes)
            code = CanonicalFromRegistration(code);
    }
}

bool COmbrix_InternalRW::IsNamedInFeatureList(const char* list, const char* name)
{
    if (!list || !name)
        return false;
    const char* p = list;
    for (;;) {
        while (*p && static_cast<signed char>(*p) < 'A')
            ++p;
        if (!*p)
            return false;
        const char* word = p;
        while (*p && static_cast<signed char>(*p) >= 'A')
            ++p;
        // Long words are read in pieces of four, each compared like a word.
        for (const char* piece = word; piece < p; piece += 4) {
            long n = p - piece < 4 ? long(p - piece) : 4;
            bool match = true;
            // A name that ends before the piece does not match it.
            for (long i = 0; i < n && match; ++i)
                match = name[i] && name[i] == piece[i];
            if (match)
                return true;
        }
    }
}

long COmbrix_InternalRW::Count() { return gCount; }

const sFormatEntry* COmbrix_InternalRW::Entry(long index)
{
    return index >= 0 && index < gCount ? &gEntries[index] : nullptr;
}

sFormatEntry* COmbrix_InternalRW::MutableEntry(long index)
{
    return index >= 0 && index < gCount ? &gEntries[index] : nullptr;
}

// ---- registration -------------------------------------------------------------

long COmbrix_InternalRW::InitializeReader_Custom(long typeCode, long extensionCode, const char* name,
                                                 ReaderFactory factory)
{
    sFormatEntry* e = AppendEntry();
    if (!e)
        return kUlvraErrGeneric;
    e->typeCodes[0] = static_cast<uint32_t>(typeCode);
    e->extensionCodes[0] = CanonicalFromRegistration(static_cast<uint32_t>(extensionCode));
    CopyName(*e, name);
    e->readerPresent = 1;
    e->readerFactory = factory;
    return 0;
}

long COmbrix_InternalRW::InitializeReader_Custom(long typeCode, const char* extension, const char* name,
                                                 ReaderFactory factory)
{
    long code = 0;
    ExtensionTextToCode(extension, code);
    return InitializeReader_Custom(typeCode, code, name, factory);
}

long COmbrix_InternalRW::InitializeWriter_Custom(long typeCode, const char* extension, const char* name,
                                                 WriterFactory factory, OptionNameCallback optionName)
{
    long code = 0;
    ExtensionTextToCode(extension, code);
    long index = FindReaderIndexByType(typeCode, 0);
    if (index < 0)
        index = FindReaderIndexByExtension(code, 0);
    sFormatEntry* e = index >= 0 ? &gEntries[index] : AppendEntry();
    if (!e)
        return kUlvraErrGeneric;
    e->typeCodes[0] = static_cast<uint32_t>(typeCode);
    e->extensionCodes[0] = static_cast<uint32_t>(code);
    CopyName(*e, name);
    e->writerFactory = factory;
    e->optionName = optionName;
    e->writerPresent = 1;
    return 0;
}

long COmbrix_InternalRW::ActivateReaderMenuitem(long typeCode, const char* extension, const char* menuName,
                                                unsigned char on)
{
    long code = 0;
    if (extension && *extension)
        ExtensionTextToCode(extension, code);
    bool matched = false;
    for (long i = 0; i < gCount; ++i) {
        sFormatEntry& e = gEntries[i];
        if (!e.readerPresent)
            continue;
        bool hit = (typeCode != 0 && HoldsCode(e.typeCodes, static_cast<uint32_t>(typeCode))) ||
                   (code != 0 && HoldsCode(e.extensionCodes, static_cast<uint32_t>(code))) ||
                   (menuName && NamePrefixOf(e.name, menuName));
        if (!hit)
            continue;
        e.readerMenuActive = on ? e.readerPresent : 0;
        matched = true;
    }
    long plugins = ActivatePSFormatReaderMenuitem(static_cast<uint32_t>(typeCode), extension, menuName, on != 0);
    return matched || plugins == 0 ? 0 : 1;
}

long COmbrix_InternalRW::ActivateWriterMenuitem(long typeCode, const char* extension, const char* menuName,
                                                unsigned char on)
{
    long code = 0;
    if (extension && *extension)
        ExtensionTextToCode(extension, code);
    bool matched = false;
    for (long i = 0; i < gCount; ++i) {
        sFormatEntry& e = gEntries[i];
        if (!e.writerPresent)
            continue;
        bool hit = (typeCode != 0 && HoldsCode(e.typeCodes, static_cast<uint32_t>(typeCode))) ||
                   (code != 0 && e.extensionCodes[0] == static_cast<uint32_t>(code)) ||
                   (menuName && NamePrefixOf(e.name, menuName));
        if (!hit)
            continue;
        e.writerMenuActive = on ? e.writerPresent : 0;
        matched = true;
    }
    long plugins = ActivatePSFormatWriterMenuitem(extension, menuName, on != 0);
    return matched || plugins == 0 ? 0 : 1;
}

long COmbrix_InternalRW::ActivateAllReaderMenuitems(unsigned char on)
{
    for (long i = 0; i < gCount; ++i)
        if (!on || gEntries[i].readerPresent)
            gEntries[i].readerMenuActive = on ? 1 : 0;
    return ActivateAllPSFormatReaderMenuitems(on != 0);
}

long COmbrix_InternalRW::ActivateAllWriterMenuitems(unsigned char on)
{
    for (long i = 0; i < gCount; ++i)
        if (!on || gEntries[i].writerPresent)
            gEntries[i].writerMenuActive = on ? 1 : 0;
    return ActivateAllPSFormatWriterMenuitems(on != 0);
}

// ---- lookups ------------------------------------------------------------------------

long COmbrix_InternalRW::FindReaderIndexByType(long typeCode, long from)
{
    for (long i = Clamp(from); i < gCount; ++i)
        if (gEntries[i].readerPresent && HoldsCode(gEntries[i].typeCodes, static_cast<uint32_t>(typeCode)))
            return i;
    return -1;
}

long COmbrix_InternalRW::FindWriterIndexByType(long typeCode, long from)
{
    for (long i = Clamp(from); i < gCount; ++i)
        if (gEntries[i].writerPresent && HoldsCode(gEntries[i].typeCodes, static_cast<uint32_t>(typeCode)))
            return i;
    return -1;
}

long COmbrix_InternalRW::FindReaderIndexByExtension(long extensionCode, long from)
{
    for (long i = Clamp(from); i < gCount; ++i)
        if (gEntries[i].readerPresent && HoldsCode(gEntries[i].extensionCodes, static_cast<uint32_t>(extensionCode)))
            return i;
    return -1;
}

bool COmbrix_InternalRW::HasReaderForExtension(long extensionCode)
{
    return FindReaderIndexByExtension(extensionCode, 0) >= 0;
}

bool COmbrix_InternalRW::HasWriterForType(long typeCode)
{
    if (typeCode == 0 || static_cast<uint32_t>(typeCode) == kUndeterminedType)
        return false;
    return FindWriterIndexByType(typeCode, 0) >= 0;
}

bool COmbrix_InternalRW::HasWriterForExtension(long extensionCode)
{
    if (extensionCode == 0)
        return false;
    for (long i = 0; i < gCount; ++i)
        if (gEntries[i].writerPresent && gEntries[i].extensionCodes[0] == static_cast<uint32_t>(extensionCode))
            return true;
    return false;
}

bool COmbrix_InternalRW::WriterTypeFromExtensionText(const char* extension, long& typeCode)
{
    if (!extension || extension[0] != '.')
        return false;
    long code = 0;
    ExtensionTextToCode(extension, code);
    for (long i = 0; i < gCount; ++i) {
        const sFormatEntry& e = gEntries[i];
        if (e.writerPresent && e.extensionCodes[0] == static_cast<uint32_t>(code)) {
            typeCode = e.typeCodes[0] ? long(e.typeCodes[0]) : code;
            return true;
        }
    }
    return false;
}

long COmbrix_InternalRW::FindWriterIndexByName(const char* text, long from)
{
    if (!text)
        return -1;
    for (long i = Clamp(from); i < gCount; ++i)
        if (gEntries[i].writerPresent && NamePrefixOf(gEntries[i].name, text))
            return i;
    return -1;
}

long COmbrix_InternalRW::GetFormatName(long typeCode, char* buffer, long length)
{
    if (!buffer || length <= 0)
        return kUlvraErrGeneric;
    long index = FindReaderIndexByType(typeCode, 0);
    if (index < 0)
        index = FindReaderIndexByExtension(typeCode, 0);
    if (index >= 0) {
        std::strncpy(buffer, gEntries[index].name, size_t(length) - 1);
        buffer[length - 1] = 0;
        return 0;
    }
    return FindPSFormatPluginForRead(static_cast<uint32_t>(typeCode), nullptr, buffer, length, false, nullptr)
               ? 0L
               : long(kUlvraErrGeneric);
}

long COmbrix_InternalRW::TypeCodeFromExtension(const CFileSp& file)
{
    char extension[5] = {};
    if (!GetFSSpecExtension(file.FileSpec(), extension) || !extension[0])
        return 0;
    long code = 0;
    ExtensionTextToCode(extension, code);
    long index = FindReaderIndexByExtension(code, 0);
    if (index >= 0)
        return long(gEntries[index].typeCodes[0]);
    uint32_t type = 0;
    if (FindPSFormatPluginForRead(0, extension, nullptr, 0, false, &type))
        return long(type);
    return 0;
}

bool COmbrix_InternalRW::IsKnownImageFileName(const char* name)
{
    if (!name)
        return false;
    const char* dot = std::strchr(name, '.');
    if (!dot || std::strlen(dot + 1) < 3)
        return false;
    const char* last4 = name + std::strlen(name) - 4;
    if (last4[0] == '.') {
        long code = 0;
        ExtensionTextToCode(last4, code);
        if (HasReaderForExtension(code))
            return true;
    }
    return FindPSFormatPluginForRead(kUndeterminedType, last4, nullptr, 0, false, nullptr);
}

bool COmbrix_InternalRW::ExtensionTextToCode(const char* text, long& code)
{
    code = 0;
    if (!text || !*text)
        return false;
    bool dotted = text[0] == '.';
    const char* p = dotted ? text + 1 : text;
    uint32_t value = uint32_t('.') << 24;
    for (int i = 0; i < 3 && p[i]; ++i)
        value |= uint32_t(Lower(static_cast<unsigned char>(p[i]))) << (16 - 8 * i);
    code = long(value);
    return dotted;
}

void COmbrix_InternalRW::ExtensionCodeToText(long code, char* buffer5)
{
    if (!buffer5)
        return;
    if (code == 0) {
        std::memset(buffer5, 0, 4);
        return;
    }
    uint32_t value = static_cast<uint32_t>(code);
    buffer5[0] = '.';
    buffer5[1] = char(value >> 16);
    buffer5[2] = char(value >> 8);
    buffer5[3] = char(value);
    buffer5[4] = 0;
}

long COmbrix_InternalRW::CanonicalExtensionCode(long code)
{
    uint32_t v = static_cast<uint32_t>(code);
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    auto letter = [](unsigned char c) { return c != 0 && c != ' ' && c != '.'; };
    auto make = [](unsigned char x, unsigned char y, unsigned char z) {
        return long(Code('.', char(Lower(x)), char(Lower(y)), char(Lower(z))));
    };
    if (v == 0)
        return 0;
    if (b[0] == '.' && letter(b[1]))
        return make(b[1], b[2], b[3]);
    if (b[3] == '.' && letter(b[2]))
        return make(b[2], b[1], b[0]);
    if ((b[0] == 0 || b[0] == ' ') && letter(b[3]))
        return make(b[3], b[2], b[1]);
    if ((b[3] == 0 || b[3] == ' ') && letter(b[0]))
        return make(b[0], b[1], b[2]);
    return 0;
}

unsigned char COmbrix_InternalRW::GetWriterOptionName(long index, long option, char* text)
{
    if (index < 0 || index >= gCount || !gEntries[index].optionName)
        return 0;
    return gEntries[index].optionName(option, text);
}

namespace {

long BuildFilterText(bool readers, char* buffer, long& length, long capacity)
{
    for (long i = 0; i < gCount; ++i) {
        const sFormatEntry& e = gEntries[i];
        bool listed = readers ? (e.readerPresent && e.readerMenuActive) : (e.writerPresent && e.writerMenuActive);
        if (!listed)
            continue;
        char extension[5] = {};
        COmbrix_InternalRW::ExtensionCodeToText(long(e.extensionCodes[0]), extension);
        if (AppendFilterEntry(e.name, extension, buffer, length, capacity))
            return kUlvraErrGeneric;
    }
    return 0;
}

}  // namespace

long COmbrix_InternalRW::BuildReaderFilterText(char* buffer, long& length, long capacity)
{
    return BuildFilterText(true, buffer, length, capacity);
}

long COmbrix_InternalRW::BuildWriterFilterText(char* buffer, long& length, long capacity)
{
    return BuildFilterText(false, buffer, length, capacity);
}

// ---- making readers and writers ------------------------------------------------

long COmbrix_InternalRW::CreateReader(const CFileSp& file, long typeCode, CMemBlock* block, long rowsPerRead,
                                      long mode, CImFile*& reader)
{
    reader = nullptr;
    long index = FindReaderIndexByType(typeCode, 0);
    if (index < 0)
        return kUlvraErrInvalidFormat;
    const sFormatEntry& e = gEntries[index];
    CImFile* made = nullptr;
    if (block && block->IsValid()) {
        if (!e.memoryReaderFactory)
            return kUlvraErrInvalidFormat;
        made = e.memoryReaderFactory(block, rowsPerRead, mode);
    } else {
        if (!e.readerFactory)
            return kUlvraErrInvalidFormat;
        made = e.readerFactory(file, rowsPerRead, mode);
    }
    if (!made)
        return kUlvraErrOutOfMemory;
    if (!made->IsValid()) {
        delete made;
        return kUlvraErrOutOfMemory;
    }
    reader = made;
    return 0;
}

long COmbrix_InternalRW::CreateReaderForImageFile(const CFileSp& file, CImImageFile* imageFile, long typeCode,
                                                  CMemBlock* block, long rowsPerRead)
{
    if (!imageFile)
        return kUlvraErrInvalidParameter;
    CImFile* reader = nullptr;
    long err = CreateReader(file, typeCode, block, rowsPerRead, imageFile->ReaderMode(), reader);
    imageFile->SetReader(reader);
    return err;
}

CExFile* COmbrix_InternalRW::CreateWriterForType(const CFileSp& file, long typeCode, long option)
{
    long index = FindWriterIndexByType(typeCode, 0);
    if (index < 0 || !gEntries[index].writerFactory)
        return nullptr;
    return gEntries[index].writerFactory(file, option);
}

void FillFormatEntryHead(sFormatEntry& entry, uint32_t type, uint32_t extension, long list, long index)
{
    entry.typeCodes[0] = type;
    entry.extensionCodes[0] = extension;
    char text[256] = {};
    LoadOmbrixString(text, list, index, sizeof text, nullptr);
    const size_t n = strnlen(text, sizeof entry.name - 1);
    std::memcpy(entry.name, text, n);
    entry.name[n] = 0;
}

unsigned char FormatOptionName(long list, long count, long option, char* text)
{
    if (!text)
        return 0;
    text[0] = 0;
    if (option < 1 || option > count)
        return 0;
    LoadOmbrixString(text, list, option - 1, 256, nullptr);
    return 1;
}
